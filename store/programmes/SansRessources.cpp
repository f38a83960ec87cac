// A program built without its embedded resources: the module registry finds
// no "CHAINES" nor "DRC", so the application refuses to start (exit 5040).
// With "--avec-ressources <pack>" the pack's table stands in for the program's
// own resources, to show the same start-up passing.
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "core/ClasseFinalisable.h"
#include "platform/ModulesRessources.h"
#include "platform/Unites.h"
#include "store/ApplicationZelt.h"
#include "store/HooksTraduction.h"
#include "store/Traduction.h"

namespace {
const TTableRessources kVide{nullptr, 0};
std::vector<TEntreePaquet> gEntrees;
std::vector<TRessourceEmbarquee> gTable;
TTableRessources gTableChargee{nullptr, 0};
}  // namespace

const TTableRessources& RessourcesDuProgramme() { return gTableChargee.Nombre ? gTableChargee : kVide; }

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--avec-ressources") == 0) {
    std::FILE* f = std::fopen(argv[2], "rb");
    std::string octets;
    char tampon[4096];
    for (std::size_t n; f && (n = std::fread(tampon, 1, sizeof tampon, f)) > 0;) octets.append(tampon, n);
    if (f) std::fclose(f);
    if (!AnalyserPaquetRessources(octets, gEntrees)) return 2;
    for (const auto& e : gEntrees)
      gTable.push_back({e.Type.c_str(), e.Nom.c_str(), reinterpret_cast<const unsigned char*>(e.Donnees.data()),
                        static_cast<std::uint32_t>(e.Donnees.size())});
    gTableChargee = {gTable.data(), static_cast<std::uint32_t>(gTable.size())};
  }
  EnregistrerUniteClasseFinalisable();
  EnregistrerUnitesTraduction();
  EnregistrerUniteApplicationZelt();
  InitialiserUnites();
  ApplicationTarvelleCourante()->Initialize();
  std::string texte = TraduireCle("EcnPrincipalRelaisArrete", 65001);
  std::printf("%s\n", texte.c_str());
  FinaliserUnites();
  return 0;
}
