// vestral-serveur-test: the stand-in main server as a process.
//   --port-tcp N --port-udp N (0: any free port) --spr PASSWORD (UTF-8, as typed; kept in Windows-1252)
//   --user CODE:LOGIN:PASSWORD[:PASSWORD2] (repeatable) --niveau 1..4
//   --taille-stream N --nom APPLICATION
//   --version A.B.C.D: version announced in the host description (the program's)
//   --plage-relais DEBUT:FIN: relays from that address range get the users' passwords
//   --relais-vers PORT: instead, a relay pair (the system's own) logged in as
//   guest on the stand-in listening at 127.0.0.1:PORT, serving on --port-tcp
//   --limites: that relay pair applies the link limits of the settings (login
//     time-out, pre-login limits, send cap) and trims freed memory, as the relay does.

// Prints "PRET <tcp port> <udp port>" once listening (--port-udp names the
// port it answers discovery on), "CONNEXION <ident>" on stderr for each TCP
// connection it accepts, "FIN <ident>" when one ends (whoever closed it), and
// "DECONNEXION <ident> cause <n>" for each disconnection a peer announces; ends on
// SIGTERM/SIGINT, saying "REQUETES <n>" (the requests it executed) on stderr.
#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "link/BlackListageClientServeur.h"
#include "link/testsupport/PairesTest.h"
#include "link/testsupport/ServeurTest.h"
#include "platform/BoucleEvenements.h"
#include "platform/Cp1252.h"

namespace ServeurTestMain_detail {
std::vector<std::string> Decouper(const std::string& aTexte) {
  std::vector<std::string> parties;
  size_t debut = 0;
  for (;;) {
    size_t fin = aTexte.find(':', debut);
    parties.push_back(aTexte.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
    if (fin == std::string::npos) break;
    debut = fin + 1;
  }
  return parties;
}
}  // namespace ServeurTestMain_detail

int main(int argc, char** argv) {
  using namespace ServeurTestMain_detail;
  std::string portTcp = "0", portUdp = "0", spr, nom = "VESTRAL";
  int niveau = 1;
  std::string relaisVers, base = "Serveur de test";
  bool limites = false;
  int retardHost = 0;
  int32_t profil = 0;
  int32_t tailleStream = 20000;
  std::vector<std::string> plageRelais;
  std::vector<TIdentiteTest> identites;
  TVersionHost version = VersionHostProduit();
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto valeur = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "option %s sans valeur\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--port-tcp") portTcp = valeur();
    else if (a == "--port-udp") portUdp = valeur();
    else if (a == "--spr") spr = Utf8VersCp1252(valeur());
    else if (a == "--niveau") niveau = std::atoi(valeur().c_str());
    else if (a == "--taille-stream") tailleStream = std::atoi(valeur().c_str());
    else if (a == "--nom") nom = valeur();
    else if (a == "--relais-vers") relaisVers = valeur();
    else if (a == "--limites") limites = true;
    else if (a == "--base") base = valeur();
    else if (a == "--profil") profil = std::atoi(valeur().c_str());
    else if (a == "--retard-host") retardHost = std::atoi(valeur().c_str());
    else if (a == "--plage-relais") {
      plageRelais = Decouper(valeur());
      if (plageRelais.size() != 2) {
        std::fprintf(stderr, "--plage-relais DEBUT:FIN\n");
        return 2;
      }
    }
    else if (a == "--version") {
      const std::string v = valeur();
      unsigned m[4];
      char fin;
      if (std::sscanf(v.c_str(), "%u.%u.%u.%u%c", &m[0], &m[1], &m[2], &m[3], &fin) != 4) {
        std::fprintf(stderr, "--version A.B.C.D\n");
        return 2;
      }
      version = {m[0], m[1], m[2], m[3]};
    }
    else if (a == "--user") {
      auto p = Decouper(Utf8VersCp1252(valeur()));
      if (p.size() < 3) {
        std::fprintf(stderr, "--user CODE:LOGIN:MOTDEPASSE[:MOTDEPASSE2]\n");
        return 2;
      }
      identites.push_back({p[0], p[1], p[2], p.size() > 3 ? p[3] : ""});
    } else {
      std::fprintf(stderr, "option inconnue: %s\n", a.c_str());
      return 2;
    }
  }
  TBoucleEvenements& boucle = TBoucleEvenements::Instance();
  boucle.InstallerSignaux();
  if (!relaisVers.empty()) {
    TRelaisTest relais;
    relais.serveur.SetPortTcpLocal(portTcp);
    // As the relay program: the limits of the settings, and freed memory handed back.
    TMinuterie rendre;
    if (limites) {
      relais.serveur.GetCommunicationTcp()->limites = LireLimitesServeur();
      rendre.SetInterval(10000);
      rendre.OnTimer = [] { ::malloc_trim(0); };
      rendre.SetEnabled(true);
    }
    if (!relais.Demarrer(static_cast<uint16_t>(std::atoi(relaisVers.c_str())), spr, portTcp)) {
      std::fprintf(stderr, "relais: connexion au serveur impossible\n");
      return 1;
    }
    std::printf("PRET %u 0\n", relais.Port());
    std::fflush(stdout);
    while (!boucle.Terminated() && relais.client.GetTcpActif()) boucle.HandleMessage();
    return 0;
  }
  TServeurTest serveur(identites, spr, niveau, profil);
  serveur.tailleStream = tailleStream;
  serveur.versionHost = version;
  serveur.nomBase = base;
  // A late host description: held back once per connection, then sent by a timer.
  std::vector<std::unique_ptr<TMinuterie>> minuteries;
  std::set<int32_t> hostsLiberes;
  if (retardHost > 0)
    serveur.GetCommunicationTcp()->SurEnvoiHostServeur = [&](int32_t aIdent) {
      if (hostsLiberes.count(aIdent)) return true;
      hostsLiberes.insert(aIdent);
      auto m = std::make_unique<TMinuterie>();
      TMinuterie* brut = m.get();
      m->SetInterval(retardHost);
      m->OnTimer = [&serveur, brut, aIdent] {
        brut->SetEnabled(false);
        auto* t = serveur.GetCommunicationTcp();
        if (t->Connexion(aIdent)) t->EnvoyerHostServeur(t->AdresseConnexion(aIdent));
      };
      m->SetEnabled(true);
      minuteries.push_back(std::move(m));
      return false;
    };
  serveur.SurDeconnexionAnnoncee = [](int32_t aIdent, TypeModeDeconnexionApplicatif aCause) {
    std::fprintf(stderr, "DECONNEXION %d cause %d\n", aIdent, static_cast<int>(aCause));
  };
  serveur.SurConnexionServeur = [](TKoClientServeur*, int32_t aIdent, int32_t) {
    std::fprintf(stderr, "CONNEXION %d\n", aIdent);
  };
  serveur.SurDeconnexionServeur = [](TKoClientServeur*, int32_t aIdent, int32_t) {
    std::fprintf(stderr, "FIN %d\n", aIdent);
  };
  if (!plageRelais.empty()) serveur.ListeNoire.AjouterPlage(plageRelais[0], plageRelais[1], LA_Relais);
  serveur.SetNomApplication(nom);
  serveur.SetPortTcpLocal(portTcp);
  serveur.SetPortUdpLocal(portUdp);
  if (!serveur.Activer(CommunicationUdp | CommunicationTcp)) {
    std::fprintf(stderr, "activation impossible\n");
    return 1;
  }
  std::printf("PRET %u %u\n", serveur.GetCommunicationTcp()->PortEcoute(), serveur.GetCommunicationUdp()->PortLie());
  std::fflush(stdout);
  while (!boucle.Terminated()) boucle.HandleMessage();
  std::fprintf(stderr, "REQUETES %d\n", serveur.requetesExecutees);
  serveur.Desactiver(MDA_ArretFonctionServeur, 0, true);
  return 0;
}
