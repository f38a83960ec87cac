// A move of the first date of the year shifts lateness and exclusions when the
// caller asks the events to follow.
#include <gtest/gtest.h>

#include "base/ParametresGeneraux.h"
#include "tables/ParametresBase.h"
#include "tables/discipline/Punitions.h"
#include "tables/discipline/Retards.h"
#include "tables/personnes/Eleves.h"
#include "tables/references/Discipline.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

namespace RecalagesDiscipline_test_detail {
// Each test starts with one pupil, one lateness at place 200 and one exclusion at place 300, all
// created under a fixed clock before the first date of the year is moved.
class RecalagesDisciplineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static TDateTime lDate;
    // The variable is static so that the lambda below can read it without a capture. The added 0.4
    // of a day puts the clock at 9:36.
    lDate = EncodeDate(2025, 10, 15) + 0.4;
    DefinirHorloge([] { return lDate; });
    InitialiserParametresGeneraux();
    for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteRetard), static_cast<TUniteTable*>(&UnitePunition),
                           static_cast<TUniteTable*>(&UniteEleve), static_cast<TUniteTable*>(&UniteNaturePunition)})
      u->CreerTable();
    const uint32_t lEleve = InsererEnregistrement(UniteEleve, 1, {});
    std::vector<uint8_t> r(DispositionRetard::Taille, 0);
    EcrireU32(r, DispositionRetard::Eleve, lEleve);
    EcrireU32(r, DispositionRetard::Place, 200);
    Retard = InsererEnregistrement(UniteRetard, 1, r);
    std::vector<uint8_t> n(DispositionNature::Taille, 0);
    const uint32_t lNature = InsererEnregistrement(UniteNaturePunition, 1, n);  // kind 0: exclusion
    std::vector<uint8_t> p(DispositionPunition::Taille, 0);
    EcrireU32(p, DispositionPunition::Eleve, lEleve);
    EcrireU32(p, DispositionPunition::Nature, lNature);
    // 20 September falls after both first dates the test uses, 1 and 8 September, so the request
    // stays inside the year whichever one is set.
    EcrireDouble(p, DispositionPunition::DateDemande, EncodeDate(2025, 9, 20));
    EcrireU32(p, DispositionPunition::PlaceExclusion, 300);
    Punition = InsererEnregistrement(UnitePunition, 1, p);
  }
  void TearDown() override {
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
    DefinirHorloge(nullptr);
  }
  // A record that does not load gives 0xFFFFFFFF, which matches none of the expected places, so a
  // lost record fails the comparison instead of reading as place 0.
  static uint32_t Place(TUniteTable& aUnite, uint32_t aNumero, uint16_t aOffset) {
    return aUnite.AllerA(aNumero) ? aUnite.Valeur32(aOffset) : 0xFFFFFFFF;
  }
  TCaptureLien lien{false};
  uint32_t Retard = 0, Punition = 0;
};
}  // namespace RecalagesDiscipline_test_detail

using RecalagesDiscipline_test_detail::RecalagesDisciplineTest;

TEST_F(RecalagesDisciplineTest, AWeekLaterMovesLatenessAndExclusionsAWeekOfPlacesBack) {
  ASSERT_EQ(DebutPremiereSemaine[0], EncodeDate(2025, 9, 1));
  // The first date moves from 1 to 8 September, seven days, and each day counts PlacesParJour
  // places.
  const uint32_t lSemaine = 7 * static_cast<uint32_t>(Parametres().PlacesParJour);
  DefinirPremiereDate(false, false, false, false, EncodeDate(2025, 9, 8));  // events not asked to follow
  EXPECT_EQ(Place(UniteRetard, Retard, DispositionRetard::Place), 200u);
  // Going back to 1 September makes the next call a move of one week again; the third argument is
  // then the one difference from the first call, which left the lateness at 200.
  DefinirPremiereDate(false, false, false, false, EncodeDate(2025, 9, 1));
  DefinirPremiereDate(false, false, true, false, EncodeDate(2025, 9, 8));
  EXPECT_EQ(Place(UniteRetard, Retard, DispositionRetard::Place), 200u - lSemaine);
  EXPECT_EQ(Place(UnitePunition, Punition, DispositionPunition::PlaceExclusion), 300u - lSemaine);
}
