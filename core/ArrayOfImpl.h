/*
 * Stores values in slots, with the bit map mOccupation telling which slots hold an element; a
 * logical index counts occupied slots only. Where a method takes aParEmplacement, true means its
 * positions are slots, false logical indices. Ajouter picks a slot through PositionInsertion, then
 * fills it with SetValeur or opens it with Inserer, and Retirer locates a value with Chercher
 * first. With ToujoursTrie set, searches are binary and need the elements to be in compare order.
 */
#pragma once
// Member definitions of TArrayOf, included only by the module of each instance
// (which instantiates it explicitly).

#include <utility>

#include "core/ArrayOf.h"
#include "platform/Exceptions.h"

template <class T, class M>
TArrayOf<T, M>::~TArrayOf()
{
  mValeurs.clear();
}

template <class T, class M>
void TArrayOf<T, M>::RedimensionnerValeurs(int32_t aTaille)
{
  mValeurs.resize(size_t(aTaille));
}

// The two ranges may overlap, so values move from the end that will not overwrite a value still to
// be read. Moving 3 values from slot 1 to slot 2 must start with slot 3 going to 4.
template <class T, class M>
void TArrayOf<T, M>::DeplacerValeurs(int32_t aDe, int32_t aVers, int32_t aNombre)
{
  auto lDebut = mValeurs.begin() + aDe;
  if (aVers < aDe)
    std::move(lDebut, lDebut + aNombre, mValeurs.begin() + aVers);
  else
    std::move_backward(lDebut, lDebut + aNombre, mValeurs.begin() + aVers + aNombre);
}

// Resetting to T{} frees what a string holds; a pointer is set to null and its object is not
// deleted.
template <class T, class M>
void TArrayOf<T, M>::ViderValeur(int32_t aEmplacement)
{
  V(aEmplacement) = T{};
}

// Returns the occupied slots in ascending order, so entry i is the slot of logical index i. The
// walk stops once NombreElements are found. The list is a snapshot that later changes do not
// update.
template <class T, class M>
std::vector<int32_t> TArrayOf<T, M>::Emplacements() const
{
  std::vector<int32_t> lEmplacements;
  lEmplacements.reserve(size_t(NombreElements));
  for (int32_t s = 0; s < NombreTotalElements && int32_t(lEmplacements.size()) < NombreElements; ++s)
    if (mOccupation->Bit(s))
      lEmplacements.push_back(s);
  return lEmplacements;
}

template <class T, class M>
void TArrayOf<T, M>::SetValeur(const T& aValeur, int32_t aEmplacement)
{
  if (aEmplacement < 0)
    return;
  T lValeur = aValeur;  // the argument may live in the array, which can move
  // The slot must be claimed before V refers to it, and the order check comes last, once the value
  // is in place.
  OccuperEmplacement(aEmplacement);
  V(aEmplacement) = std::move(lValeur);
  VerifierTri();
}

template <class T, class M>
int32_t TArrayOf<T, M>::PositionInsertion(const T& aValeur)
{
  if (!ToujoursTrie)
    return PremierEmplacementLibre();
  if (NombreElements == 0)
    return 0;
  int32_t lIndice;
  Chercher(aValeur, lIndice, DEBUT_RECHERCHE);
  return lIndice;
}

// Returns the slot used, or -1 when duplicates are refused and the value is already present.
template <class T, class M>
int32_t TArrayOf<T, M>::Ajouter(const T& aValeur)
{
  int32_t lIndice;
  if (!AvecDoublons && Chercher(aValeur, lIndice, DEBUT_RECHERCHE))
    return -1;
  int32_t s = PositionInsertion(aValeur);
  if (EmplacementVide(s))
    SetValeur(aValeur, s);
  else
    Inserer(aValeur, s, true);
  return s;
}

template <class T, class M>
void TArrayOf<T, M>::Inserer(const T& aValeur, int32_t aIndice, bool aParEmplacement)
{
  if (!aParEmplacement) {
    int32_t s = EmplacementElement(aIndice);
    // A logical index with no element falls back to Ajouter, so the value may be refused as a
    // duplicate.
    if (s < 0) {
      Ajouter(aValeur);
      return;
    }
    aIndice = s;
  }
  if (aIndice < 0)
    return;
  T lValeur = aValeur;
  // With the last slot occupied, one more is added first so that opening a slot has room to shift.
  if (DernierEmplacementOccupe() == NombreTotalElements - 1)
    SetCapacite(NombreTotalElements + 1);
  OuvrirEmplacement(aIndice);
  SetValeur(lValeur, aIndice);
}

// Removes one match at most, even when the value occurs several times.
template <class T, class M>
bool TArrayOf<T, M>::Retirer(const T& aValeur)
{
  int32_t lIndice;
  if (!Chercher(aValeur, lIndice, DEBUT_RECHERCHE))
    return false;
  Supprimer(EmplacementElement(lIndice), true);
  return true;
}

template <class T, class M>
void TArrayOf<T, M>::Echanger(int32_t aIndice1, int32_t aIndice2, bool aParEmplacement)
{
  int32_t a = aParEmplacement ? aIndice1 : EmplacementElement(aIndice1);
  int32_t b = aParEmplacement ? aIndice2 : EmplacementElement(aIndice2);
  if (a < 0 || b < 0)
    return;
  // Value and occupancy are saved before the first slot is overwritten. Empty slots take part:
  // swapping with one leaves the other position empty.
  T lValeurA = a < NombreTotalElements ? V(a) : T{};
  bool lOccupeA = !EmplacementVide(a);
  if (EmplacementVide(b))
    Supprimer(a, true);
  else
    SetValeur(T(V(b)), a);
  if (lOccupeA)
    SetValeur(lValeurA, b);
  else
    Supprimer(b, true);
}

template <class T, class M>
void TArrayOf<T, M>::Deplacer(int32_t aDe, int32_t aVers, bool aParEmplacement)
{
  if (aDe == aVers)
    return;
  if (!aParEmplacement) {
    aDe = EmplacementElement(aDe);
    aVers = EmplacementElement(aVers);
    if (aDe == aVers)
      return;
  }
  if (aDe < 0 || aVers < 0)
    return;
  T lValeur = aDe < NombreTotalElements ? V(aDe) : T{};
  bool lOccupe = !EmplacementVide(aDe);
  SupprimerEtDecaler(aDe, true);
  // Taking out a lower slot moves the target down by one. Moving slot 1 to 3 in A B C D gives A C
  // D, then an insertion at 2 gives A C B D.
  if (aVers > aDe)
    --aVers;
  Inserer(lValeur, aVers, true);
  // An empty source was inserted as T{}, so its new slot is freed again and the gap itself moves.
  if (!lOccupe)
    Supprimer(aVers, true);
}

template <class T, class M>
void TArrayOf<T, M>::AjouterTous(const TArrayOf& aAutre)
{
  // Values are copied out first because aAutre may be this same array, which Ajouter changes.
  std::vector<T> lValeurs;
  for (int32_t s : aAutre.Emplacements())
    lValeurs.push_back(aAutre.V(s));
  for (const T& v : lValeurs)
    Ajouter(v);
}

// Each occurrence in aAutre removes at most one here: two 5s there take away up to two 5s.
template <class T, class M>
void TArrayOf<T, M>::RetirerTous(const TArrayOf& aAutre)
{
  std::vector<T> lValeurs;
  for (int32_t s : aAutre.Emplacements())
    lValeurs.push_back(aAutre.V(s));
  for (const T& v : lValeurs)
    Retirer(v);
}

template <class T, class M>
void TArrayOf<T, M>::Assigner(TObject* aSource, TCustomParametre* aParametre)
{
  // A null source or one of another type throws before any setting has changed.
  auto* lSource = dynamic_cast<TArrayOf*>(aSource);
  if (!lSource)
    throw EInvalidCast();
  ElementsParPage = lSource->ElementsParPage;
  ModeComparaison = lSource->ModeComparaison;
  ParametreComparaison = lSource->ParametreComparaison;
  AvecDoublons = lSource->AvecDoublons;
  ToujoursTrie = lSource->ToujoursTrie;
  TriInverse = lSource->TriInverse;
  Dynamique = lSource->Dynamique;
  SetCapacite(lSource->NombreTotalElements);
  // Values keep their source slot numbers, so gaps are reproduced. The parameter is told the slot
  // before each copy, for Copier to use.
  for (int32_t s : lSource->Emplacements()) {
    if (aParametre)
      aParametre->IndiceElement = s;
    T lCopie{};
    M::Copier(lSource->V(s), lCopie, aParametre);
    SetValeur(lCopie, s);
  }
}

template <class T, class M>
int8_t TArrayOf<T, M>::Comparer(const T& aValeur, int32_t aIndice, bool aParEmplacement) const
{
  int32_t s = aParEmplacement ? aIndice : EmplacementElement(aIndice);
  if (aParEmplacement ? EmplacementVide(s) : (s < 0 || s >= NombreTotalElements))
    return COMPARAISON_EMPLACEMENT_VIDE;
  return ComparerValeurs(aValeur, V(s));
}

template <class T, class M>
bool TArrayOf<T, M>::Chercher(const T& aValeur, int32_t& aIndice, int32_t aDebut) const
{
  aIndice = -1;
  // The bounds are one-based, and a match closes both on the middle. Seeking 25 in 10, 20, 30,
  // they go 0/4, 2/4, 2/3: aIndice becomes 2, the insertion index, and the result is false. aDebut
  // is not used in this mode.
  if (ToujoursTrie) {
    int32_t lBas = 0, lHaut = NombreElements + 1;
    int8_t c = -1;
    while (lBas + 1 < lHaut) {
      int32_t lMilieu = (lBas + lHaut) / 2;
      c = Comparer(aValeur, lMilieu - 1, false);
      if (c <= 0)
        lHaut = lMilieu;
      if (c >= 0)
        lBas = lMilieu;
    }
    aIndice = lHaut - 1;
    return c == 0;
  }
  // The start is exclusive, so passing back the last index found continues with the next match.
  int32_t i = aDebut == DEBUT_RECHERCHE ? 0 : aDebut + 1;
  if (i < 0)
    i = 0;
  if (i >= NombreElements)
    return false;
  // Walk the slots from the start element on, counting logical indices.
  for (int32_t s = EmplacementElement(i); s < NombreTotalElements && i < NombreElements; ++s) {
    if (!mOccupation->Bit(s))
      continue;
    if (ComparerValeurs(aValeur, V(s)) == 0) {
      aIndice = i;
      return true;
    }
    ++i;
  }
  return false;
}

// Walks down from the element before aDebut, or from the last one. In sorted mode it returns
// whichever match the binary search meets.
template <class T, class M>
bool TArrayOf<T, M>::ChercherDernier(const T& aValeur, int32_t& aIndice, int32_t aDebut) const
{
  if (ToujoursTrie)
    return Chercher(aValeur, aIndice, aDebut);
  aIndice = -1;
  int32_t i = (aDebut == DEBUT_RECHERCHE ? NombreElements : aDebut) - 1;
  if (i >= NombreElements)
    i = NombreElements - 1;
  if (i < 0)
    return false;
  for (int32_t s = EmplacementElement(i); s >= 0 && i >= 0; --s) {
    if (!mOccupation->Bit(s))
      continue;
    if (ComparerValeurs(aValeur, V(s)) == 0) {
      aIndice = i;
      return true;
    }
    --i;
  }
  return false;
}

template <class T, class M>
bool TArrayOf<T, M>::Contient(const T& aValeur) const
{
  int32_t lIndice;
  return Chercher(aValeur, lIndice, DEBUT_RECHERCHE);
}

template <class T, class M>
bool TArrayOf<T, M>::ContientDoublons()
{
  if (NombreElements < 2)
    return false;
  std::vector<int32_t> e = Emplacements();
  for (size_t i = 0; i + 1 < e.size(); ++i) {
    // Equal elements are neighbours when sorted, so one comparison per element is enough;
    // otherwise all pairs are tried.
    size_t lFin = ToujoursTrie ? i + 2 : e.size();
    for (size_t j = i + 1; j < lFin; ++j)
      if (ComparerValeurs(V(e[i]), V(e[j])) == 0)
        return true;
  }
  return false;
}

template <class T, class M>
void TArrayOf<T, M>::Trier()
{
  if (NombreElements >= 2)
    TriRapide(0, NombreElements - 1);
}

template <class T, class M>
void TArrayOf<T, M>::TriRapide(int32_t aPremier, int32_t aDernier)
{
  // Exchanging two elements only swaps their values: their slots stay occupied.
  std::vector<int32_t> e = Emplacements();
  if (aPremier < 0 || aDernier >= int32_t(e.size()))
    return;
  auto Valeur = [&](int32_t i) -> T& { return V(e[size_t(i)]); };
  auto Trier = [&](auto& aSoi, int32_t aDe, int32_t aA) -> void {
    int32_t i, j;
    do {
      i = aDe;
      j = aA;
      // The pivot is a copy because the swaps below can move the element it came from.
      T lPivot = Valeur((aDe + aA) / 2);
      do {
        // The bounds only matter for an inconsistent element compare.
        while (i < aA && ComparerValeurs(lPivot, Valeur(i)) > 0)
          ++i;
        while (j > aDe && ComparerValeurs(lPivot, Valeur(j)) < 0)
          --j;
        if (i <= j) {
          std::swap(Valeur(i), Valeur(j));
          ++i;
          --j;
        }
      } while (i <= j);
      // Recurses into the left part and loops on the right one, which saves a call level.
      if (aDe < j)
        aSoi(aSoi, aDe, j);
      aDe = i;
    } while (i < aA);
  };
  Trier(Trier, aPremier, aDernier);
}

template <class T, class M>
std::string TArrayOf<T, M>::TracerElements(bool aDetail, TCustomTraceur* aTraceur)
{
  // Returns an empty text without visiting the elements when tracing is off.
  if (!TraceActive())
    return {};
  std::string r;
  for (int32_t s : Emplacements())
    r += M::Tracer(V(s), aDetail, aTraceur);
  return r;
}
