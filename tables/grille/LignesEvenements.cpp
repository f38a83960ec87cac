/*
 * Builds an in-memory table with one row per absence, late arrival or exclusion of the pupils in
 * the grid. RemplirTableLignesEvenements creates the table afresh, goes through ElevesGrille and
 * lets GenreSaisieGrille choose which events are walked; a callback then copies the current event
 * into the shared row buffer and inserts it. Rows outside the chosen weeks can be stored with
 * Visible at 0, so the counting of visible rows goes by that flag. The code also holds the
 * starting state of the list screens and a half-day total between two dates.
 */
#include "tables/grille/LignesEvenements.h"

#include <cmath>
#include <cstring>

#include "store/Comparai.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/Places.h"
#include "tables/discipline/Punitions.h"
#include "tables/discipline/Retards.h"
#include "tables/grille/EnsemblesAbsences.h"
#include "tables/grille/MarquesSemaine.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/Professeurs.h"
#include "tables/viescolaire/Absences.h"
#include "tables/viescolaire/ComptageAbsences.h"

// Chooses what the rows hold: 0 absences, 1 late arrivals, 2 exclusions. Another value leaves the
// table empty.
uint8_t GenreSaisieGrille = 0;
// Entries of the grid's rows, not pupil numbers: ProcedureEleveDeLigneGrille turns them into
// pupils when the table is filled.
std::vector<uint32_t> ElevesGrille;
TypeEtatsEcransListes EtatsEcransListes;

namespace LignesEvenements_detail {
namespace L = DispositionLigneEvenement;
namespace A = DispositionAbsence;
namespace R = DispositionRetard;
namespace P = DispositionPunition;

// Null while no table exists. The same pointer is the store's handle and the address of the row
// buffer.
void* Table = nullptr;

// The buffer is shared by all the callbacks: a row is written here first and stored only by
// Inserer.
uint8_t* Ligne() { return static_cast<uint8_t*>(Table); }

// All seven days count, closed ones too: 4 places a day give 28 a week. The minimum of 1 keeps the
// divisions below from dividing by zero.
int64_t PlacesSemaine() { return 7 * static_cast<int64_t>(std::max(Parametres().PlacesParJour, 1)); }

// The pupil's position in the pupil table's ident index.
uint32_t PositionEleve(uint32_t aEleve) {
  // The rows store this position instead of the pupil's number, so comparing it as a plain integer
  // sorts them in the order of that index. Without a pupil table it is 0.
  return UniteEleve.Existe() ? XiPositionEnregistrement(UniteEleve.Handle(), aEleve, 1) : 0;
}

// Consultation mode and connected teachers only see the weeks open to them.
bool AccesRestreint() { return ModeAcces == 2 || ProfesseurConnecte != 0; }

TypeDomaine SemainesVisibles() {
  TypeDomaine d;
  // A connected teacher comes first, even in consultation mode.
  if (ProfesseurConnecte != 0)
    SemainesVisiblesAbsencesProfesseur(d);
  else
    SemainesVisiblesAbsences(d);
  return d;
}

// Weeks a..b meet the domain's span.
bool DansSemaines(int64_t a, int64_t b, const TypeDomaine& aDomaine) {
  if (aDomaine.Vide()) return false;
  // Only the first and last weeks are compared. For a domain of weeks 4 and 8, an absence in week
  // 6 passes, as 8 >= 6 and 6 >= 4.
  return TMethodesDomaine::DerniereSemaine(aDomaine) >= a && b >= TMethodesDomaine::PremiereSemaine(aDomaine);
}
bool AbsenceDans(const TypeDomaine& aDomaine) {
  if (!UniteAbsence.Existe()) return false;
  const int64_t s = static_cast<int32_t>(UniteAbsence.Valeur32(A::Debut));
  // Places count from 0 and weeks from 1: with 28 places a week, place 84 gives 84 / 28 + 1 = 4.
  // The end comes from FinEffectiveAbsence, not from the stored field.
  return DansSemaines(s / PlacesSemaine() + 1, FinEffectiveAbsence() / PlacesSemaine() + 1, aDomaine);
}
bool RetardDans(const TypeDomaine& aDomaine) {
  if (!UniteRetard.Existe()) return false;
  const int64_t p = static_cast<int32_t>(UniteRetard.Valeur32(R::Place));
  // A negative place needs its own case, because integer division rounds towards zero and -3 / 28
  // + 1 would give week 1.
  const int64_t w = p < 0 ? -1 : p / PlacesSemaine() + 1;
  // A late arrival has a single week, so it must be in the domain itself; a gap between two chosen
  // weeks excludes it.
  return w >= 0 && w <= 55 && aDomaine.Contient(static_cast<int32_t>(w));
}

void Inserer() {
  if (Table) XiInserer(Table);
}
}  // namespace LignesEvenements_detail

namespace LED = LignesEvenements_detail;

void* TableLignesEvenements() { return LED::Table; }

void LibererTableLignesEvenements() {
  if (LED::Table) XiLiberer(LED::Table);
  // Clearing the handle makes a second call do nothing and tells the other functions that there is
  // no table.
  LED::Table = nullptr;
}

void CreerTableLignesEvenements() {
  namespace L = DispositionLigneEvenement;
  // An earlier table is dropped first, so its rows are lost and its handle does not leak.
  LibererTableLignesEvenements();
  XiCreer(LED::Table, 0, L::Taille, 3);
  if (!LED::Table) return;
  // The segments are described by addresses inside the row buffer, so they can only be defined
  // once the table exists.
  uint8_t* e = LED::Ligne();
  // Visible leads this index, so shown and hidden rows form two separate runs, each ordered by
  // pupil, then by place.
  XiDefinirIndex(LED::Table, 1, 4, true);
  XiDefinirSegment(LED::Table, 1, 1, e + L::Visible, 1, &ComparaisonBooleensInverses);
  XiDefinirSegment(LED::Table, 1, 2, e + L::PositionEleve, 4, &ComparaisonCardinaux);
  XiDefinirSegment(LED::Table, 1, 3, e + L::PlaceDebut, 4, &ComparaisonCardinaux);
  XiDefinirSegment(LED::Table, 1, 4, e + L::EstAbsence, 1, &ComparaisonBooleensInverses);
  // The same order without the Visible segment: a pupil's events follow by place, whether shown or
  // not.
  XiDefinirIndex(LED::Table, 2, 3, true);
  XiDefinirSegment(LED::Table, 2, 1, e + L::PositionEleve, 4, &ComparaisonCardinaux);
  XiDefinirSegment(LED::Table, 2, 2, e + L::PlaceDebut, 4, &ComparaisonCardinaux);
  XiDefinirSegment(LED::Table, 2, 3, e + L::EstAbsence, 1, &ComparaisonBooleensInverses);
  // Groups the rows by type of event, then by CleOrdre.
  XiDefinirIndex(LED::Table, 3, 2, false);
  XiDefinirSegment(LED::Table, 3, 1, e + L::EstAbsence, 1, &ComparaisonBooleensInverses);
  XiDefinirSegment(LED::Table, 3, 2, e + L::CleOrdre, 4, &ComparaisonCardinaux);
}

// These four tests look at the current absence or late arrival. The chosen weeks are the grid's
// domain, the visible ones those the access rights open.
bool AbsenceDansSemainesChoisies() { return LED::AbsenceDans(DomaineDeLaGrille()); }
bool AbsenceDansSemainesVisibles() { return LED::AbsenceDans(LED::SemainesVisibles()); }
bool RetardDansSemainesChoisies() { return LED::RetardDans(DomaineDeLaGrille()); }
bool RetardDansSemainesVisibles() { return LED::RetardDans(LED::SemainesVisibles()); }

// Callback of the absence walk: turns the current absence into a row. Fields common to all rows
// come first; the costlier ones are filled only for absences in the chosen weeks.
bool AjouterLigneAbsence(void*) {
  namespace L = DispositionLigneEvenement;
  namespace A = DispositionAbsence;
  if (!LED::Table || !UniteAbsence.Existe()) return false;
  // The buffer still holds the previous row; clearing it leaves 0 in the fields that a hidden row
  // does not fill.
  std::memset(LED::Ligne(), 0, L::Taille);
  const uint8_t* a = UniteAbsence.Enregistrement();
  EcrireChamp32(LED::Ligne() + L::PositionEleve, LED::PositionEleve(LireChamp32(a + A::Eleve)));
  LED::Ligne()[L::EstAbsence] = 1;
  EcrireChamp32(LED::Ligne() + L::PlaceDebut, LireChamp32(a + A::Debut));
  EcrireChamp32(LED::Ligne() + L::PlaceFin, LireChamp32(a + A::Fin));
  EcrireChamp32(LED::Ligne() + L::Motif, LireChamp32(a + A::Motif));
  EcrireChamp32(LED::Ligne() + L::Evenement, XiNumeroCourant(UniteAbsence.Handle()));
  LED::Ligne()[L::Reglee] = a[A::Reglee];
  EcrireChamp32(LED::Ligne() + L::DemiJourneesProportionnelles, static_cast<uint32_t>(DemiJourneesProportionnelles()));
  const bool lVisible = AbsenceDansSemainesChoisies();
  LED::Ligne()[L::Visible] = lVisible ? 1 : 0;
  if (lVisible) {
    // The record's address is taken again after the calls above, which may have moved the unit's
    // buffer.
    a = UniteAbsence.Enregistrement();
    LED::Ligne()[L::Recevable] = a[A::Recevable];
    LED::Ligne()[L::Exterieur] = a[A::Exterieur];
    LED::Ligne()[L::Sante] = a[A::Sante];
    EcrireChamp32(LED::Ligne() + L::LettreType, LireChamp32(a + A::LettreType));
    std::memcpy(LED::Ligne() + L::Echeance, a + A::Echeance, 8);
    EcrireChamp32(LED::Ligne() + L::SMSType, LireChamp32(a + A::SMSType));
    EcrireChamp32(LED::Ligne() + L::DemiJourneesBulletin, LireChamp32(a + A::DemiJournees));
    // These walk other tables; the row buffer is filled again afterwards.
    const uint32_t lCours = static_cast<uint32_t>(NombreCoursManques());
    const uint32_t lEntieres = static_cast<uint32_t>(DemiJourneesEntieres());
    // The callback runs inside the loop over the pupils, so their current record has to be put
    // back.
    UniteEleve.EmpilerPosition();
    const bool lSMS =
        UniteEleve.AllerA(LireChamp32(UniteAbsence.Enregistrement() + A::Eleve)) && !AucunResponsableSMSEleve();
    UniteEleve.DepilerPosition();
    EcrireChamp32(LED::Ligne() + L::CoursManques, lCours);
    EcrireChamp32(LED::Ligne() + L::DemiJourneesEntieres, lEntieres);
    LED::Ligne()[L::SMSPossible] = lSMS ? 1 : 0;
  }
  // Two separate rules: Visible follows the chosen weeks, while restricted access decides whether
  // the row is stored at all. An absence outside the chosen weeks but in an open one is kept with
  // Visible at 0.
  if (!LED::AccesRestreint() || AbsenceDansSemainesVisibles()) LED::Inserer();
  return false;
}

// Same steps as for an absence. EstAbsence and PlaceFin stay at 0 from the clearing, as a late
// arrival has one place and no end.
bool AjouterLigneRetard(void*) {
  namespace L = DispositionLigneEvenement;
  namespace R = DispositionRetard;
  if (!LED::Table || !UniteRetard.Existe()) return false;
  std::memset(LED::Ligne(), 0, L::Taille);
  const uint8_t* r = UniteRetard.Enregistrement();
  EcrireChamp32(LED::Ligne() + L::PositionEleve, LED::PositionEleve(LireChamp32(r + R::Eleve)));
  EcrireChamp32(LED::Ligne() + L::PlaceDebut, LireChamp32(r + R::Place));
  EcrireChamp32(LED::Ligne() + L::Motif, LireChamp32(r + R::Motif));
  EcrireChamp32(LED::Ligne() + L::Evenement, XiNumeroCourant(UniteRetard.Handle()));
  LED::Ligne()[L::Reglee] = r[R::Regle];
  const bool lVisible = RetardDansSemainesChoisies();
  LED::Ligne()[L::Visible] = lVisible ? 1 : 0;
  if (lVisible) {
    EcrireChamp32(LED::Ligne() + L::LettreType, LireChamp32(r + R::LettreType));
    std::memcpy(LED::Ligne() + L::Echeance, r + R::DateEcheance, 8);
    EcrireChamp32(LED::Ligne() + L::SMSType, LireChamp32(r + R::SMSType));
    // Read before the subject is looked up, since that call may move the record behind r.
    const uint32_t lEleve = LireChamp32(r + R::Eleve);
    const uint32_t lMatiere = MatiereDuRetard();
    UniteEleve.EmpilerPosition();
    const bool lSMS = UniteEleve.AllerA(lEleve) && !AucunResponsableSMSEleve();
    UniteEleve.DepilerPosition();
    EcrireChamp32(LED::Ligne() + L::Matiere, lMatiere);
    LED::Ligne()[L::SMSPossible] = lSMS ? 1 : 0;
  }
  if (!LED::AccesRestreint() || RetardDansSemainesVisibles()) LED::Inserer();
  return false;
}

// Callback of the exclusion walk. The subject is not read from the punishment record directly but
// found through the course of the exclusion.
bool AjouterLigneExclusion(void*) {
  namespace L = DispositionLigneEvenement;
  namespace P = DispositionPunition;
  if (!LED::Table || !UnitePunition.Existe()) return false;
  const uint8_t* p = UnitePunition.Enregistrement();
  TDateTime lDate = 0;
  // Copies the eight bytes of the date, because a field inside a packed record may not be aligned
  // for a double.
  std::memcpy(&lDate, p + P::DateDemande, 8);
  uint32_t lMatiere = 0, lProfesseur = 0;
  CoursDeLExclusion(p, lDate, lMatiere, lProfesseur);
  // Taken again after the course lookup, which may have moved the record. The row buffer is
  // cleared only after that lookup too.
  p = UnitePunition.Enregistrement();
  std::memset(LED::Ligne(), 0, L::Taille);
  EcrireChamp32(LED::Ligne() + L::PositionEleve, LED::PositionEleve(LireChamp32(p + P::Eleve)));
  EcrireChamp32(LED::Ligne() + L::PlaceDebut, LireChamp32(p + P::PlaceExclusion));
  EcrireChamp32(LED::Ligne() + L::Evenement, XiNumeroCourant(UnitePunition.Handle()));
  EcrireChamp32(LED::Ligne() + L::Matiere, lMatiere);
  LED::Inserer();
  return false;
}

void RemplirTableLignesEvenements() {
  CreerTableLignesEvenements();
  // Returns with an empty table, not the old rows, when there is no pupil table.
  if (!LED::Table || !UniteEleve.Existe()) return;
  UniteEleve.EmpilerPosition();
  for (uint32_t lLigne : ElevesGrille) {
    const uint32_t lEleve = ProcedureEleveDeLigneGrille(lLigne);
    // Grid rows without a pupil, or whose pupil no longer exists, are passed over.
    if (lEleve == 0 || !UniteEleve.AllerA(lEleve)) continue;
    switch (GenreSaisieGrille) {
      case 0:
        // The walk takes no pupil number: it starts from the pupil made current by AllerA just
        // above.
        PourChaqueAbsenceDEleve(&AjouterLigneAbsence, nullptr);
        break;
      case 1:
        PourChaqueRetardDEleve(&AjouterLigneRetard, nullptr);
        break;
      case 2:
        PourChaqueExclusionDEleve(&AjouterLigneExclusion, nullptr);
        break;
      default:
        break;
    }
  }
  UniteEleve.DepilerPosition();
}

uint32_t NombreLignesEvenementsVisibles() {
  if (!LED::Table) return 0;
  uint32_t n = 0;
  // The count moves through the table, so the caller's current row is saved and restored.
  XiSauverPosition(LED::Table);
  for (bool lOk = XiPremier(LED::Table, 1); lOk; lOk = XiSuivant(LED::Table, 1))
    if (LED::Ligne()[DispositionLigneEvenement::Visible]) ++n;
  XiRestaurerPosition(LED::Table);
  return n;
}

double TotalDemiJourneesEntreDates(bool aRecevables, TDateTime aDu, TDateTime aAu) {
  // The end date is included: the last place is the one before the first place of the following
  // day. If that day starts at place 28, the total stops at 27.
  const int32_t lPremiere = PlaceDeDate(aDu), lDerniere = PlaceDeDate(aAu + 1) - 1;
  // A start without a place, or an end before the start, gives 0; this also keeps negative places
  // out of the unsigned conversions.
  if (lPremiere < 0 || lDerniere < lPremiere) return 0;
  return TotalDemiJourneesDEleve(static_cast<uint32_t>(lPremiere), static_cast<uint32_t>(lDerniere),
                                 aRecevables ? 1 : 3, 3, nullptr);
}

// Resets all the states, then sets the defaults.
void InitialiserEtatsEcransListes() {
  TypeEtatsEcransListes& e = EtatsEcransListes;
  e = {};
  // Depends on the pupils already in ElevesGrille: with several the list sorts by pupil name,
  // otherwise by request date.
  e.TriPunitions = ElevesGrille.size() > 1 ? "ColNomEleve" : "ColDateDemandePunition";
  e.TriCourriers = "DateEnvoi";
  e.TriVerifications = "ColVerifProfesseur";
  e.TriSanctions = "ColDateDemandeSanction";
  e.TriAnnees = "ColListeAnnee";
  // A copy cut to 30 characters; the 13 of this name fit whole.
  e.TriAnneesSecond = e.TriAnnees.substr(0, 30);
  e.TriFilieres = "ColFiliere";
  e.TriRecapRepas = "ColRecapRepasEleves";
  e.TriStatMotifs = "ColStatClasseNomMotif";
  e.TriStatChoix = "ColStatClasseNomChoix";
  e.TriMois = "ColMois";
  e.TriTitres = "ColTitre";
  e.PoliceListe = "arial";
  e.TaillePoliceListe = 10;
  e.PoliceImpression = "Arial";
  int lAnnee = 0, lMois = 0, lJour = 0;
  DecodeDate(Now(), lAnnee, lMois, lJour);
  // DecodeDate works with int while the state holds 16 bits; a year and a month fit.
  e.Annee = static_cast<uint16_t>(lAnnee);
  e.Mois = static_cast<uint16_t>(lMois);
  e.DrapeauMois = 1;
}

void InitialiserLignesEvenements() {
  GenreSaisieGrille = 0;
  // Emptied before the screen states are set, so the punishment list starts sorted by request
  // date.
  ElevesGrille.clear();
  InitialiserEtatsEcransListes();
}

void FinaliserLignesEvenements() {
  // Releases the table through its handle; the pupil list and screen states are plain values and
  // are simply emptied.
  LibererTableLignesEvenements();
  ElevesGrille.clear();
  EtatsEcransListes = {};
}
