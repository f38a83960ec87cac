/*
 * Holds three link tables: periods of a class, periods of a service, and pupils' bonuses on a
 * service's period. The shared state is the current record of the table units plus the period in
 * FiltrePeriode. Lookups search by key for a record number, then save the unit's position, read a
 * field and restore the position, while the "Trouver" functions leave the found relation current
 * for the caller. A service with both a class and a group has no period relations made for it
 * here, and many reads go through ServiceDeReference to reach those of its parent.
 * BrancherRelationsPeriodes must run before the service code can call the three period checks
 * defined here.
 */
#include "tables/enseignement/RelationsPeriodes.h"

#include <cstring>
#include <vector>

#include "store/Xi.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/NumerosEnseignement.h"
#include "tables/enseignement/Periodes.h"
#include "tables/enseignement/RelationsDevoirs.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/references/Questionnaires.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

namespace RelationsPeriodes_detail {
namespace PC = DispositionRelationPeriodeClasse;
namespace PS = DispositionRelationPeriodeService;
namespace ES = DispositionRelationEleveService;
namespace DS = DispositionService;

// In a field entry the numbers are the record offset, the image offset and the length, so the 5
// bytes copied from Coefficient take in the three record bytes after that 16-bit value. Moving
// fields in the record layout therefore changes what the image carries. The single sort order
// listed here is the one the searches below address as number 2.
TypeDescriptionTable DescriptionPeriodeClasse() {
  using G = GenreChampImage;
  return {"TableRelationPeriodeClasse",
          NumeroTable::RelationPeriodeClasse,
          0x42,
          PC::Taille,
          24,
          {{G::Lien, PC::Classe, 4, 4, NumeroTable::Classe},
           {G::Lien, PC::Periode, 8, 4, NumeroTable::Periode},
           {G::Lien, PC::Bulletin, 12, 4, NumeroTable::Bulletin},
           {G::Copie, PC::Coefficient, 16, 5}},
          {{false, {{PC::Classe, 4, &ComparaisonCardinaux}, {PC::Periode, 4, &ComparaisonCardinaux}}}},
          false,
          true};  // not among the positions saved for every table
}

// The two orders are addressed as 2 (service, period) and 3 (service, then the field at offset 4).
// Order 2 finds one relation directly; order 3 serves the walks and deletions over the relations
// of one service. Changing their sequence would redirect those searches.
TypeDescriptionTable DescriptionPeriodeService() {
  using G = GenreChampImage;
  TypeDescriptionTable d{"TableRelationPeriodeService",
                         NumeroTable::RelationPeriodeService,
                         0x32,
                         PS::Taille,
                         32,
                         {{G::Lien, PS::Service, 4, 4, NumeroTable::Service},
                          {G::Lien, PS::Periode, 8, 4, NumeroTable::Periode},
                          {G::Copie, PS::Active, 12, 5},
                          {G::Copie, PS::CoefficientService, 18, 8},
                          {G::Copie, PS::ValeurLibre, 28, 4}},
                         {{false, {{PS::Service, 4, &ComparaisonCardinaux}, {PS::Periode, 4, &ComparaisonCardinaux}}},
                          {false, {{PS::Service, 4, &ComparaisonCardinaux}, {4, 4, &ComparaisonCardinaux}}}}};
  d.AttenteModifications = true;
  return d;
}

// The two orders mirror each other: number 2 starts from the pupil and finds one bonus, number 3
// starts from the period-service relation and lists its pupils.
TypeDescriptionTable DescriptionEleveService() {
  using G = GenreChampImage;
  return {"TableRelationEleveService",
          NumeroTable::RelationEleveService,
          0x33,
          ES::Taille,
          16,
          {{G::Lien, ES::Eleve, 4, 4, NumeroTable::Eleve},
           {G::Lien, ES::RelationPeriodeService, 8, 4, NumeroTable::RelationPeriodeService},
           {G::Copie, ES::Bonus, 12, 2}},
          {{false, {{ES::Eleve, 4, &ComparaisonCardinaux}, {ES::RelationPeriodeService, 4, &ComparaisonCardinaux}}},
           {false, {{ES::RelationPeriodeService, 4, &ComparaisonCardinaux}, {ES::Eleve, 4, &ComparaisonCardinaux}}}}};
}

int16_t LireEntier16(const TUniteTable& u, uint16_t o) {
  // The value is copied byte by byte because the record is a plain byte buffer, which gives no
  // alignment guarantee for a 16-bit read.
  int16_t v = 0;
  if (u.Existe()) std::memcpy(&v, u.Enregistrement() + o, 2);
  return v;
}

// Record number of the class-period relation (0 when none).
uint32_t RelationClasse(uint32_t aClasse, uint32_t aPeriode) {
  // Group services carry class 0, so this is an ordinary input and simply means no relation.
  if (aClasse == 0) return 0;
  const auto n = UniteRelationPeriodeClasse.NumerosAvecCle(2, {{PC::Classe, 4, aClasse}, {PC::Periode, 4, aPeriode}});
  // If several records shared the key, the first one returned by the search would be used.
  return n.empty() ? 0 : n.front();
}

// A byte of the class-period relation; 0 when none. Position kept.
uint8_t OctetClasse(uint32_t aClasse, uint32_t aPeriode, uint16_t aOffset) {
  const uint32_t n = RelationClasse(aClasse, aPeriode);
  // A missing relation reads as 0, so a class without a record for the period counts as not
  // closed.
  if (n == 0) return 0;
  UniteRelationPeriodeClasse.EmpilerPosition();
  const uint8_t r = UniteRelationPeriodeClasse.AllerA(n) ? UniteRelationPeriodeClasse.Octet(aOffset) : 0;
  UniteRelationPeriodeClasse.DepilerPosition();
  return r;
}

// Closed byte for a service: its class's, or for a group service any class of the group.
bool ClotureService(uint32_t aPeriode, uint32_t aService, uint16_t aOffset) {
  if (aService == 0 || !UniteService.Existe()) return false;
  UniteService.EmpilerPosition();
  // Both stay 0 when the service can't be reached, and the result is then false.
  uint32_t lClasse = 0, lGroupe = 0;
  if (UniteService.AllerA(aService)) {
    lClasse = UniteService.Valeur32(DS::Classe);
    lGroupe = UniteService.Valeur32(DS::Groupe);
  }
  UniteService.DepilerPosition();
  // The class is tested first, so a service with both a class and a group depends on its own class
  // alone, not on the other classes of the group.
  if (lClasse != 0) return OctetClasse(lClasse, aPeriode, aOffset) != 0;
  if (lGroupe == 0) return false;
  namespace GC = DispositionRelationGroupeClasse;
  // The callback has no captures, so the group sought and the classes found travel through the
  // untyped data pointer.
  struct TEtat {
    uint32_t Groupe;
    std::vector<uint32_t> Classes;
  } lEtat{lGroupe, {}};
  UniteRelationGroupeClasse.PourChaque(
      0,
      [](void* d) {
        auto& s = *static_cast<TEtat*>(d);
        if (UniteRelationGroupeClasse.Valeur32(GC::Groupe) == s.Groupe)
          s.Classes.push_back(UniteRelationGroupeClasse.Valeur32(GC::Classe));
        // False keeps the walk going; the group test is made in the callback because the walk
        // itself is not limited to one group.
        return false;
      },
      &lEtat);
  // One closed class is enough: with classes A open and B closed, the group service counts as
  // closed.
  for (uint32_t k : lEtat.Classes)
    if (OctetClasse(k, aPeriode, aOffset) != 0) return true;
  return false;
}

// Record number of the relation (aService, aPeriode) as it stands (no reference service).
uint32_t RelationService(uint32_t aService, uint32_t aPeriode) {
  // No step up to a parent is made here. Callers that want the relations shared by a group's class
  // parts must pass the result of ServiceDeReference.
  if (aService == 0) return 0;
  const auto n =
      UniteRelationPeriodeService.NumerosAvecCle(2, {{PS::Service, 4, aService}, {PS::Periode, 4, aPeriode}});
  return n.empty() ? 0 : n.front();
}

// A field of the relation (aService, aPeriode), aDefaut when none. Position kept.
template <typename T>
T ChampRelation(uint32_t aService, uint32_t aPeriode, uint16_t aOffset, T aDefaut) {
  // The size of T sets how many bytes are copied, so it must match the width of the field at
  // aOffset. The default is also what a missing relation means to the caller: 1 for Active makes
  // it count as active, 0 makes it count as inactive.
  const uint32_t n = RelationService(aService, aPeriode);
  if (n == 0) return aDefaut;
  UniteRelationPeriodeService.EmpilerPosition();
  T r = aDefaut;
  if (UniteRelationPeriodeService.AllerA(n))
    std::memcpy(&r, UniteRelationPeriodeService.Enregistrement() + aOffset, sizeof r);
  UniteRelationPeriodeService.DepilerPosition();
  return r;
}

// This is the period chosen in the shared filter, which may differ from the current record of
// UnitePeriode; the functions below use one or the other. Zero means that no period is chosen.
uint32_t PeriodeEnCours() { return FiltrePeriode.Periode; }

// A field of (reference service of the current service, period in use).
template <typename T>
T ChampServiceCourant(uint16_t aOffset, T aDefaut) {
  // Main services can own a relation with period 0, but it is not consulted here: without a chosen
  // period the default is returned. ArrondiSansPeriode is the reader of that relation.
  if (PeriodeEnCours() == 0) return aDefaut;
  return ChampRelation<T>(ServiceDeReference(UniteService.NumeroCourant()), PeriodeEnCours(), aOffset, aDefaut);
}

// A service record field, the service position kept.
uint32_t ValeurService(uint32_t aService, uint16_t aOffset) {
  // The result 0 covers both an unreachable service and a field that holds 0.
  if (aService == 0 || !UniteService.Existe()) return 0;
  UniteService.EmpilerPosition();
  const uint32_t r = UniteService.AllerA(aService) ? UniteService.Valeur32(aOffset) : 0;
  UniteService.DepilerPosition();
  return r;
}

uint8_t GenreNotationService(uint32_t aService) {
  const uint32_t lGroupe = ValeurService(aService, DS::Groupe);
  const uint32_t lClasse = ValeurService(aService, DS::Classe);
  uint8_t r = 0;
  // The group is preferred to the class, so a service that has both takes the notation kind of its
  // group, which can be the mixed kind 4.
  if (lGroupe != 0 && UniteGroupe.Existe()) {
    UniteGroupe.EmpilerPosition();
    if (UniteGroupe.AllerA(lGroupe)) r = UniteGroupe.Octet(DispositionGroupe::GenreNotation);
    UniteGroupe.DepilerPosition();
  } else if (lClasse != 0 && UniteClasse.Existe()) {
    UniteClasse.EmpilerPosition();
    if (UniteClasse.AllerA(lClasse)) r = UniteClasse.Octet(DispositionClasse::GenreNotation);
    UniteClasse.DepilerPosition();
  }
  return r;
}

uint8_t GenreClasse(uint32_t aClasse) {
  if (aClasse == 0 || !UniteClasse.Existe()) return 0;
  UniteClasse.EmpilerPosition();
  const uint8_t r = UniteClasse.AllerA(aClasse) ? UniteClasse.Octet(DispositionClasse::GenreNotation) : 0;
  UniteClasse.DepilerPosition();
  return r;
}

uint8_t GenrePeriode(uint32_t aPeriode) {
  if (aPeriode == 0 || !UnitePeriode.Existe()) return 0;
  UnitePeriode.EmpilerPosition();
  const uint8_t r = UnitePeriode.AllerA(aPeriode) ? UnitePeriode.Octet(DispositionPeriode::Genre) : 0;
  UnitePeriode.DepilerPosition();
  return r;
}

// Services of the current service: sub-services or attached services, as record numbers.
std::vector<uint32_t> ServicesDe(bool (*aParcours)(TypeRappelTable, void*)) {
  // Record numbers are gathered first so that the caller can move UniteService freely once the
  // walk is over.
  std::vector<uint32_t> l;
  aParcours(
      [](void* d) {
        static_cast<std::vector<uint32_t>*>(d)->push_back(UniteService.NumeroCourant());
        return false;
      },
      &l);
  return l;
}
}  // namespace RelationsPeriodes_detail

using namespace RelationsPeriodes_detail;

TUniteTable UniteRelationPeriodeClasse(DescriptionPeriodeClasse());
TUniteRelationPeriodeService UniteRelationPeriodeService(DescriptionPeriodeService());
TUniteTable UniteRelationEleveService(DescriptionEleveService());

// --- class-period relations ---

bool TrouverRelationPeriodeClasse(uint32_t aPeriode) {
  // Works on the current class. On success the relation stays current for the caller; when none is
  // found the position is not touched.
  const uint32_t n = RelationClasse(UniteClasse.NumeroCourant(), aPeriode);
  return n != 0 && UniteRelationPeriodeClasse.AllerA(n);
}

uint32_t BulletinPeriodeClasse(uint32_t aPeriode) {
  const uint32_t lClasse = UniteClasse.NumeroCourant();
  if (aPeriode == 0 || lClasse == 0 || !UnitePeriode.Existe()) return 0;
  // Only the existence of the period is checked here, and the caller's period position is put back
  // before going on.
  UnitePeriode.EmpilerPosition();
  const bool lExiste = UnitePeriode.AllerA(aPeriode);
  UnitePeriode.DepilerPosition();
  if (!lExiste) return 0;
  // Periods 1 to 3, 4 to 5 and 6 belong to kinds 1, 2 and 3. For a class of kind 2, period 5
  // applies, period 3 does not, and period 7 does.
  bool lApplique = aPeriode >= 7;  // the school's own periods apply to every kind
  switch (GenreClasse(lClasse)) {
    case 1:
      lApplique = lApplique || aPeriode <= 3;
      break;
    case 2:
      lApplique = lApplique || aPeriode == 4 || aPeriode == 5;
      break;
    case 3:
      lApplique = lApplique || aPeriode == 6;
      break;
    default:
      // This also cancels the acceptance of periods from 7 up: a class of another kind gets no
      // report for them, although PeriodesDeClasse still lists them.
      lApplique = false;
  }
  if (!lApplique) return 0;
  const uint32_t n = RelationClasse(lClasse, aPeriode);
  if (n == 0) return 0;
  UniteRelationPeriodeClasse.EmpilerPosition();
  const uint32_t r = UniteRelationPeriodeClasse.AllerA(n) ? UniteRelationPeriodeClasse.Valeur32(PC::Bulletin) : 0;
  UniteRelationPeriodeClasse.DepilerPosition();
  return r;
}

int16_t CoefficientPeriodeClasse(uint32_t aClasse, uint32_t aPeriode) {
  const uint32_t n = RelationClasse(aClasse, aPeriode);
  // A missing relation gives 256, the value a new period-service relation also receives as its
  // coefficient. A stored 0 is returned as 0 and is not replaced.
  if (n == 0) return 256;
  UniteRelationPeriodeClasse.EmpilerPosition();
  const int16_t r =
      UniteRelationPeriodeClasse.AllerA(n) ? LireEntier16(UniteRelationPeriodeClasse, PC::Coefficient) : 256;
  UniteRelationPeriodeClasse.DepilerPosition();
  return r;
}

uint8_t NotesClotureesPeriodeClasse(uint32_t aPeriode, uint32_t aClasse) {
  return OctetClasse(aClasse, aPeriode, PC::NotesCloturees);
}
uint8_t AppreciationsClotureesPeriodeClasse(uint32_t aPeriode, uint32_t aClasse) {
  return OctetClasse(aClasse, aPeriode, PC::AppreciationsCloturees);
}
bool NotesClotureesPourService(uint32_t aPeriode, uint32_t aService) {
  return ClotureService(aPeriode, aService, PC::NotesCloturees);
}
bool AppreciationsClotureesPourService(uint32_t aPeriode, uint32_t aService) {
  return ClotureService(aPeriode, aService, PC::AppreciationsCloturees);
}
bool NotesOuAppreciationsClotureesPourService(uint32_t aPeriode, uint32_t aService) {
  // For a group service the two tests are independent: notes closed in one class, or appreciations
  // closed in another, are each enough.
  return NotesClotureesPourService(aPeriode, aService) || AppreciationsClotureesPourService(aPeriode, aService);
}

bool PourChaqueRelationPeriodeClasseDeClasse(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lClasse = UniteClasse.NumeroCourant();
  if (lClasse == 0) return false;
  // The key gives only the class, the leading part of order 2, so the relations of that class are
  // matched whatever their period.
  return UniteRelationPeriodeClasse.PourChaqueAvecCle(2, {{PC::Classe, 4, lClasse}}, aRappel, aDonnees);
}

// --- period-service relations ---

std::vector<uint8_t> TUniteRelationPeriodeService::RequeteCreation(const uint8_t* aEnregistrement) {
  // The base image holds the service at bytes 4 to 7 and the period at 8 to 11. The request
  // reverses them: service 400 and period 12 become the pair 12, 400. Flags and coefficients are
  // not part of these 8 bytes, so values that differ from the defaults need their own change
  // orders after the creation.
  const std::vector<uint8_t> lImage = TUniteTable::RequeteCreation(aEnregistrement);
  std::vector<uint8_t> r(8);
  std::memcpy(r.data(), lImage.data() + 8, 4);
  std::memcpy(r.data() + 4, lImage.data() + 4, 4);
  return r;
}

void TUniteRelationPeriodeService::CascadeSuppression() {
  // Acts on the current period-service relation. The walk lists the record numbers before its
  // first call, so deleting the pupil relation just handed over does not disturb the iteration.
  PourChaqueEleveDeRelationPeriodeService([](void*) { return SupprimerRelationEleveService(), false; }, nullptr);
}

void ViderEnregistrementRelationPeriodeService(uint8_t* aEnregistrement) {
  std::memset(aEnregistrement, 0, PS::Taille);
  // Active at 1, the three coefficients at 256 and the rest at 0 agree with the defaults of the
  // current-service readers below. A service without a relation thus gives the same values there
  // as one with a fresh relation.
  aEnregistrement[PS::Active] = 1;
  const int16_t lUn = 256;
  for (uint16_t o : {PS::CoefficientService, PS::CoefficientNoteHaute, PS::CoefficientNoteBasse})
    std::memcpy(aEnregistrement + o, &lUn, 2);
}

bool CreerRelationPeriodeService(uint32_t aPeriode, uint32_t aService) {
  // Only service 0 is refused. Period 0 is accepted because CreerRelationsPeriodesService uses it
  // for the relation of a main service outside any period.
  if (aService == 0 || !UniteRelationPeriodeService.Existe()) return false;
  uint8_t e[PS::Taille];
  ViderEnregistrementRelationPeriodeService(e);
  std::memcpy(e + PS::Service, &aService, 4);
  std::memcpy(e + PS::Periode, &aPeriode, 4);
  return UniteRelationPeriodeService.Creer(CM_CREER_RELATION_PERIODE_SERVICE, e);
}

bool ModifierPeriodeActiveRelationPeriodeService(uint8_t aValeur) {
  // Like the other field changes below, this acts on the current relation, so the caller must be
  // positioned on it. The last argument is the field's byte length: 1 for the flags, 2 for the
  // coefficient.
  return UniteRelationPeriodeService.ModifierChamp(CM_MODIFIER_PERIODE_ACTIVE_RELATION_PERIODE_SERVICE, PS::Active,
                                                   &aValeur, 1);
}
bool ModifierMoyenneParSousMatiereRelationPeriodeService(uint8_t aValeur) {
  return UniteRelationPeriodeService.ModifierChamp(CM_MODIFIER_MOYENNE_PAR_SOUS_MATIERE_RELATION_PERIODE_SERVICE,
                                                   PS::MoyenneParSousMatiere, &aValeur, 1);
}
bool ModifierUniquementNotesSupA10PeriodeService(uint8_t aValeur) {
  return UniteRelationPeriodeService.ModifierChamp(CM_MODIFIER_UNIQUEMENT_NOTES_SUP_A_10_PERIODE_SERVICE,
                                                   PS::NotesSupA10, &aValeur, 1);
}
bool ModifierCoefficientServiceRelationPeriodeService(int16_t aValeur) {
  return UniteRelationPeriodeService.ModifierChamp(CM_MODIFIER_COEFFICIENT_SERVICE_RELATION_PERIODE_SERVICE,
                                                   PS::CoefficientService, &aValeur, 2);
}
bool SupprimerRelationPeriodeService() {
  return UniteRelationPeriodeService.Supprimer(CM_SUPPRIMER_RELATION_PERIODE_SERVICE);
}

namespace RelationsPeriodes_detail {
// Filled once and read for each period of the walk. Pere is 0 for a service without a parent, and
// the reads from it then give their defaults.
struct TCreation {
  uint32_t Service;
  bool Principal;
  uint32_t Pere;
};
bool CreerPourPeriode(void* aDonnees) {
  const TCreation& c = *static_cast<TCreation*>(aDonnees);
  const uint32_t lPeriode = UnitePeriode.NumeroCourant();
  // Uses the period that the walk has made current.
  const bool lClose = NotesOuAppreciationsClotureesPourService(lPeriode, c.Service);
  UniteRelationPeriodeService.EmpilerPosition();
  if (CreerRelationPeriodeService(lPeriode, c.Service)) {
    // The number is kept so that the new relation can be made current again before each of the two
    // changes, which act on the current record.
    const uint32_t lNouvelle = UniteRelationPeriodeService.NumeroCourant();
    // A closed period starts inactive. In an open one a main service starts active, while a
    // sub-service follows its parent: parent's flag 0 gives 0, and a parent without a relation
    // counts as active and gives 1.
    uint8_t lActive = !lClose;
    if (!c.Principal) lActive = !lClose && ChampRelation<uint8_t>(c.Pere, lPeriode, PS::Active, 1) != 0;
    const uint8_t lSup10 = ChampRelation<uint8_t>(c.Pere, lPeriode, PS::NotesSupA10, 0);
    if (UniteRelationPeriodeService.AllerA(lNouvelle)) ModifierPeriodeActiveRelationPeriodeService(lActive);
    if (UniteRelationPeriodeService.AllerA(lNouvelle)) ModifierUniquementNotesSupA10PeriodeService(lSup10);
  }
  UniteRelationPeriodeService.DepilerPosition();
  // False is returned even when a creation is refused, so the remaining periods are still handled.
  return false;
}
}  // namespace RelationsPeriodes_detail

bool CreerRelationsPeriodesService(uint32_t aService) {
  if (aService == 0 || !UniteService.Existe()) return false;
  UniteService.EmpilerPosition();
  const bool lExiste = UniteService.AllerA(aService);
  // ServicePrincipal and ServicePere read the current service, so they must be called before the
  // position is restored.
  TCreation c{aService, ServicePrincipal(), lExiste ? ServicePere() : 0};
  const bool lPart = UniteService.Valeur32(DS::Classe) != 0 && UniteService.Valeur32(DS::Groupe) != 0;
  UniteService.DepilerPosition();
  if (!lExiste) return false;
  // A main service also gets one relation with period 0, outside the period walk;
  // ArrondiSansPeriode reads its rounding there.
  if (c.Principal && !lPart) CreerRelationPeriodeService(0, aService);
  if (lPart) return true;  // a class part takes its group service's relations
  // The callback doesn't report refused creations, so true doesn't prove that a relation exists
  // for each period.
  return !PourChaquePeriode(&CreerPourPeriode, &c);
}

bool SupprimerRelationsPeriodesService(uint32_t aService) {
  if (aService == 0) return false;
  UniteRelationPeriodeService.PourChaqueAvecCle(
      3, {{PS::Service, 4, aService}}, [](void*) { return SupprimerRelationPeriodeService(), false; }, nullptr);
  // True is also the answer when the service had no relation; only service 0 gives false.
  return true;
}

bool PourChaqueRelationPeriodeServiceDeService(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lService = UniteService.NumeroCourant();
  if (lService == 0) return false;
  // The list of numbers is taken before the first callback, so a callback may delete the relation
  // it receives. Numbers that can no longer be reached are skipped.
  const auto lNumeros = UniteRelationPeriodeService.NumerosAvecCle(3, {{PS::Service, 4, lService}});
  if (lNumeros.empty()) return false;
  bool r = false;
  UniteRelationPeriodeService.EmpilerPosition();
  UnitePeriode.EmpilerPosition();
  for (uint32_t n : lNumeros) {
    if (!UniteRelationPeriodeService.AllerA(n)) continue;
    // When the relation's period can't be reached, the period record is emptied, so the callback
    // doesn't see the period of the preceding relation.
    if (!UnitePeriode.AllerA(UniteRelationPeriodeService.Valeur32(PS::Periode))) UnitePeriode.ViderEnregistrement();
    // The first true from the callback ends the walk and becomes its result; both positions are
    // restored in either case.
    if ((r = aRappel(aDonnees))) break;
  }
  UnitePeriode.DepilerPosition();
  UniteRelationPeriodeService.DepilerPosition();
  return r;
}

uint32_t ServiceDeReference(uint32_t aService) {
  // Only a service with both a class and a group is replaced, by its parent when it has one. A
  // class service or a group service gives back its own number.
  if (ValeurService(aService, DS::Classe) != 0 && ValeurService(aService, DS::Groupe) != 0) {
    UniteService.EmpilerPosition();
    uint32_t r = aService;
    if (UniteService.AllerA(aService)) {
      const uint32_t p = ServicePere();
      if (p != 0) r = p;
    }
    UniteService.DepilerPosition();
    return r;
  }
  return aService;
}

bool TrouverRelationServicePeriode(uint32_t aPeriode, uint32_t aService) {
  // The relation found may belong to the parent service. It is left current, so callers that must
  // keep their place save the position first, as BonusEleveService does.
  const uint32_t n = RelationService(ServiceDeReference(aService), aPeriode);
  return n != 0 && UniteRelationPeriodeService.AllerA(n);
}

bool TrouverRelationServicePeriodeCourante(uint32_t aService) {
  return PeriodeEnCours() != 0 && TrouverRelationServicePeriode(PeriodeEnCours(), aService);
}

uint8_t PeriodeActiveServiceCourant() {
  const uint32_t s = UniteService.NumeroCourant();
  const uint32_t p = ServicePere();
  // The parent's relation is read whenever there is a parent, not only for class parts, so a
  // sub-service reports its parent's flag instead of its own. The period is the current one of
  // UnitePeriode, not the filter's.
  return ChampRelation<uint8_t>(p != 0 ? p : s, UnitePeriode.NumeroCourant(), PS::Active, 1);
}

uint8_t NotesSupA10ServiceCourant() {
  const uint32_t s = UniteService.NumeroCourant();
  const uint32_t p = ServicePere();
  // Same parent rule as for the active flag. NotesSupA10Courant instead uses the filter's period
  // and the reference service.
  return ChampRelation<uint8_t>(p != 0 ? p : s, UnitePeriode.NumeroCourant(), PS::NotesSupA10, 0);
}

bool PeriodeActiveService(uint32_t aPeriode) {
  // No period means no restriction. SousServiceDansFiltre and ServiceSelectionneActif rely on this
  // when the filter names none.
  if (aPeriode == 0) return true;
  return ChampRelation<uint8_t>(ServiceDeReference(UniteService.NumeroCourant()), aPeriode, PS::Active, 1) != 0;
}

bool PeriodeActiveServices(const std::vector<uint32_t>& aServices, uint32_t aPeriode) {
  UniteService.EmpilerPosition();
  // An empty list gives true, while a service that can't be reached makes the whole answer false.
  bool r = true;
  for (uint32_t s : aServices)
    if (!UniteService.AllerA(s) || !PeriodeActiveService(aPeriode)) {
      r = false;
      break;
    }
  UniteService.DepilerPosition();
  return r;
}

bool TousServicesActifsPeriode() {
  const TypeLongSet& l = SelectionServices.Services;
  std::vector<uint32_t> lServices;
  // The selection is copied to a vector of record numbers and judged against the current period;
  // an empty selection passes.
  for (int32_t i = 0; i < l.Nombre; ++i) lServices.push_back(l.Elements[i]);
  return PeriodeActiveServices(lServices, UnitePeriode.NumeroCourant());
}

uint8_t ArrondiServiceCourant() { return ChampServiceCourant<uint8_t>(PS::Arrondi, 0); }
int16_t CoefficientServiceCourant() { return ChampServiceCourant<int16_t>(PS::CoefficientService, 256); }
int16_t CoefficientNoteHauteServiceCourant() { return ChampServiceCourant<int16_t>(PS::CoefficientNoteHaute, 256); }
int16_t CoefficientNoteBasseServiceCourant() { return ChampServiceCourant<int16_t>(PS::CoefficientNoteBasse, 256); }
uint8_t NotesSupA10Courant() { return ChampServiceCourant<uint8_t>(PS::NotesSupA10, 0); }
// Reads the period 0 relation of aService itself, without stepping up to a reference service.
uint8_t ArrondiSansPeriode(uint32_t aService) { return ChampRelation<uint8_t>(aService, 0, PS::Arrondi, 0); }

bool MoyenneParSousMatiereServiceCourant() {
  if (UniteService.NumeroCourant() == 0) return false;
  if (ChampServiceCourant<uint8_t>(PS::MoyenneParSousMatiere, 0) != 0) return true;
  // Past this line only a service that is neither main nor tied to a class remains, and its answer
  // then comes from its attached services.
  if (ServicePrincipal() || UniteService.Valeur32(DS::Classe) != 0) return false;
  // Neither a main service nor a class service: any attached service that averages so.
  bool r = false;
  for (uint32_t s : ServicesDe(&PourChaqueServiceRattache)) {
    // ChampServiceCourant depends on the current service, so each attached service is made current
    // for its test and the caller's service is put back before the next one.
    UniteService.EmpilerPosition();
    r = UniteService.AllerA(s) && ChampServiceCourant<uint8_t>(PS::MoyenneParSousMatiere, 0) != 0;
    UniteService.DepilerPosition();
    if (r) break;
  }
  return r;
}

bool PeriodeConcerneService() {
  const uint32_t lService = UniteService.NumeroCourant();
  const uint32_t lPeriode = UnitePeriode.NumeroCourant();
  if (lService == 0 || lPeriode == 0) return false;
  const uint8_t lGenrePeriode = UnitePeriode.Octet(DispositionPeriode::Genre);
  const uint8_t lGenre = GenreNotationService(lService);
  // A period of kind 0 suits any service; otherwise the kinds must match.
  if (lGenrePeriode == 0 || lGenre == lGenrePeriode) return true;
  const uint32_t lGroupe = UniteService.Valeur32(DS::Groupe);
  // Only the mixed kind 4 deserves the search through pupils; for other kinds a mismatch is final.
  if (lGenre != 4 || lGroupe == 0 || !UniteGroupe.Existe()) return false;
  // A mixed group: one of its pupils in a class of the period's kind during the year.
  struct TEtat {
    uint8_t Genre;
    bool Trouve = false;
  } lEtat{lGenrePeriode};
  const TDateTime P = Parametres().PremiereDate;
  UniteGroupe.EmpilerPosition();
  // The pupil walk works on the current group, hence the move, undone after the walk.
  UniteGroupe.AllerA(lGroupe);
  PourChaqueEleveDeGroupe(
      [](void* d) {
        auto& s = *static_cast<TEtat*>(d);
        // The start date is read again because a callback without captures can't see P. The same
        // span up to 363 after it limits both the group's pupils and their classes.
        const TDateTime P0 = Parametres().PremiereDate;
        for (uint32_t k : ClassesDEleveSurPeriode(UniteEleve.NumeroCourant(), P0, P0 + 363))
          if (GenreClasse(k) == s.Genre) return s.Trouve = true;
        return false;
      },
      &lEtat, false, P, P + 363);
  UniteGroupe.DepilerPosition();
  return lEtat.Trouve;
}

bool PeriodeConcerneServices(const std::vector<uint32_t>& aServices, uint32_t aPeriode) {
  UniteService.EmpilerPosition();
  UnitePeriode.EmpilerPosition();
  // Here an empty list gives true only if the period can be reached, unlike in
  // PeriodeActiveServices.
  bool r = UnitePeriode.AllerA(aPeriode);
  for (uint32_t s : aServices)
    if (!r || !UniteService.AllerA(s) || !PeriodeConcerneService()) {
      r = false;
      break;
    }
  UnitePeriode.DepilerPosition();
  UniteService.DepilerPosition();
  return r;
}

bool ServiceLibreDansPeriode() {
  const uint32_t lService = UniteService.NumeroCourant();
  const uint32_t lPeriode = UnitePeriode.NumeroCourant();
  if (lService == 0) return false;
  // Refusals come in turn: a closed period, an inactive parent, existing assessments, then active
  // attached services.
  if (NotesOuAppreciationsClotureesPourService(lPeriode, lService)) return false;
  const uint32_t lPere = ServicePere();
  // The default 1 means that a parent without a relation for the period does not block its
  // sub-service. The comparison with lService leaves out a service that is its own parent.
  if (!ServicePrincipal() && lPere != 0 && lPere != lService &&
      ChampRelation<uint8_t>(lPere, lPeriode, PS::Active, 1) == 0)
    return false;
  const bool lSansClasse = UniteService.Valeur32(DS::Classe) == 0;
  if (ServiceADevoirsPeriode()) return false;  // covers the attached services of a group service
  if (lSansClasse && UniteService.Valeur32(DS::Groupe) != 0 &&
      ChampRelation<uint8_t>(lService, lPeriode, PS::Active, 1) == 0) {
    for (uint32_t s : ServicesDe(&PourChaqueServiceRattache))
      if (ChampRelation<uint8_t>(ServiceDeReference(s), lPeriode, PS::Active, 0) != 0) return false;
  }
  return true;
}

namespace RelationsPeriodes_detail {
// The fixed periods of the class's notation kind, then the school's own.
std::vector<uint32_t> PeriodesDeClasse(uint32_t aClasse) {
  std::vector<uint32_t> l;
  switch (GenreClasse(aClasse)) {
    case 1:
      l = {1, 2, 3};
      break;
    case 2:
      l = {4, 5};
      break;
    case 3:
      l = {6};
      break;
    default:
      break;
  }
  // The school's own periods are numbered from 7. With 8 periods in total, kind 2 gives 4, 5, 7,
  // 8, and a class number of 0 gives only 7, 8.
  for (uint32_t p = 7; p <= NombrePeriodes(); ++p) l.push_back(p);
  return l;
}

// The current sub-service is active in the period the filter names (any filter
// that names none lets it pass).
bool SousServiceDansFiltre() { return PeriodeActiveService(FiltrePeriode.Periode); }

// A selected service is active in the period in use.
bool ServiceSelectionneActif() { return PeriodeActiveService(PeriodeEnCours()); }

// The service is active in one period at least of its class's notation kind
// (a missing relation counts as active; a class without periods passes).
bool ServiceActifDansPeriodesDeClasse(uint32_t aService) {
  if (aService == 0 || !UniteService.Existe()) return false;
  UniteService.EmpilerPosition();
  bool r = UniteService.AllerA(aService);
  if (r) {
    // A group service has class 0, so only the school's own periods are tested for it, and it
    // passes when there are none.
    const std::vector<uint32_t> l = PeriodesDeClasse(UniteService.Valeur32(DS::Classe));
    r = l.empty();
    // The loop stops at the first active period: with period 4 inactive and no relation for period
    // 5, the answer is true at 5.
    for (uint32_t p : l)
      if ((r = PeriodeActiveService(p))) break;
  }
  UniteService.DepilerPosition();
  return r;
}
}  // namespace RelationsPeriodes_detail

void BrancherRelationsPeriodes() {
  // The service code reaches these checks only through the hooks, so each assigned function must
  // keep the signature and the reliance on the current service that its hook expects.
  ProceduresServices.ServicePasseFiltrePeriode = &SousServiceDansFiltre;
  ProceduresServices.ControleServiceSelectionne = &ServiceSelectionneActif;
  ProceduresServices.ControlePeriodesService = &ServiceActifDansPeriodesDeClasse;
}

bool PeriodesActivesCommunesServices(uint32_t aService) {
  // B is the service that is current on entry. Its relations are read under its own number, while
  // aService may be replaced by its parent below.
  const uint32_t B = UniteService.NumeroCourant();
  if (aService == 0 || B == 0) return false;
  uint32_t s = aService;
  uint32_t lClasse = 0;
  UniteService.EmpilerPosition();
  if (UniteService.AllerA(aService)) {
    if (UniteService.Valeur32(DS::Classe) != 0 && UniteService.Valeur32(DS::Groupe) != 0) {
      const uint32_t p = ServicePere();
      if (p != 0) s = p;
    }
    // The class stays that of aService even when the relations come from its parent, because it
    // decides which periods are compared.
    lClasse = UniteService.Valeur32(DS::Classe);
  }
  UniteService.DepilerPosition();
  bool lCommune = false;
  for (uint32_t p : PeriodesDeClasse(lClasse)) {
    // The test is one-sided. If s is active in 1 and 2 and B in 1, 2 and 3, the answer is true; if
    // B is active in 1 only, period 2 makes it false. Missing relations count as inactive on both
    // sides, and with no period active for s the result is false.
    if (ChampRelation<uint8_t>(s, p, PS::Active, 0) == 0) continue;  // not active for s: passes
    if (ChampRelation<uint8_t>(B, p, PS::Active, 0) == 0) return false;
    lCommune = true;
  }
  return lCommune;
}

bool DefinirCoefficientRelationPeriodeService(void* aCoefficient) {
  const uint32_t lPeriode = UniteRelationPeriodeService.Valeur32(PS::Periode);
  const uint32_t lService = UniteRelationPeriodeService.Valeur32(PS::Service);
  // A callback for walks over period-service relations, with aCoefficient pointing to an int16_t.
  // Periods whose notes are closed keep their coefficient; closed appreciations alone don't
  // prevent the change. False lets the walk continue.
  if (!NotesClotureesPourService(lPeriode, lService))
    ModifierCoefficientServiceRelationPeriodeService(*static_cast<int16_t*>(aCoefficient));
  return false;
}

bool DefinirMoyenneParSousMatiereRelationPeriodeService(void* aValeur) {
  // Unlike the coefficient, this flag is changed in closed periods too. The data pointer must lead
  // to a single byte.
  ModifierMoyenneParSousMatiereRelationPeriodeService(*static_cast<uint8_t*>(aValeur));
  return false;
}

// --- pupil-service relations ---

bool SupprimerRelationEleveService() {
  UniteRelationEleveService.Supprimer(CM_SUPPRIMER_RELATION_ELEVE_SERVICE);
  // False follows the walk convention of "continue" and says nothing about whether the deletion
  // succeeded.
  return false;
}

int16_t BonusEleveService(uint32_t aPeriode) {
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  if (aPeriode == 0 || UniteService.NumeroCourant() == 0 || lEleve == 0) return 0;
  // Only a main service with no attachment can have a bonus; sub-services and attached services
  // give 0.
  if (!ServicePrincipal() || UniteService.Valeur32(DS::Rattachement) != 0) return 0;
  UniteRelationPeriodeService.EmpilerPosition();
  uint32_t lRelation = 0;
  // The relation is used only if its AvecBonus flag is set, so a bonus still stored for the pupil
  // reads as 0 while the flag is off.
  if (TrouverRelationServicePeriode(aPeriode, UniteService.NumeroCourant()) &&
      UniteRelationPeriodeService.Octet(PS::AvecBonus) != 0)
    lRelation = UniteRelationPeriodeService.NumeroCourant();
  UniteRelationPeriodeService.DepilerPosition();
  if (lRelation == 0) return 0;
  // The bonus is keyed by pupil and period-service relation, so the same pupil can have a
  // different one in another period.
  const auto n =
      UniteRelationEleveService.NumerosAvecCle(2, {{ES::Eleve, 4, lEleve}, {ES::RelationPeriodeService, 4, lRelation}});
  if (n.empty()) return 0;
  UniteRelationEleveService.EmpilerPosition();
  const int16_t r =
      UniteRelationEleveService.AllerA(n.front()) ? LireEntier16(UniteRelationEleveService, ES::Bonus) : 0;
  UniteRelationEleveService.DepilerPosition();
  return r;
}

bool PourChaqueEleveDeRelationPeriodeService(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lRelation = UniteRelationPeriodeService.NumeroCourant();
  if (lRelation == 0) return false;
  // As in the walk over a service's relations, the numbers are listed first, which
  // CascadeSuppression depends on when it deletes during the walk.
  const auto lNumeros = UniteRelationEleveService.NumerosAvecCle(3, {{ES::RelationPeriodeService, 4, lRelation}});
  if (lNumeros.empty()) return false;
  bool r = false;
  UniteRelationEleveService.EmpilerPosition();
  UniteEleve.EmpilerPosition();
  for (uint32_t n : lNumeros) {
    if (!UniteRelationEleveService.AllerA(n)) continue;
    // If the pupil can't be reached, the callback gets an emptied pupil record instead of the
    // pupil of the preceding relation.
    if (!UniteEleve.AllerA(UniteRelationEleveService.Valeur32(ES::Eleve))) UniteEleve.ViderEnregistrement();
    if ((r = aRappel(aDonnees))) break;
  }
  UniteEleve.DepilerPosition();
  UniteRelationEleveService.DepilerPosition();
  return r;
}
