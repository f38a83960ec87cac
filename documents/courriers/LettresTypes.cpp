/*
 * Describes the letter-type and lateness-reason tables field by field, then reads and changes them
 * through one unit each, working on that unit's current record. Changes take a path chosen by the
 * link state or run inside a local-modification bracket. Pushed letter orders go through a small
 * table of codes, minimum sizes and handlers. The model check walks the letter types, loads each
 * named model, and writes back whether it is present; a process-wide flag stops a second walk
 * until it is reset.
 */
#include "documents/courriers/LettresTypes.h"

#include <cstring>
#include <span>

#include "documents/NumerosDocuments.h"
#include "documents/courriers/Courrier.h"
#include "link/CodeTraitement.h"
#include "link/NetXi.h"
#include "link/OrdresServeur.h"
#include "store/Traduction.h"
#include "store/Comparai.h"
#include "store/Xi.h"
#include "tables/BaseModifiee.h"
#include "tables/LienServeur.h"

namespace LettresTypes_detail {
using G = GenreChampImage;

// Field rows give the kind, memory offset, image offset and size. Memory runs 4 bytes ahead of the
// image up to the file name (name 8 against 4, category 29 against 25), then both agree from the
// date at 296. The last row copies two bytes, so it carries Modifiable at 305 along with
// FichierPresent at 304.
TypeDescriptionTable DescriptionLettreType() {
  namespace D = DispositionLettreType;
  return {"TableLettreType",
          NumeroTableDocuments::LettreType,
          0x6B,
          D::Taille,
          D::TailleImage,
          {{G::Texte, D::Nom, 4, 20},
           {G::Copie, D::Categorie, 25, 1},
           {G::Copie, D::LettreTypeSuivante, 28, 4},
           {G::Copie, D::Delai, 32, 4},
           {G::Texte, D::NomFichier, 36, 255},
           {G::Copie, D::DateModele, 296, 8},
           {G::Copie, D::FichierPresent, 304, 2}},
          // Index 2: the name, the order the letter-type popup lists them in.
          {{false, {{D::Nom, 21, &ComparaisonString}}}}};
}

// The two link fields hold record numbers in memory and idents in the image, so letter type record
// 1 with ident 3 is written as 3. Texts take a length byte more than their stated size, which is
// why the index compares 3 bytes for a 2-character code.
TypeDescriptionTable DescriptionMotifRetard() {
  namespace D = DispositionMotifRetard;
  return {"TableMotifRetard",
          NumeroTableDocuments::MotifRetard,
          0x43,
          D::Taille,
          D::TailleImage,
          {{G::Texte, D::Code, 4, 2},
           {G::Texte, D::Nom, 7, 28},
           {G::Copie, D::Couleur, 36, 4},
           {G::Lien, D::LettreType, 40, 4, NumeroTableDocuments::LettreType},
           {G::Lien, D::SMSType, 44, 4, NumeroTableDocuments::SMSType}},
          // Index 2: the code, the order the reason choosers list them in.
          {{false, {{D::Code, 3, &ComparaisonString}}}},
          false,
          true};  // not among the positions saved for every table
}

bool LectureLocale(uint32_t aCode, uint32_t, const uint8_t*, uint32_t) {
  // Replayed by the server: only the command bracket.
  EmpilerCommande(aCode);
  DepilerCommande();
  return true;
}

// TailleTransmise is 624 bytes; the remaining 400 of the 1024 are sent as zeros.
constexpr uint32_t TailleModificationEleveCourrier = 1024, TailleTransmise = 2 * 312;

// Reads aParametre without testing it, relying on ExecuterOrdreCourrier having refused anything
// under 624 bytes. A 1100-byte order is cut to 1024 by the copy, then bytes 624 to 1023 are
// cleared so that nothing beyond the two records is forwarded.
bool ModifierEleveCourrier(uint32_t, uint32_t, const uint8_t* aParametre, uint32_t aTaille) {
  uint8_t p[TailleModificationEleveCourrier] = {};
  std::memcpy(p, aParametre, std::min(aTaille, TailleModificationEleveCourrier));
  std::memset(p + TailleTransmise, 0, sizeof p - TailleTransmise);
  EmpilerCommande(CM_MODIFIER_ELEVE_COURRIER);
  LienRequete(CM_MODIFIER_ELEVE_COURRIER, 0, sizeof p, p, false);
  DepilerCommande();
  return true;
}

const TOrdreServeur OrdresCourrier[] = {
    {CM_LIRE_COURRIER_ELEVE, 0, &LectureLocale},
    {CM_MODIFIER_ELEVE_COURRIER, TailleTransmise, &ModifierEleveCourrier},
    {CM_SUPPRIMER_FICHIER_COURRIER, 0, &LectureLocale},
    {CM_ECRIRE_COURRIER_ELEVE, 0, &LectureLocale},
};

// Set after a completed walk. A call made while the table does not exist leaves it false, so a
// later call can still do the check.
bool Verifiee = false;

// Callback run on the current letter type; returning false lets the walk go on to the next one. It
// edits a copy of the record and hands it over whole at the end.
bool VerifierLettreType(void*) {
  namespace D = DispositionLettreType;
  std::vector<uint8_t> r(UniteLettreType.Enregistrement(), UniteLettreType.Enregistrement() + D::Taille);
  const std::string lFichier = UniteLettreType.Texte(D::NomFichier, 255);
  double lDateType;
  std::memcpy(&lDateType, r.data() + D::DateModele, 8);
  // Absent is the starting answer: an empty file name, a failed load or a model that does not
  // match all leave it at 0.
  r[D::FichierPresent] = 0;
  if (!lFichier.empty()) {
    TZelCourrier c(nullptr, true);
    if (c.ChargerCourrier(lFichier, false)) {
      const TEnteteCourrier& h = c.Entete();
      if (h.Version() > 8) {
        // From version 9 the model is tied to its letter type by an exactly equal date: 2.5
        // against 2.5 is present, 3.5 against 2.5 is not.
        if (h.DateModele() == lDateType) {
          r[D::FichierPresent] = 1;
          r[D::Modifiable] = h.OctetModifiable();
        }
      } else if (h.NomLettreType() == UniteLettreType.Texte(D::Nom, 20) && h.Categorie() == r[D::Categorie]) {
        // Must read the record's Modifiable before the header's byte replaces it two lines below.
        // The same date goes into the record and the header, so the converted model matches by
        // date at the next check.
        const double lDate = r[D::Modifiable] != 0 ? Now() : 0.0;
        std::memcpy(r.data() + D::DateModele, &lDate, 8);
        r[D::Modifiable] = h.OctetModifiable();
        c.Entete().DefinirDateModele(lDate);
        c.Entete().DefinirVersion(9);
        std::string lNom = lFichier;
        // Present only once the converted model is stored.
        r[D::FichierPresent] = c.EnregistrerCourrier(lNom, 255) ? 1 : 0;
      }
    }
  }
  ModifierLettreType(r.data());
  return false;
}
}  // namespace LettresTypes_detail

TUniteTable UniteLettreType(LettresTypes_detail::DescriptionLettreType());
TUniteTable UniteMotifRetard(LettresTypes_detail::DescriptionMotifRetard());
uint32_t LettreTypeCourante = 0;

bool PourChaqueLettreType(TypeRappelTable aRappel, void* aDonnees) {
  return UniteLettreType.PourChaque(0, aRappel, aDonnees);
}

std::string LibelleLettreType() { return UniteLettreType.Texte(DispositionLettreType::Nom, 20); }

// The category is the index into the keys, so their order is fixed by the stored values: 1 gives
// the absences key, 13 the last one.
std::string LibelleCategorieCourrier(uint8_t aCategorie) {
  static const char* const lCles[] = {"ZelLettreTypeAbsencesEtRetards",
                                      "ZelLettreTypeAbsences",
                                      "ZelLettreTypeRetards",
                                      "ZelLettreTypePunitionsDevoirs",
                                      "ZelLettreTypePunitionsRetenue",
                                      "ZelLettreTypePunitionsExclusion",
                                      "ZelLettreTypePunitionsTIG",
                                      "ZelLettreTypePunitionsAutrePunition",
                                      "ZelLettreTypePunitionsRecapitulatif",
                                      "ZelLettreTypeSanctions",
                                      "ZelLettreTypeDivers",
                                      "ZelLettreTypeProfesseurs",
                                      "ZelLettreTypeResponsables",
                                      "ZelLettreTypeMaitresDeStage"};
  return aCategorie < std::size(lCles) ? TraduireCle(lCles[aCategorie]) : std::string();
}

std::string LibelleCategorieLettreType() {
  return LibelleCategorieCourrier(UniteLettreType.Octet(DispositionLettreType::Categorie));
}
uint8_t FichierPresentLettreType() { return UniteLettreType.Octet(DispositionLettreType::FichierPresent); }
bool LettreTypeNonModifiable() { return UniteLettreType.Octet(DispositionLettreType::Modifiable) == 0; }

bool ModifierLettreType(const uint8_t* aNouveau) { return UniteLettreType.Modifier(CM_MODIFIER_LETTRETYPE, aNouveau); }

bool ModifierFichierPresentLettreType(uint8_t aPresent) {
  return UniteLettreType.ModifierChamp(CM_MODIFIER_FICHIERPRESENT_LETTRETYPE, DispositionLettreType::FichierPresent,
                                       &aPresent, 1);
}

// Works on the current lateness reason. The caller gives a record number, but the link carries the
// type's ident, so the type is looked up first; 0 skips the lookup and clears the link.
bool ModifierSMSTypeMotifRetard(uint32_t aSMSType) {
  uint8_t* e = UniteMotifRetard.Enregistrement();
  if (!e) return false;
  uint32_t lIdent = 0;
  if (aSMSType != 0) {
    TUniteTable* lTypes = UniteDeNumero(NumeroTableDocuments::SMSType);
    if (!lTypes || !lTypes->Existe()) return false;
    // The lookup moves the SMS-type unit, so its position is saved, and the ident is read before
    // the position is restored.
    lTypes->EmpilerPosition();
    const bool lTrouve = lTypes->AllerA(aSMSType);
    lIdent = lTypes->Ident();
    lTypes->DepilerPosition();
    if (!lTrouve) return false;
  }
  EmpilerCommande(CM_MODIFIER_SMSTYPE_MOTIFRETARD);
  bool lResultat;
  // On this branch the ident is sent and the record in memory is left alone; the other branch
  // writes the record number into it and stores it.
  if (LienEstHorsModeExclusif()) {
    lResultat = LienRequete(CM_MODIFIER_SMSTYPE_MOTIFRETARD, UniteMotifRetard.Ident(), 4, &lIdent, false) != 0;
  } else {
    DebuterModificationLocale(true, true);
    std::memcpy(e + DispositionMotifRetard::SMSType, &aSMSType, 4);
    XiModifier(e);
    // Other parts are told of the change, and the base marked modified, only when the store
    // reports no error; the bracket is closed either way.
    lResultat = StatutXi == XI_AUCUN;
    if (lResultat) {
      int32_t lTag;
      std::memcpy(&lTag, e, 4);
      SignalerModification(1, NumeroTableDocuments::MotifRetard, static_cast<uint32_t>(lTag));
      MarquerBaseModifiee();
    }
    TerminerModificationLocale(nullptr);
  }
  DepilerCommande();
  return lResultat;
}

// The size test comes before the handler call, so a short order never reaches the handler. An
// unlisted code gives false.
bool ExecuterOrdreCourrier(uint32_t aCode, uint32_t aValeur, const uint8_t* aParametre, uint32_t aTaille) {
  for (const TOrdreServeur& o : LettresTypes_detail::OrdresCourrier)
    if (o.Code == aCode) return aTaille >= o.TailleMinimale && o.Executer(aCode, aValeur, aParametre, aTaille);
  return false;
}

void EnregistrerOrdresCourrier() { EnregistrerOrdresServeur(0x09, LettresTypes_detail::OrdresCourrier); }

// The flag is raised after the walk, inside which the callback changes records under a single
// local-modification bracket.
void VerifierFichiersLettresTypes() {
  if (LettresTypes_detail::Verifiee || !UniteLettreType.Existe()) return;
  DebuterModificationLocale(true, true);
  PourChaqueLettreType(&LettresTypes_detail::VerifierLettreType, nullptr);
  TerminerModificationLocale(nullptr);
  LettresTypes_detail::Verifiee = true;
}

void ReinitialiserVerificationLettresTypes() { LettresTypes_detail::Verifiee = false; }
