/*
 * Checks the compare functions on small fields built in memory, then the name table. The helpers
 * build a short-string field or pass two values by address; the tests then check the sign of the
 * result. The cases concentrate on what separates one function from another: signed or unsigned
 * reading, the role of the length, case handling and locale order.
 */
#include "store/Comparai.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Comparai_test_detail {

// Lays out a field of aCapacite + 1 bytes: the length byte, the characters, then zeros. The text
// must not be longer than aCapacite, as the copy is not bounded.
std::string Courte(const std::string& s, size_t aCapacite = 20)
{
  std::string r(aCapacite + 1, '\0');
  r[0] = char(s.size());
  std::memcpy(&r[1], s.data(), s.size());
  return r;
}

// Passes the addresses of its own copies. The default length is the size of the type, which the
// date functions need and the single-value ones ignore.
template <class T>
int32_t Un(TypeFonctionComparaison f, T a, T b, int32_t aLongueur = sizeof(T))
{
  return f(&a, &b, aLongueur);
}

}  // namespace Comparai_test_detail

using Comparai_test_detail::Courte;
using Comparai_test_detail::Un;

TEST(Comparai, SingleValuesAndTheirDescendingTwins)
{
  EXPECT_EQ(Un<uint8_t>(ComparaisonBooleens, 0, 1), -1);
  EXPECT_EQ(Un<uint8_t>(ComparaisonBooleensInverses, 0, 1), 1);
  // Read as signed, 65535 would be -1 and sort before 1, so a result of 1 proves the unsigned
  // reading.
  EXPECT_EQ(Un<uint16_t>(ComparaisonMots, 65535, 1), 1);
  EXPECT_EQ(Un<uint16_t>(ComparaisonMotsInverses, 65535, 1), -1);
  EXPECT_EQ(Un<uint32_t>(ComparaisonCardinaux, 4294967295u, 0), 1);
  EXPECT_EQ(Un<uint32_t>(ComparaisonCardinauxInverses, 4294967295u, 0), -1) << "sorts first";
  EXPECT_EQ(Un<int32_t>(ComparaisonEntiers, -1, 0), -1);
  EXPECT_EQ(Un<int32_t>(ComparaisonEntiersInverses, -1, 0), 1);
  EXPECT_EQ(Un<int32_t>(ComparaisonEntiersLongs, 5, 5), 0);
  EXPECT_EQ(Un<int32_t>(ComparaisonEntiersLongsInverses, 7, 5), -1);
  EXPECT_EQ(Un<double>(ComparaisonDates, 1.5, 2.0), -1);
  EXPECT_EQ(Un<double>(ComparaisonDatesInverses, 1.5, 2.0), 1);
}

TEST(Comparai, RunsCompareElementByElementAndLengthZeroIsEqual)
{
  // The first elements are equal and the second ones decide. A length of 4 covers only the first,
  // hence 0.
  uint32_t a[2] = {1, 5}, b[2] = {1, 6};
  EXPECT_EQ(ComparaisonTableauxCardinaux(a, b, 8), -1);
  EXPECT_EQ(ComparaisonTableauxCardinaux(a, b, 4), 0);
  EXPECT_EQ(ComparaisonTableauxCardinauxInverses(a, b, 8), 1);
  // The same bytes give opposite answers: -1 sorts before 1 as signed, but reads as 4294967295
  // when unsigned.
  int32_t c[2] = {-1, 0}, d[2] = {1, 0};
  EXPECT_EQ(ComparaisonTableauxEntiers(c, d, 8), -1);
  EXPECT_EQ(ComparaisonTableauxCardinaux(c, d, 8), 1);
  // A signed byte would make 200 into -56 and reverse the result.
  uint8_t e[3] = {1, 2, 200}, f[3] = {1, 2, 3};
  EXPECT_EQ(ComparaisonCaracteres(e, f, 3), 1);
  EXPECT_EQ(ComparaisonCaracteresInverses(e, f, 3), -1);

  // Every function using the length answers 0 for 0.
  uint8_t x[16] = {1, 2, 3}, y[16] = {9, 9, 9};
  // The fields differ from the first byte, so a 0 can only come from the length. The single-value
  // functions ignore it and the locale ones take 0 as "no bound", so neither kind is listed.
  for (auto f : {ComparaisonCaracteres, ComparaisonCaracteresInverses, ComparaisonNString,
                 ComparaisonChainesAZeroTerminal, ComparaisonAlphabetique, ComparaisonTableauxBooleens,
                 ComparaisonTableauxMots, ComparaisonTableauxCardinaux, ComparaisonTableauxEntiers,
                 ComparaisonTableauxEntiersLongs, ComparaisonEntiers64, ComparaisonEntiers64Inverses,
                 ComparaisonReels, ComparaisonDates, ComparaisonDatesInverses})
    EXPECT_EQ(f(x, y, 0), 0);
}

TEST(Comparai, SixtyFourBitValuesCompareTheirLowHalfSigned)
{
  // Both high halves are 0. The low half of 2^31 reads as -2147483648 and that of 2^31 - 1 as
  // 2147483647, so the larger number sorts first.
  int64_t a = int64_t(1) << 31, b = (int64_t(1) << 31) - 1;
  EXPECT_EQ(Un<int64_t>(ComparaisonEntiers64, a, b, 8), -1);
  EXPECT_EQ(Un<int64_t>(ComparaisonEntiers64Inverses, a, b, 8), 1);
  // Here the high halves, -256 and 256, settle it.
  EXPECT_EQ(Un<int64_t>(ComparaisonEntiers64, -(int64_t(1) << 40), int64_t(1) << 40, 8), -1);
}

TEST(Comparai, ExtendedReals)
{
  // 1.0 and 2.0 and -3.0 in the 10-byte format.
  uint8_t un[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
  // The exponent 0x4000 is 16384, one above the bias, so the value is 1 * 2.
  uint8_t deux[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x40};
  // The top mantissa byte 0xC0 stands for 1.5, and the last byte adds the sign bit to the exponent
  // 0x4000: -(1.5 * 2) = -3.
  uint8_t moins3[10] = {0, 0, 0, 0, 0, 0, 0, 0xC0, 0x00, 0xC0};
  EXPECT_EQ(ComparaisonReels(un, deux, 10), -1);
  EXPECT_EQ(ComparaisonReels(moins3, un, 10), -1);
  EXPECT_EQ(ComparaisonReels(deux, deux, 10), 0);
}

TEST(Comparai, ZeroTerminatedStrings)
{
  char a[8] = "AB\0XY", b[8] = "AB\0ZZ";
  EXPECT_EQ(ComparaisonChainesAZeroTerminal(a, b, 8), 0) << "stops at the common terminator";
  // The length ends the comparison before the third letter, the only one that differs.
  EXPECT_EQ(ComparaisonChainesAZeroTerminal("ABC", "ABD", 2), 0);
  // The terminator of "AB" meets 'C' and is lower, so the shorter text comes first.
  EXPECT_EQ(ComparaisonChainesAZeroTerminal("AB", "ABC", 4), -1);
  // Compared upper-cased, 1252 letters included; the fields are not changed.
  char c[8] = "\xE9t\xE9", d[8] = "\xC9T\xC9";
  EXPECT_EQ(ComparaisonAlphabetique(c, d, 8), 0);
  EXPECT_STREQ(c, "\xE9t\xE9");
  EXPECT_EQ(ComparaisonAlphabetique("abc", "ABD", 8), -1);
}

TEST(Comparai, ShortStrings)
{
  // n characters, a..z case ignored; a text that goes on sorts after.
  EXPECT_EQ(ComparaisonNString(Courte("abc").data(), Courte("ABC").data(), 3), 0);
  // The fourth step compares 'D' with the end of the other text; with a length of 3, as below, it
  // is not reached.
  EXPECT_EQ(ComparaisonNString(Courte("abcd").data(), Courte("ABC").data(), 4), 1);
  EXPECT_EQ(ComparaisonNString(Courte("abcd").data(), Courte("ABC").data(), 3), 0);
  // 0xE9 and 0xC9 are not folded together here, so 233 against 201 gives 1.
  EXPECT_EQ(ComparaisonNString(Courte("\xE9").data(), Courte("\xC9").data(), 1), 1);

  // Locale order: case ignored or not; accents count.
  EXPECT_EQ(ComparaisonString(Courte("Dupont").data(), Courte("DUPONT").data(), 0), 0);
  // Only the difference is checked, not which case comes first.
  EXPECT_NE(ComparaisonStringAvecMajuscules(Courte("Dupont").data(), Courte("DUPONT").data(), 0), 0);
  // The literal is split because 'c' is a hexadecimal digit and would otherwise be read as part of
  // the escape.
  EXPECT_EQ(ComparaisonString(Courte("\xE9" "cole").data(), Courte("ecole").data(), 0), 1);
  EXPECT_EQ(ComparaisonString(Courte("\xE9" "cole").data(), Courte("f").data(), 0), -1) << "not byte order";
  // A length byte above the field is bounded by the field size.
  std::string lLong = Courte("abc", 3);
  // The length byte claims 200 characters, but the field size of 4 limits the text to 3, so "abc"
  // is compared.
  lLong[0] = char(200);
  EXPECT_EQ(ComparaisonString(lLong.data(), Courte("ABC", 3).data(), 4), 0);
}

TEST(Comparai, RegistryInOrder)
{
  EXPECT_STREQ(TableComparaisons[0].Nom, "ComparaisonCaracteres");
  EXPECT_EQ(TableComparaisons[15].Fonction, ComparaisonCardinaux);
  EXPECT_EQ(TableComparaisons[31].Fonction, ComparaisonDatesInverses);
  // Lower case on purpose: the lookup ignores case.
  EXPECT_EQ(FonctionComparaisonParNom("comparaisonentierslongs"), ComparaisonEntiersLongs);
  EXPECT_EQ(FonctionComparaisonParNom("Inconnue"), nullptr);
}
