// Fillers and typed searches of the popup selection list for the kinds read
// from the people and teaching tables: subjects (5), teachers (8; 9 marked by
// the current service, 11 in or out of it), groups (12), classes (13), groups or
// classes (14), pupils under class headers (15, 17) and absence reasons (27).
#pragma once

#include "platform/DateTime.h"

// Context of the pupil lists, set by the screen that asks for them: the date
// range, the alphabetical flag (rows of kind 17, one order under a header), and
// whether the list is about the current group (else the current class).
struct TypeContexteSelectionEleves {
  TDateTime Debut = 0, Fin = 0;
  bool Alphabetique = false;
  bool Groupe = false;
};
extern TypeContexteSelectionEleves ContexteSelectionEleves;

void EnregistrerRemplissagesSelection();
// The absence-reason popup (kind 27): a colour swatch, then the code and the
// label; "Motif non connu" for the empty choice. True when validated; the
// caller reads the chosen row from TableSelection.
bool SelectionnerMotifAbsence();
void RetirerRemplissagesSelection();
