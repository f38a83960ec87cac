// Level codes and labels, level-orientation relations and specialities of an orientation.
#include <gtest/gtest.h>

#include <cstring>

#include "store/Xi.h"
#include "tables/personnes/Classes.h"
#include "tables/references/Niveaux.h"
#include "tables/references/Orientations.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

namespace Niveaux_test_detail {
class Niveaux : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The cast gives the first element the same type as the others; without it the braced list
    // would mix two pointer types and the loop would not compile.
    for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteNiveau), &UniteOrientation, &UniteRelationOrientationNiveau,
                           &UniteSpecialite})
      u->CreerTable();
  }
  void TearDown() override
  {
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
  }
  uint32_t Niveau(uint32_t aIdent, const std::string& aCode)
  {
    // Returns the record number, which is what links store, and not the identifier passed in.
    std::vector<uint8_t> e(DispositionNiveau::Taille, 0);
    EcrireTexte(e, DispositionNiveau::Code, aCode);
    return InsererEnregistrement(UniteNiveau, aIdent, e);
  }
};
// Returning false lets the walk go on, so the counter reaches the full number of records.
bool Compter(void* d) { return ++*static_cast<int*>(d), false; }
}  // namespace Niveaux_test_detail
using Niveaux_test_detail::Niveaux;

TEST_F(Niveaux, CodesAndNumberedLabels)
{
  // The identifiers 5, 3, 4, 6 are deliberately out of order, so that a section sorted by
  // identifier would differ from one in record order.
  const uint32_t lQuatrieme = Niveau(5, "4EME");
  Niveau(3, "TERMINALE");
  Niveau(4, "CAP1");
  Niveau(6, "ABCDEFGHIJ");
  ASSERT_TRUE(TrouverNiveauQuatrieme());
  EXPECT_EQ(LibelleNiveau(true), "4EME (3)");
  EXPECT_EQ(LibelleNiveau(false), "4EME");
  EXPECT_FALSE(TrouverNiveauTroisieme());
  ASSERT_TRUE(ChercherNiveauParCode("TERMINALE"));
  EXPECT_EQ(LibelleNiveau(true), "TERMINALE (7)");
  ASSERT_TRUE(ChercherNiveauParCode("CAP1"));
  EXPECT_EQ(LibelleNiveau(true), "CAP1");
  // The stored code fills all 10 characters; the 13 given here are cut to that length before the
  // search.
  EXPECT_TRUE(ChercherNiveauParCode("ABCDEFGHIJKLM"));  // first 10 characters
  // The level section in record order.
  const std::string s = SectionTable(UniteNiveau);
  ASSERT_EQ(s.size(), 4u * 276);
  // Each level takes 276 bytes and starts with its identifier, so the first two entries must show
  // 5 and then 3, as inserted.
  EXPECT_EQ(s[0], 5);
  EXPECT_EQ(s[276], 3);
  int n = 0;
  PourChaqueNiveau(&Niveaux_test_detail::Compter, &n);
  EXPECT_EQ(n, 4);

  UniteClasse.CreerTable();
  std::vector<uint8_t> c(DispositionClasse::Taille, 0);
  EcrireU32(c, DispositionClasse::Niveau, lQuatrieme);
  InsererEnregistrement(UniteClasse, 1, c);
  // Puts the level table on a record other than the class's level, so the label has to move away
  // and come back.
  ChercherNiveauParCode("CAP1");
  EXPECT_EQ(LibelleNiveauClasse(true), "4EME (3)");
  EXPECT_EQ(LibelleNiveau(false), "CAP1");  // position kept
}

TEST_F(Niveaux, RelationsAndSpecialitiesOfTheCurrentRecord)
{
  const uint32_t lNiveau = Niveau(1, "2NDE");
  std::vector<uint8_t> o(DispositionOrientation::Taille, 0);
  EcrireTexte(o, DispositionOrientation::Code, "GT");
  const uint32_t lGT = InsererEnregistrement(UniteOrientation, 1, o);
  EcrireTexte(o, DispositionOrientation::Code, "PRO");
  const uint32_t lPro = InsererEnregistrement(UniteOrientation, 2, o);
  for (uint32_t lOrientation : {lGT, lPro}) {
    std::vector<uint8_t> r(DispositionRelationOrientationNiveau::Taille, 0);
    EcrireU32(r, DispositionRelationOrientationNiveau::Niveau, lNiveau);
    // The link holds the orientation's record number; the same value is reused as the relation's
    // identifier only to keep the two relations distinct.
    EcrireU32(r, DispositionRelationOrientationNiveau::Orientation, lOrientation);
    InsererEnregistrement(UniteRelationOrientationNiveau, lOrientation, r);
  }
  EXPECT_TRUE(ChercherRelationOrientationNiveau(lPro, lNiveau));
  EXPECT_FALSE(ChercherRelationOrientationNiveau(lPro, lNiveau + 1));
  // The nature's label of a relation; empty without a nature or a relation.
  UniteNature.CreerTable();
  std::vector<uint8_t> na(DispositionNatureOrientation::Taille, 0);
  EcrireTexte(na, DispositionNatureOrientation::Nom, "Passage");
  const uint32_t lPassage = InsererEnregistrement(UniteNature, 5, na);
  ASSERT_TRUE(ChercherRelationOrientationNiveau(lPro, lNiveau));
  // Writes straight into the record buffer, so the relation must be current, which the search
  // above ensures. XiModifier then stores the change. The GT relation keeps nature 0 and must give
  // an empty label.
  std::memcpy(UniteRelationOrientationNiveau.Enregistrement() + DispositionRelationOrientationNiveau::Nature, &lPassage, 4);
  XiModifier(UniteRelationOrientationNiveau.Handle());
  EXPECT_EQ(LibelleNatureRelationOrientationNiveau(lPro, lNiveau), "Passage");
  EXPECT_EQ(LibelleNatureRelationOrientationNiveau(lGT, lNiveau), "");
  EXPECT_EQ(LibelleNatureRelationOrientationNiveau(lPro, lNiveau + 1), "");
  // The walk takes its parent from the current level, so that level is selected explicitly.
  UniteNiveau.AllerA(lNiveau);
  std::vector<std::string> lVues;
  // A lambda without captures converts to the plain callback type; the vector therefore travels
  // through the data pointer.
  PourChaqueRelationOrientationNiveauDeNiveau([](void* d) {
    static_cast<std::vector<std::string>*>(d)->push_back(LibelleOrientation());
    return false;
  }, &lVues);
  // Within one level the index sorts by orientation number, so GT, inserted first, precedes PRO.
  EXPECT_EQ(lVues, (std::vector<std::string>{"GT", "PRO"}));

  std::vector<uint8_t> sp(DispositionSpecialite::Taille, 0);
  EcrireU32(sp, DispositionSpecialite::Orientation, lPro);
  InsererEnregistrement(UniteSpecialite, 1, sp);
  // Same orientation and same empty name: the two records have equal index keys, and both must be
  // kept and visited.
  InsererEnregistrement(UniteSpecialite, 2, sp);
  int n = 0;
  UniteOrientation.AllerA(lPro);
  PourChaqueSpecialiteDOrientation(&Niveaux_test_detail::Compter, &n);
  EXPECT_EQ(n, 2);
  // No speciality links to GT, so the callback must not run at all.
  UniteOrientation.AllerA(lGT);
  n = 0;
  PourChaqueSpecialiteDOrientation(&Niveaux_test_detail::Compter, &n);
  EXPECT_EQ(n, 0);
}
