/*
 * Hands the toolkit units' start and end functions to the registry, nullptr standing for a step
 * the unit does not have. The order of the calls fixes the order of registration, so moving a line
 * changes when a unit starts or ends relative to the others.
 */
#include "ui/UnitesUi.h"

#include "platform/Unites.h"
#include "ui/AideHtml.h"
#include "ui/BasesRecentes.h"
#include "ui/DisqueVolumeInformations.h"
#include "ui/EcnSelection.h"
#include "ui/Grille.h"
#include "ui/VclDialogue.h"
#include "ui/NetProtocol.h"
#include "ui/ZelSaisie.h"
#include "ui/trclasses.h"
#include "ui/utilisateurs/UnitesUtilisateurs.h"

void EnregistrerUnitesUi() {
  EnregistrerUniteVclDialogue();
  EnregistrerUnite("DisqueVolumeInformations", &InitialiserDisqueVolumeInformations,
                   &FinaliserDisqueVolumeInformations);
  EnregistrerUnite("AideHtml", &ChargerAideHtml, &LibererAideHtml);
  EnregistrerUnite("EnvironnementAide", &InitialiserEnvironnementAideProcessus, nullptr);
  EnregistrerUnite("BasesRecentes", &DemarrerGraphisme, &ArreterGraphisme);
  EnregistrerUnite("Grille", &InstallerRafraichissementGrilles, nullptr);
  // The process-wide hint controller lives from the start to the end of the program.
  EnregistrerUnite("trclasses", [] {
    // Set before the controller is first asked for; the call below is made for its effect and its
    // result is dropped.
    DelaiBulle = 400;
    ControleurBulles();
  }, &LibererControleurBulles);
  EnregistrerUnite("ZelSaisie", &InstallerTestSaisieNote, nullptr);
  EnregistrerUnite("NetProtocol", &InstallerTraceProtocoleUi, &RetirerTraceProtocoleUi);
  EnregistrerUnite("EcnSelection", nullptr, &LibererSelection);
  EnregistrerUniteUtilisateursUi();
}
