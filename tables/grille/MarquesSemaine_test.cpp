// Visible-week masks, week-view colours, the field marker and the option record.
#include "tables/grille/MarquesSemaine.h"

#include <gtest/gtest.h>

#include "platform/Cp1252.h"
#include "tables/references/TextesHoraires.h"
#include "tables/viescolaire/EssaiVieScolaire.h"
#include "ui/VclCouleurs.h"

namespace MarquesSemaine_test_detail {
class TMarquesSemaineTest : public TEssaiVieScolaire {
 protected:
  // The two hooks and the slot sets are process-wide and outlive a test, so they go back to their
  // start values before the base class cleans up.
  void TearDown() override {
    ProcedureVisibiliteAbsencesProfesseur = [](uint32_t) { return TypeVisibiliteAbsencesProfesseur{}; };
    ProcedureNomRubriqueFusion = [](int32_t) { return std::string(); };
    DescripteurVueSemaine = {};
    TEssaiVieScolaire::TearDown();
  }
  // Scans 0 to 55, the 56 bits of the seven-byte mask, so that a stray bit outside weeks 1 to 52
  // shows up too.
  static std::vector<int32_t> Semaines(const TypeDomaine& d) {
    std::vector<int32_t> l;
    for (int32_t w = 0; w <= 55; ++w)
      if (d.Contient(w)) l.push_back(w);
    return l;
  }
};
}  // namespace MarquesSemaine_test_detail

using namespace MarquesSemaine_test_detail;

TEST_F(TMarquesSemaineTest, TeacherVisibleWeeks) {
  // Bit 0 of the first byte stands for week 0 and stays clear, hence FE; the last byte starts at
  // week 48, so 1F sets weeks 48 to 52.
  EXPECT_EQ(ToutesLesSemaines().Octets, (std::array<uint8_t, 7>{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F}));
  TypeDomaine d;
  // Today is in week 4.
  ProcedureVisibiliteAbsencesProfesseur = [](uint32_t) { return TypeVisibiliteAbsencesProfesseur{false, 1, 2}; };
  SemainesVisiblesAbsencesProfesseur(d);
  EXPECT_EQ(Semaines(d), (std::vector<int32_t>{3, 4, 5, 6}));
  // Unlimited, 9 before and 60 after week 4 would run from -5 to 64.
  ProcedureVisibiliteAbsencesProfesseur = [](uint32_t) { return TypeVisibiliteAbsencesProfesseur{false, 9, 60}; };
  SemainesVisiblesAbsencesProfesseur(d);
  EXPECT_EQ(Semaines(d).front(), 1) << "stops at week 1";
  EXPECT_EQ(Semaines(d).back(), 52) << "stops at week 52";
  ProcedureVisibiliteAbsencesProfesseur = [](uint32_t) { return TypeVisibiliteAbsencesProfesseur{true, 0, 0}; };
  SemainesVisiblesAbsencesProfesseur(d);
  EXPECT_EQ(d, ToutesLesSemaines());

  // Outside the school year nothing is visible.
  DefinirHorloge([] { return EncodeDate(2024, 6, 3) + 0.5; });
  // The mask still holds the full year from the step above, so an empty result also proves that it
  // is cleared before the date test.
  ProcedureVisibiliteAbsencesProfesseur = [](uint32_t) { return TypeVisibiliteAbsencesProfesseur{false, 2, 2}; };
  SemainesVisiblesAbsencesProfesseur(d);
  EXPECT_TRUE(d.Vide());
}

TEST_F(TMarquesSemaineTest, WeekViewColoursBySlotSets) {
  // 4 places a day: place 9 is slot 1 of its day, stored as 2.
  DescripteurVueSemaine.Ensembles[0] = {2};
  EXPECT_TRUE(PlaceDansPremierEnsemble(9));
  EXPECT_FALSE(PlaceDansDeuxiemeEnsemble(9));
  EXPECT_EQ(CouleurPlaceSemaine(9), 16768730u);
  // Slot 2 stays in the first set as well, so the colour depends on the order of the tests.
  DescripteurVueSemaine.Ensembles[2] = {2};
  EXPECT_EQ(CouleurPlaceSemaine(9), 11788021u) << "the third set first";
  // Place 8 is slot 0 of its day, stored as 1, which no set holds: the lightened base colour
  // remains.
  EXPECT_EQ(CouleurPlaceSemaine(8),
            static_cast<uint32_t>(EclaircirCouleur(static_cast<TColor>(JeuxCouleurs[0].Couleurs[0]), 20)));
}

TEST_F(TMarquesSemaineTest, FieldMarkerAndOptionRecord) {
  ProcedureNomRubriqueFusion = [](int32_t n) { return n == 7 ? std::string(30, 'N') : std::string("Nom"); };
  EXPECT_EQ(MarqueurRubriqueFusion(3), Utf8VersCp1252("«Nom»"));
  // Thirty letters are cut to 25; with the two quote bytes the marker is 27 bytes long.
  EXPECT_EQ(MarqueurRubriqueFusion(7), "\xAB" + std::string(25, 'N') + "\xBB");
  // Each of the four values differs from its start value, so one left unreset would be noticed.
  OptionsDonneesScolaires = {2, 2, 1, 1};
  InitialiserOptionsDonneesScolaires();
  EXPECT_EQ(OptionsDonneesScolaires, (std::array<uint8_t, 4>{1, 0, 0, 0}));
}
