#include "ui/UnitesUi.h"

#include "platform/Unites.h"
#include "ui/DisqueVolumeInformations.h"
#include "ui/VclDialogue.h"
#include "ui/trclasses.h"
#include "ui/utilisateurs/UnitesUtilisateurs.h"

void EnregistrerUnitesUi() {
  EnregistrerUniteVclDialogue();
  EnregistrerUnite("DisqueVolumeInformations", &InitialiserDisqueVolumeInformations,
                   &FinaliserDisqueVolumeInformations);
  // The process-wide hint controller lives from the start to the end of the program.
  EnregistrerUnite("trclasses", [] {
    DelaiBulle = 400;
    ControleurBulles();
  }, &LibererControleurBulles);
  EnregistrerUniteUtilisateursUi();
}
