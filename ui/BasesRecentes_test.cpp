/*
 * Checks the recent-bases menu against files in a temporary directory, then the start and end of
 * the graphics flag through the unit list. The fixture points the configuration directory at its
 * own folder before initialising the store, and swaps the removable-medium probe for one that
 * looks at the path alone. The tests fill the "Base n" slots, run the menu update, and compare
 * captions, visibility and stored values.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/Registre.h"
#include "platform/StdCtrls.h"
#include "platform/Forms.h"
#include "platform/Unites.h"
#include "ui/BasesRecentes.h"
#include "ui/UnitesUi.h"

namespace BasesRecentes_test_detail {

void VersionTest(TypeVersion& v) {
  v.Nom = "TestsUi";
  v.Majeure = 1;
  v.Mineure = 0;
}

// Replaces the device lookup, so that "/media/usb/cle.vst" counts as removable without needing a
// drive.
bool SurCleUsb(const std::string& c) { return c.rfind("/media/", 0) == 0; }

class MenuBasesRecentes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder.
    dossier = std::filesystem::temp_directory_path() / ("h5bases" + std::to_string(::getpid()));
    std::filesystem::create_directories(dossier);
    ::setenv("VESTRAL_CONFIG_DIR", (dossier / "conf").c_str(), 1);
    InitialiserRegistre(&VersionTest);
    SurSupportAmovible = &SurCleUsb;
  }
  void TearDown() override {
    ::unsetenv("VESTRAL_CONFIG_DIR");
    std::filesystem::remove_all(dossier);
  }
  std::string Base(int i) {
    auto p = dossier / ("base" + std::to_string(i) + ".vst");
    std::ofstream(p) << "x";
    return p.string();
  }
  std::filesystem::path dossier;
};

}  // namespace BasesRecentes_test_detail

using namespace BasesRecentes_test_detail;

TEST_F(MenuBasesRecentes, DroppedEntriesAreCompactedInTheStore) {
  NombreBasesMemorisees = 12;
  std::vector<std::string> entrees;
  for (int i = 1; i <= 12; ++i) entrees.push_back(Base(i));
  entrees[2] = "/media/usb/cle.vst";             // removable: dropped
  entrees[4] = "\\\\serveur\\bases\\reseau.vst";  // network form: shown without check
  entrees[6] = "";                                // empty: skipped
  entrees[8] = (dossier / "absente.vst").string();  // missing file: dropped
  for (int i = 1; i <= 12; ++i) EcrireValeurSession("Base " + std::to_string(i), entrees[i - 1]);

  std::vector<std::unique_ptr<TMenuItem>> proprietaires;
  std::vector<TMenuItem*> elements;
  // The unique_ptr vector owns the items; the menu update receives bare pointers, valid while that
  // vector lives.
  for (int i = 0; i < 12; ++i) {
    proprietaires.push_back(std::make_unique<TMenuItem>());
    elements.push_back(proprietaires.back().get());
  }
  ActualiserMenuBasesRecentes(elements);

  // Shown: 1, 2, 4, 5, 6, 8, 10, 11, 12 -> nine items, each with a leading blank (n >= 10, p <= 9).
  EXPECT_EQ(elements[0]->Caption(), " 1:  " + entrees[0]);
  // Entry 3 was dropped, so entry 4 moves up to item 3.
  EXPECT_EQ(elements[2]->Caption(), " 3:  " + entrees[3]);
  EXPECT_EQ(elements[3]->Caption(), " 4:  " + entrees[4]);
  EXPECT_EQ(elements[8]->Caption(), " 9:  " + entrees[11]);
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(elements[i]->Visible()) << i;
  for (int i = 9; i < 12; ++i) {
    EXPECT_FALSE(elements[i]->Visible()) << i;
    EXPECT_EQ(elements[i]->Caption(), "");
  }
  EXPECT_EQ(LireBaseMemorisee(3), entrees[3]);
  EXPECT_EQ(LireBaseMemorisee(9), entrees[11]);
  // Twelve entries less three leaves nine, so slots 10 to 12 are blanked with a single space, not
  // an empty string.
  EXPECT_EQ(LireBaseMemorisee(10), " ");
  EXPECT_EQ(LireBaseMemorisee(12), " ");
}

TEST_F(MenuBasesRecentes, FewBasesHaveNoLeadingBlank) {
  NombreBasesMemorisees = 3;
  std::string a = Base(1);
  EcrireValeurSession("Base 1", a);
  EcrireValeurSession("Base 2", "");
  EcrireValeurSession("Base 3", "");
  TMenuItem i1, i2, i3;
  ActualiserMenuBasesRecentes({&i1, &i2, &i3});
  EXPECT_EQ(i1.Caption(), "1:  " + a);
  EXPECT_FALSE(i2.Visible());
  EXPECT_EQ(LireBaseMemorisee(2), "");  // nothing dropped: the store is not rewritten
}

TEST(DemarrageGraphisme, TheToolkitUnitsStartAndEndTheGraphics) {
  // The application object must exist first, because DemarrerGraphisme looks for a QGuiApplication
  // instance when the units start.
  AssurerApplicationGraphique();
  EnregistrerUnitesUi();
  InitialiserUnites();
  EXPECT_TRUE(UniteInitialisee("BasesRecentes"));
  EXPECT_TRUE(GraphismeDemarre());
  FinaliserUnites();
  EXPECT_FALSE(GraphismeDemarre());
}
