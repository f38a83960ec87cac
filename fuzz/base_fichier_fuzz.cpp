// Base files from outside: any bytes must be read or refused with an error,
// never crash, and a refused file leaves the base as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/FichierBase.h"
#include "base/UnitesBase.h"
#include "platform/Streams.h"
#include "platform/Unites.h"
#include "tables/ModeleTable.h"
#include "tables/ParametresBase.h"
#include "tables/UnitesTables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aDonnees, size_t aTaille) {
  static bool lPret = [] {
    EnregistrerUnitesTables();
    EnregistrerUnitesBase();
    InitialiserUnites();
    return true;
  }();
  (void)lPret;
  const int32_t lPlaces = Parametres().PlacesParJour;
  TMemoryStream f;
  if (aTaille) f.WriteBuffer(aDonnees, static_cast<int32_t>(aTaille));
  f.SetPosition(0);
  std::string lErreur;
  if (!LireFichierBase(f, lErreur)) {
    if (lErreur.empty() || Parametres().PlacesParJour != lPlaces) std::abort();
  } else if (Parametres().PlacesParJour < 1 || Parametres().PlacesParJour > 144) {
    std::abort();
  }
  return 0;
}
