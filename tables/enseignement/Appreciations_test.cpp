// Report-card remarks: the content by kind, the walkers, whether a remark is
// retained for a teacher file, and the two delete orders.
#include "tables/enseignement/Appreciations.h"

#include <gtest/gtest.h>

#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

namespace Appreciations_test_detail {
namespace DA = DispositionAppreciation;

// Gives each test fresh tables with one pupil, one archived pupil, one class and one service. The
// identifiers 500, 501, 80 and 37 are what the file images show, while the members hold the record
// numbers that links are made of.
class TableAppreciationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (TUniteTable* u :
         std::initializer_list<TUniteTable*>{&UniteAppreciation, &UniteEleve, &UniteClasse, &UniteService})
      u->CreerTable();
    Eleve = InsererEnregistrement(UniteEleve, 500, {});
    std::vector<uint8_t> h(DispositionEleve::Taille, 0);
    h[DispositionEleve::Historique] = 1;
    Archive = InsererEnregistrement(UniteEleve, 501, h);
    Classe = InsererEnregistrement(UniteClasse, 80, {});
    Service = InsererEnregistrement(UniteService, 37, {});
  }
  // Goes through the whole list of tables rather than the four created above, because a test may
  // create more, as RetainedRemarks does with the class memberships.
  void TearDown() override {
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
  }
  // Inserts a remark on the fixture's class and returns its record number, which
  // AppreciationRetenue expects; aIdent is the identifier used by Trouver. The period is fixed at
  // 1, the value from which the class walk starts its search.
  uint32_t Remarque(uint32_t aIdent, uint32_t aEleve, uint32_t aService, int32_t aGenre,
                    const std::string& aTexte = "") {
    std::vector<uint8_t> e(DA::Taille, 0);
    EcrireU32(e, DA::Eleve, aEleve);
    EcrireU32(e, DA::Classe, Classe);
    EcrireU32(e, DA::Service, aService);
    EcrireU32(e, DA::Periode, 1);
    EcrireU32(e, DA::Genre, static_cast<uint32_t>(aGenre));
    EcrireTexte(e, DA::Contenu, aTexte);
    return InsererEnregistrement(UniteAppreciation, aIdent, e);
  }
  TCaptureLien lien{false};
  uint32_t Eleve = 0, Archive = 0, Classe = 0, Service = 0;
};
}  // namespace Appreciations_test_detail

using namespace Appreciations_test_detail;

TEST_F(TableAppreciationTest, ContentByKind) {
  const std::string lTexte = "Bon trimestre, continuez";
  Remarque(1, Eleve, Service, 3, lTexte);
  // Links come out as identifiers: the pupil's record number becomes 500. Nothing is expected at
  // 20, as the fixture creates no period table for the link to period 1.
  EXPECT_EQ(ImageCourante(UniteAppreciation),
            TImageEssai(284).U32(0, 1).U32(8, 500).U32(12, 80).U32(16, 37).U32(24, 3).Texte(28, lTexte).Octets);
  // Kind 8: one byte at 28, the text's other bytes not written.
  Remarque(2, Eleve, Service, 8, lTexte);
  // The byte kept for kind 8 is the first one of the content field, which for a text is its
  // length.
  EXPECT_EQ(ImageCourante(UniteAppreciation), TImageEssai(284)
                                                  .U32(0, 2)
                                                  .U32(8, 500)
                                                  .U32(12, 80)
                                                  .U32(16, 37)
                                                  .U32(24, 8)
                                                  .U8(28, static_cast<uint8_t>(lTexte.size()))
                                                  .Octets);
  // Kind 12 lies above 9, so the image keeps the links and the kind but no content at all.
  Remarque(3, Eleve, Service, 12, lTexte);
  EXPECT_EQ(ImageCourante(UniteAppreciation),
            TImageEssai(284).U32(0, 3).U32(8, 500).U32(12, 80).U32(16, 37).U32(24, 12).Octets);
  // A full-length text.
  Remarque(4, 0, 0, 9, std::string(255, 'x'));
  EXPECT_EQ(ImageCourante(UniteAppreciation),
            TImageEssai(284).U32(0, 4).U32(12, 80).U32(24, 9).Texte(28, std::string(255, 'x')).Octets);
  // The section is the four images end to end, with nothing between or around them.
  EXPECT_EQ(SectionTable(UniteAppreciation).size(), 4u * 284);
}

TEST_F(TableAppreciationTest, RetainedRemarks) {
  // The pupil's class membership over the school year decides.
  UniteRelationClasseEleve.CreerTable();
  const TDateTime P = Parametres().PremiereDate;
  // Eleven days of membership are enough: the test asks for a class at some time in the year, not
  // throughout it.
  ASSERT_TRUE(CreerRelationClasseEleve(Classe, Eleve, P + 30, P + 40));
  // Three class remarks cover the rule: a has a service and an ordinary kind, b has kind 9, and c
  // has no service.
  const uint32_t a = Remarque(1, 0, Service, 3), b = Remarque(2, 0, Service, 9), c = Remarque(3, 0, 0, 3);
  const uint32_t d = Remarque(4, Eleve, Service, 3), f = Remarque(5, Archive, Service, 3);
  EXPECT_FALSE(AppreciationRetenue(a));
  EXPECT_TRUE(AppreciationRetenue(b));
  EXPECT_TRUE(AppreciationRetenue(c));
  EXPECT_TRUE(AppreciationRetenue(d));
  EXPECT_FALSE(AppreciationRetenue(f));  // archived
  // Class 0 over the whole year takes away the membership made above, so the same remark d changes
  // its answer without being touched.
  ASSERT_TRUE(AffecterEleveALaClasse(Eleve, 0, P, P + 364));
  EXPECT_FALSE(AppreciationRetenue(d));  // no class during the year
  // No remark has record number 99, and a remark that cannot be reached is not kept.
  EXPECT_FALSE(AppreciationRetenue(99));
}

TEST_F(TableAppreciationTest, WalkersAndDeletes) {
  Remarque(1, 0, 0, 1);      // class remark
  Remarque(2, 0, 0, 4);      // class remark
  Remarque(3, Eleve, 0, 2);  // pupil remark without service
  Remarque(4, Eleve, Service, 2);
  auto lCompter = [](bool (*aWalk)(TypeRappelTable, void*)) {
    uint32_t n = 0;
    // The comma expression counts and then returns false, so the walk runs to its end.
    aWalk([](void* d) { return ++*static_cast<uint32_t*>(d), false; }, &n);
    return n;
  };
  ASSERT_TRUE(UniteClasse.AllerA(Classe));
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  ASSERT_TRUE(UniteService.AllerA(Service));
  // Remarks 1 and 2 differ only by kind and both count for the class. The pupil walk leaves out
  // remark 4, which has a service, and the service walk finds only that one.
  EXPECT_EQ(lCompter(&PourChaqueAppreciationDeClasse), 2u);
  EXPECT_EQ(lCompter(&PourChaqueAppreciationDEleve), 1u);
  EXPECT_EQ(lCompter(&PourChaqueAppreciationDeService), 1u);

  ASSERT_TRUE(UniteAppreciation.Trouver(3));
  // Without a connection the remark goes at once, four becoming three, and the link is marked
  // once.
  EXPECT_TRUE(SupprimerAppreciation());
  EXPECT_EQ(UniteAppreciation.Nombre(), 3u);
  EXPECT_EQ(lien.Marques, 1);
  // Deleting the service takes its remarks.
  SupprimerService();
  EXPECT_EQ(UniteAppreciation.Nombre(), 2u);
  EXPECT_FALSE(UniteAppreciation.Trouver(4));

  // Once connected, both deletions are recorded as requests. The delete order carries the value 2
  // for the remark, while the destroy order has no data.
  lien.Connecte = true;
  ASSERT_TRUE(UniteAppreciation.Trouver(2));
  EXPECT_TRUE(SupprimerAppreciation());
  EXPECT_TRUE(DetruireAppreciation());
  ASSERT_EQ(lien.Requetes.size(), 2u);
  EXPECT_EQ(lien.Requetes[0].Code, 0x80390301u);
  EXPECT_EQ(lien.Requetes[0].Valeur, 2u);
  EXPECT_EQ(lien.Requetes[1].Code, 0x80390300u);
  EXPECT_TRUE(lien.Requetes[1].Donnees.empty());

  // With the tables released there is no current record, so the routines must answer false without
  // calling back.
  for (TUniteTable* u : UnitesTables()) u->LibererTable();
  EXPECT_FALSE(SupprimerAppreciation());
  EXPECT_FALSE(PourChaqueAppreciationDeClasse([](void*) { return true; }, nullptr));
  EXPECT_FALSE(AppreciationRetenue(1));
}
