/*
 * Runs the internet settings dialog through ObtenirParametresInternet, as the program does, and
 * checks what was stored afterwards. A modal hook plays the user: it fills in the dialog when it
 * appears, and counts and closes the message boxes. The settings go to a temporary folder made for
 * each test, and InitialiserUtilisateursUi has to run first because it registers the dialog.
 */
#include "ui/utilisateurs/FicheParametresInternet.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/BoucleEvenements.h"
#include "platform/RegistreFichier.h"
#include "testsupport/EnvironnementUi.h"
#include "ui/utilisateurs/UnitesUtilisateurs.h"

namespace FicheParametresInternet_test_detail {

class FicheParametresInternetTest : public EnvironnementUi {
 protected:
  void SetUp() override {
    EnvironnementUi::SetUp();
    // mkdtemp writes the real name over the X characters, so this must be a writable array, and it
    // is read only after the call.
    char modele[] = "/tmp/vestral-ui-inet-XXXXXX";
    ASSERT_NE(::mkdtemp(modele), nullptr);
    dossier = modele;
    ::setenv("VESTRAL_CONFIG_DIR", (dossier / "conf").c_str(), 1);
    InitialiserUtilisateursUi();
  }
  // Undoes SetUp in reverse: the unit is stopped first, then the variable is removed, then the
  // folder it named.
  void TearDown() override {
    FinaliserUtilisateursUi();
    ::unsetenv("VESTRAL_CONFIG_DIR");
    std::filesystem::remove_all(dossier);
    EnvironnementUi::TearDown();
  }
  static void Taper(TCustomForm* f, TEdit* e, const std::string& t) {
    f->DefinirControleActif(e);
    for (char c : t) f->InjecterCaractere(c);
  }
  std::filesystem::path dossier;
};

TEST_F(FicheParametresInternetTest, LoginWithoutAccountIsRefusedThenTheSettingsAreSaved) {
  int boites = 0;
  DefinirCrochetFicheModale([&](TCustomForm* f) {
    auto* d = dynamic_cast<TNewFicheParametreInternet*>(f);
    if (!d) {
      ++boites;
      f->InjecterTouche(VK_RETURN);
      return;
    }
    EXPECT_EQ(d->EditPortSMTP->Text(), "25");
    EXPECT_FALSE(d->EditCompte->Enabled());
    Taper(d, d->EditNom, "Vie scolaire");
    Taper(d, d->EditServeurSMTP, "smtp.college.test");
    d->CheckAuthentification->Click();
    EXPECT_TRUE(d->EditCompte->Enabled());
    Taper(d, d->EditMotDePasse, "Secret");
    SauverPngSiDemande(d, "parametres_internet");
    // Login is checked and a password typed, but there is no account: this click raises the one
    // box counted below. The second click, with an account, goes through.
    d->BtnValider->Click();
    EXPECT_EQ(d->ModalResult(), mrNone) << "no account: refused";
    Taper(d, d->EditCompte, "vie.scolaire");
    d->BtnValider->Click();
  });
  TypeInfosInternet i;
  EXPECT_TRUE(ObtenirParametresInternet(i, false, false));
  EXPECT_EQ(boites, 1);
  EXPECT_EQ(i.CompteSMTP, "vie.scolaire");
  TValeurRegistre v;
  ASSERT_EQ(TRegistreFichier::Lire(CleParametresInternet, "MotDePasseSMTP", v), TRegistreFichier::TResultat::Ok);
  EXPECT_EQ(v.Octets.size(), 32u);
  // The stored bytes must not contain the typed password, yet must decode back to it.
  EXPECT_EQ(v.Octets.find("Secret"), std::string::npos);
  EXPECT_EQ(DecoderMotDePasseSMTP(v.Octets), "Secret");
  EXPECT_EQ(std::string(ChargerParametresInternet().MotDePasseSMTP.Vue()), "Secret");
}

// The close box goes through the same check as "Valider": no "authentication
// on, no account" saved past the refusal.
TEST_F(FicheParametresInternetTest, CloseBoxIsRefusedLikeValider) {
  // Kept outside the hook because the posted step runs later and needs the dialog, while the
  // hook's own d is then the message box's failed cast.
  TNewFicheParametreInternet* dialogue = nullptr;
  int boites = 0;
  DefinirCrochetFicheModale([&](TCustomForm* f) {
    auto* d = dynamic_cast<TNewFicheParametreInternet*>(f);
    if (!d) {
      ++boites;
      f->InjecterTouche(VK_RETURN);
      // Refused: the user types an account and closes again.
      TBoucleEvenements::Instance().Poster([&] {
        // Posted rather than run at once, so that typing resumes from the event loop and not
        // inside the hook call for the box.
        Taper(dialogue, dialogue->EditCompte, "vie.scolaire");
        dialogue->Close();
      });
      return;
    }
    dialogue = d;
    Taper(d, d->EditNom, "Vie scolaire");
    Taper(d, d->EditServeurSMTP, "smtp.college.test");
    d->CheckAuthentification->Click();
    d->Close();
  });
  TypeInfosInternet i;
  // The result is ignored: the dialog ends by its close box, not by the button, and the settings
  // are expected to be saved all the same.
  ObtenirParametresInternet(i, true, false);
  EXPECT_EQ(boites, 1);
  const TypeInfosInternet lu = ChargerParametresInternet();
  EXPECT_TRUE(lu.UtiliserAuthentificationSMTP);
  EXPECT_EQ(lu.CompteSMTP, "vie.scolaire");
}

}  // namespace FicheParametresInternet_test_detail
