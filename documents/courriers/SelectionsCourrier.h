// Ready-made popups of the letter types (kind 25), SMS types (26) and lateness
// reasons (28): each offers the empty choice first and answers true when the
// user validated; the caller reads the chosen row from TableSelection
// (Numero 0 for the empty choice).
#pragma once

#include <cstdint>

// Letter types whose category (0..15) is in the 16-bit set.
bool SelectionnerLettreType(uint16_t aCategories);
bool SelectionnerSMSType();
bool SelectionnerMotifRetard();

void EnregistrerSelectionsCourrier();
void RetirerSelectionsCourrier();
