// Requests and streams across loopback sockets, for 1, 10 and 100 concurrent
// clients, directly against the stand-in main server (a child process) and
// through a relay pair (the system's own, in a second child process). Counters: median round trip of a
// request (us) and stream throughput (bytes per second).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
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
    if (aRelais) {
      direct.clear();
      aClients = std::max(aClients, relayes.size());
    } else {
      relayes.clear();
      aClients = std::max(aClients, direct.size());
    }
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
  const std::string parametre(64, 'p');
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
  if (!durees.empty()) {
    std::nth_element(durees.begin(), durees.begin() + durees.size() / 2, durees.end());
    aState.counters["rtt_median_us"] = durees[durees.size() / 2];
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
}

void RequetesDirectes(benchmark::State& s) { AllerRetours(s, false); }
void RequetesRelais(benchmark::State& s) { AllerRetours(s, true); }
void StreamsDirects(benchmark::State& s) { Streams(s, false); }
void StreamsRelais(benchmark::State& s) { Streams(s, true); }

}  // namespace LinkWireBench_detail

using namespace LinkWireBench_detail;

BENCHMARK(RequetesDirectes)->Arg(1)->Arg(10)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RequetesRelais)->Arg(1)->Arg(10)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StreamsDirects)->Arg(1)->Arg(10)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StreamsRelais)->Arg(1)->Arg(10)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);
