/*
 * Adds two units to the program's unit list, each given as a start action and a stop action.
 */
#include "importexport/UnitesImportExport.h"

#include "importexport/CatalogueImportExport.h"
#include "platform/Unites.h"

void EnregistrerUnitesImportExport() {
  EnregistrerUnite(
      "VclImportExport", [] { AnnoncerInitialisation("VclImportExport"); },
      [] { AnnoncerFinalisation("VclImportExport"); });
  EnregistrerUnite(
      "ZelImportExport",
      [] {
        AnnoncerInitialisation("ZelImportExport");
        CreerCatalogueImportExport();
      },
      [] {
        // The export context is released first, while the catalogue still exists.
        LibererContexteExport();
        LibererCatalogueImportExport();
        AnnoncerFinalisation("ZelImportExport");
      });
}
