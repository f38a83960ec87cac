// Lookups of the translation dictionary built from the program's own texts.
#include <benchmark/benchmark.h>

#include "core/ChainesRessources.h"
#include "platform/ModulesRessources.h"
#include "store/Traduction.h"

namespace store_traduction_bench {

// The dictionary is built before the loop and torn down after it, so the timing covers lookups
// alone.
void ParCle(benchmark::State& aEtat) {
  InitialiserTraduction();
  for (auto _ : aEtat) benchmark::DoNotOptimize(TraduireCle("EcnPrincipalRelaisArrete"));
  FinaliserTraduction();
}
BENCHMARK(ParCle);

void CleAbsente(benchmark::State& aEtat) {
  // Built once ahead of the loop, so constructing this string is not part of the measured miss.
  const std::string absente = "CleQuiNExistePas";  // not in the catalogue
  InitialiserTraduction();
  for (auto _ : aEtat) benchmark::DoNotOptimize(TraduireCle(absente));
  FinaliserTraduction();
}
BENCHMARK(CleAbsente);

void ParIdentifiant(benchmark::State& aEtat) {
  InitialiserTraduction();
  for (auto _ : aEtat)
    benchmark::DoNotOptimize(TraduireIdRessourceEnPageDeCode(IdChaineRessourceMax, ModulePrincipal(), 0));
  FinaliserTraduction();
}
BENCHMARK(ParIdentifiant);

// Here the build and the teardown both sit inside the loop, so the reported figure is their sum
// and not the build alone.
void ConstructionDuDictionnaire(benchmark::State& aEtat) {
  for (auto _ : aEtat) {
    InitialiserTraduction();
    FinaliserTraduction();
  }
}
BENCHMARK(ConstructionDuDictionnaire)->Unit(benchmark::kMillisecond);

}  // namespace store_traduction_bench
