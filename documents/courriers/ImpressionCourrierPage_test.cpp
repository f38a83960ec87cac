// Letters printed to a PDF at two printer resolutions and read back with the
// PDF reader: which header and footer each page carries, where the body and
// table cells start, which borders and shading tables draw, and that every
// word is drawn once.
#include <gtest/gtest.h>

#include <QColor>
#include <QString>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "documents/testsupport/ImpressionLettreEssai.h"

namespace ImpressionCourrierPage_test_detail {
using namespace ImpressionLettreEssai;
constexpr int Resolutions[] = {300, 600};

std::vector<TMot> Mots(const std::string& aRtf, int aDpi, int* aPages = nullptr) {
  TImpression i = Imprimer(aRtf, aDpi);
  if (aPages) *aPages = i.Pages;
  return std::move(i.Mots);
}

const TMot* Mot(const std::vector<TMot>& aMots, const QString& aTexte) {
  for (const TMot& m : aMots)
    if (m.Texte == aTexte) return &m;
  return nullptr;
}

// Darkest grey along a short segment across a line (a thin line may fall
// between two pixels).
int PlusSombre(const TPixels& aPixels, double aXmm, double aYmm, bool aVertical) {
  return aVertical ? aPixels.PlusSombre(aXmm, aYmm - 0.6, aXmm, aYmm + 0.6)
                   : aPixels.PlusSombre(aXmm - 0.6, aYmm, aXmm + 0.6, aYmm);
}

const std::string Debut = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\f0\\fs24 ";

// aNombre rows of three cells "L1 B C", "L2 B C"...; each side of each cell
// bordered with a line whose words after \brdrs are aBordure (null: no
// border), each cell padded by aMarge twips.
std::string Lignes(int aNombre, const char* aBordure = nullptr, int aMarge = 0) {
  std::string r;
  for (int i = 1; i <= aNombre; ++i) {
    r += "\\trowd";
    for (const int x : {2551, 5102, 9638}) {
      if (aBordure)
        for (const char* s : {"t", "l", "b", "r"}) r += std::string("\\clbrdr") + s + "\\brdrs" + aBordure;
      for (const char* s : {"l", "t", "b", "r"})
        r += std::string("\\clpadf") + s + "3\\clpad" + s + std::to_string(aMarge);
      r += "\\cellx" + std::to_string(x);
    }
    r += "\\pard\\intbl L" + std::to_string(i) + "\\cell B\\cell C\\cell\\row ";
  }
  return r;
}

// Points from word aA's top to word aB's top on the printed letter (NaN
// when one is missing).
double Ecart(const std::string& aRtf, int aDpi, const char* aA, const char* aB) {
  const auto m = Mots(aRtf, aDpi);
  const TMot *a = Mot(m, aA), *b = Mot(m, aB);
  return a && b ? (b->Haut - a->Haut) / MmParPoint : std::nan("");
}
}  // namespace ImpressionCourrierPage_test_detail

// Each page prints the header and footer its section gives it: the first
// page's with \titlepg, left and right pages' where the letter has them
// (\facingp; without it every page is a right page), a
// section's own from its first page on, the previous section's otherwise.
TEST(ImpressionCourrierPage, EnTetesEtPiedsDeChaquePage) {
  using namespace ImpressionCourrierPage_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler missing";
  const struct {
    const char* Rtf;
    const char* Pages;
  } lCas[] = {
      {"\\titlepg{\\headerf\\pard PREMIERE\\par}{\\header\\pard SUIVANTES\\par}Un\\par\\page Deux\\par\\page "
       "Trois\\par",
       "1:PREMIERE Un 2:SUIVANTES Deux 3:SUIVANTES Trois"},
      {"\\titlepg{\\footerf\\pard PIEDPREMIER\\par}{\\footer\\pard PIEDSUIVANT\\par}"
       "{\\headerf\\pard PREMIERE\\par}{\\header\\pard SUIVANTES\\par}Un\\par\\page Deux\\par",
       "1:PREMIERE Un PIEDPREMIER 2:SUIVANTES Deux PIEDSUIVANT"},
      // Without \titlepg the first page's header is not used.
      {"{\\headerf\\pard PREMIERE\\par}{\\header\\pard SUIVANTES\\par}Un\\par\\page Deux\\par",
       "1:SUIVANTES Un 2:SUIVANTES Deux"},
      // \titlepg without a first page header: page one has none.
      {"\\titlepg{\\header\\pard SUIVANTES\\par}Un\\par\\page Deux\\par", "1:Un 2:SUIVANTES Deux"},
      {"{\\header\\pard HA\\par}A\\par\\sect\\sectd{\\header\\pard HB\\par}B\\par\\sect\\sectd C\\par",
       "1:HA A 2:HB B 3:HB C"},
      {"{\\header\\pard HA\\par}{\\footer\\pard PA\\par}A\\par\\sect\\sectd{\\footer\\pard PB\\par}B\\par",
       "1:HA A PA 2:HA B PB"},
      // \sectd ends the first section's \titlepg; a later section has its own.
      {"\\titlepg{\\headerf\\pard F\\par}{\\header\\pard H\\par}A\\par\\sect\\sectd B\\par\\sect\\sectd\\titlepg"
       "{\\headerf\\pard FC\\par}C\\par\\page C2\\par",
       "1:F A 2:H B 3:FC C 4:H C2"},
      {"\\facingp{\\headerl\\pard GAUCHE\\par}{\\headerr\\pard DROITE\\par}Un\\par\\page Deux\\par\\page Trois\\par",
       "1:DROITE Un 2:GAUCHE Deux 3:DROITE Trois"},
      {"\\facingp{\\header\\pard TOUTES\\par}{\\headerl\\pard GAUCHE\\par}Un\\par\\page Deux\\par\\page Trois\\par",
       "1:TOUTES Un 2:GAUCHE Deux 3:TOUTES Trois"},
      // Without \\facingp every page is a right page: its header and footer on each.
      {"{\\headerr\\pard DROITE\\par}{\\footerr\\pard PIEDD\\par}Un\\par\\page Deux\\par\\page Trois\\par",
       "1:DROITE Un PIEDD 2:DROITE Deux PIEDD 3:DROITE Trois PIEDD"},
      {"{\\headerl\\pard GAUCHE\\par}{\\headerr\\pard DROITE\\par}Un\\par\\page Deux\\par",
       "1:DROITE Un 2:DROITE Deux"},
  };
  for (const int lDpi : Resolutions)
    for (const auto& c : lCas) {
      const auto m = Mots(Debut + c.Rtf + "}", lDpi);
      EXPECT_EQ(Pages(m), c.Pages) << lDpi << " dpi: " << c.Rtf;
    }
}

// The body starts where the word processor puts it: at the left margin and
// the section's top margin (no inset), below a header that reaches past it.
TEST(ImpressionCourrierPage, CorpsALaPlaceDuTraitementDeTexte) {
  using namespace ImpressionCourrierPage_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler missing";
  const struct {
    const char* Rtf;
    const char* Mot;
    double Gauche, Haut;  // twips from the page's edges
  } lCas[] = {
      {"\\margl1134\\margt1134 CORPS\\par", "CORPS", 1134, 1134},
      {"\\margl2835\\margr1134\\margt1701\\pard\\qr DROITE\\par", nullptr, 0, 1701},
      // As LibreOffice writes a page with a header: the page's margin at
      // \margt and \headery, the body where the section's margin says.
      {"\\margl1134\\margr1134\\margt850\\margb850\\sectd\\marglsxn1134\\margrsxn1134\\margtsxn2190"
       "\\headery850\\margbsxn1685\\footery850{\\header\\pard ENTETE\\par}\\pard CORPS\\par",
       "CORPS", 1134, 2190},
      {"\\margl1134\\margr1134\\margt850\\margb850\\sectd\\marglsxn1134\\margrsxn1134\\margtsxn2190"
       "\\headery850\\margbsxn1685\\footery850{\\header\\pard ENTETE\\par}\\pard CORPS\\par",
       "ENTETE", 1134, 850},
      {"\\margl1134\\margt1134\\sectd\\marglsxn1701\\margtsxn2835 CORPS\\par", "CORPS", 1701, 2835},
  };
  for (const int lDpi : Resolutions)
    for (const auto& c : lCas) {
      const auto m = Mots(Debut + c.Rtf + "}", lDpi);
      const TMot* x = c.Mot ? Mot(m, c.Mot) : Mot(m, "DROITE");
      ASSERT_TRUE(x) << c.Rtf;
      if (c.Mot) {
        EXPECT_NEAR(x->Gauche, c.Gauche * MmParTwip, 0.2) << lDpi << " dpi: " << c.Rtf;
      } else {
        EXPECT_NEAR(x->Droite, 210 - 1134 * MmParTwip, 0.3) << lDpi << " dpi: " << c.Rtf;
      }
      EXPECT_NEAR(x->Haut, c.Haut * MmParTwip, 0.3) << lDpi << " dpi: " << c.Rtf;
    }
}

// A later section's own left and right margins: its paragraphs, right
// stops, tables and header between them; a section without its own goes
// back to the letter's.
TEST(ImpressionCourrierPage, MargesDesSectionsSuivantes) {
  using namespace ImpressionCourrierPage_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler missing";
  const std::string lRtf =
      Debut +
      "\\margl1134\\margr1134\\sectd\\marglsxn1134\\margrsxn1134\\pard UN\\par\\pard\\qr FINUN\\par"
      "\\sect\\sectd\\marglsxn1701\\margrsxn2268{\\header\\pard\\qr HDEUX\\par}\\pard DEUX\\par\\pard\\qr FINDEUX\\par"
      "\\pard\\li567\\tqr\\tx7937 A\\tab STOP\\par"
      "\\trowd\\trleft567\\cellx2835\\cellx5103\\pard\\intbl CA\\cell CB\\cell\\row\\pard"
      "\\sect\\sectd\\pard TROIS\\par}";
  const struct {
    const char* Mot;
    int Page;
    double Gauche, Droite;  // twips from the page's left edge (0: not checked)
  } lCas[] = {
      {"UN", 1, 1134, 0},
      {"FINUN", 1, 0, 11906 - 1134},
      {"DEUX", 2, 1701, 0},
      {"FINDEUX", 2, 0, 11906 - 2268},
      {"STOP", 2, 0, 11906 - 2268},
      {"CA", 2, 1701 + 567, 0},
      {"CB", 2, 1701 + 2835, 0},
      {"TROIS", 3, 1134, 0},
      // And so is its header.
      {"HDEUX", 2, 0, 11906 - 2268},
  };
  for (const int lDpi : Resolutions) {
    const auto m = Mots(lRtf, lDpi);
    for (const auto& c : lCas) {
      const TMot* x = Mot(m, c.Mot);
      ASSERT_TRUE(x) << c.Mot << " at " << lDpi;
      EXPECT_EQ(x->Page, c.Page) << c.Mot;
      if (c.Gauche > 0) EXPECT_NEAR(x->Gauche, c.Gauche * MmParTwip, 0.6) << c.Mot << " at " << lDpi << " dpi";
      if (c.Droite > 0) EXPECT_NEAR(x->Droite, c.Droite * MmParTwip, 0.6) << c.Mot << " at " << lDpi << " dpi";
    }
  }
}

// Each section's header and footer stand where its own \headery and
// \footery put them; the body below the margin they leave free.
TEST(ImpressionCourrierPage, EnTeteEtPiedALaPlaceDeLeurSection) {
  using namespace ImpressionCourrierPage_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler missing";
  const std::string lEnTetes =
      "\\margt1984\\margb1984\\sectd\\headery567\\footery567\\titlepg{\\headerf\\pard F1\\par F2\\par F3\\par}"
      "{\\header\\pard HA\\par}{\\footer\\pard PA\\par}\\pard CA\\par\\page "
      "CA2\\par\\sect\\sectd\\headery1417\\footery1417{\\header\\pard HB\\par}{\\footer\\pard PB\\par}"
      "\\pard CB\\par";
  const struct {
    const char* Mot;
    bool Haut;     // its top, else its bottom
    double Twips;  // from the page's top edge
  } lCas[] = {
      {"HA", true, 567},
      {"HB", true, 1417},
      {"PA", false, 16838 - 567},
      {"PB", false, 16838 - 1417},
      {"F1", true, 567},
      // Every page's header ends above the top margin: the body starts there
      // (the first page's header is not the next section's, which has no \titlepg).
      {"CA", true, 1984},
      {"CA2", true, 1984},
      {"CB", true, 1984},
  };
  for (const int lDpi : Resolutions) {
    const auto m = Mots(Debut + lEnTetes + "}", lDpi);
    for (const auto& c : lCas) {
      const TMot* x = Mot(m, c.Mot);
      ASSERT_TRUE(x) << c.Mot;
      EXPECT_NEAR(c.Haut ? x->Haut : x->Bas, c.Twips * MmParTwip, 0.4) << lDpi << " dpi: " << c.Mot;
    }
  }
}

// The body ends at the section's bottom margin: a long letter fills page one
// down to it, not further.
TEST(ImpressionCourrierPage, CorpsJusquALaMargeBasDeSection) {
  using namespace ImpressionCourrierPage_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler missing";
  std::string r = Debut + "\\margt850\\margb850\\sectd\\margtsxn1134\\margbsxn2835 ";
  for (int i = 0; i < 80; ++i) r += "LIGNE" + std::to_string(i) + "\\par ";
  for (const int lDpi : Resolutions) {
    const auto m = Mots(r + "}", lDpi);
    double lBas = 0;
    for (const TMot& x : m)
      if (x.Page == 1) lBas = std::max(lBas, x.Bas);
    EXPECT_LE(lBas, 297 - 2835 * MmParTwip) << lDpi;
    EXPECT_GT(lBas, 297 - 2835 * MmParTwip - 10) << lDpi;
  }
}

// The body is as wide as the letter's paper less its margins, whatever the
// device rounds its page to: a date set against the right margin by a right
// tab ends there and stays on its line, in the body and in the header, and a
// right-aligned line ends at the margin at every resolution.
TEST(ImpressionCourrierPage, LargeurDuPapierDeLaLettre) {
  using namespace ImpressionCourrierPage_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler missing";
  const char* const lLignes[] = {
      "\\pard\\tqr\\tx9638 CORPS\\tab Lyon, le 3 f\\'e9vrier 2025\\par",
      "{\\header\\pard\\tqr\\tx9638 ENTETE\\tab Lyon, le 3 f\\'e9vrier 2025\\par}\\pard CORPS\\par",
  };
  const double lBord = (11906 - 1134) * MmParTwip;
  for (const int lDpi : {72, 300, 600}) {
    for (const char* c : lLignes) {
      const auto m = Mots(Debut + "\\margl1134\\margr1134\\fs20 " + c + "}", lDpi);
      const TMot *a = Mot(m, "Lyon,"), *b = Mot(m, "2025");
      ASSERT_TRUE(a && b) << c;
      EXPECT_NEAR(b->Haut, a->Haut, 0.1) << lDpi << " dpi: " << c;
      EXPECT_NEAR(b->Droite, lBord, 0.05) << lDpi << " dpi: " << c;
    }
    const auto m = Mots(Debut + "\\margl1134\\margr1134 {\\header\\pard\\qr HAUT\\par}\\pard\\qr BAS\\par}", lDpi);
    for (const char* w : {"HAUT", "BAS"}) {
      const TMot* x = Mot(m, w);
      ASSERT_TRUE(x) << w;
      EXPECT_NEAR(x->Droite, lBord, 0.02) << lDpi << " dpi: " << w;
    }
  }
}

// A paragraph running over a page break: each of its lines is drawn on one
// page only, so the PDF's text holds each word once.
TEST(ImpressionCourrierPage, ChaqueLigneDessineeUneFois) {
  using namespace ImpressionCourrierPage_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler missing";
  const char* const lTailles[] = {"\\fs24", "\\fs20", "\\fs31"};
  for (const int lDpi : Resolutions)
    for (const char* t : lTailles) {
      std::string r = Debut + "\\margt1134\\margb1134" + t + " ";
      for (int i = 0; i < 1200; ++i) r += "m" + std::to_string(i) + " ";
      int lPages = 0;
      const auto m = Mots(r + "\\par}", lDpi, &lPages);
      EXPECT_GE(lPages, 2);
      std::map<QString, int> lFois;
      for (const TMot& x : m) ++lFois[x.Texte];
      EXPECT_EQ(lFois.size(), 1200u) << lDpi << t;
      std::string lDeuxFois;
      for (const auto& [w, n] : lFois)
        if (n != 1) lDeuxFois += " " + w.toStdString();
      EXPECT_EQ(lDeuxFois, "") << lDpi << t;
    }
}

// Table cells where \trleft, \cellx (right edges from the left margin),
// \trgaph and the cells' padding put them.
TEST(ImpressionCourrierPage, CellulesAuxPositionsDeclarees) {
  using namespace ImpressionCourrierPage_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler missing";
  const struct {
    const char* Ligne;
    double A, B, C;  // left of each cell's text, twips from the page's left edge
  } lCas[] = {
      // Three 4 cm columns, no gap.
      {"\\trowd\\cellx2268\\cellx4536\\cellx6804", 1134, 1134 + 2268, 1134 + 4536},
      // The word processor's default: the row starts left of the margin by
      // the gap, so the first cell's text is at the margin.
      {"\\trowd\\trgaph108\\trleft-108\\cellx2160\\cellx4320\\cellx6480", 1134, 1134 + 2160 + 108, 1134 + 4320 + 108},
      {"\\trowd\\trgaph0\\trleft2835\\cellx5103\\cellx7371\\cellx9639", 1134 + 2835, 1134 + 5103, 1134 + 7371},
      // As LibreOffice writes it: left padding in \clpadt (the word
      // processor's reading), in twips (\clpadft3).
      {"\\trowd\\trleft-70\\trpaddl0\\trpaddfl3\\clpadft3\\clpadt70\\clpadfr3\\clpadr70\\cellx2930"
       "\\clpadft3\\clpadt70\\clpadfr3\\clpadr70\\cellx5930\\clpadft3\\clpadt70\\clpadfr3\\clpadr70\\cellx8930",
       1134, 1134 + 3000, 1134 + 6000},
      // A padding for the whole row.
      {"\\trowd\\trpaddl567\\trpaddfl3\\cellx2268\\cellx4536\\cellx6804", 1134 + 567, 1134 + 2268 + 567,
       1134 + 4536 + 567},
      // Centred and right-aligned rows in the 9638-twip body.
      {"\\trowd\\trqc\\cellx2268\\cellx4536\\cellx6804", 1134 + 1417, 1134 + 1417 + 2268, 1134 + 1417 + 4536},
      {"\\trowd\\trqr\\cellx2268\\cellx4536\\cellx6804", 1134 + 2834, 1134 + 2834 + 2268, 1134 + 2834 + 4536},
  };
  for (const int lDpi : Resolutions)
    for (const auto& c : lCas) {
      const std::string lRtf = Debut + "\\margl1134\\margr1134 " + c.Ligne +
                               "\\pard\\intbl CA\\cell CB\\cell CC\\cell\\row\\pard APRES\\par}";
      const auto m = Mots(lRtf, lDpi);
      const TMot *a = Mot(m, "CA"), *b = Mot(m, "CB"), *x = Mot(m, "CC");
      ASSERT_TRUE(a && b && x) << c.Ligne;
      EXPECT_NEAR(a->Gauche, c.A * MmParTwip, 0.3) << lDpi << " dpi: " << c.Ligne;
      EXPECT_NEAR(b->Gauche, c.B * MmParTwip, 0.3) << lDpi << " dpi: " << c.Ligne;
      EXPECT_NEAR(x->Gauche, c.C * MmParTwip, 0.3) << lDpi << " dpi: " << c.Ligne;
    }
}

// Borders where the row declares them, and only there; cell shading.
TEST(ImpressionCourrierPage, BorduresEtFondsDeclares) {
  using namespace ImpressionCourrierPage_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler missing";
  // Two 5 cm cells from the margin (20 mm): edges at 20, 70, 120 mm. The
  // first cell has a bottom border only, the second every border and a
  // yellow background.
  const std::string lRtf =
      Debut +
      "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green255\\blue0;}\\margl1134\\margt1134 "
      "\\trowd\\clbrdrb\\brdrs\\brdrw15\\brdrcf1\\cellx2835"
      "\\clbrdrt\\brdrs\\brdrw15\\clbrdrl\\brdrs\\brdrw15\\clbrdrb\\brdrs\\brdrw15\\clbrdrr\\brdrs\\brdrw15"
      "\\clcbpat2\\cellx5670\\pard\\intbl A\\par A\\par A\\cell B\\cell\\row\\pard\\par APRES\\par}";
  for (const int lDpi : Resolutions) {
    TPixels g;
    ASSERT_TRUE(Rasteriser(lRtf, lDpi, g));
    const auto m = Mots(lRtf, lDpi);
    const TMot* a = Mot(m, "A");
    ASSERT_TRUE(a);
    // The row: from the margin's top to below three lines.
    const double lHaut = 20, lMilieu = 20 + 6;
    double lBas = 0;
    for (const TMot& x : m)
      if (x.Texte == "A") lBas = std::max(lBas, x.Bas);
    // First cell: no top nor left border, its bottom drawn.
    EXPECT_GT(PlusSombre(g, 45, lHaut, true), 200) << lDpi;
    EXPECT_GT(PlusSombre(g, 20, lMilieu, false), 200) << lDpi;
    EXPECT_LT(PlusSombre(g, 45, lBas + 0.3, true), 100) << lDpi;
    // Second cell: its four sides, a yellow inside.
    EXPECT_LT(PlusSombre(g, 95, lHaut, true), 100) << lDpi;
    EXPECT_LT(PlusSombre(g, 70, lMilieu, false), 100) << lDpi;
    EXPECT_LT(PlusSombre(g, 120, lMilieu, false), 100) << lDpi;
    const QColor f = g.Couleur(110, lMilieu);
    EXPECT_TRUE(f.red() > 230 && f.green() > 230 && f.blue() < 40) << lDpi << " " << f.name().toStdString();
    // The first cell stays white.
    EXPECT_EQ(g.Couleur(40, lMilieu + 3), QColor(Qt::white)) << lDpi;
  }
}

// A bordered table whose row is cut by the page's end: that row's part on
// the page is closed by its cells' bottom borders, as the rows above are.
TEST(ImpressionCourrierPage, BordureBasDUneLigneCoupeeParLaPage) {
  using namespace ImpressionCourrierPage_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler missing";
  // Two 5 cm cells from the margin (20 mm), every side bordered; seven lines
  // in the first cell, one in the second; the body ends 20 mm above the
  // page's bottom (277 mm).
  const std::string lCadre =
      "\\clbrdrt\\brdrs\\brdrw15\\clbrdrl\\brdrs\\brdrw15\\clbrdrb\\brdrs\\brdrw15\\clbrdrr\\brdrs\\brdrw15";
  std::string lRtf = Debut + "\\margl1134\\margt1134\\margb1134 ";
  for (int i = 0; i < 12; ++i) {
    lRtf += "\\trowd" + lCadre + "\\cellx2835" + lCadre + "\\cellx5670\\pard\\intbl ";
    for (int k = 0; k < 7; ++k) lRtf += (k ? "\\par R" : "R") + std::to_string(i) + "L" + std::to_string(k);
    lRtf += "\\cell X\\cell\\row";
  }
  lRtf += "\\pard APRES\\par}";
  for (const int lDpi : Resolutions) {
    TPixels g;
    ASSERT_TRUE(Rasteriser(lRtf, lDpi, g));
    const auto m = Mots(lRtf, lDpi);
    // The row cut: its first line on page one, its last on page two.
    int lCoupee = -1;
    for (int i = 0; i < 12 && lCoupee < 0; ++i) {
      const TMot *a = Mot(m, QString("R%1L0").arg(i)), *b = Mot(m, QString("R%1L6").arg(i));
      if (a && b && a->Page == 1 && b->Page == 2) lCoupee = i;
    }
    ASSERT_GT(lCoupee, 0) << lDpi;
    const TMot* lAvant = Mot(m, QString("R%1L6").arg(lCoupee - 1));
    ASSERT_TRUE(lAvant) << lDpi;
    for (const double x : {45.0, 95.0}) {
      // Under the row before (the next row's top), and at the body's end.
      EXPECT_LT(PlusSombre(g, x, lAvant->Bas + 0.3, true), 100) << lDpi << " dpi, x " << x;
      EXPECT_LT(PlusSombre(g, x, 277 - 0.2, true), 100) << lDpi << " dpi, x " << x;
    }
  }
}

// A row is as high as its text, padding and borders, each border at its
// declared width however thin; a line without a usable width is the word
// processor's hairline (0.75 pt).
TEST(ImpressionCourrierPage, HauteurDesLignesAvecLeursBordures) {
  using namespace ImpressionCourrierPage_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler missing";
  const struct {
    const char* Bordure;
    int Marge;
    double Plus;  // points a row takes over the same row without borders nor padding
  } lCas[] = {
      {"\\brdrw10", 0, 0.5}, {"\\brdrw40", 0, 2}, {"\\brdrw10", 57, 0.5 + 5.7}, {"", 0, 0.75}, {"\\brdrw0", 0, 0.75},
  };
  for (const int lDpi : Resolutions) {
    // Over nine rows: the pitch to a hundredth of a point.
    auto lPas = [&](const std::string& aLignes) {
      return Ecart(Debut + aLignes + "\\pard APRES\\par}", lDpi, "L1", "L10") / 9;
    };
    const double lNu = lPas(Lignes(10));
    for (const auto& c : lCas)
      EXPECT_NEAR(lPas(Lignes(10, c.Bordure, c.Marge)) - lNu, c.Plus, 0.02)
          << lDpi << " dpi: " << c.Bordure << " padding " << c.Marge;
  }
}

// The space after the paragraph just before a table stands between them,
// whatever space that paragraph has before it.
TEST(ImpressionCourrierPage, EspaceApresLeParagrapheAvantUneTable) {
  using namespace ImpressionCourrierPage_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler missing";
  const struct {
    const char* Paragraphe;
    const char* Bordure;
    double Plus;  // points over the same paragraph without spacing
  } lCas[] = {
      {"\\sa142", nullptr, 7.1},
      {"\\sa142", "\\brdrw10", 7.1},
      {"\\sb400\\sa142", nullptr, 7.1},
      {"\\sb400", nullptr, 0},
  };
  for (const int lDpi : Resolutions)
    for (const auto& c : lCas) {
      const std::string lTable = Lignes(2, c.Bordure) + "\\pard APRES\\par}";
      const double lSans = Ecart(Debut + "\\pard AVANT\\par " + lTable, lDpi, "AVANT", "L1");
      const double lAvec = Ecart(Debut + "\\pard" + c.Paragraphe + " AVANT\\par " + lTable, lDpi, "AVANT", "L1");
      EXPECT_NEAR(lAvec - lSans, c.Plus, 0.05) << lDpi << " dpi: " << c.Paragraphe;
    }
}

// An empty paragraph right after a table takes the room it takes after a
// line of text: its line, in its own font, and its spacing.
TEST(ImpressionCourrierPage, ParagrapheVideApresUneTable) {
  using namespace ImpressionCourrierPage_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler missing";
  const struct {
    const char* ApresTable;
    const char* ApresTexte;  // the same room, as it stands after a line of text
  } lCas[] = {
      {"\\pard\\par", "\\pard MOT\\par"},
      {"\\pard\\sb100\\par", "\\pard\\sb100 MOT\\par"},
      {"\\pard\\sa100\\par", "\\pard\\sa100 MOT\\par"},
      {"\\pard\\par\\par", "\\pard MOT\\par MOT\\par"},
      {"\\pard\\fs48\\par", "\\pard\\fs48 MOT\\par"},
      {"\\pard\\sl480\\slmult1\\par", "\\pard\\sl480\\slmult1 MOT\\par"},
      {"\\pard\\sl-600\\par", "\\pard\\sl-600 MOT\\par"},
  };
  for (const int lDpi : Resolutions) {
    const std::string lTable = Debut + Lignes(2), lTexte = Debut + "\\pard L1\\par L2\\par ";
    const double lApresTable = Ecart(lTable + "\\pard APRES\\par}", lDpi, "L2", "APRES");
    const double lApresTexte = Ecart(lTexte + "\\pard APRES\\par}", lDpi, "L2", "APRES");
    for (const auto& c : lCas) {
      const double lPlace = Ecart(lTexte + c.ApresTexte + "\\pard APRES\\par}", lDpi, "L2", "APRES") - lApresTexte;
      EXPECT_GT(lPlace, 10) << c.ApresTexte;
      EXPECT_NEAR(Ecart(lTable + c.ApresTable + "\\pard APRES\\par}", lDpi, "L2", "APRES") - lApresTable, lPlace, 0.05)
          << lDpi << " dpi: " << c.ApresTable;
    }
  }
}

// A justified line holding a single word prints unspread, as the word
// processor prints it (Qt spreads its letters across the line), the
// paragraph's other lines staying justified; a line ended by a forced break
// is not spread either.
TEST(ImpressionCourrierPage, MotSeulSurUneLigneJustifiee) {
  using namespace ImpressionCourrierPage_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler missing";
  // Lines 45 mm wide: the long word takes one alone, "Suite" going below.
  const double lDroite = (11906 - 1134 - 7087) * MmParTwip;
  // The paragraph with or without a raised note mark, which Qt's painting
  // of the paragraph's pieces does not take.
  for (const char* lMarque : {"", "{\\super 1}"}) {
    auto lLettre = [&](const char* aAlignement) {
      return Debut + "\\pard" + aAlignement + "\\ri7087\\fs20 Anticonstitutionnellement Suite du texte" + lMarque +
             " qui continue sur plusieurs lignes pour que "
             "la justification des autres lignes se voie bien ici, Fin de ligne\\line Court avant la Derniere ligne "
             "du paragraphe\\par}";
    };
    for (const int lDpi : Resolutions) {
      SCOPED_TRACE(std::to_string(lDpi) + lMarque);
      const auto j = Mots(lLettre("\\qj"), lDpi), g = Mots(lLettre("\\ql"), lDpi);
      auto lMot = [](const std::vector<TMot>& m, const char* t) -> const TMot* {
        for (const TMot& x : m)
          if (x.Texte == t) return &x;
        return nullptr;
      };
      const TMot *a = lMot(j, "Anticonstitutionnellement"), *ag = lMot(g, "Anticonstitutionnellement");
      const TMot *s = lMot(j, "Suite"), *c = lMot(j, "Court"), *cg = lMot(g, "Court");
      ASSERT_TRUE(a && ag && s && c && cg);
      ASSERT_GT(s->Haut, a->Bas - 0.5) << "the word is alone on its line";
      EXPECT_NEAR(a->Droite - a->Gauche, ag->Droite - ag->Gauche, 0.2);
      EXPECT_NEAR(a->Gauche, ag->Gauche, 0.2);
      EXPECT_LT(a->Droite, lDroite - 3);
      // The forced break's line and the next one's first word as left aligned.
      EXPECT_NEAR(c->Gauche, cg->Gauche, 0.2);
      // A full line of several words still reaches the right edge.
      double lPlusADroite = 0;
      for (const TMot& x : j)
        if (x.Haut > s->Haut - 0.5 && x.Haut < s->Haut + 0.5) lPlusADroite = std::max(lPlusADroite, x.Droite);
      EXPECT_NEAR(lPlusADroite, lDroite, 0.5);
    }
  }
}

// The space before the letter's first paragraph stands at the top of the
// first page, which holds that much less; later pages start at their top.
// Lines are 12 pt exactly: 60 fit a page of 14,570 twips, 58 below 567.
// The figures are the word processor's.
TEST(ImpressionCourrierPage, EspaceAvantDuPremierParagraphe) {
  using namespace ImpressionCourrierPage_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler missing";
  const struct {
    const char* Debut;  // the first paragraphs, to L<Suite - 1>
    int Suite;          // then one-line paragraphs L<Suite>...L70
    int Dernier;        // the last one page 1 holds
    int Haut;           // L1 below page 2's first line (twips)
    int Ecart;          // L2 below L1 (twips)
  } lCas[] = {
      {"\\pard\\sb567\\sl-240\\slmult0 L1\\par ", 2, 58, 567, 240},
      // Three lines in a box: its border and spacing (30 twips) above and below them.
      {"\\pard\\sb567\\sa0\\sl-240\\slmult0\\box\\brdrs\\brdrw10\\brsp20 L1\\line A\\line Z\\par ", 2, 56, 597, 750},
      // A text box in the next paragraph: its paragraphs print apart.
      {"\\pard\\sb567\\sl-240\\slmult0 L1\\par {\\shp{\\*\\shpinst\\shpleft5000\\shptop0\\shpright8000\\shpbottom500"
       "\\shpwr3{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt \\pard BOITE\\par}}}",
       2, 58, 567, 240},
      // Its space after and the next one's space before.
      {"\\pard\\sb567\\sa113\\sl-240\\slmult0 L1\\line A\\line Z\\par \\pard\\sb340\\sl-240\\slmult0 L2\\par ", 3, 54,
       567, 1173},
  };
  for (const int lDpi : Resolutions)
    for (const auto& c : lCas) {
      std::string r = Debut + "\\margl1134\\margr1134\\margt1134\\margb1134 " + c.Debut;
      for (int i = c.Suite; i <= 70; ++i) r += "\\pard\\sl-240\\slmult0 L" + std::to_string(i) + "\\par ";
      const auto m = Mots(r + "}", lDpi);
      const TMot* lPremier = Mot(m, "L1");
      const TMot* lSecond = Mot(m, "L2");
      const TMot* lFin = Mot(m, QString("L%1").arg(c.Dernier));
      const TMot* lSuite = Mot(m, QString("L%1").arg(c.Dernier + 1));
      ASSERT_TRUE(lPremier && lSecond && lFin && lSuite) << c.Debut;
      EXPECT_EQ(lFin->Page, 1) << lDpi << " dpi: " << c.Debut;
      EXPECT_EQ(lSuite->Page, 2) << lDpi << " dpi: " << c.Debut;
      EXPECT_NEAR(lPremier->Haut - lSuite->Haut, c.Haut * MmParTwip, 0.3) << lDpi << " dpi: " << c.Debut;
      EXPECT_NEAR(lSecond->Haut - lPremier->Haut, c.Ecart * MmParTwip, 0.3) << lDpi << " dpi: " << c.Debut;
    }
}

// Lines of exact height start a little above their place (the font is
// taller than the line): the one that begins page 2 prints there, once,
// even when its paragraph starts a few twips above page 1's end, and the
// footnote it marks prints at page 2's foot.
TEST(ImpressionCourrierPage, LignesDeHauteurExacteAuBasDeLaPage) {
  using namespace ImpressionCourrierPage_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler missing";
  // The space before L60: none (L61 starts at page 1's end), or 147 twips (L61 starts 23 twips above it).
  for (const int lAvant : {0, 147})
    for (const int lDpi : Resolutions) {
      std::string r = Debut + "\\margl1134\\margr1134\\margt1134\\margb1134 ";
      for (int i = 1; i <= 70; ++i)
        r += "\\pard\\sl-240\\slmult0" + (i == 60 ? "\\sb" + std::to_string(lAvant) : std::string()) + " L" +
             std::to_string(i) + (i == 61 ? "{\\super\\chftn}{\\footnote\\pard\\plain\\fs20{\\super\\chftn} NOTE}" : "") +
             "\\par ";
      const auto m = Mots(r + "}", lDpi);
      std::map<QString, std::vector<const TMot*>> lVus;
      for (const TMot& x : m) lVus[x.Texte].push_back(&x);
      for (int i = 1; i <= 70; ++i)
        EXPECT_EQ(lVus[QString("L%1").arg(i)].size(), 1u) << lDpi << " dpi, " << lAvant << ": L" << i;
      const TMot* lPremier = Mot(m, "L1");
      const TMot* lSuite = Mot(m, "L61");
      ASSERT_TRUE(lPremier && lSuite);
      EXPECT_EQ(Mot(m, "L60")->Page, 1) << lDpi << " dpi, " << lAvant;
      EXPECT_EQ(lSuite->Page, 2) << lDpi << " dpi, " << lAvant;
      EXPECT_NEAR(lSuite->Haut, lPremier->Haut, 0.2) << lDpi << " dpi, " << lAvant;
      ASSERT_EQ(lVus["NOTE"].size(), 1u) << lDpi << " dpi, " << lAvant;
      EXPECT_EQ(lVus["NOTE"][0]->Page, 2) << lDpi << " dpi, " << lAvant;
      EXPECT_GT(lVus["NOTE"][0]->Haut, 250) << lDpi << " dpi, " << lAvant;
    }
}
