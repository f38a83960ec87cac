// The "CHAINES" and "DRC" parsers of the dictionary from any bytes: the first
// half of the input is the texts, the rest the resource-string map.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ModulesRessources.h"
#include "store/Traduction.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aDonnees, std::size_t aTaille) {
  std::string octets(reinterpret_cast<const char*>(aDonnees), aTaille);
  std::string chaines = octets.substr(0, aTaille / 2), drc = octets.substr(aTaille / 2);
  const TRessourceEmbarquee entrees[] = {
      {"RCDATA", "CHAINES", reinterpret_cast<const unsigned char*>(chaines.data()),
       static_cast<std::uint32_t>(chaines.size())},
      {"RCDATA", "DRC", reinterpret_cast<const unsigned char*>(drc.data()), static_cast<std::uint32_t>(drc.size())}};
  const TTableRessources table{entrees, 2};
  RemplacerRessourcesProgrammePourTests(&table);
  FinaliserDictionnaire();
  InitialiserTraduction();
  TraduireCle("EcnPrincipalRelaisArrete");
  ModuleDeRessourcesCharge();
  FinaliserDictionnaire();
  RemplacerRessourcesProgrammePourTests(nullptr);
  return 0;
}
