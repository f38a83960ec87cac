#include <gtest/gtest.h>

#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

namespace ComCtrls_test_detail {
class ControlesCommuns : public ::testing::Test {
 protected:
  void SetUp() override {
    AssurerApplicationGraphique();
    fiche = new TForm();
    fiche->SetClientWidth(400);
    fiche->SetClientHeight(300);
    fiche->SetVisible(true);
  }
  void TearDown() override { delete fiche; }
  TForm* fiche = nullptr;
};
}  // namespace ComCtrls_test_detail

using ComCtrls_test_detail::ControlesCommuns;

TEST_F(ControlesCommuns, TrackBarFollowsClicksDragsAndKeysWithinItsRange) {
  auto* t = new TTrackBar(fiche);
  t->SetParent(fiche);
  t->SetBounds(20, 20, 300, 34);
  t->SetParams(1, 1, 4);
  int changements = 0;
  t->OnChange = [&](TObject*) { ++changements; };
  const int y = 20 + 17;
  // The steps lie left to right; a click goes to the nearest one.
  for (int p = 1; p < 4; ++p) EXPECT_LT(t->XDePosition(p), t->XDePosition(p + 1));
  fiche->InjecterClic(20 + t->XDePosition(3) + 3, y);
  EXPECT_EQ(t->Position(), 3);
  // A drag follows the mouse, even past the ends.
  fiche->InjecterSourisEnfoncee(mbLeft, 0, 20 + t->XDePosition(3), y);
  fiche->InjecterSourisDeplacee(ssLeft, 20 + t->XDePosition(2), y);
  EXPECT_EQ(t->Position(), 2);
  fiche->InjecterSourisDeplacee(ssLeft, 390, y);
  fiche->InjecterSourisRelachee(mbLeft, 0, 390, y);
  EXPECT_EQ(t->Position(), 4);
  fiche->InjecterSourisDeplacee(0, 20, y);  // no button: no drag
  EXPECT_EQ(t->Position(), 4);
  t->SetFocus();
  fiche->InjecterToucheEnfoncee(VK_HOME);
  EXPECT_EQ(t->Position(), 1);
  fiche->InjecterToucheEnfoncee(VK_RIGHT);
  EXPECT_EQ(t->Position(), 2);
  EXPECT_EQ(changements, 5);
  t->SetPosition(9);
  EXPECT_EQ(t->Position(), 4);
  t->SetPosition(4);  // unchanged: no event
  EXPECT_EQ(changements, 6);
  t->SetEnabled(false);
  fiche->InjecterClic(20 + t->XDePosition(1), y);
  EXPECT_EQ(t->Position(), 4);
}

TEST_F(ControlesCommuns, PageControlShowsOnePageAndTellsOnlyClicks) {
  auto* pc = new TPageControl(fiche);
  pc->SetParent(fiche);
  pc->SetBounds(10, 10, 380, 280);
  TTabSheet* p1 = pc->AjouterPage("Premier onglet");
  TTabSheet* p2 = pc->AjouterPage("Second");
  auto* b = new TButton(fiche);
  b->SetParent(p2);
  b->SetBounds(5, 5, 80, 24);
  int clics = 0, changements = 0;
  b->OnClick = [&](TObject*) { ++clics; };
  pc->OnChange = [&](TObject*) { ++changements; };
  EXPECT_EQ(pc->ActivePageIndex(), 0);
  EXPECT_TRUE(p1->Visible());
  EXPECT_FALSE(p2->Visible());
  // The pages fill the control under the tabs.
  EXPECT_GE(p1->Top(), TPageControl::HauteurOnglets);
  EXPECT_EQ(p1->Width(), p2->Width());
  const TRect r2 = pc->RectangleOnglet(1);
  ASSERT_GT(r2.Left, pc->RectangleOnglet(0).Right - 1);
  fiche->InjecterClic(10 + (r2.Left + r2.Right) / 2, 10 + 10);
  EXPECT_EQ(pc->ActivePageIndex(), 1);
  EXPECT_FALSE(p1->Visible());
  EXPECT_TRUE(p2->Visible());
  EXPECT_EQ(changements, 1);
  // The page's own controls get the clicks.
  const TPoint o = b->OrigineDansFiche();
  fiche->InjecterClic(o.X + 10, o.Y + 10);
  EXPECT_EQ(clics, 1);
  // A click on the active tab, or a change made in code, tells nothing.
  fiche->InjecterClic(10 + (r2.Left + r2.Right) / 2, 10 + 10);
  pc->SetActivePageIndex(0);
  pc->SetActivePageIndex(7);
  EXPECT_EQ(pc->ActivePageIndex(), 0);
  EXPECT_EQ(changements, 1);
}
