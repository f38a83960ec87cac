/*
 * Keeps 32-bit values in one vector addressed from position 1, growing and shrinking it a page at
 * a time. Ajouter and Retirer locate a value through the binary search in Chercher, then the tail
 * shifts by one place. That search, like EstInclusDans, relies on ascending values, so an InsererA
 * that breaks the order can make later lookups miss values that are present.
 */
#include "core/TableauIndices.h"

#include <algorithm>

VESTRAL_CLASSE_IMPL(TTableauIndices, TCustomTracable)

TTableauIndices::TTableauIndices(std::int32_t aTaillePage) : TaillePage(aTaillePage > 0 ? aTaillePage : 1) {}

TTableauIndices::~TTableauIndices() { Vider(); }

void TTableauIndices::Vider() {
  mValeurs.clear();
  mValeurs.shrink_to_fit();
  NombreMaxElements = 0;
  NombreElements = 0;
}

// resize alone would keep the memory, hence the shrink at zero. A smaller capacity drops the last
// slots, so SupprimerA lowers NombreElements first.
void TTableauIndices::Redimensionner(std::int32_t aCapacite) {
  mValeurs.resize(static_cast<std::size_t>(aCapacite), 0);
  if (aCapacite == 0) mValeurs.shrink_to_fit();
  NombreMaxElements = aCapacite;
}

std::uint32_t TTableauIndices::Valeur(std::int32_t aPosition) const {
  return aPosition >= 1 && aPosition <= NombreMaxElements ? mValeurs[aPosition - 1] : 0;
}

// The starting bounds 0 and NombreElements + 1 are never read themselves. In {10, 20, 30}, 20 is
// hit at mid 2: both tests hold, lo and hi meet and the loop ends with hi = 2. For 25, lo becomes
// 2 and hi 3, the place to insert it.
bool TTableauIndices::Chercher(std::uint32_t aValeur, std::int32_t& aPosition) const {
  if (NombreElements == 0) {
    aPosition = 1;
    return false;
  }
  std::int32_t lo = 0, hi = NombreElements + 1;
  while (lo + 1 < hi) {
    const std::int32_t mid = (lo + hi) / 2;
    const std::uint32_t v = mValeurs[mid - 1];
    if (aValeur <= v) hi = mid;
    if (v <= aValeur) lo = mid;
  }
  aPosition = hi;
  return hi <= NombreElements && mValeurs[hi - 1] == aValeur;
}

bool TTableauIndices::Ajouter(std::uint32_t aValeur) {
  std::int32_t hi;
  if (Chercher(aValeur, hi)) return false;
  if (NombreElements == NombreMaxElements) Redimensionner(NombreMaxElements + TaillePage);
  std::copy_backward(mValeurs.begin() + (hi - 1), mValeurs.begin() + NombreElements,
                     mValeurs.begin() + NombreElements + 1);
  mValeurs[hi - 1] = aValeur;
  ++NombreElements;
  return true;
}

bool TTableauIndices::InsererA(std::uint32_t aValeur, std::int32_t aPosition) {
  if (aPosition < 1) return false;
  // With TaillePage 4, position 10 in an empty table takes the capacity through 4 and 8 to 12, and
  // positions 1 to 9 become zeros counted as elements.
  if (aPosition > NombreMaxElements || NombreElements == NombreMaxElements) {
    std::int32_t capacite = NombreMaxElements + TaillePage;
    while (capacite < aPosition) capacite += TaillePage;
    Redimensionner(capacite);
  }
  if (aPosition > NombreElements) {
    std::fill(mValeurs.begin() + NombreElements, mValeurs.begin() + (aPosition - 1), 0u);
    NombreElements = aPosition;
  } else {
    std::copy_backward(mValeurs.begin() + (aPosition - 1), mValeurs.begin() + NombreElements,
                       mValeurs.begin() + NombreElements + 1);
    ++NombreElements;
  }
  mValeurs[aPosition - 1] = aValeur;
  return true;
}

void TTableauIndices::SupprimerA(std::int32_t aPosition) {
  if (aPosition < 1 || aPosition > NombreElements) return;
  std::copy(mValeurs.begin() + aPosition, mValeurs.begin() + NombreElements, mValeurs.begin() + (aPosition - 1));
  // Valeur checks against the capacity, not the count, so the freed slot is cleared to answer 0.
  mValeurs[NombreElements - 1] = 0;
  --NombreElements;
  // A page is given back once it is wholly unused: with TaillePage 4, capacity 8 drops to 4 when
  // the fifth element goes.
  if (NombreElements == NombreMaxElements - TaillePage) Redimensionner(NombreMaxElements - TaillePage);
}

bool TTableauIndices::Retirer(std::uint32_t aValeur) {
  std::int32_t hi;
  if (!Chercher(aValeur, hi)) return false;
  SupprimerA(hi);
  return true;
}

void TTableauIndices::Assigner(const TTableauIndices& aAutre) {
  // Vider below would empty the source as well.
  if (&aAutre == this) return;
  Vider();
  mValeurs = aAutre.mValeurs;
  NombreMaxElements = aAutre.NombreMaxElements;
  NombreElements = aAutre.NombreElements;
}

void TTableauIndices::RetirerTous(const TTableauIndices& aAutre) {
  if (NombreElements == 0) return;
  // A copy: the other table may be this one.
  const std::vector<std::uint32_t> valeurs(aAutre.mValeurs.begin(), aAutre.mValeurs.begin() + aAutre.NombreElements);
  for (std::uint32_t v : valeurs) Retirer(v);
}

// Merge walk: j only moves forward, so both tables must be ascending. For {2, 5} in {1, 2, 4, 5},
// j stops on 2, then on 5. An empty table is included in any other.
bool TTableauIndices::EstInclusDans(const TTableauIndices& aAutre) const {
  std::int32_t j = 0;
  for (std::int32_t i = 0; i < NombreElements; ++i) {
    const std::uint32_t v = mValeurs[i];
    while (j < aAutre.NombreElements && aAutre.mValeurs[j] < v) ++j;
    if (j >= aAutre.NombreElements || aAutre.mValeurs[j] != v) return false;
  }
  return true;
}

std::string TTableauIndices::TracerProprietes(TCustomTraceur* aTraceur) {
  if (!TraceActive) return std::string();
  TCustomTraceur* t = aTraceur ? aTraceur : TraceurParDefaut();
  std::string r = t->TracerValeur("TaillePage", std::to_string(TaillePage));
  r += t->TracerValeur("NombreMaxElements", std::to_string(NombreMaxElements));
  r += t->TracerValeur("NombreElements", std::to_string(NombreElements));
  return r;
}

std::string TTableauIndices::TracerElements(bool aDetail, TCustomTraceur* aTraceur) {
  if (!TraceActive) return std::string();
  TCustomTraceur* t = aTraceur ? aTraceur : TraceurParDefaut();
  std::string r;
  if (aDetail) {
    for (std::int32_t i = 0; i < NombreElements; ++i) {
      r += t->DebutBloc("Element", "CARDINAL");
      t->SetNiveau(t->Niveau + 1);
      r += t->TracerValeur("Valeur", std::to_string(mValeurs[i]));
      t->SetNiveau(t->Niveau - 1);
      r += t->FinBloc("Element");
    }
    return r;
  }
  r = "Elements = [";
  for (std::int32_t i = 0; i < NombreElements; ++i) {
    if (i > 0) r += ", ";
    r += std::to_string(mValeurs[i]);
  }
  r += "]";
  // The short form composes its line itself, so it also has to hand it to the traceur.
  t->Tracer(r);
  return r;
}

std::string TTableauIndices::Tracer(bool aDetail, TCustomTraceur* aTraceur) {
  if (!TraceActive) return std::string();
  return TracerBloc(ClassName(), aTraceur, [&](TCustomTraceur* t) {
    std::string r = TracerProprietes(t);
    r += TracerElements(aDetail, t);
    return r;
  });
}
