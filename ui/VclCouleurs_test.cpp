/*
 * Checks the colour conversions against known values and the painters through the operations that
 * a recording canvas collects. The colour tests need no fixture, while the painter tests run on
 * EnvironnementUi and read text positions, flags and colours by operation index, so they also fix
 * the drawing order.
 */
#include <gtest/gtest.h>

#include "testsupport/EnvironnementUi.h"
#include "ui/VclCouleurs.h"

TEST(CouleursKal, ConversionsAtTheKnownPoints) {
  struct Cas {
    TColor couleur;
    TSL attendu;
  };
  // White and black expect hue 160, the mark for greys. Each entry must also convert back exactly,
  // which holds for these values but is not promised for every colour.
  const Cas cas[] = {
      {clWhite, {160, 240, 0}}, {clRed, {0, 120, 240}}, {clBlack, {160, 0, 0}},
      {clLime, {80, 120, 240}}, {clBlue, {160, 120, 240}}, {clNavy, {160, 60, 240}},
  };
  for (const auto& c : cas) {
    TSL t = CouleurVersTSL(c.couleur);
    EXPECT_EQ(t, c.attendu) << std::hex << c.couleur;
    EXPECT_EQ(TSLVersCouleur(t), c.couleur) << std::hex << c.couleur;
  }
}

TEST(CouleursKal, ReadableAndContrastedColours) {
  // Navy and white fall in the outer lightness bands; blue and red share lightness 120, so only
  // their hue separates them.
  EXPECT_EQ(CouleurTexteSurFond(clNavy), 0x00FFFF);
  EXPECT_EQ(CouleurTexteSurFond(clWhite), 0x000000);
  EXPECT_EQ(CouleurTexteSurFond(clBtnFace), 0x000000);  // system colour resolved ($C0C0C0, lightness 181)
  EXPECT_EQ(CouleurTexteSurFond(clBlue), 0x00FFFF);     // lightness 120, hue 160
  EXPECT_EQ(CouleurTexteSurFond(clRed), 0x000000);      // lightness 120, hue 0

  // Lightness 20 less 30 stops at 0 on white, while a black background sets it to 210.
  TColor sombre = TSLVersCouleur({0, 20, 240});
  EXPECT_EQ(CouleurVersTSL(CouleurContrastee(sombre, clWhite)).Luminosite, 0);
  EXPECT_EQ(CouleurVersTSL(CouleurContrastee(sombre, clBlack)).Luminosite, 210);

  // Both shifts overshoot on purpose: 220 + 50 stops at 240 and 220 - 500 stops at 0.
  TColor claire = TSLVersCouleur({80, 220, 240});
  EXPECT_EQ(CouleurVersTSL(EclaircirCouleur(claire, 50)).Luminosite, 240);
  EXPECT_EQ(CouleurVersTSL(AssombrirCouleur(claire, 500)).Luminosite, 0);
}

class PeintresTexte : public EnvironnementUi {};

TEST_F(PeintresTexte, TooLongCentredCellTextIsLeftAlignedWithMargins) {
  TCanvas c;
  c.DemarrerEnregistrement();
  // 10 characters = 70 pixels do not fit a 60-pixel cell once the 3-pixel margins are taken.
  DessinerTexteCellule(c, Rect(0, 0, 66, 20), 3, 2, "0123456789", DT_CENTER);
  ASSERT_EQ(c.Operations().size(), 2u);
  const auto& t = c.Operations()[1];
  EXPECT_EQ(t.Nom, "DrawText");
  // The margins give 3..63, then the lost centring insets 3 more on each side: 6..60.
  EXPECT_EQ(t.R, Rect(6, 2, 60, 20));
  EXPECT_EQ(t.Drapeaux & DT_CENTER, 0u);
  EXPECT_NE(t.Drapeaux & DT_SINGLELINE, 0u);
  EXPECT_NE(t.Drapeaux & DT_NOPREFIX, 0u);
  EXPECT_EQ(t.ModeFond, TRANSPARENT);

  c.DemarrerEnregistrement();
  // Three characters fit in 94 pixels, so centring and the plain margins remain.
  DessinerTexteCellule(c, Rect(0, 0, 100, 20), 3, 2, "a&b", DT_CENTER);
  EXPECT_NE(c.Operations()[1].Drapeaux & DT_CENTER, 0u);
  EXPECT_EQ(c.Operations()[1].R, Rect(3, 2, 97, 20));
  EXPECT_EQ(c.BkMode(), OPAQUE);
}

TEST_F(PeintresTexte, HatchingAlternatesColoursAndEmbossedTextDrawsTwice) {
  TCanvas c;
  // The pen starts red, so red is the first colour drawn, before the alternation begins.
  c.Pen.Color = clRed;
  c.DemarrerEnregistrement();
  DessinerHachures(c, Rect(0, 0, 10, 10), 5, clBlue, clRed);
  std::vector<TColor> couleurs;
  for (auto& op : c.Operations()) couleurs.push_back(op.Couleur);
  ASSERT_EQ(couleurs.size(), 4u);  // c = 0, 5, 10, 15 (< right + height)
  EXPECT_EQ(couleurs, (std::vector<TColor>{clRed, clBlue, clRed, clBlue}));
  EXPECT_EQ(c.Operations()[0].R, Rect(-1, 0, -1, 0));
  EXPECT_EQ(c.Operations()[3].R, Rect(9, 5, 4, 10));

  c.DemarrerEnregistrement();
  DessinerTexteCentreEnRelief(c, Rect(0, 0, 100, 30), "abc", false);
  // One fill, then the highlight and shadow copies.
  ASSERT_EQ(c.Operations().size(), 3u);
  EXPECT_EQ(c.Operations()[1].Couleur, clBtnHighlight);
  EXPECT_EQ(c.Operations()[2].Couleur, clBtnShadow);
  EXPECT_EQ(c.Operations()[1].R.Left, c.Operations()[2].R.Left + 1);

  c.DemarrerEnregistrement();
  DessinerTexteIncline(c, "x", 5, 6, 30);
  EXPECT_EQ(c.Operations()[0].Echappement, 300);
  // The slanted font must not remain on the canvas after the call.
  EXPECT_EQ(c.Font.Escapement, 0);
}
