// Grading periods: image, ranges, the period of a date, the search from a
// period of the other kind, the filter and the choice per grading mode.
#include "tables/enseignement/Periodes.h"

#include <gtest/gtest.h>

#include "tables/ParametresBase.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

namespace Periodes_test_detail {
namespace DP = DispositionPeriode;
// Dates are whole day numbers held in doubles, so the exact EXPECT_EQ comparisons below are
// reliable.
constexpr double P = 46000;

class TablePeriodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Parametres().PremiereDate = P;
    // Entries 0 to 2 bound the three periods of kind 1, entries 3 and 4 the two of kind 2. The
    // range tests expect an inner bound to end its period one day earlier (P + 91 gives P + 90),
    // while the last bound of a kind is kept as it is (P + 272, P + 363).
    Parametres().TableauDate = {P + 91, P + 182, P + 272, P + 182, P + 363};
    Parametres().DateNotationDebut = P;
    Parametres().DateNotationFin = P + 363;
    UnitePeriode.CreerTable();
    // Pairs of kind and number inside the kind. Their order fixes the record numbers used
    // throughout the tests: 1 to 3 are kind 1, 4 and 5 kind 2, and 6 kind 3.
    const std::pair<uint8_t, uint8_t> lPeriodes[] = {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {3, 0}};
    uint32_t i = 0;
    for (auto [g, n] : lPeriodes) {
      std::vector<uint8_t> e(DP::Taille, 0);
      EcrireTexte(e, DP::Nom, "Periode " + std::to_string(++i));
      e[DP::Genre] = g;
      e[DP::Numero] = n;
      // The identifier, 10 + i, differs from the record number i on purpose of the checks: record
      // 5 shows up as 15 in its image.
      ASSERT_EQ(InsererEnregistrement(UnitePeriode, 10 + i, e), i);
    }
  }
  void TearDown() override {
    // The tables and the choice of periods are globals that outlive the fixture, so both are reset
    // for the next test.
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
    InitialiserChoixParNotationDemarrage();
  }
  TCaptureLien lien{false};
};
}  // namespace Periodes_test_detail

using namespace Periodes_test_detail;

TEST_F(TablePeriodeTest, ImageOf28Bytes) {
  ASSERT_TRUE(UnitePeriode.AllerA(5));
  UnitePeriode.Enregistrement()[DP::AnneeEntiere] = 1;
  EXPECT_EQ(ImageCourante(UnitePeriode),
            TImageEssai(28).U32(0, 15).Texte(4, "Periode 5").U8(25, 2).U8(26, 1).U8(27, 1).Octets);
  EXPECT_EQ(SectionTable(UnitePeriode).size(), 6u * 28);
}

TEST_F(TablePeriodeTest, RangesOfThePeriods) {
  struct Cas {
    uint32_t Periode;
    uint8_t Genre;
    double Debut, Fin;
  };
  // Record 0 yields the whole span with kind 1, whereas the unknown record 99 yields an empty
  // range with kind 2.
  const Cas lCas[] = {{0, 1, P, P + 364}, {1, 2, P, P + 90},        {2, 2, P + 91, P + 181}, {3, 2, P + 182, P + 272},
                      {4, 2, P, P + 181}, {5, 2, P + 182, P + 363}, {6, 2, P, P + 364},      {99, 2, 0, 0}};
  for (const Cas& c : lCas) {
    TypePlagePeriode r;
    PlageDePeriode(c.Periode, r);
    EXPECT_EQ(r.GenreFiltre, c.Genre) << c.Periode;
    EXPECT_EQ(r.Debut, c.Debut) << c.Periode;
    EXPECT_EQ(r.Fin, c.Fin) << c.Periode;
  }
  TypePlagePeriode r;
  ASSERT_TRUE(UnitePeriode.AllerA(2));
  // With the whole-year byte set, period 2 changes from kind 2 ending at P + 181 to kind 4 ending
  // at P + 364.
  UnitePeriode.Enregistrement()[DP::AnneeEntiere] = 1;
  XiModifier(UnitePeriode.Handle());
  PlageDePeriode(2, r);
  EXPECT_EQ(r.GenreFiltre, 4);
  EXPECT_EQ(r.Fin, P + 364);
  // Without the table, period 3 gets the same range as record 0.
  UnitePeriode.LibererTable();
  PlageDePeriode(3, r);
  EXPECT_EQ(r.GenreFiltre, 1);
  EXPECT_EQ(r.Debut, P);
  EXPECT_EQ(r.Fin, P + 364);
}

TEST_F(TablePeriodeTest, PeriodOfADate) {
  struct Cas {
    uint8_t Genre;
    double Date;
    uint8_t GenreCle, Numero;
  };
  // A bound still belongs to the earlier period: P + 91 gives number 0 and P + 92 number 1. Dates
  // before the start or after the last day give 0 for both outputs, and the starting value 9
  // proves that they are written.
  const Cas lCas[] = {{1, P + 91, 1, 0},  {1, P + 92, 1, 1}, {1, P + 300, 1, 2}, {2, P + 182, 2, 0},
                      {2, P + 183, 2, 1}, {1, P - 1, 0, 0},  {1, P + 364, 0, 0}};
  for (const Cas& c : lCas) {
    uint8_t g = 9, n = 9;
    PeriodeDeDate(c.Genre, c.Date, g, n);
    EXPECT_EQ(g, c.GenreCle) << c.Date - P;
    EXPECT_EQ(n, c.Numero) << c.Date - P;
  }
  uint32_t n = 1;
  EXPECT_TRUE(ChercherPeriodeDeDate(n, 1, P + 100));
  EXPECT_EQ(n, 2u);
  n = 3;  // third trimester, no date: the second semester
  EXPECT_TRUE(ChercherPeriodeDeDate(n, 2, 0));
  EXPECT_EQ(n, 5u);
  n = 5;  // and back
  EXPECT_TRUE(ChercherPeriodeDeDate(n, 1, 0));
  EXPECT_EQ(n, 3u);
  n = 2;
  EXPECT_TRUE(ChercherPeriodeDeDate(n, 2, 0));
  EXPECT_EQ(n, 4u);
  UnitePeriode.LibererTable();
  EXPECT_FALSE(ChercherPeriodeDeDate(n, 2, P));
}

TEST_F(TablePeriodeTest, ChoicePerModeAndTheFilter) {
  TypeLongSet l;
  LongSetAjouter(2, l);
  LongSetAjouter(5, l);
  InitialiserChoixParNotation(l);
  LongSetLiberer(l);
  EXPECT_EQ(ModeNotation, 1);
  EXPECT_EQ(CodePeriode, 2u);
  EXPECT_EQ(Parametres().ChoixParNotation, (std::array<int32_t, 5>{0, 3, 3, 1, 0}));
  EXPECT_EQ(FiltrePeriode.Debut, P + 91);
  EXPECT_EQ(FiltrePeriode.Fin, P + 181);
  // One-period filter: the second trimester, and in trimester mode the semester of the choice.
  EXPECT_TRUE(PeriodeCorrespond(2));
  EXPECT_FALSE(PeriodeCorrespond(1));
  EXPECT_FALSE(PeriodeCorrespond(4));
  EXPECT_FALSE(PeriodeCorrespond(5, 1));
  EXPECT_FALSE(PeriodeCorrespond(0));
  // Grading dates: the current assessment on the last day passes.
  GenreFiltrePeriode = 3;
  // Setting the kind alone leaves the old range in place; the range has to be recalculated before
  // the filter is asked.
  CalculerFiltrePeriode(FiltrePeriode);
  EXPECT_FALSE(PeriodeCorrespond(1));  // no current assessment
  UniteDevoir.CreerTable();
  std::vector<uint8_t> d(DispositionDevoir::Taille, 0);
  // The two assessments stand on either side of the last grading day, P + 363. The same call then
  // passes or fails according to which one is current.
  EcrireDouble(d, DispositionDevoir::Date, P + 363);
  const uint32_t lDernierJour = InsererEnregistrement(UniteDevoir, 1, d);
  EcrireDouble(d, DispositionDevoir::Date, P + 364);
  const uint32_t lApres = InsererEnregistrement(UniteDevoir, 2, d);
  ASSERT_TRUE(UniteDevoir.AllerA(lDernierJour));
  EXPECT_TRUE(PeriodeCorrespond(1));
  ASSERT_TRUE(UniteDevoir.AllerA(lApres));
  EXPECT_FALSE(PeriodeCorrespond(1));
  // Start-up: trimesters, the first one.
  InitialiserChoixParNotationDemarrage();
  EXPECT_EQ(CodePeriode, 1u);
  EXPECT_EQ(GenreFiltrePeriode, 2);
  EXPECT_EQ(FiltrePeriode.Fin, P + 90);
  const uint8_t lRangs[] = {1, 2, 3, 1, 2, 3, 1, 0};
  for (uint32_t c = 0; c < 8; ++c) EXPECT_EQ(RangDatePeriode(c), lRangs[c]);
}
