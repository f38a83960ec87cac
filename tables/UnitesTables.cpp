#include "tables/UnitesTables.h"

#include "tables/ModulesSansTable.h"
#include "tables/TablesInternet.h"

void EnregistrerUnitesTables()
{
  EnregistrerUniteModulesSansTable();
  EnregistrerUniteTablesInternet();
}
