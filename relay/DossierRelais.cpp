#include "relay/DossierRelais.h"

#include <cstdlib>

#include "core/RepertoireApplication.h"
#include "platform/Cp1252.h"

std::string RepertoireDonneesRelais() {
  const char* lDossier = std::getenv("VESTRAL_DATA_DIR");
  if (lDossier && *lDossier) {
    std::string s = Utf8VersCp1252(lDossier);
    if (s.back() != '/') s += '/';
    return s;
  }
  return RepertoireApplication();
}

std::string CheminSysteme(const std::string& aChemin) { return Cp1252VersUtf8(aChemin); }
