#include "users/NetUser.h"

#include <gtest/gtest.h>

#include <deque>

#include "store/Traduction.h"
#include "users/EcnMotDePasse.h"
#include "users/MessagesUtilisateurs.h"

namespace NetUser_test_detail {

std::vector<std::string> messages;
void Capturer(const std::string& aTexte, const std::string&) { messages.push_back(aTexte); }

void RemplirUtilisateurs() {
  CreerTableGroupesUtilisateurs();
  CreerTableUtilisateurs();
  CreerTableAffectations();
  auto ajouter = [](int32_t id, const char* code, const std::string& mdp) {
    TypeEnregistrementUtilisateur u;
    u.Ident = id;
    u.Code = code;
    u.Login = code;
    u.MotDePasse = std::make_shared<TMotDePasse>(mdp.empty() ? SansMotDePasse() : mdp);
    ASSERT_TRUE(InsererUtilisateur(u));
  };
  ajouter(1, "SPR", "SECR\xC9T");  // "SECRÉT"
  ajouter(2, "LIB", "");
  ajouter(3, "ab", "MOT");
}

TEST(VerifierLogin, AcceptedAndRefusedLogins) {
  RemplirUtilisateurs();
  struct Cas {
    const char* code;
    std::string mdp;
    bool ok;
    TypeResultatReponseLogin resultat;
  } cas[] = {
      {"SPR", "SECR\xC9T", true, LoginOk},
      {"SPR", "secr\xC9t", true, LoginOk},               // a-z folded
      {"SPR", "SECR\xE9T", false, MotDePasseIncorrect},  // é is not folded to É
      {"SPR", "", false, MotDePasseIncorrect},
      {"spr", "SECR\xC9T", true, LoginOk},   // codes compare without case
      {"SPRX", "SECR\xC9T", true, LoginOk},  // cut to 3
      {"LIB", "", true, LoginOk},            // no password: any entry
      {"LIB", "n'importe", true, LoginOk},
      {"AB", "mot", true, LoginOk},
      {"XYZ", "MOT", false, LoginInconnu},
      {"", "", false, LoginInconnu},
  };
  for (const auto& c : cas) {
    TypeResultatReponseLogin r = GroupeInconnu;
    EXPECT_EQ(VerifierLogin(c.code, c.mdp, r), c.ok) << c.code << "/" << c.mdp;
    EXPECT_EQ(r, c.resultat) << c.code << "/" << c.mdp;
  }
  TypeResultatReponseLogin r;
  ASSERT_TRUE(VerifierLogin("ab", "MOT", r));
  EXPECT_EQ(TableUtilisateurs->Courant().Ident, 3) << "the user found stays current";
}

// A scripted dialog: each Montrer() runs the next step (it types and answers).
struct DialogueScripte : IDialogueConnexion {
  static inline std::deque<std::function<int(DialogueScripte&)>> etapes;
  static inline std::vector<std::string> journal;
  std::string code;
  void DefinirTitre(const std::string& t) override { journal.push_back("titre:" + t); }
  void DefinirCodeFixe(bool f) override { journal.push_back(f ? "fixe" : "libre"); }
  void AfficherCode(const std::string& c) override { code = c; }
  int Montrer() override {
    journal.push_back(std::string("montrer:") + (FocusMotDePasse ? "mdp" : "code"));
    if (etapes.empty()) return 2;
    auto e = etapes.front();
    etapes.pop_front();
    return e(*this);
  }
  std::string CodeAffiche() const override { return code; }
  void ActiverMotDePasse() override { journal.push_back("actifmdp"); }
  static std::unique_ptr<IDialogueConnexion> Creer() { return std::make_unique<DialogueScripte>(); }
};

class DemanderConnexionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RemplirUtilisateurs();
    messages.clear();
    DialogueScripte::journal.clear();
    DialogueScripte::etapes.clear();
    CrochetMessageUtilisateurs = &Capturer;
    DefinirFabriqueDialogueConnexion(&DialogueScripte::Creer);
  }
  void TearDown() override {
    CrochetMessageUtilisateurs = nullptr;
    DefinirFabriqueDialogueConnexion(nullptr);
  }
  static std::function<int(DialogueScripte&)> Taper(std::string mdp, int resultat = 1) {
    return [mdp, resultat](DialogueScripte&) {
      SaisieMotDePasse = mdp;
      return resultat;
    };
  }
};

TEST_F(DemanderConnexionTest, ThreeWrongPasswordsWithTheFixedCodeGiveThreeMessagesAndZero) {
  DialogueScripte::etapes = {Taper("A"), Taper("B"), Taper("C"), Taper("SECR\xC9T")};
  EXPECT_EQ(DemanderConnexion("Titre", "SPR", "", true), 0);
  EXPECT_EQ(messages, std::vector<std::string>(3, TraduireCle("NetUserMotDePasseIncorrect")));
  EXPECT_EQ(DialogueScripte::etapes.size(), 1u) << "no fourth attempt";
  EXPECT_EQ(DialogueScripte::journal.front(), "fixe");
}

TEST_F(DemanderConnexionTest, SuccessAfterAFailureKeepsTheTypedPasswordAndRemembersTheCode) {
  DernierCodeConnecte = "SPR";
  std::string vuAuDeuxiemeEssai;
  DialogueScripte::etapes = {[](DialogueScripte& d) {
                               d.code = "XYZ";  // unknown code: "NetUserLoginIncorrect", one attempt used
                               SaisieMotDePasse = "MOT";
                               return 1;
                             },
                             [&](DialogueScripte& d) {
                               vuAuDeuxiemeEssai = SaisieMotDePasse;
                               d.code = "";  // empty code: shown again, no attempt used
                               return 1;
                             },
                             [](DialogueScripte& d) {
                               d.code = "AB";
                               return 1;
                             }};
  EXPECT_EQ(DemanderConnexion("", "", "", false), 3);
  EXPECT_EQ(vuAuDeuxiemeEssai, "MOT");
  EXPECT_EQ(messages, std::vector<std::string>{TraduireCle("NetUserLoginIncorrect")});
  EXPECT_EQ(DernierCodeConnecte.Vue(), "ab");
  EXPECT_EQ(SaisieCode, "SPR") << "an empty code proposes the last one";
  EXPECT_EQ(DialogueScripte::journal[4], "montrer:mdp") << "after a refusal the password entry opens";
}

TEST_F(DemanderConnexionTest, CancelEndsAtOnce) {
  DialogueScripte::etapes = {Taper("A"), Taper("", 2), Taper("SECR\xC9T")};
  EXPECT_EQ(DemanderConnexion("T", "SPR", "", true), 0);
  EXPECT_EQ(messages.size(), 1u);
}

class MotDePasseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RemplirUtilisateurs();
    DefinirSourcesProfesseur({});
  }
};

TEST_F(MotDePasseTest, NoPasswordAcceptsOnlyAnEmptyEntry) {
  const std::string sans = TMotDePasse(SansMotDePasse()).GetCode();
  EXPECT_TRUE(VerifierMotDePasse("", sans));
  EXPECT_TRUE(SansMotDePasseActuel);
  EXPECT_FALSE(VerifierMotDePasse("X", sans));
  EXPECT_FALSE(VerifierMotDePasse("mot", TMotDePasse("MOT").GetCode())) << "exact comparison";
  EXPECT_TRUE(VerifierMotDePasse("MOT", TMotDePasse("MOT").GetCode()));
  EXPECT_FALSE(SansMotDePasseActuel);
  EXPECT_TRUE(VerifierMotDePasseEtablissement("SECR\xC9T"));
  EXPECT_FALSE(VerifierMotDePasseEtablissement(""));
}

TEST_F(MotDePasseTest, ModeZeroChecksTheConfirmation) {
  struct Cas {
    std::string nouveau, confirmation;
    int modal;
    std::string cle;
    TFocusMotDePasse focus;
  } cas[] = {
      {"", "", 1, "", TFocusMotDePasse::Aucun},
      {"ABC", "ABC", 1, "", TFocusMotDePasse::Aucun},
      {"ABC", "ABD", 0, "EcnMotDePasseEtConfirmationDifferents", TFocusMotDePasse::Aucun},
      {"ABC", "", 0, "EcnMotDePasseConfirmerNouveauMotPasse", TFocusMotDePasse::ConfirmPassword},
  };
  for (const auto& c : cas) {
    std::string nouveau = "inchange";
    TSaisiesMotDePasse s;
    s.newPassword = c.nouveau;
    s.confirmPassword = c.confirmation;
    TVerdictMotDePasse v = ValiderMotDePasse(s, &nouveau);
    EXPECT_EQ(v.resultatModal, c.modal) << c.nouveau << "/" << c.confirmation;
    EXPECT_EQ(v.cleMessage, c.cle);
    EXPECT_EQ(v.focus, c.focus);
    if (c.modal == 1) {
      EXPECT_EQ(nouveau, c.nouveau.empty() ? SansMotDePasse() : c.nouveau);
      EXPECT_EQ(SansMotDePasseActuel, c.nouveau.empty());
    } else {
      EXPECT_EQ(nouveau, "inchange");
      EXPECT_EQ(v.message, TraduireCle(c.cle));
    }
  }
}

TEST_F(MotDePasseTest, ModeThreeRefusesAWrongCurrentPasswordAndCancelsTheSameOne) {
  ChercherUtilisateurParCode("SPR");
  TSaisiesMotDePasse s;
  s.mode = 3;
  s.password = "FAUX";
  s.newPassword = s.confirmPassword = "NOUVEAU";
  TVerdictMotDePasse v = ValiderMotDePasse(s);
  EXPECT_EQ(v.resultatModal, 0);
  EXPECT_EQ(v.cleMessage, "EcnMotDePasseChefEtabIncorrect");
  EXPECT_EQ(v.focus, TFocusMotDePasse::Password);

  s.password = s.newPassword = s.confirmPassword = "SECR\xC9T";
  EXPECT_EQ(ValiderMotDePasse(s).resultatModal, 2) << "same password again";
  EXPECT_EQ(TableUtilisateurs->Courant().MotDePasse->GetTexte(), "SECR\xC9T");
}

TEST_F(MotDePasseTest, ATeachersNewPasswordNeedsSixCharacters) {
  static std::string stocke = TMotDePasse("ANCIEN").GetCode();
  TSourcesProfesseur p;
  p.Courant = [] { return true; };
  p.MotDePasse = [] { return stocke; };
  p.ModifierMotDePasse = [](const std::string& c) {
    stocke = c;
    return true;
  };
  DefinirSourcesProfesseur(p);
  TSaisiesMotDePasse s;
  s.mode = 3;
  s.password = "ANCIEN";
  s.newPassword = s.confirmPassword = "CINQ5";
  EXPECT_EQ(ValiderNouveauMotDePasse(s).cleMessage, "EcnProfesseurMotDePasseDoitcontenir");
  EXPECT_EQ(ValiderNouveauMotDePasse(s).message, TraduireCle("EcnProfesseurMotDePasseDoitcontenir") + " 6 " +
                                                     TraduireCle("EcnProfesseurMotDePasseCaracteres"));
  TVerdictMotDePasse v = ValiderMotDePasse(s);
  EXPECT_EQ(v.cleMessage, "EcnProfesseurMotDePasseTropCours");
  s.password = "AUTRE1";
  EXPECT_EQ(ValiderMotDePasse(s).message, "Le mot de passe du professeur est incorrect");
  s.password = "ANCIEN";
  s.newPassword = s.confirmPassword = "SIX666";
  EXPECT_EQ(ValiderMotDePasse(s).resultatModal, 1);
  TMotDePasse m;
  m.SetCode(stocke);
  EXPECT_EQ(m.GetTexte(), "SIX666");
  DefinirSourcesProfesseur({});
}

TEST_F(MotDePasseTest, ModeOneChecksTheEstablishmentPasswordOfTheCurrentUser) {
  ChercherUtilisateurParCode("SPR");
  TSaisiesMotDePasse s;
  s.mode = 1;
  s.radioEtablissement = true;
  s.passwordEtablissement = "X";
  EXPECT_EQ(ValiderMotDePasse(s).cleMessage, "EcnMotDePasseEtabIncorrect");
  s.passwordEtablissement = "SECR\xC9T";
  TVerdictMotDePasse v = ValiderMotDePasse(s);
  EXPECT_EQ(v.resultatModal, 1);
  EXPECT_EQ(v.choixModeEnseignant, 0);
  s.radioEtablissement = false;
  EXPECT_EQ(ValiderMotDePasse(s).choixModeEnseignant, 1);
}

}  // namespace NetUser_test_detail
