/*
 * Checks Format and the conversions around it against literal expected strings. The first test
 * compares a table of patterns, the second makes malformed patterns throw, and the third covers
 * integer and real parsing and output. The tests share no state and can run in any order.
 */
#include "platform/Format.h"

#include <gtest/gtest.h>

#include "platform/Exceptions.h"

TEST(Format, Specifiers) {
  struct Cas {
    std::string attendu;
    std::string obtenu;
  };
  // The whole table is built before the loop, so a Format call that throws ends the test before
  // any comparison.
  const Cas cas[] = {
      {"[ 12]", Format("[%3d]", {12})},
      {"[12 ]", Format("[%-3d]", {12})},
      {"-007", Format("%.3d", {-7})},
      {"[    12 ] ", Format("[ %5d ] ", {12})},
      {"FF", Format("%x", {255})},
      {"FFFFFFFF", Format("%x", {-1})},
      {"4294967295", Format("%u", {-1})},
      {"1,50", Format("%f", {1.5})},
      {"3,142", Format("%.3f", {3.14159})},
      {"0,13", Format("%.2f", {0.125})},  // half away from zero
      {"2,67", Format("%.2f", {2.675})},  // 2.675 is below the half in binary
      {"-0,50", Format("%f", {-0.5})},
      {"0,00", Format("%f", {-0.001})},   // no negative zero
      {"2", Format("%.0f", {1.5})},
      {"1 234 567,89", Format("%n", {1234567.891})},
      {"1,23450000000000E+003", Format("%e", {1234.5})},
      {"1234,5", Format("%g", {1234.5})},
      {"0,0001", Format("%g", {0.0001})},
      {"1E-005", Format("%g", {0.00001})},
      {"ab", Format("%.2s", {"abcdef"})},
      {"b a", Format("%1:s %0:s", {"a", "b"})},
      {"x y x", Format("%s %s %0:s", {"x", "y"})},
      {"   ab", Format("%*s", {5, "ab"})},
      {"100%", Format("%d%%", {100})},
      {"c", Format("%s", {'c'})},
      {"ab", Format("%s", {ShortString<5>("ab")})},
      {"12,35 \x80", Format("%m", {12.345})},
  };
  // EXPECT_EQ does not stop at a mismatch, so one run reports all the wrong rows.
  for (const auto& c : cas) EXPECT_EQ(c.obtenu, c.attendu);
}

TEST(Format, BadFormatsRaiseConvertError) {
  EXPECT_THROW(Format("%d", {"x"}), EConvertError);
  EXPECT_THROW(Format("%s", {1}), EConvertError);
  EXPECT_THROW(Format("%d %d", {1}), EConvertError);
  // The pattern is well formed, but index 5 lies past the single argument.
  EXPECT_THROW(Format("%5:d", {1}), EConvertError);
  EXPECT_THROW(Format("%q", {1}), EConvertError);
  // The percent sign ends the text with no type letter after it.
  EXPECT_THROW(Format("abc %", {1}), EConvertError);
  try {
    Format("%d", {});
  } catch (const EConvertError& e) {
    // A missing argument has its own message, distinct from the one for a type mismatch.
    EXPECT_EQ(e.Message, "Aucun argument pour le format '%d'");
  }
}

TEST(Format, IntegerAndFloatConversions) {
  std::int32_t v = 0;
  EXPECT_TRUE(TryStrToInt(" -42", v));
  EXPECT_EQ(v, -42);
  EXPECT_TRUE(TryStrToInt("$FF", v));
  EXPECT_EQ(v, 255);
  // Hexadecimal may fill all 32 bits, so this reads as -1.
  EXPECT_TRUE(TryStrToInt("0xFFFFFFFF", v));
  EXPECT_EQ(v, -1);
  // One above the 32-bit maximum, refused because it is decimal.
  EXPECT_FALSE(TryStrToInt("2147483648", v));
  EXPECT_FALSE(TryStrToInt("12a", v));
  EXPECT_FALSE(TryStrToInt("", v));
  EXPECT_EQ(StrToIntDef("abc", 5), 5);
  try {
    StrToInt("abc");
    // Reached only if StrToInt returned instead of throwing.
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, "'abc' n'est pas une valeur enti\xE8re correcte");
  }
  EXPECT_EQ(FloatToStr(0.1), "0,1");
  EXPECT_EQ(FloatToStr(-2.5), "-2,5");
  // Exposant is 21, above the 15 digits asked, so the scientific form is chosen.
  EXPECT_EQ(FloatToStr(1e20), "1E20");
  EXPECT_EQ(FloatToStr(0), "0");
  EXPECT_DOUBLE_EQ(StrToFloat("3,25"), 3.25);
  EXPECT_EQ(IntToHex(0xAB, 4), "00AB");
}
