/*
 * Provides the pump step that wait loops repeat, and the test for an already running instance. The
 * two hooks are plain globals shared by every caller of TraiterMessages.
 */
#include "core/Noyau.h"

#include "core/ApplicationTarvelle.h"
#include "platform/BoucleEvenements.h"
#include "platform/Forms.h"
#include "platform/InstanceUnique.h"
#include "platform/Unites.h"

ProcTraiterMessages AvantTraiterMessages = nullptr;
ProcTraiterMessages ApresTraiterMessages = nullptr;

void TraceDebug(std::string_view aMessage) { MessageDebug(aMessage); }

void TraiterMessages() {
  if (AvantTraiterMessages) AvantTraiterMessages();
  auto& boucle = TBoucleEvenements::Instance();
  if (!boucle.ProcessMessages()) boucle.AttendreEvenement(5);
  // Read only now, so a handler that ran during this step can still have changed this hook.
  if (ApresTraiterMessages) ApresTraiterMessages();
}

bool ApplicationDejaLancee(const std::string& aNomSemaphore, const std::string& aClasseFenetre) {
  std::string nom = aNomSemaphore;
  if (nom.empty()) {
    const std::string& titre = Application().Title;
    // "/opt/x/Prog" gives "Prog"; a title without a separator is kept whole.
    nom = titre.substr(titre.find_last_of("/\\") == std::string::npos ? 0 : titre.find_last_of("/\\") + 1);
  }
  if (nom.empty()) nom = ApplicationTarvelleCourante()->NomApplication;
  // Names that agree in their first 255 bytes count as the same program.
  nom = nom.substr(0, 255);
  TBoucleEvenements::Instance();
  return TInstanceUnique::DejaLancee(nom);
}

void EnregistrerUniteNoyau() {
  EnregistrerUnite("Noyau",
                   [] {
                     TraceDebug("Initialisation du module Noyau.");
                     // Hooks set before this start-up step are lost.
                     AvantTraiterMessages = nullptr;
                     ApresTraiterMessages = nullptr;
                   },
                   [] { TraceDebug("Finalisation du module Noyau."); });
}
