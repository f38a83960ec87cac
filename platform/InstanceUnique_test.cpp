#include "platform/InstanceUnique.h"

#include "platform/BoucleEvenements.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace InstanceUnique_test_detail {

namespace fs = std::filesystem;

// Starts this test program again as another process that runs only the
// helper below, in the given role; returns its exit code.
int LancerAide(const std::string& aRole, const std::string& aNom) {
  auto& boucle = TBoucleEvenements::Instance();  // before any Qt object
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VESTRAL_INSTANCE_AIDE", QString::fromStdString(aRole));
  env.insert("VESTRAL_INSTANCE_NOM", QString::fromStdString(aNom));
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(QString::fromStdString(fs::read_symlink("/proc/self/exe").string()),
          {"--gtest_filter=InstanceUniqueAide.Role"});
  // The first instance keeps serving its socket while the child runs.
  boucle.AttendreQue([&] { return p.state() == QProcess::NotRunning; }, 20000);
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished(5000);
    return -2;
  }
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

class InstanceUniqueTest : public ::testing::Test {
protected:
  fs::path Dossier;
  void SetUp() override {
    char modele[] = "/tmp/vestral-instance-XXXXXX";
    ASSERT_NE(::mkdtemp(modele), nullptr);
    Dossier = modele;
    ::setenv("VESTRAL_RUNTIME_DIR", modele, 1);
  }
  void TearDown() override {
    TInstanceUnique::Liberer();
    TInstanceUnique::SurActivationDemandee = nullptr;
    ::unsetenv("VESTRAL_RUNTIME_DIR");
    fs::remove_all(Dossier);
  }
};

}  // namespace InstanceUnique_test_detail

using namespace InstanceUnique_test_detail;

// Not a test on its own: the body of the other process in the tests below.
TEST(InstanceUniqueAide, Role) {
  const char* role = std::getenv("VESTRAL_INSTANCE_AIDE");
  if (!role) GTEST_SKIP() << "helper process only";
  const bool deja = TInstanceUnique::DejaLancee(std::getenv("VESTRAL_INSTANCE_NOM"));
  // "seconde": a second start ends with 0 once it has asked the first one.
  // "premiere": takes the name and ends at once, without giving it up.
  if (std::string(role) == "seconde") ::_exit(deja ? 0 : 1);
  ::_exit(deja ? 1 : 0);
}

TEST_F(InstanceUniqueTest, ASecondStartBringsTheFirstForwardAndEndsWithZero) {
  const std::string nom = "VESTRAL relais";
  int activations = 0;
  TInstanceUnique::SurActivationDemandee = [&] { ++activations; };
  ASSERT_FALSE(TInstanceUnique::DejaLancee(nom));
  EXPECT_EQ(fs::path(TInstanceUnique::FichierVerrou(nom)).filename(), "vestral-VESTRAL_20relais.lock");

  EXPECT_EQ(LancerAide("seconde", nom), 0);
  TBoucleEvenements::Instance().AttendreQue([&] { return activations > 0; }, 5000);
  EXPECT_EQ(activations, 1);

  // Another name is another instance.
  EXPECT_EQ(LancerAide("premiere", "VESTRAL autre"), 0);
}

TEST_F(InstanceUniqueTest, TheNameIsFreeAgainWhenTheFirstProcessDies) {
  const std::string nom = "VESTRAL relais";
  EXPECT_EQ(LancerAide("premiere", nom), 0);  // exits holding the lock and a socket file
  EXPECT_FALSE(TInstanceUnique::DejaLancee(nom));
  // And the stale socket was replaced by ours.
  EXPECT_EQ(LancerAide("seconde", nom), 0);
}

TEST_F(InstanceUniqueTest, NamesCannotLeaveTheFolderAndAnUnusableFolderLetsTheProgramStart) {
  for (const std::string nom : {"../x", "a/b", "..", "/etc/passwd"}) {
    const fs::path f = TInstanceUnique::FichierVerrou(nom);
    EXPECT_EQ(f.parent_path(), Dossier) << nom;
  }
  ::setenv("VESTRAL_RUNTIME_DIR", (Dossier / "absent" / "encore").c_str(), 1);
  EXPECT_FALSE(TInstanceUnique::DejaLancee("x"));
}
