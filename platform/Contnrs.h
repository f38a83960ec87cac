// Pointer lists: TList (untyped references) and TObjectList (TObject items,
// optionally owned: an owned item is freed when deleted or with the list).
// Indexes are 0-based; a bad index raises EListError
// "Indice de liste hors limites (<i>)".
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Classes.h"

class TObjectList : public TObject {
  VESTRAL_CLASSE(TObjectList)
public:
  explicit TObjectList(bool aProprietaire = true) : mProprietaire(aProprietaire) {}
  ~TObjectList() override;

  std::int32_t Count() const { return static_cast<std::int32_t>(mElements.size()); }
  TObject* Items(std::int32_t aIndex) const;
  void SetItems(std::int32_t aIndex, TObject* aObjet);
  TObject* operator[](std::int32_t aIndex) const { return Items(aIndex); }
  TObject* First() const { return Items(0); }
  TObject* Last() const { return Items(Count() - 1); }

  bool OwnsObjects() const { return mProprietaire; }
  void SetOwnsObjects(bool aProprietaire) { mProprietaire = aProprietaire; }

  std::int32_t Add(TObject* aObjet);
  void Insert(std::int32_t aIndex, TObject* aObjet);
  // Frees the item when the list owns it.
  void Delete(std::int32_t aIndex);
  // Index of the removed item, -1 when absent; frees it when owned.
  std::int32_t Remove(TObject* aObjet);
  // Takes the item out without freeing it; null when absent.
  TObject* Extract(TObject* aObjet);
  std::int32_t IndexOf(const TObject* aObjet) const;
  void Move(std::int32_t aDe, std::int32_t aVers);
  void Exchange(std::int32_t a, std::int32_t b);
  // Frees the owned items and empties the list.
  void Clear();

  auto begin() const { return mElements.begin(); }
  auto end() const { return mElements.end(); }

private:
  void Verifier(std::int32_t aIndex, std::size_t aMax) const;
  std::vector<TObject*> mElements;
  bool mProprietaire;
};
