// Teachers' identity records (contact data and coded logins and password,
// kept apart from the teacher record) and the teacher bases.
//
// The password is stored and sent only coded. Reading it decoded takes the
// explicitly named call; the displayable form is masked unless the caller
// asks to reveal it and the record does not hide it.
#pragma once

#include <cstdint>
#include <string>

#include "tables/ModeleTable.h"

namespace DispositionInfosProfesseur {
constexpr uint16_t EMail = 8, AccepteEMail = 59, Login = 60, MotDePasse = 97, MasquerMotDePasse = 114, Adresse = 115,
                   CodePostal = 171, Ville = 182, TelFixe = 213, TelPort = 234, AccepteSMS = 255, NUMEN = 256,
                   ParametresInternet = 273, LoginENT = 529, Taille = 568;
}
namespace DispositionBasesProfesseurs {
constexpr uint16_t Professeur = 8, Valeur = 12, Drapeau = 16, Valeurs1 = 24, Texte1 = 48, Valeurs2 = 80, Texte2 = 104,
                   Taille = 136;
}

extern TUniteTable UniteInfosProfesseur;
extern TUniteTable UniteBasesProfesseurs;
VESTRAL_ROUTINES_TABLE(InfosProfesseur, UniteInfosProfesseur)
VESTRAL_ROUTINES_TABLE(BasesProfesseurs, UniteBasesProfesseurs)

// Change orders on the current identity record; texts longer than the field are cut.
bool ModifierLoginCrypteInfosProfesseur(const std::string& aLoginCode);
bool ModifierMDPInfosProfesseur(const std::string& aMotDePasseCode, bool aMasquer);

// Current-record forms.
std::string LoginInfosProfesseurCourant();
std::string LoginENTInfosProfesseurCourant();
// The password decoded: for the code that checks or sends it, never for display or logs.
std::string MotDePasseInfosProfesseurCourant();
// "*****" unless aDevoiler is set and the record does not hide its password.
std::string MotDePasseAffichableInfosProfesseurCourant(bool aDevoiler = false);

// Given-record forms (record number; the table's position is kept).
std::string LoginInfosProfesseur(uint32_t aNumero);
std::string LoginENTInfosProfesseur(uint32_t aNumero);
std::string MotDePasseAffichableInfosProfesseur(uint32_t aNumero, bool aDevoiler = false);
std::string EMailInfosProfesseur(uint32_t aNumero);
std::string AdresseInfosProfesseur(uint32_t aNumero);
std::string CodePostalInfosProfesseur(uint32_t aNumero);
std::string VilleInfosProfesseur(uint32_t aNumero);
std::string TelFixeInfosProfesseur(uint32_t aNumero);
std::string TelPortInfosProfesseur(uint32_t aNumero);
std::string NUMENInfosProfesseur(uint32_t aNumero);
bool AccepteSMSInfosProfesseur(uint32_t aNumero);
