// Guardians: one record per family, two persons with their addresses, phones,
// coded login and password, letter, SMS and e-mail settings. Coded fields keep
// their stored and file form; they are decoded only by the explicit getters
// below and are never traced.
#pragma once

#include <cstdint>
#include <string>

#include "tables/ModeleTable.h"

namespace DispositionPersonneResponsable {
constexpr uint16_t Nom = 0, Prenom = 21, Adresse1 = 47, Adresse2 = 73, CodePostal = 99, Ville = 110, EMail = 141,
                   Situation = 192, Enumeration = 196, Civilite = 200, MemeAdresse = 204, DrapeauM = 205,
                   DestinataireCourrier = 206, MotDePasse = 207, TelFixe = 224, Portable = 245, AutorisationSMS = 266,
                   AutorisationEMail = 267, DrapeauX = 268, Selectionne = 269, Login = 270, LoginENT = 307, Taille = 344;
}
namespace DispositionResponsable {
constexpr uint16_t ValeursH = 8, Personne1 = 24, Personne2 = 368, Taille = 712;
// Offset of field aChamp of person aPersonne (1 or 2; any other value reads person 1).
constexpr uint16_t Champ(int32_t aPersonne, uint16_t aChamp)
{
  return static_cast<uint16_t>((aPersonne == 2 ? Personne2 : Personne1) + aChamp);
}
}

extern TUniteTable UniteResponsable;
VESTRAL_ROUTINES_TABLE(Responsable, UniteResponsable)
inline bool TrouverResponsable(uint32_t aIdent) { return UniteResponsable.Trouver(aIdent); }

// Person n of the current record; the De forms load record aResponsable first
// (position kept; empty when it does not load).
void CiviliteResponsable(int32_t n, std::string& aTexte);
void PrenomResponsable(int32_t n, std::string& aTexte);
void Adresse1Responsable(int32_t n, std::string& aTexte);
void Adresse2Responsable(int32_t n, std::string& aTexte);
void CodePostalResponsable(int32_t n, std::string& aTexte);
void VilleResponsable(int32_t n, std::string& aTexte);
void AdresseCompleteResponsable(int32_t n, std::string& aTexte);
void PortableResponsable(int32_t n, std::string& aTexte);
void MotDePasseResponsable(int32_t n, std::string& aTexte);
void LoginResponsable(int32_t n, std::string& aTexte);
void LoginENTResponsable(int32_t n, std::string& aTexte);
void CiviliteResponsableDe(uint32_t aResponsable, int32_t n, std::string& aTexte);
void PrenomResponsableDe(uint32_t aResponsable, int32_t n, std::string& aTexte);
void Adresse1ResponsableDe(uint32_t aResponsable, int32_t n, std::string& aTexte);
void Adresse2ResponsableDe(uint32_t aResponsable, int32_t n, std::string& aTexte);
void CodePostalResponsableDe(uint32_t aResponsable, int32_t n, std::string& aTexte);
void VilleResponsableDe(uint32_t aResponsable, int32_t n, std::string& aTexte);
void AdresseCompleteResponsableDe(uint32_t aResponsable, int32_t n, std::string& aTexte);
void PortableResponsableDe(uint32_t aResponsable, int32_t n, std::string& aTexte);
void MotDePasseResponsableDe(uint32_t aResponsable, int32_t n, std::string& aTexte);
void LoginResponsableDe(uint32_t aResponsable, int32_t n, std::string& aTexte);
void LoginENTResponsableDe(uint32_t aResponsable, int32_t n, std::string& aTexte);

void LibellePersonneResponsable(bool aAvecCivilite, int32_t n, bool aAvecPrenom, std::string& aTexte,
                                bool aPrenomDAbord);
uint8_t AutorisationSMSResponsable(int32_t n);
// Person n (not 1) shares person 1's mobile and person 1 accepts SMS.
bool PortablePartageAvecResponsable1(int32_t n);
bool PourChaqueResponsable(TypeRappelTable aRappel, void* aDonnees);
int32_t NombrePersonnesResponsablesMarquees();
bool AucunResponsableEMail();
// Walk callback: data is a TypeLongSet* that receives the current record's ident.
bool AjouterIdentResponsable(void* aEnsemble);
int32_t IndexPersonneResponsable(int32_t n, int32_t p);
