// The 16-colour table, two drawing routines, and the selection buffers
// (a selection of table records as {int32 count, count x 32-bit record references}).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Graphics.h"
#include "store/LongSet.h"

// Black, navy, green, aqua, red, purple, maroon, silver, grey, blue, lime,
// pale aqua, light red, fuchsia, yellow, white (TColor values, low byte red).
extern const TColor CouleursEGA[16];

void DessinerImageEtiree(TCanvas& aCanvas, const TRect& aRect, const TBitmap* aImage);
// Sides by bit: 8 top (left to right), 4 right (top to bottom), 2 bottom (right to left), 1 left (bottom to top).
void DessinerCotesRectangle(TCanvas& aCanvas, const TRect& aRect, uint8_t aCotes);

// Registry of table kinds: the routine that makes current the record of a table with a given reference.
using TTrouverParReference = bool (*)(void* aTable, uint32_t aReference);
void EnregistrerGenreTable(int32_t aGenre, TTrouverParReference aRoutine);
TTrouverParReference RoutineGenreTable(int32_t aGenre);

// The references (leading 32-bit word) of the records of the set that still exist, in set order.
// The buffer comes from MemoireAllouer; free it with LibererTamponSelection.
void EcrireSelectionDansTampon(const TypeLongSet& aSelection, void* aTable, int32_t& aTaille, void*& aTampon);
void LibererTamponSelection(void*& aTampon);
// Reads a buffer of aTaille bytes back into record numbers of the table (references not found are left out).
// A buffer whose count does not fit its size is refused: the set stays empty and nullptr is answered.
// Otherwise answers the address just after the buffer's data.
const void* LireSelectionDuTampon(const void* aTampon, int32_t aTaille, void* aTable, int32_t aGenreTable,
                                  TypeLongSet& aSelection);
