#include <gtest/gtest.h>

#include "testsupport/EnvironnementUi.h"
#include "ui/Ressources.h"
#include "ui/VclFanto.h"
#include "ui/trclasses.h"

namespace VclFanto_test_detail {
class FantomeEtBulles : public EnvironnementUi {
 protected:
  void TearDown() override {
    // The ghost is global and outlives a test body that stops early, so it goes before the
    // environment does.
    DetruireFantome();
    EnvironnementUi::TearDown();
  }
};
}  // namespace VclFanto_test_detail

using namespace VclFanto_test_detail;

TEST_F(FantomeEtBulles, GhostStaysInsideTheDesktopAndTakesItsColours) {
  TListePourFantome liste;
  liste.ModeEnCours = 4;
  PreparerFantomeGlisser(liste);
  ASSERT_NE(FantomeCourant, nullptr);
  EXPECT_EQ(FantomeCourant->Color(), clRed);  // a deletion drag
  EXPECT_EQ(FantomeCourant->Caption(), "S\xE9lection");
  TRect d = Screen().DesktopRect();
  // The X lies too far right and is pulled back to the 3 pixel margin, while Y = 100 simply
  // becomes 103. The list point 500 is beyond the width of 200, hence red.
  PlacerFantomeLigne(TPoint{d.Right - 2, 100}, TPoint{500, 5}, 200, 100);
  EXPECT_EQ(FantomeCourant->Left() + FantomeCourant->Width(), d.Right - 3);
  EXPECT_EQ(FantomeCourant->Top(), 103);
  EXPECT_EQ(FantomeCourant->Color(), clRed);
  EXPECT_EQ(FantomeCourant->Font().Color, clWhite);
  // Y = -5 is above the desktop and gives its top plus 3; the list point is now inside, hence
  // yellow with black text.
  PlacerFantomeLigne(TPoint{10, -5}, TPoint{5, 5}, 200, 100);
  EXPECT_EQ(FantomeCourant->Left(), 13);
  EXPECT_EQ(FantomeCourant->Top(), d.Top + 3);
  EXPECT_EQ(FantomeCourant->Color(), clYellow);
  EXPECT_EQ(FantomeCourant->Font().Color, clBlack);
  QImage img = CaptureControle(FantomeCourant);
  EXPECT_EQ(PixelDe(img, 1, 1), clYellow);
  DetruireFantome();
  // The second call must find a null pointer and do nothing.
  DetruireFantome();
  EXPECT_EQ(FantomeCourant, nullptr);
}

TEST_F(FantomeEtBulles, HintLabelGrowsToItsLines) {
  TListePourFantome liste;
  PreparerFantomeBulle(liste);
  EXPECT_EQ(FantomeCourant->Color(), 0xE1FFFF);
  FantomeCourant->SetCaption("Nom\r\nPr\xE9nom");
  // The label takes its final size during painting, so it has to be painted before it is measured.
  FantomeCourant->PeindreTout();
  EXPECT_EQ(FantomeCourant->Height(), 2 * 14 + 4);
  EXPECT_EQ(FantomeCourant->Width(), 6 * 7 + 6);
  QImage img = CaptureControle(FantomeCourant);
  EXPECT_EQ(PixelDe(img, 0, 0), clBlack);  // frame in the font colour
}

TEST_F(FantomeEtBulles, HintWindowPlacementAndMeasure) {
  TzHintWindow b;
  int hauteur = Screen().Height();
  b.ActiverBulle(Rect(10, hauteur - 10, 110, hauteur + 10), "aide");
  EXPECT_EQ(b.Height(), 24);
  // The requested top would put the bottom edge below the screen, so the window is expected to
  // move up by its full height.
  EXPECT_EQ(b.Top(), hauteur - 24);
  EXPECT_TRUE(b.Visible());
  TRect r = b.CalculerRectangleBulle(50, "aaaa bbbb cccc", nullptr);
  // At 50 pixels two words (9 characters, 63 pixels) do not fit, which leaves three lines: 4 * 7 +
  // 6 = 34 wide and 3 * 14 + 2 = 44 high.
  EXPECT_EQ(r, Rect(0, 0, 34, 44));
  for (unsigned m : {256u, 265u, 513u, 522u, 160u, 273u, CM_ACTIVATE, CM_APPKEYDOWN}) EXPECT_TRUE(b.EstMessageBulle(m)) << m;
  for (unsigned m : {255u, 266u, 512u, 523u, 512u + 0u}) EXPECT_FALSE(b.EstMessageBulle(m)) << m;
}

TEST_F(FantomeEtBulles, ControllerShowsOnTheSecondTick) {
  THintController c;
  TPanel p;
  int appels = 0;
  c.Enregistrer(&p, [&](void*, TPoint) { ++appels; return true; });
  c.Survoler(&p);
  EXPECT_EQ(c.Etat(), 1);
  EXPECT_EQ(c.Minuterie->Interval(), 400);
  // Ticks are called by hand, so the test does not wait for the timer.
  c.Tic();
  EXPECT_EQ(appels, 0);
  c.Tic();
  EXPECT_EQ(appels, 1);
  EXPECT_EQ(c.Etat(), 2);
  c.MouseMove(0, 1, 1);
  EXPECT_EQ(c.Etat(), 0);
  EXPECT_FALSE(c.Minuterie->Enabled());
}

TEST_F(FantomeEtBulles, CursorsLoadOncePerUse) {
  // Loads are counted from the current total, which keeps the result independent of earlier loads.
  int avant = NombreChargementsCurseurs();
  ChargerCurseurs();
  ChargerCurseurs();
  EXPECT_EQ(NombreChargementsCurseurs(), avant + 1);
  EXPECT_EQ(Screen().Cursors.count(14), 1u);
  EXPECT_EQ(NomCurseur(9), "CurDeplacerFichier");
  LibererCurseurs();
  LibererCurseurs();
  ChargerCurseurs();
  EXPECT_EQ(NombreChargementsCurseurs(), avant + 2);
  LibererCurseurs();
}
