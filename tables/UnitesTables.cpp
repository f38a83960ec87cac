#include "tables/UnitesTables.h"

#include "tables/ModulesSansTable.h"
#include "tables/TablesInternet.h"
#include "tables/personnes/UnitesPersonnes.h"

void EnregistrerUnitesTables()
{
  EnregistrerUniteModulesSansTable();
  EnregistrerUniteTablesInternet();
  EnregistrerUnitesPersonnes();
}
