/*
 * Builds, resizes and edits the two arrays of hour labels kept in Parametres(), one for the starts
 * of places and one for their ends. A change takes one of two roads: with a link outside exclusive
 * mode it is packed into a byte image and sent, otherwise it is stored here and the base is marked
 * modified. Orders pushed by the server enter through Ordre, are checked, then run the same
 * setters with aIci true, which forces the local road.
 */
#include "base/GrilleHoraire.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "link/CodeTraitement.h"
#include "link/NetXi.h"
#include "link/OrdresServeur.h"
#include "platform/Unites.h"
#include "tables/BaseModifiee.h"
#include "tables/LienServeur.h"

void (*ProcedureGrilleHoraireChangeeParServeur)() = nullptr;

namespace GrilleHoraire_detail {
// Both arrays get P + 1 entries, so the closing boundary of the day has one too. With 20 places a
// day, 2 an hour and a start of 1/3 of a day (8h00), the step is 30 minutes: start entry 1 is 8h30
// and end entry 1 is 9h00.
void GrilleParDefaut(TDateTime aDebut, std::vector<TypeEntreeGrilleHoraire>& aDebuts,
                     std::vector<TypeEntreeGrilleHoraire>& aFins)
{
  const TypeParametresBase& p = Parametres();
  // H is a divisor and a modulus below, so zero or a negative setting counts as 1.
  const int32_t H = p.PlacesParHeure > 0 ? p.PlacesParHeure : 1;
  const int32_t P = p.PlacesParJour > 0 ? p.PlacesParJour : 0;
  // Whole minutes: 7 places an hour give a step of 8, the remainder being dropped.
  const int32_t lPas = 60 / H;
  aDebuts.assign(static_cast<size_t>(P + 1), TypeEntreeGrilleHoraire{});
  aFins.assign(static_cast<size_t>(P + 1), TypeEntreeGrilleHoraire{});
  for (int32_t c = 0; c <= P; ++c) {
    TypeEntreeGrilleHoraire& d = aDebuts[static_cast<size_t>(c)];
    // Only starts falling on a full hour from aDebut show: with H = 2, entries 0, 2, 4 and so on.
    d.VisibleEcran = d.VisibleImpression = (c % H == 0) ? 1 : 0;
    d.Heure = aDebut + static_cast<double>(c * lPas) / 1440.0;
    d.Libelle = FormaterHeure(d.Heure);
    TypeEntreeGrilleHoraire& f = aFins[static_cast<size_t>(c)];
    // The end of place c is the start of place c + 1, hence the shifted test: with H = 2 the odd
    // entries show.
    f.VisibleEcran = f.VisibleImpression = ((c + 1) % H == 0) ? 1 : 0;
    f.Heure = aDebut + static_cast<double>((c + 1) * lPas) / 1440.0;
    f.Libelle = FormaterHeure(f.Heure);
  }
}

// Must agree with the size GrilleParDefaut gives the arrays, 1 entry when there are no places.
size_t NombreEntrees()
{
  const int32_t P = Parametres().PlacesParJour;
  return static_cast<size_t>(P > 0 ? P + 1 : 1);
}

// Every selector other than 0 yields the end labels, so one read from an order has to be checked
// before this call.
std::vector<TypeEntreeGrilleHoraire>& Tableau(uint8_t aSelecteur)
{
  return aSelecteur == 0 ? Parametres().LibellesHeuresDebut : Parametres().LibellesHeuresFin;
}

// The actual array size is tested besides PlacesParJour, because the arrays may be shorter than
// the setting implies, as after LibererGrilleHoraire.
bool EntreeValide(uint8_t aSelecteur, int32_t aIndex)
{
  return aSelecteur <= 1 && aIndex >= 0 && aIndex <= Parametres().PlacesParJour &&
         static_cast<size_t>(aIndex) < Tableau(aSelecteur).size();
}

// True means stored here, or a non-zero answer from the link. On the server road aStocker is not
// run, so the local arrays keep their old content.
bool Appliquer(CodeTraitement aCode, const void* aImage, uint32_t aTaille, bool aIci, const std::function<void()>& aStocker)
{
  EmpilerCommande(aCode);
  bool r;
  if (!aIci && LienEstHorsModeExclusif()) {
    r = LienRequete(aCode, 0, aTaille, aImage, false) != 0;
  } else {
    // The store and the mark stay between the start and the end of the local modification.
    DebuterModificationLocale(true, true);
    aStocker();
    MarquerBaseModifiee();
    TerminerModificationLocale(nullptr);
    r = true;
  }
  DepilerCommande();
  return r;
}

// Replaces a whole array, without comparing it to the old one. aTailleAvant only travels in the
// image; the local store does not use it.
bool Tableau(CodeTraitement aCode, uint8_t aSelecteur, const std::vector<TypeEntreeGrilleHoraire>& aEntrees,
             int32_t aTailleAvant, bool aIci)
{
  // Zero-filled, so entries beyond those supplied go out empty; the previous size sits at byte 145
  // * 24 = 3480.
  std::vector<uint8_t> lImage(TailleImageLibellesHeures, 0);
  for (size_t i = 0; i < aEntrees.size() && i < 145; ++i) aEntrees[i].Ecrire(lImage.data() + i * 24);
  std::memcpy(lImage.data() + 145 * 24, &aTailleAvant, 4);
  return Appliquer(aCode, lImage.data(), TailleImageLibellesHeures, aIci, [&] {
    // The new array is sized by the grid, not by the input: 145 entries received for 20 places
    // leave 21, and a short input is completed with blank entries.
    std::vector<TypeEntreeGrilleHoraire> lNouveau(NombreEntrees());
    for (size_t i = 0; i < lNouveau.size() && i < aEntrees.size(); ++i) lNouveau[i] = aEntrees[i];
    Tableau(aSelecteur) = std::move(lNouveau);
  });
}

// False covers an invalid entry and an unchanged value; in both cases nothing is sent, stored or
// marked.
bool Drapeau(CodeTraitement aCode, uint8_t aSelecteur, int32_t aIndex, uint8_t aValeur, bool aIci, bool aEcran)
{
  if (!EntreeValide(aSelecteur, aIndex)) return false;
  const TypeEntreeGrilleHoraire& e = Tableau(aSelecteur)[static_cast<size_t>(aIndex)];
  if ((aEcran ? e.VisibleEcran : e.VisibleImpression) == aValeur) return false;
  // Selector at byte 0, index at bytes 4 to 7, value at byte 8, the gaps at zero;
  // AppliquerOrdreLibellesHeures reads the same layout.
  uint8_t lImage[12] = {};
  lImage[0] = aSelecteur;
  std::memcpy(lImage + 4, &aIndex, 4);
  lImage[8] = aValeur;
  return Appliquer(aCode, lImage, 12, aIci, [&] {
    // The entry is looked up again at store time, so a grid that has shrunk since the first check
    // is not written out of bounds.
    if (!EntreeValide(aSelecteur, aIndex)) return;
    TypeEntreeGrilleHoraire& f = Tableau(aSelecteur)[static_cast<size_t>(aIndex)];
    (aEcran ? f.VisibleEcran : f.VisibleImpression) = aValeur;
  });
}
}  // namespace GrilleHoraire_detail

// Overwrites both arrays, edited labels and visibility flags included.
void InitialiserLibellesHeures(TDateTime aDebut)
{
  TypeParametresBase& p = Parametres();
  GrilleHoraire_detail::GrilleParDefaut(aDebut, p.LibellesHeuresDebut, p.LibellesHeuresFin);
}

// A third of a day is 8h00.
void InitialiserGrilleHoraire() { InitialiserLibellesHeures(1.0 / 3.0); }

// After this EntreeValide rejects every index until the arrays are filled again. The shrink asks
// for the memory back, since clear alone keeps the capacity.
void LibererGrilleHoraire()
{
  TypeParametresBase& p = Parametres();
  p.LibellesHeuresDebut.clear();
  p.LibellesHeuresDebut.shrink_to_fit();
  p.LibellesHeuresFin.clear();
  p.LibellesHeuresFin.shrink_to_fit();
}

// Existing entries keep their edits. Going from 21 to 25 entries, only 21 to 24 come from the
// default grid, which counts from 8h00; a smaller grid just loses its tail.
void AjusterGrilleHoraire()
{
  std::vector<TypeEntreeGrilleHoraire> lDebuts, lFins;
  GrilleHoraire_detail::GrilleParDefaut(1.0 / 3.0, lDebuts, lFins);
  TypeParametresBase& p = Parametres();
  auto lAjuster = [](std::vector<TypeEntreeGrilleHoraire>& aTableau, const std::vector<TypeEntreeGrilleHoraire>& aDefaut) {
    const size_t lAvant = aTableau.size();
    aTableau.resize(aDefaut.size());
    for (size_t i = lAvant; i < aDefaut.size(); ++i) aTableau[i] = aDefaut[i];
  };
  lAjuster(p.LibellesHeuresDebut, lDebuts);
  lAjuster(p.LibellesHeuresFin, lFins);
}

bool ModifierLibellesHeureDebut(const std::vector<TypeEntreeGrilleHoraire>& aEntrees, int32_t aTailleAvant, bool aIci)
{
  const bool r = GrilleHoraire_detail::Tableau(CM_MODIFIER_LIBELLESHEUREDEBUT, 0, aEntrees, aTailleAvant, aIci);
  // Called after the store, so the procedure finds the new labels in place.
  if (aIci && ProcedureGrilleHoraireChangeeParServeur) ProcedureGrilleHoraireChangeeParServeur();
  return r;
}

bool ModifierLibellesHeureFin(const std::vector<TypeEntreeGrilleHoraire>& aEntrees, int32_t aTailleAvant, bool aIci)
{
  return GrilleHoraire_detail::Tableau(CM_MODIFIER_LIBELLESHEUREFIN, 1, aEntrees, aTailleAvant, aIci);
}

// Unlike the flag setters, this one applies even when label and time are unchanged.
bool ModifierHoraireLibelleHeure(uint8_t aSelecteur, int32_t aIndex, const std::string& aLibelle, bool aIci,
                                 TDateTime aHeure)
{
  if (!GrilleHoraire_detail::EntreeValide(aSelecteur, aIndex)) return false;
  // Sent and stored from the same 5-character string, so both roads give the same label.
  const ShortString<5> lLibelle(aLibelle);
  uint8_t lImage[24] = {};
  lImage[0] = aSelecteur;
  std::memcpy(lImage + 4, &aIndex, 4);
  lLibelle.Ecrire(lImage + 8);
  std::memcpy(lImage + 16, &aHeure, 8);
  return GrilleHoraire_detail::Appliquer(CM_MODIFIER_HORAIRELIBELLEHEURE, lImage, 24, aIci, [&] {
    if (!GrilleHoraire_detail::EntreeValide(aSelecteur, aIndex)) return;
    TypeEntreeGrilleHoraire& e = GrilleHoraire_detail::Tableau(aSelecteur)[static_cast<size_t>(aIndex)];
    e.Libelle = lLibelle;
    e.Heure = aHeure;
  });
}

bool ModifierVisibleEcranLibelleHeure(uint8_t aSelecteur, int32_t aIndex, uint8_t aValeur, bool aIci)
{
  return GrilleHoraire_detail::Drapeau(CM_MODIFIER_VISIBLEECRANLIBELLEHEURE, aSelecteur, aIndex, aValeur, aIci, true);
}

bool ModifierVisibleImpressionLibelleHeure(uint8_t aSelecteur, int32_t aIndex, uint8_t aValeur, bool aIci)
{
  return GrilleHoraire_detail::Drapeau(CM_MODIFIER_VISIBLEIMPRESSIONLIBELLEHEURE, aSelecteur, aIndex, aValeur, aIci,
                                       false);
}

namespace GrilleHoraire_detail {
// An order naming an entry the grid does not have, or a label longer than its 5 characters, is
// refused (nothing applied) with its reason.
bool EntreeRefusee(uint8_t aSelecteur, int32_t aIndex)
{
  // RefuserOrdre gives false, so its negation answers "refused". The selector goes first because
  // Tableau would take 2 for the end labels.
  if (aSelecteur > 1) return !RefuserOrdre("LienOrdreIndiceHorsLimites", {aSelecteur, 0, 1});
  // The range reported is the usable one, the smaller of the last real index and PlacesParJour.
  const int32_t lDernier = static_cast<int32_t>(Tableau(aSelecteur).size()) - 1;
  return !EntreeValide(aSelecteur, aIndex) &&
         !RefuserOrdre("LienOrdreIndiceHorsLimites", {aIndex, 0, std::min(lDernier, Parametres().PlacesParJour)});
}

// Byte 0 of a label image is its length, 5 at most.
bool LibelleRefuse(const uint8_t* aImage)
{
  return aImage[0] > 5 && !RefuserOrdre("LienOrdreTexteTropLong", {aImage[0], 5});
}
}  // namespace GrilleHoraire_detail

// True means the order was recognised and well formed; the setters' results are ignored, so a flag
// that already has the value sent still counts as handled.
bool AppliquerOrdreLibellesHeures(uint32_t aCode, const void* aDonnees, uint32_t aTaille)
{
  using namespace GrilleHoraire_detail;
  const uint8_t* d = static_cast<const uint8_t*>(aDonnees);
  int32_t lIndex = 0;
  switch (aCode) {
    case CM_MODIFIER_LIBELLESHEUREDEBUT:
    case CM_MODIFIER_LIBELLESHEUREFIN: {
      if (!d || aTaille < TailleImageLibellesHeures) return false;
      std::vector<TypeEntreeGrilleHoraire> lEntrees(145);
      // Every label is checked before the first is read, so one bad entry, even beyond the grid's
      // own size, leaves the whole array untouched.
      for (size_t i = 0; i < 145; ++i)
        if (LibelleRefuse(d + i * 24)) return false;
      for (size_t i = 0; i < 145; ++i) lEntrees[i].Lire(d + i * 24);
      int32_t lTailleAvant;
      std::memcpy(&lTailleAvant, d + 145 * 24, 4);
      if (aCode == CM_MODIFIER_LIBELLESHEUREDEBUT)
        ModifierLibellesHeureDebut(lEntrees, lTailleAvant, true);
      else
        ModifierLibellesHeureFin(lEntrees, lTailleAvant, true);
      return true;
    }
    case CM_MODIFIER_HORAIRELIBELLEHEURE: {
      if (!d || aTaille < 24) return false;
      std::memcpy(&lIndex, d + 4, 4);
      // Both checks come before the setter, which would return false without giving the reason.
      if (LibelleRefuse(d + 8) || EntreeRefusee(d[0], lIndex)) return false;
      TDateTime lHeure;
      std::memcpy(&lHeure, d + 16, 8);
      ModifierHoraireLibelleHeure(d[0], lIndex, ShortString<5>::DepuisImage(d + 8).Texte(), true, lHeure);
      return true;
    }
    case CM_MODIFIER_VISIBLEECRANLIBELLEHEURE:
    case CM_MODIFIER_VISIBLEIMPRESSIONLIBELLEHEURE:
      if (!d || aTaille < 12) return false;
      std::memcpy(&lIndex, d + 4, 4);
      if (EntreeRefusee(d[0], lIndex)) return false;
      if (aCode == CM_MODIFIER_VISIBLEECRANLIBELLEHEURE)
        ModifierVisibleEcranLibelleHeure(d[0], lIndex, d[8], true);
      else
        ModifierVisibleImpressionLibelleHeure(d[0], lIndex, d[8], true);
      return true;
    default:
      return false;
  }
}

namespace GrilleHoraire_detail {
// Adapts the handler to the signature of the order table; this family has no use for the value
// argument.
bool Ordre(uint32_t aCode, uint32_t, const uint8_t* aParametre, uint32_t aTaille)
{
  return AppliquerOrdreLibellesHeures(aCode, aParametre, aTaille);
}
// Each size is the smallest image accepted for the code, the same as the handler tests.
constexpr TOrdreServeur Ordres[] = {
    {CM_MODIFIER_LIBELLESHEUREDEBUT, TailleImageLibellesHeures, &Ordre},
    {CM_MODIFIER_LIBELLESHEUREFIN, TailleImageLibellesHeures, &Ordre},
    {CM_MODIFIER_HORAIRELIBELLEHEURE, 24, &Ordre},
    {CM_MODIFIER_VISIBLEECRANLIBELLEHEURE, 12, &Ordre},
    {CM_MODIFIER_VISIBLEIMPRESSIONLIBELLEHEURE, 12, &Ordre},
};
}  // namespace GrilleHoraire_detail

void EnregistrerUniteGrilleHoraire()
{
  EnregistrerUnite("GrilleHoraire", [] { EnregistrerOrdresServeur(0x04, GrilleHoraire_detail::Ordres); }, nullptr);
}
