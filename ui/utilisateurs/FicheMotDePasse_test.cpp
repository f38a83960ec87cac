/*
 * Drives the password dialog through modes 0, 2, 3, 4, 5 and 6 with scripted keys and clicks, and
 * checks what it shows, refuses and returns. OuvrirFicheMotDePasse is modal, so a test queues its
 * steps with Script first; the hook runs them from inside the call, and the checks after it see
 * the outcome. Teacher and consultation data come from lambdas installed as global sources, which
 * the tests that install them empty again at the end. Message boxes are either opened and counted
 * in boites, or replaced and collected as texts by MessagesFicheMotDePasse.
 */
#include "ui/utilisateurs/FicheMotDePasse.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "link/MotDePasse.h"
#include "link/Utilisateurs.h"
#include "store/Traduction.h"
#include "testsupport/EnvironnementUi.h"
#include "ui/VclDialogue.h"

namespace FicheMotDePasse_test_detail {

// Each test starts with one user, SPR, whose password is ANCIEN. Tests that install no teacher
// source rely on this record for the current password.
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
    // The result is not used: the lookup is made for its effect on the user store, after the
    // insertion it depends on.
    ChercherUtilisateurParCode("SPR");
    boites.clear();
  }
  // Types into an edit of the form, key by key.
  static void Taper(TCustomForm* f, TEdit* e, const std::string& texte) {
    // Characters are injected into the form, not the edit, so the focus has to be moved first.
    // Existing text is kept: typing "mart" and then "in" gives MARTIN, which is why tests empty an
    // edit before retyping.
    f->DefinirControleActif(e);
    for (char c : texte) f->InjecterCaractere(c);
  }
  // Each modal form shown runs the next step; a message box is read and closed.
  void Script(std::vector<std::function<void(TFicheMotDePasse*)>> etapes) {
    // Kept in the fixture because the hook fires later, during the modal call, when the argument
    // of Script is gone.
    etapes_ = std::move(etapes);
    DefinirCrochetFicheModale([this](TCustomForm* f) {
      if (auto* d = dynamic_cast<TFicheMotDePasse*>(f)) {
        if (!etapes_.empty()) {
          // The step is copied out and removed before it runs. It may itself open a message box,
          // which enters this hook again, and the queue must already have moved on by then.
          auto e = etapes_.front();
          etapes_.erase(etapes_.begin());
          e(d);
        } else {
          // With no step left, Escape closes the dialog, so one opening more than scripted does
          // not leave the test waiting.
          d->InjecterTouche(VK_ESCAPE);
        }
        return;
      }
      // The pointers serve only for counting; tests read the size of the list and do not follow
      // them once the box has closed.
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
    // Heights are written as sums of parts: 48 recurs in each mode checked here, and 69 wherever
    // the current password panel shows. Here the total is 231.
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
  // The single box is the one raised by the first click on OK, made without a confirmation.
  EXPECT_EQ(boites.size(), 1u);
}

TEST_F(FicheMotDePasseTest, ModeThreeChecksTheCurrentPasswordFirst) {
  // This global flag decides whether the current password is asked; with false, the dialog must
  // show its panel.
  SansMotDePasseActuel = false;
  Script({[](TFicheMotDePasse* f) {
    EXPECT_TRUE(f->PanelPassword->Visible());
    EXPECT_EQ(f->ActiveControl(), f->Password);
    Taper(f, f->Password, "ancien");
    // Enter validates the field. The password is typed in lower case and still matches the stored
    // ANCIEN.
    f->InjecterTouche(VK_RETURN);
    EXPECT_EQ(f->ActiveControl(), f->NewPassword) << "the current password accepted, on to the new one";
    f->Password->SetText("");
    // The new password and its confirmation agree here, so the refusal below can only come from
    // the wrong current password.
    Taper(f, f->Password, "faux");
    Taper(f, f->NewPassword, "nouveau");
    Taper(f, f->ConfirmPassword, "nouveau");
    SauverPngSiDemande(f, "mot_de_passe_mode3");
    f->BtnOk->Click();
    EXPECT_EQ(f->ModalResult(), mrNone);
    f->Password->SetText("");
    Taper(f, f->Password, "ancien");
    // An empty text types nothing: this only moves the focus, and NewPassword is not cleared.
    Taper(f, f->NewPassword, "");
    f->BtnOk->Click();
  }});
  // The change goes to the server: without a link it is refused, the dialog still closes OK.
  EXPECT_EQ(OuvrirFicheMotDePasse(3), mrOk);
  EXPECT_EQ(boites.size(), 1u);
}

// Mode 3 for another teacher than record 1 names that teacher over the current
// password, centred; record 1 keeps the plain caption at left 72.
TEST_F(FicheMotDePasseTest, ModeThreeNamesTheTeacherOverTheCurrentPassword) {
  // Static, so that lambdas without captures can read it and the loop can change it after the
  // sources are installed.
  static uint32_t numero = 0;
  TSourcesProfesseur p;
  p.Courant = [] { return true; };
  p.MotDePasse = [] { return TMotDePasse("PROF12").GetCode(); };
  p.Numero = [] { return numero; };
  p.Libelle = [] { return std::string("M. DUPONT"); };
  DefinirSourcesProfesseur(p);
  // The flag is global, so its value is saved here and put back at the end, or it would reach the
  // tests that follow.
  const bool ancien = SansMotDePasseActuel;
  SansMotDePasseActuel = false;
  struct Cas {
    uint32_t numero;
    std::string legende;
    int gauche;
    TAlignment alignement;
  };
  // Both openings use the same sources and only the teacher's number changes, so the difference in
  // caption and position comes from that number alone.
  for (const Cas& c : {Cas{7, TraduireCle("EcnMotDePasseDe") + " M. DUPONT :", 10, taCenter},
                       Cas{1, TraduireCle("EcnMotDePasse"), 72, taLeftJustify}}) {
    numero = c.numero;
    // Proves that the step ran. If the dialog did not open, the expectations inside the step would
    // be skipped without a failure.
    bool vu = false;
    Script({[&](TFicheMotDePasse* f) {
      vu = true;
      EXPECT_TRUE(f->PanelPassword->Visible());
      EXPECT_EQ(f->LabelPassword->Caption(), c.legende);
      EXPECT_EQ(f->LabelPassword->Left(), c.gauche);
      EXPECT_EQ(f->LabelPassword->Alignment, c.alignement);
      if (c.alignement == taCenter) {
        // The label starts at 10 and is 20 narrower than the panel, which leaves 10 on each side.
        EXPECT_EQ(f->LabelPassword->Width(), f->PanelPassword->ClientWidth() - 20) << "centred across the panel";
        SauverPngSiDemande(f, "mot_de_passe_mode3_professeur");
      }
      f->InjecterTouche(VK_ESCAPE);
    }});
    EXPECT_EQ(OuvrirFicheMotDePasse(3), mrCancel);
    EXPECT_TRUE(vu);
  }
  SansMotDePasseActuel = ancien;
  DefinirSourcesProfesseur({});
}

// Walks through a change of login: the current password first, then the new identifier. The
// lengths tried are 0, 4 and 6, with OK enabled only at 6.
TEST_F(FicheMotDePasseTest, ModeSixKeepsOkDisabledUntilTheIdentifierHasFiveCharacters) {
  static std::string login;
  // A static keeps its value between runs in one process, so it is set again rather than only
  // initialised.
  login = "DUPONT";
  TSourcesProfesseur p;
  p.Courant = [] { return true; };
  p.MotDePasse = [] { return TMotDePasse("PROF12").GetCode(); };
  p.Login = [] { return login; };
  // Stands in for the saving of the login: it stores the text and reports success, and the last
  // checks read it back.
  p.ModifierLogin = [](const std::string& l) {
    login = l;
    return true;
  };
  DefinirSourcesProfesseur(p);
  Script({[](TFicheMotDePasse* f) {
    EXPECT_TRUE(f->PanelPassword->Visible());
    EXPECT_TRUE(f->PanelNewLogin->Visible());
    EXPECT_FALSE(f->PanelNewPassword->Visible());
    EXPECT_EQ(f->Height(), 69 + 70 + 48);
    EXPECT_EQ(f->LabelIdentifiantActuelle->Caption(), TraduireCle("EcnMotDePasseActuelIdentifiant") + " DUPONT");
    EXPECT_EQ(f->ActiveControl(), f->Password);
    EXPECT_FALSE(f->BtnOk->Enabled());
    // With a current teacher, the password expected is the one from the source, PROF12, and not
    // the ANCIEN of the fixture's user.
    Taper(f, f->Password, "prof12");
    f->InjecterTouche(VK_RETURN);
    EXPECT_EQ(f->ActiveControl(), f->NewIdentifiant);
    Taper(f, f->NewIdentifiant, "mart");
    EXPECT_FALSE(f->BtnOk->Enabled());
    Taper(f, f->NewIdentifiant, "in");
    EXPECT_EQ(f->NewIdentifiant->Text(), "MARTIN");
    EXPECT_TRUE(f->BtnOk->Enabled());
    SauverPngSiDemande(f, "mot_de_passe_mode6");
    f->BtnOk->Click();
  }});
  EXPECT_EQ(OuvrirFicheMotDePasse(6), mrOk);
  EXPECT_EQ(login, "MARTIN");
  EXPECT_TRUE(boites.empty());
  DefinirSourcesProfesseur({});
}


// The texts shown in message boxes while the dialog runs (the box itself is not opened).
struct MessagesFicheMotDePasse {
  // Static because the hook below is a lambda without captures and has no instance to write to.
  // Two of these objects alive together would share the list.
  static inline std::vector<std::string> textes;
  // Member initialisers run before the constructor body, so this holds the earlier hook when the
  // body replaces it; the destructor puts it back.
  TProcMessageKal ancien = CrochetMessageKal;
  MessagesFicheMotDePasse() {
    textes.clear();
    CrochetMessageKal = [](bool, const std::string& t, const std::string&, uint8_t, uint8_t, TControl*, int, int, int,
                           bool) {
      textes.push_back(t);
      // Answers as if the box had been closed with OK. No form opens, so boites does not count
      // these messages.
      return static_cast<int>(mrOk);
    };
  }
  ~MessagesFicheMotDePasse() { CrochetMessageKal = ancien; }
};

TEST_F(FicheMotDePasseTest, ModeTwoWithoutTeacherAsksTheLoginThenThePassword) {
  static uint32_t connecte = 0, candidat = 0;
  connecte = candidat = 0;
  TSourcesProfesseur p;
  p.Courant = [] { return connecte != 0; };
  p.Numero = [] { return connecte; };
  // Assigns and tests in one expression: DURAND sets candidat to 2 and gives true, while another
  // login sets it to 0 and gives false, so a failed search also drops the earlier candidate.
  p.TrouverParLogin = [](const std::string& l) { return (candidat = l == "DURAND" ? 2 : 0) != 0; };
  p.MotDePasseTrouve = [] { return TMotDePasse("DEUX22").GetCode(); };
  // With candidat at 2, connecte becomes 2 and the result is true. With candidat at 0, the &&
  // stops first and connecte keeps its value.
  p.Entrer = [] { return candidat && (connecte = candidat, true); };
  DefinirSourcesProfesseur(p);
  MessagesFicheMotDePasse messages;
  Script({[](TFicheMotDePasse* f) {
    EXPECT_TRUE(f->PanelUsername->Visible());
    EXPECT_TRUE(f->PanelPassword->Visible());
    EXPECT_FALSE(f->PanelVerification->Visible());
    EXPECT_EQ(f->Height(), 56 + 69 + 48);
    EXPECT_EQ(f->Caption(), TraduireCle("EcnMotDePasseSaisie"));
    EXPECT_EQ(f->ActiveControl(), f->UserName);
    f->InjecterTouche(VK_RETURN);  // empty login
    Taper(f, f->UserName, "dupont");
    f->InjecterTouche(VK_RETURN);  // unknown login
    // After an unknown login the focus must stay on the field, and not move on to the password.
    EXPECT_EQ(f->ActiveControl(), f->UserName);
    f->UserName->SetText("");
    Taper(f, f->UserName, "durand");
    f->InjecterTouche(VK_RETURN);
    EXPECT_EQ(f->ActiveControl(), f->Password);
    Taper(f, f->Password, "faux");
    f->BtnOk->Click();
    EXPECT_EQ(f->ModalResult(), mrNone);
    f->Password->SetText("");
    Taper(f, f->Password, "deux22");
    SauverPngSiDemande(f, "mot_de_passe_mode2");
    f->BtnOk->Click();
  }});
  EXPECT_EQ(OuvrirFicheMotDePasse(2), mrOk);
  EXPECT_EQ(connecte, 2u);
  // Comparing the whole list checks the order (empty login, unknown login, wrong password) and
  // also that no other message was shown.
  EXPECT_EQ(MessagesFicheMotDePasse::textes,
            (std::vector<std::string>{TraduireCle("EcnMotDePasseSaisisserIdProfesseur"),
                                      TraduireCle("EcnMotDePasseIdProfInconnu"),
                                      TraduireCle("EcnMotDePasseIncorrect")}));
  DefinirSourcesProfesseur({});
}

TEST_F(FicheMotDePasseTest, ModeTwoOfTheFirstTeacherHidesTheLogin) {
  TSourcesProfesseur p;
  p.Courant = [] { return true; };
  p.Numero = [] { return 1u; };
  DefinirSourcesProfesseur(p);
  Script({[](TFicheMotDePasse* f) {
    EXPECT_FALSE(f->PanelUsername->Visible());
    // 117, against 173 in the previous test: the difference is the 56 of the hidden login panel.
    EXPECT_EQ(f->Height(), 69 + 48);
    EXPECT_EQ(f->ActiveControl(), f->Password);
    EXPECT_TRUE(f->BtnOk->Default);
    f->BtnCancel->Click();
  }});
  EXPECT_EQ(OuvrirFicheMotDePasse(2), mrCancel);
  DefinirSourcesProfesseur({});
}

TEST_F(FicheMotDePasseTest, ModeFourEnablesOkOnceTyped) {
  TSourcesProfesseur p;
  p.MotDePasseFiche = [] { return TMotDePasse("INITIAL").GetCode(); };
  DefinirSourcesProfesseur(p);
  MessagesFicheMotDePasse messages;
  Script({[](TFicheMotDePasse* f) {
    EXPECT_TRUE(f->PanelVerification->Visible());
    EXPECT_EQ(f->Height(), 135 + 69 + 48);
    EXPECT_EQ(f->Caption(), TraduireCle("EcnMotDePasseSaisieInitialle"));
    EXPECT_FALSE(f->BtnOk->Enabled());
    // While the password is empty, Enter goes to Cancel; the default passes to OK once something
    // is typed.
    EXPECT_TRUE(f->BtnCancel->Default);
    Taper(f, f->Password, "autre");
    // OK depends on some text being present, not on its being right: "autre" enables it and is
    // then refused on the click.
    EXPECT_TRUE(f->BtnOk->Enabled());
    EXPECT_TRUE(f->BtnOk->Default);
    f->BtnOk->Click();
    EXPECT_EQ(f->ModalResult(), mrNone);
    f->Password->SetText("");
    EXPECT_FALSE(f->BtnOk->Enabled());
    Taper(f, f->Password, "initial");
    f->BtnOk->Click();
  }});
  EXPECT_EQ(OuvrirFicheMotDePasse(4), mrOk);
  EXPECT_EQ(MessagesFicheMotDePasse::textes, std::vector<std::string>{TraduireCle("EcnMotDePasseIncorrect")});
  DefinirSourcesProfesseur({});
}

TEST_F(FicheMotDePasseTest, ModeFiveRefusesAnUnknownConsultationPassword) {
  TSourcesConsultation c;
  c.Entree = [](int i, std::string& code, std::array<uint8_t, 24>& p) {
    code = TMotDePasse(i == 0 ? "VOIR" : "LIRE").GetCode();
    // Each entry's bytes are filled with its index plus one, which shows afterwards which entry
    // matched: LIRE is entry 1, so its bytes are 2, the value expected in
    // ParametresConsultation[0].
    p.fill(static_cast<uint8_t>(i + 1));
    return true;
  };
  DefinirSourcesConsultation(c);
  MessagesFicheMotDePasse messages;
  Script({[](TFicheMotDePasse* f) {
    EXPECT_EQ(f->LabelPassword->Caption(), TraduireCle("EcnMotDePassePourConsultation"));
    Taper(f, f->Password, "autre");
    f->BtnOk->Click();
    EXPECT_EQ(f->ModalResult(), mrNone);
    f->Password->SetText("");
    Taper(f, f->Password, "lire");
    f->BtnOk->Click();
  }});
  EXPECT_EQ(OuvrirFicheMotDePasse(5), mrOk);
  EXPECT_EQ(MessagesFicheMotDePasse::textes,
            std::vector<std::string>{TraduireCle("EcnMotDePassePourConsultIncorrect")});
  EXPECT_EQ(ParametresConsultation[0], 2);
  DefinirSourcesConsultation({});
  // The parameters are global and a successful entry fills them, so they are zeroed for the tests
  // that follow.
  ParametresConsultation.fill(0);
}

}  // namespace FicheMotDePasse_test_detail
