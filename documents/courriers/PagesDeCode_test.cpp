// A letter's bytes in the code page its fonts or the letter name: Central
// European, Cyrillic and the others a font's character set gives, the
// double-byte pages as lead and trail bytes; \u with its fallback bytes;
// symbol fonts as before; pages not known here read in the letter's and
// counted. In the view, the print and the mail.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <string>
#include <vector>

#include "documents/courriers/TexteRiche.h"
#include "documents/testsupport/ImpressionLettreEssai.h"
#include "platform/Cp1252.h"

namespace PagesDeCode_test_detail {
using namespace ImpressionLettreEssai;

const std::string Polices =
    "{\\fonttbl{\\f0\\fcharset0 Liberation Serif;}{\\f1\\fcharset238 Liberation Sans;}"
    "{\\f2\\fcharset204 Liberation Sans;}{\\f3\\fcharset128 MS Mincho;}{\\f4\\fcharset2 Symbol;}"
    "{\\f5\\fcharset161 A;}{\\f6\\fcharset162 A;}{\\f7\\fcharset177 A;}{\\f8\\fcharset178 A;}"
    "{\\f9\\fcharset186 A;}{\\f10\\fcharset163 A;}{\\f11\\fcharset222 A;}{\\f12\\fcharset134 A;}"
    "{\\f13\\fcharset136 A;}{\\f14\\fcharset129 A;}{\\f15\\cpg1251 A;}{\\f16\\fcharset1 A;}"
    "{\\f17\\fcharset2 Marlett;}{\\f18\\fcharset238\\cpg1251 A;}}";

QString Lire(const std::string& aEntete, const std::string& aCorps, int* aInconnues = nullptr) {
  TTexteRiche t;
  if (!t.ChargerRTF("{\\rtf1" + aEntete + Polices + "\\f0 \\pard " + aCorps + "\\par}")) return "(not read)";
  if (aInconnues) *aInconnues = t.PagesDeCodeInconnues();
  return t.Document().firstBlock().text();
}

// The mail's text: its Windows-1252 bytes, its character references.
QString DepuisHtml(const std::string& aHtml) {
  QString t;
  for (const char c : aHtml) t += QChar(static_cast<char16_t>(Cp1252VersUnicode(static_cast<unsigned char>(c))));
  QString r;
  qsizetype lFait = 0;
  static const QRegularExpression lReference(QStringLiteral("&#(\\d+);"));
  for (auto it = lReference.globalMatch(t); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const char32_t u = m.captured(1).toUInt();
    r += t.mid(lFait, m.capturedStart() - lFait) + QString::fromUcs4(&u, 1);
    lFait = m.capturedEnd();
  }
  return r + t.mid(lFait);
}
}  // namespace PagesDeCode_test_detail

TEST(PagesDeCode, OctetsSelonLaPolice) {
  using namespace PagesDeCode_test_detail;
  struct TCas {
    const char* Nom;
    const char* Entete;
    const char* Corps;
    const char16_t* Attendu;
  };
  const TCas lCas[] = {
      {"letter 1252", "\\ansi", "\\'a3ukasz {\\f16 \\'a3}", u"£ukasz £"},
      {"letter 1250", "\\ansi\\ansicpg1250", "\\'a3ukasz {\\f16 \\'a3}", u"Łukasz Ł"},
      {"font 238", "\\ansi\\ansicpg1252", "{\\f1 \\'a3ukasz} \\'a3", u"Łukasz £"},
      {"font 204", "\\ansi", "{\\f2 \\'cf\\'f0\\'e8\\'e2\\'b3\\'f2}", u"Привіт"},
      {"font cpg", "\\ansi", "{\\f15 \\'cf\\'f0} {\\f18 \\'cf}", u"Пр П"},
      {"literal bytes", "\\ansi", "{\\f2 \xcf\xf0\xe8\xe2\xb3\xf2}", u"Привіт"},
      {"greek turkish hebrew arabic", "\\ansi", "{\\f5\\'e1}{\\f6\\'fe}{\\f7\\'f9}{\\f8\\'c7}", u"αşשا"},
      {"baltic vietnamese thai", "\\ansi", "{\\f9\\'e0}{\\f10\\'fd}{\\f11\\'a1}", u"ąưก"},
      // Double-byte pages: a lead byte, then its trail byte as \'xx, as a
      // literal character or as an escaped one, a line break between them.
      {"shift-jis", "\\ansi", "{\\f3 \\'93\\'fa\\'96\\{\\'8c\\'ea \\'83\\\\\\'83A\\'82\r\n\\'a0 x}", u"日本語 ソアあ x"},
      {"gbk big5 korean", "\\ansi", "{\\f12\\'d6\\'d0\\'ce\\'c4}{\\f13\\'a4\\'a4\\'a4\\'e5}{\\f14\\'c7\\'d1}",
       u"中文中文한"},
      {"single byte in shift-jis", "\\ansi", "{\\f3 A\\'b1}", u"Aｱ"},
      // A lead byte nothing completes shows as a lost character; what follows is kept.
      {"lone lead byte", "\\ansi", "{\\f3 \\'93}ok{\\f3 \\'93\\b b}", u"\uFFFDok\uFFFDb"},
      // \u with its fallback bytes (one or two) is read once.
      {"unicode", "\\ansi", "{\\f3\\uc2\\u26085\\'93\\'fa}{\\f2\\uc1\\u1055\\'cf}\\u321\\'a3", u"日ПŁ"},
      // Symbol fonts as they were, whatever the letter's page.
      {"symbol", "\\ansi\\ansicpg1251", "{\\f4\\'b7}{\\f17\\'e0}", u"•à"},
      {"mac", "\\mac", "\\'8e", u"é"},
  };
  for (const TCas& c : lCas) {
    int n = -1;
    EXPECT_EQ(Lire(c.Entete, c.Corps, &n).toStdString(), QString::fromUtf16(c.Attendu).toStdString()) << c.Nom;
    EXPECT_EQ(n, 0) << c.Nom;
  }
}

// A page not known here: the letter's is used, and it is counted.
TEST(PagesDeCode, PagesInconnuesComptees) {
  using namespace PagesDeCode_test_detail;
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF("{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0\\fcharset99 A;}{\\f1\\cpg77777 B;}"
                           "{\\f2\\fcharset204 C;}}\\pard\\f0\\'a3{\\f1\\'a3}{\\f2\\'a3}\\par}"));
  EXPECT_EQ(t.Document().firstBlock().text().toStdString(), "ŁŁЈ");
  EXPECT_EQ(t.PagesDeCodeInconnues(), 2);
  int n = 0;
  EXPECT_EQ(Lire("\\ansi\\ansicpg99999", "\\'a3{\\f1\\'a3}", &n).toStdString(), "£Ł");
  EXPECT_EQ(n, 1);
  // The font table's names in their fonts' pages.
  ASSERT_TRUE(t.ChargerRTF("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}}"
                           "\\pard\\f0 x\\par}"));
  EXPECT_EQ(t.Document().firstBlock().begin().fragment().charFormat().fontFamilies().toStringList().value(0).toStdString(),
            "ＭＳ 明朝");
}

// Polish and Ukrainian printed; the three in the mail, whose bytes are
// Windows-1252 with the others as character references.
TEST(PagesDeCode, ImprimeesEtEnvoyees) {
  using namespace PagesDeCode_test_detail;
  const std::string lRtf = "{\\rtf1\\ansi\\ansicpg1252" + Polices +
                           "\\f0\\pard {\\f1 \\'a3ukasz} {\\f2 \\'cf\\'f0\\'e8\\'e2\\'b3\\'f2} "
                           "{\\f3 \\'93\\'fa\\'96\\'7b\\'8c\\'ea} fin\\par}";
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(lRtf));
  const QString lHtml = DepuisHtml(t.EnregistrerHTML());
  for (const char16_t* w : {u"Łukasz", u"Привіт", u"日本語"})
    EXPECT_TRUE(lHtml.contains(QString::fromUtf16(w))) << lHtml.toStdString();
  if (!OutilsPdf()) GTEST_SKIP() << "pdftotext missing";
  const TImpression m = Imprimer(lRtf, 300);
  EXPECT_TRUE(m.Mot(QStringLiteral("Łukasz"))) << m.Texte();
  EXPECT_TRUE(m.Mot(QStringLiteral("Привіт"))) << m.Texte();
}
