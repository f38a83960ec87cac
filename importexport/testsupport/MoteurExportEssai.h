// A small export engine for the tests: walks the records of a record kind in
// the current base, sets the export context, calls the placed fields'
// callbacks in column order (the text cleared before each call) and writes
// one line per call of the line: columns joined by the separator, or each
// filled to its field's width in a fixed-width file (trailing blanks dropped).
#pragma once

#include <string>
#include <vector>

#include "importexport/CatalogueImportExport.h"

class TMoteurExportEssai : public TMoteurImportExport {
 public:
  explicit TMoteurExportEssai(std::string aSeparateur = ";") { Separateur = std::move(aSeparateur); }

  // Lines of kind aNom over the current base (the title line first when asked).
  std::vector<std::string> Exporter(const std::string& aNom, bool aAvecEntete = false);
  // Lines of the grades block of one service (record number).
  std::vector<std::string> ExporterNotesService(uint32_t aService);

  // Placed export fields of the selected kind, in column order.
  static std::vector<TChampImportExport*> ChampsPlaces(const TDonneeImportExport& aDonnee);

 private:
  std::string Ligne(const TDonneeImportExport& aDonnee, bool& aSuite, bool& aAucune);
  TFicheImportExport FFiche;
};
