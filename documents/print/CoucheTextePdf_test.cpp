// The PDF text layer's completion on files Qt's PDF writer made: characters
// past U+FFFF found again, a glyph two of them could be left alone, and a
// file it cannot read left byte for byte as it was.
#include "documents/print/CoucheTextePdf.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>
#include <string>

#include "platform/Forms.h"

namespace CoucheTextePdf_test_detail {
std::string Lire(const QString& aChemin) {
  std::ifstream f(aChemin.toStdString(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The lines written in DejaVu Sans (fonts-dejavu-core: Old Italic, mathematical sans-serif letters).
void Ecrire(const QString& aPdf, const QStringList& aLignes) {
  QPdfWriter w(aPdf);
  QPainter p(&w);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPointSize(14);
  p.setFont(f);
  int y = 400;
  for (const QString& l : aLignes) {
    p.drawText(200, y, l);
    y += 400;
  }
  p.end();
}

std::set<char32_t> Caracteres(const QStringList& aLignes) {
  std::set<char32_t> r;
  for (const QString& l : aLignes)
    for (char32_t c : l.toUcs4()) r.insert(c);
  return r;
}

QString TextePdf(const QString& aPdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {aPdf, QStringLiteral("-")});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

bool Preparer() {
  AssurerApplicationGraphique();
  return std::system("pdftotext -v > /dev/null 2>&1") == 0 &&
         QFontDatabase::families().contains(QStringLiteral("DejaVu Sans"));
}

QString U(char32_t c) { return QString::fromUcs4(&c, 1); }
}  // namespace CoucheTextePdf_test_detail
namespace CTP = CoucheTextePdf_test_detail;

// Two words of two blocks, the second drawn twice: each character once in the
// map, the file's permissions kept, and a second pass finds nothing left to add.
TEST(CoucheTextePdf, RetrouveLesCaracteresHorsBmp) {
  ASSERT_TRUE(CTP::Preparer()) << "pdftotext (poppler-utils) and DejaVu Sans (fonts-dejavu-core) are needed";
  QTemporaryDir d;
  const QString lPdf = d.path() + "/a.pdf";
  const QString lItalique = CTP::U(0x10300) + CTP::U(0x10301) + CTP::U(0x10302);  // Old Italic
  const QString lMaths = CTP::U(0x1D5A0) + CTP::U(0x1D5A1);                       // sans-serif A, B
  const QStringList l = {QStringLiteral("Avant ") + lItalique + QStringLiteral(" apres"), lMaths + " " + lMaths};
  CTP::Ecrire(lPdf, l);
  EXPECT_FALSE(CTP::TextePdf(lPdf).contains(lItalique)) << "Qt's writer now maps them itself";
  namespace fs = std::filesystem;
  fs::permissions(lPdf.toStdString(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(CompleterCoucheTextePdf(lPdf.toStdString(), CTP::Caracteres(l)));
  EXPECT_EQ(fs::status(lPdf.toStdString()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const QString t = CTP::TextePdf(lPdf);
  EXPECT_TRUE(t.contains(QStringLiteral("Avant ") + lItalique + QStringLiteral(" apres"))) << t.toStdString();
  EXPECT_TRUE(t.contains(lMaths + " " + lMaths)) << t.toStdString();
  const std::string lApres = CTP::Lire(lPdf);
  EXPECT_FALSE(CompleterCoucheTextePdf(lPdf.toStdString(), CTP::Caracteres(l)));
  EXPECT_EQ(CTP::Lire(lPdf), lApres);
}

// U+10309 and U+10320 are drawn alike: where the letter holds both, a glyph
// that is either is left without an entry (never given the other's); alone,
// each is found.
TEST(CoucheTextePdf, GlypheAmbiguLaisseSansEntree) {
  ASSERT_TRUE(CTP::Preparer()) << "pdftotext (poppler-utils) and DejaVu Sans (fonts-dejavu-core) are needed";
  QTemporaryDir d;
  const QString lI = CTP::U(0x10309), lUn = CTP::U(0x10320), lA = CTP::U(0x10300);
  const struct {
    QString Trace, Lettre, Texte;
  } lCas[] = {
      {lI + lA + lUn, lI + lA + lUn, lA}, {lUn + lA, lI + lA + lUn, lA},  {lI + lA, lI + lA + lUn, lA},
      {lI + lA, lI + lA, lI + lA},        {lUn + lA, lUn + lA, lUn + lA},
  };
  for (const auto& c : lCas) {
    const QString lPdf = d.path() + "/a.pdf";
    CTP::Ecrire(lPdf, {c.Trace});
    ASSERT_TRUE(CompleterCoucheTextePdf(lPdf.toStdString(), CTP::Caracteres({c.Lettre}))) << c.Trace.toStdString();
    EXPECT_EQ(CTP::TextePdf(lPdf).trimmed(), c.Texte) << c.Trace.toStdString();
  }
}

// What it cannot read stays as it was: not a PDF, a PDF cut short, a map in a
// form Qt does not write, a file that is not there.
TEST(CoucheTextePdf, FichierIlisibleLaisseTelQuel) {
  ASSERT_TRUE(CTP::Preparer()) << "pdftotext (poppler-utils) and DejaVu Sans (fonts-dejavu-core) are needed";
  QTemporaryDir d;
  const QStringList l = {CTP::U(0x10300) + CTP::U(0x10301)};
  const std::set<char32_t> c = CTP::Caracteres(l);
  const QString lModele = d.path() + "/modele.pdf";
  CTP::Ecrire(lModele, l);
  const std::string lOctets = CTP::Lire(lModele);
  auto lEssayer = [&](const std::string& aNom, const std::string& aOctets) {
    const QString p = d.path() + "/" + QString::fromStdString(aNom);
    std::ofstream(p.toStdString(), std::ios::binary) << aOctets;
    EXPECT_FALSE(CompleterCoucheTextePdf(p.toStdString(), c)) << aNom;
    EXPECT_EQ(CTP::Lire(p), aOctets) << aNom;
    EXPECT_EQ(QDir(d.path()).entryList({QString::fromStdString(aNom) + ".*"}, QDir::Files), QStringList{}) << aNom;
  };
  lEssayer("texte.pdf", "Ceci n'est pas un PDF.\n");
  lEssayer("coupe.pdf", lOctets.substr(0, lOctets.size() / 2));
  lEssayer("fin-coupee.pdf", lOctets.substr(0, lOctets.size() - 40));
  {
    QPDF q;
    q.processFile(lModele.toStdString().c_str());
    for (QPDFObjectHandle f : q.getAllObjects())
      if (f.isDictionaryOfType("/Font", "/Type0"))
        f.getKey("/ToUnicode")
            .replaceStreamData("/Adobe-Identity-UCS usecmap\nbegincmap\nendcmap\n", QPDFObjectHandle::newNull(),
                               QPDFObjectHandle::newNull());
    const std::string lSortie = (d.path() + "/usecmap.pdf").toStdString();  // the writer keeps the pointer
    QPDFWriter w(q, lSortie.c_str());
    w.write();
  }
  lEssayer("usecmap.pdf", CTP::Lire(d.path() + "/usecmap.pdf"));
  EXPECT_FALSE(CompleterCoucheTextePdf((d.path() + "/absent.pdf").toStdString(), c));
  EXPECT_FALSE(QFile::exists(d.path() + "/absent.pdf"));
}
