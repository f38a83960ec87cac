// Requests and streams across loopback sockets, for 1, 10 and 100 concurrent
// clients, on four paths to the stand-in main server (a child process):
// directly, through a hop (a process that only passes bytes on, one connection
// to the server per client: what any process in between costs, the floor of a
// relay's), through the stand-in's own relay mode (the link's relay pair alone,
// in a second child process) and through the relay program as assembled
// (vestral-relais, its door, filters and log). The paths of one case are
// registered next to each other, so that a ratio is read from one run with the
// machine in the same state.
// Requests carry 64 bytes, 4 KiB of text or 4 KiB of random (incompressible)
// bytes.
// Counters: round trip of a request (median and quartiles, us), stream
// throughput (bytes per second), and the CPU time (user + system, from /proc)
// the main server and the process in between spent per request or per stream
// MiB. AppelsRelais: the system calls the relay makes per request and per stream
// MiB (one client, the relay run under vestral-compte-appels; its times are a
// traced process's, not to be compared).
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "link/testsupport/PairesTest.cpp"  // test helpers, compiled into this program
#include "link/testsupport/ServeurTest.h"
#include "platform/BoucleEvenements.h"
#include "relay/testsupport/PortsEssai.cpp"  // test helpers, compiled into this program
#include "relay/testsupport/RelaisReel.cpp"

namespace LinkWireBench_detail {

constexpr int32_t TailleStream = 262144;
const std::string MotDePasseSpr = "Sup3rSecret";

// A program of the build's bin folder (VESTRAL_SERVEUR_TEST names another stand-in, a relay of an
// earlier build for a figure before a change).
std::string CheminBin(const char* aNom) {
  if (const char* e = std::getenv("VESTRAL_SERVEUR_TEST"); e && std::string(aNom) == "vestral-serveur-test") return e;
  std::filesystem::path moi = std::filesystem::read_symlink("/proc/self/exe");
  return (moi.parent_path().parent_path() / "bin" / aNom).string();
}
std::string CheminServeur() { return CheminBin("vestral-serveur-test"); }

// The hop: a child process passing bytes on, each client's connection to its own connection to the
// server (epoll, a read and a write per burst).
class TSaut {
 public:
  explicit TSaut(uint16_t aPortServeur) {
    const int ecoute = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    if (::bind(ecoute, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(ecoute, 128) != 0 ||
        ::getsockname(ecoute, reinterpret_cast<sockaddr*>(&a), &l) != 0) {
      ::close(ecoute);
      return;
    }
    port = ntohs(a.sin_port);
    pid = ::fork();
    if (pid == 0) {
      Boucle(ecoute, aPortServeur);
      ::_exit(0);
    }
    ::close(ecoute);
  }
  ~TSaut() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  pid_t pid = -1;
  uint16_t port = 0;

 private:
  static void Boucle(int aEcoute, uint16_t aPortServeur) {
    const int ep = ::epoll_create1(0);
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = aEcoute;
    ::epoll_ctl(ep, EPOLL_CTL_ADD, aEcoute, &e);
    std::map<int, int> autre;
    static char tampon[1 << 16];
    epoll_event prets[64];
    const int un = 1;
    for (;;) {
      const int n = ::epoll_wait(ep, prets, 64, -1);
      for (int i = 0; i < n; ++i) {
        const int fd = prets[i].data.fd;
        if (fd == aEcoute) {
          const int c = ::accept(aEcoute, nullptr, nullptr);
          if (c < 0) continue;
          const int s = ::socket(AF_INET, SOCK_STREAM, 0);
          sockaddr_in a{};
          a.sin_family = AF_INET;
          a.sin_port = htons(aPortServeur);
          a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
          if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(s);
            ::close(c);
            continue;
          }
          for (int x : {c, s}) {
            ::setsockopt(x, IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
            e.data.fd = x;
            ::epoll_ctl(ep, EPOLL_CTL_ADD, x, &e);
          }
          autre[c] = s;
          autre[s] = c;
          continue;
        }
        auto it = autre.find(fd);
        if (it == autre.end()) continue;
        const ssize_t r = ::read(fd, tampon, sizeof tampon);
        bool ferme = r <= 0;
        for (ssize_t ecrits = 0; !ferme && ecrits < r;) {
          const ssize_t w = ::write(it->second, tampon + ecrits, size_t(r - ecrits));
          if (w <= 0) ferme = true;
          ecrits += w;
        }
        if (ferme) {
          const int o = it->second;
          ::close(fd);
          ::close(o);
          autre.erase(fd);
          autre.erase(o);
        }
      }
    }
  }
};

enum class TChemin { Direct, Saut, Relais, Programme };

struct TEnvironnement {
  std::unique_ptr<TProcessusServeurTest> serveur;
  std::unique_ptr<TProcessusServeurTest> relais;
  std::unique_ptr<TSaut> saut;
  std::unique_ptr<TRelaisReel> programme;
  std::map<TChemin, std::vector<std::unique_ptr<TClientTest>>> clients;

  int64_t PidIntermediaire(TChemin aChemin) const {
    switch (aChemin) {
      case TChemin::Relais:
        return relais->Pid();
      case TChemin::Programme:
        return programme->pid;
      case TChemin::Saut:
        return saut->pid;
      case TChemin::Direct:
        break;
    }
    return 0;
  }
  uint16_t Port(TChemin aChemin) const {
    switch (aChemin) {
      case TChemin::Relais:
        return relais->portTcp;
      case TChemin::Programme:
        return programme->portTcp;
      case TChemin::Saut:
        return saut->port;
      case TChemin::Direct:
        break;
    }
    return serveur->portTcp;
  }

  // Only the clients of the measured path stay connected: every request is
  // announced to all connections, so idle clients of the other paths would cost.
  bool Preparer(size_t aClients, TChemin aChemin) {
    if (!serveur) {
      serveur = std::make_unique<TProcessusServeurTest>(
          CheminServeur(), std::vector<std::string>{"--spr", MotDePasseSpr, "--user", "DUP:dupont:secret1", "--taille-stream",
                                                    std::to_string(TailleStream)});
      if (!serveur->Pret()) return false;
      relais = std::make_unique<TProcessusServeurTest>(
          CheminServeur(), std::vector<std::string>{"--spr", MotDePasseSpr, "--relais-vers", std::to_string(serveur->portTcp)});
      if (!relais->Pret()) return false;
      saut = std::make_unique<TSaut>(serveur->portTcp);
      if (saut->pid <= 0) return false;
    }
    // The relay program only for its own cases: its start does not hold up the others.
    if (aChemin == TChemin::Programme && !programme) {
      programme =
          std::make_unique<TRelaisReel>(VESTRAL_RELAIS_BIN, serveur->portTcp, MotDePasseSpr, "NiveauSecurite:1;;");
      if (!programme->Pret()) {
        programme.reset();
        return false;
      }
    }
    // Exactly aClients stay connected: a figure for few clients taken after one
    // for many must not carry the idle clients of the earlier run.
    for (auto& [chemin, liste] : clients)
      if (chemin != aChemin) liste.clear();
    auto& garder = clients[aChemin];
    if (garder.size() > aClients) garder.resize(aClients);
    AttendreCondition([] { return false; }, 100);  // let both ends see the closings
    while (garder.size() < aClients) {
      auto c = std::make_unique<TClientTest>();
      if (!c->Connecter(Port(aChemin), "DUP", "dupont", "secret1") || c->resultatLogin != LoginOk) return false;
      garder.push_back(std::move(c));
    }
    return true;
  }
};

TEnvironnement& Environnement() {
  TBoucleEvenements::Instance();  // created first, so that it outlives the child processes
  static TEnvironnement e;
  return e;
}

using Horloge = std::chrono::steady_clock;

// CPU time (user + system) a child process has used so far, in microseconds.
double TempsCpuUs(int64_t aPid) {
  std::ifstream f("/proc/" + std::to_string(aPid) + "/stat");
  std::string ligne;
  if (aPid <= 0 || !std::getline(f, ligne)) return 0;
  // Fields after the command name, which is in parentheses and may hold spaces.
  std::istringstream reste(ligne.substr(ligne.rfind(')') + 2));
  std::string champ;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && reste >> champ; ++i) {
    if (i == 14) utime = std::stoll(champ);
    if (i == 15) stime = std::stoll(champ);
  }
  return double(utime + stime) * 1e6 / double(sysconf(_SC_CLK_TCK));
}

// CPU of the main server and of the process in between (relay or hop) over a measured run.
struct TMesureCpu {
  TEnvironnement& env;
  TChemin chemin;
  double serveur0 = TempsCpuUs(env.serveur->Pid()), milieu0 = TempsCpuUs(env.PidIntermediaire(chemin));
  void Rapporter(benchmark::State& aState, double aUnites, const char* aSuffixe) const {
    if (aUnites <= 0) return;
    aState.counters[std::string("serveur_cpu_us_") + aSuffixe] = (TempsCpuUs(env.serveur->Pid()) - serveur0) / aUnites;
    if (chemin != TChemin::Direct)
      aState.counters[std::string("milieu_cpu_us_") + aSuffixe] =
          (TempsCpuUs(env.PidIntermediaire(chemin)) - milieu0) / aUnites;
  }
};

// Request parameter of a case: 0 = 64 bytes, 1 = 4 KiB of text, 2 = 4 KiB of random bytes.
std::string Parametre(int64_t aGenre) {
  if (aGenre == 0) return std::string(64, 'p');
  std::string p(4096, ' ');
  std::mt19937 g(11);
  static const char* mots[] = {"eleve ", "classe ", "note ", "absence ", "12,50 ", "trimestre "};
  for (size_t i = 0; i < p.size();) {
    if (aGenre == 2) {
      p[i++] = static_cast<char>(g());
      continue;
    }
    for (const char* m = mots[g() % 6]; *m && i < p.size(); ++m) p[i++] = *m;
  }
  return p;
}

double Quantile(std::vector<double>& aValeurs, double aQ) {
  const size_t k = std::min(aValeurs.size() - 1, static_cast<size_t>(aQ * double(aValeurs.size())));
  std::nth_element(aValeurs.begin(), aValeurs.begin() + static_cast<std::ptrdiff_t>(k), aValeurs.end());
  return aValeurs[k];
}

// Every client keeps one request in flight; each answer sends the next.
void AllerRetours(benchmark::State& aState, TChemin aChemin) {
  const size_t n = static_cast<size_t>(aState.range(0));
  TEnvironnement& env = Environnement();
  if (!env.Preparer(n, aChemin)) {
    aState.SkipWithError("environment not ready");
    return;
  }
  auto& clients = env.clients[aChemin];
  std::vector<double> durees;
  const std::string parametre = Parametre(aState.range(1));
  const TMesureCpu cpu{env, aChemin};
  for (auto _ : aState) {
    const int parClient = 20;
    std::vector<Horloge::time_point> depart(n);
    std::vector<int> restants(n, parClient);
    size_t actifs = n;
    for (size_t i = 0; i < n; ++i) {
      TCommunicationTcpClient* t = clients[i]->GetCommunicationTcp();
      t->OnReceptionReponseRequete = [&, i, t](int32_t, const uint8_t*, uint32_t) {
        durees.push_back(std::chrono::duration<double, std::micro>(Horloge::now() - depart[i]).count());
        if (--restants[i] == 0) {
          --actifs;
          return;
        }
        depart[i] = Horloge::now();
        t->EnvoyerRequete(t->AdresseConnexion(0), TServeurTest::CodeEcho, 0, parametre.data(), static_cast<uint32_t>(parametre.size()));
      };
      depart[i] = Horloge::now();
      t->EnvoyerRequete(t->AdresseConnexion(0), TServeurTest::CodeEcho, 0, parametre.data(), static_cast<uint32_t>(parametre.size()));
    }
    if (!AttendreCondition([&] { return actifs == 0; }, 60000)) {
      aState.SkipWithError("requests lost");
      break;
    }
    aState.SetItemsProcessed(aState.items_processed() + static_cast<int64_t>(n) * parClient);
  }
  for (auto& c : clients) {
    TCommunicationTcpClient* t = c->GetCommunicationTcp();
    t->OnReceptionReponseRequete = [c = c.get()](int32_t i, const uint8_t* d, uint32_t s) { c->TraiterReponse(i, d, s); };
  }
  cpu.Rapporter(aState, double(aState.items_processed()), "par_requete");
  if (!durees.empty()) {
    aState.counters["rtt_q1_us"] = Quantile(durees, 0.25);
    aState.counters["rtt_median_us"] = Quantile(durees, 0.5);
    aState.counters["rtt_q3_us"] = Quantile(durees, 0.75);
  }
}

// Every client downloads the stand-in's stream (256 KiB, 4096-byte chunks, one in flight).
void Streams(benchmark::State& aState, TChemin aChemin) {
  const size_t n = static_cast<size_t>(aState.range(0));
  TEnvironnement& env = Environnement();
  if (!env.Preparer(n, aChemin)) {
    aState.SkipWithError("environment not ready");
    return;
  }
  auto& clients = env.clients[aChemin];
  const TMesureCpu cpu{env, aChemin};
  for (auto _ : aState) {
    size_t recus = 0;
    for (size_t i = 0; i < n; ++i) {
      clients[i]->SurLireStream = [&](TKoClientServeur*, const std::vector<uint8_t>& s, TypeGenreStream) {
        if (s.size() == static_cast<size_t>(TailleStream)) ++recus;
      };
      clients[i]->DemanderStream(StreamInfosUtilisateur);
    }
    if (!AttendreCondition([&] { return recus == n; }, 120000)) {
      aState.SkipWithError("streams lost");
      break;
    }
    aState.SetBytesProcessed(aState.bytes_processed() + static_cast<int64_t>(n) * TailleStream);
  }
  cpu.Rapporter(aState, double(aState.bytes_processed()) / (1024.0 * 1024.0), "par_mio");
}

void RequetesDirectes(benchmark::State& s) { AllerRetours(s, TChemin::Direct); }
void RequetesSaut(benchmark::State& s) { AllerRetours(s, TChemin::Saut); }
void RequetesRelais(benchmark::State& s) { AllerRetours(s, TChemin::Relais); }
void RequetesProgramme(benchmark::State& s) { AllerRetours(s, TChemin::Programme); }
void StreamsDirects(benchmark::State& s) { Streams(s, TChemin::Direct); }
void StreamsSaut(benchmark::State& s) { Streams(s, TChemin::Saut); }
void StreamsRelais(benchmark::State& s) { Streams(s, TChemin::Relais); }
void StreamsProgramme(benchmark::State& s) { Streams(s, TChemin::Programme); }

// The relay's system calls: one client's 64-byte requests one after another, then its streams.
void AppelsRelais(benchmark::State& aState) {
  TBoucleEvenements::Instance();
  TEnvironnement& env = Environnement();
  if (!env.Preparer(0, TChemin::Direct)) {
    aState.SkipWithError("environment not ready");
    return;
  }
  const std::string fichier = std::filesystem::temp_directory_path() / ("link_wire_appels_" + std::to_string(::getpid()));
  TProcessusServeurTest relais(CheminBin("vestral-compte-appels"),
                               {fichier, CheminServeur(), "--spr", MotDePasseSpr, "--relais-vers",
                                std::to_string(env.serveur->portTcp)});
  TClientTest client;
  if (!relais.Pret() || !client.Connecter(relais.portTcp, "DUP", "dupont", "secret1")) {
    aState.SkipWithError("traced relay not ready (ptrace refused?)");
    return;
  }
  auto Compter = [&](const std::function<void()>& aTravail) {
    ::kill(pid_t(relais.Pid()), SIGUSR1);
    AttendreCondition([] { return false; }, 200);
    aTravail();
    std::filesystem::remove(fichier);
    ::kill(pid_t(relais.Pid()), SIGUSR2);
    AttendreCondition([&] { return std::filesystem::exists(fichier); }, 5000);
    std::map<long, double> appels;
    std::ifstream f(fichier);
    long numero = 0;
    double nombre = 0;
    while (f >> numero >> nombre) appels[numero] = nombre;
    return appels;
  };
  const std::string parametre = Parametre(0);
  const int requetes = 200;
  int recues = 0;
  std::map<long, double> parRequete, parMio;
  for (auto _ : aState) {
    parRequete = Compter([&] {
      std::string r;
      for (int i = 0; i < requetes; ++i) recues += Echo(client, parametre, r) == 1;
    });
    parMio = Compter([&] {
      for (int i = 0; i < 4; ++i) {
        bool recu = false;
        client.SurLireStream = [&](TKoClientServeur*, const std::vector<uint8_t>&, TypeGenreStream) { recu = true; };
        client.DemanderStream(StreamInfosUtilisateur);
        AttendreCondition([&] { return recu; }, 60000);
      }
    });
  }
  if (recues != requetes * int(aState.iterations())) aState.SkipWithError("requests lost");
  const double mio = 4.0 * TailleStream / (1024.0 * 1024.0) * double(aState.iterations());
  const double n = double(requetes) * double(aState.iterations());
  auto Rapporter = [&](const std::map<long, double>& aAppels, double aUnites, const std::string& aSuffixe) {
    double total = 0;
    for (const auto& [numero, k] : aAppels) total += k;
    aState.counters["appels_" + aSuffixe] = total / aUnites;
    for (const auto& [nom, numero] : std::vector<std::pair<const char*, long>>{{"read", SYS_read},
                                                                                 {"write", SYS_write},
                                                                                 {"ppoll", SYS_ppoll},
                                                                                 {"ioctl", SYS_ioctl},
                                                                                 {"getsockopt", SYS_getsockopt}}) {
      auto it = aAppels.find(numero);
      aState.counters[std::string(nom) + "_" + aSuffixe] = it == aAppels.end() ? 0 : it->second / aUnites;
    }
  };
  Rapporter(parRequete, n, "par_requete");
  Rapporter(parMio, mio, "par_mio");
  client.Desactiver(MDA_Aucun, 0, true);
  std::filesystem::remove(fichier);
}

}  // namespace LinkWireBench_detail

using namespace LinkWireBench_detail;

// Direct, hop, relay mode and relay program for each case, interleaved.
#define CAS_REQUETES(n, genre)                                                                 \
  BENCHMARK(RequetesDirectes)->Args({n, genre})->UseRealTime()->Unit(benchmark::kMillisecond); \
  BENCHMARK(RequetesSaut)->Args({n, genre})->UseRealTime()->Unit(benchmark::kMillisecond);     \
  BENCHMARK(RequetesRelais)->Args({n, genre})->UseRealTime()->Unit(benchmark::kMillisecond);   \
  BENCHMARK(RequetesProgramme)->Args({n, genre})->UseRealTime()->Unit(benchmark::kMillisecond)
CAS_REQUETES(1, 0);
CAS_REQUETES(1, 1);
CAS_REQUETES(1, 2);
CAS_REQUETES(10, 0);
CAS_REQUETES(10, 1);
CAS_REQUETES(10, 2);
CAS_REQUETES(100, 0);
CAS_REQUETES(100, 1);
CAS_REQUETES(100, 2);
#define CAS_STREAMS(n)                                                             \
  BENCHMARK(StreamsDirects)->Arg(n)->UseRealTime()->Unit(benchmark::kMillisecond); \
  BENCHMARK(StreamsSaut)->Arg(n)->UseRealTime()->Unit(benchmark::kMillisecond);    \
  BENCHMARK(StreamsRelais)->Arg(n)->UseRealTime()->Unit(benchmark::kMillisecond);  \
  BENCHMARK(StreamsProgramme)->Arg(n)->UseRealTime()->Unit(benchmark::kMillisecond)
CAS_STREAMS(1);
CAS_STREAMS(10);
CAS_STREAMS(100);
BENCHMARK(AppelsRelais)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
