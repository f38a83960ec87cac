/*
 * Runs the login check, the login dialog's loop and the password rules of modes 0 to 6 against
 * small in-memory fixtures. Both fixtures rebuild the same three users before each test, so a test
 * may change a record or the current position freely. Nothing is displayed: a scripted dialog
 * plays the user's entries, a hook collects the refusal messages, and lambdas stand for the
 * teacher and consultation data. Those hooks and the entry variables are process-wide, so what a
 * test installs stays in force until something resets it; hence the resets in SetUp, in TearDown
 * and at the end of several tests.
 */
#include "users/NetUser.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <string>

#include "link/MotDePasse.h"
#include "store/Traduction.h"
#include "users/EcnMotDePasse.h"
#include "users/MessagesUtilisateurs.h"

namespace NetUser_test_detail {

// Filled by Capturer once the fixture has installed it as the message hook; it outlives each test,
// so SetUp empties it before the counts are compared.
std::vector<std::string> messages;
void Capturer(const std::string& aTexte, const std::string&) { messages.push_back(aTexte); }

// Creates the group, user and assignment tables anew and inserts the three users the tests count
// on. An empty password is stored as the SansMotDePasse() text and not as an empty string, which
// is how LIB comes to have no password. The ASSERT inside the lambda leaves only the lambda: a
// failed insertion is reported, but the following users are still added.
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
      {"SPR", "SECR\xE9T", true, LoginOk},  // é folds to É, as in the handshake's key strings
      {"SPR", "SECRET", false, MotDePasseIncorrect},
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
    // Starts from a result that no row expects, so a VerifierLogin that returned without writing
    // aResultat would fail the comparison below.
    TypeResultatReponseLogin r = GroupeInconnu;
    EXPECT_EQ(VerifierLogin(c.code, c.mdp, r), c.ok) << c.code << "/" << c.mdp;
    EXPECT_EQ(r, c.resultat) << c.code << "/" << c.mdp;
  }
  // "ab" was inserted last with ident 3; the check reads the table itself, because callers take
  // the user from the current record and not from a returned value.
  TypeResultatReponseLogin r;
  ASSERT_TRUE(VerifierLogin("ab", "MOT", r));
  EXPECT_EQ(TableUtilisateurs->Courant().Ident, 3) << "the user found stays current";
}

// A scripted dialog: each Montrer() runs the next step (it types and answers).
struct DialogueScripte : IDialogueConnexion {
  // Static because DemanderConnexion creates the dialog through the factory and the test never
  // holds the instance; the script must be ready before the object exists and the journal readable
  // after it is gone.
  static inline std::deque<std::function<int(DialogueScripte&)>> etapes;
  static inline std::vector<std::string> journal;
  std::string code;
  // Title, fixed-code, show and activation calls go to the journal, but AfficherCode does not.
  // Assertions that use a journal index depend on this, so logging one more call would shift them.
  void DefinirTitre(const std::string& t) override { journal.push_back("titre:" + t); }
  void DefinirCodeFixe(bool f) override { journal.push_back(f ? "fixe" : "libre"); }
  void AfficherCode(const std::string& c) override { code = c; }
  int Montrer() override {
    // Records where the focus would open before the step runs, since the step may change the entry
    // variables.
    journal.push_back(std::string("montrer:") + (FocusMotDePasse ? "mdp" : "code"));
    // A script that has run out answers 2, which the logic takes as a cancel, so a loop asking for
    // more attempts than planned ends instead of hanging.
    if (etapes.empty()) return 2;
    // The step is copied and removed before it runs, so what stays in etapes afterwards is exactly
    // the steps never reached.
    auto e = etapes.front();
    etapes.pop_front();
    return e(*this);
  }
  std::string CodeAffiche() const override { return code; }
  void ActiverMotDePasse() override { journal.push_back("actifmdp"); }
  static std::unique_ptr<IDialogueConnexion> Creer() { return std::make_unique<DialogueScripte>(); }
};

// Installs the message hook and the scripted factory for each test and removes both afterwards, so
// later tests in the same process don't reach this script.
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
  // Builds a step that types a password and closes the dialog, with 1 for OK by default and 2 for
  // cancel. The text is captured by value because the step runs later, when the argument of Taper
  // no longer exists.
  static std::function<int(DialogueScripte&)> Taper(std::string mdp, int resultat = 1) {
    return [mdp, resultat](DialogueScripte&) {
      SaisieMotDePasse = mdp;
      return resultat;
    };
  }
};

TEST_F(DemanderConnexionTest, ThreeWrongPasswordsWithTheFixedCodeGiveThreeMessagesAndZero) {
  // The fourth step holds the right password on purpose: had a fourth attempt been allowed, the
  // result would be 1 and the queue empty, instead of 0 with one step left.
  DialogueScripte::etapes = {Taper("A"), Taper("B"), Taper("C"), Taper("SECR\xC9T")};
  EXPECT_EQ(DemanderConnexion("Titre", "SPR", "", true), 0);
  EXPECT_EQ(messages, std::vector<std::string>(3, TraduireCle("NetUserMotDePasseIncorrect")));
  EXPECT_EQ(DialogueScripte::etapes.size(), 1u) << "no fourth attempt";
  EXPECT_EQ(DialogueScripte::journal.front(), "fixe");
}

TEST_F(DemanderConnexionTest, SuccessAfterAFailureKeepsTheTypedPasswordAndRemembersTheCode) {
  // Set explicitly because a login in an earlier test changes this process-wide value, and the
  // empty code passed below falls back on it.
  DernierCodeConnecte = "SPR";
  std::string vuAuDeuxiemeEssai;
  DialogueScripte::etapes = {[](DialogueScripte& d) {
                               d.code = "XYZ";  // unknown code: "NetUserLoginIncorrect", one attempt used
                               SaisieMotDePasse = "MOT";
                               return 1;
                             },
                             [&](DialogueScripte& d) {
                               // Writes to a local of the test by reference, which holds because
                               // DemanderConnexion runs every step before it returns.
                               vuAuDeuxiemeEssai = SaisieMotDePasse;
                               d.code = "";  // empty code: shown again, no attempt used
                               return 1;
                             },
                             [](DialogueScripte& d) {
                               // Only the code is typed here; the password is still the "MOT" of
                               // the first step, so reaching ident 3 shows that it survived both
                               // the refusal and the empty code.
                               d.code = "AB";
                               return 1;
                             }};
  EXPECT_EQ(DemanderConnexion("", "", "", false), 3);
  EXPECT_EQ(vuAuDeuxiemeEssai, "MOT");
  EXPECT_EQ(messages, std::vector<std::string>{TraduireCle("NetUserLoginIncorrect")});
  // The code is remembered as the record spells it, "ab", although "AB" was typed.
  EXPECT_EQ(DernierCodeConnecte.Vue(), "ab");
  EXPECT_EQ(SaisieCode, "SPR") << "an empty code proposes the last one";
  EXPECT_EQ(DialogueScripte::journal[4], "montrer:mdp") << "after a refusal the password entry opens";
}

TEST_F(DemanderConnexionTest, CancelEndsAtOnce) {
  // The first step is refused and gives the single message, the second cancels with 2, and the
  // third would log in if the loop went on after a cancel.
  DialogueScripte::etapes = {Taper("A"), Taper("", 2), Taper("SECR\xC9T")};
  EXPECT_EQ(DemanderConnexion("T", "SPR", "", true), 0);
  EXPECT_EQ(messages.size(), 1u);
}

// Starts each test with no teacher source, so the password rules work on the users table until a
// test installs its own teacher.
class MotDePasseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RemplirUtilisateurs();
    DefinirSourcesProfesseur({});
  }
};

TEST_F(MotDePasseTest, NoPasswordAcceptsOnlyAnEmptyEntry) {
  // VerifierMotDePasse takes the stored, coded form as its second argument, so plain texts go
  // through TMotDePasse first. SansMotDePasseActuel is a side result of the check: true after the
  // empty entry matched, false after "MOT" matched.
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
    // A marker value: the output must change only when the verdict is 1. "ABC" with "ABD" leaves
    // it as it is, while an empty pair replaces it with the SansMotDePasse() text and not with "".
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
  // Makes SPR the current record, whose password mode 3 compares with the entry.
  ChercherUtilisateurParCode("SPR");
  TSaisiesMotDePasse s;
  s.mode = 3;
  s.password = "FAUX";
  s.newPassword = s.confirmPassword = "NOUVEAU";
  TVerdictMotDePasse v = ValiderMotDePasse(s);
  EXPECT_EQ(v.resultatModal, 0);
  EXPECT_EQ(v.cleMessage, "EcnMotDePasseChefEtabIncorrect");
  EXPECT_EQ(v.focus, TFocusMotDePasse::Password);

  // Retyping the current password as the new one ends with 2, the cancel result, and not 1; the
  // record keeps its text.
  s.password = s.newPassword = s.confirmPassword = "SECR\xC9T";
  EXPECT_EQ(ValiderMotDePasse(s).resultatModal, 2) << "same password again";
  EXPECT_EQ(TableUtilisateurs->Courant().MotDePasse->GetTexte(), "SECR\xC9T");
}

TEST_F(MotDePasseTest, ModeSixChangesTheTeachersIdentifierOnlyWithItsPassword) {
  // Static so that the lambdas can use it without a capture; it is assigned on a separate line
  // because a static initialiser runs only once per process.
  static std::string login;
  login = "DUPONT";
  TSourcesProfesseur p;
  p.Courant = [] { return true; };
  p.MotDePasse = [] { return TMotDePasse("ANCIEN").GetCode(); };
  p.Login = [] { return login; };
  p.ModifierLogin = [](const std::string& l) {
    login = l;
    return true;
  };
  DefinirSourcesProfesseur(p);
  EXPECT_EQ(IdentifiantProfesseurCourant(), "DUPONT");
  TSaisiesMotDePasse s;
  s.mode = 6;
  // Enter in Password: on to the new identifier only with the teacher's password.
  s.password = "SECR\xC9T";  // the establishment's password is no teacher's
  TVerdictMotDePasse v = ValiderMotDePasseActuel(s);
  EXPECT_EQ(v.cleMessage, "EcnMotDePasseActuelIncorrect");
  EXPECT_EQ(v.focus, TFocusMotDePasse::Password);
  s.password = "ANCIEN";
  EXPECT_EQ(ValiderMotDePasseActuel(s).focus, TFocusMotDePasse::NewIdentifiant);
  // OK: a wrong password or a short identifier changes nothing.
  s.newIdentifiant = "MARTIN";
  s.password = "FAUX";
  v = ValiderMotDePasse(s);
  EXPECT_EQ(v.resultatModal, 0);
  EXPECT_EQ(v.cleMessage, "EcnMotDePasseProfIncorrect");
  EXPECT_EQ(v.focus, TFocusMotDePasse::Password);
  s.password = "ANCIEN";
  // Four characters are refused and the five of "MARTI" below are accepted, which fixes the
  // minimum at five. The right password is already entered, so the length alone causes this
  // refusal.
  s.newIdentifiant = "MART";
  EXPECT_FALSE(NouvelIdentifiantValide(s.newIdentifiant));
  EXPECT_EQ(ValiderMotDePasse(s).resultatModal, 0);
  EXPECT_EQ(login, "DUPONT");
  s.newIdentifiant = "MARTI";
  EXPECT_EQ(ValiderMotDePasse(s).resultatModal, 1);
  EXPECT_EQ(login, "MARTI");
  // Without a current teacher nothing is accepted.
  DefinirSourcesProfesseur({});
  EXPECT_EQ(ValiderMotDePasse(s).cleMessage, "EcnMotDePasseProfIncorrect");
  EXPECT_EQ(ValiderMotDePasseActuel(s).focus, TFocusMotDePasse::Aucun);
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
  // The same five-character entry gives different keys by path: ValiderNouveauMotDePasse builds a
  // message around the number 6, while the final check answers with its own "TropCours" key.
  EXPECT_EQ(ValiderNouveauMotDePasse(s).cleMessage, "EcnProfesseurMotDePasseDoitcontenir");
  EXPECT_EQ(ValiderNouveauMotDePasse(s).message, TraduireCle("EcnProfesseurMotDePasseDoitcontenir") + " 6 " +
                                                     TraduireCle("EcnProfesseurMotDePasseCaracteres"));
  TVerdictMotDePasse v = ValiderMotDePasse(s);
  EXPECT_EQ(v.cleMessage, "EcnProfesseurMotDePasseTropCours");
  // The new password is still the short "CINQ5", yet the message concerns the current one: the
  // current password is checked before the length.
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
  // With the establishment radio on, the entered password decides and success gives choice 0; with
  // it off, the choice is 1.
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


// A teacher table of two teachers (record 1 "PREMIER", record 2 "DURAND"), as
// the school-data layer answers the dialog's hooks.
struct ProfesseursEssai {
  // Finding a teacher and entering as that teacher are separate states: candidat is the record
  // found, connecte the one logged in, and 0 means none. A refused password can thus leave a
  // candidate without logging anyone in.
  static inline uint32_t connecte = 0, candidat = 0;
  static inline std::string fiche;
  static std::string Code(uint32_t n) { return TMotDePasse(n == 1 ? "UN1111" : "DEUX22").GetCode(); }
  static TSourcesProfesseur Sources() {
    // Each call resets the shared state, so a test sets connecte or fiche after calling Sources,
    // not before.
    connecte = candidat = 0;
    fiche = TMotDePasse("INITIAL").GetCode();
    TSourcesProfesseur p;
    p.Courant = [] { return connecte != 0; };
    p.Numero = [] { return connecte; };
    p.MotDePasse = [] { return connecte ? Code(connecte) : std::string(); };
    p.TrouverParLogin = [](const std::string& l) {
      // An unknown login puts the candidate back to 0, so a teacher found earlier cannot be
      // entered by a later wrong name.
      candidat = l == "DURAND" ? 2 : l == "PREMIER" ? 1 : 0;
      return candidat != 0;
    };
    p.ChoisirCourant = [] { return (candidat = connecte) != 0; };
    p.MotDePasseTrouve = [] { return candidat ? Code(candidat) : std::string(); };
    // The comma expression logs the candidate in and yields true; with no candidate the && stops
    // first and connecte keeps its value.
    p.Entrer = [] { return candidat && (connecte = candidat, true); };
    p.MotDePasseFiche = [] { return fiche; };
    return p;
  }
};

TEST_F(MotDePasseTest, ModeTwoEntersAsTheTeacherOfTheLogin) {
  DefinirSourcesProfesseur(ProfesseursEssai::Sources());
  TSaisiesMotDePasse s;
  s.mode = 2;
  s.userNameActif = true;
  TVerdictMotDePasse v = ValiderMotDePasse(s);
  EXPECT_EQ(v.cleMessage, "EcnMotDePasseSaisirIdProf");
  EXPECT_EQ(v.message, TraduireCle("EcnMotDePasseSaisirIdProf"));
  EXPECT_EQ(v.focus, TFocusMotDePasse::UserName);
  s.userName = "INCONNU";
  EXPECT_EQ(ValiderMotDePasse(s).cleMessage, "EcnMotDePasseIdProfInconnu");
  s.userName = "DURAND";
  s.password = "UN1111";  // the other teacher's password
  v = ValiderMotDePasse(s);
  EXPECT_EQ(v.cleMessage, "EcnMotDePasseIncorrect");
  EXPECT_EQ(v.focus, TFocusMotDePasse::Password);
  // "UN1111" belongs to record 1 while the login found record 2, so the refusal must not have
  // moved connecte.
  EXPECT_EQ(ProfesseursEssai::connecte, 0u);
  s.password = "DEUX22";
  v = ValiderMotDePasse(s);
  EXPECT_EQ(v.resultatModal, 1);
  EXPECT_EQ(v.choixModeEnseignant, 0);
  EXPECT_EQ(ProfesseursEssai::connecte, 2u);
  // The establishment password opens any teacher's entry.
  ProfesseursEssai::connecte = 0;
  s.userName = "PREMIER";
  s.password = "SECR\xC9T";
  EXPECT_EQ(ValiderMotDePasse(s).resultatModal, 1);
  EXPECT_EQ(ProfesseursEssai::connecte, 1u);
  // Known teacher, login not typed: its own password.
  s.userNameActif = false;
  s.userName.clear();
  s.password = "UN1111";
  EXPECT_EQ(ValiderMotDePasse(s).resultatModal, 1);
  DefinirSourcesProfesseur({});
}

TEST_F(MotDePasseTest, ModeFourNeedsTheTeachersAndTheRecordsPassword) {
  DefinirSourcesProfesseur(ProfesseursEssai::Sources());
  TSaisiesMotDePasse s;
  s.mode = 4;
  EXPECT_EQ(ValiderMotDePasse(s).resultatModal, 0) << "OK is disabled while empty";
  EXPECT_TRUE(ValiderMotDePasse(s).cleMessage.empty());
  s.password = "INITIAL";
  EXPECT_EQ(ValiderMotDePasse(s).resultatModal, 1) << "no current teacher: the record's password alone";
  // "INITIAL" still matches the record, but teacher 2 has "DEUX22": once a teacher is logged in,
  // one of the two passwords is no longer enough. Giving the record that same code below makes one
  // entry satisfy both.
  ProfesseursEssai::connecte = 2;
  const TVerdictMotDePasse v = ValiderMotDePasse(s);
  EXPECT_EQ(v.cleMessage, "EcnMotDePasseIncorrect");
  EXPECT_EQ(v.focus, TFocusMotDePasse::Password);
  ProfesseursEssai::fiche = ProfesseursEssai::Code(2);
  s.password = "DEUX22";
  EXPECT_EQ(ValiderMotDePasse(s).resultatModal, 1);
  DefinirSourcesProfesseur({});
}

TEST_F(MotDePasseTest, ModeFiveTakesTheSettingsOfTheMatchingConsultationEntry) {
  static std::string codes[2];
  codes[0] = TMotDePasse(SansMotDePasse()).GetCode();
  codes[1] = TMotDePasse("LECTURE").GetCode();
  static int periodes = 0;
  TSourcesConsultation c;
  c.Entree = [](int i, std::string& code, std::array<uint8_t, 24>& p) {
    code = codes[i];
    // Fills the block with 10 for entry 0 and 11 for entry 1, so one byte of
    // ParametresConsultation tells which entry was applied.
    p.fill(static_cast<uint8_t>(10 + i));
    return !code.empty();
  };
  c.CalculerPeriode = [](TypePeriodeConsultation& p) { p = {1.0, 2.0}, ++periodes; };
  DefinirSourcesConsultation(c);
  TSaisiesMotDePasse s;
  s.mode = 5;
  // An empty entry matches an unset first password, never the second.
  TVerdictMotDePasse v = ValiderMotDePasse(s);
  EXPECT_EQ(v.resultatModal, 1);
  EXPECT_EQ(v.choixModeEnseignant, 0);
  EXPECT_EQ(ParametresConsultation[0], 10);
  EXPECT_EQ(periodes, 1);
  EXPECT_EQ(PeriodeConsultation.Fin, 2.0);
  s.password = "LECTURE";
  EXPECT_EQ(ValiderMotDePasse(s).resultatModal, 1);
  EXPECT_EQ(ParametresConsultation[23], 11);
  // With a real first password the empty entry matches neither code, so nothing is applied.
  codes[0] = TMotDePasse("PREMIER").GetCode();
  s.password = "";
  v = ValiderMotDePasse(s);
  EXPECT_EQ(v.cleMessage, "EcnMotDePassePourConsultIncorrect");
  EXPECT_EQ(v.message, TraduireCle("EcnMotDePassePourConsultIncorrect"));
  EXPECT_EQ(v.focus, TFocusMotDePasse::Password);
  codes[1].clear();  // an unset second entry
  s.password = "LECTURE";
  EXPECT_EQ(ValiderMotDePasse(s).resultatModal, 0);
  // Two successes and two refusals leave the counter at 2: the period is computed only when an
  // entry matches.
  EXPECT_EQ(periodes, 2);
  DefinirSourcesConsultation({});
  ParametresConsultation.fill(0);
}

}  // namespace NetUser_test_detail
