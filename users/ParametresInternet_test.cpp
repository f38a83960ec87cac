/*
 * Checks the settings layer from the bottom up: first the registry-like store and its error
 * messages, then the loading, saving and dialog rules built on it, and last the SMS scrambler. The
 * store tests run on the DossierReglages fixture and compare what the functions return with what
 * TRegistreFichier finds in the store. Several tests depend on the order of their steps, because
 * one call to an Obtenir function saves values that the next one loads.
 */
#include "users/ParametresInternet.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/RegistreFichier.h"
#include "users/VCLRegis.h"
#include "users/testsupport/DossierReglages.h"

namespace ParametresInternet_test_detail {

using RegistreVCL = DossierReglages;

TEST_F(RegistreVCL, ValuesLandInTheSettingsStoreAndFailuresAreRecorded) {
  TRegistreVCL r;
  EXPECT_TRUE(r.Racine.empty());
  EXPECT_FALSE(r.EnErreur());
  // EcrireNombre and LireNombre work under this root, whereas EcrireTexte and LireTexte are given
  // their path.
  r.Racine = "Software\\Tarvelle Soft\\Test";
  r.EcrireTexte("Software\\Tarvelle Soft\\Test", "Nom", "caf\xE9");
  r.EcrireNombre("Port", 49300);
  EXPECT_FALSE(r.EnErreur());
  TValeurRegistre v;
  // Key and value name are written here in another case than when stored, so this also proves that
  // lookups ignore case.
  ASSERT_EQ(TRegistreFichier::Lire("software\\tarvelle soft\\test", "NOM", v), TRegistreFichier::TResultat::Ok);
  EXPECT_EQ(v.Octets, "caf\xE9");
  ASSERT_EQ(TRegistreFichier::Lire("Software\\Tarvelle Soft\\Test", "Port", v), TRegistreFichier::TResultat::Ok);
  EXPECT_EQ(v.Type, TTypeValeurRegistre::Entier);
  // The default passed is 7, so getting 49300 shows that the value really came from the store.
  EXPECT_EQ(r.LireNombre("Port", 7), 49300);
  struct stat st {};
  ASSERT_EQ(::stat(TRegistreFichier::Chemin().c_str(), &st), 0);
  // Read and write for the owner only: the file also holds the coded SMTP password.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Absent integer: the default and the error flag.
  EXPECT_EQ(r.LireNombre("Absent", 7), 7);
  EXPECT_TRUE(r.EnErreur());
  EXPECT_EQ(r.MessageErreur(), "Key \"Absent\" not found in path \"Software\\Tarvelle Soft\\Test\"");
  // A 300-byte string fails with message 2 and leaves the out text alone.
  r.EcrireTexte("Software\\Tarvelle Soft\\Test", "Long", std::string(300, 'x'));
  // A marker text: finding it unchanged after the failed read proves that LireChaine did not touch
  // its output.
  std::string texte = "avant";
  r.LireChaine(HKEY_CURRENT_USER_VESTRAL, "Software\\Tarvelle Soft\\Test", "Long", texte);
  EXPECT_TRUE(r.EnErreur());
  EXPECT_EQ(texte, "avant");
  // The longest text that still reads back: 255 bytes pass where 300 failed.
  r.EcrireTexte("Software\\Tarvelle Soft\\Test", "Juste", std::string(255, 'y'));
  r.LireTexte("Software\\Tarvelle Soft\\Test", "Juste", texte);
  EXPECT_EQ(texte, std::string(255, 'y'));
  // Missing key: message 1; LireTexte clears its out text first.
  r.LireTexte("Software\\Absent", "X", texte);
  EXPECT_EQ(r.MessageErreur(), "OpenKey failed for path \"Software\\Absent\"");
  EXPECT_EQ(texte, "");
  // Another root than the current user's does not exist here.
  r.EcrireChaine(0x80000002u, "Software\\X", "v", "n");
  EXPECT_EQ(r.MessageErreur(), "CreateKey failed for path \"Software\\X\"");
  // A store that cannot be created.
  std::ofstream(dossier / "fichier") << "x";
  ::setenv("VESTRAL_CONFIG_DIR", (dossier / "fichier" / "conf").c_str(), 1);
  // The configured folder lies beneath a plain file, so it cannot be created and the write has to
  // fail.
  r.EcrireNombre("Port", 1);
  EXPECT_TRUE(r.EnErreur());
  EXPECT_EQ(r.MessageErreur(), "CreateKey failed for path \"Software\\Tarvelle Soft\\Test\"");
}

using ParametresInternetTest = DossierReglages;

// Reads one stored value straight from the store, without the defaults that
// ChargerParametresInternet adds; an absent value gives the empty text of a fresh record.
std::string Lire(const char* aNom) {
  TValeurRegistre v;
  TRegistreFichier::Lire(CleParametresInternet, aNom, v);
  return v.Octets;
}

TEST_F(ParametresInternetTest, DefaultsComeFromTheMailAccountAndProxyValues) {
  TRegistreVCL r;
  // The account value holds the name of a subkey of Accounts, and the next two writes fill that
  // subkey.
  r.EcrireTexte("Software\\Microsoft\\Internet Account Manager", "Default Mail Account", "00000001");
  r.EcrireTexte("Software\\Microsoft\\Internet Account Manager\\Accounts\\00000001", "Smtp Server", "smtp.exemple.fr");
  r.EcrireTexte("Software\\Microsoft\\Internet Account Manager\\Accounts\\00000001", "SMTP Display Name",
                "Vie scolaire");
  r.EcrireTexte("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", "ProxyServer", "proxy.lan:3128");
  TypeInfosInternet i;
  // Never-show is on, so the result is true thanks to the defaults alone: server and name from the
  // account, port "25".
  EXPECT_TRUE(ObtenirParametresInternet(i, false, true));
  EXPECT_EQ(i.ServeurSMTP, "smtp.exemple.fr");
  EXPECT_EQ(i.PortSMTP, "25");
  EXPECT_EQ(i.ServeurProxy, "proxy.lan");
  EXPECT_EQ(i.PortProxy, "3128");
  EXPECT_FALSE(i.UtiliserProxy) << "the check box shows the own value only";
  // Saved on the way out, even without the dialog.
  EXPECT_EQ(Lire("SMTP"), "smtp.exemple.fr");
  EXPECT_EQ(Lire("PortSMTP"), "25");
  TValeurRegistre v;
  ASSERT_EQ(TRegistreFichier::Lire(CleParametresInternet, "UtiliserProxy", v), TRegistreFichier::TResultat::Ok);
  // The switch is written even when it is off, as an integer 0 rather than left out.
  EXPECT_EQ(v.Type, TTypeValeurRegistre::Entier);

  r.EcrireTexte("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", "ProxyServer", "proxy2");
  // The earlier call saved "proxy.lan" and "3128" as own values, which would hide the new system
  // proxy. Emptying them lets the defaults through again.
  r.EcrireTexte(CleParametresInternet, "ServeurProxy", "");
  r.EcrireTexte(CleParametresInternet, "PortProxy", "");
  i = ChargerParametresInternet();
  EXPECT_EQ(i.ServeurProxy, "proxy2");
  EXPECT_EQ(i.PortProxy, "80");
}

TEST_F(ParametresInternetTest, TheSmtpPasswordIsStoredCodedAndMalformedValuesReadEmpty) {
  TypeInfosInternet i;
  i.ServeurSMTP = "s";
  i.PortSMTP = "25";
  i.Nom = "n";
  i.UtiliserAuthentificationSMTP = true;
  i.CompteSMTP = "compte";
  i.MotDePasseSMTP = "Secret-2026";
  EnregistrerParametresInternet(i);
  const std::string stocke = Lire("MotDePasseSMTP");
  // The 16 bytes of the code take two hexadecimal digits each.
  EXPECT_EQ(stocke.size(), 32u);
  EXPECT_EQ(stocke.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // Searches the whole settings file, so a plain copy of the password under some other name would
  // be caught too.
  std::ifstream f(TRegistreFichier::Chemin());
  std::stringstream tout;
  tout << f.rdbuf();
  EXPECT_EQ(tout.str().find("Secret-2026"), std::string::npos) << "never in the clear";
  EXPECT_EQ(std::string(ChargerParametresInternet().MotDePasseSMTP.Vue()), "Secret-2026");

  // Three ways to be malformed: 31 digits (an odd count), a lowercase digit in first place, and
  // letters that are not hexadecimal. Each must read as no password.
  for (const std::string& mauvais : {stocke.substr(1), std::string(stocke).replace(0, 1, "a"), std::string("ZZ")}) {
    TRegistreVCL r;
    r.EcrireTexte(CleParametresInternet, "MotDePasseSMTP", mauvais);
    EXPECT_EQ(std::string(ChargerParametresInternet().MotDePasseSMTP.Vue()), "") << mauvais;
  }
}

int appelsDialogue = 0;
// Fills in only the server and the name; the port is already "25" from the defaults, so the
// settings are then complete.
int DialogueQuiRemplit(TypeInfosInternet& aInfos, bool) {
  ++appelsDialogue;
  aInfos.ServeurSMTP = "smtp.saisi";
  aInfos.Nom = "Secr\xE9tariat";
  return 1;
}

TEST_F(ParametresInternetTest, TheDialogShowsOnlyWhenAskedOrIncomplete) {
  appelsDialogue = 0;
  DefinirDialogueParametresInternet(&DialogueQuiRemplit);
  TypeInfosInternet i;
  // The store has no server or name yet, hence the false result, and the dialog stays closed
  // although always-show is on.
  EXPECT_FALSE(ObtenirParametresInternet(i, true, true)) << "never-show wins";
  EXPECT_EQ(appelsDialogue, 0);
  EXPECT_TRUE(ObtenirParametresInternet(i, false, false)) << "incomplete: shown";
  EXPECT_EQ(appelsDialogue, 1);
  // Complete without a dialog because the previous call saved what the dialog had filled in.
  EXPECT_TRUE(ObtenirParametresInternet(i, false, false));
  EXPECT_EQ(appelsDialogue, 1) << "complete: not shown";
  TypeInfosInternetCourtes c;
  // The short form loads the same stored values, so it finds the server entered through the full
  // form.
  EXPECT_TRUE(ObtenirParametresInternetCourts(c, false, false));
  EXPECT_EQ(c.ServeurSMTP, "smtp.saisi");
  // The registered dialog is a global of the module; left in place it would still answer in later
  // tests.
  DefinirDialogueParametresInternet(nullptr);

  i.UtiliserAuthentificationSMTP = true;
  i.CompteSMTP.clear();
  EXPECT_EQ(ValiderFermetureParametresInternet(i), "FicheParametreInternetCompteSMTPVide");
  i.CompteSMTP = "x";
  EXPECT_EQ(ValiderFermetureParametresInternet(i), "");
}

TEST(BrouillageSMS, UnscramblingUndoesScrambling) {
  // Includes bytes above 127 (\xE9), which would expose a mistake in the signed and unsigned char
  // conversions.
  const std::string texte = "<requete>T\xE9l\xE9phone 06 12 34 56 78</requete>";
  const std::string brouille = BrouillerTexteSMS(texte);
  EXPECT_NE(brouille, texte);
  EXPECT_EQ(brouille.size(), texte.size());
  EXPECT_EQ(DebrouillerTexteSMS(brouille), texte);
  // First byte: XOR with the high byte of the starting key 0x6B2F.
  EXPECT_EQ(static_cast<uint8_t>(brouille[0]), static_cast<uint8_t>('<' ^ 0x6B));
}

}  // namespace ParametresInternet_test_detail
