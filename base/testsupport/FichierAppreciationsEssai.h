// The parameter of an appraisal import order: an appraisal file of the newest layout (one family,
// "Travail", ident 71; one appraisal of it, "Bon travail"), then the 4-byte teacher ident (none).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

inline std::vector<uint8_t> OrdreImportAppreciationsEssai() {
  std::vector<uint8_t> f(66 + 64 + 272 + 4, 0);
  f[2] = 6;   // version 6.0.0.0
  f[10] = 1;  // one family
  f[12] = 1;  // one appraisal
  uint8_t* lFamille = f.data() + 66;
  lFamille[0] = 71;
  lFamille[5] = 1;
  lFamille[6] = 7;
  std::memcpy(lFamille + 7, "Travail", 7);
  uint8_t* lAppreciation = lFamille + 64;
  lAppreciation[0] = 5;
  lAppreciation[8] = 71;
  lAppreciation[12] = 11;
  std::memcpy(lAppreciation + 13, "Bon travail", 11);
  return f;
}
