/*
 * Walks the bits from the lowest up and writes each run of set bits as one name or range.
 */
#include "core/PasseCollecte.h"

std::string TexteEnsembleOptions(std::uint8_t aBits, int aNombreMembres, const char* const* aNoms) {
  std::string r = "[";
  bool premier = true;
  int i = 0;
  while (i < aNombreMembres) {
    if (!(aBits & (1u << i))) {
      ++i;
      continue;
    }
    // Bits 1101 over A to D give A alone, then C to D: "[A,C..D]".
    int fin = i;
    while (fin + 1 < aNombreMembres && (aBits & (1u << (fin + 1)))) ++fin;
    if (!premier) r += ",";
    premier = false;
    r += aNoms[i];
    if (fin > i) {
      r += "..";
      r += aNoms[fin];
    }
    i = fin + 1;
  }
  return r + "]";
}
