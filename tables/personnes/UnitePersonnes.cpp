/*
 * Declares one start-up unit whose start routine registers the table units for people and for the
 * references they link to; it has no shut-down step.
 */
#include "tables/personnes/UnitePersonnes.h"

#include "platform/Unites.h"
#include "tables/personnes/Bulletins.h"
#include "tables/personnes/Civilites.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/InfosProfesseurs.h"
#include "tables/personnes/MaitresDeStage.h"
#include "tables/personnes/Professeurs.h"
#include "tables/personnes/Responsables.h"
#include "tables/personnes/Telephones.h"

void EnregistrerUniteTablesPersonnes()
{
  EnregistrerUnite("TablesPersonnes", [] {
    // The loop takes its element type from the braces, so all the pointers must have one type. The
    // casts bring units of derived classes to TUniteTable*; a new unit of a derived class needs
    // one too.
    for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteCivilite), &UniteSituation, &UniteEtablissement,
                           &UniteBulletin, static_cast<TUniteTable*>(&UniteClasse), static_cast<TUniteTable*>(&UniteEleve),
                           &UniteMaitreDeStage, &UniteEntreprise, static_cast<TUniteTable*>(&UniteProfesseur),
                           &UniteInternetRelationEvenementProfesseur, &UniteAutorisationProfesseur, &UniteResponsable,
                           &UniteTelephoneEleve, &UniteInfosProfesseur, &UniteBasesProfesseurs})
      EnregistrerUniteTable(*u);
  }, nullptr);
}
