/*
 * Implements the growable list of 32-bit values on top of the zero-filled blocks of Memoire.
 * Insertions share one helper that opens a gap, and removals end in LongSetSupprimerA, which
 * closes it and may give slots back. Sorted operations rely on the binary search for both lookup
 * and insertion point, so a list filled in arrival order must use the sequential variants. A set
 * needs LongSetInitialiser, or zeroed fields, before its first use, and LongSetLiberer at the end.
 */
#include "store/LongSet.h"

#include <cstring>

#include "store/Memoire.h"

namespace LongSet_detail {

constexpr int32_t kPas = 5;

// The block may move, so pointers read from Elements earlier are stale afterwards. Capacity 0
// leaves Elements null.
void Redimensionner(TypeLongSet& aSet, int32_t aCapacite)
{
  void* lBloc = aSet.Elements;
  MemoireRedimensionner(lBloc, size_t(aSet.Capacite) * 4, size_t(aCapacite) * 4);
  aSet.Elements = static_cast<uint32_t*>(lBloc);
  aSet.Capacite = aCapacite;
}

void Grandir(TypeLongSet& aSet)
{
  if (aSet.Nombre >= aSet.Capacite)
    Redimensionner(aSet, aSet.Capacite + kPas);
}

// Expects a position from 1 to Nombre + 1 and does not check it. Inserting 20 at position 2 of
// {10, 30} gives index 1 and shifts one value, 4 bytes.
void InsererA(int32_t aPosition, uint32_t aValeur, TypeLongSet& aSet)
{
  // Growth must come before Elements is read, because it can replace the block.
  Grandir(aSet);
  uint32_t* lItems = aSet.Elements;
  int32_t lIndice = aPosition - 1;
  std::memmove(lItems + lIndice + 1, lItems + lIndice, size_t(aSet.Nombre - lIndice) * 4);
  lItems[lIndice] = aValeur;
  ++aSet.Nombre;
}

}  // namespace LongSet_detail

void LongSetInitialiser(TypeLongSet& aSet)
{
  aSet.Capacite = 0;
  aSet.Nombre = 0;
  // Redimensionner frees the old pointer, so it has to be null here. A block the set still held
  // would be lost; LongSetReinitialiser frees it first.
  aSet.Elements = nullptr;
  LongSet_detail::Redimensionner(aSet, LongSet_detail::kPas);
}

void LongSetLiberer(TypeLongSet& aSet)
{
  MemoireLiberer(aSet.Elements);
  aSet.Capacite = 0;
  aSet.Nombre = 0;
}

void LongSetReinitialiser(TypeLongSet& aSet)
{
  LongSetLiberer(aSet);
  LongSetInitialiser(aSet);
}

int32_t LongSetRechercheDichotomique(uint32_t aValeur, const TypeLongSet& aSet)
{
  // Both bounds lie outside the list and are not read. Values up to lBas are <= aValeur, values
  // from lHaut on are >= aValeur. Searching 45 in {10, 20, 30, 40, 50}: the bounds go 0-6, 3-6,
  // 4-6, 4-5, and the answer is 5.
  int32_t lBas = 0;
  int32_t lHaut = aSet.Nombre + 1;
  while (lHaut > lBas + 1) {
    int32_t lMilieu = (lBas + lHaut) / 2;
    uint32_t lItem = aSet.Elements[lMilieu - 1];
    if (aValeur <= lItem)
      lHaut = lMilieu;
    // On an equal value both tests hold, the bounds meet and the loop ends. With duplicates the
    // result is therefore one of them, not necessarily the first.
    if (lItem <= aValeur)
      lBas = lMilieu;
  }
  return lHaut;
}

bool LongSetChercher(uint32_t aValeur, const TypeLongSet& aSet, int32_t& aPosition)
{
  aPosition = LongSetRechercheDichotomique(aValeur, aSet);
  // The range test must come first: the position can be Nombre + 1, which may lie beyond the
  // block.
  return aPosition <= aSet.Nombre && aSet.Elements[aPosition - 1] == aValeur;
}

bool LongSetChercherSequentiel(uint32_t aValeur, const TypeLongSet& aSet, int32_t& aPosition)
{
  for (int32_t i = 0; i < aSet.Nombre; ++i)
    if (aSet.Elements[i] == aValeur) {
      aPosition = i + 1;
      return true;
    }
  return false;
}

bool LongSetAjouter(uint32_t aValeur, TypeLongSet& aSet)
{
  int32_t lPosition;
  if (LongSetChercher(aValeur, aSet, lPosition))
    return false;
  LongSet_detail::InsererA(lPosition, aValeur, aSet);
  return true;
}

// Unlike LongSetAjouter, keeps duplicates, and so has no failure result to report.
bool LongSetInserer(uint32_t aValeur, TypeLongSet& aSet)
{
  LongSet_detail::InsererA(LongSetRechercheDichotomique(aValeur, aSet), aValeur, aSet);
  return true;
}

bool LongSetAjouterEnFin(uint32_t aValeur, TypeLongSet& aSet)
{
  LongSet_detail::InsererA(aSet.Nombre + 1, aValeur, aSet);
  return true;
}

void LongSetSupprimerA(int32_t aPosition, TypeLongSet& aSet)
{
  if (aPosition < 1 || aPosition > aSet.Nombre)
    return;
  uint32_t* lItems = aSet.Elements;
  std::memmove(lItems + aPosition - 1, lItems + aPosition, size_t(aSet.Nombre - aPosition) * 4);
  --aSet.Nombre;
  // Must precede the resize below, after which lItems may point to a freed block.
  lItems[aSet.Nombre] = 0;
  // Going from 6 to 5 values with 10 slots leaves 5 unused, so capacity drops to 5. Removing the
  // last value brings it to 0 and Elements to null; the next insertion grows it again.
  if (aSet.Capacite - aSet.Nombre == LongSet_detail::kPas)
    LongSet_detail::Redimensionner(aSet, aSet.Capacite - LongSet_detail::kPas);
}

bool LongSetRetirer(uint32_t aValeur, TypeLongSet& aSet)
{
  int32_t lPosition;
  if (!LongSetChercher(aValeur, aSet, lPosition))
    return false;
  LongSetSupprimerA(lPosition, aSet);
  return true;
}

bool LongSetRetirerSequentiel(uint32_t aValeur, TypeLongSet& aSet)
{
  int32_t lPosition;
  if (!LongSetChercherSequentiel(aValeur, aSet, lPosition))
    return false;
  LongSetSupprimerA(lPosition, aSet);
  return true;
}

void LongSetCopier(const TypeLongSet& aSource, TypeLongSet& aDestination)
{
  aDestination.Capacite = aSource.Capacite;
  aDestination.Nombre = aSource.Nombre;
  aDestination.Elements = nullptr;
  if (aSource.Elements) {
    aDestination.Elements = static_cast<uint32_t*>(MemoireAllouer(size_t(aSource.Capacite) * 4));
    if (aDestination.Elements)
      std::memcpy(aDestination.Elements, aSource.Elements, size_t(aSource.Capacite) * 4);
  }
}

void LongSetFusionner(const TypeLongSet& aSource, TypeLongSet& aDestination)
{
  if (!aDestination.Elements) {
    LongSetCopier(aSource, aDestination);
    return;
  }
  // Reserves room for the case without common values, so the shifts and the final copy below need
  // no further growth. Overlap leaves spare slots.
  int32_t lCapacite = aDestination.Capacite;
  while (lCapacite < aDestination.Nombre + aSource.Nombre)
    lCapacite += LongSet_detail::kPas;
  if (lCapacite != aDestination.Capacite)
    LongSet_detail::Redimensionner(aDestination, lCapacite);

  uint32_t* lItems = aDestination.Elements;
  int32_t lCurseur = 0;  // 0-based cursor in the destination
  int32_t i = 0;
  for (; i < aSource.Nombre; ++i) {
    uint32_t lValeur = aSource.Elements[i];
    while (lCurseur < aDestination.Nombre && lItems[lCurseur] < lValeur)
      ++lCurseur;
    // The remaining source values exceed the whole destination and are appended in one block
    // below. Merging {1, 4, 5, 9, 10, 11} into {2, 4, 6, 8} stops here at 9.
    if (lCurseur >= aDestination.Nombre)
      break;
    if (lItems[lCurseur] == lValeur)
      continue;
    std::memmove(lItems + lCurseur + 1, lItems + lCurseur, size_t(aDestination.Nombre - lCurseur) * 4);
    lItems[lCurseur] = lValeur;
    ++aDestination.Nombre;
    ++lCurseur;
  }
  if (i < aSource.Nombre) {
    std::memcpy(lItems + aDestination.Nombre, aSource.Elements + i, size_t(aSource.Nombre - i) * 4);
    aDestination.Nombre += aSource.Nombre - i;
  }
}

void LongSetVersTampon(const TypeLongSet& aSet, int32_t& aTaille, void*& aTampon)
{
  int32_t lNombre = aSet.Nombre < 0 ? 0 : aSet.Nombre;
  aTaille = 4 * (lNombre + 1);
  auto* lOctets = static_cast<uint8_t*>(MemoireAllouer(size_t(aTaille)));
  // Writing low byte first by shifts gives the same buffer whatever the byte order of the machine.
  for (int k = 0; k < 4; ++k)
    lOctets[k] = uint8_t(uint32_t(lNombre) >> (8 * k));
  for (int32_t i = 0; i < lNombre; ++i)
    for (int k = 0; k < 4; ++k)
      lOctets[4 + 4 * i + k] = uint8_t(aSet.Elements[i] >> (8 * k));
  aTampon = lOctets;
}

// The count word alone decides how much is read, so the buffer must hold 4 * (n + 1) bytes. What
// aSet held before is not freed.
const void* LongSetDepuisTampon(const void* aTampon, TypeLongSet& aSet)
{
  auto LireMot = [](const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  };
  const auto* lOctets = static_cast<const uint8_t*>(aTampon);
  int32_t lNombre = int32_t(LireMot(lOctets));
  if (lNombre < 0)
    lNombre = 0;
  LongSetInitialiser(aSet);
  // Rounds up to a multiple of 5, as the other operations do: 9 values give 13 / 5 * 5 = 10 slots.
  if (lNombre > aSet.Capacite)
    LongSet_detail::Redimensionner(aSet, (lNombre + 4) / 5 * 5);
  for (int32_t i = 0; i < lNombre; ++i)
    aSet.Elements[i] = LireMot(lOctets + 4 + 4 * i);
  aSet.Nombre = lNombre;
  return lOctets + 4 + 4 * size_t(lNombre);
}
