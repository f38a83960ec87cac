#include "store/ApplicationZelt.h"

#include <cstdio>
#include <cstdlib>

#include "platform/Cp1252.h"
#include "platform/Unites.h"
#include "store/Traduction.h"

VESTRAL_CLASSE_IMPL(TApplicationZelt, TApplicationTarvelle)

const char* const MessageModuleRessourcesAbsent =
    "Installation incorrecte : impossible de charger le module de ressources.";

namespace ApplicationZelt_detail {
ProcMessageApplication Message = nullptr;
ProcArretProgramme Arret = nullptr;

void MessageParDefaut(const std::string& aTexte) {
  std::string utf8 = Cp1252VersUtf8(aTexte) + "\n";
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

[[noreturn]] void ArretParDefaut(int aCode) {
  FinaliserUnites();
  std::exit(aCode);
}

void InitialiserUnite() { ClasseApplicationTarvelle = TApplicationZelt::StaticClass(); }
}  // namespace ApplicationZelt_detail

using namespace ApplicationZelt_detail;

void DefinirMessageApplication(ProcMessageApplication aProc) { Message = aProc; }
void DefinirArretProgramme(ProcArretProgramme aProc) { Arret = aProc; }

void EnregistrerUniteApplicationZelt() { EnregistrerUnite("ApplicationZelt", &InitialiserUnite, nullptr); }

void TApplicationZelt::Initialize() {
  if (ModuleDeRessourcesCharge()) {
    TApplicationTarvelle::Initialize();
    return;
  }
  (Message ? Message : &MessageParDefaut)(MessageModuleRessourcesAbsent);
  if (Arret) {
    Arret(CodeSortieModuleRessourcesAbsent);
    return;
  }
  ArretParDefaut(CodeSortieModuleRessourcesAbsent);
}
