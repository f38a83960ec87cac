/*
 * Runs the mail merge over absences and lateness: rows gathered by AjouterDestinataire are walked
 * by pupil, letter type and guardian person, and each letter is merged, printed or mailed, then
 * recorded. The merge pulls its data back through the functions installed by
 * RelierSourcesPublipostage, which read the table cursors and LettreTypeCourante, so both must be
 * set before a letter is merged. The rows live in one static vector shared by the run, the preview
 * and the selection callbacks. Delivered letters lead to follow-ups and to a new letter type on
 * the source records, while the preview class only positions, loads and merges. The user's print
 * and mail choice is read and written separately.
 */
#include "documents/courriers/EnvoiCourriers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/ColonnesListes.h"
#include "documents/courriers/LettresTypes.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/ShortString.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/Places.h"
#include "tables/discipline/Punitions.h"
#include "tables/discipline/Retards.h"
#include "tables/discipline/Sanctions.h"
#include "tables/discipline/Suivis.h"
#include "tables/enseignement/Matieres.h"
#include "tables/grille/ListeAbsRet.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/Responsables.h"
#include "tables/references/ActionsDeSuivi.h"
#include "tables/references/Motifs.h"
#include "tables/references/TextesHoraires.h"
#include "tables/viescolaire/Absences.h"
#include "tables/viescolaire/ComptageAbsences.h"
#include "ui/KoStream.h"
#include "ui/VclDialogue.h"
#include "ui/vclliste.h"
#include "users/CourrierHTML.h"

// EnvoyerCourriers does not read these two; it works from the options its caller passes.
uint8_t PublipostageImprimer = 1, PublipostageEnvoyerMail = 1;

namespace EnvoiCourriers_detail {
namespace PR = DispositionPersonneResponsable;
namespace LT = DispositionLettreType;

// Kept apart from the rows because an existing table may be empty; AjouterDestinataire refuses
// rows while this is false.
bool TableExiste = false;
std::vector<TypeDestinatairePublipostage>& LignesTable() {
  static std::vector<TypeDestinatairePublipostage> l;
  return l;
}

// Saves a table's cursor for the scope.
class TCurseurGarde {
 public:
  // The answer is remembered so that the destructor pops exactly when a push was made, even if the
  // table's existence changes within the scope.
  explicit TCurseurGarde(TUniteTable& aUnite) : FUnite(aUnite), FExiste(aUnite.Existe()) {
    if (FExiste) FUnite.EmpilerPosition();
  }
  ~TCurseurGarde() {
    if (FExiste) FUnite.DepilerPosition();
  }
  // A copy would pop the same saved position a second time.
  TCurseurGarde(const TCurseurGarde&) = delete;
  TCurseurGarde& operator=(const TCurseurGarde&) = delete;

 private:
  TUniteTable& FUnite;
  bool FExiste;
};

// Index-2 positions of record numbers (what the merge's blocks walk).
std::vector<uint32_t> PositionsIndex2(TUniteTable& aUnite, const std::vector<uint32_t>& aNumeros) {
  // Records without a position in index 2 (answer 0) are dropped, and the result is in increasing
  // position, not in the order given. For example, records 7 and 3 found at positions 5 and 2 give
  // {2, 5}. The guard puts the table's cursor back afterwards.
  std::vector<uint32_t> r;
  if (!aUnite.Existe()) return r;
  TCurseurGarde p(aUnite);
  for (uint32_t n : aNumeros)
    if (const uint32_t k = XiPositionEnregistrement(aUnite.Handle(), n, 2); k != 0) r.push_back(k);
  std::sort(r.begin(), r.end());
  return r;
}

// Record numbers of pupil aEleve's rows of one kind and letter type, and their row positions.
std::vector<uint32_t> Enregistrements(uint32_t aEleve, bool aAbsence, uint32_t aLettreType,
                                      std::vector<uint32_t>* aLignes = nullptr) {
  // Only selected rows count. Row positions are appended to aLignes without clearing it, so
  // EnvoyerCourriers can collect absence rows and lateness rows in one vector with two calls. A
  // match at index 4 adds position 5.
  std::vector<uint32_t> r;
  const auto& l = LignesTable();
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i].Selectionne && l[i].Eleve == aEleve && (l[i].EstAbsence != 0) == aAbsence &&
        l[i].LettreType == aLettreType) {
      r.push_back(l[i].Enregistrement);
      if (aLignes) aLignes->push_back(static_cast<uint32_t>(i + 1));
    }
  return r;
}

// Works for the pupil under UniteEleve's cursor and for LettreTypeCourante, so the caller must
// have set both. Records that can no longer be reached are left out, and the absence cursor is
// restored on return.
std::vector<TypeAbsenceSelectionnee> AbsencesSelectionnees() {
  std::vector<TypeAbsenceSelectionnee> r;
  if (!TableExiste || !UniteAbsence.Existe()) return r;
  TCurseurGarde p(UniteAbsence);
  for (uint32_t n : Enregistrements(UniteEleve.NumeroCourant(), true, LettreTypeCourante))
    if (UniteAbsence.AllerA(n))
      r.push_back({n, static_cast<int32_t>(UniteAbsence.Valeur32(DispositionAbsence::Debut)),
                   static_cast<int32_t>(UniteAbsence.Valeur32(DispositionAbsence::Fin)),
                   static_cast<int32_t>(UniteAbsence.Valeur32(DispositionAbsence::DemiJournees))});
  return r;
}

// Same selection as for absences, on the lateness table, with the same need for a current pupil
// and letter type.
std::vector<TypeRetardSelectionne> RetardsSelectionnes() {
  std::vector<TypeRetardSelectionne> r;
  if (!TableExiste || !UniteRetard.Existe()) return r;
  TCurseurGarde p(UniteRetard);
  for (uint32_t n : Enregistrements(UniteEleve.NumeroCourant(), false, LettreTypeCourante))
    if (UniteRetard.AllerA(n)) r.push_back({n, static_cast<int32_t>(UniteRetard.Valeur32(DispositionRetard::Place))});
  return r;
}

// The remainder of the place by the slots per day is the slot within the day: with 20 slots, place
// 45 is slot 5, or 6 when aSuivante asks for the end of the slot. The last slot then gives 20, not
// 0, and the date stays that of aPlace. The floor of 1 avoids a division by zero.
std::string DateEtHeure(int32_t aPlace, bool aSuivante) {
  const int32_t P = std::max(1, ParametresBase[static_cast<size_t>(SlotBaseCourant())].PlacesParJour);
  return DateToStr(DateDePlace(static_cast<uint32_t>(aPlace))) + Utf8VersCp1252(" à ") +
         LibelleHeure(aPlace % P + (aSuivante ? 1 : 0));
}

// A zero reason, an absent table and an unreachable record all end in the same translated fallback
// text, so the field is not left empty in those cases.
std::string NomMotif(TUniteTable& aMotifs, uint32_t aMotif, uint16_t aNom) {
  if (aMotif != 0 && aMotifs.Existe()) {
    TCurseurGarde p(aMotifs);
    if (aMotifs.AllerA(aMotif)) return aMotifs.Texte(aNom, 28);
  }
  return TraduireCle("EcnLancementPublipostageMotifInconnu");
}

// School-life fields of the absence or lateness the block has made current.
// The current absence's follow-ups: the date of the latest one with a letter
// type or an action (when it has a letter type), or the dates of those with a
// letter type sent to the context's guardian person.
std::string DatesCourriersAbsence(bool aDernier, int32_t aPersonne) {
  // The absence must already be current in UniteAbsence; its number is read first and then used to
  // find the follow-ups. Without a follow-up table the text is empty.
  if (!UniteSuivis.Existe()) return "";
  const uint32_t lAbsence = XiNumeroCourant(UniteAbsence.Handle());
  std::string lPersonne;
  // Any person other than 1 is taken as the second one.
  if (!aDernier) LibelleCompletResponsableEleve(aPersonne == 1 ? 1 : 2, lPersonne);
  TCurseurGarde p(UniteSuivis);
  TDateTime lDate = 0;
  bool lTrouve = false, lAvecLettre = false;
  std::vector<TDateTime> lDates;
  for (uint32_t n : SuivisDeSource(GenreSuivis::Absence, lAbsence)) {
    if (!UniteSuivis.AllerA(n)) continue;
    const uint8_t* e = UniteSuivis.Enregistrement();
    TDateTime d = 0;
    std::memcpy(&d, e + DispositionSuivis::Date, 8);
    const bool lLettre = UniteSuivis.Valeur32(DispositionSuivis::LettreType) != 0;
    if (aDernier) {
      // The strict comparison keeps the first follow-up met when two dates are equal. Follow-ups
      // with neither a letter type nor an action are ignored.
      if ((lLettre || UniteSuivis.Valeur32(DispositionSuivis::Action) != 0) && (!lTrouve || d > lDate)) {
        lTrouve = true;
        lDate = d;
        lAvecLettre = lLettre;
      }
    } else if (lLettre && UniteSuivis.Texte(DispositionSuivis::Interlocuteur, 20) == lPersonne) {
      lDates.push_back(d);
    }
  }
  // A later action without a letter hides an earlier letter: a letter on the 3rd followed by a
  // plain action on the 10th gives an empty text.
  if (aDernier) return lTrouve && lAvecLettre ? DateToStr(lDate) : "";
  // The letters' dates in the order they were sent (equal dates: the index's order).
  std::stable_sort(lDates.begin(), lDates.end());
  std::string r;
  for (TDateTime d : lDates) r += (r.empty() ? "" : ", ") + DateToStr(d);
  return r;
}

// A number of half-slots of the hour grid as hours and minutes.
std::string TexteHeuresDemiPlaces(int32_t aDemiPlaces) {
  // Multiplying before halving keeps odd counts: 3 half-slots of 60 minutes give 180 / 2 = 90
  // minutes. Negative inputs count as zero, because the result is converted to an unsigned number.
  const int32_t lMinutesParPlace = ParametresBase[static_cast<size_t>(SlotBaseCourant())].MinutesParPlace;
  std::string r;
  TexteDuree(static_cast<uint32_t>(std::max(0, aDemiPlaces) * std::max(0, lMinutesParPlace) / 2), "", false, r);
  return r;
}

// One line per subject with lessons missed during the current absence, in the subjects' index-2 order.
std::string MatieresManquees() {
  std::vector<int32_t> lCompteurs;
  CoursManquesParMatiere(lCompteurs);
  if (!UniteMatiere.Existe()) return "";
  const int32_t lMinutesParPlace = ParametresBase[static_cast<size_t>(SlotBaseCourant())].MinutesParPlace;
  std::string r;
  TCurseurGarde p(UniteMatiere);
  // Counter i belongs to the subject at index-2 position i + 1, hence the positioning by index
  // rather than by record number. Subjects with no missed lesson, or whose position cannot be
  // reached, give no line. A counter of 3 with 60-minute slots is shown as 180 minutes.
  for (size_t i = 0; i < lCompteurs.size(); ++i) {
    if (lCompteurs[i] <= 0 || !XiPositionner(UniteMatiere.Handle(), 2, static_cast<uint32_t>(i + 1))) continue;
    std::string lNom, lDuree;
    LibelleMatiereDe(XiNumeroCourant(UniteMatiere.Handle()), false, lNom);
    TexteDuree(static_cast<uint32_t>(lCompteurs[i] * std::max(0, lMinutesParPlace)), "", false, lDuree);
    r += lNom + " (" + lDuree + ")\n\r";
  }
  return r;
}

// Fills one field from the record that is current in its table: 0 to 8 read the absence, 9 to 11
// the lateness record, 12 to 55 the punishment and 56 to 64 the sanction. When the table is absent
// or the index is unknown, aTexte keeps what the caller put in it.
void RubriqueVieScolaire(int32_t aIndex, const ContexteFusion& aContexte, std::string& aTexte) {
  namespace A = DispositionAbsence;
  const bool lAbsence = aIndex <= 8, lRetard = aIndex >= 9 && aIndex <= 11;
  if ((lAbsence && !UniteAbsence.Existe()) || (lRetard && !UniteRetard.Existe())) return;
  switch (aIndex) {
    case 0:
      aTexte = DateEtHeure(static_cast<int32_t>(UniteAbsence.Valeur32(A::Debut)), false);
      break;
    case 1: {
      const int32_t lFin = static_cast<int32_t>(UniteAbsence.Valeur32(A::Fin));
      // A negative end place cannot be turned into a date. The text is then a date without a time:
      // today, or the 365th day counted from the day of place 0 if today is later.
      if (lFin >= 0) {
        aTexte = DateEtHeure(lFin, true);
      } else {
        const TDateTime lPremier = DateDePlace(0);
        aTexte = DateToStr(std::min(Date(), lPremier + 364));
      }
      break;
    }
    case 2:
      aTexte = NomMotif(UniteMotifAbsence, UniteAbsence.Valeur32(A::Motif), DispositionMotifAbsence::Nom);
      break;
    case 3:
      aTexte = UniteAbsence.Octet(A::Recevable) ? "recevable" : "non recevable";
      break;
    case 6:
    case 7:
      aTexte = DatesCourriersAbsence(aIndex == 6, aContexte.Personne);
      break;
    case 4:
      // The count is in whole slots and the function expects half-slots, hence the doubling.
      aTexte = TexteHeuresDemiPlaces(2 * NombreCoursManques());
      break;
    case 8:
      aTexte = MatieresManquees();
      break;
    case 5:
      // The stored value is in hundredths: 150 is written as 1.5 with two decimals.
      aTexte = FormatFloatFixe(static_cast<int32_t>(UniteAbsence.Valeur32(A::DemiJournees)) / 100.0, 2);
      break;
    case 9:
      aTexte = LibelleDateRetard(static_cast<int32_t>(UniteRetard.Valeur32(DispositionRetard::Place)));
      break;
    case 10:
      aTexte = NomMotif(UniteMotifRetard, UniteRetard.Valeur32(DispositionRetard::Motif), DispositionMotifRetard::Nom);
      break;
    case 11:
      TexteDureeRetard(aTexte);
      break;
    default:
      // Punishment and sanction fields read the record their block made current.
      if (aIndex >= 12 && aIndex <= 55 && UnitePunition.Existe())
        aTexte = ChampPublipostagePunition(aIndex, XiNumeroCourant(UnitePunition.Handle()));
      else if (aIndex >= 56 && aIndex <= 64 && UniteSanction.Existe())
        aTexte = ChampPublipostageSanction(aIndex, XiNumeroCourant(UniteSanction.Handle()));
      break;
  }
}

// Pupil fields read from other tables: 9 "Classe", the classes of the day D
// (today within the school year), 11 the birth place, and the lists of the
// context's punishments and sanctions.
void RubriqueEleve(int32_t aIndex, const ContexteFusion& c, std::string& aTexte) {
  // Indexes without a case leave aTexte unchanged. The list fields work from the lists already
  // held in the context, whereas the classes and the birth place are asked for without naming a
  // pupil, so the pupil must be current.
  switch (aIndex) {
    case 9: {
      const TDateTime lPremier = DateDePlace(0);
      // Today is held within the 365 days starting at the day of place 0: an earlier date becomes
      // that first day, a later one the first day + 364.
      const TDateTime D = std::clamp(Date(), lPremier, lPremier + 364);
      LibelleClassesEleve(aTexte, D, D);
      break;
    }
    case 11:
      LieuNaissanceEleve(aTexte);
      break;
    case 27:
      aTexte = std::to_string(NombreRetenuesDeListe(c.Retenues));
      break;
    case 28:
      aTexte = DureeRetenuesDeListe(c.Retenues);
      break;
    case 29:
      aTexte = TexteRetenuesDeListe(c.Retenues);
      break;
    case 32:
      aTexte = std::to_string(NombreExclusionsDeListe(c.Exclusions));
      break;
    case 33:
      aTexte = TexteExclusionsDeListe(c.Exclusions);
      break;
    case 36:
      aTexte = TexteTIGDeListe(c.TIG);
      break;
    case 39:
      aTexte = TexteDevoirsDeListe(c.DevoirsSupp);
      break;
    case 42:
      aTexte = TexteAutresPunitionsDeListe(c.AutresPunitions);
      break;
    case 45:
      aTexte = TexteSanctionsDeListe(c.Sanctions);
      break;
    default:
      break;
  }
}

// The two mail-merge blocks of the user-information stream.
bool LireOctet(TStream* aFlux, uint8_t& aValeur) {
  // Reading into a local leaves aValeur as it was when the stream fails.
  uint8_t v = aValeur;
  if (!TKoStream::LireBloc(aFlux, &v, 1)) return false;
  aValeur = v;
  return true;
}

std::string TexteChamp(TUniteTable& u, uint16_t aOffset, uint8_t aCapacite) { return u.Texte(aOffset, aCapacite); }

// Writes a length byte followed by the characters, without a terminator. aMax must stay within 255
// for the length to fit its byte, and the buffer must hold aMax + 1 bytes from aOffset. "ABC"
// becomes 3, A, B, C; the bytes after it are not touched.
void EcrireCourt(std::vector<uint8_t>& e, uint16_t aOffset, const std::string& aTexte, size_t aMax) {
  const std::string t = aTexte.substr(0, aMax);
  e[aOffset] = static_cast<uint8_t>(t.size());
  std::memcpy(e.data() + aOffset + 1, t.data(), t.size());
}

// Callers join two fields with a space, so an empty field leaves a stray space at one end. A text
// made only of spaces gives an empty one.
std::string SansEspacesAuxBouts(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// One follow-up per delivered kind on each record, then the record moves on.
void SuivreEtAvancer(bool aAbsence, const std::vector<uint32_t>& aEnregistrements,
                     const std::vector<uint32_t>& aActions, uint32_t aLettreType, const std::string& aNom,
                     const std::string& aDestinataire, uint32_t aLettreSuivante, TDateTime aDateSuivante,
                     int& aSuivis) {
  // Both kinds share this walk; only the table, the kind byte and the final update differ. The
  // cursor of the table concerned is restored at the end.
  TUniteTable& u = aAbsence ? static_cast<TUniteTable&>(UniteAbsence) : static_cast<TUniteTable&>(UniteRetard);
  if (!u.Existe()) return;
  TCurseurGarde p(u);
  for (uint32_t n : aEnregistrements) {
    if (!u.AllerA(n)) continue;
    for (uint32_t lAction : aActions) {
      if (lAction == 0) continue;  // no follow-up action of that kind
      // The buffer starts at zero, so the fields not written below and the unused ends of the
      // short strings are zero.
      std::vector<uint8_t> e(DispositionSuivis::Taille, 0);
      e[DispositionSuivis::Genre] = aAbsence ? GenreSuivis::Absence : GenreSuivis::Retard;
      EcrireCourt(e, DispositionSuivis::Sujet, aNom, 12);
      std::memcpy(e.data() + DispositionSuivis::Source, &n, 4);
      std::memcpy(e.data() + DispositionSuivis::Action, &lAction, 4);
      std::memcpy(e.data() + DispositionSuivis::LettreType, &aLettreType, 4);
      const TDateTime lMaintenant = Now();
      std::memcpy(e.data() + DispositionSuivis::Date, &lMaintenant, 8);
      EcrireCourt(e, DispositionSuivis::Interlocuteur, aDestinataire, 20);
      // Only follow-ups really created are counted; a failure does not keep the record from moving
      // on.
      if (CreerSuivis(e.data())) ++aSuivis;
      // The updates below take no record number and act on the current record, so the cursor is
      // put back on n in case the creation moved it.
      u.AllerA(n);
    }
    // Runs once per record whatever the number of actions, even if all of them were zero.
    if (aAbsence)
      ModifierAbsencePublipostage(aLettreSuivante, 0, aDateSuivante);
    else
      ModifierRetardPublipostage(aLettreSuivante, 0, aDateSuivante);
  }
}
}  // namespace EnvoiCourriers_detail

TKalStringList* ListeFenetreResponsables = nullptr;
int ClasseAffichageColonnes = 0;

namespace EnvoiCourriers_detail {
// A null pointer stands for a table that does not exist.
std::unique_ptr<TypeTableDestinatairesResponsables>& TableResponsables() {
  static std::unique_ptr<TypeTableDestinatairesResponsables> t;
  return t;
}
}  // namespace EnvoiCourriers_detail

// Any earlier table is destroyed here, so pointers obtained from TableDestinatairesResponsables
// before this call must not be used afterwards.
void CreerTableDestinatairesResponsables() {
  EnvoiCourriers_detail::TableResponsables() = std::make_unique<TypeTableDestinatairesResponsables>();
}
void LibererTableDestinatairesResponsables() { EnvoiCourriers_detail::TableResponsables().reset(); }
TypeTableDestinatairesResponsables* TableDestinatairesResponsables() {
  return EnvoiCourriers_detail::TableResponsables().get();
}

void AppliquerColonnesListeResponsables() {
  TKalStringList* l = ListeFenetreResponsables;
  if (!l) return;
  constexpr uint8_t ListeResponsables = 13;
  // Largeurs is indexed with this, so the display class is held to 0 to 9: a value of 12 uses the
  // last width.
  const size_t k = static_cast<size_t>(std::clamp(ClasseAffichageColonnes, 0, 9));
  // The list is hidden while its columns change and is shown again at the end, whatever its state
  // before the call. Columns are matched by name.
  l->SetVisible(false);
  for (const TypeColonneListe& c : ColonnesDeListe(ListeResponsables)) {
    const std::string n = c.NomColonne.Texte();
    l->SetLargeurColonneParNom(n, c.Largeurs[k]);
    l->DeplacerColonneParNom(n, c.Position);
    l->SetColonneAutoriseeParNom(n, (c.Options & OptionAutorisee) != 0);
    l->SetColonneAfficheeParNom(n, (c.Options & OptionAffichee) != 0);
    l->SetColonneEditableParNom(n, (c.Options & OptionModifiable) != 0);
  }
  l->SetVisible(true);
}

// Also empties a table that already exists, so rows of a previous run do not carry over.
void CreerTableDestinatairesPublipostage() {
  EnvoiCourriers_detail::LignesTable().clear();
  EnvoiCourriers_detail::TableExiste = true;
}

void LibererTableDestinatairesPublipostage() {
  EnvoiCourriers_detail::LignesTable().clear();
  EnvoiCourriers_detail::TableExiste = false;
}

bool TableDestinatairesPublipostageExiste() { return EnvoiCourriers_detail::TableExiste; }

// This is the live vector, not a copy: adding a row may move its elements, and creating or freeing
// the table empties it.
const std::vector<TypeDestinatairePublipostage>& DestinatairesPublipostage() {
  return EnvoiCourriers_detail::LignesTable();
}

// Pupil and letter type are copied from the record at this moment, and later changes to the record
// do not reach the row. The cursors of the record's table and of the pupils are left on what was
// read. Calling twice with the same record adds two rows.
bool AjouterDestinataire(uint32_t aEnregistrement, bool aEstAbsence) {
  using namespace EnvoiCourriers_detail;
  TUniteTable& u = aEstAbsence ? static_cast<TUniteTable&>(UniteAbsence) : static_cast<TUniteTable&>(UniteRetard);
  if (!TableExiste || !u.Existe() || !u.AllerA(aEnregistrement)) return false;
  TypeDestinatairePublipostage d;
  d.Enregistrement = aEnregistrement;
  d.EstAbsence = aEstAbsence ? 1 : 0;
  d.Eleve = u.Valeur32(aEstAbsence ? DispositionAbsence::Eleve : DispositionRetard::Eleve);
  d.LettreType = u.Valeur32(aEstAbsence ? DispositionAbsence::LettreType : DispositionRetard::LettreType);
  // The pupil is checked last, so a row is added only once everything it refers to, apart from the
  // letter type, has been reached. A letter type of 0 is accepted, but LettresTypesEleve skips it
  // and no letter comes of it.
  if (d.Eleve == 0 || !UniteEleve.Existe() || !UniteEleve.AllerA(d.Eleve)) return false;
  LignesTable().push_back(d);
  return true;
}

// The search through the result keeps the order of first appearance: rows for pupils 8, 3, 8 give
// {8, 3}.
std::vector<uint32_t> ElevesDestinataires() {
  std::vector<uint32_t> r;
  for (const auto& d : EnvoiCourriers_detail::LignesTable())
    if (std::find(r.begin(), r.end(), d.Eleve) == r.end()) r.push_back(d.Eleve);
  return r;
}

std::vector<uint32_t> LettresTypesEleve(uint32_t aEleve) {
  std::vector<uint32_t> r;
  for (const auto& d : EnvoiCourriers_detail::LignesTable())
    if (d.Eleve == aEleve && d.LettreType != 0) r.push_back(d.LettreType);
  // Sorting comes first because unique only removes neighbours: {5, 2, 5} becomes {2, 5, 5}, then
  // {2, 5}.
  std::sort(r.begin(), r.end());
  r.erase(std::unique(r.begin(), r.end()), r.end());
  return r;
}

// Uses the same filter as the letter run and keeps only its second output, the 1-based positions.
std::vector<uint32_t> LignesDestinataires(uint32_t aEleve, bool aAbsence, uint32_t aLettreType) {
  std::vector<uint32_t> r;
  EnvoiCourriers_detail::Enregistrements(aEleve, aAbsence, aLettreType, &r);
  return r;
}

namespace EnvoiCourriers_detail {
// The record numbers are collected before the first callback, so a callback that changes the
// recipient rows or the current pupil does not disturb the walk. No cursor is saved: after a true
// answer the table is still on the record that stopped it. False also covers a null callback and
// an absent table.
bool PourChaqueSelection(bool aAbsence, TypeRappelTable aRappel, void* aDonnees) {
  TUniteTable& u = aAbsence ? static_cast<TUniteTable&>(UniteAbsence) : static_cast<TUniteTable&>(UniteRetard);
  if (!aRappel || !u.Existe()) return false;
  for (uint32_t n : Enregistrements(UniteEleve.NumeroCourant(), aAbsence, LettreTypeCourante))
    if (u.AllerA(n) && aRappel(aDonnees)) return true;
  return false;
}
}  // namespace EnvoiCourriers_detail

bool PourChaqueAbsenceSelectionnee(TypeRappelTable aRappel, void* aDonnees) {
  return EnvoiCourriers_detail::PourChaqueSelection(true, aRappel, aDonnees);
}
bool PourChaqueRetardSelectionne(TypeRappelTable aRappel, void* aDonnees) {
  return EnvoiCourriers_detail::PourChaqueSelection(false, aRappel, aDonnees);
}

// The set holds its own storage, so it is freed before returning, after the answer has been taken.
bool ExisteEmailDestinataire() {
  TypeLongSet s;
  LongSetInitialiser(s);
  for (uint32_t e : ElevesDestinataires()) LongSetAjouter(e, s);
  const bool r = ResponsableJoignableParEMailDansEnsemble(s);
  LongSetLiberer(s);
  return r;
}

// Must run before a merge that needs these fields. SourcesPublipostage returns a reference, so the
// assignments act on the shared structure.
void RelierSourcesPublipostage() {
  TypeSourcesPublipostage& s = SourcesPublipostage();
  s.AbsencesSelectionnees = &EnvoiCourriers_detail::AbsencesSelectionnees;
  s.RetardsSelectionnes = &EnvoiCourriers_detail::RetardsSelectionnes;
  s.RubriqueVieScolaire = &EnvoiCourriers_detail::RubriqueVieScolaire;
  s.RubriqueEleve = &EnvoiCourriers_detail::RubriqueEleve;
}

void InitialiserChoixPublipostage() {
  PublipostageImprimer = 1;
  PublipostageEnvoyerMail = 1;
}

// The defaults are set first, so an older stream succeeds with 1 and 1 and without a byte being
// consumed.
bool LireChoixPublipostage(TStream* aFlux, const TypeVersion& aVersion) {
  InitialiserChoixPublipostage();
  if (VersionInferieureA(aVersion, 5, 0, 4, 0, 4)) return true;
  // Both bytes go through locals and are stored together: if the second read fails, the first
  // value is discarded and both defaults remain.
  uint8_t i = 1, m = 1;
  if (!EnvoiCourriers_detail::LireOctet(aFlux, i) || !EnvoiCourriers_detail::LireOctet(aFlux, m)) return false;
  PublipostageImprimer = i;
  PublipostageEnvoyerMail = m;
  return true;
}

// The order, print then mail, must match the one in LireChoixPublipostage; a failed first write
// prevents the second.
bool EcrireChoixPublipostage(TStream* aFlux) {
  return TKoStream::EcrireBloc(aFlux, &PublipostageImprimer, 1) &&
         TKoStream::EcrireBloc(aFlux, &PublipostageEnvoyerMail, 1);
}

// For each pupil, letter type and person in turn: choose the channels, load and merge the model,
// deliver, then keep a copy and advance the records. The pupil cursor is restored on return, but
// the guardian and letter-type cursors and LettreTypeCourante stay where the run left them.
TypeResultatEnvoiCourriers EnvoyerCourriers(TZelCourrier& aCourrier, const TypeOptionsEnvoiCourriers& o) {
  using namespace EnvoiCourriers_detail;
  TypeResultatEnvoiCourriers r;
  if (!UniteEleve.Existe() || !UniteLettreType.Existe()) return r;
  TCurseurGarde lPositionEleve(UniteEleve);
  const bool lImprimante = o.Sortie && o.Sortie->Disponible();
  std::vector<uint32_t> lTraitees;
  for (uint32_t lEleve : ElevesDestinataires()) {
    // Asked before a pupil is started, so all the letters of the previous pupil are finished. The
    // clean-up and messages after the loop still run.
    if (o.Interrompu && o.Interrompu()) {
      r.Interrompu = true;
      break;
    }
    if (!UniteEleve.AllerA(lEleve)) continue;
    // The pupil is listed but not skipped: without a guardian record, the loop below still makes
    // one letter, with no addressee.
    if (NombreDestinatairesCourrierEleve() == 0) r.ElevesSansResponsable.push_back(lEleve);
    const uint32_t lResponsable = UniteEleve.Valeur32(DispositionEleve::Responsable);
    const bool lAvecResponsable =
        lResponsable != 0 && UniteResponsable.Existe() && UniteResponsable.AllerA(lResponsable);
    for (uint32_t lLettre : LettresTypesEleve(lEleve)) {
      for (int32_t i = 1; i <= (lAvecResponsable ? 2 : 1); ++i) {
        std::string lAdresse, lNom, lPrenom, lCivilite;
        bool lEmail = false;
        if (lAvecResponsable) {
          // The calls made for the previous person or letter may have moved this cursor, so it is
          // set again before the fields are read.
          UniteResponsable.AllerA(lResponsable);
          if (UniteResponsable.Octet(DispositionResponsable::Champ(i, PR::DestinataireCourrier)) == 0) continue;
          lAdresse = TexteChamp(UniteResponsable, DispositionResponsable::Champ(i, PR::EMail), 50);
          lNom = TexteChamp(UniteResponsable, DispositionResponsable::Champ(i, PR::Nom), 20);
          lPrenom = TexteChamp(UniteResponsable, DispositionResponsable::Champ(i, PR::Prenom), 25);
          CiviliteResponsableEleve(i, lCivilite);
          lEmail =
              UniteResponsable.Octet(DispositionResponsable::Champ(i, PR::AutorisationEMail)) != 0 && !lAdresse.empty();
        }
        // A person who cannot be mailed gets paper even when printing is off. One who can gets
        // paper only if Imprimer is set, and mail if EnvoyerMail is set or printing is off. So
        // with both options off, that person is mailed and the others are printed for.
        const bool lSuiviCourrier = !lEmail || o.Imprimer;
        const bool lSuiviMail = lEmail && (o.EnvoyerMail || !o.Imprimer);

        if (!UniteLettreType.AllerA(lLettre)) continue;
        // The selection functions called back during the merge filter on this variable, so it must
        // be set before FusionnerEleve.
        LettreTypeCourante = lLettre;
        const uint8_t lCategorie = UniteLettreType.Octet(LT::Categorie);
        const std::string lFichier = TexteChamp(UniteLettreType, LT::NomFichier, 255);
        const uint8_t lPresent = UniteLettreType.Octet(LT::FichierPresent);
        // A cleared flag ends the test at once, without trying to load the file.
        if (lPresent == 0 || !aCourrier.ChargerCourrier(lFichier, false)) {
          r.ModeleManquant = true;
          // A link or server failure says nothing of the stored model: only the
          // server's answer that it has none clears the flag.
          if (lPresent != 0 && aCourrier.AbsentDuServeur() && UniteLettreType.AllerA(lLettre))
            ModifierFichierPresentLettreType(0);
          continue;
        }
        // The name and birth date copied into the letter's header come from the current pupil, so
        // the cursor is set again after the load.
        UniteEleve.AllerA(lEleve);
        auto& h = aCourrier.Entete().Octets;
        ShortString<25>(TexteChamp(UniteEleve, DispositionEleve::Nom, 25))
            .Ecrire(h.data() + TEnteteCourrier::OffsetNomEleve);
        ShortString<25>(TexteChamp(UniteEleve, DispositionEleve::Prenom, 25))
            .Ecrire(h.data() + TEnteteCourrier::OffsetPrenomEleve);
        std::memcpy(h.data() + TEnteteCourrier::OffsetDateNaissance,
                    UniteEleve.Enregistrement() + DispositionEleve::DateNaissance, 8);

        ContexteFusion c;
        c.Personne = i;
        c.Destinataires = NombreDestinatairesCourrierEleve();
        std::vector<uint32_t> lAbsences, lRetards, lLignes;
        // Category 0 takes both kinds, 1 only absences and 2 only lateness. lLignes receives the
        // rows of the kinds taken, so rows left out by the category are not reported as treated.
        if (lCategorie == 0 || lCategorie == 1) lAbsences = Enregistrements(lEleve, true, lLettre, &lLignes);
        if (lCategorie == 0 || lCategorie == 2) lRetards = Enregistrements(lEleve, false, lLettre, &lLignes);
        // The merge needs index positions, while the follow-ups further down need record numbers,
        // so both forms are kept.
        c.Absences = PositionsIndex2(UniteAbsence, lAbsences);
        c.Retards = PositionsIndex2(UniteRetard, lRetards);
        aCourrier.FusionnerEleve(c);

        bool lImprime = false, lEnvoye = false;
        if (lImprimante && lSuiviCourrier) {
          // Copies are held to 1 to 99: a request for 0 prints one, a request for 250 prints 99.
          lImprime = o.Sortie->Imprimer(aCourrier, std::clamp(o.Copies, 1, 99));
          if (lImprime) ++r.Imprimes;
        }
        if (lSuiviMail && o.Mail) {
          UniteEleve.AllerA(lEleve);
          // The subject names what the letter is about (absences, lateness).
          aCourrier.PreparerMail(*o.Mail, lCategorie == 1 ? 1 : 0);
          o.Mail->AdresseDestinataire = lAdresse;
          o.Mail->NomDestinataire = SansEspacesAuxBouts(lPrenom + " " + lNom);
          lEnvoye = o.Mail->Envoyer();
          if (lEnvoye) {
            ++r.MailsEnvoyes;
          } else {
            // A failed mail does not stop the run, and if the same letter was also printed it
            // still counts as delivered.
            ++r.MailsEchoues;
            MessageKal(true,
                       TraduireCle("EcnCtrlsEmailPasEnvoyeA") + " " + lAdresse + "\r\n" +
                           TraduireCle("EcnCtrlsEmailPasEnvoyeLigne1") + "\r\n" +
                           TraduireCle("EcnCtrlsEmailPasEnvoyeLigne2") + "\r\n" +
                           TraduireCle("EcnCtrlsEmailPasEnvoyeLigne3") + "\r\n" +
                           TraduireCle("EcnCtrlsEmailPasEnvoyeLigne4"),
                       TraduireCle("EcnCtrlsEnvoiEmailImpossible"), gmkNormal, bmkFermer);
          }
        }
        // Pictures are reported only for a letter that went out. The same model serves many
        // pupils, hence the search for duplicates.
        if ((lImprime || lEnvoye) && aCourrier.Texte())
          for (const std::string& lImage : aCourrier.Texte()->ImagesRefusees()) {
            const std::string n = lFichier + " : " + lImage;
            if (std::find(r.ImagesNonDessinees.begin(), r.ImagesNonDessinees.end(), n) == r.ImagesNonDessinees.end())
              r.ImagesNonDessinees.push_back(n);
          }
        // Nothing delivered to this person: no copy, no follow-up, the records stay where they are.
        if (!lImprime && !lEnvoye) continue;
        lTraitees.insert(lTraitees.end(), lLignes.begin(), lLignes.end());

        std::string N;
        UniteEleve.AllerA(lEleve);
        // N is handed over here and then written as the subject of the follow-ups, so this call
        // has to come before SuivreEtAvancer.
        aCourrier.EnregistrerCourrierEnvoye(lCategorie, i, N);
        std::vector<uint32_t> lActions;
        // A letter both printed and mailed gives two actions, hence two follow-ups on each record.
        if (lImprime) lActions.push_back(TrouverActionDeSuiviCourrier());
        if (lEnvoye) lActions.push_back(TrouverActionDeSuiviMail());
        uint32_t lSuivante = 0;
        TDateTime lDateSuivante = 0;
        if (UniteLettreType.AllerA(lLettre)) {
          const uint32_t lIdentSuivante = UniteLettreType.Valeur32(LT::LettreTypeSuivante);
          // Both values are read before TrouverLettreType, which moves the cursor to another
          // letter type.
          const int32_t lDelai = static_cast<int32_t>(UniteLettreType.Valeur32(LT::Delai));
          // Dates count in days, so a delay of 15 gives today + 15; a delay of 0 leaves the date
          // at 0.
          if (lDelai != 0) lDateSuivante = Date() + lDelai;
          // The stored link is an identifier, not a record number: the type is looked up and its
          // record number taken from the cursor. Without a link or a match, lSuivante stays 0.
          if (lIdentSuivante != 0 && TrouverLettreType(lIdentSuivante))
            lSuivante = XiNumeroCourant(UniteLettreType.Handle());
        }
        const std::string lDestinataire =
            lAvecResponsable ? SansEspacesAuxBouts(lCivilite + " " + lNom).substr(0, 20) : "";
        // With two guardian persons this runs once for each. The letter type comes from the
        // recipient rows, which do not change when the records advance, so the second person gets
        // the same letter and the records move one step, not two.
        SuivreEtAvancer(true, lAbsences, lActions, lLettre, N, lDestinataire, lSuivante, lDateSuivante, r.Suivis);
        SuivreEtAvancer(false, lRetards, lActions, lLettre, N, lDestinataire, lSuivante, lDateSuivante, r.Suivis);
      }
    }
  }
  // The connection is closed once for the whole run, after the last pupil or an interruption.
  if (o.Mail) TCourrierHTML::Deconnecter();
  // Two persons receiving the same letter add the same rows twice; sorting brings the repeats
  // together so that unique can remove them.
  std::sort(lTraitees.begin(), lTraitees.end());
  lTraitees.erase(std::unique(lTraitees.begin(), lTraitees.end()), lTraitees.end());
  r.LignesTraitees = lTraitees;
  if (!r.ElevesSansResponsable.empty()) {
    std::string t = TraduireCle(r.ElevesSansResponsable.size() == 1 ? "EcnLancementPublipostageNaPasDeResponsable"
                                                                    : "EcnLancementPublipostageNontPasDeResponsable") +
                    "\r\n";
    TCurseurGarde p(UniteEleve);
    for (uint32_t e : r.ElevesSansResponsable)
      if (UniteEleve.AllerA(e))
        t += "- " + TexteChamp(UniteEleve, DispositionEleve::Nom, 25) + " " +
             TexteChamp(UniteEleve, DispositionEleve::Prenom, 25) + "\r\n";
    MessageKal(true, t, "", gmkInformation, bmkFermer);
  }
  if (r.ModeleManquant) MessageKal(true, TraduireCle("EcnLancementPublipostagePbFichier"), "", gmkNormal, bmkFermer);
  if (!r.ImagesNonDessinees.empty()) {
    std::string t = TraduireCle("EcnLancementPublipostageImagesNonImprimees") + "\r\n";
    for (const std::string& n : r.ImagesNonDessinees) t += "- " + n + "\r\n";
    MessageKal(true, t, "", gmkNormal, bmkFermer);
  }
  return r;
}

TParcoursApercuCourriers::TParcoursApercuCourriers(std::vector<uint32_t> aEleves, std::vector<uint32_t> aLettresTypes)
    : FEleves(std::move(aEleves)), FLettresTypes(std::move(aLettresTypes)) {
  // Pupils and letter types are read at the same index, so the second list is cut or filled with 0
  // to the length of the first: 3 pupils with 2 types give the third pupil type 0.
  FLettresTypes.resize(FEleves.size(), 0);
  // Without pupils FPaire stays 0, which makes Afficher answer false.
  if (!FEleves.empty()) EntrerPaire(1);
}

void TParcoursApercuCourriers::EntrerPaire(size_t k) {
  using namespace EnvoiCourriers_detail;
  // An out-of-range pair is ignored and the current one stays in place.
  if (k == 0 || k > FEleves.size()) return;
  FPaire = k;
  const uint32_t lLettre = FLettresTypes[k - 1], lEleve = FEleves[k - 1];
  if (UniteLettreType.Existe() && UniteLettreType.AllerA(lLettre)) {
    LettreTypeCourante = lLettre;
    FNomFichier = TexteChamp(UniteLettreType, LT::NomFichier, 255);
    FCategorie = UniteLettreType.Octet(LT::Categorie);
  }
  // Starting from a new context keeps the previous pair's absences and lateness out of this one.
  FContexte = ContexteFusion{};
  if (UniteEleve.Existe()) UniteEleve.AllerA(lEleve);
  // At least one person is counted, so a pupil without any letter recipient still has a page in
  // the preview.
  FContexte.Destinataires = std::max(1, NombreDestinatairesCourrierEleve());
  if (TableExiste) {
    // The preview shows both kinds, whatever the letter type's category.
    FContexte.Absences = PositionsIndex2(UniteAbsence, Enregistrements(lEleve, true, lLettre));
    FContexte.Retards = PositionsIndex2(UniteRetard, Enregistrements(lEleve, false, lLettre));
  }
  FContexte.Personne = DestinataireCourrierResponsableEleve();
}

// Goes back through the persons first, then to the last person of the previous pair: from person 1
// of pair 2, with two recipients in pair 1, it lands on person 2 of pair 1. EntrerPaire selects
// the first recipient, so the person is set after it.
bool TParcoursApercuCourriers::Precedent() {
  if (FContexte.Personne > 1) {
    --FContexte.Personne;
    return true;
  }
  if (FPaire > 1) {
    EntrerPaire(FPaire - 1);
    FContexte.Personne = FContexte.Destinataires;
    return true;
  }
  return false;
}

// Mirrors Precedent, but keeps the person chosen by EntrerPaire when it changes pair.
bool TParcoursApercuCourriers::Suivant() {
  if (FContexte.Personne < FContexte.Destinataires) {
    ++FContexte.Personne;
    return true;
  }
  if (FPaire < FEleves.size()) {
    EntrerPaire(FPaire + 1);
    return true;
  }
  return false;
}

// Tells whether there is something before the current page without moving: any pair after the
// first qualifies, while the first needs a person beyond 1.
bool TParcoursApercuCourriers::PrecedentVisible() const {
  return FPaire > 1 || (FPaire == 1 && FContexte.Personne > 1 && FContexte.Destinataires > 1);
}

bool TParcoursApercuCourriers::SuivantVisible() const {
  return FPaire < FEleves.size() ||
         (FPaire == FEleves.size() && FContexte.Personne < FContexte.Destinataires && FContexte.Personne > 0);
}

// Pupil and letter type are made current again because other code may have moved them since
// EntrerPaire, and the merge reads them. The context is not rebuilt, so the person chosen by
// Precedent or Suivant is kept.
bool TParcoursApercuCourriers::Afficher(TZelCourrier& aCourrier, bool aAttente) {
  if (FPaire == 0) return false;
  if (UniteEleve.Existe()) UniteEleve.AllerA(FEleves[FPaire - 1]);
  LettreTypeCourante = FLettresTypes[FPaire - 1];
  if (!aCourrier.ChargerCourrier(FNomFichier, aAttente)) return false;
  aCourrier.FusionnerEleve(FContexte);
  return true;
}
