/*
 * Runs DemanderConnexion against the real login form with nobody at the keyboard. The fixture
 * inserts one user and sets two hooks: one receives the modal forms, the other types the next word
 * of mots into an entry as it opens. A test fills mots, asks for a login, then checks the number
 * returned and what the hooks recorded.
 */
#include "ui/utilisateurs/DialogueConnexion.h"

#include <gtest/gtest.h>

#include <deque>

#include "link/Utilisateurs.h"
#include "store/Traduction.h"
#include "testsupport/EnvironnementUi.h"
#include "ui/Saisies.h"
#include "ui/VclDialogue.h"
#include "ui/utilisateurs/UnitesUtilisateurs.h"

namespace DialogueConnexion_test_detail {

class DialogueConnexionTest : public EnvironnementUi {
 protected:
  void SetUp() override {
    EnvironnementUi::SetUp();
    CreerTableUtilisateurs();
    TypeEnregistrementUtilisateur u;
    u.Ident = 7;
    u.Code = "SPR";
    u.Login = "SPR";
    u.MotDePasse = std::make_shared<TMotDePasse>("CLEF2026");
    InsererUtilisateur(u);
    InitialiserUtilisateursUi();
    EnregistrerDialogueConnexion();
    // The password outlives a form, so one left by an earlier test would be proposed here.
    SaisieMotDePasse.clear();
    DefinirCrochetFicheModale([this](TCustomForm *f) {
      if (auto *d = dynamic_cast<TPasswordDlg *>(f)) {
        dialogues.push_back(d);
        return;  // the posted click opens the entry
      }
      // A form other than the login one is taken for a message and closed with Enter.
      messages.push_back(f);
      f->InjecterTouche(VK_RETURN);
    });
    DefinirCrochetSaisieOuverte([this](TCustomEdit *champ) {
      TCustomForm *f = champ->GetParentForm();
      // Out of words, the entry and its form are cancelled, so an unexpected extra attempt ends
      // instead of waiting.
      if (mots.empty()) {
        f->InjecterTouche(VK_ESCAPE);
        f->SetModalResult(mrCancel);
        return;
      }
      const std::string mot = mots.front();
      mots.pop_front();
      // Read before typing, so it holds what the entry proposed.
      textesVus.push_back(champ->Text());
      champ->SelectAll();
      for (char c : mot) f->InjecterCaractere(c);
      if (dialogues.size() == 1 && textesVus.size() == 1) SauverPngSiDemande(f, "connexion");
      f->InjecterTouche(VK_RETURN);
    });
  }
  void TearDown() override {
    // The hook captures this fixture and must not outlive it.
    DefinirCrochetSaisieOuverte(nullptr);
    DefinirFabriqueDialogueConnexion(nullptr);
    FinaliserUtilisateursUi();
    EnvironnementUi::TearDown();
  }
  std::deque<std::string> mots;
  std::vector<std::string> textesVus;
  std::vector<TPasswordDlg *> dialogues;
  std::vector<TCustomForm *> messages;
};

// Each wrong word costs one showing of the form and one message.
TEST_F(DialogueConnexionTest, ThreeWrongPasswordsForTheFixedCodeGiveZero) {
  mots = {"faux1", "faux2", "faux3"};
  EXPECT_EQ(DemanderConnexion("Administration", "SPR", "", true), 0);
  EXPECT_EQ(messages.size(), 3u);
  EXPECT_EQ(dialogues.size(), 3u);
  // After a refusal the password typed before is still there.
  ASSERT_EQ(textesVus.size(), 3u);
  EXPECT_EQ(textesVus[1], "faux1");
}

TEST_F(DialogueConnexionTest, TheRightPasswordInLowerCaseLogsIn) {
  mots = {"faux", "clef2026"};
  // 7 is the Ident given in SetUp; the stored password is in capitals.
  EXPECT_EQ(DemanderConnexion("Administration", "SPR", "", true), 7);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(DernierCodeConnecte.Vue(), "SPR");
}

TEST_F(DialogueConnexionTest, AFreeCodeIsTypedFirstThenThePassword) {
  // The order of the words follows the form: Enter in the code opens the password.
  mots = {"spr", "CLEF2026"};
  EXPECT_EQ(DemanderConnexion("", "", "", false), 7);
  ASSERT_GE(textesVus.size(), 1u);
  EXPECT_EQ(textesVus[0], "SPR") << "the last code is proposed";
}

}  // namespace DialogueConnexion_test_detail
