/*
 * Checks the panels by their visible results: rectangles given to alClient children, single pixels
 * of a captured image, recorded drawing operations and the order of notifications. Each test
 * starts from a fresh white form, which owns the controls the test creates, so no test deletes one
 * itself. Expected numbers are sums of the bevel, border and shadow widths in force, so a change
 * in the drawing or alignment arithmetic shows as a moved edge.
 */
#include <gtest/gtest.h>

#include "testsupport/EnvironnementUi.h"
#include "ui/vclpanel.h"

namespace vclpanel_test_detail {

class PanneauKal : public EnvironnementUi {
 protected:
  void SetUp() override {
    EnvironnementUi::SetUp();
    fiche = new TForm();
    fiche->SetBounds(0, 0, 300, 200);
    fiche->SetColor(clWhite);
  }
  // Reverse order of SetUp: the form and its controls go while the base fixture's environment
  // still stands.
  void TearDown() override {
    delete fiche;
    EnvironnementUi::TearDown();
  }
  TForm* fiche = nullptr;
};

}  // namespace vclpanel_test_detail

using namespace vclpanel_test_detail;

TEST_F(PanneauKal, ChildrenStayInsideBevelsAndBorder) {
  auto* p = new TKalPanel(fiche);
  p->SetParent(fiche);
  p->SetBounds(10, 10, 100, 80);
  auto* enfant = new TKalPanel(fiche);
  enfant->SetParent(p);
  enfant->SetAlign(alClient);
  p->SetBevelOuter(bvRaised);
  p->SetBevelInner(bvLowered);
  p->SetBevelWidth(2);
  p->SetBorderWidth(3);
  // Outer bevel 2 + border 3 + inner bevel 2 = 7 on each side, hence 100 - 7 = 93 and 80 - 7 = 73.
  // The child was aligned before these widths were set, so the setters must realign it.
  EXPECT_EQ(enfant->BoundsRect(), Rect(7, 7, 93, 73));

  auto* brut = new TKalCustomPanel(fiche);  // the model keeps the platform's alignment
  brut->SetParent(fiche);
  brut->SetBounds(150, 10, 100, 80);
  brut->SetBorderWidth(3);
  auto* e2 = new TKalPanel(fiche);
  e2->SetParent(brut);
  e2->SetAlign(alClient);
  EXPECT_EQ(e2->BoundsRect(), Rect(0, 0, 100, 80));
}

TEST_F(PanneauKal, BevelsBorderAndDisabledFacePixels) {
  auto* p = new TKalPanel(fiche);
  p->SetParent(fiche);
  p->SetBounds(10, 10, 100, 80);
  p->SetColor(clAqua);
  p->SetBevelOuter(bvLowered);
  p->SetBevelWidth(2);
  p->SetBorderWidth(3);
  p->SetBevelInner(bvRaised);
  p->SetBevelInnerLightColor(clRed);
  // From the edge inwards: outer bevel at 0..1, border band at 2..4, inner bevel at 5..6, then the
  // face. Each probe below lands in one of them.
  QImage img = CaptureControle(p);
  EXPECT_EQ(PixelDe(img, 0, 0), ColorToRGB(clBtnShadow));     // lowered outer: shadow top-left
  EXPECT_EQ(PixelDe(img, 99, 79), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(PixelDe(img, 3, 3), clAqua);                        // border band in the panel colour
  EXPECT_EQ(PixelDe(img, 5, 5), clRed);                         // inner light
  EXPECT_EQ(PixelDe(img, 50, 40), clAqua);
  p->SetEnabled(false);
  img = CaptureControle(p);
  EXPECT_EQ(PixelDe(img, 50, 40), ColorToRGB(clBtnFace));
  p->SetDisabledColor(clNone);
  img = CaptureControle(p);
  // Still disabled: clNone turns the disabled colour off and the face falls back to Color.
  EXPECT_EQ(PixelDe(img, 50, 40), clAqua);
  SauverPngSiDemande(p, "panneau");
}

TEST_F(PanneauKal, EnablingFollowsThePanel) {
  auto* p = new TKalPanel(fiche);
  p->SetParent(fiche);
  auto* a = new TKalPanel(fiche);
  a->SetParent(p);
  auto* b = new TKalPanel(fiche);
  b->SetParent(p);
  b->SetEnabled(false);
  p->SetEnabled(false);
  EXPECT_FALSE(a->Enabled());
  p->SetEnabled(true);
  EXPECT_TRUE(a->Enabled());
  // b was disabled on its own before the panel was, yet comes back enabled: the children's earlier
  // states are not remembered.
  EXPECT_TRUE(b->Enabled());
}

TEST_F(PanneauKal, CaptionOnlyWhenTheFontFits) {
  auto* p = new TKalPanel(fiche);
  p->SetParent(fiche);
  p->SetBounds(0, 0, 100, 30);
  p->SetCaption("titre");
  // Paints once into a recording and returns the number of DrawText operations with the last one's
  // rectangle. The second use expects 0, so a recording must start empty.
  auto textes = [&]() {
    TCanvas& c = p->Canvas();
    c.DemarrerEnregistrement();
    p->Paint();
    int n = 0;
    TRect r;
    for (auto& op : c.Operations())
      if (op.Nom == "DrawText") {
        ++n;
        r = op.R;
      }
    return std::make_pair(n, r);
  };
  auto [n, r] = textes();
  EXPECT_EQ(n, 1);
  // The default raised bevel takes 1 pixel a side, so the top is 1 + (28 - 14) / 2 = 8.
  EXPECT_EQ(r, Rect(1, 8, 99, 22));  // band of 14 centred in the 28-pixel inner area
  p->SetHeight(15);                   // inner area 13 < 14
  EXPECT_EQ(textes().first, 0);
}

TEST_F(PanneauKal, ResizeNotificationsSurroundTheLayout) {
  auto* p = new TKalPanel(fiche);
  p->SetParent(fiche);
  auto* enfant = new TKalPanel(fiche);
  enfant->SetParent(p);
  enfant->SetAlign(alClient);
  std::vector<std::pair<std::string, int>> vus;
  p->OnPreResize = [&](TObject*) { vus.push_back({"pre", enfant->Width()}); };
  p->OnPostResize = [&](TObject*) { vus.push_back({"post", enfant->Width()}); };
  p->SetBounds(0, 0, 120, 50);
  // Fatal on failure, since the lines below index both entries.
  ASSERT_EQ(vus.size(), 2u);
  EXPECT_EQ(vus[0].first, "pre");
  // 118 is 120 less a bevel pixel on each side: the child already has its new width when the
  // second event fires.
  EXPECT_EQ(vus[1], (std::pair<std::string, int>{"post", 118}));
  p->SetBounds(5, 5, 120, 50);  // a move only
  EXPECT_EQ(vus.size(), 2u);
  EXPECT_TRUE(p->LireProprieteAncienne("ShowHints", true));
  EXPECT_TRUE(p->ShowHint);
}

TEST_F(PanneauKal, ShadowIsGradedFromLightToDark) {
  auto* o = new TKalPanelOmbre(fiche);
  o->SetParent(fiche);
  o->SetBounds(10, 10, 100, 60);
  o->SetLightShadowColor(RGB(200, 0, 0));
  o->SetDarkShadowColor(RGB(0, 0, 200));
  o->SetShadowWidth(3);
  QImage img = CaptureControle(o);
  // Right edge: outermost line light, innermost dark, the middle halfway.
  EXPECT_EQ(PixelDe(img, 99, 40), RGB(200, 0, 0));
  EXPECT_EQ(PixelDe(img, 98, 40), RGB(100, 0, 100));
  EXPECT_EQ(PixelDe(img, 97, 40), RGB(0, 0, 200));
  EXPECT_EQ(PixelDe(img, 1, 1), clWhite);  // the top-left corner shows the parent
  // The right shadow starts below the top corner, so the parent shows here too.
  EXPECT_EQ(PixelDe(img, 98, 1), clWhite);

  o->SetShadowWidth(1);
  img = CaptureControle(o);
  // A single line leaves no interval to grade over; it takes the light colour, on the right and at
  // the bottom.
  EXPECT_EQ(PixelDe(img, 99, 40), RGB(200, 0, 0));
  EXPECT_EQ(PixelDe(img, 50, 59), RGB(200, 0, 0));

  auto* enfant = new TKalPanel(fiche);
  enfant->SetParent(o);
  enfant->SetAlign(alClient);
  // The shadow's width is kept free on all four sides, though it is drawn on two.
  EXPECT_EQ(enfant->BoundsRect(), Rect(3, 3, 97, 57));  // border 2 + shadow 1
}

TEST_F(PanneauKal, BordureSimpleDessineeEtEnfantsAEcart) {
  auto* p = new TKalPanel(fiche);
  p->SetParent(fiche);
  p->SetBounds(10, 10, 100, 80);
  p->SetColor(clAqua);
  // Without the default bevel the face starts right after the system edge, at 2,2.
  p->SetBevelOuter(bvNone);
  p->SetBorderStyle(bsSingle);
  // A sunken system edge of two pixels around the whole panel.
  QImage img = CaptureControle(p);
  EXPECT_EQ(PixelDe(img, 0, 0), ColorToRGB(clBtnShadow));
  EXPECT_EQ(PixelDe(img, 1, 1), ColorToRGB(cl3DDkShadow));
  EXPECT_EQ(PixelDe(img, 99, 79), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(PixelDe(img, 98, 78), ColorToRGB(cl3DLight));
  EXPECT_EQ(PixelDe(img, 2, 2), clAqua);

  auto* enfant = new TKalPanel(fiche);
  enfant->SetParent(p);
  enfant->SetAlign(alClient);
  EXPECT_EQ(enfant->BoundsRect(), Rect(2, 2, 98, 78));
  p->SetBevelOuter(bvRaised);
  // The bevel adds 1 inside the edge's 2; without the edge, below, only that 1 remains.
  EXPECT_EQ(enfant->BoundsRect(), Rect(3, 3, 97, 77));
  p->SetBorderStyle(bsNone);
  EXPECT_EQ(enfant->BoundsRect(), Rect(1, 1, 99, 79));

  auto* o = new TKalPanelOmbre(fiche);
  o->SetParent(fiche);
  o->SetBounds(150, 10, 100, 60);
  o->SetBorderStyle(bsSingle);
  img = CaptureControle(o);
  EXPECT_EQ(PixelDe(img, 0, 0), ColorToRGB(clBtnShadow));
  EXPECT_EQ(PixelDe(img, 99, 59), ColorToRGB(clBtnHighlight));
  auto* e2 = new TKalPanel(fiche);
  e2->SetParent(o);
  e2->SetAlign(alClient);
  EXPECT_EQ(e2->BoundsRect(), Rect(6, 6, 94, 54));  // edge 2 + border 2 + shadow 2
}

// Review picture: raised, lowered and shadowed panels on the usual face.
TEST_F(PanneauKal, RevueDesPanneauxSurLaFaceDesBoutons) {
  fiche->SetColor(clBtnFace);
  fiche->SetBounds(0, 0, 330, 70);
  auto* saillant = new TKalPanel(fiche);
  saillant->SetParent(fiche);
  saillant->SetBounds(10, 10, 95, 50);
  saillant->SetCaption("Saillant");
  auto* creux = new TKalPanel(fiche);
  creux->SetParent(fiche);
  creux->SetBounds(115, 10, 95, 50);
  creux->SetBevelOuter(bvLowered);
  creux->SetCaption("Creux");
  auto* ombre = new TKalPanelOmbre(fiche);
  ombre->SetParent(fiche);
  ombre->SetBounds(220, 10, 95, 50);
  ombre->SetCaption("Ombr\xE9");
  SauverPngSiDemande(fiche, "revue_panneaux");

  QImage img = CaptureControle(fiche);
  // Probes are in the form's coordinates here: 314,59 is the shadowed panel's last pixel, 220 + 95
  // - 1 and 10 + 50 - 1.
  EXPECT_EQ(PixelDe(img, 10, 10), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(PixelDe(img, 115, 10), ColorToRGB(clBtnShadow));
  EXPECT_EQ(PixelDe(img, 314, 59), ColorToRGB(clBtnShadow)) << "shadow at the bottom-right";
  EXPECT_EQ(PixelDe(img, 221, 11), ColorToRGB(clBtnFace)) << "the corner shows the face";
}
