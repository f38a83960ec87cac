// Letter types (table 54: a model kept by the server, its category, the type
// that follows it and after how many days) and lateness reasons (table 62:
// code, name, colour, letter type and SMS type), the letters' pushed orders
// (family 0x09) and the check of which letter types still have their model.
#pragma once

#include <cstdint>
#include <string>

#include "tables/ModeleTable.h"

namespace DispositionLettreType {
constexpr uint16_t Nom = 8, Categorie = 29, LettreTypeSuivante = 32, Delai = 36, NomFichier = 40, DateModele = 296,
                   FichierPresent = 304, Modifiable = 305, Taille = 312;
constexpr uint32_t TailleImage = 312;
}  // namespace DispositionLettreType
namespace DispositionMotifRetard {
constexpr uint16_t Code = 8, Nom = 11, Couleur = 40, LettreType = 44, SMSType = 48, Taille = 52;
constexpr uint32_t TailleImage = 48;
}  // namespace DispositionMotifRetard

extern TUniteTable UniteLettreType;
extern TUniteTable UniteMotifRetard;
VESTRAL_ROUTINES_TABLE(LettreType, UniteLettreType)
VESTRAL_ROUTINES_TABLE(MotifRetard, UniteMotifRetard)
inline bool TrouverLettreType(uint32_t aIdent) { return UniteLettreType.Trouver(aIdent); }
bool PourChaqueLettreType(TypeRappelTable aRappel, void* aDonnees);

// Record number of the letter type being merged (0 = none).
extern uint32_t LettreTypeCourante;

std::string LibelleLettreType();
std::string LibelleCategorieLettreType();
uint8_t FichierPresentLettreType();
bool LettreTypeNonModifiable();
// Display text of a letter category 0..13 (empty for any other value).
std::string LibelleCategorieCourrier(uint8_t aCategorie);

// aNouveau is a whole memory record; the current record keeps its ident.
bool ModifierLettreType(const uint8_t* aNouveau);
bool ModifierFichierPresentLettreType(uint8_t aPresent);
// aSMSType: record number of the SMS-type table, 0 = none; a type that does
// not load refuses the order.
bool ModifierSMSTypeMotifRetard(uint32_t aSMSType);

// Pushed orders of the letters: the relay only brackets them, except the
// pupil-letter change, which it forwards to the server (1024 bytes: the
// order's first two 312-byte records, then 400 empty bytes). Registered by
// the documents' unit list.
bool ExecuterOrdreCourrier(uint32_t aCode, uint32_t aValeur, const uint8_t* aParametre, uint32_t aTaille);
void EnregistrerOrdresCourrier();

// Marks, once a run, which letter types have their stored model, and converts
// models stored by older versions (name and category matching) to the current
// layout. A model whose conversion could not be stored stays marked absent.
void VerifierFichiersLettresTypes();
void ReinitialiserVerificationLettresTypes();
