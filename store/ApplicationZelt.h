// The product's application object: before anything else, it checks that the
// resource module with the translated texts can be used, and stops the
// program otherwise (exit code 5040; a Linux parent sees 5040 mod 256 = 176).
#pragma once

#include <string>

#include "core/ApplicationTarvelle.h"

constexpr int CodeSortieModuleRessourcesAbsent = 5040;
extern const char* const MessageModuleRessourcesAbsent;  // 1252

class TApplicationZelt : public TApplicationTarvelle {
  VESTRAL_CLASSE(TApplicationZelt)
public:
  // The article kernel hands its objects to free at the next turn (article
  // lists, emptied transient tables) to this application's list.
  TApplicationZelt();
  ~TApplicationZelt() override;
  // Shows the message and ends the program when ModuleDeRessourcesCharge is
  // false; otherwise the framework's initialisation.
  void Initialize() override;
};

// Unit ApplicationZelt: its start makes ApplicationTarvelleCourante create a
// TApplicationZelt.
void EnregistrerUniteApplicationZelt();

// The message box that shows the refusal (text in 1252, no title, shown at
// once and waited for; the toolkit sets it). Without one, the text goes to
// the standard error in UTF-8.
using ProcMessageApplication = void (*)(const std::string& aTexte);
void DefinirMessageApplication(ProcMessageApplication aProc);
// How the program ends (tests may replace it); by default the units are
// finalised and the process exits with the code.
using ProcArretProgramme = void (*)(int aCode);
void DefinirArretProgramme(ProcArretProgramme aProc);
