// School exams with the meta-subjects they cover, and pupils' orientation wishes.
#include "tables/enseignement/Examens.h"

#include <gtest/gtest.h>

#include <utility>

#include "link/NomsTraitements.h"
#include "store/Xi.h"
#include "tables/enseignement/Matieres.h"
#include "tables/personnes/Eleves.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

namespace Examens_test_detail {
namespace DE = DispositionExamenScolaire;
namespace DREx = DispositionRelationExamenScolaireMetaMatiere;
namespace DO = DispositionOrientationEleve;

// Gives each test its own empty set of the tables it uses, including the meta-subjects and pupils
// that the links point to.
class TableExamenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (TUniteTable* u :
         std::initializer_list<TUniteTable*>{&UniteExamenScolaire, &UniteRelationExamenScolaireMetaMatiere,
                                             &UniteOrientationEleve, &UniteMetaMatiere, &UniteEleve})
      u->CreerTable();
  }
  // Frees every registered table, not just the five created above.
  void TearDown() override {
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
  }
  // As a member it is built before SetUp and destroyed after TearDown, so it is in place while the
  // tables are created and freed.
  TCaptureLien lien{false};
};
}  // namespace Examens_test_detail

using namespace Examens_test_detail;

TEST_F(TableExamenTest, ExamsAndTheirMetaSubjects) {
  std::vector<uint8_t> e(DE::Taille, 0);
  EcrireTexte(e, DE::Code, "DNB");
  EcrireTexte(e, DE::Nom, "Diplome national du brevet");
  // Fills TexteA to its full 80 characters: in the image it starts at 76 and ends at 76 + 81 =
  // 157, exactly where TexteB begins, so a wrong length would show in the next field.
  EcrireTexte(e, DE::TexteA, std::string(80, 'a'));
  EcrireTexte(e, DE::TexteB, "b");
  const uint32_t x = InsererEnregistrement(UniteExamenScolaire, 2, e);
  EXPECT_EQ(ImageCourante(UniteExamenScolaire), TImageEssai(208)
                                                    .U32(0, 2)
                                                    .Texte(4, "DNB")
                                                    .Texte(25, "Diplome national du brevet")
                                                    .Texte(76, std::string(80, 'a'))
                                                    .Texte(157, "b")
                                                    .Octets);
  // An exam left without relations, for the empty walk at the end.
  const uint32_t y = InsererEnregistrement(UniteExamenScolaire, 3, {});
  const uint32_t m1 = InsererEnregistrement(UniteMetaMatiere, 10, {}),
                 m2 = InsererEnregistrement(UniteMetaMatiere, 11, {});
  // Links are stored as the record numbers that the insertions returned, while the image shows
  // idents: the exam stored as x comes out as 2.
  auto lRelation = [&](uint32_t aIdent, uint32_t aMeta, uint32_t aV) {
    std::vector<uint8_t> r(DREx::Taille, 0);
    EcrireU32(r, DREx::Examen, x);
    EcrireU32(r, DREx::MetaMatiere, aMeta);
    EcrireU32(r, DREx::ValeurV, aV);
    EcrireTexte(r, DREx::Code, "FRA");
    r[DREx::ValeurW] = 5, r[DREx::DrapeauX] = 6, r[DREx::DrapeauY] = 7;
    return InsererEnregistrement(UniteRelationExamenScolaireMetaMatiere, aIdent, r);
  };
  // Inserted against the order of ValeurV, so a walk in insertion order would give 11 before 10.
  // Relation 21, inserted last, is the current one for the image check that follows.
  lRelation(20, m2, 2);
  lRelation(21, m1, 1);
  EXPECT_EQ(
      ImageCourante(UniteRelationExamenScolaireMetaMatiere),
      TImageEssai(24).U32(0, 21).U32(4, 2).U32(8, 10).U32(12, 1).Texte(16, "FRA").U8(20, 5).U8(22, 6).U8(23, 7).Octets);
  std::vector<uint32_t> lMetas;
  ASSERT_TRUE(UniteExamenScolaire.AllerA(x));
  // The callback records the ident and returns false, which lets the walk reach every relation.
  PourChaqueMetaMatiereDExamenScolaire(
      [](void* d) { return static_cast<std::vector<uint32_t>*>(d)->push_back(UniteMetaMatiere.Ident()), false; },
      &lMetas);
  EXPECT_EQ(lMetas, (std::vector<uint32_t>{10, 11}));  // by value V
  // A deleted meta-subject: written as 0, no meta-subject current in the walk.
  ASSERT_TRUE(UniteMetaMatiere.AllerA(m1));
  // Deletes straight from the store, so relation 21 stays and still holds the number of a record
  // that is gone.
  XiSupprimer(UniteMetaMatiere.Handle());
  ASSERT_TRUE(UniteRelationExamenScolaireMetaMatiere.Trouver(21));
  // Checks the low byte of the meta-subject's ident, which was 10 before the delete.
  EXPECT_EQ(ImageCourante(UniteRelationExamenScolaireMetaMatiere)[8], 0);
  lMetas.clear();
  PourChaqueMetaMatiereDExamenScolaire(
      [](void* d) { return static_cast<std::vector<uint32_t>*>(d)->push_back(UniteMetaMatiere.Ident()), false; },
      &lMetas);
  // Relation 21 still comes first with ValeurV 1; its emptied meta-subject record reads as ident 0
  // instead of keeping the one visited before.
  EXPECT_EQ(lMetas, (std::vector<uint32_t>{0, 11}));
  ASSERT_TRUE(UniteExamenScolaire.AllerA(y));
  // This callback would return true at its first call, so false shows that it was never called.
  EXPECT_FALSE(PourChaqueMetaMatiereDExamenScolaire([](void*) { return true; }, nullptr));
}

TEST_F(TableExamenTest, OrientationWishes) {
  const uint32_t a = InsererEnregistrement(UniteEleve, 500, {}), b = InsererEnregistrement(UniteEleve, 501, {});
  InsererEnregistrement(UniteEleve, 502, {});
  std::vector<uint8_t> w(DO::Taille, 0);
  w[DO::OctetA] = 1, w[DO::OctetB] = 2, w[DO::OctetD] = 4;
  // The same record is inserted twice below, so pupil a gets two wishes under one key while b gets
  // none.
  EcrireU32(w, DO::Eleve, a);
  EcrireU32(w, DO::ValeurC, 3);
  EcrireU32(w, DO::Orientation, 9);  // orientation tables not in this program: 0
  InsererEnregistrement(UniteOrientationEleve, 30, w);
  InsererEnregistrement(UniteOrientationEleve, 31, w);
  // Puts the pupil table on b first, so that finding 500 after the write proves that the write
  // itself moved it.
  ASSERT_TRUE(UniteEleve.AllerA(b));
  TMemoryStream f;
  ASSERT_TRUE(UniteOrientationEleve.Trouver(31));
  EcrireEnregistrementOrientationEleve(f);
  // The length of 48 is given because the image contains zero bytes, at which a plain C string
  // would stop. Offsets not set here are expected to be 0, among them the orientation link at 20.
  EXPECT_EQ(
      f.Texte(),
      std::string(reinterpret_cast<const char*>(
                      TImageEssai(48).U32(0, 31).U8(4, 1).U32(8, 500).U8(12, 2).U32(16, 3).U8(44, 4).Octets.data()),
                  48));
  EXPECT_EQ(UniteEleve.Ident(), 500u);  // the pupil table moved to the wish's pupil
  uint32_t n = 0;
  // Relies on the write having left pupil a current; both wishes are counted because the callback
  // returns false.
  PourChaqueOrientationDEleve([](void* d) { return ++*static_cast<uint32_t*>(d), false; }, &n);
  EXPECT_EQ(n, 2u);
  // With b current the index holds no match, so the counter stays at 0.
  ASSERT_TRUE(UniteEleve.AllerA(b));
  n = 0;
  PourChaqueOrientationDEleve([](void* d) { return ++*static_cast<uint32_t*>(d), false; }, &n);
  EXPECT_EQ(n, 0u);
}

// A table's module number is the MM byte of its own orders' codes.
TEST(ModulesExamensMatieres, ModuleNumbersAreThoseOfTheirOrders) {
  // Pairs each table with the code of its own create order, so a wrong module number in a
  // description is caught here.
  const std::pair<const TUniteTable*, CodeTraitement> lCas[] = {
      {&UniteExamenScolaire, CM_CREER_EXAMEN_SCOLAIRE},
      {&UniteRelationExamenScolaireMetaMatiere, CM_CREER_RELATION_EXAMEN_SCOLAIRE_METAMATIERE},
      {&UniteOrientationEleve, CM_CREER_ORIENTATIONELEVE},
      {&UniteMetaMatiere, CM_CREER_METAMATIERE},
      {&UniteMatiere, CM_CREER_MATIERE}};
  // The module is bits 16 to 23 of the code: a code of 0x000F0001 would give 0x0F, the number in
  // the exam table's description. The table's name is added to the message so that a failure tells
  // which pair is wrong.
  for (const auto& [lUnite, lCode] : lCas)
    EXPECT_EQ(lUnite->Description().Module, (lCode >> 16) & 0xFF) << lUnite->Description().Nom;
}
