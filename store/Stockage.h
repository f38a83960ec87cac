#pragma once
// Store of untyped pointer-sized entries growing by pages of 10: a stack
// (TPile, last in first out) or a queue (first in first out).
// The system keeps record numbers in it; 0 stands for nil.

#include <cstdint>

#include "platform/Classes.h"

using TypeEntreeStockage = uintptr_t;

class TStockage : public TObject
{
  VESTRAL_CLASSE(TStockage)
public:
  explicit TStockage(bool aPile);
  ~TStockage() override;
  TStockage(const TStockage&) = delete;
  TStockage& operator=(const TStockage&) = delete;

  void Ajouter(TypeEntreeStockage aEntree);
  // The last entry (stack) or the first (queue); 0 when empty.
  TypeEntreeStockage Extraire();
  bool NonVide() const { return FNombre > 0; }
  void Vider();

  uint32_t Nombre() const { return FNombre; }
  uint32_t NombrePages() const { return FNombrePages; }
  bool Pile() const { return FPile; }

  void AjouterPage();
  void RetirerPage();

  static constexpr uint32_t kEntreesParPage = 10;

private:
  uint32_t FNombre = 0;
  uint32_t FNombrePages = 0;
  TypeEntreeStockage* FEntrees = nullptr;
  bool FPile;
};

class TPile : public TStockage
{
  VESTRAL_CLASSE(TPile)
public:
  TPile() : TStockage(true) {}
};
