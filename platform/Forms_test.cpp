/*
 * Checks the GUI adapter by exact pixels, text sizes and modal results, with nobody at the
 * keyboard. The fixture installs fixed metrics of 7 by 14 pixels, so expected text sizes are plain
 * multiples and do not depend on the machine's fonts. Canvas tests draw on a small QImage or only
 * record, while form tests feed mouse and keys through the Injecter... methods. Modal tests do
 * this from the modal hook, because ShowModal blocks its caller.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>

#include "platform/BoucleEvenements.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

namespace Forms_test_detail {

class AdaptateurGui : public ::testing::Test {
 protected:
  void SetUp() override {
    AssurerApplicationGraphique();
    DefinirMetriquesPolice(std::make_shared<MetriquesFixes>(7, 14));
  }
  void TearDown() override {
    // Metrics, hook and headless flag are global and would leak into the next test. A null pointer
    // makes MetriquesPolice() go back to the Qt metrics at its next use.
    DefinirMetriquesPolice(nullptr);
    DefinirCrochetFicheModale(nullptr);
    DefinirModeSansOperateur(false);
  }
};

TColor PixelImage(const QImage& img, int x, int y) { return QRgbVersCouleur(img.pixel(x, y)); }

}  // namespace Forms_test_detail

using namespace Forms_test_detail;

TEST_F(AdaptateurGui, CanvasFollowsGdiPixelRules) {
  QImage img(20, 20, QImage::Format_RGB32);
  img.fill(Qt::white);
  TCanvas c(&img);
  c.Brush.Color = clRed;
  c.FillRect(Rect(2, 2, 6, 5));  // x 2..5, y 2..4
  EXPECT_EQ(PixelImage(img, 5, 4), clRed);
  EXPECT_EQ(PixelImage(img, 6, 4), clWhite);
  EXPECT_EQ(PixelImage(img, 5, 5), clWhite);

  c.Pen.Color = clBlue;
  c.MoveTo(0, 10);
  c.LineTo(5, 10);  // last point left out
  EXPECT_EQ(PixelImage(img, 4, 10), clBlue);
  EXPECT_EQ(PixelImage(img, 5, 10), clWhite);

  // Frame3D: light on the top and left, shadow on the bottom and right (top-right corner is shadow).
  TRect r = Rect(10, 10, 15, 15);
  // The light line runs from (10,14) up to (10,10) and right to (14,10), without that last point.
  // The shadow is drawn second and covers (14,10) to (10,14), so it owns both shared corners.
  c.Frame3D(r, clLime, clNavy, 1);
  EXPECT_EQ(PixelImage(img, 10, 10), clLime);
  EXPECT_EQ(PixelImage(img, 13, 10), clLime);
  EXPECT_EQ(PixelImage(img, 14, 10), clNavy);
  EXPECT_EQ(PixelImage(img, 10, 14), clNavy);
  EXPECT_EQ(PixelImage(img, 14, 14), clNavy);
  EXPECT_EQ(PixelImage(img, 11, 11), clWhite);
  EXPECT_EQ(r, Rect(11, 11, 14, 14));
}

TEST_F(AdaptateurGui, WordWrapUsesInstalledMetrics) {
  TCanvas c;
  TRect r = Rect(0, 0, 70, 0);  // ten characters per line
  // The width of 70 is an input here. "aaaa bbbb" takes 63 and fits, adding " cccc" would take 98,
  // so there are two lines of 14.
  int h = c.DrawText("aaaa bbbb cccc", r, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(h, 28);
  EXPECT_EQ(r.Right, 63);  // "aaaa bbbb" is 9 characters
  r = Rect(0, 0, 500, 0);
  // CR LF counts as one break and a lone LF as another: three lines of 14.
  EXPECT_EQ(c.DrawText("a\r\nb\nc", r, DT_CALCRECT | DT_WORDBREAK), 42);
  r = Rect(0, 0, 500, 0);
  c.DrawText("&Oui", r, DT_CALCRECT);
  // The mark is dropped before measuring, 3 x 7; with DT_NOPREFIX it counts as a character, 4 x 7.
  EXPECT_EQ(r.Right, 21);
  r = Rect(0, 0, 500, 0);
  c.DrawText("&Oui", r, DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(r.Right, 28);
}

TEST_F(AdaptateurGui, RecordingCanvasListsOperations) {
  // A canvas without an image paints nothing but still records.
  TCanvas c;
  c.DemarrerEnregistrement();
  c.Brush.Color = clYellow;
  c.FillRect(Rect(0, 0, 4, 4));
  c.TextOut(1, 2, "x");
  ASSERT_EQ(c.Operations().size(), 2u);
  EXPECT_EQ(c.Operations()[0].Nom, "FillRect");
  EXPECT_EQ(c.Operations()[0].Couleur, clYellow);
  EXPECT_EQ(c.Operations()[1].Texte, "x");
}

TEST_F(AdaptateurGui, LabelSizesItselfAndChildrenPaintOnTheFormImage) {
  auto* f = new TForm();
  f->SetBounds(0, 0, 200, 100);
  f->SetColor(clWhite);
  auto* p = new TPanel(f);
  p->SetParent(f);
  p->SetBounds(10, 10, 50, 30);
  auto* l = new TLabel(f);
  l->SetParent(f);
  l->SetWordWrap(true);
  l->SetWidth(70);
  l->SetCaption("aaaa bbbb cccc");
  EXPECT_EQ(l->Height(), 28);
  QImage img = CaptureControle(f);
  // The image holds plain RGB, so system colours go through ColorToRGB before the comparison. The
  // panel covers x 10..59 and y 10..39, which makes (59,39) its last pixel.
  EXPECT_EQ(PixelImage(img, 10, 10), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(PixelImage(img, 59, 39), ColorToRGB(clBtnShadow));
  EXPECT_EQ(PixelImage(img, 30, 25), ColorToRGB(clBtnFace));
  EXPECT_EQ(PixelImage(img, 150, 80), clWhite);
  delete f;
}

TEST_F(AdaptateurGui, ShowModalWaitsUntilAClickSetsTheResult) {
  TForm f;
  f.SetBounds(0, 0, 100, 100);
  auto* p = new TPanel(&f);
  p->SetParent(&f);
  p->SetBounds(0, 0, 40, 40);
  p->OnClick = [&](TObject*) { f.SetModalResult(mrYes); };
  auto* autre = new TForm();
  autre->Show();
  bool autreInactive = false;
  // The hook runs before the wait starts, so the click at (10,10), inside the panel, has already
  // set the result when ShowModal begins to wait. It is also the moment to see that the other form
  // is disabled.
  DefinirCrochetFicheModale([&](TCustomForm* fiche) {
    autreInactive = !autre->Enabled();
    fiche->InjecterClic(10, 10);
  });
  auto debut = std::chrono::steady_clock::now();
  EXPECT_EQ(f.ShowModal(), mrYes);
  EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(5));
  EXPECT_TRUE(autreInactive);
  EXPECT_TRUE(autre->Enabled());
  EXPECT_FALSE(f.Visible());
  delete autre;
}

TEST_F(AdaptateurGui, HeadlessFlagAndJournal) {
  DefinirModeSansOperateur(true);
  EXPECT_TRUE(ModeSansOperateur());
  std::string vu;
  DefinirJournalSansOperateur([&](const std::string& l) { vu = l; });
  JournaliserSansOperateur("bonjour");
  EXPECT_EQ(vu, "bonjour");
  // The journal holds a reference to the local vu and TearDown does not reset it, so it is removed
  // here.
  DefinirJournalSansOperateur(nullptr);
  DefinirModeSansOperateur(false);
  EXPECT_FALSE(ModeSansOperateur());  // offscreen still counts as a screen for tests
}

TEST_F(AdaptateurGui, EditTypesReplacesSelectionAndDeletes) {
  TForm f;
  auto* e = new TEdit(&f);
  e->SetParent(&f);
  e->SetText("abc");
  // Selects "b". X replaces it, character 8 (backspace) then removes the X, and Delete takes the
  // "c" that follows the caret.
  e->SetSelStart(1);
  e->SetSelLength(1);
  char k = 'X';
  e->KeyPress(k);
  EXPECT_EQ(e->Text(), "aXc");
  k = 8;
  e->KeyPress(k);
  EXPECT_EQ(e->Text(), "ac");
  uint16_t d = VK_DELETE;
  e->KeyDown(d, 0);
  EXPECT_EQ(e->Text(), "a");
}

TEST_F(AdaptateurGui, ButtonsAnswerDialogKeysAndRadiosAreExclusive) {
  TForm f;
  f.SetBounds(0, 0, 200, 100);
  auto* ok = new TButton(&f);
  ok->SetParent(&f);
  ok->Default = true;
  ok->ModalResult = mrOk;
  auto* annuler = new TButton(&f);
  annuler->SetParent(&f);
  annuler->SetLeft(80);
  annuler->Cancel = true;
  annuler->ModalResult = mrCancel;
  DefinirCrochetFicheModale([](TCustomForm* fiche) { fiche->InjecterTouche(VK_ESCAPE); });
  EXPECT_EQ(f.ShowModal(), mrCancel);
  // The same form is shown again: the mrCancel of the first round must not end the second one.
  DefinirCrochetFicheModale([](TCustomForm* fiche) { fiche->InjecterTouche(VK_RETURN); });
  EXPECT_EQ(f.ShowModal(), mrOk);

  auto* a = new TRadioButton(&f);
  a->SetParent(&f);
  auto* b = new TRadioButton(&f);
  b->SetParent(&f);
  auto* c = new TCheckBox(&f);
  c->SetParent(&f);
  a->SetChecked(true);
  b->Click();
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  c->Click();
  c->Click();
  EXPECT_FALSE(c->Checked());
}
