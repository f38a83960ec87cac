/*
 * Wraps calloc and free so that callers get zeroed blocks and an exception instead of a null
 * result on failure.
 */
#include "store/Memoire.h"

#include <cstdlib>
#include <cstring>
#include <new>

void* MemoireAllouer(size_t aTaille)
{
  if (aTaille == 0)
    return nullptr;
  void* lBloc = std::calloc(1, aTaille);
  if (!lBloc)
    throw std::bad_alloc();
  return lBloc;
}

void* MemoireRedimensionner(void*& aBloc, size_t aAncienneTaille, size_t aNouvelleTaille)
{
  if (aAncienneTaille == aNouvelleTaille)
    return aBloc;
  // Allocating before the free below keeps aBloc intact if this throws. For size 0 lNouveau is
  // null and lCommun is 0, so nothing is copied.
  void* lNouveau = MemoireAllouer(aNouvelleTaille);
  size_t lCommun = aAncienneTaille < aNouvelleTaille ? aAncienneTaille : aNouvelleTaille;
  if (lCommun > 0 && aBloc)
    std::memcpy(lNouveau, aBloc, lCommun);
  std::free(aBloc);
  aBloc = lNouveau;
  return lNouveau;
}

void MemoireLiberer(void*& aBloc, size_t)
{
  std::free(aBloc);
  aBloc = nullptr;
}
