/*
 * Stores and walks the links between assessments and services, each with a main and an optional
 * secondary period, and keeps the teacher-subject-level records that hold running sums. The code
 * works on the current record of global table units: a walk saves the positions, moves the units,
 * runs its callback on the records it reached and restores the positions. Walks over a service
 * descend recursively to its sub-services, regrouped services or attached services, sharing one
 * depth counter and one set of assessments already seen. Other units reach this code through
 * procedure pointers, which BrancherRelationsDevoirs must fill before they are used.
 */
#include "tables/enseignement/RelationsDevoirs.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "store/Xi.h"
#include "tables/BaseModifiee.h"
#include "tables/JournalReprise.h"
#include "tables/LienServeur.h"
#include "tables/ParametresBase.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Matieres.h"
#include "tables/enseignement/NumerosEnseignement.h"
#include "tables/enseignement/Periodes.h"
#include "tables/enseignement/RelationsPeriodes.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Professeurs.h"
#include "tables/references/Matieres.h"
#include "tables/references/Niveaux.h"
#include "tables/references/Questionnaires.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

namespace RelationsDevoirs_detail {
namespace RD = DispositionRelationDevoirService;
namespace RP = DispositionRelationProfMetaMatiere;
namespace DS = DispositionService;
namespace DD = DispositionDevoir;

// The 20-byte image is a 4-byte identifier followed by four 4-byte links. Lookups number the
// declared indexes from 2: 2 is assessment then service, 3 service then assessment, 4 service then
// main period, 5 service then secondary period. Reordering this list would silently change what
// every NumerosAvecCle call on the table searches.
TypeDescriptionTable DescriptionDevoirService() {
  using G = GenreChampImage;
  auto C = [](uint16_t a, uint16_t b) {
    return TypeIndexTable{false, {{a, 4, &ComparaisonCardinaux}, {b, 4, &ComparaisonCardinaux}}};
  };
  return {"TableRelationDevoirService",
          NumeroTable::RelationDevoirService,
          0x35,
          RD::Taille,
          20,
          {{G::Lien, RD::Devoir, 4, 4, NumeroTable::Devoir},
           {G::Lien, RD::Service, 8, 4, NumeroTable::Service},
           {G::Lien, RD::PeriodePrincipale, 12, 4, NumeroTable::Periode},
           {G::Lien, RD::PeriodeSecondaire, 16, 4, NumeroTable::Periode}},
          {C(RD::Devoir, RD::Service), C(RD::Service, RD::Devoir), C(RD::Service, RD::PeriodePrincipale),
           C(RD::Service, RD::PeriodeSecondaire)}};
}

// The 32 bytes of the image are the identifier (4), three links (12) and the four sums copied as
// one block of 16, so the sums must stay adjacent in the record. Lookups use index 2 for subject,
// level and teacher, and index 4 for teacher and subject.
TypeDescriptionTable DescriptionProfMetaMatiere() {
  using G = GenreChampImage;
  auto C = [](uint16_t a, uint16_t b, uint16_t c) {
    std::vector<TypeSegmentIndex> s{{a, 4, &ComparaisonCardinaux}, {b, 4, &ComparaisonCardinaux}};
    // An offset of 0 stands for no third segment, which gives the last index its two-part key.
    if (c) s.push_back({c, 4, &ComparaisonCardinaux});
    return TypeIndexTable{false, s};
  };
  return {"TableRelationProfMetaMatiere",
          NumeroTable::RelationProfMetaMatiere,
          0x1b,
          RP::Taille,
          32,
          {{G::Lien, RP::Professeur, 4, 4, NumeroTable::Professeur},
           {G::Lien, RP::MetaMatiere, 8, 4, NumeroTable::MetaMatiere},
           {G::Lien, RP::Niveau, 12, 4, NumeroTable::Niveau},
           {G::Copie, RP::SommeMoyennes, 16, 16}},
          {C(RP::MetaMatiere, RP::Niveau, RP::Professeur), C(RP::MetaMatiere, RP::Professeur, RP::Niveau),
           C(RP::Professeur, RP::MetaMatiere, 0)}};
}

// Tests a record number without disturbing the unit: the position is saved and restored around the
// move. Zero and a missing table both count as absent.
bool Present(TUniteTable& u, uint32_t aNumero) {
  if (aNumero == 0 || !u.Existe()) return false;
  u.EmpilerPosition();
  const bool r = u.AllerA(aNumero);
  u.DepilerPosition();
  return r;
}

// The once-only set of the outermost walk without repeats, and its depth.
std::set<uint32_t> DevoirsVus;
int Profondeur = 0;
constexpr int ProfondeurMaximale = 16;  // nesting of a sound base is at most 4

// Options of one walk, handed unchanged to the nested calls so that sub-services are filtered like
// the starting service. The teacher list is borrowed, not copied, and must outlive the walk.
struct TParcours {
  TypeRappelTable Rappel;
  void* Donnees;
  bool SousServices, Regroupes, Repeter, NonClotures, Filtre;
  const std::vector<uint32_t>* Professeurs;
};

// Zero means no teacher and is refused even if the list contains 0, so an empty second-teacher
// field cannot retain a service.
bool DansEnsemble(const std::vector<uint32_t>* aProfesseurs, uint32_t aProfesseur) {
  return aProfesseur != 0 && std::find(aProfesseurs->begin(), aProfesseurs->end(), aProfesseur) != aProfesseurs->end();
}

// A null or empty list retains every service. Otherwise the service's own teacher is tried first;
// a principal service then tries its second teacher, while another service tries both teachers of
// its parent. Reaching the parent moves UniteService, hence the saved position.
bool ProfesseurRetenu(const std::vector<uint32_t>* p) {
  if (!p || p->empty()) return true;
  if (DansEnsemble(p, UniteService.Valeur32(DS::Professeur))) return true;
  if (ServicePrincipal()) return DansEnsemble(p, UniteService.Valeur32(DS::SecondProfesseur));
  UniteService.EmpilerPosition();
  const bool r = AllerAServicePere() && (DansEnsemble(p, UniteService.Valeur32(DS::Professeur)) ||
                                         DansEnsemble(p, UniteService.Valeur32(DS::SecondProfesseur)));
  UniteService.DepilerPosition();
  return r;
}

// Gathers the service numbers before anything is done with them, so the enumeration is over when
// ParcourirDevoirs starts moving the same unit. The callback returns false to let the enumeration
// run to its end.
std::vector<uint32_t> ServicesParcourus(bool (*aParcours)(TypeRappelTable, void*)) {
  std::vector<uint32_t> l;
  aParcours(
      [](void* d) {
        static_cast<std::vector<uint32_t>*>(d)->push_back(UniteService.NumeroCourant());
        return false;
      },
      &l);
  return l;
}

bool ParcourirDevoirs(const TParcours& p);

// The same walk on each listed service; true when a callback stopped it.
bool ParcourirServices(const TParcours& p, const std::vector<uint32_t>& aServices) {
  bool r = false;
  UniteService.EmpilerPosition();
  for (uint32_t s : aServices)
    if (UniteService.AllerA(s) && (r = ParcourirDevoirs(p))) break;
  UniteService.DepilerPosition();
  return r;
}

// A service with a class visits its own links, then, if it is principal and the options ask for
// it, its sub-services and regrouped services. A service without a class has no visit of its own
// and passes the walk to its attached services. A callback returning true ends the walk at every
// level, and that true is returned to the caller.
bool ParcourirDevoirs(const TParcours& p) {
  const uint32_t lService = UniteService.NumeroCourant();
  // The depth limit ends the recursion even if the stored services refer to each other in a
  // circle.
  if (lService == 0 || Profondeur >= ProfondeurMaximale) return false;
  if (!p.Repeter && Profondeur == 0) DevoirsVus.clear();
  UniteService.EmpilerPosition();
  UniteRelationDevoirService.EmpilerPosition();
  UniteDevoir.EmpilerPosition();
  ++Profondeur;
  bool r = false;
  const uint32_t lClasse = UniteService.Valeur32(DS::Classe);
  if (lClasse != 0) {
    if (ProfesseurRetenu(p.Professeurs)) {
      // The numbers are listed before the loop starts. A relation that has gone by the time its
      // turn comes fails AllerA and is skipped.
      for (uint32_t n : UniteRelationDevoirService.NumerosAvecCle(3, {{RD::Service, 4, lService}})) {
        if (!UniteRelationDevoirService.AllerA(n)) continue;
        const uint32_t lDevoir = UniteRelationDevoirService.Valeur32(RD::Devoir);
        const uint32_t lP1 = UniteRelationDevoirService.Valeur32(RD::PeriodePrincipale);
        const uint32_t lP2 = UniteRelationDevoirService.Valeur32(RD::PeriodeSecondaire);
        if (!UniteDevoir.AllerA(lDevoir)) continue;
        if (p.Filtre && !DevoirConcerneService(&lClasse)) continue;
        // One closed period out of the two is enough to leave the assessment out.
        if (p.NonClotures &&
            (NotesClotureesPeriodeClasse(lP1, lClasse) != 0 || NotesClotureesPeriodeClasse(lP2, lClasse) != 0))
          continue;
        if (UniteDevoir.Octet(DD::Options + OptionsDevoir::Exclu) != 0) continue;
        // The assessment is marked as seen only after the filters. If it is linked to two parts
        // and the periods are closed for the first one, it can still be visited through the
        // second.
        if (!p.Repeter && !DevoirsVus.insert(lDevoir).second) continue;
        // Makes the assessment current again just before the callback, whatever the checks above
        // did to the position.
        UniteDevoir.AllerA(lDevoir);
        if ((r = p.Rappel(p.Donnees))) break;
      }
    }
    // The callback may have moved UniteService, and ServicePrincipal looks at the current service,
    // so the starting service is loaded again. The same is done between the sub-services and the
    // regrouped ones.
    UniteService.AllerA(lService);
    if (!r && ServicePrincipal()) {
      if (p.SousServices)
        r = ParcourirServices(
            p, ServicesParcourus([](TypeRappelTable r, void* d) { return PourChaqueSousServiceDeService(r, d); }));
      UniteService.AllerA(lService);
      if (!r && p.Regroupes) r = ParcourirServices(p, ServicesParcourus(&PourChaqueServiceRegroupe));
    }
  } else {
    r = ParcourirServices(p, ServicesParcourus(&PourChaqueServiceRattache));
  }
  // The depth must drop before the test below, so that the outermost call finds 0 and empties the
  // set.
  --Profondeur;
  UniteDevoir.DepilerPosition();
  UniteRelationDevoirService.DepilerPosition();
  UniteService.DepilerPosition();
  if (!p.Repeter && Profondeur == 0) DevoirsVus.clear();
  return r;
}

// Relations of the current assessment (index 2), record numbers.
std::vector<uint32_t> RelationsDuDevoir() {
  const uint32_t lDevoir = UniteDevoir.NumeroCourant();
  if (lDevoir == 0) return {};
  return UniteRelationDevoirService.NumerosAvecCle(2, {{RD::Devoir, 4, lDevoir}});
}

// The service of the current relation is loaded and visible (second flag 0).
bool ServiceVisible() {
  // Moves UniteService as a side effect and leaves it there; callers depend on this to read the
  // service. The deletion mark is read only once the service has been found.
  return UniteService.AllerA(UniteRelationDevoirService.Valeur32(RD::Service)) &&
         UniteService.Octet(DS::MarqueSuppression) == 0;
}

// No bounds are checked: aDebut + aTaille must not exceed the size of the image.
std::vector<uint8_t> ExtraitImage(const std::vector<uint8_t>& aImage, size_t aDebut, size_t aTaille) {
  return std::vector<uint8_t>(aImage.begin() + aDebut, aImage.begin() + aDebut + aTaille);
}

// Hooks of the assessments and periods units.
bool LireSommes(TypeSommesDevoirs& aSommes) {
  if (!AssurerRelationProfMetaMatiere(false)) return false;
  const TUniteTable& u = UniteRelationProfMetaMatiere;
  aSommes.Moyennes = u.Valeur32(RP::SommeMoyennes);
  aSommes.EcartsDessus = u.Valeur32(RP::SommeEcartsDessus);
  aSommes.EcartsDessous = u.Valeur32(RP::SommeEcartsDessous);
  aSommes.Poids = u.Valeur32(RP::SommeCoefficients);
  return true;
}
void EcrireSommes(const TypeSommesDevoirs& aSommes) {
  uint8_t* e = UniteRelationProfMetaMatiere.Enregistrement();
  if (!e || XiNumeroCourant(e) == 0) return;
  // The sums are changed in a copy, so the current record still holds the old values when the
  // modification is requested.
  std::vector<uint8_t> n(e, e + RP::Taille);
  std::memcpy(n.data() + RP::SommeMoyennes, &aSommes.Moyennes, 4);
  std::memcpy(n.data() + RP::SommeEcartsDessus, &aSommes.EcartsDessus, 4);
  std::memcpy(n.data() + RP::SommeEcartsDessous, &aSommes.EcartsDessous, 4);
  std::memcpy(n.data() + RP::SommeCoefficients, &aSommes.Poids, 4);
  ModifierRelationProfMetaMatiere(n.data());
}
bool DateDevoirCourant(TDateTime& aDate) {
  if (UniteDevoir.NumeroCourant() == 0) return false;
  std::memcpy(&aDate, UniteDevoir.Enregistrement() + DD::Date, 8);
  return true;
}
// Period 0 is refused first, because a link without a secondary period stores 0 there and would
// otherwise match.
bool RelationCouranteNomme(uint32_t aPeriode) {
  return aPeriode != 0 && UniteRelationDevoirService.Existe() && UniteRelationDevoirService.NumeroCourant() != 0 &&
         (UniteRelationDevoirService.Valeur32(RD::PeriodePrincipale) == aPeriode ||
          UniteRelationDevoirService.Valeur32(RD::PeriodeSecondaire) == aPeriode);
}
}  // namespace RelationsDevoirs_detail

using namespace RelationsDevoirs_detail;

TUniteRelationDevoirService UniteRelationDevoirService(DescriptionDevoirService());
TUniteRelationProfMetaMatiere UniteRelationProfMetaMatiere(DescriptionProfMetaMatiere());

// The links of the current assessment to visible services, with their two periods.
bool PourChaqueLienServiceDeDevoir(TypeProceduresServices::TypeRappelLienDevoir aRappel, void* aDonnees) {
  const std::vector<uint32_t> l = RelationsDuDevoir();
  bool r = false;
  UniteRelationDevoirService.EmpilerPosition();
  UniteService.EmpilerPosition();
  for (uint32_t n : l) {
    if (!UniteRelationDevoirService.AllerA(n) || !ServiceVisible()) continue;
    if ((r = aRappel(UniteRelationDevoirService.Valeur32(RD::Service),
                     UniteRelationDevoirService.Valeur32(RD::PeriodePrincipale),
                     UniteRelationDevoirService.Valeur32(RD::PeriodeSecondaire), aDonnees)))
      break;
  }
  UniteService.DepilerPosition();
  UniteRelationDevoirService.DepilerPosition();
  return r;
}

namespace RelationsDevoirs_detail {
// A fixed period (records 1 to 6) names a period of some notation kind; the
// class takes its own kind's period holding the date. Other periods are kept.
uint32_t PeriodePourClasse(uint32_t aPeriode, uint8_t aGenre, TDateTime aDate) {
  if (aPeriode == 0 || aPeriode > 6 || aGenre == 0) return aPeriode;
  uint32_t p = 0;
  return ChercherPeriodeDeDate(p, aGenre, aDate) ? p : aPeriode;
}

// Returns 0 for an unknown assessment, the same value the period search receives when there is no
// date.
TDateTime DateDuDevoir(uint32_t aDevoir) {
  TDateTime d = 0;
  if (!Present(UniteDevoir, aDevoir)) return d;
  UniteDevoir.EmpilerPosition();
  if (UniteDevoir.AllerA(aDevoir)) std::memcpy(&d, UniteDevoir.Enregistrement() + DD::Date, 8);
  UniteDevoir.DepilerPosition();
  return d;
}

// Returns 0 when the class cannot be found. PeriodePourClasse then keeps the period it was given,
// and RecalerDevoirsDePart changes nothing.
uint8_t GenreDeClasseDuService(uint32_t aService) {
  const uint32_t lClasse = UniteService.Valeur32De(aService, DS::Classe);
  if (!Present(UniteClasse, lClasse)) return 0;
  UniteClasse.EmpilerPosition();
  UniteClasse.AllerA(lClasse);
  const uint8_t g = UniteClasse.Octet(DispositionClasse::GenreNotation);
  UniteClasse.DepilerPosition();
  return g;
}

// Each assessment of group service aService linked to its new class part aPart.
bool LierDevoirsAPart(uint32_t aService, uint32_t aPart, TJournalReprise& aJournal) {
  if (!UniteRelationDevoirService.Existe() || aService == 0 || aPart == 0) return true;
  const uint8_t lGenre = GenreDeClasseDuService(aPart);
  struct TLien {
    uint32_t Devoir, P1, P2;
  };
  // The links are copied out first, because the creations below add records to the same table and
  // move its current position.
  std::vector<TLien> lLiens;
  UniteRelationDevoirService.EmpilerPosition();
  for (uint32_t n : UniteRelationDevoirService.NumerosAvecCle(3, {{RD::Service, 4, aService}}))
    if (UniteRelationDevoirService.AllerA(n))
      lLiens.push_back({UniteRelationDevoirService.Valeur32(RD::Devoir),
                        UniteRelationDevoirService.Valeur32(RD::PeriodePrincipale),
                        UniteRelationDevoirService.Valeur32(RD::PeriodeSecondaire)});
  for (const TLien& l : lLiens) {
    const TDateTime lDate = DateDuDevoir(l.Devoir);
    const uint32_t p1 = PeriodePourClasse(l.P1, lGenre, lDate);
    uint32_t p2 = PeriodePourClasse(l.P2, lGenre, lDate);
    // Both periods are searched with the same date, so two fixed ones usually meet: periods 1 and
    // 2 of an assessment in the first semester both become 4 for a class of kind 2. The link then
    // keeps 4 as its main period and 0 as its secondary one.
    if (p2 == p1) p2 = 0;
    if (!CreerRelationDevoirService(l.Devoir, aPart, p1, p2)) {
      UniteRelationDevoirService.DepilerPosition();
      return false;
    }
    // Each creation is noted at once together with the command that destroys it, so if a later
    // link fails the journal already knows the earlier ones.
    aJournal.NoterCreation(UniteRelationDevoirService, CM_DETRUIRE_RELATION_DEVOIR_SERVICE);
  }
  UniteRelationDevoirService.DepilerPosition();
  return true;
}

// The part aPart moved to another class: the main period of each of its links
// is that of the new class's kind holding the date, the secondary one cleared.
bool RecalerDevoirsDePart(uint32_t aPart, TJournalReprise& aJournal) {
  if (!UniteRelationDevoirService.Existe() || aPart == 0) return true;
  const uint8_t lGenre = GenreDeClasseDuService(aPart);
  if (lGenre == 0) return true;
  bool lFait = true;
  UniteRelationDevoirService.EmpilerPosition();
  for (uint32_t n : UniteRelationDevoirService.NumerosAvecCle(3, {{RD::Service, 4, aPart}})) {
    if (!UniteRelationDevoirService.AllerA(n)) continue;
    // Works on a full copy of the record, so the assessment, the service and the identifier go
    // through unchanged.
    std::vector<uint8_t> e(UniteRelationDevoirService.Enregistrement(),
                           UniteRelationDevoirService.Enregistrement() + RD::Taille);
    uint32_t p = UniteRelationDevoirService.Valeur32(RD::PeriodePrincipale);
    // The search starts from the old period, which guides it when the assessment has no date.
    // Unlike PeriodePourClasse, records above 6 are not exempted here.
    ChercherPeriodeDeDate(p, lGenre, DateDuDevoir(UniteRelationDevoirService.Valeur32(RD::Devoir)));
    std::memcpy(e.data() + RD::PeriodePrincipale, &p, 4);
    std::memset(e.data() + RD::PeriodeSecondaire, 0, 4);
    // The change goes through the journal. The first failure ends the loop, but the position is
    // still restored before false is returned.
    if (!aJournal.Modification(UniteRelationDevoirService, CM_MODIFIER_RELATION_DEVOIR_SERVICE,
                               [&] { return ModifierRelationDevoirService(e.data()); })) {
      lFait = false;
      break;
    }
  }
  UniteRelationDevoirService.DepilerPosition();
  return lFait;
}
}  // namespace RelationsDevoirs_detail

void SupprimerRelationsDuDevoir() {
  // The list is taken before the first deletion, so removing records cannot upset the loop. Links
  // to services that are not visible are deleted as well.
  const std::vector<uint32_t> l = RelationsDuDevoir();
  UniteRelationDevoirService.EmpilerPosition();
  for (uint32_t n : l)
    if (UniteRelationDevoirService.AllerA(n)) DetruireRelationDevoirService();
  UniteRelationDevoirService.DepilerPosition();
}

void SupprimerRelationsDevoirsDeService(uint32_t aService) {
  if (aService == 0 || !UniteRelationDevoirService.Existe()) return;
  UniteRelationDevoirService.EmpilerPosition();
  for (uint32_t n : UniteRelationDevoirService.NumerosAvecCle(3, {{RD::Service, 4, aService}}))
    if (UniteRelationDevoirService.AllerA(n)) DetruireRelationDevoirService();
  UniteRelationDevoirService.DepilerPosition();
}

std::vector<uint32_t> DevoirsLiesAuService(uint32_t aService) {
  std::vector<uint32_t> r;
  if (aService == 0 || !UniteRelationDevoirService.Existe()) return r;
  UniteRelationDevoirService.EmpilerPosition();
  for (uint32_t n : UniteRelationDevoirService.NumerosAvecCle(3, {{RD::Service, 4, aService}}))
    if (UniteRelationDevoirService.AllerA(n)) r.push_back(UniteRelationDevoirService.Valeur32(RD::Devoir));
  UniteRelationDevoirService.DepilerPosition();
  // Sorting is needed because std::unique removes only neighbouring duplicates: 7, 3, 7 becomes 3,
  // 7.
  std::sort(r.begin(), r.end());
  r.erase(std::unique(r.begin(), r.end()), r.end());
  return r;
}

// Changing the service alters the key being searched, so the matching numbers are fixed
// beforehand. Whether aNouveau exists is checked by ModifierNumeroServiceRelationDevoirService,
// which leaves the link alone if it does not.
void DeplacerRelationsDevoir(uint32_t aDevoir, uint32_t aAncien, uint32_t aNouveau) {
  if (aDevoir == 0 || aAncien == 0 || !UniteRelationDevoirService.Existe()) return;
  UniteRelationDevoirService.EmpilerPosition();
  for (uint32_t n : UniteRelationDevoirService.NumerosAvecCle(2, {{RD::Devoir, 4, aDevoir}, {RD::Service, 4, aAncien}}))
    if (UniteRelationDevoirService.AllerA(n)) ModifierNumeroServiceRelationDevoirService(aNouveau);
  UniteRelationDevoirService.DepilerPosition();
}

void BrancherRelationsDevoirs() {
  ProceduresGroupes.LierDevoirsAPart = &LierDevoirsAPart;
  ProceduresGroupes.RecalerDevoirsDePart = &RecalerDevoirsDePart;
  ProceduresServices.PourChaqueLienServiceDeDevoir = &PourChaqueLienServiceDeDevoir;
  ProceduresServices.PourChaqueServiceDeDevoir = [](TypeRappelTable r, void* d) {
    return PourChaqueServiceDeDevoir(r, d);
  };
  // The options are fixed for this hook: the service's own links only, repeats allowed, no test on
  // closed periods or on the period filter, any teacher. Allowing repeats keeps the call away from
  // the shared DevoirsVus set.
  ProceduresServices.PourChaqueDevoirDeService = [](TypeRappelTable r, void* d) {
    return PourChaqueDevoirDeService(r, d, false, false, true, false, false, nullptr);
  };
  ProceduresDevoirs.LireSommes = &LireSommes;
  ProceduresDevoirs.EcrireSommes = &EcrireSommes;
  ProceduresPeriodes.DateDevoirCourant = &DateDevoirCourant;
  ProceduresPeriodes.RelationDevoirCouranteNomme = &RelationCouranteNomme;
}

// Sends bytes 4 to 19 of the image, that is the four links without the identifier.
std::vector<uint8_t> TUniteRelationDevoirService::RequeteCreation(const uint8_t* aEnregistrement) {
  return ExtraitImage(TUniteTable::RequeteCreation(aEnregistrement), 4, 16);
}
// Sends bytes 4 to 15, the teacher, subject and level; the identifier before them and the sums
// after them are left out.
std::vector<uint8_t> TUniteRelationProfMetaMatiere::RequeteCreation(const uint8_t* aEnregistrement) {
  return ExtraitImage(TUniteTable::RequeteCreation(aEnregistrement), 4, 12);
}

// --- assessment-service relations ---

void ViderEnregistrementRelationDevoirService(uint8_t* aEnregistrement) {
  std::memset(aEnregistrement, 0, RD::Taille);
  // Record 1 is the default main period of a blank link. CreerRelationDevoirService overwrites it
  // with the period it was given.
  const uint32_t lUn = 1;
  std::memcpy(aEnregistrement + RD::PeriodePrincipale, &lUn, 4);
}

// Raises the article counter to the identifier of the last record in index 1 if it lags behind: a
// counter of 12 with a last identifier of 15 becomes 15. It is not lowered, and the base is marked
// as modified only when the counter changes. An empty table leaves it alone.
void AjusterCompteurRelationDevoirService() {
  uint8_t* e = UniteRelationDevoirService.Enregistrement();
  if (!e) return;
  UniteRelationDevoirService.EmpilerPosition();
  if (XiDernier(e, 1)) {
    uint32_t lIdent;
    std::memcpy(&lIdent, e + 4, 4);
    int32_t& c = CompteursArticles[static_cast<size_t>(SlotBaseCourant())][NumeroTable::RelationDevoirService];
    if (static_cast<uint32_t>(c) < lIdent) {
      c = static_cast<int32_t>(lIdent);
      MarquerBaseModifiee();
    }
  }
  UniteRelationDevoirService.DepilerPosition();
}

// In local mode the assessment, the service and the main period must exist, or nothing is created.
// An unknown secondary period is merely replaced by 0. Outside exclusive mode the numbers are
// passed on without these checks.
bool CreerRelationDevoirService(uint32_t aDevoir, uint32_t aService, uint32_t aPeriodePrincipale,
                                uint32_t aPeriodeSecondaire) {
  if (!UniteRelationDevoirService.Existe()) return false;
  const bool lLocal = !LienEstHorsModeExclusif();
  if (lLocal) {
    if (!Present(UniteDevoir, aDevoir) || !Present(UniteService, aService) ||
        !Present(UnitePeriode, aPeriodePrincipale))
      return false;
    if (!Present(UnitePeriode, aPeriodeSecondaire)) aPeriodeSecondaire = 0;
    // Must come before Creer, so that the counter is not below an identifier already stored when
    // the new record is made.
    AjusterCompteurRelationDevoirService();
  }
  uint8_t e[RD::Taille];
  ViderEnregistrementRelationDevoirService(e);
  std::memcpy(e + RD::Devoir, &aDevoir, 4);
  std::memcpy(e + RD::Service, &aService, 4);
  std::memcpy(e + RD::PeriodePrincipale, &aPeriodePrincipale, 4);
  std::memcpy(e + RD::PeriodeSecondaire, &aPeriodeSecondaire, 4);
  return UniteRelationDevoirService.Creer(CM_CREER_RELATION_DEVOIR_SERVICE, e);
}

bool ModifierRelationDevoirService(const uint8_t* aNouveau) {
  return UniteRelationDevoirService.Modifier(CM_MODIFIER_RELATION_DEVOIR_SERVICE, aNouveau);
}

bool ModifierNumeroServiceRelationDevoirService(uint32_t aService) {
  uint8_t* e = UniteRelationDevoirService.Enregistrement();
  if (!e || UniteRelationDevoirService.NumeroCourant() == 0 || !Present(UniteService, aService)) return false;
  if (LienEstHorsModeExclusif()) {
    // The request carries the service's identifier, read at offset 4 of its record, whereas the
    // local branch below stores the record number. The two must not be swapped.
    const uint32_t lIdent = UniteService.Valeur32De(aService, 4);
    EmpilerCommande(CM_MODIFIER_NUMERO_SERVICE_RELATION_DEVOIR_SERVICE);
    const bool r = LienRequete(CM_MODIFIER_NUMERO_SERVICE_RELATION_DEVOIR_SERVICE, UniteRelationDevoirService.Ident(),
                               4, &lIdent, false) != 0;
    DepilerCommande();
    return r;
  }
  return UniteRelationDevoirService.ModifierChamp(CM_MODIFIER_NUMERO_SERVICE_RELATION_DEVOIR_SERVICE, RD::Service,
                                                  &aService, 4);
}

bool DetruireRelationDevoirService() {
  return UniteRelationDevoirService.Supprimer(CM_DETRUIRE_RELATION_DEVOIR_SERVICE);
}

// Only the relation's position is restored. UniteService stays on the visible service, or wherever
// the search ended if there was none, so a caller who needs its own service back must save it
// first, as AssurerRelationProfMetaMatiere does.
bool RelationVisibleDuDevoirCourant() {
  const std::vector<uint32_t> l = RelationsDuDevoir();
  bool r = false;
  UniteRelationDevoirService.EmpilerPosition();
  for (uint32_t n : l)
    if (UniteRelationDevoirService.AllerA(n) && (r = ServiceVisible())) break;
  UniteRelationDevoirService.DepilerPosition();
  return r;  // the visible service stays current
}

// While the callback runs, both the service and its relation are current, so it can read the
// link's periods too. An assessment without links returns false before any position is saved.
bool PourChaqueServiceDeDevoir(TypeRappelTable aRappel, void* aDonnees) {
  const std::vector<uint32_t> l = RelationsDuDevoir();
  if (l.empty()) return false;
  bool r = false;
  UniteService.EmpilerPosition();
  UniteRelationDevoirService.EmpilerPosition();
  for (uint32_t n : l)
    if (UniteRelationDevoirService.AllerA(n) && ServiceVisible() && (r = aRappel(aDonnees))) break;
  UniteRelationDevoirService.DepilerPosition();
  UniteService.DepilerPosition();
  return r;
}

bool PourChaqueDevoirDeService(TypeRappelTable aRappel, void* aDonnees, bool aAvecSousServices,
                               bool aAvecServicesRegroupes, bool aRepeterPartages, bool aNonClotureesSeulement,
                               bool aFiltrePeriode, const std::vector<uint32_t>* aProfesseurs) {
  return ParcourirDevoirs({aRappel, aDonnees, aAvecSousServices, aAvecServicesRegroupes, aRepeterPartages,
                           aNonClotureesSeulement, aFiltrePeriode, aProfesseurs});
}

uint32_t CompterDevoirsDeService(bool aAvecSousServices, bool aAvecServicesRegroupes, bool aNonClotureesSeulement,
                                 const std::vector<uint32_t>* aProfesseurs) {
  // Repeats are turned off, so an assessment shared by two sub-services counts once. The callback
  // increments the total and returns false to go on.
  uint32_t n = 0;
  PourChaqueDevoirDeService([](void* d) { return ++*static_cast<uint32_t*>(d), false; }, &n, aAvecSousServices,
                            aAvecServicesRegroupes, false, aNonClotureesSeulement, false, aProfesseurs);
  return n;
}

// Looks for the current period as the main or secondary one in the service's links, then in its
// sub-services, or in the attached services when there is no class. A period must be current,
// since 0 is also what an empty secondary field holds. The recursion has its own depth counter,
// separate from that of ParcourirDevoirs.
bool ServiceADevoirsPeriode() {
  static int sProfondeur = 0;
  const uint32_t lService = UniteService.NumeroCourant();
  if (lService == 0 || sProfondeur >= ProfondeurMaximale) return false;
  ++sProfondeur;
  bool r = false;
  if (UniteService.Valeur32(DS::Classe) != 0) {
    const uint32_t lPeriode = UnitePeriode.NumeroCourant();
    r = !UniteRelationDevoirService
             .NumerosAvecCle(4, {{RD::Service, 4, lService}, {RD::PeriodePrincipale, 4, lPeriode}})
             .empty() ||
        !UniteRelationDevoirService
             .NumerosAvecCle(5, {{RD::Service, 4, lService}, {RD::PeriodeSecondaire, 4, lPeriode}})
             .empty() ||
        PourChaqueSousServiceDeService([](void*) { return ServiceADevoirsPeriode(); }, nullptr);
  } else {
    r = PourChaqueServiceRattache([](void*) { return ServiceADevoirsPeriode(); }, nullptr);
  }
  --sProfondeur;
  return r;
}

// True only if at least one period is named and all of them are active. The periods are gathered
// first and tested after the walk, when UniteService is back on the caller's service. The set
// tests a period shared by several links once.
bool PeriodesDevoirActivesPourService() {
  std::set<uint32_t> lPeriodes;
  PourChaqueServiceDeDevoir(
      [](void* d) {
        auto& s = *static_cast<std::set<uint32_t>*>(d);
        for (uint16_t o : {RD::PeriodePrincipale, RD::PeriodeSecondaire})
          if (const uint32_t p = UniteRelationDevoirService.Valeur32(o)) s.insert(p);
        return false;
      },
      &lPeriodes);
  if (lPeriodes.empty()) return false;
  for (uint32_t p : lPeriodes)
    if (!PeriodeActiveService(p)) return false;
  return true;
}

// --- teacher-subject relations ---

void ViderEnregistrementRelationProfMetaMatiere(uint8_t* aEnregistrement) {
  std::memset(aEnregistrement, 0, RP::Taille);
}

bool CreerRelationProfMetaMatiere(uint32_t aProfesseur, uint32_t aMetaMatiere, uint32_t aNiveau) {
  if (!UniteRelationProfMetaMatiere.Existe()) return false;
  // All three references must exist in local mode. Unlike the secondary period of an assessment
  // link, none of them may be replaced by 0.
  if (!LienEstHorsModeExclusif() && (!Present(UniteProfesseur, aProfesseur) ||
                                     !Present(UniteMetaMatiere, aMetaMatiere) || !Present(UniteNiveau, aNiveau)))
    return false;
  uint8_t e[RP::Taille];
  ViderEnregistrementRelationProfMetaMatiere(e);
  std::memcpy(e + RP::Professeur, &aProfesseur, 4);
  std::memcpy(e + RP::MetaMatiere, &aMetaMatiere, 4);
  std::memcpy(e + RP::Niveau, &aNiveau, 4);
  return UniteRelationProfMetaMatiere.Creer(CM_CREER_RELATION_PROF_METAMATIERE, e);
}

bool ModifierRelationProfMetaMatiere(const uint8_t* aNouveau) {
  return UniteRelationProfMetaMatiere.Modifier(CM_MODIFIER_RELATION_PROF_METAMATIERE, aNouveau);
}

// The result is false in every case and does not tell whether the record was deleted.
bool SupprimerRelationProfMetaMatiere() {
  UniteRelationProfMetaMatiere.Supprimer(CM_SUPPRIMER_RELATION_PROF_METAMATIERE);
  return false;
}

// The key follows the segment order of index 2, subject, level, teacher, and not the order of the
// parameters. On success the first match becomes the current record.
bool TrouverRelationProfMetaMatiereParValeurs(uint32_t aProfesseur, uint32_t aMetaMatiere, uint32_t aNiveau) {
  const auto n = UniteRelationProfMetaMatiere.NumerosAvecCle(
      2, {{RP::MetaMatiere, 4, aMetaMatiere}, {RP::Niveau, 4, aNiveau}, {RP::Professeur, 4, aProfesseur}});
  return !n.empty() && UniteRelationProfMetaMatiere.AllerA(n.front());
}

bool RelationProfMetaMatiereDuService() {
  return TrouverRelationProfMetaMatiereParValeurs(UniteService.Valeur32(DS::Professeur), MetaMatiereDuService(),
                                                  NiveauDuService());
}

// Moves to the first visible service of the current assessment, then looks for the record of its
// teacher, subject and level, creating it only if aCreer is set. The service position is restored,
// but the relation found stays current for the caller. Without a visible service nothing is
// created and the result is false.
bool AssurerRelationProfMetaMatiere(bool aCreer) {
  if (!UniteService.Existe()) return false;
  UniteService.EmpilerPosition();
  bool r = RelationVisibleDuDevoirCourant();
  if (r) {
    r = RelationProfMetaMatiereDuService();
    if (!r && aCreer)
      r = CreerRelationProfMetaMatiere(UniteService.Valeur32(DS::Professeur), MetaMatiereDuService(),
                                       NiveauDuService());
  }
  UniteService.DepilerPosition();
  return r;
}

bool PourChaqueMetaMatiereDeProfesseur(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lProfesseur = UniteProfesseur.NumeroCourant();
  if (lProfesseur == 0) return false;
  const auto l = UniteRelationProfMetaMatiere.NumerosAvecCle(4, {{RP::Professeur, 4, lProfesseur}});
  if (l.empty()) return false;
  bool r = false;
  UniteMetaMatiere.EmpilerPosition();
  UniteRelationProfMetaMatiere.EmpilerPosition();
  for (uint32_t n : l) {
    if (!UniteRelationProfMetaMatiere.AllerA(n)) continue;
    // If the subject no longer exists its record is blanked, so the callback does not see the
    // subject of the previous turn.
    if (!UniteMetaMatiere.AllerA(UniteRelationProfMetaMatiere.Valeur32(RP::MetaMatiere)))
      UniteMetaMatiere.ViderEnregistrement();
    if ((r = aRappel(aDonnees))) break;
  }
  UniteRelationProfMetaMatiere.DepilerPosition();
  UniteMetaMatiere.DepilerPosition();
  return r;
}
