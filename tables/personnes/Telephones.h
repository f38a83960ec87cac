// Pupils' contacts (up to three per pupil) and the phone-number helpers.
#pragma once

#include <cstdint>
#include <string>

#include "tables/ModeleTable.h"

namespace DispositionTelephoneEleve {
constexpr uint16_t Eleve = 8, Numero = 12, Nom = 16, TelPersonnel = 62, TelTravail = 83, SMSPersonnel = 104,
                   SMSTravail = 105, Taille = 106;
}

extern TUniteTable UniteTelephoneEleve;
VESTRAL_ROUTINES_TABLE(TelephoneEleve, UniteTelephoneEleve)

// Contact n of the current pupil made current; false when it does not exist.
bool TrouverTelephoneEleve(int32_t n);
// At most 20 characters, separators . - / \ and blanks removed, then pairs joined by one space.
void FormaterNumeroTelephone(const std::string& aTelephone, std::string& aTexte);
void SupprimerCaractere(char c, const std::string& aTexte, std::string& aSortie);
// The system's one test of a mobile number: exactly 10 characters reading as a
// non-zero signed 32-bit integer (blanks before, one sign, decimal or $/x/0x hex).
bool NumeroTelephoneValide(const std::string& aTexte);
