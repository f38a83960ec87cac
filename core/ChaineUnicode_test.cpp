/*
 * Checks the lazy text class and the line-ending converter against exact bytes, written as hex
 * escapes so that the encoding of the source does not matter. A subclass counts calls to the
 * virtual conversions, which lets a test tell a stored copy from a fresh conversion. Most checks
 * follow one path: set one form, read the other, then look at the state or the counter.
 */
#include "core/ChaineUnicode.h"

#include <gtest/gtest.h>

#include "core/RetourChariot.h"
#include "platform/Exceptions.h"

namespace ChaineUnicode_test_detail {
class TCompteur : public TChaineUnicode {
public:
  std::string VersUTF8(std::string_view t, std::int32_t cp) override {
    ++VersUtf8;
    return TChaineUnicode::VersUTF8(t, cp);
  }
  std::string DepuisUTF8(std::string_view t, std::int32_t cp) override {
    ++DepuisUtf8;
    return TChaineUnicode::DepuisUTF8(t, cp);
  }
  int VersUtf8 = 0;
  int DepuisUtf8 = 0;
};

TEST(ChaineUnicode, LazyConversionsAndStates) {
  TCompteur c;
  EXPECT_EQ(c.Etat(), 2);
  c.SetTexte(1252, "\xE9");
  EXPECT_EQ(c.Etat(), 0);
  EXPECT_EQ(c.GetUTF8(), "\xC3\xA9");
  EXPECT_EQ(c.Etat(), 2);
  // A second read must come from the stored copy, so the counter stays at 1.
  c.GetUTF8();
  EXPECT_EQ(c.VersUtf8, 1);

  c.SetUTF8("\xE2\x82\xAC");
  EXPECT_EQ(c.Etat(), 1);
  EXPECT_EQ(c.GetTexte(1252), "\x80");
  c.GetTexte(1252);
  EXPECT_EQ(c.DepuisUtf8, 1);
  EXPECT_EQ(c.GetTexte(65001), "\xE2\x82\xAC");

  TCompteur d;
  d.SetTexte(1252, "\xE9");
  // The page is already 1252, so nothing has to be converted.
  d.SetPageDeCode(1252);
  EXPECT_EQ(d.VersUtf8, 0);
  d.SetPageDeCode(65001);  // the UTF-8 copy is taken from the old page first
  EXPECT_EQ(d.VersUtf8, 1);
  EXPECT_EQ(d.Etat(), 1);
  EXPECT_EQ(d.GetTexte(65001), "\xC3\xA9");
}

TEST(ChaineUnicode, CodePages) {
  TChaineUnicode c;
  // The literal is split because a hex escape takes every hex digit that follows: "\xACa" would be
  // read as one escape. On the way to US-ASCII, é falls back to "e" and the euro sign to "?".
  c.SetUTF8("\xC3\xA9\xE2\x82\xAC"
            "a");
  EXPECT_EQ(c.GetTexte(20127), "e?a");
  // Best fit: base letters, full-width forms, quotes; CJK has none.
  EXPECT_EQ(MeilleurAscii(u'\u0160'), 'S');
  EXPECT_EQ(MeilleurAscii(u'\u0142'), 'l');
  EXPECT_EQ(MeilleurAscii(u'\uFF21'), 'A');
  EXPECT_EQ(MeilleurAscii(u'\u2019'), '\'');
  EXPECT_EQ(MeilleurAscii(u'\u4E2D'), '?');
  c.SetTexte(20127, "\xE9");
  EXPECT_EQ(c.GetUTF8(), "?");
  c.SetUTF8("\xC3\xA9");
  EXPECT_EQ(c.GetTexte(1250), "\xE9");      // through iconv
  c.SetUTF8("\xD0\x96");                     // Cyrillic Zhe
  EXPECT_EQ(c.GetTexte(1251), "\xC6");
  EXPECT_EQ(c.GetTexte(1252), "?");
  TChaineUnicode e;
  e.SetTexte(1252, "x");
  try {
    e.GetTexte(12345);
    FAIL();
  } catch (const EConvertError& x) {
    EXPECT_EQ(x.Message, "La page de code 12345 n'est pas install\xE9" "e");
  }
  // The exception must leave page, state and text as they were, or the read of page 1252 below
  // would fail.
  EXPECT_EQ(e.PageDeCode(), 1252);  // unchanged by the failed conversion
  EXPECT_EQ(e.Etat(), 0);
  EXPECT_EQ(e.GetTexte(1252), "x");
  e.SetTexte(777, "");
  EXPECT_EQ(e.GetUTF8(), "");  // an empty text needs no installed page
  TChaineUnicode f;
  f.SetTexte(0, std::string("\x81\x8D\x8F\x90\x9D", 5));
  // Each byte becomes the code point of the same value, for example 81 to U+0081, which UTF-8
  // writes as C2 81.
  EXPECT_EQ(f.GetUTF8(), "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");  // lossless
}

TEST(RetourChariot, Styles) {
  // Covers CR, LF and CRLF, then LF followed by CR, which counts as two breaks and so leaves an
  // empty line before "e".
  const std::string mixte = "a\rb\nc\r\nd\n\re";
  EXPECT_EQ(ConvertirRetoursChariot(mixte, RC_CRLF), "a\r\nb\r\nc\r\nd\r\n\r\ne");
  EXPECT_EQ(ConvertirRetoursChariot(mixte, RC_LF), "a\nb\nc\nd\n\ne");
  EXPECT_EQ(ConvertirRetoursChariot(mixte, RC_CR), "a\rb\rc\rd\r\re");
  EXPECT_EQ(ConvertirRetoursChariot("x\r\ny", RC_HTML), "x<BR/>y");
  EXPECT_EQ(ConvertirRetoursChariot("x\ny", RC_Echappe), "x\\ny");
  EXPECT_EQ(ConvertirRetoursChariot("a\r\n", RC_CRLF), "a\r\n");
}

}  // namespace ChaineUnicode_test_detail
