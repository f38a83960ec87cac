// Report engine: laying out and writing a list of 2,000 rows (four columns,
// frame and row lines) to PDF. Three figures split the cost:
//   Mise_en_page: the measuring pass and the pagination (no drawing);
//   Generation_sans_pdf: every page drawn on a device whose paint engine does
//     nothing: the engine's own work (rows, cells, cutting texts to their
//     cells, font measures, the painter's state);
//   Generation_pdf: the same pages written by Qt's PDF writer.
// Qt's PDF writer's share is (Generation_pdf - Generation_sans_pdf) / Generation_pdf.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPdfWriter>
#include <string>

#include "documents/print/VclQrReport.h"
#include "platform/Forms.h"

namespace documents_impression_bench_detail {

constexpr uint32_t NombreLignes = 2000;

// A 600 dpi A4 page that draws nothing.
class MoteurNul : public QPaintEngine {
 public:
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawTextItem(const QPointF&, const QTextItem&) override {}
  void drawLines(const QLineF*, int) override {}
  void drawLines(const QLine*, int) override {}
  void drawRects(const QRectF*, int) override {}
  void drawRects(const QRect*, int) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  Type type() const override { return User; }
};

class PageNulle : public QPaintDevice {
 public:
  QPaintEngine* paintEngine() const override { return &moteur_; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
        return 4961;
      case PdmHeight:
        return 7016;
      case PdmWidthMM:
        return 210;
      case PdmHeightMM:
        return 297;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 600;
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return 0x7fffffff;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return 0;
    }
  }

 private:
  mutable MoteurNul moteur_;
};

struct Liste {
  TQRVCLReport etat;
  uint32_t courante = 0;
  Liste() {
    AssurerApplicationGraphique();
    etat.Police.Taille = 9;
    etat.TitrePage = "Liste des \xE9l\xE8ves";
    etat.PiedPage = "Pied de page";
    etat.Encadrement = true;
    etat.TraitsLignes = true;
    etat.Cible.Genre = gcPdf;
    etat.OnLire = [this](TQRVCLBande*, uint32_t n) {
      courante = n;
      return true;
    };
    etat.OnDefinirColonne = [this](TQRVCLReport*, TQRVCLBande*& b) {
      for (int c = 0; c < 4; ++c)
        b->AjouterColonne(0, c, 45, [this, c](TQRVCLBande* ab, uint32_t, EtatCellule& e, TCanevasEtat& cv, TRect& r) {
          if (e.LigneFixe)
            ab->EcrireTexte(cv, r, "Colonne " + std::to_string(c + 1), DT_LEFT, true, "...");
          else if (e.LigneLue)
            ab->EcrireTexte(cv, r, "El\xE8ve " + std::to_string(courante) + " champ " + std::to_string(c), DT_LEFT,
                            true, "...");
        });
    };
  }
};

void Mise_en_page(benchmark::State& s) {
  Liste l;
  for (auto _ : s) {
    bool ok = l.etat.Preparer(NombreLignes, true);
    benchmark::DoNotOptimize(ok);
  }
  s.counters["pages"] = l.etat.NombrePages;
}
BENCHMARK(Mise_en_page)->Unit(benchmark::kMillisecond);

void Generation_sans_pdf(benchmark::State& s) {
  Liste l;
  l.etat.Preparer(NombreLignes, true);
  for (auto _ : s) {
    PageNulle p;
    l.etat.Generer(p, [] {});
  }
}
BENCHMARK(Generation_sans_pdf)->Unit(benchmark::kMillisecond);

void Generation_pdf(benchmark::State& s) {
  Liste l;
  l.etat.Preparer(NombreLignes, true);
  int64_t lOctets = 0;
  for (auto _ : s) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    QPdfWriter w(&b);
    w.setResolution(l.etat.Cible.Resolution);
    ConfigurerPeripherique(w, l.etat.Page);
    l.etat.Generer(w);
    lOctets = b.size();
  }
  s.counters["octets"] = static_cast<double>(lOctets);
}
BENCHMARK(Generation_pdf)->Unit(benchmark::kMillisecond);

// Layout and PDF together, as a print does.
void Liste_2000_lignes_en_pdf(benchmark::State& s) {
  Liste l;
  for (auto _ : s) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    l.etat.Preparer(NombreLignes, true);
    QPdfWriter w(&b);
    w.setResolution(l.etat.Cible.Resolution);
    ConfigurerPeripherique(w, l.etat.Page);
    l.etat.Generer(w);
    l.etat.Liberer();
  }
}
BENCHMARK(Liste_2000_lignes_en_pdf)->Unit(benchmark::kMillisecond);

}  // namespace documents_impression_bench_detail
