// Requests and streams across loopback sockets, for 1, 10 and 100 concurrent
// clients, directly against the stand-in main server (a child process) and
// through a relay pair (the system's own, in a second child process). Direct
// and relayed runs of one case are registered next to each other, so that a
// ratio is read from one run with the machine in the same state. Requests carry
// 64 bytes, 4 KiB of text or 4 KiB of random (incompressible) bytes.
// Counters: round trip of a request (median and quartiles, us), stream
// throughput (bytes per second), and the CPU time (user + system, from
// /proc) the main server and the relay spent per request or per stream MiB.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "link/testsupport/PairesTest.cpp"  // test helpers, compiled into this program
#include "link/testsupport/ServeurTest.h"
#include "platform/BoucleEvenements.h"

namespace LinkWireBench_detail {

constexpr int32_t TailleStream = 262144;
const std::string MotDePasseSpr = "Sup3rSecret";

std::string CheminServeur() {
  if (const char* e = std::getenv("VESTRAL_SERVEUR_TEST")) return e;
  std::filesystem::path moi = std::filesystem::read_symlink("/proc/self/exe");
  return (moi.parent_path().parent_path() / "bin" / "vestral-serveur-test").string();
}

struct TEnvironnement {
  std::unique_ptr<TProcessusServeurTest> serveur;
  std::unique_ptr<TProcessusServeurTest> relais;
  std::vector<std::unique_ptr<TClientTest>> direct, relayes;

  // Only the clients of the measured path stay connected: every request is
  // announced to all connections, so idle clients of the other path would cost.
  bool Preparer(size_t aClients, bool aRelais) {
    if (!serveur) {
      serveur = std::make_unique<TProcessusServeurTest>(
          CheminServeur(), std::vector<std::string>{"--spr", MotDePasseSpr, "--user", "DUP:dupont:secret1", "--taille-stream",
                                                    std::to_string(TailleStream)});
      if (!serveur->Pret()) return false;
      relais = std::make_unique<TProcessusServeurTest>(
          CheminServeur(), std::vector<std::string>{"--spr", MotDePasseSpr, "--relais-vers", std::to_string(serveur->portTcp)});
      if (!relais->Pret()) return false;
    }
    // Exactly aClients stay connected: a figure for few clients taken after one
    // for many must not carry the idle clients of the earlier run.
    auto& garder = aRelais ? relayes : direct;
    (aRelais ? direct : relayes).clear();
    if (garder.size() > aClients) garder.resize(aClients);
    AttendreCondition([] { return false; }, 100);  // let both ends see the closings
    while (!aRelais && direct.size() < aClients) {
      auto c = std::make_unique<TClientTest>();
      if (!c->Connecter(serveur->portTcp, "DUP", "dupont", "secret1") || c->resultatLogin != LoginOk) return false;
      direct.push_back(std::move(c));
    }
    while (aRelais && relayes.size() < aClients) {
      auto c = std::make_unique<TClientTest>();
      if (!c->Connecter(relais->portTcp, "DUP", "dupont", "secret1") || c->resultatLogin != LoginOk) return false;
      relayes.push_back(std::move(c));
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

// CPU of the main server and of the relay over a measured run.
struct TMesureCpu {
  TEnvironnement& env;
  double serveur0 = TempsCpuUs(env.serveur->Pid()), relais0 = TempsCpuUs(env.relais->Pid());
  void Rapporter(benchmark::State& aState, double aUnites, const char* aSuffixe, bool aRelais) const {
    if (aUnites <= 0) return;
    aState.counters[std::string("serveur_cpu_us_") + aSuffixe] = (TempsCpuUs(env.serveur->Pid()) - serveur0) / aUnites;
    if (aRelais)
      aState.counters[std::string("relais_cpu_us_") + aSuffixe] = (TempsCpuUs(env.relais->Pid()) - relais0) / aUnites;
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
void AllerRetours(benchmark::State& aState, bool aRelais) {
  const size_t n = static_cast<size_t>(aState.range(0));
  TEnvironnement& env = Environnement();
  if (!env.Preparer(n, aRelais)) {
    aState.SkipWithError("environment not ready");
    return;
  }
  auto& clients = aRelais ? env.relayes : env.direct;
  std::vector<double> durees;
  const std::string parametre = Parametre(aState.range(1));
  const TMesureCpu cpu{env};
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
  cpu.Rapporter(aState, double(aState.items_processed()), "par_requete", aRelais);
  if (!durees.empty()) {
    aState.counters["rtt_q1_us"] = Quantile(durees, 0.25);
    aState.counters["rtt_median_us"] = Quantile(durees, 0.5);
    aState.counters["rtt_q3_us"] = Quantile(durees, 0.75);
  }
}

// Every client downloads the stand-in's stream (256 KiB, 4096-byte chunks, one in flight).
void Streams(benchmark::State& aState, bool aRelais) {
  const size_t n = static_cast<size_t>(aState.range(0));
  TEnvironnement& env = Environnement();
  if (!env.Preparer(n, aRelais)) {
    aState.SkipWithError("environment not ready");
    return;
  }
  auto& clients = aRelais ? env.relayes : env.direct;
  const TMesureCpu cpu{env};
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
  cpu.Rapporter(aState, double(aState.bytes_processed()) / (1024.0 * 1024.0), "par_mio", aRelais);
}

void RequetesDirectes(benchmark::State& s) { AllerRetours(s, false); }
void RequetesRelais(benchmark::State& s) { AllerRetours(s, true); }
void StreamsDirects(benchmark::State& s) { Streams(s, false); }
void StreamsRelais(benchmark::State& s) { Streams(s, true); }

}  // namespace LinkWireBench_detail

using namespace LinkWireBench_detail;

// Direct then relayed for each case, interleaved.
#define CAS_REQUETES(n, genre)                                                                              \
  BENCHMARK(RequetesDirectes)->Args({n, genre})->UseRealTime()->Unit(benchmark::kMillisecond); \
  BENCHMARK(RequetesRelais)->Args({n, genre})->UseRealTime()->Unit(benchmark::kMillisecond)
CAS_REQUETES(1, 0);
CAS_REQUETES(1, 1);
CAS_REQUETES(1, 2);
CAS_REQUETES(10, 0);
CAS_REQUETES(10, 1);
CAS_REQUETES(10, 2);
CAS_REQUETES(100, 0);
CAS_REQUETES(100, 1);
CAS_REQUETES(100, 2);
#define CAS_STREAMS(n)                                                                        \
  BENCHMARK(StreamsDirects)->Arg(n)->UseRealTime()->Unit(benchmark::kMillisecond); \
  BENCHMARK(StreamsRelais)->Arg(n)->UseRealTime()->Unit(benchmark::kMillisecond)
CAS_STREAMS(1);
CAS_STREAMS(10);
CAS_STREAMS(100);
