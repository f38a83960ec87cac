// Growable array of unsigned 32-bit values at positions 1..NombreElements,
// kept ascending and without duplicates by Ajouter; InsererA and SupprimerA
// work by position and leave the order to the caller. The capacity moves by
// whole steps of TaillePage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Trace.h"

class TTableauIndices : public TCustomTracable {
  VESTRAL_CLASSE(TTableauIndices)
public:
  explicit TTableauIndices(std::int32_t aTaillePage);
  ~TTableauIndices() override;

  void Vider();
  // False when the value is already there.
  bool Ajouter(std::uint32_t aValeur);
  // False for a position below 1 (nothing changes).
  bool InsererA(std::uint32_t aValeur, std::int32_t aPosition);
  // A position outside 1..NombreElements changes nothing.
  void SupprimerA(std::int32_t aPosition);
  bool Retirer(std::uint32_t aValeur);
  void Assigner(const TTableauIndices& aAutre);
  void RetirerTous(const TTableauIndices& aAutre);
  bool EstInclusDans(const TTableauIndices& aAutre) const;

  // Value at a position from 1 (no check beyond the capacity: 0 outside).
  std::uint32_t Valeur(std::int32_t aPosition) const;

  std::string TracerProprietes(TCustomTraceur* aTraceur) override;
  std::string TracerElements(bool aDetail, TCustomTraceur* aTraceur) override;
  std::string Tracer(bool aDetail, TCustomTraceur* aTraceur) override;

  std::int32_t NombreMaxElements = 0;
  std::int32_t NombreElements = 0;
  std::int32_t TaillePage;

private:
  // Search shared by Ajouter and Retirer: position hi and whether present.
  bool Chercher(std::uint32_t aValeur, std::int32_t& aPosition) const;
  void Redimensionner(std::int32_t aCapacite);
  std::vector<std::uint32_t> mValeurs;  // NombreMaxElements slots
};
