// Numbered and bulleted paragraphs as Word 6/95, Word 97 and WordPad write
// them: the label the writer wrote (\pntext) printed once, before the text
// with its tab; where none is written, the label made from the paragraph's
// numbering (\pn): body lists going on from paragraph to paragraph,
// outline levels, bullets in their font, continuation paragraphs without one.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <string>
#include <vector>

#include "documents/courriers/TexteRiche.h"
#include "documents/testsupport/ImpressionLettreEssai.h"

namespace AnciennesListes_test_detail {
using namespace ImpressionLettreEssai;

const std::string Debut =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}{\\f1\\fcharset2 Symbol;}{\\f2 Liberation Sans;}}"
    "\\margl1134\\margr1134\\f0\\fs24 ";

// The body's paragraphs, one a line, tabs as \t.
std::string Paragraphes(const TTexteRiche& t) {
  std::string r;
  for (QTextBlock b = t.Document().firstBlock(); b.isValid(); b = b.next()) {
    if (!b.next().isValid() && b.text().isEmpty()) break;
    r += b.text().toStdString() + "\n";
  }
  return r;
}

std::string Lire(const std::string& aCorps) {
  TTexteRiche t;
  if (!t.ChargerRTF(Debut + aCorps + "}")) return "(not read)";
  return Paragraphes(t);
}

const std::string Decimal = "{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent360\\pnhang{\\pntxta .}}";
}  // namespace AnciennesListes_test_detail

TEST(AnciennesListes, LibellesEcritsEtNumerotation) {
  using namespace AnciennesListes_test_detail;
  struct TCas {
    const char* Nom;
    std::string Rtf;
    std::string Attendu;
  };
  const std::string p = "\\pard\\fi-360\\li360";
  const std::vector<TCas> lCas = {
      // Word 6/95: the label group before the paragraph, its numbering in it.
      {"written labels",
       "{\\pntext\\pard\\plain\\b I.\\tab}\\pard\\fi-360\\li360{\\*\\pn\\pnlvl1\\pnucrm\\pnstart1\\pnindent360\\pnhang"
       "{\\pntxta .}}Titre\\par{\\pntext\\pard\\plain\\f2 a)\\tab}" +
           p + "{\\*\\pn\\pnlvl2\\pnlcltr\\pnstart1{\\pntxta )}}Point\\par",
       "I.\tTitre\na)\tPoint\n"},
      // WordPad: the label, then the numbering, then the indents.
      {"wordpad",
       "\\pard{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pndec{\\pntxta.}}\\fi-360\\li720 "
       "Un\\par{\\pntext\\f0 2.\\tab}Deux\\par\\pard Fin\\par",
       "1.\tUn\n2.\tDeux\nFin\n"},
      // Word 97: the old label for the readers of old, with the list's own words.
      {"word 97",
       "{\\pntext\\pard\\plain 1.\\tab}\\pard\\fi-360\\li360\\ls1{\\*\\pn\\pnlvlbody\\ilvl0\\ls1\\pnrnot0\\pndec"
       "{\\pntxta .}}Un\\par",
       "1.\tUn\n"},
      // A paragraph has one label: the first written.
      {"listtext then pntext", "\\pard{\\listtext 1.\\tab}{\\pntext 1.\\tab}" + Decimal + "Un\\par", "1.\tUn\n"},
      {"pntext then listtext", "\\pard{\\pntext 1.\\tab}{\\listtext 1.\\tab}" + Decimal + "Un\\par", "1.\tUn\n"},
      // No label written: made from the numbering, a body list going on
      // over its continuation paragraphs, started again after another one.
      {"body list",
       p + Decimal + "Un\\par Deux\\par\\pard\\li360{\\*\\pn\\pnlvlcont}Suite\\par" + p + Decimal + "Trois\\par\\pard " +
           "Texte\\par" + p + Decimal + "Encore\\par",
       "1.\tUn\n2.\tDeux\nSuite\n3.\tTrois\nTexte\n1.\tEncore\n"},
      {"start and texts", p + "{\\*\\pn\\pnlvlbody\\pndec\\pnstart7{\\pntxtb (}{\\pntxta )}}Sept\\par Huit\\par",
       "(7)\tSept\n(8)\tHuit\n"},
      // Another body list right after one starts again.
      {"other list", p + Decimal + "Un\\par" + p + "{\\*\\pn\\pnlvlbody\\pnlcltr{\\pntxta )}}A\\par", "1.\tUn\na)\tA\n"},
      // Outline levels: each its own count, the deeper ones starting again.
      {"outline",
       p + "{\\*\\pn\\pnlvl1\\pnucrm{\\pntxta .}}A\\par B\\par" + p + "{\\*\\pn\\pnlvl2\\pnlcrm{\\pntxta .}}C\\par D\\par" +
           p + "{\\*\\pn\\pnlvl1\\pnucrm{\\pntxta .}}E\\par" + p + "{\\*\\pn\\pnlvl2\\pnucltr{\\pntxta .}}F\\par",
       "I.\tA\nII.\tB\ni.\tC\nii.\tD\nIII.\tE\nA.\tF\n"},
      {"roman and letters past z", p + "{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart1994}X\\par" + p +
                                       "{\\*\\pn\\pnlvl3\\pnlcltr\\pnstart27{\\pntxta )}}Y\\par",
       "MCMXCIV\tX\naa)\tY\n"},
      // Bullets: the text before in the numbering's font; no number.
      {"bullet", p + "{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360\\pnhang{\\pntxtb \\'b7}}Puce\\par", "\u2022\tPuce\n"},
      // An empty numbered paragraph shows its number; hidden text does not take it.
      {"empty", p + Decimal + "\\par{\\v cach\\'e9}Vu\\par", "1.\t\n2.\tVu\n"},
      // A numbered paragraph in a table cell (after the paragraph Qt puts before a table).
      {"cell", "\\trowd\\cellx5000\\pard\\intbl" + Decimal + "Case\\cell\\row", "\n1.\tCase\n"},
  };
  for (const TCas& c : lCas) EXPECT_EQ(Lire(c.Rtf), c.Attendu) << c.Nom;
}

// The made label's characters: the numbering's font, size, bold; the text's own after it.
TEST(AnciennesListes, CaracteresDuLibelle) {
  using namespace AnciennesListes_test_detail;
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(Debut + "\\pard\\fi-360\\li360{\\*\\pn\\pnlvlbody\\pndec\\pnf2\\pnfs32\\pnb{\\pntxta .}}"
                                   "{\\i Texte}\\par}"));
  const QTextBlock b = t.Document().firstBlock();
  ASSERT_EQ(b.text().toStdString(), "1.\tTexte");
  const QTextCharFormat l = t.Document().firstBlock().begin().fragment().charFormat();
  EXPECT_EQ(l.fontFamilies().toStringList().value(0).toStdString(), "Liberation Sans");
  EXPECT_EQ(l.fontPointSize(), 16);
  EXPECT_EQ(l.fontWeight(), QFont::Bold);
  EXPECT_FALSE(l.fontItalic());
  QTextCursor c(&t.Document());
  c.setPosition(b.position() + 4);
  EXPECT_TRUE(c.charFormat().fontItalic());
  EXPECT_EQ(c.charFormat().fontPointSize(), 12);
  // The bytes are the letter's: the label made is none of them.
  const std::string lRtf = Debut + "\\pard" + Decimal + "Un\\par}";
  TTexteRiche x;
  ASSERT_TRUE(x.ChargerRTF(lRtf));
  EXPECT_EQ(x.EnregistrerRTF(), lRtf);
  EXPECT_EQ(x.TexteBrut().substr(0, 5), "1.\tUn");
}

// Hostile numbering: unclosed groups, long texts, numbers past any list:
// read, the label bounded (its texts 32 characters each, its number from
// at most 32767: 1261 letters).
TEST(AnciennesListes, NumerotationDemesuree) {
  using namespace AnciennesListes_test_detail;
  const std::string lLong(5000, 'x');
  for (const std::string& r :
       {"\\pard{\\*\\pn\\pnlvlbody\\pnstart2147483647\\pnucltr{\\pntxtb " + lLong + "}{\\pntxta " + lLong + "}}A\\par",
        std::string("\\pard{\\*\\pn\\pnlvl-5\\pnlvl99\\pnf99\\pnstart-4}B\\par"),
        std::string("\\pard{\\*\\pn\\pnlvlbody{\\pntxta .}C\\par"), std::string("{\\pntext\\pntext{\\pntext D")}) {
    TTexteRiche t;
    ASSERT_TRUE(t.ChargerRTF(Debut + r + "}"));
    EXPECT_LE(t.Document().firstBlock().text().size(), 32 + 1261 + 32 + 2) << r.substr(0, 60);
  }
}

// Printed: the label at the hanging indent, the text at the indent; a
// numbering's own indent where the paragraph has none.
TEST(AnciennesListes, LibellesImprimes) {
  using namespace AnciennesListes_test_detail;
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  const TImpression m = Imprimer(Debut + "\\pard REPERE\\par\\pard\\fi-360\\li1080" + Decimal +
                                     "PREMIER\\par SECOND\\par\\pard{\\*\\pn\\pnlvlbody\\pnucrm\\pnindent720\\pnhang"
                                     "{\\pntxta .}}AUTRE\\par}",
                                 300);
  const TMot *lRepere = m.Mot("REPERE"), *lUn = m.Mot("1."), *lDeux = m.Mot("2."), *lPremier = m.Mot("PREMIER"),
             *lSecond = m.Mot("SECOND"), *lI = m.Mot("I."), *lAutre = m.Mot("AUTRE");
  ASSERT_TRUE(lRepere && lUn && lDeux && lPremier && lSecond && lI && lAutre) << m.Texte();
  const double x0 = lRepere->Gauche;
  EXPECT_NEAR(lUn->Gauche - x0, 720 * MmParTwip, 0.6);
  EXPECT_NEAR(lDeux->Gauche - x0, 720 * MmParTwip, 0.6);
  EXPECT_NEAR(lPremier->Gauche - x0, 1080 * MmParTwip, 0.6);
  EXPECT_NEAR(lSecond->Gauche - x0, 1080 * MmParTwip, 0.6);
  EXPECT_NEAR(lI->Gauche - x0, 0, 0.6);
  EXPECT_NEAR(lAutre->Gauche - x0, 720 * MmParTwip, 0.6);
  EXPECT_NEAR(lUn->Haut, lPremier->Haut, 0.5);
}
