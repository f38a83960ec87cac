// List control: painting one visible page and scrolling must cost the same
// for 10^3 and 10^5 rows (only the rows on screen are walked and painted),
// and selecting every row of a list (click then Shift+click on the last)
// must grow no faster than n log n.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/Format.h"
#include "platform/Forms.h"
#include "ui/VclCouleurs.h"
#include "ui/vclliste.h"

namespace ui_liste_bench_detail {

struct Banc {
  TForm fiche;
  TKalDrawList* liste;
  explicit Banc(int lignes) {
    fiche.SetBounds(0, 0, 520, 420);
    liste = new TKalDrawList(&fiche);
    liste->SetParent(&fiche);
    liste->SetBounds(0, 0, 500, 400);
    liste->SetColCount(5);
    liste->SetDefaultColWidth(90);
    liste->SetDefaultRowHeight(18);
    // The owner draws every cell from its record: a text per cell.
    liste->OnDrawCell = [](TObject* s, int col, int row, TRect& r, TListKalDrawState) {
      auto* l = static_cast<TKalDrawList*>(s);
      DessinerTexteCellule(l->Canvas(), r, 2, 0, "Ligne " + std::to_string(row) + "." + std::to_string(col),
                           DT_VCENTER);
    };
    liste->ActualiserListe(lignes, 1, 0);
  }
};

void PeindrePage(benchmark::State& state) {
  AssurerApplicationGraphique();
  Banc b(static_cast<int>(state.range(0)));
  const int milieu = static_cast<int>(state.range(0)) / 2;
  int haut = milieu;
  for (auto _ : state) {
    // One scroll step, then the whole visible page painted.
    b.liste->SetLigneDuHaut(++haut > milieu + 200 ? haut = milieu : haut);
    b.fiche.PeindreTout();
    benchmark::DoNotOptimize(b.fiche.ImageFond());
  }
  state.counters["lignes_visibles"] = b.liste->VisibleRowCount();
}
BENCHMARK(PeindrePage)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void DefilerPages(benchmark::State& state) {
  AssurerApplicationGraphique();
  Banc b(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    b.liste->ModifierBarreDefilement(SB_VERT, SB_PAGEDOWN, 0);
    if (b.liste->LigneDuHaut() >= b.liste->HautGaucheMaximal(4, b.liste->RowCount() - 1).Y)
      b.liste->ModifierBarreDefilement(SB_VERT, SB_TOP, 0);
    b.fiche.PeindreTout();
  }
}
BENCHMARK(DefilerPages)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void SelectionComplete(benchmark::State& state) {
  AssurerApplicationGraphique();
  const int n = static_cast<int>(state.range(0));
  Banc b(n);
  for (auto _ : state) {
    b.liste->ViderSelection();
    b.liste->SelectionnerUnique(TListCoord{1, 1});
    b.liste->SelectionnerPlage(TListCoord{1, n});
    benchmark::DoNotOptimize(b.liste->GetNombreSelectionnes());
  }
  state.SetComplexityN(n);
}
BENCHMARK(SelectionComplete)->RangeMultiplier(10)->Range(1000, 100000)->Complexity()->Unit(benchmark::kMicrosecond);

}  // namespace ui_liste_bench_detail
