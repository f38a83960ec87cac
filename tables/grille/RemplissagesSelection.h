// Fillers and typed searches of the popup selection list for the kinds read
// from the people and teaching tables: subjects (5), teachers (8), groups (12),
// classes (13), groups or classes (14) and pupils under class headers (15, 17).
#pragma once

#include "platform/DateTime.h"

// Context of the pupil lists, set by the screen that asks for them: the date
// range, and the alphabetical flag (rows of kind 17, one order under a header).
struct TypeContexteSelectionEleves {
  TDateTime Debut = 0, Fin = 0;
  bool Alphabetique = false;
};
extern TypeContexteSelectionEleves ContexteSelectionEleves;

void EnregistrerRemplissagesSelection();
void RetirerRemplissagesSelection();
