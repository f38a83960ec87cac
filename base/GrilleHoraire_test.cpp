/*
 * Checks the default hour grid, the orders pushed to it and the images sent to the server. The
 * fixture resets the general parameters before each test and captures the link, so a test can
 * count the marks left by local stores and read the requests that would have gone out.
 */
#include "base/GrilleHoraire.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/ParametresGeneraux.h"
#include "link/CodeTraitement.h"
#include "tables/testsupport/CaptureLien.h"

namespace GrilleHoraire_test_detail {
class GrilleHoraireTest : public ::testing::Test {
protected:
  // Every test starts from the default grid of 20 places a day, thus 21 entries in each array.
  void SetUp() override { InitialiserParametresGeneraux(); }
  // Not connected at first, so setters store locally; a test turns Connecte on to get the server
  // road.
  TCaptureLien lien{false};
};

// Same layout as the 12-byte image built by Drapeau, so it serves both as an incoming order and as
// the expected outgoing one.
std::vector<uint8_t> ImageDrapeau(uint8_t aSelecteur, int32_t aIndex, uint8_t aValeur)
{
  std::vector<uint8_t> v(12, 0);
  v[0] = aSelecteur;
  std::memcpy(v.data() + 4, &aIndex, 4);
  v[8] = aValeur;
  return v;
}
}  // namespace GrilleHoraire_test_detail

using namespace GrilleHoraire_test_detail;

TEST_F(GrilleHoraireTest, DefaultGridRunsFromEightToSixByHalfHours)
{
  const TypeParametresBase& p = Parametres();
  ASSERT_EQ(p.LibellesHeuresDebut.size(), 21u);
  EXPECT_EQ(p.LibellesHeuresDebut[0].Libelle.Texte(), "08h00");
  EXPECT_EQ(p.LibellesHeuresDebut[1].Libelle.Texte(), "08h30");
  // Place 1 starts at 8h30, not on a full hour, so it is hidden.
  EXPECT_EQ(p.LibellesHeuresDebut[1].VisibleEcran, 0);
  EXPECT_EQ(p.LibellesHeuresDebut[2].VisibleImpression, 1);
  // End of place 19: 8h00 plus 20 steps of 30 minutes.
  EXPECT_EQ(p.LibellesHeuresFin[19].Libelle.Texte(), "18h00");
  EXPECT_EQ(p.LibellesHeuresFin[19].VisibleEcran, 1);
  EXPECT_EQ(LibelleHeure(20), "18h00");
  // Two seconds past 8h00 already count for the next place.
  EXPECT_EQ(PlaceDeHeure(EncodeTime(8, 0, 2, 0)), 1);
  // 18h30 would be 21 half-hours after 8h00; the result stops at the last boundary, 20.
  EXPECT_EQ(PlaceDeHeure(EncodeTime(18, 30, 0, 0)), 20);
}

TEST_F(GrilleHoraireTest, PushedOrdersOfTheFamily)
{
  // Whole array: 145 entries, the previous size, 4 bytes.
  std::vector<uint8_t> lImage(TailleImageLibellesHeures, 0);
  TypeEntreeGrilleHoraire e;
  e.Libelle = "07h15";
  e.Heure = EncodeTime(7, 15, 0, 0);
  e.VisibleEcran = 1;
  e.Ecrire(lImage.data());
  EXPECT_TRUE(AppliquerOrdreLibellesHeures(CM_MODIFIER_LIBELLESHEUREFIN, lImage.data(), 3488));
  // 145 entries were sent, but the grid keeps its own 21.
  EXPECT_EQ(Parametres().LibellesHeuresFin.size(), 21u);
  EXPECT_EQ(Parametres().LibellesHeuresFin[0].Libelle.Texte(), "07h15");
  // The order replaces the array instead of merging: the zero bytes of entry 1 wipe its default
  // label.
  EXPECT_EQ(Parametres().LibellesHeuresFin[1].Libelle.Texte(), "");

  std::vector<uint8_t> lHoraire(24, 0);
  lHoraire[0] = 0;
  int32_t lIndex = 3;
  std::memcpy(lHoraire.data() + 4, &lIndex, 4);
  lHoraire[8] = 9;  // length above the label's capacity: refused
  std::memcpy(lHoraire.data() + 9, "09h45", 5);
  const TDateTime t = EncodeTime(9, 45, 0, 0);
  std::memcpy(lHoraire.data() + 16, &t, 8);
  // A copy, not a reference, so that it still holds the old values after the order.
  const TypeEntreeGrilleHoraire lAvant = Parametres().LibellesHeuresDebut[3];
  EXPECT_FALSE(AppliquerOrdreLibellesHeures(CM_MODIFIER_HORAIRELIBELLEHEURE, lHoraire.data(), 24));
  EXPECT_EQ(Parametres().LibellesHeuresDebut[3].Libelle.Texte(), lAvant.Libelle.Texte());
  EXPECT_EQ(Parametres().LibellesHeuresDebut[3].Heure, lAvant.Heure);
  // Only the length byte changes, which shows that it alone caused the refusal.
  lHoraire[8] = 5;
  EXPECT_TRUE(AppliquerOrdreLibellesHeures(CM_MODIFIER_HORAIRELIBELLEHEURE, lHoraire.data(), 24));
  EXPECT_EQ(Parametres().LibellesHeuresDebut[3].Libelle.Texte(), "09h45");
  EXPECT_EQ(Parametres().LibellesHeuresDebut[3].Heure, t);

  auto v = ImageDrapeau(1, 4, 1);
  EXPECT_TRUE(AppliquerOrdreLibellesHeures(CM_MODIFIER_VISIBLEIMPRESSIONLIBELLEHEURE, v.data(), 12));
  EXPECT_EQ(Parametres().LibellesHeuresFin[4].VisibleImpression, 1);
  // One mark for each order applied so far: the end labels, the hour with its label, and the flag.
  // The refused order left none.
  EXPECT_EQ(lien.Marques, 3);

  // Same value: nothing, not marked. Bad selector or index: nothing, not done.
  EXPECT_TRUE(AppliquerOrdreLibellesHeures(CM_MODIFIER_VISIBLEIMPRESSIONLIBELLEHEURE, v.data(), 12));
  // A selector above 1, an index one past the last entry (20), and a negative index.
  for (auto w : {ImageDrapeau(2, 0, 1), ImageDrapeau(0, 21, 1), ImageDrapeau(0, -1, 1)})
    EXPECT_FALSE(AppliquerOrdreLibellesHeures(CM_MODIFIER_VISIBLEECRANLIBELLEHEURE, w.data(), 12));
  EXPECT_EQ(lien.Marques, 3);
  // One byte less than a flag image needs.
  EXPECT_FALSE(AppliquerOrdreLibellesHeures(CM_MODIFIER_VISIBLEECRANLIBELLEHEURE, v.data(), 11));
  EXPECT_FALSE(AppliquerOrdreLibellesHeures(0x80040005, v.data(), 12));
}

TEST_F(GrilleHoraireTest, ServerRoadImages)
{
  lien.Connecte = true;
  // The second argument, 504, is only carried in the image and is read back below.
  EXPECT_TRUE(ModifierLibellesHeureDebut(Parametres().LibellesHeuresDebut, 21 * 24, false));
  // Start entry 1 is hidden by default, so 1 is a real change; an equal value would send nothing.
  EXPECT_TRUE(ModifierVisibleEcranLibelleHeure(0, 1, 1, false));
  ASSERT_EQ(lien.Requetes.size(), 2u);
  const auto& a = lien.Requetes[0].Donnees;
  ASSERT_EQ(a.size(), 3488u);
  // Byte 0 holds the label's length, so its characters begin at byte 1.
  EXPECT_EQ(std::memcmp(a.data() + 1, "08h00", 5), 0);
  EXPECT_EQ(a[21 * 24], 0);  // entries past P + 1 are empty
  int32_t lTaille;
  // 145 entries of 24 bytes come before it: 3480.
  std::memcpy(&lTaille, a.data() + 3480, 4);
  EXPECT_EQ(lTaille, 504);
  EXPECT_EQ(lien.Requetes[1].Donnees, ImageDrapeau(0, 1, 1));
  // The request went out but nothing was stored here.
  EXPECT_EQ(Parametres().LibellesHeuresDebut[1].VisibleEcran, 0);
}
