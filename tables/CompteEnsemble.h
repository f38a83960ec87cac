// Counting the records of a set of record numbers that pass a test.
#pragma once

#include <cstdint>

#include "store/LongSet.h"
#include "tables/ModeleTable.h"

// Each listed record made current in turn; the table's position is kept.
inline int32_t CompterDansEnsemble(TUniteTable& aUnite, const TypeLongSet& aEnsemble, bool (*aTest)()) {
  if (!aUnite.Existe()) return 0;
  int32_t n = 0;
  aUnite.EmpilerPosition();
  for (int32_t i = 0; i < aEnsemble.Nombre; ++i)
    if (aUnite.AllerA(aEnsemble.Elements[i]) && aTest()) ++n;
  aUnite.DepilerPosition();
  return n;
}
