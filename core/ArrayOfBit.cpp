/*
 * Packs bits into 32-bit words and searches, counts and shifts them a word at a time where it can.
 * SetTaille keeps NombreMots equal to the length of Mots, and the loops here rely on that. The
 * last word can hold bits above Taille: the searches for clear bits cap or bound their answer by
 * Taille, while the shifts and DernierOccupe work on whole words.
 */
#include "core/ArrayOfBit.h"

#include <bit>
#include <climits>

VESTRAL_CLASSE_IMPL(TArrayOfBit, TObject)

TArrayOfBit::TArrayOfBit(int32_t aTaille)
{
  SetTaille(aTaille);
}

TArrayOfBit::~TArrayOfBit()
{
  SetTaille(0);
}

// A negative size counts as 0. The sum is done in 64 bits because adding 31 to a size near
// INT32_MAX would overflow; 40 gives 71 / 32 = 2 words.
void TArrayOfBit::SetTaille(int32_t aTaille)
{
  if (aTaille < 0)
    aTaille = 0;
  int32_t lMots = int32_t((int64_t(aTaille) + 31) / 32);
  if (lMots != NombreMots) {
    Mots.resize(size_t(lMots), 0u);
    NombreMots = lMots;
  }
  Taille = aTaille;
}

int32_t TArrayOfBit::PremierLibre() const
{
  for (int32_t w = 0; w < NombreMots; ++w) {
    if (Mots[size_t(w)] == 0xFFFFFFFFu)
      continue;
    // The run of ones from bit 0 is as long as the index of the first clear bit: 0b0111 gives 3.
    // The cap handles clear padding above Taille.
    int32_t lIndice = w * 32 + std::countr_one(Mots[size_t(w)]);
    return lIndice < Taille ? lIndice : Taille;
  }
  return Taille;
}

int32_t TArrayOfBit::DernierOccupe() const
{
  for (int32_t w = NombreMots - 1; w >= 0; --w)
    if (Mots[size_t(w)] != 0)
      return w * 32 + 31 - std::countl_zero(Mots[size_t(w)]);
  return -1;
}

int32_t TArrayOfBit::NiemeOccupe(int32_t aRang) const
{
  if (aRang < 1)
    return -1;
  int32_t lReste = aRang;
  for (int32_t w = 0; w < NombreMots; ++w) {
    uint32_t lMot = Mots[size_t(w)];
    int32_t lCompte = std::popcount(lMot);
    // Words with too few set bits are skipped whole. With 40 set bits, rank 34 leaves 2 after word
    // 0, which is bit 1 of word 1, index 33.
    if (lCompte < lReste) {
      lReste -= lCompte;
      continue;
    }
    // The lReste-th set bit of this word.
    for (int32_t b = 0; b < 32; ++b)
      if ((lMot >> b) & 1u) {
        if (--lReste == 0) {
          int32_t lIndice = w * 32 + b;
          return lIndice < Taille ? lIndice : Taille;
        }
      }
  }
  return Taille;
}

int32_t TArrayOfBit::NiemeLibreApres(int32_t aRang, int32_t aPosition) const
{
  if (aRang < 1)
    return -1;
  // Widened so that INT32_MAX + 1 does not overflow.
  int64_t lDebut = int64_t(aPosition) + 1;
  if (lDebut < 0 || lDebut >= Taille)
    return -1;
  int32_t lReste = aRang;
  for (int32_t i = int32_t(lDebut); i < Taille; ++i) {
    if ((i & 31) == 0 && Mots[size_t(i) >> 5] == 0xFFFFFFFFu && i + 32 <= Taille) {
      i += 31;  // a full word holds no clear bit
      continue;
    }
    if (!Bit(i) && --lReste == 0)
      return i;
  }
  return -1;
}

void TArrayOfBit::Supprimer(int32_t aPosition)
{
  if (NombreMots == 0 || aPosition < 0 || aPosition >= NombreMots * 32)
    return;
  size_t w = size_t(aPosition) >> 5;
  uint32_t b = uint32_t(aPosition) & 31;
  // Bits below b stay and bits above it drop by one: removing bit 3 from 0b110111 joins 0b111 and
  // 0b11000 into 0b11111. Position 31 is apart because a shift by 32 is undefined.
  uint32_t lBas = b ? (Mots[w] & ((1u << b) - 1)) : 0;
  uint32_t lHaut = b == 31 ? 0 : (Mots[w] >> (b + 1)) << b;
  Mots[w] = lBas | lHaut;
  // Ascending order matters: each word hands its bit 0 down before it is shifted, into a top bit
  // already cleared.
  for (size_t k = w + 1; k < size_t(NombreMots); ++k) {
    Mots[k - 1] |= (Mots[k] & 1u) << 31;
    Mots[k] >>= 1;
  }
}

void TArrayOfBit::Inserer(int32_t aPosition)
{
  if (NombreMots == 0 || aPosition < 0 || aPosition >= NombreMots * 32)
    return;
  size_t w = size_t(aPosition) >> 5;
  // Runs from the top so that each word takes bit 31 of its lower neighbour before that neighbour
  // shifts.
  for (size_t k = size_t(NombreMots) - 1; k > w; --k)
    Mots[k] = (Mots[k] << 1) | (Mots[k - 1] >> 31);
  uint32_t b = uint32_t(aPosition) & 31;
  uint32_t lMasqueBas = b ? ((1u << b) - 1) : 0;
  uint32_t lBas = Mots[w] & lMasqueBas;
  uint32_t lHaut = (Mots[w] & ~lMasqueBas) << 1;
  Mots[w] = lBas | lHaut;  // bit b is now clear
}

int32_t TArrayOfBit::NombreOccupes(int32_t aDe, int32_t aA) const
{
  // The INT32_MIN markers must be replaced before the clamps, which would read them as ordinary
  // negative bounds.
  if (aDe == INT32_MIN)
    aDe = 0;
  if (aA == INT32_MIN)
    aA = Taille - 1;
  if (NombreMots == 0)
    return 0;
  if (aDe < 0)
    aDe = 0;
  if (aA > NombreMots * 32 - 1)
    aA = NombreMots * 32 - 1;
  if (aA < aDe || (aA >> 5) < (aDe >> 5))
    return 0;
  int32_t lTotal = 0;
  int32_t wDe = aDe >> 5, wA = aA >> 5;
  for (int32_t w = wDe; w <= wA; ++w) {
    uint32_t lMot = Mots[size_t(w)];
    // Only the end words need masks. For 30 to 35 with every bit set, word 0 gives 2 and word 1
    // gives 4.
    if (w == wDe)
      lMot &= ~0u << (aDe & 31);
    if (w == wA && (aA & 31) != 31)
      lMot &= (1u << ((aA & 31) + 1)) - 1;
    lTotal += std::popcount(lMot);
  }
  return lTotal;
}
