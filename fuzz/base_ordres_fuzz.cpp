// Orders pushed by the server, as the relay's dispatcher hands them to the
// family handlers of the base parameters, hour grid and letter heading: any
// code, value and data must end in true or false, never in a crash, and never
// leave a grid dimension that the place arithmetic cannot divide by.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/GrilleHoraire.h"
#include "base/InfosLogo.h"
#include "base/OrdresParametres.h"
#include "base/ParametresGeneraux.h"
#include "tables/Places.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aDonnees, size_t aTaille)
{
  static bool lPret = [] {
    InitialiserParametresGeneraux();
    return true;
  }();
  (void)lPret;
  if (aTaille < 5) return 0;
  // First byte: family 1..6; then 2 bytes of operation and variant; the rest is the order's data.
  const uint32_t lCode = 0x80000000u | (static_cast<uint32_t>(aDonnees[0] % 7) << 16) |
                         (static_cast<uint32_t>(aDonnees[1] & 1) << 8) | aDonnees[2];
  const uint32_t lValeur = aDonnees[3];
  const uint8_t* d = aDonnees + 4;
  const uint32_t n = static_cast<uint32_t>(aTaille - 4);
  switch ((lCode >> 16) & 0xFF) {
    case 1: AppliquerOrdreParametre(lCode, lValeur, d, n); break;
    case 2: AppliquerOrdreInfosEtablissement(lCode, d, n); break;
    case 3: ExecuterOrdreInfosLogo(lCode, d, n); break;
    case 4: AppliquerOrdreLibellesHeures(lCode, d, n); break;
    case 5: AppliquerOrdreDimensionsGrille(lCode, d, n); break;
    case 6: AppliquerOrdreParametreDivers(lCode, d, n); break;
    default: break;
  }
  const TypeParametresBase& p = Parametres();
  if (p.PlacesParJour < 1 || p.PlacesParJour > PlacesParJourMaximum || p.PlacesParHeure < 1) std::abort();
  if (p.LibellesHeuresDebut.size() != static_cast<size_t>(p.PlacesParJour + 1)) std::abort();
  (void)LibelleHeure(p.PlacesParJour);
  (void)CalculPlace(n);
  return 0;
}
