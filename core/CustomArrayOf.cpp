/*
 * Keeps the bookkeeping of an array whose slots may be occupied or free, and moves the values
 * through RedimensionnerValeurs, DeplacerValeurs and ViderValeur. A slot is a position in the
 * array, while an index counts occupied slots only, so the two differ as soon as there is a gap.
 * mOccupation has one bit per slot and NombreElements is the number of bits set, so a change to
 * one must be matched in the other. The bitmap is created by SetCapacite, which is why the readers
 * test it for null. While ToujoursTrie is set, a change of sort option sorts again at once.
 */
#include "core/ArrayOf.h"

#include <algorithm>

#include "platform/Format.h"

VESTRAL_CLASSE_IMPL(TCustomArrayOf, TObjetInterfacable)

TCustomArrayOf::TCustomArrayOf(int32_t aElementsParPage, bool aDynamique)
    : ElementsParPage(aElementsParPage > 0 ? aElementsParPage : 1), Dynamique(aDynamique)
{
}

TCustomArrayOf::~TCustomArrayOf() = default;

void TCustomArrayOf::SetCapacite(int32_t aCapacite)
{
  if (aCapacite == NombreTotalElements)
    return;
  int64_t lCapacite = 0;
  // Rounds up to whole pages: with 10 elements per page, 11 becomes (11 + 9) / 10 * 10 = 20. The
  // 64-bit sum cannot overflow, and a negative request ends up as 0.
  if (aCapacite > 0)
    lCapacite = (int64_t(aCapacite) + ElementsParPage - 1) / ElementsParPage * ElementsParPage;
  // Rounds down here, so that the largest capacity is still a whole number of pages.
  if (lCapacite > INT32_MAX)
    lCapacite = int64_t(INT32_MAX) / ElementsParPage * ElementsParPage;
  if (lCapacite == NombreTotalElements)
    return;
  int32_t lNouvelle = int32_t(lCapacite);
  RedimensionnerValeurs(lNouvelle);
  if (!mOccupation)
    mOccupation = std::make_unique<TArrayOfBit>(0);
  // Bits of removed slots go, so that they never come back as occupied.
  for (int32_t s = lNouvelle; s < NombreTotalElements; ++s)
    mOccupation->Effacer(s);
  mOccupation->SetTaille(lNouvelle);
  NombreTotalElements = lNouvelle;
  // Counted afresh, since shrinking may have dropped occupied slots.
  NombreElements = lNouvelle > 0 ? mOccupation->NombreOccupes(0, lNouvelle - 1) : 0;
}

int32_t TCustomArrayOf::EmplacementElement(int32_t aIndice) const
{
  if (NombreElements == 0 || aIndice < 0)
    return -1;
  // An index past the end answers the slot just after the capacity, not -1, so a caller that tests
  // for a negative result alone does not catch it.
  if (aIndice >= NombreElements)
    return NombreTotalElements;
  // Ranks start at 1: with slots 0, 2 and 5 occupied, index 1 asks for the second one and gets
  // slot 2.
  return mOccupation->NiemeOccupe(aIndice + 1);
}

int32_t TCustomArrayOf::IndiceEmplacement(int32_t aEmplacement) const
{
  if (!mOccupation || aEmplacement < 0 || NombreTotalElements == 0)
    return -1;
  // Inverse of EmplacementElement: with slots 0, 2 and 5 occupied, slot 2 gives 2 - 1 = 1. Free
  // slot 3 also gives 1, the element before it, and a free slot with nothing before it gives -1.
  return mOccupation->NombreOccupes(0, std::min(aEmplacement, NombreTotalElements - 1)) - 1;
}

int32_t TCustomArrayOf::DernierEmplacementOccupe() const
{
  return mOccupation ? mOccupation->DernierOccupe() : -1;
}

void TCustomArrayOf::Reduire()
{
  // With no element left this is -1 + 1 = 0, which drops the whole capacity.
  SetCapacite(DernierEmplacementOccupe() + 1);
}

void TCustomArrayOf::LibererEmplacement(int32_t aEmplacement)
{
  // A slot already free must not lower NombreElements a second time.
  if (EmplacementVide(aEmplacement))
    return;
  mOccupation->Effacer(aEmplacement);
  --NombreElements;
}

bool TCustomArrayOf::EmplacementVide(int32_t aEmplacement) const
{
  if (!mOccupation || aEmplacement < 0 || aEmplacement >= NombreTotalElements)
    return true;
  return !mOccupation->Bit(aEmplacement);
}

int32_t TCustomArrayOf::PremierEmplacementLibre() const
{
  if (!mOccupation)
    return NombreElements;
  return mOccupation->PremierLibre();
}

int32_t TCustomArrayOf::EmplacementLibreSuivant(int32_t aEmplacement) const
{
  if (!mOccupation)
    return NombreElements;
  int32_t lLibre = mOccupation->NiemeLibreApres(1, aEmplacement);
  return lLibre < 0 ? NombreElements : lLibre;
}

void TCustomArrayOf::OccuperEmplacement(int32_t aEmplacement)
{
  if (aEmplacement >= NombreTotalElements)
    SetCapacite(aEmplacement + 1);
  // For a slot of 0 or more the bitmap exists by now: either a capacity was already set or the
  // call above has created it.
  if (!mOccupation->Bit(aEmplacement)) {
    mOccupation->Poser(aEmplacement);
    ++NombreElements;
  }
}

void TCustomArrayOf::VerifierTri()
{
  // A free slot among the elements: the container is no longer sorted.
  if (ToujoursTrie && PremierEmplacementLibre() < NombreElements)
    SetToujoursTrie(false);
}

bool TCustomArrayOf::SupprimerEmplacement(int32_t aEmplacementPlusUn)
{
  // The argument is the slot plus one, so 0 stands for no slot and is refused.
  int32_t s = aEmplacementPlusUn - 1;
  if (s < 0 || s >= NombreTotalElements)
    return false;
  int32_t lDernier = DernierEmplacementOccupe();
  if (lDernier < s)
    return false;
  bool lOccupe = !EmplacementVide(s);
  // Nothing follows the last occupied slot, so it is freed without a shift. Supprimer takes its
  // by-slot branch here, which does not come back to this method.
  if (s == lDernier) {
    Supprimer(s, true);
    return lOccupe;
  }
  // With s = 2 and the last occupied slot at 5, the 3 values of slots 3 to 5 move to 2 to 4. Slot
  // 5 is then emptied, and the bitmap is shifted in the same way to stay in step.
  DeplacerValeurs(s + 1, s, lDernier - s);
  ViderValeur(lDernier);
  mOccupation->Supprimer(s);
  if (lOccupe)
    --NombreElements;
  Reduire();
  return lOccupe;
}

bool TCustomArrayOf::OuvrirEmplacement(int32_t aEmplacement)
{
  int32_t s = aEmplacement;
  if (s < 0 || s >= NombreTotalElements)
    return false;
  int32_t lDernier = DernierEmplacementOccupe();
  // Beyond the last occupied slot the place is already free and nothing moves.
  if (s <= lDernier) {
    // The last element needs a slot after it.
    if (lDernier + 1 >= NombreTotalElements)
      SetCapacite(NombreTotalElements + 1);
    // With s = 2 and the last at 5, the 4 values of slots 2 to 5 move to 3 to 6. NombreElements
    // stays as it is, because the opened slot is still free.
    DeplacerValeurs(s, s + 1, lDernier - s + 1);
    ViderValeur(s);
    mOccupation->Inserer(s);
  }
  return true;
}

void TCustomArrayOf::Vider()
{
  SetCapacite(0);
}

bool TCustomArrayOf::SupprimerEtDecaler(int32_t aIndice, bool aParEmplacement)
{
  if (aParEmplacement)
    return SupprimerEmplacement(aIndice + 1);
  int32_t s = EmplacementElement(aIndice);
  return s >= 0 ? SupprimerEmplacement(s + 1) : false;
}

void TCustomArrayOf::Supprimer(int32_t aIndice, bool aParEmplacement)
{
  if (aParEmplacement) {
    LibererEmplacement(aIndice);
    if (Dynamique)
      Reduire();
    return;
  }
  int32_t s = EmplacementElement(aIndice);
  if (s < 0)
    return;
  // A sorted dynamic array closes the gap, since a free slot among the elements would end its
  // sorted state (see VerifierTri). Otherwise the slot is just freed and the other elements keep
  // theirs.
  if (ToujoursTrie && Dynamique)
    SupprimerEtDecaler(s, true);
  else
    Supprimer(s, true);
}

void TCustomArrayOf::Compacter()
{
  // Goes from the end down, so that each shift moves only slots already checked.
  int32_t s = DernierEmplacementOccupe();
  while (s >= 0) {
    if (EmplacementVide(s)) {
      SupprimerEtDecaler(s, true);
      s = std::min(s - 1, DernierEmplacementOccupe());
    } else {
      --s;
    }
  }
}

void TCustomArrayOf::SetAvecDoublons(bool aValeur)
{
  if (aValeur == AvecDoublons)
    return;
  // Refused without an error while duplicates are present; the option then keeps its value.
  if (!aValeur && ContientDoublons())
    return;
  AvecDoublons = aValeur;
}

void TCustomArrayOf::SetToujoursTrie(bool aValeur)
{
  if (aValeur == ToujoursTrie)
    return;
  ToujoursTrie = aValeur;
  if (aValeur && NombreElements > 0) {
    // Closes the gaps first, so that the elements fill the slots from 0 on before they are sorted.
    Compacter();
    Trier();
  }
}

void TCustomArrayOf::SetTriInverse(bool aValeur)
{
  if (aValeur == TriInverse)
    return;
  TriInverse = aValeur;
  // Without ToujoursTrie the new direction is only stored and no element moves.
  if (ToujoursTrie)
    Trier();
}

void TCustomArrayOf::SetModeComparaison(int32_t aValeur)
{
  if (aValeur == ModeComparaison)
    return;
  ModeComparaison = aValeur;
  if (ToujoursTrie)
    Trier();
}

void TCustomArrayOf::SetParametreComparaison(int32_t aValeur)
{
  if (aValeur == ParametreComparaison)
    return;
  ParametreComparaison = aValeur;
  if (ToujoursTrie)
    Trier();
}

std::string TCustomArrayOf::TracerProprietes(TCustomTraceur* aTraceur)
{
  if (!TraceActive())
    return {};
  TCustomTraceur* t = aTraceur ? aTraceur : TraceurParDefaut();
  auto Booleen = [](bool b) { return b ? "True" : "False"; };
  std::string r = t->TracerValeur("Dynamique", Booleen(Dynamique));
  r += t->TracerValeur("AvecDoublons", Booleen(AvecDoublons));
  r += t->TracerValeur("ToujoursTrie", Booleen(ToujoursTrie));
  r += t->TracerValeur("TriInverse", Booleen(TriInverse));
  r += t->TracerValeur("ElementsParPage", IntToStr(ElementsParPage));
  r += t->TracerValeur("NombreTotalElements", IntToStr(NombreTotalElements));
  r += t->TracerValeur("NombreElements", IntToStr(NombreElements));
  return r;
}

std::string TCustomArrayOf::Tracer(bool aDetail, TCustomTraceur* aTraceur)
{
  if (!TraceActive())
    return {};
  return TracerBloc(ClassName(), aTraceur, [&](TCustomTraceur* t) {
    std::string r = TracerProprietes(t);
    r += TracerElements(aDetail, t);
    return r;
  });
}

std::string TCustomArrayOf::EnTexte(bool aComplet)
{
  if (!aComplet || !TraceActive())
    return {};
  return Tracer(false, nullptr);
}

std::string TCustomArrayOf::EnTexte(TCustomArrayOf* aConteneur, bool aComplet)
{
  return aConteneur ? aConteneur->EnTexte(aComplet) : std::string("NULL");
}

std::string TCustomArrayOf::TracerBlocElement(TCustomTraceur* aTraceur, const char* aLibelle, const char* aNomLigne,
                                              const std::string& aValeur,
                                              const std::function<std::string(TCustomTraceur*)>& aSuite)
{
  TCustomTraceur* t = aTraceur ? aTraceur : TraceurParDefaut();
  std::string r = t->DebutBloc("Element", aLibelle);
  // Lines inside the block sit one level deeper; the level is put back before FinBloc so that the
  // end matches the start.
  t->SetNiveau(t->Niveau + 1);
  if (aNomLigne)
    r += t->TracerValeur(aNomLigne, aValeur);
  if (aSuite)
    r += aSuite(t);
  t->SetNiveau(t->Niveau - 1);
  r += t->FinBloc("Element");
  return r;
}
