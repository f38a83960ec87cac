// The relay built without its embedded resources: an empty resource table
// here keeps the generated one out of the link, so the program must refuse to
// start as a broken installation does.
#include "platform/ModulesRessources.h"

const TTableRessources& RessourcesDuProgramme() {
  static const TTableRessources vide{nullptr, 0};
  return vide;
}
