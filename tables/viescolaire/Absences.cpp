/*
 * Keeps the pupils' absences: creating, changing, closing, reopening, merging and deleting them,
 * and moving them when the year's first day changes. Start and end are place numbers counted from
 * the first day of the first week, a fixed number per day, and an end of -1 means that the absence
 * is still open. Most functions act on the current record of UniteAbsence, so the caller positions
 * it first. When the base is connected, orders go to the server; otherwise the record is computed
 * and written here. Changes made of several steps note how to undo each one in a TJournalReprise,
 * and a refusal halfway takes the earlier steps back.
 */
#include "tables/viescolaire/Absences.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "link/NetXi.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/BaseModifiee.h"
#include "tables/JournalReprise.h"
#include "tables/LienServeur.h"
#include "tables/ParametresBase.h"
#include "tables/Places.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/references/Motifs.h"
#include "tables/viescolaire/ComptageAbsences.h"
#include "ui/VclDialogue.h"

namespace Absences_detail {
namespace A = DispositionAbsence;
using G = GenreChampImage;

// Each field line ties a span of the memory record to a span of the 64-byte image, and a link line
// also names the table it points into. The key sorts by pupil, then by start compared as a signed
// number; the merge and the search for the last absence count on that order.
TypeDescriptionTable Description() {
  return {"TableAbsence",
          NumeroTable::Absence,
          0x41,
          A::Taille,
          64,
          {{G::Copie, A::Debut, 4, 8},
           {G::Lien, A::Eleve, 12, 4, NumeroTable::Eleve},
           {G::Lien, A::Motif, 16, 4, NumeroTable::MotifAbsence},
           {G::Copie, A::DemiJournees, 20, 8},
           {G::Lien, A::LettreType, 28, 4, NumeroTable::LettreType},
           {G::Copie, A::Echeance, 32, 8},
           {G::Copie, A::Selection, 40, 1},
           {G::Lien, A::SMSType, 44, 4, NumeroTable::SMSType},
           {G::Copie, A::SelectionSMS, 48, 1},
           {G::Texte, A::Texte, 49, 8}},
          {{false, {{A::Eleve, 4, &ComparaisonCardinaux}, {A::Debut, 4, &ComparaisonEntiers}}}}};
}

// Signed, because -1 has a meaning in the end and in the half-days. The copy avoids any alignment
// demand on the offset.
int32_t Entier(const uint8_t* e, uint16_t o) {
  int32_t v;
  std::memcpy(&v, e + o, 4);
  return v;
}
void Ecrire(uint8_t* e, uint16_t o, int32_t v) { std::memcpy(e + o, &v, 4); }

// Never below 1, so the divisions and remainders by it hold even before the parameters are filled.
uint32_t P() {
  const int32_t p = Parametres().PlacesParJour;
  return p > 0 ? static_cast<uint32_t>(p) : 1u;
}

// Takes the buffer as it stands, unsaved edits included; Stockee gives the saved record. Without a
// buffer the result is all zeros.
std::vector<uint8_t> Copie() {
  const uint8_t* e = UniteAbsence.Enregistrement();
  return e ? std::vector<uint8_t>(e, e + A::Taille) : std::vector<uint8_t>(A::Taille, 0);
}

// Record number of ident aIdent in table aTable; 0 when none.
uint32_t NumeroDeIdent(int16_t aTable, uint32_t aIdent) {
  TUniteTable* u = UniteDeNumero(aTable);
  if (!u || !u->Existe() || aIdent == 0) return 0;
  u->EmpilerPosition();
  const uint32_t r = u->Trouver(aIdent) ? XiNumeroCourant(u->Handle()) : 0;
  u->DepilerPosition();
  return r;
}

// A link field: the ident travels, the record number is stored here.
bool ModifierLien(CodeTraitement aCode, uint16_t aOffset, int16_t aTable, uint32_t aNumero) {
  // A link whose target cannot be resolved to an ident is refused before anything is sent or
  // written.
  uint32_t lIdent = 0;
  if (UniteAbsence.NumeroCourant() == 0 || !IdentDeLienResolu(aTable, aNumero, lIdent)) return false;
  if (LienEstHorsModeExclusif()) {
    // The command is pushed and popped around the request, so both calls must stay paired on every
    // path.
    EmpilerCommande(aCode);
    const bool r = LienRequete(aCode, UniteAbsence.Ident(), 4, &lIdent, false) != 0;
    DepilerCommande();
    return r;
  }
  // Locally the record keeps the target's record number, whereas the request above carries its
  // ident.
  std::vector<uint8_t> e = Copie();
  Ecrire(e.data(), aOffset, static_cast<int32_t>(aNumero));
  return UniteAbsence.Modifier(aCode, e.data());
}

int Demander(const std::string& aTexte) { return MessageKal(true, aTexte, "", gmkConfirmation, bmkOui | bmkNon); }
void Signaler(const char* aCle) { MessageKal(true, TraduireCle(aCle), "", gmkNormal, bmkFermer); }

int32_t PlaceMaintenant() { return PlaceDeDateHeure(Now()); }

// The current absence as stored (the buffer may have been edited).
std::vector<uint8_t> Stockee() {
  // Going to the same record again reloads the buffer from the table. If that fails, the first
  // copy is what the caller gets.
  std::vector<uint8_t> e = Copie();
  UniteAbsence.EmpilerPosition();
  if (UniteAbsence.AllerA(UniteAbsence.NumeroCourant())) e = Copie();
  UniteAbsence.DepilerPosition();
  return e;
}

// A change refused: what was made is taken back and the operator told (a
// take-back refused leaves the change partly made: the refusal's own text,
// which says "as they were", is not shown).
void DefaireEtSignaler(TJournalReprise& j) {
  // The undo runs before any message, since its outcome decides which text is true. A refusal
  // without a key shows nothing.
  const bool lRepris = j.Defaire();
  if (!lRepris)
    Signaler("ZelAbsenceRepriseIncomplete");
  else if (!j.CleRefus().empty())
    Signaler(j.CleRefus().c_str());
}

// The current absence's end and half-days, put back when aJournal is undone,
// in one order; field by field when its reason has gone: a whole modify would
// drop it, and no order can name it again.
void NoterFinEtDemiJournees(TJournalReprise& aJournal) {
  // A whole modify can be used when working locally, when there is no reason, or when the reason
  // can still be named by its ident.
  const uint32_t lMotif = UniteAbsence.Valeur32(A::Motif);
  uint32_t lIdentMotif = 0;
  if (!LienEstHorsModeExclusif() || lMotif == 0 || IdentDeLienResolu(NumeroTable::MotifAbsence, lMotif, lIdentMotif)) {
    aJournal.NoterAvantModification(UniteAbsence, CM_MODIFIER_ABSENCE);
    return;
  }
  // Values are captured rather than read later, because the record will have changed by the time
  // of the undo. The journal is captured by reference and must outlive the step.
  const uint32_t lIdent = UniteAbsence.Ident();
  const int32_t lFin = Entier(UniteAbsence.Enregistrement(), A::Fin),
                lDemiJournees = Entier(UniteAbsence.Enregistrement(), A::DemiJournees);
  aJournal.Noter([&aJournal, lIdent, lFin, lDemiJournees] {
    if (!aJournal.Retrouver(UniteAbsence, lIdent)) return false;
    // The end goes back first: when it runs locally, ModifierPlaceFinAbsence recounts the
    // half-days and would overwrite a count restored before it. A field that already has its old
    // value is not sent.
    if (Entier(UniteAbsence.Enregistrement(), A::Fin) != lFin && !ModifierPlaceFinAbsence(lFin)) return false;
    return Entier(UniteAbsence.Enregistrement(), A::DemiJournees) == lDemiJournees ||
           ModifierDemiJourneesAbsence(lDemiJournees);
  });
}

// The current absence given the end aFin and the half-days aCompter gives
// its places, in one order: no step leaves a count its places do not give.
// A reason that has gone cannot be named by a whole modify: such an absence
// takes them field by field.
bool ModifierFinEtDemiJournees(int32_t aFin, int32_t (*aCompter)()) {
  // Starts from the saved record, so edits left in the buffer are not written along with the new
  // end.
  std::vector<uint8_t> e = Stockee();
  Ecrire(e.data(), A::Fin, aFin);
  uint8_t* b = UniteAbsence.Enregistrement();
  const std::vector<uint8_t> lTampon(b, b + A::Taille);
  // aCompter takes no argument and counts on the current absence, so the record with its new end
  // is lent to the buffer for the count. The former content is put back right after.
  std::memcpy(b, e.data(), A::Taille);
  const int32_t lDemiJournees = aCompter();
  std::memcpy(b, lTampon.data(), A::Taille);
  const uint32_t lMotif = static_cast<uint32_t>(Entier(e.data(), A::Motif));
  uint32_t lIdentMotif = 0;
  if (!LienEstHorsModeExclusif() || lMotif == 0 ||
      IdentDeLienResolu(NumeroTable::MotifAbsence, lMotif, lIdentMotif)) {
    Ecrire(e.data(), A::DemiJournees, lDemiJournees);
    return ModifierAbsence(e.data());
  }
  // Two orders, the end before the count. If the second is refused, the first has been made, which
  // is why callers note the undo step beforehand.
  return ModifierPlaceFinAbsence(aFin) && ModifierDemiJourneesAbsence(lDemiJournees);
}

// Reason defaults copied into a record (letter type, SMS type, flags).
void AppliquerMotif(uint8_t* e, uint32_t aMotif) {
  namespace M = DispositionMotifAbsence;
  // Reads the current record of UniteMotifAbsence: the caller must already have moved it to
  // aMotif.
  e[A::Sante] = UniteMotifAbsence.Octet(M::Sante);
  e[A::Recevable] = UniteMotifAbsence.Octet(M::Recevable);
  e[A::Exterieur] = UniteMotifAbsence.Octet(M::Exterieur);
  const uint32_t lLettre = UniteMotifAbsence.Valeur32(M::LettreType);
  Ecrire(e, A::LettreType, static_cast<int32_t>(lLettre));
  // The due date is 1.0 when the reason brings a letter type and 0.0 when it brings none. The SMS
  // type is not set here; each caller decides on it.
  const TDateTime lEcheance = lLettre ? 1.0 : 0.0;
  std::memcpy(e + A::Echeance, &lEcheance, 8);
  Ecrire(e, A::Motif, static_cast<int32_t>(aMotif));
}

}  // namespace Absences_detail

namespace ABD = Absences_detail;

TUniteAbsence UniteAbsence(Absences_detail::Description());
TypeProceduresAbsences ProceduresAbsences;
TDateTime DebutSemaineAbsences = 0, FinSemaineAbsences = 0;
// One bit per week, bit 1 being the first week; see DomaineSemaineDuJour.
uint64_t DomaineGrille = 0;

// The end is left at 0 and not at -1, so a record prepared here is not an open absence until the
// caller makes it one.
void InitialiserAbsence(uint8_t* aEnregistrement) {
  std::memset(aEnregistrement, 0, DispositionAbsence::Taille);
  aEnregistrement[DispositionAbsence::Exterieur] = 1;
}

void TUniteAbsence::ApresCreation() {
  namespace A = DispositionAbsence;
  uint8_t* e = Enregistrement();
  // A count of -1 asks for the default one. It can only be worked out once the absence is the
  // current record, hence after the create.
  if (ABD::Entier(e, A::DemiJournees) == -1) {
    ABD::Ecrire(e, A::DemiJournees, DemiJourneesParDefaut());
    // Written straight to the store, as part of the creation and not as a separate order.
    XiModifier(e);
  }
  ProceduresAbsences.CreerSuiviAbsence(Ident());
}

void TUniteAbsence::CascadeSuppression() {
  // Disciplinary elements and follow-ups refer to the absence by ident, so it is read once while
  // the record is still there.
  const uint32_t lIdent = Ident();
  ProceduresAbsences.SupprimerElementsDossierAbsence(lIdent);
  ProceduresAbsences.SupprimerSuivisAbsence(lIdent);
}

bool CreerAbsence(const uint8_t* aEnregistrement, bool aAppliquerMotif, const uint8_t* aModele) {
  namespace A = DispositionAbsence;
  if (!UniteAbsence.Existe()) return false;
  // When connected, the record leaves as given: the defaults below are not applied on this side.
  // aModele serves only on this road.
  if (LienEstHorsModeExclusif()) return UniteAbsence.Creer(CM_CREER_ABSENCE, aEnregistrement, aModele);
  std::vector<uint8_t> e(aEnregistrement, aEnregistrement + A::Taille);
  const uint32_t lMotif = ABD::Entier(e.data(), A::Motif), lEleve = ABD::Entier(e.data(), A::Eleve);
  // The reason and the pupil are made current for the calls below, then both tables get their
  // position back on success and on failure alike.
  UniteMotifAbsence.EmpilerPosition();
  UniteEleve.EmpilerPosition();
  // A reason of 0 is accepted as unknown. A reason number or a pupil that is not found makes the
  // creation fail with nothing written.
  bool r = (lMotif == 0 || UniteMotifAbsence.AllerA(lMotif)) && UniteEleve.AllerA(lEleve);
  if (r) {
    // Evaluated on the current pupil. When it is false the record keeps the SMS type it came with,
    // while the letter type is still applied.
    const bool lSMS = !AucunResponsableSMSEleve();
    uint32_t lSMSType = 0;
    if (lMotif && aAppliquerMotif) {
      ABD::AppliquerMotif(e.data(), lMotif);
      lSMSType = UniteMotifAbsence.Valeur32(DispositionMotifAbsence::SMSType);
      // Must follow AppliquerMotif, which has just set the Recevable flag copied here.
      if (ReglementAbsenceAuto) e[A::Reglee] = e[A::Recevable];
      if (lSMS) ABD::Ecrire(e.data(), A::SMSType, static_cast<int32_t>(lSMSType));
    } else if (!lMotif) {
      // Without a reason, the letter and SMS types come from the base's parameters, which hold
      // idents; a type that is no longer there becomes 0. The remaining case, a reason given with
      // aAppliquerMotif false, leaves the record as the caller filled it.
      const uint32_t lLettre =
          ABD::NumeroDeIdent(NumeroTable::LettreType, Parametres().LettreTypeAbsenceDeMotifInconnu);
      ABD::Ecrire(e.data(), A::LettreType, static_cast<int32_t>(lLettre));
      const TDateTime lEcheance = lLettre ? 1.0 : 0.0;
      std::memcpy(e.data() + A::Echeance, &lEcheance, 8);
      lSMSType = ABD::NumeroDeIdent(NumeroTable::SMSType, Parametres().SMSTypeAbsenceDeMotifInconnu);
      if (lSMS) ABD::Ecrire(e.data(), A::SMSType, static_cast<int32_t>(lSMSType));
    }
    r = UniteAbsence.Creer(CM_CREER_ABSENCE, e.data());
  }
  UniteEleve.DepilerPosition();
  UniteMotifAbsence.DepilerPosition();
  return r;
}

bool CreerAbsenceSimple(uint32_t aEleve, uint32_t aMotif, int32_t aDebut, int32_t aFin, const uint8_t* aModele) {
  namespace A = DispositionAbsence;
  std::vector<uint8_t> e(A::Taille);
  InitialiserAbsence(e.data());
  ABD::Ecrire(e.data(), A::Eleve, static_cast<int32_t>(aEleve));
  ABD::Ecrire(e.data(), A::Motif, static_cast<int32_t>(aMotif));
  ABD::Ecrire(e.data(), A::Debut, aDebut);
  ABD::Ecrire(e.data(), A::Fin, aFin);
  // Asks ApresCreation to compute the half-days from the two places.
  ABD::Ecrire(e.data(), A::DemiJournees, -1);
  return CreerAbsence(e.data(), true, aModele);
}

bool ModifierAbsence(const uint8_t* aEnregistrement) {
  return UniteAbsence.NumeroCourant() != 0 && UniteAbsence.Modifier(CM_MODIFIER_ABSENCE, aEnregistrement);
}

// When connected only the new end is sent. Locally the half-days are rewritten in the same modify,
// so callers that want a count of their own write it after this call.
bool ModifierPlaceFinAbsence(int32_t aFin) {
  namespace A = DispositionAbsence;
  if (UniteAbsence.NumeroCourant() == 0) return false;
  if (LienEstHorsModeExclusif()) return UniteAbsence.ModifierChamp(CM_MODIFIER_PLACEFIN_ABSENCE, A::Fin, &aFin, 4);
  std::vector<uint8_t> e = ABD::Copie();
  ABD::Ecrire(e.data(), A::DemiJournees, aFin == -1 ? DemiJourneesEntieres() * 100 : DemiJourneesParDefaut());
  ABD::Ecrire(e.data(), A::Fin, aFin);
  return UniteAbsence.Modifier(CM_MODIFIER_PLACEFIN_ABSENCE, e.data());
}

bool ModifierMotifAbsenceAbsence(uint32_t aMotif, bool aFusionner) {
  namespace A = DispositionAbsence;
  namespace M = DispositionMotifAbsence;
  if (UniteAbsence.NumeroCourant() == 0) return false;
  uint32_t lIdent = 0;
  if (!IdentDeLienResolu(NumeroTable::MotifAbsence, aMotif, lIdent)) return false;
  // Read before the change: the merge needs the pupil, and the undo needs the absence's ident,
  // whatever record is current by then.
  const uint32_t lEleve = UniteAbsence.Valeur32(A::Eleve), lIdentAbsence = UniteAbsence.Ident();
  const std::vector<uint8_t> lAvant = ABD::Stockee();
  // A reason that has gone could not be written back if the merge were
  // refused: such an absence takes its new reason alone, as a merge leaves it apart.
  uint32_t lIdentAncien = 0;
  const uint32_t lAncien = static_cast<uint32_t>(ABD::Entier(lAvant.data(), A::Motif));
  const bool lSeul = lAncien != 0 && !IdentDeLienResolu(NumeroTable::MotifAbsence, lAncien, lIdentAncien);
  bool r;
  if (LienEstHorsModeExclusif()) {
    r = UniteAbsence.ModifierChamp(CM_MODIFIER_MOTIFABSENCE_ABSENCE, A::Motif, &aMotif, 4);
  } else {
    std::vector<uint8_t> e = ABD::Copie();
    ABD::Ecrire(e.data(), A::Motif, static_cast<int32_t>(aMotif));
    UniteMotifAbsence.EmpilerPosition();
    // With a known reason, its letter type, flags and SMS type replace those of the absence.
    if (aMotif && UniteMotifAbsence.AllerA(aMotif)) {
      ABD::AppliquerMotif(e.data(), aMotif);
      // A reason marked as not counted brings the half-days to zero, even if they had been entered
      // by hand.
      if (UniteMotifAbsence.Octet(M::NonComptee)) ABD::Ecrire(e.data(), A::DemiJournees, 0);
      ABD::Ecrire(e.data(), A::SMSType, static_cast<int32_t>(UniteMotifAbsence.Valeur32(M::SMSType)));
      if (ReglementAbsenceAuto) e[A::Reglee] = e[A::Recevable];
    } else if (!aMotif) {
      // Taking the reason away clears the due date only; the letter type and the flags keep their
      // values.
      const TDateTime lZero = 0;
      std::memcpy(e.data() + A::Echeance, &lZero, 8);
    }
    UniteMotifAbsence.DepilerPosition();
    r = UniteAbsence.Modifier(CM_MODIFIER_MOTIFABSENCE_ABSENCE, e.data());
  }
  // Without a merge the result goes back as it is, and a refusal shows no message here: the caller
  // has to tell the operator.
  if (!aFusionner || (r && lSeul)) return r;
  if (!r) {
    // Nothing changed: there is nothing new to merge.
    ABD::Signaler("ZelAbsenceMotifRefuse");
    return false;
  }
  // The new reason and the merge it allows are one change.
  TJournalReprise j;
  // Writes back the whole earlier record, old reason included. Retrouver makes the absence current
  // again first, because the merge moves from record to record.
  j.Noter([&j, lAvant, lIdentAbsence] { return j.Retrouver(UniteAbsence, lIdentAbsence) && ModifierAbsence(lAvant.data()); });
  // The change counts as done only if the merge and the journal's closing both succeed; otherwise
  // the new reason is taken back too.
  if (FusionnerAbsencesDEleve(lEleve, j) && j.Terminer()) return true;
  ABD::DefaireEtSignaler(j);
  return false;
}

// Each function made from this macro changes one field of the current absence with its own order,
// and returns false when there is no current absence. The parameter's type gives the number of
// bytes written, so it must match the field's width in the record: 4 for int32_t, 1 for uint8_t, 8
// for TDateTime.
#define VESTRAL_CHAMP_ABSENCE(Nom, Code, Champ, Type)                                             \
  bool Nom(Type aValeur) {                                                                        \
    return UniteAbsence.NumeroCourant() != 0 &&                                                   \
           UniteAbsence.ModifierChamp(Code, DispositionAbsence::Champ, &aValeur, sizeof aValeur); \
  }
VESTRAL_CHAMP_ABSENCE(ModifierDemiJourneesAbsence, CM_MODIFIER_DJBULL_ABSENCE, DemiJournees, int32_t)
VESTRAL_CHAMP_ABSENCE(ModifierCauseSanteAbsence, CM_MODIFIER_CAUSESANTE_ABSENCE, Sante, uint8_t)
VESTRAL_CHAMP_ABSENCE(ModifierRecevabiliteAbsence, CM_MODIFIER_RECEVABILITE_ABSENCE, Recevable, uint8_t)
VESTRAL_CHAMP_ABSENCE(ModifierHorsEtablissementAbsence, CM_MODIFIER_HORSETAB_ABSENCE, Exterieur, uint8_t)
VESTRAL_CHAMP_ABSENCE(ModifierReglementAbsence, CM_MODIFIER_REGLEMENT_ABSENCE, Reglee, uint8_t)
VESTRAL_CHAMP_ABSENCE(ModifierDateEcheanceAbsence, CM_MODIFIER_DATE_ECHEANCE_ABSENCE, Echeance, TDateTime)
VESTRAL_CHAMP_ABSENCE(ModifierSelectionAbsence, CM_MODIFIER_SELECTION_ABSENCE, Selection, uint8_t)
#undef VESTRAL_CHAMP_ABSENCE

bool ModifierLettreTypeAbsence(uint32_t aLettreType) {
  return ABD::ModifierLien(CM_MODIFIER_LETTRE_TYPE_ABSENCE, DispositionAbsence::LettreType, NumeroTable::LettreType,
                           aLettreType);
}

bool ModifierSMSTypeAbsence(uint32_t aSMSType) {
  return ABD::ModifierLien(CM_MODIFIER_SMSTYPE_ABSENCE, DispositionAbsence::SMSType, NumeroTable::SMSType, aSMSType);
}

// Sets the letter type, the due date and the selection mark in a single order, so none of them can
// be changed without the others.
bool ModifierAbsencePublipostage(uint32_t aLettreType, uint8_t aMarque, TDateTime aDate) {
  namespace A = DispositionAbsence;
  uint32_t lIdent = 0;
  if (UniteAbsence.NumeroCourant() == 0 || !IdentDeLienResolu(NumeroTable::LettreType, aLettreType, lIdent))
    return false;
  if (LienEstHorsModeExclusif()) {
    // The request is laid out by hand: the letter type's ident at 0, the date at 8, the mark at
    // 16. The bytes between them stay at zero.
    uint8_t d[24] = {};
    std::memcpy(d, &lIdent, 4);
    std::memcpy(d + 8, &aDate, 8);
    d[16] = aMarque;
    EmpilerCommande(CM_MODIFIER_ABSENCE_PUBLIPOSTAGE);
    const bool r = LienRequete(CM_MODIFIER_ABSENCE_PUBLIPOSTAGE, UniteAbsence.Ident(), sizeof d, d, false) != 0;
    DepilerCommande();
    return r;
  }
  // The local road writes the same three fields, with the record number in place of the ident.
  std::vector<uint8_t> e = ABD::Copie();
  ABD::Ecrire(e.data(), A::LettreType, static_cast<int32_t>(aLettreType));
  std::memcpy(e.data() + A::Echeance, &aDate, 8);
  e[A::Selection] = aMarque;
  return UniteAbsence.Modifier(CM_MODIFIER_ABSENCE_PUBLIPOSTAGE, e.data());
}

bool SupprimerAbsence() { return UniteAbsence.NumeroCourant() != 0 && UniteAbsence.Supprimer(CM_SUPPRIMER_ABSENCE); }

bool SupprimerAbsence(TJournalReprise& aJournal, uint32_t aIdent, const char* aCleRefus) {
  // The function given to the journal takes a copy of the absence and of what hangs on it, and
  // returns another that can make them again. Everything is captured by value, since the record is
  // gone when the undo runs.
  return aJournal.Supprimer(UniteAbsence, aIdent, CM_SUPPRIMER_ABSENCE, aCleRefus, [] {
    // The absence as stored, made again by its create order (its links judged
    // as a modify's), then what hung on it.
    const std::vector<uint8_t> lAvant = ABD::Stockee();
    const std::function<bool(uint32_t)> lElements = ProceduresAbsences.ClicherElementsLies(UniteAbsence.Ident());
    return std::function<bool(uint32_t&)>([lAvant, lElements](uint32_t& aIdent) {
      if (!UniteAbsence.Creer(CM_CREER_ABSENCE, lAvant.data(), lAvant.data())) return false;
      // The new record may have another ident than the deleted one. It is handed back through the
      // reference, and the linked elements are attached to it.
      aIdent = UniteAbsence.Ident();
      // The create may give it its reason's defaults: what it held goes back.
      std::vector<uint8_t> lRemise = lAvant;
      // The first 8 bytes, which include the ident, belong to the new record and must not be
      // replaced by those of the deleted one.
      std::memcpy(lRemise.data(), UniteAbsence.Enregistrement(), 8);
      // When the create has already given back the same content, the extra modify is not sent.
      const bool lIdentique = std::equal(lRemise.begin(), lRemise.end(), UniteAbsence.Enregistrement());
      return (lIdentique || ModifierAbsence(lRemise.data())) && UniteAbsence.Trouver(aIdent) && lElements(aIdent);
    });
  });
}

// An absence with a known end returns it unchanged. The result 0 is ambiguous: it is the first
// place, but also the answer when there is no current absence or no open place before now.
int32_t FinEffectiveAbsence() {
  namespace A = DispositionAbsence;
  if (UniteAbsence.NumeroCourant() == 0) return 0;
  const int32_t lFin = static_cast<int32_t>(UniteAbsence.Valeur32(A::Fin));
  if (lFin != -1) return lFin;
  // Going back from the place before now to the last school place.
  const int32_t lLimite = static_cast<int32_t>(std::min<uint64_t>(53ull * 7 * ABD::P(), INT32_MAX));
  // With 20 places a day and a closed weekend, an absence still open at place 140, on the second
  // Monday, looks at 139 down to 100, all closed, and ends at 99 if that place is open.
  for (int32_t p = std::min(ABD::PlaceMaintenant() - 1, lLimite); p >= 0; --p)
    if (EstPlaceOuverte(static_cast<uint32_t>(p))) return p;
  return 0;
}

bool AbsenceOuverte() {
  return UniteAbsence.NumeroCourant() != 0 &&
         static_cast<int32_t>(UniteAbsence.Valeur32(DispositionAbsence::Fin)) == -1;
}

// Works for the current pupil of UniteEleve, whom the caller must have chosen; without one it
// returns false and calls nothing.
bool PourChaqueAbsenceDEleve(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  if (lEleve == 0) return false;
  return UniteAbsence.PourChaqueAvecCle(2, {{DispositionAbsence::Eleve, 4, lEleve}}, aRappel, aDonnees);
}

bool PourChaqueAbsence(TypeRappelTable aRappel, void* aDonnees) {
  return UniteAbsence.PourChaque(0, aRappel, aDonnees);
}

// The key lists a pupil's absences by start, so the last number is that of the latest start, which
// is not always the latest end.
uint32_t DerniereAbsenceDEleve() {
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  if (lEleve == 0) return 0;
  const auto l = UniteAbsence.NumerosAvecCle(2, {{DispositionAbsence::Eleve, 4, lEleve}});
  return l.empty() ? 0 : l.back();
}

// Returns -1 when there is none, as 0 is a valid place. The current absence does not move.
int32_t DebutDerniereAbsenceDEleve() {
  const uint32_t n = DerniereAbsenceDEleve();
  if (n == 0) return -1;
  UniteAbsence.EmpilerPosition();
  const int32_t r =
      UniteAbsence.AllerA(n) ? static_cast<int32_t>(UniteAbsence.Valeur32(DispositionAbsence::Debut)) : -1;
  UniteAbsence.DepilerPosition();
  return r;
}

// Searches from the latest start backwards and leaves the absence found as the current one. When
// none is open, the position remains on the last one looked at, so the caller cannot count on its
// earlier record.
bool PositionnerSurAbsenceOuverteDEleve() {
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  if (lEleve == 0) return false;
  const auto l = UniteAbsence.NumerosAvecCle(2, {{DispositionAbsence::Eleve, 4, lEleve}});
  for (auto i = l.rbegin(); i != l.rend(); ++i) {
    UniteAbsence.AllerA(*i);
    if (AbsenceOuverte()) return true;
  }
  return false;
}

std::string TexteDateDebutAbsence() {
  if (UniteAbsence.NumeroCourant() == 0) return {};
  return FormatDateTime("dd/mm", DateDePlace(UniteAbsence.Valeur32(DispositionAbsence::Debut)));
}

std::string TexteDateFinAbsence() {
  if (UniteAbsence.NumeroCourant() == 0) return {};
  // An open absence shows the date of its effective end so far, not an empty text.
  return FormatDateTime("dd/mm", DateDePlace(static_cast<uint32_t>(FinEffectiveAbsence())));
}

std::string TexteHeureDebutAbsence() {
  if (UniteAbsence.NumeroCourant() == 0) return {};
  // The remainder gives the slot within the day: with 20 places a day, place 47 is slot 7 of the
  // third day.
  return LibelleHeure(static_cast<int32_t>(UniteAbsence.Valeur32(DispositionAbsence::Debut) % ABD::P()));
}

std::string TexteHeureFinAbsence() {
  if (UniteAbsence.NumeroCourant() == 0) return {};
  // The boundary after the end: the next slot's start, or the day's end.
  return LibelleHeure(static_cast<int32_t>(static_cast<uint32_t>(FinEffectiveAbsence()) % ABD::P() + 1));
}

namespace Absences_detail {
// Start of the current absence's pupil's next absence, -1 when none follows.
int32_t DebutAbsenceSuivante() {
  // Remembered so that the absence can be left out of the list below; the position is pushed after
  // it and given back at the end.
  const uint32_t lNumero = UniteAbsence.NumeroCourant();
  const int32_t lDebut = static_cast<int32_t>(UniteAbsence.Valeur32(A::Debut));
  const auto l = UniteAbsence.NumerosAvecCle(2, {{A::Eleve, 4, UniteAbsence.Valeur32(A::Eleve)}});
  int32_t r = -1;
  UniteAbsence.EmpilerPosition();
  for (uint32_t n : l) {
    if (n == lNumero || !UniteAbsence.AllerA(n)) continue;
    const int32_t d = static_cast<int32_t>(UniteAbsence.Valeur32(A::Debut));
    // Strictly after: another absence that starts on the same place is not seen as the next one.
    // The smallest of the later starts is kept.
    if (d > lDebut && (r < 0 || d < r)) r = d;
  }
  UniteAbsence.DepilerPosition();
  return r;
}
}  // namespace Absences_detail

// NonFait means that nothing was changed, Refuse that the order was turned down and the caller
// must undo the journal. aFin is the last place held, and 0 asks for the effective end as of now.
TResultatChangement FermerAbsence(int32_t aFin, bool aDemander, TJournalReprise& aJournal) {
  using R = TResultatChangement;
  if (UniteAbsence.NumeroCourant() == 0) return R::NonFait;
  if (aFin == 0) {
    aFin = FinEffectiveAbsence();
    // An open absence the clock has run into the next one (entered after it
    // before the check) closes before the next one: the base is repaired.
    if (const int32_t lSuivante = ABD::DebutAbsenceSuivante(); AbsenceOuverte() && lSuivante >= 0 && aFin >= lSuivante)
      aFin = lSuivante - 1;
  }
  // An end before the start (given, or now before an absence that starts
  // later) would hold no place while its follow-ups stay.
  if (aFin < static_cast<int32_t>(UniteAbsence.Valeur32(DispositionAbsence::Debut))) {
    ABD::Signaler("ZelAbsenceFinAvantDebut");
    return R::NonFait;
  }
  // An end given past now may reach the pupil's next absence: the two would
  // hold the same places.
  if (const int32_t lSuivante = ABD::DebutAbsenceSuivante(); lSuivante >= 0 && aFin >= lSuivante) {
    ABD::Signaler("EcnAffGrilleAbsRetEleveChevauchementAbsence");
    return R::NonFait;
  }
  // Asked after the checks, so the operator is never invited to confirm a closing that would then
  // be turned down.
  if (aDemander && ABD::Demander(TraduireCle("EcnAffGrilleAbsRetEleveFermerAbsenceProf")) != mrYes) return R::NonFait;
  // The end and the half-days counted to it are one change.
  ABD::NoterFinEtDemiJournees(aJournal);
  // The half-days are kept in hundredths, so 3 whole ones are written as 300.
  if (ABD::ModifierFinEtDemiJournees(aFin, [] { return DemiJourneesEntieres() * 100; })) return R::Fait;
  aJournal.Refus("ZelAbsenceFermetureRefusee");
  return R::Refuse;
}

bool FermerAbsence(int32_t aFin, bool aDemander) {
  // Stands alone with its own journal, and undoes and reports a refusal itself. The form that
  // takes a journal leaves both to the caller, who may have other steps to take back.
  TJournalReprise j;
  const TResultatChangement r = FermerAbsence(aFin, aDemander, j);
  if (r == TResultatChangement::Refuse) ABD::DefaireEtSignaler(j);
  return r == TResultatChangement::Fait;
}

// Sets the end of the current absence back to -1, provided that nothing of the pupil's comes after
// it. The results have the same meaning as in FermerAbsence.
TResultatChangement OuvrirAbsence(bool aDemander, TJournalReprise& aJournal) {
  namespace A = DispositionAbsence;
  using R = TResultatChangement;
  if (UniteAbsence.NumeroCourant() == 0) return R::NonFait;
  const TDateTime lMaintenant = Now();
  const TDateTime lPremierJour = std::floor(Parametres().PremiereDate);
  const TDateTime lPlace0 = std::floor(DebutPremiereSemaine[static_cast<size_t>(SlotBaseCourant())]);
  // With a first date of 1 September 2025 the last day allowed is 30 August 2026; before the day
  // of place 0 it is refused too.
  if (std::floor(lMaintenant) > lPremierJour + 363 || lMaintenant < lPlace0) {
    ABD::Signaler("EcnAffGrilleAbsRetEleveVousNePouvez");
    return R::NonFait;
  }
  const uint32_t lEleve = UniteAbsence.Valeur32(A::Eleve);
  const int32_t lFin = static_cast<int32_t>(UniteAbsence.Valeur32(A::Fin));
  const int32_t lDebut = static_cast<int32_t>(UniteAbsence.Valeur32(A::Debut));
  // An open absence runs up to now, so it would cover a lateness recorded after its present end. A
  // negative place means that there is none.
  const int32_t lRetard = ProceduresAbsences.PlaceDernierRetardEleve(lEleve);
  if (lRetard >= 0 && lFin < lRetard) {
    ABD::Signaler("EcnAffGrilleAbsRetEleveChevauchementRetard");
    return R::NonFait;
  }
  const uint32_t lNumero = UniteAbsence.NumeroCourant();
  UniteEleve.EmpilerPosition();
  // DebutDerniereAbsenceDEleve reads the current pupil, so the absence's own pupil is selected for
  // the call and the former one put back.
  const int32_t lDerniere = UniteEleve.AllerA(lEleve) ? DebutDerniereAbsenceDEleve() : -1;
  UniteEleve.DepilerPosition();
  UniteAbsence.AllerA(lNumero);
  // If this absence is the pupil's last, the start found is its own and lies at or before its end.
  // For an absence from 40 to 45, a last start of 40 passes and one of 60 is refused.
  if (lDerniere >= 0 && lFin < lDerniere) {
    ABD::Signaler("EcnAffGrilleAbsRetEleveChevauchementAbsence");
    return R::NonFait;
  }
  // An open absence that starts now or later would hold no place yet. This case returns without a
  // message.
  if (lDebut >= ABD::PlaceMaintenant()) return R::NonFait;
  if (aDemander) {
    const std::string lQuestion = TraduireCle("EcnAffGrilleAbsRetEleveVoulezVousOuvrirLABsence") + " " +
                                  TexteDateDebutAbsence() + " " + TraduireCle("EcnAffGrilleAbsRetEleveA") + " " +
                                  TexteHeureDebutAbsence() + "?";
    if (ABD::Demander(lQuestion) != mrYes) return R::NonFait;
  }
  ABD::NoterFinEtDemiJournees(aJournal);
  if (ABD::ModifierFinEtDemiJournees(-1, [] {
        // The first option chooses between whole half-days, converted to hundredths, and the
        // proportional count, which is stored as it comes.
        return Parametres().OptionsAbsencesBase[0] ? DemiJourneesEntieres() * 100 : DemiJourneesProportionnelles();
      }))
    return R::Fait;
  aJournal.Refus("ZelAbsenceOuvertureRefusee");
  return R::Refuse;
}

bool OuvrirAbsence(bool aDemander) {
  TJournalReprise j;
  const TResultatChangement r = OuvrirAbsence(aDemander, j);
  if (r == TResultatChangement::Refuse) ABD::DefaireEtSignaler(j);
  return r == TResultatChangement::Fait;
}

namespace Absences_detail {
// E moved over the half-days without school that follow it (at most the year's 364 days).
int64_t AvancerFin(int64_t E) {
  // lA is the number of places before midday. Clamping it to the day's length keeps both half-day
  // steps from being negative.
  const int64_t lP = P(), lA = std::clamp<int64_t>(Parametres().PlaceDemiJournee, 0, lP);
  const int64_t lLimite = 364 * lP;
  while (E + 1 < lLimite) {
    const uint32_t s = static_cast<uint32_t>(E + 1);
    // Stops as soon as the next place belongs to an open day and is itself open.
    if (EstJourOuvre(true, DateDePlace(s)) && EstPlaceOuverte(s)) break;
    const int64_t lPas = EstPlaceApresMidi(s) ? lP - lA : lA;
    // A half-day with no place would give a step of 0 and an endless loop, so a whole day is taken
    // instead. With 20 places, midday at 10 and a closed weekend, an end at 99 goes through 109,
    // 119 and 129 to 139, where Monday's place 140 stops it.
    E += lPas > 0 ? lPas : lP;
  }
  return E;
}

// Case (b) of the merge: E closes its day and the next absence starts on the first place of a day not after d.
bool SuiteApresJoursFermes(int64_t E, int64_t aDebutSuivante) {
  const int64_t lP = P();
  // Both edges must fall on a day boundary. With 20 places, an end at 139 and a start at 140
  // qualify, but a start at 142 does not.
  if ((E + 1) % lP != 0 || aDebutSuivante % lP != 0) return false;
  int64_t d = E / lP + 1;
  // Moves d over the days marked closed in the week, seven at most, so that a week without any
  // open day cannot loop for ever.
  for (int i = 0;
       i < 7 &&
       Parametres().JoursOuvres[static_cast<size_t>(IndexJourDeDate(DateDePlace(static_cast<uint32_t>(d * lP))))] == 0;
       ++i)
    ++d;
  // Then passes closed places half a day at a time, up to seven days, working d out again from E.
  // From 99 over a closed weekend, E reaches 139 and d = 139 / 20 + 1 = 7, the day of place 140.
  for (int i = 0; i < 14 && !EstPlaceOuverte(static_cast<uint32_t>(E + 1)); ++i) {
    E += lP / 2;
    d = E / lP + 1;
  }
  return aDebutSuivante / lP <= d;
}
}  // namespace Absences_detail

// Joins the pupil's absences that follow one another with the same reason. True also covers the
// case with nothing to merge. On false some steps may already be made, and the caller must undo
// the journal.
bool FusionnerAbsencesDEleve(uint32_t aEleve, TJournalReprise& aJournal) {
  namespace A = DispositionAbsence;
  if (!UniteAbsence.Existe() || aEleve == 0) return true;
  UniteAbsence.EmpilerPosition();
  uint32_t lPrecedente = 0;
  bool lFait = true;
  // The numbers are collected before the loop, in order of start, so deletions on the way do not
  // disturb the walk.
  for (uint32_t n : UniteAbsence.NumerosAvecCle(2, {{A::Eleve, 4, aEleve}})) {
    // One the change deletes is no longer there.
    if (!UniteAbsence.AllerA(n) || aJournal.ASupprimer(UniteAbsence, UniteAbsence.Ident())) continue;
    // These values are read now because the test below moves the table to the previous absence.
    const uint32_t lMotif = UniteAbsence.Valeur32(A::Motif), lIdent = UniteAbsence.Ident();
    const int64_t lDebut = static_cast<int32_t>(UniteAbsence.Valeur32(A::Debut));
    const int32_t lFinSuivante = static_cast<int32_t>(UniteAbsence.Valeur32(A::Fin));
    bool lFusion = false;
    // A reason that has gone cannot be written again: the take-back of a refused
    // step would lose it, so such absences are left apart.
    uint32_t lIdentMotif = 0;
    if (lPrecedente && IdentDeLienResolu(NumeroTable::MotifAbsence, lMotif, lIdentMotif) &&
        UniteAbsence.AllerA(lPrecedente) && UniteAbsence.Valeur32(A::Motif) == lMotif) {
      // The previous absence's end is first carried over the days without school, so a start on
      // the next open place counts as adjoining.
      const int64_t E = ABD::AvancerFin(FinEffectiveAbsence());
      // Starting inside the previous one or right after it; or after the days without school that follow it.
      lFusion = lDebut <= E + 1 || ABD::SuiteApresJoursFermes(E, lDebut);
    }
    if (!lFusion) {
      // The reference moves on only when there is no merge. Three absences in a row thus all end
      // up in the first one.
      lPrecedente = n;
      continue;
    }
    const uint32_t lIdentPrecedente = UniteAbsence.Ident();
    const int32_t lFinPrecedente = static_cast<int32_t>(UniteAbsence.Valeur32(A::Fin));
    // The previous one never ends before its own end (the next one may start inside it).
    const bool lAllonger = lFinPrecedente != -1 && (lFinSuivante == -1 || lFinSuivante > lFinPrecedente);
    // The next one's follow-ups and disciplinary elements are copied onto the
    // previous one; then it goes, its originals with it, before the previous
    // one takes its places: no place is held twice at any step.
    const bool lEtapes = ProceduresAbsences.CopierElementsLies(lIdent, lIdentPrecedente, aJournal) &&
                         SupprimerAbsence(aJournal, lIdent, "ZelAbsenceFusionRefusee") &&
                         UniteAbsence.AllerA(lPrecedente) &&
                         aJournal.Modification(UniteAbsence, CM_MODIFIER_ABSENCE, [&] {
                           return lAllonger ? ABD::ModifierFinEtDemiJournees(lFinSuivante, &DemiJourneesParDefaut)
                                            : ModifierDemiJourneesAbsence(DemiJourneesParDefaut());
                         });
    if (!lEtapes) {
      // The first refused step stops the walk, and the remaining absences are not touched.
      lFait = aJournal.Refus("ZelAbsenceFusionRefusee");
      break;
    }
  }
  UniteAbsence.DepilerPosition();
  return lFait;
}

void FusionnerAbsencesDEleve(uint32_t aEleve) {
  TJournalReprise j;
  if (!FusionnerAbsencesDEleve(aEleve, j) || !j.Terminer()) ABD::DefaireEtSignaler(j);
}

// Keeps the absences on their calendar dates when the day of place 0 has changed.
// DebutPremiereSemaine must already hold the new day, and the argument is the old one. Returns the
// record numbers that could not be moved, so an empty list means that all are done.
std::vector<uint32_t> RecalerAbsencesSurPremiereDate(TDateTime aAncienneDatePlace0) {
  namespace A = DispositionAbsence;
  std::vector<uint32_t> lReste;
  const TDateTime lNouvelle = DebutPremiereSemaine[static_cast<size_t>(SlotBaseCourant())];
  if (UniteAbsence.Nombre() == 0 || lNouvelle == aAncienneDatePlace0) return lReste;
  const int64_t P = ABD::P();
  // Places to take off each absence: a first day moved 7 days later, at 20 places a day, gives
  // 140, and place 200 becomes 60.
  const int64_t lDecalage =
      static_cast<int64_t>(std::trunc((lNouvelle - aAncienneDatePlace0) * static_cast<double>(P)));
  DebuterModificationLocale(true, true);
  UniteAbsence.EmpilerPosition();
  // One record moved: true when done (shifted or deleted).
  auto lRecaler = [&](uint32_t n) {
    // A record that is no longer there needs no move and must not be tried again.
    if (!UniteAbsence.AllerA(n)) return true;
    const int64_t lDebut = static_cast<int32_t>(UniteAbsence.Valeur32(A::Debut)) - lDecalage;
    const int64_t lFin = static_cast<int64_t>(FinEffectiveAbsence()) - lDecalage;
    // An absence that lies wholly before the new first day, or starts beyond 364 days, has no
    // place left in the year and is deleted.
    if ((lDebut < 0 && lFin < 0) || lDebut > 364 * P) {
      return UniteAbsence.Supprimer(CM_SUPPRIMER_ABSENCE);
    }
    std::vector<uint8_t> e = ABD::Copie();
    // One that straddles the new first day loses its earlier part and starts at place 0.
    ABD::Ecrire(e.data(), A::Debut, static_cast<int32_t>(std::max<int64_t>(lDebut, 0)));
    // An open absence keeps its -1. Other ends are held to the last place of 52 weeks, 7279 with
    // 20 places a day.
    if (!AbsenceOuverte()) ABD::Ecrire(e.data(), A::Fin, static_cast<int32_t>(std::min<int64_t>(lFin, 52 * 7 * P - 1)));
    return ModifierAbsence(e.data());
  };
  // Collected before any change, because moving or deleting records while walking the table would
  // disturb the walk.
  std::vector<uint32_t> lNumeros;
  UniteAbsence.PourChaque(
      0,
      [](void* d) {
        static_cast<std::vector<uint32_t>*>(d)->push_back(XiNumeroCourant(UniteAbsence.Handle()));
        return false;
      },
      &lNumeros);
  for (uint32_t n : lNumeros)
    if (!lRecaler(n)) lReste.push_back(n);
  // Retries stop on a pass that moves nothing: a refused move would otherwise loop for ever.
  while (!lReste.empty()) {
    std::vector<uint32_t> lEncore;
    // A record refused on one pass is tried again once the others have moved.
    for (uint32_t n : lReste)
      if (!lRecaler(n)) lEncore.push_back(n);
    const bool lProgres = lEncore.size() < lReste.size();
    lReste.swap(lEncore);
    if (!lProgres) break;
  }
  // The position and the local modification opened above are both closed here, whatever is left
  // unmoved.
  UniteAbsence.DepilerPosition();
  TerminerModificationLocale(nullptr);
  return lReste;
}

// Sets the seven days shown to the week that contains today, held within the school year.
void InitialiserSemaineAbsences() {
  const TDateTime D = std::floor(DebutPremiereSemaine[static_cast<size_t>(SlotBaseCourant())]);
  const TDateTime lDernierJour = std::floor(Parametres().PremiereDate) + 364;
  const TDateTime lAujourdhui = std::floor(Date());
  if (lAujourdhui > lDernierJour) {
    // Past the year's end, the last seven days are shown, whether or not they begin on the first
    // week's weekday.
    FinSemaineAbsences = lDernierJour;
    DebutSemaineAbsences = lDernierJour - 6;
    return;
  }
  // With a first day of 1 September 2025, today being the 17th gives 16 / 7, so 2 whole weeks: the
  // 15th to the 21st. Before the first day, the first week is taken.
  const double n = lAujourdhui < D ? 0 : std::floor((lAujourdhui - D) / 7);
  DebutSemaineAbsences = D + 7 * n;
  FinSemaineAbsences = DebutSemaineAbsences + 6;
}

void DomaineSemaineDuJour(uint64_t& aDomaine) {
  const TDateTime D = std::floor(DebutPremiereSemaine[static_cast<size_t>(SlotBaseCourant())]);
  const TDateTime lAujourdhui = std::floor(Date());
  // Stays at the first week when today comes before the first day.
  unsigned w = 1;
  // Holds the number at 52: 364 days after the first day, the division below would give 53.
  if (lAujourdhui > D + 362)
    w = 52;
  else if (lAujourdhui >= D)
    w = static_cast<unsigned>((lAujourdhui - D) / 7) + 1;
  // The week number is the bit's position, so week 3 gives the value 8 and bit 0 is never set
  // here.
  aDomaine = uint64_t{1} << w;
}

void InitialiserDomaineAbsences() { DomaineSemaineDuJour(DomaineGrille); }
