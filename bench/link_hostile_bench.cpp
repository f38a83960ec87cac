// 50 well-behaved clients loop echo requests through a relay pair (the
// system's own, in a child process, with the link limits of the settings) to
// the stand-in main server: alone, then beside attackers (one peer flooding
// version requests that never reads, 200 slowloris and 200 silent
// connections, a garbage sender). Counters: p50/p99 round trip (ms), failed
// logins, the relay process's RSS (MB) idle, peak under attack and 15 s after.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "link/testsupport/PairesTest.cpp"  // test helpers, compiled into this program
#include "link/testsupport/ServeurTest.h"
#include "platform/BoucleEvenements.h"

namespace LinkHostileBench_detail {

using Horloge = std::chrono::steady_clock;
const std::string MotDePasseSpr = "Sup3rSecret";

std::string CheminServeur() {
  if (const char* e = std::getenv("VESTRAL_SERVEUR_TEST")) return e;
  std::filesystem::path moi = std::filesystem::read_symlink("/proc/self/exe");
  return (moi.parent_path().parent_path() / "bin" / "vestral-serveur-test").string();
}

double RssMo(qint64 aPid) {
  std::ifstream f("/proc/" + std::to_string(aPid) + "/status");
  std::string l;
  while (std::getline(f, l))
    if (l.rfind("VmRSS:", 0) == 0) return std::atof(l.c_str() + 6) / 1024.0;
  return 0;
}

void Pomper(int aMs) { TBoucleEvenements::Instance().AttendreQue([] { return false; }, aMs); }

int Connecter(const char* aSource, uint16_t aPort, int aTamponReception = 0) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (aTamponReception > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &aTamponReception, sizeof aTamponReception);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::inet_pton(AF_INET, aSource, &a.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  sockaddr_in s{};
  s.sin_family = AF_INET;
  s.sin_port = htons(aPort);
  ::inet_pton(AF_INET, "127.0.0.1", &s.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&s), sizeof s) != 0) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

std::vector<uint8_t> Trame(uint32_t aCode, int32_t aIdent) {
  uint8_t m[15] = {1, 0};
  for (int i = 0; i < 4; ++i) m[2 + i] = uint8_t(aCode >> (8 * i));
  for (int i = 0; i < 4; ++i) m[6 + i] = uint8_t(uint32_t(aIdent) >> (8 * i));
  m[10] = 2;
  std::vector<uint8_t> t(6 + 64);
  uLongf n = 64;
  compress2(t.data() + 6, &n, m, sizeof m, 9);
  t.resize(6 + n);
  t[0] = 1;
  t[1] = 1;
  for (int i = 0; i < 4; ++i) t[2 + i] = uint8_t(n >> (8 * i));
  return t;
}

// The flooder's own ident: read from the relay's first frames (CM_ENVOYER_IDENT_CONNEXION (0, L)).
int32_t LireIdent(int aFd) {
  std::vector<uint8_t> lu;
  const auto fin = Horloge::now() + std::chrono::seconds(5);
  while (Horloge::now() < fin) {
    Pomper(20);
    uint8_t b[4096];
    ssize_t n;
    while ((n = ::recv(aFd, b, sizeof b, 0)) > 0) lu.insert(lu.end(), b, b + n);
    for (size_t p = 0; p + 6 <= lu.size();) {
      uint32_t l = lu[p + 2] | lu[p + 3] << 8 | lu[p + 4] << 16 | uint32_t(lu[p + 5]) << 24;
      if (p + 6 + l > lu.size()) break;
      uint8_t m[256];
      uLongf tm = sizeof m;
      if (lu[p + 1] == 1 && uncompress(m, &tm, lu.data() + p + 6, l) == Z_OK && tm >= 23) {
        uint32_t code = m[2] | m[3] << 8 | m[4] << 16 | uint32_t(m[5]) << 24;
        if (code == CM_ENVOYER_IDENT_CONNEXION) return int32_t(m[19] | m[20] << 8 | m[21] << 16 | uint32_t(m[22]) << 24);
      }
      p += 6 + l;
    }
  }
  return 0;
}

struct TAttaque {
  int inondation = -1;
  std::vector<uint8_t> lot;
  std::vector<int> lents, muets;
  int dechets = -1;
  std::mt19937 alea{42};
  Horloge::time_point dernierOctet = Horloge::now();

  void Demarrer(uint16_t aPort) {
    inondation = Connecter("127.0.0.2", aPort, 4096);
    const int32_t ident = LireIdent(inondation);
    const auto t = Trame(CM_DEMANDER_INFOS_VERSION, ident);
    for (int i = 0; i < 2000; ++i) lot.insert(lot.end(), t.begin(), t.end());
    for (int i = 0; i < 200; ++i) {
      if (int fd = Connecter("127.0.0.3", aPort); fd >= 0) lents.push_back(fd);
      if (int fd = Connecter("127.0.0.4", aPort); fd >= 0) muets.push_back(fd);
    }
    dechets = Connecter("127.0.0.5", aPort);
  }
  // One step of every attacker (never blocks).
  void Tour() {
    if (inondation >= 0) while (::send(inondation, lot.data(), lot.size(), MSG_NOSIGNAL) > 0) {}
    if (Horloge::now() - dernierOctet > std::chrono::seconds(1)) {
      dernierOctet = Horloge::now();
      for (int fd : lents) ::send(fd, "\x01", 1, MSG_NOSIGNAL);
    }
    if (dechets >= 0) {
      std::vector<uint8_t> d(4096);
      for (auto& o : d) o = uint8_t(alea());
      if (::send(dechets, d.data(), d.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN) {
        ::close(dechets);
        dechets = -1;
      }
    }
  }
  ~TAttaque() {
    for (int fd : lents) ::close(fd);
    for (int fd : muets) ::close(fd);
    if (inondation >= 0) ::close(inondation);
    if (dechets >= 0) ::close(dechets);
  }
};

struct TMesure {
  std::vector<double> ms;
  int echecs = 0;
  double Centile(double q) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))];
  }
};

// Each client in turn sends one echo and waits for it, for aDuree.
void Boucle(std::vector<std::unique_ptr<TClientTest>>& aClients, TMesure& aMesure, std::chrono::seconds aDuree,
            TAttaque* aAttaque, double* aPic, qint64 aPid) {
  const auto fin = Horloge::now() + aDuree;
  while (Horloge::now() < fin) {
    for (auto& c : aClients) {
      if (aAttaque) aAttaque->Tour();
      const auto t0 = Horloge::now();
      std::string r;
      if (Echo(*c, "bonjour", r) != 1) ++aMesure.echecs;
      aMesure.ms.push_back(std::chrono::duration<double, std::milli>(Horloge::now() - t0).count());
    }
    if (aPic) *aPic = std::max(*aPic, RssMo(aPid));
  }
}

}  // namespace LinkHostileBench_detail

namespace lhb = LinkHostileBench_detail;

static void ClientsSousAttaque(benchmark::State& aState) {
  TBoucleEvenements::Instance();
  TProcessusServeurTest serveur(lhb::CheminServeur(), {"--spr", lhb::MotDePasseSpr, "--user", "DUP:dupont:secret1"});
  TProcessusServeurTest relais(lhb::CheminServeur(),
                               {"--spr", lhb::MotDePasseSpr, "--relais-vers", std::to_string(serveur.portTcp), "--limites"});
  if (!serveur.Pret() || !relais.Pret()) {
    aState.SkipWithError("environment not ready");
    return;
  }
  for (auto _ : aState) {
    std::vector<std::unique_ptr<TClientTest>> clients;
    int loginsRates = 0;
    for (int i = 0; i < 50; ++i) {
      auto c = std::make_unique<TClientTest>();
      if (!c->Connecter(relais.portTcp, "DUP", "dupont", "secret1") || c->resultatLogin != LoginOk) ++loginsRates;
      else clients.push_back(std::move(c));
    }
    lhb::Pomper(1000);
    const double repos = lhb::RssMo(relais.Pid());
    lhb::TMesure seuls, attaques;
    lhb::Boucle(clients, seuls, std::chrono::seconds(10), nullptr, nullptr, 0);
    double pic = repos;
    {
      lhb::TAttaque attaque;
      attaque.Demarrer(relais.portTcp);
      // New logins during the attack too.
      for (int i = 0; i < 5; ++i) {
        auto c = std::make_unique<TClientTest>();
        if (!c->Connecter(relais.portTcp, "DUP", "dupont", "secret1") || c->resultatLogin != LoginOk) ++loginsRates;
      }
      lhb::Boucle(clients, attaques, std::chrono::seconds(20), &attaque, &pic, relais.Pid());
    }
    lhb::Pomper(15000);
    const double apres = lhb::RssMo(relais.Pid());
    aState.counters["p50_seuls_ms"] = seuls.Centile(0.5);
    aState.counters["p99_seuls_ms"] = seuls.Centile(0.99);
    aState.counters["p50_attaque_ms"] = attaques.Centile(0.5);
    aState.counters["p99_attaque_ms"] = attaques.Centile(0.99);
    aState.counters["echecs_requetes"] = seuls.echecs + attaques.echecs;
    aState.counters["logins_rates"] = loginsRates;
    aState.counters["rss_repos_mo"] = repos;
    aState.counters["rss_pic_mo"] = pic;
    aState.counters["rss_apres_mo"] = apres;
    for (auto& c : clients) c->Desactiver(MDA_Aucun, 0, true);
  }
}
BENCHMARK(ClientsSousAttaque)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
