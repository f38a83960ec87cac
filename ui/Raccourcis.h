// Shortcuts: a desktop entry file ("<name>.desktop") in the user's desktop
// (place 0) or applications menu (place 3) folder. Places 1 and 2 have no
// folder here.
#pragma once

#include <string>

// Answers 0 when the file was written, 2 when a file of that name already
// exists (it stays untouched), 1 when nothing was written (no such folder,
// missing sub-folder, a name that would leave its folder, a write error).
int CreerRaccourci(const std::string& aNom, const std::string& aCible, const std::string& aArguments,
                   const std::string& aFichierIcone, const std::string& aDescription,
                   const std::string& aRepertoireTravail, int aEmplacement, const std::string& aSousRepertoire);
// The folder of a place, empty when there is none.
std::string RepertoireEmplacementRaccourci(int aEmplacement);
