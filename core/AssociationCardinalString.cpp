/*
 * Stores the pairs in numbered slots, mEntrees, and orders them through lists of slot numbers:
 * mIndexCles by key and, when search by value is on, mIndexValeurs by value and then key. Reads
 * are binary searches over these lists. Definir is the entry point for writes and hands over to
 * Inserer or Retirer, which keep both lists in step. Freed slots wait in mLibres for reuse, so the
 * numbers held in the lists stay valid. An owned value is released when the last pair holding it
 * goes.
 */
#include "core/AssociationCardinalString.h"

#include <algorithm>

VESTRAL_CLASSE_IMPL(TAssociationCardinalString, TObject)

namespace AssociationCardinalString_detail {
constexpr std::size_t kLongueurMax = 255;
// The result is a view into the caller's text, so it must not outlive that text.
std::string_view Couper(std::string_view aValeur) { return aValeur.substr(0, kLongueurMax); }
}  // namespace AssociationCardinalString_detail

using AssociationCardinalString_detail::Couper;

TAssociationCardinalString::TAssociationCardinalString(std::string_view aValeurParDefaut, bool aRechercheParValeur,
                                                       bool aValeursPossedees, bool aClesUniques)
    : mClesUniques(aClesUniques),
      mValeursPossedees(aValeursPossedees),
      mRechercheParValeur(aRechercheParValeur),
      mValeurParDefaut(Couper(aValeurParDefaut)) {}

TAssociationCardinalString::~TAssociationCardinalString() {
  // LibererValeur of a derived class is no longer reachable here; derived
  // classes that own values empty themselves in their own destructor.
}

// With unique keys the value plays no part. With repeated keys, pairs of the same key are ordered
// by value.
bool TAssociationCardinalString::InferieurCle(std::int32_t a, std::uint32_t aCle, std::string_view aValeur) const {
  const TEntree& e = mEntrees[a];
  if (e.Cle != aCle) return e.Cle < aCle;
  return !mClesUniques && std::string_view(e.Valeur) < aValeur;
}

bool TAssociationCardinalString::InferieurValeur(std::int32_t a, std::string_view aValeur, std::uint32_t aCle) const {
  const TEntree& e = mEntrees[a];
  int c = std::string_view(e.Valeur).compare(aValeur);
  if (c != 0) return c < 0;
  return e.Cle < aCle;
}

// Returns the number of pairs when every key is smaller, so callers must check both the range and
// the key found. With keys 3, 7, 7, 9, looking for 7 gives 1, 8 gives 3 and 10 gives 4.
std::size_t TAssociationCardinalString::PremierParCle(std::uint32_t aCle) const {
  auto it = std::lower_bound(mIndexCles.begin(), mIndexCles.end(), aCle,
                             [&](std::int32_t a, std::uint32_t c) { return mEntrees[a].Cle < c; });
  return static_cast<std::size_t>(it - mIndexCles.begin());
}

// Does not look for an existing pair: Definir must have ruled that out. The comparisons use the
// captured key and value, and the slot number passed to lower_bound only fills the argument.
void TAssociationCardinalString::Inserer(std::uint32_t aCle, std::string_view aValeur) {
  std::int32_t numero;
  if (!mLibres.empty()) {
    numero = mLibres.back();
    mLibres.pop_back();
    mEntrees[numero] = {aCle, std::string(aValeur)};
  } else {
    numero = static_cast<std::int32_t>(mEntrees.size());
    mEntrees.push_back({aCle, std::string(aValeur)});
  }
  auto posCle = std::lower_bound(mIndexCles.begin(), mIndexCles.end(), numero, [&](std::int32_t a, std::int32_t) {
    return InferieurCle(a, aCle, aValeur);
  });
  mIndexCles.insert(posCle, numero);
  if (mRechercheParValeur) {
    auto posValeur = std::lower_bound(mIndexValeurs.begin(), mIndexValeurs.end(), numero,
                                      [&](std::int32_t a, std::int32_t) { return InferieurValeur(a, aValeur, aCle); });
    mIndexValeurs.insert(posValeur, numero);
  }
  ++mNombre;
}

// Releases a value only if it is owned, is not the default and is held by no other listed slot.
// The scan covers all pairs, so its cost grows with their number.
void TAssociationCardinalString::Abandonner(const std::string& aValeur, std::int32_t aSaufEntree) {
  if (!mValeursPossedees || aValeur == mValeurParDefaut) return;
  for (std::int32_t n : mIndexCles)
    if (n != aSaufEntree && mEntrees[n].Valeur == aValeur) return;
  LibererValeur(aValeur);
}

void TAssociationCardinalString::Retirer(std::size_t aPositionCle) {
  std::int32_t numero = mIndexCles[aPositionCle];
  mIndexCles.erase(mIndexCles.begin() + static_cast<std::ptrdiff_t>(aPositionCle));
  if (mRechercheParValeur)
    mIndexValeurs.erase(std::find(mIndexValeurs.begin(), mIndexValeurs.end(), numero));
  // The slot has left both lists by now, so Abandonner cannot mistake it for another holder of the
  // value. That is why -1, which matches no slot, is enough below.
  std::string ancienne = std::move(mEntrees[numero].Valeur);
  mEntrees[numero].Valeur = mValeurParDefaut;
  mLibres.push_back(numero);
  --mNombre;
  Abandonner(ancienne, -1);
}

void TAssociationCardinalString::Definir(std::uint32_t aCle, std::string_view aValeurEntiere) {
  // Comparisons must use the cut text: a longer one would never equal what is stored, and repeated
  // calls would add or replace the pair again.
  std::string_view aValeur = Couper(aValeurEntiere);
  std::size_t pos = PremierParCle(aCle);
  bool present = pos < mIndexCles.size() && mEntrees[mIndexCles[pos]].Cle == aCle;
  // Retirer closes the gap in mIndexCles, so the next pair with the same key arrives at the same
  // position and pos does not move.
  if (aValeur == mValeurParDefaut) {
    while (pos < mIndexCles.size() && mEntrees[mIndexCles[pos]].Cle == aCle) Retirer(pos);
    return;
  }
  if (!present) {
    Inserer(aCle, aValeur);
    return;
  }
  if (!mClesUniques) {
    // Repeated keys: the pair is added unless it is already held.
    for (std::size_t p = pos; p < mIndexCles.size() && mEntrees[mIndexCles[p]].Cle == aCle; ++p)
      if (mEntrees[mIndexCles[p]].Valeur == aValeur) return;
    Inserer(aCle, aValeur);
    return;
  }
  std::int32_t numero = mIndexCles[pos];
  if (mEntrees[numero].Valeur == aValeur) return;
  std::string ancienne = mEntrees[numero].Valeur;
  if (mRechercheParValeur) {
    // The slot must leave the value list before its text changes; otherwise the list would be out
    // of order during the search for the new position.
    mIndexValeurs.erase(std::find(mIndexValeurs.begin(), mIndexValeurs.end(), numero));
    mEntrees[numero].Valeur.assign(aValeur);
    auto posValeur = std::lower_bound(mIndexValeurs.begin(), mIndexValeurs.end(), numero,
                                      [&](std::int32_t a, std::int32_t) { return InferieurValeur(a, aValeur, aCle); });
    mIndexValeurs.insert(posValeur, numero);
  } else {
    mEntrees[numero].Valeur.assign(aValeur);
  }
  Abandonner(ancienne, numero);
}

std::string TAssociationCardinalString::Valeur(std::uint32_t aCle) const {
  std::size_t pos = PremierParCle(aCle);
  if (pos < mIndexCles.size() && mEntrees[mIndexCles[pos]].Cle == aCle) return mEntrees[mIndexCles[pos]].Valeur;
  return mValeurParDefaut;
}

bool TAssociationCardinalString::ChercherCle(std::string_view aValeur, std::uint32_t& aCle) const {
  if (!mRechercheParValeur) return false;
  aValeur = Couper(aValeur);
  // Equal values are ordered by key, so the smallest key is the one returned. On failure aCle is
  // left untouched.
  auto it = std::lower_bound(mIndexValeurs.begin(), mIndexValeurs.end(), 0,
                             [&](std::int32_t a, int) { return std::string_view(mEntrees[a].Valeur) < aValeur; });
  if (it == mIndexValeurs.end() || mEntrees[*it].Valeur != aValeur) return false;
  aCle = mEntrees[*it].Cle;
  return true;
}

void TAssociationCardinalString::Vider() {
  if (mValeursPossedees) {
    // Two pairs may share a value, so distinct values are gathered first and each is released
    // once. They are copies, independent of the entries.
    std::vector<std::string> distinctes;
    for (std::int32_t n : mIndexCles) {
      const std::string& v = mEntrees[n].Valeur;
      if (v != mValeurParDefaut && std::find(distinctes.begin(), distinctes.end(), v) == distinctes.end())
        distinctes.push_back(v);
    }
    for (const auto& v : distinctes) LibererValeur(v);
  }
  mEntrees.clear();
  mIndexCles.clear();
  mIndexValeurs.clear();
  mLibres.clear();
  mNombre = 0;
}
