// The measuring program vestral-lettre-pdf, run as a process: one letter of the
// corpus printed into a PDF through the letters' print path, merged with
// absences first when asked, and refused with a clear exit code on bad input.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace LettrePdf_test_detail {
namespace fs = std::filesystem;

fs::path Corpus(const char* aNom) { return fs::path(VESTRAL_LETTRES_ESSAI) / "corpus" / aNom; }

// A file that cannot be opened reads as an empty string, so a merged letter that was never written
// fails the check on its first six characters instead of stopping the test program.
std::string LireFichier(const fs::path& aChemin) {
  std::ifstream f(aChemin, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

struct TExecution {
  // Stays -1 when there is no usable exit code, that is after a timeout or a crash. No test
  // expects -1, so neither can pass for a refusal.
  int Code = -1;
  QString Erreurs;
};

// Runs the program with the given LETTRE_* variables (others removed).
TExecution Executer(const QStringList& aArguments, const std::vector<std::pair<QString, QString>>& aVariables = {}) {
  QProcess p;
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  // The caller's own LETTRE_* settings go first and the case's values are inserted afterwards. In
  // the other order the removal would wipe out what the test asked for.
  for (const char* v : {"LETTRE_DPI", "LETTRE_ABSENCES", "LETTRE_OUT"}) e.remove(QString::fromLatin1(v));
  for (const auto& [n, v] : aVariables) e.insert(n, v);
  // Inserted last, so it wins over both the inherited value and aVariables; the program then needs
  // no display.
  e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p.setProcessEnvironment(e);
  p.start(QString::fromUtf8(VESTRAL_LETTRE_PDF), aArguments);
  // Four minutes at most. On a timeout the process is killed, and the second wait lets it end
  // before the QProcess is destroyed; the result keeps code -1 and no error text.
  if (!p.waitForFinished(240000)) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  // exitCode() means something only after a normal exit, so a crash is turned into -1 rather than
  // read as a refusal code.
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

// The PDF's words, in reading order.
QStringList MotsPdf(const QString& aPdf) {
  QProcess p;
  // The "-" sends the text to standard output. Splitting on any run of white space also removes
  // line ends and page breaks, so the tests do not depend on the layout. If the tool fails, the
  // list is empty and the word checks fail.
  p.start(QStringLiteral("pdftotext"), {aPdf, QStringLiteral("-")});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput())
      .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Only tells whether the command can be run from the shell; the tests that read a PDF back are
// skipped otherwise.
bool OutilsPdf() { return std::system("pdftotext -v > /dev/null 2>&1") == 0; }
}  // namespace LettrePdf_test_detail
namespace LPdf = LettrePdf_test_detail;

TEST(ProgrammeLettrePdf, ImprimeUneLettreDuCorpus) {
  if (!LPdf::OutilsPdf()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  QTemporaryDir d;
  const QString lPdf = d.path() + "/lettre.pdf";
  const LPdf::TExecution r = LPdf::Executer(
      {QString::fromStdString(LPdf::Corpus("02-adresse-retraits.rtf").string()), lPdf}, {{"LETTRE_DPI", "300"}});
  ASSERT_EQ(r.Code, 0) << r.Erreurs.toStdString();
  const QStringList m = LPdf::MotsPdf(lPdf);
  // contains() compares whole list entries, so an accent, a hyphen or a typographic apostrophe
  // that came out wrong or split its word would fail here.
  for (const char* w : {"Affaire", "DUPRÉ", "Jean-Jaurès", "l’expression", "Lefèvre"})
    EXPECT_TRUE(m.contains(QString::fromUtf8(w))) << w << "\n" << m.join(' ').toStdString();
}

// The block's row repeated once per absence, with the values the measuring
// tools look for; the merged letter written beside the PDF.
TEST(ProgrammeLettrePdf, FusionneLesAbsencesDemandees) {
  if (!LPdf::OutilsPdf()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  QTemporaryDir d;
  const QString lPdf = d.path() + "/lettre.pdf", lRtf = d.path() + "/fusion.rtf";
  const LPdf::TExecution r =
      LPdf::Executer({QString::fromStdString(LPdf::Corpus("04-bloc-absences.rtf").string()), lPdf},
                     {{"LETTRE_ABSENCES", "3"}, {"LETTRE_OUT", lRtf}});
  ASSERT_EQ(r.Code, 0) << r.Erreurs.toStdString();
  const std::string lFusion = LPdf::LireFichier(lRtf.toStdString());
  ASSERT_EQ(lFusion.substr(0, 6), "{\\rtf1");
  // This name must be gone from the merged letter: the block has been replaced by its rows.
  EXPECT_EQ(lFusion.find("DebutAbsence"), std::string::npos);
  size_t lPosition = 0;
  // The values are listed row by row. Each must lie further on than the one before, which proves
  // the order of both the rows and the cells within a row.
  for (const char* v : {"D0001", "F0001", "M0001", "D0002", "F0002", "M0002", "D0003", "F0003", "M0003"}) {
    const size_t p = lFusion.find(v);
    ASSERT_NE(p, std::string::npos) << v;
    EXPECT_GT(p, lPosition) << v;
    // A second search starting just after the first hit proves that the value appears once only.
    EXPECT_EQ(lFusion.find(v, p + 1), std::string::npos) << v;
    lPosition = p;
  }
  // Three absences were asked for, so a fourth row would mean one repetition too many.
  EXPECT_EQ(lFusion.find("D0004"), std::string::npos);
  const QStringList m = LPdf::MotsPdf(lPdf);
  // One value from each row, each printed once. "Motif" must also be found once, so it is not
  // repeated along with the rows.
  for (const char* v : {"D0001", "F0002", "M0003", "Motif"}) EXPECT_EQ(m.count(QString::fromLatin1(v)), 1) << v;
}

TEST(ProgrammeLettrePdf, EntreesRefusees) {
  QTemporaryDir d;
  const QString lLettre = QString::fromStdString(LPdf::Corpus("16-typographie.rtf").string());
  const QString lPdf = d.path() + "/lettre.pdf";
  struct TCas {
    const char* Nom;
    QStringList Arguments;
    std::vector<std::pair<QString, QString>> Variables;
    int Code;
  };
  // Code 2 goes with a bad command line or variable, code 1 with a file that cannot be read or
  // written. "300dpi" checks that a number followed by other text is refused, not cut down to 300.
  const TCas lCas[] = {
      {"no argument", {}, {}, 2},
      {"one argument", {lLettre}, {}, 2},
      {"unknown option", {"--page", lLettre, lPdf}, {}, 2},
      {"resolution not a number", {lLettre, lPdf}, {{"LETTRE_DPI", "300dpi"}}, 2},
      {"resolution too small", {lLettre, lPdf}, {{"LETTRE_DPI", "10"}}, 2},
      {"negative absences", {lLettre, lPdf}, {{"LETTRE_ABSENCES", "-1"}}, 2},
      {"missing letter", {d.path() + "/absente.rtf", lPdf}, {}, 1},
      {"PDF in a missing folder", {lLettre, d.path() + "/manque/lettre.pdf"}, {}, 1},
      {"merged letter in a missing folder", {lLettre, lPdf}, {{"LETTRE_OUT", d.path() + "/manque/f.rtf"}}, 1},
  };
  for (const TCas& c : lCas) {
    const LPdf::TExecution r = LPdf::Executer(c.Arguments, c.Variables);
    EXPECT_EQ(r.Code, c.Code) << c.Nom << ": " << r.Erreurs.toStdString();
    // Each refusal must also say something on the error output, not just return its code.
    EXPECT_FALSE(r.Erreurs.isEmpty()) << c.Nom;
    // The cases share one folder, so a PDF left behind by one case would make the following ones
    // fail too. The merged letter that cannot be written must leave no PDF either.
    EXPECT_FALSE(QFile::exists(lPdf)) << c.Nom;
  }
}

// A UTF-8 letter prints its words, with nothing to warn of; a letter in a
// code page not known here prints and says so in a whole sentence.
TEST(ProgrammeLettrePdf, PagesDeCodeDesLettres) {
  if (!LPdf::OutilsPdf()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  QTemporaryDir d;
  const struct {
    const char* Page;
    const char* Mot;
    const char* Erreurs;
  } lCas[] = {
      {"65001", "Elève", ""},
      {"99999", "ElÃ¨ve",
       "1 code page(s) not known here: their text was read in the letter's code page "
       "(Windows-1252 when that one is not known either)\n"},
  };
  for (const auto& c : lCas) {
    // Both rounds use the same two paths, so the second one overwrites the first one's letter and
    // PDF.
    const QString lLettre = d.path() + "/lettre.rtf", lPdf = d.path() + "/lettre.pdf";
    {
      std::ofstream f(lLettre.toStdString(), std::ios::binary | std::ios::trunc);
      // The bytes C3 A8 are "è" in UTF-8, but read one by one in Windows-1252 they give "Ã" and
      // "¨". The printed word therefore shows which code page was used.
      f << "{\\rtf1\\ansi\\ansicpg" << c.Page << "{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\pard El\\'c3\\'a8ve\\par}";
    }
    const LPdf::TExecution r = LPdf::Executer({lLettre, lPdf});
    ASSERT_EQ(r.Code, 0) << r.Erreurs.toStdString();
    // The program's own lines (Qt and the sanitizers may add theirs).
    std::string lLignes;
    for (const QString& l : r.Erreurs.split(QLatin1Char('\n')))
      if (l.startsWith(QLatin1String("vestral-lettre-pdf:"))) lLignes += l.toStdString() + "\n";
    // With no warning expected, the program must not have written a single line under its own
    // name.
    EXPECT_EQ(lLignes, *c.Erreurs ? "vestral-lettre-pdf: " + lLettre.toStdString() + ": " + c.Erreurs : "");
    EXPECT_EQ(LPdf::MotsPdf(lPdf), QStringList{QString::fromUtf8(c.Mot)}) << c.Page;
  }
}

// Characters past U+FFFF of the body and of the page header (historic,
// mathematical, an emoji), in two fonts: in the PDF's text layer as printed
// (Qt's writer leaves them out).
TEST(ProgrammeLettrePdf, CaracteresHorsBmpDansLaCoucheTexte) {
  if (!LPdf::OutilsPdf()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  // Missing fonts fail this test instead of skipping it; fc-list -q returns a non-zero status when
  // nothing matches.
  ASSERT_EQ(std::system("fc-list -q 'DejaVu Sans' && fc-list -q 'DejaVu Serif'"), 0)
      << "DejaVu Sans and DejaVu Serif (fonts-dejavu-core) are needed";
  // RTF's \u takes UTF-16 units, as signed numbers.
  auto lRtf = [](const char32_t* aTexte) {
    std::string r;
    for (QChar c : QString::fromUcs4(aTexte)) {
      if (c.unicode() < 0x80) {
        // ASCII is copied as it stands, so the texts given here must not contain braces or
        // backslashes, which RTF would read as markup.
        r += static_cast<char>(c.unicode());
        continue;
      }
      r += "\\u" + std::to_string(static_cast<int16_t>(c.unicode())) + "?";
    }
    return r;
  };
  QTemporaryDir d;
  const QString lLettre = d.path() + "/lettre.rtf", lPdf = d.path() + "/lettre.pdf";
  {
    std::ofstream f(lLettre.toStdString(), std::ios::binary | std::ios::trunc);
    f << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}{\\f1 DejaVu Serif;}}{\\header\\pard\\f1 "
      << lRtf(U"Objet \U0001D434\U0001D435") << "\\par}\\pard\\f0 "
      << lRtf(U"Mot \U00010300\U00010301\U00010302 et \U0001D5A0\U0001D5A1 suite \U0001F600") << "\\par}";
  }
  const LPdf::TExecution r = LPdf::Executer({lLettre, lPdf});
  ASSERT_EQ(r.Code, 0) << r.Erreurs.toStdString();
  // The header's words come first because it is printed above the body. Comparing the whole list
  // also catches a character that is lost, doubled or separated from its neighbours.
  const QStringList lAttendus = {"Objet", QString::fromUcs4(U"\U0001D434\U0001D435"),
                                 "Mot",   QString::fromUcs4(U"\U00010300\U00010301\U00010302"),
                                 "et",    QString::fromUcs4(U"\U0001D5A0\U0001D5A1"),
                                 "suite", QString::fromUcs4(U"\U0001F600")};
  EXPECT_EQ(LPdf::MotsPdf(lPdf), lAttendus);
}
