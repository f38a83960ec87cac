// Level/meta-subject relations: the create order on both roads, the order a
// new relation takes, and the local renumbering routines.
#include "tables/references/RelationNiveauMetaMatiere.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "store/Xi.h"
#include "tables/enseignement/Matieres.h"
#include "tables/personnes/NumerosTables.h"
#include "tables/references/Niveaux.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

namespace RelationNiveauMetaMatiere_test_detail {
namespace D = DispositionRelationNiveauMetaMatiere;

// Fixture with three levels (idents 60, 50, and 40 with an empty code) and four meta-subjects
// (idents 100 to 103). The tests pass record numbers to the routines, while the idents show up
// only in orders and images, so the two must not be mixed. The ident counter starts at 20, which
// makes the first locally created relation 21, clear of the small idents that the tests insert
// directly.
class RelationsNiveauMeta : public ::testing::Test {
 protected:
  void SetUp() override {
    UniteNiveau.CreerTable();
    UniteMetaMatiere.CreerTable();
    UniteRelationNiveauMetaMatiere.CreerTable();
    std::vector<uint8_t> n(DispositionNiveau::Taille, 0);
    EcrireTexte(n, DispositionNiveau::Code, "6EME");
    Sixieme = InsererEnregistrement(UniteNiveau, 60, n);
    EcrireTexte(n, DispositionNiveau::Code, "5EME");
    Cinquieme = InsererEnregistrement(UniteNiveau, 50, n);
    EcrireTexte(n, DispositionNiveau::Code, "");
    SansCode = InsererEnregistrement(UniteNiveau, 40, n);
    for (uint32_t i = 0; i < 4; ++i) Metas.push_back(InsererEnregistrement(UniteMetaMatiere, 100 + i, {}));
    CompteursArticles[0][NumeroTable::RelationNiveauMetaMatiere] = 20;
  }
  void TearDown() override {
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
  }
  // A relation put straight into the table.
  uint32_t Relation(uint32_t aIdent, uint32_t aNiveau, uint32_t aMeta, int32_t aOrdre, uint8_t aAffiche) {
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireU32(e, D::Niveau, aNiveau);
    EcrireU32(e, D::MetaMatiere, aMeta);
    EcrireU32(e, D::Ordre, static_cast<uint32_t>(aOrdre));
    e[D::Affiche] = aAffiche;
    return InsererEnregistrement(UniteRelationNiveauMetaMatiere, aIdent, e);
  }
  // Folds order and shown flag into one signed number: order 2 reads as 2 when shown and -2 when
  // hidden. Order 0 reads as 0 either way, so the sign tells nothing for an unnumbered relation.
  // Reading moves the current record of the relations table.
  std::vector<int32_t> Ordres(std::initializer_list<uint32_t> aNumeros) {
    std::vector<int32_t> r;
    for (uint32_t n : aNumeros) {
      UniteRelationNiveauMetaMatiere.AllerA(n);
      r.push_back(static_cast<int32_t>(UniteRelationNiveauMetaMatiere.Valeur32(D::Ordre)) *
                  (UniteRelationNiveauMetaMatiere.Octet(D::Affiche) ? 1 : -1));
    }
    return r;
  }
  uint32_t Sixieme = 0, Cinquieme = 0, SansCode = 0;
  std::vector<uint32_t> Metas;
};
}  // namespace RelationNiveauMetaMatiere_test_detail
using RelationNiveauMetaMatiere_test_detail::RelationsNiveauMeta;
namespace DRNM = DispositionRelationNiveauMetaMatiere;

TEST_F(RelationsNiveauMeta, LocalCreateTakesTheLevelCountAsOrder) {
  TCaptureLien lien(false);
  for (uint32_t i = 0; i < 3; ++i) Relation(i + 1, Sixieme, Metas[i], static_cast<int32_t>(i + 1), 1);
  ASSERT_TRUE(CreerRelationNiveauMetaMatiere(Sixieme, Metas[3]));
  EXPECT_EQ(UniteRelationNiveauMetaMatiere.Ident(), 21u);
  // The count is taken before the new relation joins the level: three relations exist, so the
  // order is 3, although the level counts four afterwards.
  EXPECT_EQ(UniteRelationNiveauMetaMatiere.Valeur32(DRNM::Ordre), 3u);
  EXPECT_EQ(UniteRelationNiveauMetaMatiere.Octet(DRNM::Affiche), 1);
  EXPECT_EQ(NombreRelationNiveauMetaMatiereDeNiveau(Sixieme), 4u);
  EXPECT_EQ(lien.Marques, 1);
  // A missing end refuses the create and leaves the counter.
  EXPECT_FALSE(CreerRelationNiveauMetaMatiere(Sixieme, 99));
  // 99 is not the record number of a meta-subject here and 0 stands for no record, so each end is
  // refused once. The counter below still reads 21, from the one create that succeeded.
  EXPECT_FALSE(CreerRelationNiveauMetaMatiere(0, Metas[0]));
  EXPECT_EQ(CompteursArticles[0][NumeroTable::RelationNiveauMetaMatiere], 21);
}

TEST_F(RelationsNiveauMeta, ServerCreateSendsBothIdentsAndTakesTheAnsweredIdent) {
  TCaptureLien lien(true);
  // The link answers the create with an ident in four bytes, low byte first: 0x2A, that is 42.
  lien.OctetsReponse = {0x2A, 0, 0, 0};
  // The capture only records requests, so the relation named by the answer is put in the table
  // beforehand. It holds another meta-subject than the one requested, which shows that the result
  // is found by the answered ident and not by its content.
  Relation(0x2A, Cinquieme, Metas[1], 1, 1);
  ASSERT_TRUE(CreerRelationNiveauMetaMatiere(Cinquieme, Metas[2]));
  ASSERT_EQ(lien.Requetes.size(), 1u);
  EXPECT_EQ(lien.Requetes[0].Code, CM_CREER_RELATION_NIVEAU_METAMATIERE);
  // The two arguments were record numbers, but the order carries idents: 50 for the level at byte
  // 0 and 102 for the third meta-subject at byte 4.
  EXPECT_EQ(lien.Requetes[0].Donnees, TImageEssai(8).U32(0, 50).U32(4, 102).Octets);
  EXPECT_EQ(UniteRelationNiveauMetaMatiere.Ident(), 0x2Au);
  SupprimerRelationNiveauMetaMatiere();
  ASSERT_EQ(lien.Requetes.size(), 2u);
  EXPECT_EQ(lien.Requetes[1].Code, CM_SUPPRIMER_RELATION_NIVEAU_METAMATIERE);
  // A deletion names its relation in the request's value and sends no data block.
  EXPECT_EQ(lien.Requetes[1].Valeur, 0x2Au);
  EXPECT_TRUE(lien.Requetes[1].Donnees.empty());
}

TEST_F(RelationsNiveauMeta, RenumberingIsLocalAndPerLevel) {
  TCaptureLien lien(false);
  const uint32_t a = Relation(1, Sixieme, Metas[0], 5, 0), b = Relation(2, Sixieme, Metas[1], 9, 1);
  const uint32_t c = Relation(3, Cinquieme, Metas[0], 2, 0), d = Relation(4, Cinquieme, Metas[1], 2, 1);
  RenumeroterRelationsNiveauMetaMatiere();
  // Orders 5 and 9 close up to 1 and 2, keeping their sequence. Both results are positive, so the
  // renumbering has also shown the first relation, which was hidden.
  EXPECT_EQ(Ordres({a, b}), (std::vector<int32_t>{1, 2}));
  // Both relations of this level start with order 2. Which of them comes first is not part of the
  // contract, so only the pair of results, 1 and 2, is checked.
  const auto lCinquieme = Ordres({c, d});
  EXPECT_EQ(std::min(lCinquieme[0], lCinquieme[1]), 1);
  EXPECT_EQ(std::max(lCinquieme[0], lCinquieme[1]), 2);
  EXPECT_TRUE(lien.Requetes.empty());
  // Four relations are rewritten, yet the whole pass marks the link once.
  EXPECT_EQ(lien.Marques, 1);
}

TEST_F(RelationsNiveauMeta, NumberingWithoutOrderAndShowingLevels) {
  TCaptureLien lien(false);
  const uint32_t a = Relation(1, Sixieme, Metas[0], 0, 0), b = Relation(2, Sixieme, Metas[1], 0, 0);
  NumeroterRelationsNiveauMetaMatiereSansOrdre();
  EXPECT_EQ(Ordres({a}), (std::vector<int32_t>{-2}));  // nothing numbered yet: 1 + 1
  EXPECT_EQ(Ordres({b}), (std::vector<int32_t>{-3}));  // after the first got 2
  // Levels with relations but none shown get all shown; a level without code is left.
  const uint32_t s = Relation(5, SansCode, Metas[2], 1, 0);
  AfficherRelationsNiveauMetaMatiereDesNiveaux();
  // Showing a level flips the signs from -2 and -3 to 2 and 3 and leaves the orders alone. The
  // relation of the level without code stays hidden at -1.
  EXPECT_EQ(Ordres({a, b, s}), (std::vector<int32_t>{2, 3, -1}));
  EXPECT_TRUE(lien.Requetes.empty());
}

TEST_F(RelationsNiveauMeta, WalksMakeTheOtherEndCurrent) {
  Relation(1, Sixieme, Metas[0], 1, 1);
  Relation(2, Cinquieme, Metas[0], 1, 1);
  Relation(3, Sixieme, Metas[2], 2, 0);
  UniteNiveau.AllerA(Sixieme);
  // The callbacks return false to keep the walk going. The idents are sorted before comparing
  // because the visiting order is not what is tested.
  std::vector<uint32_t> lVues;
  PourChaqueRelationNiveauMetaMatiereDeNiveau(
      [](void* d) { return static_cast<std::vector<uint32_t>*>(d)->push_back(UniteMetaMatiere.Ident()), false; },
      &lVues);
  std::sort(lVues.begin(), lVues.end());
  EXPECT_EQ(lVues, (std::vector<uint32_t>{100, 102}));
  EXPECT_EQ(XiNumeroCourant(UniteNiveau.Handle()), Sixieme);
  // One shown relation is enough: the first is shown while the third, on the same level, is
  // hidden.
  EXPECT_TRUE(ExisteRelationNiveauMetaMatiereAfficheeDeNiveau());
  UniteMetaMatiere.AllerA(Metas[0]);
  lVues.clear();
  PourChaqueRelationNiveauMetaMatiereDeMetaMatiere(
      [](void* d) { return static_cast<std::vector<uint32_t>*>(d)->push_back(UniteNiveau.Ident()), false; }, &lVues);
  std::sort(lVues.begin(), lVues.end());
  EXPECT_EQ(lVues, (std::vector<uint32_t>{50, 60}));
  // A deleted meta-subject leaves 0 in the image.
  UniteRelationNiveauMetaMatiere.Trouver(3);
  UniteMetaMatiere.AllerA(Metas[2]);
  XiSupprimer(UniteMetaMatiere.Handle());
  UniteRelationNiveauMetaMatiere.Trouver(3);
  // Image fields sit four bytes before their record offsets: ident at 0, level at 4, meta-subject
  // at 8, order at 12, shown flag at 16. The level is written as its ident 60, and the bytes at 8
  // stay 0 because the meta-subject is gone.
  EXPECT_EQ(ImageCourante(UniteRelationNiveauMetaMatiere), TImageEssai(20).U32(0, 3).U32(4, 60).U32(12, 2).Octets);
}

TEST_F(RelationsNiveauMeta, NumberingWithoutOrderFollowsTheHighestOrderOfTheLevel) {
  TCaptureLien lien(false);
  // Made in an order where the highest order is not the last record of the level.
  Relation(1, Sixieme, Metas[0], 5, 1);
  Relation(2, Sixieme, Metas[1], 2, 1);
  const uint32_t c = Relation(3, Sixieme, Metas[2], 0, 1);
  Relation(4, Cinquieme, Metas[0], 9, 1);
  NumeroterRelationsNiveauMetaMatiereSansOrdre();
  // The highest order on the level is 5, held by its first record, so the unnumbered relation gets
  // 5 + 1 = 6. The 9 belongs to another level and does not count.
  EXPECT_EQ(Ordres({c}), (std::vector<int32_t>{6}));
}
