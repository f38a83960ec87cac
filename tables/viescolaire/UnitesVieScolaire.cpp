/*
 * Registers the school-life tables as one unit: the first function enters each table and sets the
 * calendar's holiday hook, the second clears that hook.
 */
#include "tables/viescolaire/UnitesVieScolaire.h"

#include "platform/Unites.h"
#include "tables/ParametresBase.h"
#include "tables/viescolaire/Absences.h"
#include "tables/viescolaire/AppreciationsAnnuelles.h"
#include "tables/viescolaire/Dispenses.h"
#include "tables/viescolaire/JoursFeries.h"
#include "tables/viescolaire/LiensDiscipline.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

void EnregistrerUnitesVieScolaire() {
  EnregistrerUnite(
      "TablesVieScolaire",
      [] {
        // A braced list in a range-for needs one element type, so the casts bring the pointers to
        // TUniteTable*; a table added here must convert likewise.
        for (TUniteTable* u :
             {static_cast<TUniteTable*>(&UniteRelationClasseEleve), &UniteAppreciationAnnuelle, &UniteHistorique,
              &UniteDispense, &UniteAbsenceRepas, &UniteJourFerie, static_cast<TUniteTable*>(&UniteAbsenceFormatGEP),
              static_cast<TUniteTable*>(&UniteAbsence)})
          EnregistrerUniteTable(*u);
        // The calendar's holiday test reads the holidays table.
        ProcedureEstJourFerie = &EstJourFerieTable;
        RelierAbsencesEtDiscipline();
      },
      [] { ProcedureEstJourFerie = nullptr; });
}
