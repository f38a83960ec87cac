#include "ui/utilisateurs/FicheMotDePasse.h"

#include <gtest/gtest.h>

#include "link/Utilisateurs.h"
#include "store/Traduction.h"
#include "testsupport/EnvironnementUi.h"
#include "ui/VclDialogue.h"

namespace FicheMotDePasse_test_detail {

class FicheMotDePasseTest : public EnvironnementUi {
 protected:
  void SetUp() override {
    EnvironnementUi::SetUp();
    CreerTableUtilisateurs();
    TypeEnregistrementUtilisateur u;
    u.Ident = 1;
    u.Code = "SPR";
    u.Login = "SPR";
    u.MotDePasse = std::make_shared<TMotDePasse>("ANCIEN");
    InsererUtilisateur(u);
    ChercherUtilisateurParCode("SPR");
    boites.clear();
  }
  // Types into an edit of the form, key by key.
  static void Taper(TCustomForm* f, TEdit* e, const std::string& texte) {
    f->DefinirControleActif(e);
    for (char c : texte) f->InjecterCaractere(c);
  }
  // Each modal form shown runs the next step; a message box is read and closed.
  void Script(std::vector<std::function<void(TFicheMotDePasse*)>> etapes) {
    etapes_ = std::move(etapes);
    DefinirCrochetFicheModale([this](TCustomForm* f) {
      if (auto* d = dynamic_cast<TFicheMotDePasse*>(f)) {
        if (!etapes_.empty()) {
          auto e = etapes_.front();
          etapes_.erase(etapes_.begin());
          e(d);
        } else {
          d->InjecterTouche(VK_ESCAPE);
        }
        return;
      }
      boites.push_back(f);
      f->InjecterTouche(VK_RETURN);
    });
  }
  std::vector<std::function<void(TFicheMotDePasse*)>> etapes_;
  std::vector<TCustomForm*> boites;
};

TEST_F(FicheMotDePasseTest, ModeZeroAsksForTheConfirmationThenGivesThePassword) {
  Script({[](TFicheMotDePasse* f) {
    EXPECT_TRUE(f->PanelInitial->Visible());
    EXPECT_FALSE(f->PanelPassword->Visible());
    EXPECT_EQ(f->Height(), 74 + 109 + 48);
    Taper(f, f->NewPassword, "secret");
    EXPECT_EQ(f->NewPassword->Text(), "SECRET") << "upper case forced";
    SauverPngSiDemande(f, "mot_de_passe_mode0");
    f->BtnOk->Click();  // no confirmation: a message, the dialog stays
    EXPECT_EQ(f->ModalResult(), mrNone);
    EXPECT_EQ(f->ActiveControl(), f->ConfirmPassword);
    Taper(f, f->ConfirmPassword, "SECRET");
    f->BtnOk->Click();
  }});
  std::string nouveau;
  EXPECT_EQ(OuvrirFicheMotDePasse(0, &nouveau), mrOk);
  EXPECT_EQ(nouveau, "SECRET");
  EXPECT_EQ(boites.size(), 1u);
}

TEST_F(FicheMotDePasseTest, ModeThreeChecksTheCurrentPasswordFirst) {
  SansMotDePasseActuel = false;
  Script({[](TFicheMotDePasse* f) {
    EXPECT_TRUE(f->PanelPassword->Visible());
    EXPECT_EQ(f->ActiveControl(), f->Password);
    Taper(f, f->Password, "ancien");
    f->InjecterTouche(VK_RETURN);
    EXPECT_EQ(f->ActiveControl(), f->NewPassword) << "the current password accepted, on to the new one";
    f->Password->SetText("");
    Taper(f, f->Password, "faux");
    Taper(f, f->NewPassword, "nouveau");
    Taper(f, f->ConfirmPassword, "nouveau");
    SauverPngSiDemande(f, "mot_de_passe_mode3");
    f->BtnOk->Click();
    EXPECT_EQ(f->ModalResult(), mrNone);
    f->Password->SetText("");
    Taper(f, f->Password, "ancien");
    Taper(f, f->NewPassword, "");
    f->BtnOk->Click();
  }});
  // The change goes to the server: without a link it is refused, the dialog still closes OK.
  EXPECT_EQ(OuvrirFicheMotDePasse(3), mrOk);
  EXPECT_EQ(boites.size(), 1u);
}

}  // namespace FicheMotDePasse_test_detail
