/*
 * Gives a dialog its common frame and font, hides it and sets its client width; the height is left
 * to the caller.
 */
#include "ui/PreparationFiche.h"

void PreparerDialogue(TForm& aFiche, const std::string& aNom, int aLargeur, TFormBorderStyle aBordure,
                      uint8_t aIcones, TPosition aPosition) {
  aFiche.Name = aNom;
  aFiche.BorderStyle = aBordure;
  aFiche.BorderIcons = aIcones;
  aFiche.Position = aPosition;
  aFiche.Font().Name = "Arial";
  // Negative by the VCL convention: the height of the characters in pixels, not of the whole line.
  aFiche.Font().Height = -12;
  aFiche.SetVisible(false);
  aFiche.SetClientWidth(aLargeur);
}
