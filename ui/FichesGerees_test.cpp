/*
 * Checks the closing of other windows, the delayed release of managed forms, the rectangle and
 * colour helpers, and the writing of desktop shortcuts. The two form tests reset
 * Application().MainForm at their end, because it is global and would otherwise outlast the form
 * it points to. The shortcut tests redirect HOME to a temporary folder, then compare return codes
 * with what is on disk.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/VerrouEnregistrement.h"
#include "testsupport/EnvironnementUi.h"
#include "ui/EGACoule.h"
#include "ui/FichesGerees.h"
#include "ui/Raccourcis.h"

namespace FichesGerees_test_detail {

std::string Lire(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class Utilitaires : public EnvironnementUi {};

class RaccourcisBureau : public ::testing::Test {
 protected:
  void SetUp() override {
    dossier = std::filesystem::temp_directory_path() / ("h5raccourcis" + std::to_string(::getpid()));
    // Vestral exists beforehand because CreerRaccourci returns 1 for a missing subfolder, as the
    // "Absent" case shows.
    std::filesystem::create_directories(dossier / "Desktop" / "Vestral");
    ancienHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", dossier.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dossier / "config").c_str(), 1);
  }
  void TearDown() override {
    ::setenv("HOME", ancienHome.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(dossier);
  }
  std::filesystem::path dossier;
  std::string ancienHome;
};

}  // namespace FichesGerees_test_detail

using namespace FichesGerees_test_detail;

TEST_F(Utilitaires, CloseOtherWindowsCancelsModalsAndHidesTheRest) {
  TForm principale, simple, modale;
  Application().MainForm = &principale;
  principale.Show();
  simple.Show();
  bool modaleVisible = false, simpleVisible = true, resultat = false;
  // The hook takes its readings while ShowModal is still running, since the modal form is visible
  // only until the cancel result ends it.
  DefinirCrochetFicheModale([&](TCustomForm*) {
    resultat = FermerAutresFenetres(nullptr);
    modaleVisible = modale.Visible();
    simpleVisible = simple.Visible();
  });
  EXPECT_EQ(modale.ShowModal(), mrCancel);
  EXPECT_TRUE(resultat);
  EXPECT_TRUE(modaleVisible);
  EXPECT_FALSE(simpleVisible);
  EXPECT_TRUE(principale.Visible());
  // The modal form has closed and the other one is hidden, so nothing is left to treat.
  EXPECT_FALSE(FermerAutresFenetres(nullptr));
  Application().MainForm = nullptr;
}

TEST_F(Utilitaires, ManagedFormIsFreedAtTheNextCreation) {
  TCustomForm* a = nullptr;
  TCustomForm* b = nullptr;
  CreerFicheGeree([] { return new TForm(); }, &a);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(LibererFicheGeree(&a));
  // The first release took the address out of the managed list, so the second finds nothing.
  EXPECT_FALSE(LibererFicheGeree(&a));
  EXPECT_NE(a, nullptr);  // still alive inside the handler that released it
  EXPECT_EQ(PlanifierLiberationFiche(&a), 0);  // already waiting
  CreerFicheGeree([] { return new TForm(); }, &b);
  EXPECT_EQ(a, nullptr);
  EXPECT_TRUE(LibererFicheGeree(&b));
  // No further creation follows, so b needs a direct flush.
  LibererFichesPlanifiees();
  EXPECT_EQ(b, nullptr);
  Application().MainForm = nullptr;
}

TEST_F(Utilitaires, RectangleSidesAndEgaColours) {
  TCanvas c;
  c.DemarrerEnregistrement();
  // Four sides are recorded as start and end points: the first runs along the top, the last goes
  // up the left side from y = 5 to 0.
  DessinerCotesRectangle(c, Rect(0, 0, 10, 5), 15);
  ASSERT_EQ(c.Operations().size(), 4u);
  EXPECT_EQ(c.Operations()[0].R, Rect(0, 0, 10, 0));
  EXPECT_EQ(c.Operations()[3].R, Rect(0, 5, 0, 0));
  c.DemarrerEnregistrement();
  // Colour 0 records no side at all.
  DessinerCotesRectangle(c, Rect(0, 0, 10, 5), 0);
  EXPECT_TRUE(c.Operations().empty());
  EXPECT_EQ(CouleursEGA[1], clNavy);
  EXPECT_EQ(CouleursEGA[11], 0xFFFF80);
  EXPECT_EQ(CouleursEGA[15], clWhite);
}

TEST_F(RaccourcisBureau, DesktopEntryWrittenOnceAndConfined) {
  auto fichier = dossier / "Desktop" / "Relais.desktop";
  EXPECT_EQ(CreerRaccourci("Relais", "/opt/vestral/vestral-relais", "10.0.0.1 4500", "/opt/vestral/icone.png",
                           "Relais VESTRAL", "/opt/vestral", 0, ""),
            0);
  std::string contenu = Lire(fichier);
  // The argument string is split at its space and each part gets its own quotes.
  EXPECT_NE(contenu.find("Exec=\"/opt/vestral/vestral-relais\" \"10.0.0.1\" \"4500\""), std::string::npos);
  EXPECT_NE(contenu.find("Name=Relais\r\n"), std::string::npos);

  std::ofstream(fichier) << "ancien";
  // An existing shortcut gives 2 and keeps its content.
  EXPECT_EQ(CreerRaccourci("Relais", "/autre", "", "", "", "", 0, ""), 2);
  EXPECT_EQ(Lire(fichier), "ancien");

  // A name from outside keeps only its file-name part; a line break cannot add keys.
  EXPECT_EQ(CreerRaccourci("..\\..\\x/../Base\nExec=rm", "/bin/vrai", "$HOME `id`", "", "", "", 0, ""), 0);
  EXPECT_FALSE(std::filesystem::exists(dossier / "Base.desktop"));
  std::string c2;
  // Searching by fragment avoids depending on how the line break in the name is replaced; if no
  // file matches, c2 stays empty and the next check fails.
  for (auto& e : std::filesystem::directory_iterator(dossier / "Desktop"))
    if (e.path().filename().string().find("Exec=rm") != std::string::npos) c2 = Lire(e.path());
  EXPECT_NE(c2.find("\"\\$HOME\" \"\\`id\\`\""), std::string::npos);
  EXPECT_EQ(c2.find("\nExec=rm"), std::string::npos);

  // The name is already taken on the desktop itself, yet this gives 0: the test for an existing
  // file applies to the destination folder.
  EXPECT_EQ(CreerRaccourci("Relais", "/x", "", "", "", "", 0, "Vestral"), 0);
  EXPECT_TRUE(std::filesystem::exists(dossier / "Desktop" / "Vestral" / "Relais.desktop"));
  EXPECT_EQ(CreerRaccourci("Relais", "/x", "", "", "", "", 0, "Absent"), 1);
  // This folder exists but lies outside the desktop, and it is refused like a missing one.
  EXPECT_EQ(CreerRaccourci("Relais", "/x", "", "", "", "", 0, "../.."), 1);
  EXPECT_EQ(CreerRaccourci("Relais", "/x", "", "", "", "", 1, ""), 1);  // no such place here
  EXPECT_EQ(CreerRaccourci("..", "/x", "", "", "", "", 0, ""), 1);
}

// A writer killed before its link leaves its temporary: the next shortcut of that name removes it
// once its age proves it abandoned (these record no creator), and keeps a recent one.
TEST_F(RaccourcisBureau, AKilledWritersTemporaryGoesWithTheNextWrite) {
  const auto bureau = dossier / "Desktop";
  // Sixty seconds past the age limit, so both files below count as abandoned.
  const std::time_t lVieux = std::time(nullptr) - AgeTemporaireAbandonneS - 60;
  const timespec lDates[2] = {{lVieux, 0}, {lVieux, 0}};
  for (const char* n : {"Relais.desktop.tmp999999", "Relais.desktop.tmp999998-0123456789ab"}) {
    std::ofstream(bureau / n) << "[Desktop Entry]";
    ASSERT_EQ(::utimensat(AT_FDCWD, (bureau / n).c_str(), lDates, 0), 0);
  }
  std::ofstream(bureau / "Relais.desktop.tmp999996") << "[Desktop Entry]";  // recent: perhaps a live writer's
  std::ofstream(bureau / "Autre.desktop.tmp999997") << "x";  // another shortcut's: not this write's to judge
  EXPECT_EQ(CreerRaccourci("Relais", "/x", "", "", "", "", 0, ""), 0);
  std::vector<std::string> noms;
  for (auto& e : std::filesystem::directory_iterator(bureau)) noms.push_back(e.path().filename().string());
  std::sort(noms.begin(), noms.end());
  // Both aged temporaries are gone, while the recent one and the other shortcut's remain; Vestral
  // is the folder made by SetUp.
  EXPECT_EQ(noms, (std::vector<std::string>{"Autre.desktop.tmp999997", "Relais.desktop", "Relais.desktop.tmp999996",
                                            "Vestral"}));
}
