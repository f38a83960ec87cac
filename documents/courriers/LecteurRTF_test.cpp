// The reader's paragraph and character formats as printed: letters printed
// through the user's print path into PDFs at two resolutions, the words'
// positions read back with pdftotext and compared in millimetres with where
// the letter puts them (a twip is 1/1440 inch). Each letter has a word at
// the body's left edge (REPERE) from which horizontal places are measured.
#include "documents/courriers/LecteurRTF.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QLocale>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QTextTable>
#include <algorithm>
#include <string>
#include <vector>

#include "documents/courriers/ChampsRTF.h"
#include "documents/courriers/Courrier.h"
#include "documents/courriers/EnTeteEtablissement.h"
#include "documents/courriers/TexteRiche.h"
#include "documents/testsupport/ImpressionLettreEssai.h"
#include "platform/DateTime.h"
#include "platform/Forms.h"

namespace LecteurRTF_test_detail {
using namespace ImpressionLettreEssai;

const std::string Debut = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}\\margl1134\\margr1134\\f0\\fs24 ";
}  // namespace LecteurRTF_test_detail

// Indents and tab stops: where a word starts (or ends, or is centred),
// measured from the body's left edge.
TEST(FormatsImprimes, RetraitsEtTabulations) {
  using namespace LecteurRTF_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  enum TBord { Gauche, Droite, Centre };
  struct TCas {
    const char* Nom;
    std::string Paragraphe;
    const char* Mot;
    TBord Bord;
    double Twips;  // from the body's left edge
  };
  const std::vector<TCas> lCas = {
      {"li", "\\pard\\li5669 ADRESSE\\par", "ADRESSE", Gauche, 5669},
      {"fi", "\\pard\\li1134\\fi567 PREMIERE\\par", "PREMIERE", Gauche, 1701},
      {"tx", "\\pard\\tx5669 A\\tab ICI\\par", "ICI", Gauche, 5669},
      {"tx li", "\\pard\\li1134\\tx5669 A\\tab LA\\par", "LA", Gauche, 5669},
      {"tqr", "\\pard\\tqr\\tx5669 A\\tab FIN\\par", "FIN", Droite, 5669},
      {"tqc", "\\pard\\tqc\\tx5669 A\\tab MILIEU\\par", "MILIEU", Centre, 5669},
      {"deftab", "\\pard A\\tab DEFAUT\\par", "DEFAUT", Gauche, 720},
      {"hanging", "\\pard\\li1701\\fi-567 ET\\tab SUITE\\par", "SUITE", Gauche, 1701},
      {"hanging label", "\\pard\\li1701\\fi-567 ET\\tab SUITE\\par", "ET", Gauche, 1134},
      // A decimal stop aligns on the point; a number without one ends there.
      {"tqdec without point", "\\pard\\tqdec\\tx5669 A\\tab 198,40\\par", "198,40", Droite, 5669},
      {"tqdec", "\\pard\\tqdec\\tx5669 A\\tab 7.55\\par", "7.55", Gauche, 5669 - 133},  // a digit: 133 twips
      // A right stop at the body's right edge (A4, 2 cm margins) keeps its text on the line.
      {"tqr at the edge", "\\pard\\tqr\\tx9638 A\\tab BORD\\par", "BORD", Droite, 9638},
      // A cell's last paragraph, ended by \cell rather than \par (most cells
      // have only that one), keeps its own alignment, indents and stops; one
      // ended by \par before it too. The cells span 0 to 9000.
      {"cell qr", "\\trowd\\cellx9000\\pard\\intbl\\qr DROITE\\cell\\row", "DROITE", Droite, 9000},
      {"cell qc", "\\trowd\\cellx9000\\pard\\intbl\\qc CENTRE\\cell\\row", "CENTRE", Centre, 4500},
      {"cell li", "\\trowd\\cellx9000\\pard\\intbl\\li2000 DECALE\\cell\\row", "DECALE", Gauche, 2000},
      {"cell tx", "\\trowd\\cellx9000\\pard\\intbl\\tx5000 A\\tab TAB\\cell\\row", "TAB", Gauche, 5000},
      {"cell par", "\\trowd\\cellx9000\\pard\\intbl\\qr AVANT\\par\\pard\\intbl\\qc APRES\\cell\\row", "AVANT", Droite,
       9000},
      {"cell after par", "", "APRES", Centre, 4500},
  };
  for (const int lDpi : {300, 600}) {
    std::string lRtf = Debut + "\\pard REPERE\\par\\pard\\qr ADROITE\\par\\pard\\qr\\ri1134 RETRAIT\\par ";
    for (const TCas& c : lCas) lRtf += c.Paragraphe;
    const TImpression m = Imprimer(lRtf + "}", lDpi);
    const TMot *lRepere = m.Mot("REPERE"), *lADroite = m.Mot("ADROITE"), *lRetrait = m.Mot("RETRAIT");
    ASSERT_TRUE(lRepere && lADroite && lRetrait) << lDpi;
    // \ri: from the body's right edge.
    EXPECT_NEAR(lADroite->Droite - lRetrait->Droite, 1134 * MmParTwip, 0.6) << lDpi;
    for (const TCas& c : lCas) {
      const TMot* w = m.Mot(c.Mot);
      ASSERT_TRUE(w) << c.Nom << " at " << lDpi;
      const double x = c.Bord == Gauche ? w->Gauche : c.Bord == Droite ? w->Droite : (w->Gauche + w->Droite) / 2;
      EXPECT_NEAR(x - lRepere->Gauche, c.Twips * MmParTwip, 0.6) << c.Nom << " at " << lDpi << " dpi";
    }
  }
}

// A decimal stop aligns on the separator of the locale the letter is printed in.
TEST(FormatsImprimes, TabulationDecimaleSelonLaLangue) {
  using namespace LecteurRTF_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  struct TCas {
    QLocale::Language Langue;
    const char* Montant;
    bool Gauche;  // else the right edge
    double Twips;
  };
  const TCas lCas[] = {
      {QLocale::French, "7,55", true, 5669 - 133},  // a digit: 133 twips
      {QLocale::French, "7.55", false, 5669},       // no comma: ends at the stop
      {QLocale::English, "7,55", false, 5669},
  };
  const QLocale lAvant;
  for (const TCas& c : lCas) {
    QLocale::setDefault(QLocale(c.Langue));
    const TImpression m =
        Imprimer(Debut + "\\pard REPERE\\par\\pard\\tqdec\\tx5669 A\\tab " + c.Montant + "\\par}", 300);
    QLocale::setDefault(lAvant);
    const TMot *lRepere = m.Mot("REPERE"), *w = m.Mot(c.Montant);
    ASSERT_TRUE(lRepere && w) << c.Montant;
    const double x = c.Gauche ? w->Gauche : w->Droite;
    EXPECT_NEAR(x - lRepere->Gauche, c.Twips * MmParTwip, 0.6)
        << QLocale::languageToString(c.Langue).toStdString() << " " << c.Montant;
  }
}

// \deftab moves the default stops; a leader fills the tab with dots.
TEST(FormatsImprimes, TabulationsParDefautEtPoints) {
  using namespace LecteurRTF_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  for (const int lDpi : {300, 600}) {
    const TImpression m = Imprimer(
        "{\\rtf1\\ansi\\deftab1134{\\fonttbl{\\f0 Liberation Sans;}}\\margl1134\\f0\\fs24 \\pard REPERE\\par "
        "\\pard A\\tab DEFAUT\\par\\pard\\tldot\\tx8000 Nom\\tab\\par\\pard\\tx2000\\tlhyph\\tx8000 X\\tab Y\\tab "
        "Z\\par\\pard Z\\par}",
        lDpi);
    const TMot *lRepere = m.Mot("REPERE"), *lDefaut = m.Mot("DEFAUT");
    ASSERT_TRUE(lRepere && lDefaut) << lDpi;
    EXPECT_NEAR(lDefaut->Gauche - lRepere->Gauche, 1134 * MmParTwip, 0.6) << lDpi;
    // A run of dots after "Nom" reaching the stop, none after Y's plain stop.
    static const QRegularExpression lPoints("Nom\\s*\\.{20,}");
    EXPECT_TRUE(lPoints.match(QString::fromStdString(m.Texte())).hasMatch()) << m.Texte();
    static const QRegularExpression lTirets("Y\\s*-{10,}\\s*Z");
    EXPECT_TRUE(lTirets.match(QString::fromStdString(m.Texte())).hasMatch()) << m.Texte();
    // The leader touches Z, so Y, the leader and Z read as one word: Z's left
    // edge is that word's right one less Z's width (Z alone below).
    const TMot* z = m.Mot("Z");
    const auto lLigne =
        std::find_if(m.Mots.begin(), m.Mots.end(), [](const TMot& w) { return w.Texte.endsWith("-Z"); });
    ASSERT_TRUE(z && lLigne != m.Mots.end()) << m.Texte();
    EXPECT_NEAR(lLigne->Droite - (z->Droite - z->Gauche) - lRepere->Gauche, 8000 * MmParTwip, 0.6) << lDpi;
  }
}

// A leader reads in its line's order, touching the text on either side, as
// the word processor writes it ("1.....198,40": one word), whatever holds the
// paragraph: the body, a table cell, a header, a paragraph running onto the
// next page; nothing is drawn twice.
TEST(FormatsImprimes, MeneursDansLOrdreDeLaLigne) {
  using namespace LecteurRTF_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  std::string lLettre =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\margl1134\\margr1134\\f0\\fs22 "
      "{\\header\\pard\\tldot\\tqr\\tx8000 ENTETE\\tab H1\\par}"
      "\\pard REPERE\\par"
      "\\pard\\tqc\\tx6236\\tldot\\tqdec\\tx9071 Forfait\\tab 1\\tab 198,40\\par"
      "\\pard\\tlul\\tqdec\\tx9071 {\\b Total}\\tab {\\b 174,35}\\par"
      "\\trowd\\cellx9000\\pard\\intbl\\tldot\\tqr\\tx8000 CELLULE\\tab C1\\cell\\row"
      "\\pard\\tldot\\tx8000 ";
  // One paragraph of 70 lines: it runs onto page two.
  for (int i = 1; i <= 70; ++i) lLettre += "L" + std::to_string(i) + "\\tab A" + std::to_string(i) + "\\line ";
  lLettre += "FIN\\par}";
  for (const int lDpi : {300, 600}) {
    const TImpression m = Imprimer(lLettre, lDpi);
    const TMot* lRepere = m.Mot("REPERE");
    ASSERT_TRUE(lRepere) << lDpi;
    auto lUnMot = [&](const QString& aMotif) -> const TMot* {
      const QRegularExpression e(QRegularExpression::anchoredPattern(aMotif));
      const TMot* r = nullptr;
      int n = 0;
      for (const TMot& w : m.Mots)
        if (e.match(w.Texte).hasMatch()) r = &w, ++n;
      EXPECT_EQ(n, 1) << aMotif.toStdString() << " at " << lDpi << ": " << m.Texte();
      return n == 1 ? r : nullptr;
    };
    lUnMot("1\\.{20,}198,40");
    lUnMot("Total_{20,}174,35");
    if (const TMot* w = lUnMot("CELLULE\\.{20,}C1"))
      EXPECT_NEAR(w->Droite - lRepere->Gauche, 8000 * MmParTwip, 0.6) << lDpi;
    // The header, once a page.
    int lEnTetes = 0;
    for (const TMot& w : m.Mots)
      if (w.Texte.contains(QRegularExpression("^ENTETE\\.{20,}H1$"))) {
        ++lEnTetes;
        EXPECT_NEAR(w.Droite - lRepere->Gauche, 8000 * MmParTwip, 0.6) << w.Page << " at " << lDpi;
      }
    EXPECT_EQ(lEnTetes, 2) << lDpi;
    for (int i = 1; i <= 70; ++i)
      if (const TMot* w = lUnMot(QString("L%1\\.{10,}A%1").arg(i)))
        EXPECT_NEAR(w->Gauche, lRepere->Gauche, 0.6) << i << " at " << lDpi;
    EXPECT_EQ(m.Mots.back().Page, 2) << lDpi;
  }
}

// A cell centred or at the bottom of its row (\clvertalc, \clvertalb) beside
// a taller one: its line is level with the middle or last line of the other.
TEST(FormatsImprimes, CellulesCentreesEtEnBas) {
  using namespace LecteurRTF_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  for (const int lDpi : {300, 600}) {
    const TImpression m =
        Imprimer(Debut +
                     "\\pard REPERE\\par\\trowd\\clvertalc\\cellx3000\\clvertalb\\cellx6000\\clvertalt"
                     "\\cellx9000\\pard\\intbl MILIEU\\cell\\pard\\intbl BAS\\cell\\pard\\intbl "
                     "UN\\line DEUX\\line TROIS\\cell\\row\\pard\\par}",
                 lDpi);
    const TMot *lMilieu = m.Mot("MILIEU"), *lBas = m.Mot("BAS"), *lDeux = m.Mot("DEUX"), *lTrois = m.Mot("TROIS");
    ASSERT_TRUE(lMilieu && lBas && lDeux && lTrois) << m.Texte();
    EXPECT_NEAR(lMilieu->Haut, lDeux->Haut, 0.3) << lDpi;
    EXPECT_NEAR(lBas->Haut, lTrois->Haut, 0.3) << lDpi;
  }
}

// Cells merged down (\clvmgf, \clvmrg) make one cell over their rows: its
// text centred over both, the next row below them; a merged cell's own text
// stays, after the first one's.
TEST(FormatsImprimes, CellulesFusionneesVerticalement) {
  using namespace LecteurRTF_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  const std::string lLigne1 = "\\trowd\\clvmgf\\clvertalc\\cellx3000\\cellx6000\\clvmgf\\cellx9000";
  const std::string lLigne2 = "\\trowd\\clvmrg\\clvertalc\\cellx3000\\cellx6000\\clvmrg\\cellx9000";
  const std::string lLigne3 = "\\trowd\\cellx3000\\cellx6000\\cellx9000";
  for (const int lDpi : {300, 600}) {
    const TImpression m =
        Imprimer(Debut + "\\pard REPERE\\par" + lLigne1 +
                     "\\pard\\intbl LUNDI\\cell\\pard\\intbl MATIN\\cell\\pard\\intbl X\\cell\\row" + lLigne2 +
                     "\\pard\\intbl\\cell\\pard\\intbl SOIR\\cell\\pard\\intbl Y\\cell\\row" + lLigne3 +
                     "\\pard\\intbl MARDI\\cell\\pard\\intbl JOUR\\cell\\pard\\intbl Z\\cell\\row\\pard\\par}",
                 lDpi);
    const TMot *lLundi = m.Mot("LUNDI"), *lMatin = m.Mot("MATIN"), *lSoir = m.Mot("SOIR"), *lMardi = m.Mot("MARDI");
    const TMot *x = m.Mot("X"), *y = m.Mot("Y"), *lJour = m.Mot("JOUR");
    ASSERT_TRUE(lLundi && lMatin && lSoir && lMardi && x && y && lJour) << m.Texte();
    EXPECT_NEAR(lLundi->Haut, (lMatin->Haut + lSoir->Haut) / 2, 0.3) << lDpi;
    EXPECT_NEAR(lMardi->Haut, lJour->Haut, 0.1) << lDpi;
    EXPECT_GT(lMardi->Haut, lSoir->Bas) << lDpi;
    // The merged cell's own text: below the first one's, in its column.
    EXPECT_NEAR(y->Haut, lSoir->Haut, 0.1) << lDpi;
    EXPECT_NEAR(y->Gauche, x->Gauche, 0.1) << lDpi;
    EXPECT_EQ(QString::fromStdString(m.Texte()).count("LUNDI"), 1) << lDpi;
  }
}

// An empty cell merged down (a free slot in a timetable), its continuing
// cells empty as word processors write them: every row kept, in order.
TEST(FormatsImprimes, CelluleVideFusionnee) {
  using namespace LecteurRTF_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  const std::string lSuite = "\\trowd\\clvmrg\\cellx3000\\cellx6000\\pard\\intbl\\cell\\pard\\intbl ";
  for (const int lLignes : {2, 3}) {
    std::string lLettre = Debut + "\\trowd\\clvmgf\\cellx3000\\cellx6000\\pard\\intbl\\cell\\pard\\intbl L1\\cell\\row";
    for (int i = 2; i <= lLignes; ++i) lLettre += lSuite + "L" + std::to_string(i) + "\\cell\\row";
    lLettre += "\\trowd\\cellx3000\\cellx6000\\pard\\intbl MARDI\\cell\\pard\\intbl FIN\\cell\\row\\pard\\par}";
    const TImpression m = Imprimer(lLettre, 300);
    const TMot* lPrecedent = nullptr;
    for (int i = 1; i <= lLignes; ++i) {
      const TMot* w = m.Mot(QString("L%1").arg(i));
      ASSERT_TRUE(w) << lLignes << ": " << m.Texte();
      if (lPrecedent) EXPECT_GT(w->Haut, lPrecedent->Bas) << lLignes << " L" << i;
      lPrecedent = w;
    }
    const TMot *lMardi = m.Mot("MARDI"), *lFin = m.Mot("FIN");
    ASSERT_TRUE(lMardi && lFin) << lLignes << ": " << m.Texte();
    EXPECT_GT(lMardi->Haut, lPrecedent->Bas) << lLignes;
    EXPECT_NEAR(lFin->Haut, lMardi->Haut, 0.1) << lLignes;
  }
}

// Spacing and stops past any paper (a damaged or hostile letter) are
// bounded to 22 inches: the letter prints on a few pages, every word shown.
TEST(FormatsImprimes, LongueursDemesureesBornees) {
  using namespace LecteurRTF_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  const TImpression m = Imprimer(Debut +
                                     "\\pard\\sa2147483647\\sb2147483647 UN\\par\\pard DEUX\\par"
                                     "\\trowd\\cellx3000\\pard\\intbl\\sb2000000000\\sa2000000000 TROIS\\cell\\row"
                                     "\\pard\\sl-2147483647\\tx2147483647 QUATRE\\tab CINQ\\par}",
                                 300);
  for (const char* w : {"UN", "DEUX", "TROIS", "QUATRE", "CINQ"})
    EXPECT_TRUE(m.Mot(w)) << w << ": " << m.Texte();
  ASSERT_FALSE(m.Mots.empty());
  EXPECT_LE(m.Mots.back().Page, 40);
}

// Space before and after paragraphs, exact and at-least line heights,
// multiples of the single line: distances between the tops of lines.
TEST(FormatsImprimes, Espacements) {
  using namespace LecteurRTF_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  struct TCas {
    const char* Nom;
    std::string Lettre;   // lines UN and DEUX
    double Lignes, Plus;  // their tops are so many single lines and millimetres apart
  };
  const std::vector<TCas> lCas = {
      {"sa", "\\pard\\sa567 UN\\par\\pard DEUX\\par", 1, 10},
      {"sb", "\\pard UN\\par\\pard\\sb567 DEUX\\par", 1, 10},
      // One after the other, as word processors put them (Qt keeps the larger).
      {"sa then sb", "\\pard\\sa567 UN\\par\\pard\\sb283 DEUX\\par", 1, 15},
      // A cell's first paragraph's space before, its last one's space after.
      {"sb first in a cell", "\\pard UN\\par\\trowd\\cellx5000\\pard\\intbl\\sb567 DEUX\\cell\\row\\pard\\par", 1, 10},
      {"sa last in a cell", "\\trowd\\cellx5000\\pard\\intbl\\sa567 UN\\cell\\row\\pard DEUX\\par", 1, 10},
      {"sa then sb in a cell",
       "\\trowd\\cellx5000\\pard\\intbl\\sa567 UN\\par\\pard\\intbl\\sb283 DEUX\\cell\\row\\pard\\par", 1, 15},
      {"sl exact", "\\pard\\sl-567 UN\\line DEUX\\par", 0, 10},
      {"sl at least", "\\pard\\sl567 UN\\line DEUX\\par", 0, 10},
      {"slmult", "\\pard\\sl480\\slmult1 UN\\line DEUX\\par", 2, 0},
  };
  for (const int lDpi : {300, 600}) {
    const auto lEcart = [&](const std::string& aLettre) {
      const TImpression m = Imprimer(Debut + aLettre + "}", lDpi);
      const TMot *a = m.Mot("UN"), *b = m.Mot("DEUX");
      return a && b ? b->Haut - a->Haut : -1000.0;
    };
    const double lSimple = lEcart("\\pard UN\\par\\pard DEUX\\par");
    EXPECT_GT(lSimple, 3.5) << lDpi;
    EXPECT_LT(lSimple, 6.0) << lDpi;
    for (const TCas& c : lCas)
      EXPECT_NEAR(lEcart(c.Lettre), c.Lignes * lSimple + c.Plus, 0.4) << c.Nom << " at " << lDpi << " dpi";
  }
}

// A list item: its label at the hanging indent, its text and its wrapped
// lines at the left indent.
TEST(FormatsImprimes, Listes) {
  using namespace LecteurRTF_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  std::string lLong;
  for (int i = 0; i < 40; ++i) lLong += " mot" + std::to_string(i);
  for (const int lDpi : {300, 600}) {
    const TImpression m =
        Imprimer(Debut +
                     "\\pard REPERE\\par\\pard\\li720\\fi-360 {\\listtext\\pard\\plain \\f0\\fs24 "
                     "1.\\tab}PREMIER" +
                     lLong + "\\par\\pard\\li1440\\fi-360 {\\listtext\\pard\\plain \\f0\\fs24 a)\\tab}SOUS\\par}",
                 lDpi);
    const TMot *lRepere = m.Mot("REPERE"), *lEtiquette = m.Mot("1."), *lTexte = m.Mot("PREMIER"),
               *lSous = m.Mot("SOUS");
    ASSERT_TRUE(lRepere && lEtiquette && lTexte && lSous) << m.Texte();
    const double x0 = lRepere->Gauche;
    EXPECT_NEAR(lEtiquette->Gauche - x0, 360 * MmParTwip, 0.6) << lDpi;
    EXPECT_NEAR(lTexte->Gauche - x0, 720 * MmParTwip, 0.6) << lDpi;
    EXPECT_NEAR(lSous->Gauche - x0, 1440 * MmParTwip, 0.6) << lDpi;
    // The first word of the second line sits under the text, not the label.
    const TMot* lSecond = nullptr;
    for (const TMot& w : m.Mots)
      if (w.Texte.startsWith("mot") && w.Haut > lTexte->Bas - 0.5) {
        lSecond = &w;
        break;
      }
    ASSERT_TRUE(lSecond);
    EXPECT_NEAR(lSecond->Gauche - x0, 720 * MmParTwip, 0.6) << lDpi;
  }
}

// Bytes in a symbol font read as the word processor shows them (a list's
// bullet in Symbol is a bullet, not a middle dot; Greek letters; Wingdings'
// squares and ticks), the other fonts' as Windows-1252; so are a symbol
// font's characters past U+F000, list bullets without their font too; the
// bullet prints.
TEST(FormatsImprimes, PolicesDeSymboles) {
  using namespace LecteurRTF_test_detail;
  const std::string lDebut =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}{\\f1\\fcharset2 Symbol;}{\\f2\\fcharset2 Wingdings;}}\\f0\\fs24 ";
  struct TCas {
    const char* Rtf;
    const char16_t* Texte;
  };
  const TCas lCas[] = {
      {"{\\listtext\\pard\\plain\\f1\\'b7\\tab}Un", u"\u2022\tUn"},
      {"{\\f1 abp}\\'b7", u"\u03B1\u03B2\u03C0\u00B7"},
      {"{\\f2\\'a7 \\'fc \\'d8}", u"\u25AA \u2713 \u27A2"},
      {"{\\f1\\'80}", u"\u20AC"},  // no mapping: Windows-1252
      // A symbol font's characters past U+F000: by the font, else as list bullets.
      {"{\\listtext\\pard\\plain  \\u61623\\'3f\\tab}Un", u" \u2022\tUn"},
      {"\\u61607\\'3f {\\f2\\u61692\\'3f} {\\f1\\u61537\\'3f} \\u61537\\'3f", u"\u25AA \u2713 \u03B1 \uF061"},
  };
  for (const TCas& c : lCas) {
    TTexteRiche t;
    ASSERT_TRUE(t.ChargerRTF(lDebut + "\\pard " + c.Rtf + "\\par}")) << c.Rtf;
    EXPECT_EQ(t.Document().firstBlock().text(), QString::fromUtf16(c.Texte)) << c.Rtf;
  }
  // Drawn in a face that has them: where a face of the symbol font's name
  // is installed, it holds its signs at their bytes, not at their characters.
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(lDebut + "\\pard {\\listtext\\pard\\plain\\f1\\'b7\\tab}{\\f1 a\\u61623\\'3f}{\\f2\\'fc} x\\par}"));
  EXPECT_EQ(t.Document().firstBlock().text(), QString::fromUtf16(u"\u2022\t\u03B1\u2022\u2713 x"));
  for (auto it = t.Document().firstBlock().begin(); !it.atEnd(); ++it) {
    if (it.fragment().text().trimmed().isEmpty()) continue;
    const QString f = it.fragment().charFormat().fontFamilies().toStringList().value(0);
    EXPECT_TRUE(f != QLatin1String("Symbol") && f != QLatin1String("Wingdings"))
        << it.fragment().text().toStdString() << " in " << f.toStdString();
  }
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  const TImpression m = Imprimer(lDebut +
                                     "\\pard REPERE\\par\\pard\\li720\\fi-360{\\listtext\\pard\\plain\\f1\\'b7\\tab}Un\\par"
                                     "\\pard\\li720\\fi-360{\\listtext\\pard\\plain\\f1\\u61623\\'3f\\tab}Deux\\par}",
                                 300);
  EXPECT_EQ(m.Texte(), "1:REPERE \u2022 Un \u2022 Deux");
}

// A list's label as the word processor prints it from its level, the
// paragraph's \ls and \ilvl before or after the label the export wrote:
// in the paragraph's characters with the level's own font, size and
// colour, whatever the label's own words say; a font the table lacks in
// the system's default face; without the spaces the export puts before
// it, so that a second level's "1.1." keeps its gap before the text; and
// followed by a tab, a space or nothing as its level says. A label whose
// list is unknown stays as written.
TEST(FormatsImprimes, LibellesDesNiveaux) {
  using namespace LecteurRTF_test_detail;
  const std::string lDebut =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}{\\f1 Liberation Sans;}}"
      "{\\colortbl;\\red255\\green0\\blue0;}\\margl1134\\margr1134"
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelfollow0{\\leveltext \\'02\\'00.;}"
      "{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listlevel\\levelnfc0\\levelfollow0{\\leveltext \\'04\\'00.\\'01.;}"
      "{\\levelnumbers\\'01\\'03;}\\fi-454\\li1440}\\listid1}"
      "{\\list{\\listlevel\\levelnfc23{\\leveltext \\'01\\u8226 ?;}{\\levelnumbers;}\\f1\\fs28\\cf1\\fi-360\\li720}"
      "\\listid2}{\\list{\\listlevel\\levelnfc23{\\leveltext \\'01\\u8226 ?;}{\\levelnumbers;}\\f9\\fi-360\\li720}"
      "\\listid3}{\\list{\\listlevel\\levelfollow1{\\leveltext \\'02\\'00);}\\fi-283\\li567}"
      "{\\listlevel\\levelfollow2{\\leveltext \\'02\\'01.;}\\fi-360\\li1080}\\listid4}}"
      "{\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
      "{\\listoverride\\listid2\\listoverridecount0\\ls2}{\\listoverride\\listid3\\listoverridecount0\\ls3}"
      "{\\listoverride\\listid4\\ls4}}"
      "\\pard REPERE\\par ";
  const std::string lPar = "\\pard\\plain\\f0\\fs22 ";
  const std::string lRtf =
      lDebut + lPar + "{\\listtext\\pard\\plain  1.1.\\tab}\\ilvl1\\ls1 \\li1440\\fi-454 {TEXTE}\\par " + lPar +
      "\\ls2\\ilvl0\\li720\\fi-360 {\\listtext\\pard\\plain\\f0\\fs16 \\u8226\\'95\\tab}ROUGE\\par " + lPar +
      "{\\listtext\\pard\\plain  \\u8226\\'95\\tab}\\ilvl0\\ls3 \\li720\\fi-360 ABSENTE\\par " + lPar +
      "{\\listtext\\pard\\plain  a)\\tab}\\ilvl0\\ls4 \\li567\\fi-283 ESPACE\\par " + lPar +
      "{\\listtext\\pard\\plain  1.\\tab}\\ilvl1\\ls4 \\li1080\\fi-360 RIEN\\par " + lPar +
      "{\\listtext\\pard\\plain\\f1\\fs30  a)\\tab}\\ls7\\li720\\fi-360 INCONNUE\\par}";
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(lRtf));
  struct TCas {
    const char16_t* Texte;
    const char* Police;
    double Taille;
    QColor Couleur;
  };
  const TCas lCas[] = {{u"1.1.\tTEXTE", "Liberation Serif", 11, Qt::black},
                       {u"\u2022\tROUGE", "Liberation Sans", 14, Qt::red},
                       {u"\u2022\tABSENTE", "sans-serif", 11, Qt::black},
                       {u"a) ESPACE", "Liberation Serif", 11, Qt::black},
                       {u"1.RIEN", "Liberation Serif", 11, Qt::black},
                       {u" a)\tINCONNUE", "Liberation Sans", 15, Qt::black}};
  QTextBlock b = t.Document().firstBlock().next();
  for (const TCas& c : lCas) {
    ASSERT_TRUE(b.isValid());
    EXPECT_EQ(b.text().toStdString(), QString::fromUtf16(c.Texte).toStdString());
    const QTextCharFormat f = b.begin().fragment().charFormat();
    EXPECT_EQ(f.fontFamilies().toStringList().value(0).toStdString(), c.Police) << b.text().toStdString();
    EXPECT_EQ(f.fontPointSize(), c.Taille) << b.text().toStdString();
    EXPECT_EQ(f.foreground().color(), c.Couleur) << b.text().toStdString();
    b = b.next();
  }
  // Past the bound on lists a letter may hold, a label prints as written.
  std::string lListes = "{\\*\\listtable", lSurcharges = "{\\listoverridetable";
  for (int k = 1; k <= 1100; ++k) {
    lListes += "{\\list{\\listlevel\\fs40}\\listid" + std::to_string(k) + "}";
    lSurcharges += "{\\listoverride\\listid" + std::to_string(k) + "\\ls" + std::to_string(k) + "}";
  }
  TTexteRiche x;
  ASSERT_TRUE(x.ChargerRTF("{\\rtf1\\ansi" + lListes + "}" + lSurcharges +
                           "}\\pard\\ls1 {\\listtext A\\tab}Un\\par\\pard\\ls1100 {\\listtext B\\tab}Deux\\par}"));
  EXPECT_EQ(x.Document().firstBlock().begin().fragment().charFormat().fontPointSize(), 20);
  EXPECT_EQ(x.Document().firstBlock().next().begin().fragment().charFormat().fontPointSize(), 12);
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  for (const int lDpi : {300, 600}) {
    const TImpression m = Imprimer(lRtf, lDpi);
    const TMot *lRepere = m.Mot("REPERE"), *lLibelle = m.Mot("1.1."), *lTexte = m.Mot("TEXTE");
    ASSERT_TRUE(lRepere && lLibelle && lTexte) << m.Texte();
    // The label at the hanging indent, as high as the text, its gap before
    // the text the word processor's (16.4 points of label from 986 twips).
    EXPECT_NEAR(lLibelle->Gauche - lRepere->Gauche, 986 * MmParTwip, 0.2) << lDpi;
    EXPECT_NEAR(lLibelle->Bas - lLibelle->Haut, lTexte->Bas - lTexte->Haut, 0.05) << lDpi;
    EXPECT_NEAR(lTexte->Gauche - lLibelle->Droite, (1440 - 986) * MmParTwip - 16.4 * 25.4 / 72, 0.3) << lDpi;
  }
}

// Superscript, subscript, raised and lowered text; capitals.
TEST(FormatsImprimes, FormatsDeCaracteres) {
  using namespace LecteurRTF_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  for (const int lDpi : {300, 600}) {
    const TImpression m = Imprimer(Debut +
                                       "\\pard BASE {\\super HAUT} {\\sub BAS} {\\up12 MONTE} {\\dn12 DESCEND} "
                                       "{\\caps vie scolaire} {\\scaps petites}\\par}",
                                   lDpi);
    const TMot *lBase = m.Mot("BASE"), *lHaut = m.Mot("HAUT"), *lBas = m.Mot("BAS"), *lMonte = m.Mot("MONTE"),
               *lDescend = m.Mot("DESCEND");
    ASSERT_TRUE(lBase && lHaut && lBas && lMonte && lDescend) << m.Texte();
    EXPECT_LT(lHaut->Bas, lBase->Bas - 0.5) << lDpi;
    EXPECT_GT(lBas->Haut, lBase->Haut + 0.5) << lDpi;
    // \up12: six points up, 2.1 mm.
    EXPECT_NEAR(lBase->Bas - lMonte->Bas, 6 * 25.4 / 72, 0.4) << lDpi;
    EXPECT_NEAR(lDescend->Bas - lBase->Bas, 6 * 25.4 / 72, 0.4) << lDpi;
    EXPECT_TRUE(m.Mot("VIE") && m.Mot("SCOLAIRE")) << m.Texte();
    EXPECT_FALSE(m.Mot("vie"));
    EXPECT_FALSE(m.Mot("petites"));
    // Small capitals: the lower-case letters as capitals at 80 % of the size.
    const TImpression p = Imprimer(Debut + "\\pard\\fs20 {\\scaps Mot} M{\\caps\\fs16 ot}\\par}", lDpi);
    const TMot *a = p.Mot("OT"), *b = p.Mot("OT", 1);
    ASSERT_TRUE(a && b) << p.Texte();
    EXPECT_NEAR(a->Droite - a->Gauche, b->Droite - b->Gauche, 0.1) << lDpi;
    EXPECT_NEAR(a->Bas - a->Haut, b->Bas - b->Haut, 0.1) << lDpi;
  }
}

// A paragraph style gives what the paragraph does not say itself, through
// the styles it is based on; \plain goes back to the style's characters and
// \deff is the font where none is given. Each case prints ESSAI twice: once
// through the style, once with every format written out; both must match.
TEST(FormatsImprimes, StylesDeLaFeuille) {
  using namespace LecteurRTF_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  const std::string lPolices =
      "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 Liberation Sans;}{\\f1 Liberation Mono;}{\\f2 Liberation Serif;}}";
  static const std::string lFeuille =
      "{\\stylesheet{\\s0\\snext0\\f2\\fs22 Normal;}{\\s1\\sbasedon0\\snext1\\qj\\li1134\\fi567\\sa142 Corps;}"
      "{\\s2\\sbasedon1\\snext2\\li2268\\b\\fs30 Titre;}{\\*\\cs3 \\fs60 Car;}{\\s4\\tqr\\tx5000 Tab;}}";
  struct TCas {
    const char* Nom;
    std::string Style, Explicite;
    std::string Feuille = lFeuille;
  };
  const std::vector<TCas> lCas = {
      {"based on Normal", "\\pard\\plain \\s1 ESSAI\\par", "\\pard\\plain \\li1134\\fi567\\f2\\fs22 ESSAI\\par"},
      {"two levels", "\\pard\\plain \\s2 ESSAI\\par", "\\pard\\plain \\li2268\\fi567\\f2\\fs30\\b ESSAI\\par"},
      {"own words win", "\\pard\\plain \\s2\\li0\\fs20 ESSAI\\par", "\\pard\\plain \\fi567\\f2\\fs20\\b ESSAI\\par"},
      {"plain inside", "\\pard\\plain \\s1 {\\fs40 X}\\plain ESSAI\\par",
       "\\pard\\plain \\li1134\\fi567\\f2 {\\fs40 X}\\fs22 ESSAI\\par"},
      {"Normal without s", "\\pard\\plain ESSAI\\par", "\\pard\\plain \\f2\\fs22 ESSAI\\par"},
      // A stop the paragraph sets where its style has one is the paragraph's.
      {"own stop", "\\pard\\plain \\s4\\tx5000 A\\tab ESSAI\\par",
       "\\pard\\plain \\f2\\fs22\\tx5000 A\\tab ESSAI\\par"},
      {"unknown style", "\\pard\\plain \\s9 ESSAI\\par", "\\pard\\plain \\f2\\fs22 ESSAI\\par"},
      // No style sheet: the letter's default font.
      {"deff", "\\pard\\plain ESSAI\\par", "\\pard\\plain \\f1 ESSAI\\par", ""},
      // Styles based on each other, or on themselves: each is read once.
      {"loop", "\\pard\\plain \\s1 ESSAI\\par", "\\pard\\plain \\fs30\\li567 ESSAI\\par",
       "{\\stylesheet{\\s1\\sbasedon2\\fs30 A;}{\\s2\\sbasedon1\\li567 B;}{\\s3\\sbasedon3 C;}}"},
      {"self", "\\pard\\plain \\s3 ESSAI\\par", "\\pard\\plain \\f1 ESSAI\\par", "{\\stylesheet{\\s3\\sbasedon3 C;}}"},
  };
  for (const int lDpi : {300, 600})
    for (const TCas& c : lCas) {
      const TImpression m = Imprimer(lPolices + c.Feuille + "\\margl1134 " + c.Style + c.Explicite + "}", lDpi);
      const TMot *a = m.Mot("ESSAI"), *b = m.Mot("ESSAI", 1);
      ASSERT_TRUE(a && b) << c.Nom << ": " << m.Texte();
      EXPECT_NEAR(a->Gauche, b->Gauche, 0.2) << c.Nom << " at " << lDpi << " dpi";
      EXPECT_NEAR(a->Droite - a->Gauche, b->Droite - b->Gauche, 0.1) << c.Nom << " at " << lDpi << " dpi";
      EXPECT_NEAR(a->Bas - a->Haut, b->Bas - b->Haut, 0.1) << c.Nom << " at " << lDpi << " dpi";
    }
}

// Damaged letters whose page footers hold table paragraphs and footers
// within footers: read without fault, every table whole in its own text.
TEST(LecteurRTF, PiedsImbriquesAvecDesLignesDeTable) {
  const char* lCas[] = {
      "{\\rtf1{\\footer P{p{\\footer}}\\intbl e}{\\footer\\intbl elr}{\\footer\\o}}",
      "{\\rtf{\\footer P{p{\\footer {}}}p\\inter\\\\fofooter{}}}\\intbl e}{\\footerr {}}}p\\intbl elr}{\\footer\\o}}",
      "{\\rtf1{\\footer{p{\\footer}}\\intbl e}{\\footerlr}{\\footer\\o}}",
      "{\\rtf1{\\footer\\intbl A{\\footer\\intbl B}\\cell\\row}{\\footer\\intbl C}X\\par}",
  };
  for (const char* c : lCas) {
    SCOPED_TRACE(c);
    TTexteRiche t;
    t.ChargerRTF(c);
    (void)t.EnregistrerRTF();
    (void)t.EnregistrerHTML();
  }
}

// Fields the print computes: the page number in the section's format, the
// pages printed, the section's pages, today's date and time in their
// picture; a locked field keeps the result the word processor saved.
namespace ChampsRTF_test_detail {
using namespace ImpressionLettreEssai;

// A Thursday afternoon.
TDateTime Jeudi() { return EncodeDate(2026, 12, 17) + EncodeTime(14, 5, 9, 0); }

// A field as a word processor writes it, its result as saved.
std::string Champ(const std::string& aInstruction, const std::string& aResultat, const std::string& aAvant = "") {
  return "{\\field" + aAvant + "{\\*\\fldinst {\\lang1036 " + aInstruction + "}}{\\fldrslt {\\lang1024 " +
         aResultat + "}}}";
}
}  // namespace ChampsRTF_test_detail

class ChampsImprimes : public ::testing::Test {
 protected:
  void SetUp() override { DefinirHorloge([] { return ChampsRTF_test_detail::Jeudi(); }); }
  void TearDown() override { DefinirHorloge(nullptr); }
};

TEST(ChampsRTF, ImagesDeDates) {
  using namespace ChampsRTF_test_detail;
  using namespace TexteRiche_detail;
  struct TCas {
    const char* Instruction;
    int Langue;
    const char* Texte;
  };
  const TCas lCas[] = {
      {"DATE \\@ \"dddd d MMMM yyyy\"", 1036, "jeudi 17 décembre 2026"},
      {"DATE \\@ \"ddd dd MMM yy\"", 1036, "jeu. 17 déc. 26"},
      {"DATE \\@ \"'Le' d/M/yyyy\" \\* MERGEFORMAT", 1036, "Le 17/12/2026"},
      {"DATE", 1036, "17/12/2026"},
      {"DATE", 3084, "17/12/2026"},  // French (Canada)
      {"DATE \\@ \"dddd, MMMM d, yyyy\"", 1033, "Thursday, December 17, 2026"},
      {"DATE", 1033, "12/17/2026"},
      {"TIME", 1036, "14:05"},
      {"TIME \\@ \"HH:mm:ss\"", 1036, "14:05:09"},
      {"TIME \\@ \"h:mm am/pm\"", 1033, "2:05 pm"},
      {"TIME", 1033, "2:05 PM"},
      {"DATE \\@ dd.MM.yyyy", 1036, "17.12.2026"},
  };
  const QDateTime t(QDate(2026, 12, 17), QTime(14, 5, 9));
  for (const TCas& c : lCas)
    EXPECT_EQ(TexteDate(QString::fromUtf8(c.Instruction), t, c.Langue), QString::fromUtf8(c.Texte)) << c.Instruction;
  EXPECT_EQ(TexteDate("DATE \\@ \"d MMMM\"", QDateTime(QDate(2027, 2, 1), QTime()), 1036), "1 février");
  EXPECT_EQ(GenreChamp(" NUMPAGES  \\* MERGEFORMAT "), chPages);
  EXPECT_EQ(GenreChamp("SECTIONPAGES"), chPagesSection);
  EXPECT_EQ(GenreChamp("PAGEREF x"), chAucun);
}

TEST(ChampsRTF, NumerosDePages) {
  using namespace ChampsRTF_test_detail;
  using namespace TexteRiche_detail;
  struct TCas {
    int Numero, Format;
    const char* Texte;
  };
  const TCas lCas[] = {
      {1, fpRomainesMinuscules, "i"},    {4, fpRomainesMinuscules, "iv"},   {14, fpRomainesMajuscules, "XIV"},
      {1999, fpRomainesMajuscules, "MCMXCIX"}, {1, fpLettresMajuscules, "A"}, {26, fpLettresMinuscules, "z"},
      {27, fpLettresMinuscules, "aa"},   {53, fpLettresMajuscules, "AAA"},   {12, fpDecimal, "12"},
      {0, fpRomainesMajuscules, "0"},
  };
  for (const TCas& c : lCas) EXPECT_EQ(TexteNumeroPage(c.Numero, c.Format), QString(c.Texte)) << c.Numero;
}

// The footer's page number, pages printed and section's pages, and the
// dates of the body and the header, as printed: each page shows its own,
// whatever the letter saved; a locked date keeps its saved text.
TEST_F(ChampsImprimes, PagesEtDatesALImpression) {
  using namespace ChampsRTF_test_detail;
  using namespace TexteRiche_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  const std::string lRtf =
      "{\\rtf1\\ansi\\deflang1036{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24\\margl1134\\margr1134 "
      "\\sectd{\\header\\pard\\plain\\f0\\fs20 Imprime " +
      Champ("DATE \\\\@ \"d/MM/yyyy\"", "3/01/2019") +
      "\\par}"
      "{\\footer\\pard\\plain\\f0\\fs20 Page " +
      Champ("PAGE", "9") + " sur " + Champ("NUMPAGES \\\\* MERGEFORMAT", "1") + " section " +
      Champ("SECTIONPAGES", "7") +
      "\\par}"
      "\\pard\\plain\\f0\\fs24\\lang1036 Lyon, le " +
      Champ("DATE \\\\@ \"dddd d MMMM yyyy\"", "lundi 3 janvier 2019") + " \\'e0 " +
      Champ("TIME \\\\@ \"HH'h'mm\"", "09h00") + "\\par Mod\\'e8le du " +
      Champ("DATE", "03/01/2019", "\\fldlock") +
      "\\par\\page Deux\\par"
      "\\sect\\sectd Trois\\par\\page Quatre\\par\\page Cinq\\par}";
  const TImpression m = Imprimer(lRtf, 300);
  ASSERT_TRUE(m.Imprimee);
  ASSERT_EQ(m.Pages, 5) << m.Texte();
  const std::string t = m.Texte();
  for (const char* x :
       {"1:Imprime 17/12/2026 Lyon, le jeudi 17 décembre 2026 à 14h05 Modèle du 03/01/2019 Page 1 sur 5 section 2 ",
        "2:Imprime 17/12/2026 Deux Page 2 sur 5 section 2 ", "3:Imprime 17/12/2026 Trois Page 3 sur 5 section 3 ",
        "5:Imprime 17/12/2026 Cinq Page 5 sur 5 section 3"})
    EXPECT_NE(t.find(x), std::string::npos) << x << "\n in " << t;
}

// The page fields of the running text, as printed: each shows the page it
// lands on, the pages printed and its section's pages, in a table cell too
// and in a section numbered afresh in roman numerals; a locked one keeps its
// saved result. The letter's bytes, its view and its mail keep the saved
// results (the mail is one page: its page fields show what the word
// processor showed, as its header and footer do).
TEST_F(ChampsImprimes, PagesDuCorpsALImpression) {
  using namespace ChampsRTF_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  const std::string lRtf =
      "{\\rtf1\\ansi\\deflang1036{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24\\margl1134\\margr1134 \\sectd"
      "\\pard\\plain\\f0\\fs24 Bulletin page " +
      Champ("PAGE", "93") + " sur " + Champ("NUMPAGES \\\\* MERGEFORMAT", "72") +
      "\\par\\page Deux " + Champ("PAGE", "93") + " / " + Champ("SECTIONPAGES", "77") +
      "\\par\\trowd\\cellx4000\\cellx8000\\pard\\intbl Cellule " + Champ("PAGE", "93") +
      "\\cell Fin\\cell\\row\\pard Verrou " + Champ("PAGE", "88", "\\fldlock") +
      "\\par\\sect\\sectd\\pgnrestart\\pgnlcrm Trois " + Champ("PAGE", "93") + " sur " + Champ("SECTIONPAGES", "77") +
      "\\par\\page Quatre " + Champ("PAGE", "93") + " total " + Champ("NUMPAGES", "72") + "\\par}";
  const TImpression m = Imprimer(lRtf, 300);
  ASSERT_TRUE(m.Imprimee);
  ASSERT_EQ(m.Pages, 4) << m.Texte();
  EXPECT_EQ(m.Texte(), "1:Bulletin page 1 sur 4 2:Deux 2 / 2 Cellule 2 Verrou 88 Fin 3:Trois i sur 2 4:Quatre ii total 4");

  AssurerApplicationGraphique();
  TZelCourrier c(nullptr, true);
  ASSERT_TRUE(c.Texte()->ChargerRTF(lRtf));
  QTemporaryDir d;
  QPdfWriter w(d.path() + "/lettre.pdf");
  w.setResolution(150);
  w.setPageSize(QPageSize(QPageSize::A4));
  ASSERT_TRUE(ImprimerCourrier(c, w));
  EXPECT_EQ(c.Texte()->EnregistrerRTF(), lRtf);
  const QString lVue = c.Texte()->Document().toPlainText();
  EXPECT_TRUE(lVue.startsWith("Bulletin page 93 sur 72\nDeux 93 / 77")) << lVue.toStdString();
  const std::string lHtml = c.Texte()->EnregistrerHTML();
  for (const char* x : {"Bulletin page 93 sur 72", "Deux 93 / 77", "Trois 93 sur 77", "Quatre 93 total 72"})
    EXPECT_NE(lHtml.find(x), std::string::npos) << x << "\n in " << lHtml;
}

// A saved result long enough to fill pages: printed as one short number,
// the letter takes one page, and the fields after it say so (their first
// values, from the saved layout, said otherwise).
TEST_F(ChampsImprimes, PagesDuCorpsApresUnResultatLong) {
  using namespace ChampsRTF_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  std::string lLong;
  for (int k = 0; k < 2500; ++k) lLong += "12345678 ";
  const std::string lRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24 \\pard Fiche " +
                           Champ("NUMPAGES", lLong) + "\\par Fin page " + Champ("PAGE", "6") + " sur " +
                           Champ("NUMPAGES", "6") + "\\par}";
  const TImpression m = Imprimer(lRtf, 300);
  ASSERT_TRUE(m.Imprimee);
  EXPECT_EQ(m.Texte(), "1:Fiche 1 Fin page 1 sur 1");
}

// Tables, breaks, margins and lines as word processors write them: cells
// merged across a row, heading rows repeated on each page, a section ended
// right after a row, two page breaks in a row, mirrored margins, and the
// underline and strike variants. Printed through the user's print path
// (words read back from the PDF) or read into the view.
namespace TablesEtPagesRTF_test_detail {
using namespace ImpressionLettreEssai;

const std::string Debut = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}\\paperw11906\\paperh16838\\f0\\fs24 ";

QTextTable* PremiereTable(const QTextDocument& d) {
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
    if (QTextTable* t = QTextCursor(b).currentTable()) return t;
  return nullptr;
}

// The format of the first character of aMot in the view.
QTextCharFormat FormatDe(const QTextDocument& d, const QString& aMot) {
  const QTextCursor c = d.find(aMot, 0, QTextDocument::FindWholeWords);
  if (c.isNull()) return {};
  QTextCursor x(c);
  x.setPosition(c.selectionStart() + 1);
  return x.charFormat();
}
}  // namespace TablesEtPagesRTF_test_detail

// A title merged across three cells spans them, in the view and on paper
// (on one line, past the first cell's right edge); the letter's bytes stay.
TEST(TablesEtPagesRTF, CellulesFusionneesSurLaLigne) {
  using namespace TablesEtPagesRTF_test_detail;
  const std::string lRtf = Debut +
                           "\\trowd\\clmgf\\cellx2000\\clmrg\\cellx4000\\clmrg\\cellx6000\\cellx8000"
                           "\\pard\\intbl TITRE ASSEZ LONG POUR TROIS\\cell\\cell\\cell FIN\\cell\\row"
                           "\\trowd\\cellx2000\\cellx4000\\cellx6000\\cellx8000"
                           "\\pard\\intbl A\\cell B\\cell C\\cell D\\cell\\row\\pard Apres\\par}";
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(lRtf));
  QTextTable* lTable = PremiereTable(t.Document());
  ASSERT_TRUE(lTable);
  EXPECT_EQ(lTable->cellAt(0, 0).columnSpan(), 3);
  EXPECT_EQ(lTable->cellAt(0, 3).columnSpan(), 1);
  EXPECT_EQ(lTable->cellAt(1, 1).columnSpan(), 1);
  EXPECT_EQ(t.EnregistrerRTF(), lRtf);
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  const TImpression m = Imprimer(lRtf, 300);
  const TMot *lTitre = m.Mot("TITRE"), *lTrois = m.Mot("TROIS"), *b = m.Mot("B");
  ASSERT_TRUE(lTitre && lTrois && b) << m.Texte();
  EXPECT_NEAR(lTrois->Haut, lTitre->Haut, 0.5) << m.Texte();
  EXPECT_GT(lTrois->Droite - lTitre->Gauche, 2000 * MmParTwip) << m.Texte();
}

// The pages as printed: each case's words by page.
TEST(TablesEtPagesRTF, SautsEtSections) {
  using namespace TablesEtPagesRTF_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  struct TCas {
    const char* Nom;
    std::string Corps;
    const char* Pages;
  };
  const TCas lCas[] = {
      {"page page", "UN\\page\\page TROIS\\par", "1:UN 3:TROIS"},
      {"par page page", "UN\\par\\page\\page TROIS\\par", "1:UN 3:TROIS"},
      {"page par page", "UN\\page\\par\\page TROIS\\par", "1:UN 3:TROIS"},
      {"page", "UN\\page DEUX\\par", "1:UN 2:DEUX"},
      // The table ends its section: the next one starts a page.
      {"sect after row",
       "\\sectd\\lndscpsxn\\pgwsxn16838\\pghsxn11906\\trowd\\cellx3000\\cellx15000\\pard\\intbl CELLULE\\cell "
       "LARGE\\cell\\row\\sect\\sectd\\pgwsxn11906\\pghsxn16838\\pard SUITE\\par",
       "1:CELLULE LARGE 2:SUITE"},
  };
  for (const TCas& c : lCas) {
    const TImpression m = Imprimer(Debut + c.Corps + "}", 300);
    EXPECT_EQ(m.Texte(), c.Pages) << c.Nom;
  }
}

// A long table's heading rows head each page it runs on, once.
TEST(TablesEtPagesRTF, LignesDEnteteRepetees) {
  using namespace TablesEtPagesRTF_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  std::string lRtf = Debut + "\\trowd\\trhdr\\cellx3000\\cellx6000\\pard\\intbl\\b SALLE\\cell EFFECTIF\\cell\\row"
                             "\\trowd\\trhdr\\cellx3000\\cellx6000\\pard\\intbl\\b0 NOM\\cell PLACES\\cell\\row";
  for (int i = 1; i <= 140; ++i)
    lRtf += "\\trowd\\cellx3000\\cellx6000\\pard\\intbl S" + std::to_string(i) + "\\cell " + std::to_string(i) +
            "\\cell\\row";
  const TImpression m = Imprimer(lRtf + "\\pard FIN\\par}", 300);
  ASSERT_GE(m.Pages, 3) << m.Texte();
  for (int p = 1; p <= m.Pages; ++p) {
    const TMot *lSalle = m.Mot("SALLE", p - 1), *lNom = m.Mot("NOM", p - 1);
    ASSERT_TRUE(lSalle && lNom) << "page " << p << ": " << m.Texte();
    EXPECT_EQ(lSalle->Page, p);
    EXPECT_EQ(lNom->Page, p);
    EXPECT_LT(lSalle->Haut, lNom->Haut);
  }
  EXPECT_FALSE(m.Mot("SALLE", m.Pages));
  // Every row printed once.
  for (const char* x : {"S1", "S70", "S140"}) {
    ASSERT_TRUE(m.Mot(x)) << x;
    EXPECT_FALSE(m.Mot(x, 1)) << x;
  }
}

// Mirrored margins: an even page's body starts at the right margin's width.
TEST(TablesEtPagesRTF, MargesEnMiroir) {
  using namespace TablesEtPagesRTF_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  for (const bool lMiroir : {true, false}) {
    const std::string lRtf = Debut + (lMiroir ? "\\margmirror" : "") +
                             "\\margl2268\\margr1134{\\header\\pard ENTETE\\par}"
                             "\\pard UN\\page DEUX\\page TROIS\\par}";
    const TImpression m = Imprimer(lRtf, 300);
    for (const auto& [lMot, lPair] : {std::pair{"UN", false}, {"DEUX", true}, {"TROIS", false}}) {
      const TMot* w = m.Mot(lMot);
      ASSERT_TRUE(w) << lMot;
      const double lGauche = (lMiroir && lPair ? 1134 : 2268) * MmParTwip;
      EXPECT_NEAR(w->Gauche, lGauche, 0.6) << lMot << " mirrored " << lMiroir;
      const TMot* e = m.Mot("ENTETE", w->Page - 1);
      ASSERT_TRUE(e);
      EXPECT_NEAR(e->Gauche, lGauche, 0.6) << "header of " << lMot;
    }
  }
}

// Underline variants as Qt's closest lines, strikes (double too) struck;
// the mail's HTML underlines them all.
TEST(TablesEtPagesRTF, SoulignementsEtBarres) {
  using namespace TablesEtPagesRTF_test_detail;
  struct TCas {
    const char* Mot;
    QTextCharFormat::UnderlineStyle Souligne;
    bool Barre;
  };
  const TCas lCas[] = {
      {"ul", QTextCharFormat::SingleUnderline, false},   {"uldb", QTextCharFormat::SingleUnderline, false},
      {"ulw", QTextCharFormat::SingleUnderline, false},  {"ulth", QTextCharFormat::SingleUnderline, false},
      {"uld", QTextCharFormat::DotLine, false},          {"ulthd", QTextCharFormat::DotLine, false},
      {"uldash", QTextCharFormat::DashUnderline, false}, {"ulldash", QTextCharFormat::DashUnderline, false},
      {"uldashd", QTextCharFormat::DashDotLine, false},  {"uldashdd", QTextCharFormat::DashDotDotLine, false},
      {"ulwave", QTextCharFormat::WaveUnderline, false}, {"uldb0", QTextCharFormat::NoUnderline, false},
      {"strike", QTextCharFormat::NoUnderline, true},    {"striked1", QTextCharFormat::NoUnderline, true},
      {"striked0", QTextCharFormat::NoUnderline, false},
  };
  std::string lRtf = Debut + "\\pard ";
  for (const TCas& c : lCas) lRtf += std::string("{\\") + c.Mot + " mot" + c.Mot + "} ";
  lRtf += "apres\\par}";
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(lRtf));
  for (const TCas& c : lCas) {
    const QTextCharFormat f = FormatDe(t.Document(), QString("mot") + c.Mot);
    EXPECT_EQ(f.underlineStyle(), c.Souligne) << c.Mot;
    EXPECT_EQ(f.fontStrikeOut(), c.Barre) << c.Mot;
  }
  const QTextCharFormat lApres = FormatDe(t.Document(), "apres");
  EXPECT_EQ(lApres.underlineStyle(), QTextCharFormat::NoUnderline);
  EXPECT_FALSE(lApres.fontStrikeOut());
  const std::string lHtml = t.EnregistrerHTML();
  for (const char* x : {"motuld<", "motulwave<", "motuldashdd<"}) {
    const size_t p = lHtml.find(x);
    ASSERT_NE(p, std::string::npos) << x;
    EXPECT_NE(lHtml.rfind("underline", p), std::string::npos) << x;
    EXPECT_GT(lHtml.rfind("underline", p), lHtml.rfind("<span", p) - 1) << x << "\n" << lHtml;
  }
}
