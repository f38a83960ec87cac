/*
 * Checks the version names, the debug report and the start of the viewer. The report tests run a
 * separate program through the shell, with the data folder given in its environment, and read the
 * file it leaves. The viewer test puts a script named xdg-open alone in PATH and reads the
 * arguments that the script records.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "ui/AideHtml.h"

namespace {
// A missing file gives an empty text, the same as an empty one.
std::string Lire(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The viewer runs on its own: its trace is awaited (5 s at most).
std::string Attendre(const std::string& f) {
  for (int i = 0; i < 100; ++i) {
    std::string t = Lire(f);
    // The file exists before the script has written to it; the final newline shows that a line is
    // complete.
    if (!t.empty() && t.back() == '\n') return t;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return Lire(f);
}

// The line goes through the shell, so callers quote their paths; 0 means that the program ran and
// succeeded.
int Lancer(const std::string& ligne) { return std::system(ligne.c_str()); }
}  // namespace

// Each threshold is tried at its exact value and just beside it, where a wrong comparison or row
// order would show.
TEST(AideHtml, FriendlyVersionThresholds) {
  struct Cas {
    int v[4];
    const char* attendu;
  };
  for (const Cas& c : std::initializer_list<Cas>{{{4, 74, 9273, 0}, "1.33"},
                                                   {{4, 74, 9274, 0}, "> 1.33"},
                                                   {{4, 74, 9272, 9}, "1.32"},
                                                   {{4, 73, 8474, 0}, "1.21a"},
                                                   {{4, 72, 7290, 0}, "1.0"},
                                                   {{4, 72, 7289, 0}, "< 1.0"}})
    EXPECT_EQ(VersionAideConviviale(c.v[0], c.v[1], c.v[2], c.v[3]), c.attendu);
  for (const Cas& c : std::initializer_list<Cas>{{{6, 0, 2600, 0}, "Internet Explorer 6 (Windows XP)"},
                                                   {{6, 0, 2600, 1}, "> Internet Explorer 6"},
                                                   {{5, 0, 2919, 6400}, "Internet Explorer 5.01"},
                                                   {{5, 0, 2723, 2900}, "Internet Explorer 5.0 updated"},
                                                   {{4, 40, 308, 0}, "Internet Explorer 1.0 (Plus!)"},
                                                   {{4, 40, 307, 0}, "< Internet Explorer 1.0 (Plus!)"}})
    EXPECT_EQ(NavigateurConvivial(c.v[0], c.v[1], c.v[2], c.v[3]), c.attendu);
  // Two final separators, to show that the whole run goes and the inner one stays.
  std::string t = "C:\\dossier\\\\";
  SupprimerFinale(t, '\\');
  EXPECT_EQ(t, "C:\\dossier");
}

// The program runs with "-DEBUG" and a secret among its arguments.
TEST(AideHtml, DebugRunWritesTheReportWithoutArgumentValues) {
  QTemporaryDir donnees, temp;
  const std::string d = donnees.path().toStdString();
  // The variable is set for this one command only. Three arguments follow the program, which is
  // the count expected in the report below.
  ASSERT_EQ(Lancer("VESTRAL_DATA_DIR='" + d + "' '" VESTRAL_RAPPORT_AIDE_BIN "' -DEBUG motdepasse-secret 192.168.1.10"), 0);
  const std::string rapport = Lire(d + "/HHDebug.txt");
  ASSERT_FALSE(rapport.empty());
  struct stat st {};
  ASSERT_EQ(::stat((d + "/HHDebug.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(rapport.find("motdepasse-secret"), std::string::npos);
  EXPECT_EQ(rapport.find("192.168.1.10"), std::string::npos);
  // The line break put before each label proves that the label starts its line, with neither the
  // mark "!" nor a time in front.
  for (const char* ligne : {"Date:                 \t", "Operating System:      \t",
                            "SysLocale.DefaultLCID: \t0x040C\r\n", "SysLocale.PriLangID:   \t0x000C\r\n",
                            "SysLocale.SubLangID:   \t0x0001\r\n", "DecimalSeparator:      \t,\r\n",
                            "EXE Path =          \t", "Cmdline Param(s) =  \t3\r\n", "_RunDir =           \t",
                            "_ModuleName =       \tvestral-rapport-aide\r\n", "_hhInstalled =      \tNO\r\n",
                            "_hhVerStr =         \t\r\n", "_hhFriendlyVerStr = \t\r\n", "_ieInstalled =      \tNO\r\n",
                            "_ieFriendlyVerStr = \t\r\n"})
    EXPECT_NE(rapport.find(std::string("\r\n") + ligne), std::string::npos) << ligne;
  // The first line has no line break before it, so it is checked apart: rfind from position 0
  // matches only at the very start.
  EXPECT_EQ(rapport.rfind("Filename:             \t" + d + "/HHDebug.txt\r\n", 0), 0u);
  EXPECT_NE(rapport.find("\r\n" + std::string(80, '-') + "\r\n"), std::string::npos);
  // 82 is the 80 signs plus CR and LF, so nothing may follow the closing rule.
  EXPECT_EQ(rapport.substr(rapport.size() - 82), std::string(80, '=') + "\r\n");

  // Without the switch the old report is removed and none is written.
  ASSERT_EQ(Lancer("VESTRAL_DATA_DIR='" + d + "' '" VESTRAL_RAPPORT_AIDE_BIN "' /nodebug"), 0);
  EXPECT_NE(::stat((d + "/HHDebug.txt").c_str(), &st), 0);

  // A folder that cannot be written to sends the report to a private temporary folder.
  const std::string ferme = d + "/absent";
  const std::string t = temp.path().toStdString();
  ASSERT_EQ(Lancer("TMPDIR='" + t + "' VESTRAL_DATA_DIR='" + ferme + "' '" VESTRAL_RAPPORT_AIDE_BIN "' /Debug"), 0);
  const std::string prive = t + "/vestral-" + std::to_string(::getuid());
  ASSERT_EQ(::stat(prive.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_NE(Lire(prive + "/HHDebug.txt").find("Cmdline Param(s) =  \t1\r\n"), std::string::npos);
}

TEST(AideHtml, HelpPageGoesToTheViewerAsOneArgument) {
  QTemporaryDir dossier;
  const std::string d = dossier.path().toStdString();
  const std::string trace = d + "/appel.txt";
  {
    std::ofstream s(d + "/xdg-open");
    // Each argument is written in brackets on its own line, so a page split at its blanks would
    // show as several lines.
    s << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" << trace << "'\n";
  }
  ::chmod((d + "/xdg-open").c_str(), 0700);
  const char* ancien = std::getenv("PATH");
  // Copied, because setenv may invalidate the pointer that getenv returned.
  const std::string sauve = ancien ? ancien : "";
  ::setenv("PATH", d.c_str(), 1);
  // Forgets a viewer that was loaded earlier; otherwise the changed PATH would not be read.
  LibererAideHtml();
  // The quote, blanks and semicolon would be acted on by a shell; they must arrive unchanged.
  EXPECT_TRUE(AfficherPageAide("/aide/page d'accueil.html; rm -rf x"));
  EXPECT_EQ(Attendre(trace), "[/aide/page d'accueil.html; rm -rf x]\n");
  ::unlink(trace.c_str());
  // The first trace is deleted beforehand, so that the last wait cannot take it for the second
  // one.
  EXPECT_TRUE(AfficherPageAide("-option.html"));
  ::setenv("PATH", sauve.c_str(), 1);
  // Drops the script's path, since its folder disappears at the end of the test.
  LibererAideHtml();
  EXPECT_EQ(Attendre(trace), "[./-option.html]\n");
}
