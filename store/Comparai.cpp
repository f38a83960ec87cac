/*
 * Compares one field of two records, for use as sort keys. The helpers read values byte-wise
 * through Lire and order them with Ordre; Un handles a single value and Suite a run of them. Most
 * public functions only choose an element type and one of these helpers, and the descending forms
 * negate the result, which works because it stays within -1 to 1. TableComparaisons ties each
 * function to its name, and FonctionComparaisonParNom searches that table. Nothing here is
 * modified at run time.
 */
#include "store/Comparai.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "core/Collation.h"
#include "platform/Cp1252.h"

namespace Comparai_detail {

// Fields may sit unaligned in packed records: read through memcpy.
template <class T>
T Lire(const void* aAdresse, size_t aDecalage = 0)
{
  T lValeur;
  std::memcpy(&lValeur, static_cast<const uint8_t*>(aAdresse) + aDecalage, sizeof(T));
  return lValeur;
}

// Compares rather than subtracts, since a difference can overflow: -2147483648 minus 1 does not
// fit in 32 bits. With floating types, a NaN is neither below nor above anything and so gives 0.
template <class T>
int32_t Ordre(T aA, T aB)
{
  return aA < aB ? -1 : (aB < aA ? 1 : 0);
}

// Reads exactly one value; callers drop their length argument, so even a length of 0 compares it.
template <class T>
int32_t Un(const void* aA, const void* aB)
{
  return Ordre(Lire<T>(aA), Lire<T>(aB));
}

// The first element that differs decides. Bytes left over at the end are ignored: with 4-byte
// elements and a length of 10, offsets 0 and 4 are compared and the last two bytes are not.
template <class T>
int32_t Suite(const void* aA, const void* aB, int32_t aLongueur)
{
  // The sign is tested before the cast, because a negative length would become a huge size_t.
  for (size_t i = 0; aLongueur > 0 && i + sizeof(T) <= size_t(aLongueur); i += sizeof(T)) {
    int32_t c = Ordre(Lire<T>(aA, i), Lire<T>(aB, i));
    if (c != 0)
      return c;
  }
  return 0;
}

// Value of a 10-byte extended real: 64-bit mantissa with explicit integer bit,
// 15-bit biased exponent, sign bit.
long double Etendu(const void* aAdresse, size_t aDecalage)
{
  // The value is computed from its parts, so the result does not depend on how the platform lays
  // out a long double.
  uint64_t lMantisse = Lire<uint64_t>(aAdresse, aDecalage);
  uint16_t lSigneExposant = Lire<uint16_t>(aAdresse, aDecalage + 8);
  int lExposant = lSigneExposant & 0x7FFF;
  // An exponent of all ones means infinity, or NaN if any bit below the integer bit is set; the
  // shift drops that integer bit. Otherwise the mantissa is scaled by the exponent less the bias
  // 16383 and the 63 fraction bits. For 1.0 the mantissa is 2^63 and the exponent 16383, giving
  // 2^63 * 2^-63 = 1. A stored exponent of 0 counts as 1, as denormal values require.
  long double lValeur;
  if (lExposant == 0x7FFF)
    lValeur = (lMantisse << 1) == 0 ? HUGE_VALL : NAN;
  else
    lValeur = std::ldexp(static_cast<long double>(lMantisse), (lExposant == 0 ? 1 : lExposant) - 16383 - 63);
  return (lSigneExposant & 0x8000) ? -lValeur : lValeur;
}

// Returns a view into the record, without a copy, so it is valid only as long as the record.
std::string_view ChaineCourte(const void* aAdresse, int32_t aLongueur)
{
  const auto* lOctets = static_cast<const uint8_t*>(aAdresse);
  size_t lTaille = lOctets[0];
  // The field size includes the length byte: with a size of 4, a length byte of 200 is cut to 3.
  // With 0 or less the length byte is taken as it stands.
  if (aLongueur > 0 && lTaille > size_t(aLongueur - 1))
    lTaille = size_t(aLongueur - 1);
  return std::string_view(reinterpret_cast<const char*>(lOctets + 1), lTaille);
}

// Ends at the first difference, at a terminator common to both, or after aLongueur bytes. Bytes
// are compared unsigned, so accented letters come after ASCII ones.
int32_t ZeroTerminal(const void* aA, const void* aB, int32_t aLongueur, bool aMajuscules)
{
  const auto* lA = static_cast<const uint8_t*>(aA);
  const auto* lB = static_cast<const uint8_t*>(aB);
  for (int32_t i = 0; i < aLongueur; ++i) {
    uint8_t a = lA[i];
    uint8_t b = lB[i];
    if (aMajuscules) {
      // Only the local copies are upper-cased, one byte at a time, so the records stay untouched.
      a = uint8_t(MajusculeCp1252(char(a)));
      b = uint8_t(MajusculeCp1252(char(b)));
    }
    if (a != b)
      return a < b ? -1 : 1;
    // Both bytes are equal here, so testing one is enough. What follows the terminator does not
    // count.
    if (a == 0)
      return 0;
  }
  return 0;
}

}  // namespace Comparai_detail


// Unlike the zero-terminated forms, a zero byte does not end the comparison.
int32_t ComparaisonCaracteres(const void* aA, const void* aB, int32_t aLongueur)
{
  return Comparai_detail::Suite<uint8_t>(aA, aB, aLongueur);
}
int32_t ComparaisonCaracteresInverses(const void* aA, const void* aB, int32_t aLongueur)
{
  return -Comparai_detail::Suite<uint8_t>(aA, aB, aLongueur);
}

// Differs from ComparaisonString only in the last argument: false keeps upper and lower case
// distinct.
int32_t ComparaisonStringAvecMajuscules(const void* aA, const void* aB, int32_t aLongueur)
{
  return ComparerTexteLocale(Comparai_detail::ChaineCourte(aA, aLongueur), Comparai_detail::ChaineCourte(aB, aLongueur), false);
}
int32_t ComparaisonString(const void* aA, const void* aB, int32_t aLongueur)
{
  return ComparerTexteLocale(Comparai_detail::ChaineCourte(aA, aLongueur), Comparai_detail::ChaineCourte(aB, aLongueur), true);
}

int32_t ComparaisonNString(const void* aA, const void* aB, int32_t aLongueur)
{
  const auto* lA = static_cast<const uint8_t*>(aA);
  const auto* lB = static_cast<const uint8_t*>(aB);
  // Plain ASCII mapping, for example 97 to 65. Accented letters are left alone, unlike in
  // ComparaisonAlphabetique.
  auto Majuscule = [](uint8_t c) { return (c >= 'a' && c <= 'z') ? uint8_t(c - 32) : c; };
  for (int32_t i = 0; i < aLongueur; ++i) {
    // Past the end of a text the value is 0, so the shorter one sorts first: "AB" against "ABC"
    // gives 0 against 'C' at the third step, hence -1.
    uint8_t a = i < lA[0] ? Majuscule(lA[1 + i]) : 0;
    uint8_t b = i < lB[0] ? Majuscule(lB[1 + i]) : 0;
    if (a != b)
      return a < b ? -1 : 1;
    // Equal and zero usually means that both texts have ended, so the remaining positions need not
    // be visited.
    if (b == 0)
      return 0;
  }
  return 0;
}

int32_t ComparaisonChainesAZeroTerminal(const void* aA, const void* aB, int32_t aLongueur)
{
  return Comparai_detail::ZeroTerminal(aA, aB, aLongueur, false);
}
int32_t ComparaisonAlphabetique(const void* aA, const void* aB, int32_t aLongueur)
{
  return Comparai_detail::ZeroTerminal(aA, aB, aLongueur, true);
}

// The stored bytes are compared as numbers, so 1 and 255 are not equal even though both are
// non-zero.
int32_t ComparaisonBooleens(const void* aA, const void* aB, int32_t) { return Comparai_detail::Un<uint8_t>(aA, aB); }
int32_t ComparaisonTableauxBooleens(const void* aA, const void* aB, int32_t aLongueur)
{
  return Comparai_detail::Suite<uint8_t>(aA, aB, aLongueur);
}
int32_t ComparaisonBooleensInverses(const void* aA, const void* aB, int32_t) { return -Comparai_detail::Un<uint8_t>(aA, aB); }
int32_t ComparaisonTableauxBooleensInverses(const void* aA, const void* aB, int32_t aLongueur)
{
  return -Comparai_detail::Suite<uint8_t>(aA, aB, aLongueur);
}

int32_t ComparaisonMots(const void* aA, const void* aB, int32_t) { return Comparai_detail::Un<uint16_t>(aA, aB); }
int32_t ComparaisonTableauxMots(const void* aA, const void* aB, int32_t aLongueur)
{
  return Comparai_detail::Suite<uint16_t>(aA, aB, aLongueur);
}
int32_t ComparaisonMotsInverses(const void* aA, const void* aB, int32_t) { return -Comparai_detail::Un<uint16_t>(aA, aB); }
int32_t ComparaisonTableauxMotsInverses(const void* aA, const void* aB, int32_t aLongueur)
{
  return -Comparai_detail::Suite<uint16_t>(aA, aB, aLongueur);
}

// Unsigned: the bytes of 0xFFFFFFFF sort last here, while ComparaisonEntiers reads them as -1.
int32_t ComparaisonCardinaux(const void* aA, const void* aB, int32_t) { return Comparai_detail::Un<uint32_t>(aA, aB); }
int32_t ComparaisonTableauxCardinaux(const void* aA, const void* aB, int32_t aLongueur)
{
  return Comparai_detail::Suite<uint32_t>(aA, aB, aLongueur);
}
int32_t ComparaisonCardinauxInverses(const void* aA, const void* aB, int32_t) { return -Comparai_detail::Un<uint32_t>(aA, aB); }
int32_t ComparaisonTableauxCardinauxInverses(const void* aA, const void* aB, int32_t aLongueur)
{
  return -Comparai_detail::Suite<uint32_t>(aA, aB, aLongueur);
}

int32_t ComparaisonEntiers(const void* aA, const void* aB, int32_t) { return Comparai_detail::Un<int32_t>(aA, aB); }
int32_t ComparaisonTableauxEntiers(const void* aA, const void* aB, int32_t aLongueur)
{
  return Comparai_detail::Suite<int32_t>(aA, aB, aLongueur);
}
int32_t ComparaisonEntiersInverses(const void* aA, const void* aB, int32_t) { return -Comparai_detail::Un<int32_t>(aA, aB); }
int32_t ComparaisonTableauxEntiersInverses(const void* aA, const void* aB, int32_t aLongueur)
{
  return -Comparai_detail::Suite<int32_t>(aA, aB, aLongueur);
}

// Same 32-bit signed comparison as ComparaisonEntiers; both names exist because the table lists
// them separately.
int32_t ComparaisonEntiersLongs(const void* aA, const void* aB, int32_t) { return Comparai_detail::Un<int32_t>(aA, aB); }
int32_t ComparaisonTableauxEntiersLongs(const void* aA, const void* aB, int32_t aLongueur)
{
  return Comparai_detail::Suite<int32_t>(aA, aB, aLongueur);
}
int32_t ComparaisonEntiersLongsInverses(const void* aA, const void* aB, int32_t) { return -Comparai_detail::Un<int32_t>(aA, aB); }
int32_t ComparaisonTableauxEntiersLongsInverses(const void* aA, const void* aB, int32_t aLongueur)
{
  return -Comparai_detail::Suite<int32_t>(aA, aB, aLongueur);
}

// The high half lies at offset 4, as in little-endian storage, and the low half only decides when
// the high halves are equal. A length of 16 covers two values, while a length below 8 gives 0.
int32_t ComparaisonEntiers64(const void* aA, const void* aB, int32_t aLongueur)
{
  for (int32_t i = 0; i + 8 <= aLongueur; i += 8) {
    int32_t c = Comparai_detail::Ordre(Comparai_detail::Lire<int32_t>(aA, size_t(i) + 4), Comparai_detail::Lire<int32_t>(aB, size_t(i) + 4));
    if (c == 0)
      c = Comparai_detail::Ordre(Comparai_detail::Lire<int32_t>(aA, size_t(i)), Comparai_detail::Lire<int32_t>(aB, size_t(i)));
    if (c != 0)
      return c;
  }
  return 0;
}
int32_t ComparaisonEntiers64Inverses(const void* aA, const void* aB, int32_t aLongueur)
{
  return -ComparaisonEntiers64(aA, aB, aLongueur);
}

// Steps by 10 bytes because the values are packed without padding. A NaN compares equal to
// anything, so the loop moves on to the next value.
int32_t ComparaisonReels(const void* aA, const void* aB, int32_t aLongueur)
{
  for (int32_t i = 0; i + 10 <= aLongueur; i += 10) {
    int32_t c = Comparai_detail::Ordre(Comparai_detail::Etendu(aA, size_t(i)), Comparai_detail::Etendu(aB, size_t(i)));
    if (c != 0)
      return c;
  }
  return 0;
}

// Goes through Suite, so unlike the single-value functions it needs a real length: 8 for one date,
// and 0 gives 0.
int32_t ComparaisonDates(const void* aA, const void* aB, int32_t aLongueur)
{
  return Comparai_detail::Suite<double>(aA, aB, aLongueur);
}
int32_t ComparaisonDatesInverses(const void* aA, const void* aB, int32_t aLongueur)
{
  return -Comparai_detail::Suite<double>(aA, aB, aLongueur);
}

// The order is part of the contract, since entries are also reached by index: 0 is
// ComparaisonCaracteres, 15 ComparaisonCardinaux, 31 ComparaisonDatesInverses. A missing entry
// would still compile and leave a null name at the end for the lookup to meet.
const TypeEntreeComparaison TableComparaisons[kNombreComparaisons] = {
    {"ComparaisonCaracteres", ComparaisonCaracteres},
    {"ComparaisonCaracteresInverses", ComparaisonCaracteresInverses},
    {"ComparaisonStringAvecMajuscules", ComparaisonStringAvecMajuscules},
    {"ComparaisonString", ComparaisonString},
    {"ComparaisonNString", ComparaisonNString},
    {"ComparaisonChainesAZeroTerminal", ComparaisonChainesAZeroTerminal},
    {"ComparaisonAlphabetique", ComparaisonAlphabetique},
    {"ComparaisonBooleens", ComparaisonBooleens},
    {"ComparaisonTableauxBooleens", ComparaisonTableauxBooleens},
    {"ComparaisonBooleensInverses", ComparaisonBooleensInverses},
    {"ComparaisonTableauxBooleensInverses", ComparaisonTableauxBooleensInverses},
    {"ComparaisonMots", ComparaisonMots},
    {"ComparaisonTableauxMots", ComparaisonTableauxMots},
    {"ComparaisonMotsInverses", ComparaisonMotsInverses},
    {"ComparaisonTableauxMotsInverses", ComparaisonTableauxMotsInverses},
    {"ComparaisonCardinaux", ComparaisonCardinaux},
    {"ComparaisonTableauxCardinaux", ComparaisonTableauxCardinaux},
    {"ComparaisonCardinauxInverses", ComparaisonCardinauxInverses},
    {"ComparaisonTableauxCardinauxInverses", ComparaisonTableauxCardinauxInverses},
    {"ComparaisonEntiers", ComparaisonEntiers},
    {"ComparaisonTableauxEntiers", ComparaisonTableauxEntiers},
    {"ComparaisonEntiersInverses", ComparaisonEntiersInverses},
    {"ComparaisonTableauxEntiersInverses", ComparaisonTableauxEntiersInverses},
    {"ComparaisonEntiersLongs", ComparaisonEntiersLongs},
    {"ComparaisonTableauxEntiersLongs", ComparaisonTableauxEntiersLongs},
    {"ComparaisonEntiersLongsInverses", ComparaisonEntiersLongsInverses},
    {"ComparaisonTableauxEntiersLongsInverses", ComparaisonTableauxEntiersLongsInverses},
    {"ComparaisonEntiers64", ComparaisonEntiers64},
    {"ComparaisonEntiers64Inverses", ComparaisonEntiers64Inverses},
    {"ComparaisonReels", ComparaisonReels},
    {"ComparaisonDates", ComparaisonDates},
    {"ComparaisonDatesInverses", ComparaisonDatesInverses},
};

// A linear search that returns the first match; a null name is answered like an unknown one.
TypeFonctionComparaison FonctionComparaisonParNom(const char* aNom)
{
  if (!aNom)
    return nullptr;
  for (const auto& lEntree : TableComparaisons)
    if (SameText(lEntree.Nom, aNom))
      return lEntree.Fonction;
  return nullptr;
}
