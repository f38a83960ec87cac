// Sections in columns, printed through the user's print path into PDFs at
// two resolutions and read back with the PDF reader: the text flows column
// by column then page by page, a column break starts the next column, what
// follows goes below the columns; the mail reads the columns in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "documents/courriers/TexteRiche.h"
#include "documents/testsupport/ImpressionLettreEssai.h"

namespace ColonnesCourrier_test_detail {
using namespace ImpressionLettreEssai;
constexpr int Resolutions[] = {300, 600};

std::vector<TMot> Mots(const std::string& aRtf, int aDpi, int* aPages = nullptr) {
  const TImpression i = Imprimer(aRtf, aDpi);
  if (aPages) *aPages = i.Pages;
  return i.Mots;
}

// The darkest grey across a few dots around (x, y) mm of page one.
int Gris(const std::string& aRtf, double aXmm, double aYmm) {
  TPixels x;
  if (!Rasteriser(aRtf, 300, x)) return -1;
  return x.PlusSombre(aXmm - 0.5, aYmm, aXmm + 0.5, aYmm);
}

std::vector<const TMot*> Tous(const std::vector<TMot>& aMots, const QString& aTexte) {
  std::vector<const TMot*> r;
  for (const TMot& m : aMots)
    if (m.Texte == aTexte) r.push_back(&m);
  return r;
}
const TMot& Mot(const std::vector<TMot>& aMots, const QString& aTexte) {
  static const TMot lAucun{0, {}, -1000, -1000, -1000, -1000};
  const auto r = Tous(aMots, aTexte);
  return r.size() == 1 ? *r.front() : lAucun;
}

// A4, 20 mm margins: a body 170 mm wide from 20 mm.
const std::string Debut =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134"
    "\\margb1134\\f0\\fs22 ";
constexpr double Gauche = 1134 * MmParTwip, Largeur = (11906 - 2 * 1134) * MmParTwip;

std::string Paragraphes(const std::string& aPrefixe, int n) {
  std::string r;
  for (int k = 0; k < n; ++k) r += "\\pard " + aPrefixe + std::to_string(k) + "\\par ";
  return r;
}

// One paragraph of n lines, one word each (aNom0, aNom1...), with the paragraph's control words aFormat.
std::string Lignes(const std::string& aNom, int n, const std::string& aFormat = "") {
  std::string r = "\\pard" + aFormat + " ";
  for (int k = 0; k < n; ++k) r += (k > 0 ? "\\line " : "") + aNom + std::to_string(k);
  return r + "\\par ";
}
// How many such lines a column of a section in two columns starting the letter holds.
int LignesParColonne() {
  const auto m = Mots(Debut + "\\sectd\\cols2 " + Lignes("p", 200) + "}", 300);
  int n = 0;
  for (const TMot& w : m) n += w.Page == 1 && w.Gauche < 100 ? 1 : 0;
  return n;
}
}  // namespace ColonnesCourrier_test_detail

// A section of two columns between two full-width ones, all on one page:
// the first column's text in the left half, a column break moving what
// follows to the top of the right one, the text after the section below
// both, across the page again.
TEST(ColonnesCourrier, DeuxColonnesEtSautDeColonne) {
  using namespace ColonnesCourrier_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext or pdftoppm missing";
  const std::string r = Debut + "\\pard AVANT\\par\\sect\\sectd\\sbknone\\cols2\\colsx567 " + Paragraphes("G", 5) +
                        "\\pard Fin de la gauche\\par\\column\\pard DROITE\\par " + Paragraphes("D", 2) +
                        "\\sect\\sectd\\sbknone\\pard APRES un paragraphe que la largeur de la page tient entier\\par}";
  for (const int lDpi : Resolutions) {
    SCOPED_TRACE(lDpi);
    const auto m = Mots(r, lDpi);
    const TMot &a = Mot(m, "AVANT"), &g0 = Mot(m, "G0"), &g4 = Mot(m, "G4"), &d = Mot(m, "DROITE"), &d1 = Mot(m, "D1"),
               &x = Mot(m, "APRES");
    const double lMilieu = Gauche + (Largeur + 567 * MmParTwip) / 2;
    EXPECT_NEAR(g0.Gauche, Gauche, 0.5);
    EXPECT_NEAR(d.Gauche, lMilieu, 0.5);
    // Side by side from the same height, each in its column's order.
    EXPECT_NEAR(d.Haut, g0.Haut, 0.3);
    EXPECT_GT(g0.Haut, a.Bas);
    EXPECT_GT(g4.Haut, g0.Haut);
    EXPECT_NEAR(d1.Gauche, lMilieu, 0.5);
    // Below the longer column, at the body's left edge; its line as wide as the body.
    EXPECT_GT(x.Haut, Mot(m, "gauche").Bas);
    EXPECT_NEAR(x.Gauche, Gauche, 0.5);
    EXPECT_EQ(Mot(m, "entier").Haut, x.Haut);
    for (const TMot& w : m) EXPECT_EQ(w.Page, 1) << w.Texte.toStdString();
  }
}

// A section that starts a page flows down its first column, then its
// second, then on to the next page; a page break in it starts the next
// page's first column. Every line once, none below the body.
TEST(ColonnesCourrier, FluxColonneParColonnePuisPageParPage) {
  using namespace ColonnesCourrier_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext or pdftoppm missing";
  const std::string r = Debut + "\\sectd\\cols2\\colsx720 " + Paragraphes("L", 150) + "\\page\\pard NOUVELLE\\par}";
  for (const int lDpi : Resolutions) {
    SCOPED_TRACE(lDpi);
    int lPages = 0;
    const auto m = Mots(r, lDpi, &lPages);
    // Column by column, page by page: each line's place comes after the one before's.
    auto lOrdre = [&](const TMot& w) { return std::make_tuple(w.Page, w.Gauche > 105 ? 1 : 0, w.Haut); };
    for (int k = 0; k < 150; ++k) {
      const TMot& w = Mot(m, "L" + QString::number(k));
      ASSERT_EQ(Tous(m, "L" + QString::number(k)).size(), 1u) << k;
      EXPECT_LT(w.Bas, 297 - 20 + 0.5) << k;
      if (k > 0) {
        EXPECT_LT(lOrdre(Mot(m, "L" + QString::number(k - 1))), lOrdre(w)) << k;
      }
    }
    // The lines fill both columns of page one, and page two goes on at the top of its first.
    const TMot& a = Mot(m, "L0");
    EXPECT_EQ(a.Page, 1);
    int lDroite = 0, lSuite = -1;
    for (int k = 0; k < 150; ++k) {
      const TMot& w = Mot(m, "L" + QString::number(k));
      if (w.Page == 1 && w.Gauche > 105) ++lDroite;
      if (w.Page == 2 && lSuite < 0) lSuite = k;
    }
    EXPECT_GT(lDroite, 40);
    ASSERT_GT(lSuite, 0);
    EXPECT_NEAR(Mot(m, "L" + QString::number(lSuite)).Haut, a.Haut, 0.3);
    EXPECT_NEAR(Mot(m, "L" + QString::number(lSuite)).Gauche, Gauche, 0.5);
    // A page break: the next page's first column.
    EXPECT_EQ(Mot(m, "NOUVELLE").Page, Mot(m, "L149").Page + 1);
    EXPECT_NEAR(Mot(m, "NOUVELLE").Gauche, Gauche, 0.5);
    EXPECT_EQ(Mot(m, "NOUVELLE").Page, lPages);
  }
}

// Columns of their own widths (\colno, \colw, \colsr) with a rule in the
// middle of each space between them; a section holding a table keeps the
// full width; a letter asking for absurd columns prints every word once, on
// the paper.
TEST(ColonnesCourrier, LargeursFiletEtBornes) {
  using namespace ColonnesCourrier_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext or pdftoppm missing";
  const std::string lLargeurs =
      "\\cols3\\linebetcol\\colno1\\colw2000\\colsr400\\colno2\\colw4000\\colsr400\\colno3\\colw2838 ";
  const std::string r = Debut + "\\sectd" + lLargeurs + "\\pard UN\\par " + Paragraphes("u", 3) +
                        "\\column\\pard DEUX\\par " + Paragraphes("d", 3) + "\\column\\pard TROIS\\par}";
  const auto m = Mots(r, 300);
  EXPECT_NEAR(Mot(m, "UN").Gauche, Gauche, 0.5);
  EXPECT_NEAR(Mot(m, "DEUX").Gauche, Gauche + 2400 * MmParTwip, 0.5);
  EXPECT_NEAR(Mot(m, "TROIS").Gauche, Gauche + 6800 * MmParTwip, 0.5);
  EXPECT_NEAR(Mot(m, "TROIS").Haut, Mot(m, "UN").Haut, 0.3);
  // The rules, beside the columns' first lines; none in a column.
  const double y = (Mot(m, "UN").Haut + Mot(m, "UN").Bas) / 2;
  EXPECT_LT(Gris(r, Gauche + 2200 * MmParTwip, y), 128);
  EXPECT_LT(Gris(r, Gauche + 6600 * MmParTwip, y), 128);
  EXPECT_GT(Gris(r, Gauche + 3000 * MmParTwip, y), 200);
  EXPECT_GT(Gris(Debut + "\\sectd\\cols3\\colno1\\colw2000\\colsr400\\pard UN\\par\\column\\pard DEUX\\par}",
                 Gauche + 2200 * MmParTwip, y),
            200);

  const std::string lTable = "\\trowd\\cellx3000\\cellx9000\\intbl CELLULE\\cell\\intbl large\\cell\\row\\pard ";
  std::string lLong;
  for (int k = 0; k < 30; ++k) lLong += "mot" + std::to_string(k) + " ";
  struct TCas {
    const char* Nom;
    std::string Rtf;
  };
  const TCas lCas[] = {
      {"table", Debut + "\\sectd\\cols2 " + lTable + "\\pard " + lLong + "\\par}"},
      {"nombre", Debut + "\\sectd\\cols2147483647\\colsx-5 \\pard " + lLong + "\\par\\column\\column\\pard FIN\\par}"},
      {"largeurs", Debut + "\\sectd\\cols2\\colno1\\colw99999999\\colsr-4\\colno2\\colw-3\\colno99999\\colw7 \\pard " +
                       lLong + "\\par}"},
      {"ecart", Debut + "\\sectd\\cols3\\colsx31680 \\pard " + lLong + "\\par}"},
  };
  for (const TCas& c : lCas) {
    SCOPED_TRACE(c.Nom);
    int lPages = 0;
    const auto x = Mots(c.Rtf, 300, &lPages);
    for (int k = 0; k < 30; ++k) EXPECT_EQ(Tous(x, "mot" + QString::number(k)).size(), 1u) << k;
    for (const TMot& w : x) {
      EXPECT_GT(w.Gauche, Gauche - 0.5) << w.Texte.toStdString();
      EXPECT_LT(w.Droite, 210 - 20 + 0.5) << w.Texte.toStdString();
    }
  }
  // The table's section: its paragraph across the body.
  const auto t = Mots(lCas[0].Rtf, 300);
  EXPECT_GT(Mot(t, "mot29").Droite - Mot(t, "mot0").Gauche, Largeur / 2);
}

// A paragraph the column's end cuts breaks as on a page: under widow and
// orphan control, never one line alone on either side; kept whole, wholly
// in the next column; the paragraph kept with the next one goes with it; the
// same from the last column to the next page. Without those words the
// column holds what fits.
TEST(ColonnesCourrier, VeuvesEtLiaisonsDansLesColonnes) {
  using namespace ColonnesCourrier_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext or pdftoppm missing";
  const int C = LignesParColonne();
  ASSERT_GT(C, 20);
  struct TCas {
    const char* Nom;
    int Avant;            // lines of the paragraph before
    std::string Suite;    // what follows it
    const char* Premier;  // the word that starts the next column
    int Page;             // on that page
  };
  const TCas lCas[] = {
      {"orpheline", C - 1, Lignes("b", 4, "\\widctlpar"), "b0", 1},
      {"veuve", C - 2, Lignes("b", 3, "\\widctlpar"), "b0", 1},
      {"avant-derniere", C - 3, Lignes("b", 4, "\\widctlpar"), "b2", 1},
      {"entier", C - 3, Lignes("b", 5, "\\keep"), "b0", 1},
      {"avec suivant", C - 1, Lignes("t", 1, "\\keepn") + Lignes("b", 4), "t0", 1},
      {"titres lies", C - 2, Lignes("t", 1, "\\keepn") + Lignes("u", 1, "\\keepn") + Lignes("b", 4), "t0", 1},
      {"page suivante", 2 * C - 1, Lignes("b", 4, "\\widctlpar"), "b0", 2},
      {"sans controle", C - 1, Lignes("b", 4), "b1", 1},
  };
  for (const TCas& c : lCas) {
    SCOPED_TRACE(c.Nom);
    const std::string r = Debut + "\\sectd\\cols2 " + Lignes("a", c.Avant) + c.Suite + "}";
    for (const int lDpi : Resolutions) {
      SCOPED_TRACE(lDpi);
      const auto m = Mots(r, lDpi);
      const TMot &a = Mot(m, "a0"), &x = Mot(m, c.Premier);
      // At the top of the right column (page one), or of the next page's left one.
      EXPECT_EQ(x.Page, c.Page);
      EXPECT_NEAR(x.Haut, a.Haut, 0.3);
      EXPECT_NEAR(x.Gauche, c.Page == 1 ? Gauche + (Largeur + 720 * MmParTwip) / 2 : Gauche, 0.5);
      // Every line once, each after the one before.
      for (const char* n : {"a", "t", "u", "b"})
        for (int k = 0; k < 5; ++k) EXPECT_LE(Tous(m, n + QString::number(k)).size(), 1u) << n << k;
      EXPECT_EQ(Tous(m, "b3").size(), c.Suite.find("b3") != std::string::npos ? 1u : 0u);
    }
  }
}

// A footnote whose mark is in a column prints at the foot of the mark's
// page, the columns ending above it: a short section's and a full page's,
// whose text goes on to the next page.
TEST(ColonnesCourrier, NotesDeBasDePageDansLesColonnes) {
  using namespace ColonnesCourrier_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext or pdftoppm missing";
  auto lNote = [](const std::string& aTexte) {
    return "{\\super\\chftn}{\\footnote\\pard\\plain\\fs20{\\super\\chftn} " + aTexte + "\\par}";
  };
  const std::string lCourt = Debut + "\\pard AVANT\\par\\sect\\sectd\\sbknone\\cols2 " + Paragraphes("G", 3) +
                             "\\column\\pard DROITE" + lNote("NOTEUN premier renvoi") + " suite\\par" +
                             "\\sect\\sectd\\sbknone\\pard APRES\\par}";
  const std::string lPlein = Debut + "\\sectd\\cols2 " + Paragraphes("L", 30) + "\\pard MARQUE" +
                             lNote("NOTEDEUX second renvoi") + "\\par " + Paragraphes("M", 150) + "}";
  for (const int lDpi : Resolutions) {
    SCOPED_TRACE(lDpi);
    int lPages = 0;
    auto m = Mots(lCourt, lDpi, &lPages);
    const TMot& n = Mot(m, "NOTEUN");
    EXPECT_EQ(lPages, 1);
    EXPECT_EQ(n.Page, 1);
    EXPECT_GT(n.Haut, 250);
    EXPECT_NEAR(n.Gauche, Gauche, 3);
    EXPECT_LT(Mot(m, "APRES").Bas, n.Haut);

    m = Mots(lPlein, lDpi, &lPages);
    const TMot& x = Mot(m, "NOTEDEUX");
    EXPECT_EQ(x.Page, 1);
    EXPECT_EQ(Mot(m, "MARQUE").Page, 1);
    EXPECT_GT(x.Haut, 250);
    // Every line once; those of page one above the note.
    for (int k = 0; k < 150; ++k) {
      const auto w = Tous(m, "M" + QString::number(k));
      ASSERT_EQ(w.size(), 1u) << k;
      if (w.front()->Page == 1) EXPECT_LT(w.front()->Bas, x.Haut - 1) << k;
    }
    EXPECT_EQ(Tous(m, "NOTEDEUX").size(), 1u);
  }
}

// A section that starts in the next column (\\sbkcol) goes on at the top
// of the column after the previous section's last one, in like columns;
// at the next page's first column where that one was the last, and on a
// page of its own after a section in other columns or none.
TEST(ColonnesCourrier, SectionALaColonneSuivante) {
  using namespace ColonnesCourrier_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext or pdftoppm missing";
  const std::string lDeux = "\\sect\\sectd\\sbkcol\\cols2 \\pard JEUDI\\par " + Paragraphes("J", 2);
  const std::string lApres = "\\sect\\sectd\\sbknone\\pard APRES\\par}";
  struct TCas {
    const char* Nom;
    std::string Rtf;
    int Page;
    bool Droite;
  };
  const TCas lCas[] = {
      {"colonne suivante", Debut + "\\sectd\\cols2 " + Paragraphes("G", 3) + lDeux + lApres, 1, true},
      {"derniere colonne", Debut + "\\sectd\\cols2 " + Paragraphes("G", 3) + "\\column" + Paragraphes("D", 2) + lDeux + lApres,
       2, false},
      {"une colonne avant", Debut + "\\sectd " + Paragraphes("G", 3) + lDeux + lApres, 2, false},
      {"autres colonnes", Debut + "\\sectd\\cols3 " + Paragraphes("G", 3) + lDeux + lApres, 2, false},
  };
  for (const TCas& c : lCas) {
    SCOPED_TRACE(c.Nom);
    for (const int lDpi : Resolutions) {
      SCOPED_TRACE(lDpi);
      int lPages = 0;
      const auto m = Mots(c.Rtf, lDpi, &lPages);
      const TMot &g = Mot(m, "G0"), &j = Mot(m, "JEUDI"), &j1 = Mot(m, "J1"), &x = Mot(m, "APRES");
      EXPECT_EQ(j.Page, c.Page);
      EXPECT_EQ(lPages, c.Page);
      EXPECT_NEAR(j.Haut, g.Haut, 0.3);
      EXPECT_NEAR(j.Gauche, c.Droite ? Gauche + (Largeur + 720 * MmParTwip) / 2 : Gauche, 0.5);
      // It goes on below in its column or in the next; what follows below the columns.
      EXPECT_EQ(j1.Page, c.Page);
      EXPECT_TRUE(j1.Haut > j.Bas || j1.Gauche > j.Droite) << j1.Haut << " " << j1.Gauche;
      EXPECT_EQ(x.Page, c.Page);
      EXPECT_GT(x.Haut, std::max(j.Bas, j1.Bas));
      EXPECT_NEAR(x.Gauche, Gauche, 0.5);
    }
  }
}

// The mail reads a section's columns as its running text, in order; a
// column break inside a paragraph ends it.
TEST(ColonnesCourrier, CourrielDansLOrdre) {
  using namespace ColonnesCourrier_test_detail;
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(Debut + "\\sectd\\cols2 \\pard UN deux\\column trois\\par\\pard QUATRE\\par}"));
  EXPECT_EQ(t.TexteBrut(), "UN deux\r\ntrois\r\nQUATRE\r\n");
  const std::string h = t.EnregistrerHTML();
  const size_t a = h.find("UN deux"), b = h.find("trois"), c = h.find("QUATRE");
  EXPECT_TRUE(a < b && b < c && c != std::string::npos) << h;
}

// A paragraph the column's end cuts, the next column being of another
// width: its first lines at the foot of the column it starts in, the rest
// laid out again at the next one's width from the cut on, at its top; the
// same from the last column to the next page's first. Every word once, in
// order, inside its column.
TEST(ColonnesCourrier, ParagrapheCoupeEntreLargeursDifferentes) {
  using namespace ColonnesCourrier_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext or pdftoppm missing";
  const int C = LignesParColonne();
  ASSERT_GT(C, 20);
  std::string lLong;
  for (int k = 0; k < 150; ++k) lLong += "w" + std::to_string(k) + " ";
  struct TCas {
    const char* Nom;
    std::string Colonnes;
    int Avant;          // one-line paragraphs before the long one
    double L1, E, L2;  // the columns' widths and the space between (twips)
    int Page;           // the page the rest starts on
    const char* Veuves;
  };
  const TCas lCas[] = {
      {"etroite puis large", "\\colno1\\colw3000\\colsr600\\colno2\\colw6038 ", C - 3, 3000, 600, 6038, 1, ""},
      {"veuves", "\\colno1\\colw3000\\colsr600\\colno2\\colw6038 ", C - 3, 3000, 600, 6038, 1, "\\widctlpar"},
      {"large puis etroite, page suivante", "\\colno1\\colw6038\\colsr600\\colno2\\colw3000 ", 2 * C - 3, 6038, 600,
       3000, 2, "\\widctlpar"},
      {"apres une page", "\\colno1\\colw3000\\colsr600\\colno2\\colw6038 ", C - 3, 3000, 600, 6038, 1, ""},
  };
  for (const TCas& c : lCas) {
    SCOPED_TRACE(c.Nom);
    // The last case's section starts on page two, after a page of running text.
    const std::string lAvant = &c == &lCas[3] ? "\\pard PREMIERE page\\par\\sect\\sectd\\sbkpage" : "\\sectd";
    const std::string r = Debut + lAvant + "\\cols2" + c.Colonnes + Paragraphes("a", c.Avant) + "\\pard" + c.Veuves +
                          " " + lLong + "\\par}";
    for (const int lDpi : Resolutions) {
      SCOPED_TRACE(lDpi);
      const auto m = Mots(r, lDpi);
      const double x1 = Gauche, x2 = Gauche + (c.L1 + c.E) * MmParTwip;
      auto lColonne = [&](const TMot& w) { return w.Gauche > x2 - 0.5 ? 2 : 1; };
      // The cut paragraph's first column: the one the filler ends in.
      const TMot& lDernier = Mot(m, "a" + QString::number(c.Avant - 1));
      const int lPremiere = lColonne(lDernier);
      std::vector<const TMot*> w;
      for (int k = 0; k < 150; ++k) {
        const auto t = Tous(m, "w" + QString::number(k));
        ASSERT_EQ(t.size(), 1u) << k;
        w.push_back(t.front());
      }
      // Its first lines at the foot of the column it starts in, right under the filler.
      EXPECT_EQ(w[0]->Page, lDernier.Page);
      EXPECT_EQ(lColonne(*w[0]), lPremiere);
      EXPECT_GT(w[0]->Haut, lDernier.Bas - 0.5);
      EXPECT_LT(w[0]->Haut - lDernier.Bas, 2.0);
      // The rest from the top of the next column, laid out at its width.
      size_t s = 1;
      while (s < w.size() && w[s]->Page == w[0]->Page && lColonne(*w[s]) == lPremiere) ++s;
      ASSERT_LT(s, w.size());
      EXPECT_EQ(w[s]->Page, Mot(m, "a0").Page + c.Page - 1);
      EXPECT_EQ(lColonne(*w[s]), lPremiere == 1 ? 2 : 1);
      EXPECT_NEAR(w[s]->Haut, Mot(m, "a0").Haut, 0.3);
      EXPECT_NEAR(w[s]->Gauche, lPremiere == 1 ? x2 : x1, 0.5);
      // In order, each inside its column; the next column's lines as full as its width allows.
      const double lFin1 = x1 + c.L1 * MmParTwip, lFin2 = x2 + c.L2 * MmParTwip;
      double lPlusADroite = 0;
      for (size_t k = 0; k < w.size(); ++k) {
        const double lBord = lColonne(*w[k]) == 1 ? lFin1 : lFin2;
        EXPECT_LT(w[k]->Droite, lBord + 0.5) << k;
        if (k > 0) {
          const auto lOrdre = [&](const TMot* x) {
            return std::make_tuple(x->Page, lColonne(*x), std::round(x->Haut * 10), x->Gauche);
          };
          EXPECT_LT(lOrdre(w[k - 1]), lOrdre(w[k])) << k;
        }
        if (w[k]->Page == w[s]->Page && lColonne(*w[k]) == lColonne(*w[s]))
          lPlusADroite = std::max(lPlusADroite, w[k]->Droite);
      }
      const double lFinSuite = lPremiere == 1 ? lFin2 : lFin1;
      EXPECT_GT(lPlusADroite, lFinSuite - 15) << lPlusADroite;
    }
  }
}

// Lines of exact height (their font taller than the line, so each starts
// a little above its place) in two columns starting the letter: every word
// printed once, 60 a column as the word processor prints them, the first at
// the body's top.
TEST(ColonnesCourrier, LignesDeHauteurExacte) {
  using namespace ColonnesCourrier_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler missing";
  std::string r = Debut + "\\fs24\\sectd\\cols2\\colsx567 ";
  for (int i = 1; i <= 130; ++i) r += "\\pard\\sl-240\\slmult0 W" + std::to_string(i) + "\\par ";
  for (const int lDpi : Resolutions) {
    const auto m = Mots(r + "}", lDpi);
    for (int i = 1; i <= 130; ++i) ASSERT_EQ(Tous(m, QString("W%1").arg(i)).size(), 1u) << lDpi << " dpi: W" << i;
    const struct {
      int Mot, Page;
      bool AGauche;
    } lPlaces[] = {{1, 1, true}, {60, 1, true}, {61, 1, false}, {120, 1, false}, {121, 2, true}};
    for (const auto& c : lPlaces) {
      const TMot& w = Mot(m, QString("W%1").arg(c.Mot));
      EXPECT_EQ(w.Page, c.Page) << lDpi << " dpi: W" << c.Mot;
      EXPECT_EQ(w.Gauche < 100, c.AGauche) << lDpi << " dpi: W" << c.Mot;
    }
    EXPECT_NEAR(Mot(m, "W61").Haut, Mot(m, "W1").Haut, 0.2) << lDpi;
    EXPECT_NEAR(Mot(m, "W1").Haut, 1134 * MmParTwip, 1.0) << lDpi;
  }
}
