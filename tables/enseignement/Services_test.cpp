// Services: section and order records, the kinds' links, creation and
// deletion cascades over group services, class parts and sub-services, the
// walkers and the bounded climb of the parent chain.
#include "tables/enseignement/Services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/enseignement/Appreciations.h"
#include "tables/enseignement/Cours.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/EssaiDevoirs.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/Matieres.h"
#include "tables/enseignement/RelationsDevoirs.h"
#include "tables/enseignement/RelationsPeriodes.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Professeurs.h"
#include "tables/references/Matieres.h"
#include "tables/references/Niveaux.h"
#include "tables/references/RelationNiveauMetaMatiere.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"
#include "tables/viescolaire/EssaiVieScolaire.h"

namespace Services_test_detail {
namespace S = DispositionService;

// Shared ground for the tests that need no pupils. The table units are globals with one current
// record each, so a call such as SupprimerService works on whatever record the last lookup,
// insertion or walk left current. A test must therefore position the unit before it calls, and
// must not count on the position after a walk.
class TableServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (TUniteTable* u :
         std::initializer_list<TUniteTable*>{&UniteService, &UniteCours, &UniteProfesseur, &UniteClasse, &UniteGroupe,
                                             &UniteMatiere, &UniteSousMatiere})
      u->CreerTable();
    // The ident counters outlive a test. Reset here, they make CreerService number services from 1
    // again, and several tests below use those idents as literals.
    CompteursArticles[static_cast<size_t>(SlotBaseCourant())].fill(0);
    // InsererEnregistrement takes the ident (70) and returns the record number, which is a
    // different value. Links to teachers, classes, groups and subjects hold record numbers in
    // memory; the 68-byte records hold idents.
    Prof = InsererEnregistrement(UniteProfesseur, 70, {});
    Prof2 = InsererEnregistrement(UniteProfesseur, 71, {});
    Classe1 = InsererEnregistrement(UniteClasse, 80, {});
    Classe2 = InsererEnregistrement(UniteClasse, 81, {});
    Groupe = InsererEnregistrement(UniteGroupe, 90, {});
    Matiere = InsererEnregistrement(UniteMatiere, 100, {});
    // As first record of its own table, this sub-subject has the same record number as Matiere. A
    // sub-service's subject field can thus be mistaken for a main subject, which one of the
    // deletion tests relies on.
    SousMatiere = InsererEnregistrement(UniteSousMatiere, 200, {});
  }
  void TearDown() override {
    // Goes through UnitesTables() rather than the list of SetUp, because some tests create further
    // tables. One test frees them itself beforehand, so freeing an already freed table has to
    // work.
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
  }
  // Builds the in-memory record of a service taught by Prof. aMatiere is a record number in the
  // subject table when aPrincipal is 1, in the sub-subject table when it is 0. aClasse and aGroupe
  // are record numbers too, with 0 for none, but aPere is the ident of the parent. With a group
  // and no class the record is a group service; with both it is one class's part of that service.
  std::vector<uint8_t> Service(uint8_t aPrincipal, uint32_t aMatiere, uint32_t aClasse, uint32_t aGroupe,
                               uint32_t aPere = 0) {
    std::vector<uint8_t> e(S::Taille, 0);
    e[S::Principal] = aPrincipal;
    EcrireU32(e, S::Matiere, aMatiere);
    EcrireU32(e, S::Professeur, Prof);
    EcrireU32(e, S::Classe, aClasse);
    EcrireU32(e, S::Groupe, aGroupe);
    EcrireU32(e, S::Pere, aPere);
    return e;
  }
  // Idents of the services, in ident order, as (ident, parent, class ident).
  std::vector<std::vector<uint32_t>> Contenu() {
    std::vector<std::vector<uint32_t>> r;
    PourChaqueService(
        [](void* d) {
          static_cast<std::vector<std::vector<uint32_t>>*>(d)->push_back(
              {UniteService.Ident(), UniteService.Valeur32(S::Pere), UniteService.Valeur32(S::Classe)});
          // Returning false lets the walk go on to the next service.
          return false;
        },
        &r);
    // The walk follows an index whose order is not that of the idents, so the rows are sorted
    // before they are compared with literal lists.
    std::sort(r.begin(), r.end());
    return r;
  }
  // Stands in for the server link and starts disconnected, so orders act on the local tables. Once
  // Connecte is true, orders are captured in Requetes and the local tables stay as they are.
  TCaptureLien lien{false};
  uint32_t Prof = 0, Prof2 = 0, Classe1 = 0, Classe2 = 0, Groupe = 0, Matiere = 0, SousMatiere = 0;
};
}  // namespace Services_test_detail

using namespace Services_test_detail;

// Pins the 68-byte layout byte by byte. The section record and the order record differ at offsets
// 18 and 19, and a sub-service's subject is looked up in another table than a main service's.
TEST_F(TableServiceTest, SectionRecordAgainstOrderRecord) {
  std::vector<uint8_t> e = Service(1, Matiere, Classe1, Groupe, 55);
  for (int i = 0; i < 12; ++i) e[S::Options + i] = static_cast<uint8_t>(0xA0 + i);
  e[S::MarqueSuppression] = 0;
  e[S::OctetLocal] = 0x55;
  e[S::DerniereOption] = 0x66;
  EcrireU32(e, S::Rattachement, 56);
  EcrireU32(e, S::SurMatiere, 3);  // no super-subject table here: 0
  EcrireU32(e, S::ValeurA, 0x01020304);
  EcrireU32(e, S::ValeurB, 0x05060708);
  EcrireU32(e, S::VolumeHoraire, 36);
  EcrireU32(e, S::SecondProfesseur, Prof2);
  ASSERT_NE(InsererEnregistrement(UniteService, 12, e), 0u);
  // Offsets that are not set below, such as 28 for the super-subject, are expected to be 0.
  TImageEssai lSection(68);
  lSection.U32(0, 12).U8(4, 1).U8(5, 0);
  for (int i = 0; i < 12; ++i) lSection.U8(6 + i, static_cast<uint8_t>(0xA0 + i));
  // Offsets 32 to 47 carry the idents 100, 70, 80 and 90, not the record numbers held in memory.
  // Parent 55 and attachment 56 are idents already and pass through unchanged, although no such
  // services exist.
  lSection.U8(18, 0x55).U8(19, 0x66).U32(20, 55).U32(24, 56).U32(32, 100).U32(36, 70).U32(40, 80).U32(44, 90);
  lSection.U32(52, 0x01020304).U32(56, 0x05060708).U32(60, 36).U32(64, 71);
  EXPECT_EQ(SectionTable(UniteService), std::string(lSection.Octets.begin(), lSection.Octets.end()));
  std::vector<uint8_t> lOrdre(68);
  VersEnregistrementFichierService(UniteService.Enregistrement(), lOrdre.data(), 0, 1);
  TImageEssai lAttendu = lSection;
  // An order does not carry the local byte 0x55: the last option 0x66 takes its place at 18, and
  // 19 is 0.
  lAttendu.U8(18, 0x66).U8(19, 0);
  EXPECT_EQ(lOrdre, lAttendu.Octets);

  // A sub-service's subject field links the sub-subject table.
  std::vector<uint8_t> s = Service(0, SousMatiere, 0, 0, 12);
  ASSERT_NE(InsererEnregistrement(UniteService, 13, s), 0u);
  std::vector<uint8_t> lImage(68);
  // Converts the current record, which is service 13 because the insertion has just left it there.
  VersEnregistrementSectionService(UniteService.Enregistrement(), lImage.data());
  EXPECT_EQ(lImage[32], 200);
  std::vector<uint8_t> lRelu(S::Taille);
  // Reading back turns ident 200 into a record number again. The main flag at offset 4 is 0, so
  // the lookup has to go to the sub-subject table; the subject table has no ident 200.
  UniteService.DepuisEnregistrementFichier(lImage.data(), lRelu.data());
  EXPECT_EQ(lRelu[S::Matiere], SousMatiere);
}

// The section follows the index order, not the order of insertion or of idents: service 4,
// unattached, comes before service 3, which is attached to 9. A list of positions counts from 1 in
// that same order.
TEST_F(TableServiceTest, SectionInIndexTwoOrderAndListedPositions) {
  std::vector<uint8_t> a = Service(1, Matiere, Classe1, 0), b = a;
  EcrireU32(a, S::Rattachement, 9);
  ASSERT_NE(InsererEnregistrement(UniteService, 3, a), 0u);  // attached: after the other
  ASSERT_NE(InsererEnregistrement(UniteService, 4, b), 0u);
  const std::string s = SectionTable(UniteService);
  ASSERT_EQ(s.size(), 136u);
  EXPECT_EQ(s[0], 4);
  EXPECT_EQ(s[68], 3);
  TypeLongSet l;
  // Position 2 is service 3, the second in index order, although it was inserted first.
  LongSetAjouter(2, l);
  LongSetAjouter(7, l);  // no such position: a zeroed record keeps the size
  const std::string t = SectionTable(UniteService, &l);
  LongSetLiberer(l);
  ASSERT_EQ(t.size(), 136u);
  EXPECT_EQ(t[0], 3);
  EXPECT_EQ(t.substr(68), std::string(68, '\0'));
}

// Follows one group service through creation: group service 1, class parts 2 and 3, sub-service 4
// and its copies 5 and 6. The parent field of a copy names the group's sub-service 4, not the
// class part it belongs with.
TEST_F(TableServiceTest, CreationCascades) {
  // A main service is its own parent.
  ASSERT_TRUE(CreerService(Service(1, Matiere, 0, Groupe).data()));
  const uint32_t lGroupe = UniteService.Ident();
  EXPECT_EQ(UniteService.Valeur32(S::Pere), lGroupe);
  // Class parts keep the group service as parent.
  ASSERT_TRUE(CreerService(Service(1, Matiere, Classe1, Groupe, lGroupe).data()));
  ASSERT_TRUE(CreerService(Service(1, Matiere, Classe2, Groupe, lGroupe).data()));
  // A sub-service of the group service is copied once per class part, with its class.
  std::vector<uint8_t> s = Service(0, SousMatiere, 0, Groupe, lGroupe);
  EcrireU32(s, S::VolumeHoraire, 12);
  ASSERT_TRUE(CreerService(s.data()));
  // CreerService leaves the service that was asked for current, not the last copy made by the
  // cascade, so this reads 4 and not 6.
  const uint32_t lSous = UniteService.Ident();
  // The 12 hours passed in are not kept: the created sub-service has an hour volume of 0.
  EXPECT_EQ(UniteService.Valeur32(S::VolumeHoraire), 0u);
  EXPECT_EQ(Contenu(),
            (std::vector<std::vector<uint32_t>>{
                {1, 1, 0}, {2, 1, Classe1}, {3, 1, Classe2}, {4, 1, 0}, {5, lSous, Classe1}, {6, lSous, Classe2}}));
  // Walkers: the attached class parts (never the service itself), the sub-services.
  ASSERT_TRUE(TrouverService(lGroupe));
  TypeLongSet l;
  PourChaqueServiceRattache(&AjouterServiceAListe, &l);
  EXPECT_EQ(l.Nombre, 2);
  // The copies 5 and 6 are not counted from the group service, although they descend from the same
  // sub-service; here the count is sub-service 4 alone.
  EXPECT_EQ(NombreSousServices(), 1u);
  ASSERT_TRUE(TrouverService(2));
  EXPECT_EQ(NombreSousServices(), 1u);  // its copy of the group's sub-service
  EXPECT_TRUE(AllerAServiceDeGroupe());
  EXPECT_EQ(UniteService.Ident(), lGroupe);
  ASSERT_TRUE(TrouverService(6));
  // Service 6 has sub-service 4 as parent, so following the parent field would not lead to the
  // part. The move finds part 3, which has the same class.
  EXPECT_TRUE(AllerAServiceDeClasse());
  EXPECT_EQ(UniteService.Ident(), 3u);
  LongSetLiberer(l);
}

// The idents run 1 for the group service, 2 for its class part, 3 for the sub-service, 4 for the
// part's copy of it, and 5 for an unrelated class service. Deleting 1 must take 1 to 4 and the
// group's course, and leave 5 with its own.
TEST_F(TableServiceTest, DeletingAGroupServiceTakesItsPartsSubServicesAndCourses) {
  ASSERT_TRUE(CreerService(Service(1, Matiere, 0, Groupe).data()));
  ASSERT_TRUE(CreerService(Service(1, Matiere, Classe1, Groupe, 1).data()));
  ASSERT_TRUE(CreerService(Service(0, SousMatiere, 0, Groupe, 1).data()));
  ASSERT_TRUE(CreerService(Service(1, Matiere, Classe2, 0).data()));  // another service
  // A course has no link to a service. It belongs to one through the same subject, teacher, and
  // class or group, so these fields decide which courses a deletion takes.
  auto lCours = [&](uint32_t aIdent, uint32_t aClasse, uint32_t aGroupe) {
    std::vector<uint8_t> c(DispositionCours::Taille, 0);
    EcrireU32(c, DispositionCours::Matiere, Matiere);
    EcrireU32(c, DispositionCours::Professeur, Prof);
    EcrireU32(c, DispositionCours::Classe, aClasse);
    EcrireU32(c, DispositionCours::Groupe, aGroupe);
    InsererEnregistrement(UniteCours, aIdent, c);
  };
  lCours(1, 0, Groupe);
  // Same subject and teacher as the group's course; the class and group fields are what keeps it
  // out of the first deletion.
  lCours(2, Classe2, 0);
  ASSERT_EQ(UniteService.Nombre(), 5u);  // with the part's copy of the sub-service
  ASSERT_TRUE(TrouverService(1));
  EXPECT_TRUE(SupprimerService());
  EXPECT_EQ(Contenu(), (std::vector<std::vector<uint32_t>>{{5, 5, Classe2}}));
  EXPECT_EQ(UniteCours.Nombre(), 1u);
  EXPECT_TRUE(UniteCours.Trouver(2));
  // Without the courses.
  ASSERT_TRUE(TrouverService(5));
  // Course 2 matches service 5 on subject, teacher and class, so the default call would delete it.
  // Passing false removes the service and leaves the course.
  SupprimerService(false);
  EXPECT_EQ(UniteService.Nombre(), 0u);
  EXPECT_EQ(UniteCours.Nombre(), 1u);
}

// The sub-service's subject field holds record number 1, which is the sub-subject but would be
// maths if read in the subject table. A deletion that compared the field directly with the courses
// would delete the maths course.
TEST_F(TableServiceTest, ASubServiceDeletesTheCoursesOfItsMainSubjectOnly) {
  // Physics has a sub-subject whose record number is that of maths.
  const uint32_t lPhysique = InsererEnregistrement(UniteMatiere, 101, {});
  ASSERT_TRUE(UniteSousMatiere.AllerA(SousMatiere));
  // The record is edited in place in the unit's buffer, and XiModifier then writes it to the
  // table. The unit has to be on that record for both steps.
  std::memcpy(UniteSousMatiere.Enregistrement() + DispositionSousMatiere::Matiere, &lPhysique, 4);
  ASSERT_TRUE(XiModifier(UniteSousMatiere.Handle()));
  // Guards the premise: without equal record numbers the test would no longer tell the two tables
  // apart.
  ASSERT_EQ(SousMatiere, Matiere);
  ASSERT_TRUE(CreerService(Service(1, lPhysique, Classe1, 0).data()));
  const uint32_t lService = UniteService.Ident();
  ASSERT_TRUE(CreerService(Service(0, SousMatiere, Classe1, 0, lService).data()));
  auto lCours = [&](uint32_t aIdent, uint32_t aMatiere) {
    std::vector<uint8_t> c(DispositionCours::Taille, 0);
    EcrireU32(c, DispositionCours::Matiere, aMatiere);
    EcrireU32(c, DispositionCours::Professeur, Prof);
    EcrireU32(c, DispositionCours::Classe, Classe1);
    InsererEnregistrement(UniteCours, aIdent, c);
  };
  lCours(1, Matiere);
  lCours(2, lPhysique);
  ASSERT_TRUE(TrouverService(lService));
  // The cascade also deletes the sub-service, and that is the step at which the maths course could
  // be lost.
  SupprimerService();
  EXPECT_EQ(UniteService.Nombre(), 0u);
  EXPECT_TRUE(UniteCours.Trouver(1)) << "the maths course";
  EXPECT_FALSE(UniteCours.Trouver(2)) << "the physics course";
}

// A course is planned on the main subject, and the main service goes on when one of its
// sub-services is deleted. Removing the sub-service alone must therefore not reach the course,
// even though its sub-subject leads to the same subject, teacher and class.
TEST_F(TableServiceTest, ASubServiceDeletedAloneLeavesItsMainServicesCourses) {
  ASSERT_TRUE(CreerService(Service(1, Matiere, Classe1, 0).data()));
  const uint32_t lPrincipal = UniteService.Ident();
  ASSERT_TRUE(CreerService(Service(0, SousMatiere, Classe1, 0, lPrincipal).data()));
  const uint32_t lSous = UniteService.Ident();
  std::vector<uint8_t> c(DispositionCours::Taille, 0);
  EcrireU32(c, DispositionCours::Matiere, Matiere);
  EcrireU32(c, DispositionCours::Professeur, Prof);
  EcrireU32(c, DispositionCours::Classe, Classe1);
  InsererEnregistrement(UniteCours, 1, c);
  ASSERT_TRUE(UniteSousMatiere.AllerA(SousMatiere));
  // Ties the sub-subject to the subject of the course. Without this link the sub-service would
  // lead to no subject, and the course could survive for that reason alone.
  std::memcpy(UniteSousMatiere.Enregistrement() + DispositionSousMatiere::Matiere, &Matiere, 4);
  ASSERT_TRUE(XiModifier(UniteSousMatiere.Handle()));
  ASSERT_TRUE(TrouverService(lSous));
  SupprimerService();
  EXPECT_FALSE(TrouverService(lSous));
  EXPECT_TRUE(TrouverService(lPrincipal));
  EXPECT_TRUE(UniteCours.Trouver(1)) << "the main service still teaches it";
}

// The course is the group's and carries no class. The group service and the other class part still
// need it when one part goes.
TEST_F(TableServiceTest, DeletingAClassPartKeepsTheGroupsCourses) {
  ASSERT_TRUE(CreerService(Service(1, Matiere, 0, Groupe).data()));
  const uint32_t lGroupe = UniteService.Ident();
  ASSERT_TRUE(CreerService(Service(1, Matiere, Classe1, Groupe, lGroupe).data()));
  const uint32_t lPart1 = UniteService.Ident();
  ASSERT_TRUE(CreerService(Service(1, Matiere, Classe2, Groupe, lGroupe).data()));
  std::vector<uint8_t> c(DispositionCours::Taille, 0);
  EcrireU32(c, DispositionCours::Matiere, Matiere);
  EcrireU32(c, DispositionCours::Professeur, Prof);
  EcrireU32(c, DispositionCours::Groupe, Groupe);
  InsererEnregistrement(UniteCours, 1, c);
  ASSERT_TRUE(TrouverService(lPart1));
  SupprimerService();
  // What remains is the group service and the part of Classe2; deleting a part does not climb to
  // its parent.
  EXPECT_EQ(UniteService.Nombre(), 2u);
  EXPECT_TRUE(UniteCours.Trouver(1));
}

// Links hold record numbers, so a remark can already point at the number a new service is about to
// take. Creation must leave such a remark alone and not treat it as a leftover to delete.
TEST_F(TableServiceTest, CreatingAServiceKeepsTheRemarksThatLinkItsRecord) {
  UniteAppreciation.CreerTable();
  // A remark left on the record number the next service takes.
  const uint32_t lNumero = UniteService.Nombre() + 1;
  std::vector<uint8_t> a(DispositionAppreciation::Taille, 0);
  EcrireU32(a, DispositionAppreciation::Service, lNumero);
  ASSERT_NE(InsererEnregistrement(UniteAppreciation, 1, a), 0u);
  ASSERT_TRUE(CreerService(Service(1, Matiere, Classe1, 0).data()));
  // Checks that the new service really took the number the remark points at; otherwise the count
  // below would prove nothing.
  ASSERT_EQ(XiNumeroCourant(UniteService.Handle()), lNumero);
  EXPECT_EQ(UniteAppreciation.Nombre(), 1u);
}

// Orders carry idents, so a record number that leads to no record cannot be translated. The call
// must then fail before anything is sent, and not send 0, which would mean no link.
TEST_F(TableServiceTest, ServerOrdersRefuseALinkThatDoesNotResolve) {
  lien.Connecte = true;
  // 99 is a class record number that does not exist; it is not an ident.
  EXPECT_FALSE(CreerService(Service(1, Matiere, 99, 0).data()));
  std::vector<uint8_t> s = Service(1, Matiere, Classe1, 0);
  EcrireU32(s, S::SecondProfesseur, 99);
  EXPECT_FALSE(CreerService(s.data()));
  EXPECT_FALSE(CreerSousService(99, SousMatiere, 256, false, false, Prof));
  EXPECT_FALSE(CreerSousService(1, 99, 256, false, false, Prof));
  EXPECT_FALSE(CreerSousService(1, SousMatiere, 256, false, false, 99));
  // Refusal happens on this side: the capture would hold a request if one had gone out and been
  // turned down.
  EXPECT_TRUE(lien.Requetes.empty());
}

// Tells an old dead link from a new one. A second teacher that the stored record already had and
// that has since been deleted goes out as 0, so the other changes can still be made; one that the
// caller sets now must exist.
TEST_F(TableServiceTest, AModifyWithADeletedSecondTeacherSendsItAsNoneUnlessItIsSetNow) {
  std::vector<uint8_t> s = Service(1, Matiere, Classe1, 0, 12);
  EcrireU32(s, S::SecondProfesseur, Prof2);
  ASSERT_NE(InsererEnregistrement(UniteService, 12, s), 0u);
  ASSERT_TRUE(UniteProfesseur.AllerA(Prof2));
  // The service still holds the record number of the deleted teacher: this call removes the
  // teacher record without going through the service.
  ASSERT_TRUE(XiSupprimer(UniteProfesseur.Handle()));
  lien.Connecte = true;
  ASSERT_TRUE(TrouverService(12));
  // A copy is edited, not the unit's buffer, because the modify has to compare the new values with
  // the stored ones to see which links changed.
  std::vector<uint8_t> e(UniteService.Enregistrement(), UniteService.Enregistrement() + S::Taille);
  EcrireU32(e, S::ValeurA, 300);
  EXPECT_TRUE(ModifierService(e.data()));
  ASSERT_EQ(lien.Requetes.size(), 1u);
  EXPECT_EQ(lien.Requetes[0].Valeur, 12u);
  const std::vector<uint8_t>& d = lien.Requetes[0].Donnees;
  ASSERT_EQ(d.size(), 68u);
  // Offset 52 holds the changed value 300, offset 64 the second teacher and offset 36 the first
  // teacher, whose ident 70 is still sent.
  EXPECT_EQ(std::vector<uint8_t>(d.begin() + 52, d.begin() + 56), TImageEssai(4).U32(0, 300).Octets);
  EXPECT_EQ(std::vector<uint8_t>(d.begin() + 64, d.end()), TImageEssai(4).Octets) << "the teacher that has gone";
  EXPECT_EQ(std::vector<uint8_t>(d.begin() + 36, d.begin() + 40), TImageEssai(4).U32(0, 70).Octets);
  // A teacher given now must load.
  EcrireU32(e, S::SecondProfesseur, 99);
  EXPECT_FALSE(ModifierService(e.data()));
  EXPECT_EQ(lien.Requetes.size(), 1u);
}

// The counterpart of the second teacher's case: here 0 is not harmless. A class part without its
// class would be a group service, and without its group a class service, so a modify must be
// refused when the linked record has gone, even if the change concerns another field.
TEST_F(TableServiceTest, ALinkWhoseZeroWouldMakeAnotherKindOfRecordIsRefusedOnceItsRecordHasGone) {
  namespace C = DispositionCours;
  namespace A = DispositionAppreciation;
  UniteEleve.CreerTable();
  UniteAppreciation.CreerTable();
  // One row gives the unit to modify, its link field, the unit that link leads to, and a field to
  // change so that the link itself stays as stored.
  struct TCas {
    const char* Nom;
    TUniteTable* Unite;
    uint16_t Lien;
    TUniteTable* Cible;
    uint16_t Autre;  // an unrelated field the modify changes
  };
  const TCas lCas[] = {
      {"class part's class", &UniteService, S::Classe, &UniteClasse, S::ValeurA},
      {"class part's group", &UniteService, S::Groupe, &UniteGroupe, S::ValeurA},
      {"class course's class", &UniteCours, C::Classe, &UniteClasse, C::Numero},
      {"group course's group", &UniteCours, C::Groupe, &UniteGroupe, C::Numero},
      {"pupil remark's pupil", &UniteAppreciation, A::Eleve, &UniteEleve, A::Genre},
      {"service remark's service", &UniteAppreciation, A::Service, &UniteService, A::Genre},
  };
  // The tables are not emptied between rows, so each row takes two fresh idents: 900 and 901 for
  // the first, 902 and 903 for the second.
  uint32_t lIdent = 900;
  for (const TCas& c : lCas) {
    // Each row sets up its records disconnected and with an empty capture, so the check at its end
    // sees that row's requests alone.
    lien.Connecte = false;
    lien.Requetes.clear();
    const uint32_t lIdentLie = lIdent++, lIdentRecord = lIdent++;
    const uint32_t lLie = InsererEnregistrement(*c.Cible, lIdentLie, {});
    // A class part of a group service, or a record of that one link.
    std::vector<uint8_t> e = c.Unite == &UniteService ? Service(1, Matiere, Classe1, Groupe, 3)
                                                      : std::vector<uint8_t>(c.Unite->Description().TailleMemoire, 0);
    EcrireU32(e, c.Lien, lLie);
    ASSERT_NE(InsererEnregistrement(*c.Unite, lIdentRecord, e), 0u) << c.Nom;
    ASSERT_TRUE(c.Cible->Trouver(lIdentLie));
    ASSERT_TRUE(XiSupprimer(c.Cible->Handle()));
    // The modify works on the current record, so the unit is placed again after the deletion; in
    // the last row the deleted record is itself a service.
    ASSERT_TRUE(c.Unite->Trouver(lIdentRecord));
    std::vector<uint8_t> n(c.Unite->Enregistrement(), c.Unite->Enregistrement() + c.Unite->Description().TailleMemoire);
    EcrireU32(n, c.Autre, 5);
    lien.Connecte = true;
    // The table's module goes into bits 16 and up of the modify code. For services this gives
    // 0x80310200, the code checked in the tests of the server road.
    const CodeTraitement lCode = 0x80000200u | (uint32_t{c.Unite->Description().Module} << 16);
    EXPECT_FALSE(c.Unite->Modifier(lCode, n.data())) << c.Nom;
    EXPECT_TRUE(lien.Requetes.empty()) << c.Nom;
  }
}

// Moving a class part is a modify, and moving it to class 0 is a delete. The caller must learn of
// a refusal from the result, and a refused modify must not be followed by a delete.
TEST_F(TableServiceTest, AClassPartWhoseMoveIsRefusedIsKept) {
  ASSERT_NE(InsererEnregistrement(UniteService, 3, Service(1, Matiere, 0, Groupe, 3)), 0u);
  const uint32_t lPart = InsererEnregistrement(UniteService, 4, Service(1, Matiere, Classe1, Groupe, 3));
  lien.Connecte = true;
  // The captured link records a request and then refuses it when its code is in this list, so
  // refused orders still show up in Requetes.
  lien.CodesRefuses = {0x80310200};
  ASSERT_TRUE(UniteService.AllerA(lPart));
  EXPECT_FALSE(DeplacerPartDeClasse(Classe1, Classe2));
  ASSERT_EQ(lien.Requetes.size(), 1u) << "the refused modify, and no delete";
  EXPECT_EQ(lien.Requetes[0].Code, 0x80310200u);
  // Moved to no class, the part goes; a refused delete is told as not made.
  lien.CodesRefuses = {0x80310300};
  ASSERT_TRUE(UniteService.AllerA(lPart));
  EXPECT_FALSE(DeplacerPartDeClasse(Classe1, 0));
  // With no code refused, the same call now succeeds, which shows that the earlier false came from
  // the answer and not from the state of the part.
  lien.CodesRefuses.clear();
  ASSERT_TRUE(UniteService.AllerA(lPart));
  EXPECT_TRUE(DeplacerPartDeClasse(Classe1, 0));
  // The refused modify, the refused delete and the accepted delete: a refused order is not sent a
  // second time.
  ASSERT_EQ(lien.Requetes.size(), 3u);
  EXPECT_EQ(lien.Requetes[1].Code, 0x80310300u);
  EXPECT_EQ(lien.Requetes[2].Code, 0x80310300u);
}

// An attachment holds the ident of its target service. Deleting that target sets the field to 0 in
// the services attached to it and keeps those services.
TEST_F(TableServiceTest, DeletingDetachesTheGroupedServices) {
  ASSERT_TRUE(CreerService(Service(1, Matiere, Classe1, 0).data()));
  std::vector<uint8_t> r = Service(1, Matiere, Classe2, 0);
  // 1 is the ident given to the first service, since the counters were reset in SetUp.
  EcrireU32(r, S::Rattachement, 1);
  ASSERT_TRUE(CreerService(r.data()));
  ASSERT_TRUE(TrouverService(1));
  SupprimerService();
  ASSERT_TRUE(TrouverService(2));
  EXPECT_EQ(UniteService.Valeur32(S::Rattachement), 0u);
}

// ServiceRacine climbs the parent idents and returns a record number. It has to end on a cycle (1,
// 2, 3, 1), on a missing parent and on a service that is its own parent, and it puts the unit back
// where it was.
TEST_F(TableServiceTest, ParentChainClimbStopsAtLoopsAndGaps) {
  // Inserted directly and not through CreerService, so that the parent fields are stored exactly
  // as written, loops included.
  ASSERT_NE(InsererEnregistrement(UniteService, 1, Service(1, Matiere, 0, 0, 2)), 0u);
  ASSERT_NE(InsererEnregistrement(UniteService, 2, Service(1, Matiere, 0, 0, 3)), 0u);
  ASSERT_NE(InsererEnregistrement(UniteService, 3, Service(1, Matiere, 0, 0, 1)), 0u);   // a loop
  ASSERT_NE(InsererEnregistrement(UniteService, 4, Service(0, Matiere, 0, 0, 99)), 0u);  // parent gone
  ASSERT_NE(InsererEnregistrement(UniteService, 5, Service(0, Matiere, 0, 0, 6)), 0u);
  ASSERT_NE(InsererEnregistrement(UniteService, 6, Service(1, Matiere, 0, 0, 6)), 0u);  // its own parent
  ASSERT_TRUE(TrouverService(1));
  const uint32_t n = ServiceRacine();
  // In a loop no service is the top, so the test asks just that the climb ends with some record.
  EXPECT_NE(n, 0u);
  EXPECT_EQ(UniteService.Ident(), 1u);  // position kept
  ASSERT_TRUE(TrouverService(4));
  // Parent 99 does not exist, so the climb stays where it is and service 4 is its own root.
  EXPECT_EQ(ServiceRacine(), XiNumeroCourant(UniteService.Handle()));
  ASSERT_TRUE(TrouverService(5));
  // 5 has parent 6, and 6 has itself as parent, which ends the climb normally.
  ASSERT_TRUE(UniteService.AllerA(ServiceRacine()));
  EXPECT_EQ(UniteService.Ident(), 6u);
}

// Checks the code, value and bytes of each order once the link is connected. No order changes the
// local table, which still has its one record after the delete.
TEST_F(TableServiceTest, OrdersOnTheServerRoad) {
  ASSERT_NE(InsererEnregistrement(UniteService, 12, Service(1, Matiere, Classe1, Groupe, 12)), 0u);
  lien.Connecte = true;
  // The answer to a creation is the ident of the new service, low byte first. Ident 12 is already
  // in the table, so the unit can be placed on it after the answer.
  lien.OctetsReponse = {12, 0, 0, 0};
  std::vector<uint8_t> e = Service(1, Matiere, Classe1, Groupe);
  e[S::OctetLocal] = 0x55;
  e[S::DerniereOption] = 0x66;
  ASSERT_TRUE(UniteService.AllerA(1) && TrouverService(12));
  EXPECT_TRUE(CreerService(e.data()));
  EXPECT_TRUE(ModifierVolumeHoraireService(30));
  // Allowed because service 12 has both a class and a group, which makes it a class part.
  EXPECT_TRUE(AffecterRattachementService(7));
  EXPECT_TRUE(SupprimerService());
  ASSERT_EQ(lien.Requetes.size(), 4u);
  EXPECT_EQ(lien.Requetes[0].Code, 0x80310100u);
  ASSERT_EQ(lien.Requetes[0].Donnees.size(), 68u);
  EXPECT_EQ(lien.Requetes[0].Donnees[18], 0x66);
  EXPECT_EQ(lien.Requetes[0].Donnees[19], 0);
  // A creation waits for its answer, since the ident of the new service comes back in it.
  EXPECT_TRUE(lien.Requetes[0].Attente);
  EXPECT_EQ(lien.Requetes[1].Code, 0x80310207u);
  // A change of one field sends that field's four bytes and not the 68-byte record.
  EXPECT_EQ(lien.Requetes[1].Donnees, TImageEssai(4).U32(0, 30).Octets);
  EXPECT_EQ(lien.Requetes[2].Code, 0x8031020Cu);
  EXPECT_EQ(lien.Requetes[2].Donnees, TImageEssai(4).U32(0, 7).Octets);
  EXPECT_EQ(lien.Requetes[3].Code, 0x80310300u);
  // A delete names its service through the value of the request and has no data.
  EXPECT_EQ(lien.Requetes[3].Valeur, 12u);
  EXPECT_TRUE(lien.Requetes[3].Donnees.empty());
  EXPECT_EQ(UniteService.Nombre(), 1u);
  // Attaching applies to class parts only: nothing sent for a class service.
  std::vector<uint8_t> c = Service(1, Matiere, Classe1, 0);
  // Replaces the current record's contents in the buffer by those of a class service, without a
  // group, so that the next call sees a service that cannot be attached.
  std::memcpy(UniteService.Enregistrement(), c.data(), S::Taille);
  EXPECT_FALSE(AffecterRattachementService(7));
  EXPECT_EQ(lien.Requetes.size(), 4u);
  // A sub-service: parent, sub-subject and teacher idents, the value in 32 bits; the answer is its ident.
  EXPECT_TRUE(CreerSousService(1, SousMatiere, 256, false, false, Prof2));
  ASSERT_EQ(lien.Requetes.size(), 5u);
  EXPECT_EQ(lien.Requetes[4].Code, 0x80310101u);
  EXPECT_EQ(lien.Requetes[4].Donnees, TImageEssai(16).U32(0, 12).U32(4, 200).U32(8, 71).U32(12, 256).Octets);
  EXPECT_TRUE(lien.Requetes[4].Attente);
  EXPECT_EQ(UniteService.Ident(), 12u);
}

// Two separate checks. The local byte is changed without raising a mark on the link. Then, with
// every table freed, each call must return its neutral result instead of reading a record that is
// not there.
TEST_F(TableServiceTest, LocalByteAndSafetyWithoutTables) {
  ASSERT_NE(InsererEnregistrement(UniteService, 12, Service(1, Matiere, Classe1, 0, 12)), 0u);
  EXPECT_TRUE(ModifierOctetLocalService(9));
  ASSERT_TRUE(TrouverService(12));
  EXPECT_EQ(UniteService.Octet(S::OctetLocal), 9);
  EXPECT_EQ(lien.Marques, 0);
  for (TUniteTable* u : UnitesTables()) u->LibererTable();
  EXPECT_FALSE(CreerService(Service(1, 0, 0, 0).data()));
  EXPECT_FALSE(SupprimerService());
  EXPECT_FALSE(AllerAServicePere());
  EXPECT_EQ(ServiceRacine(), 0u);
  EXPECT_EQ(NombreSousServices(), 0u);
  EXPECT_FALSE(ModifierOctetLocalService(1));
  EXPECT_FALSE(AffecterRattachementService(1));
  // The callback would return true to stop the walk, so false shows that it was never called.
  EXPECT_FALSE(PourChaqueServiceDeProfesseur([](void*) { return true; }, nullptr));
  EXPECT_EQ(SectionTable(UniteService), "");
  // Starts at 1 to show that the function clears its output parameter even when it answers false.
  uint32_t i = 1;
  EXPECT_FALSE(ServiceEstRattache(i));
  EXPECT_EQ(i, 0u);
  EXPECT_EQ(MatiereDuService(), 0u);
  EXPECT_EQ(NiveauDuService(), 0u);
  // Without tables there are no assessments, so true is the neutral answer here, unlike the other
  // tests.
  EXPECT_TRUE(ServiceSansDevoirs());
  EXPECT_FALSE(DevoirConcerneEleve(1, 1));
  EXPECT_FALSE(CreerSousService(1, 1, 256, true, true, 0));
  EXPECT_FALSE(PourChaqueServiceDEleve([](void*) { return true; }, nullptr, 0, 1e6));
  EXPECT_FALSE(PourChaqueServiceDeMatiere([](void*) { return true; }, nullptr));
}

// The main text depends on the secondary one: for a secondary entry it is the secondary text
// followed by two spaces, and for a non-secondary entry it is built from the entry's own
// coefficient.
TEST_F(TableServiceTest, CoefficientTexts) {
  using E = TypeEntreeCoefficientService;
  auto lEntree = [](bool aSecondaire, bool aPremier, bool aPropre, bool aNote, bool aNoteSecondaire) {
    E e;
    e.AvecCoefficient = true;
    e.Secondaire = aSecondaire;
    e.Premier = aPremier;
    e.CoefficientPropre = aPropre;
    e.Note = aNote;
    e.NoteSecondaire = aNoteSecondaire;
    // A coefficient is its whole part times 256 plus hundredths, so 2 * 256 + 50 = 562 reads
    // "2,50" and 3 * 256 = 768 reads "3,00".
    e.Coefficient = 2 * 256 + 50;
    e.CoefficientSecondaire = 3 * 256;
    return e;
  };
  struct Cas {
    E entree;
    const char *secondaire, *principal;
  };
  // Everything else in this entry would give a secondary text, so the two empty results come from
  // AvecCoefficient alone.
  E lSans = lEntree(true, false, true, false, false);
  lSans.AvecCoefficient = false;
  // The last row has Premier without Secondaire: the coefficient 2,50 is then not shown, and the
  // main text is the two spaces alone.
  const Cas cas[] = {
      {lSans, "", ""},
      {lEntree(false, false, true, false, false), "", "2,50"},
      {lEntree(false, false, true, true, false), "", "x,xx"},  // "#" is shown so
      {lEntree(true, true, true, false, false), "3,00", "3,00  "},
      {lEntree(true, false, false, false, true), "#", "#  "},
      {lEntree(false, true, true, false, false), "", "  "},
  };
  for (const Cas& c : cas) {
    // Starts non-empty, so a function that left its output untouched for an empty text would be
    // caught. The second call likewise has to overwrite the text of the first.
    std::string t = "?";
    LibelleCoefficientSecondaire(c.entree, t);
    EXPECT_EQ(t, c.secondaire) << c.principal;
    LibelleCoefficient(c.entree, t);
    EXPECT_EQ(t, c.principal);
  }
}

// The selection, the period filter and the display defaults are globals, so the test puts back or
// empties the ones that would affect later tests.
TEST_F(TableServiceTest, SelectedServicesAndDefaults) {
  const uint32_t s12 = InsererEnregistrement(UniteService, 12, Service(1, Matiere, Classe1, 0, 12));
  const uint32_t s13 = InsererEnregistrement(UniteService, 13, Service(1, Matiere, Classe2, 0, 13));
  ASSERT_NE(s12, 0u);
  ASSERT_NE(s13, 0u);
  EXPECT_TRUE(TousServicesSelectionnesValides());  // none selected
  // The selection holds record numbers, not the idents 12 and 13.
  LongSetAjouter(s12, SelectionServices.Services);
  LongSetAjouter(s13, SelectionServices.Services);
  SelectionServices.DrapeauA = true;
  EXPECT_TRUE(TousServicesSelectionnesValides());
  // Service 13 is off in period 3: it fails the check once period 3 is the one in use.
  namespace PS = DispositionRelationPeriodeService;
  UniteRelationPeriodeService.CreerTable();
  std::vector<uint8_t> r(PS::Taille, 0);
  // Fills in the defaults of a relation first; the fields set afterwards make it say that service
  // 13 is inactive in period 3.
  ViderEnregistrementRelationPeriodeService(r.data());
  EcrireU32(r, PS::Service, s13);
  EcrireU32(r, PS::Periode, 3);
  r[PS::Active] = 0;
  ASSERT_NE(InsererEnregistrement(UniteRelationPeriodeService, 1, r), 0u);
  // The relation changes nothing yet, because period 3 is not the period of the current filter.
  EXPECT_TRUE(TousServicesSelectionnesValides());
  const TypePlagePeriode lFiltre = FiltrePeriode;
  FiltrePeriode.Periode = 3;
  ASSERT_TRUE(TrouverService(12));
  EXPECT_FALSE(TousServicesSelectionnesValides());
  // Put back before the remaining checks, since the filter is shared with every walk that looks at
  // periods.
  FiltrePeriode = lFiltre;
  EXPECT_EQ(UniteService.Ident(), 12u);  // position kept
  ReinitialiserSelectionServices();
  EXPECT_EQ(SelectionServices.Services.Nombre, 0);
  EXPECT_FALSE(SelectionServices.DrapeauA);
  EXPECT_TRUE(TousServicesSelectionnesValides());
  // Resetting empties the selection; freeing also gives up its storage, hence the null pointer.
  LibererSelectionServices();
  EXPECT_EQ(SelectionServices.Services.Elements, nullptr);
  // 7 is none of the expected values, so each of the nine entries must really be written,
  // including those whose default is 0.
  ParamServiceParDefaut.fill(7);
  InitialiserAffichageServices();
  EXPECT_EQ(ParamServiceParDefaut, (std::array<uint8_t, 9>{1, 1, 1, 0, 1, 0, 1, 1, 0}));
}

// Services among pupils, classes and groups (the school-life fixture: two
// pupils, two classes, a small calendar).
namespace Services_test_detail {
// Adds teachers, a named subject with its meta-subject, and a group to the school-life fixture.
// Its services are made through CreerService, so the cascades run and one call may leave several
// services in the table.
class ServicesElevesTest : public TEssaiVieScolaire {
 protected:
  void SetUp() override {
    // Must come first: the class and pupil records used further down belong to the base fixture.
    TEssaiVieScolaire::SetUp();
    for (TUniteTable* u : std::initializer_list<TUniteTable*>{&UniteProfesseur, &UniteMatiere, &UniteSousMatiere,
                                                              &UniteMetaMatiere, &UniteDevoir, &UniteNoteDEleve})
      u->CreerTable();
    Parametres().PremiereDate = Lundi;
    Prof = InsererEnregistrement(UniteProfesseur, 70, {});
    Prof2 = InsererEnregistrement(UniteProfesseur, 71, {});
    Meta = InsererEnregistrement(UniteMetaMatiere, 20, {});
    std::vector<uint8_t> m(DispositionMatiere::Taille, 0);
    EcrireTexte(m, DispositionMatiere::Libelle, "ANGLAIS");
    EcrireU32(m, DispositionMatiere::MetaMatiere, Meta);
    Matiere = InsererEnregistrement(UniteMatiere, 30, m);
    Groupe = InsererEnregistrement(UniteGroupe, 90, {});
    // Each pupil is in a class for 365 days, from Lundi to Lundi + 364. A date such as Lundi + 400
    // therefore has no pupil in either class.
    ASSERT_TRUE(CreerRelationClasseEleve(ClasseA, Eleve, Lundi, Lundi + 364));
    ASSERT_TRUE(CreerRelationClasseEleve(ClasseB, Eleve2, Lundi, Lundi + 364));
  }
  // Returns the record number of the new main service, or 0 when creation fails. It relies on
  // CreerService leaving that service current. aRattachement is an ident, while the other
  // arguments are record numbers.
  uint32_t Creer(uint32_t aClasse, uint32_t aGroupe, uint32_t aSecond = 0, uint32_t aRattachement = 0) {
    std::vector<uint8_t> e(S::Taille, 0);
    e[S::Principal] = 1;
    EcrireU32(e, S::Matiere, Matiere);
    EcrireU32(e, S::Professeur, Prof);
    EcrireU32(e, S::SecondProfesseur, aSecond);
    EcrireU32(e, S::Classe, aClasse);
    EcrireU32(e, S::Groupe, aGroupe);
    EcrireU32(e, S::Rattachement, aRattachement);
    return CreerService(e.data()) ? XiNumeroCourant(UniteService.Handle()) : 0;
  }
  uint32_t Devoir(uint32_t aIdent, uint32_t aService, TDateTime aDate) {
    return InsererDevoirLie(aIdent, aService, aDate);
  }
  // Walk callback: collects record numbers and returns false so that the walk goes on.
  static bool Ajouter(void* d) {
    static_cast<std::vector<uint32_t>*>(d)->push_back(XiNumeroCourant(UniteService.Handle()));
    return false;
  }
  // Moves the service unit to aService and walks from there, so callers must position the unit
  // again before they use the current service.
  std::vector<uint32_t> SousServices(uint32_t aService) {
    std::vector<uint32_t> r;
    UniteService.AllerA(aService);
    PourChaqueSousServiceDeService(&Ajouter, &r);
    return r;
  }
  uint32_t Prof = 0, Prof2 = 0, Meta = 0, Matiere = 0, Groupe = 0;
};
}  // namespace Services_test_detail

// Follows a service with two teachers: creation splits it into one sub-service per teacher, both
// on a single sub-subject that is created with the subject's own name.
TEST_F(ServicesElevesTest, ASecondTeacherGivesOneSubServicePerTeacher) {
  const uint32_t s = Creer(ClasseA, 0, Prof2);
  ASSERT_NE(s, 0u);
  ASSERT_TRUE(UniteService.AllerA(s));
  const uint8_t* o = UniteService.Enregistrement() + S::Options;
  // The record was passed with its options at zero, so the ones at positions 1 and 4 were set
  // during creation.
  EXPECT_EQ((std::vector<uint8_t>(o, o + 8)), (std::vector<uint8_t>{0, 1, 0, 0, 1, 0, 0, 0}));
  const std::vector<uint32_t> lSous = SousServices(s);
  ASSERT_EQ(lSous.size(), 2u);
  // On the sub-subject named like the subject, one per teacher, without second teacher.
  std::vector<uint32_t> lProfs;
  for (uint32_t n : lSous) {
    ASSERT_TRUE(UniteService.AllerA(n));
    EXPECT_FALSE(ServicePrincipal());
    EXPECT_EQ(UniteService.Valeur32(S::SecondProfesseur), 0u);
    ASSERT_TRUE(UniteSousMatiere.AllerA(UniteService.Valeur32(S::Matiere)));
    EXPECT_EQ(UniteSousMatiere.Texte(DispositionSousMatiere::Libelle, 20), "ANGLAIS");
    EXPECT_EQ(MatiereDuService(), Matiere);
    EXPECT_EQ(MetaMatiereDuService(), Meta);
    lProfs.push_back(UniteService.Valeur32(S::Professeur));
  }
  std::sort(lProfs.begin(), lProfs.end());
  EXPECT_EQ(lProfs, (std::vector<uint32_t>{Prof, Prof2}));
  EXPECT_EQ(UniteSousMatiere.Nombre(), 1u);  // one homonym, taken again
  ASSERT_TRUE(UniteService.AllerA(s));
  // The second teacher counts as a teacher of the main service, not just of the sub-service made
  // for that teacher.
  EXPECT_TRUE(ServiceDuProfesseur(Prof2));
  EXPECT_FALSE(ServiceDuProfesseur(Prof2 + 5));
  EXPECT_FALSE(CreerSousServicesDesProfesseurs(Prof, Prof2));  // it has sub-services already
  // Counted through the period filter: the given range is the filter meanwhile, then put back.
  // The first teacher's sub-service is off in period 4.
  namespace PS = DispositionRelationPeriodeService;
  if (!UniteRelationPeriodeService.Existe()) UniteRelationPeriodeService.CreerTable();
  std::vector<uint8_t> r(PS::Taille, 0);
  ViderEnregistrementRelationPeriodeService(r.data());
  // The order of the walk is not known, so the teacher of the first sub-service decides which of
  // the two is the one of Prof.
  ASSERT_TRUE(UniteService.AllerA(lSous[0]));
  EcrireU32(r, PS::Service, lSous[UniteService.Valeur32(S::Professeur) == Prof ? 0 : 1]);
  EcrireU32(r, PS::Periode, 4);
  r[PS::Active] = 0;
  ASSERT_NE(InsererEnregistrement(UniteRelationPeriodeService, 1, r), 0u);
  ASSERT_TRUE(UniteService.AllerA(s));
  TypePlagePeriode lPlage;
  lPlage.Periode = 4;
  const TypePlagePeriode lFiltreAvant = FiltrePeriode;
  // With true, the count keeps the sub-services active in the given range: the one that is off in
  // period 4 drops out and 1 remains. With false the range has no effect and the count is 2.
  EXPECT_EQ(NombreSousServices(true, &lPlage), 1u);
  EXPECT_EQ(FiltrePeriode.Periode, lFiltreAvant.Periode);
  EXPECT_EQ(NombreSousServices(false, &lPlage), 2u);
  // No relation exists for period 5, and a sub-service without one counts as active.
  lPlage.Periode = 5;
  EXPECT_EQ(NombreSousServices(true, &lPlage), 2u);
}

// A service that already has assessments cannot simply receive sub-services. The call is refused
// unless forced, and when a move is asked for as well, the assessments go to a second sub-service
// that bears the subject's name.
TEST_F(ServicesElevesTest, SubServicesAndTheAssessmentsAlreadyThere) {
  const uint32_t s = Creer(ClasseA, 0);
  std::vector<uint8_t> sm(DispositionSousMatiere::Taille, 0);
  EcrireU32(sm, DispositionSousMatiere::Matiere, Matiere);
  EcrireTexte(sm, DispositionSousMatiere::Libelle, "ORAL");
  const uint32_t lOral = InsererEnregistrement(UniteSousMatiere, 300, sm);
  const uint32_t d = Devoir(1, s, Lundi + 3);
  ASSERT_TRUE(UniteService.AllerA(s));
  EXPECT_FALSE(ServiceSansDevoirs());
  EXPECT_FALSE(CreerSousService(s, lOral, 256, false, false, 0));  // refused: assessments, not forced
  EXPECT_TRUE(SousServices(s).empty());
  // Forced and moved: the assessment goes to the sub-service named like the subject.
  EXPECT_TRUE(CreerSousService(s, lOral, 256, true, true, 0));
  EXPECT_EQ(UniteService.Ident(), UniteService.Valeur32(S::Pere));  // back on the parent
  // One call made two sub-services: the one asked for, ORAL, and ANGLAIS, which receives the
  // assessment.
  EXPECT_EQ(SousServices(s).size(), 2u);
  ASSERT_TRUE(UniteDevoir.AllerA(d));
  const uint32_t lCible = UniteDevoir.Valeur32(DispositionDevoir::Service);
  ASSERT_TRUE(UniteService.AllerA(lCible));
  ASSERT_TRUE(UniteSousMatiere.AllerA(UniteService.Valeur32(S::Matiere)));
  EXPECT_EQ(UniteSousMatiere.Texte(DispositionSousMatiere::Libelle, 20), "ANGLAIS");
  // The parent counts its sub-services' assessments; asked again, the identical sub-service is taken.
  ASSERT_TRUE(UniteService.AllerA(s));
  // The assessment now hangs on a sub-service and no longer on the parent itself, yet the parent
  // must still answer that it has some.
  EXPECT_FALSE(ServiceSansDevoirs());
  EXPECT_TRUE(CreerSousService(s, lOral, 256, true, false, 0));
  EXPECT_EQ(SousServices(s).size(), 2u);
  // Deleting the service takes its assessments and its annual remarks.
  std::vector<uint8_t> aa(DispositionAppreciationAnnuelle::Taille, 0);
  EcrireU32(aa, DispositionAppreciationAnnuelle::Eleve, Eleve);
  EcrireU32(aa, DispositionAppreciationAnnuelle::Service, lCible);
  ASSERT_NE(InsererEnregistrement(UniteAppreciationAnnuelle, 1, aa), 0u);
  // The same buffer serves for the second remark, on the parent service, which must survive the
  // deletion of the sub-service.
  EcrireU32(aa, DispositionAppreciationAnnuelle::Service, s);
  ASSERT_NE(InsererEnregistrement(UniteAppreciationAnnuelle, 2, aa), 0u);
  ASSERT_TRUE(UniteService.AllerA(lCible));
  SupprimerService();
  EXPECT_EQ(UniteDevoir.Nombre(), 0u);
  EXPECT_EQ(UniteAppreciationAnnuelle.Nombre(), 1u);
  EXPECT_TRUE(UniteAppreciationAnnuelle.Trouver(2));
}

// Sets up six services: one for each class, one attached to the first, the group service and its
// two class parts. The walks, attachments and list filters are then checked against that set.
TEST_F(ServicesElevesTest, ThePupilsServicesAttachmentsAndLists) {
  const uint32_t lClasseA = Creer(ClasseA, 0);
  const uint32_t lClasseB = Creer(ClasseB, 0);
  // Creer returned a record number, but an attachment is an ident, so the unit is placed on the
  // service to read its ident.
  ASSERT_TRUE(UniteService.AllerA(lClasseA));
  const uint32_t lRattache = Creer(ClasseA, 0, 0, UniteService.Ident());
  const uint32_t lGroupe = Creer(0, Groupe);
  // Adding a pupil to the group creates the group service's part for the pupil's class. The pupils
  // are in different classes, so two parts are expected.
  ASSERT_TRUE(AjouterEleveAuGroupe(Eleve, Groupe, Lundi, Lundi + 100));
  ASSERT_TRUE(AjouterEleveAuGroupe(Eleve2, Groupe, Lundi, Lundi + 100));
  std::vector<uint32_t> lParts;
  ASSERT_TRUE(UniteService.AllerA(lGroupe));
  PourChaqueServiceRattache(&Ajouter, &lParts);
  ASSERT_EQ(lParts.size(), 2u);
  // The walk may give the parts in either order, so the part of class A is recognised by its
  // class.
  const uint32_t lPartA =
      UniteService.AllerA(lParts[0]) && UniteService.Valeur32(S::Classe) == ClasseA ? lParts[0] : lParts[1];
  // The pupil's services: its class's, and its class's part of its group's service while in the group.
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  auto lDEleve = [&](TDateTime a, TDateTime b) {
    std::vector<uint32_t> r;
    PourChaqueServiceDEleve(&Ajouter, &r, a, b);
    std::sort(r.begin(), r.end());
    return r;
  };
  std::vector<uint32_t> lAttendu{lClasseA, lRattache, lPartA};
  std::sort(lAttendu.begin(), lAttendu.end());
  EXPECT_EQ(lDEleve(Lundi, Lundi + 364), lAttendu);
  // The group membership ends at Lundi + 100, so between days 200 and 300 the part drops out,
  // while the class's own services stay.
  EXPECT_EQ(lDEleve(Lundi + 200, Lundi + 300), (std::vector<uint32_t>{lClasseA, lRattache}));
  // Attachment: the attached service answers with the service it is attached to.
  ASSERT_TRUE(UniteService.AllerA(lRattache));
  EXPECT_EQ(ServiceDeRattachement(), lClasseA);
  ASSERT_TRUE(UniteService.AllerA(lClasseB));
  EXPECT_EQ(IdentRattachementService(), 0u);
  // Services of the subject, and the main services of a class.
  ASSERT_TRUE(UniteMatiere.AllerA(Matiere));
  std::vector<uint32_t> lDeMatiere;
  PourChaqueServiceDeMatiere(&Ajouter, &lDeMatiere);
  EXPECT_EQ(lDeMatiere.size(), 6u);
  ASSERT_TRUE(UniteService.AllerA(lClasseA));
  std::vector<uint32_t> lDeClasse;
  PourChaqueServicePrincipalDeClasse(&Ajouter, &lDeClasse);
  // The class's own service and the one attached to it. The group's part has the same class but is
  // not counted.
  EXPECT_EQ(lDeClasse.size(), 2u);
  // An assessment of the group service concerns a pupil through the part of its class.
  const uint32_t d = Devoir(1, lGroupe, Lundi + 5);
  EXPECT_TRUE(DevoirConcerneEleve(Eleve, d));
  // A positive answer also leaves the service unit on the part through which the assessment
  // concerns the pupil.
  EXPECT_EQ(XiNumeroCourant(UniteService.Handle()), lPartA);
  EXPECT_FALSE(DevoirConcerneEleve(Eleve, Devoir(2, lClasseB, Lundi + 5)));
  // The relay's filters.
  TypeLongSet lClasses{}, lServices{};
  EXPECT_FALSE(ServiceDeClasseDansListe(lClasses, lServices));
  LongSetAjouter(ClasseB, lClasses);
  LongSetAjouter(lPartA, lServices);
  // The listed service is the part of class A, while the listed class is class B; both lists are
  // filled but no service fits both. Adding class B's service makes the answer true.
  EXPECT_FALSE(ServiceDeClasseDansListe(lClasses, lServices));
  LongSetAjouter(lClasseB, lServices);
  EXPECT_TRUE(ServiceDeClasseDansListe(lClasses, lServices));
  TypeLongSet lGroupes{};
  LongSetAjouter(Groupe, lGroupes);
  // True through the part of class A, which carries the group as well as its class.
  EXPECT_TRUE(ServiceDeGroupeDansListe(lGroupes, lServices));
  LongSetLiberer(lClasses);
  LongSetLiberer(lServices);
  LongSetLiberer(lGroupes);
}

namespace Services_test_detail {
// One link of an assessment to a service, by record numbers; a period of 0 means none.
struct TLien {
  uint32_t Service, P1, P2;
};
// The assessment-service relations of assessment aDevoir become aLiens alone; aDevoir current.
void LierDevoir(uint32_t aDevoir, const std::vector<TLien>& aLiens) {
  namespace RD = DispositionRelationDevoirService;
  // Recreating the table drops the links made when the assessment was inserted, and those of the
  // previous case. With an empty list the assessment is left without any.
  UniteRelationDevoirService.LibererTable();
  UniteRelationDevoirService.CreerTable();
  uint32_t lIdent = 0;
  for (const TLien& l : aLiens) {
    std::vector<uint8_t> r(RD::Taille, 0);
    EcrireU32(r, RD::Devoir, aDevoir);
    EcrireU32(r, RD::Service, l.Service);
    EcrireU32(r, RD::PeriodePrincipale, l.P1);
    EcrireU32(r, RD::PeriodeSecondaire, l.P2);
    InsererEnregistrement(UniteRelationDevoirService, ++lIdent, r);
  }
  // DevoirConcerneService looks at the current assessment, so the unit is left on it for the
  // caller.
  UniteDevoir.AllerA(aDevoir);
}
}  // namespace Services_test_detail

// Tests three questions that share one function: a null class asks whether some link counts in the
// filtered periods, a class number asks about that class, and a pointer to 0 uses the linked
// service's own class and needs a pupil there on the day.
TEST_F(ServicesElevesTest, AnAssessmentConcernsAClassThroughItsServiceLinks) {
  UnitePeriode.CreerTable();
  std::vector<uint8_t> p(DispositionPeriode::Taille, 0);
  p[DispositionPeriode::Genre] = 1;
  const uint32_t lTrimestre = InsererEnregistrement(UnitePeriode, 1, p);
  const TypePlagePeriode lFiltre = FiltrePeriode;
  FiltrePeriode = {};  // every period passes
  const uint32_t lA = Creer(ClasseA, 0), lG = Creer(0, Groupe);
  // The one pupil of the group is in class B, so the group service gets a single part, for that
  // class. Day 5 of the assessment lies within the membership, which ends on day 10.
  ASSERT_TRUE(AjouterEleveAuGroupe(Eleve2, Groupe, Lundi, Lundi + 10));
  std::vector<uint32_t> lParts;
  ASSERT_TRUE(UniteService.AllerA(lG));
  PourChaqueServiceRattache(&Ajouter, &lParts);
  ASSERT_EQ(lParts.size(), 1u);
  const uint32_t lPartB = lParts[0];
  const uint32_t lDevoir = Devoir(1, lA, Lundi + 5);
  ASSERT_NE(lDevoir, 0u);
  const uint32_t lClasseA = ClasseA, lClasseB = ClasseB, lAucune = 0;
  struct Cas {
    std::vector<TLien> liens;
    const uint32_t* classe;
    bool attendu;
  };
  const Cas cas[] = {
      {{{lA, 0, 0}}, nullptr, false},          // in no period
      {{{lA, 0, lTrimestre}}, nullptr, true},  // the second period counts too
      {{{lA, lTrimestre, 0}}, &lClasseB, false},
      {{{lA, lTrimestre, 0}}, &lClasseA, true},
      {{{lA, lTrimestre, 0}}, &lAucune, true},       // the service's class, with a pupil that day
      {{{lPartB, lTrimestre, 0}}, &lClasseB, true},  // a pupil of the class in the group
      {{{lPartB, lTrimestre, 0}}, &lClasseA, false},
      {{{lG, lTrimestre, 0}, {lPartB, lTrimestre, 0}}, &lAucune, true},  // the group service has no class: the part
  };
  for (const Cas& c : cas) {
    LierDevoir(lDevoir, c.liens);
    // The message gives the index of the row, since the rows have no name.
    EXPECT_EQ(DevoirConcerneService(c.classe), c.attendu) << (&c - cas);
  }
  // After the memberships: no pupil that day.
  const uint32_t lDevoirTard = Devoir(2, lA, Lundi + 400);
  LierDevoir(lDevoirTard, {{lA, lTrimestre, 0}});
  EXPECT_FALSE(DevoirConcerneService(&lAucune));
  EXPECT_TRUE(DevoirConcerneService());
  LierDevoir(lDevoirTard, {});
  EXPECT_FALSE(DevoirConcerneService());  // no links known
  FiltrePeriode = lFiltre;
}

// Attaches a group's class part to a class service and follows the effects on the target, then
// uses the same services to check the walks that include sub-services and the level lookup.
TEST_F(ServicesElevesTest, AttachingAPartAndWalksWithSubServices) {
  const uint32_t lCible = Creer(ClasseA, 0);
  const uint32_t d = Devoir(1, lCible, Lundi + 3);
  const uint32_t lGroupe = Creer(0, Groupe);
  // A single pupil, of class A, joins the group, so there is one part.
  ASSERT_TRUE(AjouterEleveAuGroupe(Eleve, Groupe, Lundi, Lundi + 100));
  std::vector<uint32_t> lParts;
  ASSERT_TRUE(UniteService.AllerA(lGroupe));
  PourChaqueServiceRattache(&Ajouter, &lParts);
  ASSERT_EQ(lParts.size(), 1u);
  // The group's own sub-service, copied to its part.
  std::vector<uint8_t> sm(DispositionSousMatiere::Taille, 0);
  EcrireU32(sm, DispositionSousMatiere::Matiere, Matiere);
  EcrireTexte(sm, DispositionSousMatiere::Libelle, "ORAL");
  const uint32_t lOral = InsererEnregistrement(UniteSousMatiere, 300, sm);
  ASSERT_TRUE(CreerSousService(lGroupe, lOral, 256, false, false, 0));
  EXPECT_EQ(SousServices(lParts[0]).size(), 1u);
  // Attaching the part to a class service: the target keeps its assessments on a sub-service named like its subject.
  ASSERT_TRUE(UniteService.AllerA(lCible));
  const uint32_t lIdentCible = UniteService.Ident();
  ASSERT_TRUE(UniteService.AllerA(lParts[0]));
  // Works on the current service, the part, and takes the target's ident. The target had an
  // assessment of its own and no sub-service; it now gains one and the assessment is moved there.
  ASSERT_TRUE(AffecterRattachementService(lIdentCible));
  EXPECT_EQ(UniteService.Valeur32(S::Rattachement), lIdentCible);
  EXPECT_EQ(ServiceDeRattachement(), lCible);
  ASSERT_TRUE(UniteService.AllerA(lGroupe));
  EXPECT_EQ(IdentRattachementService(), lIdentCible);  // a group service answers for its parts
  const std::vector<uint32_t> lSousCible = SousServices(lCible);
  ASSERT_EQ(lSousCible.size(), 1u);
  ASSERT_TRUE(UniteDevoir.AllerA(d));
  EXPECT_EQ(UniteDevoir.Valeur32(DispositionDevoir::Service), lSousCible[0]);
  ASSERT_TRUE(UniteService.AllerA(lCible));
  std::vector<uint32_t> lRegroupes;
  // The reverse of the attachment: from the target, the walk gives the services attached to it.
  PourChaqueServiceRegroupe(&Ajouter, &lRegroupes);
  EXPECT_EQ(lRegroupes, lParts);
  // The attached services, with the copies of their sub-services.
  ASSERT_TRUE(UniteService.AllerA(lGroupe));
  std::vector<uint32_t> lSans, lAvec;
  PourChaqueServiceRattacheEtSousServices(false, &Ajouter, &lSans);
  PourChaqueServiceRattacheEtSousServices(true, &Ajouter, &lAvec);
  EXPECT_EQ(lSans.size(), 1u);
  // The part and its copy of ORAL; the group's own sub-service is not among them.
  EXPECT_EQ(lAvec.size(), 2u);
  // A service and its sub-services through the walk context.
  uint8_t lAvecSous = 1;
  std::vector<uint32_t> lTraites;
  // The flag is reached through a pointer, so changing lAvecSous below changes the next walk
  // without rebuilding the context.
  TypeContexteServiceEtSousServices c{0, &Ajouter, &lAvecSous, &lTraites};
  EXPECT_FALSE(TraiterServiceEtSousServices(&c));
  // The group service and its own sub-service. The walk starts from the current service and has to
  // leave it current, because the second call relies on it.
  EXPECT_EQ(lTraites.size(), 2u);
  lAvecSous = 0;
  lTraites.clear();
  TraiterServiceEtSousServices(&c);
  EXPECT_EQ(lTraites, std::vector<uint32_t>{lGroupe});
  // The teacher has two services of the level and meta-subject (the target and the group's).
  ASSERT_TRUE(UniteClasse.AllerA(ClasseA));
  // The link is set to 5 directly although no level record is inserted here; NiveauDuService has
  // to return the stored number.
  UniteClasse.Enregistrement()[DispositionClasse::Niveau] = 5;
  XiModifier(UniteClasse.Enregistrement());
  ASSERT_TRUE(UniteService.AllerA(lCible));
  EXPECT_EQ(NiveauDuService(), 5u);
  ASSERT_TRUE(UniteService.AllerA(lGroupe));
  // The group service has class 0, so the level 5 comes from class A, where the group's pupil is.
  EXPECT_EQ(NiveauDuService(), 5u);  // through its pupils' classes
  EXPECT_FALSE(ProfesseurUniqueSurNiveauEtMetaMatiere());
  // Filters by subject and teacher.
  TypeLongSet lListe{}, lServices{};
  LongSetAjouter(Matiere, lListe);
  LongSetAjouter(lCible, lServices);
  EXPECT_TRUE(ServiceDeMatiereDansListe(lListe, lServices));
  // The set is emptied and used again, now for teacher record numbers.
  LongSetReinitialiser(lListe);
  LongSetAjouter(Prof2, lListe);
  // The listed service is taught by Prof and has no second teacher, so a list with Prof2 alone
  // does not match.
  EXPECT_FALSE(ServiceDeProfesseurDansListe(lListe, lServices));
  LongSetAjouter(Prof, lListe);
  EXPECT_TRUE(ServiceDeProfesseurDansListe(lListe, lServices));
  LongSetLiberer(lListe);
  LongSetLiberer(lServices);
}

// The relation between a level and a meta-subject follows the class services: the first one
// creates it, a second one finds it there, and it goes with the last. Deleting too early would
// lose it while class B is still taught the subject.
TEST_F(ServicesElevesTest, TheLevelTeachesTheMetaSubjectWhileAClassServiceDoes) {
  UniteNiveau.CreerTable();
  UniteRelationNiveauMetaMatiere.CreerTable();
  const uint32_t lNiveau = InsererEnregistrement(UniteNiveau, 5, {});
  for (uint32_t k : {ClasseA, ClasseB}) {
    ASSERT_TRUE(UniteClasse.AllerA(k));
    // The level has to be in place before the services are created, because creation reads it to
    // make the relation.
    std::memcpy(UniteClasse.Enregistrement() + DispositionClasse::Niveau, &lNiveau, 4);
    XiModifier(UniteClasse.Enregistrement());
  }
  const uint32_t a = Creer(ClasseA, 0);
  ASSERT_EQ(UniteRelationNiveauMetaMatiere.Nombre(), 1u);
  ASSERT_TRUE(UniteService.AllerA(a));
  EXPECT_TRUE(ExisteRelationNiveauMetaMatiereDeService());
  const uint32_t b = Creer(ClasseB, 0);  // same level and meta-subject: the relation is there already
  EXPECT_EQ(UniteRelationNiveauMetaMatiere.Nombre(), 1u);
  // The walk below takes its level and meta-subject from the current relation, so that record must
  // be selected first.
  ASSERT_TRUE(UniteRelationNiveauMetaMatiere.AllerA(1));
  std::vector<uint32_t> lDuNiveau;
  PourChaqueServiceDeNiveauMetaMatiere(&Ajouter, &lDuNiveau);
  EXPECT_EQ(lDuNiveau, (std::vector<uint32_t>{a, b}));
  ASSERT_TRUE(UniteService.AllerA(a));
  SupprimerService();
  EXPECT_EQ(UniteRelationNiveauMetaMatiere.Nombre(), 1u);  // still taught in class B
  ASSERT_TRUE(UniteService.AllerA(b));
  SupprimerService();
  EXPECT_EQ(UniteRelationNiveauMetaMatiere.Nombre(), 0u);
}

// Group services reach a level by another way than class services: creating one makes no relation
// here, and a separate call for the current group adds it from the classes of its pupils.
TEST_F(ServicesElevesTest, GroupServicesAndSubServicesReachTheLevelAndMetaSubject) {
  UniteNiveau.CreerTable();
  UniteRelationNiveauMetaMatiere.CreerTable();
  const uint32_t lNiveau = InsererEnregistrement(UniteNiveau, 5, {});
  ASSERT_TRUE(UniteClasse.AllerA(ClasseA));
  std::memcpy(UniteClasse.Enregistrement() + DispositionClasse::Niveau, &lNiveau, 4);
  XiModifier(UniteClasse.Enregistrement());
  // Without a pupil the group would lead to no class, and so to no level.
  ASSERT_TRUE(AjouterEleveAuGroupe(Eleve, Groupe, Lundi, Lundi + 100));
  Creer(0, Groupe);
  ASSERT_EQ(UniteRelationNiveauMetaMatiere.Nombre(), 0u);
  // The group service has no class: its level comes through its pupils' classes.
  ASSERT_TRUE(UniteGroupe.AllerA(Groupe));
  CreerRelationsNiveauMetaMatiereDesServicesDeGroupe();
  ASSERT_EQ(UniteRelationNiveauMetaMatiere.Nombre(), 1u);
  ASSERT_TRUE(UniteRelationNiveauMetaMatiere.AllerA(1));
  EXPECT_EQ(UniteRelationNiveauMetaMatiere.Valeur32(DispositionRelationNiveauMetaMatiere::Niveau), lNiveau);
  EXPECT_EQ(UniteRelationNiveauMetaMatiere.Valeur32(DispositionRelationNiveauMetaMatiere::MetaMatiere), Meta);
  // Calling it again must add nothing, so it can be run whenever a group changes.
  CreerRelationsNiveauMetaMatiereDesServicesDeGroupe();  // there already
  EXPECT_EQ(UniteRelationNiveauMetaMatiere.Nombre(), 1u);
  // A sub-service of a class service of that level finds the relation through its sub-subject.
  const uint32_t a = Creer(ClasseA, 0);
  std::vector<uint8_t> sm(DispositionSousMatiere::Taille, 0);
  EcrireU32(sm, DispositionSousMatiere::Matiere, Matiere);
  EcrireTexte(sm, DispositionSousMatiere::Libelle, "ORAL");
  const uint32_t lOral = InsererEnregistrement(UniteSousMatiere, 300, sm);
  ASSERT_TRUE(CreerSousService(a, lOral, 256, false, false, 0));
  const std::vector<uint32_t> lSous = SousServices(a);
  ASSERT_EQ(lSous.size(), 1u);
  ASSERT_TRUE(UniteService.AllerA(lSous[0]));
  // The subject field of this service is a sub-subject. The lookup goes from there to the subject
  // and its meta-subject, and takes the level from the class.
  EXPECT_TRUE(ExisteRelationNiveauMetaMatiereDeService());
}
