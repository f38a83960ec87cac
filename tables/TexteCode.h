// Coded texts of the tables (logins, passwords): the clear text of a coded
// field of the current record.
#pragma once

#include <cstdint>
#include <string>

#include "tables/ModeleTable.h"

// Empty for an empty field; TCodage is the field's coding (TLogin, TMotDePasse).
template <class TCodage>
std::string TexteDecode(const TUniteTable& aUnite, uint16_t aOffset, uint8_t aCapacite) {
  const std::string lCode = aUnite.Texte(aOffset, aCapacite);
  if (lCode.empty()) return {};
  TCodage lCodage;
  lCodage.SetCode(lCode);
  return lCodage.GetTexte();
}
