/*
 * Checks the gauge through the positions, captions and pixels of its child controls, then the
 * progress form shared by the application. Setters only request a repaint, so tests that read
 * positions call DisposerJauge first. Expected numbers assume characters 7 pixels wide and 14
 * high.
 */
#include <gtest/gtest.h>

#include "testsupport/EnvironnementUi.h"
#include "ui/Progression.h"
#include "ui/VclJauge.h"

namespace VclJauge_test_detail {

class Jauge : public EnvironnementUi {
 protected:
  void SetUp() override {
    EnvironnementUi::SetUp();
    fiche = new TForm();
    fiche->SetBounds(0, 0, 600, 100);
    jauge = new TJauge(fiche);
    jauge->SetParent(fiche);
    jauge->SetBounds(0, 0, 500, 19);
  }
  void TearDown() override {
    // The form owns the gauge, so deleting it removes both. The shared progress form is closed
    // too, in case a test stopped before doing so.
    delete fiche;
    FermerProgression();
    EnvironnementUi::TearDown();
  }
  TForm* fiche = nullptr;
  TJauge* jauge = nullptr;
};

}  // namespace VclJauge_test_detail

using namespace VclJauge_test_detail;

TEST_F(Jauge, FilledPartIsScaledPlusOnePixel) {
  // Frame: left = 7 ("0") + 2, width = 500 - 9 - 14 ("10") - 2 = 475; usable = 475 - 2*2 - 4 = 467.
  struct Cas {
    uint32_t progress;
    int largeur;
  };
  // 467 * 5 / 10 = 233.5 rounds to 234, plus one is 235; 46.7 gives 47 + 1 = 48. Zero stays zero,
  // without the extra pixel.
  for (const Cas& c : {Cas{0, 0}, Cas{5, 235}, Cas{10, 468}, Cas{1, 48}}) {
    jauge->SetProgress(c.progress);
    jauge->DisposerJauge();
    EXPECT_EQ(jauge->PartieGauche->Width(), c.largeur) << c.progress;
  }
  // The right edge is 9 + 475 = 484, which is also where the end label begins.
  EXPECT_EQ(jauge->CadreJauge->BoundsRect(), Rect(9, 0, 484, 19));
  EXPECT_EQ(jauge->LibelleArrive->Left(), 484);
}

TEST_F(Jauge, ProgressStaysWithinStartAndEnd) {
  jauge->SetProgress(4);
  // Above the end of 10, so the value 4 must survive.
  jauge->SetProgress(11);
  EXPECT_EQ(jauge->Progress(), 4u);
  // Moving the start past the progress carries the progress along; SetArrive(8) below does the
  // same from the other side.
  jauge->SetDepart(6);
  EXPECT_EQ(jauge->Progress(), 6u);
  EXPECT_EQ(jauge->LibelleDepart->Caption(), "6");
  jauge->SetDepart(10);  // not below the end
  EXPECT_EQ(jauge->Depart(), 6u);
  jauge->SetProgress(9);
  jauge->SetArrive(8);
  EXPECT_EQ(jauge->Progress(), 8u);
  // Refused because 5 is below the start, now 6.
  jauge->SetArrive(5);
  EXPECT_EQ(jauge->Arrive(), 8u);
  EXPECT_EQ(jauge->LibelleProgression->Caption(), "8");
}

TEST_F(Jauge, MarkerAndRemainder) {
  jauge->SetResteVisible(true);  // needs the marker first
  EXPECT_FALSE(jauge->ResteVisible());
  jauge->SetProgressVisible(true);
  jauge->SetResteVisible(true);
  jauge->SetProgress(5);
  jauge->DisposerJauge();
  EXPECT_EQ(jauge->LibelleReste->Caption(), "5");
  // q = (19 - 14 - 3) div 4 = 0: frame of height 0 at top 0.
  EXPECT_EQ(jauge->CadreJauge->Top(), 0);
  // The filled part begins 3 pixels inside the frame (bevel 1, border 1, plus 1), and the marker
  // steps back 2 to cover its edge.
  EXPECT_EQ(jauge->RepereProgression->Left(), 9 + 3 + jauge->PartieGauche->Width() - 2);
  EXPECT_EQ(jauge->LibelleProgression->Left(), jauge->RepereProgression->Left() - 7 - 1);
  // 3 is the marker width and 1 the gap after it.
  EXPECT_EQ(jauge->LibelleReste->Left(), jauge->RepereProgression->Left() + 3 + 1);
  EXPECT_TRUE(jauge->PartieDroite->Visible());
  jauge->SetProgressVisible(false);
  EXPECT_FALSE(jauge->ResteVisible());
  jauge->SetDepartVisible(false);
  // A hidden label must have no width, otherwise the frame would not gain its space.
  EXPECT_EQ(jauge->LibelleDepart->Width(), 0);
  EXPECT_EQ(jauge->LibelleDepart->Caption(), "");
}

TEST_F(Jauge, GaugePixelsShowTheFilledColour) {
  jauge->SetCouleurGauche(clRed);
  jauge->SetCouleurFond(clWhite);
  jauge->SetProgress(5);
  QImage img = CaptureControle(jauge);
  // At 5 out of 10 the filled part covers 3 to 238 inside the frame: 100 falls in it, while 400
  // shows the frame colour because the remainder is hidden.
  EXPECT_EQ(PixelDe(img, 9 + 100, 9), clRed);
  EXPECT_EQ(PixelDe(img, 9 + 400, 9), clWhite);
  SauverPngSiDemande(jauge, "jauge");
}

TEST_F(Jauge, SharedProgressForm) {
  auto* principale = new TForm();
  principale->Show();
  // With no progress form open, an update must not create one.
  MettreAJourProgression("rien", 1, 2, false);
  EXPECT_EQ(FicheProgression(), nullptr);
  AfficherProgression(principale, "Premier");
  // A second request leaves the open form and its caption alone.
  AfficherProgression(principale, "Second");
  ASSERT_NE(FicheProgression(), nullptr);
  EXPECT_EQ(FicheProgression()->Caption(), "Premier");
  EXPECT_FALSE(principale->Enabled());
  // A position above the maximum is held at the maximum.
  MettreAJourProgression("", 150, 100, false);
  EXPECT_EQ(FicheProgression()->BarreDeProgression->Position(), 100);
  MettreAJourProgression(std::string(60, 'x'), 10, 100, false);  // 420 + 16 > 315
  EXPECT_EQ(FicheProgression()->ClientWidth(), 436);
  FermerProgression();
  EXPECT_EQ(FicheProgression(), nullptr);
  // The main form, disabled while progress is shown, has to be usable again after closing.
  EXPECT_TRUE(principale->Enabled());
  delete principale;
}
