// Resource packs (language module files) from any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "SemisFuzz.h"
#include "platform/ModulesRessources.h"

// Parses any bytes as a resource pack and, if they are accepted, rebuilds a pack from the entries
// and parses that too. The seed comes from the same builder, so fuzzing can start from a
// well-formed pack.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SemisFuzz::SemerSiDemande([](const auto& aEcrire) {
    aEcrire("paquet", SemisFuzz::Texte(ConstruirePaquetRessources({{"RCDATA", "CHAINES", "cle=\"Oui\">Oui</chaine>"},
                                                                   {"RCDATA", "DRC", "#define Oui 65535\r\n"}})));
  });
  return 0;
}

// The second parse's result is not compared with the first.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aDonnees, std::size_t aTaille) {
  std::vector<TEntreePaquet> entrees;
  std::string_view octets(reinterpret_cast<const char*>(aDonnees), aTaille);
  if (AnalyserPaquetRessources(octets, entrees)) {
    std::vector<TEntreePaquet> relues;
    AnalyserPaquetRessources(ConstruirePaquetRessources(entrees), relues);
  }
  return 0;
}
