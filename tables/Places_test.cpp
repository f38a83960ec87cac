/*
 * Checks the place and date conversions on a small calendar of 20 slots a day, starting on a
 * Monday, with Sunday closed. The fixture writes the shared settings before each test, and a test
 * then changes the one it studies. Place 45, Wednesday slot 5, recurs so that results can be
 * compared with and without a closed day before it.
 */
#include "tables/Places.h"

#include <gtest/gtest.h>

#include "tables/ParametresBase.h"

namespace Places_test_detail {
class PlacesTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    TypeParametresBase& p = Parametres();
    p.PlacesParJour = 20;
    p.PlaceDemiJournee = 10;
    p.JoursParSemaine = 6;
    p.JoursOuvres = {1, 1, 1, 1, 1, 1, 0};
    // Morning and afternoon pairs from Monday: Wednesday and Saturday afternoons are closed, and
    // all of Sunday.
    p.DemiJourneesOuvertes = {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0};
    p.PremiereDate = EncodeDate(2025, 9, 1);  // a Monday
    PremierJourDeLaSemaine = 2;
    DebutPremiereSemaine[0] = p.PremiereDate;
  }
};
}  // namespace Places_test_detail

using Places_test_detail::PlacesTest;

TEST_F(PlacesTest, DefaultCalendar)
{
  EXPECT_EQ(CalculPlace(45), 45u);
  EXPECT_EQ(PlaceCompleteDePlaceOuvree(45), 45u);
  // One full week of 7 * 20 places before it: 45 + 140.
  EXPECT_EQ(PlaceAnneeDePlaceSemaine(45, 2), 185u);
  uint32_t lSemaine = 0;
  bool lOuvert = false;
  EXPECT_EQ(PlaceSemaineDePlaceAnnee(185, lSemaine, lOuvert), 45);
  EXPECT_EQ(lSemaine, 2u);
  EXPECT_TRUE(lOuvert);
  EXPECT_EQ(DateDePlace(185), DebutPremiereSemaine[0] + 9);
  EXPECT_EQ(IndexJourDePlace(185), 2);
  EXPECT_EQ(IndexJourDeNumeroJour(1), 6);
  EXPECT_EQ(IndexJourDeNumeroJour(2), 0);
}

TEST_F(PlacesTest, WednesdayClosed)
{
  Parametres().JoursOuvres[2] = 0;
  EXPECT_EQ(CalculPlace(45), 65u);
  EXPECT_EQ(PlaceCompleteDePlaceOuvree(45), 65u);
  bool lOuvert = true;
  // Complete place 45 falls on day 2, the closed Wednesday; 65 is the same slot on Thursday.
  EXPECT_EQ(PlaceOuvreeDePlaceComplete(45, lOuvert), -1);
  EXPECT_FALSE(lOuvert);
  EXPECT_EQ(PlaceOuvreeDePlaceComplete(65, lOuvert), 45);
  EXPECT_TRUE(lOuvert);
  EXPECT_EQ(JourDeRangOuvert(2), 3);
  EXPECT_EQ(JourOuvreDeJourComplet(3, lOuvert), 2);
  EXPECT_EQ(RangJourOuvre(3), 2);
}

TEST_F(PlacesTest, DatesAndHalfDays)
{
  const TDateTime D = DebutPremiereSemaine[0];
  EXPECT_LT(PlaceDeDate(D - 1), 0);
  // The slot is lost on the way through the date, so 185 comes back as 180.
  for (uint32_t a : {0u, 19u, 185u, 1234u}) EXPECT_EQ(PlaceDeDate(DateDePlace(a)), static_cast<int32_t>(a - a % 20));
  EXPECT_TRUE(EstPlaceApresMidi(19));
  EXPECT_FALSE(EstPlaceApresMidi(20));
  EXPECT_EQ(FinDemiJourneeDePlace(23), 29u);
  EXPECT_EQ(DebutDemiJourneeDePlace(35), 30u);
  EXPECT_EQ(FinDemiJourneeDePlace(35), 39u);
  EXPECT_TRUE(EstPlaceOuverte(40 + 5));   // Wednesday morning
  EXPECT_FALSE(EstPlaceOuverte(40 + 15)); // Wednesday afternoon closed
  EXPECT_FALSE(EstPlaceOuverte(6 * 20));  // Sunday
}

TEST_F(PlacesTest, AddingOpenDays)
{
  const TDateTime lSamedi = EncodeDate(2025, 9, 6) + 0.25;
  EXPECT_EQ(AjouterJoursOuvres(0, lSamedi), lSamedi);
  // Sunday is skipped and the time of day, a quarter of a day, is kept.
  EXPECT_EQ(AjouterJoursOuvres(1, lSamedi), EncodeDate(2025, 9, 8) + 0.25);
  EXPECT_EQ(AjouterJoursOuvres(5, EncodeDate(2025, 9, 1)), EncodeDate(2025, 9, 6));
}

TEST_F(PlacesTest, ZeroPlacesPerDayDoesNotDivideByZero)
{
  Parametres().PlacesParJour = 0;
  // P() falls back to 1, so place 3 is three days on.
  EXPECT_EQ(DateDePlace(3), DebutPremiereSemaine[0] + 3);
  Parametres().PlacesParJour = 20;
}
