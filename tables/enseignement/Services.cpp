/*
 * Keeps the table of services and every walk, test and change made on it. A main service belongs
 * to a class, a group or one class of a group; sub-services hang below it through the parent
 * ident. Functions read the record UniteService currently stands on, so position is the shared
 * state: walkers gather record numbers first, move the table for each callback and then put it
 * back. Creating and deleting a service trigger chains that build or remove its parts,
 * sub-services, relations, courses and assessments. Optional hooks in ProceduresServices replace
 * some of the default walks and tests.
 */
#include "tables/enseignement/Services.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "store/Xi.h"
#include "tables/LienServeur.h"
#include "tables/ParametresBase.h"
#include "tables/enseignement/Appreciations.h"
#include "tables/enseignement/Cours.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Matieres.h"
#include "tables/enseignement/NumerosEnseignement.h"
#include "tables/enseignement/RelationsDevoirs.h"
#include "tables/enseignement/RelationsPeriodes.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/personnes/Professeurs.h"
#include "tables/references/Matieres.h"
#include "tables/references/RelationNiveauMetaMatiere.h"
#include "tables/viescolaire/AppreciationsAnnuelles.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

namespace DS = DispositionService;

namespace Services_detail {

// Lookups through NumerosAvecCle and PourChaqueAvecCle give their keys in the order in which an
// index lists its fields here, from the deletion mark on, and may stop early. Changing the order
// of fields or of indexes therefore means going through every lookup that names the index.
TypeDescriptionTable Description() {
  using G = GenreChampImage;
  return {
      "TableService",
      NumeroTable::Service,
      0x31,
      DS::Taille,
      68,
      {{G::Copie, DS::Principal, 4, 20},
       {G::Copie, DS::Pere, 20, 8},
       {G::Lien, DS::SurMatiere, 28, 4, NumeroTable::SurMatiere},
       {G::Lien, DS::Matiere, 32, 4, NumeroTable::Matiere},
       {G::Lien, DS::Professeur, 36, 4, NumeroTable::Professeur},
       {G::Lien, DS::Classe, 40, 4, NumeroTable::Classe, true},  // class and group: the kind
       {G::Lien, DS::Groupe, 44, 4, NumeroTable::Groupe, true},
       {G::Lien, DS::RelationMatiereMEF, 48, 4, NumeroTable::RelationMatiereMEF},
       {G::Copie, DS::ValeurA, 52, 12},
       {G::Lien, DS::SecondProfesseur, 64, 4, NumeroTable::Professeur}},
      // Every index after the ident begins with the deletion mark.
      {{false,
        {{DS::MarqueSuppression, 1, &ComparaisonBooleens},
         {DS::Principal, 1, &ComparaisonBooleens},
         {DS::Rattachement, 4, &ComparaisonCardinaux},
         {4, 4, &ComparaisonCardinaux}}},
       {false,
        {{DS::MarqueSuppression, 1, &ComparaisonBooleens},
         {DS::Principal, 1, &ComparaisonBooleens},
         {DS::Matiere, 4, &ComparaisonCardinaux},
         {DS::Professeur, 4, &ComparaisonCardinaux},
         {DS::Groupe, 4, &ComparaisonCardinaux},
         {DS::Classe, 4, &ComparaisonCardinaux},
         {DS::Pere, 4, &ComparaisonCardinaux}}},
       {false,
        {{DS::MarqueSuppression, 1, &ComparaisonBooleens},
         {DS::Professeur, 4, &ComparaisonCardinaux},
         {DS::Matiere, 4, &ComparaisonCardinaux}}},
       {false,
        {{DS::MarqueSuppression, 1, &ComparaisonBooleens},
         {DS::Groupe, 4, &ComparaisonCardinaux},
         {DS::Classe, 4, &ComparaisonCardinaux}}},
       {false,
        {{DS::MarqueSuppression, 1, &ComparaisonBooleens},
         {DS::Classe, 4, &ComparaisonCardinaux},
         {DS::Groupe, 4, &ComparaisonCardinaux}}},
       {false,
        {{DS::MarqueSuppression, 1, &ComparaisonBooleens},
         {DS::Principal, 1, &ComparaisonBooleens},
         {DS::Pere, 4, &ComparaisonCardinaux}}},
       {false, {{DS::MarqueSuppression, 1, &ComparaisonBooleens}, {DS::Matiere, 4, &ComparaisonCardinaux}}},
       {false, {{DS::MarqueSuppression, 1, &ComparaisonBooleens}, {DS::SecondProfesseur, 4, &ComparaisonCardinaux}}}},
      false,
      false,
      false,
      true};
}

// Reads a 32-bit field of the record the table stands on at that moment. A value needed after a
// move has to be copied into a local first.
uint32_t ChampService(uint16_t aOffset) { return UniteService.Valeur32(aOffset); }

// Calls aRappel on each listed record still there; position kept.
bool AppelerService(const std::vector<uint32_t>& aNumeros, TypeRappelTable aRappel, void* aDonnees) {
  // An empty list answers false, the same as a walk that no callback stopped, and leaves the
  // position stack untouched.
  if (aNumeros.empty()) return false;
  bool r = false;
  UniteService.EmpilerPosition();
  // The move is tried again for each number, so a record deleted by an earlier callback is passed
  // over. The first callback that returns true ends the walk, and that true is the result.
  for (uint32_t n : aNumeros)
    if (UniteService.AllerA(n) && (r = aRappel(aDonnees))) break;
  UniteService.DepilerPosition();
  return r;
}

// Carries the argument of SupprimerService into CascadeSuppression, which has no parameter for it.
// A deletion that does not go through SupprimerService sees the default and takes the courses too.
bool AvecCoursSuppression = true;
void DeplacerDevoirsVersHomonyme();
bool EstServiceDeGroupe();
std::vector<uint32_t> TousLesServices();
}  // namespace Services_detail

using namespace Services_detail;

TUniteService UniteService(Services_detail::Description());

// The same four bytes point into one of two tables, depending on the record and not on the field.
// With the main mark set, 12 is record 12 of the subjects; with the mark at 0, it is record 12 of
// the sub-subjects.
int16_t TUniteService::TableLiee(const TypeChampImage& aChamp, const uint8_t* aEnregistrement) const {
  // A sub-service links a sub-subject where a main service links a subject.
  if (aChamp.OffsetMemoire == DS::Matiere && aEnregistrement[DS::Principal] == 0) return NumeroTable::SousMatiere;
  return aChamp.TableLiee;
}

// Mode 2 returns at once and leaves the image as it was. In the other modes the base conversion
// fills the image and two bytes are then corrected by hand.
bool TUniteService::VersEnregistrementFichier(uint8_t* aEnregistrement, uint8_t* aImage, int32_t aTag, int32_t aMode) {
  if (aMode == 2) return true;
  const uint8_t lDerniere = aEnregistrement[DS::DerniereOption];
  TUniteTable::VersEnregistrementFichier(aEnregistrement, aImage, aTag, aMode);
  // Must come after the base conversion, because bytes 18 and 19 lie inside the block copied from
  // DS::Principal to image offset 4 and would be overwritten by it.
  aImage[18] = lDerniere;  // the local byte is never sent
  aImage[19] = 0;
  return true;
}

// Calls the base conversion by its qualified name, so the corrections of bytes 18 and 19 made in
// this class's override are not applied to a section image.
void TUniteService::VersEnregistrementSection(uint8_t* aEnregistrement, uint8_t* aImage) {
  TUniteTable::VersEnregistrementFichier(aEnregistrement, aImage, 0, 1);
}

// Without a list the services go out in the order of the Rattachement index. With a list, one slot
// goes out per element, in list order, so that the reader can match slot i with element i. Nothing
// is written when the table has no handle.
void TUniteService::EcrireTable(TStream& aFlux, const TypeLongSet* aListe) {
  void* h = Handle();
  if (!h) return;
  EmpilerPosition();
  if (!aListe) {
    for (XiPremier(h, IndexService::Rattachement); StatutXi > 0; XiSuivant(h, IndexService::Rattachement))
      EcrireEnregistrement(aFlux);
  } else {
    // Fills the slot of an element that cannot be found. Skipping the slot instead would shift
    // those after it.
    const std::vector<uint8_t> lVide(TailleImageSection(), 0);
    for (int32_t i = 0; i < aListe->Nombre; ++i) {
      // The sign is tested before the cast, since -1 would turn into 4294967295 as an unsigned
      // number. StatutXi is checked as well as the result of the positioning.
      if (aListe->Elements[i] > 0 && XiPositionner(h, 2, static_cast<uint32_t>(aListe->Elements[i])) && StatutXi > 0)
        EcrireEnregistrement(aFlux);
      else
        aFlux.WriteBuffer(lVide.data(), static_cast<int32_t>(lVide.size()));
    }
  }
  DepilerPosition();
}

bool ServicePrincipal() { return UniteService.Octet(DS::Principal) != 0; }

// Class alone means a class service, group alone a group service, and both together the part of a
// group service that concerns one class. The copy of a sub-service made for a part also has both,
// but its main mark is 0, so it fails here.
bool ServiceEstPartDeClasse() {
  return ServicePrincipal() && ChampService(DS::Classe) != 0 && ChampService(DS::Groupe) != 0;
}

// The parent field holds an ident and not a record number, hence Trouver rather than AllerA. A
// main service that is its own parent stays where it is and gets true. The table is moved, so
// callers that must keep their place save it first.
bool AllerAServicePere() {
  const uint32_t lPere = ChampService(DS::Pere);
  return lPere != 0 && UniteService.Trouver(lPere);
}

// Gives the parent's record number, or 0 when there is none. The number is read before the
// position is restored, as afterwards it would be that of the starting service.
uint32_t ServicePere() {
  if (!UniteService.Existe()) return 0;
  UniteService.EmpilerPosition();
  const uint32_t r = AllerAServicePere() ? UniteService.NumeroCourant() : 0;
  UniteService.DepilerPosition();
  return r;
}

// Goes from a class part to its group service by matching values instead of following the parent
// link. A part with subject 5, teacher 9, group 3 and class 7 looks for the main service 5, 9, 3
// with class 0. The first match is taken; when there is none the table does not move.
bool AllerAServiceDeGroupe() {
  if (!ServiceEstPartDeClasse()) return false;
  const std::vector<uint32_t> n =
      UniteService.NumerosAvecCle(IndexService::MatiereProfesseur, {{DS::MarqueSuppression, 1, 0},
                                                                    {DS::Principal, 1, 1},
                                                                    {DS::Matiere, 4, ChampService(DS::Matiere)},
                                                                    {DS::Professeur, 4, ChampService(DS::Professeur)},
                                                                    {DS::Groupe, 4, ChampService(DS::Groupe)},
                                                                    {DS::Classe, 4, 0}});
  return !n.empty() && UniteService.AllerA(n.front());
}

// Climbs the parent links and returns the record number of the topmost service, with the position
// kept. From a class copy it passes the sub-service and ends on the group service. It stops at a
// service that is its own parent, at a parent that cannot be found, or at a record already seen,
// so a loop in the links cannot hold it forever.
uint32_t ServiceRacine() {
  uint32_t lCourant = UniteService.NumeroCourant();
  if (lCourant == 0) return 0;
  UniteService.EmpilerPosition();
  std::set<uint32_t> lVus{lCourant};
  while (ChampService(DS::Pere) != UniteService.Ident() && AllerAServicePere()) {
    const uint32_t n = UniteService.NumeroCourant();
    if (!lVus.insert(n).second) break;
    lCourant = n;
  }
  UniteService.DepilerPosition();
  return lCourant;
}

// Goes from the class copy of a sub-service to the class part it belongs with. No link joins the
// two directly: the copy of class 7 leads to its sub-service, then to the group service, and from
// there down to the part of class 7. Success leaves the table on that part; failure brings it back
// to the start.
bool AllerAServiceDeClasse() {
  const uint32_t lDepart = UniteService.NumeroCourant();
  if (lDepart == 0 || ServicePrincipal() || ChampService(DS::Classe) == 0 || ChampService(DS::Groupe) == 0)
    return false;
  // Read before the climb, because afterwards ChampService would return the class of the parent.
  const uint32_t lClasse = ChampService(DS::Classe);
  // Up twice (sub-service, its class part, the group service), never round a loop.
  std::set<uint32_t> lVus{lDepart};
  for (int i = 0; i < 2; ++i)
    if (!AllerAServicePere() || !lVus.insert(UniteService.NumeroCourant()).second)
      return UniteService.AllerA(lDepart), false;
  // The group service is its own parent and so appears in this list too. Its class is 0 while
  // lClasse is not, which keeps it from being taken for the part.
  for (uint32_t n : UniteService.NumerosAvecCle(
           IndexService::Pere,
           {{DS::MarqueSuppression, 1, 0}, {DS::Principal, 1, 1}, {DS::Pere, 4, UniteService.Ident()}}))
    if (UniteService.AllerA(n) && ChampService(DS::Classe) == lClasse) return true;
  UniteService.AllerA(lDepart);
  return false;
}

bool PourChaqueService(TypeRappelTable aRappel, void* aDonnees) {
  return UniteService.PourChaque(0, aRappel, aDonnees);
}

// Collects the services where the current teacher is first or second teacher, then makes the
// calls. When such a service has a second teacher, its sub-services are added whoever teaches
// them.
bool PourChaqueServiceDeProfesseur(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lProfesseur = UniteProfesseur.NumeroCourant();
  if (lProfesseur == 0 || !UniteService.Existe()) return false;
  std::vector<uint32_t> lNumeros;
  // The field and the index go together: aChamp has to be the field that follows the deletion mark
  // in aIndex, or the key would not fit the index.
  auto lAjouter = [&](uint16_t aChamp, uint32_t aIndex) {
    for (uint32_t n : UniteService.NumerosAvecCle(aIndex, {{DS::MarqueSuppression, 1, 0}, {aChamp, 4, lProfesseur}})) {
      lNumeros.push_back(n);
      UniteService.EmpilerPosition();
      if (UniteService.AllerA(n) && ChampService(DS::SecondProfesseur) != 0)
        for (uint32_t s : UniteService.NumerosAvecCle(
                 IndexService::Pere,
                 {{DS::MarqueSuppression, 1, 0}, {DS::Principal, 1, 0}, {DS::Pere, 4, UniteService.Ident()}}))
          lNumeros.push_back(s);
      UniteService.DepilerPosition();
    }
  };
  lAjouter(DS::Professeur, IndexService::Professeur);
  lAjouter(DS::SecondProfesseur, IndexService::SecondProfesseur);
  bool r = false;
  UniteService.EmpilerPosition();
  for (uint32_t n : lNumeros) {
    if (!UniteService.AllerA(n)) continue;
    // Saved around each call so that the next callback finds the same current teacher, even if
    // this one moved that table.
    UniteProfesseur.EmpilerPosition();
    r = aRappel(aDonnees);
    UniteProfesseur.DepilerPosition();
    if (r) break;
  }
  UniteService.DepilerPosition();
  return r;
}

// The class key of 0 leaves out the class parts and the copies of sub-services. The main mark is
// not tested, so the group's own sub-services are given as well as its main services.
bool PourChaqueServiceDeGroupe(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lGroupe = UniteGroupe.NumeroCourant();
  if (lGroupe == 0) return false;
  return UniteService.PourChaqueAvecCle(IndexService::GroupeClasse,
                                        {{DS::MarqueSuppression, 1, 0}, {DS::Groupe, 4, lGroupe}, {DS::Classe, 4, 0}},
                                        aRappel, aDonnees);
}

// Leaves the class out of the key, so any class matches. With group 3 holding services for class
// 0, 7 and 8, PourChaqueServiceDeGroupe gives the first alone and this one gives all three.
bool PourChaqueServiceDeGroupeEtParts(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lGroupe = UniteGroupe.NumeroCourant();
  if (lGroupe == 0) return false;
  return UniteService.PourChaqueAvecCle(IndexService::GroupeClasse,
                                        {{DS::MarqueSuppression, 1, 0}, {DS::Groupe, 4, lGroupe}}, aRappel, aDonnees);
}

// The group is left out of the key when aAvecParts is true. For class 7 this adds the services
// stored as class 7 with group 3 to those stored as class 7 with group 0. Sub-services are
// included either way.
bool PourChaqueServiceDeClasse(TypeRappelTable aRappel, void* aDonnees, bool aAvecParts) {
  const uint32_t lClasse = UniteClasse.NumeroCourant();
  if (lClasse == 0) return false;
  if (aAvecParts)
    return UniteService.PourChaqueAvecCle(IndexService::ClasseGroupe,
                                          {{DS::MarqueSuppression, 1, 0}, {DS::Classe, 4, lClasse}}, aRappel, aDonnees);
  return UniteService.PourChaqueAvecCle(IndexService::ClasseGroupe,
                                        {{DS::MarqueSuppression, 1, 0}, {DS::Classe, 4, lClasse}, {DS::Groupe, 4, 0}},
                                        aRappel, aDonnees);
}

// Looks for services that have the current one as parent and the same main mark. From a group
// service this gives its class parts, and from a sub-service of a group service it gives the class
// copies of that sub-service.
bool PourChaqueServiceRattache(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lCourant = UniteService.NumeroCourant();
  if (lCourant == 0) return false;
  std::vector<uint32_t> n =
      UniteService.NumerosAvecCle(IndexService::Pere, {{DS::MarqueSuppression, 1, 0},
                                                       {DS::Principal, 1, UniteService.Octet(DS::Principal)},
                                                       {DS::Pere, 4, UniteService.Ident()}});
  n.erase(std::remove(n.begin(), n.end(), lCourant), n.end());  // a main service is its own parent
  return AppelerService(n, aRappel, aDonnees);
}

// Accepts a main service only. A class part has no sub-services attached to itself, so it is
// answered through its group service; the other main services are answered from their own ident.
// The callback's true stops the walk and is returned.
bool PourChaqueSousServiceDeService(TypeRappelTable aRappel, void* aDonnees, bool aFiltre,
                                    const TypePlagePeriode* aPlage) {
  if (!ServicePrincipal()) return false;
  // FiltrePeriode is global: a given aPlage replaces it for the whole walk, callbacks included,
  // and the old value comes back at the end. Leaving the function between these two points would
  // leave the caller's filter changed.
  const TypePlagePeriode lFiltreAvant = FiltrePeriode;
  if (aPlage) FiltrePeriode = *aPlage;
  bool r = false;
  if (ServiceEstPartDeClasse()) {
    // The sub-services are the group service's; this part gets their copies of its class.
    const uint32_t lClasse = ChampService(DS::Classe);
    // The copies are gathered first and called afterwards from the part's own position. For the
    // part of class 7, each sub-service of the group service is visited and only its copy of class
    // 7 is kept. The period filter is tested on the sub-service, not on the copy.
    std::vector<uint32_t> lCopies;
    UniteService.EmpilerPosition();
    if (AllerAServicePere())
      for (uint32_t s : UniteService.NumerosAvecCle(
               IndexService::Pere,
               {{DS::MarqueSuppression, 1, 0}, {DS::Principal, 1, 0}, {DS::Pere, 4, UniteService.Ident()}}))
        if (UniteService.AllerA(s) && (!aFiltre || ServicePasseFiltrePeriode()))
          for (uint32_t c : UniteService.NumerosAvecCle(
                   IndexService::Pere,
                   {{DS::MarqueSuppression, 1, 0}, {DS::Principal, 1, 0}, {DS::Pere, 4, UniteService.Ident()}}))
            if (UniteService.AllerA(c) && ChampService(DS::Classe) == lClasse) lCopies.push_back(c);
    UniteService.DepilerPosition();
    r = AppelerService(lCopies, aRappel, aDonnees);
  } else {
    // Kept in a local because the loop compares it while the table stands on other records. A
    // sub-service that a callback has moved to another parent is then skipped.
    const uint32_t lIdent = UniteService.Ident();
    const std::vector<uint32_t> n = UniteService.NumerosAvecCle(
        IndexService::Pere, {{DS::MarqueSuppression, 1, 0}, {DS::Principal, 1, 0}, {DS::Pere, 4, lIdent}});
    UniteService.EmpilerPosition();
    for (uint32_t k : n) {
      // Taken again before the call: a callback may have changed or deleted it.
      if (!UniteService.AllerA(k) || ChampService(DS::Pere) != lIdent) continue;
      if (aFiltre && !ServicePasseFiltrePeriode()) continue;
      if ((r = aRappel(aDonnees))) break;
    }
    UniteService.DepilerPosition();
  }
  FiltrePeriode = lFiltreAvant;
  return r;
}

// Gives the main services attached to the current one, whose attachment field holds its ident. An
// ident of 0 is refused because the key would then match every main service that is attached to
// nothing.
bool PourChaqueServiceRegroupe(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lIdent = UniteService.Ident();
  if (lIdent == 0) return false;
  return UniteService.PourChaqueAvecCle(
      IndexService::Rattachement, {{DS::MarqueSuppression, 1, 0}, {DS::Principal, 1, 1}, {DS::Rattachement, 4, lIdent}},
      aRappel, aDonnees);
}

// Callback for the walkers: aListe must point to a TypeLongSet, and the constant false lets the
// walk go on to its end.
bool AjouterServiceAListe(void* aListe) {
  LongSetAjouter(UniteService.NumeroCourant(), *static_cast<TypeLongSet*>(aListe));
  return false;
}

// Counts by walking with a callback that never stops. A service that is not a main one gives 0,
// and a class part gives the number of copies for its class.
uint32_t NombreSousServices(bool aFiltre, const TypePlagePeriode* aPlage) {
  uint32_t n = 0;
  PourChaqueSousServiceDeService([](void* d) { return ++*static_cast<uint32_t*>(d), false; }, &n, aFiltre, aPlage);
  return n;
}

// A sub-service also accepts the two teachers of its parent. The search climbs a single level, so
// the class copy of a sub-service is compared with that sub-service and not with the main service
// above it.
bool EstProfesseurDuService(uint32_t aProfesseur) {
  if (aProfesseur == 0 || !UniteService.Existe()) return false;
  if (ChampService(DS::Professeur) == aProfesseur || ChampService(DS::SecondProfesseur) == aProfesseur) return true;
  if (ServicePrincipal()) return false;
  XiSauverPosition(UniteService.Handle());
  const bool r = AllerAServicePere() &&
                 (ChampService(DS::Professeur) == aProfesseur || ChampService(DS::SecondProfesseur) == aProfesseur);
  XiRestaurerPosition(UniteService.Handle());
  return r;
}

// A sub-service answers for its parent, because SousServiceDe clears the second teacher in the
// sub-services it makes.
bool ServiceAvecSecondProfesseur() {
  if (ServicePrincipal()) return ChampService(DS::SecondProfesseur) != 0;
  if (!UniteService.Existe()) return false;
  UniteService.EmpilerPosition();
  const bool r = AllerAServicePere() && ChampService(DS::SecondProfesseur) != 0;
  UniteService.DepilerPosition();
  return r;
}

// Compares the first teacher only, here and in the sub-services. The callback returns true on a
// match, which ends the walk and becomes the result.
bool ProfesseurDansServiceOuSousServices(uint32_t aProfesseur) {
  if (aProfesseur == 0 || UniteService.NumeroCourant() == 0) return false;
  if (ChampService(DS::Professeur) == aProfesseur) return true;
  return PourChaqueSousServiceDeService(
      [](void* d) { return ChampService(DS::Professeur) == *static_cast<uint32_t*>(d); }, &aProfesseur);
}

// The callback stops at the first sub-service it is given, so the walk's result says whether there
// is one without counting them.
bool ServiceAvecSousServices(bool aFiltre, const TypePlagePeriode* aPlage) {
  if (UniteService.NumeroCourant() == 0) return false;
  return PourChaqueSousServiceDeService([](void*) { return true; }, nullptr, aFiltre, aPlage);
}

bool CreerService(const uint8_t* aNouveau) { return UniteService.Creer(CM_CREER_SERVICE, aNouveau); }

// Takes a whole record of DS::Taille bytes. Callers copy the current record, change the fields
// they want and pass the copy, so the other fields keep their values.
bool ModifierService(const uint8_t* aNouveau) { return UniteService.Modifier(CM_MODIFIER_SERVICE, aNouveau); }

bool ModifierVolumeHoraireService(uint32_t aVolume) {
  return UniteService.ModifierChamp(CM_MODIFIER_VOLUME_HORAIRE_SERVICE, DS::VolumeHoraire, &aVolume, 4);
}

// Attaches the current class part to the service with ident aCible, or detaches it when aCible is
// 0. Over the link, the request is sent with the part's ident and the four bytes of the target,
// and the local steps below are not run.
bool AffecterRattachementService(uint32_t aCible) {
  if (!ServiceEstPartDeClasse()) return false;
  if (LienEstHorsModeExclusif()) {
    EmpilerCommande(CM_AFFECTER_RATTACHEMENT_SERVICE);
    const bool r = LienRequete(CM_AFFECTER_RATTACHEMENT_SERVICE, UniteService.Ident(), 4, &aCible, true) != 0;
    DepilerCommande();
    return r;
  }
  const uint32_t lCourant = UniteService.NumeroCourant();
  if (aCible != 0 && TrouverService(aCible)) {
    // The target takes a sub-service named like its subject, which its assessments go to.
    if (ServicePrincipal() && NombreSousServices() == 0) Services_detail::DeplacerDevoirsVersHomonyme();
    UniteService.AllerA(lCourant);
  }
  // The copy has to be taken once the table is back on the class part; before that it would be a
  // copy of the target.
  std::vector<uint8_t> e(UniteService.Enregistrement(), UniteService.Enregistrement() + DS::Taille);
  std::memcpy(e.data() + DS::Rattachement, &aCible, 4);
  return ModifierService(e.data());
}

// Writes into the table's own record and saves it directly, without the command that
// ModifierService goes through. Success is read from StatutXi after the write.
bool ModifierOctetLocalService(uint8_t aValeur) {
  uint8_t* e = UniteService.Enregistrement();
  if (!e || XiNumeroCourant(e) == 0) return false;
  e[DS::OctetLocal] = aValeur;
  XiModifier(e);
  return StatutXi == XI_AUCUN;
}

// The flag is put back after the deletion because calls nest: the cascade of one service deletes
// others with a different value, and the outer deletion must find its own value again.
bool SupprimerService(bool aAvecCours) {
  const bool lAncien = AvecCoursSuppression;
  AvecCoursSuppression = aAvecCours;
  const bool r = UniteService.Supprimer(CM_SUPPRIMER_SERVICE);
  AvecCoursSuppression = lAncien;
  return r;
}

// Completes a new service in independent steps. Each one may move the table, so each is preceded
// by a return to lNumero, and e is read only once the table is back there. A new step should
// follow the same pattern.
void TUniteService::ApresCreation() {
  uint8_t* e = Enregistrement();
  const uint32_t lNumero = XiNumeroCourant(e);
  std::vector<uint8_t> lNouveau(e, e + DS::Taille);
  // A class part is left out because its parent is the group service, already set in the record it
  // was created from. A sub-service has its hourly volume set to 0 instead.
  if (e[DS::Principal] != 0 && !ServiceEstPartDeClasse()) {
    std::memcpy(lNouveau.data() + DS::Pere, e + 4, 4);  // a main service is its own parent
    ModifierService(lNouveau.data());
  } else if (e[DS::Principal] == 0) {
    ModifierVolumeHoraireService(0);
  }
  AllerA(lNumero);
  // A sub-service of a group service is copied for each of its class parts.
  if (e[DS::Principal] == 0 && ChampService(DS::Classe) == 0) {
    // Ident and record are taken before the climb to the parent. Each copy is this record with two
    // fields changed.
    const uint32_t lIdent = Ident();
    std::vector<uint8_t> lSous(e, e + DS::Taille);
    std::vector<uint32_t> lParts;
    EmpilerPosition();
    // Only a parent without a class can have class parts, so a sub-service of a class service gets
    // no copies.
    if (AllerAServicePere() && ChampService(DS::Classe) == 0) {
      const uint32_t lPere = Ident();
      for (uint32_t n : NumerosAvecCle(IndexService::Pere,
                                       {{DS::MarqueSuppression, 1, 0}, {DS::Principal, 1, 1}, {DS::Pere, 4, lPere}}))
        if (n != XiNumeroCourant(Handle())) lParts.push_back(n);
    }
    for (uint32_t n : lParts) {
      if (!AllerA(n)) continue;
      std::vector<uint8_t> lCopie = lSous;
      const uint32_t lClasse = ChampService(DS::Classe);
      std::memcpy(lCopie.data() + DS::Classe, &lClasse, 4);
      // The copy's parent is the sub-service and not the class part. This is why
      // AllerAServiceDeClasse climbs twice before coming down again.
      std::memcpy(lCopie.data() + DS::Pere, &lIdent, 4);
      CreerService(lCopie.data());
    }
    DepilerPosition();
  }
  AllerA(lNumero);
  // A main group service gets one part per class of its pupils over the year.
  if (e[DS::Principal] != 0 && ChampService(DS::Classe) == 0 && ChampService(DS::Groupe) != 0) {
    // The classes are listed first and the parts created once the group table is back in place. A
    // part has a class, so it does not meet the condition of this step and gets no parts of its
    // own.
    std::vector<uint32_t> lClasses;
    UniteGroupe.EmpilerPosition();
    // The window runs from the first date to 364 days later, which makes 365 days counting both
    // ends.
    const TDateTime d = Parametres().PremiereDate;
    if (UniteGroupe.AllerA(ChampService(DS::Groupe)))
      PourChaqueClasseDeGroupe(
          [](void* l) {
            static_cast<std::vector<uint32_t>*>(l)->push_back(XiNumeroCourant(UniteClasse.Handle()));
            return false;
          },
          &lClasses, d, d + 364);
    UniteGroupe.DepilerPosition();
    for (uint32_t k : lClasses) {
      // CreerService moves the table to the new part, so the group service is taken again before
      // each copy. Without this the second part would be copied from the first.
      if (!AllerA(lNumero)) break;
      std::vector<uint8_t> lPart(e, e + DS::Taille);
      std::memcpy(lPart.data() + DS::Classe, &k, 4);
      std::memcpy(lPart.data() + DS::Pere, e + 4, 4);
      CreerService(lPart.data());
    }
  }
  AllerA(lNumero);
  // A main service with a second teacher: its options, and one sub-service per teacher.
  if (e[DS::Principal] != 0 && !ServiceEstPartDeClasse() && ChampService(DS::SecondProfesseur) != 0) {
    // The options are saved before the sub-services are made, because SousServiceDe copies the
    // main service's record and the sub-services so inherit them.
    std::vector<uint8_t> lOptions(e, e + DS::Taille);
    lOptions[DS::Options + 1] = 1;
    lOptions[DS::Options + 2] = lOptions[DS::Options + 3] = lOptions[DS::Options + 6] = lOptions[DS::Options + 7] = 0;
    lOptions[DS::Options + 4] = 1;
    ModifierService(lOptions.data());
    AllerA(lNumero);
    CreerSousServicesDesProfesseurs(ChampService(DS::Professeur), ChampService(DS::SecondProfesseur));
  }
  AllerA(lNumero);
  // The teacher teaches the subject's meta-subject on the service's level.
  if (UniteRelationProfMetaMatiere.Existe()) {
    // All three values are worked out before the relation table is touched. A missing teacher,
    // meta-subject or level gives 0, and no relation is made; neither is one that already exists.
    const uint32_t lProf = ChampService(DS::Professeur), lMeta = MetaMatiereDuService(), lNiveau = NiveauDuService();
    UniteRelationProfMetaMatiere.EmpilerPosition();
    if (lProf != 0 && lMeta != 0 && lNiveau != 0 && !TrouverRelationProfMetaMatiereParValeurs(lProf, lMeta, lNiveau))
      CreerRelationProfMetaMatiere(lProf, lMeta, lNiveau);
    UniteRelationProfMetaMatiere.DepilerPosition();
  }
  AllerA(lNumero);
  // The level of a class service's class teaches the subject's meta-subject.
  if (e[DS::Principal] != 0 && ChampService(DS::Classe) != 0 && ChampService(DS::Groupe) == 0 &&
      UniteRelationNiveauMetaMatiere.Existe() && !ExisteRelationNiveauMetaMatiereDeService()) {
    const uint32_t lNiveau = NiveauDuService(), lMeta = MetaMatiereDuService();
    if (lNiveau != 0 && lMeta != 0) CreerRelationNiveauMetaMatiere(lNiveau, lMeta);
  }
  AllerA(lNumero);
  // SousServiceDe sets coefficients on a sub-service's period relations right after creating it,
  // so they have to be made during this completion.
  CreerRelationsPeriodesService(lNumero);
  AllerA(lNumero);
  // A main service's first sub-service: its averages go by sub-subject.
  if (e[DS::Principal] == 0) {
    EmpilerPosition();
    // A count of exactly 1 means that the sub-service just made is the first, so later ones leave
    // the setting alone. For a class copy the parent is itself a sub-service, whose count is 0,
    // and nothing is changed.
    if (AllerAServicePere() && NombreSousServices() == 1) {
      uint8_t lUn = 1;
      PourChaqueRelationPeriodeServiceDeService(&DefinirMoyenneParSousMatiereRelationPeriodeService, &lUn);
    }
    DepilerPosition();
  }
  AllerA(lNumero);
}

// Removes what depends on the service before the service itself goes. The order matters: the
// assessments are listed while the class parts still exist, then courses, sub-services and parts
// go, then relations and assessments. The table returns to lNumero between steps, since each
// deletion may move it.
void TUniteService::CascadeSuppression() {
  uint8_t* e = Enregistrement();
  const uint32_t lNumero = XiNumeroCourant(e);
  const bool lAvecCours = AvecCoursSuppression;
  // Its assessments, gathered before its class parts go: a group service's
  // are linked to itself and to each of its parts. A service with both class
  // and group (a class part, or a part's copy of a sub-service) holds links to
  // its group service's assessments only.
  const bool lLiensSeuls = ChampService(DS::Classe) != 0 && ChampService(DS::Groupe) != 0;
  std::vector<uint32_t> lDevoirs;
  if (!lLiensSeuls) {
    // The list starts with the service itself; a group service adds its class parts, whose links
    // lead to the same assessments.
    std::vector<uint32_t> lServices{lNumero};
    if (EstServiceDeGroupe())
      PourChaqueServiceRattache(
          [](void* d) {
            return static_cast<std::vector<uint32_t>*>(d)->push_back(UniteService.NumeroCourant()), false;
          },
          &lServices);
    for (uint32_t s : lServices) {
      const std::vector<uint32_t> l = DevoirsLiesAuService(s);
      lDevoirs.insert(lDevoirs.end(), l.begin(), l.end());
    }
    // An assessment linked to a group service and two of its parts is found three times. Sorting
    // puts equal numbers side by side so that unique can drop them: 12, 15, 12, 12 becomes 12, 15.
    std::sort(lDevoirs.begin(), lDevoirs.end());
    lDevoirs.erase(std::unique(lDevoirs.begin(), lDevoirs.end()), lDevoirs.end());
  }
  AllerA(lNumero);
  // A sub-service shares its main service's courses: deleted alone, it takes none
  // (its main service still teaches them); with its main service, that one's step does.
  if (lAvecCours && e[DS::Principal] != 0) {
    // A class part's courses are its group's: they stay with the group service.
    auto lSupprimer = [](void*) { return SupprimerCours(), false; };
    // No group means a class service and no class a group service. With both fields set neither
    // branch runs, and the courses remain.
    if (ChampService(DS::Groupe) == 0)
      PourChaqueCoursDeServiceClasse(lSupprimer, nullptr);
    else if (ChampService(DS::Classe) == 0)
      PourChaqueCoursDeServiceGroupe(lSupprimer, nullptr);
  }
  auto lSupprimerService = [](void* aAvecCours) { return SupprimerService(*static_cast<bool*>(aAvecCours)), false; };
  bool lAvec = lAvecCours;
  if (e[DS::Principal] != 0) {
    // Own sub-services only (a class part's are its group service's copies, attached to the part's parent's).
    const std::vector<uint32_t> lSous = NumerosAvecCle(
        IndexService::Pere, {{DS::MarqueSuppression, 1, 0}, {DS::Principal, 1, 0}, {DS::Pere, 4, Ident()}});
    // Their courses are this service's, gone above when asked for.
    bool lSansCours = false;
    // Deletes from a list made beforehand, because each deletion removes an entry from the index
    // the list was read from.
    AppelerService(lSous, lSupprimerService, &lSansCours);
  }
  AllerA(lNumero);
  // The main mark is not tested on purpose of the walk below, which keeps to services with the
  // same mark: a group service loses its class parts here, and a sub-service of a group loses its
  // class copies.
  if (ChampService(DS::Groupe) != 0 && ChampService(DS::Classe) == 0)
    PourChaqueServiceRattache(lSupprimerService, &lAvec);
  AllerA(lNumero);
  if (e[DS::Principal] != 0 && ChampService(DS::Groupe) == 0) {
    // Services attached to this one are detached rather than deleted, otherwise they would keep
    // the ident of a service that is gone. They are listed first because ModifierService changes
    // the very key they were found by.
    std::vector<uint32_t> lRegroupes =
        NumerosAvecCle(IndexService::Rattachement,
                       {{DS::MarqueSuppression, 1, 0}, {DS::Principal, 1, 1}, {DS::Rattachement, 4, Ident()}});
    EmpilerPosition();
    for (uint32_t n : lRegroupes) {
      if (!AllerA(n)) continue;
      std::vector<uint8_t> lDetache(Enregistrement(), Enregistrement() + DS::Taille);
      std::memset(lDetache.data() + DS::Rattachement, 0, 4);
      ModifierService(lDetache.data());
    }
    DepilerPosition();
  }
  AllerA(lNumero);
  // The teacher's relation to the meta-subject on this level goes with their last such service.
  if (UniteRelationProfMetaMatiere.Existe() && ProfesseurUniqueSurNiveauEtMetaMatiere()) {
    // The service being deleted is still in the table and counts as one in the test above, so the
    // relation goes when no second service matches.
    const uint32_t lProf = ChampService(DS::Professeur), lMeta = MetaMatiereDuService(), lNiveau = NiveauDuService();
    UniteRelationProfMetaMatiere.EmpilerPosition();
    if (TrouverRelationProfMetaMatiereParValeurs(lProf, lMeta, lNiveau)) SupprimerRelationProfMetaMatiere();
    UniteRelationProfMetaMatiere.DepilerPosition();
  }
  AllerA(lNumero);
  // The level of its class no longer teaches the meta-subject when no other service does.
  if (e[DS::Principal] != 0 && ChampService(DS::Classe) != 0 && ChampService(DS::Groupe) == 0 &&
      UniteRelationNiveauMetaMatiere.Existe()) {
    const uint32_t lNiveau = NiveauDuService(), lMeta = MetaMatiereDuService();
    // Set by the assignment that ends the loop's condition, which is reached only when all the
    // other tests have passed. Services carrying the deletion mark are not counted, since
    // TousLesServices does not filter them.
    bool lAutre = false;
    EmpilerPosition();
    for (uint32_t n : TousLesServices())
      if (n != lNumero && AllerA(n) && Octet(DS::MarqueSuppression) == 0 && NiveauDuService() == lNiveau &&
          MetaMatiereDuService() == lMeta && (lAutre = true))
        break;
    DepilerPosition();
    AllerA(lNumero);
    if (!lAutre && ExisteRelationNiveauMetaMatiereDeService()) SupprimerRelationNiveauMetaMatiere();
  }
  AllerA(lNumero);
  // A part or a copy gives up its links and leaves the assessments to the group service. Any other
  // service deletes the assessments listed at the start.
  if (lLiensSeuls) {
    SupprimerRelationsDevoirsDeService(lNumero);
  } else {
    UniteDevoir.EmpilerPosition();
    // The list may hold assessments already removed by the deletion of a part or a sub-service, so
    // each one is looked up before it is deleted.
    for (uint32_t n : lDevoirs)
      if (UniteDevoir.AllerA(n)) SupprimerDevoir();
    UniteDevoir.DepilerPosition();
  }
  AllerA(lNumero);
  PourChaqueAppreciationDeService([](void*) { return SupprimerAppreciation(), false; }, nullptr);
  AllerA(lNumero);
  PourChaqueAppreciationAnnuelleDeService([](void*) { return SupprimerAppreciationAnnuelle(), false; }, nullptr);
  AllerA(lNumero);
  SupprimerRelationsPeriodesService(lNumero);
  AllerA(lNumero);
}

// Optional hooks, empty until set. Callers test each one before use: without a hook the walk over
// assessments scans the table and the filter tests accept the service, while DevoirConcerneService
// answers false.
TypeProceduresServices ProceduresServices;
// Selection shared by the functions at the end: two lists of numbers and two flags, which are
// always cleared together.
TypeSelectionServices SelectionServices;

namespace Services_detail {
bool EstServiceDeGroupe() {
  return ServicePrincipal() && ChampService(DS::Groupe) != 0 && ChampService(DS::Classe) == 0;
}

// Record numbers of every service (index 0).
std::vector<uint32_t> TousLesServices() {
  // Nothing is left out, not even records with the deletion mark; a caller that must ignore those
  // tests DS::MarqueSuppression itself. The list is empty when the table has no handle.
  std::vector<uint32_t> n;
  void* h = UniteService.Handle();
  if (!h) return n;
  UniteService.EmpilerPosition();
  for (XiPremier(h, 0); StatutXi > 0; XiSuivant(h, 0)) n.push_back(XiNumeroCourant(h));
  UniteService.DepilerPosition();
  return n;
}

// Calls aRappel on each listed service that aGarder accepts (the table on it).
template <typename F>
bool AppelerServiceSi(const std::vector<uint32_t>& aNumeros, F aGarder, TypeRappelTable aRappel, void* aDonnees) {
  // All the choices are made before the first callback, so a change made by a callback cannot
  // alter which services were accepted.
  std::vector<uint32_t> lGardes;
  UniteService.EmpilerPosition();
  for (uint32_t n : aNumeros)
    if (UniteService.AllerA(n) && aGarder()) lGardes.push_back(n);
  UniteService.DepilerPosition();
  return AppelerService(lGardes, aRappel, aDonnees);
}

bool Compter(void* d) { return ++*static_cast<uint32_t*>(d), false; }

// Any service the walker gives is in aServices.
bool UnServiceDans(bool (*aWalk)(TypeRappelTable, void*), const TypeLongSet& aServices) {
  // Wraps the list for the callback, which returns true as soon as a service is found in it. That
  // stops the walker, and the walker's result is the answer.
  struct T {
    const TypeLongSet* Services;
  } t{&aServices};
  return aWalk(
      [](void* d) {
        int32_t p;
        return LongSetChercherSequentiel(UniteService.NumeroCourant(), *static_cast<T*>(d)->Services, p);
      },
      &t);
}

// The walkers start from the current record of their own table, so aUnite is moved to each element
// before the walk. Elements that no longer exist are skipped, and the first hit ends the loop.
bool DansListe(TUniteTable& aUnite, const TypeLongSet& aListe, bool (*aWalk)(TypeRappelTable, void*),
               const TypeLongSet& aServices) {
  if (aListe.Nombre <= 0 || !aUnite.Existe()) return false;
  bool r = false;
  aUnite.EmpilerPosition();
  for (int32_t i = 0; i < aListe.Nombre && !r; ++i)
    r = aUnite.AllerA(aListe.Elements[i]) && UnServiceDans(aWalk, aServices);
  aUnite.DepilerPosition();
  return r;
}

// Record number of the service of index 3 that is identical to aModele, 0 when none.
uint32_t SousServiceIdentique(const std::vector<uint8_t>& aModele) {
  // Reads a field from the model through memcpy, because the bytes of a vector may not be cast to
  // a 32-bit pointer.
  auto V = [&](uint16_t o) {
    uint32_t v;
    std::memcpy(&v, aModele.data() + o, 4);
    return v;
  };
  // Identical means equal in the seven fields of this index. Options, hourly volume and attachment
  // are not compared.
  const std::vector<uint32_t> n =
      UniteService.NumerosAvecCle(IndexService::MatiereProfesseur, {{DS::MarqueSuppression, 1, 0},
                                                                    {DS::Principal, 1, 0},
                                                                    {DS::Matiere, 4, V(DS::Matiere)},
                                                                    {DS::Professeur, 4, V(DS::Professeur)},
                                                                    {DS::Groupe, 4, V(DS::Groupe)},
                                                                    {DS::Classe, 4, V(DS::Classe)},
                                                                    {DS::Pere, 4, V(DS::Pere)}});
  return n.empty() ? 0 : n.front();
}

// The sub-service of aSousMatiere under the current (main) service, taken
// when an identical one exists, else created; its record number, 0 on failure.
// The table is left on the main service.
// A new one takes aValeur, when given, as the coefficient of its period
// relations (where its grades are open).
uint32_t SousServiceDe(uint32_t aSousMatiere, uint32_t aProfesseur, const int16_t* aValeur = nullptr) {
  const uint32_t lParent = UniteService.NumeroCourant();
  // The sub-service starts as a full copy of the main service, so whatever is not changed below is
  // inherited from it, including class and group.
  std::vector<uint8_t> e(UniteService.Enregistrement(), UniteService.Enregistrement() + DS::Taille);
  const bool lDeuxProfesseurs = ChampService(DS::SecondProfesseur) != 0;
  e[DS::Principal] = 0;
  std::memcpy(e.data() + DS::Pere, UniteService.Enregistrement() + 4, 4);
  // With the main mark at 0, this field is read as a sub-subject number, so the two changes belong
  // together.
  std::memcpy(e.data() + DS::Matiere, &aSousMatiere, 4);
  std::memset(e.data() + DS::SecondProfesseur, 0, 4);
  // The teacher argument counts only when the main service has two teachers. Otherwise the
  // sub-service keeps the teacher copied from the main service, whatever was passed.
  if (lDeuxProfesseurs) std::memcpy(e.data() + DS::Professeur, &aProfesseur, 4);
  uint32_t n = SousServiceIdentique(e);
  if (n == 0 && CreerService(e.data())) {
    n = UniteService.NumeroCourant();
    // Reached only for a sub-service just created; one that already existed keeps its own
    // coefficients.
    if (aValeur && UniteService.AllerA(n)) {
      int16_t v = *aValeur;
      PourChaqueRelationPeriodeServiceDeService(&DefinirCoefficientRelationPeriodeService, &v);
    }
  }
  UniteService.AllerA(lParent);
  return n;
}

// The current main service's assessments go to its sub-service of the
// sub-subject named like its subject (made when missing). Position kept.
void DeplacerDevoirsVersHomonyme(uint32_t aProfesseur, const int16_t* aValeur) {
  const uint32_t lService = UniteService.NumeroCourant();
  const uint32_t lHomonyme = SousMatiereHomonyme(ChampService(DS::Matiere));
  // Stays 0 when the sub-subject or the sub-service could not be obtained, and then no assessment
  // is moved.
  const uint32_t lCible = lHomonyme ? SousServiceDe(lHomonyme, aProfesseur, aValeur) : 0;
  std::vector<uint32_t> lDevoirs;
  // Listed before any change, because the default walk selects assessments by the service field
  // that the loop below rewrites.
  PourChaqueDevoirDeService(
      [](void* d) {
        static_cast<std::vector<uint32_t>*>(d)->push_back(XiNumeroCourant(UniteDevoir.Handle()));
        return false;
      },
      &lDevoirs);
  UniteDevoir.EmpilerPosition();
  for (uint32_t n : lDevoirs) {
    if (!lCible || !UniteDevoir.AllerA(n)) continue;
    // The assessment's own service number and its relations are changed together. With only one of
    // them changed, the assessment and its relations would name different services.
    ModifierNumeroServiceDevoir(lCible);
    DeplacerRelationsDevoir(n, lService, lCible);  // it counts for the services of its relations
  }
  UniteDevoir.DepilerPosition();
  UniteService.AllerA(lService);
}

// Version without arguments: the service's first teacher is used, and a newly made sub-service
// keeps the coefficients it was created with.
void DeplacerDevoirsVersHomonyme() { DeplacerDevoirsVersHomonyme(ChampService(DS::Professeur), nullptr); }
}  // namespace Services_detail

// Without a hook, goes through the whole assessment table and keeps those whose service field is
// the current service. Assessments held by sub-services are not included; callers that want them
// walk the sub-services as well.
bool PourChaqueDevoirDeService(TypeRappelTable aRappel, void* aDonnees) {
  if (ProceduresServices.PourChaqueDevoirDeService)
    return ProceduresServices.PourChaqueDevoirDeService(aRappel, aDonnees);
  const uint32_t lService = UniteService.NumeroCourant();
  if (lService == 0 || !UniteDevoir.Existe()) return false;
  struct T {
    uint32_t Service;
  } t{lService};
  return UniteDevoir.PourChaque(
      0, aRappel, aDonnees,
      [](void* d) { return UniteDevoir.Valeur32(DispositionDevoir::Service) == static_cast<T*>(d)->Service; }, &t);
}

// A missing hook means that no filter applies, so every service passes.
bool ServicePasseFiltrePeriode() {
  return !ProceduresServices.ServicePasseFiltrePeriode || ProceduresServices.ServicePasseFiltrePeriode();
}

bool ControleServiceSelectionne() {
  return !ProceduresServices.ControleServiceSelectionne || ProceduresServices.ControleServiceSelectionne();
}

// The subject field of a sub-service holds a sub-subject number, so the subject is read from that
// sub-subject. A field of 0 is returned as it is.
uint32_t MatiereDuService() {
  const uint32_t m = ChampService(DS::Matiere);
  if (ServicePrincipal() || m == 0) return m;
  return UniteSousMatiere.Valeur32De(m, DispositionSousMatiere::Matiere);
}

uint32_t MetaMatiereDuService() { return UniteMatiere.Valeur32De(MatiereDuService(), DispositionMatiere::MetaMatiere); }

// A class gives its own level directly. For a group without a class, the classes of its pupils
// over the year are walked and the first level that is not 0 is taken: classes with levels 0, 4
// and 5 give 4. The result is 0 when neither way finds one.
uint32_t NiveauDuService() {
  if (const uint32_t c = ChampService(DS::Classe)) return UniteClasse.Valeur32De(c, DispositionClasse::Niveau);
  const uint32_t g = ChampService(DS::Groupe);
  if (g == 0 || !UniteGroupe.Existe()) return 0;
  const TDateTime d = Parametres().PremiereDate;
  struct T {
    uint32_t Niveau;
  } t{0};
  UniteGroupe.EmpilerPosition();
  if (UniteGroupe.AllerA(g))
    PourChaqueClasseDeGroupe(
        [](void* p) {
          static_cast<T*>(p)->Niveau = UniteClasse.Valeur32(DispositionClasse::Niveau);
          return static_cast<T*>(p)->Niveau != 0;
        },
        &t, d, d + 364);
  UniteGroupe.DepilerPosition();
  return t.Niveau;
}

// Finds the ident this service is attached to, and sets aIdent to 0 when there is none.
// Attachments are stored on main services, so a group service asks its class parts, a class copy
// goes to its part and another sub-service goes to its parent. The position is kept.
bool ServiceEstRattache(uint32_t& aIdent) {
  aIdent = 0;
  if (UniteService.NumeroCourant() == 0) return false;
  auto lPremierRattachement = [](void* d) {
    *static_cast<uint32_t*>(d) = ChampService(DS::Rattachement);
    return *static_cast<uint32_t*>(d) != 0;
  };
  if (EstServiceDeGroupe()) {
    PourChaqueServiceRattache(lPremierRattachement, &aIdent);
    return aIdent != 0;
  }
  UniteService.EmpilerPosition();
  bool lPlace = true;
  if (!ServicePrincipal())
    lPlace = (ChampService(DS::Classe) != 0 && ChampService(DS::Groupe) != 0) ? AllerAServiceDeClasse()
                                                                              : AllerAServicePere();
  if (lPlace) {
    aIdent = ChampService(DS::Rattachement);
    // Needed for a sub-service of a group: its parent is the group service, whose own attachment
    // may be 0 while one of its class parts has one.
    if (aIdent == 0) PourChaqueServiceRattache(lPremierRattachement, &aIdent);
  }
  UniteService.DepilerPosition();
  return aIdent != 0;
}

// The boolean can be ignored because ServiceEstRattache sets the ident to 0 before doing anything
// else.
uint32_t IdentRattachementService() {
  uint32_t i;
  ServiceEstRattache(i);
  return i;
}

// Turns the ident into a record number. It returns 0 both when the service is attached to nothing
// and when the ident is not found.
uint32_t ServiceDeRattachement() {
  const uint32_t i = IdentRattachementService();
  if (i == 0) return 0;
  UniteService.EmpilerPosition();
  const uint32_t n = UniteService.Trouver(i) ? UniteService.NumeroCourant() : 0;
  UniteService.DepilerPosition();
  return n;
}

// Looks at the service, then at its sub-services, and for a main service without a group also at
// the services attached to it. A sub-service is judged on its own teacher alone.
bool ServiceDuProfesseur(uint32_t aProfesseur) {
  if (aProfesseur == 0 || UniteService.NumeroCourant() == 0) return false;
  if (ChampService(DS::Professeur) == aProfesseur) return true;
  if (!ServicePrincipal()) return false;
  auto lDuProfesseur = [](void* d) { return ChampService(DS::Professeur) == *static_cast<uint32_t*>(d); };
  if (PourChaqueSousServiceDeService(lDuProfesseur, &aProfesseur)) return true;
  return ChampService(DS::Groupe) == 0 && PourChaqueServiceRegroupe(lDuProfesseur, &aProfesseur);
}

// Counts the teacher's services with the same level and meta-subject, the current one included, so
// a result of 1 still means unique. The increment ends the condition and runs only on a match; the
// loop stops at 2, as the exact number is not needed.
bool ProfesseurUniqueSurNiveauEtMetaMatiere() {
  const uint32_t lProfesseur = ChampService(DS::Professeur);
  if (UniteService.NumeroCourant() == 0) return false;
  const uint32_t lNiveau = NiveauDuService(), lMeta = MetaMatiereDuService();
  uint32_t n = 0;
  UniteService.EmpilerPosition();
  for (uint32_t k : UniteService.NumerosAvecCle(IndexService::Professeur,
                                                {{DS::MarqueSuppression, 1, 0}, {DS::Professeur, 4, lProfesseur}}))
    if (UniteService.AllerA(k) && NiveauDuService() == lNiveau && MetaMatiereDuService() == lMeta && ++n > 1) break;
  UniteService.DepilerPosition();
  return n <= 1;
}

// With no current service the answer is true. Sub-services are looked at only when a main service
// has no assessment of its own.
bool ServiceSansDevoirs() {
  if (UniteService.NumeroCourant() == 0) return true;
  uint32_t n = 0;
  PourChaqueDevoirDeService(&Compter, &n);
  if (n == 0 && ServicePrincipal())
    PourChaqueSousServiceDeService([](void* d) { return PourChaqueDevoirDeService(&Compter, d), false; }, &n);
  return n == 0;
}

// Tells whether the assessment concerns the class the pupil is in on the assessment's date. On
// success UniteService is left on the service found, so callers can go on reading it; the
// assessment table is put back.
bool DevoirConcerneEleve(uint32_t aEleve, uint32_t aDevoir) {
  if (!UniteDevoir.Existe() || !UniteService.Existe()) return false;
  UniteDevoir.EmpilerPosition();
  bool r = false;
  if (UniteDevoir.AllerA(aDevoir)) {
    TDateTime lDate;
    std::memcpy(&lDate, UniteDevoir.Enregistrement() + DispositionDevoir::Date, 8);
    struct T {
      uint32_t Classe, Trouve;
    } t{ClasseDEleveALaDatePour(aEleve, lDate), 0};
    auto lDeLaClasse = [](void* d) {
      T* t = static_cast<T*>(d);
      if (UniteService.Octet(DS::MarqueSuppression) != 0) return false;
      // A direct match on the class ends the search. The parts of a group service are tried only
      // when that fails.
      if (ChampService(DS::Classe) == t->Classe) return t->Trouve = UniteService.NumeroCourant(), true;
      if (!EstServiceDeGroupe()) return false;
      // A group service concerns the class through its part of that class.
      PourChaqueServiceRattache(
          [](void* d) {
            T* t = static_cast<T*>(d);
            return ChampService(DS::Classe) == t->Classe && (t->Trouve = UniteService.NumeroCourant()) != 0;
          },
          t);
      return t->Trouve != 0;
    };
    if (t.Classe != 0) {
      if (ProceduresServices.PourChaqueServiceDeDevoir) {
        ProceduresServices.PourChaqueServiceDeDevoir(lDeLaClasse, &t);
      } else {
        UniteService.EmpilerPosition();
        if (UniteService.AllerA(UniteDevoir.Valeur32(DispositionDevoir::Service))) lDeLaClasse(&t);
        UniteService.DepilerPosition();
      }
    }
    // Done after the position has been restored in the branch above, since restoring later would
    // undo this move.
    r = t.Trouve != 0 && UniteService.AllerA(t.Trouve);
  }
  UniteDevoir.DepilerPosition();
  return r;
}

// aClasse has three meanings. Null checks the periods only, a pointer to 0 also wants pupils in
// the class of the linked service, and a pointer to 7 accepts only links to services of class 7.
// Without the hook the answer is false.
bool DevoirConcerneService(const uint32_t* aClasse) {
  if (!ProceduresServices.PourChaqueLienServiceDeDevoir || !UniteDevoir.Existe() ||
      XiNumeroCourant(UniteDevoir.Handle()) == 0)
    return false;
  struct T {
    const uint32_t* Classe;
    TDateTime Date;
  } t{aClasse, 0};
  std::memcpy(&t.Date, UniteDevoir.Enregistrement() + DispositionDevoir::Date, 8);
  return ProceduresServices.PourChaqueLienServiceDeDevoir(
      [](uint32_t aService, uint32_t aPeriode1, uint32_t aPeriode2, void* d) {
        const T* t = static_cast<const T*>(d);
        const uint32_t lClasse = UniteService.Valeur32De(aService, DS::Classe);
        const uint32_t lGroupe = UniteService.Valeur32De(aService, DS::Groupe);
        if (t->Classe && *t->Classe != 0 && *t->Classe != lClasse) return false;
        // One matching period out of the two is enough.
        if (!PeriodeCorrespond(aPeriode1, 0) && !PeriodeCorrespond(aPeriode2, 0)) return false;
        if (!t->Classe) return true;
        const uint32_t k = *t->Classe != 0 ? *t->Classe : lClasse;
        // A class can match while having nobody present, so pupils are counted on the day of the
        // assessment. When the service has a group, only pupils of the class who are in that group
        // count.
        return (lGroupe != 0 ? NombreElevesDeClasseDansGroupeDe(k, lGroupe, t->Date, t->Date)
                             : NombreElevesDeClassePour(k, t->Date, t->Date)) != 0;
      },
      &t);
}

// Goes through all services, because the subject field of a sub-service holds a sub-subject and an
// index lookup on the subject would miss it. The subject table is saved around each call so the
// callback may move it.
bool PourChaqueServiceDeMatiere(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lMatiere = UniteMatiere.NumeroCourant();
  if (lMatiere == 0) return false;
  bool r = false;
  UniteService.EmpilerPosition();
  for (uint32_t n : TousLesServices()) {
    if (!UniteService.AllerA(n) || MatiereDuService() != lMatiere) continue;
    UniteMatiere.EmpilerPosition();
    r = aRappel(aDonnees);
    UniteMatiere.DepilerPosition();
    if (r) break;
  }
  UniteService.DepilerPosition();
  return r;
}

bool PourChaqueServiceRattacheEtSousServices(bool aAvecSousServices, TypeRappelTable aRappel, void* aDonnees) {
  if (!aAvecSousServices) return PourChaqueServiceRattache(aRappel, aDonnees);
  struct T {
    TypeRappelTable Rappel;
    void* Donnees;
  } t{aRappel, aDonnees};
  return PourChaqueServiceRattache(
      [](void* d) {
        T* t = static_cast<T*>(d);
        // The attached service comes first and its sub-services follow. A true from either call
        // stops both walks.
        return t->Rappel(t->Donnees) || PourChaqueSousServiceDeService(t->Rappel, t->Donnees);
      },
      &t);
}

// Starts from a main service of a class without a group, and the services given include that one.
// The hook can refuse the whole walk. The index also returns sub-services, which the
// ServicePrincipal filter drops.
bool PourChaqueServicePrincipalDeClasse(TypeRappelTable aRappel, void* aDonnees) {
  const uint32_t lClasse = ChampService(DS::Classe);
  if (!ServicePrincipal() || lClasse == 0 || ChampService(DS::Groupe) != 0) return false;
  if (ProceduresServices.ControlePeriodesService &&
      !ProceduresServices.ControlePeriodesService(UniteService.NumeroCourant()))
    return false;
  return AppelerServiceSi(
      UniteService.NumerosAvecCle(IndexService::ClasseGroupe,
                                  {{DS::MarqueSuppression, 1, 0}, {DS::Classe, 4, lClasse}, {DS::Groupe, 4, 0}}),
      [] { return ServicePrincipal(); }, aRappel, aDonnees);
}

// For each class the pupil was in, collects the class's services and then those stored under one
// of the pupil's groups and that class. Nothing is called until all the classes have been gone
// through.
bool PourChaqueServiceDEleve(TypeRappelTable aRappel, void* aDonnees, TDateTime aDebut, TDateTime aFin) {
  const uint32_t lEleve = UniteEleve.NumeroCourant();
  if (lEleve == 0 || !UniteService.Existe() || !UniteRelationClasseEleve.Existe()) return false;
  struct T {
    TDateTime Debut, Fin;
    std::vector<uint32_t> Services;
  } t{aDebut, aFin, {}};
  PourChaqueClasseDEleve(
      [](void* d) {
        T* t = static_cast<T*>(d);
        namespace R = DispositionRelationClasseEleve;
        const uint32_t lClasse = XiNumeroCourant(UniteClasse.Handle());
        for (uint32_t n :
             UniteService.NumerosAvecCle(IndexService::ClasseGroupe,
                                         {{DS::MarqueSuppression, 1, 0}, {DS::Classe, 4, lClasse}, {DS::Groupe, 4, 0}}))
          t->Services.push_back(n);
        // The pupil's groups while in this class.
        TDateTime lDebut, lFin;
        // The dates come from the relation between pupil and class, on which the walk over the
        // classes leaves its table. They limit the groups to the time spent in this class: a stay
        // from day 10 to 100 and a request from day 50 to 200 give days 50 to 100.
        std::memcpy(&lDebut, UniteRelationClasseEleve.Enregistrement() + R::Debut, 8);
        std::memcpy(&lFin, UniteRelationClasseEleve.Enregistrement() + R::Fin, 8);
        std::vector<uint32_t> lGroupes;
        PourChaqueGroupeDEleve(
            [](void* g) {
              static_cast<std::vector<uint32_t>*>(g)->push_back(XiNumeroCourant(UniteGroupe.Handle()));
              return false;
            },
            &lGroupes, false, std::max(lDebut, t->Debut), std::min(lFin, t->Fin));
        for (uint32_t g : lGroupes)
          for (uint32_t n : UniteService.NumerosAvecCle(
                   IndexService::GroupeClasse,
                   {{DS::MarqueSuppression, 1, 0}, {DS::Groupe, 4, g}, {DS::Classe, 4, lClasse}}))
            t->Services.push_back(n);
        return false;
      },
      &t, true, aDebut, aFin);
  // A pupil who leaves a class and comes back brings its services twice. The linear search removes
  // the repeats while keeping the order in which services were found, which sorting would lose.
  std::vector<uint32_t> lUniques;
  for (uint32_t n : t.Services)
    if (std::find(lUniques.begin(), lUniques.end(), n) == lUniques.end()) lUniques.push_back(n);
  return AppelerService(lUniques, aRappel, aDonnees);
}

bool PourChaqueServiceDeNiveauMetaMatiere(TypeRappelTable aRappel, void* aDonnees) {
  if (UniteRelationNiveauMetaMatiere.NumeroCourant() == 0) return false;
  const uint32_t lNiveau = UniteRelationNiveauMetaMatiere.Valeur32(DispositionRelationNiveauMetaMatiere::Niveau);
  const uint32_t lMeta = UniteRelationNiveauMetaMatiere.Valeur32(DispositionRelationNiveauMetaMatiere::MetaMatiere);
  return AppelerServiceSi(
      TousLesServices(), [&] { return MetaMatiereDuService() == lMeta && NiveauDuService() == lNiveau; }, aRappel,
      aDonnees);
}

// Callback that applies another one to a service and, when asked, to its sub-services. It returns
// false in every case, so the outer walk goes on; a true from the inner callback stops only the
// walk over the sub-services.
bool TraiterServiceEtSousServices(void* aContexte) {
  const auto* c = static_cast<const TypeContexteServiceEtSousServices*>(aContexte);
  if (!c || !c->Rappel) return false;
  c->Rappel(c->Donnees);
  if (c->AvecSousServices && *c->AvecSousServices) {
    const TypePlagePeriode lPlage = FiltrePeriode;
    PourChaqueSousServiceDeService(c->Rappel, c->Donnees, false, &lPlage);
  }
  return false;
}

bool ServiceDeMatiereDansListe(const TypeLongSet& aMatieres, const TypeLongSet& aServices) {
  return DansListe(UniteMatiere, aMatieres, &PourChaqueServiceDeMatiere, aServices);
}

bool ServiceDeProfesseurDansListe(const TypeLongSet& aProfesseurs, const TypeLongSet& aServices) {
  return DansListe(UniteProfesseur, aProfesseurs, &PourChaqueServiceDeProfesseur, aServices);
}

bool ServiceDeClasseDansListe(const TypeLongSet& aClasses, const TypeLongSet& aServices) {
  // The lambda gives the three-argument walker the two-argument form DansListe expects, with the
  // services shared with groups included.
  return DansListe(
      UniteClasse, aClasses, [](TypeRappelTable r, void* d) { return PourChaqueServiceDeClasse(r, d, true); },
      aServices);
}

bool ServiceDeGroupeDansListe(const TypeLongSet& aGroupes, const TypeLongSet& aServices) {
  return DansListe(UniteGroupe, aGroupes, &PourChaqueServiceDeGroupeEtParts, aServices);
}

// Returns the sub-subject of aMatiere that has exactly the same label, and creates one when none
// is found. The result is 0 when the subject or either table is missing, or when the creation
// fails.
uint32_t SousMatiereHomonyme(uint32_t aMatiere) {
  if (aMatiere == 0 || !UniteMatiere.Existe() || !UniteSousMatiere.Existe()) return 0;
  UniteMatiere.EmpilerPosition();
  uint32_t r = 0;
  if (UniteMatiere.AllerA(aMatiere)) {
    struct T {
      std::string Nom;
      uint32_t Trouvee;
    } t{UniteMatiere.Texte(DispositionMatiere::Libelle, 30), 0};
    PourChaqueSousMatiereDeMatiere(
        [](void* d) {
          T* t = static_cast<T*>(d);
          if (UniteSousMatiere.Texte(DispositionSousMatiere::Libelle, 20) != t->Nom) return false;
          t->Trouvee = XiNumeroCourant(UniteSousMatiere.Handle());
          return true;
        },
        &t);
    r = t.Trouvee;
    if (r == 0 && CreerSousMatiere(aMatiere, t.Nom)) r = XiNumeroCourant(UniteSousMatiere.Handle());
  }
  UniteMatiere.DepilerPosition();
  return r;
}

// Makes a sub-service of aSousMatiere under aParent, or accepts an identical one that is already
// there. The table may end on another record than it started on, so callers that go on with the
// parent return to it themselves.
bool CreerSousService(uint32_t aParent, uint32_t aSousMatiere, uint16_t aValeur, bool aForcer, bool aDeplacer,
                      uint32_t aProfesseur) {
  if (!UniteService.Existe()) return false;
  if (LienEstHorsModeExclusif()) {
    // The request carries four 32-bit values: the idents of parent, sub-subject and teacher, then
    // the value. Record numbers are turned into idents before sending, and a parent without an
    // ident is refused.
    uint32_t d[4] = {0, 0, 0, aValeur};
    if (!IdentDeLienResolu(NumeroTable::Service, aParent, d[0]) ||
        !IdentDeLienResolu(NumeroTable::SousMatiere, aSousMatiere, d[1]) ||
        !IdentDeLienResolu(NumeroTable::Professeur, aProfesseur, d[2]) || d[0] == 0)
      return false;
    uint8_t lReponse[4] = {};
    EmpilerCommande(CM_CREER_SOUS_SERVICE);
    const bool r = LienRequete(CM_CREER_SOUS_SERVICE, 0, sizeof d, d, true, lReponse, sizeof lReponse) != 0;
    DepilerCommande();
    uint32_t lIdent;
    std::memcpy(&lIdent, lReponse, 4);
    // The four bytes of the reply are the ident of the sub-service, which the local table is then
    // placed on.
    if (r) TrouverService(lIdent);
    return r;
  }
  if (!UniteService.AllerA(aParent)) return false;
  // The sub-services of a class part belong to its group service, so the work moves there. If that
  // service cannot be found, nothing is created.
  if (ServiceEstPartDeClasse() && !AllerAServiceDeGroupe()) return false;
  if (!ServicePrincipal()) return false;
  const uint32_t lParent = UniteService.NumeroCourant();
  uint32_t c = 0;
  PourChaqueDevoirDeService(&Compter, &c);
  // A main service that already has assessments gets a sub-service only if the caller insists with
  // aForcer. The assessments then move only when aDeplacer is set too.
  if (c != 0 && !aForcer) return false;
  const int16_t lValeur = static_cast<int16_t>(aValeur);
  const uint32_t lSous = SousServiceDe(aSousMatiere, aProfesseur, &lValeur);
  if (lSous == 0) return false;
  if (c != 0 && aDeplacer) DeplacerDevoirsVersHomonyme(aProfesseur, &lValeur);
  UniteService.AllerA(lParent);
  return true;
}

// Makes two sub-services of the same sub-subject, which differ by their teacher. This needs a main
// service with a second teacher: otherwise SousServiceDe ignores the teacher, and the second call
// finds the first sub-service again.
bool CreerSousServicesDesProfesseurs(uint32_t aProfesseurA, uint32_t aProfesseurB) {
  const uint32_t lService = UniteService.NumeroCourant();
  if (lService == 0 || !ServicePrincipal() || NombreSousServices() != 0) return false;
  const uint32_t s = SousMatiereHomonyme(ChampService(DS::Matiere));
  const bool lForcer = !ServiceSansDevoirs();
  const bool r = CreerSousService(lService, s, 256, lForcer, false, aProfesseurA) &&
                 CreerSousService(lService, s, 256, false, false, aProfesseurB);
  UniteService.AllerA(lService);
  return r;
}

void InitialiserAffichageServices() { ParamServiceParDefaut = {1, 1, 1, 0, 1, 0, 1, 1, 0}; }

void LibelleCoefficientSecondaire(const TypeEntreeCoefficientService& aEntree, std::string& aTexte) {
  aTexte.clear();
  if (!aEntree.Secondaire || !aEntree.AvecCoefficient) return;
  aTexte = aEntree.NoteSecondaire ? "#" : NoteVersTexteSimple(aEntree.CoefficientSecondaire, false);
}

// The secondary text, followed by two spaces, is used for a first entry or one without its own
// coefficient. Otherwise the entry's own coefficient is shown. The text is empty when coefficients
// are not shown at all.
void LibelleCoefficient(const TypeEntreeCoefficientService& aEntree, std::string& aTexte) {
  aTexte.clear();
  if (!aEntree.AvecCoefficient) return;
  if (aEntree.Premier || !aEntree.CoefficientPropre) {
    LibelleCoefficientSecondaire(aEntree, aTexte);
    aTexte += "  ";
  } else {
    aTexte = aEntree.Note ? "#" : NoteVersTexteSimple(aEntree.Coefficient, false);
  }
  // Replaces the mark only when it is the whole text.
  if (aTexte == "#") aTexte = "x,xx";
}

// An empty selection or a missing table counts as valid. A selected service that no longer exists
// makes the selection invalid, and the loop ends at the first failure.
bool TousServicesSelectionnesValides() {
  const TypeLongSet& l = SelectionServices.Services;
  if (l.Nombre <= 0 || !UniteService.Existe()) return true;
  bool r = true;
  XiSauverPosition(UniteService.Handle());
  for (int32_t i = 0; i < l.Nombre && r; ++i) r = UniteService.AllerA(l.Elements[i]) && ControleServiceSelectionne();
  XiRestaurerPosition(UniteService.Handle());
  return r;
}

void ReinitialiserSelectionServices() {
  SelectionServices.DrapeauA = SelectionServices.DrapeauB = false;
  LongSetReinitialiser(SelectionServices.Services);
  LongSetReinitialiser(SelectionServices.Autres);
}

void LibererSelectionServices() {
  SelectionServices.DrapeauA = SelectionServices.DrapeauB = false;
  LongSetLiberer(SelectionServices.Services);
  LongSetLiberer(SelectionServices.Autres);
}
