// Internship masters (a person at a company, with coded login and password)
// and the companies. The password is shown only through the explicit
// displayable getter, masked for a connected teacher or when hidden.
#pragma once

#include <cstdint>
#include <string>

#include "store/LongSet.h"
#include "tables/ModeleTable.h"

namespace DispositionMaitreDeStage {
// Record offsets. A text takes its capacity plus a length byte: Nom 8 + 21 = 29, Prenom 29 + 26 =
// 55, and Civilite moves up to 56 to sit on a multiple of four. Changing a capacity shifts all
// that follows and must be matched in the table description and in the getters, which repeat the
// capacities.
constexpr uint16_t Nom = 8, Prenom = 29, Civilite = 56, EMail = 60, DrapeauR = 111, TelFixe = 112, Portable = 133,
                   AutorisationSMS = 154, Entreprise = 156, DrapeauP = 160, DrapeauQ = 161, Selectionne = 162,
                   Login = 163, MotDePasseMasque = 200, MotDePasse = 201, Taille = 218;
}
namespace DispositionEntreprise {
// Same rule: Ville 172 + 31 = 203, rounded up to 204 for the record size.
constexpr uint16_t Nom = 8, Adresse1 = 59, Adresse2 = 110, CodePostal = 161, Ville = 172, Taille = 204;
}

// Each unit has one current record, shared by its callers; the getters without a number read that
// one.
extern TUniteTable UniteMaitreDeStage;
extern TUniteTable UniteEntreprise;
VESTRAL_ROUTINES_TABLE(MaitreDeStage, UniteMaitreDeStage)
VESTRAL_ROUTINES_TABLE(Entreprise, UniteEntreprise)
inline bool TrouverMaitreDeStage(uint32_t aIdent) { return UniteMaitreDeStage.Trouver(aIdent); }

void CiviliteMaitreDeStage(std::string& aTexte);
void NomMaitreDeStage(std::string& aTexte);
void PrenomMaitreDeStage(std::string& aTexte);
void EMailMaitreDeStage(std::string& aTexte);
void TelFixeMaitreDeStage(std::string& aTexte);
void TelPortableMaitreDeStage(std::string& aTexte);
// Takes a record number and keeps the table's position, as do the other "De" forms.
void PortableMaitreDeStageDe(uint32_t aMaitre, std::string& aTexte);
void LoginMaitreDeStage(std::string& aTexte);
void LoginAffichableMaitreDeStage(std::string& aTexte);
void MotDePasseAffichableMaitreDeStage(std::string& aTexte);
uint8_t AutorisationSMSMaitreDeStage();
uint8_t AutorisationSMSMaitreDeStageDe(uint32_t aMaitre);
// Walks the whole table and leaves its position changed.
int32_t NombreMaitresDeStageMarques();
int32_t NombreMaitresDeStageAvecPortableValide(const TypeLongSet& aEnsemble);
int32_t NombreMaitresDeStageSansPortable(const TypeLongSet& aEnsemble);
int32_t NombreMaitresDeStagePortableInvalide(const TypeLongSet& aEnsemble);
// This callback and the next return false after adding, and expect a TypeLongSet behind the
// pointer.
bool AjouterIdentMaitreDeStage(void* aEnsemble);
bool AjouterNumeroMaitreDeStage(void* aEnsemble);

void NomEntreprise(std::string& aTexte);
void Adresse1Entreprise(std::string& aTexte);
void Adresse2Entreprise(std::string& aTexte);
void CodePostalEntreprise(std::string& aTexte);
void VilleEntreprise(std::string& aTexte);
void NomEntrepriseDe(uint32_t aEntreprise, std::string& aTexte);
void Adresse1EntrepriseDe(uint32_t aEntreprise, std::string& aTexte);
void Adresse2EntrepriseDe(uint32_t aEntreprise, std::string& aTexte);
void CodePostalEntrepriseDe(uint32_t aEntreprise, std::string& aTexte);
void VilleEntrepriseDe(uint32_t aEntreprise, std::string& aTexte);
