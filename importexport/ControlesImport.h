// Checks of imported values, one per family of column identifiers (pupils,
// subjects, teachers, classes, groups, services): each finds the column's
// field, cuts and trims the value to the column's maximum length, stores it in
// the family's row buffer and, outside import mode, describes the correction
// in the import report.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "importexport/VclImportExport.h"

class TControl;

// The import (or export) screen as the checks see it: the record kind of its
// selected list item (none when nothing is selected) and the widest column
// recorded in the report.
struct TFicheImportExport {
  TDonneeImportExport* Selection = nullptr;
  int32_t ColonneMaximum = 0;
};

// Report rows: Ligne int32, Colonne int32, Etat byte, Corrige bool,
// Indicateur byte, ValeurLue and Message short strings of 255 characters.
namespace DispositionRapportImport {
constexpr uint16_t Ligne = 0, Colonne = 4, Etat = 8, Corrige = 9, Indicateur = 10, ValeurLue = 11, Message = 267,
                   Taille = 523;
}
// The report table (index 1: line, column); the engine owns it.
void* CreerRapportImport();
struct TypeLigneRapport {
  int32_t Ligne, Colonne;
  uint8_t Etat;
  bool Corrige;
  uint8_t Indicateur;
  std::string ValeurLue, Message;
};
TypeLigneRapport LireLigneRapport(void* aRapport);  // the current row of a report table

// Import context, set by the import engine.
extern TFicheImportExport* FicheImport;
extern void* RapportImport;
extern int32_t LigneImport;
extern bool IgnorerLigne;

struct TypeColonneImport {
  const char* Identifiant;
  int32_t Maximum;
};
constexpr size_t NombreColonnesEleve = 73, NombreColonnesMatiere = 5, NombreColonnesProfesseur = 20,
                 NombreColonnesClasse = 14, NombreColonnesGroupe = 5, NombreColonnesService = 13;
extern const std::array<TypeColonneImport, NombreColonnesEleve> ColonnesImportEleve;
extern const std::array<TypeColonneImport, NombreColonnesMatiere> ColonnesImportMatiere;
extern const std::array<TypeColonneImport, NombreColonnesProfesseur> ColonnesImportProfesseur;
extern const std::array<TypeColonneImport, NombreColonnesClasse> ColonnesImportClasse;
extern const std::array<TypeColonneImport, NombreColonnesGroupe> ColonnesImportGroupe;
extern const std::array<TypeColonneImport, NombreColonnesService> ColonnesImportService;

// Row buffers, entry for entry like the lists above (entry 0: unknown columns).
extern std::array<std::string, NombreColonnesEleve> LigneEleve;
extern std::array<std::string, NombreColonnesMatiere> LigneMatiere;
extern std::array<std::string, NombreColonnesProfesseur> LigneProfesseur;
extern std::array<std::string, NombreColonnesClasse> LigneClasse;
extern std::array<std::string, NombreColonnesGroupe> LigneGroupe;
extern std::array<std::string, NombreColonnesService> LigneService;

TDonneeImportExport* DonneeSelectionnee(const TFicheImportExport* aFiche);

// 0 accepted as is, 1 too short (aResultat unchanged), 2 cut to aMaximum,
// 5 blanks removed at an end.
uint8_t VerifierChaine(const std::string& aValeur, bool aNettoyer, int32_t aMinimum, int32_t aMaximum,
                       std::string& aResultat);
void DebuterControleChamp(const std::string& aValeur, int32_t aLigne, int32_t aColonne, uint8_t aIndicateur);
void SignalerCorrection(const std::string& aTexte1, const std::string& aTexte2);
void MemoriserColonneMaximum(int32_t aColonne);
void EnregistrerControle();

void ControlerChampEleve(TMoteurImportExport* aMoteur, int32_t aColonne, int32_t a3, int32_t a4, void* a5, bool& aFait,
                         std::string& aValeur, void* a8);
void ControlerChampMatiere(TMoteurImportExport* aMoteur, int32_t aColonne, int32_t a3, int32_t a4, void* a5,
                           bool& aFait, std::string& aValeur, void* a8);
void ControlerChampProfesseur(TMoteurImportExport* aMoteur, int32_t aColonne, int32_t a3, int32_t a4, void* a5,
                              bool& aFait, std::string& aValeur, void* a8);
void ControlerChampClasse(TMoteurImportExport* aMoteur, int32_t aColonne, int32_t a3, int32_t a4, void* a5, bool& aFait,
                          std::string& aValeur, void* a8);
void ControlerChampGroupe(TMoteurImportExport* aMoteur, int32_t aColonne, int32_t a3, int32_t a4, void* a5, bool& aFait,
                          std::string& aValeur, void* a8);
void ControlerChampService(TMoteurImportExport* aMoteur, int32_t aColonne, int32_t a3, int32_t a4, void* a5,
                           bool& aFait, std::string& aValeur, void* a8);

// Left edge of aControle: aMarge, or aMarge after aEtiquette when there is one.
void PlacerADroite(TControl* aControle, const TControl* aEtiquette, int32_t aMarge);
