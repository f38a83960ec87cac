// What letters written by real word processors hold, cut into small probes:
// an embedded object's result, line breaks inside a group's first word, the
// page number word, the space after a page's last paragraph, a UTF-8 letter,
// a bullet list's labels.
// Each in the view, the mail and the print read back from a PDF.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <string>

#include "documents/courriers/TexteRiche.h"
#include "documents/testsupport/ImagesEssai.h"
#include "documents/testsupport/ImpressionLettreEssai.h"
#include "platform/Cp1252.h"

namespace LettresDesTraitements_test_detail {
using namespace ImpressionLettreEssai;

const std::string Debut =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}\\paperw11906\\paperh16838\\margl1134\\margr1134"
    "\\margt1134\\margb1134\\f0\\fs24 ";

// The mail's text: its Windows-1252 bytes, its character references.
QString Courriel(const TTexteRiche& t) {
  QString x;
  for (const char c : t.EnregistrerHTML())
    x += QChar(static_cast<char16_t>(Cp1252VersUnicode(static_cast<unsigned char>(c))));
  QString r;
  qsizetype lFait = 0;
  static const QRegularExpression lReference(QStringLiteral("&#(\\d+);"));
  for (auto it = lReference.globalMatch(x); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const char32_t u = m.captured(1).toUInt();
    r += x.mid(lFait, m.capturedStart() - lFait) + QString::fromUcs4(&u, 1);
    lFait = m.capturedEnd();
  }
  return r + x.mid(lFait);
}

// The body's text, paragraphs joined by '|'.
QString TexteCorps(const TTexteRiche& t) {
  QString r;
  for (QTextBlock b = t.Document().begin(); b.isValid(); b = b.next()) {
    if (b != t.Document().begin()) r += QLatin1Char('|');
    r += b.text();
  }
  return r;
}

int Images(const QTextDocument& d) {
  int n = 0;
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) n += it.fragment().charFormat().isImageFormat();
  return n;
}

std::string Png(int w, int h) {
  QImage i(w, h, QImage::Format_RGB32);
  i.fill(Qt::blue);
  QByteArray o;
  QBuffer b(&o);
  b.open(QIODevice::WriteOnly);
  i.save(&b, "PNG");
  return o.toStdString();
}
}  // namespace LettresDesTraitements_test_detail
namespace LDT = LettresDesTraitements_test_detail;

// An embedded object prints and mails what the word processor shows for it
// (its \result: a picture, or text as a linked object's body), never its data.
TEST(LettresDesTraitements, ObjetsIncorpores) {
  using namespace LDT;
  const std::string lObjet = "{\\object\\objemb{\\*\\objclass Paint.Picture}\\objw600\\objh600{\\*\\objdata "
                             "01050000020000000e0000005061696e742e5069637475726500}{\\result" +
                             ImagesEssai::Pict("\\pngblip\\picw20\\pich20", Png(20, 20), 600, 600) + "}}";
  const std::string lLie =
      "{\\object\\objautlink\\rsltrtf{\\*\\objclass Word.Document.8}{\\*\\objdata 0105000002000000}"
      "{\\result\\pard\\plain\\f0\\fs24 CORPSLIE suite\\par\\pard\\plain\\f0\\fs24 FINLIE\\par}}";
  // Without a result: nothing shown, nothing of its data (starred or not).
  const std::string lSansResultat = "{\\object\\objemb {\\*\\objdata 414243}{\\objdata 4445}\\objw600\\objh600 x}";
  const std::string lRtf = Debut + "\\pard AVANT " + lObjet + " APRES\\par" + lLie + lSansResultat + "\\pard FIN\\par}";
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(lRtf));
  EXPECT_EQ(Images(t.Document()), 1);
  const QString lTexte = TexteCorps(t);
  EXPECT_TRUE(lTexte.startsWith(QStringLiteral("AVANT \uFFFC APRES|CORPSLIE suite|FINLIE|FIN")))
      << lTexte.toStdString();
  const QString lCourriel = Courriel(t);
  for (const char* w : {"CORPSLIE", "FINLIE", "APRES"}) EXPECT_TRUE(lCourriel.contains(QLatin1String(w))) << w;
  EXPECT_FALSE(lCourriel.contains(QLatin1String("0105")));
  if (!OutilsPdf()) GTEST_SKIP() << "poppler missing";
  const TImpression m = Imprimer(lRtf, 300);
  EXPECT_EQ(m.Texte(), "1:AVANT APRES CORPSLIE suite FINLIE FIN");
  // The picture at its place, between the words.
  TPixels x;
  ASSERT_TRUE(Rasteriser(lRtf, 300, x));
  const TMot *a = m.Mot("AVANT"), *b = m.Mot("APRES");
  ASSERT_TRUE(a && b);
  const QColor c = x.Couleur((a->Droite + b->Gauche) / 2, a->Bas - 1);
  EXPECT_TRUE(c.blue() > 200 && c.red() < 80) << c.name().toStdString();
}

// Line breaks are no text: between a group's brace and its \* (as one web
// word processor writes its links and bookmarks) the destination is still
// one, a link still a link.
TEST(LettresDesTraitements, SautsDeLigneAvantEtoile) {
  using namespace LDT;
  const struct {
    const char* Corps;
    const char* Texte;
  } lCas[] = {
      {"{\\field{\r\n\\*\\fldinst{HYPERLINK \"https://duckduckgo.com/\"}}{\\fldrslt{\\ul Search}}}", "Search"},
      {"{\n\\*\\bkmkstart id.x1}Un{\r\\*\\bkmkend id.x1} deux", "Un deux"},
      {"{\r\n\r\n\\*\\unknownword texte}Trois", "Trois"},
      // Text after a line break is still the group's own.
      {"{\r\n\\b Gras} fin", "Gras fin"},
  };
  for (const auto& c : lCas) {
    TTexteRiche t;
    ASSERT_TRUE(t.ChargerRTF(Debut + "\\pard " + c.Corps + "\\par}"));
    EXPECT_EQ(t.Document().firstBlock().text().toStdString(), c.Texte) << c.Corps;
  }
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(Debut + "\\pard " + lCas[0].Corps + "\\par}"));
  const QTextCharFormat f = t.Document().firstBlock().begin().fragment().charFormat();
  EXPECT_EQ(f.anchorHref().toStdString(), "https://duckduckgo.com/");
  EXPECT_TRUE(Courriel(t).contains(QLatin1String("href=\"https://duckduckgo.com/\""))) << t.EnregistrerHTML();
}

// \chpgn is the page's number, in a footer as in the body.
TEST(LettresDesTraitements, NumeroDePage) {
  using namespace LDT;
  if (!OutilsPdf()) GTEST_SKIP() << "poppler missing";
  const std::string lRtf = Debut +
                           "{\\footer\\pard Page {\\chpgn} sur {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 7}}\\par}"
                           "\\pard Un\\par\\page Deux {\\chpgn}\\par\\page Trois\\par}";
  EXPECT_EQ(Imprimer(lRtf, 300).Texte(), "1:Un Page 1 sur 3 2:Deux 2 Page 2 sur 3 3:Trois Page 3 sur 3");
}

// The space after the paragraph that ends a page is not carried to the
// next one: no blank last page, and the next page's first paragraph at its
// top margin; the page count follows.
TEST(LettresDesTraitements, EspaceApresEnPiedDePage) {
  using namespace LDT;
  // 14 lines of 1000 twips in a body of 14570: the last one's space after
  // reaches past the page's foot.
  std::string lPage;
  for (int k = 1; k <= 14; ++k) lPage += "\\pard\\sl-1000\\slmult0\\sa0 L" + std::to_string(k) + "\\par";
  const std::string lFin = "\\pard\\sl-1000\\slmult0\\sa1440 DERNIER\\par}";
  const struct {
    std::string Rtf;
    int Pages;
  } lCas[] = {
      {Debut + lPage.substr(0, lPage.rfind("\\pard")) + lFin, 1},
      {Debut + "\\pard UN\\par\\page " + lPage.substr(0, lPage.rfind("\\pard")) + lFin, 2},
      {Debut + lPage.substr(0, lPage.rfind("\\pard")) + "\\pard\\sl-1000\\slmult0\\sa1440 DERNIER\\par\\pard APRES\\par}",
       2},
  };
  for (const auto& c : lCas) {
    TTexteRiche t;
    ASSERT_TRUE(t.ChargerRTF(c.Rtf));
    if (!OutilsPdf()) GTEST_SKIP() << "poppler missing";
    const TImpression m = Imprimer(c.Rtf, 300);
    EXPECT_EQ(m.Pages, c.Pages) << m.Texte();
    if (const TMot* x = m.Mot("APRES")) {
      EXPECT_EQ(x->Page, 2);
      EXPECT_NEAR(x->Haut, 1134 * MmParTwip, 1.5);
    }
  }
}

// A letter in UTF-8 (\ansicpg65001): its bytes are read as UTF-8, past
// U+FFFF too; a broken sequence is one lost character, not the next's.
TEST(LettresDesTraitements, LettreEnUtf8) {
  using namespace LDT;
  const struct {
    const char* Corps;
    const char16_t* Texte;
  } lCas[] = {
      {"El\\'c3\\'a8ve \\'e2\\'82\\'ac", u"Elève €"},
      {"\\'f0\\'9f\\'98\\'80 x", u"\U0001F600 x"},
      {"a\\'c3 b", u"a\uFFFD b"},
      {"\\'c3\\'c3\\'a9", u"\uFFFDé"},
      {"{\\f1 \\'b7}", u"\u2022"},
  };
  for (const auto& c : lCas) {
    TTexteRiche t;
    ASSERT_TRUE(t.ChargerRTF("{\\rtf1\\ansi\\ansicpg65001{\\fonttbl{\\f0\\fcharset0 Liberation Sans;}"
                             "{\\f1\\fcharset2 Symbol;}}\\f0\\pard " +
                             std::string(c.Corps) + "\\par}"));
    EXPECT_EQ(t.Document().firstBlock().text().toStdString(), QString::fromUtf16(c.Texte).toStdString()) << c.Corps;
    EXPECT_EQ(t.PagesDeCodeInconnues(), 0);
  }
}

// A bullet level's label prints the list's own text (its level text, in
// Unicode), whatever bytes the export wrote for it in the label's font (one
// word processor writes its dash in a font of a double-byte page); a
// numbered level's label stays as written.
TEST(LettresDesTraitements, LibellesDuTexteDeLaListe) {
  using namespace LDT;
  const std::string lRtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}{\\f5\\fcharset128 OpenSymbol;}}\\margl1134\\margr1134"
      "{\\*\\listtable{\\list{\\listlevel\\levelnfc23\\levelfollow0{\\leveltext \\'01\\u8211 ?;}{\\levelnumbers;}"
      "\\f5\\fi-360\\li720}\\listid1}{\\list{\\listlevel\\levelnfc0\\levelfollow0{\\leveltext \\'02\\'00.;}"
      "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid2}}"
      "{\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}}\\f0\\fs24 "
      "\\pard\\ls1\\li720\\fi-360{\\listtext\\pard\\plain\\f5 \\'96\\tab}UN\\par"
      "\\pard\\ls1\\li720\\fi-360{\\listtext\\pard\\plain\\f5 \\u8211\\'96\\tab}DEUX\\par"
      "\\pard\\ls2\\li720\\fi-360{\\listtext\\pard\\plain 7.\\tab}TROIS\\par}";
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(lRtf));
  EXPECT_EQ(TexteCorps(t).toStdString(), "\u2013\tUN|\u2013\tDEUX|7.\tTROIS|");
  EXPECT_TRUE(Courriel(t).contains(QStringLiteral("\u2013"))) << t.EnregistrerHTML();
  if (!OutilsPdf()) GTEST_SKIP() << "poppler missing";
  EXPECT_EQ(Imprimer(lRtf, 300).Texte(), "1:\u2013 UN \u2013 DEUX 7. TROIS");
}

