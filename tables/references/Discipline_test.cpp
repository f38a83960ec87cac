// Discipline vocabulary: nature and agent searches, topic counts, agent kinds and duration texts.
#include <gtest/gtest.h>

#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/references/Discipline.h"
#include "tables/testsupport/RemplirTable.h"

namespace Discipline_test_detail {
// The tables are globals; freeing them lets each test begin with none, which the first checks
// below rely on.
class Discipline : public ::testing::Test {
protected:
  void TearDown() override
  {
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
  }
};
}  // namespace Discipline_test_detail
using Discipline_test_detail::Discipline;

TEST_F(Discipline, SearchesAndCounts)
{
  EXPECT_EQ(PremiereNaturePunitionDeGenre(1), 0u);  // no table
  EXPECT_FALSE(ChercherAgentParCode("CPE"));
  EXPECT_EQ(NombreObjetsDeGenre(1), 0u);
  for (TUniteTable* u : {&UniteNaturePunition, &UniteAgent, &UniteObjetDossier, &UniteNatureSanction}) u->CreerTable();

  // The same buffer serves for several inserts, so a field that is not rewritten keeps its value:
  // "Colle" also has kind 1.
  std::vector<uint8_t> n(DispositionNature::Taille, 0);
  n[DispositionNature::Genre] = 1;
  EcrireTexte(n, DispositionNature::Nom, "Retenue");
  const uint32_t lRetenue = InsererEnregistrement(UniteNaturePunition, 1, n);
  EcrireTexte(n, DispositionNature::Nom, "Colle");
  const uint32_t lColle = InsererEnregistrement(UniteNaturePunition, 2, n);
  n[DispositionNature::Genre] = 3;
  InsererEnregistrement(UniteNaturePunition, 3, n);
  // "Colle" was inserted after "Retenue" but comes first by name, so insertion order plays no
  // part.
  EXPECT_EQ(PremiereNaturePunitionDeGenre(1), lColle);  // kind, then name
  // Kind 2 falls between the stored 1 and 3, so the search lands on a 3 that must be rejected;
  // kind 4 lies past the last record.
  EXPECT_EQ(PremiereNaturePunitionDeGenre(2), 0u);
  EXPECT_EQ(PremiereNaturePunitionDeGenre(4), 0u);
  EXPECT_NE(lRetenue, 0u);

  n[DispositionNature::Genre] = 4;
  const uint32_t lNature = InsererEnregistrement(UniteNatureSanction, 7, n);
  EXPECT_EQ(GenreNatureSanction(lNature), 4);
  EXPECT_EQ(GenreNatureSanction(0), 0);

  std::vector<uint8_t> a(DispositionAgent::Taille, 0);
  EcrireTexte(a, DispositionAgent::Code, "CPE");
  InsererEnregistrement(UniteAgent, 4, a);
  // "CP" is the beginning of "CPE", which checks that a code is matched in full and not by prefix.
  EcrireTexte(a, DispositionAgent::Code, "CP");
  InsererEnregistrement(UniteAgent, 5, a);
  ASSERT_TRUE(ChercherAgentParCode("CPEX"));  // first 3 characters
  EXPECT_EQ(UniteAgent.Ident(), 4u);
  EXPECT_FALSE(ChercherAgentParCode("C"));

  std::vector<uint8_t> o(DispositionObjetDossier::Taille, 0);
  o[DispositionObjetDossier::Genre] = 2;
  EcrireTexte(o, DispositionObjetDossier::Libelle, "B");
  o[DispositionObjetDossier::DossierImpose] = 1;
  // The only topic with DossierImpose set. Kind 2 gets two topics and kind 3 one, so the count of
  // 2 also shows that the walk stops at the next kind.
  const uint32_t lObjet = InsererEnregistrement(UniteObjetDossier, 1, o);
  EcrireTexte(o, DispositionObjetDossier::Libelle, "A");
  o[DispositionObjetDossier::DossierImpose] = 0;
  InsererEnregistrement(UniteObjetDossier, 2, o);
  o[DispositionObjetDossier::Genre] = 3;
  InsererEnregistrement(UniteObjetDossier, 3, o);
  EXPECT_EQ(NombreObjetsDeGenre(2), 2u);
  EXPECT_EQ(NombreObjetsDeGenre(1), 0u);
  EXPECT_TRUE(ObjetImposeDossier(lObjet));
  EXPECT_FALSE(ObjetImposeDossier(0));
}

TEST_F(Discipline, AgentKindsAndDurationTexts)
{
  EXPECT_EQ(LibelleGenreAgent(0), "");
  EXPECT_EQ(LibelleGenreAgent(7), "");
  EXPECT_EQ(LibelleGenreAgent(3), TraduireCle("ZelAgentCPE"));

  UniteDureeSanction.CreerTable();
  struct Cas {
    uint32_t Nombre;
    uint8_t Unite;
    std::string Attendu;
  };
  // Covers the singular, the plural, 0 taken as plural, and months. Unit 5 is unknown, so the
  // initial "avant" must remain.
  const Cas lCas[] = {{1, 0, "1 " + TraduireCle("ZelDureeSanctionJour")},
                      {3, 0, "3 " + TraduireCle("ZelDureeSanctionJours")},
                      {0, 1, "0 " + TraduireCle("ZelDureeSanctionSemaines")},
                      {1, 2, "1 " + TraduireCle("ZelDureeSanctionMois")},
                      {5, 5, "avant"}};
  uint32_t lIdent = 0;
  for (const Cas& c : lCas) {
    std::vector<uint8_t> e(DispositionDureeSanction::Taille, 0);
    EcrireU32(e, DispositionDureeSanction::Nombre, c.Nombre);
    e[DispositionDureeSanction::Unite] = c.Unite;
    // The inserted record becomes the current one, which is the record LibelleDureeSanction reads;
    // each case gets its own ident.
    InsererEnregistrement(UniteDureeSanction, ++lIdent, e);
    std::string t = "avant";
    LibelleDureeSanction(t);
    EXPECT_EQ(t, c.Attendu);
  }
}
