/*
 * Tests the 1252 conversions, case mapping, comparisons and trimming, then the fixed-size byte
 * image of ShortString. Accented text is written as byte escapes, so the expected values do not
 * depend on the encoding of the source.
 */
#include "platform/Cp1252.h"

#include <gtest/gtest.h>

#include "platform/ShortString.h"

TEST(Cp1252, EveryByteRoundTripsThroughUtf8) {
  std::string tous;
  // Built byte by byte because the set includes the zero byte, which would end a C string literal.
  for (int i = 0; i < 256; ++i) tous.push_back(static_cast<char>(i));
  const std::string utf8 = Cp1252VersUtf8(tous);
  EXPECT_EQ(Utf8VersCp1252(utf8), tous);
}

TEST(Cp1252, KnownMappings) {
  EXPECT_EQ(Cp1252VersUtf8("\xE9"), "\xC3\xA9");
  EXPECT_EQ(Cp1252VersUtf8("\x80"), "\xE2\x82\xAC");      // euro
  EXPECT_EQ(Cp1252VersUtf8("\x81"), "\xC2\x81");          // undefined byte kept as C1
  EXPECT_EQ(Cp1252VersUtf8("\x9F"), "\xC5\xB8");          // Y diaeresis
  EXPECT_EQ(Utf8VersCp1252("\xE2\x82\xAC"), "\x80");
  EXPECT_EQ(Utf8VersCp1252("\xE4\xB8\xAD"), "?");         // CJK: no 1252 byte
  EXPECT_EQ(Utf8VersCp1252("a\xC3"), "a?");               // truncated sequence
  // C0 AF fails as a pair, then AF fails alone as a stray continuation byte, hence two marks.
  EXPECT_EQ(Utf8VersCp1252("\xC0\xAF"), "??");            // overlong form refused
  // These bytes decode to 0xD800. Each failure skips one byte, so three marks come out.
  EXPECT_EQ(Utf8VersCp1252("\xED\xA0\x80"), "???");       // surrogate refused
}

TEST(Cp1252, CaseMappingKeepsAccents) {
  EXPECT_EQ(MajusculesCp1252("\xE9t\xE9 \x9C\xFF"), "\xC9T\xC9 \x8C\x9F");
  EXPECT_EQ(MinusculesCp1252("\xC9T\xC9 \x8A"), "\xE9t\xE9 \x9A");
  EXPECT_EQ(MajusculeCp1252('\xF7'), '\xF7');  // division sign has no case
  EXPECT_EQ(MajusculeCp1252('\xDF'), '\xDF');  // sharp s stays
  EXPECT_EQ(UpperCase("\xE9t\xE9"), "\xE9T\xE9");
}

TEST(Cp1252, Comparisons) {
  EXPECT_EQ(CompareText("abc", "ABC"), 0);
  EXPECT_NE(CompareText("\xE9", "\xC9"), 0);  // only ASCII letters fold
  EXPECT_LT(CompareText("abc", "abd"), 0);
  EXPECT_LT(CompareText("ab", "abc"), 0);
  // The first byte decides before length does: 'B' is greater than 'A' although the left string is
  // shorter.
  EXPECT_GT(CompareText("b", "\x41\x42"), 0);
  EXPECT_EQ(AnsiCompareText("\xE9t\xE9", "\xC9T\xC9"), 0);
  EXPECT_NE(AnsiCompareText("\xE9", "e"), 0);  // accents are kept
  EXPECT_TRUE(SameText("Relais.CFG", "relais.cfg"));
  EXPECT_FALSE(SameText("abc", "abcd"));
  EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
}

TEST(ShortString, ImageIsLengthBytePlusCapacityZeroPadded) {
  ShortString<5> s("abcdefgh");  // truncated
  EXPECT_EQ(s.Texte(), "abcde");
  // Assigning a shorter value over a full one checks that the old 'c', 'd' and 'e' do not survive
  // in the image.
  s = "ab";
  unsigned char image[6];
  s.Ecrire(image);
  const unsigned char attendu[6] = {2, 'a', 'b', 0, 0, 0};
  EXPECT_EQ(0, memcmp(image, attendu, 6));

  // The length byte claims 200 characters for a capacity of 5; reading must clamp it to 5.
  const unsigned char hostile[6] = {200, 'x', 'y', 'z', 'u', 'v'};
  ShortString<5> lu = ShortString<5>::DepuisImage(hostile);
  EXPECT_EQ(lu.Longueur(), 5u);
  EXPECT_EQ(lu.Texte(), "xyzuv");

  // Here the length is valid but stale bytes follow it.
  const unsigned char sale[6] = {1, 'q', 'r', 's', 't', 'u'};
  lu.Lire(sale);
  lu.Ecrire(image);
  const unsigned char propre[6] = {1, 'q', 0, 0, 0, 0};
  EXPECT_EQ(0, memcmp(image, propre, 6));  // bytes beyond the length are zeroed
}
