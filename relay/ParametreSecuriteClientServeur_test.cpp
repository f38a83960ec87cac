/*
 * Applies parameter texts to a real black list and presence limiter, then reads the outcome back
 * from their thresholds, from the files on disk and from the number of connections accepted before
 * a refusal. The Relais fixture ties the objects to a folder of their own and to a millisecond
 * clock that moves only when a test moves it, so scores don't depend on the machine's speed. The
 * log tests also replace program-wide hooks (date clock, write function, message sink), which hold
 * references to the test's locals and are therefore reset before those go out of scope.
 */
#include "relay/ParametreSecuriteClientServeur.h"
#include "relay/DossierRelais.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "link/BlackListageClientServeur.h"
#include "platform/DateTime.h"

namespace ParametreSecurite_test_detail {

// Must match what the constructor's defaults generate, character for character: level 3, both
// client switches 0, management by ban 1, no range. The empty item made by the last ";;" ends the
// text.
const char* const TexteDefaut =
    "NiveauSecurite:3;RestreindreAdresseNet:;VestralNetInterdireClient:0;RestreindreAdressesRelais:;"
    "VestralRelaisInterdireClient:0;VestralGererParInterdiction:1;;";

// The process id keeps parallel runs of the binary apart and the test name keeps the tests of one
// run apart. It can only be built inside a running test, since current_test_info() is null
// elsewhere.
struct Dossier {
  std::filesystem::path chemin;
  Dossier() {
    chemin = std::filesystem::temp_directory_path() /
             ("relais_secu_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by a run that died before its destructor would give the first-start test an
    // old "relais.txt" to read.
    std::filesystem::remove_all(chemin);
    std::filesystem::create_directories(chemin);
  }
  ~Dossier() { std::filesystem::remove_all(chemin); }
  // A missing file reads as an empty string, the same as an empty one, which is why the log tests
  // assert that the text is not empty before comparing.
  std::string Lire(const std::string& aNom) const {
    std::ifstream f(chemin / aNom, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before the next call reads it.
  void Ecrire(const std::string& aNom, const std::string& aTexte) const {
    std::ofstream(chemin / aNom, std::ios::binary) << aTexte;
  }
};

// Member order matters: p, which only points to liste and limite, is destroyed before them, and
// the folder goes last.
struct Relais {
  Dossier dossier;
  TClassBlackListageClientServeur liste;
  TClassLimitationDemandeDePresence limite;
  TClassParametreSecuriteClientServeur p;
  uint64_t ms = 5000000;
  Relais() {
    // Both clocks read the same ms through this, so time stands still between two steps of a test.
    liste.HorlogeMonotone = [this] { return ms; };
    limite.HorlogeMonotone = [this] { return ms; };
    p.Repertoire = dossier.chemin.string();
    p.NomFichierParametres = "relais.txt";
    p.RepertoireJournaux = "journaux";
    p.SousRepertoireJournal = "connexions_relais";
    p.Attacher(&liste, &limite);
  }
  // Bare connections from one address until it is refused; 0 when never within aMax.
  int ConnexionsAvantRefus(const std::string& aAdresse, int aMax) {
    for (int i = 1; i <= aMax; ++i) {
      // The question comes before the report, so the refusal shows on the attempt after the one
      // that reached the threshold: 6 connections of 50 points make 300, and the 7th is refused.
      if (!liste.EstAutorise(aAdresse)) return i;
      liste.SignalerSuspect(EvenementConnexion, aAdresse, true);
      ms += 10;
    }
    return 0;
  }
};

}  // namespace ParametreSecurite_test_detail

using namespace ParametreSecurite_test_detail;

TEST(ParametreSecurite, PremierDemarrageEcritLeTexteParDefautEtNiveau3) {
  Relais r;
  EXPECT_EQ(r.p.TexteParametres, TexteDefaut);
  // No file exists yet, so the text built by the constructor is the one applied and written.
  ASSERT_TRUE(r.p.ChargerParametres());
  EXPECT_EQ(r.dossier.Lire("relais.txt"), std::string(TexteDefaut) + "\r\n");
  EXPECT_FALSE(r.liste.Suspendu);
  EXPECT_EQ(r.liste.SeuilAdresse, 300u);
  EXPECT_EQ(r.limite.Limite, 100);
  EXPECT_EQ(r.limite.DureeBlocage, 20);
  EXPECT_TRUE(r.p.JournalActif());
  EXPECT_EQ(r.p.IntervalleJournal(), 1800000);
}

TEST(ParametreSecurite, LectureDesItems) {
  Relais r;
  r.p.InterdireClientNet = true;
  r.p.InterdireClientRelais = true;
  // Only level and management: the other switches stay; "true" is not "1";
  // a range twice in one section is kept once, the same in two sections twice;
  // texts are cut to 15; items after ";;" are ignored.
  const std::string lTexte =
      "NiveauSecurite:4;VestralGererParInterdiction:0;"
      "ParametreSecuriteClientServeurAutorise:10.0.0.1:10.0.0.20:;"
      "ParametreSecuriteClientServeurAutorise:10.0.0.1:10.0.0.20:;"
      "ParametreSecuriteClientServeurInterdite:10.0.0.1:10.0.0.20:;"
      "ParametreSecuriteClientServeurPrivilegiees:127.0.0.2:127.0.0.2xxxxxxxxx:extra;"
      "Inconnu:1;;NiveauSecurite:1;";
  ASSERT_TRUE(r.p.AppliquerParametres(lTexte));
  EXPECT_EQ(r.p.NiveauSecurite, 4);
  EXPECT_FALSE(r.p.GererParInterdiction);
  // The text names neither client switch, so the values set directly on p survive the parse.
  EXPECT_TRUE(r.p.InterdireClientNet);
  EXPECT_TRUE(r.p.InterdireClientRelais);
  EXPECT_FALSE(r.liste.GererParInterdiction);
  EXPECT_TRUE(r.liste.InterdireClientWeb);
  // The same threshold as at level 3: the levels differ in the points a connection costs, not in
  // the score that bans.
  EXPECT_EQ(r.liste.SeuilAdresse, 300u);
  EXPECT_EQ(r.liste.NombreMaxSuivis, 500);
  EXPECT_EQ(r.limite.Limite, 50);
  EXPECT_EQ(r.limite.DureeBlocage, 30);
  EXPECT_EQ(r.p.IntervalleJournal(), 600000);
  // The file keeps the text as given, with its duplicate, its unknown item and its tail after
  // ";;"; only GenererTexte shows what was retained.
  EXPECT_EQ(r.dossier.Lire("relais.txt"), lTexte + "\r\n");
  EXPECT_EQ(r.p.GenererTexte(),
            "NiveauSecurite:4;RestreindreAdresseNet:;VestralNetInterdireClient:1;RestreindreAdressesRelais:;"
            "VestralRelaisInterdireClient:1;VestralGererParInterdiction:0;"
            "ParametreSecuriteClientServeurPrivilegiees:127.0.0.2:127.0.0.2xxxxxx:;"
            "ParametreSecuriteClientServeurInterdite:10.0.0.1:10.0.0.20:;"
            "ParametreSecuriteClientServeurAutorise:10.0.0.1:10.0.0.20:;;");
  EXPECT_TRUE(r.liste.DansPlage("10.0.0.5", LA_Autorisees));
  EXPECT_TRUE(r.liste.DansPlage("10.0.0.5", LA_Interdites));

  // Anything but "1" turns a switch off without making the text malformed, unlike a level that is
  // not a number.
  ASSERT_TRUE(r.p.AppliquerParametres("VestralNetInterdireClient:true;;"));
  EXPECT_FALSE(r.p.InterdireClientNet);
  // Ranges are replaced by each text.
  EXPECT_FALSE(r.liste.DansPlage("10.0.0.5", LA_Autorisees));
}

TEST(ParametreSecurite, TexteMalFormeNeChangeRien) {
  Relais r;
  ASSERT_TRUE(r.p.AppliquerParametres(
      "NiveauSecurite:4;ParametreSecuriteClientServeurInterdite:10.0.0.1:10.0.0.20:;;"));
  const std::string lAvant = r.dossier.Lire("relais.txt");
  // Three ways to fail: not a number, empty, and beyond 32 bits (99999999999 is over 2147483647).
  // The second text starts with a valid switch, so GererParInterdiction still being true below
  // proves that nothing is applied before the whole text is parsed.
  for (const char* lTexte : {"NiveauSecurite:abc;;", "VestralGererParInterdiction:0;NiveauSecurite:;;",
                             "NiveauSecurite:99999999999;;"}) {
    std::string lErreur;
    EXPECT_FALSE(r.p.AppliquerParametres(lTexte, &lErreur)) << lTexte;
    EXPECT_NE(lErreur.find("relais.txt"), std::string::npos);
    EXPECT_NE(lErreur.find("NiveauSecurite"), std::string::npos);
  }
  EXPECT_EQ(r.dossier.Lire("relais.txt"), lAvant);
  EXPECT_EQ(r.p.NiveauSecurite, 4);
  EXPECT_TRUE(r.p.GererParInterdiction);
  EXPECT_TRUE(r.liste.DansPlage("10.0.0.5", LA_Interdites));

  // A malformed file at start-up: reported, the current parameters stay.
  r.dossier.Ecrire("relais.txt", "NiveauSecurite:x;\r\n");
  std::string lErreur;
  EXPECT_FALSE(r.p.ChargerParametres(&lErreur));
  EXPECT_EQ(r.p.NiveauSecurite, 4);
  EXPECT_EQ(r.dossier.Lire("relais.txt"), "NiveauSecurite:x;\r\n");
}

TEST(ParametreSecurite, NiveauxAppliquesALaListeNoire) {
  {
    // Level 4: 6 bare connections of 50 points reach 300; level 3 takes 15.
    Relais r;
    ASSERT_TRUE(r.p.AppliquerParametres("NiveauSecurite:4;;"));
    EXPECT_EQ(r.ConnexionsAvantRefus("127.0.0.2", 40), 7);
    ASSERT_TRUE(r.p.AppliquerParametres("NiveauSecurite:3;;"));
    EXPECT_EQ(r.ConnexionsAvantRefus("127.0.0.3", 40), 16);
  }
  {
    Relais r;
    ASSERT_TRUE(r.p.AppliquerParametres(
        "NiveauSecurite:4;ParametreSecuriteClientServeurPrivilegiees:127.0.0.2:127.0.0.2:;;"));
    // 0 means never refused in 40 attempts; the address outside the range then shows that the
    // exemption goes no further.
    EXPECT_EQ(r.ConnexionsAvantRefus("127.0.0.2", 40), 0);
    EXPECT_EQ(r.ConnexionsAvantRefus("127.0.0.4", 40), 7);
  }
  {
    // Level 1 turns black-listing and the log off, keeps the level-4 thresholds.
    Relais r;
    ASSERT_TRUE(r.p.AppliquerParametres("NiveauSecurite:4;;"));
    ASSERT_TRUE(r.p.AppliquerParametres("NiveauSecurite:1;;"));
    EXPECT_TRUE(r.liste.Suspendu);
    EXPECT_EQ(r.liste.SeuilAdresse, 300u);
    EXPECT_EQ(r.limite.Limite, 1000);
    EXPECT_EQ(r.limite.DureeBlocage, 0);
    EXPECT_FALSE(r.p.JournalActif());
    EXPECT_EQ(r.ConnexionsAvantRefus("127.0.0.2", 40), 0);
    // Outside 1..4: only the switches change, the log stops.
    ASSERT_TRUE(r.p.AppliquerParametres("NiveauSecurite:7;VestralGererParInterdiction:0;;"));
    EXPECT_FALSE(r.liste.GererParInterdiction);
    // Level 7 has no limits of its own, so the suspension and the limit of 1000 are those level 1
    // left behind.
    EXPECT_TRUE(r.liste.Suspendu);
    EXPECT_EQ(r.limite.Limite, 1000);
    EXPECT_FALSE(r.p.JournalActif());
  }
}

TEST(ParametreSecurite, JournalDuJour) {
  Relais r;
  TDateTime lMoment = EncodeDate(2027, 3, 5) + EncodeTime(9, 7, 3, 0);
  DefinirHorloge([&lMoment] { return lMoment; });
  r.p.EnregistrerJournalConnexions();
  // A TDateTime counts days, so this adds thirty minutes: 09:07:03 becomes 09:37:03 on the same
  // date and in the same file.
  lMoment += 30.0 / (24 * 60);
  r.p.EnregistrerJournalConnexions();
  DefinirHorloge(nullptr);
  const std::string lJournal = r.dossier.Lire("journaux/connexions_relais/2027-03-05.log");
  ASSERT_FALSE(lJournal.empty());
  EXPECT_EQ(lJournal.rfind("<HTML>\r\n<head>\r\n <style>\r\n", 0), 0u);
  const std::string lTitre = "</style>\r\n</head>\r\n<BODY class=body>\r\nSuivi des connexions du 05/03/2027<BR><BR>\r\n";
  EXPECT_NE(lJournal.find(lTitre), std::string::npos);
  // Searching from position 1 skips the opening tag; another one would mean that the second entry
  // wrote the head again.
  EXPECT_EQ(lJournal.find("<HTML>", 1), std::string::npos);
  // The literal is split after \xE9 because a hex escape takes every hex digit that follows, and
  // the "e" of "es" is one.
  const std::string lEntree1 = "<br><hr align=\"left\" width=\"800px\">09:07:03<br>\r\n\r\n"
                               "<table><tr><td width=300px class=body valign=\"top\">Adresses IP connect\xE9" "es\r\n";
  EXPECT_NE(lJournal.find(lTitre + lEntree1), std::string::npos);
  EXPECT_NE(lJournal.find("<hr align=\"left\" width=\"800px\">09:37:03<br>"), std::string::npos);
  EXPECT_NE(lJournal.find("\r\nPostes connect\xE9s identifi\xE9s\r\n"), std::string::npos);
  EXPECT_EQ(lJournal.substr(lJournal.size() - 20), "</td></tr></table>\r\n");
  EXPECT_EQ(lJournal.find("</BODY>"), std::string::npos);
}

// A log entry is written whole or not at all: a write that fails midway
// (disk full) leaves the file as it was, says so once, and the next entry
// starts on a clean line. A file torn earlier gets a line end first.
TEST(ParametreSecurite, JournalEntreeEntiereOuRien) {
  Relais r;
  TDateTime lMoment = EncodeDate(2027, 3, 6) + EncodeTime(9, 0, 0, 0);
  DefinirHorloge([&lMoment] { return lMoment; });
  std::vector<std::string> lMessages;
  JournalFichiersRelais = [&lMessages](const std::string& t) { lMessages.push_back(t); };
  r.p.EnregistrerJournalConnexions();
  const std::string lNom = "journaux/connexions_relais/2027-03-06.log";
  const std::string lAvant = r.dossier.Lire(lNom);
  ASSERT_FALSE(lAvant.empty());
  // Every write takes 100 bytes then fails with ENOSPC.
  static int sAppels;
  sAppels = 0;
  EcrireOctetsJournal = [](int aFd, const void* aDonnees, size_t aTaille) -> ssize_t {
    if (sAppels++ == 0) return ::write(aFd, aDonnees, std::min<size_t>(aTaille, 100));
    errno = ENOSPC;
    return -1;
  };
  // Only the first of the three entries gets its 100 bytes in and has something to undo; the
  // counter is not reset, so the next two fail at their first write. All three together give one
  // message.
  for (int i = 0; i < 3; ++i) {
    lMoment += 1.0 / (24 * 60);
    r.p.EnregistrerJournalConnexions();
  }
  EcrireOctetsJournal = ::write;
  EXPECT_EQ(r.dossier.Lire(lNom), lAvant);
  ASSERT_EQ(lMessages.size(), 1u);
  EXPECT_NE(lMessages[0].find("2027-03-06.log"), std::string::npos);
  // Room again: the entry follows whole.
  lMoment += 1.0 / (24 * 60);
  r.p.EnregistrerJournalConnexions();
  const std::string lApres = r.dossier.Lire(lNom);
  EXPECT_EQ(lApres.rfind(lAvant, 0), 0u);
  EXPECT_EQ(lApres.substr(lAvant.size()).rfind("<br><hr", 0), 0u) << lAvant.size() << " " << lApres.size() << "[" << ::testing::PrintToString(lApres.substr(lAvant.size(), 40)) << "]";
  // A torn tail (a crash mid-line) is closed before the next entry.
  {
    std::ofstream f(r.dossier.chemin / lNom, std::ios::binary | std::ios::app);
    f << "<table><tr";
  }
  lMoment += 1.0 / (24 * 60);
  r.p.EnregistrerJournalConnexions();
  EXPECT_NE(r.dossier.Lire(lNom).find("<table><tr\r\n<br><hr"), std::string::npos);
  JournalFichiersRelais = nullptr;
  DefinirHorloge(nullptr);
  struct stat st{};
  ASSERT_EQ(::stat((r.dossier.chemin / lNom).c_str(), &st), 0);
  // Under the mask 077, the value 040 means that the group may read and do nothing else, and that
  // others have no access.
  EXPECT_EQ(st.st_mode & 077, 040u);
}
