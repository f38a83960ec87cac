#pragma once
// Zero-filled memory blocks. Allocation failure throws std::bad_alloc.

#include <cstddef>

// A new zero-filled block of the size; nullptr for size 0.
void* MemoireAllouer(size_t aTaille);

// Replaces the block by a new zero-filled one of the new size holding the first
// min(old, new) bytes of the old one (nullptr for size 0); returns the new block.
// Nothing changes when the sizes are equal. On failure the old block is kept.
void* MemoireRedimensionner(void*& aBloc, size_t aAncienneTaille, size_t aNouvelleTaille);

// Frees the block and clears the reference; the size is not needed.
void MemoireLiberer(void*& aBloc, size_t aTaille = 0);

template <class T>
void MemoireLiberer(T*& aBloc, size_t aTaille = 0)
{
  void* lBloc = aBloc;
  MemoireLiberer(lBloc, aTaille);
  aBloc = nullptr;
}
