// The translation layer's replacements of the runtime's resource loaders.
//
// The runtime reads resource strings, string-table strings and the resource
// module of a module through the table of core/ChainesRessources.h. The
// program is delivered with that table pointing here from its start
// (UNatureExecutable = 1), so that:
//   - choosing the resource module of a module first chooses and installs the
//     language module of the user's locale ("Config.lng");
//   - a resource string is answered by the dictionary, by identifier and
//     module (the built-in text while the dictionary is loading it);
//   - string-table strings come from the modules' own tables.
//
// Start-up, in main() before any text is read:
//   EnregistrerUnitesTraduction();   // then InitialiserUnites()
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/ChainesRessources.h"

// 0 untreated, 1 treated at build (the delivered state), 2 installed by this
// run, 3 package treated, 4 package located, 5 untreated and no module.
extern std::uint8_t UNatureExecutable;

// Called by the dictionary's creation; acts on UNatureExecutable.
void InstallerHooksTraduction();
// Text of the resource-string map file found by an in-memory installation
// (none here: maps travel as "DRC" resources).
std::string LireDRCFichier();

// Points the runtime's loader table at the replacements below.
void InstallerFonctionsTraduction();

HModule LoadResourceModuleModifiee(const std::string& aNomModule);
std::string LoadResStringModifiee(const TChaineRessource& aChaine);
std::string LoadStrModifiee(std::int32_t aIdentifiant);
std::string FmtLoadStrModifiee(std::int32_t aIdentifiant, std::initializer_list<FormatArg> aArgs);

// The runtime's choice of the program module's resource module, through the
// table (installs the language module of the locale when there is one).
void ChoisirModuleDeRessourcesProgramme();

// Registers, in order, the article kernel's unit, the units "HooksTraduction" (loader table and resource
// module), "Traduction" (the dictionary, built at once) and
// "ChangementDeLangue".
void EnregistrerUnitesTraduction();
