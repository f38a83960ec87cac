// Resource strings and the replaceable loaders behind them.
//
// Every resource string is declared once, in resources/ChainesRessources.def,
// with its name and built-in text; its identifier is 65535 for the first line
// and one less for each following line. Code reads one with
//   LoadResString(EntiteHtml_RS_EntiteHtmlInconnue_S)
// which goes through the loader table below: at start-up the translation
// layer points it at its dictionary, so a translated text replaces the
// built-in one. Before that (and while the translation layer is itself
// loading a string) the built-in text answers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/Format.h"
#include "platform/ModulesRessources.h"

struct TChaineRessource {
  std::int32_t Identifiant;
  const char* Nom;
  const char* TexteUtf8;  // built-in text
  HModule* Module;        // owning module (the program)
};

namespace ChainesRessources_detail {
enum : std::int32_t {
#define VESTRAL_CHAINE_RESSOURCE(Nom, Texte) Rang_##Nom,
#include "resources/ChainesRessources.def"
#undef VESTRAL_CHAINE_RESSOURCE
  NombreChainesRessources
};
}  // namespace ChainesRessources_detail

constexpr std::int32_t IdChaineRessourceMax = 65535;

#define VESTRAL_CHAINE_RESSOURCE(Nom, Texte) extern const TChaineRessource Nom;
#include "resources/ChainesRessources.def"
#undef VESTRAL_CHAINE_RESSOURCE

// Every declared string, in identifier order (65535 first).
const TChaineRessource* const* ToutesChainesRessources();
std::int32_t NombreChainesRessources();
// The declared string of an identifier, null when none.
const TChaineRessource* ChaineRessourceParId(std::int32_t aIdentifiant);

// Loader table (the replaceable entry points of the runtime).
struct TFonctionsRessources {
  // Resource module of a module, given its file name; 0 when none.
  HModule (*ChargerModuleRessources)(const std::string& aNomModule);
  // Text (code page 1252) of a resource string.
  std::string (*ChargerChaineRessource)(const TChaineRessource& aChaine);
  // String-table text by identifier, from the modules' own tables.
  std::string (*ChargerChaine)(std::int32_t aIdentifiant);
};
TFonctionsRessources& FonctionsRessources();
// Restores the system loaders.
void RetablirFonctionsRessources();

// The system loaders (built-in texts, no translation).
HModule ChargerModuleRessourcesSysteme(const std::string& aNomModule);
std::string ChargerChaineRessourceSysteme(const TChaineRessource& aChaine);
std::string ChargerChaineSysteme(std::int32_t aIdentifiant);

std::string LoadResString(const TChaineRessource& aChaine);
std::string LoadStr(std::int32_t aIdentifiant);
std::string FmtLoadStr(std::int32_t aIdentifiant, std::initializer_list<FormatArg> aArgs);
