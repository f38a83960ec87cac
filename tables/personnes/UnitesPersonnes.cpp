/*
 * Registers the people tables as one start-up unit, then adds the unit that feeds the accounts
 * layer from those tables. Nothing is registered in the tables' list at the time of the call: that
 * happens when the unit's start routine runs.
 */
#include "tables/personnes/UnitesPersonnes.h"

#include "platform/Unites.h"
#include "tables/personnes/Bulletins.h"
#include "tables/personnes/Civilites.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/InfosProfesseurs.h"
#include "tables/personnes/MaitresDeStage.h"
#include "tables/personnes/Professeurs.h"
#include "tables/personnes/Responsables.h"
#include "tables/personnes/SourcesUtilisateurs.h"
#include "tables/personnes/Telephones.h"

void EnregistrerUnitesPersonnes() {
  EnregistrerUnite(
      "TablesPersonnes",
      [] {
        // The braces must hold a single pointer type, hence the casts on units of derived classes.
        for (TUniteTable* u : {&UniteCivilite, &UniteSituation, &UniteEtablissement, &UniteBulletin,
                               static_cast<TUniteTable*>(&UniteProfesseur), &UniteInternetRelationEvenementProfesseur,
                               &UniteAutorisationProfesseur, static_cast<TUniteTable*>(&UniteClasse),
                               static_cast<TUniteTable*>(&UniteEleve), &UniteResponsable, &UniteMaitreDeStage,
                               &UniteEntreprise, &UniteTelephoneEleve, &UniteInfosProfesseur, &UniteBasesProfesseurs})
          EnregistrerUniteTable(*u);
      },
      nullptr);
  // This comes after the tables' own unit because the hooks it fills read those tables.
  EnregistrerUniteSourcesUtilisateurs();
}
