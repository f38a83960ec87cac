/*
 * Fills two procedure slots held by the discipline and class-membership tables, so that calls
 * through them reach the teaching tables' functions.
 */
#include "tables/enseignement/LiensEnseignement.h"

#include "tables/discipline/UnitesDiscipline.h"
#include "tables/enseignement/Cours.h"
#include "tables/enseignement/Groupes.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

void RelierEnseignement() {
  ProceduresDiscipline.ProfesseurDuCoursDeLEleve = &ProfesseurDEleveADate;
  ProceduresRelationsClasse.ReattacherServicesDeGroupe = &ReattacherServicesDeGroupe;
}
