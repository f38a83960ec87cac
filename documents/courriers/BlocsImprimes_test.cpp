// What letters put around and between their paragraphs, printed through the
// user's print path at two resolutions and read back from the PDF: tables
// within tables, tables given in shares of the text's width, boxed and
// shaded paragraphs, where pages break, cropped pictures.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cmath>
#include <string>
#include <vector>

#include "documents/testsupport/ImpressionLettreEssai.h"

namespace BlocsImprimes_test_detail {
using namespace ImpressionLettreEssai;
constexpr int Resolutions[] = {300, 600};
// A4, 2 cm margins: the body is 9638 twips wide from 20 mm.
const std::string Debut =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}\\paperw11906\\paperh16838\\margl1134\\margr1134"
    "\\margt1134\\margb1134\\f0\\fs24 ";
constexpr double Gauche = 1134 * MmParTwip, Haut = 1134 * MmParTwip;

// A PNG picture aLargeur x aHauteur pixels, its left half red, its right
// half blue, as the hex of a \pict.
std::string ImageRougeBleu(int aLargeur, int aHauteur) {
  QImage i(aLargeur, aHauteur, QImage::Format_RGB32);
  i.fill(Qt::blue);
  for (int y = 0; y < aHauteur; ++y)
    for (int x = 0; x < aLargeur / 2; ++x) i.setPixel(x, y, qRgb(255, 0, 0));
  QBuffer b;
  b.open(QIODevice::WriteOnly);
  i.save(&b, "PNG");
  return b.data().toHex().toStdString();
}
}  // namespace BlocsImprimes_test_detail

// A row whose right edge lies past 32767 twips is in shares of 65534 of the
// text's width (a word processor's table as wide as the text): fitted to the
// body, each cell in its share. A row merely wider than the body keeps its
// widths.
TEST(BlocsImprimes, TableEnPartsDeLaLargeur) {
  using namespace BlocsImprimes_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler-utils missing";
  struct TCas {
    std::vector<int> Bords;  // \cellx
    double Milieu, Fin;      // twips from the body's left edge: the second cell's start, the last one's end
  };
  const TCas lCas[] = {
      {{23390, 36588, 51010, 65534}, 23390 / 65534.0 * 9638, 9638},
      {{3000, 6000, 8000, 10500}, 3000, 10500},
  };
  for (const int lDpi : Resolutions)
    for (const TCas& c : lCas) {
      std::string lRtf = Debut + "\\trowd\\trgaph0";
      for (const int x : c.Bords) lRtf += "\\cellx" + std::to_string(x);
      lRtf += "\\pard\\intbl A\\cell\\pard\\intbl MILIEU\\cell\\pard\\intbl C\\cell\\pard\\intbl\\qr FIN\\cell\\row"
              "\\pard APRES\\par}";
      const TImpression m = Imprimer(lRtf, lDpi);
      const TMot *lMilieu = m.Mot("MILIEU"), *lFin = m.Mot("FIN");
      const std::string lNom = std::to_string(c.Bords.back()) + " at " + std::to_string(lDpi);
      ASSERT_TRUE(lMilieu && lFin) << lNom << ": " << m.Texte();
      EXPECT_NEAR(lMilieu->Gauche - Gauche, c.Milieu * MmParTwip, 0.5) << lNom;
      EXPECT_NEAR(lFin->Droite - Gauche, c.Fin * MmParTwip, 0.5) << lNom;
    }
}

// A cropped picture prints the part its crops leave, at that part's size
// times its scale; crops that leave nothing are not applied.
TEST(BlocsImprimes, ImageRecadree) {
  using namespace BlocsImprimes_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler-utils missing";
  const std::string lImage = ImageRougeBleu(200, 100);
  struct TCas {
    const char* Nom;
    std::string Mots;  // after \pngblip\picw200\pich100\picwgoal3000\pichgoal1500
    double Largeur, Hauteur;  // twips printed
    bool Rouge, Bleu;         // the colours left
  };
  const TCas lCas[] = {
      {"none", "", 3000, 1500, true, true},
      {"left half", "\\piccropl1500", 1500, 1500, false, true},
      {"right half, scaled", "\\piccropr1500\\picscalex200\\picscaley50", 3000, 750, true, false},
      {"top and bottom", "\\piccropt500\\piccropb500", 3000, 500, true, true},
      {"all of it", "\\piccropl2000\\piccropr1000", 3000, 1500, true, true},
  };
  for (const int lDpi : Resolutions)
    for (const TCas& c : lCas) {
      const std::string lRtf = Debut + "\\pard{\\pict\\pngblip\\picw200\\pich100\\picwgoal3000\\pichgoal1500" + c.Mots +
                               " " + lImage + "}\\par}";
      TPixels g;
      ASSERT_TRUE(Rasteriser(lRtf, lDpi, g)) << c.Nom;
      // The picture's extent: the coloured pixels along its middle row and column.
      const double y = Haut + c.Hauteur * MmParTwip / 2, x = Gauche + 0.3;
      double lDroite = 0, lBas = 0;
      bool lRouge = false, lBleu = false;
      for (double t = Gauche; t < Gauche + 100; t += 0.1) {
        const QColor k = g.Couleur(t, y);
        if (k.red() > 200 && k.blue() < 60) lRouge = true, lDroite = t;
        if (k.blue() > 200 && k.red() < 60) lBleu = true, lDroite = t;
      }
      for (double t = Haut; t < Haut + 100; t += 0.1)
        if (qGray(g.Couleur(x, t).rgb()) < 200) lBas = t;
      const std::string lNom = std::string(c.Nom) + " at " + std::to_string(lDpi);
      EXPECT_EQ(lRouge, c.Rouge) << lNom;
      EXPECT_EQ(lBleu, c.Bleu) << lNom;
      EXPECT_NEAR(lDroite - Gauche, c.Largeur * MmParTwip, 0.4) << lNom;
      EXPECT_NEAR(lBas - Haut, c.Hauteur * MmParTwip, 0.6) << lNom;
    }
}

// Letter spacing (\expndtw in twips, \expnd in quarter points) widens or
// narrows a word by that much after each letter: the next word moves by it.
// A spacing past an inch is held to an inch.
TEST(BlocsImprimes, EspacementDesLettres) {
  using namespace BlocsImprimes_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler-utils missing";
  struct TCas {
    const char* Mot;
    std::string Texte;
    double Twips;  // per letter
  };
  const TCas lCas[] = {{"\\expndtw20", "ESPACE", 20},
                       {"\\expnd4", "ESPACE", 20},
                       {"\\expndtw-10", "ESPACE", -10},
                       {"\\expndtw2147483647", "X", 1440}};
  for (const int lDpi : Resolutions)
    for (const TCas& c : lCas) {
      const TImpression m = Imprimer(Debut + "\\pard " + c.Texte + " FIN\\par\\pard {" + c.Mot + " " + c.Texte +
                                         "}{ FIN}\\par\\pard DERNIER\\par}",
                                     lDpi);
      const TMot *a = m.Mot("FIN", 0), *b = m.Mot("FIN", 1);
      ASSERT_TRUE(a && b && m.Mot("DERNIER")) << c.Mot << ": " << m.Texte();
      EXPECT_NEAR(b->Gauche - a->Gauche, c.Texte.size() * c.Twips * MmParTwip, 0.3) << c.Mot << " at " << lDpi;
    }
}

// Paragraph borders and shading: a box around a title with its spacing, a
// coloured bar in the left margin of an indented paragraph, a rule under a
// signature line and nothing above it, a shaded paragraph across the body's
// width; the text inside the borders and their spacing.
TEST(BlocsImprimes, BorduresEtFondsDeParagraphes) {
  using namespace BlocsImprimes_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler-utils missing";
  const std::string lRtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}{\\colortbl;\\red31\\green78\\blue121;\\red200\\green200\\blue200;}"
      "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\\f0\\fs24 "
      "\\pard REPERE\\par\\pard\\sb400\\sa400\\box\\brdrs\\brdrw30\\brsp200 BOITE\\par"
      "\\pard\\sa400\\li567\\brdrl\\brdrs\\brdrw60\\brdrcf1\\brsp100 BARRE\\par"
      "\\pard\\sb400\\sa400\\li4000\\brdrt\\brdrnone\\brdrb\\brdrs\\brdrw15\\brsp60 SIGNATURE\\par"
      "\\pard\\cbpat2 OMBRE\\par\\pard\\shading5000\\cfpat1 MOITIE\\par\\pard\\sb600\\sa600 ECART\\par"
      "\\trowd\\clbrdrb\\brdrs\\brdrw30\\cellx4000\\pard\\intbl CELLULE\\cell\\row\\pard FIN\\par}";
  for (const int lDpi : Resolutions) {
    const TImpression m = Imprimer(lRtf, lDpi);
    TPixels g;
    ASSERT_TRUE(Rasteriser(lRtf, lDpi, g, 1, 300));
    const TMot *lBoite = m.Mot("BOITE"), *lBarre = m.Mot("BARRE"), *lSignature = m.Mot("SIGNATURE"),
               *lOmbre = m.Mot("OMBRE"), *lMoitie = m.Mot("MOITIE"), *lCellule = m.Mot("CELLULE");
    ASSERT_TRUE(lBoite && lBarre && lSignature && lOmbre && lMoitie && lCellule) << m.Texte();
    const std::string lNom = std::to_string(lDpi) + " dpi";
    // The text inside the border and its spacing.
    EXPECT_NEAR(lBoite->Gauche - Gauche, 230 * MmParTwip, 0.3) << lNom;
    EXPECT_NEAR(lBarre->Gauche - Gauche, 727 * MmParTwip, 0.3) << lNom;
    // The box: its four sides, the spacing away from the text.
    const double lMilieuBoite = (lBoite->Haut + lBoite->Bas) / 2, lDroite = Gauche + 9638 * MmParTwip;
    EXPECT_LT(g.PlusSombre(100, lBoite->Haut - 5, 100, lBoite->Haut - 0.5), 100) << lNom;
    EXPECT_LT(g.PlusSombre(100, lBoite->Bas + 0.5, 100, lBoite->Bas + 5), 100) << lNom;
    EXPECT_LT(g.PlusSombre(Gauche - 0.3, lMilieuBoite, Gauche + 0.8, lMilieuBoite), 100) << lNom;
    EXPECT_LT(g.PlusSombre(lDroite - 0.8, lMilieuBoite, lDroite + 0.3, lMilieuBoite), 100) << lNom;
    EXPECT_GT(g.PlusSombre(Gauche + 1, lMilieuBoite, lBoite->Gauche - 0.3, lMilieuBoite), 200) << lNom;
    // The bar: in its colour, at the indent, left of the text; no line on the other sides.
    const double lMilieuBarre = (lBarre->Haut + lBarre->Bas) / 2;
    const QColor lBleu = g.Couleur(Gauche + 600 * MmParTwip, lMilieuBarre);
    EXPECT_TRUE(lBleu.blue() > 90 && lBleu.red() < 80) << lNom << " " << lBleu.name().toStdString();
    EXPECT_GT(g.PlusSombre(Gauche, lMilieuBarre, Gauche + 500 * MmParTwip, lMilieuBarre), 200) << lNom;
    EXPECT_GT(g.PlusSombre(100, lBarre->Haut - 3, 100, lBarre->Bas + 3), 200) << lNom;
    // The signature's rule below it, none above.
    const double x = (lSignature->Gauche + lSignature->Droite) / 2;
    EXPECT_LT(g.PlusSombre(x, lSignature->Bas, x, lSignature->Bas + 3), 100) << lNom;
    EXPECT_GT(g.PlusSombre(x, lSignature->Haut - 5, x, lSignature->Haut - 0.3), 200) << lNom;
    // Shading across the body, behind and beside the text; a half shade of the pattern's colour.
    const QColor lGris = g.Couleur(150, (lOmbre->Haut + lOmbre->Bas) / 2);
    EXPECT_NEAR(lGris.red(), 200, 12) << lNom;
    EXPECT_NEAR(lGris.blue(), 200, 12) << lNom;
    const QColor lMoyen = g.Couleur(150, (lMoitie->Haut + lMoitie->Bas) / 2);
    EXPECT_NEAR(lMoyen.red(), (31 + 255) / 2, 12) << lNom;
    EXPECT_NEAR(lMoyen.blue(), (121 + 255) / 2, 12) << lNom;
    // A cell's own border words stay the cell's.
    EXPECT_LT(g.PlusSombre(30, lCellule->Bas, 30, lCellule->Bas + 3), 100) << lNom;
    EXPECT_GT(g.PlusSombre(30, lCellule->Haut - 3, 30, lCellule->Haut - 0.3), 200) << lNom;
  }
}

// A border's line style: a double one as two lines with a space between
// them, a thick one twice as wide as a single one, dotted and dashed ones
// broken along their length (dots as long as the line is thick, dashes
// longer).
TEST(BlocsImprimes, StylesDesBorduresDeParagraphes) {
  using namespace BlocsImprimes_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler-utils missing";
  // The dark runs along a segment (mm), each its length.
  auto lTraits = [](const TPixels& g, double x0, double y0, double x1, double y1) {
    std::vector<double> r;
    const double lPas = 0.02, lLong = std::hypot(x1 - x0, y1 - y0);
    bool lDans = false;
    for (double t = 0; t <= lLong; t += lPas) {
      const bool lSombre = g.Couleur(x0 + (x1 - x0) * t / lLong, y0 + (y1 - y0) * t / lLong).lightness() < 128;
      if (lSombre && !lDans) r.push_back(0);
      if (lSombre) r.back() += lPas;
      lDans = lSombre;
    }
    return r;
  };
  const char* lStyles[] = {"\\brdrs", "\\brdrdb", "\\brdrth", "\\brdrdot", "\\brdrdash"};
  std::string lRtf = Debut + "\\pard REPERE\\par";
  for (int k = 0; k < 5; ++k)
    lRtf += std::string("\\pard\\sb600\\brdrt") + lStyles[k] + "\\brdrw20\\brsp100 TITRE" + std::to_string(k) + "\\par";
  lRtf += "}";
  for (const int lDpi : Resolutions) {
    const TImpression m = Imprimer(lRtf, lDpi);
    TPixels g;
    ASSERT_TRUE(Rasteriser(lRtf, lDpi, g, 1, 300));
    std::vector<std::vector<double>> lEpaisseurs, lLongueurs;
    for (int k = 0; k < 5; ++k) {
      SCOPED_TRACE(std::string(lStyles[k]) + " at " + std::to_string(lDpi));
      const TMot* t = m.Mot(QString("TITRE%1").arg(k));
      ASSERT_TRUE(t) << m.Texte();
      // Across the rule above the title, then along its middle.
      lEpaisseurs.push_back(lTraits(g, 100, t->Haut - 4, 100, t->Haut - 0.3));
      ASSERT_FALSE(lEpaisseurs.back().empty());
      double y = t->Haut - 4;
      while (y < t->Haut && g.Couleur(100, y).lightness() >= 128) y += 0.02;
      lLongueurs.push_back(lTraits(g, 30, y + 0.05, 170, y + 0.05));
    }
    const std::string lNom = std::to_string(lDpi) + " dpi";
    ASSERT_EQ(lEpaisseurs[0].size(), 1u) << lNom;
    const double e = lEpaisseurs[0][0];  // a single line, 20 twips
    EXPECT_NEAR(e, 20 * MmParTwip, 0.12) << lNom;
    EXPECT_EQ(lEpaisseurs[1].size(), 2u) << lNom << ": double";
    ASSERT_EQ(lEpaisseurs[2].size(), 1u) << lNom;
    EXPECT_NEAR(lEpaisseurs[2][0], 2 * e, 0.12) << lNom << ": thick";
    EXPECT_EQ(lLongueurs[0].size(), 1u) << lNom;
    EXPECT_GT(lLongueurs[3].size(), 50u) << lNom << ": dotted";
    EXPECT_GT(lLongueurs[4].size(), 20u) << lNom << ": dashed";
    EXPECT_LT(lLongueurs[4].size(), lLongueurs[3].size()) << lNom;
  }
}

// Neighbouring paragraphs with the same borders make one box: its sides
// run on between them, no border nor its room between them; a paragraph
// with other borders has a box of its own.
TEST(BlocsImprimes, BorduresJointes) {
  using namespace BlocsImprimes_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler-utils missing";
  const std::string lCadre = "\\box\\brdrs\\brdrw20\\brsp80 ";
  const std::string lRtf = Debut + "\\pard A1\\par\\pard A2\\par\\pard\\sb400" + lCadre + "UN\\par\\pard" + lCadre +
                           "DEUX\\par\\pard\\li567" + lCadre + "TROIS\\par\\pard FIN\\par}";
  for (const int lDpi : Resolutions) {
    const std::string lNom = std::to_string(lDpi) + " dpi";
    const TImpression m = Imprimer(lRtf, lDpi);
    const TMot *a1 = m.Mot("A1"), *a2 = m.Mot("A2"), *u = m.Mot("UN"), *d = m.Mot("DEUX"), *t = m.Mot("TROIS");
    ASSERT_TRUE(a1 && a2 && u && d && t) << m.Texte();
    TPixels g;
    ASSERT_TRUE(Rasteriser(lRtf, lDpi, g, 1, 300));
    // One line's pitch between the joined paragraphs, as between plain ones.
    EXPECT_NEAR(d->Haut - u->Haut, a2->Haut - a1->Haut, 0.2) << lNom;
    EXPECT_GT(g.PlusSombre(100, u->Bas + 0.1, 100, d->Haut - 0.1), 200) << lNom << ": no border between them";
    EXPECT_LT(g.PlusSombre(Gauche - 0.3, u->Bas, Gauche + 0.3, u->Bas), 100) << lNom << ": the left side runs on";
    EXPECT_LT(g.PlusSombre(Gauche - 0.3, (u->Bas + d->Haut) / 2, Gauche + 0.3, (u->Bas + d->Haut) / 2), 100) << lNom;
    // Other indents: a box of its own, a border above it; the first box closed below DEUX.
    EXPECT_LT(g.PlusSombre(100, d->Bas, 100, d->Bas + 2.5), 100) << lNom;
    EXPECT_LT(g.PlusSombre(100, t->Haut - 2.5, 100, t->Haut), 100) << lNom;
  }
}

// Where pages break, on lines of an exact 360 twips (40 to a page of the
// body): a title kept with the next paragraph leaves the page's foot with
// the paragraph; under widow and orphan control, a paragraph's first line
// never stays alone at a page's foot nor its last alone at the next top
// (the line before it goes over with it); a paragraph kept whole starts the
// next page; without either the lines fill the page.
TEST(BlocsImprimes, CoupuresDePages) {
  using namespace BlocsImprimes_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler-utils missing";
  auto lRemplir = [](int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += "\\pard\\sl-360 F" + std::to_string(i) + "\\par";
    return r;
  };
  auto lParagraphe = [](const std::string& aMots, int aLignes) {
    std::string r = "\\pard\\sl-360" + aMots + " ";
    for (int i = 1; i <= aLignes; ++i) r += (i > 1 ? "\\line L" : "L") + std::to_string(i);
    return r + "\\par";
  };
  struct TCas {
    const char* Nom;
    std::string Corps;
    std::vector<std::pair<const char*, int>> Pages;  // a word, its page
  };
  const TCas lCas[] = {
      {"keepn", lRemplir(39) + "\\pard\\sl-360\\keepn TITRE\\par" + lParagraphe("", 3),
       {{"F38", 1}, {"TITRE", 2}, {"L1", 2}}},
      {"keepn chain", lRemplir(38) + "\\pard\\sl-360\\keepn TITRE\\par\\pard\\sl-360\\keepn SOUS\\par" + lParagraphe("", 3),
       {{"F37", 1}, {"TITRE", 2}, {"SOUS", 2}, {"L1", 2}}},
      {"orphan", lRemplir(39) + lParagraphe("\\widctlpar", 4), {{"F38", 1}, {"L1", 2}, {"L2", 2}}},
      {"widow", lRemplir(36) + lParagraphe("\\widctlpar", 5), {{"L3", 1}, {"L4", 2}, {"L5", 2}}},
      {"widow, three lines", lRemplir(38) + lParagraphe("\\widctlpar", 3), {{"F37", 1}, {"L1", 2}, {"L3", 2}}},
      {"no control", lRemplir(36) + lParagraphe("", 5), {{"L4", 1}, {"L5", 2}}},
      {"keep", lRemplir(38) + lParagraphe("\\keep", 4), {{"F37", 1}, {"L1", 2}, {"L4", 2}}},
      {"control off again", lRemplir(39) + lParagraphe("\\widctlpar\\nowidctlpar", 4), {{"L1", 1}, {"L2", 2}}},
  };
  for (const int lDpi : Resolutions)
    for (const TCas& c : lCas) {
      const TImpression m = Imprimer(Debut + c.Corps + "\\pard FIN\\par}", lDpi);
      for (const auto& [w, lPageAttendue] : c.Pages) {
        const TMot* x = m.Mot(w);
        ASSERT_TRUE(x) << c.Nom << ": " << w << " in " << m.Texte();
        EXPECT_EQ(x->Page, lPageAttendue) << c.Nom << ": " << w << " at " << lDpi << " dpi: " << m.Texte();
      }
    }
}

// A table within a cell (\itap, \nestcell, \nesttableprops, \nestrow) is laid
// out inside it: its rows one under the other, its cells at their \cellx
// from the cell's left, the cell's own text before and after it, the outer
// row as tall as all of it. Depth past the reader's bound is laid out at it,
// nothing lost.
TEST(BlocsImprimes, TablesImbriquees) {
  using namespace BlocsImprimes_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler-utils missing";
  auto lLigne = [](int aProfondeur, const std::string& a, const std::string& b) {
    const std::string p = "\\pard\\intbl\\itap" + std::to_string(aProfondeur) + " ";
    return p + a + "\\nestcell" + p + b + "\\nestcell{\\*\\nesttableprops\\trowd\\trgaph0\\cellx1800\\cellx3600\\nestrow}"
                                          "{\\nonesttables\\par}";
  };
  const std::string lRtf = Debut +
                           "\\trowd\\trgaph0\\clbrdrb\\brdrs\\brdrw15\\cellx3000\\clbrdrb\\brdrs\\brdrw15\\cellx5000"
                           "\\clbrdrb\\brdrs\\brdrw15\\cellx9638\\pard\\intbl A\\cell\\pard\\intbl B\\cell"
                           "\\pard\\intbl ECHEANCIER\\par" +
                           lLigne(2, "J1", "M1") + lLigne(2, "J2", "M2") + lLigne(2, "J3", "M3") +
                           "\\pard\\intbl PRELEVEMENT\\cell\\row"
                           "\\trowd\\trgaph0\\cellx9638\\pard\\intbl\\itap1000 PROFOND\\nestcell"
                           "{\\*\\nesttableprops\\trowd\\cellx2000\\nestrow}\\pard\\intbl SUITE\\cell\\row"
                           "\\pard APRES\\par}";
  for (const int lDpi : Resolutions) {
    const TImpression m = Imprimer(lRtf, lDpi);
    const std::string lNom = std::to_string(lDpi) + " dpi";
    for (const char* w : {"A", "B", "ECHEANCIER", "J1", "M1", "J2", "M2", "J3", "M3", "PRELEVEMENT", "PROFOND", "SUITE",
                          "APRES"}) {
      ASSERT_TRUE(m.Mot(w)) << w << ": " << m.Texte();
      EXPECT_FALSE(m.Mot(w, 1)) << w << " twice: " << m.Texte();
    }
    const TMot *lTitre = m.Mot("ECHEANCIER"), *lPrelevement = m.Mot("PRELEVEMENT"), *lApres = m.Mot("APRES");
    const TMot* lPrecedent = lTitre;
    for (const char* j : {"J1", "J2", "J3"}) {
      const TMot *lJour = m.Mot(j), *lMontant = m.Mot(QString(j).replace('J', 'M'));
      EXPECT_GT(lJour->Haut, lPrecedent->Bas - 0.2) << j << " at " << lNom;
      EXPECT_NEAR(lMontant->Haut, lJour->Haut, 0.2) << j << " at " << lNom;
      EXPECT_NEAR(lJour->Gauche - Gauche, 5000 * MmParTwip, 0.4) << j << " at " << lNom;
      EXPECT_NEAR(lMontant->Gauche - Gauche, 6800 * MmParTwip, 0.4) << j << " at " << lNom;
      lPrecedent = lJour;
    }
    EXPECT_GT(lPrelevement->Haut, lPrecedent->Bas - 0.2) << lNom;
    EXPECT_GT(m.Mot("PROFOND")->Haut, lPrelevement->Bas) << lNom;
    EXPECT_GT(m.Mot("SUITE")->Haut, m.Mot("PROFOND")->Bas - 0.2) << lNom;
    EXPECT_GT(lApres->Haut, m.Mot("SUITE")->Bas - 0.2) << lNom;
    // The first row's cells are as tall as the nested table: A and B on its first line.
    EXPECT_NEAR(m.Mot("A")->Haut, lTitre->Haut, 0.2) << lNom;
  }
}
