/*
 * Keeps the links between levels and meta-subjects, each with an order within its level and a
 * displayed flag. Most routines work from the current level, meta-subject or service and look
 * relations up through the indexes declared here. Creation and deletion go through table commands,
 * whereas order and flag are written into the current record and stored directly. Since the order
 * is part of an index key, renumbering collects record numbers before it writes. Routines at the
 * end create missing links for group services and repair orders and flags over whole tables.
 */
#include "tables/references/RelationNiveauMetaMatiere.h"

#include <cstring>
#include <vector>

#include "link/NetXi.h"
#include "store/Comparai.h"
#include "store/Xi.h"
#include "tables/BaseModifiee.h"
#include "tables/LienServeur.h"
#include "tables/ParcoursLiens.h"
#include "tables/enseignement/Matieres.h"
#include "tables/enseignement/NumerosEnseignement.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Classes.h"
#include "tables/references/Matieres.h"
#include "tables/references/Niveaux.h"

namespace RelationNiveauMetaMatiere_detail {
namespace D = DispositionRelationNiveauMetaMatiere;
using G = GenreChampImage;

// The three sort keys at the end are numbered from 2 in the order listed, so reordering them means
// changing the index constants below.
TypeDescriptionTable Description() {
  return {"TableRelationNiveauMetaMatiere",
          NumeroTable::RelationNiveauMetaMatiere,
          0x19,
          D::Taille,
          20,
          {{G::Lien, D::Niveau, 4, 4, NumeroTable::Niveau},
           {G::Lien, D::MetaMatiere, 8, 4, NumeroTable::MetaMatiere},
           {G::Copie, D::Ordre, 12, 4},
           {G::Copie, D::Affiche, 16, 1}},
          {{false, {{D::MetaMatiere, 4, &ComparaisonCardinaux}, {D::Niveau, 4, &ComparaisonCardinaux}}},
           {false, {{D::Niveau, 4, &ComparaisonCardinaux}}},
           {false, {{D::Niveau, 4, &ComparaisonCardinaux}, {D::Ordre, 4, &ComparaisonEntiersLongs}}}}};
}

constexpr uint32_t IndexMetaNiveau = 2, IndexNiveau = 3, IndexNiveauOrdre = 4;

// Returns a list of record numbers rather than walking the index, so callers can move the position
// or modify records while going through it. Level 0 means no level and gives an empty list.
std::vector<uint32_t> RelationsDeNiveau(uint32_t aNiveau) {
  if (aNiveau == 0) return {};
  return UniteRelationNiveauMetaMatiere.NumerosAvecCle(IndexNiveau, {{D::Niveau, 4, aNiveau}});
}

// Writes the current record's buffer back to the store. It refuses when the table has no buffer or
// no record is current, so a setter called without a position returns false.
bool Stocker() {
  uint8_t* e = UniteRelationNiveauMetaMatiere.Enregistrement();
  if (!e || XiNumeroCourant(e) == 0) return false;
  XiModifier(e);
  return StatutXi == XI_AUCUN;
}
}  // namespace RelationNiveauMetaMatiere_detail

TUniteRelationNiveauMetaMatiere::TUniteRelationNiveauMetaMatiere()
    : TUniteTable(RelationNiveauMetaMatiere_detail::Description()) {}
TUniteRelationNiveauMetaMatiere UniteRelationNiveauMetaMatiere;

// The request is 8 bytes: the level, then the meta-subject, both converted from local record
// numbers to identifiers. Order and flag are not part of it.
std::vector<uint8_t> TUniteRelationNiveauMetaMatiere::RequeteCreation(const uint8_t* aEnregistrement) {
  namespace D = DispositionRelationNiveauMetaMatiere;
  std::vector<uint8_t> lRequete(8, 0);
  int32_t lNiveau = static_cast<int32_t>(LireChamp32(aEnregistrement + D::Niveau));
  int32_t lMeta = static_cast<int32_t>(LireChamp32(aEnregistrement + D::MetaMatiere));
  ConvertirLienEnIdentifiant(lNiveau, UniteNiveau.Handle());
  ConvertirLienEnIdentifiant(lMeta, UniteMetaMatiere.Handle());
  std::memcpy(lRequete.data(), &lNiveau, 4);
  std::memcpy(lRequete.data() + 4, &lMeta, 4);
  return lRequete;
}

void ViderEnregistrementRelationNiveauMetaMatiere(uint8_t* aEnregistrement) {
  std::memset(aEnregistrement, 0, DispositionRelationNiveauMetaMatiere::Taille);
  aEnregistrement[DispositionRelationNiveauMetaMatiere::Affiche] = 1;
}

// The table must already exist, or nothing is created. When LienEstHorsModeExclusif() is true, the
// existence checks are skipped and the order stays 0, the value that
// NumeroterRelationsNiveauMetaMatiereSansOrdre looks for.
bool CreerRelationNiveauMetaMatiere(uint32_t aNiveau, uint32_t aMetaMatiere) {
  namespace D = DispositionRelationNiveauMetaMatiere;
  using namespace RelationNiveauMetaMatiere_detail;
  if (!UniteRelationNiveauMetaMatiere.Existe()) return false;
  std::vector<uint8_t> lNouveau(D::Taille);
  ViderEnregistrementRelationNiveauMetaMatiere(lNouveau.data());
  EcrireChamp32(lNouveau.data() + D::Niveau, aNiveau);
  EcrireChamp32(lNouveau.data() + D::MetaMatiere, aMetaMatiere);
  if (!LienEstHorsModeExclusif()) {
    // Both ends must exist here; the new relation comes last in its level.
    UniteNiveau.EmpilerPosition();
    UniteMetaMatiere.EmpilerPosition();
    // AllerA moves both tables, hence the saved positions around it. The result is kept in a
    // variable so that both are restored before the early return.
    const bool lExistent = UniteNiveau.AllerA(aNiveau) && UniteMetaMatiere.AllerA(aMetaMatiere);
    UniteMetaMatiere.DepilerPosition();
    UniteNiveau.DepilerPosition();
    if (!lExistent) return false;
    EcrireChamp32(lNouveau.data() + D::Ordre, NombreRelationNiveauMetaMatiereDeNiveau(aNiveau));
  }
  return UniteRelationNiveauMetaMatiere.Creer(CM_CREER_RELATION_NIVEAU_METAMATIERE, lNouveau.data());
}

void SupprimerRelationNiveauMetaMatiere() {
  UniteRelationNiveauMetaMatiere.Supprimer(CM_SUPPRIMER_RELATION_NIVEAU_METAMATIERE);
}

uint32_t NombreRelationNiveauMetaMatiereDeNiveau(uint32_t aNiveau) {
  return static_cast<uint32_t>(RelationNiveauMetaMatiere_detail::RelationsDeNiveau(aNiveau).size());
}

bool ExisteRelationNiveauMetaMatiereDeNiveau() {
  using namespace RelationNiveauMetaMatiere_detail;
  return !RelationsDeNiveau(UniteNiveau.NumeroCourant()).empty();
}

// Stops at the first displayed relation. The break still passes through the restore, so the
// caller's current relation is unchanged.
bool ExisteRelationNiveauMetaMatiereAfficheeDeNiveau() {
  using namespace RelationNiveauMetaMatiere_detail;
  TUniteTable& u = UniteRelationNiveauMetaMatiere;
  bool lAffichee = false;
  u.EmpilerPosition();
  for (uint32_t n : RelationsDeNiveau(UniteNiveau.NumeroCourant()))
    if (u.AllerA(n) && u.Octet(D::Affiche) != 0) {
      lAffichee = true;
      break;
    }
  u.DepilerPosition();
  return lAffichee;
}

void AfficherRelationsNiveauMetaMatiereDeNiveau() {
  using namespace RelationNiveauMetaMatiere_detail;
  TUniteTable& u = UniteRelationNiveauMetaMatiere;
  u.EmpilerPosition();
  for (uint32_t n : RelationsDeNiveau(UniteNiveau.NumeroCourant()))
    if (u.AllerA(n)) ModifierAfficheRelationNiveauMetaMatiere(1);
  u.DepilerPosition();
}

// Changes the current relation only. The order is a key of index 4, so storing it can move the
// record there, and a caller must not be stepping along that index meanwhile.
bool ModifierOrdreRelationNiveauMetaMatiere(int32_t aOrdre) {
  uint8_t* e = UniteRelationNiveauMetaMatiere.Enregistrement();
  if (!e) return false;
  std::memcpy(e + DispositionRelationNiveauMetaMatiere::Ordre, &aOrdre, 4);
  return RelationNiveauMetaMatiere_detail::Stocker();
}

bool ModifierAfficheRelationNiveauMetaMatiere(uint8_t aAffiche) {
  uint8_t* e = UniteRelationNiveauMetaMatiere.Enregistrement();
  if (!e) return false;
  e[DispositionRelationNiveauMetaMatiere::Affiche] = aAffiche;
  return RelationNiveauMetaMatiere_detail::Stocker();
}

// Looks for the relation matching the current service's class level and meta-subject. A service
// without a class, such as a group service, answers false. The position is not saved: on true, the
// relation found is current.
bool ExisteRelationNiveauMetaMatiereDeService() {
  using namespace RelationNiveauMetaMatiere_detail;
  uint8_t* e = UniteRelationNiveauMetaMatiere.Enregistrement();
  if (!e || !UniteService.Existe()) return false;
  const uint32_t lClasse = UniteService.Valeur32(DispositionService::Classe);
  if (lClasse == 0) return false;
  // A sub-service is on a sub-subject: its meta-subject is its subject's.
  const uint32_t lNiveau = UniteClasse.Valeur32De(lClasse, DispositionClasse::Niveau);
  const uint32_t lMeta = MetaMatiereDuService();
  // The buffer is reused as the search key, so the values of the relation that was current are
  // overwritten.
  std::memset(e, 0, D::Taille);
  EcrireChamp32(e + D::Niveau, lNiveau);
  EcrireChamp32(e + D::MetaMatiere, lMeta);
  XiChercher(e, IndexMetaNiveau);
  return StatutXi == XI_TROUVE;
}

bool PourChaqueRelationNiveauMetaMatiere(TypeRappelTable aRappel, void* aDonnees) {
  return UniteRelationNiveauMetaMatiere.PourChaque(0, aRappel, aDonnees);
}

// The relations come from index 3, whose key is the level alone, so callers must not count on
// receiving them by their order value.
bool PourChaqueRelationNiveauMetaMatiereDeNiveau(TypeRappelTable aRappel, void* aDonnees) {
  using namespace RelationNiveauMetaMatiere_detail;
  return ParcourirLiens(UniteRelationNiveauMetaMatiere, RelationsDeNiveau(UniteNiveau.NumeroCourant()), D::MetaMatiere,
                        UniteMetaMatiere, aRappel, aDonnees);
}

bool PourChaqueRelationNiveauMetaMatiereDeMetaMatiere(TypeRappelTable aRappel, void* aDonnees) {
  using namespace RelationNiveauMetaMatiere_detail;
  const uint32_t lMeta = UniteMetaMatiere.NumeroCourant();
  if (lMeta == 0) return false;
  // Index 2 starts with the meta-subject, so giving that part alone selects its relations with
  // every level.
  return ParcourirLiens(UniteRelationNiveauMetaMatiere,
                        UniteRelationNiveauMetaMatiere.NumerosAvecCle(IndexMetaNiveau, {{D::MetaMatiere, 4, lMeta}}),
                        D::Niveau, UniteNiveau, aRappel, aDonnees);
}

namespace RelationNiveauMetaMatiere_detail {
// Called for each group service. It returns false on every path, since true would end the walk
// before the remaining services were handled.
bool CreerPourService(void*) {
  if (UniteService.Valeur32(DispositionService::Matiere) == 0) return false;
  // A group service has no class: its level is the one of its pupils' classes.
  const uint32_t lMeta = MetaMatiereDuService(), lNiveau = NiveauDuService();
  if (lNiveau == 0 || lMeta == 0) return false;
  // Looking up the full pair first prevents duplicates: when two services share a level and a
  // meta-subject, the second finds the relation created for the first.
  if (UniteRelationNiveauMetaMatiere
          .NumerosAvecCle(IndexMetaNiveau, {{D::MetaMatiere, 4, lMeta}, {D::Niveau, 4, lNiveau}})
          .empty())
    CreerRelationNiveauMetaMatiere(lNiveau, lMeta);
  return false;
}
}  // namespace RelationNiveauMetaMatiere_detail

void CreerRelationsNiveauMetaMatiereDesServicesDeGroupe() {
  PourChaqueServiceDeGroupe(&RelationNiveauMetaMatiere_detail::CreerPourService, nullptr);
}

// The position in the list becomes the order, starting at 1: records 7, 3, 9 get orders 1, 2, 3. A
// record that cannot be reached is skipped but still uses its number, so without record 3, record
// 9 keeps order 3. With aAffiche false the flags are left alone.
void NumeroterRelationsNiveauMetaMatiere(const TypeLongSet& aListe, bool aAffiche) {
  TUniteTable& u = UniteRelationNiveauMetaMatiere;
  if (!u.Existe()) return;
  u.EmpilerPosition();
  for (int32_t i = 0; i < aListe.Nombre; ++i) {
    if (!u.AllerA(aListe.Elements[i])) continue;
    ModifierOrdreRelationNiveauMetaMatiere(i + 1);
    if (aAffiche) ModifierAfficheRelationNiveauMetaMatiere(1);
  }
  u.DepilerPosition();
}

// Closes gaps and separates ties while keeping the existing sequence: orders 2, 2, 7 in a level
// become 1, 2, 3. It also turns on the displayed flag of each relation it renumbers.
void RenumeroterRelationsNiveauMetaMatiere() {
  using namespace RelationNiveauMetaMatiere_detail;
  TUniteTable& u = UniteRelationNiveauMetaMatiere;
  void* h = u.Handle();
  if (!h) return;
  // Record numbers per level in index-4 order, collected before any write moves the index.
  std::vector<std::vector<uint32_t>> lNiveaux;
  u.EmpilerPosition();
  uint32_t lNiveau = 0;
  for (bool ok = XiPremier(h, IndexNiveauOrdre); ok && StatutXi > 0; ok = XiSuivant(h, IndexNiveauOrdre)) {
    const uint32_t n = u.Valeur32(D::Niveau);
    // Index 4 sorts by level first, so a change of level starts a new group: levels 5, 5, 8 give
    // groups of two and one. The empty() test opens the first group even if its level equals the
    // initial 0.
    if (lNiveaux.empty() || n != lNiveau) lNiveaux.emplace_back();
    lNiveau = n;
    lNiveaux.back().push_back(XiNumeroCourant(h));
  }
  u.DepilerPosition();
  for (const auto& lRelations : lNiveaux) {
    TypeLongSet lListe{};
    for (uint32_t n : lRelations) LongSetAjouterEnFin(n, lListe);
    NumeroterRelationsNiveauMetaMatiere(lListe, true);
    LongSetLiberer(lListe);
  }
  MarquerBaseModifiee();
}

// Gives each relation whose order is 0 the place after the last numbered one of its level, leaving
// existing orders as they are. With orders 0, 0, 1, 4 the two unnumbered relations get 5 and 6.
void NumeroterRelationsNiveauMetaMatiereSansOrdre() {
  using namespace RelationNiveauMetaMatiere_detail;
  TUniteTable& u = UniteRelationNiveauMetaMatiere;
  void* h = u.Handle();
  if (!h) return;
  std::vector<uint32_t> lSansOrdre;
  u.EmpilerPosition();
  for (bool ok = XiPremier(h, 0); ok && StatutXi > 0; ok = XiSuivant(h, 0))
    if (u.Valeur32(D::Ordre) == 0) lSansOrdre.push_back(XiNumeroCourant(h));
  for (uint32_t n : lSansOrdre) {
    if (!u.AllerA(n)) continue;
    const uint32_t lNiveau = u.Valeur32(D::Niveau);
    int32_t lDernier = 1;
    // In (level, order) order, so the last order met is the level's highest.
    for (uint32_t m : u.NumerosAvecCle(IndexNiveauOrdre, {{D::Niveau, 4, lNiveau}})) {
      if (!u.AllerA(m)) continue;
      const int32_t lOrdre = static_cast<int32_t>(u.Valeur32(D::Ordre));
      // Zeros are ignored, so other unnumbered relations do not reset the highest order found.
      if (lOrdre != 0) lDernier = lOrdre;
    }
    // The inner loop moved the current record, so the relation to number must be made current
    // again before the write.
    if (u.AllerA(n)) ModifierOrdreRelationNiveauMetaMatiere(lDernier + 1);
  }
  u.DepilerPosition();
}

namespace RelationNiveauMetaMatiere_detail {
// Turns on all relations of the current level only when it has some and none is displayed. One
// displayed relation is enough to leave the level's flags untouched, and levels with an empty code
// are passed over.
bool AfficherSiAucune(void*) {
  if (UniteNiveau.Texte(DispositionNiveau::Code, 10).empty()) return false;
  if (ExisteRelationNiveauMetaMatiereDeNiveau() && !ExisteRelationNiveauMetaMatiereAfficheeDeNiveau())
    AfficherRelationsNiveauMetaMatiereDeNiveau();
  return false;
}
}  // namespace RelationNiveauMetaMatiere_detail

void AfficherRelationsNiveauMetaMatiereDesNiveaux() {
  // The walk makes each level current in turn, which the helpers depend on because they take the
  // level from UniteNiveau instead of an argument.
  UniteNiveau.PourChaque(0, &RelationNiveauMetaMatiere_detail::AfficherSiAucune, nullptr);
}
