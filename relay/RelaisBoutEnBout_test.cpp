// The real vestral-relais between the stand-in main server and plain TCP
// connections on loopback; every wait is bounded.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "link/PaquetTransport.h"
#include "link/TypesMessages.h"
#include "link/VclCommTcp.h"
#include "link/testsupport/PairesTest.h"
#include "link/testsupport/ServeurTest.h"
#include "relay/ControleurRelais.h"
#include "relay/FichierClientCfg.h"
#include "relay/FichierParametresRelais.h"
#include "relay/testsupport/PortsEssai.h"
#include "relay/testsupport/RelaisReel.h"

namespace RelaisBoutEnBout_detail {

namespace fs = std::filesystem;

std::string LireFichier(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

uint16_t PortLibre() { return PortEcouteEssai(); }

template <class F>
bool Attendre(F aCondition, int aMs = 20000) {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(aMs);
  while (std::chrono::steady_clock::now() < fin) {
    if (aCondition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return aCondition();
}

// A child process; standard output and error go to a file (or error to its own).
struct Processus {
  pid_t pid = -1;
  fs::path sortie;
  Processus(const std::vector<std::string>& aArgs, const std::map<std::string, std::string>& aEnv,
            const fs::path& aSortie, const std::string& aEntree = {}, const fs::path& aErreurs = {})
      : sortie(aSortie) {
    // Gone before the child starts: a file of the same name from an earlier start is never read as
    // this one's output before the child truncates it.
    std::error_code e;
    fs::remove(aSortie, e);
    if (!aErreurs.empty()) fs::remove(aErreurs, e);
    int tube[2];
    if (::pipe(tube) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      for (const auto& [k, v] : aEnv) ::setenv(k.c_str(), v.c_str(), 1);
      int fd = ::open(aSortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 1);
      ::dup2(aErreurs.empty() ? fd : ::open(aErreurs.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
      ::dup2(tube[0], 0);
      ::close(tube[1]);
      std::vector<char*> argv;
      for (const auto& a : aArgs) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(tube[0]);
    if (!aEntree.empty()) (void)!::write(tube[1], aEntree.data(), aEntree.size());
    ::close(tube[1]);
  }
  ~Processus() { Arreter(); }
  std::string Sortie() const { return LireFichier(sortie); }
  bool Contient(const std::string& aTexte) const { return Sortie().find(aTexte) != std::string::npos; }
  // Exit code, or -1 when it did not end within the time.
  int Attendre(int aMs = 60000) {
    if (pid <= 0) return -1;
    int status = 0;
    const bool fini = RelaisBoutEnBout_detail::Attendre([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, aMs);
    if (!fini) return -1;
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  void Arreter() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    if (Attendre(10000) < 0 && pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      pid = -1;
    }
  }
};

struct Banc {
  fs::path racine;
  std::map<std::string, std::string> env;
  // aSuffixe: a second program of the same test gets folders of its own.
  explicit Banc(const std::string& aSuffixe = {}) {
    racine = fs::temp_directory_path() / ("relais_e2e_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name() + aSuffixe);
    env = PreparerDossiersRelais(racine);
    env["ASAN_OPTIONS"] = "detect_leaks=0";
    // The states and every attempt, which the tests follow.
    env["VESTRAL_JOURNAL_DEBUG"] = "1";
  }
  ~Banc() { fs::remove_all(racine); }
  // Registered under the current user, so that a start by hand is the service.
  void Enregistrer() {
    auto e = env;
    e["VESTRAL_MOT_DE_PASSE_SPR"] = "X";
    Processus p({VESTRAL_RELAIS_BIN, "-install", "127.0.0.1", "1"}, e, racine / "install.txt");
    EXPECT_EQ(p.Attendre(), 0) << p.Sortie();
  }
  // Relay ports through "Relais.cfg".
  uint16_t PreparerRelais(const std::string& aRelaisTxt, const std::vector<EntreeClientAContacter>& aClients = {}) {
    Enregistrer();
    TParametresRelais p;
    p.ClientsAContacter = aClients;
    const uint16_t tcp = PortLibre();
    p.PortTcpServeur = std::to_string(tcp);
    p.PortUdpServeur = std::to_string(PortLibre());
    EXPECT_TRUE(SauverParametresRelais(p, (racine / "data").string()));
    std::ofstream(racine / "data" / "relais.txt", std::ios::binary) << aRelaisTxt << "\r\n";
    return tcp;
  }
};

struct ServeurPrincipal {
  std::unique_ptr<Processus> p;
  uint16_t port = 0;
  ServeurPrincipal(Banc& b, const std::string& aSpr, const std::string& aNom, uint16_t aPort = 0,
                   const std::vector<std::string>& aOptions = {}) {
    std::vector<std::string> args{
        VESTRAL_SERVEUR_TEST, "--port-tcp", std::to_string(aPort), "--spr", aSpr, "--niveau", "1", "--user",
        "DUP:dupont:secret1", "--user",     "MAR:martin:secret2"};
    args.insert(args.end(), aOptions.begin(), aOptions.end());
    // A port given back by a server that went may be held a moment by another test's process
    // picking a free port: started again on it, as an operator would.
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
      p = std::make_unique<Processus>(args, b.env, b.racine / aNom);
      Attendre([&] { return p->Contient("PRET ") || p->Contient("activation impossible"); }, 20000);
      if (p->Contient("PRET ") || aPort == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < fin);
    std::istringstream s(p->Sortie().substr(p->Sortie().find("PRET ") + 5));
    s >> port;
  }
};

const std::string MotDePasseSpr = "MOTDEPASSE8";

// The relay's command line: its main server on this machine's aPort, its service password.
std::vector<std::string> ArgsRelais(uint16_t aPort, const std::string& aMotDePasse = MotDePasseSpr) {
  return {VESTRAL_RELAIS_BIN, "127.0.0.1", std::to_string(aPort), CoderMotDePasseService(aMotDePasse)};
}

// Another main server answering discovery on the UDP port of "Client.cfg"
// (the relay asks there while it waits to connect): the relay must never
// connect to it.
std::unique_ptr<ServeurPrincipal> DemarrerServeurEntendu(Banc& b) {
  const uint16_t port = PortLibre();
  TFichierClientCfg f;
  f.Dossier = (b.racine / "data").string();
  f.LireValeur = [](const std::string&) { return std::string(); };
  f.ChargerClientCfg();
  f.Parametres.PortUdpServeur = std::to_string(port);
  EXPECT_TRUE(f.SauverClientCfg());
  return std::make_unique<ServeurPrincipal>(
      b, MotDePasseSpr, "entendu.txt", 0,
      std::vector<std::string>{"--port-udp", std::to_string(port), "--base", "Serveur entendu"});
}

// A port that opens on demand and passes each connection on to another (the upstream coming back
// at a moment the test picks).
struct Passerelle {
  uint16_t port = 0, cible = 0;
  int ecoute = -1;
  std::atomic<bool> fin{false};
  std::thread fil;
  Passerelle(uint16_t aPort, uint16_t aCible) : port(aPort), cible(aCible) {}
  ~Passerelle() {
    fin = true;
    if (fil.joinable()) fil.join();
    if (ecoute >= 0) ::close(ecoute);
  }
  bool Ouvrir() {
    ecoute = ::socket(AF_INET, SOCK_STREAM, 0);
    const int un = 1;
    ::setsockopt(ecoute, SOL_SOCKET, SO_REUSEADDR, &un, sizeof un);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(ecoute, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(ecoute, 16) != 0) return false;
    fil = std::thread([this] { Tourner(); });
    return true;
  }
  void Tourner() {
    std::vector<std::pair<int, int>> paires;
    while (!fin) {
      std::vector<pollfd> fds{{ecoute, POLLIN, 0}};
      for (auto [x, y] : paires) {
        fds.push_back({x, POLLIN, 0});
        fds.push_back({y, POLLIN, 0});
      }
      if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        const int c = ::accept(ecoute, nullptr, nullptr);
        const int d = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(cible);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (c >= 0 && ::connect(d, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
          paires.push_back({c, d});
        } else {
          if (c >= 0) ::close(c);
          ::close(d);
        }
        continue;
      }
      for (size_t i = 0; i < paires.size();) {
        auto [x, y] = paires[i];
        bool ferme = false;
        for (auto [de, vers, rev] : {std::tuple{x, y, fds[1 + 2 * i].revents}, std::tuple{y, x, fds[2 + 2 * i].revents}}) {
          if (!(rev & (POLLIN | POLLHUP | POLLERR))) continue;
          char b[65536];
          const ssize_t n = ::recv(de, b, sizeof b, 0);
          if (n <= 0 || ::send(vers, b, size_t(n), MSG_NOSIGNAL) != n) ferme = true;
        }
        if (ferme) {
          ::close(x);
          ::close(y);
          paires.erase(paires.begin() + std::ptrdiff_t(i));
          fds.erase(fds.begin() + std::ptrdiff_t(1 + 2 * i), fds.begin() + std::ptrdiff_t(3 + 2 * i));
        } else {
          ++i;
        }
      }
    }
    for (auto [x, y] : paires) ::close(x), ::close(y);
  }
};

}  // namespace RelaisBoutEnBout_detail

using namespace RelaisBoutEnBout_detail;

// The relay's presence requests stay on the loopback (children inherit this).
const bool DiffusionBouclage = [] {
  ::setenv("VESTRAL_BROADCAST", "127.255.255.255", 1);
  return true;
}();

TEST(RelaisBoutEnBout, ServiceEnregistreEtRetire) {
  Banc b;
  b.env["VESTRAL_MOT_DE_PASSE_SPR"] = MotDePasseSpr;
  const auto svc = b.racine / "svc";
  {
    Processus p({VESTRAL_RELAIS_BIN, "-INSTALL", "127.0.0.1", "49300"}, b.env, b.racine / "i1.txt");
    EXPECT_EQ(p.Attendre(), 0) << p.Sortie();
  }
  const std::string unite = LireFichier(svc / "RelaisZELT80Service.service");
  EXPECT_NE(unite.find("Description=Tarvelle - Relais ZELT80"), std::string::npos);
  EXPECT_NE(unite.find("\"127.0.0.1\" \"49300\""), std::string::npos);
  EXPECT_EQ(unite.find(MotDePasseSpr), std::string::npos);
  EXPECT_EQ(unite.find(CoderMotDePasseService(MotDePasseSpr)), std::string::npos);
  bool credential = false;
  for (const auto& e : fs::directory_iterator(svc)) {
    if (LireFichier(e.path()).find(CoderMotDePasseService(MotDePasseSpr)) == std::string::npos) continue;
    credential = true;
    struct stat st;
    ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_TRUE(credential);
  {
    // Registered again: the configuration is updated, said in plain French.
    auto env = b.env;
    env["VESTRAL_MOT_DE_PASSE_SPR"] = "AUTREMOTDEPASSE";
    Processus p({VESTRAL_RELAIS_BIN, "/install", "127.0.0.2", "49301"}, env, b.racine / "i2.txt");
    EXPECT_EQ(p.Attendre(), 0) << p.Sortie();
    EXPECT_TRUE(
        p.Contient("Modification r\u00e9ussie! Au prochain d\u00e9marrage de l'ordinateur, VESTRAL serveur sera "
                   "ex\u00e9cut\u00e9 comme un service NT."))
        << p.Sortie();
    EXPECT_EQ(p.Sortie().find("\u00c3"), std::string::npos) << p.Sortie();
    EXPECT_EQ(p.Sortie().find("AUTREMOTDEPASSE"), std::string::npos);
    EXPECT_NE(LireFichier(svc / "RelaisZELT80Service.service").find("\"127.0.0.2\" \"49301\""), std::string::npos);
  }
  {
    // A real failure: the registration cannot be written.
    auto env = b.env;
    env["VESTRAL_SERVICE_DIR"] = (b.racine / "svc" / "RelaisZELT80Service.service" / "x").string();
    Processus p({VESTRAL_RELAIS_BIN, "-install", "127.0.0.1", "49300"}, env, b.racine / "i3.txt");
    EXPECT_EQ(p.Attendre(), 1) << p.Sortie();
    EXPECT_TRUE(
        p.Contient("Ex\u00e9cution comme un service NT impossible! Le syst\u00e8me d'exploitation que vous utilisez "
                   "ne permet pas la gestion des services NT."))
        << p.Sortie();
  }
  {
    Processus p({VESTRAL_RELAIS_BIN, "\\Uninstall"}, b.env, b.racine / "u1.txt");
    EXPECT_EQ(p.Attendre(), 0) << p.Sortie();
    EXPECT_TRUE(
        p.Contient("Modification r\u00e9ussie ! Au prochain d\u00e9marrage de l'ordinateur, VESTRAL serveur ne sera "
                   "plus ex\u00e9cut\u00e9 comme un service NT."))
        << p.Sortie();
  }
  EXPECT_FALSE(fs::exists(svc / "RelaisZELT80Service.service"));
  {
    Processus p({VESTRAL_RELAIS_BIN, "-uninstall"}, b.env, b.racine / "u2.txt");
    EXPECT_EQ(p.Attendre(), 1) << p.Sortie();
  }
}

TEST(RelaisBoutEnBout, DemarrageRelaisEtReprise) {
  Banc b;
  b.env["VESTRAL_INTERVALLE_JOURNAL_MS"] = "300";
  const uint16_t portRelais =
      b.PreparerRelais("NiveauSecurite:2;ParametreSecuriteClientServeurPrivilegiees:127.0.0.1:127.0.0.1:;;");
  // Below the ephemeral range: it is started again on the same port later, which
  // another test's outgoing connection could have taken meanwhile.
  auto principal = std::make_unique<ServeurPrincipal>(b, MotDePasseSpr, "principal1.txt", PortLibre());
  ASSERT_GT(principal->port, 0) << principal->p->Sortie();
  const auto entendu = DemarrerServeurEntendu(b);
  ASSERT_GT(entendu->port, 0) << entendu->p->Sortie();
  EXPECT_FALSE(PortEcoute(portRelais));
  Processus relais(ArgsRelais(principal->port), b.env, b.racine / "relais.txt.out");
  ASSERT_TRUE(Attendre([&] { return relais.Contient("Etat 11"); })) << relais.Sortie();
  const std::string sortie = relais.Sortie();
  std::size_t pos = 0;
  for (int e = 0; e <= 11; ++e) {
    pos = sortie.find("Etat " + std::to_string(e) + "\n", pos);
    ASSERT_NE(pos, std::string::npos) << "Etat " << e << "\n" << sortie;
  }
  EXPECT_TRUE(Attendre([&] { return PortEcoute(portRelais); }));
  EXPECT_EQ(sortie.find(MotDePasseSpr), std::string::npos);

  // Two clients relayed at once, each answered alone.
  {
    TClientTest a, c;
    ASSERT_TRUE(a.Connecter(portRelais, "DUP", "dupont", "secret1"));
    ASSERT_TRUE(c.Connecter(portRelais, "MAR", "martin", "secret2"));
    EXPECT_EQ(a.resultatLogin, LoginOk);
    EXPECT_EQ(c.resultatLogin, LoginOk);
    const std::pair<TClientTest*, const char*> paires[] = {{&a, "pour A"}, {&c, "pour C"}};
    for (const auto& [client, texte] : paires) {
      char tampon[64] = {};
      uint32_t taille = 0;
      EXPECT_EQ(client->RequeteAuServeur(TServeurTest::CodeEcho, 0, 6, texte, false, tampon, sizeof tampon, &taille),
                1);
      EXPECT_EQ(std::string(tampon, taille), texte);
    }
    // An order the main server pushes reaches each relayed client once.
    const std::string ordre = std::string("\x01\x05\x00\x00\x00\x00\x00\x00\x00", 9) + "image";
    EXPECT_EQ(a.RequeteAuServeur(TServeurTest::CodeOrdre, 0, static_cast<uint32_t>(ordre.size()), ordre.data(), false,
                                 nullptr, 0),
              1);
    ASSERT_TRUE(AttendreCondition([&] { return a.ordresRecus >= 1 && c.ordresRecus >= 1; }, 15000))
        << a.ordresRecus << " " << c.ordresRecus;
    AttendreCondition([] { return false; }, 300);
    EXPECT_EQ(a.ordresRecus, 1);
    EXPECT_EQ(c.ordresRecus, 1);
    EXPECT_EQ(std::string(a.dernierOrdre.begin(), a.dernierOrdre.end()), ordre);
    EXPECT_EQ(std::string(c.dernierOrdre.begin(), c.dernierOrdre.end()), ordre);
    // The main server cuts the relay: every relayed client is told, the relay comes back.
    c.RequeteAuServeur(TServeurTest::CodeDeconnecter, 0, 0, nullptr, false, nullptr, 0);
    EXPECT_TRUE(AttendreCondition([&] { return a.deconnexions > 0 && c.deconnexions > 0; }, 15000));
    EXPECT_EQ(a.derniereCause, MDA_ArretFonctionServeur);
    a.Desactiver(MDA_Aucun, 0, true);
    c.Desactiver(MDA_Aucun, 0, true);
  }
  auto nombreEtat11 = [&] {
    std::size_t n = 0;
    const std::string s = relais.Sortie();
    for (std::size_t p = 0; (p = s.find("Etat 11\n", p)) != std::string::npos; ++p) ++n;
    return n;
  };
  EXPECT_TRUE(Attendre([&] { return nombreEtat11() >= 2 && PortEcoute(portRelais); }, 30000)) << relais.Sortie();
  EXPECT_FALSE(entendu->p->Contient("CONNEXION")) << entendu->p->Sortie();
  // Cut by the main server itself, the relay stops its server half unasked, two users on or not.
  EXPECT_FALSE(relais.Contient("Voulez-vous vraiment")) << relais.Sortie();

  // The daily log: one head, one entry per tick.
  const auto journaux = b.racine / "data" / "journaux" / "connexions_relais";
  ASSERT_TRUE(Attendre([&] {
    if (!fs::exists(journaux) || fs::is_empty(journaux)) return false;
    const std::string j = LireFichier(fs::directory_iterator(journaux)->path());
    std::size_t n = 0;
    for (std::size_t p = 0; (p = j.find("<hr align", p)) != std::string::npos; ++p) ++n;
    return n >= 2;
  }));
  const std::string j = LireFichier(fs::directory_iterator(journaux)->path());
  EXPECT_EQ(j.find("<HTML>"), 0u);
  EXPECT_EQ(j.find("<HTML>", 1), std::string::npos);

  // The main server dies: the relay closes its port, retries, and serves again once it is back.
  const uint16_t portPrincipal = principal->port;
  principal.reset();
  EXPECT_TRUE(Attendre([&] { return !PortEcoute(portRelais); }));
  EXPECT_TRUE(Attendre([&] { return relais.Contient("nouvel essai"); }));
  principal = std::make_unique<ServeurPrincipal>(b, MotDePasseSpr, "principal2.txt", portPrincipal);
  ASSERT_EQ(principal->port, portPrincipal) << principal->p->Sortie();
  EXPECT_TRUE(Attendre([&] { return nombreEtat11() >= 3 && PortEcoute(portRelais); }, 70000)) << relais.Sortie();
  // Through every back-off the relay asked discovery and heard the other server, and never connected to it.
  EXPECT_FALSE(entendu->p->Contient("CONNEXION")) << entendu->p->Sortie();
  relais.Arreter();
  EXPECT_TRUE(fs::exists(b.racine / "data" / "Client.cfg"));
  EXPECT_EQ(LireFichier(b.racine / "data" / "relais.txt"),
            "NiveauSecurite:2;ParametreSecuriteClientServeurPrivilegiees:127.0.0.1:127.0.0.1:;;\r\n");
}

TEST(RelaisBoutEnBout, MotDePasseSprTropCourtNOuvrePasLePort) {
  Banc b;
  const uint16_t portRelais = b.PreparerRelais("NiveauSecurite:1;;");
  ServeurPrincipal principal(b, "COURT", "principal.txt");
  ASSERT_GT(principal.port, 0);
  Processus relais(ArgsRelais(principal.port, "COURT"), b.env, b.racine / "relais.out");
  ASSERT_TRUE(Attendre([&] { return relais.Contient("Etat 11"); })) << relais.Sortie();
  EXPECT_TRUE(Attendre([&] {
    return relais.Contient(
        "Le super-utilisateur (SPR) doit avoir un mot de passe d'au moins 8 caract\u00e8res pour mettre le "
        "relais en service.");
  })) << relais.Sortie();
  EXPECT_FALSE(relais.Contient("EcnPrincipalRelais"));
  EXPECT_FALSE(PortEcoute(portRelais));
}

TEST(RelaisBoutEnBout, MauvaisMotDePasseRepriseBornee) {
  Banc b;
  const uint16_t portRelais = b.PreparerRelais("NiveauSecurite:1;;");
  ServeurPrincipal principal(b, MotDePasseSpr, "principal.txt");
  ASSERT_GT(principal.port, 0);
  Processus relais(ArgsRelais(principal.port, "FAUX1234"), b.env, b.racine / "relais.out");
  ASSERT_TRUE(Attendre([&] { return relais.Contient("nouvel essai dans 2 s"); })) << relais.Sortie();
  EXPECT_FALSE(PortEcoute(portRelais));
  EXPECT_EQ(relais.Sortie().find("Etat 9"), std::string::npos);
  EXPECT_EQ(relais.Sortie().find("FAUX1234"), std::string::npos);
}

TEST(RelaisBoutEnBout, SecondeInstanceEtDossierReseau) {
  Banc b;
  b.PreparerRelais("NiveauSecurite:1;;");
  {
    auto env = b.env;
    env["VESTRAL_LECTEUR_RESEAU"] = "1";
    Processus p({VESTRAL_RELAIS_BIN, "127.0.0.1", "1", "00"}, env, b.racine / "reseau.txt");
    EXPECT_EQ(p.Attendre(), 0);
    EXPECT_FALSE(p.Contient("Etat 0"));
  }
  Processus premier(ArgsRelais(PortLibre()), b.env, b.racine / "p1.txt");
  ASSERT_TRUE(Attendre([&] { return premier.Contient("Etat 0"); })) << premier.Sortie();
  // A second relay on the same data folder stops with its reason, even with
  // a runtime folder of its own.
  Processus second({VESTRAL_RELAIS_BIN, "127.0.0.1", "1", "00"}, b.env, b.racine / "p2.txt");
  EXPECT_EQ(second.Attendre(), 1);
  EXPECT_FALSE(second.Contient("Etat 0"));
  EXPECT_TRUE(
      second.Contient("Un autre relais utilise d\xC3\xA9j\xC3\xA0 le dossier de donn\xC3\xA9"
                      "es"))
      << second.Sortie();
  fs::create_directories(b.racine / "run2");
  auto env2 = b.env;
  env2["VESTRAL_RUNTIME_DIR"] = env2["XDG_RUNTIME_DIR"] = (b.racine / "run2").string();
  Processus troisieme({VESTRAL_RELAIS_BIN, "127.0.0.1", "1", "00"}, env2, b.racine / "p3.txt");
  EXPECT_EQ(troisieme.Attendre(), 1);
  EXPECT_TRUE(troisieme.Contient("Un autre relais utilise")) << troisieme.Sortie();
  // Another data folder is another relay.
  fs::create_directories(b.racine / "data2");
  auto env3 = env2;
  env3["VESTRAL_DATA_DIR"] = (b.racine / "data2").string();
  Processus autre(ArgsRelais(PortLibre()), env3, b.racine / "p4.txt");
  EXPECT_TRUE(Attendre([&] { return autre.Contient("Etat 0"); })) << autre.Sortie();
}

// A data folder with no room left: the relay still logs in, opens its port and
// serves; each file it cannot write is said once; the daily log holds no torn
// entry once room is back. Needs a small tmpfs (root and a mount allowed).
TEST(RelaisBoutEnBout, DossierDeDonneesPlein) {
  Banc b;
  b.env["VESTRAL_INTERVALLE_JOURNAL_MS"] = "200";
  const uint16_t portRelais =
      b.PreparerRelais("NiveauSecurite:2;ParametreSecuriteClientServeurPrivilegiees:127.0.0.1:127.0.0.1:;;");
  const fs::path donnees = b.racine / "data";
  const fs::path plein = b.racine / "plein";
  fs::create_directories(plein);
  const std::string montage = "mount -t tmpfs -o size=64k tmpfs '" + plein.string() + "' 2>/dev/null";
  if (::geteuid() != 0 || std::system(montage.c_str()) != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here (needs root and mount)";
  struct Demontage {
    fs::path p;
    ~Demontage() { (void)!std::system(("umount -l '" + p.string() + "'").c_str()); }
  } demontage{plein};
  for (const char* f : {"Relais.cfg", "relais.txt"}) fs::copy_file(donnees / f, plein / f);
  b.env["VESTRAL_DATA_DIR"] = plein.string();
  // Fill what is left.
  {
    std::ofstream f(plein / "remplissage", std::ios::binary);
    std::string bloc(4096, 'x');
    for (int i = 0; i < 64 && f; ++i) f.write(bloc.data(), bloc.size());
  }
  auto principal = std::make_unique<ServeurPrincipal>(b, MotDePasseSpr, "principal.txt");
  ASSERT_GT(principal->port, 0);
  Processus relais(ArgsRelais(principal->port), b.env, b.racine / "relais.out");
  ASSERT_TRUE(Attendre([&] { return relais.Contient("Relais actif"); })) << relais.Sortie();
  TClientTest a;
  ASSERT_TRUE(a.Connecter(portRelais, "DUP", "dupont", "secret1"));
  EXPECT_EQ(a.resultatLogin, LoginOk);
  // A few log ticks fail: said once per file.
  AttendreCondition([] { return false; }, 1000);
  const std::string sortie = relais.Sortie();
  const std::string message =
      "n'a pas pu \xC3\xAAtre \xC3\xA9"
      "crit";
  EXPECT_NE(sortie.find(message), std::string::npos) << sortie;
  const std::size_t journal = sortie.find(".log n'a pas pu");
  ASSERT_NE(journal, std::string::npos) << sortie;
  EXPECT_EQ(sortie.find(".log n'a pas pu", journal + 1), std::string::npos) << sortie;
  // Room again: the next entries are whole, the file holds only whole entries.
  fs::remove(plein / "remplissage");
  AttendreCondition([] { return false; }, 1000);
  a.Desactiver(MDA_Aucun, 0, true);
  relais.Arreter();
  fs::path fichier;
  for (auto& e : fs::recursive_directory_iterator(plein))
    if (e.path().extension() == ".log") fichier = e.path();
  ASSERT_FALSE(fichier.empty());
  const std::string texte = LireFichier(fichier);
  EXPECT_EQ(texte.rfind("<HTML>", 0), 0u);
  EXPECT_EQ(texte.substr(texte.size() - 2), "\r\n");
  // Every entry is its six lines, the last being the end of the table.
  std::size_t entrees = 0, fins = 0;
  for (std::size_t p = texte.find("<br><hr"); p != std::string::npos; p = texte.find("<br><hr", p + 1)) ++entrees;
  for (std::size_t p = texte.find("</td></tr></table>\r\n"); p != std::string::npos;
       p = texte.find("</td></tr></table>\r\n", p + 1))
    ++fins;
  EXPECT_GT(entrees, 0u);
  EXPECT_EQ(entrees, fins);
  EXPECT_EQ((fs::status(fichier).permissions() & fs::perms::others_all), fs::perms::none);
}

// A "Relais.cfg" 4 bytes short is kept aside and logged; the design ports apply.
TEST(RelaisBoutEnBout, RelaisCfgEndommageMisDeCote) {
  Banc b;
  b.PreparerRelais("NiveauSecurite:1;;");
  const fs::path cfg = b.racine / "data" / "Relais.cfg";
  std::string octets = LireFichier(cfg);
  octets.resize(octets.size() - 4);
  std::ofstream(cfg, std::ios::binary | std::ios::trunc) << octets;
  Processus relais(ArgsRelais(PortLibre()), b.env, b.racine / "relais.out");
  ASSERT_TRUE(Attendre([&] { return relais.Contient("Etat 1"); })) << relais.Sortie();
  EXPECT_TRUE(relais.Contient("Relais.cfg est endommag")) << relais.Sortie();
  EXPECT_EQ(LireFichier(b.racine / "data" / "Relais.cfg.corrompu"), octets);
  EXPECT_FALSE(fs::exists(cfg));
  // Files with client addresses are not readable by others; the data folder the relay makes is 0750.
  EXPECT_EQ((fs::status(b.racine / "data" / "relais.txt").permissions() & fs::perms::others_all), fs::perms::none);
}

namespace RelaisBoutEnBout_detail {
// A bare TCP connection from aSource: true when the relay keeps it open (no
// close within a short wait), false when it is cut at once.
bool ConnexionGardee(const char* aSource, uint16_t aPort) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in src{};
  src.sin_family = AF_INET;
  ::inet_pton(AF_INET, aSource, &src.sin_addr);
  ::bind(s, reinterpret_cast<sockaddr*>(&src), sizeof src);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(aPort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool gardee = false;
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    timeval tv{0, 400000};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char c[512];
    ssize_t n;
    for (int i = 0; i < 50 && (n = ::recv(s, c, sizeof c, 0)) > 0; ++i) {
    }
    gardee = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  ::close(s);
  return gardee;
}
}  // namespace RelaisBoutEnBout_detail

TEST(RelaisBoutEnBout, ListeNoireDuNiveauEtCredential) {
  Banc b;
  const uint16_t portRelais =
      b.PreparerRelais("NiveauSecurite:4;ParametreSecuriteClientServeurPrivilegiees:127.0.0.3:127.0.0.3:;;");
  ServeurPrincipal principal(b, MotDePasseSpr, "principal.txt");
  ASSERT_GT(principal.port, 0);
  // The password comes from the service's credential file.
  fs::create_directories(b.racine / "cred");
  std::ofstream(b.racine / "cred" / "motdepasse") << CoderMotDePasseService(MotDePasseSpr) << "\n";
  auto env = b.env;
  env["CREDENTIALS_DIRECTORY"] = (b.racine / "cred").string();
  Processus relais({VESTRAL_RELAIS_BIN, "127.0.0.1", std::to_string(principal.port)}, env, b.racine / "relais.out");
  ASSERT_TRUE(Attendre([&] { return PortEcoute(portRelais); })) << relais.Sortie();
  // Level 4: 50 points a bare connection, black-listed at 300.
  int gardees = 0;
  for (int i = 0; i < 12 && ConnexionGardee("127.0.0.2", portRelais); ++i) ++gardees;
  EXPECT_GE(gardees, 5);
  EXPECT_LE(gardees, 7);
  EXPECT_FALSE(ConnexionGardee("127.0.0.2", portRelais));
  // Never a privileged address.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(ConnexionGardee("127.0.0.3", portRelais)) << i;
}

// Only a main server of the same major.minor.release is served; another one is
// dropped with the version cause and the start-up begins again.
TEST(RelaisBoutEnBout, VersionDuServeurPrincipal) {
  struct Cas {
    const char* version;
    bool acceptee;
  };
  for (const Cas& cas : {Cas{"8.0.2.0", false}, Cas{"8.0.0.9", false}, Cas{"8.0.1.9", true}}) {
    SCOPED_TRACE(cas.version);
    Banc b;
    const uint16_t portRelais = b.PreparerRelais("NiveauSecurite:1;;");
    ServeurPrincipal principal(b, MotDePasseSpr, "principal.txt", 0, {"--version", cas.version});
    ASSERT_GT(principal.port, 0) << principal.p->Sortie();
    Processus relais(ArgsRelais(principal.port), b.env, b.racine / "relais.out");
    if (cas.acceptee) {
      ASSERT_TRUE(Attendre([&] { return relais.Contient("Etat 11\n"); })) << relais.Sortie();
      EXPECT_TRUE(Attendre([&] { return PortEcoute(portRelais); }));
      EXPECT_FALSE(relais.Contient("Vous devez installer la version"));
      continue;
    }
    const std::string v(cas.version);
    const std::string message = "Vous devez installer la version " + v.substr(0, v.rfind('.'));
    // Refused, then back to state 0 for a later try: twice, so the cycle is seen.
    ASSERT_TRUE(Attendre([&] {
      const std::string s = relais.Sortie();
      const auto premier = s.find(message);
      return premier != std::string::npos && s.find(message, premier + 1) != std::string::npos;
    })) << relais.Sortie();
    const std::string sortie = relais.Sortie();
    const auto refus = sortie.find(message);
    EXPECT_NE(sortie.find("Etat 0\n", refus), std::string::npos) << sortie;
    EXPECT_EQ(sortie.find("Etat 9\n"), std::string::npos) << sortie;
    EXPECT_EQ(sortie.find("Etat 11\n"), std::string::npos) << sortie;
    EXPECT_FALSE(PortEcoute(portRelais));
    EXPECT_TRUE(Attendre([&] {
      return principal.p->Contient("cause " + std::to_string(static_cast<int>(MDA_VersionsIncompatibles)) + "\n");
    })) << principal.p->Sortie();
  }
}

// Without its resource module the relay refuses to start (5040) and touches
// nothing in its data folder.
TEST(RelaisBoutEnBout, SansModuleDeRessources) {
  Banc b;
  Processus p({VESTRAL_RELAIS_SANS_RESSOURCES_BIN, "127.0.0.1", std::to_string(PortLibre()), "00"}, b.env,
              b.racine / "sortie.txt", std::string(), b.racine / "erreurs.txt");
  EXPECT_EQ(p.Attendre(), 5040 % 256);
  EXPECT_NE(LireFichier(b.racine / "erreurs.txt")
                .find("Installation incorrecte : impossible de charger le module de ressources."),
            std::string::npos)
      << LireFichier(b.racine / "erreurs.txt");
  EXPECT_TRUE(fs::is_empty(b.racine / "data"));
}

// The relay logs in only once the main server has described itself: its
// clients then see the main server's base name (cut to 50 characters), even
// when the description comes late.
TEST(RelaisBoutEnBout, DescriptionDuServeurPrincipalAttendue) {
  Banc b;
  const uint16_t portRelais = b.PreparerRelais("NiveauSecurite:1;;");
  const std::string base = "Lycee des Tilleuls - base de l'annee 2026-2027 et des suivantes";
  ServeurPrincipal principal(b, MotDePasseSpr, "principal.txt", 0,
                             {"--base", base, "--retard-host", "4000", "--user", "ABC:abc:secret3"});
  ASSERT_GT(principal.port, 0) << principal.p->Sortie();
  Processus relais(ArgsRelais(principal.port), b.env, b.racine / "relais.out");
  ASSERT_TRUE(Attendre([&] { return relais.Contient("Etat 4\n"); })) << relais.Sortie();
  ASSERT_TRUE(Attendre([&] { return PortEcoute(portRelais); })) << relais.Sortie();
  std::string nomVu = "?";
  TClientTest a;
  a.SurReceptionHostServeur = [&](TKoClientServeur*, int32_t, const TypeEnvoiHostServeur& h) {
    nomVu = h.nomServeur.Texte();
    return true;
  };
  ASSERT_TRUE(a.Connecter(portRelais, "DUP", "dupont", "secret1"));
  EXPECT_EQ(nomVu, base.substr(0, 50));
  // Asked again by the main server, a relayed client is described as a client, not as the relay.
  EXPECT_EQ(a.RequeteAuServeur(TServeurTest::CodeHostClient, 0, 0, nullptr, false, nullptr, 0), 1);
  AttendreCondition([] { return false; }, 500);
  uint8_t tampon[64] = {};
  uint32_t taille = 0;
  EXPECT_EQ(a.RequeteAuServeur(TServeurTest::CodeHostClient, 1, 0, nullptr, false, tampon, sizeof tampon, &taille), 1);
  ASSERT_GE(taille, 1u);
  EXPECT_EQ(tampon[0], GP_Client) << int(tampon[0]);
  a.Desactiver(MDA_Aucun, 0, true);
}

// Port of the relay taken: the link says why, the relay says it cannot serve
// (in French), and it opens the port once it is free again.
TEST(RelaisBoutEnBout, PortOccupeMessageEtNouvelEssai) {
  Banc b;
  const uint16_t portRelais = b.PreparerRelais("NiveauSecurite:1;;");
  int occupant = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(portRelais);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::bind(occupant, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(occupant, 4), 0);
  ServeurPrincipal principal(b, MotDePasseSpr, "principal.txt");
  ASSERT_GT(principal.port, 0);
  Processus relais(ArgsRelais(principal.port), b.env, b.racine / "relais.out");
  ASSERT_TRUE(Attendre([&] { return relais.Contient("nouvel essai dans 2 s"); })) << relais.Sortie();
  EXPECT_TRUE(relais.Contient("Impossible d'activer le serveur sur le port " + std::to_string(portRelais) +
                              ". V\u00e9rifier qu'il n'est pas d\u00e9j\u00e0 utilis\u00e9 par une autre application."))
      << relais.Sortie();
  EXPECT_TRUE(relais.Contient("Impossible de mettre le relais en service. ; nouvel essai dans 1 s")) << relais.Sortie();
  EXPECT_FALSE(relais.Contient("EcnPrincipalRelais"));
  ::close(occupant);
  EXPECT_TRUE(Attendre([&] { return relais.Contient("Relais actif sur le port TCP"); }, 30000)) << relais.Sortie();
  EXPECT_TRUE(PortEcoute(portRelais));
}

// Started by hand under the registered account, the relay finds the password
// registration stored; without one it says so and stops.
TEST(RelaisBoutEnBout, DemarrageALaMainSousLeCompteEnregistre) {
  Banc b;
  const uint16_t portRelais = b.PreparerRelais("NiveauSecurite:1;;");
  ServeurPrincipal principal(b, MotDePasseSpr, "principal.txt");
  ASSERT_GT(principal.port, 0);
  {
    // Unregistered: register or use a display.
    Processus p({VESTRAL_RELAIS_BIN, "-uninstall"}, b.env, b.racine / "u.txt");
    ASSERT_EQ(p.Attendre(), 0) << p.Sortie();
    Processus r({VESTRAL_RELAIS_BIN, "127.0.0.1", std::to_string(principal.port)}, b.env,
                b.racine / "nonenregistre.out");
    EXPECT_EQ(r.Attendre(), 1) << r.Sortie();
    EXPECT_TRUE(r.Contient("n'est pas enregistr\u00e9 comme service")) << r.Sortie();
    EXPECT_TRUE(r.Contient("affichage graphique")) << r.Sortie();
  }
  {
    auto env = b.env;
    env["VESTRAL_MOT_DE_PASSE_SPR"] = MotDePasseSpr;
    Processus p({VESTRAL_RELAIS_BIN, "-install", "127.0.0.1", std::to_string(principal.port)}, env, b.racine / "i.txt");
    ASSERT_EQ(p.Attendre(), 0) << p.Sortie();
  }
  {
    Processus r({VESTRAL_RELAIS_BIN, "127.0.0.1", std::to_string(principal.port)}, b.env, b.racine / "main.out");
    EXPECT_TRUE(Attendre([&] { return PortEcoute(portRelais); })) << r.Sortie();
    EXPECT_FALSE(r.Contient("illisible")) << r.Sortie();
  }
  // No password where registration put it: said once, stopped, never logged in.
  for (const auto& e : fs::directory_iterator(b.racine / "svc"))
    if (e.path().extension() == ".motdepasse") fs::remove(e.path());
  Processus r({VESTRAL_RELAIS_BIN, "127.0.0.1", std::to_string(principal.port)}, b.env, b.racine / "sans.out");
  EXPECT_EQ(r.Attendre(), 1) << r.Sortie();
  EXPECT_TRUE(r.Contient("mot de passe du service introuvable")) << r.Sortie();
  EXPECT_FALSE(r.Contient("Etat 0")) << r.Sortie();
}

// "-install" refuses an empty password, warns under 8 characters, and does
// not echo a password typed on a terminal.
TEST(RelaisBoutEnBout, InstallationMotDePasse) {
  Banc b;
  {
    Processus p({VESTRAL_RELAIS_BIN, "-install", "127.0.0.1", "49300"}, b.env, b.racine / "vide.txt", "\n");
    EXPECT_EQ(p.Attendre(), 2) << p.Sortie();
    EXPECT_TRUE(p.Contient("est vide")) << p.Sortie();
    EXPECT_FALSE(fs::exists(b.racine / "svc" / "RelaisZELT80Service.service"));
  }
  {
    Processus p({VESTRAL_RELAIS_BIN, "-install", "127.0.0.1", "49300"}, b.env, b.racine / "court.txt", "COURT\n");
    EXPECT_EQ(p.Attendre(), 0) << p.Sortie();
    EXPECT_TRUE(p.Contient("doit avoir un mot de passe d'au moins 8 caract\u00e8res")) << p.Sortie();
  }
  int maitre = -1;
  const pid_t pid = ::forkpty(&maitre, nullptr, nullptr, nullptr);
  // A container or chroot without /dev/pts has no terminal to offer: the echo check needs one.
  if (pid < 0) GTEST_SKIP() << "no pseudo-terminal here (forkpty: " << std::strerror(errno) << ")";
  if (pid == 0) {
    for (const auto& [k, v] : b.env) ::setenv(k.c_str(), v.c_str(), 1);
    ::execl(VESTRAL_RELAIS_BIN, VESTRAL_RELAIS_BIN, "-install", "127.0.0.1", "49300", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string vu;
  auto lire = [&](int aMs, bool aJusquALaFin = false) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(aMs);
    while (std::chrono::steady_clock::now() < fin) {
      pollfd pf{maitre, POLLIN, 0};
      if (::poll(&pf, 1, 100) <= 0) continue;
      char c[256];
      const ssize_t n = ::read(maitre, c, sizeof c);
      if (n <= 0) return false;
      vu.append(c, static_cast<std::size_t>(n));
      if (!aJusquALaFin && vu.find("Mot de passe SPR : ") != std::string::npos) return true;
    }
    return false;
  };
  // Generous bounds: an ASan build on a loaded machine starts slowly.
  ASSERT_TRUE(lire(60000)) << vu;
  ASSERT_EQ(::write(maitre, "MOTDEPASSE8\n", 12), 12);
  lire(30000, true);
  int status = 0;
  ASSERT_TRUE(Attendre([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 60000));
  ::close(maitre);
  EXPECT_EQ(WEXITSTATUS(status), 0) << vu;
  EXPECT_EQ(vu.find("MOTDEPASSE8"), std::string::npos) << vu;
}

// A main server given by a port that is no port, or an address that is none, is refused
// with exit code 2 before anything is registered or any connection is tried.
TEST(RelaisBoutEnBout, ServeurPrincipalInvalideRefuse) {
  Banc b;
  auto e = b.env;
  e["VESTRAL_MOT_DE_PASSE_SPR"] = "MOTDEPASSE8";
  const struct {
    const char* adresse;
    const char* port;
    const char* dit;
  } cas[] = {{"127.0.0.1", "99999", "port du serveur principal invalide : \"99999\""},
             {"127.0.0.1", "notaport", "port du serveur principal invalide : \"notaport\""},
             {"127.0.0.1", "0", "port du serveur principal invalide"},
             {"300.0.0.1", "49300", "adresse du serveur principal invalide : \"300.0.0.1\""}};
  for (const auto& k : cas) {
    Processus p({VESTRAL_RELAIS_BIN, "-install", k.adresse, k.port}, e, b.racine / "install.txt");
    EXPECT_EQ(p.Attendre(), 2) << p.Sortie();
    EXPECT_TRUE(p.Contient(k.dit)) << p.Sortie();
    EXPECT_FALSE(p.Contient("Modification r")) << p.Sortie();
    EXPECT_TRUE(fs::is_empty(b.racine / "svc")) << k.port;
  }
  // Registered, then started by hand with a bad port: refused the same way, no retries.
  b.Enregistrer();
  Processus p({VESTRAL_RELAIS_BIN, "127.0.0.1", "notaport"}, b.env, b.racine / "service.txt");
  EXPECT_EQ(p.Attendre(), 2) << p.Sortie();
  EXPECT_TRUE(p.Contient("port du serveur principal invalide : \"notaport\"")) << p.Sortie();
  EXPECT_FALSE(p.Contient("nouvel essai")) << p.Sortie();
}

namespace RelaisBoutEnBout_detail {
// A listening socket on loopback that children do not inherit.
struct Ecouteur {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  uint16_t port = 0;
  Ecouteur() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(s, 4);
    socklen_t l = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
    port = ntohs(a.sin_port);
  }
  ~Ecouteur() { ::close(s); }
  bool Appele(int aMs) {
    pollfd pf{s, POLLIN, 0};
    return ::poll(&pf, 1, aMs) == 1;
  }
};
}  // namespace RelaisBoutEnBout_detail

// "Relais.cfg"'s clients to contact are called once the relay serves.
TEST(RelaisBoutEnBout, ClientsAContacterDeRelaisCfg) {
  Banc b;
  Ecouteur poste;
  const uint16_t portRelais =
      b.PreparerRelais("NiveauSecurite:1;;", {{"127.0.0.1", std::to_string(poste.port), "poste"}});
  ServeurPrincipal principal(b, MotDePasseSpr, "principal.txt");
  ASSERT_GT(principal.port, 0);
  Processus relais(ArgsRelais(principal.port), b.env, b.racine / "relais.out");
  ASSERT_TRUE(Attendre([&] { return PortEcoute(portRelais); })) << relais.Sortie();
  EXPECT_TRUE(poste.Appele(25000)) << relais.Sortie();
}

// "Client.cfg" in mode 1: the relay waits for its main server on the local TCP port.
TEST(RelaisBoutEnBout, ClientCfgModeAttenteDuServeur) {
  Banc b;
  b.PreparerRelais("NiveauSecurite:1;;");
  const uint16_t portLocal = PortLibre();
  {
    TFichierClientCfg f;
    f.Dossier = (b.racine / "data").string();
    f.LireValeur = [](const std::string&) { return std::string(); };
    f.ChargerClientCfg();
    f.Parametres.ModeConnexionTcp = 1;
    f.Parametres.PortTcpLocal = std::to_string(portLocal);
    ASSERT_TRUE(f.SauverClientCfg());
  }
  Processus relais(ArgsRelais(PortLibre()), b.env, b.racine / "relais.out");
  EXPECT_TRUE(Attendre([&] { return PortEcoute(portLocal); })) << relais.Sortie();
}

// Bare connections from aSource to aPort, each reset (RST) as soon as it is made: the relay finds
// most of them gone before it reads them, some before it takes them.
void ConnexionsRemises(const char* aSource, uint16_t aPort, int aNombre) {
  for (int i = 0; i < aNombre; ++i) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in src{};
    src.sin_family = AF_INET;
    ::inet_pton(AF_INET, aSource, &src.sin_addr);
    ::bind(s, reinterpret_cast<sockaddr*>(&src), sizeof src);
    sockaddr_in dst{};
    dst.sin_family = AF_INET;
    dst.sin_port = htons(aPort);
    dst.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&dst), sizeof dst) == 0) {
      const linger l{1, 0};
      ::setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    ::close(s);
  }
}

// The relay's log lines from aDepuis on (its own, not the runtime's).
std::vector<std::string> LignesRelais(const std::string& aSortie, size_t aDepuis = 0) {
  std::vector<std::string> lignes;
  std::istringstream s(aSortie.substr(std::min(aDepuis, aSortie.size())));
  for (std::string l; std::getline(s, l);)
    if (l.rfind("VESTRAL relais: ", 0) == 0) lignes.push_back(l.substr(16));
  return lignes;
}

// Headless, a lost main server is one line with its cause, each time; the start-up states and the
// attempts until the relay serves again are detail, left out unless asked; nobody is asked whether
// the server half may stop, users on or not (the main server's profile 7 counts them). Connections
// reset before the relay read them score nothing under an address it never learnt.
TEST(RelaisBoutEnBout, LiaisonPerdueUneLigneParPerte) {
  Banc b;
  b.env.erase("VESTRAL_JOURNAL_DEBUG");
  const uint16_t portRelais = b.PreparerRelais("NiveauSecurite:3;;");
  const uint16_t portPrincipal = PortLibre();
  const std::vector<std::string> profil{"--profil", "7"};
  auto principal = std::make_unique<ServeurPrincipal>(b, MotDePasseSpr, "principal.txt", portPrincipal, profil);
  ASSERT_EQ(principal->port, portPrincipal) << principal->p->Sortie();
  Processus relais(ArgsRelais(portPrincipal), b.env, b.racine / "relais.out");
  const std::string actif = "Relais actif sur le port TCP " + std::to_string(portRelais);
  ASSERT_TRUE(Attendre([&] { return relais.Contient(actif); })) << relais.Sortie();
  EXPECT_EQ(LignesRelais(relais.Sortie()), std::vector<std::string>{actif});
  ConnexionsRemises("127.0.0.5", portRelais, 400);
  TClientTest poste;
  ASSERT_TRUE(poste.Connecter(portRelais, "DUP", "dupont", "secret1"));
  AttendreCondition([] { return false; }, 1500);
  EXPECT_FALSE(relais.Contient("0.0.0.0")) << relais.Sortie();

  const size_t avant = relais.Sortie().size();
  for (int signal : {SIGKILL, SIGTERM}) {
    ::kill(principal->p->pid, signal);
    principal->p->Attendre();
    // The relay tries again meanwhile (the port is closed), then logs in once the main server is back.
    AttendreCondition([] { return false; }, 2500);
    principal = std::make_unique<ServeurPrincipal>(b, MotDePasseSpr, "principal" + std::to_string(signal) + ".txt",
                                                   portPrincipal, profil);
    ASSERT_EQ(principal->port, portPrincipal) << principal->p->Sortie();
    ASSERT_TRUE(AttendreCondition([&] { return poste.Connecter(portRelais, "DUP", "dupont", "secret1"); }, 30000))
        << relais.Sortie();
  }
  const std::vector<std::string> lignes = LignesRelais(relais.Sortie(), avant);
  std::string tout;
  for (const auto& l : lignes) tout += l + "\n";
  ASSERT_EQ(lignes.size(), 2u) << tout;
  // Each with its cause (the main server's end of the link).
  const std::string perte = "liaison avec le serveur principal perdue : ";
  for (const std::string& l : lignes) {
    EXPECT_EQ(l.rfind(perte, 0), 0u) << l;
    EXPECT_GT(l.find(" ; nouvel essai dans "), perte.size()) << l;
  }
  EXPECT_FALSE(relais.Contient("Voulez-vous vraiment")) << relais.Sortie();
  EXPECT_FALSE(relais.Contient("0.0.0.0")) << relais.Sortie();
  poste.Desactiver(MDA_Aucun, 0, true);
}

// The main server asks the relay for its user information (kind 1) and, in
// exclusive mode, for its base (kind 0); the streams come back whole.
TEST(RelaisBoutEnBout, FluxDemandesParLeServeurPrincipal) {
  Banc b;
  const uint16_t portRelais = b.PreparerRelais("NiveauSecurite:1;");
  ServeurPrincipal principal(b, MotDePasseSpr, "principal.txt");
  ASSERT_GT(principal.port, 0) << principal.p->Sortie();
  Processus relais(ArgsRelais(principal.port), b.env, b.racine / "relais.out");
  ASSERT_TRUE(Attendre([&] { return relais.Contient("Etat 11"); })) << relais.Sortie();
  TClientTest a, c;
  ASSERT_TRUE(a.Connecter(portRelais, "DUP", "dupont", "secret1"));
  // Read straight from the main server (the relayed client is held by the exclusive mode later).
  ASSERT_TRUE(c.Connecter(principal.port, "MAR", "martin", "secret2"));
  // The last stream the main server received: its size and first bytes.
  auto lStreamRecu = [&](std::string& aDebut) -> uint32_t {
    uint8_t r[4200] = {};
    uint32_t n = 0;
    // The answer: int32 size, uint32 sum, then the first bytes.
    if (c.RequeteAuServeur(TServeurTest::CodeStreamRecu, 4000, 0, nullptr, false, r, sizeof r, &n) != 1 || n < 8)
      return 0;
    aDebut.assign(reinterpret_cast<char*>(r) + 8, n - 8);
    return LireUInt32LE(r);
  };
  std::string lDebut;
  ASSERT_EQ(a.RequeteAuServeur(TServeurTest::CodeDemanderStream, 1, 0, nullptr, false, nullptr, 0), 1);
  ASSERT_TRUE(AttendreCondition([&] { return lStreamRecu(lDebut) > 128; }, 15000));
  ASSERT_GE(lDebut.size(), 128u);
  const uint32_t lVersion[] = {8, 0, 1, 4};
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(LireUInt32LE(reinterpret_cast<const uint8_t*>(lDebut.data()) + 4 * k), lVersion[k]);

  // Kind 0 in exclusive mode: the header block (its version words), then 139 table blocks.
  ASSERT_EQ(a.RequeteAuServeur(TServeurTest::CodeDemanderStream, 2, 0, nullptr, false, nullptr, 0), 1);
  uint32_t lTaille = 0;
  ASSERT_TRUE(AttendreCondition([&] { return (lTaille = lStreamRecu(lDebut)) > 4000; }, 15000)) << relais.Sortie();
  const auto* d = reinterpret_cast<const uint8_t*>(lDebut.data());
  const uint32_t lEntete = LireUInt32LE(d);
  EXPECT_GT(lEntete, 4057u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(d[4 + 2 * k], lVersion[k]);
  EXPECT_EQ(d[4 + 62], 1);  // word 31
  // The first table block follows the header: its sentinel is all 0xFF.
  if (lDebut.size() >= 4 + lEntete + 8) {
    const uint32_t lPremier = LireUInt32LE(d + 4 + lEntete);
    ASSERT_GT(lPremier, 0u);
    EXPECT_EQ(lDebut.substr(8 + lEntete, std::min<size_t>(lPremier, lDebut.size() - 8 - lEntete)),
              std::string(std::min<size_t>(lPremier, lDebut.size() - 8 - lEntete), '\xFF'));
  }
  a.Desactiver(MDA_Aucun, 0, true);
  c.Desactiver(MDA_Aucun, 0, true);
  relais.Arreter();
}

namespace RelaisBoutEnBout_detail {
std::size_t Occurrences(const std::string& aTexte, const std::string& aMotif) {
  std::size_t n = 0;
  for (std::size_t p = 0; (p = aTexte.find(aMotif, p)) != std::string::npos; p += aMotif.size()) ++n;
  return n;
}

// Idents of the connections the stand-in accepted ("CONNEXION n"), in order.
std::vector<int> ConnexionsAcceptees(const std::string& aSortie) {
  std::vector<int> idents;
  std::istringstream s(aSortie);
  for (std::string ligne; std::getline(s, ligne);)
    if (ligne.rfind("CONNEXION ", 0) == 0) idents.push_back(std::atoi(ligne.c_str() + 10));
  return idents;
}

// A stopped process is always let go, whatever the test does meanwhile.
struct Pause {
  pid_t pid;
  explicit Pause(pid_t aPid) : pid(aPid) { ::kill(pid, SIGSTOP); }
  ~Pause() { ::kill(pid, SIGCONT); }
};
}  // namespace RelaisBoutEnBout_detail

// The main server stopped while a relayed request waits on it: the relay keeps its link.
// Then told by the main server that its link ends, the relay gives it up: the socket is
// closed (the main server sees it end), and the next attempt logs in again, though the
// main server is stopped again while the relay connects.
TEST(RelaisBoutEnBout, LiaisonAbandonneeFermeeEtReprise) {
  Banc b;
  const uint16_t portRelais = b.PreparerRelais("NiveauSecurite:1;;");
  ServeurPrincipal principal(b, MotDePasseSpr, "principal.txt");
  ASSERT_GT(principal.port, 0) << principal.p->Sortie();
  Processus relais(ArgsRelais(principal.port), b.env, b.racine / "relais.out");
  ASSERT_TRUE(Attendre([&] { return relais.Contient("Etat 11\n") && PortEcoute(portRelais); })) << relais.Sortie();
  const std::vector<int> premieres = ConnexionsAcceptees(principal.p->Sortie());
  ASSERT_EQ(premieres.size(), 1u) << principal.p->Sortie();
  const int lienRelais = premieres[0];

  TClientTest a;
  ASSERT_TRUE(a.Connecter(portRelais, "DUP", "dupont", "secret1"));
  {
    // The answer comes once the main server runs again.
    Pause pause(principal.p->pid);
    std::thread reprise([pid = principal.p->pid] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      ::kill(pid, SIGCONT);
    });
    char tampon[16] = {};
    uint32_t taille = 0;
    EXPECT_EQ(a.RequeteAuServeur(TServeurTest::CodeEcho, 0, 5, "pause", false, tampon, sizeof tampon, &taille), 1);
    EXPECT_EQ(std::string(tampon, taille), "pause");
    reprise.join();
  }
  AttendreCondition([] { return false; }, 500);
  EXPECT_FALSE(relais.Contient("perdue")) << relais.Sortie();
  EXPECT_FALSE(principal.p->Contient("FIN ")) << principal.p->Sortie();

  // The main server tells the relay's own connection that it ends, and leaves the closing to it.
  std::vector<uint8_t> ordre(9 + 16, 0);
  EcrireUInt32LE(ordre.data(), CM_DECONNEXION);
  EcrireUInt32LE(ordre.data() + 4, static_cast<uint32_t>(lienRelais));
  ordre[8] = 2;
  ordre[9] = MDA_Aucun;
  a.RequeteAuServeur(TServeurTest::CodeMessage, 0, static_cast<uint32_t>(ordre.size()), ordre.data(), false, nullptr,
                     0);
  // Said with its cause.
  ASSERT_TRUE(Attendre([&] {
    return relais.Contient(
        "liaison avec le serveur principal perdue : d\xC3\xA9"
        "connexion demand\xC3\xA9"
        "e par le serveur principal (cause 0)");
  })) << relais.Sortie();
  EXPECT_TRUE(Attendre([&] { return principal.p->Contient("FIN " + std::to_string(lienRelais) + "\n"); }, 10000))
      << principal.p->Sortie();
  // Told by the main server, the relay stops its server half without asking whether to.
  EXPECT_FALSE(relais.Contient("Un utilisateur est connect\u00e9.")) << relais.Sortie();
  a.Desactiver(MDA_Aucun, 0, true);
  {
    // The next attempt meets a stopped main server: it connects, waits, and logs in once it runs.
    Pause pause(principal.p->pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  }
  ASSERT_TRUE(Attendre([&] { return Occurrences(relais.Sortie(), "Etat 11\n") >= 2 && PortEcoute(portRelais); }, 40000))
      << relais.Sortie() << principal.p->Sortie();
  // Every link given up has ended on the main server's side: only the last one is open.
  const std::string sortie = principal.p->Sortie();
  const std::vector<int> acceptees = ConnexionsAcceptees(sortie);
  ASSERT_GE(acceptees.size(), 2u) << sortie;
  for (std::size_t i = 0; i + 1 < acceptees.size(); ++i)
    EXPECT_NE(sortie.find("FIN " + std::to_string(acceptees[i]) + "\n"), std::string::npos) << sortie;
  EXPECT_EQ(sortie.find("FIN " + std::to_string(acceptees.back()) + "\n"), std::string::npos) << sortie;
  TClientTest c;
  ASSERT_TRUE(c.Connecter(portRelais, "MAR", "martin", "secret2"));
  char tampon[16] = {};
  uint32_t taille = 0;
  EXPECT_EQ(c.RequeteAuServeur(TServeurTest::CodeEcho, 0, 6, "repris", false, tampon, sizeof tampon, &taille), 1);
  EXPECT_EQ(std::string(tampon, taille), "repris");
  c.Desactiver(MDA_Aucun, 0, true);
  relais.Arreter();
}

// Two relays in a chain: A on the main server, B on A. A post behind both logs in (A answers B's
// ident request once the main server gave the sub-connection), is served both ways, hears the main
// server's orders, is cut with A's upstream link and logs in again once both are back.
TEST(RelaisBoutEnBout, PosteDerriereDeuxRelais) {
  Banc bA("_amont"), bB("_aval");
  const uint16_t portA = bA.PreparerRelais("NiveauSecurite:1;;");
  const uint16_t portB = bB.PreparerRelais("NiveauSecurite:1;;");
  ServeurPrincipal principal(bA, MotDePasseSpr, "principal.txt");
  ASSERT_GT(principal.port, 0) << principal.p->Sortie();
  Processus relaisA(ArgsRelais(principal.port), bA.env, bA.racine / "relais.out");
  ASSERT_TRUE(Attendre([&] { return relaisA.Contient("Etat 11\n") && PortEcoute(portA); })) << relaisA.Sortie();
  Processus relaisB(ArgsRelais(portA), bB.env, bB.racine / "relais.out");
  ASSERT_TRUE(Attendre([&] { return relaisB.Contient("Etat 11\n") && PortEcoute(portB); })) << relaisB.Sortie();

  {
    TClientTest poste;
    ASSERT_TRUE(poste.Connecter(portB, "DUP", "dupont", "secret1")) << relaisA.Sortie() << relaisB.Sortie();
    EXPECT_EQ(poste.resultatLogin, LoginOk);
    char tampon[64] = {};
    uint32_t taille = 0;
    EXPECT_EQ(poste.RequeteAuServeur(TServeurTest::CodeEcho, 0, 9, "deux fois", false, tampon, sizeof tampon, &taille),
              1);
    EXPECT_EQ(std::string(tampon, taille), "deux fois");
    // An order the main server pushes reaches the post once.
    const std::string ordre = std::string("\x01\x05\x00\x00\x00\x00\x00\x00\x00", 9) + "chaine";
    EXPECT_EQ(poste.RequeteAuServeur(TServeurTest::CodeOrdre, 0, static_cast<uint32_t>(ordre.size()), ordre.data(),
                                     false, nullptr, 0),
              1);
    ASSERT_TRUE(AttendreCondition([&] { return poste.ordresRecus >= 1; }, 15000))
        << relaisA.Sortie() << relaisB.Sortie();
    AttendreCondition([] { return false; }, 300);
    EXPECT_EQ(poste.ordresRecus, 1);
    EXPECT_EQ(std::string(poste.dernierOrdre.begin(), poste.dernierOrdre.end()), ordre);
    // A stream each way: the post's own up to the main server, a base down from it (last: the post
    // holds the orders that come while a base is being received).
    const std::vector<uint8_t> envoye = ContenuStreamTest(9000);
    poste.SurPreparerStream = [&](TKoClientServeur*, std::vector<uint8_t>& s, const std::string&, TypeGenreStream) {
      s = envoye;
      return true;
    };
    EXPECT_TRUE(poste.SauverStream(StreamInfosUtilisateur));
    uint8_t etat[8] = {};
    EXPECT_TRUE(AttendreCondition(
        [&] {
          return poste.RequeteAuServeur(TServeurTest::CodeStreamRecu, 0, 0, nullptr, false, etat, 8) == 1 &&
                 LireUInt32LE(etat) == envoye.size();
        },
        15000));
    EXPECT_EQ(LireUInt32LE(etat + 4), SommeOctets(envoye));
    std::vector<uint8_t> recu;
    poste.SurLireStream = [&](TKoClientServeur*, const std::vector<uint8_t>& s, TypeGenreStream) { recu = s; };
    poste.DemanderStream(StreamBase);
    EXPECT_TRUE(AttendreCondition([&] { return !recu.empty(); }, 15000));
    EXPECT_EQ(recu, ContenuStreamTest(20000));
    // The main server drops A (the post's carrying connection there): the post is told, by B.
    poste.RequeteAuServeur(TServeurTest::CodeDeconnecter, 0, 0, nullptr, false, nullptr, 0);
    EXPECT_TRUE(AttendreCondition([&] { return poste.deconnexions > 0; }, 15000));
    EXPECT_EQ(poste.derniereCause, MDA_ArretFonctionServeur);
    poste.Desactiver(MDA_Aucun, 0, true);
  }
  // Both come back, and a post logs in through both again.
  ASSERT_TRUE(Attendre([&] { return Occurrences(relaisA.Sortie(), "Etat 11\n") >= 2 && PortEcoute(portA); }, 40000))
      << relaisA.Sortie();
  ASSERT_TRUE(Attendre([&] { return Occurrences(relaisB.Sortie(), "Etat 11\n") >= 2 && PortEcoute(portB); }, 60000))
      << relaisB.Sortie();
  TClientTest poste;
  ASSERT_TRUE(poste.Connecter(portB, "MAR", "martin", "secret2")) << relaisA.Sortie() << relaisB.Sortie();
  EXPECT_EQ(poste.resultatLogin, LoginOk);
  char tampon[16] = {};
  uint32_t taille = 0;
  EXPECT_EQ(poste.RequeteAuServeur(TServeurTest::CodeEcho, 0, 6, "repris", false, tampon, sizeof tampon, &taille), 1);
  EXPECT_EQ(std::string(tampon, taille), "repris");
  poste.Desactiver(MDA_Aucun, 0, true);
  relaisB.Arreter();
  relaisA.Arreter();
}

// A chain comes back with its top: after a main-server outage long enough for both relays' back-off
// to grow, B (on A) logs in again within seconds of A, not at the end of its own longer back-off:
// it saw A's port reopen. Posts log in through both again.
TEST(RelaisBoutEnBout, ChaineRevientAvecSonSommet) {
  Banc bA("_amont"), bB("_aval");
  const uint16_t portA = bA.PreparerRelais("NiveauSecurite:1;;");
  const uint16_t portB = bB.PreparerRelais("NiveauSecurite:1;;");
  // Below the ephemeral range: the main server comes back on the same port.
  auto principal = std::make_unique<ServeurPrincipal>(bA, MotDePasseSpr, "principal1.txt", PortLibre());
  ASSERT_GT(principal->port, 0) << principal->p->Sortie();
  const uint16_t portPrincipal = principal->port;
  Processus relaisA(ArgsRelais(portPrincipal), bA.env, bA.racine / "relais.out");
  ASSERT_TRUE(Attendre([&] { return relaisA.Contient("Etat 11\n") && PortEcoute(portA); })) << relaisA.Sortie();
  Processus relaisB(ArgsRelais(portA), bB.env, bB.racine / "relais.out");
  ASSERT_TRUE(Attendre([&] { return relaisB.Contient("Etat 11\n") && PortEcoute(portB); })) << relaisB.Sortie();

  principal.reset();
  ASSERT_TRUE(Attendre([&] { return !PortEcoute(portA) && !PortEcoute(portB); }))
      << relaisA.Sortie() << relaisB.Sortie();
  // Long enough for several failed attempts at each level (1, 2, 4, 8 s...).
  std::this_thread::sleep_for(std::chrono::seconds(20));
  ASSERT_GE(Occurrences(relaisB.Sortie(), "nouvel essai"), 3u) << relaisB.Sortie();
  principal = std::make_unique<ServeurPrincipal>(bA, MotDePasseSpr, "principal2.txt", portPrincipal);
  ASSERT_EQ(principal->port, portPrincipal) << principal->p->Sortie();

  auto revenu = [](Processus& aRelais, uint16_t aPort) {
    return Occurrences(aRelais.Sortie(), "Etat 11\n") >= 2 && PortEcoute(aPort);
  };
  ASSERT_TRUE(Attendre([&] { return revenu(relaisA, portA); }, 90000)) << relaisA.Sortie();
  // Generous against a loaded machine (B is back some 3 s after A); its back-off alone would leave
  // it out some 30 s more.
  EXPECT_TRUE(Attendre([&] { return revenu(relaisB, portB); }, 10000)) << relaisB.Sortie();
  ASSERT_TRUE(Attendre([&] { return revenu(relaisB, portB); }, 90000)) << relaisB.Sortie();

  TClientTest poste;
  ASSERT_TRUE(poste.Connecter(portB, "DUP", "dupont", "secret1")) << relaisA.Sortie() << relaisB.Sortie();
  char tampon[16] = {};
  uint32_t taille = 0;
  EXPECT_EQ(poste.RequeteAuServeur(TServeurTest::CodeEcho, 0, 6, "repris", false, tampon, sizeof tampon, &taille), 1);
  EXPECT_EQ(std::string(tampon, taille), "repris");
  poste.Desactiver(MDA_Aucun, 0, true);
  relaisB.Arreter();
  relaisA.Arreter();
}

namespace RelaisBoutEnBout_detail {

// A slow line in front of the main server: what the relay sends goes through at aDebit bytes a
// second at most, and not at all while it is held; what the server answers goes through at once.
// What the line holds is its receive buffer (aTampon bytes asked of the kernel; 0: the kernel's
// own, which grows to megabytes): the relay's kernel sees it acknowledged (a real line's queue is
// in flight, unacknowledged), and only the line's window shrinks by as much. aRafaleMs: it reads
// only every aRafaleMs, what the rate gave since (a server reading in bursts).
class LigneLente {
 public:
  LigneLente(uint16_t aPortServeur, int64_t aDebit, int aTampon = 16384, int aRafaleMs = 0)
      : portServeur(aPortServeur), debit(aDebit), rafaleMs(aRafaleMs) {
    ecoute = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    int un = 1;
    ::setsockopt(ecoute, SOL_SOCKET, SO_REUSEADDR, &un, sizeof un);
    if (aTampon > 0) ::setsockopt(ecoute, SOL_SOCKET, SO_RCVBUF, &aTampon, sizeof aTampon);
    // A burst reader's window moves as a real line's would, a segment at a time: the loopback's
    // segments are as large as what is written at once, and its window moves in steps as large.
    const int segment = 1448;
    if (aRafaleMs > 0) ::setsockopt(ecoute, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
    port = PortLibre();
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(ecoute, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(ecoute, 4) != 0) port = 0;
    fil = std::thread([this] { Boucle(); });
  }
  ~LigneLente() {
    fin = true;
    fil.join();
    for (auto& p : paires) ::close(p.aval), ::close(p.amont);
    ::close(ecoute);
  }
  // Reads nothing of the relay for aMs from now.
  void TenirPendant(int aMs) { tenueJusqua = MaintenantMs() + aMs; }
  int64_t FinTenue() const { return tenueJusqua; }
  // What the line holds of the relay's bytes, not passed on yet (its receive queue and its own).
  int64_t Tenus() const { return tenus; }
  // Bytes of the relay passed on to the server since the start.
  int64_t Passes() const { return passes; }
  // Where (in Passes) the first frame under 1 KiB (a request, not an upload's frame) that starts at
  // or after aDepuis starts; -1 when none has passed yet.
  int64_t PetiteTrameApres(int64_t aDepuis) {
    std::lock_guard<std::mutex> v(verrou);
    auto it = std::lower_bound(petites.begin(), petites.end(), aDepuis);
    return it == petites.end() ? -1 : *it;
  }
  bool Tenue() const { return MaintenantMs() < tenueJusqua; }
  // A burst reader: what its reads could have taken since compterRafales was set, and what they found.
  std::atomic<bool> compterRafales{false};
  std::atomic<int64_t> offerts{0}, lusEnRafale{0};
  uint16_t port = 0;
  static int64_t MaintenantMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

 private:
  struct Paire {
    int aval = -1, amont = -1;
    std::string versAmont, versAval;
    // The relay's frames as they pass: the header read so far, the bytes of a body still to come.
    std::string entete;
    int64_t resteCorps = 0;
  };
  // Follows the frames (version, mode, int32 length, body) in what the line passes of aPaire.
  void Suivre(Paire& aPaire, const char* aDonnees, ssize_t aTaille, int64_t aPosition) {
    for (ssize_t i = 0; i < aTaille;) {
      if (aPaire.resteCorps > 0) {
        const ssize_t k = std::min<ssize_t>(aTaille - i, aPaire.resteCorps);
        aPaire.resteCorps -= k;
        i += k;
        continue;
      }
      aPaire.entete.push_back(aDonnees[i++]);
      if (aPaire.entete.size() < TailleEntetePaquet) continue;
      const uint32_t longueur = LireUInt32LE(reinterpret_cast<const uint8_t*>(aPaire.entete.data()) + 2);
      if (longueur < 1024) {
        std::lock_guard<std::mutex> v(verrou);
        petites.push_back(aPosition + i - TailleEntetePaquet);
      }
      aPaire.resteCorps = longueur;
      aPaire.entete.clear();
    }
  }
  std::mutex verrou;
  std::vector<int64_t> petites;
  static void Ecrire(int aFd, std::string& aTampon) {
    if (aTampon.empty()) return;
    const ssize_t n = ::send(aFd, aTampon.data(), aTampon.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) aTampon.erase(0, size_t(n));
  }
  void Boucle() {
    double credit = 0;
    int64_t avant = MaintenantMs(), rafale = avant;
    char tampon[65536];
    while (!fin) {
      ::poll(nullptr, 0, 2);
      const int64_t maintenant = MaintenantMs();
      credit = std::min(credit + double(debit) * double(maintenant - avant) / 1000.0,
                        double(debit) * std::max(rafaleMs, 20) / 1000);
      avant = maintenant;
      // A burst reader reads what its rate gave, once a period.
      const bool lit = rafaleMs == 0 || maintenant >= rafale;
      if (rafaleMs > 0 && lit) rafale = maintenant + rafaleMs;
      if (int s = ::accept4(ecoute, nullptr, nullptr, SOCK_NONBLOCK); s >= 0) {
        Paire p;
        p.aval = s;
        p.amont = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(portServeur);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(p.amont, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
          ::close(p.amont);
          ::close(s);
        } else {
          ::fcntl(p.amont, F_SETFL, O_NONBLOCK);
          // A line passes bytes on as they come: none held back to be sent together.
          const int un = 1;
          ::setsockopt(p.amont, IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
          ::setsockopt(p.aval, IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
          paires.push_back(std::move(p));
        }
      }
      const bool tenue = Tenue();
      for (auto& p : paires) {
        if (p.aval < 0) continue;
        ssize_t n = ::recv(p.amont, tampon, sizeof tampon, MSG_DONTWAIT);
        if (n > 0) p.versAval.append(tampon, size_t(n));
        bool ferme = n == 0;
        Ecrire(p.aval, p.versAval);
        if (!tenue && lit && credit >= 1 && p.versAmont.size() < 65536) {
          if (rafaleMs > 0 && compterRafales) offerts += int64_t(credit);
          n = ::recv(p.aval, tampon, std::min<size_t>(sizeof tampon, size_t(credit)), MSG_DONTWAIT);
          if (rafaleMs > 0 && compterRafales && n > 0) lusEnRafale += n;
          if (n > 0) {
            p.versAmont.append(tampon, size_t(n));
            credit -= double(n);
            Suivre(p, tampon, n, passes);
            passes += n;
          }
          ferme = ferme || n == 0;
        }
        Ecrire(p.amont, p.versAmont);
        int enFile = 0;
        if (::ioctl(p.aval, FIONREAD, &enFile) == 0) tenus = enFile + int64_t(p.versAmont.size());
        if (ferme) {
          ::close(p.aval);
          ::close(p.amont);
          p.aval = p.amont = -1;
        }
      }
    }
  }
  uint16_t portServeur;
  int64_t debit;
  int rafaleMs;
  int ecoute = -1;
  std::vector<Paire> paires;
  std::atomic<bool> fin{false};
  std::atomic<int64_t> tenueJusqua{0};
  std::atomic<int64_t> tenus{0}, passes{0};
  std::thread fil;
};

// Runs a program found on the PATH (no shell); false when it could not run or failed. Its standard
// output goes to aSortie when given.
bool Lancer(const std::vector<std::string>& aArgs, std::string* aSortie = nullptr) {
  char modele[] = "/tmp/relais_e2e_sortieXXXXXX";
  const int fd = ::mkstemp(modele);
  if (fd < 0) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    std::vector<char*> argv;
    for (const auto& a : aArgs) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fd);
  int status = 0;
  const bool ok = pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (aSortie) *aSortie = LireFichier(modele);
  ::unlink(modele);
  return ok;
}

// A real slow line, in a network namespace of the test's own: what goes to aPort on the loopback
// passes a token bucket of aDebit bytes a second behind a queue of aFile bytes, the rest goes
// through as before; the loopback's MTU is a line's.
bool InstallerLigneTc(uint16_t aPort, int64_t aDebit, int64_t aFile) {
  const std::string debit = std::to_string(aDebit * 8) + "bit";
  const std::vector<std::vector<std::string>> commandes{
      {"ip", "link", "set", "lo", "up"},
      {"ip", "link", "set", "lo", "mtu", "1500"},
      {"tc", "qdisc", "add", "dev", "lo", "root", "handle", "1:", "htb", "default", "1"},
      {"tc", "class", "add", "dev", "lo", "parent", "1:", "classid", "1:1", "htb", "rate", "10gbit"},
      {"tc", "class", "add", "dev", "lo", "parent", "1:", "classid", "1:10", "htb", "rate", debit, "ceil", debit,
       "burst", "15k", "cburst", "15k"},
      {"tc", "qdisc", "add", "dev", "lo", "parent", "1:10", "handle", "10:", "bfifo", "limit", std::to_string(aFile)},
      {"tc", "filter", "add", "dev", "lo", "parent", "1:", "protocol", "ip", "u32", "match", "ip", "dport",
       std::to_string(aPort), "0xffff", "flowid", "1:10"}};
  for (const auto& c : commandes)
    if (!Lancer(c)) return false;
  return true;
}

// Bytes that went through the line of InstallerLigneTc.
int64_t PassesLigneTc() {
  std::string sortie;
  if (!Lancer({"tc", "-s", "class", "show", "dev", "lo", "classid", "1:10"}, &sortie)) return -1;
  const auto p = sortie.find("Sent ");
  return p == std::string::npos ? -1 : std::atoll(sortie.c_str() + p + 5);
}

// Runs the test under way again in a network namespace of its own (`unshare -rn`), whose loopback
// has a network's MTU: its segments are then 1448 bytes, as between machines, not as large as one
// write. True outside, once the run there is judged (skipped where user namespaces are not allowed
// or `ip` is missing, its "MESURE" lines printed): the caller returns. False inside, the loopback up:
// the test runs.
bool RejoueDansUnReseauPropre() {
  const std::string reseau = fs::read_symlink("/proc/self/ns/net").string();
  if (const char* dehors = std::getenv("VESTRAL_ESPACE_RESEAU_ESSAI")) {
    // The machine's own loopback is never changed: only in a namespace other than the one that
    // started the run (the variable names that one).
    if (std::string(dehors).rfind("net:[", 0) != 0 || dehors == reseau) {
      [] { GTEST_SKIP() << "not in a network namespace of the test's own"; }();
      return true;
    }
    if (Lancer({"ip", "link", "set", "lo", "up"}) && Lancer({"ip", "link", "set", "lo", "mtu", "1500"})) return false;
    [] { GTEST_SKIP() << "ip could not set the namespace's loopback up"; }();
    return true;
  }
  std::string sortie;
  if (!Lancer({"unshare", "-rn", "true"}, &sortie)) {
    [&] { GTEST_SKIP() << "no network namespace of its own can be made here (unshare -rn: " << sortie << ")"; }();
    return true;
  }
  const std::string nom = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  ::setenv("VESTRAL_ESPACE_RESEAU_ESSAI", reseau.c_str(), 1);
  const std::string soi = fs::read_symlink("/proc/self/exe").string();
  const bool ok = Lancer(
      {"unshare", "-rn", soi, "--gtest_also_run_disabled_tests", "--gtest_filter=RelaisBoutEnBout." + nom}, &sortie);
  ::unsetenv("VESTRAL_ESPACE_RESEAU_ESSAI");
  std::istringstream lignes(sortie);
  for (std::string l; std::getline(lignes, l);)
    if (l.rfind("MESURE", 0) == 0) std::printf("%s\n", l.c_str());
  if (sortie.find("[  SKIPPED ]") != std::string::npos) {
    [&] { GTEST_SKIP() << sortie; }();
    return true;
  }
  EXPECT_TRUE(ok) << sortie;
  return true;
}

// A logged-in post that sends 4 KiB requests (not compressible) as fast as its link takes them,
// without waiting for their answers, until aTotal bytes are sent.
struct PosteInondeur {
  TClientTest poste;
  std::vector<uint8_t> bloc = std::vector<uint8_t>(4096);
  int64_t envoye = 0, total = 0;
  QTimer minuterie;
  explicit PosteInondeur(int64_t aTotal) : total(aTotal) {
    std::mt19937 alea(7);
    for (auto& o : bloc) o = static_cast<uint8_t>(alea());
    minuterie.setInterval(1);
    QObject::connect(&minuterie, &QTimer::timeout, [this] { Pousser(); });
  }
  void Pousser() {
    TCommunicationTcpClient* t = poste.GetCommunicationTcp();
    QTcpSocket* s = t->SocketActive();
    if (!s || s->state() != QAbstractSocket::ConnectedState) return;
    while (envoye < total && s->bytesToWrite() + t->OctetsEnFile() < 262144) {
      t->EnvoyerRequete({t->identConnexion, 2}, TServeurTest::CodeEcho, 0, bloc.data(), uint32_t(bloc.size()));
      envoye += int64_t(bloc.size());
    }
  }
};

// Echo times (ms) of good posts, one echo each per round, and the echoes not answered.
struct Echos {
  std::vector<double> ms;
  int sansReponse = 0;
  // Called as each echo is asked, when set.
  std::function<void()> aLaDemande;
  double Centile(double aPart) const {
    if (ms.empty()) return 0;
    std::vector<double> v = ms;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(aPart * double(v.size())))];
  }
};

void Echanger(std::vector<std::unique_ptr<TClientTest>>& aPostes, int aTours, Echos& aEchos,
              const std::function<bool()>& aContinuer = {}) {
  for (int t = 0; t < aTours || (aContinuer && aContinuer()); ++t) {
    for (auto& p : aPostes) {
      const std::string texte = "echo " + std::to_string(t);
      std::string reponse;
      if (aEchos.aLaDemande) aEchos.aLaDemande();
      const auto debut = std::chrono::steady_clock::now();
      const bool ok = Echo(*p, texte, reponse) == 1 && reponse == texte;
      aEchos.ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count());
      if (!ok) ++aEchos.sansReponse;
    }
    AttendreCondition([] { return false; }, 20);
  }
}

// The relay on a slow line to the main server, with three good posts logged in.
struct BancLigneLente {
  Banc b;
  uint16_t portRelais;
  ServeurPrincipal principal;
  std::unique_ptr<LigneLente> ligne;
  std::unique_ptr<Processus> relais;
  std::vector<std::unique_ptr<TClientTest>> postes;
  // The relay's port toward the main server (the stand-in's, or the server's own behind a tc line).
  uint16_t portAmont = 0;
  // aLigneTc: a real line (InstallerLigneTc, in a network namespace of the test's own) in place of
  // the stand-in, aTampon being its queue.
  explicit BancLigneLente(int64_t aDebit, int aTampon = 16384, bool aLigneTc = false, int aRafaleMs = 0)
      : portRelais(b.PreparerRelais("NiveauSecurite:1;;")), principal(b, MotDePasseSpr, "principal.txt") {
    if (aLigneTc) {
      portAmont = InstallerLigneTc(principal.port, aDebit, aTampon) ? principal.port : 0;
    } else {
      ligne = std::make_unique<LigneLente>(principal.port, aDebit, aTampon, aRafaleMs);
      portAmont = ligne->port;
    }
    relais = std::make_unique<Processus>(ArgsRelais(portAmont), b.env, b.racine / "relais.out");
  }
  int64_t Passes() const { return ligne ? ligne->Passes() : PassesLigneTc(); }
  bool Pret() {
    if (!Attendre([&] { return relais->Contient("Etat 11\n") && PortEcoute(portRelais); })) return false;
    for (int i = 0; i < 3; ++i) {
      postes.push_back(std::make_unique<TClientTest>());
      postes.back()->DelaiRequete = 5000;
      if (!postes.back()->Connecter(portRelais, "DUP", "dupont", "secret1")) return false;
    }
    return true;
  }
  bool PostesGardes() const {
    for (const auto& p : postes)
      if (!p->GetTcpActif() || p->deconnexions != 0) return false;
    return true;
  }
  // Bytes that have left the relay's queues and wait for the line: in the relay's kernel (its
  // socket to the line, from /proc/net/tcp) and in the line.
  int64_t EnAvance() const {
    std::istringstream f(LireFichier("/proc/net/tcp"));
    char distante[16];
    std::snprintf(distante, sizeof distante, "0100007F:%04X", unsigned(portAmont));
    std::string l;
    int64_t noyau = 0;
    while (std::getline(f, l)) {
      std::istringstream champs(l);
      std::string n, locale, autre, etat, files;
      if (champs >> n >> locale >> autre >> etat >> files && autre == distante && etat == "01")
        noyau += std::stoll(files.substr(0, files.find(':')), nullptr, 16);
    }
    return noyau + (ligne ? ligne->Tenus() : 0);
  }
};

}  // namespace RelaisBoutEnBout_detail

// One post floods the link to a main server behind a slow line: it is held back, the link stays
// up, the others keep their sessions and get their answers.
TEST(RelaisBoutEnBout, PosteQuiInondeLaLiaisonRetenuSeul) {
  BancLigneLente banc(512 * 1024);
  ASSERT_GT(banc.ligne->port, 0);
  ASSERT_TRUE(banc.Pret()) << banc.relais->Sortie();
  PosteInondeur inondeur(12 << 20);
  ASSERT_TRUE(inondeur.poste.Connecter(banc.portRelais, "MAR", "martin", "secret2")) << banc.relais->Sortie();
  inondeur.minuterie.start();
  // Until the flood is well past what the link can carry.
  Echos echos;
  Echanger(banc.postes, 20, echos, [&] { return inondeur.envoye < (11 << 20) && echos.ms.size() < 3000; });
  EXPECT_GE(inondeur.envoye, 11 << 20);
  EXPECT_EQ(echos.sansReponse, 0) << "p99 " << echos.Centile(0.99) << " ms";
  EXPECT_TRUE(banc.PostesGardes());
  EXPECT_TRUE(inondeur.poste.GetTcpActif());
  EXPECT_FALSE(banc.relais->Contient("perdue")) << banc.relais->Sortie();
  inondeur.minuterie.stop();
  inondeur.poste.Desactiver(MDA_Aucun, 0, true);
  for (auto& p : banc.postes) p->Desactiver(MDA_Aucun, 0, true);
  banc.relais->Arreter();
}

namespace RelaisBoutEnBout_detail {
// One post uploads 2 MiB through the line of aBanc: what stands ahead of a good post's echo request
// stays near one of the upload's 4 KiB frames (16 ms of a 256 KiB/s line), the least that taking
// turns allows. Behind the stand-in, what the line passes between the request and its answer (what
// stood ahead of it, and the little that follows while the answer comes back); behind a tc line,
// what the relay's kernel holds for it as the request leaves (there, all that waits ahead is in
// flight).
void DemandesDevantUnEnvoi(BancLigneLente& aBanc) {
  ASSERT_GT(aBanc.portAmont, 0);
  ASSERT_TRUE(aBanc.Pret()) << aBanc.relais->Sortie();
  PosteInondeur inondeur(2 << 20);
  ASSERT_TRUE(inondeur.poste.Connecter(aBanc.portRelais, "MAR", "martin", "secret2")) << aBanc.relais->Sortie();
  const int64_t passesAvant = aBanc.Passes();
  inondeur.minuterie.start();
  // Once the upload has filled what the line and the server can hold.
  ASSERT_TRUE(AttendreCondition([&] { return aBanc.Passes() >= passesAvant + (192 << 10); }, 20000));
  std::vector<int64_t> devant;
  int sansReponse = 0;
  // While the upload goes through the line (the kernels take it from the post long before).
  for (int t = 0; t < 200 && aBanc.Passes() < passesAvant + inondeur.total - (128 << 10); ++t) {
    for (auto& p : aBanc.postes) {
      const int64_t avant = aBanc.ligne ? aBanc.Passes() : aBanc.EnAvance();
      std::string r;
      if (Echo(*p, "devant", r) != 1 || r != "devant") ++sansReponse;
      devant.push_back(aBanc.ligne ? aBanc.Passes() - avant : avant);
    }
  }
  ASSERT_GE(devant.size(), 9u);
  std::sort(devant.begin(), devant.end());
  const int64_t mediane = devant[devant.size() / 2], p90 = devant[devant.size() * 9 / 10];
  ::testing::Test::RecordProperty("devant", std::to_string(mediane) + " " + std::to_string(p90) + " " +
                                                std::to_string(devant.back()));
  EXPECT_LE(mediane, 7 << 10) << "p90 " << p90 << ", max " << devant.back();
  EXPECT_LE(p90, 11 << 10) << "median " << mediane << ", max " << devant.back();
  EXPECT_EQ(sansReponse, 0);
  EXPECT_TRUE(aBanc.PostesGardes());
  EXPECT_FALSE(aBanc.relais->Contient("perdue")) << aBanc.relais->Sortie();
  inondeur.minuterie.stop();
  inondeur.poste.Desactiver(MDA_Aucun, 0, true);
  for (auto& p : aBanc.postes) p->Desactiver(MDA_Aucun, 0, true);
  aBanc.relais->Arreter();
}
}  // namespace RelaisBoutEnBout_detail

// A main server that reads slowly into a deep buffer (the kernel's own): what it holds unread is
// acknowledged, out of the relay's kernel's sight.
TEST(RelaisBoutEnBout, DemandeDUnPosteDevantUnEnvoiLigneProfonde) {
  BancLigneLente banc(256 * 1024, 0);
  DemandesDevantUnEnvoi(banc);
}

// As an upload starts, before the relay has measured the line: the first echoes wait behind a few
// frames, not behind all the server's window can take. What goes ahead of a request is what the
// line passes before the request's own frame: the whole echo's time would also count what passes
// while a process of a loaded machine is not run. Run by hand (--gtest_also_run_disabled_tests):
// now and then one of the first four requests finds 28-110 KiB ahead (1 run in 12 beside eight busy
// loops, 1 in 15 beside a test suite, 4 in 12 in a network namespace of MTU 1500 beside eight busy
// loops). The stand-in reads on, and its kernel acknowledges each frame at once. It widens its
// window as data comes: in a traced run eleven frames went in 0.25 ms while the window grew from
// 110,592 to 285,696 bytes, and a window that grows says nothing of what is read. It also offers
// its window again in lumps 100-170 ms apart, which the relay takes for the reads of a server
// reading in bursts, letting half that time's worth stand ahead (20-25 KiB in the runs traced). A
// server that reads every 150 ms shows the same to the relay's kernel (each frame acknowledged at
// once, its window offered again in one jump); taking such lumps for no reads cut its line use from
// 0.80 to 0.57.
TEST(RelaisBoutEnBout, DISABLED_DemandeDUnPosteAuDebutDUnEnvoi) {
  BancLigneLente banc(256 * 1024, 0);
  ASSERT_GT(banc.portAmont, 0);
  ASSERT_TRUE(banc.Pret()) << banc.relais->Sortie();
  PosteInondeur inondeur(2 << 20);
  ASSERT_TRUE(inondeur.poste.Connecter(banc.portRelais, "MAR", "martin", "secret2")) << banc.relais->Sortie();
  inondeur.minuterie.start();
  // The upload's first second: a frame of it every 16 ms.
  std::vector<int64_t> devant;
  int sansReponse = 0;
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < fin) {
    for (auto& p : banc.postes) {
      const int64_t avant = banc.Passes();
      std::string r;
      if (Echo(*p, "debut", r) != 1 || r != "debut") ++sansReponse;
      const int64_t trame = banc.ligne->PetiteTrameApres(avant);
      ASSERT_GE(trame, avant) << "the request's frame did not pass the line";
      devant.push_back(trame - avant);
    }
  }
  ASSERT_GE(devant.size(), 9u);
  std::string liste;
  for (int64_t d : devant) liste += std::to_string(d) + " ";
  EXPECT_LE(*std::max_element(devant.begin(), devant.end()), 32 << 10) << liste;
  EXPECT_EQ(sansReponse, 0);
  EXPECT_TRUE(banc.PostesGardes());
  inondeur.minuterie.stop();
  inondeur.poste.Desactiver(MDA_Aucun, 0, true);
  for (auto& p : banc.postes) p->Desactiver(MDA_Aucun, 0, true);
  banc.relais->Arreter();
}

// A main server that reads in bursts, 13 KiB every 50 ms (256 KiB/s): an upload beside three echoing
// posts should keep enough waiting for each read to find what it can take, what passes ahead of a
// request's frame staying within one read and two frames. On a network of the test's own
// (RejoueDansUnReseauPropre): on the machine's loopback a post's 4 KiB frame is one segment, which
// the relay's kernel acknowledges only on its delayed-acknowledgement timer when nothing follows it,
// and the uploading post's own link, which keeps about 10 ms of what the relay takes ahead (one
// frame), then sent one frame per timer (25-40 ms), less than the line takes: the relay's queue ran
// dry (most of what the reads missed), not its flow control. The stand-in's kernel acknowledges
// what it is sent only as it reads (acknowledging sooner would shrink the window it offered) or on
// its delayed-acknowledgement timer, and offers its window again only once it has grown enough: the
// relay sees a read at once only when more than a segment waits unacknowledged as it happens,
// otherwise late and in lumps of several reads.
namespace RelaisBoutEnBout_detail {
// aEnvois posts upload 3 MiB in all beside three echoing posts; aTampon: the server's receive
// buffer (0: the kernel's own, which grows).
void LigneDUnServeurParRafales(int aEnvois, int aTampon = 0) {
  BancLigneLente banc(256 * 1024, aTampon, false, 50);
  ASSERT_GT(banc.portAmont, 0);
  ASSERT_TRUE(banc.Pret()) << banc.relais->Sortie();
  std::vector<std::unique_ptr<PosteInondeur>> inondeurs;
  for (int i = 0; i < aEnvois; ++i) {
    inondeurs.push_back(std::make_unique<PosteInondeur>((3 << 20) / aEnvois));
    ASSERT_TRUE(inondeurs.back()->poste.Connecter(banc.portRelais, "MAR", "martin", "secret2"))
        << banc.relais->Sortie();
  }
  const int64_t total = int64_t(aEnvois) * inondeurs.front()->total;
  const int64_t passesAvant = banc.Passes();
  for (auto& i : inondeurs) i->minuterie.start();
  // Once the relay has seen the line at work.
  ASSERT_TRUE(AttendreCondition([&] { return banc.Passes() >= passesAvant + (256 << 10); }, 30000));
  banc.ligne->compterRafales = true;
  const auto debutMesure = std::chrono::steady_clock::now();
  const int64_t passesMesure = banc.Passes();
  Echos echos;
  std::vector<int64_t> devant;
  int sansReponse = 0;
  while (banc.Passes() < passesAvant + total - (256 << 10) && devant.size() < 3000) {
    for (auto& p : banc.postes) {
      const int64_t avant = banc.Passes();
      std::string r;
      const auto debut = std::chrono::steady_clock::now();
      if (Echo(*p, "rafale", r) != 1 || r != "rafale") ++sansReponse;
      echos.ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count());
      const int64_t trame = banc.ligne->PetiteTrameApres(avant);
      ASSERT_GE(trame, avant) << "the request's frame did not pass the line";
      devant.push_back(trame - avant);
    }
  }
  banc.ligne->compterRafales = false;
  const double kio = double(banc.Passes() - passesMesure) / 1024.0 /
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - debutMesure).count();
  ASSERT_GE(devant.size(), 9u);
  std::sort(devant.begin(), devant.end());
  const double usage = double(banc.ligne->lusEnRafale) / double(std::max<int64_t>(1, banc.ligne->offerts));
  // The rate and the echo times are told, not checked: they follow the machine's load.
  const std::string figures = std::to_string(aEnvois) + " uploading, buffer " + std::to_string(aTampon) +
                              ", line use " + std::to_string(usage) + " (" + std::to_string(int(kio)) +
                              " KiB/s), echo p50 " + std::to_string(int(echos.Centile(0.5))) + " ms, p99 " +
                              std::to_string(int(echos.Centile(0.99))) + " ms; ahead of a request: median " +
                              std::to_string(devant[devant.size() / 2]) + ", p90 " +
                              std::to_string(devant[devant.size() * 9 / 10]) + ", max " + std::to_string(devant.back());
  ::testing::Test::RecordProperty("figures", figures);
  std::printf("MESURE rafales: %s\n", figures.c_str());
  EXPECT_GE(usage, 0.85) << figures;
  EXPECT_LE(devant[devant.size() * 9 / 10], (13 << 10) + 2 * 4120) << figures;
  EXPECT_EQ(sansReponse, 0);
  EXPECT_TRUE(banc.PostesGardes());
  EXPECT_FALSE(banc.relais->Contient("perdue")) << banc.relais->Sortie();
  for (auto& i : inondeurs) {
    i->minuterie.stop();
    i->poste.Desactiver(MDA_Aucun, 0, true);
  }
  for (auto& p : banc.postes) p->Desactiver(MDA_Aucun, 0, true);
  banc.relais->Arreter();
}
}  // namespace RelaisBoutEnBout_detail

TEST(RelaisBoutEnBout, ServeurQuiLitParRafales) {
  if (RejoueDansUnReseauPropre()) return;
  LigneDUnServeurParRafales(1);
}

// A server whose receive buffer is small (16 KiB, a little more than one read): what it can take
// must wait in its buffer before each read, though its window is never large.
TEST(RelaisBoutEnBout, ServeurQuiLitParRafalesPetitTampon) {
  if (RejoueDansUnReseauPropre()) return;
  LigneDUnServeurParRafales(1, 16384);
}

// Four posts upload beside each other, on the machine's loopback (together they keep the relay's
// queue full): a request of a post that had nothing waiting goes before the uploads' turns, so
// what passes ahead of it stays as with one upload.
TEST(RelaisBoutEnBout, ServeurQuiLitParRafalesQuatreEnvois) { LigneDUnServeurParRafales(4); }

// The same through a real slow line (a token bucket and its queue on the loopback of a network
// namespace of its own): what waits there is in flight, unacknowledged. The test runs itself again
// under `unshare -rn`, and is skipped where user namespaces are not allowed.
TEST(RelaisBoutEnBout, DemandeDUnPosteDevantUnEnvoiLigneReelle) {
  if (RejoueDansUnReseauPropre()) return;
  BancLigneLente banc(256 * 1024, 256 << 10, true);
  if (banc.portAmont == 0) GTEST_SKIP() << "ip or tc could not make the line in the namespace";
  DemandesDevantUnEnvoi(banc);
}

// The main server stops reading while a post floods: nobody is cut, and the good posts are
// answered once it reads again.
TEST(RelaisBoutEnBout, ServeurPrincipalMuetPersonneCoupe) {
  BancLigneLente banc(4 << 20);
  ASSERT_GT(banc.ligne->port, 0);
  ASSERT_TRUE(banc.Pret()) << banc.relais->Sortie();
  PosteInondeur inondeur(32 << 20);
  ASSERT_TRUE(inondeur.poste.Connecter(banc.portRelais, "MAR", "martin", "secret2")) << banc.relais->Sortie();
  banc.ligne->TenirPendant(10000);
  inondeur.minuterie.start();
  AttendreCondition([&] { return inondeur.envoye >= (24 << 20); }, 8000);
  // Asked while the server reads nothing: answered once it reads again.
  Echos echos;
  for (auto& p : banc.postes) p->DelaiRequete = 20000;
  Echanger(banc.postes, 3, echos);
  EXPECT_FALSE(banc.ligne->Tenue());
  EXPECT_EQ(echos.sansReponse, 0);
  EXPECT_TRUE(banc.PostesGardes());
  EXPECT_TRUE(inondeur.poste.GetTcpActif());
  EXPECT_FALSE(banc.relais->Contient("perdue")) << banc.relais->Sortie();
  inondeur.minuterie.stop();
  inondeur.poste.Desactiver(MDA_Aucun, 0, true);
  for (auto& p : banc.postes) p->Desactiver(MDA_Aucun, 0, true);
  banc.relais->Arreter();
}

namespace RelaisBoutEnBout_detail {
// System calls counted by vestral-compte-appels (number -> count), or empty.
std::map<long, uint64_t> LireAppels(const fs::path& aFichier) {
  std::map<long, uint64_t> appels;
  std::istringstream f(LireFichier(aFichier));
  long numero = 0;
  uint64_t n = 0;
  while (f >> numero >> n) appels[numero] = n;
  return appels;
}
}  // namespace RelaisBoutEnBout_detail

// What the relay asks of the system for a post's request on a quiet link, counted by a tracer
// while one post echoes 64 bytes, request after request: reading the post's frame and the server's
// answer, writing each on, and the loop's waits. The link's flow control asks the kernel nothing
// while what stands ahead of the line is far under its bound.
TEST(RelaisBoutEnBout, AppelsSystemeParRequete) {
  Banc b;
  const uint16_t portRelais = b.PreparerRelais("NiveauSecurite:1;;");
  ServeurPrincipal principal(b, MotDePasseSpr, "principal.txt");
  ASSERT_GT(principal.port, 0) << principal.p->Sortie();
  const fs::path fichier = b.racine / "appels.txt";
  Processus relais({VESTRAL_COMPTE_APPELS, fichier.string(), VESTRAL_RELAIS_BIN, "127.0.0.1",
                    std::to_string(principal.port), CoderMotDePasseService(MotDePasseSpr)},
                   b.env, b.racine / "relais.out");
  ASSERT_TRUE(Attendre([&] {
    return (relais.Contient("Etat 11\n") && PortEcoute(portRelais)) || relais.Contient("COMPTE-APPELS refuse");
  })) << relais.Sortie();
  if (relais.Contient("COMPTE-APPELS refuse")) GTEST_SKIP() << "a child cannot be followed here: " << relais.Sortie();
  TClientTest poste;
  ASSERT_TRUE(poste.Connecter(portRelais, "DUP", "dupont", "secret1")) << relais.Sortie();
  const std::string texte(64, 'e');
  std::string reponse;
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Echo(poste, texte, reponse), 1);
  // The counter acts on a signal when the relay next stops in a call: it is idle between two echoes.
  auto Signaler = [&](int aSignal) {
    ::kill(relais.pid, aSignal);
    AttendreCondition([] { return false; }, 200);
  };
  Signaler(SIGUSR1);
  const int requetes = 300;
  int reponses = 0;
  for (int i = 0; i < requetes; ++i) reponses += Echo(poste, texte, reponse) == 1 && reponse == texte;
  fs::remove(fichier);
  Signaler(SIGUSR2);
  ASSERT_TRUE(Attendre([&] { return fs::exists(fichier); }, 5000));
  const std::map<long, uint64_t> appels = LireAppels(fichier);
  ASSERT_FALSE(appels.empty());
  uint64_t total = 0;
  std::string detail;
  for (const auto& [numero, n] : appels) {
    total += n;
    detail += std::to_string(numero) + ":" + std::to_string(n) + " ";
  }
  auto ParRequete = [&](long aNumero) {
    auto it = appels.find(aNumero);
    return it == appels.end() ? 0.0 : double(it->second) / requetes;
  };
  EXPECT_EQ(reponses, requetes);
  // Per request on the sockets: two reads, two writes (the answer leaves in one) and the two reads'
  // size, asked by the sockets themselves; the loop waits once per wake-up, the post's request and
  // the server's answer: two (a turn after a wait does not poll again). The allocator's mappings are
  // told, not bounded.
  const double ecritures =
      ParRequete(SYS_write) + ParRequete(SYS_sendto) + ParRequete(SYS_sendmsg) + ParRequete(SYS_writev);
  const double lectures =
      ParRequete(SYS_read) + ParRequete(SYS_recvfrom) + ParRequete(SYS_recvmsg) + ParRequete(SYS_readv);
  const double questions = ParRequete(SYS_ioctl) + ParRequete(SYS_getsockopt);
  const double attentes = ParRequete(SYS_ppoll) + ParRequete(SYS_poll) + ParRequete(SYS_epoll_wait) +
                          ParRequete(SYS_epoll_pwait) + ParRequete(SYS_pselect6) + ParRequete(SYS_select);
  std::cout << "per request: " << double(total) / requetes << " calls, " << lectures << " reads, " << ecritures
            << " writes, " << questions << " questions, " << attentes << " waits\n";
  EXPECT_LE(ecritures + lectures + questions, 6.5)
      << "total " << double(total) / requetes << " a request; by call number: " << detail;
  EXPECT_LE(questions, 2.1) << detail;
  EXPECT_LE(ecritures, 2.1) << detail;
  EXPECT_LE(attentes, 2.05) << detail;
  EXPECT_LE(ecritures + lectures + questions + attentes, 8.2) << detail;
  poste.Desactiver(MDA_Aucun, 0, true);
  relais.Arreter();
}

// Figures, run by hand (--gtest_also_run_disabled_tests): echo times of three posts through a line
// of 256 KiB/s, alone, then beside a post uploading 16 MiB; then a main server silent for 20 s.
// VESTRAL_TAMPON_LIGNE sets the line's buffer (bytes; 0: the kernel's own, megabytes deep).
TEST(RelaisBoutEnBout, DISABLED_MesuresLigneLente) {
  const int64_t debitLigne = 256 * 1024;
  const char* e = std::getenv("VESTRAL_TAMPON_LIGNE");
  const int tampon = e ? std::atoi(e) : 16384;
  // VESTRAL_LIGNE_TC=1: a real line (run under unshare -rn), its queue being the buffer above.
  const bool ligneTc = std::getenv("VESTRAL_LIGNE_TC") != nullptr;
  BancLigneLente banc(debitLigne, tampon, ligneTc);
  ASSERT_GT(banc.portAmont, 0);
  ASSERT_TRUE(banc.Pret()) << banc.relais->Sortie();
  Echos seuls;
  Echanger(banc.postes, 100, seuls);
  PosteInondeur inondeur(16 << 20);
  ASSERT_TRUE(inondeur.poste.Connecter(banc.portRelais, "MAR", "martin", "secret2")) << banc.relais->Sortie();
  const int64_t passesAvant = banc.Passes();
  inondeur.minuterie.start();
  const auto debutEnvoi = std::chrono::steady_clock::now();
  std::vector<int64_t> enAvance, demandes;
  Echos avec;
  if (banc.ligne) avec.aLaDemande = [&] { demandes.push_back(banc.Passes()); };
  // At least 100 rounds, and on while the upload goes through the line (the kernels take it from the
  // post long before); what stands ahead as each round starts.
  int tours = 0;
  Echanger(banc.postes, 0, avec, [&] {
    enAvance.push_back(banc.EnAvance());
    return (++tours <= 100 || banc.Passes() < passesAvant + inondeur.total) && banc.PostesGardes();
  });
  // The upload's rate: until as many bytes have passed the line.
  AttendreCondition([&] { return banc.Passes() >= passesAvant + inondeur.total; }, 120000);
  const double secondesEnvoi = std::chrono::duration<double>(std::chrono::steady_clock::now() - debutEnvoi).count();
  std::sort(enAvance.begin(), enAvance.end());
  std::printf("MESURE ligne %s %lld o/s, tampon %d o\n", ligneTc ? "tc" : "lecteur lent",
              static_cast<long long>(debitLigne), tampon);
  std::printf("MESURE seuls: %zu echos, p50 %.1f ms, p99 %.1f ms, sans reponse %d\n", seuls.ms.size(),
              seuls.Centile(0.5), seuls.Centile(0.99), seuls.sansReponse);
  std::printf("MESURE avec l'envoi de 16 Mio: %zu echos, p50 %.1f ms, p99 %.1f ms, sans reponse %d, envoye %lld\n",
              avec.ms.size(), avec.Centile(0.5), avec.Centile(0.99), avec.sansReponse,
              static_cast<long long>(inondeur.envoye));
  std::printf("MESURE envoi: %.1f s, %.0f Kio/s; en avance des demandes: mediane %lld o, p90 %lld o, max %lld o\n",
              secondesEnvoi, double(inondeur.envoye) / 1024.0 / secondesEnvoi,
              static_cast<long long>(enAvance[enAvance.size() / 2]),
              static_cast<long long>(enAvance[enAvance.size() * 9 / 10]), static_cast<long long>(enAvance.back()));
  // Behind the stand-in: what the line passed between each request and the request's own frame.
  std::vector<int64_t> devant;
  for (int64_t d : demandes)
    if (const int64_t trame = banc.ligne->PetiteTrameApres(d); trame >= d) devant.push_back(trame - d);
  std::sort(devant.begin(), devant.end());
  if (!devant.empty())
    std::printf("MESURE devant la trame de la demande: mediane %lld o, p90 %lld o, p99 %lld o, max %lld o\n",
                static_cast<long long>(devant[devant.size() / 2]),
                static_cast<long long>(devant[devant.size() * 9 / 10]),
                static_cast<long long>(devant[devant.size() * 99 / 100]), static_cast<long long>(devant.back()));
  // The main server reads nothing for 20 s, the upload going on: each post asks meanwhile.
  for (auto& p : banc.postes) p->DelaiRequete = 40000;
  if (!banc.ligne) {
    inondeur.minuterie.stop();
    return;
  }
  banc.ligne->TenirPendant(20000);
  AttendreCondition([] { return false; }, 1000);
  std::vector<int64_t> apres;
  for (auto& p : banc.postes) {
    std::string r;
    const bool ok = Echo(*p, "muet", r) == 1 && r == "muet";
    apres.push_back(ok ? LigneLente::MaintenantMs() - banc.ligne->FinTenue() : -1);
  }
  std::printf(
      "MESURE serveur muet 20 s: reponses %lld, %lld, %lld ms apres la reprise; postes gardes %d, "
      "inondeur garde %d\n",
      static_cast<long long>(apres[0]), static_cast<long long>(apres[1]), static_cast<long long>(apres[2]),
      int(banc.PostesGardes()), int(inondeur.poste.GetTcpActif()));
  std::printf("MESURE liaison perdue: %d\n", int(banc.relais->Contient("perdue")));
  inondeur.minuterie.stop();
  inondeur.poste.Desactiver(MDA_Aucun, 0, true);
  for (auto& p : banc.postes) p->Desactiver(MDA_Aucun, 0, true);
  banc.relais->Arreter();
}

// The upstream comes back just after an attempt it refused, before the watch's first probe: the
// relay tries again within its reopening draw, not at the end of a back-off grown to 16 s.
TEST(RelaisBoutEnBout, AmontRevenuJusteApresUnRefus) {
  Banc b;
  const uint16_t portRelais = b.PreparerRelais("NiveauSecurite:1;;");
  ServeurPrincipal principal(b, MotDePasseSpr, "principal.txt");
  ASSERT_GT(principal.port, 0) << principal.p->Sortie();
  Passerelle amont(PortLibre(), principal.port);
  Processus relais(ArgsRelais(amont.port), b.env, b.racine / "relais.out");
  // Refused five times (about 1, 2, 4 and 8 s apart): the next wait is 12 to 20 s.
  ASSERT_TRUE(Attendre([&] { return Occurrences(relais.Sortie(), "nouvel essai dans") >= 5; }, 60000))
      << relais.Sortie();
  ASSERT_TRUE(amont.Ouvrir());
  const auto ouvert = std::chrono::steady_clock::now();
  ASSERT_TRUE(Attendre([&] { return relais.Contient("Etat 11\n") && PortEcoute(portRelais); }, 40000))
      << relais.Sortie();
  // A probe within 1 s, the attempt within 1.5 s more, then the login; the back-off would be 12 s at least.
  EXPECT_LT(std::chrono::steady_clock::now() - ouvert, std::chrono::seconds(8)) << relais.Sortie();
  EXPECT_TRUE(relais.Contient("coute de nouveau")) << relais.Sortie();
  relais.Arreter();
}

namespace RelaisBoutEnBout_detail {
// CPU time the process has used, in ms (user and system).
int64_t TempsCpuMs(pid_t aPid) {
  std::istringstream f(LireFichier("/proc/" + std::to_string(aPid) + "/stat"));
  std::string champ;
  // After the name in parentheses: state is field 3, utime 14, stime 15.
  std::getline(f, champ, ')');
  int64_t utime = 0, stime = 0;
  for (int i = 3; i <= 15 && f >> champ; ++i) {
    if (i == 14) utime = std::atoll(champ.c_str());
    if (i == 15) stime = std::atoll(champ.c_str());
  }
  return (utime + stime) * 1000 / ::sysconf(_SC_CLK_TCK);
}

// A connection from aSource that sends nothing (non-blocking once open), or -1. Not inherited:
// a relay started later would hold it, and count it against its own descriptors.
int ConnexionMuette(const std::string& aSource, uint16_t aPort) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::inet_pton(AF_INET, aSource.c_str(), &a.sin_addr);
  sockaddr_in s{};
  s.sin_family = AF_INET;
  s.sin_port = htons(aPort);
  s.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&s), sizeof s) != 0) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

// Closed by the other end (end of stream or reset).
bool FermeeEnFace(int aFd) {
  char c;
  const ssize_t n = ::recv(aFd, &c, 1, MSG_PEEK);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Connections closed on every way out of a test, a failed assertion's too.
struct Connexions : std::vector<int> {
  Connexions() = default;
  Connexions(const Connexions&) = delete;
  Connexions& operator=(const Connexions&) = delete;
  ~Connexions() {
    for (int fd : *this) ::close(fd);
  }
  int Fermees() const { return int(std::count_if(begin(), end(), [](int fd) { return FermeeEnFace(fd); })); }
};
}  // namespace RelaisBoutEnBout_detail

// Started under a low soft limit, the relay raises it to the hard one. At that limit it takes
// the connections it can, closes the others at once and says so once, and its loop stays idle
// while newcomers keep knocking.
TEST(RelaisBoutEnBout, LimiteDeDescripteurs) {
  Banc b;
  const uint16_t portRelais = b.PreparerRelais("NiveauSecurite:1;;");
  ServeurPrincipal principal(b, MotDePasseSpr, "principal.txt");
  ASSERT_GT(principal.port, 0) << principal.p->Sortie();
  const int lLimite = 160;
  Processus relais({"/usr/bin/prlimit", "--nofile=64:" + std::to_string(lLimite), VESTRAL_RELAIS_BIN, "127.0.0.1",
                    std::to_string(principal.port), CoderMotDePasseService(MotDePasseSpr)},
                   b.env, b.racine / "relais.out");
  ASSERT_TRUE(Attendre([&] { return relais.Contient("Etat 11\n") && PortEcoute(portRelais); })) << relais.Sortie();
  EXPECT_TRUE(LireFichier("/proc/" + std::to_string(relais.pid) + "/limits")
                  .find("Max open files            " + std::to_string(lLimite) + "                  " +
                        std::to_string(lLimite)) != std::string::npos)
      << LireFichier("/proc/" + std::to_string(relais.pid) + "/limits");
  // A post logged in first: by then the relay has seen the end of the probes above. A starved
  // relay would otherwise take a probe in the same turn as the connections below, and the
  // descriptor it frees on reading the probe's end goes to a newcomer, rightly. Logged in, the
  // post has also been through every step a connection takes, so the sanitizer build has its
  // type checks cached: uncached, they need a free descriptor (a pipe) and fail at the limit.
  TClientTest poste;
  ASSERT_TRUE(poste.Connecter(portRelais, "DUP", "dupont", "secret1")) << relais.Sortie();

  // More silent connections than the relay has descriptors, 12 from each of 20 addresses
  // (within the per-address and total limits before login).
  Connexions connexions;
  for (int i = 0; i < 240; ++i) {
    const int fd = ConnexionMuette("127.0.1." + std::to_string(1 + i % 20), portRelais);
    ASSERT_GE(fd, 0) << i;
    connexions.push_back(fd);
  }
  // The ones beyond the limit are closed, not left waiting; those taken are kept.
  EXPECT_TRUE(Attendre([&] { return connexions.Fermees() >= 240 - lLimite; }, 20000))
      << connexions.Fermees() << "\n" << relais.Sortie();
  EXPECT_LT(connexions.Fermees(), 240 - lLimite / 2) << relais.Sortie();
  ASSERT_TRUE(Attendre([&] { return relais.Contient("Plus de descripteurs de fichiers libres (limite 160)"); }, 10000))
      << relais.Sortie();

  // Newcomers keep knocking at the limit: each is closed, the loop stays idle, and the burst is one line.
  // Only a descriptor the relay got back (a held connection let go) may go to a newcomer: one
  // left open is kept, so that it does not hand that descriptor on to the next.
  const std::size_t lLignes = Occurrences(relais.Sortie(), "Plus de descripteurs de fichiers libres");
  const int lTenuesAvant = 240 - connexions.Fermees();
  const int64_t lAvant = TempsCpuMs(relais.pid);
  Connexions nouvelles;
  int lRefusees = 0;
  for (int i = 0; i < 20; ++i) {
    const int fd = ConnexionMuette("127.0.2." + std::to_string(1 + i), portRelais);
    ASSERT_GE(fd, 0) << i << "\n" << relais.Sortie();
    nouvelles.push_back(fd);
    lRefusees += Attendre([&] { return FermeeEnFace(fd); }, 5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const int64_t lCpu = TempsCpuMs(relais.pid) - lAvant;
  const int lRendus = lTenuesAvant - (240 - connexions.Fermees());
  EXPECT_LE(20 - lRefusees, lRendus) << lRefusees << " closed of 20\n" << relais.Sortie();
  // Some 2 s of knocking: a spinning loop would use most of it.
  EXPECT_LT(lCpu, 500) << relais.Sortie();
  EXPECT_LE(Occurrences(relais.Sortie(), "Plus de descripteurs de fichiers libres"), lLignes + 1) << relais.Sortie();
  poste.Desactiver(MDA_Aucun, 0, true);
  relais.Arreter();
}

// By hand (--gtest_also_run_disabled_tests): a chain of four relays, the second killed and started
// again 10 times; prints when each level below it was back after the one above, each within 5 s.
TEST(RelaisBoutEnBout, DISABLED_ChaineDeQuatreMilieuRedemarre) {
  Banc b1("_1"), b2("_2"), b3("_3"), b4("_4");
  Banc* bancs[4] = {&b1, &b2, &b3, &b4};
  uint16_t ports[4];
  for (int i = 0; i < 4; ++i) ports[i] = bancs[i]->PreparerRelais("NiveauSecurite:1;;");
  ServeurPrincipal principal(b1, MotDePasseSpr, "principal.txt");
  ASSERT_GT(principal.port, 0) << principal.p->Sortie();
  std::unique_ptr<Processus> relais[4];
  auto lancer = [&](int i, const std::string& aSortie) {
    const uint16_t amont = i == 0 ? principal.port : ports[i - 1];
    relais[i] = std::make_unique<Processus>(ArgsRelais(amont), bancs[i]->env, bancs[i]->racine / aSortie);
  };
  for (int i = 0; i < 4; ++i) {
    lancer(i, "relais.out");
    ASSERT_TRUE(Attendre([&] { return relais[i]->Contient("Etat 11\n") && PortEcoute(ports[i]); }, 60000))
        << relais[i]->Sortie();
  }
  using Horloge = std::chrono::steady_clock;
  for (int k = 0; k < 10; ++k) {
    ::kill(relais[1]->pid, SIGKILL);
    ::waitpid(relais[1]->pid, nullptr, 0);
    relais[1]->pid = -1;
    ASSERT_TRUE(
        Attendre([&] { return !PortEcoute(ports[1]) && !PortEcoute(ports[2]) && !PortEcoute(ports[3]); }, 30000));
    std::size_t avant[4];
    for (int i = 2; i < 4; ++i) avant[i] = Occurrences(relais[i]->Sortie(), "Etat 11\n");
    // Down for 0.5 to 5 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(500 + 500 * (k % 10)));
    const auto depart = Horloge::now();
    lancer(1, "relais" + std::to_string(k) + ".out");
    Horloge::time_point revenu[4] = {depart, {}, {}, {}};
    bool tous = false;
    while (!tous && Horloge::now() - depart < std::chrono::seconds(120)) {
      tous = true;
      for (int i = 1; i < 4; ++i) {
        if (revenu[i] != Horloge::time_point{}) continue;
        const bool ok =
            (i == 1 ? relais[i]->Contient("Etat 11\n") : Occurrences(relais[i]->Sortie(), "Etat 11\n") > avant[i]) &&
            PortEcoute(ports[i]);
        if (ok) revenu[i] = Horloge::now();
        else tous = false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(tous) << k;
    auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    std::printf("restart %d (down %d ms): level 2 up %lld ms after its start, level 3 %lld ms after it, level 4 %lld ms after level 3\n",
                k + 1, 500 + 500 * (k % 10), (long long)ms(revenu[1] - depart), (long long)ms(revenu[2] - revenu[1]),
                (long long)ms(revenu[3] - revenu[2]));
    EXPECT_LE(ms(revenu[2] - revenu[1]), 5000) << k;
    EXPECT_LE(ms(revenu[3] - revenu[2]), 5000) << k;
  }
  for (int i = 3; i >= 0; --i) relais[i]->Arreter();
}

namespace RelaisBoutEnBout_detail {

// A host behind a school's privileged address reconnecting in a loop: it connects and closes at
// once, or after a byte, or stays silent (up to 40 such at a time, the oldest then dropped). It
// tries every aPauseMs at most: the sanitizer build of the relay takes a few hundred connections a
// second, and a loop faster than that measures how fast it accepts, not whom it lets in.
struct HoteEnBoucle {
  std::atomic<bool> arret{false};
  std::atomic<int> essais{0};
  std::thread fil;
  HoteEnBoucle(const char* aSource, uint16_t aPort, int aPauseMs) {
    fil = std::thread([this, source = std::string(aSource), aPort, aPauseMs] {
      std::deque<int> muets;
      sockaddr_in src{}, dst{};
      src.sin_family = dst.sin_family = AF_INET;
      ::inet_pton(AF_INET, source.c_str(), &src.sin_addr);
      dst.sin_port = htons(aPort);
      dst.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      for (int i = 0; !arret; ++i) {
        int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::bind(s, reinterpret_cast<sockaddr*>(&src), sizeof src);
        if (::connect(s, reinterpret_cast<sockaddr*>(&dst), sizeof dst) != 0) {
          ::close(s);
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          continue;
        }
        ++essais;
        if (aPauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(aPauseMs));
        if (i % 3 == 2) {
          muets.push_back(s);
          if (muets.size() > 40) {
            ::close(muets.front());
            muets.pop_front();
          }
          continue;
        }
        if (i % 3 == 1) (void)!::send(s, "\x01", 1, MSG_NOSIGNAL);
        ::close(s);
      }
      for (int s : muets) ::close(s);
    });
  }
  ~HoteEnBoucle() {
    arret = true;
    fil.join();
  }
};

// 80 posts of a school logging in one after another behind its privileged address while one of
// its hosts churns; each post's login time (ms; -1: never logged in).
struct EcoleDerriereUneAdresse {
  Banc b;
  uint16_t portRelais;
  ServeurPrincipal principal;
  std::unique_ptr<Processus> relais;
  explicit EcoleDerriereUneAdresse(
      const std::string& aRelaisTxt = "NiveauSecurite:1;ParametreSecuriteClientServeurPrivilegiees:127.0.0.3:127.0.0.3:;;")
      : portRelais(b.PreparerRelais(aRelaisTxt)), principal(b, MotDePasseSpr, "principal.txt") {
    relais = std::make_unique<Processus>(ArgsRelais(principal.port), b.env, b.racine / "relais.out");
  }
  bool Pret() {
    return Attendre([&] { return relais->Contient("Etat 11\n") && PortEcoute(portRelais); }) &&
           temoin.Connecter(portRelais, "MAR", "martin", "secret2");
  }
  // Sub-connections the main server opened since it started, as a witness post behind the relay
  // asks it (-1: no answer).
  TClientTest temoin;
  int SousConnexionsPrincipal() {
    uint8_t n[12] = {};
    if (temoin.RequeteAuServeur(TServeurTest::CodeSousConnexions, 0, 0, nullptr, false, n, 12) != 1) return -1;
    return int(LireUInt32LE(n + 8));
  }
  std::vector<double> Postes(int aNombre, const char* aSource) {
    return Postes(aNombre, [aSource](int) { return std::string(aSource); });
  }
  std::vector<double> Postes(int aNombre, const std::function<std::string(int)>& aSource) {
    using Horloge = std::chrono::steady_clock;
    std::vector<std::unique_ptr<TClientTest>> postes;
    std::vector<Horloge::time_point> debuts;
    for (int i = 0; i < aNombre; ++i) {
      auto p = std::make_unique<TClientTest>();
      TClientTest* c = p.get();
      c->GetCommunicationTcp()->adresseLocale = aSource(i);
      c->StatutDemande = DemandeModif;
      c->DefinirServeur("127.0.0.1", std::to_string(portRelais));
      c->SurCommunicationPrete = [c](TKoClientServeur*, int32_t) { c->Identifier(0, {"DUP", "dupont", "secret1", ""}); };
      debuts.push_back(Horloge::now());
      c->Activer(CommunicationTcp);
      postes.push_back(std::move(p));
      AttendreCondition([] { return false; }, 50);
    }
    std::vector<double> ms(postes.size(), -1);
    auto finis = [&] {
      int n = 0;
      for (size_t i = 0; i < postes.size(); ++i) {
        if (ms[i] < 0 && postes[i]->loginRecu && postes[i]->resultatLogin == LoginOk)
          ms[i] = std::chrono::duration<double, std::milli>(Horloge::now() - debuts[i]).count();
        n += postes[i]->loginRecu || !postes[i]->GetTcpActif();
      }
      return n == int(postes.size());
    };
    AttendreCondition(finis, 60000);
    for (auto& p : postes) p->Desactiver(MDA_Aucun, 0, true);
    return ms;
  }
};

// A churner spread over the /16s 127.48 to 127.51: aParSeconde connections a second, each from an
// address never used before (each try in the next /16, then the next /24 of 127.x.0-99), each held
// silent until the relay closes it (its login delay at the latest).
struct BaratteurEtale {
  std::atomic<bool> arret{false};
  std::atomic<int> essais{0};
  std::thread fil;
  BaratteurEtale(uint16_t aPort, int aParSeconde) {
    fil = std::thread([this, aPort, aParSeconde] {
      using Horloge = std::chrono::steady_clock;
      std::deque<std::pair<int, Horloge::time_point>> ouvertes;
      sockaddr_in dst{};
      dst.sin_family = AF_INET;
      dst.sin_port = htons(aPort);
      dst.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      const auto debut = Horloge::now();
      for (int n = 0; !arret;) {
        const auto maintenant = Horloge::now();
        const int dus = int(std::chrono::duration<double>(maintenant - debut).count() * aParSeconde);
        for (; n < dus; ++n) {
          sockaddr_in src{};
          src.sin_family = AF_INET;
          src.sin_addr.s_addr = htonl(uint32_t(127) << 24 | uint32_t(48 + n % 4) << 16 | uint32_t(n / 4 % 100) << 8 |
                                      uint32_t(1 + n / 400 % 250));
          const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
          ::bind(s, reinterpret_cast<sockaddr*>(&src), sizeof src);
          ::connect(s, reinterpret_cast<sockaddr*>(&dst), sizeof dst);
          ouvertes.push_back({s, maintenant});
          ++essais;
        }
        // What the relay sends is read; one it closed, or held 10 s, is closed here.
        for (auto& [s, t] : ouvertes) {
          if (s < 0) continue;
          char b[512];
          ssize_t r;
          while ((r = ::recv(s, b, sizeof b, MSG_DONTWAIT)) > 0) {
          }
          if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN && errno != EINPROGRESS) ||
              maintenant - t > std::chrono::seconds(40)) {
            ::close(s);
            s = -1;
          }
        }
        while (!ouvertes.empty() && ouvertes.front().first < 0) ouvertes.pop_front();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      for (auto& [s, t] : ouvertes)
        if (s >= 0) ::close(s);
    });
  }
  ~BaratteurEtale() {
    arret = true;
    fil.join();
  }
};

}  // namespace RelaisBoutEnBout_detail

// One host behind a school's privileged address reconnects in a loop: the school's posts still log
// in, and what the loop costs the main server stays bounded (nothing, as it never speaks).
TEST(RelaisBoutEnBout, HoteEnBoucleDerriereUneAdressePrivilegiee) {
  EcoleDerriereUneAdresse ecole;
  ASSERT_GT(ecole.principal.port, 0);
  ASSERT_TRUE(ecole.Pret()) << ecole.relais->Sortie();
  const int avant = ecole.SousConnexionsPrincipal();
  ASSERT_GT(avant, 0);
  HoteEnBoucle hote("127.0.0.3", ecole.portRelais, 8);
  AttendreCondition([&] { return hote.essais > 200; }, 10000);
  const std::vector<double> ms = ecole.Postes(80, "127.0.0.3");
  const int essais = hote.essais;
  const int entres = int(std::count_if(ms.begin(), ms.end(), [](double m) { return m >= 0; }));
  EXPECT_GE(entres, 76) << ecole.relais->Sortie();
  EXPECT_GT(essais, 500);  // faster than the address's rate all along
  // One sub-connection a post, none for the host that never speaks.
  EXPECT_LE(ecole.SousConnexionsPrincipal() - avant, 80);
  ecole.relais->Arreter();
}

// Figures, run by hand (--gtest_also_run_disabled_tests): the same, with the posts' login p99 and
// the sub-connections the main server made per second (VESTRAL_PAUSE_HOTE_MS: the host's pause).
TEST(RelaisBoutEnBout, DISABLED_MesuresHoteEnBoucle) {
  EcoleDerriereUneAdresse ecole;
  ASSERT_TRUE(ecole.Pret()) << ecole.relais->Sortie();
  const int avant = ecole.SousConnexionsPrincipal();
  const auto debut = std::chrono::steady_clock::now();
  const char* pause = std::getenv("VESTRAL_PAUSE_HOTE_MS");
  HoteEnBoucle hote("127.0.0.3", ecole.portRelais, pause ? std::atoi(pause) : 8);
  AttendreCondition([&] { return hote.essais > 200; }, 10000);
  std::vector<double> ms = ecole.Postes(80, "127.0.0.3");
  const double secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
  const int essais = hote.essais;
  std::vector<double> entres;
  for (double m : ms)
    if (m >= 0) entres.push_back(m);
  std::sort(entres.begin(), entres.end());
  const double p99 = entres.empty() ? -1 : entres[std::min(entres.size() - 1, size_t(0.99 * double(entres.size())))];
  std::printf("MESURE postes entres %zu sur 80, login p99 %.0f ms; hote: %.0f essais/s; sous-connexions %.1f/s (%d en %.1f s)\n",
              entres.size(), p99, essais / secondes, (ecole.SousConnexionsPrincipal() - avant) / secondes,
              ecole.SousConnexionsPrincipal() - avant, secondes);
  ecole.relais->Arreter();
}

// A churner spread over many networks holds its connections silent, faster than the door's rate and
// beyond the relay's places; posts come from a /24 and a /16 that never logged in (their /16 is
// churned): the silent connections give their places up first, the posts that speak keep theirs,
// and what the churn costs the main server is nothing.
TEST(RelaisBoutEnBout, PostesFroidsParmiUneBaratteEtalee) {
  EcoleDerriereUneAdresse ecole("NiveauSecurite:1;;");
  ASSERT_GT(ecole.principal.port, 0);
  ASSERT_TRUE(ecole.Pret()) << ecole.relais->Sortie();
  const int avant = ecole.SousConnexionsPrincipal();
  ASSERT_GT(avant, 0);
  BaratteurEtale baratteur(ecole.portRelais, 150);
  // Past the relay's 256 places, and enough endings to mark the posts' /16.
  ASSERT_TRUE(Attendre([&] { return baratteur.essais > 900; }, 30000));
  const std::vector<double> ms =
      ecole.Postes(20, [](int i) { return "127.50.200." + std::to_string(1 + i); });
  const int essais = baratteur.essais;
  const int entres = int(std::count_if(ms.begin(), ms.end(), [](double m) { return m >= 0; }));
  EXPECT_GE(entres, 19) << ecole.relais->Sortie();
  EXPECT_GT(essais, 1000);
  // One sub-connection a post that speaks, none for a connection that never does.
  EXPECT_LE(ecole.SousConnexionsPrincipal() - avant, 20);
  ecole.relais->Arreter();
}

// The main server's exclusive mode goes with its link: once the relay is linked again to a main
// server that is no longer in that mode, its posts' requests go up again (in the mode, the relay
// refuses them itself). Killed once, stopped cleanly once.
TEST(RelaisBoutEnBout, ModeExclusifDuPrincipalPartAvecSaLiaison) {
  Banc b;
  const uint16_t portRelais = b.PreparerRelais("NiveauSecurite:1;;");
  auto principal = std::make_unique<ServeurPrincipal>(b, MotDePasseSpr, "principal0.txt");
  ASSERT_GT(principal->port, 0) << principal->p->Sortie();
  const uint16_t port = principal->port;
  Processus relais(ArgsRelais(port), b.env, b.racine / "relais.out");
  auto echo = [](TClientTest& aPoste, const std::string& aTexte, std::string& aReponse) {
    char tampon[32] = {};
    uint32_t taille = 0;
    const uint8_t r = aPoste.RequeteAuServeur(TServeurTest::CodeEcho, 0, uint32_t(aTexte.size()), aTexte.data(), false,
                                              tampon, sizeof tampon, &taille);
    aReponse.assign(tampon, taille);
    return r;
  };
  for (int tour = 0; tour < 2; ++tour) {
    SCOPED_TRACE("tour " + std::to_string(tour));
    ASSERT_TRUE(Attendre(
        [&] { return Occurrences(relais.Sortie(), "Etat 11\n") >= std::size_t(tour) + 1 && PortEcoute(portRelais); },
        40000))
        << relais.Sortie();
    TClientTest a;
    ASSERT_TRUE(a.Connecter(portRelais, "DUP", "dupont", "secret1"));
    std::string reponse;
    EXPECT_EQ(echo(a, "libre", reponse), 1);
    EXPECT_EQ(reponse, "libre");
    EXPECT_FALSE(a.GetCommunicationTcp()->modeExclusif);
    // The main server goes into exclusive mode and says so to every connection.
    std::vector<uint8_t> ordre(9 + 212, 0);
    EcrireUInt32LE(ordre.data(), CM_MODE_EXCLUSIF_MODIFIE);
    ordre[8] = 1;
    ordre[9 + 1] = 1;
    ordre[9 + 2] = 1;
    uint8_t r = 0;
    ASSERT_EQ(a.RequeteAuServeur(TServeurTest::CodeMessage, 0, uint32_t(ordre.size()), ordre.data(), false, &r, 1), 1);
    ASSERT_TRUE(AttendreCondition([&] { return a.GetCommunicationTcp()->modeExclusif; }, 5000));
    EXPECT_NE(echo(a, "exclusif", reponse), 1);
    // Gone, and back without it.
    if (tour == 0) {
      ::kill(principal->p->pid, SIGKILL);
      principal->p->Attendre(10000);
    } else {
      principal->p->Arreter();
    }
    ASSERT_TRUE(AttendreCondition([&] { return !a.GetTcpActif(); }, 10000));
    principal = std::make_unique<ServeurPrincipal>(b, MotDePasseSpr, "principal" + std::to_string(tour + 1) + ".txt",
                                                   port);
    ASSERT_EQ(principal->port, port) << principal->p->Sortie();
    ASSERT_TRUE(Attendre(
        [&] { return Occurrences(relais.Sortie(), "Etat 11\n") >= std::size_t(tour) + 2 && PortEcoute(portRelais); },
        40000))
        << relais.Sortie();
    TClientTest c;
    ASSERT_TRUE(c.Connecter(portRelais, "MAR", "martin", "secret2"));
    EXPECT_EQ(echo(c, "repris", reponse), 1) << relais.Sortie();
    EXPECT_EQ(reponse, "repris");
    EXPECT_FALSE(c.GetCommunicationTcp()->modeExclusif);
    c.Desactiver(MDA_Aucun, 0, true);
    a.Desactiver(MDA_Aucun, 0, true);
  }
  relais.Arreter();
}

namespace RelaisBoutEnBout_detail {

// A post that logs in through the relay again each time it is cut, and asks echoes (two at most in
// flight) while it is logged in. An echo still unanswered long after it was asked, whether the post
// is still on or cut since, was lost on the way.
struct PosteEchos : TClientTest {
  static constexpr int64_t DelaiPerteMs = 4000;
  uint16_t port = 0;
  bool enLigne = false;
  int64_t essaiMs = -1;
  uint32_t prochain = 0;
  int64_t dernierEnvoiMs = 0;
  std::map<uint32_t, int64_t> enAttente;  // echo -> asked at
  int envoyes = 0, repondus = 0, perdus = 0, coupes = 0, logins = 0;
  bool demander = true;
  std::vector<std::string> detailPerdus;
  static int64_t Ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void TraiterReponse(int32_t, const uint8_t* aDonnees, uint32_t aTaille) override {
    if (aTaille < 2 || aDonnees[0] != 1) return;
    const std::string texte(reinterpret_cast<const char*>(aDonnees) + 1, aTaille - 1);
    if (auto it = enAttente.find(uint32_t(std::stoul(texte))); it != enAttente.end()) {
      enAttente.erase(it);
      ++repondus;
    }
  }
  // When the main server last ran again after a pause: an echo asked before waits from then on.
  static inline int64_t repriseMs = 0;
  void Compter(int64_t aMaintenant, bool aCoupe) {
    for (auto it = enAttente.begin(); it != enAttente.end();) {
      if (aMaintenant - std::max(it->second, repriseMs) >= DelaiPerteMs) {
        ++perdus;
        detailPerdus.push_back("echo " + std::to_string(it->first) + " demande " +
                               std::to_string(it->second - loginMs) + " ms apres le login, sans reponse depuis " +
                               std::to_string(aMaintenant - it->second) + " ms" + (aCoupe ? " (coupe)" : ""));
        it = enAttente.erase(it);
      } else if (aCoupe) {
        ++coupes;
        it = enAttente.erase(it);
      } else {
        ++it;
      }
    }
  }
  int64_t loginMs = 0;
  void Tour() {
    const int64_t t = Ms();
    if (enLigne && !GetTcpActif()) {
      enLigne = false;
      Compter(t, true);
    }
    if (!enLigne) {
      if (essaiMs >= 0 && loginRecu && resultatLogin == LoginOk && GetTcpActif()) {
        enLigne = true;
        essaiMs = -1;
        loginMs = t;
        ++logins;
      } else if (essaiMs < 0 || t - essaiMs > 3000 || (!GetTcpActif() && t - essaiMs > 100)) {
        Desactiver(MDA_Aucun, 0, true);
        loginRecu = false;
        StatutDemande = DemandeModif;
        DefinirServeur("127.0.0.1", std::to_string(port));
        SurCommunicationPrete = [this](TKoClientServeur*, int32_t) { Identifier(0, {"DUP", "dupont", "secret1", ""}); };
        essaiMs = t;
        Activer(CommunicationTcp);
      }
      return;
    }
    Compter(t, false);
    if (demander && enAttente.size() < 2 && t - dernierEnvoiMs >= 50) {
      const std::string texte = std::to_string(++prochain);
      TCommunicationTcpClient* c = GetCommunicationTcp();
      c->EnvoyerRequete(c->AdresseConnexion(0), TServeurTest::CodeEcho, 0, texte.data(), uint32_t(texte.size()));
      enAttente[prochain] = t;
      dernierEnvoiMs = t;
      ++envoyes;
    }
  }
};

// The main server comes and goes on one port (up aHaut, down aBas, ms ranges), stopped in turn
// cleanly and killed, while aPostes posts log in again through the relay and ask echoes.
struct BancFlappant {
  Banc b;
  uint16_t portRelais = 0, portPrincipal = 0;
  std::unique_ptr<Processus> relais, principal;
  std::vector<std::unique_ptr<PosteEchos>> postes;
  int cycles = 0;
  explicit BancFlappant(int aPostes) {
    portRelais = b.PreparerRelais("NiveauSecurite:1;;");
    portPrincipal = PortLibre();
    PosteEchos::repriseMs = 0;
    for (int i = 0; i < aPostes; ++i) {
      postes.push_back(std::make_unique<PosteEchos>());
      postes.back()->port = portRelais;
    }
  }
  // Runs the loop's events and the posts for aMs.
  void Tourner(int64_t aMs) {
    const int64_t fin = PosteEchos::Ms() + aMs;
    while (PosteEchos::Ms() < fin) {
      for (auto& p : postes) p->Tour();
      AttendreCondition([] { return false; }, 10);
    }
  }
  bool Demarrer() {
    const std::vector<std::string> args{VESTRAL_SERVEUR_TEST, "--port-tcp", std::to_string(portPrincipal),
                                        "--spr", MotDePasseSpr, "--niveau", "1", "--user", "DUP:dupont:secret1"};
    const fs::path sortie = b.racine / ("principal" + std::to_string(cycles) + ".txt");
    principal = std::make_unique<Processus>(args, b.env, sortie);
    const int64_t fin = PosteEchos::Ms() + 20000;
    while (!principal->Contient("PRET ") && PosteEchos::Ms() < fin) {
      Tourner(20);
      // Its port held a moment by another test's process: started again on it.
      if (principal->Contient("activation impossible")) {
        principal->Attendre(5000);
        Tourner(200);
        principal = std::make_unique<Processus>(args, b.env, sortie);
      }
    }
    return principal->Contient("PRET ");
  }
  void Arreter(bool aTuer) {
    if (!principal || principal->pid <= 0) return;
    ::kill(principal->pid, aTuer ? SIGKILL : SIGTERM);
    const int64_t fin = PosteEchos::Ms() + 10000;
    while (::waitpid(principal->pid, nullptr, WNOHANG) != principal->pid && PosteEchos::Ms() < fin) Tourner(10);
    principal->pid = -1;
  }
  // For aDureeMs and aCycles comings and goings at least (a loaded machine makes them longer).
  void Flapper(int64_t aDureeMs, int aCycles, unsigned aGraine) {
    std::mt19937 alea(aGraine);
    const int64_t fin = PosteEchos::Ms() + aDureeMs;
    ASSERT_TRUE(Demarrer()) << principal->Sortie();
    while (PosteEchos::Ms() < fin || cycles < aCycles) {
      Tourner(std::uniform_int_distribution<int64_t>(2000, 5000)(alea));
      const int64_t bas = std::uniform_int_distribution<int64_t>(1000, 3000)(alea);
      if (cycles % 3 == 2) {
        ::kill(principal->pid, SIGSTOP);
        Tourner(bas);
        ::kill(principal->pid, SIGCONT);
        PosteEchos::repriseMs = PosteEchos::Ms();
      } else {
        Arreter(cycles % 3 == 1);
        Tourner(bas);
        ASSERT_TRUE(Demarrer()) << principal->Sortie();
      }
      ++cycles;
    }
  }
  int Somme(int PosteEchos::*aChamp) const {
    int n = 0;
    for (const auto& p : postes) n += (*p).*aChamp;
    return n;
  }
};

}  // namespace RelaisBoutEnBout_detail

// The main server comes and goes: every echo a post asks while logged in is answered, or the post
// is cut meanwhile; none waits unanswered on a link that holds. Each way of going twice; a longer
// check by hand: VESTRAL_FLAP_MS (flapping time) and VESTRAL_FLAP_POSTES.
TEST(RelaisBoutEnBout, ServeurPrincipalQuiVaEtVientRienDePerdu) {
  const char* lPostes = std::getenv("VESTRAL_FLAP_POSTES");
  const char* lDuree = std::getenv("VESTRAL_FLAP_MS");
  BancFlappant banc(lPostes ? std::atoi(lPostes) : 8);
  banc.relais = std::make_unique<Processus>(ArgsRelais(banc.portPrincipal), banc.b.env, banc.b.racine / "relais.out");
  banc.Flapper(lDuree ? std::atoi(lDuree) : 0, 6, 91);
  // The main server stays: every post logs in again, and what was asked is all answered.
  banc.Tourner(8000);
  // Nothing more is asked: what is still on its way has its whole delay to come back.
  for (auto& p : banc.postes) p->demander = false;
  const int64_t fin = PosteEchos::Ms() + PosteEchos::DelaiPerteMs;
  while (PosteEchos::Ms() < fin &&
         std::any_of(banc.postes.begin(), banc.postes.end(), [](const auto& p) { return !p->enAttente.empty(); }))
    banc.Tourner(20);
  for (auto& p : banc.postes) p->Compter(PosteEchos::Ms() + PosteEchos::DelaiPerteMs, false);
  std::string detail;
  for (const auto& p : banc.postes)
    for (const auto& d : p->detailPerdus) detail += d + "\n";
  std::printf("MESURE %d cycles: %d echos demandes, %d repondus, %d perdus, %d coupes; %d logins\n", banc.cycles,
              banc.Somme(&PosteEchos::envoyes), banc.Somme(&PosteEchos::repondus), banc.Somme(&PosteEchos::perdus),
              banc.Somme(&PosteEchos::coupes), banc.Somme(&PosteEchos::logins));
  EXPECT_GT(banc.Somme(&PosteEchos::repondus), 500);
  EXPECT_EQ(banc.Somme(&PosteEchos::perdus), 0) << detail << banc.relais->Sortie();
  for (auto& p : banc.postes) p->Desactiver(MDA_Aucun, 0, true);
  banc.relais->Arreter();
}

// The school's postcode and department pushed by the main server to the relay's own ident: an
// order the relay does not apply as sent is refused, said with its reason in the refusal line of
// its burst, and changes nothing; a well-formed one is applied (the base the relay sends back
// holds it).
TEST(RelaisBoutEnBout, OrdresDeLEtablissementMalFormesRefusesEtDits) {
  Banc b;
  const uint16_t portRelais = b.PreparerRelais("NiveauSecurite:1;;");
  ServeurPrincipal principal(b, MotDePasseSpr, "principal.txt");
  ASSERT_GT(principal.port, 0) << principal.p->Sortie();
  Processus relais(ArgsRelais(principal.port), b.env, b.racine / "relais.out");
  ASSERT_TRUE(Attendre([&] { return relais.Contient("Etat 11"); })) << relais.Sortie();
  // The relay is the stand-in's first connection.
  const std::vector<int> idents = ConnexionsAcceptees(principal.p->Sortie());
  ASSERT_FALSE(idents.empty()) << principal.p->Sortie();
  const int32_t propre = idents[0];
  TClientTest poste;
  ASSERT_TRUE(poste.Connecter(principal.port, "MAR", "martin", "secret2"));
  auto pousser = [&](uint32_t aCode, const std::vector<uint8_t>& aParametre) {
    const std::vector<uint8_t> requete =
        ConstruireRequeteServeur(aCode, {propre, 2}, 0, aParametre.data(), uint32_t(aParametre.size()));
    std::vector<uint8_t> m(9);
    EcrireUInt32LE(m.data(), CM_ENVOYER_REQUETE);
    EcrireUInt32LE(m.data() + 4, uint32_t(propre));
    m[8] = 2;
    m.insert(m.end(), requete.begin(), requete.end());
    uint8_t r = 0;
    ASSERT_EQ(poste.RequeteAuServeur(TServeurTest::CodeMessage, 0, uint32_t(m.size()), m.data(), false, &r, 1), 1);
  };
  // A text image of aTaille bytes whose length byte is aLongueur, then aTexte's characters over and over.
  auto image = [](size_t aTaille, uint8_t aLongueur, const std::string& aTexte) {
    std::vector<uint8_t> v(aTaille, 0);
    v[0] = aLongueur;
    for (size_t i = 1; i < aTaille; ++i) v[i] = uint8_t(aTexte[(i - 1) % aTexte.size()]);
    return v;
  };
  const uint32_t cp = 0x80020003, ville = 0x80020004, departement = 0x80020006;
  struct Cas {
    const char* nom;
    uint32_t code;
    std::vector<uint8_t> parametre;
    std::string raison;  // empty: applied
  };
  // Each burst holds at most as many refusals as a line names.
  const std::vector<std::vector<Cas>> rafales = {
      {{"postcode", cp, image(11, 5, "75013"), ""},
       {"postcode one past its field", cp, image(11, 11, "9"), "texte de 11 caract\xC3\xA8res, son champ en tient 10"},
       {"postcode in a longer image", cp, image(21, 20, "8"), "texte de 20 caract\xC3\xA8res, son champ en tient 10"},
       {"department", departement, image(31, 30, "Dept"), ""},
       {"department one past its image", departement, image(31, 31, "E"),
        "texte de 31 caract\xC3\xA8res, son champ en tient 30"},
       {"department in its field's size", departement, image(41, 40, "F"),
        "texte de 40 caract\xC3\xA8res, son champ en tient 30"}},
      {{"postcode image cut short", cp, image(5, 4, "G"), "param\xC3\xA8tre de 5 octets, il en faut au moins 11"},
       {"postcode at its length's limit", cp, image(255, 255, "H"),
        "texte de 255 caract\xC3\xA8res, son champ en tient 10"},
       {"town one past its field", ville, image(31, 31, "J"), "texte de 31 caract\xC3\xA8res, son champ en tient 30"}},
  };
  // The relay writes its lines in UTF-8.
  const std::string refuses = "ordres refus\xC3\xA9s : ";
  for (const auto& rafale : rafales) {
    const size_t debut = relais.Sortie().size();
    size_t refusAttendus = 0;
    for (const Cas& k : rafale) {
      pousser(k.code, k.parametre);
      if (!k.raison.empty()) ++refusAttendus;
    }
    // The burst's line, once its 10 s are over: its count, and each refusal with its reason.
    std::string ligne;
    ASSERT_TRUE(Attendre(
        [&] {
          const std::string s = relais.Sortie();
          const size_t p = s.find(refuses, debut);
          if (p == std::string::npos) return false;
          ligne = s.substr(p, s.find('\n', p) - p);
          return true;
        },
        20000))
        << relais.Sortie().substr(debut);
    EXPECT_EQ(ligne.rfind(refuses + std::to_string(refusAttendus) + " (", 0), 0u) << ligne;
    for (const Cas& k : rafale) {
      if (k.raison.empty()) continue;
      SCOPED_TRACE(k.nom);
      char code[16];
      std::snprintf(code, sizeof code, "0x%08X", k.code);
      EXPECT_NE(ligne.find(std::string(code) + ", connexion " + std::to_string(propre) + " : " + k.raison),
                std::string::npos)
          << ligne;
    }
  }
  // What was applied: the base the relay sends in exclusive mode holds the well-formed texts only.
  TClientTest a;
  ASSERT_TRUE(a.Connecter(portRelais, "DUP", "dupont", "secret1"));
  ASSERT_EQ(a.RequeteAuServeur(TServeurTest::CodeDemanderStream, 2, 0, nullptr, false, nullptr, 0), 1);
  auto contient = [&](const std::vector<uint8_t>& aOctets) {
    uint8_t r = 0;
    return poste.RequeteAuServeur(TServeurTest::CodeStreamContient, 0, uint32_t(aOctets.size()), aOctets.data(), false,
                                  &r, 1) == 1 &&
           r == 1;
  };
  ASSERT_TRUE(Attendre([&] { return contient(image(6, 5, "75013")); }, 15000)) << relais.Sortie();
  EXPECT_TRUE(contient(image(31, 30, "Dept")));
  // Nor any refused one, cut to its field.
  for (const auto& t : {image(11, 10, "9"), image(11, 10, "8"), image(31, 30, "E"), image(31, 30, "F"),
                        image(11, 10, "H"), image(31, 30, "J")})
    EXPECT_FALSE(contient(t)) << char(t[1]);
  a.Desactiver(MDA_Aucun, 0, true);
  poste.Desactiver(MDA_Aucun, 0, true);
  relais.Arreter();
}
