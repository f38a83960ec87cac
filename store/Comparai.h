#pragma once
// Compare functions for the key segments of Xi record tables. Each compares one
// field of two records: A's address, B's address and a length; the result is
// -1 (A first), 0 or 1. The "Inverses" functions sort descending. Run functions
// take the run length in bytes; a length of 0 gives 0.

#include <cstdint>

using TypeFonctionComparaison = int32_t (*)(const void* aA, const void* aB, int32_t aLongueur);

int32_t ComparaisonCaracteres(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonCaracteresInverses(const void* aA, const void* aB, int32_t aLongueur);
// Short strings (length byte, then characters) in the user's locale order.
// A positive length is taken as the field size and bounds the length byte.
int32_t ComparaisonStringAvecMajuscules(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonString(const void* aA, const void* aB, int32_t aLongueur);
// Short strings, at most n characters, case ignored for a..z only.
int32_t ComparaisonNString(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonChainesAZeroTerminal(const void* aA, const void* aB, int32_t aLongueur);
// As ComparaisonChainesAZeroTerminal on upper-cased copies; the records are left as they are.
int32_t ComparaisonAlphabetique(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonBooleens(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonTableauxBooleens(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonBooleensInverses(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonTableauxBooleensInverses(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonMots(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonTableauxMots(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonMotsInverses(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonTableauxMotsInverses(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonCardinaux(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonTableauxCardinaux(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonCardinauxInverses(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonTableauxCardinauxInverses(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonEntiers(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonTableauxEntiers(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonEntiersInverses(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonTableauxEntiersInverses(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonEntiersLongs(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonTableauxEntiersLongs(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonEntiersLongsInverses(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonTableauxEntiersLongsInverses(const void* aA, const void* aB, int32_t aLongueur);
// 64-bit values compared as (high half, low half), both halves signed.
int32_t ComparaisonEntiers64(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonEntiers64Inverses(const void* aA, const void* aB, int32_t aLongueur);
// 10-byte extended-precision reals.
int32_t ComparaisonReels(const void* aA, const void* aB, int32_t aLongueur);
// Date-times stored as 8-byte doubles.
int32_t ComparaisonDates(const void* aA, const void* aB, int32_t aLongueur);
int32_t ComparaisonDatesInverses(const void* aA, const void* aB, int32_t aLongueur);

struct TypeEntreeComparaison
{
  const char* Nom;  // at most 51 characters
  TypeFonctionComparaison Fonction;
};

constexpr int kNombreComparaisons = 32;
// The 32 functions in their registry order.
extern const TypeEntreeComparaison TableComparaisons[kNombreComparaisons];
// The function of that name (case ignored), nullptr when none.
TypeFonctionComparaison FonctionComparaisonParNom(const char* aNom);
