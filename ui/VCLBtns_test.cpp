/*
 * Drives speed buttons on a real form and checks their state, click order, layout and drawing. The
 * fixture builds a white form, and its helper adds buttons whose OnClick appends them to a shared
 * list, so a test can compare who was clicked and in what order. Input is injected into the form
 * in form coordinates, so it takes the same route to a button as user input. Drawing is checked in
 * two ways: by reading pixels of a captured image, or by recording canvas operations around a
 * direct Paint call.
 */
#include <gtest/gtest.h>

#include "testsupport/EnvironnementUi.h"
#include "ui/VCLBtns.h"

namespace VCLBtns_test_detail {

// Pixels where x + y is a multiple of 3 are black and the rest are clOlive, the default
// transparent colour, so about two thirds of the glyph is see-through.
TBitmap Glyphe(int w, int h) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, (x + y) % 3 ? clOlive : clBlack);
  return b;
}

class BoutonKal : public EnvironnementUi {
 protected:
  // The base environment is set up before the form exists and torn down after the form is deleted,
  // so the form never outlives it.
  void SetUp() override {
    EnvironnementUi::SetUp();
    fiche = new TForm();
    fiche->SetBounds(0, 0, 300, 200);
    fiche->SetColor(clWhite);
  }
  void TearDown() override {
    delete fiche;
    EnvironnementUi::TearDown();
  }
  // The form is both owner and parent, so deleting it in TearDown also frees the buttons a test
  // leaves behind. Buttons are 60 by 24 with their top at y = 10, which the literal coordinates in
  // the tests rely on.
  TKalSpeedButton* Bouton(int x, int groupe = 0) {
    auto* b = new TKalSpeedButton(fiche);
    b->SetParent(fiche);
    b->SetBounds(x, 10, 60, 24);
    b->SetGroupIndex(groupe);
    b->OnClick = [this, b](TObject*) { clics.push_back(b); };
    return b;
  }
  // Clicks by position, so the button must be visible and uppermost at that point.
  void Cliquer(TKalSpeedButton* b) { fiche->InjecterClic(b->Left() + 5, b->Top() + 5); }
  TForm* fiche = nullptr;
  std::vector<TKalSpeedButton*> clics;
};

}  // namespace VCLBtns_test_detail

using namespace VCLBtns_test_detail;

TEST_F(BoutonKal, GlyphCountFromTheBitmapShape) {
  auto* b = Bouton(0);
  b->SetGlyph(Glyphe(32, 16));
  EXPECT_EQ(b->NumGlyphs(), 2);
  b->SetGlyph(Glyphe(50, 16));  // not a whole multiple: the count stays
  EXPECT_EQ(b->NumGlyphs(), 2);
  b->SetGlyph(Glyphe(64, 16));
  EXPECT_EQ(b->NumGlyphs(), 4);
  b->SetGlyph(Glyphe(80, 16));  // five would exceed the maximum
  EXPECT_EQ(b->NumGlyphs(), 1);
  b->SetNumGlyphs(9);
  EXPECT_EQ(b->NumGlyphs(), 4);
}

TEST_F(BoutonKal, DownNeedsAGroupAndAGroupKeepsOneButtonDown) {
  auto* seul = Bouton(0);
  seul->SetDown(true);
  EXPECT_FALSE(seul->Down());

  // Sits exactly over seul, so the clicks below must reach the later button of the two.
  auto* a = Bouton(0, 1);
  auto* b = Bouton(70, 1);
  auto* c = Bouton(140, 1);
  Cliquer(a);
  EXPECT_TRUE(a->Down());
  Cliquer(a);  // AllowAllUp False: stays down, but the click still runs
  EXPECT_TRUE(a->Down());
  // Both clicks on a were recorded; clearing them lets the comparison below see the click on b
  // alone.
  clics.clear();
  Cliquer(b);
  EXPECT_FALSE(a->Down());
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(c->Down());
  EXPECT_EQ(clics, std::vector<TKalSpeedButton*>{b});
  EXPECT_EQ(a->Etat(), bsUp);
  EXPECT_EQ(b->Etat(), bsExclusive);

  // AllowAllUp spreads through the group and lets the down button come up.
  c->SetAllowAllUp(true);
  EXPECT_TRUE(b->AllowAllUp());
  Cliquer(b);
  EXPECT_FALSE(b->Down());
}

TEST_F(BoutonKal, ReleaseOutsideDoesNotClick) {
  auto* b = Bouton(0);
  // (5, 15) is inside the button, which covers x 0 to 59 and y 10 to 33. The later move and
  // release at (200, 150) are outside it but must still reach it, or it would stay pressed.
  fiche->InjecterSourisEnfoncee(mbLeft, 0, 5, 15);
  EXPECT_EQ(b->Etat(), bsDown);
  fiche->InjecterSourisDeplacee(ssLeft, 200, 150);
  EXPECT_EQ(b->Etat(), bsUp);
  fiche->InjecterSourisRelachee(mbLeft, 0, 200, 150);
  EXPECT_TRUE(clics.empty());
}

TEST_F(BoutonKal, ModalResultGoesToTheForm) {
  auto* b = Bouton(0);
  b->ModalResult = mrYes;
  DefinirCrochetFicheModale([&](TCustomForm* f) { f->InjecterClic(5, 15); });
  EXPECT_EQ(fiche->ShowModal(), mrYes);
  // Removes the hook so that a later modal form is not clicked as well.
  DefinirCrochetFicheModale(nullptr);
  // Starts from mrAbort so that ending on mrNone proves Click wrote the result, rather than left
  // it alone.
  fiche->SetModalResult(mrAbort);
  b->ModalResult = mrNone;
  b->Click();
  EXPECT_EQ(fiche->ModalResult(), mrNone);
}

TEST_F(BoutonKal, DefaultAndCancelAnswerDialogKeysEvenHidden) {
  auto* ok = Bouton(0);
  auto* annuler = Bouton(70);
  ok->SetDefault(true);
  annuler->Cancel = true;
  annuler->Hide();
  fiche->InjecterTouche(VK_RETURN);
  fiche->InjecterTouche(VK_ESCAPE);
  fiche->InjecterTouche(VK_RETURN, ssShift);  // a shift key held: nothing
  EXPECT_EQ(clics, (std::vector<TKalSpeedButton*>{ok, annuler}));
  // Unlike a hidden button, a disabled one ignores its dialog key, so the count stays at 2.
  ok->SetEnabled(false);
  fiche->InjecterTouche(VK_RETURN);
  EXPECT_EQ(clics.size(), 2u);
  auto* acc = Bouton(140);
  acc->SetCaption("&Oui");
  fiche->InjecterCaractere('o');  // the form is not on screen: accelerators sleep
  EXPECT_EQ(clics.size(), 2u);
  fiche->Show();
  fiche->InjecterCaractere('o');
  EXPECT_EQ(clics.back(), acc);
}

TEST_F(BoutonKal, MarginsBelowMinusOneAreRefused) {
  auto* b = Bouton(0);
  b->SetCaptionHorizMargin(-2);
  EXPECT_EQ(b->CaptionHorizMargin(), -1);
  // Moving to 3 first shows that -1 is really accepted, not just left over from the refused -2.
  b->SetCaptionHorizMargin(3);
  b->SetCaptionHorizMargin(-1);
  EXPECT_EQ(b->CaptionHorizMargin(), -1);
  b->SetGlyphVertMargin(-5);
  EXPECT_EQ(b->GlyphVertMargin(), -1);
}

TEST_F(BoutonKal, GlyphAndCaptionPlacedOnTheirOwnSides) {
  auto* b = Bouton(0);
  b->SetBounds(0, 0, 120, 30);
  b->SetGlyph(Glyphe(16, 16));
  b->SetCaption("abc");  // 21 pixels wide
  b->SetGlyphAlign(baLeft);
  b->SetCaptionAlign(baRight);
  b->SetCaptionAlignment(taRightJustify);
  b->SetGlyphHorizMargin(4);
  b->SetGlyphVertMargin(4);
  b->SetCaptionHorizMargin(4);
  b->SetCaptionVertMargin(4);
  b->SetSpacing(4);
  auto d = b->CalculerDisposition(Rect(0, 0, 120, 30), TPoint{0, 0});
  // x is the glyph margin of 4. y is centred, (30 - 16) / 2 = 7, so the vertical margin of 4 plays
  // no part for a left-aligned glyph.
  EXPECT_EQ(d.PosGlyphe, (TPoint{4, 7}));
  // The caption gets all the room left, not just its 21 pixels: from 24, the glyph's 16 plus two
  // gaps of 4, to 116, which is 120 less its margin. The text is then pushed right inside it by
  // DT_RIGHT.
  EXPECT_EQ(d.RectTexte.Left, 8 + 16);
  EXPECT_EQ(d.RectTexte.Right, 116);

  TCanvas& c = b->Canvas();
  c.DemarrerEnregistrement();
  b->Paint();
  const OperationDessin* texte = nullptr;
  for (auto& op : c.Operations())
    if (op.Nom == "DrawText") texte = &op;
  ASSERT_NE(texte, nullptr);
  EXPECT_NE(texte->Drapeaux & DT_RIGHT, 0u);
  EXPECT_EQ(texte->R.Left, 24);
  EXPECT_EQ(texte->R.Right, 116);
  b->SetCaptionAlignment(taLeftJustify);
  EXPECT_EQ(b->CalculerDisposition(Rect(0, 0, 120, 30), TPoint{0, 0}).RectTexte.Left, 24);
}

TEST_F(BoutonKal, GroupedLayoutCentresGlyphLeftOfCaption) {
  auto* b = Bouton(0);
  b->SetBounds(0, 0, 100, 30);
  b->SetGlyph(Glyphe(16, 16));
  b->SetCaption("abcd");  // 28 pixels
  auto d = b->CalculerDisposition(Rect(0, 0, 100, 30), TPoint{0, 0});
  // lead margin (100 - 4 - 16 - 28 + 1) div 2 = 26
  EXPECT_EQ(d.PosGlyphe, (TPoint{26, 7}));
  // The caption starts at 46 and ends at 46 + 28 = 74, leaving 26 on the right to match the 26 on
  // the left.
  EXPECT_EQ(d.RectTexte.Left, 26 + 16 + 4);
  EXPECT_EQ(d.RectTexte.Top, 8);
}

TEST_F(BoutonKal, PressedContentShiftsByBothBevels) {
  // A group is needed here, since SetDown is refused without one.
  auto* b = Bouton(0, 1);
  b->SetCaption("x");
  b->SetBevelOuterWidth(1);
  b->SetBevelInnerWidth(2);
  // Restarts the recording on each call, so the first DrawText found belongs to the current Paint.
  // With no caption drawn, both rectangles would be empty and the shift of 3 (outer 1 plus inner
  // 2) would not be met.
  auto rectTexte = [&]() {
    TCanvas& c = b->Canvas();
    c.DemarrerEnregistrement();
    b->Paint();
    for (auto& op : c.Operations())
      if (op.Nom == "DrawText") return op.R;
    return TRect{};
  };
  TRect haut = rectTexte();
  b->SetDown(true);
  TRect bas = rectTexte();
  EXPECT_EQ(bas.Left - haut.Left, 3);
  EXPECT_EQ(bas.Top - haut.Top, 3);
}

TEST_F(BoutonKal, FramePixelsAndDisabledEmbossing) {
  auto* b = Bouton(10);
  b->SetCaption("ab");
  QImage img = CaptureControle(b);
  EXPECT_EQ(PixelDe(img, 0, 0), clWhite);           // border, top-left
  // (59, 23) is the last pixel of a 60 by 24 button; (58, 22) is one step in, past the one-pixel
  // border.
  EXPECT_EQ(PixelDe(img, 59, 23), clBlack);         // border, bottom-right
  EXPECT_EQ(PixelDe(img, 58, 22), ColorToRGB(clBtnShadow));  // outer bevel shadow
  EXPECT_EQ(PixelDe(img, 3, 3), clWhite);           // transparent: the form shows through

  b->SetGroupIndex(1);
  b->SetDown(true);
  img = CaptureControle(b);
  EXPECT_EQ(PixelDe(img, 0, 0), clBlack);
  EXPECT_EQ(PixelDe(img, 59, 23), clWhite);

  auto* g = Bouton(100);
  g->SetGlyph(Glyphe(16, 16));
  g->SetCaption("ab");
  g->SetEnabled(false);
  TCanvas& c = g->Canvas();
  c.DemarrerEnregistrement();
  g->Paint();
  std::vector<TColor> couleursTexte;
  for (auto& op : c.Operations())
    if (op.Nom == "DrawText") couleursTexte.push_back(op.Couleur);
  // The order matters: the highlight copy is drawn first and the shadow copy over it, which gives
  // the embossed look.
  EXPECT_EQ(couleursTexte, (std::vector<TColor>{clBtnHighlight, clBtnShadow}));
  EXPECT_EQ(g->Etat(), bsDisabled);
  SauverPngSiDemande(fiche, "boutons");
}

TEST_F(BoutonKal, FlatButtonFramesOnlyUnderTheMouse) {
  auto* b = Bouton(10);
  b->SetFlat(true);
  QImage img = CaptureControle(b);
  EXPECT_EQ(PixelDe(img, 0, 0), clWhite);
  // This corner is the telling one: the top-left is white with or without a frame, because the
  // form is white too.
  EXPECT_EQ(PixelDe(img, 59, 23), clWhite);  // no frame
  fiche->InjecterSourisDeplacee(0, 20, 15);
  EXPECT_TRUE(b->SourisDedans());
  img = CaptureControle(b);
  EXPECT_EQ(PixelDe(img, 59, 23), clBlack);
  fiche->InjecterSourisDeplacee(0, 250, 150);
  EXPECT_FALSE(b->SourisDedans());
}

TEST_F(BoutonKal, GlyphCacheSharesListsBySize) {
  // The cache belongs to the whole process, so counts are compared with this starting value rather
  // than with zero.
  int avant = TButtonGlyph::NombreListesCache();
  auto* a = Bouton(0);
  auto* b = Bouton(70);
  a->SetGlyph(Glyphe(16, 16));
  b->SetGlyph(Glyphe(16, 16));
  // Images are built on first use, so the form has to be drawn before a list exists.
  CaptureControle(fiche);
  EXPECT_EQ(TButtonGlyph::NombreListesCache(), avant + 1);
  delete a;
  delete b;
  EXPECT_EQ(TButtonGlyph::NombreListesCache(), avant);
}

// Review picture: the button's states side by side on the usual face.
TEST_F(BoutonKal, RevueDesEtatsSurLaFaceDesBoutons) {
  fiche->SetColor(clBtnFace);
  fiche->SetBounds(0, 0, 340, 44);
  auto* normal = Bouton(10);
  normal->SetCaption("Normal");
  auto* enfonce = Bouton(90, 1);
  enfonce->SetCaption("Enfonc\xE9");
  enfonce->SetDown(true);
  auto* defaut = Bouton(170);
  // The literal is split because a hex escape takes every hex digit after it: unsplit, the f and a
  // of "faut" would be read as part of \xE9.
  defaut->SetCaption("D\xE9" "faut");
  defaut->SetDefault(true);
  auto* inactif = Bouton(250);
  inactif->SetCaption("Inactif");
  inactif->SetEnabled(false);
  // At 70 wide the buttons, 80 apart, leave gaps of 10 and end at 320 within the 340-wide form.
  for (auto* b : {normal, enfonce, defaut, inactif}) b->SetWidth(70);
  SauverPngSiDemande(fiche, "revue_boutons");

  QImage img = CaptureControle(fiche);
  // The whole form is captured here, so coordinates are the form's: (10, 10) and (90, 10) are the
  // top-left corners of the first two buttons.
  EXPECT_EQ(PixelDe(img, 10, 10), clWhite) << "raised: light top-left";
  EXPECT_EQ(PixelDe(img, 90, 10), clBlack) << "down: dark top-left";
  EXPECT_EQ(PixelDe(img, 5, 5), ColorToRGB(clBtnFace));
}
