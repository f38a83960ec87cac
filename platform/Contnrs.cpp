/*
 * Stores TObject pointers in a vector and, when the list owns them, deletes them as they leave it.
 * Indexed calls go through Verifier before they touch the vector, while Remove and Extract look
 * the pointer up first with IndexOf. An object leaves the vector before it is deleted, so its
 * destructor sees a list without it. An owning list needs each non-null pointer at most once,
 * since every slot is deleted on its own.
 */
#include "platform/Contnrs.h"

#include <algorithm>

#include "platform/Exceptions.h"

VESTRAL_CLASSE_IMPL(TObjectList, TObject)

TObjectList::~TObjectList() { Clear(); }

// aMax is exclusive. On an empty list Last() asks for index -1 and so raises here.
void TObjectList::Verifier(std::int32_t aIndex, std::size_t aMax) const {
  if (aIndex < 0 || static_cast<std::size_t>(aIndex) >= aMax)
    throw EListError("Indice de liste hors limites (" + std::to_string(aIndex) + ")");
}

TObject* TObjectList::Items(std::int32_t aIndex) const {
  Verifier(aIndex, mElements.size());
  return mElements[static_cast<std::size_t>(aIndex)];
}

void TObjectList::SetItems(std::int32_t aIndex, TObject* aObjet) {
  Verifier(aIndex, mElements.size());
  TObject*& place = mElements[static_cast<std::size_t>(aIndex)];
  // Storing the same pointer again must stop here, or an owning list would delete the object it
  // still holds.
  if (place == aObjet) return;
  TObject* ancien = place;
  place = aObjet;
  if (mProprietaire) delete ancien;
}

std::int32_t TObjectList::Add(TObject* aObjet) {
  mElements.push_back(aObjet);
  return Count() - 1;
}

void TObjectList::Insert(std::int32_t aIndex, TObject* aObjet) {
  // The limit is one higher than elsewhere because an index equal to Count() is valid and appends.
  Verifier(aIndex, mElements.size() + 1);
  mElements.insert(mElements.begin() + aIndex, aObjet);
}

void TObjectList::Delete(std::int32_t aIndex) {
  Verifier(aIndex, mElements.size());
  TObject* o = mElements[static_cast<std::size_t>(aIndex)];
  mElements.erase(mElements.begin() + aIndex);
  if (mProprietaire) delete o;
}

std::int32_t TObjectList::Remove(TObject* aObjet) {
  const std::int32_t i = IndexOf(aObjet);
  if (i >= 0) Delete(i);
  return i;
}

TObject* TObjectList::Extract(TObject* aObjet) {
  const std::int32_t i = IndexOf(aObjet);
  if (i < 0) return nullptr;
  mElements.erase(mElements.begin() + i);
  return aObjet;
}

std::int32_t TObjectList::IndexOf(const TObject* aObjet) const {
  const auto it = std::find(mElements.begin(), mElements.end(), aObjet);
  return it == mElements.end() ? -1 : static_cast<std::int32_t>(it - mElements.begin());
}

void TObjectList::Move(std::int32_t aDe, std::int32_t aVers) {
  if (aDe == aVers) return;
  Verifier(aDe, mElements.size());
  Verifier(aVers, mElements.size());
  TObject* o = mElements[static_cast<std::size_t>(aDe)];
  mElements.erase(mElements.begin() + aDe);
  // aVers is the final index, counted after the removal: Move(0, 2) on a, b, c gives b, c, a.
  mElements.insert(mElements.begin() + aVers, o);
}

void TObjectList::Exchange(std::int32_t a, std::int32_t b) {
  Verifier(a, mElements.size());
  Verifier(b, mElements.size());
  std::swap(mElements[static_cast<std::size_t>(a)], mElements[static_cast<std::size_t>(b)]);
}

void TObjectList::Clear() {
  // Items freed one at a time from the end; an item's destructor may look at the list.
  while (!mElements.empty()) {
    TObject* o = mElements.back();
    mElements.pop_back();
    if (mProprietaire) delete o;
  }
}
