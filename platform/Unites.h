// Explicit, ordered initialisation and finalisation of the program's units.
// main() registers the units in dependency order, then calls
// InitialiserUnites(); FinaliserUnites() runs the finalisations in reverse.
// No unit does work in a global constructor.
#pragma once

#include <string>
#include <string_view>

using ProcUnite = void (*)();

// Adds a unit at the end of the list (either procedure may be null). A unit
// registered twice under the same name is kept once.
void EnregistrerUnite(const char* aNom, ProcUnite aInitialisation, ProcUnite aFinalisation);
// Runs the initialisations not yet run, in registration order.
void InitialiserUnites();
// Runs the finalisations of the initialised units, last first, then forgets them.
void FinaliserUnites();
bool UniteInitialisee(std::string_view aNom);

// Debug-message routine: does nothing in a release build. In a debug build the
// message goes to the hook below when one is set (tests), else nowhere.
void MessageDebug(std::string_view aMessage);
using ProcMessageDebug = void (*)(std::string_view);
void DefinirSortieMessageDebug(ProcMessageDebug aSortie);

// "Initialisation du module <Nom>." / "Finalisation du module <Nom>."
void AnnoncerInitialisation(std::string_view aNomUnite);
void AnnoncerFinalisation(std::string_view aNomUnite);
