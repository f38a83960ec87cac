// Mail merge of a letter with many fields (each in a bold run, one a line),
// timed as the preview makes the user wait: the merge (which rebuilds the
// view from the merged bytes), the page count and the first page drawn at
// the preview's default zoom. The letter is loaded outside the timing;
// Chargement times that load alone (the view is built then too), PageApercu
// a page painted again once the preview is shown. 4x the
// fields (and 4x the letter) should take about 4x the time; 12,600 fields
// make a 200-page letter.

#include <benchmark/benchmark.h>

#include <QImage>
#include <string>

#include "documents/courriers/Courrier.h"
#include "documents/courriers/LancementPublipostage.h"
#include "platform/Forms.h"

namespace documents_fusion_bench_detail {

// The preview's resolution at its default zoom (45 %).
constexpr double DpiApercu = 96.0 * 45 / 100;

std::string Lettre(int64_t aRubriques) {
  std::string r = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n\\pard\\f0\\fs20 ";
  for (int64_t i = 0; i < aRubriques; ++i) r += "Ligne " + std::to_string(i) + " : {\\b \\'abDate\\'bb}\\par\r\n";
  return r + "}";
}

void Fusion(benchmark::State& s) {
  AssurerApplicationGraphique();
  const std::string lLettre = Lettre(s.range(0));
  TZelCourrier c(nullptr, true);
  int lPages = 0;
  for (auto _ : s) {
    s.PauseTiming();
    c.Texte()->ChargerRTF(lLettre);
    s.ResumeTiming();
    benchmark::DoNotOptimize(c.FusionnerEleve(ContexteFusion{}));
    lPages = NombrePagesCourrier(c);
    benchmark::DoNotOptimize(ImagePageCourrier(c, 0, DpiApercu));
  }
  s.counters["octets"] = static_cast<double>(lLettre.size());
  s.counters["pages"] = lPages;
  s.SetComplexityN(s.range(0));
}
BENCHMARK(Fusion)->Arg(1000)->Arg(5000)->Arg(12600)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A page painted again in a preview already shown (scrolling, zooming).
void PageApercu(benchmark::State& s) {
  AssurerApplicationGraphique();
  TZelCourrier c(nullptr, true);
  c.Texte()->ChargerRTF(Lettre(s.range(0)));
  c.FusionnerEleve(ContexteFusion{});
  const int lPage = NombrePagesCourrier(c) / 2;  // scrolled to the middle
  for (auto _ : s) benchmark::DoNotOptimize(ImagePageCourrier(c, lPage, DpiApercu));
  s.SetComplexityN(s.range(0));
}
BENCHMARK(PageApercu)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void Chargement(benchmark::State& s) {
  AssurerApplicationGraphique();
  const std::string lLettre = Lettre(s.range(0));
  TTexteRiche t;
  for (auto _ : s) benchmark::DoNotOptimize(t.ChargerRTF(lLettre));
  s.SetComplexityN(s.range(0));
}
BENCHMARK(Chargement)->Arg(1000)->Arg(5000)->Arg(12600)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A letter holding a table of so many rows (a block of absences merged):
// its load, the view built with the table, should grow as the rows do.
std::string LettreTable(int64_t aLignes) {
  std::string r =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n\\pard\\f0\\fs20 Relev\\'e9\\par\r\n";
  for (int64_t i = 0; i < aLignes; ++i)
    r += "\\trowd\\clbrdrb\\brdrs\\brdrw10\\cellx3000\\cellx6000\\cellx9000\\pard\\intbl\\sa57 D" + std::to_string(i) +
         "\\cell\\pard\\intbl F\\cell\\pard\\intbl\\qr M\\cell\\row\r\n";
  return r + "\\pard\\par Fin\\par}";
}

void ChargementTable(benchmark::State& s) {
  AssurerApplicationGraphique();
  const std::string lLettre = LettreTable(s.range(0));
  TTexteRiche t;
  for (auto _ : s) benchmark::DoNotOptimize(t.ChargerRTF(lLettre));
  s.SetComplexityN(s.range(0));
}
BENCHMARK(ChargementTable)->Arg(200)->Arg(800)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace documents_fusion_bench_detail
