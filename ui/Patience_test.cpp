/*
 * Exercises the wait windows through their public procedures, with a plain main form shown beside
 * them to see whether it gets disabled and given back. Most checks sit inside the procedure passed
 * to the wait call, since the window exists only while that runs; results needed later are copied
 * into captured locals. Modal confirmation boxes are answered by a hook that injects a key.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/BoucleEvenements.h"
#include "testsupport/EnvironnementUi.h"
#include "ui/Patienc3.h"
#include "ui/PatieImp.h"
#include "ui/PatienceInterruption.h"
#include "ui/Patience.h"

namespace Patience_test_detail {

// Searches the screen's form list because PatienterPendant does not hand out its window; null
// means that none is visible.
TPatienter* PatienterAffiche() {
  for (TCustomForm* f : Screen().Forms())
    if (auto* p = dynamic_cast<TPatienter*>(f); p && p->Visible()) return p;
  return nullptr;
}

class FenetresAttente : public EnvironnementUi {
 protected:
  void SetUp() override {
    EnvironnementUi::SetUp();
    // Must be shown before a wait starts, so that there is another window to disable.
    principale = new TForm();
    principale->Show();
  }
  void TearDown() override {
    delete principale;
    EnvironnementUi::TearDown();
  }
  TForm* principale = nullptr;
};

// Each modal box opened from now on adds one to compteur and receives the key touche. The count
// arrives through the reference; the returned 0 carries nothing.
int CompterBoitesEtRepondre(uint16_t touche, int& compteur) {
  DefinirCrochetFicheModale([&compteur, touche](TCustomForm* f) {
    ++compteur;
    f->InjecterTouche(touche);
  });
  return 0;
}

}  // namespace Patience_test_detail

using namespace Patience_test_detail;

TEST_F(FenetresAttente, OtherWindowsAreDisabledWhileTheProcedureRunsEvenWhenItFails) {
  bool principaleActive = true, exterieureActive = true;
  int largeur = 0;
  PatienterPendant("Chargement en cours ...", [&] {
    principaleActive = principale->Enabled();
    TPatienter* exterieure = PatienterAffiche();
    ASSERT_NE(exterieure, nullptr);
    largeur = exterieure->ClientWidth();
    // While the inner window is up the outer one is disabled. Afterwards the outer is enabled
    // again but the main form is not, because the inner wait gives back only what it had disabled
    // itself.
    PatienterPendant("interne", [&] { exterieureActive = exterieure->Enabled(); });
    EXPECT_TRUE(exterieure->Enabled());
    EXPECT_FALSE(principale->Enabled());
  });
  EXPECT_FALSE(principaleActive);
  EXPECT_FALSE(exterieureActive);
  EXPECT_TRUE(principale->Enabled());
  EXPECT_EQ(largeur, 200);  // a short message keeps the design width
  EXPECT_EQ(PatienterAffiche(), nullptr);

  // The exception must come out of the call unchanged, with the window gone and the main form
  // enabled.
  EXPECT_THROW(PatienterPendant("x", [] { throw std::runtime_error("panne"); }), std::runtime_error);
  EXPECT_TRUE(principale->Enabled());
  EXPECT_EQ(PatienterAffiche(), nullptr);
}

TEST_F(FenetresAttente, LongMessageWidensTheWindow) {
  int largeur = 0;
  std::string message(40, 'x');  // 280 pixels with the test metrics
  PatienterPendant(message, [&] { largeur = PatienterAffiche()->ClientWidth(); });
  // 280 for the text plus a margin of 16.
  EXPECT_EQ(largeur, 296);
}

TEST_F(FenetresAttente, WaitForTheEndFlagWithoutSpinning) {
  // The handler is only queued here and runs inside the wait loop. Had it run at once,
  // AttendreFinAttente would have cleared the flag and waited on.
  TBoucleEvenements::Instance().Poster([] { FinAttente = true; });
  PatienterPendant("Attente", AttendreFinAttente);
  EXPECT_TRUE(FinAttente);
}

TEST_F(FenetresAttente, CounterRepaintsOnlyAtItsStep) {
  TPatienceCompteur c(&Application(), "Articles");
  EXPECT_EQ(c.PasAffichage(), 10u);
  // Decrementing at zero stays at zero instead of wrapping the unsigned value.
  c.Decrementer();
  EXPECT_EQ(c.ValeurCompteur, 0u);
  EXPECT_EQ(c.Compteur->Caption(), "0");
  c.InitialiserCompteur(25);
  // Read after InitialiserCompteur, so that a repaint made there is not counted.
  int avant = c.RafraichissementsCompteur;
  for (int i = 0; i < 25; ++i) c.Decrementer();
  // The values go from 24 down to 0, and those divisible by the step of 10 repaint.
  EXPECT_EQ(c.RafraichissementsCompteur - avant, 3);  // 20, 10, 0
  EXPECT_EQ(c.Compteur->Caption(), "0");
  // A step of 0 is not taken: the step still reads 10.
  c.SetPasAffichage(0);
  EXPECT_EQ(c.PasAffichage(), 10u);
  c.SetPasAffichage(1);
  c.InitialiserCompteur(3);
  avant = c.RafraichissementsCompteur;
  c.Decrementer();
  c.Decrementer();
  // With a step of 1, both values reached, 2 and 1, repaint.
  EXPECT_EQ(c.RafraichissementsCompteur - avant, 2);
}

TEST_F(FenetresAttente, InterruptionIsConfirmedOnce) {
  // Static because the hook is a plain function pointer: its lambda cannot capture a local. The
  // separate assignment restarts the count if the test is repeated in one process.
  static int deconnexions = 0;
  deconnexions = 0;
  CrochetDeconnexionHTTPSMS = [] { ++deconnexions; };
  int boites = 0;
  PatienterAvecInterruption("Envoi", [&] {
    TPatienceInterruption* f = PatienceInterruptionCourante;
    ASSERT_NE(f, nullptr);
    // The button shows although the last argument is false, as there is no gauge.
    EXPECT_TRUE(f->Interrompre->Visible());
    EXPECT_FALSE(f->PanelJauge->Visible());
    CompterBoitesEtRepondre(VK_ESCAPE, boites);  // No
    f->InterrompreClick(f->Interrompre);
    EXPECT_FALSE(f->Interrompu);
    CompterBoitesEtRepondre(VK_RETURN, boites);  // Yes
    f->InterrompreClick(f->Interrompre);
    EXPECT_TRUE(f->Interrompu);
    f->InterrompreClick(f->Interrompre);  // asks nothing
  }, false, false);
  // Three clicks but two boxes: the one after the yes returns early.
  EXPECT_EQ(boites, 2);
  EXPECT_EQ(deconnexions, 1);
  EXPECT_EQ(PatienceInterruptionCourante, nullptr);
  EXPECT_TRUE(principale->Enabled());
  CrochetDeconnexionHTTPSMS = nullptr;
}

TEST_F(FenetresAttente, GaugeWithoutButton) {
  bool vu = false;
  PatienterImpressionPendant("Impression", [&] {
    TPatienterImp* f = PatienterImpCourante;
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->PanelJauge->Visible());
    EXPECT_FALSE(f->Texte->Visible());
    EXPECT_FALSE(f->Interrompre->Visible());
    EXPECT_EQ(f->Jauge->CouleurGauche(), clRed);
    EXPECT_EQ(f->Interrompre->Caption().substr(0, 2), "  ");
    f->Jauge->SetProgress(5);
    SauverPngSiDemande(f, "attente_impression");
    vu = true;
  }, true, false);
  // A failed ASSERT_NE leaves only the lambda, so this also proves that the procedure ran to its
  // end.
  EXPECT_TRUE(vu);
  EXPECT_EQ(PatienterImpCourante, nullptr);
}
