/*
 * Calls the registration routine of each group of school tables in one fixed sequence. That
 * sequence is the order of start-up, so the place where a new call is inserted decides when its
 * unit starts relative to the others.
 */
#include "tables/UnitesTables.h"

#include "tables/ModulesSansTable.h"
#include "tables/RemplissagesTables.h"
#include "tables/TablesInternet.h"
#include "tables/discipline/UnitesDiscipline.h"
#include "tables/documents/DocumentsJoints.h"
#include "tables/enseignement/UnitesEnseignement.h"
#include "tables/grille/UnitesGrille.h"
#include "tables/personnes/UnitesPersonnes.h"
#include "tables/references/UniteReferences.h"
#include "tables/viescolaire/UnitesVieScolaire.h"

void EnregistrerUnitesTables()
{
  EnregistrerUniteModulesSansTable();
  EnregistrerUniteTablesInternet();
  EnregistrerUnitesPersonnes();
  EnregistrerUniteTablesReferences();
  EnregistrerUniteDocumentsJoints();
  EnregistrerUnitesEnseignement();
  EnregistrerUnitesVieScolaire();
  EnregistrerUnitesDiscipline();
  EnregistrerUnitesGrille();
  EnregistrerUniteRemplissagesTables();
}
