// Walking link records with the record each one links made current.
#pragma once

#include <cstdint>
#include <vector>

#include "tables/ModeleTable.h"

// The listed records of aLiens (record numbers, those gone passed over), the
// record that each one's link field aLien names made current in aCible before
// the callback; true when a callback stopped the walk. Both positions are kept.
inline bool ParcourirLiens(TUniteTable& aLiens, const std::vector<uint32_t>& aNumeros, uint16_t aLien,
                           TUniteTable& aCible, TypeRappelTable aRappel, void* aDonnees) {
  bool r = false;
  aLiens.EmpilerPosition();
  aCible.EmpilerPosition();
  for (uint32_t n : aNumeros) {
    if (!aLiens.AllerA(n)) continue;
    aCible.AllerA(aLiens.Valeur32(aLien));
    if ((r = aRappel(aDonnees))) break;
  }
  aCible.DepilerPosition();
  aLiens.DepilerPosition();
  return r;
}
