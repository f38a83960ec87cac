/*
 * Shows the absences or lateness of the grid's pupils as a list, with a side list that also covers
 * exclusions, and carries out what a click on a cell asks for. Rows are read by rank from the
 * sorted event-row table into a TypeLigneAbsRet, turned into text and colours, then drawn. A click
 * reads its row again, checks rights, makes the record current, sends the change and usually
 * refills the row table. Dialogs, labels and sending go through a replaceable set of procedures.
 * The code shares the current positions of the record tables, and the columns depend on
 * GenreSaisieGrille and ElevesGrille, so they must be rebuilt when either changes.
 */
#include "tables/grille/ListeAbsRet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Format.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/Places.h"
#include "tables/discipline/Punitions.h"
#include "tables/discipline/Retards.h"
#include "tables/discipline/Suivis.h"
#include "tables/enseignement/Matieres.h"
#include "tables/grille/EnsemblesAbsences.h"
#include "tables/grille/LignesEvenements.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/Professeurs.h"
#include "tables/references/Discipline.h"
#include "tables/references/Motifs.h"
#include "tables/references/TextesHoraires.h"
#include "tables/viescolaire/Absences.h"
#include "ui/Patience.h"
#include "ui/Ressources.h"
#include "ui/VclCouleurs.h"
#include "ui/VclDialogue.h"
#include "ui/vclliste.h"
#include "users/Droits.h"

// Display size used to pick column widths, row heights and fonts. ParTaille brings it into 1..7,
// and above 3 the absence dates also get a leading word.
int32_t TailleAffichageGrille = 3;
bool GrandesPolicesListes = false;
// SMS type and text of the sending in progress. The "ColPubliSMS" action sets both just before
// EnvoyerSMSLigne reads them, and FinaliserListeAbsRet clears them.
uint32_t SMSTypeGrille = 0;
std::string TexteSMSGrille;

namespace ListeAbsRet_detail {
namespace L = DispositionLigneEvenement;
namespace A = DispositionAbsence;
namespace R = DispositionRetard;

// Background of cells that can no longer be used: letter or SMS already sent, or no SMS recipient.
// The darker grey below is the text colour of a letter type that has no document.
constexpr TColor GrisClair = 0xE1E1E1;
constexpr TColor Gris = 0x949494;

// Holds the one shared set of procedures, built on first use so that it does not depend on the
// order of static initialisation. It does not apply the defaults itself: ProceduresGrilleAbsRet
// does that on its first call.
TypeProceduresGrilleAbsRet& Procedures() {
  static TypeProceduresGrilleAbsRet p;
  return p;
}
// The counting functions work on the current record, so the event is made current for the count
// and the former position is put back afterwards. A missing table or an event that is not found
// gives 0, which the callers read as "nothing sent".
uint32_t CompterSuivis(bool aAbsence, uint32_t aEvenement, bool aSMS) {
  TUniteTable& u = aAbsence ? static_cast<TUniteTable&>(UniteAbsence) : static_cast<TUniteTable&>(UniteRetard);
  if (!u.Existe() || !UniteSuivis.Existe()) return 0;
  u.EmpilerPosition();
  uint32_t n = 0;
  if (u.AllerA(aEvenement))
    n = aAbsence ? (aSMS ? NombreSMSSuivisDAbsence() : NombreCourriersSuivisDAbsence())
                 : (aSMS ? NombreSMSSuivisDeRetard() : NombreCourriersSuivisDeRetard());
  u.DepilerPosition();
  return n;
}
void Defauts(TypeProceduresGrilleAbsRet& p) {
  // Emptying the set first drops handlers installed earlier. Without it, a reset would keep those
  // that are not assigned below.
  p = {};
  p.DroitSaisieAbsences = [] { return ::DroitSaisieAbsences(); };
  p.DroitPublipostageAbsences = [] { return ::DroitPublipostageAbsences(); };
  p.DroitEnvoiSMSAbsences = [] { return ::DroitEnvoiSMSAbsences(); };
  // Letters and SMS already sent are told by the record's follow-ups.
  p.CourrierEnvoye = [](bool aAbsence, uint32_t aEvenement) { return CompterSuivis(aAbsence, aEvenement, false) > 0; };
  p.SMSEnvoye = [](bool aAbsence, uint32_t aEvenement) { return CompterSuivis(aAbsence, aEvenement, true) > 0; };
  p.SuiviSMSEnvoye = [](uint8_t aGenre, uint32_t aEvenement, uint32_t aSMSType) {
    // Kind 0 is an absence and any other value a lateness, which matches the 0 or 1 passed by
    // EnvoyerSMSLigne.
    CreerSuivisSMSDestinataires(aGenre == 0 ? GenreSuivis::Absence : GenreSuivis::Retard, aEvenement, aSMSType);
  };
}
// A procedure that has not been set counts as a refused right, here and in the two functions
// below, instead of making the call throw.
bool DroitSaisie() { return Procedures().DroitSaisieAbsences && Procedures().DroitSaisieAbsences(); }
bool DroitPubli() { return Procedures().DroitPublipostageAbsences && Procedures().DroitPublipostageAbsences(); }
bool DroitSMS() { return Procedures().DroitEnvoiSMSAbsences && Procedures().DroitEnvoiSMSAbsences(); }

// Tables of ten sizes, constant from 7 on.
int32_t ParTaille(std::initializer_list<int32_t> aValeurs) {
  // Sizes outside 1..7 take the nearest end: 0 reads the first value and 9 the seventh. With {16,
  // 17, 18, 19, 20, 20, 20}, size 4 gives 19. The minimum on the next line protects lists shorter
  // than seven values.
  const size_t i = static_cast<size_t>(std::clamp(TailleAffichageGrille, 1, 7) - 1);
  return *(aValeurs.begin() + std::min(i, aValeurs.size() - 1));
}

std::string Cle(const char* aCle) { return TraduireCle(aCle); }

// Places per day, at least 1 because the value is used as a divisor when places are turned into
// hours of the day or week numbers.
int32_t P() { return std::max(Parametres().PlacesParJour, 1); }
// Day of a place, without its time. An open end is stored as -1, so negative places are raised to
// 0 before the unsigned conversion, which would otherwise turn -1 into 4294967295.
TDateTime DatePlace(int32_t aPlace) { return std::floor(DateDePlace(static_cast<uint32_t>(std::max(aPlace, 0)))); }

// A subject's name (empty for none).
std::string NomMatiere(uint32_t aMatiere) {
  std::string t;
  if (aMatiere != 0) LibelleMatiereDe(aMatiere, false, t);
  return t;
}

// The label of the topic of disciplinary matters of a punishment.
std::string LibelleObjetPunition(uint32_t aPunition) {
  if (!UnitePunition.Existe() || !UniteObjetDossier.Existe()) return "";
  std::string t;
  UnitePunition.EmpilerPosition();
  UniteObjetDossier.EmpilerPosition();
  // The order of the tests matters: the topic number is read from the punishment that the first
  // AllerA has just made current. Both positions were pushed because both tables move.
  if (UnitePunition.AllerA(aPunition) && UniteObjetDossier.AllerA(UnitePunition.Valeur32(DispositionPunition::Objet)))
    t = UniteObjetDossier.Texte(DispositionObjetDossier::Libelle, 40);
  UniteObjetDossier.DepilerPosition();
  UnitePunition.DepilerPosition();
  return t;
}

// "%f" of hundredths, "-" when 0.
std::string Centiemes(int32_t aValeur) { return aValeur == 0 ? "-" : Format("%f", {aValeur / 100.0}); }

// The record of the row made current, its table position kept by the caller.
bool AllerAEvenement(const TypeLigneAbsRet& aLigne) {
  return aLigne.EstAbsence ? UniteAbsence.AllerA(aLigne.Evenement) : UniteRetard.AllerA(aLigne.Evenement);
}
// Reads the pupil from the current event record, so AllerAEvenement must have succeeded for the
// same row just before.
uint32_t EleveDeLaLigne(const TypeLigneAbsRet& aLigne) {
  if (aLigne.EstAbsence) return UniteAbsence.Valeur32(A::Eleve);
  return UniteRetard.Valeur32(R::Eleve);
}

// Refills the row table, then tells the list. Ranks may have changed afterwards, so a row number
// or a TypeLigneAbsRet obtained earlier no longer surely matches the table.
void ReconstruireLignes() {
  PatienterPendant(Cle("ZelConstTraitementEnCours"), [] { RemplirTableLignesEvenements(); });
  Procedures().ListeModifiee();
}

// A change of an absence record: right, access mode, teacher test, order.
template <typename F>
bool ChangerAbsence(const TypeLigneAbsRet& aLigne, bool aTestProfesseur, F aOrdre) {
  // Everything that can be refused without touching a record is tested first, before any position
  // is pushed or any dialog opened by aOrdre.
  if (!aLigne.EstAbsence || !SaisieGrillePossible() || !DroitSaisie()) return false;
  UniteAbsence.EmpilerPosition();
  bool lEnvoye = false;
  // The teacher test and aOrdre both work on the current absence, so they may run only once AllerA
  // has reached it. aOrdre returns false when the user gives up or the change is not sent.
  if (UniteAbsence.AllerA(aLigne.Evenement) && (!aTestProfesseur || ProfesseurPeutAgirSurAbsence())) lEnvoye = aOrdre();
  UniteAbsence.DepilerPosition();
  // The rows are refilled after the position is restored, and only for a change that was sent; a
  // cancelled dialog costs no rebuild.
  if (lEnvoye) ReconstruireLignes();
  return lEnvoye;
}
// Lateness counterpart of ChangerAbsence, with the teacher test applied in every case. It refuses
// absence rows, so a wrong pairing of row and action changes nothing.
template <typename F>
bool ChangerRetard(const TypeLigneAbsRet& aLigne, F aOrdre) {
  if (aLigne.EstAbsence || !SaisieGrillePossible() || !DroitSaisie()) return false;
  UniteRetard.EmpilerPosition();
  bool lEnvoye = false;
  if (UniteRetard.AllerA(aLigne.Evenement) && ProfesseurPeutAgirSurRetard()) lEnvoye = aOrdre();
  UniteRetard.DepilerPosition();
  if (lEnvoye) ReconstruireLignes();
  return lEnvoye;
}
// Letters and SMS: the right, a letter or SMS not yet sent, the record reached and the teacher test.
template <typename F>
bool ChangerCourrier(const TypeLigneAbsRet& aLigne, bool aSMS, F aAction) {
  // Access mode 2 refuses changes here as it does in SaisieGrillePossible. That function is not
  // called, because letters and SMS depend on their own rights and not on the right to enter
  // absences.
  if (ModeAcces == 2) return false;
  if (aSMS ? !DroitSMS() : !DroitPubli()) return false;
  // Letters and SMS are followed separately: a letter already sent blocks the letter columns of
  // the row but leaves its SMS columns usable.
  if (aSMS ? Procedures().SMSEnvoye(aLigne.EstAbsence, aLigne.Evenement)
           : Procedures().CourrierEnvoye(aLigne.EstAbsence, aLigne.Evenement))
    return false;
  if (aSMS && !aLigne.SMSPossible) return false;
  TUniteTable& u = aLigne.EstAbsence ? static_cast<TUniteTable&>(UniteAbsence) : static_cast<TUniteTable&>(UniteRetard);
  u.EmpilerPosition();
  bool lFait = false;
  // aAction runs with the event current and the teacher test passed. Unlike ChangerAbsence,
  // nothing is rebuilt here: callers do it when needed, and the due date cell saves its row itself
  // instead.
  if (AllerAEvenement(aLigne) && (aLigne.EstAbsence ? ProfesseurPeutAgirSurAbsence() : ProfesseurPeutAgirSurRetard()))
    lFait = aAction();
  u.DepilerPosition();
  return lFait;
}

// The whole text is a number ("," or "." as decimal separator).
bool LireNombre(std::string aTexte, double& aValeur) {
  std::replace(aTexte.begin(), aTexte.end(), ',', '.');
  // The character test refuses forms that strtod would accept, such as "1e3", "inf", "nan" or
  // leading blanks. An empty text is no number either.
  if (aTexte.empty() || aTexte.find_first_not_of("+-.0123456789") != std::string::npos) return false;
  char* lFin = nullptr;
  aValeur = std::strtod(aTexte.c_str(), &lFin);
  // "1.2.3" passes the character test but strtod stops at the second point, so comparing the end
  // pointer refuses it. A run of digits too long for a double becomes infinite and is refused as
  // well. aValeur may have been written even when the result is false.
  return lFin == aTexte.c_str() + aTexte.size() && std::isfinite(aValeur);
}

void Message(const std::string& aTexte, const std::string& aTitre = "") {
  MessageKal(false, aTexte, aTitre, gmkNormal, bmkFermer);
}

// Sends the SMS of the current row (its record current).
bool EnvoyerSMSLigne(TypeLigneAbsRet& aLigne, uint32_t aEleve) {
  TypeProceduresGrilleAbsRet& p = Procedures();
  bool lEnvoye = false;
  PatienterPendant(Cle("EcnAffGrilleAbsRetEleveEnvoiSMSEnCours"), [&] {
    const int32_t n = p.EnvoyerSMSEleve(aEleve, SMSTypeGrille, TexteSMSGrille);
    // Negative results are failures. Both returns leave before the follow-up is recorded and the
    // type reset, so the SMS can be sent again from the same cell.
    if (n == -1) {
      Message(Cle("EcnAffGrilleAbsRetEleveSMSNonEnvoyes"), Cle("EcnAffGrilleAbsRetEleveErreurEnvoiSMS"));
      return;
    }
    if (n < 0) return;  // the sender recorded the failure; the SMS type stays
    lEnvoye = true;
    // The follow-up is recorded while SMSTypeGrille still tells which type was sent; the type on
    // the record and on the row is reset just after.
    p.SuiviSMSEnvoye(aLigne.EstAbsence ? 0 : 1, aLigne.Evenement, SMSTypeGrille);
    if (aLigne.EstAbsence)
      ModifierSMSTypeAbsence(0);
    else
      ModifierSMSTypeRetard(0);
    aLigne.SMSType = 0;
    // Writes into the row that is current in the row table, so the caller must have positioned
    // that table on this same row before the sending.
    EnregistrerLigneAbsRet(aLigne);
    const std::string t = n == 1 ? "1 " + Cle("EcnAffGrilleAbsRetEleveSMSCorrectementEnvoye")
                                 : std::to_string(n) + " " + Cle("EcnAffGrilleAbsRetEleveSMSCorrectementEnvoyes");
    MessageKal(false, t, "", gmkInformation, bmkFermer);
  });
  return lEnvoye;
}
}  // namespace ListeAbsRet_detail

namespace LAR = ListeAbsRet_detail;

TypeProceduresGrilleAbsRet& ProceduresGrilleAbsRet() {
  // The comma expression applies the defaults once, on the first call. Later calls return the set
  // untouched, so handlers installed by a caller stay in place until
  // ReinitialiserProceduresGrilleAbsRet.
  static bool lInit = (LAR::Defauts(LAR::Procedures()), true);
  (void)lInit;
  return LAR::Procedures();
}
void ReinitialiserProceduresGrilleAbsRet() { LAR::Defauts(LAR::Procedures()); }

bool LireLigneAbsRet(uint32_t aLigne, TypeLigneAbsRet& r) {
  namespace L = DispositionLigneEvenement;
  // Visible rows come first in index 1, so ranks from 1 to their number are the rows of the main
  // list. A higher rank is refused before the table is moved.
  if (aLigne > NombreLignesEvenementsVisibles() || !LireLigneEvenement(aLigne, r)) return false;
  // LireLigneEvenement has left the table on the row, so its flag can be read straight from the
  // handle. A row without the flag is refused, although r has been filled by then.
  return static_cast<const uint8_t*>(TableLignesEvenements())[L::Visible] != 0;
}

// Reads the row of rank aLigne, counted from 1, whether visible or not. On success the table stays
// positioned on it, which EnregistrerLigneAbsRet relies on. On failure r is left as it was.
bool LireLigneEvenement(uint32_t aLigne, TypeLigneAbsRet& r) {
  namespace L = DispositionLigneEvenement;
  void* t = TableLignesEvenements();
  if (!t || aLigne == 0 || !XiPositionner(t, 1, aLigne)) return false;
  const uint8_t* e = static_cast<const uint8_t*>(t);
  r = {};
  r.EstAbsence = e[L::EstAbsence] != 0;
  r.Recevable = e[L::Recevable] != 0;
  r.Exterieur = e[L::Exterieur] != 0;
  r.Sante = e[L::Sante] != 0;
  r.Reglee = e[L::Reglee] != 0;
  r.SMSPossible = e[L::SMSPossible] != 0;
  r.Evenement = LireChamp32(e + L::Evenement);
  r.PositionEleve = LireChamp32(e + L::PositionEleve);
  r.Motif = LireChamp32(e + L::Motif);
  r.Matiere = LireChamp32(e + L::Matiere);
  r.LettreType = LireChamp32(e + L::LettreType);
  r.SMSType = LireChamp32(e + L::SMSType);
  r.PlaceDebut = static_cast<int32_t>(LireChamp32(e + L::PlaceDebut));
  // The cast back to signed makes an open absence read -1 again, the value tested wherever the end
  // is shown.
  r.PlaceFin = static_cast<int32_t>(LireChamp32(e + L::PlaceFin));
  r.CoursManques = static_cast<int32_t>(LireChamp32(e + L::CoursManques));
  r.DemiJourneesEntieres = static_cast<int32_t>(LireChamp32(e + L::DemiJourneesEntieres));
  r.DemiJourneesProportionnelles = static_cast<int32_t>(LireChamp32(e + L::DemiJourneesProportionnelles));
  r.DemiJourneesBulletin = static_cast<int32_t>(LireChamp32(e + L::DemiJourneesBulletin));
  std::memcpy(&r.Echeance, e + L::Echeance, 8);
  return true;
}

// Writes back just the four fields copied below; changes to other members of r are lost. The
// target is the table's current row, whatever r holds, so position the table with
// LireLigneEvenement or XiPositionner first or another row is overwritten.
void EnregistrerLigneAbsRet(const TypeLigneAbsRet& r) {
  namespace L = DispositionLigneEvenement;
  void* t = TableLignesEvenements();
  if (!t) return;
  uint8_t* e = static_cast<uint8_t*>(t);
  std::memcpy(e + L::LettreType, &r.LettreType, 4);
  std::memcpy(e + L::SMSType, &r.SMSType, 4);
  std::memcpy(e + L::Echeance, &r.Echeance, 8);
  std::memcpy(e + L::DemiJourneesBulletin, &r.DemiJourneesBulletin, 4);
  XiModifier(t);
}

// Tells whether the connected user may act on the current absence; without a connected teacher the
// answer is yes. A teacher needs an absence begun by today, ending no earlier than the last
// working day before today, of a pupil he teaches on its first day. If that working day is Friday,
// an absence that ended on Thursday is refused.
bool ProfesseurPeutAgirSurAbsence() {
  if (ProfesseurConnecte == 0) return true;
  if (!UniteAbsence.Existe()) return false;
  const TDateTime lAujourdhui = std::floor(Now());
  const int32_t lDebut = static_cast<int32_t>(UniteAbsence.Valeur32(DispositionAbsence::Debut));
  const TDateTime lDateDebut = LAR::DatePlace(lDebut);
  if (lDateDebut > lAujourdhui) return false;
  // The effective end is used because the stored end of an open absence is -1. A negative
  // effective end leaves no date to compare, so it refuses.
  const int32_t lFin = FinEffectiveAbsence();
  if (lFin < 0 || LAR::DatePlace(lFin) < DernierJourOuvreAvant(lAujourdhui)) return false;
  return ProfesseurEnseigneAEleveLe(UniteAbsence.Valeur32(DispositionAbsence::Eleve), lDateDebut);
}

// Same idea for the current lateness, but it has a single day: that day must be today or the last
// working day before it. Older and future ones are both refused.
bool ProfesseurPeutAgirSurRetard() {
  if (ProfesseurConnecte == 0) return true;
  if (!UniteRetard.Existe()) return false;
  const TDateTime lAujourdhui = std::floor(Now());
  const TDateTime d = LAR::DatePlace(static_cast<int32_t>(UniteRetard.Valeur32(DispositionRetard::Place)));
  if (d != lAujourdhui && d != DernierJourOuvreAvant(lAujourdhui)) return false;
  return ProfesseurEnseigneAEleveLe(UniteRetard.Valeur32(DispositionRetard::Eleve), d);
}

// A teacher depends on the profile, any other user on the entry right. ChangerAbsence and
// ChangerRetard test the right as well, so a teacher's change needs both.
bool SaisieGrillePossible() {
  if (ModeAcces == 2) return false;
  if (ProfesseurConnecte == 0) return LAR::DroitSaisie();
  return ProceduresGrilleAbsRet().ProfilAutoriseSaisieAbsences();
}

// Gives the column names from left to right. The names choose width, text, action and hint, while
// TitreColonneListeAbsRet finds captions by position, so a change of order here must be made there
// too. The kinds other than 0 and 1 have no columns.
std::vector<std::string> NomsColonnesListeAbsRet(uint8_t aGenre, size_t aNombreEleves) {
  // Called for its effect: the defaults must be installed before the rights are asked, as an unset
  // right would hide the letter and SMS columns.
  ProceduresGrilleAbsRet();
  // The SMS right alone also brings the letter columns. Captions go by position, with SMS after
  // the three letter columns, so SMS columns placed without them would appear under letter
  // captions.
  const bool lPubli = LAR::DroitPubli() || LAR::DroitSMS(), lSMS = LAR::DroitSMS();
  std::vector<std::string> l;
  if (aGenre == 0) {
    if (aNombreEleves >= 2) l.push_back("1");
    for (const char* n : {"2", "3", "4", "5", "7", "8", "9", "10", "11", "12", "6"}) l.push_back(n);
    if (lPubli) l.insert(l.end(), {"13", "14", "ColPubli"});
  } else if (aGenre == 1) {
    for (const char* n : {"1", "2", "3", "4", "5", "6"}) l.push_back(n);
    if (lPubli) l.insert(l.end(), {"7", "8", "ColPubli"});
  } else {
    return l;
  }
  if (lSMS) l.insert(l.end(), {"16", "ColPubliSMS"});
  return l;
}

int32_t LargeurColonneListeAbsRet(uint8_t aGenre, size_t aNombreEleves, const std::string& n) {
  using LAR::ParTaille;
  // With several pupils a name column is added, and the date and reason columns give up some width
  // for it.
  const bool lPlusieurs = aNombreEleves >= 2;
  if (n == "ColPubli" || n == "ColPubliSMS") return ParTaille({30, 30, 30, 30, 40, 50, 60});
  if (n == "16") return ParTaille({85, 85, 85, 85, 95, 105, 120});
  // The same name means different things by kind: "7" is the letter type for lateness but the
  // whole half-days for absences. The kind must therefore be looked at before the name.
  const bool lLettre = aGenre == 0 ? n == "13" : n == "7";
  const bool lEcheance = aGenre == 0 ? n == "14" : n == "8";
  if (lLettre) return ParTaille({70, 90, 100, 100, 110, 120, 140});
  if (lEcheance) return ParTaille({70, 70, 70, 70, 80, 90, 100});
  if (aGenre == 0) {
    if (n == "1") return ParTaille({70, 70, 70, 70, 80, 90, 90});
    if (n == "2")
      return lPlusieurs ? ParTaille({90, 90, 90, 100, 120, 150, 200}) : ParTaille({120, 120, 120, 150, 190, 220, 250});
    // At size 3 the reason column is 100 wide for one pupil and 90 for several.
    if (n == "3") return ParTaille({90, 90, 100, 150, 190, 220, 250}) - (lPlusieurs ? 10 : 0);
    if (n == "4") return ParTaille({30, 38, 42, 53, 61, 71, 80});
    if (n == "5" || n == "6") return ParTaille({22, 22, 26, 28, 30, 32, 34});
    return ParTaille({25, 25, 33, 40, 50, 60, 70});
  }
  if (n == "1") return ParTaille({110, 110, 110, 120, 130, 140, 140});
  if (n == "2") return ParTaille({100, 100, 100, 120, 130, 140, 140});
  if (n == "3") return ParTaille({40, 40, 40, 50, 60, 60, 60});
  if (n == "4") return ParTaille({90, 90, 90, 100, 120, 150, 200});
  if (n == "5") return ParTaille({70, 70, 120, 160, 200, 240, 300});
  return ParTaille({30, 30, 40, 40, 50, 60, 70});
}

std::string LegendeSemaineListeAbsRet() {
  const TypeDomaine d = DomaineDeLaGrille();
  if (d.Vide()) return "";
  const TDateTime p0 = std::floor(DateDePlace(0));
  // Weeks are numbered from 1 and p0 is the first day of week 1. For weeks 2 to 4 the caption runs
  // from p0 + 7 to p0 + 27, the last day of week 4. Weeks missing between the two are not shown.
  const TDateTime lDebut = p0 + (TMethodesDomaine::PremiereSemaine(d) - 1) * 7.0;
  const TDateTime lFin = p0 + (TMethodesDomaine::DerniereSemaine(d) - 1) * 7.0 + 6;
  return "Semaine du " + FormatDateTime("dd/mm/yyyy", lDebut) + " au " + FormatDateTime("dd/mm/yyyy", lFin);
}

// Describes one header cell: Bas is the caption key of the lower row, Haut the key of the group
// above, and HautDe to HautA the columns that group spans. Each column of a group must return the
// same span, because each draws the whole group caption. An unknown position gives an empty title.
TypeTitreListeAbsRet TitreColonneListeAbsRet(uint8_t aGenre, size_t aNombreEleves, int32_t aPosition) {
  TypeTitreListeAbsRet t;
  if (aGenre == 1) {
    static const char* const lBas[] = {"EcnAffGrilleAbsRetEleveNom",
                                       "EcnAffGrilleAbsRetEleveDebutRetard",
                                       "EcnAffGrilleAbsRetEleveDuree",
                                       "EcnAffGrilleAbsRetEleveMatiere",
                                       "EcnAffGrilleAbsRetEleveMotif",
                                       "EcnAffGrilleAbsRetEleveRA",
                                       "EcnAffGrilleAbsenceEleveLettreType",
                                       "EcnAffGrilleAbsenceEleveEcheance",
                                       "ENVELOPPE",
                                       "EcnAffGrilleAbsRetEleveSMSType",
                                       "ENVOISMS"};
    if (aPosition < 0 || aPosition > 10) return t;
    t.Bas = lBas[aPosition];
    t.Relief = true;
    if (aPosition <= 1) t.Haut = "#Semaine", t.HautDe = 0, t.HautA = 1;
    if (aPosition >= 6 && aPosition <= 8)
      t.Haut = "EcnAffGrilleAbsenceEleveCourrierAEnvoyer", t.HautDe = 6, t.HautA = 8;
    if (aPosition >= 9) t.Haut = "EcnAffGrilleAbsRetEleveSMSAEnvoyer", t.HautDe = 9, t.HautA = 10;
    return t;
  }
  if (aGenre != 0) return t;
  // One extra column for the name when there are several pupils. The rest of the function works on
  // p, the position without that column, and adds d back to the spans.
  const int32_t d = aNombreEleves >= 2 ? 1 : 0;
  if (d == 1 && aPosition == 0) {
    t.Bas = "EcnAffGrilleAbsenceEleveNom";
    t.Haut = "#Semaine", t.HautDe = 0, t.HautA = 2;
    return t;
  }
  const int32_t p = aPosition - d;
  static const char* const lBas[] = {"EcnAffGrilleAbsenceEleveDate",
                                     "EcnAffGrilleAbsenceEleveMotif",
                                     "EcnAffGrilleAbsenceEleveHeuresCours",
                                     "EcnAffGrilleAbsRetEleveOuv",
                                     "EcnAffGrilleAbsenceEleveDemiJourBrut",
                                     "EcnAffGrilleAbsenceEleveDemiJourCal",
                                     "EcnAffGrilleAbsenceEleveJourBul",
                                     "EcnAffGrilleAbsenceEleveRecevable",
                                     "EcnAffGrilleAbsenceEleveHorsEtablissement",
                                     "EcnAffGrilleAbsenceEleveSante",
                                     "EcnAffGrilleAbsRetEleveRA",
                                     "EcnAffGrilleAbsenceEleveLettreType",
                                     "EcnAffGrilleAbsenceEleveEcheance",
                                     "ENVELOPPE",
                                     "EcnAffGrilleAbsRetEleveSMSType",
                                     "ENVOISMS"};
  if (p < 0 || p > 15) return t;
  t.Bas = lBas[p];
  // These three captions have no group above them, and the embossed style makes the drawing code
  // spread them over both header rows.
  t.Relief = p == 2 || p == 3 || p == 10;
  if (p <= 1) t.Haut = "#Semaine", t.HautDe = d, t.HautA = 1 + 2 * d;
  // The half-day group covers p 4 to 6: columns 4 to 6 for one pupil, 5 to 7 when the name column
  // shifts them.
  if (p >= 4 && p <= 6) t.Haut = "EcnAffGrilleAbsenceEleveNDemiJournee", t.HautDe = 4 + d, t.HautA = 6 + d;
  if (p >= 7 && p <= 9) t.Haut = "EcnAffGrilleAbsenceEleveStatuts", t.HautDe = 7 + d, t.HautA = 9 + d;
  if (p >= 11 && p <= 13) t.Haut = "EcnAffGrilleAbsenceEleveCourrierAEnvoyer", t.HautDe = 11 + d, t.HautA = 13 + d;
  if (p >= 14) t.Haut = "EcnAffGrilleAbsRetEleveSMSAEnvoyer", t.HautDe = 14 + d, t.HautA = 15 + d;
  // With a name column the week caption covers name, date and reason, columns 0 to 2. This
  // replaces the span set above and agrees with what position 0 returned, so the three cells draw
  // one and the same caption.
  if (d == 1 && p <= 1) t.HautDe = 0, t.HautA = 2;
  return t;
}

std::string TexteDateAbsence(const TypeLigneAbsRet& aLigne, size_t aNombreEleves) {
  using LAR::Cle;
  // The text functions below read the current absence, so the table is moved to it here and left
  // there; a caller that needs its position must push it first.
  if (!aLigne.EstAbsence || !UniteAbsence.AllerA(aLigne.Evenement)) return "";
  const bool lGrand = TailleAffichageGrille > 3;
  const std::string s = TexteDateDebutAbsence(), e = TexteDateFinAbsence();
  const bool lOuverte = aLigne.PlaceFin == -1;
  // For several pupils the hours are dropped, as the column is narrower. An open absence gets the
  // "open" wording in place of its end date.
  if (aNombreEleves >= 2) {
    std::string t = (lGrand ? Cle("EcnAffGrilleAbsRetEleveDu") + " " : "") + s;
    return t + " " + (lOuverte ? Cle("EcnAffGrilleAbsRetEleveOuverte") : Cle("EcnAffGrilleAbsRetEleveAu") + " " + e);
  }
  const std::string hs = TexteHeureDebutAbsence(), he = TexteHeureFinAbsence();
  // An absence over several days gives each date with its hour, without the end part while it is
  // open. Within a single day the date is written once, followed by the two hours.
  if (s != e) {
    std::string t =
        (lGrand ? Cle("EcnAffGrilleAbsRetEleveDu") + " " : "") + s + " " + Cle("EcnAffGrilleAbsRetEleveA") + " " + hs;
    if (!lOuverte)
      t += " " + Cle("EcnAffGrilleAbsRetEleveAu") + " " + e + " " + Cle("EcnAffGrilleAbsRetEleveA") + " " + he;
    return t;
  }
  return (lGrand ? Cle("EcnAffGrilleAbsRetEleveLe") + " " : "") + s + " " + Cle("EcnAffGrilleAbsRetEleveDe") + " " +
         hs + " " + Cle("EcnAffGrilleAbsRetEleveA") + " " + he;
}

// Short form for the side list, built from the row alone without moving the absence table. A
// closed absence adds its proportional half-days in brackets; an open one has just its start.
std::string TexteLongDateAbsence(const TypeLigneAbsRet& aLigne) {
  const std::string lDebut = FormatDateTime("dd/mm", LAR::DatePlace(aLigne.PlaceDebut));
  if (aLigne.PlaceFin == -1) return LAR::Cle("EcnAffGrilleAbsRetEleveDepuisLe") + " " + lDebut;
  return lDebut + " " + LAR::Cle("EcnAffGrilleAbsRetEleveAu") + " " +
         FormatDateTime("dd/mm", LAR::DatePlace(aLigne.PlaceFin)) + " (" +
         LAR::Centiemes(aLigne.DemiJourneesProportionnelles) + ")";
}

std::string LibelleDateRetard(int32_t aPlace) {
  aPlace = std::max(aPlace, 0);
  // The remainder by the places per day is the place within the day: with 20 places a day, place
  // 43 gives 3. Negative places were raised to 0 before this, since their remainder would be
  // negative.
  return FormatDateTime("dddd dd/mm", LAR::DatePlace(aPlace)) + "-" + LibelleHeure(aPlace % LAR::P());
}

// Tells whether the report's half-days agree with the computed ones; the list shows a disagreement
// in red. The option chooses the reference: proportional hundredths, or whole half-days brought to
// hundredths, so 3 whole ones agree with 300. The product is made in 64 bits so that it cannot
// overflow.
bool DemiJourneesBulletinConcordent(const TypeLigneAbsRet& l) {
  if (Parametres().OptionsAbsencesBase[0] == 0) return l.DemiJourneesBulletin == l.DemiJourneesProportionnelles;
  return static_cast<int64_t>(l.DemiJourneesEntieres) * 100 == l.DemiJourneesBulletin;
}

// Gives text and colours of a cell without drawing it. "ENVOICOURRIER", "ENVOISMS" and "IMAGE1"
// are not meant to be read: DessinerDonnee replaces them by a picture. Letter and SMS columns are
// settled first; the other names are then read by kind of row.
TypeTexteCellule TexteCelluleListeAbsRet(const std::string& c, const TypeLigneAbsRet& l, bool aSelectionnee) {
  using LAR::Cle;
  TypeProceduresGrilleAbsRet& p = ProceduresGrilleAbsRet();
  TypeTexteCellule t;
  const auto OuiNon = [&](bool b) { t.Texte = Cle(b ? "EcnAffGrilleAbsenceEleveOui" : "EcnAffGrilleAbsenceEleveNon"); };
  const bool lLettre = l.EstAbsence ? c == "13" : c == "7";
  const bool lEcheance = l.EstAbsence ? c == "14" : c == "8";
  if (lLettre || lEcheance || c == "ColPubli") {
    // Once the letter is sent, its type, due date and send cells all go blank, whatever the row
    // still holds.
    if (p.CourrierEnvoye(l.EstAbsence, l.Evenement)) {
      t.Vide = true;
      t.Fond = aSelectionnee ? t.Fond : LAR::GrisClair;
      return t;
    }
    if (lLettre && l.LettreType != 0) {
      t.Texte = p.LibelleLettreType(l.LettreType);
      if (!p.LettreTypeAvecDocument(l.LettreType)) t.Couleur = LAR::Gris;
    } else if (lEcheance) {
      // A due date of 1 is a marker for "immediate" and 0 means none; other values are real dates.
      // The due date action respects this by proposing a stored value only from 2 on.
      if (l.Echeance == 1) {
        t.Texte = Cle("ZelConstImmediate");
        t.Couleur = clRed;
      } else if (l.Echeance != 0) {
        t.Texte = FormatDateTime("dd/mm/yy", l.Echeance);
      }
    } else if (c == "ColPubli" && l.LettreType != 0) {
      t.Texte = "ENVOICOURRIER";
    }
    return t;
  }
  if (c == "16" || c == "ColPubliSMS") {
    // Tested before the "already sent" case. Both SMS columns return the same text here, because
    // DessinerDonnee spreads it over the two cells.
    if (!l.SMSPossible) {
      t.Texte = Cle("EcnAffGrilleAbsRetEleveAucunDestinataire");
      if (!aSelectionnee) t.Fond = LAR::GrisClair;
      return t;
    }
    if (p.SMSEnvoye(l.EstAbsence, l.Evenement)) {
      t.Vide = true;
      if (!aSelectionnee) t.Fond = LAR::GrisClair;
      return t;
    }
    t.Texte = c == "16" ? (l.SMSType ? p.LibelleSMSType(l.SMSType) : "") : "ENVOISMS";
    return t;
  }
  if (l.EstAbsence) {
    if (c == "2") {
      t.Texte = TexteDateAbsence(l, ElevesGrille.size());
    } else if (c == "3") {
      // The reason's colour is returned as the background, but the drawing code uses it for the
      // swatch alone. The reason table is left on this record.
      if (l.Motif && UniteMotifAbsence.AllerA(l.Motif)) {
        t.Texte = UniteMotifAbsence.Texte(DispositionMotifAbsence::Code, 2);
        t.Fond = static_cast<TColor>(UniteMotifAbsence.Valeur32(DispositionMotifAbsence::Couleur));
      }
    } else if (c == "4") {
      if (l.CoursManques == 0) {
        t.Texte = "-";
      } else {
        TexteHeureDePlace(static_cast<uint32_t>(2 * l.CoursManques), t.Texte);
      }
    } else if (c == "5") {
      if (l.PlaceFin == -1) {
        t.Texte = Cle("EcnAffGrilleAbsRetEleveO");
        t.Couleur = clRed;
        t.Gras = true;
      }
    } else if (c == "7") {
      t.Texte = l.DemiJourneesEntieres == 0 ? "-" : std::to_string(l.DemiJourneesEntieres);
    } else if (c == "8") {
      t.Texte = LAR::Centiemes(l.DemiJourneesProportionnelles);
    } else if (c == "9") {
      t.Texte = LAR::Centiemes(l.DemiJourneesBulletin);
      // Red for a disagreement wins over the selection's white, so it stays visible on a selected
      // row.
      t.Couleur = !DemiJourneesBulletinConcordent(l) ? clRed : aSelectionnee ? clWhite : clBlack;
    } else if (c == "10") {
      OuiNon(l.Recevable);
    } else if (c == "11") {
      OuiNon(l.Exterieur);
    } else if (c == "12") {
      OuiNon(l.Sante);
    } else if (c == "6") {
      t.Texte = l.Reglee ? "IMAGE1" : "";
    }
    return t;
  }
  // Lateness.
  if (c == "2") {
    t.Texte = LibelleDateRetard(l.PlaceDebut);
  } else if (c == "3") {
    // The duration is not among the row's fields, so it is read from the lateness record, which
    // becomes current.
    if (UniteRetard.AllerA(l.Evenement))
      t.Texte = std::to_string(static_cast<int32_t>(UniteRetard.Valeur32(DispositionRetard::Duree)));
  } else if (c == "4") {
    t.Texte = LAR::NomMatiere(l.Matiere);
    t.Gras = true;
  } else if (c == "5") {
    TColor lCouleur = clWhite;
    if (l.Motif && p.MotifRetard(l.Motif, lCouleur, t.Texte)) t.Fond = lCouleur;
  } else if (c == "6") {
    t.Texte = l.Reglee ? "IMAGE1" : "";
  }
  return t;
}

// Runs the action of a cell and returns true when a change was sent or a letter or SMS started;
// cancelled, refused and unknown cases give false. aLigne is a rank from 1 among the visible rows.
bool ActionCelluleListeAbsRet(const std::string& c, uint32_t aLigne, const TRect& aCellule) {
  using LAR::Cle;
  TypeProceduresGrilleAbsRet& p = ProceduresGrilleAbsRet();
  TypeLigneAbsRet l;
  // The row is read again at the time of the click, so the action follows the table's present
  // state; a rank that is no longer visible does nothing.
  if (!LireLigneAbsRet(aLigne, l)) return false;
  if (l.EstAbsence) {
    // The four yes/no cells send the opposite of the value in the row just read.
    if (c == "10") return LAR::ChangerAbsence(l, true, [&] { return ModifierRecevabiliteAbsence(!l.Recevable); });
    if (c == "11") return LAR::ChangerAbsence(l, true, [&] { return ModifierHorsEtablissementAbsence(!l.Exterieur); });
    if (c == "12") return LAR::ChangerAbsence(l, true, [&] { return ModifierCauseSanteAbsence(!l.Sante); });
    if (c == "6") return LAR::ChangerAbsence(l, true, [&] { return ModifierReglementAbsence(!l.Reglee); });
    if (c == "3") {
      const bool ok = LAR::ChangerAbsence(l, true, [&] {
        uint32_t m = 0;
        if (!p.ChoisirDansListe(0, aCellule, m)) return false;
        const bool lEnvoye = ModifierMotifAbsenceAbsence(m, true);
        // The absence sets are rebuilt before the rows are refilled by ChangerAbsence, and
        // GrilleModifiee comes last, when both are up to date.
        ReconstruireEnsemblesAbsences();
        return lEnvoye;
      });
      if (ok) p.GrilleModifiee();
      return ok;
    }
    if (c == "9")
      return LAR::ChangerAbsence(l, true, [&] {
        std::string lTexte = LAR::Centiemes(l.DemiJourneesBulletin), lSaisie;
        // The list shows 0 as "-", which LireNombre would refuse, so the field opens on a number
        // instead.
        if (lTexte == "-") lTexte = "0,00";
        // The grade field keeps itself open until its value is in 0..99,00.
        double v = 0;
        if (!p.SaisirDemiJournees(lTexte, aCellule, lSaisie) || !LAR::LireNombre(lSaisie, v) || v < 0 || v > 99)
          return false;
        // Hundredths are cut, not rounded. The small addition makes up for binary fractions: 0.29
        // * 100 gives 28.999..., which would be cut to 28 without it and gives 29 with it. A third
        // decimal is dropped, so 1.239 becomes 123.
        return ModifierDemiJourneesAbsence(static_cast<int32_t>(std::trunc(v * 100 + 1e-6)));
      });
    if (c == "5") {
      const bool ok = LAR::ChangerAbsence(l, true, [&] {
        const uint32_t lAbsence = l.Evenement;
        // The search for the pupil's latest absence may move the absence table, while the open or
        // close order below must apply to the clicked absence; hence the push and pop around it.
        UniteAbsence.EmpilerPosition();
        const uint32_t lDerniere = DerniereAbsenceDEleve();
        UniteAbsence.DepilerPosition();
        if (lDerniere != lAbsence) {
          LAR::Message(Cle("EcnAffGrilleAbsRetEleveImpossibleOuvrirAbsence"));
          return false;
        }
        // A teacher does not open or close absences. The test comes after the one on the latest
        // absence, so the message about an older absence is shown to a teacher too.
        if (ProfesseurConnecte != 0) return false;
        // The cell works as a switch: an open absence is closed at its effective end, a closed one
        // is opened.
        return AbsenceOuverte() ? FermerAbsence(FinEffectiveAbsence(), true) : OuvrirAbsence(true);
      });
      if (ok) p.GrilleModifiee();
      return ok;
    }
  } else {
    if (c == "6") return LAR::ChangerRetard(l, [&] { return ModifierReglementRetard(!l.Reglee); });
    if (c == "5") {
      const bool ok = LAR::ChangerRetard(l, [&] {
        uint32_t m = 0;
        // Cancelling the choice stops before the order, so the reason is not overwritten by 0.
        return p.ChoisirDansListe(1, aCellule, m) && ModifierMotifRetardRetard(m);
      });
      if (ok) p.GrilleModifiee();
      return ok;
    }
    if (c == "3")
      return LAR::ChangerRetard(l, [&] {
        std::string lSaisie;
        bool lQuitte = false;
        const std::string lTexte = std::to_string(static_cast<int32_t>(UniteRetard.Valeur32(DispositionRetard::Duree)));
        // Leaving the cell sends nothing; empty or not above 0 sends 0.
        if (!p.SaisirDuree(lTexte, aCellule, lSaisie, lQuitte) || lQuitte) return false;
        double v = 0;
        // Handled before LireNombre, which refuses an empty text and would leave the old duration
        // in place.
        if (lSaisie.empty()) return ModifierDureeRetard(0);
        if (!LAR::LireNombre(lSaisie, v)) return false;
        if (v <= 0) return ModifierDureeRetard(0);
        // The decimals are cut and the duration is limited to 999: "12,9" sends 12 and "5000"
        // sends 999. The limit is applied while the value is still a double, so a huge entry
        // cannot overflow the conversion.
        return ModifierDureeRetard(static_cast<int32_t>(std::min(std::trunc(v), 999.0)));
      });
  }
  // Letters and SMS.
  const bool lLettre = l.EstAbsence ? c == "13" : c == "7";
  const bool lEcheance = l.EstAbsence ? c == "14" : c == "8";
  if (lLettre) {
    const bool ok = LAR::ChangerCourrier(l, false, [&] {
      uint32_t t = 0;
      // Absences and lateness have separate lists of letter types, told apart by the list number;
      // the SMS types further down share one list.
      if (!p.ChoisirDansListe(l.EstAbsence ? 3 : 5, aCellule, t)) return false;
      return l.EstAbsence ? ModifierLettreTypeAbsence(t) : ModifierLettreTypeRetard(t);
    });
    if (ok) LAR::ReconstruireLignes();
    return ok;
  }
  if (lEcheance)
    return LAR::ChangerCourrier(l, false, [&] {
      const TDateTime lAujourdhui = std::floor(Now());
      // A stored date is proposed unless it is already past, in which case today is. The markers 0
      // and 1 are no dates and also lead to today.
      const TDateTime lProposee = l.Echeance >= 2 ? std::max(l.Echeance, lAujourdhui) : lAujourdhui;
      TDateTime r = 0;
      if (!p.ChoisirEcheance(lProposee, lAujourdhui, r)) return false;
      l.Echeance = r;
      // The row table is positioned again after the dialog, since the save goes to its current
      // row. If the row cannot be reached, no order is sent, so row and record do not part.
      if (!XiPositionner(TableLignesEvenements(), 1, aLigne)) return false;
      EnregistrerLigneAbsRet(l);
      return l.EstAbsence ? ModifierDateEcheanceAbsence(r) : ModifierDateEcheanceRetard(r);
    });
  if (c == "ColPubli") {
    const bool ok = LAR::ChangerCourrier(l, false, [&] {
      if (l.LettreType == 0) return false;
      // A letter type without a document cannot be printed; the user is told and the row is left
      // unchanged.
      if (!p.LettreTypeAvecDocument(l.LettreType)) {
        LAR::Message(Cle(l.EstAbsence ? "EcnLancementPublipostagePbFichierLettreAbsence"
                                      : "EcnLancementPublipostagePbFichierLettreRetard"));
        return false;
      }
      p.LancerPublipostage(
          l.EstAbsence, LAR::EleveDeLaLigne(l),
          Cle(l.EstAbsence ? "EcnAffGrilleAbsRetEleveTitrePubliAbsence" : "EcnAffGrilleAbsRetEleveTitrePubliRetard"));
      return true;
    });
    // The mailing may have marked the event as sent, so the rows are refilled to show it.
    if (ok) LAR::ReconstruireLignes();
    return ok;
  }
  if (c == "16") {
    const bool ok = LAR::ChangerCourrier(l, true, [&] {
      uint32_t t = 0;
      if (!p.ChoisirDansListe(6, aCellule, t)) return false;
      return l.EstAbsence ? ModifierSMSTypeAbsence(t) : ModifierSMSTypeRetard(t);
    });
    if (ok) LAR::ReconstruireLignes();
    return ok;
  }
  if (c == "ColPubliSMS") {
    // Repeats the refusals of ChangerCourrier, because this action does not go through it: it also
    // needs the pupil table, and tells the user about a missing recipient or school number before
    // the teacher test.
    if (ModeAcces == 2 || !LAR::DroitSMS() || !l.SMSPossible || p.SMSEnvoye(l.EstAbsence, l.Evenement)) return false;
    TUniteTable& u = l.EstAbsence ? static_cast<TUniteTable&>(UniteAbsence) : static_cast<TUniteTable&>(UniteRetard);
    u.EmpilerPosition();
    UniteEleve.EmpilerPosition();
    bool lEnvoye = false;
    // A lambda called on the spot: its early returns leave the steps but still reach the two pops
    // below, which must match the pushes above.
    [&] {
      if (!LAR::AllerAEvenement(l)) return;
      const uint32_t lEleve = LAR::EleveDeLaLigne(l);
      // The test on the responsible persons works on the current pupil, so AllerA has to come
      // first in the condition.
      if (!UniteEleve.AllerA(lEleve) || AucunResponsableSMSEleve()) {
        LAR::Message(Cle("EcnAffGrilleAbsRetEleveAucunResponsableAvecSMS"));
        return;
      }
      if (p.NumeroEtablissement().empty()) {
        LAR::Message(Cle("EcnAffGrilleAbsRetEleveNoEtablissementManquant"));
        return;
      }
      // The event is made current again before the teacher test, which reads it, in case the calls
      // above moved the table.
      if (!LAR::AllerAEvenement(l) || !(l.EstAbsence ? ProfesseurPeutAgirSurAbsence() : ProfesseurPeutAgirSurRetard()))
        return;
      uint32_t lType = l.SMSType;
      std::string lTexte;
      // Goes in with the row's SMS type; the type and text it leaves in the two variables are the
      // ones stored and sent. Giving up here changes nothing.
      if (!p.PreparerTexteSMS(lEleve, lType, lTexte)) return;
      SMSTypeGrille = lType;
      TexteSMSGrille = lTexte;
      if (l.EstAbsence)
        ModifierSMSTypeAbsence(lType);
      else
        ModifierSMSTypeRetard(lType);
      l.SMSType = lType;
      // Saves the chosen type and leaves the row table on this row, which EnvoyerSMSLigne needs
      // when it resets the type after a successful sending.
      if (XiPositionner(TableLignesEvenements(), 1, aLigne)) EnregistrerLigneAbsRet(l);
      // Event and pupil are made current once more, because the order and the row save may have
      // moved them and the sending works on both.
      LAR::AllerAEvenement(l);
      UniteEleve.AllerA(lEleve);
      lEnvoye = LAR::EnvoyerSMSLigne(l, lEleve);
    }();
    UniteEleve.DepilerPosition();
    u.DepilerPosition();
    // No refill is needed: EnvoyerSMSLigne has already updated the row, so the list only has to be
    // told.
    if (lEnvoye) p.ListeModifiee();
    return lEnvoye;
  }
  return false;
}

void FinaliserListeAbsRet() {
  SMSTypeGrille = 0;
  TexteSMSGrille.clear();
}

namespace ListeAbsRet_detail {
// Caption of a header key; "#Semaine" is the week caption.
std::string Legende(const std::string& aCle) {
  return aCle == "#Semaine" ? LegendeSemaineListeAbsRet() : Cle(aCle.c_str());
}

// An embossed caption stands over both header rows.
bool SurDeuxLignes(uint8_t aGenre, const TypeTitreListeAbsRet& t) { return t.Relief && t.Haut.empty(); }

// Draws one header cell in one of three ways: an embossed caption over both rows, a group caption
// on row 0, or a picture or wrapped caption on row 1. Captions over several cells are drawn whole
// from each cell, so that repainting one of them alone still gives the right result.
void DessinerTitre(TKalCustomList* aListe, int aCol, int aRow, TRect& r, uint8_t aGenre, size_t aEleves) {
  TCanvas& c = aListe->Canvas();
  const TypeTitreListeAbsRet t = TitreColonneListeAbsRet(aGenre, aEleves, aCol);
  c.Font.Style = fsBold;
  c.Brush.Color = clBtnFace;
  if (SurDeuxLignes(aGenre, t) && t.Bas != "ENVELOPPE" && t.Bas != "ENVOISMS") {
    // Each row's cell draws the whole caption over both rows at the same place.
    TRect lDeux = aListe->RectangleCellule(aCol, 0);
    lDeux.Bottom = aListe->RectangleCellule(aCol, 1).Bottom;
    TRect lCellule = r;
    // The upper cell also fills the line between the two header rows, which would otherwise run
    // through the caption.
    if (aRow == 0) lCellule.Bottom += 1;
    c.FillRect(lCellule);
    // LignesLegendeListeAbsRet leaves the canvas on the size that fitted. The text height is
    // measured at that size, and the old one is put back at the end so that it does not spread to
    // other cells.
    const int lTaille = c.Font.Size();
    const std::vector<std::string> l = LignesLegendeListeAbsRet(c, lDeux.Width(), lDeux.Height(), Legende(t.Bas));
    const int h = c.TextHeight("Ag");
    int y = lDeux.Top + (lDeux.Height() - static_cast<int>(l.size()) * h) / 2;
    for (const std::string& x : l) {
      DessinerTexteCentreEnRelief(c, TRect{lDeux.Left, y, lDeux.Right, y + h}, x, aListe->Enabled());
      y += h;
    }
    c.Font.SetSize(lTaille);
    return;
  }
  if (aRow == 0) {
    if (t.Haut.empty()) {
      c.FillRect(r);
      return;
    }
    // One caption over the span: each of its columns fills its own cell and
    // the line after it inside the span, then draws the whole caption at the
    // same place, so the later cells never cut it.
    TRect lSpan = aListe->RectangleCellule(t.HautDe, 0);
    lSpan.Right = aListe->RectangleCellule(t.HautA, 0).Right;
    if (t.Haut == "#Semaine") c.Brush.Color = clYellow;
    TRect lCellule = r;
    // The last column of the span does not fill the line after it, so the border between two
    // groups remains.
    if (aCol < t.HautA) lCellule.Right += 1;
    c.FillRect(lCellule);
    DessinerTexteTransparent(c, lSpan, Legende(t.Haut), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    return;
  }
  c.FillRect(r);
  if (t.Bas == "ENVELOPPE" || t.Bas == "ENVOISMS") {
    const TBitmap b = ChargerBitmapRessource(t.Bas);
    // A picture that cannot be loaded leaves the cell plain; fuchsia is the colour treated as
    // transparent.
    if (!b.Empty())
      c.DrawTransparent(r.Left + (t.Bas == "ENVELOPPE" ? 4 : 2), r.Top + (t.Bas == "ENVELOPPE" ? 2 : 1), b, clFuchsia);
    return;
  }
  // The caption on as many lines as it needs, in a smaller size rather than cut.
  const int lTaille = c.Font.Size();
  const std::vector<std::string> l = LignesLegendeListeAbsRet(c, r.Width(), r.Height(), Legende(t.Bas));
  const int h = c.TextHeight("Ag");
  int y = r.Top + (r.Height() - static_cast<int>(l.size()) * h) / 2;
  for (const std::string& x : l) {
    const TRect lLigne{r.Left, y, r.Right, y + h};
    if (t.Relief)
      DessinerTexteCentreEnRelief(c, lLigne, x, aListe->Enabled());
    else
      DessinerTexteTransparent(c, lLigne, x, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    y += h;
  }
  c.Font.SetSize(lTaille);
}

// A reason's swatch, aLargeur wide, at the left of r; the colours set for its code, whose
// rectangle (right of the swatch) is returned.
TRect PastilleMotif(TCanvas& c, const TRect& r, int aLargeur, TColor aFond, bool aSel) {
  // The swatch keeps 2 pixels clear above, below and to its left, and the returned rectangle
  // begins 2 pixels after it.
  const TRect q{r.Left + 2, r.Top + 2, r.Left + 2 + aLargeur, r.Bottom - 2};
  c.Brush.Color = aFond;
  c.FillRect(q);
  // The brush goes back to the row's background once the swatch is filled, so that the code
  // written next does not take the reason's colour behind it.
  c.Brush.Color = aSel ? clHighlight : clWhite;
  c.Font.Color = aSel ? CouleurContrastee(aFond, clHighlight) : clBlack;
  TRect z = r;
  z.Left = q.Right + 2;
  return z;
}

// Draws one cell of the main list. The event tables may be left on the row's record; only the
// pupil table's position is kept.
void DessinerDonnee(TKalCustomList* aListe, const std::string& aNom, int aRow, TRect& r, TListKalDrawState aEtat) {
  TCanvas& c = aListe->Canvas();
  TypeLigneAbsRet l;
  // Rows of the table count from 1, so with two header rows screen row 2 is row 1.
  const uint32_t n = static_cast<uint32_t>(aRow - aListe->FixedRows() + 1);
  const bool lSel = (aEtat & gdSelected) != 0;
  c.Brush.Color = lSel ? clHighlight : clWhite;
  c.Font.Color = lSel ? clHighlightText : clBlack;
  c.Font.Style = 0;
  // The background is painted before the row is read, so a line with no row behind it comes out
  // empty instead of keeping old pixels.
  c.FillRect(r);
  if (!LireLigneAbsRet(n, l)) return;
  if (aNom == "1") {
    c.Font.Style = fsBold;
    std::string lNom;
    UniteEleve.EmpilerPosition();
    // An event that cannot be reached gives pupil 0, and the name stays empty if no such pupil is
    // found.
    if (UniteEleve.AllerA(l.EstAbsence ? (UniteAbsence.AllerA(l.Evenement) ? UniteAbsence.Valeur32(A::Eleve) : 0)
                                       : (UniteRetard.AllerA(l.Evenement) ? UniteRetard.Valeur32(R::Eleve) : 0)))
      LibelleNomPrenomEleve(lNom);
    UniteEleve.DepilerPosition();
    DessinerTexteCellule(c, r, 2, 0, lNom, DT_LEFT | DT_VCENTER);
    return;
  }
  const TypeTexteCellule t = TexteCelluleListeAbsRet(aNom, l, lSel);
  // A selected cell keeps the highlight; its own background colour shows only when it is not
  // selected.
  if (t.Fond != clWhite && !lSel) {
    c.Brush.Color = t.Fond;
    c.FillRect(r);
  }
  const bool lMotif = (aNom == "3" && l.EstAbsence) || (aNom == "5" && !l.EstAbsence);
  if (lMotif) {  // swatch then code
    c.Brush.Color = lSel ? clHighlight : clWhite;
    // The reason's colour has just been painted over the whole cell. It belongs to the swatch
    // alone, so the cell is cleared to the row's background first, also when there is no reason.
    c.FillRect(r);
    if (l.Motif == 0) return;
    DessinerTexteCellule(c, PastilleMotif(c, r, r.Height() - 4, t.Fond, lSel), 0, 0, t.Texte, DT_LEFT | DT_VCENTER);
    return;
  }
  if (t.Vide) return;
  if (!l.SMSPossible && (aNom == "16" || aNom == "ColPubliSMS")) {
    // One text across both SMS columns: each cell draws its part of it.
    auto* sl = static_cast<TKalStringList*>(aListe);
    // The rectangle is widened over the neighbouring column and the line between them, so both
    // cells place the text alike. With widths 85 and 30, "16" adds 31 on the right and
    // "ColPubliSMS" takes 86 on the left.
    TRect z = r;
    if (aNom == "16")
      z.Right += sl->GetLargeurColonneParNom("ColPubliSMS") + 1;
    else
      z.Left -= sl->GetLargeurColonneParNom("16") + 1;
    z.Left += 2;
    DessinerTexteTransparent(c, z, t.Texte, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    return;
  }
  if (t.Texte == "ENVOICOURRIER" || t.Texte == "ENVOISMS" || t.Texte == "IMAGE1") {
    const TBitmap b = ChargerBitmapRessource(t.Texte == "IMAGE1" ? "COCHE" : t.Texte);
    if (!b.Empty()) {
      if (t.Texte == "IMAGE1")
        c.DrawTransparent(r.Left + (r.Width() - b.Width()) / 2, r.Top + (r.Height() - b.Height()) / 2, b, clFuchsia);
      else
        c.DrawTransparent(r.Left + 2, r.Top + 1, b, clFuchsia);
    } else if (t.Texte == "IMAGE1") {
      DessinerTexteCellule(c, r, 0, 0, "X", DT_CENTER | DT_VCENTER);
    }
    return;
  }
  if (t.Couleur != clBlack) c.Font.Color = t.Couleur;
  if (t.Gras) c.Font.Style = fsBold;
  const bool lCentre = aNom == "4" || aNom == "5" || aNom == "10" || aNom == "11" || aNom == "12";
  const bool lDroite = l.EstAbsence && (aNom == "7" || aNom == "8" || aNom == "9");
  DessinerTexteCellule(c, r, 2, 0, t.Texte,
                       (lCentre   ? DT_CENTER
                        : lDroite ? DT_RIGHT
                                  : DT_LEFT) |
                           DT_VCENTER | DT_SINGLELINE);
  // The colour is put back so that a red or grey text does not tint what is drawn next on the same
  // canvas.
  c.Font.Color = clBlack;
}

// Hint key of a column, or nullptr when it has none. The kind is tested first because the same
// numbers name other columns for lateness, where only the two send columns have a hint.
const char* CleBulle(uint8_t aGenre, const std::string& n) {
  if (aGenre == 0) {
    if (n == "4") return "EcnAffGrilleAbsenceEleveHintHCours";
    if (n == "5") return "EcnAffGrilleAbsenceEleveHintAbsOuverte";
    if (n == "7") return "EcnAffGrilleAbsenceEleveHintDJBrutes";
    if (n == "8") return "EcnAffGrilleAbsenceEleveHintDJCalc";
    if (n == "9") return "EcnAffGrilleAbsenceEleveHintDJBul";
    if (n == "10") return "EcnAffGrilleAbsenceEleveHintRecevable";
    if (n == "11") return "EcnAffGrilleAbsenceEleveHintHorsEtab";
    if (n == "6") return "EcnAffGrilleAbsenceEleveHintAbsReglee";
  }
  if (n == "ColPubli") return "EcnAffGrilleAbsenceEleveHintEnvoiImmediat";
  if (n == "ColPubliSMS")
    return aGenre == 0 ? "EcnAffGrilleAbsRetEleveHintEnvoiSMSImmediatAbsence"
                       : "EcnAffGrilleAbsRetEleveHintEnvoiSMSImmediatRetard";
  return nullptr;
}
// A cell of the side list: every row of the event-row table by its own
// index, visible or not.
void DessinerLigneTotalite(TKalCustomList* aListe, const std::string& aNom, uint8_t aGenre, uint32_t n, TRect& r,
                           TListKalDrawState aEtat) {
  TCanvas& c = aListe->Canvas();
  const bool lSel = (aEtat & gdSelected) != 0;
  c.Brush.Color = lSel ? clHighlight : clWhite;
  c.Font.Color = lSel ? clHighlightText : clBlack;
  c.Font.Style = 0;
  c.FillRect(r);
  TypeLigneAbsRet x;
  // Reads by rank over the whole table, not just the visible rows. This is also what lets
  // exclusions appear, as their rows carry no visible flag.
  if (!LireLigneEvenement(n, x)) return;
  std::string s;
  // For an exclusion the event number is that of a punishment. It is handled apart because the
  // code below takes a row that is not an absence for a lateness.
  if (aGenre == 2) {
    if (aNom == "ColDate") s = LibelleDateRetard(x.PlaceDebut);
    if (aNom == "ColMotif") s = LibelleObjetPunition(x.Evenement);
    if (aNom == "ColMatiere") {
      s = NomMatiere(x.Matiere);
      c.Font.Style = fsBold;
    }
    DessinerTexteCellule(c, r, 2, 0, s, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    return;
  }
  if (aNom == "ColMotif") {
    // The reason's swatch, 3 pixels narrower than high, then its code.
    const TypeTexteCellule t = TexteCelluleListeAbsRet(x.EstAbsence ? "3" : "5", x, false);
    if (x.Motif == 0) return;
    // In a row 20 high the swatch is 13 wide. The minimum of 1 keeps a very low row from giving a
    // zero or negative width.
    DessinerTexteTransparent(c, PastilleMotif(c, r, std::max(r.Height() - 4 - 3, 1), t.Fond, lSel), t.Texte,
                             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    return;
  }
  if (aNom == "03") {
    if (!x.Reglee) return;
    const TBitmap b = ChargerBitmapRessource("COCHE");
    c.DrawTransparent(r.Left + (r.Width() - b.Width()) / 2, r.Top + (r.Height() - b.Height()) / 2, b, clFuchsia);
    return;
  }
  if (aNom == "ColDate") s = x.EstAbsence ? TexteLongDateAbsence(x) : LibelleDateRetard(x.PlaceDebut);
  // The mark for an open absence, the same letter as in the main list; a closed one leaves the
  // cell empty.
  if (aNom == "04" && x.PlaceFin == -1) s = TraduireCle("EcnAffGrilleAbsRetEleveO");
  DessinerTexteCellule(c, r, 2, 0, s, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}
}  // namespace ListeAbsRet_detail

// Rebuilds the main list's columns for the present kind and number of pupils. Both are captured by
// the drawing functions, so titles keep matching the columns they were built with until the next
// call.
void ConstruireColonnesListeAbsRet(TKalStringList* aListe) {
  if (!aListe) return;
  const uint8_t lGenre = GenreSaisieGrille;
  const size_t lEleves = ElevesGrille.size();
  aListe->ViderSelection();
  aListe->SupprimerColonnes();
  aListe->SetRowCount(3);
  for (const std::string& n : NomsColonnesListeAbsRet(lGenre, lEleves)) {
    // Columns without an action: pupil, date, and values that are worked out or taken from
    // elsewhere, such as the computed half-days of an absence or the subject of a lateness. They
    // get an empty edit procedure.
    const bool lAction =
        n != "1" && n != "2" && !(lGenre == 0 && (n == "4" || n == "7" || n == "8")) && !(lGenre == 1 && n == "4");
    const char* lBulle = LAR::CleBulle(lGenre, n);
    aListe->AjouterColonne(
        n, LargeurColonneListeAbsRet(lGenre, lEleves, n),
        [lGenre, lEleves](TKalCustomList* l, int aCol, int aRow, TRect& r, TListKalDrawState) {
          LAR::DessinerTitre(l, aCol, aRow, r, lGenre, lEleves);
        },
        nullptr,
        [n](TKalCustomList* l, int, int aRow, TRect& r, TListKalDrawState e) { LAR::DessinerDonnee(l, n, aRow, r, e); },
        lAction
            ? ProcedureEdition([n](TKalCustomList* l, int aCol, int aRow, TypeToucheDeValidation&, bool& aContinuer) {
                aContinuer = false;  // the list never edits text itself
                // The screen row is turned into a rank from 1, as in DessinerDonnee, and the
                // cell's rectangle lets the action place its choice list or field over it.
                ActionCelluleListeAbsRet(n, static_cast<uint32_t>(aRow - l->FixedRows() + 1),
                                         l->RectangleCellule(aCol, aRow));
              })
            : ProcedureEdition(),
        lBulle ? TraduireCle(lBulle) : std::string(" "));
  }
  // A kind without list columns (exclusions) shows none.
  if (aListe->GetNombreColonnes() == 0) aListe->SetColCount(0);
  // Row 0 holds the group captions and row 1 the column captions. Drawing and actions subtract
  // this number to find the row's rank.
  aListe->SetFixedRows(2);
  // Flat header cells: the group captions run across column borders.
  aListe->Ctl3D = false;
  // With only a letter or SMS right the list must still allow modification, because those cells
  // react through the same edit procedure; deletion is kept for users who may enter absences.
  const bool lSaisie = SaisieGrillePossible();
  if (lSaisie)
    aListe->SetKalOptions(AvecSuppression | AvecModification);
  else
    aListe->SetKalOptions(LAR::DroitPubli() || LAR::DroitSMS() ? AvecModification : 0);
  aListe->SetDefaultRowHeight(LAR::ParTaille({16, 17, 18, 19, 20, 20, 20}));
  // The lower captions wrap on up to three lines.
  aListe->SetRowHeights(1, 3 * LAR::ParTaille({10, 11, 11, 11, 13, 13, 13}) + 4);
  aListe->Font().SetSize(GrandesPolicesListes ? LAR::ParTaille({8, 8, 8, 9, 10, 10, 10})
                                              : LAR::ParTaille({6, 7, 7, 7, 8, 8, 8}));
}

// Rebuilds the side list for the present kind. It has no edit procedures, so it only shows; its
// names choose the branch in DessinerLigneTotalite.
void ConstruireColonnesListeTotalite(TKalStringList* aListe) {
  if (!aListe) return;
  const uint8_t g = GenreSaisieGrille;
  aListe->SupprimerColonnes();
  struct TCol {
    const char* Nom;
    int32_t Largeur;
    const char* Titre;
  };
  // Widths by display size.
  const int32_t lDate =
      g == 2 ? LAR::ParTaille({80, 85, 85, 95, 95, 95, 95}) : LAR::ParTaille({90, 100, 107, 110, 120, 130, 150});
  // For exclusions this column shows the topic's label instead of a two-letter code, so it is
  // wider. The subject column takes the same width.
  const int32_t lMotif =
      g == 2 ? LAR::ParTaille({50, 50, 70, 70, 70, 70, 70}) : LAR::ParTaille({30, 30, 35, 42, 48, 58, 70});
  const int32_t lMarque = LAR::ParTaille({20, 20, 22, 24, 26, 28, 30});
  std::vector<TCol> lCols;
  if (g == 0)
    lCols = {{"ColDate", lDate, "EcnAffGrilleAbsRetEleveDate"},
             {"ColMotif", lMotif, "EcnAffGrilleAbsRetEleveMotif"},
             {"03", lMarque, "EcnAffGrilleAbsRetEleveRA"},
             {"04", lMarque, "EcnAffGrilleAbsRetEleveO"}};
  else if (g == 1)
    lCols = {{"ColDate", lDate, "EcnAffGrilleAbsRetEleveDate"},
             {"ColMotif", lMotif, "EcnAffGrilleAbsRetEleveMotif"},
             {"03", lMarque, "EcnAffGrilleAbsRetEleveRA"}};
  else
    lCols = {{"ColDate", lDate, "EcnAffGrilleAbsRetEleveDate"},
             {"ColMotif", lMotif, "EcnAffGrilleAbsRetEleveMotif"},
             {"ColMatiere", lMotif, "EcnAffGrilleAbsRetEleveMatiere"}};
  for (const TCol& c : lCols) {
    const std::string lNom = c.Nom, lTitre = TraduireCle(c.Titre);
    aListe->AjouterColonne(
        lNom, c.Largeur,
        [lTitre](TKalCustomList* l, int, int, TRect& r, TListKalDrawState) {
          l->Canvas().Font.Style = fsBold;
          l->Canvas().Brush.Color = clBtnFace;
          l->Canvas().FillRect(r);
          DessinerTexteCellule(l->Canvas(), r, 2, 0, lTitre, DT_CENTER | DT_VCENTER);
        },
        nullptr,
        [lNom, g](TKalCustomList* l, int, int aRow, TRect& r, TListKalDrawState e) {
          LAR::DessinerLigneTotalite(l, lNom, g, static_cast<uint32_t>(aRow - l->FixedRows() + 1), r, e);
        },
        nullptr, lTitre);
  }
  // One header row here against two in the main list, which is why the rank is worked out from
  // FixedRows and not from a constant.
  aListe->SetFixedRows(1);
  aListe->Font().SetSize(8);
}

// Gives both lists their present number of rows and returns the totals and the state of the reopen
// button. It does not refill the row table, so RemplirTableLignesEvenements must have run before
// it.
TypeEtatListeAbsRet ActualiserListeAbsRet(TKalStringList* aListe, TKalStringList* aListeTotalite) {
  TypeEtatListeAbsRet lEtat;
  const uint32_t n = NombreLignesEvenementsVisibles();
  if (aListe) {
    const int h = aListe->DefaultRowHeight() + 1;
    // When the rows do not fit, the first one shown is chosen so that the end of the list is in
    // view. With 30 rows, a height of 200 and 20 per row including its line, that is 30 - 10 + 1 =
    // 21. When all fit, it is 0.
    const int lHaut =
        aListe->ClientHeight() < static_cast<int>(n) * h ? static_cast<int>(n) - aListe->ClientHeight() / h + 1 : 0;
    aListe->ActualiserListe(static_cast<int>(n), 0, std::max(lHaut, 0));
    aListe->Invalidate();
  }
  if (aListeTotalite) {
    void* t = TableLignesEvenements();
    // Counts the whole table, hidden rows included, in contrast to the main list above.
    aListeTotalite->ActualiserListe(t ? static_cast<int>(XiNombre(t)) : 0, 0, 0);
    aListeTotalite->Invalidate();
  }
  lEtat.LegendeTotaux = LAR::Cle("EcnAffGrilleAbsRetEleveSurLAnnee");
  // Totals and reopening concern a single pupil, so with none or several the state goes back with
  // just its caption. The grid and the absence sets must both hold exactly one.
  if (ElevesGrille.size() != 1 || EnsembleElevesAbsences.size() != 1 || !UniteEleve.Existe()) return lEtat;
  const uint32_t lEleve = EnsembleElevesAbsences.front();
  const TDateTime p0 = std::floor(DateDePlace(0));
  UniteEleve.EmpilerPosition();
  // The functions below work on the current pupil, hence the move here and the pop after the
  // totals. If the pupil is not found, the total stays unset and the button hidden.
  if (UniteEleve.AllerA(lEleve)) {
    // The pupil's latest absence.
    if (UniteAbsence.Existe()) {
      UniteAbsence.EmpilerPosition();
      lEtat.DerniereAbsence = DerniereAbsenceDEleve();
      if (lEtat.DerniereAbsence != 0 && UniteAbsence.AllerA(lEtat.DerniereAbsence)) {
        // The stored end stays -1 for an open absence and is needed as such below; the effective
        // end is kept beside it for uses that need a real place.
        lEtat.FinDerniere = static_cast<int32_t>(UniteAbsence.Valeur32(DispositionAbsence::Fin));
        lEtat.DebutDerniere = static_cast<int32_t>(UniteAbsence.Valeur32(DispositionAbsence::Debut));
        lEtat.FinEffectiveDerniere = FinEffectiveAbsence();
      }
      UniteAbsence.DepilerPosition();
    }
    // Totals over the school year.
    if (GenreSaisieGrille == 0)
      lEtat.ValeurTotaux = Format("%f", {TotalDemiJourneesEntreDates(false, p0, p0 + 364)}) + " " +
                           LAR::Cle("EcnAffGrilleAbsRetEleveDJ");
    else if (GenreSaisieGrille == 1)
      lEtat.ValeurTotaux = std::to_string(UniteRetard.Existe() ? NombreRetardsEleveEntreDates(p0, p0 + 364) : 0);
    else if (void* t = TableLignesEvenements())
      // Exclusion rows carry no visible flag: all of them, the pupil's over the year.
      lEtat.ValeurTotaux = std::to_string(XiNombre(t));
    else
      lEtat.ValeurTotaux = "0";
  }
  UniteEleve.DepilerPosition();
  // The reopen button: a latest absence of the only selected week, begun before now, this school year.
  const TDateTime lMaintenant = Now();
  const TypeDomaine d = DomaineDeLaGrille();
  if (lEtat.DerniereAbsence != 0 && std::floor(lMaintenant) >= p0 && std::floor(lMaintenant) <= p0 + 363 &&
      TMethodesDomaine::NombreSemaines(d) == 1) {
    // Week of the end place, counted from 1: with 20 places a day a week has 140, so place 290
    // gives 290 / 140 + 1 = 3. An open absence has no end place and is taken as belonging to the
    // selected week.
    const int32_t lSemaineFin =
        lEtat.FinDerniere == -1 ? TMethodesDomaine::PremiereSemaine(d) : lEtat.FinDerniere / (7 * LAR::P()) + 1;
    if (lSemaineFin == TMethodesDomaine::PremiereSemaine(d) && lEtat.DebutDerniere < PlaceDeDateHeure(lMaintenant)) {
      lEtat.Rouvrir = true;
      // The button may be shown without being usable: it is active only when the grid is on
      // absences and entry is possible.
      lEtat.BoutonRouvrirActif = GenreSaisieGrille == 0 && SaisieGrillePossible();
    }
  }
  return lEtat;
}

// Splits a caption into lines that fit, reducing the font one size at a time. The canvas is left
// on the size found, because the caller needs it to measure and draw; the caller must restore its
// own size afterwards.
std::vector<std::string> LignesLegendeListeAbsRet(TCanvas& c, int aLargeur, int aHauteur, const std::string& aTexte) {
  // Pieces: words, a hyphenated word broken after its hyphens.
  std::vector<std::string> lMorceaux;
  std::string m;
  for (char x : aTexte) {
    if (x == ' ') {
      if (!m.empty()) lMorceaux.push_back(m);
      m.clear();
      continue;
    }
    m += x;
    // The control character marks a piece that ended with a hyphen and is removed before
    // measuring. "demi-journées brutes" gives "demi-", "journées" and "brutes", and the first two
    // are joined again without a blank if they fit.
    if (x == '-') lMorceaux.push_back(m + "\x01"), m.clear();
  }
  if (!m.empty()) lMorceaux.push_back(m);
  // Leaves 2 pixels on each side, with at least 4 to write in so that a very narrow column still
  // gives a positive width.
  const int w = std::max(aLargeur - 4, 4);
  std::vector<std::string> l;
  // There is no end condition because the break below settles it: at size 5 or less the result is
  // taken as it is, so the loop ends even when nothing fits.
  for (int lTaille = c.Font.Size();; --lTaille) {
    c.Font.SetSize(lTaille);
    l.clear();
    bool lColle = false;  // the previous piece ended with a hyphen: no blank before the next
    // The piece is copied because the mark and the letters already placed are removed from it, and
    // the next, smaller size needs the pieces whole again.
    for (std::string p : lMorceaux) {
      const bool lTrait = !p.empty() && p.back() == '\x01';
      if (lTrait) p.pop_back();
      // A piece wider than the column at the smallest size is cut between letters.
      while (lTaille <= 5 && p.size() > 1 && c.TextWidth(p) > w) {
        // Looks for the longest start that fits. At least one letter is taken even if it is too
        // wide, so p shrinks on each turn and the loop ends.
        size_t n = p.size() - 1;
        while (n > 1 && c.TextWidth(p.substr(0, n)) > w) --n;
        if (!l.empty() && lColle && c.TextWidth(l.back() + p.substr(0, n)) <= w)
          l.back() += p.substr(0, n);
        else
          l.push_back(p.substr(0, n));
        p.erase(0, n);
        // What remains of a cut word continues it, so it may join the line without a blank.
        lColle = true;
      }
      // Tries the piece at the end of the current line, with a blank unless a hyphen or a cut came
      // before it. If the result is too wide, or there is no line yet, the piece starts a new one.
      const std::string lSuite = l.empty() ? p : l.back() + (lColle ? "" : " ") + p;
      if (!l.empty() && c.TextWidth(lSuite) <= w)
        l.back() = lSuite;
      else
        l.push_back(p);
      lColle = lTrait;
    }
    int lPlusLarge = 0;
    for (const std::string& x : l) lPlusLarge = std::max(lPlusLarge, c.TextWidth(x));
    // A size is accepted when both the widest line and the height of all lines fit; otherwise the
    // whole split starts again one size smaller.
    if (lTaille <= 5 || (lPlusLarge <= w && static_cast<int>(l.size()) * c.TextHeight("Ag") <= aHauteur)) break;
  }
  return l;
}
