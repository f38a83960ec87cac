// 10^5 pupils created through the table template (local road: counter idents,
// link checks, change notices) and walked in each of its 7 indexes, against the
// same work done on a bare record table with the same indexes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/NumerosTables.h"

namespace tables_eleves_bench_detail {
namespace E = DispositionEleve;
constexpr uint32_t Nombre = 100000;

// The records are built once, on first use, from a fixed seed, so Template and Nu load the same
// bytes and no generation time is spent inside their loops.
const std::vector<std::vector<uint8_t>>& Jeu()
{
  static const std::vector<std::vector<uint8_t>> lJeu = [] {
    std::mt19937 g(42);
    std::vector<std::vector<uint8_t>> v;
    for (uint32_t i = 0; i < Nombre; ++i) {
      // Zero filling leaves the link fields at 0 and the bytes behind the shorter texts defined.
      std::vector<uint8_t> e(E::Taille, 0);
      // The last name gets 8 to 17 characters and the first name 4 to 11. With the length byte
      // stored in front, both fit the 26-byte segments that Nu declares for them.
      std::string lNom(8 + g() % 10, 'a'), lPrenom(4 + g() % 8, 'a');
      for (char& c : lNom) c = static_cast<char>('A' + g() % 26);
      for (char& c : lPrenom) c = static_cast<char>('a' + g() % 26);
      e[E::Nom] = static_cast<uint8_t>(lNom.size());
      std::memcpy(e.data() + E::Nom + 1, lNom.data(), lNom.size());
      e[E::Prenom] = static_cast<uint8_t>(lPrenom.size());
      std::memcpy(e.data() + E::Prenom + 1, lPrenom.data(), lPrenom.size());
      // About one pupil in four is marked and one in ten is historical, so the indexes on these
      // bytes hold very long runs of equal keys.
      e[E::Marque] = g() % 4 == 0;
      e[E::Historique] = g() % 10 == 0;
      v.push_back(std::move(e));
    }
    return v;
  }();
  return lJeu;
}

// Callback shared by both benchmarks, so its cost per record is the same on each side; d must
// point to a uint64_t.
bool Compter(void* d)
{
  ++*static_cast<uint64_t*>(d);
  return false;
}

void Template(benchmark::State& aEtat)
{
  const auto& lJeu = Jeu();
  for (auto _ : aEtat) {
    // Resetting the ident counter makes each iteration start from the same state, whatever the
    // previous one created.
    CompteursArticles[0][NumeroTable::Eleve] = 0;
    UniteEleve.CreerTable();
    for (const auto& e : lJeu) UniteEleve.Creer(0x802A0100, e.data());
    uint64_t n = 0;
    for (uint32_t i = 0; i <= 7; ++i) UniteEleve.PourChaque(i, &Compter, &n);
    benchmark::DoNotOptimize(n);
    UniteEleve.LibererTable();
  }
}

void Nu(benchmark::State& aEtat)
{
  const auto& lJeu = Jeu();
  for (auto _ : aEtat) {
    void* h = nullptr;
    XiCreer(h, 0, E::Taille, 8);
    // The record buffer is the table handle itself: segments are declared as addresses inside it,
    // and each record is written there before XiInserer.
    auto* r = static_cast<uint8_t*>(h);
    XiDefinirIndex(h, 1, 1, true);
    XiDefinirSegment(h, 1, 1, r + 4, 4, &ComparaisonCardinaux);
    XiDefinirIndex(h, 2, 2, false);
    XiDefinirSegment(h, 2, 1, r + E::Nom, 26, &ComparaisonString);
    XiDefinirSegment(h, 2, 2, r + E::Prenom, 26, &ComparaisonString);
    XiDefinirIndex(h, 3, 1, false);
    XiDefinirSegment(h, 3, 1, r + E::Classe, 4, &ComparaisonCardinaux);
    XiDefinirIndex(h, 4, 1, false);
    XiDefinirSegment(h, 4, 1, r + E::Responsable, 4, &ComparaisonCardinaux);
    XiDefinirIndex(h, 5, 3, false);
    XiDefinirSegment(h, 5, 1, r + E::Marque, 1, &ComparaisonBooleensInverses);
    XiDefinirSegment(h, 5, 2, r + E::Nom, 26, &ComparaisonString);
    XiDefinirSegment(h, 5, 3, r + E::Prenom, 26, &ComparaisonString);
    XiDefinirIndex(h, 6, 1, false);
    XiDefinirSegment(h, 6, 1, r + E::MaitreDeStage, 4, &ComparaisonCardinaux);
    XiDefinirIndex(h, 7, 1, false);
    XiDefinirSegment(h, 7, 1, r + E::Historique, 1, &ComparaisonBooleensInverses);
    uint32_t lIdent = 0;
    for (const auto& e : lJeu) {
      std::memcpy(r, e.data(), E::Taille);
      ++lIdent;
      // Must follow the full copy, which would otherwise overwrite bytes 4 to 7 with the zeros of
      // the generated record. The idents run from 1 to 100000, keeping the unique index 1 free of
      // duplicates.
      std::memcpy(r + 4, &lIdent, 4);
      XiInserer(r);
    }
    uint64_t n = 0;
    // Walk 0 comes on top of the seven indexes defined above, as in Template. If all eight visit
    // the 100000 records, n ends at 800000.
    for (uint32_t i = 0; i <= 7; ++i) XiPourChaque(h, i, &Compter, &n, nullptr, nullptr, false);
    benchmark::DoNotOptimize(n);
    XiLiberer(h);
  }
}
}  // namespace tables_eleves_bench_detail

BENCHMARK(tables_eleves_bench_detail::Template)->Unit(benchmark::kMillisecond);
BENCHMARK(tables_eleves_bench_detail::Nu)->Unit(benchmark::kMillisecond);
