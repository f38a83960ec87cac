// Unit of the reference and carried tables: registers their table units and
// sets up (and empties) the module-level texts and lists.
#pragma once

void EnregistrerUniteTablesReferences();
