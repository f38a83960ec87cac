// Guidance reference tables: option labels, walks from a speciality and the
// existence tests' effect on the link table's current record.
#include "tables/references/Orientations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/Xi.h"
#include "tables/references/Niveaux.h"
#include "tables/testsupport/RemplirTable.h"

namespace Orientations_test_detail {
namespace R = DispositionRelationOrientations;

// Each test starts from freshly created tables and ends by freeing whatever UnitesTables() lists.
// A test that needs another table must add it to the list in SetUp, since only the six named there
// are created.
class Orientations : public ::testing::Test {
 protected:
  void SetUp() override {
    for (TUniteTable* u : {&UniteOption, &UniteLV1, &UniteEtablissementAccueil, &UniteRelationSpecialiteOption,
                           &UniteRelationEtablissementAccueilLV1, static_cast<TUniteTable*>(&UniteSpecialite)})
      u->CreerTable();
  }
  void TearDown() override {
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
  }
  // Builds a zeroed link record, writes the two record numbers at offsets 8 and 12, and returns
  // the new link's record number, which AllerA accepts. One helper serves several link tables
  // because they share the same layout.
  uint32_t Lien(TUniteTable& u, uint32_t aIdent, uint32_t a, uint32_t b) {
    std::vector<uint8_t> e(R::Taille, 0);
    EcrireU32(e, R::Premier, a);
    EcrireU32(e, R::Second, b);
    return InsererEnregistrement(u, aIdent, e);
  }
};
uint32_t OrientationsOptionTexte(const std::string& a, const std::string& b, const std::string& c) {
  std::vector<uint8_t> e(DispositionOption::Taille, 0);
  EcrireTexte(e, DispositionOption::Texte1, a);
  EcrireTexte(e, DispositionOption::Texte2, b);
  EcrireTexte(e, DispositionOption::Texte3, c);
  // The counter is static, so identifiers keep rising across calls and no two options built here
  // share one.
  static uint32_t lIdent = 0;
  return InsererEnregistrement(UniteOption, ++lIdent, e);
}
}  // namespace Orientations_test_detail
using Orientations_test_detail::Orientations;

// Each case inserts its own option and makes it current first, because LibelleOption takes no
// record argument and reads the current one.
TEST_F(Orientations, LibelleOption) {
  using Orientations_test_detail::OrientationsOptionTexte;
  struct {
    const char *a, *b, *c, *attendu;
  } lCas[] = {{"LATIN", "", "", "LATIN"},
              {"LATIN", "", "GREC", "LATIN"},  // no third without a second
              {"LATIN", "GREC", "", "LATIN - GREC"},
              {"LATIN", "GREC", "DANSE", "LATIN - GREC - DANSE"}};
  for (const auto& c : lCas) {
    UniteOption.AllerA(OrientationsOptionTexte(c.a, c.b, c.c));
    std::string t;
    LibelleOption(t);
    EXPECT_EQ(t, c.attendu);
  }
}

TEST_F(Orientations, SpecialityWalkAndExistenceTests) {
  // InsererEnregistrement takes an identifier and returns a record number. Links and AllerA use
  // the record numbers, while the walk below collects the identifiers 11 and 12.
  const uint32_t lSpecA = InsererEnregistrement(UniteSpecialite, 1, {});
  const uint32_t lSpecB = InsererEnregistrement(UniteSpecialite, 2, {});
  const uint32_t o1 = InsererEnregistrement(UniteOption, 11, {}), o2 = InsererEnregistrement(UniteOption, 12, {});
  Lien(UniteRelationSpecialiteOption, 1, lSpecA, o1);
  Lien(UniteRelationSpecialiteOption, 2, lSpecA, o2);
  UniteSpecialite.AllerA(lSpecA);
  std::vector<uint32_t> lVues;
  // The comma expression pushes the identifier, then yields false so that the walk goes on. Both
  // options are therefore visited and the walk itself answers false.
  EXPECT_FALSE(PourChaqueOptionDeSpecialite(
      [](void* d) { return static_cast<std::vector<uint32_t>*>(d)->push_back(UniteOption.Ident()), false; }, &lVues));
  EXPECT_EQ(lVues, (std::vector<uint32_t>{11, 12}));
  EXPECT_TRUE(ExisteRelationSpecialiteOption(o2));
  // A speciality without options: no callback, false.
  UniteSpecialite.AllerA(lSpecB);
  lVues.clear();
  // The callback would record a failure if it ran at all, and its true result would also make the
  // walk's answer differ from the expected false.
  EXPECT_FALSE(PourChaqueOptionDeSpecialite([](void*) { return ADD_FAILURE(), true; }, nullptr));
  EXPECT_FALSE(ExisteRelationSpecialiteOption(o1));
}

TEST_F(Orientations, LV1TestKeepsTheCurrentLinkWhenFalse) {
  const uint32_t lEtab = InsererEnregistrement(UniteEtablissementAccueil, 5, {});
  const uint32_t lAnglais = InsererEnregistrement(UniteLV1, 1, {}), lAllemand = InsererEnregistrement(UniteLV1, 2, {});
  const uint32_t lLien = Lien(UniteRelationEtablissementAccueilLV1, 7, lEtab, lAnglais);
  UniteEtablissementAccueil.AllerA(lEtab);
  // The link is made current beforehand so that the failed search has a position to preserve.
  UniteRelationEtablissementAccueilLV1.AllerA(lLien);
  EXPECT_FALSE(ExisteRelationEtablissementAccueilLV1(lAllemand));
  // The position is checked through the store and the content through the identifier, as a search
  // could disturb either one.
  EXPECT_EQ(XiNumeroCourant(UniteRelationEtablissementAccueilLV1.Handle()), lLien);
  EXPECT_EQ(UniteRelationEtablissementAccueilLV1.Ident(), 7u);
  EXPECT_TRUE(ExisteRelationEtablissementAccueilLV1(lAnglais));
}
