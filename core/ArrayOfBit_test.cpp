/*
 * Checks the bit array against small patterns written as text, where character i stands for bit i.
 * Depuis builds an array from such a text and Bits reads one back. The cases centre on word edges,
 * empty arrays and bits past the size, where shifts and caps matter.
 */
#include "core/ArrayOfBit.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace ArrayOfBit_test_detail {

// The caller owns the result; the tests hold it in a unique_ptr.
TArrayOfBit* Depuis(const std::string& aBits)
{
  auto* a = new TArrayOfBit(int32_t(aBits.size()));
  for (size_t i = 0; i < aBits.size(); ++i)
    if (aBits[i] == '1')
      a->Poser(int32_t(i));
  return a;
}

// Reads Mots through Bit with no range check, so aNombre must stay within the allocated words.
std::string Bits(const TArrayOfBit& a, int32_t aNombre)
{
  std::string r;
  for (int32_t i = 0; i < aNombre; ++i)
    r += a.Bit(i) ? '1' : '0';
  return r;
}

}  // namespace ArrayOfBit_test_detail

using ArrayOfBit_test_detail::Bits;
using ArrayOfBit_test_detail::Depuis;

TEST(ArrayOfBit, SearchesAndCounts)
{
  TArrayOfBit vide;
  EXPECT_EQ(vide.NombreMots, 0);
  EXPECT_EQ(vide.PremierLibre(), 0);
  EXPECT_EQ(vide.DernierOccupe(), -1);
  EXPECT_EQ(vide.NombreOccupes(INT32_MIN, INT32_MIN), 0);

  std::unique_ptr<TArrayOfBit> plein(Depuis(std::string(40, '1')));
  EXPECT_EQ(plein->NombreMots, 2);
  EXPECT_EQ(plein->PremierLibre(), 40);
  EXPECT_EQ(plein->DernierOccupe(), 39);
  EXPECT_EQ(plein->NombreOccupes(0, 5), 6);
  EXPECT_EQ(plein->NombreOccupes(INT32_MIN, INT32_MIN), 40);
  // The range crosses a word edge: bits 30 and 31, then 32 to 35.
  EXPECT_EQ(plein->NombreOccupes(30, 35), 6);
  EXPECT_EQ(plein->NombreOccupes(35, 3), 0);
  EXPECT_EQ(plein->NiemeOccupe(34), 33);
  EXPECT_EQ(plein->NiemeOccupe(41), 40);
  EXPECT_EQ(plein->NiemeLibreApres(1, 0), -1);

  std::unique_ptr<TArrayOfBit> a(Depuis("0000100101"));
  EXPECT_EQ(a->NiemeOccupe(1), 4);
  EXPECT_EQ(a->NiemeOccupe(3), 9);
  EXPECT_EQ(a->NiemeOccupe(4), 10);
  EXPECT_EQ(a->NiemeOccupe(0), -1);
  EXPECT_EQ(a->NiemeLibreApres(1, -1), 0);
  // After position 3 the clear bits are 5, 6 and 8, so the second is 6 and a fourth does not
  // exist.
  EXPECT_EQ(a->NiemeLibreApres(2, 3), 6);
  EXPECT_EQ(a->NiemeLibreApres(4, 3), -1);
  EXPECT_EQ(a->NiemeLibreApres(1, 9), -1);
  EXPECT_EQ(a->NiemeLibreApres(1, -2), -1);
  EXPECT_EQ(a->NiemeLibreApres(0, 1), -1);

  TArrayOfBit sansBit(10);
  EXPECT_EQ(sansBit.NiemeOccupe(1), 10);
}

TEST(ArrayOfBit, ShiftsAcrossWords)
{
  std::unique_ptr<TArrayOfBit> a(Depuis("111011"));
  a->Supprimer(3);
  EXPECT_EQ(Bits(*a, 6), "111110");

  // Bits 31 and 32 sit on both sides of the word edge, so each shift has to carry a bit between
  // words.
  std::string lMotes(64, '0');
  lMotes[31] = lMotes[32] = lMotes[63] = '1';
  std::unique_ptr<TArrayOfBit> b(Depuis(lMotes));
  b->Supprimer(0);
  EXPECT_TRUE(b->Bit(30) && b->Bit(31) && b->Bit(62));
  EXPECT_FALSE(b->Bit(63)) << "the top bit becomes clear";
  b->Inserer(0);
  EXPECT_FALSE(b->Bit(0));
  EXPECT_TRUE(b->Bit(31) && b->Bit(32) && b->Bit(63));
  // Bit 63 is set at this point, so a second insertion pushes it out of the last word.
  b->Inserer(0);
  EXPECT_TRUE(b->Bit(32) && b->Bit(33));
  EXPECT_FALSE(b->Bit(63)) << "the top bit is lost";
  EXPECT_EQ(b->Taille, 64);

  TArrayOfBit vide;
  vide.Supprimer(0);
  vide.Inserer(0);
  EXPECT_EQ(vide.NombreMots, 0);
}

TEST(ArrayOfBit, ResizeKeepsTheLastWord)
{
  TArrayOfBit a(40);
  a.Poser(35);
  // 34 bits still need two words, so bit 35 survives. Going down to 20 drops its word, and growing
  // again adds a clear one.
  a.SetTaille(34);
  EXPECT_EQ(a.NombreMots, 2);
  EXPECT_TRUE(a.Bit(35)) << "bits of a kept last word stay";
  a.SetTaille(20);
  EXPECT_EQ(a.NombreMots, 1);
  a.SetTaille(64);
  EXPECT_FALSE(a.Bit(35)) << "an added word is clear";
}
