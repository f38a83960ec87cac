// The menu of recently opened bases, compacting the remembered list when an
// entry is dropped.
#pragma once

#include <string>
#include <vector>

#include "platform/StdCtrls.h"

// Items 1 to n (n = NombreBasesMemorisees) of the menu, index 0 for item 1.
void ActualiserMenuBasesRecentes(const std::vector<TMenuItem*>& aElements);
// False when the path lies on a removable drive; otherwise whether the file exists.
bool FichierBaseAccessible(const std::string& aChemin);
// Removable-medium test used by the menu (replaceable, for tests): the path's mount is removable.
using TProcSurSupportAmovible = bool (*)(const std::string& aChemin);
extern TProcSurSupportAmovible SurSupportAmovible;

// Graphics start-up of the menu's unit: the drawing layer (Qt's GUI) is
// started when a display is there; nothing depends on it, its end only forgets it.
void DemarrerGraphisme();
void ArreterGraphisme();
bool GraphismeDemarre();
