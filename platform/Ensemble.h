// Set of a small enumeration, stored like the original's sets: member n is
// bit n of the storage (one byte for up to 8 members).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

// Keeps a set of enumerators as the bits of one integer, so union, difference, intersection and
// membership are each a single bitwise operation on mBits. Bit builds the mask the member
// operations share, while DepuisBits and Bits exchange the raw value with the outside.
template <class E, class Stockage = std::uint8_t>
class TEnsemble {
public:
  constexpr TEnsemble() = default;
  constexpr TEnsemble(std::initializer_list<E> aMembres) {
    for (E m : aMembres) mBits = static_cast<Stockage>(mBits | Bit(m));
  }
  // Takes the bits unfiltered: one that matches no enumerator still counts in Vide and ==.
  static constexpr TEnsemble DepuisBits(Stockage aBits) {
    TEnsemble e;
    e.mBits = aBits;
    return e;
  }

  constexpr bool Contient(E m) const { return (mBits & Bit(m)) != 0; }
  constexpr bool Vide() const { return mBits == 0; }
  constexpr Stockage Bits() const { return mBits; }
  constexpr void Inclure(E m) { mBits = static_cast<Stockage>(mBits | Bit(m)); }
  constexpr void Exclure(E m) { mBits = static_cast<Stockage>(mBits & ~Bit(m)); }

  friend constexpr TEnsemble operator+(TEnsemble a, TEnsemble b) { return DepuisBits(static_cast<Stockage>(a.mBits | b.mBits)); }
  // {0, 1, 3} is 11 and {1} is 2, so the difference is 9, {0, 3}.
  friend constexpr TEnsemble operator-(TEnsemble a, TEnsemble b) { return DepuisBits(static_cast<Stockage>(a.mBits & ~b.mBits)); }
  friend constexpr TEnsemble operator*(TEnsemble a, TEnsemble b) { return DepuisBits(static_cast<Stockage>(a.mBits & b.mBits)); }
  friend constexpr bool operator==(TEnsemble a, TEnsemble b) { return a.mBits == b.mBits; }

private:
  // Values must stay below the width of Stockage: 3 gives 8, but 8 in one byte is cut to 0.
  static constexpr Stockage Bit(E m) {
    return static_cast<Stockage>(Stockage{1} << static_cast<unsigned>(static_cast<std::underlying_type_t<E>>(m)));
  }
  Stockage mBits = 0;
};
