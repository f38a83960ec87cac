// Named cursors and pictures of the toolkit (our own artwork, drawn at run time).
#pragma once

#include <string>

#include "platform/Graphics.h"

// Loads the fourteen named cursors into Screen().Cursors (numbers 1 to 14)
// when the use counter is 0, then raises the counter. With a GUI each is a
// QCursor of its own picture and hot spot; headless, its number.
void ChargerCurseurs();
// Lowers the counter; the next load after the last release loads them again.
void LibererCurseurs();
int CompteurCurseurs();
// How many times the table was loaded (tests).
int NombreChargementsCurseurs();
// Resource name of cursor n (1 to 14), empty otherwise.
std::string NomCurseur(int n);

// A named picture ("PATIENCE", "PATIENCE2", "Info", "MESSAGEINFORMATION", ...);
// an empty bitmap for an unknown name. The corners are fuchsia (drawn transparent).
TBitmap ChargerBitmapRessource(const std::string& aNom);

// The school-life image list (fuchsia drawn transparent): 0 a course's remark.
// An empty bitmap past its end.
TBitmap ImageVieScolaire(int aIndex);
