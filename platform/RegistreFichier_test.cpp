#include "platform/RegistreFichier.h"

#include "platform/Cp1252.h"
#include "platform/VerrouEnregistrement.h"
#include "platform/testsupport/PermissionsAppliquees.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace RegistreFichier_test_detail {

namespace fs = std::filesystem;

std::vector<std::string> NomsDans(const fs::path& aDossier) {
  std::vector<std::string> r;
  for (const auto& e : fs::directory_iterator(aDossier)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

class RegistreFichierTest : public ::testing::Test {
protected:
  fs::path Dossier;
  void SetUp() override {
    char modele[] = "/tmp/vestral-registre-XXXXXX";
    ASSERT_NE(::mkdtemp(modele), nullptr);
    Dossier = fs::path(modele) / "conf";
    ::setenv("VESTRAL_CONFIG_DIR", Dossier.c_str(), 1);
    TRegistreFichier::SurTemporaireEcrit = nullptr;
  }
  void TearDown() override {
    ProcedureVerrouFichier = nullptr;
    ::unsetenv("VESTRAL_CONFIG_DIR");
    fs::remove_all(Dossier.parent_path());
  }
  std::string Contenu() {
    std::ifstream f(TRegistreFichier::Chemin(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::string LireSz(const std::string& aCle, const std::string& aNom) {
    TValeurRegistre v;
    EXPECT_EQ(TRegistreFichier::Lire(aCle, aNom, v), TRegistreFichier::TResultat::Ok);
    return v.Octets;
  }
};

const std::string Cle = "Software\\Tarvelle Soft\\VESTRAL Monoposte\\8.0\\Client";

}  // namespace RegistreFichier_test_detail

using namespace RegistreFichier_test_detail;
using R = TRegistreFichier::TResultat;

TEST_F(RegistreFichierTest, ValuesRoundTripThroughTheDocumentedFile) {
  const std::string accent = "Connexion Ext\xE9rieure";        // 1252
  const std::string bizarre = "a=b\\c\r\nfin\x01 \x80";         // escapes and a 1252 euro sign
  ASSERT_EQ(TRegistreFichier::Ecrire(Cle, accent, TValeurRegistre::DeChaine("Oui")), R::Ok);
  ASSERT_EQ(TRegistreFichier::Ecrire(Cle, bizarre, TValeurRegistre::DeChaine(bizarre)), R::Ok);
  ASSERT_EQ(TRegistreFichier::Ecrire(Cle, "Port", TValeurRegistre::DEntier(5418)), R::Ok);
  ASSERT_EQ(TRegistreFichier::Ecrire(Cle, "Vide", TValeurRegistre::DeChaine("")), R::Ok);

  // Names and keys ignore letter case, 1252 accents included; the first spelling stays.
  EXPECT_EQ(LireSz(MajusculesCp1252(Cle), "CONNEXION EXT\xC9RIEURE"), "Oui");
  EXPECT_EQ(LireSz(Cle + "\\", bizarre), bizarre);
  EXPECT_EQ(LireSz(Cle, "vide"), "");
  TValeurRegistre n;
  ASSERT_EQ(TRegistreFichier::Lire(Cle, "port", n), R::Ok);
  EXPECT_EQ(n.Type, TTypeValeurRegistre::Entier);
  EXPECT_EQ(n.Octets, std::string("\x2A\x15\x00\x00", 4));

  const std::string texte = Contenu();
  EXPECT_NE(texte.find("[Software\\\\Tarvelle Soft\\\\VESTRAL Monoposte\\\\8.0\\\\Client]\r\n"), std::string::npos);
  EXPECT_NE(texte.find("Connexion Ext\xC3\xA9rieure=sz:Oui\r\n"), std::string::npos);  // UTF-8 on disk
  EXPECT_NE(texte.find("Port=dword:0000152a\r\n"), std::string::npos);
  EXPECT_NE(texte.find("a\\=b\\\\c\\x0d\\x0afin\\x01 \xE2\x82\xAC=sz:"), std::string::npos);

  struct stat st{};
  ASSERT_EQ(::stat(TRegistreFichier::Chemin().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Parent keys exist implicitly; others do not.
  EXPECT_TRUE(TRegistreFichier::CleExiste("software\\tarvelle soft"));
  EXPECT_FALSE(TRegistreFichier::CleExiste("Software\\Tarvelle"));
  TValeurRegistre v;
  EXPECT_EQ(TRegistreFichier::Lire("Software\\Autre", "x", v), R::CleAbsente);
  EXPECT_EQ(TRegistreFichier::Lire(Cle, "absente", v), R::ValeurAbsente);
  EXPECT_EQ(TRegistreFichier::SupprimerValeur(Cle, "PORT"), R::Ok);
  EXPECT_EQ(TRegistreFichier::Lire(Cle, "Port", v), R::ValeurAbsente);
  EXPECT_EQ(TRegistreFichier::NomsValeurs(Cle).size(), 3u);
}

TEST_F(RegistreFichierTest, NamesThatLookLikeSectionsOrCommentsReadBack) {
  // A name's first character must not turn its line into a section or a comment.
  for (const std::string nom : {"[Base 1]", ";note", "#2", "[", " [x"}) {
    SCOPED_TRACE(nom);
    ASSERT_EQ(TRegistreFichier::Ecrire(Cle, nom, TValeurRegistre::DeChaine("v")), R::Ok);
    EXPECT_EQ(LireSz(Cle, nom), "v");
    EXPECT_EQ(TRegistreFichier::LignesIgnorees(), 0);
  }
  EXPECT_EQ(TRegistreFichier::NomsValeurs(Cle).size(), 5u);
}

TEST_F(RegistreFichierTest, ACrashBeforeTheRenameLeavesThePreviousFileWhole) {
  ASSERT_EQ(TRegistreFichier::Ecrire(Cle, "Base 1", TValeurRegistre::DeChaine("ancienne")), R::Ok);
  const std::string avant = Contenu();
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    TRegistreFichier::SurTemporaireEcrit = [] { ::_exit(3); };  // dies mid-write
    TRegistreFichier::Ecrire(Cle, "Base 1", TValeurRegistre::DeChaine("nouvelle"));
    ::_exit(0);
  }
  int statut = 0;
  ASSERT_EQ(::waitpid(pid, &statut, 0), pid);
  ASSERT_TRUE(WIFEXITED(statut));
  EXPECT_EQ(WEXITSTATUS(statut), 3);
  EXPECT_EQ(Contenu(), avant);
  EXPECT_EQ(LireSz(Cle, "Base 1"), "ancienne");
  // The dead save's temporary does not get in the way of the next write, which removes it.
  EXPECT_EQ(NomsDans(Dossier).size(), 3u);
  EXPECT_EQ(TRegistreFichier::Ecrire(Cle, "Base 1", TValeurRegistre::DeChaine("nouvelle")), R::Ok);
  EXPECT_EQ(LireSz(Cle, "Base 1"), "nouvelle");
  EXPECT_EQ(NomsDans(Dossier), (std::vector<std::string>{"registre.ini", "registre.ini.lock"}));
}

// A file system that keeps no locks: the change is written, and the standard error says it went
// without its lock. A lock file there that is not ours to open refuses the change, naming it.
TEST_F(RegistreFichierTest, WithoutItsLockAChangeIsWrittenAndToldOrRefused) {
  ASSERT_EQ(TRegistreFichier::Ecrire(Cle, "x", TValeurRegistre::DeChaine("1")), R::Ok);
  for (const int lErreur : {ENOLCK, EOPNOTSUPP}) {
    SCOPED_TRACE(lErreur);
    static int sErreur;
    sErreur = lErreur;
    ProcedureVerrouFichier = [](int, int) {
      errno = sErreur;
      return -1;
    };
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(TRegistreFichier::Ecrire(Cle, "x", TValeurRegistre::DeChaine("2")), R::Ok);
    const std::string lSortie = ::testing::internal::GetCapturedStderr();
    ProcedureVerrouFichier = nullptr;
    EXPECT_EQ(LireSz(Cle, "x"), "2");
    EXPECT_NE(lSortie.find("sans la protection de leur verrou"), std::string::npos) << lSortie;
    EXPECT_NE(lSortie.find(TRegistreFichier::Chemin()), std::string::npos) << lSortie;
  }
  const std::string lVerrou = TRegistreFichier::Chemin() + ".lock";
  ASSERT_EQ(::chmod(lVerrou.c_str(), 0), 0);
  {
    TPermissionsAppliquees lSansPassePartout;
    if (const int fd = ::open(lVerrou.c_str(), O_RDONLY); fd >= 0) {
      ::close(fd);
      GTEST_SKIP() << "permissions are not enforced for this user";
    }
    ::testing::internal::CaptureStderr();
    EXPECT_NE(TRegistreFichier::Ecrire(Cle, "x", TValeurRegistre::DeChaine("3")), R::Ok);
    const std::string lSortie = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(lSortie.find(lVerrou), std::string::npos) << lSortie;
  }
  EXPECT_EQ(LireSz(Cle, "x"), "2");
}

TEST_F(RegistreFichierTest, WritersInTwoProcessesLoseNothing) {
  constexpr int kParProcessus = 25;
  pid_t enfants[2];
  for (int p = 0; p < 2; ++p) {
    enfants[p] = ::fork();
    ASSERT_GE(enfants[p], 0);
    if (enfants[p] == 0) {
      for (int i = 0; i < kParProcessus; ++i)
        if (TRegistreFichier::Ecrire(Cle, "P" + std::to_string(p) + "-" + std::to_string(i),
                                     TValeurRegistre::DEntier(i)) != R::Ok)
          ::_exit(1);
      ::_exit(0);
    }
  }
  for (pid_t e : enfants) {
    int statut = 0;
    ASSERT_EQ(::waitpid(e, &statut, 0), e);
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
  }
  EXPECT_EQ(TRegistreFichier::NomsValeurs(Cle).size(), 2u * kParProcessus);
}

TEST_F(RegistreFichierTest, DamagedLinesAreSkippedCountedAndKeptAside) {
  fs::create_directories(Dossier);
  {
    std::ofstream f(TRegistreFichier::Chemin(), std::ios::binary);
    f << "orpheline=sz:avant toute section\n"
         "[Software\\\\A]\n"
         "Bon=sz:oui\r\n"
         "Mauvais=dword:12\n"
         "SansType\n"
         "Echap=sz:fin\\\n"
         "[sans fin\n"
         "\xFF\xFE=sz:\xC3\n"
         "Perdu=sz:section refusee\n";
  }
  EXPECT_EQ(LireSz("Software\\A", "Bon"), "oui");
  EXPECT_EQ(TRegistreFichier::LignesIgnorees(), 7);  // all but the section and "Bon"
  ASSERT_EQ(TRegistreFichier::Ecrire("Software\\A", "Autre", TValeurRegistre::DeChaine("x")), R::Ok);
  EXPECT_TRUE(fs::exists(TRegistreFichier::Chemin() + ".corrompu"));
  EXPECT_EQ(LireSz("Software\\A", "Bon"), "oui");
  EXPECT_EQ(TRegistreFichier::LignesIgnorees(), 0);
}

// A file an older editor wrote in Windows-1252 keeps its letters; text the program's letters
// cannot hold is written back as it was read; lines skipped are kept aside, and that is said once.
TEST_F(RegistreFichierTest, OlderEditorsLettersAndTextNotUnderstoodAreNeverLost) {
  fs::create_directories(Dossier);
  const std::string lChinois = "Titre=sz:\xE6\xBC\xA2\xE5\xAD\x97 \xC3\xA9" "cole";  // UTF-8, beyond 1252
  {
    std::ofstream f(TRegistreFichier::Chemin(), std::ios::binary);
    f << "[Software\\\\A]\r\n"
         "Dossier=sz:C:\\\\\xC9l\xE8ves\r\n"  // as an ANSI editor writes it
      << lChinois << "\r\n"
         "Mauvais=dword:12\r\n";
  }
  EXPECT_EQ(LireSz("Software\\A", "Dossier"), "C:\\\xC9l\xE8ves");
  EXPECT_EQ(TRegistreFichier::LignesIgnorees(), 1);
  for (const char* lValeur : {"un", "deux"}) {
    SCOPED_TRACE(lValeur);
    testing::internal::CaptureStderr();
    ASSERT_EQ(TRegistreFichier::Ecrire("Software\\A", "Autre", TValeurRegistre::DeChaine(lValeur)), R::Ok);
    const std::string lDit = testing::internal::GetCapturedStderr();
    // Said at the first write only: the lines are no longer in the file after it.
    EXPECT_EQ(lDit.find(TRegistreFichier::Chemin() + ".corrompu") != std::string::npos, lValeur[0] == 'u') << lDit;
    EXPECT_EQ(LireSz("Software\\A", "Dossier"), "C:\\\xC9l\xE8ves");
    const std::string c = Contenu();
    EXPECT_NE(c.find("Dossier=sz:C:\\\\\xC3\x89l\xC3\xA8ves\r\n"), std::string::npos) << c;
    EXPECT_NE(c.find(lChinois + "\r\n"), std::string::npos) << c;
  }
  std::ifstream f(TRegistreFichier::Chemin() + ".corrompu", std::ios::binary);
  std::stringstream lGarde;
  lGarde << f.rdbuf();
  EXPECT_NE(lGarde.str().find("Mauvais=dword:12"), std::string::npos);
  // A value the program writes replaces the line kept as it was.
  ASSERT_EQ(TRegistreFichier::Ecrire("Software\\A", "Titre", TValeurRegistre::DeChaine("neuf")), R::Ok);
  EXPECT_EQ(Contenu().find(lChinois), std::string::npos);
  EXPECT_EQ(LireSz("Software\\A", "Titre"), "neuf");
}

TEST_F(RegistreFichierTest, FailuresAreReportedByKind) {
  TValeurRegistre v;
  // Nothing written yet: every key is missing, and reading creates nothing.
  EXPECT_EQ(TRegistreFichier::Lire(Cle, "x", v), R::CleAbsente);
  EXPECT_FALSE(fs::exists(Dossier));
  EXPECT_EQ(TRegistreFichier::Ecrire("A\\\\B", "x", v), R::EchecCreation);  // empty component

  // The temporary file cannot be made (the folder is read-only): the write fails, the old file stays.
  ASSERT_EQ(TRegistreFichier::Ecrire(Cle, "x", TValeurRegistre::DeChaine("1")), R::Ok);
  fs::permissions(Dossier, fs::perms::owner_read | fs::perms::owner_exec);
  {
    TPermissionsAppliquees lSansPassePartout;
    const std::string lSonde = (Dossier / "sonde").string();
    const int fd = ::open(lSonde.c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd >= 0) {  // permissions are not enforced for this user
      ::close(fd);
      ::unlink(lSonde.c_str());
    } else {
      EXPECT_EQ(TRegistreFichier::Ecrire(Cle, "x", TValeurRegistre::DeChaine("2")), R::EchecEcriture);
    }
  }
  fs::permissions(Dossier, fs::perms::owner_all);
  EXPECT_EQ(LireSz(Cle, "x"), "1");

  // The folder cannot be created: the key cannot be created.
  const fs::path fichier = Dossier.parent_path() / "bloque";
  std::ofstream(fichier) << "x";
  ::setenv("VESTRAL_CONFIG_DIR", (fichier / "conf").c_str(), 1);
  EXPECT_EQ(TRegistreFichier::Ecrire(Cle, "x", TValeurRegistre::DeChaine("3")), R::EchecCreation);
  EXPECT_EQ(TRegistreFichier::Lire(Cle, "x", v), R::CleAbsente);
}
