/*
 * Builds the catalogue of data that the import and export screens offer, and supplies the text of
 * each exported cell. Description() lays out every kind of data with its columns;
 * RemplirListeDonneesImportExport turns that layout into the objects of ListeDonneesImportExport.
 * An export procedure captures nothing: it reads the current records of the table units and the
 * export context held in globals, so the row's record must be current before its columns are asked
 * for. Columns that follow a link move other tables' cursors, and many save and restore them. The
 * marks export also advances a step counter, EtapeNotes, so its columns have to run in catalogue
 * order. CreerCatalogueImportExport has to run before the list is used, and LibererContexteExport
 * puts the per-export state back to its starting point.
 */
#include "importexport/CatalogueImportExport.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "documents/courriers/EnvoiCourriers.h"
#include "link/MotDePasse.h"
#include "platform/Unites.h"
#include "store/LongSet.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/TexteCode.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/Examens.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Matieres.h"
#include "tables/enseignement/MoyennesServices.h"
#include "tables/enseignement/Periodes.h"
#include "tables/enseignement/RelationsPeriodes.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Bulletins.h"
#include "tables/personnes/Civilites.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/MaitresDeStage.h"
#include "tables/personnes/Professeurs.h"
#include "tables/personnes/Responsables.h"
#include "tables/personnes/Telephones.h"
#include "tables/references/Enumerations.h"
#include "tables/references/Geographie.h"
#include "tables/references/Matieres.h"
#include "tables/references/Motifs.h"
#include "tables/references/Niveaux.h"
#include "tables/references/Orientations.h"
#include "tables/viescolaire/RelationsClasseEleve.h"
#include "users/Droits.h"

// Owned here: made by CreerCatalogueImportExport, deleted and set back to null by
// LibererCatalogueImportExport. The pupil groups column also reads its separator and falls back to
// a space while this is null.
TListeDonneesImportExportZEL* ListeDonneesImportExport = nullptr;
// Headcount table keyed by class number, built with CreerTableEffectifsExport and freed by
// LibererContexteExport. While it is null the class headcount column is simply empty.
void* EffectifsClassesExport = nullptr;
// The same kind of table, keyed by group number.
void* EffectifsGroupesExport = nullptr;
// Borrowed: LibererContexteExport sets it to null without freeing it, so whoever sets it must keep
// the entry alive during the export. The assessment count and coefficient columns are empty while
// it is null.
const TypeEntreeServiceExport* EntreeServiceExportee = nullptr;
// Positions of the assessments to export, in the layout of CreerTablePositionsExport. Its rows
// give the order of the cells both in the assessment lines and in each pupil's marks, which is
// what keeps them aligned.
void* DevoirsNotesExport = nullptr;
// Positions of the pupils to export. Its current row says which pupil the marks line is about, and
// its last row ends the block.
void* ElevesNotesExport = nullptr;
// Where the marks block stands: 0 is the service heading, 1 the dates, 2 the coefficients, 3 the
// optional or compulsory line, 4 and above the pupil lines. The coefficient column goes from 0 to
// 1, LigneDevoirs adds one each time, the pupil name column sets 5, and FinDeLigneNotes goes back
// to 0.
uint32_t EtapeNotes = 0;
// Borrowed form whose selected data tells ChampExporte which columns are placed.
// LibererContexteExport leaves it as it is.
TFicheImportExport* FicheExport = nullptr;
// Counts from 1; the hour columns subtract 1 to index their label lists.
int32_t NumeroSequenceExport = 0;

// clang-format off
#define VESTRAL_EXPORT \
  [](TMoteurImportExport* aMoteur, int32_t a2, int32_t a3, int32_t a4, void* a5, bool& aSuite, std::string& aTexte, \
     bool& aPresent)
// clang-format on

namespace CatalogueImportExport_detail {
// The guardian person (1 or 2) the current row of the guardian-recipients table names.
int32_t PersonneDestinataireExport() {
  // Courant is checked against the row count before it is used as an index. Without a table, or
  // past its end, the first person is taken.
  const TypeTableDestinatairesResponsables* t = TableDestinatairesResponsables();
  return t && t->Courant < t->Lignes.size() ? t->Lignes[t->Courant].Personne : 1;
}

// --- links and texts ------------------------------------------------------

// Makes the linked record current (a link of 0 or to a missing record leaves
// the buffer zeroed and no current record).
bool Suivre(TUniteTable& aCible, uint32_t aNumero) {
  // A table that does not exist is left entirely alone, so its buffer is not cleared in this case;
  // callers must go by the returned value.
  if (!aCible.Existe()) return false;
  if (aCible.AllerA(aNumero)) return true;
  // Without this the buffer could still hold the record read before, and a later field read would
  // give another record's value.
  aCible.ViderEnregistrement();
  return false;
}

// Reads the link stored at aLien in the source's current record, follows it in aCible and returns
// one text, or an empty one when the link leads nowhere. By default aCible stays on the linked
// record; pass aGarderPosition when something else relies on its cursor.
std::string TexteLie(const TUniteTable& aSource, uint16_t aLien, TUniteTable& aCible, uint16_t aTexte,
                     uint8_t aCapacite, bool aGarderPosition = false) {
  // The position has to be saved before Suivre moves the cursor, and restored only after the text
  // has been copied out of the record.
  if (aGarderPosition) aCible.EmpilerPosition();
  std::string t = Suivre(aCible, aSource.Valeur32(aLien)) ? aCible.Texte(aTexte, aCapacite) : std::string();
  if (aGarderPosition) aCible.DepilerPosition();
  return t;
}

// Returns 0, which the callers treat as no date, when there is no current record. The bytes are
// copied rather than read through a cast because aOffset need not be aligned for a TDateTime.
TDateTime Date(const TUniteTable& u, uint16_t aOffset) {
  TDateTime d = 0;
  if (const uint8_t* e = u.Enregistrement()) std::memcpy(&d, e + aOffset, sizeof d);
  return d;
}

// A value of 0 or below gives an empty text here, whereas DateJJMMAA blanks only an exact 0 and
// would print a negative date. Changing a column from one to the other therefore changes more than
// the format of the year.
std::string DateCourte(TDateTime d) { return d > 0 ? DateToStr(d) : std::string(); }
std::string DateJJMMAA(TDateTime d) { return d != 0 ? FormatDateTime("dd/mm/yy", d) : std::string(); }
// Counts bytes, not characters. A text of n bytes or fewer comes back whole.
std::string Coupe(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// Logins and passwords leave the base in clear only for an administrator.
bool SecretsPermis() { return UtilisateurCourantEstAdministrateur(); }

// Looks up one headcount by writing the wanted number into the table's own record buffer and
// searching index 2, the key made by CreerTableEffectifsExport. When the row is found the same
// buffer holds it, and the count is read from there. A null table or an unlisted number gives an
// empty text, not "0".
std::string Effectif(void* aTable, uint32_t aNumero) {
  if (!aTable) return {};
  auto* e = static_cast<uint8_t*>(aTable);
  std::memcpy(e + DispositionEffectifExport::Numero, &aNumero, 4);
  // Both tests are needed: the call has to succeed and StatutXi has to report a found key,
  // otherwise the buffer may not hold the row asked for.
  if (XiChercher(aTable, 2) == 0 || StatutXi != XI_TROUVE) return {};
  int32_t n;
  std::memcpy(&n, e + DispositionEffectifExport::Effectif, 4);
  return std::to_string(n);
}

// The kind is used directly as an index, for instance 2 gives "Semestrielle", so the order of the
// words must follow the stored values.
void MotNotation(uint8_t aGenre, std::string& aTexte) {
  static const char* const kMots[] = {"Aucun", "Trimestrielle", "Semestrielle", "Annuelle", "Multiple"};
  if (aGenre <= 4) aTexte = kMots[aGenre];  // other kinds leave the text as passed
}

// Start of the window used for a pupil's class and groups. Callers add 364 to get its end, so a
// window starting on day 100 ends on day 464.
TDateTime PremiereDateBase() { return ParametresBase[static_cast<size_t>(SlotBaseCourant())].PremiereDate; }

// --- pupils -----------------------------------------------------------------

namespace DE = DispositionEleve;
namespace DP = DispositionPersonneResponsable;

// A guardian column: the pupil's guardian record current (cursor restored after).
template <class F>
void ColonneResponsable(std::string& aTexte, F aLire) {
  // Cleared first because aLire does not run for a pupil without a guardian record, and the text
  // passed in would otherwise remain in the cell.
  aTexte.clear();
  UniteResponsable.EmpilerPosition();
  // aLire is called only with the guardian's record current, which is what ChampPersonne and the
  // functions built on it need.
  if (Suivre(UniteResponsable, UniteEleve.Valeur32(DE::Responsable))) aLire();
  // Reached whether or not the link was followed, so each saved position is matched by one
  // restore.
  UniteResponsable.DepilerPosition();
}

// One guardian record holds several persons; Champ gives the offset of the field for person n. The
// record must already be current, through ColonneResponsable or through the row being exported.
std::string ChampPersonne(int32_t n, uint16_t aChamp, uint8_t aCapacite) {
  return UniteResponsable.Texte(DispositionResponsable::Champ(n, aChamp), aCapacite);
}
// A person counts as present when the name field is not empty; there is no separate flag consulted
// here.
bool PersonneNommee(int32_t n) { return !ChampPersonne(n, DP::Nom, 20).empty(); }

// The civility table's cursor is put back afterwards, and a person without a civility gives an
// empty text. TexteCivilite reads the current civility, so it must run between the move and the
// restore.
std::string CivilitePersonne(int32_t n) {
  UniteCivilite.EmpilerPosition();
  const std::string t = Suivre(UniteCivilite, UniteResponsable.Valeur32(DispositionResponsable::Champ(n, DP::Civilite)))
                            ? TexteCivilite()
                            : std::string();
  UniteCivilite.DepilerPosition();
  return t;
}

// Chooses among three secrets. aENT is tested before aLogin, so (true, true) gives the ENT login,
// (true, false) the ordinary login and (false, false) the password.
std::string SecretPersonne(int32_t n, bool aLogin, bool aENT) {
  // An unnamed person gets no secret, so the columns of a second guardian who was never entered
  // stay empty. The administrator test applies to the ENT login too, in addition to the test on
  // the next line.
  if (!PersonneNommee(n) || !SecretsPermis()) return {};
  if (aENT && !AdministrateurEtActiviteENT()) return {};
  std::string t;
  if (aENT)
    LoginENTResponsable(n, t);
  else if (aLogin)
    LoginResponsable(n, t);
  else
    MotDePasseResponsable(n, t);
  return t;
}

// Finds the subject of option n in the pupil's relations, then follows its link to the label. The
// key needs all three parts in the order of index 3: kind 1, the pupil, and the option number. The
// result is empty when the relation is absent.
std::string OptionEleve(int32_t n) {
  namespace R = DispositionRelationMatiereEleve;
  if (!UniteRelationMatiereEleve.Existe()) return {};
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  const std::vector<uint32_t> l = UniteRelationMatiereEleve.NumerosAvecCle(
      3, {{R::Genre, 1, 1}, {R::Eleve, 4, lEleve}, {R::Numero, 4, static_cast<uint32_t>(n)}});
  // If several relations match, the first in the list is taken. The relation table is left on that
  // record, which TexteLie then reads as its source.
  if (l.empty() || !UniteRelationMatiereEleve.AllerA(l.front())) return {};
  return TexteLie(UniteRelationMatiereEleve, R::Matiere, UniteMatiere, DispositionMatiere::Libelle, 30);
}

// TrouverTelephoneEleve has to succeed before the read, because the text is taken from the contact
// it leaves current.
std::string ContactEleve(int32_t n, uint16_t aChamp, uint8_t aCapacite) {
  return TrouverTelephoneEleve(n) ? UniteTelephoneEleve.Texte(aChamp, aCapacite) : std::string();
}

// Callback for the walk over a pupil's groups. d must point to a vector of strings, since the cast
// is unchecked. Names are added in the order of the walk, which becomes their order in the cell.
bool AjouterNomGroupe(void* d) {
  auto& l = *static_cast<std::vector<std::string>*>(d);
  l.push_back(UniteGroupe.Texte(DispositionGroupe::Nom, 16));
  return false;
}

// --- teachers ---------------------------------------------------------------

namespace DPr = DispositionProfesseur;

// Builds "civility name [first name]" under byte limits that follow the field sizes, and puts the
// teacher cursor back. A number that leads to no teacher gives an empty text.
std::string TexteProfesseurSelon(uint32_t aProfesseur, bool aAvecPrenom, size_t aCoupeNom) {
  UniteProfesseur.EmpilerPosition();
  std::string t;
  if (Suivre(UniteProfesseur, aProfesseur)) {
    std::string c;
    LibelleCiviliteProfesseur(c);
    // 20 bytes of civility and the space make 21.
    t = Coupe(c + " ", 21);
    // 21 bytes and a name of at most 30 make 51, the limit both callers pass, so at these sizes
    // the name itself is not shortened.
    t = Coupe(t + UniteProfesseur.Texte(DPr::Nom, 30), aCoupeNom);
    // The space brings 51 to 52. A first name of 19 bytes would give 71, cut to 68, which is the
    // width of the teacher column in the services data.
    if (aAvecPrenom) t = Coupe(Coupe(t + " ", 52) + UniteProfesseur.Texte(DPr::Prenom, 19), 68);
  }
  UniteProfesseur.DepilerPosition();
  return t;
}

// aLien is the offset of the class field to follow, which lets one function serve both the first
// and the second head teacher. The teacher cursor is restored, and a class without that teacher
// gives an empty text.
std::string PrincipalDeClasse(uint16_t aLien) {
  UniteProfesseur.EmpilerPosition();
  std::string t;
  if (Suivre(UniteProfesseur, UniteClasse.Valeur32(aLien))) LibelleProfesseur(true, true, t);
  UniteProfesseur.DepilerPosition();
  return t;
}

// --- services ---------------------------------------------------------------

namespace DS = DispositionService;

// This byte decides what the DS::Matiere link points at: a sub-subject when it is 0, a subject
// otherwise. The link must not be followed before asking.
bool ServiceSurSousMatiere() { return UniteService.Octet(DS::Principal) == 0; }

// A service on a subject needs one link; a service on a sub-subject needs two, since the subject
// is then reached through the sub-subject's own link.
std::string MatiereDeService() {
  if (!ServiceSurSousMatiere())
    return TexteLie(UniteService, DS::Matiere, UniteMatiere, DispositionMatiere::Libelle, 30);
  // This move leaves the sub-subject current, and the next line uses it as the source of the
  // second link.
  if (!Suivre(UniteSousMatiere, UniteService.Valeur32(DS::Matiere))) return {};
  return TexteLie(UniteSousMatiere, DispositionSousMatiere::Matiere, UniteMatiere, DispositionMatiere::Libelle, 30);
}

// Empty for a service on a whole subject, because its link is then a subject number and would name
// an unrelated record in the sub-subject table.
std::string SousMatiereDeService() {
  if (!ServiceSurSousMatiere()) return {};
  return TexteLie(UniteService, DS::Matiere, UniteSousMatiere, DispositionSousMatiere::Libelle, 20);
}

// Tests byte 11 of the options area; any non-zero value means optional.
bool ServiceFacultatif() { return UniteService.Octet(DS::Options + 11) != 0; }

// Needs the exported service entry, not the service record. Without an entry, or when the entry
// carries no coefficient, the text is empty.
std::string CoefficientService() {
  if (!EntreeServiceExportee) return {};
  const TypeEntreeServiceExport& e = *EntreeServiceExportee;
  if (!e.AvecCoefficient) return {};
  // The entry's own coefficient is used only when PremierDrapeau is off and CoefficientPropre is
  // on; DrapeauNote then replaces the number with a one-byte mark. Every other combination falls
  // through to LibelleCoefficient.
  if (!e.PremierDrapeau && e.CoefficientPropre)
    return e.DrapeauNote ? "\xB9" : NoteVersTexteSimple(e.Coefficient, true);
  return LibelleCoefficient(e);
}

// --- grades block -----------------------------------------------------------

// The current row of ElevesNotesExport makes its pupil current (index 2 position).
bool PositionnerEleveNotes() {
  // A pupil table whose cursor is on no row has nothing valid in its buffer to read a position
  // from, so the function stops before using it.
  if (!ElevesNotesExport || XiNumeroCourant(ElevesNotesExport) == 0 || !UniteEleve.Existe()) return false;
  uint32_t p;
  std::memcpy(&p, static_cast<uint8_t*>(ElevesNotesExport) + DispositionPositionExport::Position, 4);
  // What is stored is a position in an index, not a record number. It means something only in the
  // index IndexPositionsExport names, so the table must have been filled with positions from that
  // same index.
  return XiPositionner(UniteEleve.Handle(), IndexPositionsExport(UniteEleve), p);
}

// The assessments of DevoirsNotesExport, index 0 (insertion) order, each made current in turn.
template <class F>
void PourChaqueDevoirExporte(F aFaire) {
  // Gathers the positions first, then visits the assessments, so a callback may move the cursor of
  // DevoirsNotesExport without disturbing the walk.
  if (!DevoirsNotesExport || !UniteDevoir.Existe()) return;
  std::vector<uint32_t> lPositions;
  // Goes through record numbers and skips the ones that are not there, so the loop may need more
  // tries than there are rows. It stops once all are gathered or after twice the count plus one:
  // with 3 rows, the numbers 1 to 7 are tried at most.
  for (uint32_t r = 1; r <= XiNombre(DevoirsNotesExport) * 2 + 1 && lPositions.size() < XiNombre(DevoirsNotesExport);
       ++r) {
    if (!XiAllerA(DevoirsNotesExport, r)) continue;
    uint32_t p;
    std::memcpy(&p, static_cast<uint8_t*>(DevoirsNotesExport) + DispositionPositionExport::Position, 4);
    lPositions.push_back(p);
  }
  for (uint32_t p : lPositions) {
    // aFaire still runs when the position cannot be reached. Each listed assessment thus produces
    // its cell in every line, and the following cells do not slide to the left.
    if (!XiPositionner(UniteDevoir.Handle(), IndexPositionsExport(UniteDevoir), p)) UniteDevoir.AllerA(0);
    aFaire();
  }
}

// Writes one line of the block above the pupils: dates for aGenre 0, coefficients for 1, optional
// or compulsory for any other value. Blank cells come first, one for each placed pupil column, so
// that an assessment's cell stands above its marks.
void LigneDevoirs(TMoteurImportExport* aMoteur, int aGenre, bool& aSuite, std::string& aTexte) {
  aTexte.clear();
  std::vector<std::string> lTextes;
  TypeLongSet lLargeurs;
  LongSetInitialiser(lLargeurs);
  // These are the identifiers of the name, first name and two average columns in the NOTES data,
  // and the widths below repeat the sizes given there. Changing either in the catalogue means
  // changing it here.
  const int32_t kChamps[4] = {13, 14, 15, 16};
  const uint32_t kLargeurs[4] = {32, 32, 8, 8};
  for (int i = 0; i < 4; ++i)
    if (ChampExporte(kChamps[i])) {
      // Texts and widths are parallel lists, so every text added needs its width. With name, first
      // name and one average placed and two assessments, the line has five cells of widths 32, 32,
      // 8, 8 and 8.
      lTextes.emplace_back();
      LongSetAjouterEnFin(kLargeurs[i], lLargeurs);
    }
  PourChaqueDevoirExporte([&] {
    std::string v;
    if (aGenre == 0) {
      // A date of 0, which is also what a missing record gives, leaves the cell empty.
      const TDateTime d = Date(UniteDevoir, DispositionDevoir::Date);
      v = d != 0 ? FormatDateTime("dd/mm", d) : std::string();
    } else if (aGenre == 1) {
      ValeurNoteLong c = 0;
      uint16_t c16 = 0;
      // The stored coefficient takes two bytes, so it is read into a 16-bit value and widened
      // afterwards; copying straight into the wider type would need bytes the field does not have.
      // Without a record it stays 0.
      if (const uint8_t* e = UniteDevoir.Enregistrement()) std::memcpy(&c16, e + DispositionDevoir::Coefficient, 2);
      c = static_cast<ValeurNoteLong>(c16);
      v = FloatToStr(static_cast<double>(NoteVersReel(c)));
    } else {
      v = UniteDevoir.Octet(DispositionDevoir::Options + 2) != 0 ? "Facultatif" : "Obligatoire";
    }
    lTextes.push_back(v);
    LongSetAjouterEnFin(8, lLargeurs);
  });
  JoindreValeurs(aMoteur, lTextes, lLargeurs, aTexte);
  LongSetLiberer(lLargeurs);
  aSuite = false;
  // Moves to the next line of the block. Three calls take the step from 1 to 4, where the pupil
  // lines begin, so this function must run once for each line and no more.
  ++EtapeNotes;
}

// Gives the marks of the current pupil, one cell per assessment, by the same walk as LigneDevoirs.
// The order and the number of cells therefore match the lines above.
std::string LigneNotes(TMoteurImportExport* aMoteur) {
  std::string t;
  std::vector<std::string> lTextes;
  TypeLongSet lLargeurs;
  LongSetInitialiser(lLargeurs);
  // Taken once for the whole line, so the name or first name column must already have made the
  // right pupil current.
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  PourChaqueDevoirExporte([&] {
    namespace N = DispositionNoteDEleve;
    // A missing mark is written as one space and still takes up a cell.
    std::string v = " ";
    const uint32_t lDevoir = UniteDevoir.NumeroCourant();
    // A number of 0 means no current record; searching with it would look for marks that belong to
    // nobody.
    if (lDevoir && lEleve && UniteNoteDEleve.Existe()) {
      // Index 1 is searched on assessment then pupil, in that order. If several marks match, the
      // first is used.
      const std::vector<uint32_t> l =
          UniteNoteDEleve.NumerosAvecCle(1, {{N::Devoir, 4, lDevoir}, {N::Eleve, 4, lEleve}});
      if (!l.empty()) {
        // Saved only when there is a mark to read, and restored inside the same block, so the two
        // stay paired even when AllerA fails.
        UniteNoteDEleve.EmpilerPosition();
        if (UniteNoteDEleve.AllerA(l.front())) {
          ValeurNote n;
          std::memcpy(&n, UniteNoteDEleve.Enregistrement() + N::Note, sizeof n);
          v = NoteVersTexte(n, true, false);
        }
        UniteNoteDEleve.DepilerPosition();
      }
    }
    lTextes.push_back(v);
    LongSetAjouterEnFin(8, lLargeurs);
  });
  JoindreValeurs(aMoteur, lTextes, lLargeurs, t);
  LongSetLiberer(lLargeurs);
  return t;
}

// aRang picks one of three averages that are worked out together; it is used as an index without a
// check and must be 0, 1 or 2. The catalogue asks for 0 and 1.
std::string Moyenne(int aRang) {
  ValeurNote m[3] = {NOTE_AUCUNE, NOTE_AUCUNE, NOTE_AUCUNE};
  const uint32_t lService = UniteService.NumeroCourant(), lClasse = UniteService.Valeur32(DS::Classe);
  // With the period filter on kind 1 the annual calculation is used, and for any other kind the
  // period one. Both fill the same three places.
  if (GenreFiltrePeriode == 1)
    CalculerMoyennesAnnuellesServiceEleve(lService, 0, lClasse, m[0], m[1], m[2], nullptr);
  else
    CalculerMoyennesServiceEleve(lService, 0, lClasse, false, false, m[0], m[1], m[2]);
  // These two values are markers, not marks, so they become an empty cell instead of being
  // formatted.
  if (m[aRang] == NOTE_AUCUNE || m[aRang] == NOTE_SANS_RESULTAT) return {};
  return NoteVersTexte(m[aRang], true, false);
}

// Goes back to the service heading once the current pupil is the last in index 1. With 25 pupils,
// position 24 leaves the step alone and position 25 sets it to 0.
void FinDeLigneNotes() {
  const uint32_t n = ElevesNotesExport ? XiNombre(ElevesNotesExport) : 0;
  // Position 0 stands for no table or no current row. When there are no pupils at all the count is
  // 0 as well, so the two are equal and the step is reset too.
  const uint32_t p = ElevesNotesExport && XiNumeroCourant(ElevesNotesExport) ? XiPosition(ElevesNotesExport, 1) : 0;
  if (p == n) EtapeNotes = 0;
}

// --- catalogue description ----------------------------------------------------

struct TypeDescChamp {
  // Identifies the column within its data, independently of its place: TrouverChamp looks columns
  // up by it, and LigneDevoirs relies on the values 13 to 16. Do not renumber when moving a
  // column.
  int32_t Ident;
  const char* Colonne;
  const char* Titre;
  // Width given to the export; it is not passed on for data that can only be imported, where the
  // tables put 0.
  int32_t Taille;
  bool ObligatoireImport;
  bool ObligatoireExport;
  // Null in data that is only imported, where it is never handed over.
  TypeProcExport Exporter;
  // Left out in most entries, hence the default; the marks data sets it on its heading and
  // assessment lines.
  bool EstGroupe = false;
};

struct TypeDescDonnee {
  int32_t Ident;
  const char* Nom;
  const char* Titre;
  // These two flags choose which registration RemplirListeDonneesImportExport uses, and so whether
  // Controle and Exporter are needed.
  bool Import, Export;
  // One check shared by all the columns of the data; null where the data is only exported.
  TypeProcImport Controle;
  std::vector<TypeDescChamp> Champs;
};

constexpr bool I = true, E = true, N = false;

// The tables below are laid out by hand, one field per entry.
// clang-format off
std::vector<TypeDescDonnee> Description() {
  namespace DC = DispositionClasse;
  namespace DM = DispositionMatiere;
  namespace DG = DispositionGroupe;
  namespace DMS = DispositionMaitreDeStage;
  namespace DO = DispositionOrientationEleve;
  // The order of columns within an entry matters: it becomes their default rank, and for the marks
  // it is also the order the steps rely on.
  std::vector<TypeDescDonnee> d;

  // The equivalence column is the one here that follows a link, and it asks TexteLie to put the
  // cursor of UniteMetaMatiere back.
  d.push_back({0, "MATIERE", "ZelImportExportMatiere", true, true, &ControlerChampMatiere,
               {
                   {1, "ColMatiereCode", "ZelImportExportCodeMatiere", 17, I, N,
                    VESTRAL_EXPORT { aTexte = UniteMatiere.Texte(DM::Code, 16); }},
                   {2, "ColMatiereLibelle", "ZelImportExportLibelleMatiere", 31, I, N,
                    VESTRAL_EXPORT { aTexte = UniteMatiere.Texte(DM::Libelle, 30); }},
                   {3, "ColMatiereEquivalence", "ZelImportExportEquivalenceMatiere", 31, N, N,
                    VESTRAL_EXPORT {
                      aTexte = TexteLie(UniteMatiere, DM::MetaMatiere, UniteMetaMatiere, DispositionMetaMatiere::Nom, 30,
                                        true);
                    }},
               }});

  // Identifier 14 stands between 6 and 7 so that the ENT login sits next to the ordinary one.
  // Login and password are emptied for anyone but an administrator, and the ENT login has its own
  // test.
  d.push_back(
      {1, "PROFESSEUR", "ZelImportExportProfesseur", true, true, &ControlerChampProfesseur,
       {
           {1, "Ident", "ZelImportExportIdentProfesseur", 4, N, N,
            VESTRAL_EXPORT { aTexte = std::to_string(UniteProfesseur.Ident()); }},
           {2, "ColProfCiv", "ZelImportExportCiviliteProfesseur", 21, N, N,
            VESTRAL_EXPORT { LibelleCiviliteProfesseur(aTexte); }},
           {3, "ColProfNom", "ZelImportExportNomProfesseur", 31, I, N,
            VESTRAL_EXPORT { aTexte = UniteProfesseur.Texte(DPr::Nom, 30); }},
           {4, "ColProfPrenom", "ZelImportExportPrenomProfesseur", 17, I, N,
            VESTRAL_EXPORT { aTexte = UniteProfesseur.Texte(DPr::Prenom, 19); }},
           {5, "ColProfEMail", "ZelImportExportEMailProfesseur", 51, N, N,
            VESTRAL_EXPORT { aTexte = EMailProfesseur(); }},
           {6, "ColProfLoginInternet", "ZelImportExportIdentifiantProfesseur", 33, N, N,
            VESTRAL_EXPORT { aTexte = SecretsPermis() ? IdentifiantProfesseur() : ""; }},
           {14, "ColProfLoginENT", "ZelImportExportIdentifiantENTProfesseur", 33, N, N,
            VESTRAL_EXPORT {
              if (AdministrateurEtActiviteENT()) aTexte = IdentifiantENTProfesseur();
            }},
           {7, "ColProfMotDePasseInternet", "ZelImportExportMotDePasseProfesseur", 13, N, N,
            VESTRAL_EXPORT {
              // Shown as the lists show it: hidden ("*****") when the teacher's record hides it.
              aTexte = SecretsPermis() ? MotDePasseAffichableProfesseur(true) : "";
            }},
           {8, "ColProfAdresse", "ZelImportExportAdresseProfesseur", 56, N, N,
            VESTRAL_EXPORT { aTexte = AdresseProfesseur(); }},
           {9, "ColProfVille", "ZelImportExportVilleProfesseur", 31, N, N,
            VESTRAL_EXPORT { aTexte = VilleProfesseur(); }},
           {10, "ColProfCodePostal", "ZelImportExportCodePostalProfesseur", 11, N, N,
            VESTRAL_EXPORT { aTexte = CodePostalProfesseur(); }},
           {11, "ColProfNumTelFixe", "ZelImportExportTelFixeProfesseur", 21, N, N,
            VESTRAL_EXPORT { aTexte = TelFixeProfesseur(); }},
           {12, "ColProfNumTelPort", "ZelImportExportTelPortProfesseur", 21, N, N,
            VESTRAL_EXPORT { aTexte = TelPortProfesseur(); }},
           {13, "ColProfNUMEN", "ZelImportExportNUMENProfesseur", 17, N, N,
            VESTRAL_EXPORT { aTexte = NUMENProfesseur(); }},
       }});

  // The council date is shown only when the period filter is of kind 2 and the class uses the
  // notation in force. RangDatePeriode must give 1 to 3; the dates are eight bytes apart, so rank
  // 3 is read 16 bytes after the first. The headcount depends on EffectifsClassesExport being
  // filled beforehand.
  d.push_back(
      {2, "CLASSE", "ZelImportExportClasse", true, true, &ControlerChampClasse,
       {
           {1, "Ident", "ZelImportExportIdentClasse", 5, N, N,
            VESTRAL_EXPORT { aTexte = std::to_string(UniteClasse.Ident()); }},
           {2, "ColClasseNom", "ZelImportExportNomClasse", 31, I, N,
            VESTRAL_EXPORT { aTexte = UniteClasse.Texte(DC::Nom, 30); }},
           {3, "ColClasseEffectif", "ZelImportExportEffectifClasse", 5, N, N,
            VESTRAL_EXPORT { aTexte = Effectif(EffectifsClassesExport, UniteClasse.NumeroCourant()); }},
           {4, "ColClasseNiveau", "ZelImportExportNiveauClasse", 11, N, N,
            VESTRAL_EXPORT { aTexte = TexteLie(UniteClasse, DC::Niveau, UniteNiveau, DispositionNiveau::Code, 10); }},
           {5, "ColClasseNotation", "ZelImportExportNotationClasse", 14, N, N,
            VESTRAL_EXPORT { MotNotation(UniteClasse.Octet(DC::GenreNotation), aTexte); }},
           {6, "ColClasseProfPrincipal", "ZelImportExportPP1Classe", 31, N, N,
            VESTRAL_EXPORT { aTexte = PrincipalDeClasse(DC::ProfesseurPrincipal1); }},
           {7, "ColClasseProfPrincipal2", "ZelImportExportPP2Classe", 31, N, N,
            VESTRAL_EXPORT { aTexte = PrincipalDeClasse(DC::ProfesseurPrincipal2); }},
           {8, "ColClasseBulletin", "ZelImportExportBulletinClasse", 21, N, N,
            VESTRAL_EXPORT {
              aTexte.clear();
              if (!UniteBulletin.Existe()) return;
              UniteBulletin.EmpilerPosition();
              // The model of the class for the current period, else the first one.
              const uint32_t b = BulletinPeriodeClasse(UnitePeriode.NumeroCourant());
              if ((b && UniteBulletin.AllerA(b)) || XiPremier(UniteBulletin.Handle(), 2))
                aTexte = UniteBulletin.Texte(DispositionBulletin::Nom, 20);
              UniteBulletin.DepilerPosition();
            }},
           {9, "ColClasseDateConseil", "ZelImportExportConseilClasse", 21, N, N,
            VESTRAL_EXPORT {
              aTexte.clear();
              if (GenreFiltrePeriode != 2 || ModeNotation != UniteClasse.Octet(DC::GenreNotation)) return;
              const uint8_t k = RangDatePeriode(CodePeriode);
              if (k < 1 || k > 3) return;
              const TDateTime c = Date(UniteClasse, static_cast<uint16_t>(DC::DatesConseil + (k - 1) * 8));
              if (c > 0) aTexte = DateToStr(c);
            }},
       }});

  // A group has no class of its own here: the class column is worked out from its pupils over the
  // filtered period, so it can name several classes.
  d.push_back(
      {3, "GROUPECLASSE", "ZelImportExportGroupeClasse", true, true, &ControlerChampGroupe,
       {
           {1, "Ident", "ZelImportExportIdent", 4, N, N,
            VESTRAL_EXPORT { aTexte = std::to_string(UniteGroupe.Ident()); }},
           {2, "ColGroupeNom", "ZelImportExportNomGroupe", 17, I, N,
            VESTRAL_EXPORT { aTexte = UniteGroupe.Texte(DG::Nom, 16); }},
           {3, "ColGroupeClasse", "ZelImportExportClasseGroupe", 31, N, N,
            VESTRAL_EXPORT {
              struct TCtx {
                // A set, because pupils of the same class would otherwise add its name once each.
                std::set<uint32_t> Classes;
              } c;
              PourChaqueEleveDeGroupe(
                  [](void* x) {
                    // The two walks are nested: for each pupil of the group, the classes of that
                    // pupil. x is the address of the context and is passed on unchanged, so both
                    // callbacks fill the same set.
                    PourChaqueClasseDEleve(
                        [](void* y) {
                          // Only the number is kept, as the class cursor moves on during the walk;
                          // the names are read afterwards.
                          static_cast<TCtx*>(y)->Classes.insert(UniteClasse.NumeroCourant());
                          return false;
                        },
                        x, false, FiltrePeriode.Debut, FiltrePeriode.Fin);
                    return false;
                  },
                  &c, false, FiltrePeriode.Debut, FiltrePeriode.Fin);
              // Index 2 order of the classes.
              std::vector<std::pair<uint32_t, uint32_t>> l;
              UniteClasse.EmpilerPosition();
              for (uint32_t n : c.Classes) l.push_back({XiPositionEnregistrement(UniteClasse.Handle(), n, 2), n});
              std::sort(l.begin(), l.end());
              aTexte.clear();
              for (const auto& [p, n] : l) {
                // The pairs are sorted on their first member, the position in index 2, so names
                // come out in that order rather than by record number. A class that cannot be
                // reached is skipped.
                if (!UniteClasse.AllerA(n)) continue;
                // Tested on the text built so far, so there is no slash in front; two classes give
                // "3A/3B".
                if (!aTexte.empty()) aTexte += "/";
                aTexte += UniteClasse.Texte(DC::Nom, 30);
              }
              UniteClasse.DepilerPosition();
            }},
           {4, "ColGroupeEffectif", "ZelImportExportEffectifGroupe", 8, N, N,
            VESTRAL_EXPORT { aTexte = Effectif(EffectifsGroupesExport, UniteGroupe.NumeroCourant()); }},
           {5, "ColGroupeNotation", "ZelImportExportNotationGroupe", 14, N, N,
            VESTRAL_EXPORT { MotNotation(UniteGroupe.Octet(DG::GenreNotation), aTexte); }},
       }});

// Column giving one field of person n of the pupil's guardian. It goes through ColonneResponsable,
// which finds the guardian record and puts the cursor back.
#define VESTRAL_PERSONNE(n, champ, cap) \
  VESTRAL_EXPORT { ColonneResponsable(aTexte, [&] { aTexte = ChampPersonne(n, DP::champ, cap); }); }
// Ten columns for guardian person n, with consecutive identifiers starting at b: 28 gives 28 to
// 37, and 38 gives 38 to 47. Keep those ranges free. R1 is expanded where the macro is used, so it
// must be defined at that point.
#define VESTRAL_RESP(n, b)                                                                                          \
  {b + 0, "ColEleveResp" #n "Civil", "ZelImportExportCivResp" #n "Eleve", 21, N, N,                                 \
   VESTRAL_EXPORT { ColonneResponsable(aTexte, [&] { aTexte = CivilitePersonne(n); }); }},                        \
      {b + 1, "ColEleveResp" #n "Nom", "ZelImportExportNomResp" #n "Eleve", 21, N, N, VESTRAL_PERSONNE(n, Nom, 20)}, \
      {b + 2, "ColEleveResp" #n "Prenom", "ZelImportExportResp" #n "PrenomEleve", 26, N, N,                          \
       VESTRAL_PERSONNE(n, Prenom, 25)},                                                                            \
      {b + 3, "ColEleveResp" #n "Adr1", "ZelImportExportResp" #n "Adresse" R1 "Eleve", 26, N, N,                    \
       VESTRAL_PERSONNE(n, Adresse1, 25)},                                                                          \
      {b + 4, "ColEleveResp" #n "Adr2", "ZelImportExportResp" #n "Adresse2Eleve", 26, N, N,                         \
       VESTRAL_PERSONNE(n, Adresse2, 25)},                                                                          \
      {b + 5, "ColEleveResp" #n "CP", "ZelImportExportCPResp" #n "Eleve", 11, N, N, VESTRAL_PERSONNE(n, CodePostal, 10)}, \
      {b + 6, "ColEleveResp" #n "Ville", "ZelImportExportResp" #n "VilleEleve", 31, N, N,                          \
       VESTRAL_PERSONNE(n, Ville, 30)},                                                                             \
      {b + 7, "ColEleveResp" #n "Email", "ZelImportExportResp" #n "EMailEleve", 51, N, N,                          \
       VESTRAL_PERSONNE(n, EMail, 50)},                                                                             \
      {b + 8, "ColEleveResp" #n "TelF", "ZelImportExportResp" #n "FixeEleve", 21, N, N,                            \
       VESTRAL_PERSONNE(n, TelFixe, 20)},                                                                           \
      {b + 9, "ColEleveResp" #n "TelP", "ZelImportExportResp" #n "PortableEleve", 21, N, N,                        \
       VESTRAL_PERSONNE(n, Portable, 20)}

// The first address title differs between the two persons. Empty here, it gives
// "ZelImportExportResp1AdresseEleve" for person 1.
#define R1 ""
  // First half of the pupil columns, split from the second because R1 has to change in between.
  // Class and groups are those of the window starting at the base's first date, not those of
  // today. A pupil counts as of age after more than 6575 days, about 18 years; without a birth
  // date the answer is minor.
  std::vector<TypeDescChamp> lEleve = {
      {2, "ColEleveNom", "ZelImportExportEleveNom", 26, I, N, VESTRAL_EXPORT { aTexte = UniteEleve.Texte(DE::Nom, 25); }},
      {3, "ColElevePrenom", "ZelImportExportElevePrenom", 26, I, N,
       VESTRAL_EXPORT { aTexte = UniteEleve.Texte(DE::Prenom, 25); }},
      {4, "ColEleveNaissance", "ZelImportExportNaisEleve", 11, I, N,
       VESTRAL_EXPORT { aTexte = DateCourte(Date(UniteEleve, DE::DateNaissance)); }},
      {5, "ColEleveClasse", "ZelImportExportClasseEleve", 31, N, N,
       VESTRAL_EXPORT { NomClasseEleve(aTexte, PremiereDateBase(), PremiereDateBase() + 364); }},
      {6, "ColEleveGroupes", "ZelImportExportGroupesEleve", 255, N, N,
       VESTRAL_EXPORT {
         std::vector<std::string> l;
         PourChaqueGroupeDEleve(&AjouterNomGroupe, &l, true, PremiereDateBase(), PremiereDateBase() + 364);
         const char s = ListeDonneesImportExport ? ListeDonneesImportExport->SeparateurGroupe : ' ';
         aTexte.clear();
         for (size_t i = 0; i < l.size(); ++i) aTexte += (i ? std::string(1, s) : std::string()) + l[i];
       }},
      {7, "ColEleveSexe", "ZelImportExportSexeEleve", 1, N, N,
       VESTRAL_EXPORT { aTexte = UniteEleve.Octet(DE::Sexe) ? "F" : "G"; }},
      {8, "ColEleveLieu", "ZelImportExportLieuEleve", 31, N, N,
       VESTRAL_EXPORT {
         aTexte = TexteLie(UniteEleve, DE::LieuNaissance, UniteLieu, DispositionLieu::Libelle, 31);
       }},
      {9, "ColEleveNation", "ZelImportExportNationaliteEleve", 31, N, N,
       VESTRAL_EXPORT {
         aTexte = TexteLie(UniteEleve, DE::Nationalite, UnitePays, DispositionPays::Nationalite, 30);
       }},
      {10, "ColEleveMajeur", "ZelImportExportMajeurEleve", 1, N, N,
       VESTRAL_EXPORT {
         const TDateTime n = Date(UniteEleve, DE::DateNaissance);
         aTexte = TraduireCle(n > 0 && Now() - n > 6575 ? "ZelConstMajeur" : "ZelConstMineur");
       }},
      {11, "ColEleveNoNation", "ZelImportExportNNEleve", 14, N, N,
       VESTRAL_EXPORT { aTexte = UniteEleve.Texte(DE::NumeroNational, 15); }},
      {12, "ColEleveDateEntree", "ZelImportExportEntreeEleve", 11, N, N,
       VESTRAL_EXPORT { aTexte = DateJJMMAA(Date(UniteEleve, DE::DateEntree)); }},
      {13, "ColEleveDateSortie", "ZelImportExportSortieEleve", 11, N, N,
       VESTRAL_EXPORT { aTexte = DateJJMMAA(Date(UniteEleve, DE::DateSortie)); }},
      {14, "ColEleveDernEtb", "ZelImportExportDernierEtabEleve", 31, N, N,
       VESTRAL_EXPORT {
         aTexte = TexteLie(UniteEleve, DE::EtablissementPrecedent, UniteEtablissement, DispositionEtablissement::Nom, 30);
       }},
      {16, "ColEleveFormation", "ZelImportExportFormationEleve", 41, N, N,
       VESTRAL_EXPORT { aTexte = TexteLie(UniteEleve, DE::MEFB, UniteMEF, DispositionMEF::Libelle, 41); }},
      {17, "ColEleveRedoubl", "ZelImportExportRedoubleEleve", 1, N, N,
       VESTRAL_EXPORT { aTexte = UniteEleve.Octet(DE::DrapeauB) ? "O" : "N"; }},
      {18, "ColEleveOption1", "ZelImportExportOption1Eleve", 31, N, N, VESTRAL_EXPORT { aTexte = OptionEleve(1); }},
      {19, "ColEleveOption2", "ZelImportExportOption2Eleve", 31, N, N, VESTRAL_EXPORT { aTexte = OptionEleve(2); }},
      {20, "ColEleveOption3", "ZelImportExportOption3Eleve", 31, N, N, VESTRAL_EXPORT { aTexte = OptionEleve(3); }},
      {21, "ColEleveOption4", "ZelImportExportOption4Eleve", 31, N, N, VESTRAL_EXPORT { aTexte = OptionEleve(4); }},
      {22, "ColEleveOption5", "ZelImportExportOption5Eleve", 31, N, N, VESTRAL_EXPORT { aTexte = OptionEleve(5); }},
      {23, "ColEleveOption6", "ZelImportExportOption6Eleve", 31, N, N, VESTRAL_EXPORT { aTexte = OptionEleve(6); }},
      {24, "ColEleveQualite", "ZelImportExportQualiteEleve", 36, N, N,
       VESTRAL_EXPORT { aTexte = TexteLie(UniteEleve, DE::RegimeB, UniteRegimeEleve, DispositionRegimeEleve::Nom, 35); }},
      {25, "ColEleveStatut", "ZelImportExportStatutEleve", 36, N, N,
       VESTRAL_EXPORT {
         aTexte = TexteLie(UniteEleve, DE::Enumeration, UniteEnumeration, DispositionEnumeration::Libelle, 35);
       }},
      {26, "ColEleveDernForma", "ZelImportExportDerForEleve", 41, N, N,
       VESTRAL_EXPORT { aTexte = TexteLie(UniteEleve, DE::MEFA, UniteMEF, DispositionMEF::Libelle, 41); }},
      {27, "ColEleveDernClasse", "ZelImportExportDerClasseEleve", 31, N, N,
       VESTRAL_EXPORT { aTexte = TexteLie(UniteEleve, DE::Classe, UniteClasse, DC::Nom, 30); }},
      VESTRAL_RESP(1, 28),
      {57, "ColEleveResp1MDP", "ZelImportExportResp1MDPEleve", 13, N, N,
       VESTRAL_EXPORT { ColonneResponsable(aTexte, [&] { aTexte = SecretPersonne(1, false, false); }); }},
      {59, "ColEleveResp1Login", "ZelImportExportResp1LoginEleve", 33, N, N,
       VESTRAL_EXPORT { ColonneResponsable(aTexte, [&] { aTexte = SecretPersonne(1, true, false); }); }},
      {66, "ColEleveResp1LoginENT", "ZelImportExportResp1LoginENTEleve", 13, N, N,
       VESTRAL_EXPORT { ColonneResponsable(aTexte, [&] { aTexte = SecretPersonne(1, true, true); }); }},
  };
#undef R1
// With "1", the key for person 2 becomes "ZelImportExportResp2Adresse1Eleve". Both definitions
// must keep matching the translation keys.
#define R1 "1"
  // Second half. Each contact takes three identifiers: 48 to 50, 51 to 53 and 54 to 56. Logins and
  // passwords are cleared before the administrator test, so a refusal leaves an empty cell.
  std::vector<TypeDescChamp> lEleve2 = {
      VESTRAL_RESP(2, 38),
      {58, "ColEleveResp2MDP", "ZelImportExportResp2MDPEleve", 14, N, N,
       VESTRAL_EXPORT { ColonneResponsable(aTexte, [&] { aTexte = SecretPersonne(2, false, false); }); }},
      {60, "ColEleveResp2Login", "ZelImportExportResp2LoginEleve", 34, N, N,
       VESTRAL_EXPORT { ColonneResponsable(aTexte, [&] { aTexte = SecretPersonne(2, true, false); }); }},
      {67, "ColEleveResp2LoginENT", "ZelImportExportResp2LoginENTEleve", 14, N, N,
       VESTRAL_EXPORT { ColonneResponsable(aTexte, [&] { aTexte = SecretPersonne(2, true, true); }); }},
#define VESTRAL_CONTACT(n, b)                                                                                       \
  {b, "ColEleveContact" #n "Nom", "ZelImportExportContact" #n "NomEleve", 46, N, N,                                \
   VESTRAL_EXPORT { aTexte = ContactEleve(n, DispositionTelephoneEleve::Nom, 45); }},                             \
      {b + 1, "ColEleveContact" #n "TelPerso", "ZelImportExportTelPersoContact" #n "Eleve", 21, N, N,              \
       VESTRAL_EXPORT { aTexte = ContactEleve(n, DispositionTelephoneEleve::TelPersonnel, 20); }},                 \
      {b + 2, "ColEleveContact" #n "TelPro", "ZelImportExportTelProfContact" #n "Eleve", 21, N, N,                 \
       VESTRAL_EXPORT { aTexte = ContactEleve(n, DispositionTelephoneEleve::TelTravail, 20); }}
      VESTRAL_CONTACT(1, 48),
      VESTRAL_CONTACT(2, 51),
      VESTRAL_CONTACT(3, 54),
      {61, "ColEleveLogin", "ZelImportExportLoginEleve", 33, N, N,
       VESTRAL_EXPORT {
         aTexte.clear();
         if (SecretsPermis()) LoginEleve(aTexte);
       }},
      {62, "ColEleveMotDePasse", "ZelImportExportMotDePasseEleve", 13, N, N,
       VESTRAL_EXPORT {
         aTexte.clear();
         if (SecretsPermis()) MotDePasseEleve(aTexte);
       }},
      {65, "ColEleveLoginENT", "ZelImportExportLoginENTEleve", 33, N, N,
       VESTRAL_EXPORT {
         if (AdministrateurEtActiviteENT()) LoginENTEleve(aTexte);
       }},
      {63, "ColEleveCertifSecurite", "EcnExtractionEleveASSR", 20, N, N, VESTRAL_EXPORT { NiveauASSREleve(aTexte); }},
      {64, "ColEleveBrevetInfoInternet", "EcnExtractionEleveB2I", 20, N, N,
       VESTRAL_EXPORT { NiveauB2IEleve(aTexte); }},
  };
#undef R1
  // Appended after the first half, so ranks run on through the second person, the contacts and the
  // pupil's own logins.
  lEleve.insert(lEleve.end(), lEleve2.begin(), lEleve2.end());
  d.push_back({4, "ELEVE", "ZelImportExportEleve", true, true, &ControlerChampEleve, lEleve});

  // Import only, hence the null procedures and sizes of 0. It uses the same check as ELEVE, but
  // its identifiers are its own: the name is 1 here and 2 there.
  d.push_back({10, "GROUPEELEVE", "ZelImportExportGroupeEleve", true, false, &ControlerChampEleve,
               {
                   {1, "ColEleveNom", "ZelImportExportEleveNom", 0, I, N, nullptr},
                   {2, "ColElevePrenom", "ZelImportExportElevePrenom", 0, I, N, nullptr},
                   {3, "ColEleveNaissance", "ZelImportExportNaisEleve", 0, I, N, nullptr},
                   {4, "ColEleveGroupes", "ZelImportExportGroupesEleve", 0, I, N, nullptr},
               }});

  // The number of assessments and the coefficient come from EntreeServiceExportee, the other
  // columns from the current service record, so both must describe the same service.
  d.push_back(
      {5, "Services", "ZelImportExportServices", true, true, &ControlerChampService,
       {
           {1, "ColServiceMatiere", "ZelConstMatiere", 30, I, N, VESTRAL_EXPORT { aTexte = MatiereDeService(); }},
           {2, "ColServiceSousMatiere", "EcnDevoirSousMatiere", 20, N, N,
            VESTRAL_EXPORT { aTexte = SousMatiereDeService(); }},
           {3, "ColServiceEleve", "ZelImportExportClasse", 31, N, E,
            VESTRAL_EXPORT { aTexte = TexteLie(UniteService, DS::Classe, UniteClasse, DC::Nom, 30); }},
           {4, "ColServiceGroupe", "ZelImportExportGroupe", 17, N, E,
            VESTRAL_EXPORT { aTexte = TexteLie(UniteService, DS::Groupe, UniteGroupe, DG::Nom, 16); }},
           {5, "ColServiceProfesseur", "ZelImportExportServiceProf", 68, I, E,
            VESTRAL_EXPORT { aTexte = TexteProfesseurSelon(UniteService.Valeur32(DS::Professeur), true, 51); }},
           {6, "ColServiceFacultatif", "ZelImportExportServiceFac", 4, N, E,
            VESTRAL_EXPORT { aTexte = ServiceFacultatif() ? "OUI" : "NON"; }},
           {7, "ColServiceNombreDevoirs", "ZelImportExportServiceNbrDevoir", 6, N, E,
            VESTRAL_EXPORT {
              aTexte = EntreeServiceExportee ? std::to_string(EntreeServiceExportee->NombreDevoirs) : std::string();
            }},
           {8, "ColServiceCoefficientGeneral", "ZelImportExportServiceCoef", 5, N, E,
            VESTRAL_EXPORT { aTexte = CoefficientService(); }},
       }});

// For the service heading columns: outside step 0 the cell is marked absent and the procedure
// ends. The return leaves the column's lambda, so anything that must happen at every step has to
// stand before the macro.
#define VESTRAL_HORS_ETAPE_0 \
  if (EtapeNotes != 0) {     \
    aPresent = false;        \
    return;                  \
  }
// For the pupil columns: before step 4 it sets aSuite, marks the cell absent and ends the
// procedure. The cursors and the step are not touched in that case.
#define VESTRAL_AVANT_ELEVES \
  if (EtapeNotes < 4) {      \
    aSuite = true;           \
    aPresent = false;        \
    return;                  \
  }
  // The heading columns fill in at step 0, the coefficient sets step 1, then the date, coefficient
  // and optional lines take steps 1, 2 and 3, and the pupil columns start at 4. The three title
  // columns are always absent. In the subject column, 30 bytes and " : " make 33, and a
  // sub-subject of 20 bytes brings it to 53, the last cut.
  d.push_back(
      {6, "NOTES", "ZelImportExportNotes", false, true, nullptr,
       {
           {1, "ColNoteEleve0", "ZelImportExportNoteServiceTitre", 31, N, E, VESTRAL_EXPORT { aPresent = false; }, true},
           {2, "ColNoteEleve1", "ZelImportExportNoteServiceMat", 31, N, E,
            VESTRAL_EXPORT {
              aSuite = true;
              VESTRAL_HORS_ETAPE_0
              aTexte = MatiereDeService();
              if (ServiceSurSousMatiere()) aTexte = Coupe(Coupe(aTexte + " : ", 33) + SousMatiereDeService(), 53);
            },
            true},
           {3, "ColNoteEleve2", "ZelImportExportNoteServiceClasse", 31, N, E,
            VESTRAL_EXPORT {
              VESTRAL_HORS_ETAPE_0
              aTexte = TexteLie(UniteService, DS::Classe, UniteClasse, DC::Nom, 30);
              if (UniteService.Valeur32(DS::Groupe)) {
                // The separator needs both links: class 3A with group G1 gives "3A > G1", while a
                // group alone gives "G1".
                if (UniteService.Valeur32(DS::Classe)) aTexte += " > ";
                aTexte += TexteLie(UniteService, DS::Groupe, UniteGroupe, DG::Nom, 16);
              }
            },
            true},
           {4, "ColNoteEleve3", "ZelImportExportNoteServiceProf", 31, N, E,
            VESTRAL_EXPORT {
              VESTRAL_HORS_ETAPE_0
              aTexte = TexteProfesseurSelon(UniteService.Valeur32(DS::Professeur), false, 51);
            },
            true},
           {5, "ColNoteEleve4", "ZelImportExportNoteServiceFac", 31, N, N,
            VESTRAL_EXPORT {
              VESTRAL_HORS_ETAPE_0
              aTexte = ServiceFacultatif() ? "Facultatif" : "Obligatoire";
            },
            true},
           {6, "ColNoteEleve5", "ZelImportExportNoteServiceNbDev", 31, N, N,
            VESTRAL_EXPORT {
              VESTRAL_HORS_ETAPE_0
              aTexte = EntreeServiceExportee ? std::to_string(EntreeServiceExportee->NombreDevoirs) : std::string();
            },
            true},
           {7, "ColNoteEleve6", "ZelImportExportNoteServiceCoef", 31, N, N,
            VESTRAL_EXPORT {
              VESTRAL_HORS_ETAPE_0
              aTexte = CoefficientService();
              aSuite = false;
              EtapeNotes = 1;
            },
            true},
           {8, "ColNoteEleve7", "ZelImportExportNoteTitreDevoir", 32, N, E, VESTRAL_EXPORT { aPresent = false; }, true},
           {9, "ColNoteEleve8", "ZelImportExportNoteDevoirDate", 255, N, E,
            VESTRAL_EXPORT {
              if (EtapeNotes != 1) {
                // The date line belongs to step 1 alone. When it does run, LigneDevoirs moves the
                // step to 2, which is what opens the coefficient column.
                aPresent = false;
                return;
              }
              LigneDevoirs(aMoteur, 0, aSuite, aTexte);
            },
            true},
           {10, "ColNoteEleve9", "ZelImportExportNoteDevoirCoef", 255, N, N,
            VESTRAL_EXPORT {
              if (EtapeNotes != 2) {
                // Runs at step 2 and leaves 3 behind it.
                aPresent = false;
                return;
              }
              LigneDevoirs(aMoteur, 1, aSuite, aTexte);
            },
            true},
           {11, "ColNoteEleve10", "ZelImportExportNoteDevoirFac", 255, N, N,
            VESTRAL_EXPORT {
              if (EtapeNotes != 3) {
                // Runs at step 3 and leaves 4, which lets the pupil columns through.
                aPresent = false;
                return;
              }
              LigneDevoirs(aMoteur, 2, aSuite, aTexte);
            },
            true},
           {12, "ColNoteEleve11", "ZelImportExportNoteTitreEleve", 32, N, E, VESTRAL_EXPORT { aPresent = false; }, true},
           {13, "ColNoteNomEleve", "ZelImportExportNoteNomEleve", 32, N, E,
            VESTRAL_EXPORT {
              VESTRAL_AVANT_ELEVES
              aTexte = PositionnerEleveNotes() ? UniteEleve.Texte(DE::Nom, 25) : std::string();
              aSuite = true;
              EtapeNotes = 5;
            }},
           {14, "ColNotePrenomEleve", "ZelImportExportNotePrenomEleve", 32, N, N,
            VESTRAL_EXPORT {
              VESTRAL_AVANT_ELEVES
              aTexte = PositionnerEleveNotes() ? UniteEleve.Texte(DE::Prenom, 25) : std::string();
            }},
           {15, "ColNoteMoyb", "ZelImportExportNoteMotyb", 8, N, N,
            VESTRAL_EXPORT {
              VESTRAL_AVANT_ELEVES
              aTexte = Moyenne(0);
            }},
           {16, "ColNoteMoyn", "ZelImportExportNoteMotyn", 8, N, N,
            VESTRAL_EXPORT {
              VESTRAL_AVANT_ELEVES
              aTexte = Moyenne(1);
            }},
           {17, "ColNoteNotes", "ZelImportExportNoteNotes", 255, N, E,
            VESTRAL_EXPORT {
              if (EtapeNotes < 4) {
                // Same answer as VESTRAL_AVANT_ELEVES, written out because the macro would return
                // before FinDeLigneNotes below.
                aSuite = true;
                aPresent = false;
              } else {
                // Does not position the pupil itself; it uses the one left current by the columns
                // before it, so it has to stay last in the line.
                aTexte = LigneNotes(aMoteur);
              }
              FinDeLigneNotes();
            }},
       }});

  // Each row needs the pupil and the pupil's orientation record both current. Level and passage
  // use the class the pupil is in today, with the class cursor restored, while the class column
  // uses the window from the base's first date. The school reads "code name - second name", and an
  // empty code or second name drops its separator as well.
  d.push_back(
      {7, "ORIENTATIONs", "ZelImportExportOrientations", false, true, nullptr,
       {
           {1, "ColOrientationNom", "ZelImportExportOrientationNom", 26, N, N,
            VESTRAL_EXPORT { aTexte = UniteEleve.Texte(DE::Nom, 25); }},
           {2, "ColOrientationPrenom", "ZelImportExportOrientationPrenom", 26, N, N,
            VESTRAL_EXPORT { aTexte = UniteEleve.Texte(DE::Prenom, 25); }},
           {3, "ColOrientationNiveau", "ZelImportExportOrientationNiveau", 11, N, N,
            VESTRAL_EXPORT {
              UniteClasse.EmpilerPosition();
              aTexte = Suivre(UniteClasse, ClasseDEleveALaDate(Now())) ? LibelleNiveauClasse(false) : std::string();
              UniteClasse.DepilerPosition();
            }},
           {4, "ColOrientationClasse", "ZelImportExportOrientationClasse", 31, N, N,
            VESTRAL_EXPORT { NomClasseEleve(aTexte, PremiereDateBase(), PremiereDateBase() + 364); }},
           {5, "ColOrientationOrrientation", "ZelImportExportOrientationLibelleOrientation", 13, N, N,
            VESTRAL_EXPORT {
              aTexte = Suivre(UniteOrientation, UniteOrientationEleve.Valeur32(DO::Orientation)) ? LibelleOrientation()
                                                                                                : std::string();
            }},
           {6, "ColOrientationPAssage", "ZelImportExportOrientationPassage", 21, N, N,
            VESTRAL_EXPORT {
              UniteClasse.EmpilerPosition();
              uint32_t lNiveau = 0;
              if (Suivre(UniteClasse, ClasseDEleveALaDate(Now()))) lNiveau = UniteClasse.Valeur32(DC::Niveau);
              UniteClasse.DepilerPosition();
              aTexte = LibelleNatureRelationOrientationNiveau(UniteOrientationEleve.Valeur32(DO::Orientation), lNiveau);
            }},
           {7, "ColOrientationSpecialite", "ZelImportExportOrientationSpecialite", 41, N, N,
            VESTRAL_EXPORT {
              aTexte = TexteLie(UniteOrientationEleve, DO::Specialite, UniteSpecialite, DispositionSpecialite::Nom, 43);
            }},
           {8, "ColOrientationOption", "ZelImportExportOrientationOption", 13, N, N,
            VESTRAL_EXPORT {
              aTexte.clear();
              if (Suivre(UniteOption, UniteOrientationEleve.Valeur32(DO::Option))) LibelleOption(aTexte);
            }},
           {9, "ColOrientationEtab", "ZelImportExportOrientationEtab", 31, N, N,
            VESTRAL_EXPORT {
              namespace DA = DispositionEtablissementAccueil;
              aTexte.clear();
              if (!Suivre(UniteEtablissementAccueil, UniteOrientationEleve.Valeur32(DO::EtablissementAccueil))) return;
              const std::string s = UniteEtablissementAccueil.Texte(DA::Code2, 2);
              aTexte = (s.empty() ? "" : s + " ") + UniteEtablissementAccueil.Texte(DA::Nom, 30);
              const std::string v = UniteEtablissementAccueil.Texte(DA::Nom2, 20);
              if (!v.empty()) aTexte += " - " + v;
            }},
           {10, "ColOrientationZone", "ZelImportExportOrientationZone", 21, N, N,
            VESTRAL_EXPORT {
              aTexte = TexteLie(UniteOrientationEleve, DO::Zone, UniteZone, DispositionZone::Libelle, 23);
            }},
       }});

  // Rows are not records: they come from NumeroSequenceExport. Number 1 reads label 0; number 0 or
  // one past the list gives an empty text. The number is widened to 64 bits before 1 is
  // subtracted, so even the smallest value cannot overflow.
  d.push_back(
      {8, "SEQUENCE", "ZelImportExportSequence", false, true, nullptr,
       {
           {1, "ColSequenceNom", "ZelImportExportSequenceNom", 50, N, E,
            VESTRAL_EXPORT { aTexte = std::to_string(NumeroSequenceExport); }},
           {2, "ColSequenceHeureDebut", "ZelImportExportSequenceHeureDebut", 6, N, E,
            VESTRAL_EXPORT {
              const auto& l = ParametresBase[static_cast<size_t>(SlotBaseCourant())].LibellesHeuresDebut;
              const int64_t i = static_cast<int64_t>(NumeroSequenceExport) - 1;
              aTexte = i >= 0 && i < static_cast<int64_t>(l.size()) ? l[static_cast<size_t>(i)].Libelle.Texte() : "";
            }},
           {3, "ColSequenceHeureFin", "ZelImportExportSequenceHeureFin", 6, N, E,
            VESTRAL_EXPORT {
              const auto& l = ParametresBase[static_cast<size_t>(SlotBaseCourant())].LibellesHeuresFin;
              const int64_t i = static_cast<int64_t>(NumeroSequenceExport) - 1;
              aTexte = i >= 0 && i < static_cast<int64_t>(l.size()) ? l[static_cast<size_t>(i)].Libelle.Texte() : "";
            }},
       }});

// Unlike VESTRAL_PERSONNE it does not look for the guardian record: the export must already have
// made it current, and PersonneDestinataireExport says which person in it is meant.
#define VESTRAL_DEST(champ, cap) \
  VESTRAL_EXPORT { aTexte = ChampPersonne(PersonneDestinataireExport(), DP::champ, cap); }
  // One row per recipient, so both persons of one guardian record can appear. The address joins
  // two fields: 25 bytes and a space make 26, and 25 more make 51. Secrets are cleared first and
  // filled only if the user's rights allow it.
  d.push_back(
      {9, "RESPONSABLES", "ZelImportExportResponsables", false, true, nullptr,
       {
           {2, "ColResponsableCivilite", "ZelImportExportCiv", 21, N, N,
            VESTRAL_EXPORT { aTexte = CivilitePersonne(PersonneDestinataireExport()); }},
           {3, "ColResponsableNom", "ZelImportExportNom", 21, N, E, VESTRAL_DEST(Nom, 20)},
           {4, "ColResponsablePrenoms", "ZelImportExportPrenoms", 26, N, E, VESTRAL_DEST(Prenom, 25)},
           {5, "ColResponsableAdresse", "ZelImportExportAdresse", 52, N, N,
            VESTRAL_EXPORT {
              const int32_t n = PersonneDestinataireExport();
              aTexte = Coupe(Coupe(ChampPersonne(n, DP::Adresse1, 25) + " ", 26) + ChampPersonne(n, DP::Adresse2, 25), 51);
            }},
           {7, "ColResponsableCodePostal", "ZelImportExportCP", 11, N, N, VESTRAL_DEST(CodePostal, 10)},
           {8, "ColResponsableVille", "ZelImportExportVille", 31, N, N, VESTRAL_DEST(Ville, 30)},
           {9, "ColResponsableEmail", "ZelImportExportEMail", 51, N, N, VESTRAL_DEST(EMail, 50)},
           {11, "ColResponsableFixe", "ZelImportExportFixe", 21, N, N, VESTRAL_DEST(TelFixe, 20)},
           {10, "ColResponsablePortable", "ZelImportExportPortable", 21, N, N, VESTRAL_DEST(Portable, 20)},
           {12, "ColResponsableMotDePasse", "ZelImportExportMDP", 13, N, N,
            VESTRAL_EXPORT {
              const int32_t n = PersonneDestinataireExport();
              aTexte.clear();
              if (SecretsPermis()) MotDePasseResponsable(n, aTexte);
            }},
           {13, "ColResponsableLogin", "ZelImportExportLogin", 33, N, N,
            VESTRAL_EXPORT {
              const int32_t n = PersonneDestinataireExport();
              aTexte.clear();
              if (SecretsPermis()) LoginResponsable(n, aTexte);
            }},
           {14, "ColResponsableLoginENT", "ZelImportExportLoginENT", 13, N, N,
            VESTRAL_EXPORT {
              const int32_t n = PersonneDestinataireExport();
              aTexte.clear();
              if (AdministrateurEtActiviteENT()) LoginENTResponsable(n, aTexte);
            }},
       }});

// Wraps any function that fills a text from the current record; the company columns use it too.
#define VESTRAL_MAITRE(fn) \
  VESTRAL_EXPORT { fn(aTexte); }
// The company functions here take a number, so the company need not be current. The text is
// cleared first because a training master without a company, link 0, makes no call.
#define VESTRAL_ENTREPRISE_DE(fn)                                            \
  VESTRAL_EXPORT {                                                           \
    aTexte.clear();                                                          \
    const uint32_t e = UniteMaitreDeStage.Valeur32(DMS::Entreprise);        \
    if (e) fn(e, aTexte);                                                    \
  }
  // A masked password shows as "*****", and even that only to an administrator. The company
  // address is two lines joined by a space, and it is left empty when there is no company.
  d.push_back(
      {11, "MAITRESDESTAGE", "ZelImportExportMaitresDeStage", false, true, nullptr,
       {
           {2, "ColMaitreDeStageCiv", "ZelImportExportCiv", 21, N, N, VESTRAL_MAITRE(CiviliteMaitreDeStage)},
           {3, "ColMaitreDeStageNom", "ZelImportExportNom", 21, N, E, VESTRAL_MAITRE(NomMaitreDeStage)},
           {4, "ColMaitreDeStagePrenom", "ZelImportExportPrenoms", 26, N, E, VESTRAL_MAITRE(PrenomMaitreDeStage)},
           {5, "ColMaitreDeStageEMail", "ZelImportExportEMail", 51, N, N, VESTRAL_MAITRE(EMailMaitreDeStage)},
           {7, "ColMaitreDeStageTelFixe", "ZelImportExportFixe", 21, N, N, VESTRAL_MAITRE(TelFixeMaitreDeStage)},
           {6, "ColMaitreDeStageTelPort", "ZelImportExportPortable", 21, N, N, VESTRAL_MAITRE(TelPortableMaitreDeStage)},
           {8, "ColMaitreDeStageMotDePasse", "ZelImportExportMDP", 13, N, N,
            VESTRAL_EXPORT {
              // The master's hidden byte is honoured as for teachers.
              aTexte.clear();
              if (!SecretsPermis()) return;
              aTexte = UniteMaitreDeStage.Octet(DMS::MotDePasseMasque)
                           ? std::string("*****")
                           : TexteDecode<TMotDePasse>(UniteMaitreDeStage, DMS::MotDePasse, 16);
            }},
           {9, "ColMaitreDeStageLoginInternet", "ZelImportExportLogin", 33, N, N,
            VESTRAL_EXPORT {
              aTexte.clear();
              if (SecretsPermis()) LoginMaitreDeStage(aTexte);
            }},
           {10, "ColMaitreDeStageRaisonEntrep", "ZelImportExportEntreprise", 51, N, N,
            VESTRAL_ENTREPRISE_DE(NomEntrepriseDe)},
           {11, "ColMaitreDeStageAdresEntrep", "ZelImportExportAdresseEntreprise", 110, N, N,
            VESTRAL_EXPORT {
              aTexte.clear();
              const uint32_t e = UniteMaitreDeStage.Valeur32(DMS::Entreprise);
              if (!e) return;
              std::string l1, l2;
              Adresse1EntrepriseDe(e, l1);
              Adresse2EntrepriseDe(e, l2);
              aTexte = l1 + " " + l2;
            }},
           {12, "ColMaitreDeStageCPostalEntrep", "ZelImportExportCP", 11, N, N,
            VESTRAL_ENTREPRISE_DE(CodePostalEntrepriseDe)},
           {13, "ColMaitreDeStageVilleEntrep", "ZelImportExportVille", 31, N, N,
            VESTRAL_ENTREPRISE_DE(VilleEntrepriseDe)},
       }});

  // Reads the current company record directly, whereas the training masters' columns reach a
  // company through its number.
  d.push_back({12, "ENTREPRISE", "ZelImportExportEntreprises", false, true, nullptr,
               {
                   {2, "ColEntrepriseNom", "ZelImportExportEntreprise", 51, N, N, VESTRAL_MAITRE(NomEntreprise)},
                   {3, "ColEntrepriseAdresse", "ZelImportExportAdresse", 110, N, N,
                    VESTRAL_EXPORT {
                      std::string l1, l2;
                      Adresse1Entreprise(l1);
                      Adresse2Entreprise(l2);
                      aTexte = l1 + " " + l2;
                    }},
                   {4, "ColEntrepriseCP", "ZelImportExportCP", 11, N, N, VESTRAL_MAITRE(CodePostalEntreprise)},
                   {5, "ColEntrepriseVille", "ZelImportExportVille", 31, N, N, VESTRAL_MAITRE(VilleEntreprise)},
               }});
  return d;
}
  // clang-format on

  }  // namespace CatalogueImportExport_detail

  // ---------------------------------------------------------------------------

  void RemplirListeDonneesImportExport() {
    using namespace CatalogueImportExport_detail;
    // The list must exist first; without one there is nothing to fill and the call has no effect.
    if (!ListeDonneesImportExport) return;
    for (const TypeDescDonnee& dd : Description()) {
      // The title is translated while the name is passed as written, so the name stays the same in
      // every language. Titles are fixed at this moment: changing the language later needs the
      // catalogue to be built again.
      TDonneeImportExport* d =
          ListeDonneesImportExport->AjouterDonnee(dd.Ident, dd.Nom, TraduireCle(dd.Titre), dd.Import, dd.Export);
      // Starts again for each data, so ranks are counted within one data.
      int32_t k = 0;
      for (const TypeDescChamp& c : dd.Champs) {
        // The rank follows the place in the description, not the identifier: the teachers' ENT
        // login has identifier 14 but is the seventh column, so its rank is 7.
        ++k;
        const std::string t = TraduireCle(c.Titre);
        // Data open both ways gets the check, the export procedure and a rank for each direction.
        // The other two cases pass only what their direction uses, which is why the tables may
        // hold null for the rest.
        if (dd.Import && dd.Export)
          d->AjouterChamp(c.Ident, c.EstGroupe, c.Colonne, t, t, 256, c.ObligatoireImport, c.ObligatoireExport,
                          dd.Controle, c.Exporter, c.Taille, {k}, {k});
        else if (dd.Import)
          d->AjouterChampImport(c.Ident, c.EstGroupe, c.Colonne, t, t, 256, c.ObligatoireImport, dd.Controle, {k});
        else
          d->AjouterChampExport(c.Ident, c.EstGroupe, c.Colonne, t, t, 256, c.ObligatoireExport, c.Exporter, c.Taille,
                                {k});
      }
    }
  }

  // Can be called again: the previous list is deleted first, so pointers to its data or columns
  // must not be kept across a call.
  void CreerCatalogueImportExport() {
    LibererCatalogueImportExport();
    ListeDonneesImportExport = new TListeDonneesImportExportZEL();
    // Works on the global, so it has to come after the assignment above.
    RemplirListeDonneesImportExport();
    // Drops tables left from an earlier export and sets the marks step to 0, so the first export
    // starts from a known state.
    LibererContexteExport();
  }

  void LibererCatalogueImportExport() {
    delete ListeDonneesImportExport;
    // Set to null so that a second call deletes nothing and the tests on this pointer elsewhere
    // stay valid.
    ListeDonneesImportExport = nullptr;
  }

  // To be called between exports. It does not touch FicheExport or NumeroSequenceExport, which the
  // caller of an export has to set itself.
  void LibererContexteExport() {
    // Loops over the addresses of the handles, not their values, so that each global is really set
    // to null after being freed and cannot be freed twice.
    for (void** h : {&EffectifsClassesExport, &EffectifsGroupesExport, &DevoirsNotesExport, &ElevesNotesExport}) {
      if (*h) XiLiberer(*h);
      *h = nullptr;
    }
    EntreeServiceExportee = nullptr;
    EtapeNotes = 0;
  }

  // Creates an empty headcount table; the caller owns the handle, and storing it in one of the two
  // globals passes it to LibererContexteExport. A null result is accepted by both
  // AjouterEffectifExport and Effectif.
  void* CreerTableEffectifsExport() {
    void* h = nullptr;
    XiCreer(h, 0, DispositionEffectifExport::Taille, 2);
    if (!h) return nullptr;
    auto* e = static_cast<uint8_t*>(h);
    // Both indexes have the same key, the number. Effectif searches index 2, so reducing this to
    // one index would break the lookup.
    for (uint32_t i = 1; i <= 2; ++i) {
      XiDefinirIndex(h, i, 1, true);
      // The segment is the address of the number inside the table's own record buffer, which is
      // why Effectif writes the wanted number there before searching.
      XiDefinirSegment(h, i, 1, e + DispositionEffectifExport::Numero, 4, ComparaisonCardinaux);
    }
    return h;
  }

  // Both fields go into the record buffer before the insertion, which takes the row from there. A
  // null table is ignored, so callers need not test the creation.
  void AjouterEffectifExport(void* aTable, uint32_t aNumero, int32_t aEffectif) {
    if (!aTable) return;
    auto* e = static_cast<uint8_t*>(aTable);
    std::memcpy(e + DispositionEffectifExport::Numero, &aNumero, 4);
    std::memcpy(e + DispositionEffectifExport::Effectif, &aEffectif, 4);
    XiInserer(aTable);
  }

  // Creates the table used for both the assessments and the pupils of the marks export. Its only
  // index is on the order number, and FinDeLigneNotes relies on it to recognise the last row.
  void* CreerTablePositionsExport() {
    void* h = nullptr;
    XiCreer(h, 0, DispositionPositionExport::Taille, 1);
    if (!h) return nullptr;
    XiDefinirIndex(h, 1, 1, true);
    XiDefinirSegment(h, 1, 1, static_cast<uint8_t*>(h) + DispositionPositionExport::Ordre, 4, ComparaisonCardinaux);
    return h;
  }

  void AjouterPositionExport(void* aTable, uint32_t aPosition) {
    if (!aTable) return;
    auto* e = static_cast<uint8_t*>(aTable);
    // Numbers the rows 1, 2, 3 as they are added, so index 1 gives back the order of insertion
    // whatever the positions are: adding 40 then 12 keeps 40 first.
    const uint32_t lOrdre = XiNombre(aTable) + 1;
    std::memcpy(e + DispositionPositionExport::Ordre, &lOrdre, 4);
    std::memcpy(e + DispositionPositionExport::Position, &aPosition, 4);
    XiInserer(aTable);
  }

  // Whoever fills a position table and whoever reads it must both use this answer, otherwise the
  // same position leads to another record. It is 1 for a table without indexes or marked
  // SansIdent, and 2 for the others.
  uint32_t IndexPositionsExport(const TUniteTable& aTable) {
    const TypeDescriptionTable& d = aTable.Description();
    return d.Index.empty() || d.SansIdent ? 1 : 2;
  }

  // Two spaces always follow, so an empty secondary text gives two spaces and not an empty cell.
  std::string LibelleCoefficient(const TypeEntreeServiceExport& aEntree) {
    return aEntree.TexteCoefficientSecondaire + "  ";
  }

  // The result belongs to the form and is null without a form or without a selection; callers have
  // to test it.
  TDonneeImportExport* DonneeExportSelectionnee(const TFicheImportExport* aFiche) {
    return aFiche ? aFiche->Selection : nullptr;
  }

  // Tells LigneDevoirs whether a pupil column is placed in the export, and so needs a blank cell
  // above it. The answer is false when there is no form, no selected data or no column with that
  // identifier.
  bool ChampExporte(int32_t aIdent) {
    const TDonneeImportExport* d = DonneeExportSelectionnee(FicheExport);
    const TChampImportExport* c = d ? d->TrouverChamp(aIdent) : nullptr;
    return c && c->EstPlace(SensExport, 0);
  }
