// Resource modules of the process.
//
// A module is a 32-bit handle (0 = none). Module 1 is the program itself: its
// resources are embedded at build time (RessourcesDuProgramme, generated from
// resources/). Other modules of ours may register their own embedded tables.
// The "module list" of the process is the program followed by the registered
// modules, in registration order. Each listed module has a resource module,
// itself at first; a language module loaded from a resource pack can take
// that place.
//
// Resource pack (the file form of a language module), little-endian:
//   0   8 bytes  magic "VRESPAK1"
//   8   uint32   entry count N (1..4096)
//   12  N entries: uint8 type length, type bytes, uint8 name length,
//       name bytes, uint32 offset of the data from the file start,
//       uint32 size of the data
//   then the data. Every range lies after the entry table and inside the
//   file; no (type, name) appears twice; names are not empty. Any other file
//   (an HTML error page, a truncated copy) fails to load.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using HModule = std::uint32_t;

constexpr HModule HModuleProgramme = 1;

struct TRessourceEmbarquee {
  const char* Type;
  const char* Nom;
  const unsigned char* Donnees;
  std::uint32_t Taille;
};

struct TTableRessources {
  const TRessourceEmbarquee* Entrees;
  std::uint32_t Nombre;
};

// The program's embedded resources. Defined by the generated resource source;
// a program built without its resources defines it with an empty table.
const TTableRessources& RessourcesDuProgramme();

// The program's own module (HInstance).
HModule ModulePrincipal();
// The module list, program first.
std::vector<HModule> ModulesCharges();
// Adds a module of ours with its embedded table (kept by reference); answers
// its handle.
HModule EnregistrerModule(const std::string& aNom, const TTableRessources* aTable);
void DesenregistrerModule(HModule aModule);
// File name of a listed module ("" for others).
std::string NomModule(HModule aModule);

// Resource module of a listed module (the module itself until one is set).
HModule ModuleDeRessourcesDe(HModule aModule);
void DefinirModuleDeRessources(HModule aModule, HModule aRessources);

// Finds a resource; the view stays valid while the module is loaded.
bool TrouverRessource(HModule aModule, std::string_view aType, std::string_view aNom,
                      std::string_view& aDonnees);

// Loads a resource-pack file as a data-only module; 0 when the file cannot be
// read or is no valid pack. Each call gives a new handle.
HModule ChargerModuleDonnees(const std::string& aChemin);
// Unloads a handle given by ChargerModuleDonnees (others are ignored).
void LibererModule(HModule aModule);
bool ModuleCharge(HModule aModule);

// Pack form.
struct TEntreePaquet {
  std::string Type;
  std::string Nom;
  std::string Donnees;
};
std::string ConstruirePaquetRessources(const std::vector<TEntreePaquet>& aEntrees);
// Parses and checks a pack; on failure answers false with the reason in aErreur.
bool AnalyserPaquetRessources(std::string_view aOctets, std::vector<TEntreePaquet>& aEntrees,
                              std::string* aErreur = nullptr);

// Tests only: replaces the program's table (null restores the built one) and
// restores every resource module.
void RemplacerRessourcesProgrammePourTests(const TTableRessources* aTable);
