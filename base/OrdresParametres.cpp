/*
 * Changes the general settings of the base, in four families of orders, and applies the same
 * changes when the server pushes them. A setter checks its input, usually drops a value that is
 * already there, then hands a byte image and a store function to Appliquer, which picks the server
 * road or the local store. The handlers at the end check size, ranges and references of a pushed
 * image, then call the setters with aIci true, or LienRecu for links, so that a pushed order is
 * always stored here and never sent back.
 */
#include "base/OrdresParametres.h"

#include <cstring>
#include <functional>

#include "base/GrilleHoraire.h"
#include "core/Registre.h"
#include "link/CodeTraitement.h"
#include "link/NetXi.h"
#include "link/OrdresServeur.h"
#include "platform/Unites.h"
#include "store/Xi.h"
#include "tables/BaseModifiee.h"
#include "tables/LienServeur.h"
#include "tables/ModeleTable.h"
#include "tables/ParametresBase.h"
#include "tables/Places.h"
#include "tables/enseignement/Cours.h"
#include "tables/personnes/Professeurs.h"

// Replaceable, and null turns the deletion off. ModifierDJEtablissement passes adjoining ranges,
// the end of one being the start of the next.
void (*ProcedureSupprimerCoursDePlaces)(uint32_t aDebut, uint32_t aFin) = &SupprimerCoursDePlaces;
// While null, ModifierActiviteFiliere changes the option without telling anyone.
void (*ProcedureOptionsColonneFiliere)(bool aActiver) = nullptr;

namespace OrdresParametres_detail {
// Table numbers, as UniteDeNumero and IdentDeLienResolu take them.
constexpr int32_t NumeroLettreType = 54, NumeroSMSType = 56;

// Steps 3 to 6 of every setter: the server road or the local store.
bool Appliquer(CodeTraitement aCode, uint32_t aValeur, const void* aImage, uint32_t aTaille, bool aIci,
               const std::function<void()>& aStocker)
{
  // Pushed on both roads and popped once at the end, so keep a single way out between the two.
  EmpilerCommande(aCode);
  bool lResultat;
  // aIci wins over the link: a pushed order has to be stored even on a connected client.
  if (!aIci && LienEstHorsModeExclusif()) {
    // Nothing is stored on this road, so callers that depend on the new value must read the field
    // again.
    lResultat = LienRequete(aCode, aValeur, aTaille, aImage, false) != 0;
  } else {
    DebuterModificationLocale(true, true);
    aStocker();
    MarquerBaseModifiee();
    TerminerModificationLocale(nullptr);
    lResultat = true;
  }
  DepilerCommande();
  return lResultat;
}

// A raw field of aTaille bytes, reached at store time (the current base may change during a wait).
bool Brut(CodeTraitement aCode, const void* aImage, uint32_t aTaille, bool aComparer, bool aIci, void* (*aChamp)(),
          uint32_t aValeur = 0)
{
  // With aComparer, an identical value returns false before any order or mark; without it the
  // bytes are sent or stored every time. The comparison is bytewise, also for dates.
  if (aComparer && std::memcmp(aChamp(), aImage, aTaille) == 0) return false;
  // aChamp is called a second time instead of keeping the first address.
  return Appliquer(aCode, aValeur, aImage, aTaille, aIci, [&] { std::memcpy(aChamp(), aImage, aTaille); });
}

// A text order: the text cut to the order's capacity NImage - 1, stored in a field of capacity NChamp.
template <size_t NImage, size_t NChamp>
bool Texte(CodeTraitement aCode, const std::string& aTexte, ShortString<NChamp> TypeParametresBase::*aChamp, bool aIci)
{
  // Cut before comparing: with NImage = 13, a 20-character text whose first 12 match the stored
  // one is no change.
  const ShortString<NImage - 1> lTexte(aTexte);
  if (lTexte.Vue() == (Parametres().*aChamp).Vue()) return false;
  uint8_t lImage[NImage];
  lTexte.Ecrire(lImage);
  return Appliquer(aCode, 0, lImage, NImage, aIci, [&] { (Parametres().*aChamp) = lTexte.Vue(); });
}

// Gives the record number of an ident, or 0 when the table is unknown, does not exist, or has no
// such record.
uint32_t NumeroDeIdent(int32_t aTable, uint32_t aIdent)
{
  TUniteTable* u = UniteDeNumero(aTable);
  if (!u || !u->Existe()) return 0;
  void* h = u->Handle();
  // The search moves the table's current record, so the position is saved first and restored once
  // the number has been read.
  XiSauverPosition(h);
  const uint32_t lNumero = u->Trouver(aIdent) ? XiNumeroCourant(h) : 0;
  XiRestaurerPosition(h);
  return lNumero;
}

// Takes a record number but stores and sends the ident it resolves to. A number that does not
// resolve returns false with nothing sent.
bool Type(CodeTraitement aCode, int32_t aTable, uint32_t aNumero, bool aIci, void* (*aChamp)())
{
  uint32_t lIdent = 0;
  if (!IdentDeLienResolu(aTable, aNumero, lIdent)) return false;
  return Brut(aCode, &lIdent, 4, true, aIci, aChamp);
}

// Copies byte by byte because a field inside an image need not be aligned for T. The caller checks
// the size first.
template <class T>
T Lire(const void* aDonnees, uint32_t aOffset = 0)
{
  T v;
  std::memcpy(&v, static_cast<const uint8_t*>(aDonnees) + aOffset, sizeof v);
  return v;
}

// N counts characters; the image takes N + 1 bytes with its length.
template <size_t N>
std::string TexteImage(const void* aDonnees)
{
  return ShortString<N>::DepuisImage(aDonnees).Texte();
}

// Both bounds are allowed values. Out of range and unchanged both return false, and neither is
// sent.
bool Int32Grille(CodeTraitement aCode, int32_t aValeur, int32_t aMinimum, int32_t aMaximum, bool aIci, void* (*aChamp)())
{
  if (aValeur < aMinimum || aValeur > aMaximum) return false;
  return Brut(aCode, &aValeur, 4, true, aIci, aChamp);
}

// A text image whose length byte runs past the field is refused, not cut.
bool TexteTropLong(const uint8_t* aImage, size_t aCapacite)
{
  // RefuserOrdre returns false, so the negation means "too long". For a capacity of 12, a length
  // byte of 12 passes and 13 is refused.
  return aImage[0] > aCapacite && !RefuserOrdre("LienOrdreTexteTropLong", {aImage[0], aCapacite});
}

// 64-bit arguments let unsigned 32-bit values and bytes be compared without turning negative.
bool IndiceRefuse(int64_t aIndice, int64_t aMinimum, int64_t aMaximum)
{
  return (aIndice < aMinimum || aIndice > aMaximum) &&
         !RefuserOrdre("LienOrdreIndiceHorsLimites", {aIndice, aMinimum, aMaximum});
}


// A pushed link field keeps the ident as sent; one that names no record of a table held here is
// refused (0 reads as "none").
bool LienRecu(CodeTraitement aCode, int32_t aTable, uint32_t aIdent, void* (*aChamp)())
{
  // The ident is only checked when the table is present here; otherwise it is accepted as it
  // comes, since there is nothing to check it against.
  TUniteTable* u = UniteDeNumero(aTable);
  if (aIdent != 0 && u && u->Existe() && NumeroDeIdent(aTable, aIdent) == 0)
    return RefuserOrdre("LienOrdreReferenceInconnue", {aIdent});
  // The result is ignored: an ident equal to the stored one is still an order carried out.
  Brut(aCode, &aIdent, 4, true, true, aChamp);
  return true;
}

// The plus turns the captureless lambda into a plain function pointer. Each call asks Parametres()
// again, so the address belongs to the base that is current at that moment.
#define VESTRAL_CHAMP_BASE(F) +[]() -> void* { return &Parametres().F; }
#define VESTRAL_CHAMP_GLOBAL(V) +[]() -> void* { return &V; }
}  // namespace OrdresParametres_detail

using OrdresParametres_detail::Brut;

// Family 0x01.
bool ModifierPremiereDate(TDateTime aDate, bool aIci)
{
  // The date travels as the 8 raw bytes of its double.
  return Brut(CM_MODIFIER_PREMIEREDATE, &aDate, 8, true, aIci, VESTRAL_CHAMP_BASE(PremiereDate));
}

bool ModifierNomEtablissement(const std::string& aNom, bool aIci)
{
  // 256 is the image size: one length byte and up to 255 characters.
  return OrdresParametres_detail::Texte<256>(CM_MODIFIER_NOMETABLISSEMENT, aNom, &TypeParametresBase::NomEtablissement, aIci);
}

bool ModifierDJEtablissement(const uint8_t aDemiJournees[14], bool aIci)
{
  // Not compared, so false here can only mean that the server request failed, and the clean-up
  // below also runs when the same half-days are sent again.
  if (!Brut(CM_MODIFIER_DJETABLISSEMENT, aDemiJournees, 14, false, aIci, VESTRAL_CHAMP_BASE(DemiJourneesOuvertes)))
    return false;
  // Skipped on the server road, where the half-days have not been changed here.
  if (aIci || !LienEstHorsModeExclusif()) {
    // Frozen grid: the courses of a half-day that closes go.
    const TypeParametresBase& p = Parametres();
    // Negative settings count as 0 so that the conversion to unsigned does not produce huge
    // places.
    const uint32_t P = static_cast<uint32_t>(p.PlacesParJour > 0 ? p.PlacesParJour : 0);
    const uint32_t H = static_cast<uint32_t>(p.PlaceDemiJournee > 0 ? p.PlaceDemiJournee : 0);
    for (int32_t d = 0; d < 7 && ProcedureSupprimerCoursDePlaces; ++d) {
      // Only days whose JoursOuvres byte shares a bit with GeleParametreGrille lose courses.
      if ((p.JoursOuvres[static_cast<size_t>(d)] & GeleParametreGrille) == 0) continue;
      // Places are numbered by the day's rank among the open days, not by its index d.
      const uint32_t k = static_cast<uint32_t>(RangJourOuvre(d));
      // Two bytes for each day, first half then second. With P = 20, H = 10 and k = 1, closing the
      // first half passes 20 to 30 and closing the second 30 to 40.
      if (p.DemiJourneesOuvertes[static_cast<size_t>(d * 2)] == 0) ProcedureSupprimerCoursDePlaces(k * P, k * P + H);
      if (p.DemiJourneesOuvertes[static_cast<size_t>(d * 2 + 1)] == 0)
        ProcedureSupprimerCoursDePlaces(k * P + H, (k + 1) * P);
    }
  }
  return true;
}

bool ModifierAnneeScolaire(const std::string& aAnnee, bool aIci)
{
  // 13 bytes, so the text is cut to 12 characters.
  return OrdresParametres_detail::Texte<13>(CM_MODIFIER_ANNEESCOLAIRE, aAnnee, &TypeParametresBase::AnneeScolaire, aIci);
}

bool ModifierJoursOuvres(const uint8_t aJours[7], bool aIci)
{
  // Stored without comparing, so the same seven bytes sent again mark the base again.
  return Brut(CM_MODIFIER_JOURSOUVRES, aJours, 7, false, aIci, VESTRAL_CHAMP_BASE(JoursOuvres));
}

bool ModifierDateNotationDebut(TDateTime aDate, bool aIci)
{
  return Brut(CM_MODIFIER_DATENOTATIONDEBUT, &aDate, 8, true, aIci, VESTRAL_CHAMP_BASE(DateNotationDebut));
}

bool ModifierDateNotationFin(TDateTime aDate, bool aIci)
{
  return Brut(CM_MODIFIER_DATENOTATIONFIN, &aDate, 8, true, aIci, VESTRAL_CHAMP_BASE(DateNotationFin));
}

bool ModifierTableauDate(int32_t aIndex, bool aIci, TDateTime aDate)
{
  // TableauDate is used with indexes 0 to 4; anything else returns false before the array is
  // touched.
  if (aIndex < 0 || aIndex > 4) return false;
  TDateTime& lChamp = Parametres().TableauDate[static_cast<size_t>(aIndex)];
  if (std::memcmp(&lChamp, &aDate, 8) == 0) return false;
  // Date at bytes 0 to 7, index at byte 8, the rest zero; the handler reads it back the same way.
  uint8_t lImage[16] = {};
  std::memcpy(lImage, &aDate, 8);
  lImage[8] = static_cast<uint8_t>(aIndex);
  // The store goes through Parametres() again and not through lChamp, which was taken from the
  // base current before the call.
  return OrdresParametres_detail::Appliquer(CM_MODIFIER_TABLEAUDATE, 0, lImage, 16, aIci, [&] {
    Parametres().TableauDate[static_cast<size_t>(aIndex)] = aDate;
  });
}

bool ModifierChoixParNotation(int32_t aIndex, int32_t aValeur, bool aIci)
{
  // Same five slots as TableauDate.
  if (aIndex < 0 || aIndex > 4) return false;
  if (Parametres().ChoixParNotation[static_cast<size_t>(aIndex)] == aValeur) return false;
  // Value at bytes 0 to 3, index at byte 4.
  uint8_t lImage[8] = {};
  std::memcpy(lImage, &aValeur, 4);
  lImage[4] = static_cast<uint8_t>(aIndex);
  return OrdresParametres_detail::Appliquer(CM_MODIFIER_CHOIXPARNOTATION, 0, lImage, 8, aIci, [&] {
    Parametres().ChoixParNotation[static_cast<size_t>(aIndex)] = aValeur;
  });
}

bool ModifierGeleParametreGrille(uint8_t aValeur, bool aIci)
{
  // A process-wide variable and not a field of the base, though the change marks the base all the
  // same.
  return Brut(CM_MODIFIER_GELEPARAMETREGRILLE, &aValeur, 1, true, aIci, VESTRAL_CHAMP_GLOBAL(GeleParametreGrille));
}

bool ModifierPremierJourDeLaSemaine(int32_t aJour, bool aIci)
{
  // The pushed order repeats these bounds so that it can give a reason.
  if (aJour < 1 || aJour > 7) return false;
  return Brut(CM_MODIFIER_PREMIERJOURDELASEMAINE, &aJour, 4, true, aIci, VESTRAL_CHAMP_GLOBAL(PremierJourDeLaSemaine));
}

bool ModifierDateFinSuspensionImport(TDateTime aDate, bool aIci)
{
  return Brut(CM_MODIFIER_DATEFINSUSPENSIONIMPORT, &aDate, 8, true, aIci, VESTRAL_CHAMP_BASE(DateFinSuspensionImport));
}

bool ModifierCreneauxSuspensionImport(const uint8_t aEntree[24], int32_t aNumero, bool aIci)
{
  // Slots are numbered from 1: number 2 is element 1 of the array.
  if (aNumero < 1 || aNumero > 2) return false;
  TypeCreneauSuspension lNouveau;
  // Active flag at byte 0 and the two times at bytes 8 and 16; bytes 1 to 7 of the entry are
  // ignored.
  lNouveau.Actif = aEntree[0];
  std::memcpy(&lNouveau.De, aEntree + 8, 8);
  std::memcpy(&lNouveau.A, aEntree + 16, 8);
  const TypeCreneauSuspension& c = Parametres().CreneauxSuspensionImport[static_cast<size_t>(aNumero - 1)];
  // Compared field by field, so that padding inside the structure cannot pass for a change.
  if (c.Actif == lNouveau.Actif && std::memcmp(&c.De, &lNouveau.De, 8) == 0 && std::memcmp(&c.A, &lNouveau.A, 8) == 0)
    return false;
  // Rebuilt from the fields, so whatever the caller had in the unused bytes goes out as zeros.
  uint8_t lImage[24] = {};
  lImage[0] = lNouveau.Actif;
  std::memcpy(lImage + 8, &lNouveau.De, 8);
  std::memcpy(lImage + 16, &lNouveau.A, 8);
  // The slot number travels as the order's value and not in the image, so the handler has to
  // receive aValeur.
  return OrdresParametres_detail::Appliquer(CM_MODIFIER_CRENEAUXSUSPENSIONIMPORT, static_cast<uint32_t>(aNumero), lImage,
                                            24, aIci, [&] {
                                              Parametres().CreneauxSuspensionImport[static_cast<size_t>(aNumero - 1)] =
                                                  lNouveau;
                                            });
}

// aLettreType is a record number of the letter table. The pushed order carries an ident instead,
// and therefore goes through LienRecu and not through here.
bool ModifierLettreTypeAbsenceDeMotifInconnu(uint32_t aLettreType, bool aIci)
{
  return OrdresParametres_detail::Type(CM_MODIFIER_LETTRE_TYPE_ABSENCE_DE_MOTIF_INCONNU,
                                       OrdresParametres_detail::NumeroLettreType, aLettreType, aIci,
                                       VESTRAL_CHAMP_BASE(LettreTypeAbsenceDeMotifInconnu));
}

bool ModifierLettreTypeRetardDeMotifInconnu(uint32_t aLettreType, bool aIci)
{
  return OrdresParametres_detail::Type(CM_MODIFIER_LETTRE_TYPE_RETARD_DE_MOTIF_INCONNU,
                                       OrdresParametres_detail::NumeroLettreType, aLettreType, aIci,
                                       VESTRAL_CHAMP_BASE(LettreTypeRetardDeMotifInconnu));
}

// Like the letter setters, but resolved in the SMS table.
bool ModifierSMSTypeAbsenceDeMotifInconnu(uint32_t aSMSType, bool aIci)
{
  return OrdresParametres_detail::Type(CM_MODIFIER_SMSTYPE_ABSENCE_DE_MOTIF_INCONNU, OrdresParametres_detail::NumeroSMSType,
                                       aSMSType, aIci, VESTRAL_CHAMP_BASE(SMSTypeAbsenceDeMotifInconnu));
}

bool ModifierSMSTypeRetardDeMotifInconnu(uint32_t aSMSType, bool aIci)
{
  return OrdresParametres_detail::Type(CM_MODIFIER_SMSTYPE_RETARD_DE_MOTIF_INCONNU, OrdresParametres_detail::NumeroSMSType,
                                       aSMSType, aIci, VESTRAL_CHAMP_BASE(SMSTypeRetardDeMotifInconnu));
}

bool ModifierParamImportAutoKal(const uint8_t aParam[344], bool aIci)
{
  // Calls Appliquer directly because the local store does more than copy: it may complete the
  // name. On the server road the image leaves as given, without that default.
  return OrdresParametres_detail::Appliquer(CM_MODIFIER_PARAM_IMPORT_AUTO_KAL, 0, aParam, 344, aIci, [&] {
    std::memcpy(ParamImportAutoKal.data(), aParam, 344);
    // The timetable base name (a short string from byte 20) defaults to the session's.
    if (ParamImportAutoKal[20] == 0) ShortString<255>(LireValeurSession("Base Kal")).Ecrire(ParamImportAutoKal.data() + 20);
  });
}

bool ModifierAlerteImportAutoKal(int16_t aAlerte, bool aIci)
{
  // Not compared, so an alert with the same value is sent or stored again.
  return Brut(CM_MODIFIER_ALERTE_IMPORT_AUTO_KAL, &aAlerte, 2, false, aIci, VESTRAL_CHAMP_GLOBAL(AlerteImportAutoKal));
}

// Family 0x02.
#define VESTRAL_TEXTE_ETABLISSEMENT(Nom, Code, Taille, Champ)                                                    \
  bool Nom(const std::string& aTexte, bool aIci)                                                                 \
  {                                                                                                              \
    return OrdresParametres_detail::Texte<Taille>(Code, aTexte, &TypeParametresBase::Champ, aIci);              \
  }
// Each line defines one setter. The number is the image size with its length byte, so 11 leaves 10
// characters; it has to match the row in AppliquerOrdreInfosEtablissement and the one in Ordres.
VESTRAL_TEXTE_ETABLISSEMENT(ModifierNomInfosEtablissement, CM_MODIFIER_NOMINFOSETABLISSEMENT, 256, NomInfosEtablissement)
VESTRAL_TEXTE_ETABLISSEMENT(ModifierAdresseEtablissement, CM_MODIFIER_ADRESSEETABLISSEMENT, 256, AdresseEtablissement)
VESTRAL_TEXTE_ETABLISSEMENT(ModifierCPEtablissement, CM_MODIFIER_CPETABLISSEMENT, 11, CPEtablissement)
VESTRAL_TEXTE_ETABLISSEMENT(ModifierVilleEtablissement, CM_MODIFIER_VILLEETABLISSEMENT, 31, VilleEtablissement)
VESTRAL_TEXTE_ETABLISSEMENT(ModifierAcademieEtablissement, CM_MODIFIER_ACADEMIEETABLISSEMENT, 31, AcademieEtablissement)
VESTRAL_TEXTE_ETABLISSEMENT(ModifierDepartementEtablissement, CM_MODIFIER_DEPARTEMENTETABLISSEMENT, 31,
                            DepartementEtablissement)
VESTRAL_TEXTE_ETABLISSEMENT(ModifierTelSecretariat, CM_MODIFIER_TELSECRETARIAT, 21, TelSecretariat)
VESTRAL_TEXTE_ETABLISSEMENT(ModifierTelScolarite, CM_MODIFIER_TELSCOLARITE, 21, TelScolarite)
VESTRAL_TEXTE_ETABLISSEMENT(ModifierFaxEtablissement, CM_MODIFIER_FAXETABLISSEMENT, 21, FaxEtablissement)
VESTRAL_TEXTE_ETABLISSEMENT(ModifierNumeroEtablissement, CM_MODIFIER_NUMEROETABLISSEMENT, 9, NumeroEtablissement)
VESTRAL_TEXTE_ETABLISSEMENT(ModifierEmailEtablissement, CM_MODIFIER_EMAILETABLISSEMENT, 51, EmailEtablissement)
VESTRAL_TEXTE_ETABLISSEMENT(ModifierAdresseHttpEtablissement, CM_MODIFIER_ADRESSE_HTTP_ETABLISSEMENT, 201,
                            AdresseHttpEtablissement)
#undef VESTRAL_TEXTE_ETABLISSEMENT

// Family 0x05.
bool ModifierMinutesParPlace(int32_t aValeur, bool aIci)
{
  // 1440 is the number of minutes in a day. No other dimension is recalculated by these setters;
  // each order changes its own field.
  return OrdresParametres_detail::Int32Grille(CM_MODIFIER_MINUTESPARPLACE, aValeur, 1, 1440, aIci,
                                              VESTRAL_CHAMP_BASE(MinutesParPlace));
}

bool ModifierPlacesParHeure(int32_t aValeur, bool aIci)
{
  // At most 60 places an hour keeps the step of the default hour grid, 60 / PlacesParHeure, at one
  // minute or more.
  return OrdresParametres_detail::Int32Grille(CM_MODIFIER_PLACESPARHEURE, aValeur, 1, 60, aIci,
                                              VESTRAL_CHAMP_BASE(PlacesParHeure));
}

bool ModifierHeuresParJour(int32_t aValeur, bool aIci)
{
  return OrdresParametres_detail::Int32Grille(CM_MODIFIER_HEURESPARJOUR, aValeur, 1, 24, aIci,
                                              VESTRAL_CHAMP_BASE(HeuresParJour));
}

bool ModifierPlacesParJour(int32_t aValeur, bool aIci)
{
  const int32_t lAvant = Parametres().PlacesParJour;
  // The limit of 144 comes from the whole-array label orders, which carry 145 entries, one more
  // than the places.
  const bool r = OrdresParametres_detail::Int32Grille(CM_MODIFIER_PLACESPARJOUR, aValeur, 1, PlacesParJourMaximum, aIci,
                                                      VESTRAL_CHAMP_BASE(PlacesParJour));
  // The field is compared, not r, because r is also true when the server took the order and
  // nothing has changed here. Going from 20 to 24 places brings both label arrays from 21 to 25
  // entries, so label indexes stay valid.
  if (Parametres().PlacesParJour != lAvant) AjusterGrilleHoraire();
  return r;
}

bool ModifierJoursParSemaine(int32_t aValeur, bool aIci)
{
  // Zero is accepted here, unlike for the places, hours and minutes above.
  return OrdresParametres_detail::Int32Grille(CM_MODIFIER_JOURSPARSEMAINE, aValeur, 0, 7, aIci,
                                              VESTRAL_CHAMP_BASE(JoursParSemaine));
}

bool ModifierPlacesParSemaine(int32_t aValeur, bool aIci)
{
  // Seven full days of 144 places: 1008.
  return OrdresParametres_detail::Int32Grille(CM_MODIFIER_PLACESPARSEMAINE, aValeur, 0, 7 * PlacesParJourMaximum, aIci,
                                              VESTRAL_CHAMP_BASE(PlacesParSemaine));
}

bool ModifierPlacesParSemaineComplete(int32_t aValeur, bool aIci)
{
  return OrdresParametres_detail::Int32Grille(CM_MODIFIER_PLACESPARSEMAINECOMPLETE, aValeur, 0, 7 * PlacesParJourMaximum,
                                              aIci, VESTRAL_CHAMP_BASE(PlacesParSemaineComplete));
}

bool ModifierPlaceDemiJournee(int32_t aValeur, bool aIci)
{
  // May equal PlacesParJourMaximum, and is not compared with the current PlacesParJour.
  return OrdresParametres_detail::Int32Grille(CM_MODIFIER_PLACEDEMIJOURNEE, aValeur, 0, PlacesParJourMaximum, aIci,
                                              VESTRAL_CHAMP_BASE(PlaceDemiJournee));
}

bool ModifierTablePeriode(const uint8_t aAlternance[52], bool aIci)
{
  // 52 bytes stored as one block, without comparing.
  return Brut(CM_MODIFIER_TABLEPERIODE, aAlternance, 52, false, aIci, VESTRAL_CHAMP_BASE(AlternanceSemaines));
}

// Family 0x06.
#define VESTRAL_OCTET_DIVERS(Nom, Code, Variable)                                                 \
  bool Nom(uint8_t aValeur, bool aIci) { return Brut(Code, &aValeur, 1, true, aIci, VESTRAL_CHAMP_GLOBAL(Variable)); }
// Each setter takes one byte as it is, without a range, and returns false when the variable
// already holds it.
VESTRAL_OCTET_DIVERS(ModifierGenreCorvixParDefaut, CM_MODIFIER_GENRECORVIXPARDEFAUT, GenreCorvixParDefaut)
VESTRAL_OCTET_DIVERS(ModifierAfficherMoyenneGenerale, CM_MODIFIER_AFFICHERMOYENNEGENERALE, AfficherMoyenneGenerale)
VESTRAL_OCTET_DIVERS(ModifierImpMoyenneGenerale, CM_MODIFIER_IMPMOYENNEGENERALE, ImpMoyenneGenerale)
VESTRAL_OCTET_DIVERS(ModifierBrevetMoyenne, CM_MODIFIER_BREVETMOYENNE, BrevetMoyenne)
VESTRAL_OCTET_DIVERS(ModifierBrevetApp, CM_MODIFIER_BREVETAPP, BrevetApp)
VESTRAL_OCTET_DIVERS(ModifierDJBruteBulletin, CM_MODIFIER_DJBRUTEBULLETIN, DJBruteBulletin)
VESTRAL_OCTET_DIVERS(ModifierArrondiGeneralBrevet, CM_MODIFIER_ARRONDIGENERALBREVET, ArrondiGeneralBrevet)
VESTRAL_OCTET_DIVERS(ModifierNomFichierDos, CM_MODIFIER_NOMFICHIERDOS, NomFichierDos)
VESTRAL_OCTET_DIVERS(ModifierActiviteEntreprise, CM_MODIFIER_ACTIVITE_ENTREPRISE, ActiviteEntreprise)
VESTRAL_OCTET_DIVERS(ModifierOptionCompressionFichierDeNotes, CM_MODIFIER_OPTION_COMPRESSION_FICHIER_DE_NOTES,
                     OptionCompressionFichierDeNotes)
VESTRAL_OCTET_DIVERS(ModifierReglementAbsenceAuto, CM_MODIFIER_REGLEMENT_ABSENCE_AUTO, ReglementAbsenceAuto)
VESTRAL_OCTET_DIVERS(ModifierAfficherResultatRegroupement, CM_MODIFIER_AFFICHER_RESULTAT_REGROUPEMENT,
                     AfficherResultatRegroupement)
VESTRAL_OCTET_DIVERS(ModifierActiviteENT, CM_MODIFIER_ACTIVITE_ENT, ActiviteENT)
#undef VESTRAL_OCTET_DIVERS

bool ModifierEcartCorvixHaut(int32_t aValeur, bool aIci)
{
  // Any 32-bit value is taken, negative ones included.
  return Brut(CM_MODIFIER_ECARTCORVIXHAUT, &aValeur, 4, true, aIci, VESTRAL_CHAMP_GLOBAL(EcartCorvixHaut));
}

bool ModifierEcartCorvixBas(int32_t aValeur, bool aIci)
{
  return Brut(CM_MODIFIER_ECARTCORVIXBAS, &aValeur, 4, true, aIci, VESTRAL_CHAMP_GLOBAL(EcartCorvixBas));
}

bool ModifierParamImpBulletin(const uint8_t aParam[19], bool aIci)
{
  // A fixed block of 19 bytes copied whole; its size has to agree with the handler and the Ordres
  // row.
  return Brut(CM_MODIFIER_PARAM_IMP_BULLETIN, aParam, 19, false, aIci, VESTRAL_CHAMP_GLOBAL(ParamImpBulletin));
}

bool ModifierParamServiceParDefaut(const uint8_t aParam[9], bool aIci)
{
  return Brut(CM_MODIFIER_PARAM_SERVICE_PAR_DEFAUT, aParam, 9, false, aIci, VESTRAL_CHAMP_GLOBAL(ParamServiceParDefaut));
}

bool ModifierParametreReleve(const uint8_t aParam[6], bool aIci)
{
  return Brut(CM_MODIFIER_PARAMETRE_RELEVE, aParam, 6, false, aIci, VESTRAL_CHAMP_GLOBAL(ParametreReleve));
}

bool ModifierActiviteFiliere(uint8_t aValeur, bool aIci)
{
  // Leaves before the procedure is called, so an unchanged option does not refresh the column.
  if (ActiviteFiliere == aValeur) return false;
  // The comparison is already done above, hence false for aComparer.
  const bool r = Brut(CM_MODIFIER_ACTIVITE_FILIERE, &aValeur, 1, false, aIci, VESTRAL_CHAMP_GLOBAL(ActiviteFiliere));
  // On both roads: the stream column of the classes list follows the option.
  if (ProcedureOptionsColonneFiliere) {
    // The option is read again and not taken from aValeur, so after a server request the column
    // follows what is held here. It is turned off whenever ProfesseurConnecte is 1.
    ProcedureOptionsColonneFiliere(ActiviteFiliere != 0 && ProfesseurConnecte != 1);
  }
  return r;
}

// Handlers.
bool AppliquerOrdreParametre(uint32_t aCode, uint32_t aValeur, const void* aDonnees, uint32_t aTaille)
{
  using namespace OrdresParametres_detail;
  // Stays null when there is no image; lTaille has to pass before any byte is read.
  const uint8_t* d = static_cast<const uint8_t*>(aDonnees);
  // A longer image is accepted and its extra bytes ignored.
  auto lTaille = [&](uint32_t n) { return d != nullptr && aTaille >= n; };
  switch (aCode) {
    case CM_MODIFIER_PREMIEREDATE:
      if (!lTaille(8)) return false;
      // As in the other cases, the setter's answer is dropped: false may just mean that the value
      // was already there, and the order is still handled.
      ModifierPremiereDate(Lire<double>(d), true);
      return true;
    case CM_MODIFIER_NOMETABLISSEMENT:
      if (!lTaille(256)) return false;
      // No length check needed: a length byte cannot exceed 255, the capacity of this text.
      ModifierNomEtablissement(TexteImage<255>(d), true);
      return true;
    case CM_MODIFIER_DJETABLISSEMENT:
      if (!lTaille(14)) return false;
      ModifierDJEtablissement(d, true);
      return true;
    case CM_MODIFIER_ANNEESCOLAIRE:
      if (!lTaille(13)) return false;
      // Checked first because reading the image as a 12-character text would lose the excess
      // without a word.
      if (TexteTropLong(d, 12)) return false;
      ModifierAnneeScolaire(TexteImage<12>(d), true);
      return true;
    case CM_MODIFIER_JOURSOUVRES:
      if (!lTaille(7)) return false;
      ModifierJoursOuvres(d, true);
      return true;
    case CM_MODIFIER_DATENOTATIONDEBUT:
      if (!lTaille(8)) return false;
      ModifierDateNotationDebut(Lire<double>(d), true);
      return true;
    case CM_MODIFIER_DATENOTATIONFIN:
      if (!lTaille(8)) return false;
      ModifierDateNotationFin(Lire<double>(d), true);
      return true;
    case CM_MODIFIER_TABLEAUDATE:
      if (!lTaille(16)) return false;
      // The index is a single unsigned byte, so only the upper bound can fail: 5 is refused with
      // the limits 0 and 4.
      if (IndiceRefuse(d[8], 0, 4)) return false;
      ModifierTableauDate(d[8], true, Lire<double>(d));
      return true;
    case CM_MODIFIER_CHOIXPARNOTATION:
      if (!lTaille(8)) return false;
      if (IndiceRefuse(d[4], 0, 4)) return false;
      ModifierChoixParNotation(d[4], Lire<int32_t>(d), true);
      return true;
    case CM_MODIFIER_GELEPARAMETREGRILLE:
      if (!lTaille(1)) return false;
      ModifierGeleParametreGrille(d[0], true);
      return true;
    case CM_MODIFIER_PREMIERJOURDELASEMAINE:
      if (!lTaille(4)) return false;
      // Repeats the setter's limits so that the refusal carries its reason.
      if (Lire<int32_t>(d) < 1 || Lire<int32_t>(d) > 7)
        return RefuserOrdre("LienOrdreValeurHorsLimites", {Lire<int32_t>(d), 1, 7});
      ModifierPremierJourDeLaSemaine(Lire<int32_t>(d), true);
      return true;
    case CM_MODIFIER_DATEFINSUSPENSIONIMPORT:
      if (!lTaille(8)) return false;
      ModifierDateFinSuspensionImport(Lire<double>(d), true);
      return true;
    case CM_MODIFIER_CRENEAUXSUSPENSIONIMPORT:
      if (!lTaille(24)) return false;
      // The slot comes from the order's value; 0 is refused, since slots count from 1.
      if (IndiceRefuse(aValeur, 1, 2)) return false;
      ModifierCreneauxSuspensionImport(d, static_cast<int32_t>(aValeur), true);
      return true;
    case CM_MODIFIER_LETTRE_TYPE_ABSENCE_DE_MOTIF_INCONNU:
      if (!lTaille(4)) return false;
      // Not the setter, which expects a record number: the image holds an ident, and LienRecu
      // accepts 0 as no letter.
      return LienRecu(CM_MODIFIER_LETTRE_TYPE_ABSENCE_DE_MOTIF_INCONNU, NumeroLettreType, Lire<uint32_t>(d), VESTRAL_CHAMP_BASE(LettreTypeAbsenceDeMotifInconnu));
    case CM_MODIFIER_LETTRE_TYPE_RETARD_DE_MOTIF_INCONNU:
      if (!lTaille(4)) return false;
      return LienRecu(CM_MODIFIER_LETTRE_TYPE_RETARD_DE_MOTIF_INCONNU, NumeroLettreType, Lire<uint32_t>(d), VESTRAL_CHAMP_BASE(LettreTypeRetardDeMotifInconnu));
    case CM_MODIFIER_SMSTYPE_ABSENCE_DE_MOTIF_INCONNU:
      if (!lTaille(4)) return false;
      return LienRecu(CM_MODIFIER_SMSTYPE_ABSENCE_DE_MOTIF_INCONNU, NumeroSMSType, Lire<uint32_t>(d), VESTRAL_CHAMP_BASE(SMSTypeAbsenceDeMotifInconnu));
    case CM_MODIFIER_SMSTYPE_RETARD_DE_MOTIF_INCONNU:
      if (!lTaille(4)) return false;
      return LienRecu(CM_MODIFIER_SMSTYPE_RETARD_DE_MOTIF_INCONNU, NumeroSMSType, Lire<uint32_t>(d), VESTRAL_CHAMP_BASE(SMSTypeRetardDeMotifInconnu));
    case CM_MODIFIER_PARAM_IMPORT_AUTO_KAL:
      if (!lTaille(344)) return false;
      // Runs the store here, so an image without a base name gets the session's.
      ModifierParamImportAutoKal(d, true);
      return true;
    case CM_MODIFIER_ALERTE_IMPORT_AUTO_KAL:
      if (!lTaille(2)) return false;
      ModifierAlerteImportAutoKal(Lire<int16_t>(d), true);
      return true;
    default:
      return false;
  }
}

// Passes a value of 0, so the suspension slot order is refused on this road; use the form with
// aValeur for it.
bool AppliquerOrdreParametre(uint32_t aCode, const void* aDonnees, uint32_t aTaille)
{
  return AppliquerOrdreParametre(aCode, 0, aDonnees, aTaille);
}

// Finds the row of the code and runs one common path for all the text orders.
bool AppliquerOrdreInfosEtablissement(uint32_t aCode, const void* aDonnees, uint32_t aTaille)
{
  using namespace OrdresParametres_detail;
  // Taille counts the length byte, so the text may have Taille - 1 characters.
  struct TypeLigne {
    uint32_t Code;
    uint32_t Taille;
    bool (*Setter)(const std::string&, bool);
  };
  static const TypeLigne lLignes[] = {
      {CM_MODIFIER_NOMINFOSETABLISSEMENT, 256, &ModifierNomInfosEtablissement},
      {CM_MODIFIER_ADRESSEETABLISSEMENT, 256, &ModifierAdresseEtablissement},
      {CM_MODIFIER_CPETABLISSEMENT, 11, &ModifierCPEtablissement},
      {CM_MODIFIER_VILLEETABLISSEMENT, 31, &ModifierVilleEtablissement},
      {CM_MODIFIER_ACADEMIEETABLISSEMENT, 31, &ModifierAcademieEtablissement},
      {CM_MODIFIER_DEPARTEMENTETABLISSEMENT, 31, &ModifierDepartementEtablissement},
      {CM_MODIFIER_TELSECRETARIAT, 21, &ModifierTelSecretariat},
      {CM_MODIFIER_TELSCOLARITE, 21, &ModifierTelScolarite},
      {CM_MODIFIER_FAXETABLISSEMENT, 21, &ModifierFaxEtablissement},
      {CM_MODIFIER_NUMEROETABLISSEMENT, 9, &ModifierNumeroEtablissement},
      {CM_MODIFIER_EMAILETABLISSEMENT, 51, &ModifierEmailEtablissement},
      {CM_MODIFIER_ADRESSE_HTTP_ETABLISSEMENT, 201, &ModifierAdresseHttpEtablissement},
  };
  for (const TypeLigne& l : lLignes) {
    if (l.Code != aCode) continue;
    if (!aDonnees || aTaille < l.Taille) return false;
    const uint8_t* d = static_cast<const uint8_t*>(aDonnees);
    // Must come before the text is built: with Taille = 11 it limits the length to 10, which keeps
    // the read within bytes 1 to 10 of the image. For the 256-byte rows it cannot fail.
    if (TexteTropLong(d, l.Taille - 1)) return false;
    l.Setter(std::string(reinterpret_cast<const char*>(d + 1), d[0]), true);
    return true;
  }
  return false;
}

bool AppliquerOrdreDimensionsGrille(uint32_t aCode, const void* aDonnees, uint32_t aTaille)
{
  using namespace OrdresParametres_detail;
  // Handled apart because its image is a block of 52 bytes and not a 32-bit number.
  if (aCode == CM_MODIFIER_TABLEPERIODE) {
    if (!aDonnees || aTaille < 52) return false;
    ModifierTablePeriode(static_cast<const uint8_t*>(aDonnees), true);
    return true;
  }
  struct TDimension {
    bool (*Modifier)(int32_t, bool);
    int32_t Minimum, Maximum;  // as the setter bounds it
  };
  // Indexed by the distance from CM_MODIFIER_MINUTESPARPLACE, so the rows have to follow the order
  // of the codes; a swapped row would change another dimension.
  static const TDimension lDimensions[] = {{&ModifierMinutesParPlace, 1, 1440},
                                           {&ModifierPlacesParHeure, 1, 60},
                                           {&ModifierHeuresParJour, 1, 24},
                                           {&ModifierPlacesParJour, 1, PlacesParJourMaximum},
                                           {&ModifierJoursParSemaine, 0, 7},
                                           {&ModifierPlacesParSemaine, 0, 7 * PlacesParJourMaximum},
                                           {&ModifierPlacesParSemaineComplete, 0, 7 * PlacesParJourMaximum},
                                           {&ModifierPlaceDemiJournee, 0, PlacesParJourMaximum}};
  // Guards the table index below: only codes from the first to the last dimension get through.
  if (aCode < CM_MODIFIER_MINUTESPARPLACE || aCode > CM_MODIFIER_PLACEDEMIJOURNEE) return false;
  if (!aDonnees || aTaille < 4) return false;
  const TDimension& lDimension = lDimensions[aCode - CM_MODIFIER_MINUTESPARPLACE];
  const int32_t lValeur = Lire<int32_t>(aDonnees);
  // Here so that the refusal states value and limits; the setter alone would just return false. A
  // bound changed in one place has to be changed in the other.
  if (lValeur < lDimension.Minimum || lValeur > lDimension.Maximum)
    return RefuserOrdre("LienOrdreValeurHorsLimites", {lValeur, lDimension.Minimum, lDimension.Maximum});
  // For the places per day this also resizes the hour labels, through ModifierPlacesParJour.
  lDimension.Modifier(lValeur, true);
  return true;
}

bool AppliquerOrdreParametreDivers(uint32_t aCode, const void* aDonnees, uint32_t aTaille)
{
  using namespace OrdresParametres_detail;
  const uint8_t* d = static_cast<const uint8_t*>(aDonnees);
  auto lTaille = [&](uint32_t n) { return d != nullptr && aTaille >= n; };
  // The one-byte codes only choose their setter in the switch and share the size check and the
  // call after it; the other codes return from their own case.
  bool (*lOctet)(uint8_t, bool) = nullptr;
  switch (aCode) {
    case CM_MODIFIER_GENRECORVIXPARDEFAUT: lOctet = &ModifierGenreCorvixParDefaut; break;
    case CM_MODIFIER_AFFICHERMOYENNEGENERALE: lOctet = &ModifierAfficherMoyenneGenerale; break;
    case CM_MODIFIER_IMPMOYENNEGENERALE: lOctet = &ModifierImpMoyenneGenerale; break;
    case CM_MODIFIER_BREVETMOYENNE: lOctet = &ModifierBrevetMoyenne; break;
    case CM_MODIFIER_BREVETAPP: lOctet = &ModifierBrevetApp; break;
    case CM_MODIFIER_DJBRUTEBULLETIN: lOctet = &ModifierDJBruteBulletin; break;
    case CM_MODIFIER_ARRONDIGENERALBREVET: lOctet = &ModifierArrondiGeneralBrevet; break;
    case CM_MODIFIER_NOMFICHIERDOS: lOctet = &ModifierNomFichierDos; break;
    // Goes through the same call as the plain bytes, although its setter also informs the column
    // procedure.
    case CM_MODIFIER_ACTIVITE_FILIERE: lOctet = &ModifierActiviteFiliere; break;
    case CM_MODIFIER_ACTIVITE_ENTREPRISE: lOctet = &ModifierActiviteEntreprise; break;
    case CM_MODIFIER_OPTION_COMPRESSION_FICHIER_DE_NOTES: lOctet = &ModifierOptionCompressionFichierDeNotes; break;
    case CM_MODIFIER_REGLEMENT_ABSENCE_AUTO: lOctet = &ModifierReglementAbsenceAuto; break;
    case CM_MODIFIER_AFFICHER_RESULTAT_REGROUPEMENT: lOctet = &ModifierAfficherResultatRegroupement; break;
    case CM_MODIFIER_ACTIVITE_ENT: lOctet = &ModifierActiviteENT; break;
    case CM_MODIFIER_ECARTCORVIXHAUT:
      if (!lTaille(4)) return false;
      ModifierEcartCorvixHaut(Lire<int32_t>(d), true);
      return true;
    case CM_MODIFIER_ECARTCORVIXBAS:
      if (!lTaille(4)) return false;
      ModifierEcartCorvixBas(Lire<int32_t>(d), true);
      return true;
    case CM_MODIFIER_PARAM_IMP_BULLETIN:
      if (!lTaille(19)) return false;
      ModifierParamImpBulletin(d, true);
      return true;
    case CM_MODIFIER_PARAM_SERVICE_PAR_DEFAUT:
      if (!lTaille(9)) return false;
      ModifierParamServiceParDefaut(d, true);
      return true;
    case CM_MODIFIER_PARAMETRE_RELEVE:
      if (!lTaille(6)) return false;
      ModifierParametreReleve(d, true);
      return true;
    // An unknown code leaves here, so lOctet is set whenever the code after the switch is reached.
    default:
      return false;
  }
  if (!lTaille(1)) return false;
  lOctet(d[0], true);
  return true;
}

// Pushed orders of the four families: the least image size of each code (the
// handlers check it again).
namespace OrdresParametres_detail {
// The only one of the four adapters that passes the value on, because the suspension slot order
// needs it.
bool Parametre(uint32_t aCode, uint32_t aValeur, const uint8_t* aParametre, uint32_t aTaille)
{
  return AppliquerOrdreParametre(aCode, aValeur, aParametre, aTaille);
}
// Drops the value: the text orders carry everything in their image.
bool InfosEtablissement(uint32_t aCode, uint32_t, const uint8_t* aParametre, uint32_t aTaille)
{
  return AppliquerOrdreInfosEtablissement(aCode, aParametre, aTaille);
}
bool DimensionsGrille(uint32_t aCode, uint32_t, const uint8_t* aParametre, uint32_t aTaille)
{
  return AppliquerOrdreDimensionsGrille(aCode, aParametre, aTaille);
}
bool ParametreDivers(uint32_t aCode, uint32_t, const uint8_t* aParametre, uint32_t aTaille)
{
  return AppliquerOrdreParametreDivers(aCode, aParametre, aTaille);
}

// The four families in one table; each family's registration keeps its own codes.
constexpr TOrdreServeur Ordres[] = {
    {CM_MODIFIER_PREMIEREDATE, 8, &Parametre},
    {CM_MODIFIER_NOMETABLISSEMENT, 256, &Parametre},
    {CM_MODIFIER_DJETABLISSEMENT, 14, &Parametre},
    {CM_MODIFIER_ANNEESCOLAIRE, 13, &Parametre},
    {CM_MODIFIER_JOURSOUVRES, 7, &Parametre},
    {CM_MODIFIER_DATENOTATIONDEBUT, 8, &Parametre},
    {CM_MODIFIER_DATENOTATIONFIN, 8, &Parametre},
    {CM_MODIFIER_TABLEAUDATE, 16, &Parametre},
    {CM_MODIFIER_CHOIXPARNOTATION, 8, &Parametre},
    {CM_MODIFIER_GELEPARAMETREGRILLE, 1, &Parametre},
    {CM_MODIFIER_PREMIERJOURDELASEMAINE, 4, &Parametre},
    {CM_MODIFIER_DATEFINSUSPENSIONIMPORT, 8, &Parametre},
    {CM_MODIFIER_CRENEAUXSUSPENSIONIMPORT, 24, &Parametre},
    {CM_MODIFIER_LETTRE_TYPE_ABSENCE_DE_MOTIF_INCONNU, 4, &Parametre},
    {CM_MODIFIER_LETTRE_TYPE_RETARD_DE_MOTIF_INCONNU, 4, &Parametre},
    {CM_MODIFIER_SMSTYPE_ABSENCE_DE_MOTIF_INCONNU, 4, &Parametre},
    {CM_MODIFIER_SMSTYPE_RETARD_DE_MOTIF_INCONNU, 4, &Parametre},
    {CM_MODIFIER_PARAM_IMPORT_AUTO_KAL, 344, &Parametre},
    {CM_MODIFIER_ALERTE_IMPORT_AUTO_KAL, 2, &Parametre},
    {CM_MODIFIER_NOMINFOSETABLISSEMENT, 256, &InfosEtablissement},
    {CM_MODIFIER_ADRESSEETABLISSEMENT, 256, &InfosEtablissement},
    {CM_MODIFIER_CPETABLISSEMENT, 11, &InfosEtablissement},
    {CM_MODIFIER_VILLEETABLISSEMENT, 31, &InfosEtablissement},
    {CM_MODIFIER_ACADEMIEETABLISSEMENT, 31, &InfosEtablissement},
    {CM_MODIFIER_DEPARTEMENTETABLISSEMENT, 31, &InfosEtablissement},
    {CM_MODIFIER_TELSECRETARIAT, 21, &InfosEtablissement},
    {CM_MODIFIER_TELSCOLARITE, 21, &InfosEtablissement},
    {CM_MODIFIER_FAXETABLISSEMENT, 21, &InfosEtablissement},
    {CM_MODIFIER_NUMEROETABLISSEMENT, 9, &InfosEtablissement},
    {CM_MODIFIER_EMAILETABLISSEMENT, 51, &InfosEtablissement},
    {CM_MODIFIER_ADRESSE_HTTP_ETABLISSEMENT, 201, &InfosEtablissement},
    {CM_MODIFIER_MINUTESPARPLACE, 4, &DimensionsGrille},
    {CM_MODIFIER_PLACESPARHEURE, 4, &DimensionsGrille},
    {CM_MODIFIER_HEURESPARJOUR, 4, &DimensionsGrille},
    {CM_MODIFIER_PLACESPARJOUR, 4, &DimensionsGrille},
    {CM_MODIFIER_JOURSPARSEMAINE, 4, &DimensionsGrille},
    {CM_MODIFIER_PLACESPARSEMAINE, 4, &DimensionsGrille},
    {CM_MODIFIER_PLACESPARSEMAINECOMPLETE, 4, &DimensionsGrille},
    {CM_MODIFIER_PLACEDEMIJOURNEE, 4, &DimensionsGrille},
    {CM_MODIFIER_TABLEPERIODE, 52, &DimensionsGrille},
    {CM_MODIFIER_GENRECORVIXPARDEFAUT, 1, &ParametreDivers},
    {CM_MODIFIER_AFFICHERMOYENNEGENERALE, 1, &ParametreDivers},
    {CM_MODIFIER_IMPMOYENNEGENERALE, 1, &ParametreDivers},
    {CM_MODIFIER_BREVETMOYENNE, 1, &ParametreDivers},
    {CM_MODIFIER_BREVETAPP, 1, &ParametreDivers},
    {CM_MODIFIER_DJBRUTEBULLETIN, 1, &ParametreDivers},
    {CM_MODIFIER_ARRONDIGENERALBREVET, 1, &ParametreDivers},
    {CM_MODIFIER_NOMFICHIERDOS, 1, &ParametreDivers},
    {CM_MODIFIER_ACTIVITE_FILIERE, 1, &ParametreDivers},
    {CM_MODIFIER_ACTIVITE_ENTREPRISE, 1, &ParametreDivers},
    {CM_MODIFIER_OPTION_COMPRESSION_FICHIER_DE_NOTES, 1, &ParametreDivers},
    {CM_MODIFIER_REGLEMENT_ABSENCE_AUTO, 1, &ParametreDivers},
    {CM_MODIFIER_AFFICHER_RESULTAT_REGROUPEMENT, 1, &ParametreDivers},
    {CM_MODIFIER_ACTIVITE_ENT, 1, &ParametreDivers},
    {CM_MODIFIER_ECARTCORVIXHAUT, 4, &ParametreDivers},
    {CM_MODIFIER_ECARTCORVIXBAS, 4, &ParametreDivers},
    {CM_MODIFIER_PARAM_IMP_BULLETIN, 19, &ParametreDivers},
    {CM_MODIFIER_PARAM_SERVICE_PAR_DEFAUT, 9, &ParametreDivers},
    {CM_MODIFIER_PARAMETRE_RELEVE, 6, &ParametreDivers},
};
}  // namespace OrdresParametres_detail

void EnregistrerUniteOrdresParametres()
{
  EnregistrerUnite("OrdresParametres", [] {
    using namespace OrdresParametres_detail;
    // The whole table is offered once for each family, so a new order needs only its row in Ordres
    // and its case or row in the handler, as long as it belongs to one of these four.
    for (uint32_t lFamille : {0x01u, 0x02u, 0x05u, 0x06u}) EnregistrerOrdresServeur(lFamille, Ordres);
  }, nullptr);
}
