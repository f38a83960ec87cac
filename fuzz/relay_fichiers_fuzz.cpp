// The relay's parameter files and its security text, from any bytes: each
// reader must end in a result (read, ignored, truncated; applied or refused),
// never in a crash, and a refused security text must change nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "relay/FichierClientCfg.h"
#include "relay/FichierParametresRelais.h"
#include "relay/ParametreSecuriteClientServeur.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aDonnees, size_t aTaille) {
  if (aTaille < 1) return 0;
  const std::string lOctets(reinterpret_cast<const char*>(aDonnees + 1), aTaille - 1);
  switch (aDonnees[0] % 3) {
    case 0: {
      TParametresRelais p;
      if (LireParametresRelais(lOctets, p) == RLP_Lu) {
        TParametresRelais relu;
        if (LireParametresRelais(EcrireParametresRelais(p), relu) != RLP_Lu) std::abort();
      }
      break;
    }
    case 1: {
      TFichierClientCfg f;
      f.Lire(lOctets);
      (void)f.Ecrire();
      break;
    }
    default: {
      TClassParametreSecuriteClientServeur s;  // no file name: nothing is written
      const std::string lAvant = s.GenererTexte();
      if (!s.AppliquerParametres(lOctets) && s.GenererTexte() != lAvant) std::abort();
      (void)s.GenererTexte();
      break;
    }
  }
  return 0;
}
