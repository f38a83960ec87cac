// The frame every dialog of the product starts from, set in one call.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Forms.h"

// Its name, a fixed frame (a dialog's, with only the close button, unless told
// otherwise), the position, Arial 12 pixels, hidden until shown, aLargeur pixels wide.
void PreparerDialogue(TForm& aFiche, const std::string& aNom, int aLargeur, TFormBorderStyle aBordure = bsfDialog,
                      uint8_t aIcones = biSystemMenu, TPosition aPosition = poScreenCenter);
