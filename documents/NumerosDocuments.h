// Table numbers (base registry order) of the documents' tables and of the
// school-life tables they look at through the registry.
#pragma once

#include <cstdint>

namespace NumeroTableDocuments {
constexpr int16_t LettreType = 54, SMSType = 56, SMS = 57, Absence = 58, Retard = 61, MotifRetard = 62, Suivis = 97;
}

// True when a record of table aTable links record aNumero of table aTableLiee
// through one of its link fields (found in the table's registered description).
// False when the table is not registered or not loaded.
bool EnregistrementLieDansTable(int16_t aTable, int16_t aTableLiee, uint32_t aNumero);
