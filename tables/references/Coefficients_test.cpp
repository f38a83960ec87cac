// Walks of the coefficient tables: collected first, so a callback may delete.
#include <gtest/gtest.h>

#include "store/Xi.h"
#include "tables/personnes/Classes.h"
#include "tables/references/Coefficients.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

namespace Coefficients_test_detail {
// The tables are globals, so they are freed after each test to give the next one a clean start.
class Coefficients : public ::testing::Test {
protected:
  void TearDown() override
  {
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
  }
};
// Deletes the record being visited and returns false, so that the walk goes on to the next one.
bool SupprimerEtCompter(void* d)
{
  ++*static_cast<int*>(d);
  UniteRelationClasseSimulation.Supprimer(0x803D0300);
  return false;
}
}  // namespace Coefficients_test_detail
using Coefficients_test_detail::Coefficients;

TEST_F(Coefficients, WalksOfTheCurrentClassAndSimulation)
{
  TCaptureLien lien(false);
  // The callback would return true if it were called, so false shows that it never ran.
  EXPECT_FALSE(PourChaqueCoefficientGeneralDeClasse([](void*) { return true; }, nullptr));  // no table
  for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteClasse), &UniteSimulation, &UniteRelationClasseSimulation,
                         &UniteCoefficientGeneral})
    u->CreerTable();
  const uint32_t c1 = InsererEnregistrement(UniteClasse, 1, std::vector<uint8_t>(DispositionClasse::Taille, 0));
  const uint32_t c2 = InsererEnregistrement(UniteClasse, 2, std::vector<uint8_t>(DispositionClasse::Taille, 0));
  const uint32_t s1 = InsererEnregistrement(UniteSimulation, 11, std::vector<uint8_t>(DispositionSimulation::Taille, 0));
  const uint32_t s2 = InsererEnregistrement(UniteSimulation, 12, std::vector<uint8_t>(DispositionSimulation::Taille, 0));
  // Links hold the record numbers returned by the inserts, not idents such as 1 or 11.
  auto Relation = [&](uint32_t aIdent, uint32_t aClasse, uint32_t aSimulation) {
    std::vector<uint8_t> r(DispositionRelationClasseSimulation::Taille, 0);
    EcrireU32(r, DispositionRelationClasseSimulation::Classe, aClasse);
    EcrireU32(r, DispositionRelationClasseSimulation::Simulation, aSimulation);
    InsererEnregistrement(UniteRelationClasseSimulation, aIdent, r);
  };
  Relation(1, c1, s1);
  Relation(2, c1, s2);
  Relation(3, c2, s1);
  auto Coefficient = [&](uint32_t aIdent, uint32_t aClasse, uint32_t aSimulation) {
    std::vector<uint8_t> r(DispositionCoefficientGeneral::Taille, 0);
    EcrireU32(r, DispositionCoefficientGeneral::Classe, aClasse);
    EcrireU32(r, DispositionCoefficientGeneral::Simulation, aSimulation);
    InsererEnregistrement(UniteCoefficientGeneral, aIdent, r);
  };
  // Class c1 has coefficients 1 and 2, and simulation s2 has 2 and 3. Both walks therefore count
  // two, but over different records.
  Coefficient(1, c1, 0);
  Coefficient(2, c1, s2);
  Coefficient(3, c2, s2);

  // The comma operator increments the counter and then yields false, which keeps the walk going.
  auto Compter = [](void* d) { return ++*static_cast<int*>(d), false; };
  ASSERT_TRUE(UniteClasse.AllerA(c1));
  int n = 0;
  PourChaqueCoefficientGeneralDeClasse(Compter, &n);
  EXPECT_EQ(n, 2);
  ASSERT_TRUE(UniteSimulation.AllerA(s2));
  n = 0;
  PourChaqueCoefficientGeneralDeSimulation(Compter, &n);
  EXPECT_EQ(n, 2);

  // Deleting each visited link does not stop the walk; the last simulation stays current.
  n = 0;
  ASSERT_TRUE(UniteClasse.AllerA(c1));
  PourChaqueRelationClasseSimulationDeClasse(&Coefficients_test_detail::SupprimerEtCompter, &n);
  EXPECT_EQ(n, 2);
  // Relations 1 and 2 belonged to c1 and are gone; relation 3, of c2, remains.
  EXPECT_EQ(UniteRelationClasseSimulation.Nombre(), 1u);
  // Ident 12 is s2, linked by the last relation visited: the walk restores its own table's
  // position but not that of the simulations.
  EXPECT_EQ(UniteSimulation.Ident(), 12u);

  n = 0;
  // The relation table now exists but the pupil table was not created, so the key is 0 and nothing
  // is visited.
  UniteRelationEleveJeuCoefficient.CreerTable();
  EXPECT_FALSE(PourChaqueRelationEleveJeuCoefficientDEleve(Compter, &n));  // no current pupil
  EXPECT_EQ(n, 0);
}
