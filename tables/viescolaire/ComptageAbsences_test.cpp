// Half-day counting: whole and proportional counts over the calendar, the
// rounding, zero denominators, the shared half-day and the interval shares.
#include "tables/viescolaire/ComptageAbsences.h"

#include <gtest/gtest.h>

#include "tables/viescolaire/EssaiVieScolaire.h"

namespace ComptageAbsences_test_detail {
using TComptageTest = TEssaiVieScolaire;
}  // namespace ComptageAbsences_test_detail

using namespace ComptageAbsences_test_detail;

TEST(DivisionArrondiePaire, HalvesGoToTheEvenInteger) {
  const struct {
    int64_t a, b, r;
  } lCas[] = {{25, 2, 12}, {75, 2, 38}, {5, 2, 2}, {7, 2, 4}, {1, 3, 0}, {2, 3, 1}, {-5, 2, -2}, {9, 0, 0}};
  for (const auto& c : lCas) EXPECT_EQ(DivisionArrondiePaire(c.a, c.b), c.r) << c.a << "/" << c.b;
}

TEST_F(TComptageTest, WholeAndProportionalOverTheCalendar) {
  const struct {
    int32_t Debut, Fin, Entieres, Proportionnelles;
  } lCas[] = {
      {Place(0, 0), Place(0, 1), 1, 100},  // one whole morning
      {Place(0, 1), Place(0, 1), 1, 50},   // one slot of a morning
      {Place(0, 1), Place(0, 2), 2, 100},  // across noon
      {Place(2, 0), Place(2, 3), 1, 100},  // Wednesday: its afternoon is closed
      {Place(4, 2), Place(7, 1), 2, 200},  // Friday afternoon to Monday morning over the weekend
      {Place(5, 0), Place(6, 3), 0, 0},    // the weekend alone
      {Place(0, 0), Place(4, 3), 9, 900},  // a whole week
  };
  for (const auto& c : lCas) {
    UniteAbsence.CreerTable();
    Absence(1, Eleve, Motif, c.Debut, c.Fin);
    ASSERT_TRUE(TrouverAbsence(1));
    EXPECT_EQ(DemiJourneesEntieres(), c.Entieres) << c.Debut << "-" << c.Fin;
    EXPECT_EQ(DemiJourneesProportionnelles(), c.Proportionnelles) << c.Debut << "-" << c.Fin;
  }
}

TEST_F(TComptageTest, HolidaysRoundingAndZeroDenominators) {
  // An absence lying on a holiday counts nothing.
  std::vector<uint8_t> f(DispositionJourFerie::Taille, 0);
  EcrireDouble(f, DispositionJourFerie::PremiereDate, Lundi + 1);
  EcrireDouble(f, DispositionJourFerie::DerniereDate, Lundi + 2);
  InsererEnregistrement(UniteJourFerie, 1, f);
  Absence(1, Eleve, Motif, Place(1, 0), Place(2, 1));
  ASSERT_TRUE(TrouverAbsence(1));
  EXPECT_EQ(DemiJourneesEntieres(), 0);
  EXPECT_EQ(DemiJourneesProportionnelles(), 0);
  EXPECT_EQ(NombrePlacesDeCours(Place(1, 0), Place(3, 3)), 4);

  // 16 places, 8 in the morning: one slot is 12.5 -> 12, three are 37.5 -> 38.
  Parametres().PlacesParJour = 16;
  Parametres().PlaceDemiJournee = 8;
  UniteAbsence.CreerTable();
  Absence(2, Eleve, Motif, 16 * 3, 16 * 3);
  Absence(3, Eleve2, Motif, 16 * 3, 16 * 3 + 2);
  ASSERT_TRUE(TrouverAbsence(2));
  EXPECT_EQ(DemiJourneesProportionnelles(), 12);
  ASSERT_TRUE(TrouverAbsence(3));
  EXPECT_EQ(DemiJourneesProportionnelles(), 38);

  // No morning at all: the morning term is 0, not a division by zero.
  Parametres().PlacesParJour = 4;
  Parametres().PlaceDemiJournee = 0;
  UniteAbsence.CreerTable();
  Absence(4, Eleve, Motif, Place(3, 0), Place(3, 3));
  ASSERT_TRUE(TrouverAbsence(4));
  EXPECT_EQ(DemiJourneesProportionnelles(), 100);
}

TEST_F(TComptageTest, SharesOfTheStoredCount) {
  // The shared half-day: the second absence starts in the half-day where the first ends.
  Absence(1, Eleve, Motif, Place(0, 0), Place(0, 2), 200);
  Absence(2, Eleve, Motif, Place(0, 3), Place(1, 1), 200);
  ASSERT_TRUE(TrouverAbsence(2));
  EXPECT_TRUE(AbsenceDebuteDemiJourneeDePrecedente());
  EXPECT_EQ(DemiJourneesAbsenceDansIntervalle(0, UINT32_MAX), 100);
  ASSERT_TRUE(TrouverAbsence(1));
  EXPECT_FALSE(AbsenceDebuteDemiJourneeDePrecedente());
  EXPECT_EQ(DemiJourneesAbsenceDansIntervalle(0, UINT32_MAX), 200);
  // Part of the interval: the whole count of that part, in hundredths.
  EXPECT_EQ(DemiJourneesAbsenceDansIntervalle(Place(0, 2), UINT32_MAX), 100);
  EXPECT_EQ(DemiJourneesAbsenceDansIntervalle(Place(1, 0), UINT32_MAX), 0);

  // A stored count that is neither computed count (300): kept whole, else shared by school places (2 of 6).
  Absence(3, Eleve2, Motif, Place(0, 0), Place(1, 1), 250);
  ASSERT_TRUE(TrouverAbsence(3));
  EXPECT_EQ(DemiJourneesAbsenceDansIntervalle(0, UINT32_MAX), 250);
  EXPECT_EQ(DemiJourneesAbsenceDansIntervalle(Place(1, 0), UINT32_MAX), 83);
  EXPECT_EQ(PlacesDeCoursAbsenceDansIntervalle(Place(0, 2), Place(0, 3)), 2);

  // Totals with the filters: value 1 lets admissible ones through, 2 the others.
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  EXPECT_DOUBLE_EQ(TotalDemiJourneesDEleve(0, UINT32_MAX, 3, 3, nullptr), 3.0);
  EXPECT_DOUBLE_EQ(TotalDemiJourneesDEleve(0, UINT32_MAX, 1, 3, nullptr), 0.0) << "none is admissible";
  EXPECT_EQ(PlacesDeCoursDEleveDansIntervalle(0, UINT32_MAX), 6);
}

TEST_F(TComptageTest, DefaultCountFollowsTheOptionAndTheReason) {
  Absence(1, Eleve, Motif, Place(0, 1), Place(0, 1));
  ASSERT_TRUE(TrouverAbsence(1));
  EXPECT_EQ(DemiJourneesParDefaut(), 50);
  Parametres().OptionsAbsencesBase[0] = 1;
  EXPECT_EQ(DemiJourneesParDefaut(), 100);
  Absence(2, Eleve, MotifNonCompte, Place(1, 1), Place(1, 1));
  ASSERT_TRUE(TrouverAbsence(2));
  EXPECT_EQ(DemiJourneesParDefaut(), 0);
}
