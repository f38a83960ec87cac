#pragma once
// Growable list of 32-bit values, kept either sorted ascending (LongSetAjouter,
// LongSetInserer) or in arrival order (LongSetAjouterEnFin); the caller picks the
// matching search and removal. Capacity grows and shrinks by 5 slots.
// Positions are 1-based. Values compare as unsigned.

#include <cstddef>
#include <cstdint>

struct TypeLongSet
{
  int32_t Capacite = 0;
  int32_t Nombre = 0;
  uint32_t* Elements = nullptr;  // Capacite slots; Elements[0] is position 1
};

void LongSetInitialiser(TypeLongSet& aSet);
void LongSetLiberer(TypeLongSet& aSet);
void LongSetReinitialiser(TypeLongSet& aSet);

// Position of the value in a sorted set, or of the first greater value;
// Nombre + 1 when greater than all.
int32_t LongSetRechercheDichotomique(uint32_t aValeur, const TypeLongSet& aSet);
bool LongSetChercher(uint32_t aValeur, const TypeLongSet& aSet, int32_t& aPosition);
// Position untouched when absent.
bool LongSetChercherSequentiel(uint32_t aValeur, const TypeLongSet& aSet, int32_t& aPosition);

bool LongSetAjouter(uint32_t aValeur, TypeLongSet& aSet);
bool LongSetInserer(uint32_t aValeur, TypeLongSet& aSet);
bool LongSetAjouterEnFin(uint32_t aValeur, TypeLongSet& aSet);
void LongSetSupprimerA(int32_t aPosition, TypeLongSet& aSet);
bool LongSetRetirer(uint32_t aValeur, TypeLongSet& aSet);
bool LongSetRetirerSequentiel(uint32_t aValeur, TypeLongSet& aSet);

// The destination is overwritten without freeing what it held.
void LongSetCopier(const TypeLongSet& aSource, TypeLongSet& aDestination);
// Sorted union of two sorted sets into the destination.
void LongSetFusionner(const TypeLongSet& aSource, TypeLongSet& aDestination);

// Buffer form: int32 count n, then the n values (little-endian), 4 * (n + 1) bytes.
// The buffer is allocated with MemoireAllouer.
void LongSetVersTampon(const TypeLongSet& aSet, int32_t& aTaille, void*& aTampon);
// Initialises the set from a buffer; returns the address just after the data.
// A negative count reads as 0.
const void* LongSetDepuisTampon(const void* aTampon, TypeLongSet& aSet);
