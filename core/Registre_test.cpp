/*
 * Runs the settings code against a real store in a temporary folder, chosen through
 * VESTRAL_CONFIG_DIR. SetUp points the variable there before initialising, because initialisation
 * already reads and writes the store. The registry object outlives each test, while the folder,
 * and so the stored values, start afresh. The last test provokes each failure text in turn.
 */
#include "core/Registre.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <unistd.h>

#include "platform/RegistreFichier.h"
#include "platform/testsupport/PermissionsAppliquees.h"

namespace Registre_test_detail {

namespace fs = std::filesystem;

void VersionRelais(TypeVersion& v) { v = TypeVersion{"VESTRAL Monoposte", 8, 0, 1, 4}; }

class RegistreTest : public ::testing::Test {
protected:
  fs::path Dossier;
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char modele[] = "/tmp/vestral-reg-XXXXXX";
    ASSERT_NE(::mkdtemp(modele), nullptr);
    Dossier = modele;
    ::setenv("VESTRAL_CONFIG_DIR", (Dossier / "conf").c_str(), 1);
    InitialiserRegistre(&VersionRelais);
  }
  void TearDown() override {
    ::unsetenv("VESTRAL_CONFIG_DIR");
    fs::remove_all(Dossier);
  }
  std::vector<std::string> Bases(int n) {
    std::vector<std::string> v;
    for (int i = 1; i <= n; ++i) v.push_back(LireBaseMemorisee(i));
    return v;
  }
};

// Of the version 8, 0, 1, 4 only the first two numbers enter the key.
const std::string kSession = "Software\\Tarvelle Soft\\VESTRAL Monoposte\\8.0\\Session";

}  // namespace Registre_test_detail

using namespace Registre_test_detail;
using S = std::vector<std::string>;

TEST_F(RegistreTest, ProductKeyAndDefaultNumberOfBases) {
  EXPECT_EQ(CleProduit(), "Software\\Tarvelle Soft\\VESTRAL Monoposte\\8.0\\");
  EXPECT_EQ(NombreBasesMemorisees, 5);
  TValeurRegistre v;
  // Read past TRegistre, straight from the store, to show that the default was saved and not just
  // held in memory.
  ASSERT_EQ(TRegistreFichier::Lire(kSession, "NombreBasesMemorisees", v), TRegistreFichier::TResultat::Ok);
  EXPECT_EQ(v.Octets, "5");

  EcrireValeurClient("Serveur 1 AdresseIP", "127.0.0.1");
  // Value names are matched without regard to case.
  EXPECT_EQ(LireValeurClient("serveur 1 adresseip"), "127.0.0.1");
  EXPECT_EQ(LireValeurClient("absente"), "");

  EcrireValeurSession("NombreBasesMemorisees", "8");
  LireNombreBasesMemorisees();
  EXPECT_EQ(NombreBasesMemorisees, 8);
  // A damaged number is read as missing and written back with its default.
  for (const char* abime : {"huit", "-3", "99999999999"}) {
    SCOPED_TRACE(abime);
    EcrireValeurSession("NombreBasesMemorisees", abime);
    LireNombreBasesMemorisees();
    EXPECT_EQ(NombreBasesMemorisees, 5);
    EXPECT_EQ(LireValeurSession("NombreBasesMemorisees"), "5");
  }
}

TEST_F(RegistreTest, RecentBases) {
  MemoriserBase("/b/un");
  EXPECT_EQ(Bases(2), (S{"/b/un", ""}));

  MemoriserBase("/b/deux");
  MemoriserBase("/b/trois");
  MemoriserBase("/b/quatre");
  EXPECT_EQ(Bases(5), (S{"/b/quatre", "/b/trois", "/b/deux", "/b/un", ""}));
  // Third moves to the top, the first two shift down, the rest stays.
  MemoriserBase("/B/DEUX");
  EXPECT_EQ(Bases(5), (S{"/B/DEUX", "/b/quatre", "/b/trois", "/b/un", ""}));

  // With 20 entries and no match, the twentieth is dropped.
  for (int i = 1; i <= 25; ++i) MemoriserBase("/x/" + std::to_string(i));
  // Each call pushes the older paths down one place, so place 20 holds 25 - 19 = 6.
  EXPECT_EQ(LireBaseMemorisee(1), "/x/25");
  EXPECT_EQ(LireBaseMemorisee(20), "/x/6");
  EXPECT_EQ(LireBaseMemorisee(21), "");

  EcrireBaseProfesseurSurDisquette("A:");
  EXPECT_EQ(LireValeurSession("BaseProfesseurSurDisquette"), "A:");
}

TEST_F(RegistreTest, FailuresGiveTheirFourTexts) {
  TRegistre r;
  EXPECT_EQ(r.LireChaine("Software\\Absent", "x"), "");
  EXPECT_TRUE(r.EnErreur);
  EXPECT_EQ(r.MessageErreur, "OpenKey failed for path \"Software\\Absent\"");

  EXPECT_EQ(r.LireChaine(kSession, "Base 7"), "");
  EXPECT_EQ(r.MessageErreur, "Key \"Base 7\" not found in path \"" + kSession + "\"");

  // One byte above the reading limit: the write succeeds and only the read refuses it. The 16,383
  // bytes below are the largest value that comes back.
  r.EcrireChaine(kSession, "Gros", std::string(16384, 'x'));
  EXPECT_FALSE(r.EnErreur);  // cleared by each call
  EXPECT_EQ(r.LireChaine(kSession, "Gros"), "");
  EXPECT_EQ(r.MessageErreur, "Key \"Gros\" not found in path \"" + kSession + "\"");
  r.EcrireChaine(kSession, "Limite", std::string(16383, 'x'));
  EXPECT_EQ(r.LireChaine(kSession, "Limite").size(), 16383u);
  // The explicit length 5 keeps the embedded zero, which a plain literal would end at.
  r.EcrireChaine(kSession, "Zero", std::string("ab\0cd", 5));
  EXPECT_EQ(r.LireChaine(kSession, "Zero"), "ab");

  // The store's folder read-only: its temporary cannot be made, the write fails.
  const fs::path lDossierStore = fs::path(TRegistreFichier::Chemin()).parent_path();
  // Read and execute without write: existing files stay reachable, but none can be created.
  fs::permissions(lDossierStore, fs::perms::owner_read | fs::perms::owner_exec);
  {
    TPermissionsAppliquees lSansPassePartout;
    const std::string lSonde = (lDossierStore / "sonde").string();
    // A trial creation shows whether the permissions bind this user; the superuser, for example,
    // may pass them. The failure is expected only when the trial fails.
    const int fd = ::open(lSonde.c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd >= 0) {  // permissions are not enforced for this user
      ::close(fd);
      ::unlink(lSonde.c_str());
    } else {
      r.EcrireChaine(kSession, "Base 1", "x");
      EXPECT_TRUE(r.EnErreur);
      EXPECT_EQ(r.MessageErreur, "RegSetValueEx failed for path \"" + kSession + "\" key \"Base 1\"");
    }
  }
  // Write access is restored so that the store can be used again and TearDown can empty the
  // folder.
  fs::permissions(lDossierStore, fs::perms::owner_all);

  // An ordinary file stands where a parent folder is needed, so the store's folder cannot be made
  // and the failure becomes the CreateKey one.
  std::ofstream(Dossier / "fichier") << "x";
  ::setenv("VESTRAL_CONFIG_DIR", (Dossier / "fichier" / "conf").c_str(), 1);
  r.EcrireChaine(kSession, "Base 1", "x");
  EXPECT_TRUE(r.EnErreur);
  EXPECT_EQ(r.MessageErreur, "CreateKey failed for path \"" + kSession + "\"");
}
