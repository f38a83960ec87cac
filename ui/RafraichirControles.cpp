/*
 * Invalidates each direct child of a control, unless the optional hook answers that it has dealt
 * with that child.
 */
#include "ui/RafraichirControles.h"

#include <vector>

TProcRafraichirGrille CrochetRafraichirGrille = nullptr;

void RafraichirControlesEnfants(TWinControl* aControle) {
  if (!aControle) return;
  // Walks a copy, so that a hook changing the child list does not upset the loop.
  for (TControl* c : std::vector<TControl*>(aControle->Controls()))
    if (!(CrochetRafraichirGrille && CrochetRafraichirGrille(c))) c->Invalidate();
}
