// A fixture base built in the current slot: every registered table gets a few
// records (texts, bytes, links to other tables' records), the teacher record 3
// is deleted while classes still link to it, and a small logo is set.
#pragma once

#include <cstdint>

#include "platform/DateTime.h"

// aParTable records per table (at least 3).
void ConstruireBaseEssai(uint32_t aParTable = 3);
// Empties every table (those kept out of "free all tables" too) and the logo:
// an empty base (no table created).
void ViderBaseEssai();
// The fixed clock of the fixture (1 March 2027, 10:30).
TDateTime HorlogeEssai();
