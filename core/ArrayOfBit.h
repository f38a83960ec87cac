#pragma once
// Growable array of bits packed in 32-bit words: bit i is bit (i mod 32) of
// word i div 32. The occupancy map of the containers (set = occupied). Users
// read and write single bits in Mots directly; the operations search, count
// and shift.

#include <cstdint>
#include <vector>

#include "platform/Classes.h"

class TArrayOfBit : public TObject
{
  VESTRAL_CLASSE(TArrayOfBit)
public:
  explicit TArrayOfBit(int32_t aTaille = 0);
  ~TArrayOfBit() override;

  int32_t GetTaille() const { return Taille; }
  // Words follow ceil(n / 32); added words are clear; bits of a kept last word
  // above the new size keep their values.
  void SetTaille(int32_t aTaille);

  bool Bit(int32_t aIndice) const { return (Mots[size_t(aIndice) >> 5] >> (aIndice & 31)) & 1u; }
  void Poser(int32_t aIndice) { Mots[size_t(aIndice) >> 5] |= 1u << (aIndice & 31); }
  void Effacer(int32_t aIndice) { Mots[size_t(aIndice) >> 5] &= ~(1u << (aIndice & 31)); }

  // First clear bit, capped at Taille (a full array answers Taille).
  int32_t PremierLibre() const;
  // Highest set bit; -1 when none.
  int32_t DernierOccupe() const;
  // The n-th set bit (n from 1), Taille when fewer, -1 when n < 1.
  int32_t NiemeOccupe(int32_t aRang) const;
  // The n-th clear bit strictly after the position, among the bits below
  // Taille; -1 when n < 1, position + 1 outside 0 .. Taille - 1, or too few.
  int32_t NiemeLibreApres(int32_t aRang, int32_t aPosition) const;
  // Removes the bit at the position: higher bits move down, the last word's
  // top bit becomes clear. Taille does not change.
  void Supprimer(int32_t aPosition);
  // Inserts a clear bit at the position: the position's and higher bits move
  // up (the last word's top bit is lost). Taille does not change.
  void Inserer(int32_t aPosition);
  // Set bits with an index in from .. to; -2147483648 means 0 for from and
  // Taille - 1 for to.
  int32_t NombreOccupes(int32_t aDe, int32_t aA) const;

  std::vector<uint32_t> Mots;
  int32_t Taille = 0;
  int32_t NombreMots = 0;
};
