/*
 * Registers the discipline tables as one unit. Its start routine registers the tables, then fills
 * two entries of the shared ProceduresDiscipline; its stop routine releases the punishment and
 * sanction filters. Entries not filled here keep the defaults of the header.
 */
#include "tables/discipline/UnitesDiscipline.h"

#include "platform/Unites.h"
#include "store/Xi.h"
#include "tables/discipline/Dossiers.h"
#include "tables/discipline/Punitions.h"
#include "tables/discipline/Retards.h"
#include "tables/discipline/Sanctions.h"
#include "tables/discipline/Suivis.h"
#include "tables/references/ActionsDeSuivi.h"

TypeProceduresDiscipline ProceduresDiscipline;

void RelierDisciplineEtReferences() {
  ProceduresDiscipline.ActionSMS = &TrouverActionDeSuiviSMS;
  // Read at each call, so the answer follows the current pupil event instead of the one current at
  // start.
  ProceduresDiscipline.EvenementEleveCourant = [] { return UniteEvenementEleve.NumeroCourant(); };
}

void EnregistrerUnitesDiscipline() {
  EnregistrerUnite(
      "TablesDiscipline",
      [] {
        for (TUniteTable* u :
             {static_cast<TUniteTable*>(&UniteRetard), static_cast<TUniteTable*>(&UniteSuivis),
              static_cast<TUniteTable*>(&UniteCommunication), static_cast<TUniteTable*>(&UnitePunition),
              static_cast<TUniteTable*>(&UniteSanction), static_cast<TUniteTable*>(&UniteDossier),
              static_cast<TUniteTable*>(&UniteElementDossier)})
          EnregistrerUniteTable(*u);
        RelierDisciplineEtReferences();
      },
      [] {
        LibererFiltrePunition();
        LibererFiltreSanction();
      });
}
