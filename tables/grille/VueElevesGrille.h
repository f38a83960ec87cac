// The pupil list view the absence grid is opened from: the pupils of the
// list the user chose from, kept as a record table would (index 1 by record
// number, index 2 in display order). The grid's pupils (ElevesGrille) are
// positions in index 1 of this view; the grid's unit reads them through
// ProcedureEleveDeLigneGrille. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

// The view's pupils (record numbers) in display order; duplicates and 0 are dropped.
void DefinirVueElevesGrille(const std::vector<uint32_t>& aEleves);
// The pupil at position aPosition (from 1) of index 1; 0 when none.
uint32_t EleveDePositionVue(uint32_t aPosition);
// Position in index 1 of a pupil of the view; 0 when it is not in the view.
uint32_t PositionDansVue(uint32_t aEleve);
// The view's pupils in display order.
std::vector<uint32_t> ElevesDeLaVueGrille();
// The grid's pupils chosen among the view's (record numbers): ElevesGrille
// becomes their positions and the grid's selected pupils follow.
void ChoisirElevesGrille(const std::vector<uint32_t>& aEleves);
void ViderVueElevesGrille();
