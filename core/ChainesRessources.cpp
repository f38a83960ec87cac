/*
 * Defines the resource strings and their lookup by expanding the same .def list several times.
 * List order is the key: rank 0 has identifier 65535 and each later rank one less, so a lookup is
 * a subtraction and an array access. Loads go through a table of function pointers that starts as
 * a copy of the system loaders and can be changed entry by entry.
 */
#include "core/ChainesRessources.h"

#include "platform/Cp1252.h"

namespace ChainesRessources_detail {
// Each string keeps the address of this variable, not a copy of the handle.
HModule ModuleProgramme = HModuleProgramme;
}  // namespace ChainesRessources_detail

// A const object at namespace scope is local to its file by default; the extern declarations in
// the header are what make these visible elsewhere. Rank 2, for example, gets identifier 65533.
#define VESTRAL_CHAINE_RESSOURCE(Nom, Texte)                                          \
  const TChaineRessource Nom{IdChaineRessourceMax - ChainesRessources_detail::Rang_##Nom, \
                             #Nom, Texte, &ChainesRessources_detail::ModuleProgramme};
#include "resources/ChainesRessources.def"
#undef VESTRAL_CHAINE_RESSOURCE

namespace ChainesRessources_detail {
// Built from the same list as the Rang_ enumerators, so index and rank agree.
const TChaineRessource* const Toutes[] = {
#define VESTRAL_CHAINE_RESSOURCE(Nom, Texte) &Nom,
#include "resources/ChainesRessources.def"
#undef VESTRAL_CHAINE_RESSOURCE
};

constexpr TFonctionsRessources Systeme{&ChargerModuleRessourcesSysteme, &ChargerChaineRessourceSysteme,
                                       &ChargerChaineSysteme};
// Initialised from a constant, so the table is usable even while other files run their static
// initialisers.
TFonctionsRessources Courantes = Systeme;
}  // namespace ChainesRessources_detail

const TChaineRessource* const* ToutesChainesRessources() { return ChainesRessources_detail::Toutes; }
std::int32_t NombreChainesRessources() { return ChainesRessources_detail::NombreChainesRessources; }

const TChaineRessource* ChaineRessourceParId(std::int32_t aIdentifiant) {
  // Identifier 65533 gives rank 2; one above 65535 gives a negative rank and is refused below.
  std::int32_t rang = IdChaineRessourceMax - aIdentifiant;
  if (rang < 0 || rang >= NombreChainesRessources()) return nullptr;
  return ChainesRessources_detail::Toutes[rang];
}

TFonctionsRessources& FonctionsRessources() { return ChainesRessources_detail::Courantes; }
void RetablirFonctionsRessources() { ChainesRessources_detail::Courantes = ChainesRessources_detail::Systeme; }

HModule ChargerModuleRessourcesSysteme(const std::string& aNomModule) {
  for (HModule m : ModulesCharges())
    if (NomModule(m) == aNomModule) return ModuleDeRessourcesDe(m);
  return 0;
}

std::string ChargerChaineRessourceSysteme(const TChaineRessource& aChaine) {
  return Utf8VersCp1252(aChaine.TexteUtf8);
}

std::string ChargerChaineSysteme(std::int32_t aIdentifiant) {
  const TChaineRessource* c = ChaineRessourceParId(aIdentifiant);
  // An unknown identifier gives an empty text, not an error.
  return c ? ChargerChaineRessourceSysteme(*c) : std::string();
}

std::string LoadResString(const TChaineRessource& aChaine) {
  auto f = FonctionsRessources().ChargerChaineRessource;
  // A null entry in the table falls back to the system loader.
  return f ? f(aChaine) : ChargerChaineRessourceSysteme(aChaine);
}

std::string LoadStr(std::int32_t aIdentifiant) {
  // Uses a different entry from LoadResString: replacing ChargerChaineRessource alone leaves texts
  // loaded by identifier unchanged.
  auto f = FonctionsRessources().ChargerChaine;
  return f ? f(aIdentifiant) : ChargerChaineSysteme(aIdentifiant);
}

std::string FmtLoadStr(std::int32_t aIdentifiant, std::initializer_list<FormatArg> aArgs) {
  return Format(LoadStr(aIdentifiant), aArgs);
}
