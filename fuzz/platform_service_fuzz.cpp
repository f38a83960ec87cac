// The service's files in the folder back end, from any bytes: the first byte
// chooses the unit file ("<name>.service", read for its account and command
// line) or the state file ("<name>.state", read for the state). Each read ends
// in a configuration or a state the manager knows, never in a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "SemisFuzz.h"
#include "platform/ServiceManager.h"

namespace platform_service_fuzz_detail {

using namespace SemisFuzz;

const char* const Nom = "RelaisZELT80Service";

struct TBanc {
  std::string Dossier;
  std::unique_ptr<ServiceManager> Gestionnaire;
  TBanc() {
    Dossier = std::filesystem::temp_directory_path() / "vestral-fuzz-service";
    std::filesystem::create_directories(Dossier);
    Gestionnaire = ServiceManager::Dossier(Dossier);
  }
  void Ecrire(const std::string& aFichier, const std::string& aOctets) {
    std::ofstream f(Dossier + "/" + aFichier, std::ios::binary | std::ios::trunc);
    f.write(aOctets.data(), static_cast<std::streamsize>(aOctets.size()));
  }
};

TBanc& Banc() {
  static TBanc b;
  return b;
}

void Semer(const std::function<void(const std::string&, const TOctets&)>& aEcrire) {
  DescriptionService d;
  d.Nom = Nom;
  d.NomAffiche = "Relais VESTRAL";
  d.Arguments = {"/opt/vestral/vestral-relais", "-service", "192.168.1.20", "49300"};
  d.RepertoireDonnees = "/var/lib/vestral-relais";
  TOctets r{0};
  Ajouter(r, Texte(TexteUniteService(d, "/var/lib/vestral-relais/motdepasse")));
  aEcrire("unite_root", r);
  d.Utilisateur = "vie-scolaire";
  r = {0};
  Ajouter(r, Texte(TexteUniteService(d, "/home/vie-scolaire/.config/motdepasse")));
  aEcrire("unite_compte", r);
  for (const char* lEtat : {"inactive\n", "active\n", "activating\r\n", "deactivating"}) {
    r = {1};
    Ajouter(r, Texte(lEtat));
    aEcrire(std::string("etat_") + std::string(lEtat).substr(0, 4), r);
  }
}

}  // namespace platform_service_fuzz_detail

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SemisFuzz::SemerSiDemande(platform_service_fuzz_detail::Semer);
  platform_service_fuzz_detail::Banc();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aDonnees, size_t aTaille) {
  using namespace platform_service_fuzz_detail;
  if (aTaille < 1) return 0;
  TBanc& b = Banc();
  const std::string lOctets(reinterpret_cast<const char*>(aDonnees + 1), aTaille - 1);
  const std::string lNom = Nom;
  if (aDonnees[0] & 1) {
    b.Ecrire(lNom + ".service", "[Service]\nExecStart=/opt/vestral/vestral-relais -service\n");
    b.Ecrire(lNom + ".state", lOctets);
  } else {
    b.Ecrire(lNom + ".service", lOctets);
    b.Ecrire(lNom + ".state", "active\n");
  }
  const int lEtat = b.Gestionnaire->Etat(lNom);
  if (lEtat < 0 || lEtat > 4) std::abort();
  const auto lConfiguration = b.Gestionnaire->Configuration(lNom);
  if (!lConfiguration || lConfiguration->Compte.empty()) std::abort();
  return 0;
}
