#include "tables/references/UniteReferences.h"

#include "platform/Unites.h"
#include "tables/references/Enumerations.h"
#include "tables/references/TextesHoraires.h"
#include "tables/references/VersionProduit.h"

void EnregistrerUniteTablesReferences()
{
  EnregistrerUnite("TablesReferences", [] {
    for (TUniteTable* u : {&UniteEnumeration, &UniteTexteDouble}) EnregistrerUniteTable(*u);
    InitialiserGenresIdentifiant();
    InitialiserJeuxCouleurs();
    InitialiserEnregistrementListes();
    CompteursTableauxListes = {};
  }, [] {
    FinaliserGenresIdentifiant();
    FinaliserJeuxCouleurs();
    LibererEnregistrementListes();
    ViderTableauxListes();
  });
}
