// Repaints every child control of a windowed control.
#pragma once

#include "platform/Controls.h"

// A header grid repaints itself its own way: the grid unit sets this hook, which
// answers True when it took the child in charge.
using TProcRafraichirGrille = bool (*)(TControl* aControle);
extern TProcRafraichirGrille CrochetRafraichirGrille;

void RafraichirControlesEnfants(TWinControl* aControle);
