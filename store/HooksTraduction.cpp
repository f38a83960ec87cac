/*
 * Puts the translating loaders in the runtime's resource table and registers the units that start
 * and stop them. A resource string then goes through the table to the dictionary, while the first
 * choice of a resource module also selects the language of the locale. The table must be set
 * before the program's resource module is chosen, because that choice is made through it.
 */
#include "store/HooksTraduction.h"

#include <atomic>

#include "platform/Unites.h"
#include "store/NoyauArticles.h"
#include "store/ChangementDeLangue.h"
#include "store/Traduction.h"

std::uint8_t UNatureExecutable = 1;

namespace HooksTraduction_detail {
// One process-wide re-entry flag, as the runtime's own loader has.
std::atomic<bool> ChargementEnCours{false};
std::string FichierDRC;

void InitialiserUnite() {
  // This order matters: the next call reads the loader from the table, and must find the
  // translating one there.
  InstallerFonctionsTraduction();
  ChoisirModuleDeRessourcesProgramme();
}
void FinaliserUnite() { RetablirFonctionsRessources(); }
void InitialiserDictionnaire() { InitialiserTraduction(); }
void FinaliserDictionnaireUnite() { FinaliserTraduction(); }
void FinaliserLangue() { FinaliserChangementDeLangue(); }
}  // namespace HooksTraduction_detail

using namespace HooksTraduction_detail;

void InstallerHooksTraduction() {
  // States 0 and 3 are left for good on the first call, so a second call changes nothing: 0
  // becomes 2 or 5, and 3 becomes 4.
  switch (UNatureExecutable) {
    case 0:
      // Untreated program: the loader table is set now, when a language
      // module exists for the locale.
      if (TChangementDeLangue::ChangerLangueSelonLocale(0)) {
        InstallerFonctionsTraduction();
        UNatureExecutable = 2;
      } else {
        UNatureExecutable = 5;
      }
      break;
    case 3:
      UNatureExecutable = 4;
      break;
    default:
      break;
  }
}

std::string LireDRCFichier() { return FichierDRC; }

void InstallerFonctionsTraduction() {
  auto& f = FonctionsRessources();
  f.ChargerModuleRessources = &LoadResourceModuleModifiee;
  f.ChargerChaineRessource = &LoadResStringModifiee;
  f.ChargerChaine = &LoadStrModifiee;
}

HModule LoadResourceModuleModifiee(const std::string& aNomModule) {
  // The language is chosen before the search, so that the module found below already has its
  // resource module. An unknown name gives 0.
  TChangementDeLangue::ChangerLangueSelonLocale(0);
  for (HModule m : ModulesCharges())
    if (NomModule(m) == aNomModule) return ModuleDeRessourcesDe(m);
  return 0;
}

std::string LoadResStringModifiee(const TChaineRessource& aChaine) {
  bool attendu = false;
  // Translating may itself read a resource string; that nested read finds the flag set and gets
  // the built-in text instead of recursing. The flag is shared by all threads, so a read made
  // meanwhile by another thread gets the built-in text too.
  if (!ChargementEnCours.compare_exchange_strong(attendu, true)) return ChargerChaineRessourceSysteme(aChaine);
  std::string texte;
  try {
    texte = TraduireIdRessourceEnPageDeCode(aChaine.Identifiant, aChaine.Module ? *aChaine.Module : 0, 0);
  } catch (...) {
    // Without this reset, one failed translation would leave every later read on the built-in
    // text.
    ChargementEnCours = false;
    throw;
  }
  ChargementEnCours = false;
  return texte;
}

std::string LoadStrModifiee(std::int32_t aIdentifiant) {
  // Only the program's own table holds string-table strings here.
  for (HModule m : ModulesCharges())
    if (m == ModulePrincipal()) {
      std::string texte = ChargerChaineSysteme(aIdentifiant);
      if (!texte.empty()) return texte;
    }
  return {};
}

std::string FmtLoadStrModifiee(std::int32_t aIdentifiant, std::initializer_list<FormatArg> aArgs) {
  return Format(LoadStrModifiee(aIdentifiant), aArgs);
}

void ChoisirModuleDeRessourcesProgramme() {
  auto choisir = FonctionsRessources().ChargerModuleRessources;
  HModule r = choisir ? choisir(NomModule(ModulePrincipal())) : 0;
  // A zero answer leaves the program's current resource module in place.
  if (r) DefinirModuleDeRessources(ModulePrincipal(), r);
}

void EnregistrerUnitesTraduction() {
  EnregistrerUniteNoyauArticles();  // the dictionary's table lives in the kernel
  EnregistrerUnite("HooksTraduction", &InitialiserUnite, &FinaliserUnite);
  EnregistrerUnite("Traduction", &InitialiserDictionnaire, &FinaliserDictionnaireUnite);
  EnregistrerUnite("ChangementDeLangue", nullptr, &FinaliserLangue);
}
