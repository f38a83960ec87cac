// Base files from outside: any bytes must be read or refused with an error,
// never crash, and a refused file leaves the base as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SemisFuzz.h"
#include "base/FichierBase.h"
#include "base/UnitesBase.h"
#include "platform/Streams.h"
#include "platform/Unites.h"
#include "tables/ModeleTable.h"
#include "tables/ParametresBase.h"
#include "tables/UnitesTables.h"

namespace base_fichier_fuzz_detail {
bool Demarrer() {
  static bool lPret = [] {
    EnregistrerUnitesTables();
    EnregistrerUnitesBase();
    InitialiserUnites();
    return true;
  }();
  return lPret;
}
}  // namespace base_fichier_fuzz_detail

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SemisFuzz::SemerSiDemande([](const auto& aEcrire) {
    base_fichier_fuzz_detail::Demarrer();
    // The empty base as the program writes it.
    TMemoryStream f;
    EcrireFichierBase(f);
    aEcrire("base_vide", SemisFuzz::TOctets(f.Memory(), f.Memory() + f.Size()));
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aDonnees, size_t aTaille) {
  base_fichier_fuzz_detail::Demarrer();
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
