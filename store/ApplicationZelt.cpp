/*
 * Makes TApplicationZelt the application class when the unit starts, and lets Initialize reach the
 * framework only with a usable resource module. While the object lives, a hook sends the kernel's
 * objects to free into its list; the destructor puts the previous hook back.
 */
#include "store/ApplicationZelt.h"

#include <cstdio>
#include <cstdlib>

#include "platform/Cp1252.h"
#include "platform/Unites.h"
#include "store/Article.h"
#include "store/Traduction.h"

VESTRAL_CLASSE_IMPL(TApplicationZelt, TApplicationTarvelle)

const char* const MessageModuleRessourcesAbsent =
    "Installation incorrecte : impossible de charger le module de ressources.";

namespace ApplicationZelt_detail {
// Null in either pointer selects the default below, so passing nullptr to the setters restores it.
ProcMessageApplication Message = nullptr;
ProcArretProgramme Arret = nullptr;

void MessageParDefaut(const std::string& aTexte) {
  std::string utf8 = Cp1252VersUtf8(aTexte) + "\n";
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

[[noreturn]] void ArretParDefaut(int aCode) {
  // Units are finalised before exit runs the static destructors.
  FinaliserUnites();
  std::exit(aCode);
}

void InitialiserUnite() { ClasseApplicationTarvelle = TApplicationZelt::StaticClass(); }

TApplicationZelt* Instance = nullptr;
void (*LibererAvant)(TObject*, bool) = nullptr;

// True queues the object, false takes it back because it is in use again.
void LibererParApplication(TObject* aObjet, bool aLiberer) {
  if (!Instance) return;
  if (aLiberer)
    Instance->AjouterObjetALiberer(aObjet);
  else
    Instance->RetirerObjetALiberer(aObjet);
}
}  // namespace ApplicationZelt_detail

using namespace ApplicationZelt_detail;

void DefinirMessageApplication(ProcMessageApplication aProc) { Message = aProc; }
void DefinirArretProgramme(ProcArretProgramme aProc) { Arret = aProc; }

void EnregistrerUniteApplicationZelt() { EnregistrerUnite("ApplicationZelt", &InitialiserUnite, nullptr); }

TApplicationZelt::TApplicationZelt() {
  Instance = this;
  LibererAvant = LibererObjetAuProchainTour;
  LibererObjetAuProchainTour = &LibererParApplication;
}

TApplicationZelt::~TApplicationZelt() {
  // What is still waiting is freed by the framework's destructor, after this.
  if (Instance == this) {
    Instance = nullptr;
    LibererObjetAuProchainTour = LibererAvant;
  }
}

void TApplicationZelt::Initialize() {
  if (ModuleDeRessourcesCharge()) {
    TApplicationTarvelle::Initialize();
    return;
  }
  (Message ? Message : &MessageParDefaut)(MessageModuleRessourcesAbsent);
  // A replacement may return, as a test's does; Initialize then ends without the framework's
  // initialisation.
  if (Arret) {
    Arret(CodeSortieModuleRessourcesAbsent);
    return;
  }
  ArretParDefaut(CodeSortieModuleRessourcesAbsent);
}
