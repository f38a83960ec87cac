// The establishment heading printed in a 300 dpi PDF, probed at its pixels;
// letters printed as word processors lay them out (header, footer and body
// apart, page breaks, pictures bounded by the page), read back from the PDF.
#include "documents/courriers/EnTeteEtablissement.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/ParametresGeneraux.h"
#include "documents/courriers/Courrier.h"
#include "documents/courriers/TexteRiche.h"
#include "platform/Forms.h"
#include "platform/ShortString.h"
#include "tables/ParametresBase.h"

namespace EnTeteEtablissement_test_detail {
struct TImageGrise {
  int Largeur = 0, Hauteur = 0;
  std::string Pixels;
  int Valeur(int x, int y) const { return static_cast<uint8_t>(Pixels[static_cast<size_t>(y * Largeur + x)]); }
  // Darkest value around a point (a one-pixel line may land on a neighbour).
  int PlusSombre(int x, int y) const {
    int v = 255;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) v = std::min(v, Valeur(x + dx, y + dy));
    return v;
  }
};

bool LirePGM(const std::string& aChemin, TImageGrise& aImage) {
  std::ifstream f(aChemin, std::ios::binary);
  std::string lMagique;
  int lMax = 0;
  f >> lMagique >> aImage.Largeur >> aImage.Hauteur >> lMax;
  f.get();
  if (lMagique != "P5" || lMax != 255) return false;
  aImage.Pixels.resize(static_cast<size_t>(aImage.Largeur) * static_cast<size_t>(aImage.Hauteur));
  f.read(aImage.Pixels.data(), static_cast<std::streamsize>(aImage.Pixels.size()));
  return static_cast<bool>(f);
}

// Letters kept in the tree, some written by a word processor.
std::string Lettre(const char* aNom) {
  const std::filesystem::path p = std::filesystem::path(VESTRAL_LETTRES_ESSAI) / aNom;
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A word of a printed page and its box, in points from the page's top.
struct TMot {
  int Page;
  QString Texte;
  double Haut, Bas;
};

// The letter printed to an A4 PDF, its words as the PDF reader finds them.
std::vector<TMot> MotsImprimes(const std::string& aRtf, int* aPages = nullptr) {
  AssurerApplicationGraphique();
  QTemporaryDir d;
  const QString lPdf = d.path() + "/lettre.pdf";
  {
    TZelCourrier c(nullptr, true);
    if (!c.Texte()->ChargerRTF(aRtf)) return {};
    QPdfWriter w(lPdf);
    w.setResolution(300);
    w.setPageSize(QPageSize(QPageSize::A4));
    if (!ImprimerCourrier(c, w)) return {};
  }
  QProcess p;
  p.start("pdftotext", {"-bbox", lPdf, "-"});
  p.waitForFinished(60000);
  const QString x = QString::fromUtf8(p.readAllStandardOutput());
  std::vector<TMot> r;
  int lPage = 0;
  static const QRegularExpression e(
      "<page |<word xMin=\"[-0-9.]+\" yMin=\"([-0-9.]+)\" xMax=\"[-0-9.]+\" yMax=\"([-0-9.]+)\">([^<]*)</word>");
  for (auto it = e.globalMatch(x); it.hasNext();) {
    const auto m = it.next();
    if (m.captured(0).startsWith("<page"))
      ++lPage;
    else
      r.push_back({lPage, m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
  }
  if (aPages) *aPages = lPage;
  return r;
}

const TMot* Mot(const std::vector<TMot>& aMots, const QString& aTexte) {
  for (const TMot& m : aMots)
    if (m.Texte == aTexte) return &m;
  return nullptr;
}

bool OutilsPdf() { return std::system("pdftotext -v > /dev/null 2>&1") == 0; }
}  // namespace EnTeteEtablissement_test_detail

TEST(EnTeteEtablissement, DefautsEtHookDesParametresGeneraux) {
  ParametresBase[0].InfosLogo.fill(0);
  ASSERT_TRUE(ProceduresParametresGeneraux.ValeursDefautInfosLogo);
  ProceduresParametresGeneraux.ValeursDefautInfosLogo();
  const auto& b = ParametresBase[0].InfosLogo;
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[204], 133);
  EXPECT_EQ(b[208], 84);
  EXPECT_EQ(b[578], 7);
  EXPECT_EQ(b[582], 6);
  EXPECT_EQ(b[588], 2);
  EXPECT_EQ(b[594], 1);
  EXPECT_EQ(b[620], 0);
  EXPECT_EQ(b[216 + 51 * 3], 0);  // line 4 empty
  EXPECT_GT(b[216], 0);
}

TEST(EnTeteEtablissement, CadreAuxPixelsDuPDF) {
  using namespace EnTeteEtablissement_test_detail;
  if (std::system("pdftoppm -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm missing";
  AssurerApplicationGraphique();  // fonts (offscreen platform)
  InitialiserInfosLogo(false);
  // A first line far wider than the box: cut to fit.
  ShortString<50>(std::string(50, 'W')).Ecrire(ParametresBase[0].InfosLogo.data() + 216);
  const std::filesystem::path d =
      std::filesystem::temp_directory_path() / ("vestral-entete-" + std::to_string(getpid()));
  std::filesystem::create_directories(d);
  const std::string lPdf = (d / "lettre.pdf").string();
  {
    TZelCourrier c(nullptr, true);
    c.Entete().Octets[TEnteteCourrier::OffsetEnTete] = 1;
    ASSERT_TRUE(c.Texte()->ChargerRTF("{\\rtf1\\margt5000 Madame, Monsieur,}"));
    QPdfWriter w(QString::fromStdString(lPdf));
    w.setResolution(300);
    w.setPageSize(QPageSize(QPageSize::A4));
    ASSERT_TRUE(ImprimerCourrier(c, w));
  }
  ASSERT_EQ(std::system(("pdftoppm -r 300 -gray -f 1 -l 1 '" + lPdf + "' '" + (d / "p").string() + "'").c_str()), 0);
  TImageGrise g;
  std::string lPgm;
  for (const auto& e : std::filesystem::directory_iterator(d))
    if (e.path().extension() == ".pgm") lPgm = e.path().string();
  ASSERT_TRUE(LirePGM(lPgm, g));
  // Box 67 x 22 mm at (18, 19) mm: left 213, top 224, right 1004, bottom 484.
  EXPECT_LT(g.PlusSombre(600, 224), 128);
  EXPECT_LT(g.PlusSombre(600, 484), 128);
  EXPECT_LT(g.PlusSombre(213, 350), 128);
  EXPECT_LT(g.PlusSombre(1004, 350), 128);
  EXPECT_EQ(g.Valeur(150, 150), 255);
  // The logo's place (213..630, 224..484): the base has no logo, so the
  // program's own picture, its navy shield at (400, 300), and white beside it.
  EXPECT_LT(g.Valeur(400, 300), 128);
  EXPECT_EQ(g.Valeur(225, 300), 255);
  // Nothing of the cut line crosses the box's right side.
  for (int y = 230; y < 480; y += 3)
    for (int x = 1010; x < 1100; x += 3) ASSERT_EQ(g.Valeur(x, y), 255) << x << "," << y;
  // Some text inside the box, right of the logo (x from 213 + 417 = 630).
  int lSombres = 0;
  for (int y = 230; y < 480; ++y)
    for (int x = 640; x < 1000; ++x) lSombres += g.Valeur(x, y) < 128;
  EXPECT_GT(lSombres, 100);
  std::filesystem::remove_all(d);
}

// The body starts below the page header and ends above the footer when they
// reach into the margins: the word processor's letter (\margt850\headery850),
// a three-line letterhead at \margt1417\headery708, and a body long enough to
// reach the footer.
TEST(ImpressionCourrier, CorpsEntreEnTeteEtPied) {
  using namespace EnTeteEtablissement_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  {
    const auto m = MotsImprimes(Lettre("entete-pied.rtf"));
    const TMot *lEnTete = Mot(m, "TROIS"), *lCorps = Mot(m, "CORPS");
    ASSERT_TRUE(lEnTete && lCorps);
    EXPECT_LE(lEnTete->Bas, lCorps->Haut);
    EXPECT_EQ(lCorps->Page, 1);
  }
  {
    const auto m = MotsImprimes(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\margt1417\\headery708\\f0\\fs24"
        "{\\header\\pard\\fs24 ENTETE UN\\par ENTETE DEUX\\par ENTETE TROIS\\par}\\pard CORPS\\par}");
    const TMot *lEnTete = Mot(m, "TROIS"), *lCorps = Mot(m, "CORPS");
    ASSERT_TRUE(lEnTete && lCorps);
    EXPECT_LE(lEnTete->Bas, lCorps->Haut);
  }
  {
    std::string r =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\margb850\\footery850\\f0\\fs24"
        "{\\footer\\pard\\fs24 PIED UN\\par PIED DEUX\\par}\\pard ";
    for (int i = 0; i < 80; ++i) r += "LIGNE" + std::to_string(i) + "\\par ";
    const auto m = MotsImprimes(r + "}");
    const TMot* lPied = Mot(m, "PIED");
    ASSERT_TRUE(lPied);
    int lLignes = 0;
    for (const TMot& x : m)
      if (x.Page == 1 && x.Texte.startsWith("LIGNE")) {
        ++lLignes;
        EXPECT_LE(x.Bas, lPied->Haut) << x.Texte.toStdString();
      }
    EXPECT_GT(lLignes, 40);
    EXPECT_NE(Mot(m, "LIGNE79"), nullptr);
  }
}

// \pagebb, \page and \sect (page break by default, \sbkpage) start a page;
// \sbknone runs on; a break with nothing after it adds no page.
TEST(ImpressionCourrier, SautsDePage) {
  using namespace EnTeteEtablissement_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  {
    // The word processor's letter: a paragraph with a break before it, then a new section.
    const std::string lRtf = Lettre("sauts-de-page.rtf");
    const auto m = MotsImprimes(lRtf);
    ASSERT_TRUE(Mot(m, "Madame,") && Mot(m, "COUPON") && Mot(m, "SECTION"));
    EXPECT_EQ(Mot(m, "Madame,")->Page, 1);
    EXPECT_EQ(Mot(m, "COUPON")->Page, 2);
    EXPECT_EQ(Mot(m, "SECTION")->Page, 3);
    // The breaks cost the letter nothing: saved as loaded.
    TTexteRiche t;
    ASSERT_TRUE(t.ChargerRTF(lRtf));
    EXPECT_EQ(t.EnregistrerRTF(), lRtf);
  }
  const struct {
    const char* Corps;
    int PageApres, Pages;
  } lCas[] = {
      {"AVANT\\page APRES\\par", 2, 2},
      {"AVANT\\par\\page APRES\\par", 2, 2},
      {"AVANT\\par\\sect APRES\\par", 2, 2},
      {"AVANT\\par\\sect\\sectd\\sbkpage APRES\\par", 2, 2},
      {"AVANT\\par\\sect\\sectd\\sbknone APRES\\par", 1, 1},
      {"AVANT\\par APRES\\par\\page", 1, 1},
      {"AVANT\\par\\pard\\pagebb APRES\\par", 2, 2},
  };
  for (const auto& c : lCas) {
    int lPages = 0;
    const auto m =
        MotsImprimes(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ") + c.Corps + "}", &lPages);
    ASSERT_TRUE(Mot(m, "AVANT") && Mot(m, "APRES")) << c.Corps;
    EXPECT_EQ(Mot(m, "AVANT")->Page, 1) << c.Corps;
    EXPECT_EQ(Mot(m, "APRES")->Page, c.PageApres) << c.Corps;
    EXPECT_EQ(lPages, c.Pages) << c.Corps;
  }
}

// Pictures are bounded by the printable page whatever size the letter gives
// them; one that is not drawn holds no pixels, and one too large to decode
// keeps its own size, as a frame.
TEST(ImpressionCourrier, ImagesBorneesParLaPage) {
  using namespace EnTeteEtablissement_test_detail;
  AssurerApplicationGraphique();
  // A4 with 2 cm margins: 16.7 x 25.6 cm, at 96 dpi.
  const double lLargeur = (11906 - 2 * 1134) / 15.0, lHauteur = (16838 - 2 * 1134) / 15.0;
  auto lImages = [](TTexteRiche& t) {
    std::vector<QTextImageFormat> r;
    for (QTextBlock b = t.Document().begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat()) r.push_back(it.fragment().charFormat().toImageFormat());
    return r;
  };
  {
    TZelCourrier c(nullptr, true);
    ASSERT_TRUE(c.Texte()->ChargerRTF(Lettre("cadres.rtf")));
    const auto i = lImages(*c.Texte());
    ASSERT_EQ(i.size(), 4u);
    for (const QTextImageFormat& f : i) {
      EXPECT_LE(f.width(), lLargeur + 0.5);
      EXPECT_LE(f.height(), lHauteur + 0.5);
      EXPECT_GT(f.width(), lLargeur - 1);
      // No bitmap of that size behind the frame.
      EXPECT_FALSE(c.Texte()->Document().resource(QTextDocument::ImageResource, QUrl(f.name())).isValid());
    }
    QTemporaryDir d;
    QPdfWriter w(d.path() + "/c.pdf");
    w.setResolution(300);
    w.setPageSize(QPageSize(QPageSize::A4));
    ASSERT_TRUE(ImprimerCourrier(c, w));
    EXPECT_LE(c.Texte()->Document().pageCount(), 8);  // a page, and the page its line starts before it
  }
  {
    TTexteRiche t;
    ASSERT_TRUE(t.ChargerRTF(Lettre("image-8000.rtf")));
    const auto i = lImages(t);
    ASSERT_EQ(i.size(), 1u);
    // Square as the picture, as wide as the page: not a dot.
    EXPECT_NEAR(i[0].width(), lLargeur, 1);
    EXPECT_NEAR(i[0].height(), lLargeur, 1);
  }
}
