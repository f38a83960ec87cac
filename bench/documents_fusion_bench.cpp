// Mail merge of a letter with many fields (each in a bold run, one a line):
// the merge's time grows with the letter's size and its fields, so 4x the
// fields (and 4x the letter) take about 4x the time. Timed: the merge itself,
// with the view it rebuilds; the letter is loaded outside the timing.

#include <benchmark/benchmark.h>

#include <string>

#include "documents/courriers/Publipostage.h"
#include "platform/Forms.h"

namespace documents_fusion_bench_detail {

std::string Lettre(int64_t aRubriques) {
  std::string r = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n\\pard\\f0\\fs20 ";
  for (int64_t i = 0; i < aRubriques; ++i) r += "Ligne " + std::to_string(i) + " : {\\b \\'abDate\\'bb}\\par\r\n";
  return r + "}";
}

void Fusion(benchmark::State& s) {
  AssurerApplicationGraphique();
  const std::string lLettre = Lettre(s.range(0));
  TTexteRiche t;
  for (auto _ : s) {
    s.PauseTiming();
    t.ChargerRTF(lLettre);
    s.ResumeTiming();
    benchmark::DoNotOptimize(FusionnerEleve(t, ContexteFusion{}));
  }
  s.counters["octets"] = static_cast<double>(lLettre.size());
  s.SetComplexityN(s.range(0));
}
BENCHMARK(Fusion)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace documents_fusion_bench_detail
