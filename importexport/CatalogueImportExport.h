// The product's import/export catalogue: thirteen record kinds (seven that
// can be imported, six export-only) with their fields in column order, the
// import check of each kind's family and the export callbacks that write one
// column of the current record. The export engine sets the export context
// below before it calls the callbacks of one line in column order.
#pragma once

#include <cstdint>
#include <string>

#include "importexport/ControlesImport.h"
#include "importexport/VclImportExport.h"
#include "platform/DateTime.h"
#include "store/ValeurNote.h"
#include "tables/ModeleTable.h"

extern TListeDonneesImportExportZEL* ListeDonneesImportExport;

void CreerCatalogueImportExport();    // unit initialisation
void LibererCatalogueImportExport();  // unit finalisation
void RemplirListeDonneesImportExport();

// --- Export context -------------------------------------------------------

// Pupil counts of the classes and groups: rows {record number, count}, index 2
// on the record number.
namespace DispositionEffectifExport {
constexpr uint16_t Numero = 0, Effectif = 4, Taille = 8;
}
void* CreerTableEffectifsExport();
void AjouterEffectifExport(void* aTable, uint32_t aNumero, int32_t aEffectif);
extern void* EffectifsClassesExport;
extern void* EffectifsGroupesExport;

// The services-list entry of the exported service, read through the fields
// the coefficient text of the services list reads.
struct TypeEntreeServiceExport {
  bool AvecCoefficient = false;
  bool PremierDrapeau = false;
  bool CoefficientPropre = false;
  bool DrapeauNote = false;
  ValeurNote Coefficient = 0;              // 16-bit fixed point, two decimals
  std::string TexteCoefficientSecondaire;  // shown by the list when the own coefficient is not
  int32_t NombreDevoirs = 0;
};
extern const TypeEntreeServiceExport* EntreeServiceExportee;
// The list's coefficient text of an entry.
std::string LibelleCoefficient(const TypeEntreeServiceExport& aEntree);

// Positions lists of the grades export: rows {order, position}, index 1 on
// the order (the rows in the order they were added).
namespace DispositionPositionExport {
constexpr uint16_t Ordre = 0, Position = 4, Taille = 8;
}
void* CreerTablePositionsExport();
void AjouterPositionExport(void* aTable, uint32_t aPosition);
// Index whose positions these lists hold: 2, or the ident index 1 for a
// table that has no other index.
uint32_t IndexPositionsExport(const TUniteTable& aTable);
extern void* DevoirsNotesExport;  // positions in index 2 of the assessments
extern void* ElevesNotesExport;   // positions in index 2 of the pupils; the engine moves its current row
extern uint32_t EtapeNotes;       // stage of the grades block, 0 at the start of each service
extern TFicheImportExport* FicheExport;
extern int32_t NumeroSequenceExport;  // from 1

TDonneeImportExport* DonneeExportSelectionnee(const TFicheImportExport* aFiche);
bool ChampExporte(int32_t aIdent);

// Clears every export context handle the unit holds (frees the tables set).
void LibererContexteExport();
