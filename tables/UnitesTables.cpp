#include "tables/UnitesTables.h"

#include "tables/ModulesSansTable.h"
#include "tables/TablesInternet.h"
#include "tables/documents/DocumentsJoints.h"
#include "tables/personnes/UnitePersonnes.h"
#include "tables/references/UniteReferences.h"

void EnregistrerUnitesTables()
{
  EnregistrerUniteModulesSansTable();
  EnregistrerUniteTablesPersonnes();
  EnregistrerUniteTablesReferences();
  EnregistrerUniteDocumentsJoints();
  EnregistrerUniteTablesInternet();
}
