// The relay's own files from any bytes; the first byte chooses the file:
//   0 "Relais.cfg", 1 "Client.cfg", 2 "relais.txt" (the security settings),
//   3 "listedeproxy.txt" (read at start-up), 4 the service's credential file
//   (as the service manager hands it over), decoded into the password.
// Each reader must end in a result (read, ignored, truncated; applied or
// refused), never in a crash; a refused security text changes nothing, and
// what is read writes back and reads again the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "SemisFuzz.h"
#include "platform/ServiceManager.h"
#include "relay/ControleurRelais.h"
#include "relay/FichierClientCfg.h"
#include "relay/FichierParametresRelais.h"
#include "relay/ParametreSecuriteClientServeur.h"
#include "relay/TablesDemarrage.h"
#include "store/Xi.h"

namespace relay_fichiers_fuzz_detail {

using namespace SemisFuzz;

const std::string& Dossier() {
  static const std::string d = [] {
    const std::string lDossier = std::filesystem::temp_directory_path() / "vestral-fuzz-relay-fichiers";
    std::filesystem::create_directories(lDossier);
    ::setenv("CREDENTIALS_DIRECTORY", lDossier.c_str(), 1);
    return lDossier;
  }();
  return d;
}

void Ecrire(const std::string& aNom, const std::string& aOctets) {
  std::ofstream f(Dossier() + "/" + aNom, std::ios::binary | std::ios::trunc);
  f.write(aOctets.data(), static_cast<std::streamsize>(aOctets.size()));
}

void Lire(uint8_t aFichier, const std::string& aOctets) {
  switch (aFichier % 5) {
    case 0: {
      TParametresRelais p;
      if (LireParametresRelais(aOctets, p) == RLP_Lu) {
        TParametresRelais relu;
        if (LireParametresRelais(EcrireParametresRelais(p), relu) != RLP_Lu) std::abort();
      }
      break;
    }
    case 1: {
      TFichierClientCfg f;
      f.Lire(aOctets);
      (void)f.Ecrire();
      break;
    }
    case 2: {
      TClassParametreSecuriteClientServeur s;  // no file name: nothing is written
      const std::string lAvant = s.GenererTexte();
      if (!s.AppliquerParametres(aOctets) && s.GenererTexte() != lAvant) std::abort();
      (void)s.GenererTexte();
      break;
    }
    case 3: {
      Ecrire("listedeproxy.txt", aOctets);
      try {
        InitialiserTablesDemarrage(Dossier());
        // Every name read is a line of the file, cut to its field.
        for (bool ok = XiPremier(ListeDeProxys, 1); ok; ok = XiSuivant(ListeDeProxys, 1))
          if (ListeDeProxys->Nom.Vue().size() > 20) std::abort();
      } catch (const std::runtime_error&) {
      }
      LibererTablesDemarrage();
      break;
    }
    default: {
      Ecrire("motdepasse", aOctets);
      const auto lCode = LireCredentialService();
      std::string lMotDePasse;
      // A password decoded codes back to what the file held (line ends aside).
      if (lCode && DecoderMotDePasseService(*lCode, lMotDePasse) && !lMotDePasse.empty()) {
        std::string lRelu;
        if (!DecoderMotDePasseService(CoderMotDePasseService(lMotDePasse), lRelu) || lRelu != lMotDePasse) std::abort();
      }
      break;
    }
  }
}

void Semer(const std::function<void(const std::string&, const TOctets&)>& aEcrire) {
  auto Fichier = [&](const std::string& aNom, uint8_t aGenre, const std::string& aOctets) {
    TOctets r{aGenre};
    Ajouter(r, Texte(aOctets));
    aEcrire(aNom, r);
  };
  TParametresRelais p;
  p.NomBase = "Base 2026";
  p.ClientsAContacter.push_back({"poste-12.lycee.local", "49300", "Salle des professeurs"});
  Fichier("relais_cfg", 0, EcrireParametresRelais(p));
  TFichierClientCfg c;
  c.Dossier = Dossier();
  c.Lire(std::string());
  c.AjouterServeur(0, 1234567, "192.168.1.20", "49300", "Serveur principal");
  Fichier("client_cfg", 1, c.Ecrire());
  TClassParametreSecuriteClientServeur s;
  Fichier("relais_txt", 2, s.GenererTexte());
  Fichier("listedeproxy", 3, "proxy1.academie.fr\r\nproxy2\r\n10.0.0.1\r\n");
  Fichier("credential", 4, CoderMotDePasseService("Sup3rSecret") + "\n");
}

}  // namespace relay_fichiers_fuzz_detail

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SemisFuzz::SemerSiDemande(relay_fichiers_fuzz_detail::Semer);
  relay_fichiers_fuzz_detail::Dossier();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aDonnees, size_t aTaille) {
  if (aTaille < 1) return 0;
  relay_fichiers_fuzz_detail::Lire(aDonnees[0], std::string(reinterpret_cast<const char*>(aDonnees + 1), aTaille - 1));
  return 0;
}
