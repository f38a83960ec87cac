// The translation's texts from any bytes. The first byte chooses the road:
//   0: the program's own "CHAINES" and "DRC" resources (first half of the rest
//      the texts, second half the resource-string map);
//   1: "Config.lng", the map from locales to language module files;
//   2: a language module file on disk, chosen by "Config.lng", loaded and
//      offered to the dictionary (pack, then its texts and map).
// The program's own texts are left out (set up once): the dictionary then holds
// what the input gives, and an input costs its own reading only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "SemisFuzz.h"
#include "platform/ModulesRessources.h"
#include "store/ChangementDeLangue.h"
#include "store/Traduction.h"

namespace store_traduction_fuzz_detail {

using namespace SemisFuzz;

const TTableRessources SansTextes{nullptr, 0};

const std::string& Dossier() {
  static const std::string d = [] {
    const std::string lDossier = std::filesystem::temp_directory_path() / "vestral-fuzz-traduction";
    std::filesystem::create_directories(lDossier);
    ::setenv("VESTRAL_DATA_DIR", lDossier.c_str(), 1);
    return lDossier + "/";
  }();
  return d;
}

void Ecrire(const std::string& aNom, const std::string& aOctets) {
  std::ofstream f(Dossier() + aNom, std::ios::binary | std::ios::trunc);
  f.write(aOctets.data(), static_cast<std::streamsize>(aOctets.size()));
}

void Ressources(const std::string& aOctets) {
  const std::string chaines = aOctets.substr(0, aOctets.size() / 2), drc = aOctets.substr(aOctets.size() / 2);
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
  RemplacerRessourcesProgrammePourTests(&SansTextes);
}

void ConfigLng(const std::string& aOctets) {
  Ecrire("Config.lng", aOctets);
  FinaliserChangementDeLangue();
  (void)TImplChangementDeLangue::FichierLangue(0x040C);
  (void)TImplChangementDeLangue::FichierLangue(0x0409);
  (void)TImplChangementDeLangue::LireCheminMiseAJour();
  FinaliserChangementDeLangue();
}

void Module(const std::string& aOctets) {
  // The map names no update address: nothing is downloaded.
  Ecrire("Config.lng", "fr-FR=langues/fr.pack\r\nDefaut=langues/fr.pack\r\n");
  std::filesystem::create_directories(Dossier() + "langues");
  Ecrire("langues/fr.pack", aOctets);
  FinaliserChangementDeLangue();
  InitialiserTraduction();
  TChangementDeLangue::ChangerLangueSelonLocale(0x040C);
  TraduireCle("EcnPrincipalRelaisArrete");
  FinaliserDictionnaire();
  FinaliserChangementDeLangue();
}

void Semer(const std::function<void(const std::string&, const TOctets&)>& aEcrire) {
  Dossier();
  // The program's own texts and map, as they are built into it.
  std::string_view lChaines, lDrc;
  TrouverRessource(ModulePrincipal(), "RCDATA", "CHAINES", lChaines);
  TrouverRessource(ModulePrincipal(), "RCDATA", "DRC", lDrc);
  // Kept short: a few entries of each.
  const std::string lChainesCourt(lChaines.substr(0, std::min<size_t>(lChaines.size(), 2000)));
  const std::string lDrcCourt(lDrc.substr(0, std::min<size_t>(lDrc.size(), 2000)));
  std::string lEgal = lChainesCourt;
  lEgal.resize(std::max(lChainesCourt.size(), lDrcCourt.size()), ' ');
  TOctets r{0};
  Ajouter(r, Texte(lEgal));
  Ajouter(r, Texte(lDrcCourt));
  aEcrire("ressources", r);
  r = {1};
  Ajouter(r, Texte("fr-FR=langues/fr.pack\r\nfr=langues/fr.pack\r\nDefaut=langues/en.pack\r\n"
                   "CheminMiseAJour=http://mises-a-jour.example/langues/\r\n"));
  aEcrire("config_lng", r);
  r = {2};
  Ajouter(r, Texte(ConstruirePaquetRessources({{"RCDATA", "CHAINES", lChainesCourt}, {"RCDATA", "DRC", lDrcCourt}})));
  aEcrire("module_langue", r);
}

}  // namespace store_traduction_fuzz_detail

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace store_traduction_fuzz_detail;
  SemisFuzz::SemerSiDemande(Semer);
  Dossier();
  FinaliserDictionnaire();
  RemplacerRessourcesProgrammePourTests(&SansTextes);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aDonnees, std::size_t aTaille) {
  using namespace store_traduction_fuzz_detail;
  if (aTaille < 1) return 0;
  const std::string lOctets(reinterpret_cast<const char*>(aDonnees + 1), aTaille - 1);
  switch (aDonnees[0] % 3) {
    case 0:
      Ressources(lOctets);
      break;
    case 1:
      ConfigLng(lOctets);
      break;
    default:
      Module(lOctets);
      break;
  }
  return 0;
}
