/*
 * Describes the current printer from two values kept for the whole program: a replaceable source
 * and the setup dialog's choice. GeometrieImprimante asks the source, or queries Qt when none is
 * installed, then lays the choice over the result. Installing a source clears the choice, so code
 * that wants both sets the source first. Printer names and font families read from the system
 * become Windows-1252 here, and printer names go back to Unicode when they are handed to Qt.
 */
#include "documents/print/GeometrieImprimante.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <cmath>

#include "platform/Cp1252.h"

namespace GeometrieImprimante_detail {

// The static inside the function is built at the first call, and the reference lets
// DefinirSourceGeometrieImprimante assign to it.
TSourceGeometrieImprimante& SourceInstallee() {
  static TSourceGeometrieImprimante s;
  return s;
}

std::optional<TChoixImprimante>& ChoixInstalle() {
  static std::optional<TChoixImprimante> c;
  return c;
}

std::vector<std::string> PolicesSysteme() {
  std::vector<std::string> l;
  for (const QString& f : QFontDatabase::families()) l.push_back(Utf8VersCp1252(f.toStdString()));
  return l;
}

TGeometrieImprimante GeometrieSysteme(const std::optional<TChoixImprimante>& aChoix) {
  QPrinterInfo lInfo = QPrinterInfo::defaultPrinter();
  if (aChoix && !aChoix->Nom.empty()) {
    QPrinterInfo lChoisie = QPrinterInfo::printerInfo(NomImprimanteSysteme(aChoix->Nom));
    // A chosen name the system does not know leaves the default printer's information in place.
    if (!lChoisie.isNull()) lInfo = lChoisie;
  }
  if (lInfo.isNull()) {
    // Existe stays false here, while the page is still usable: 210 mm at 600 dpi gives 4961
    // pixels.
    TGeometrieImprimante g = GeometrieA4(600, 0, 0, 0, 0);
    g.Polices = PolicesSysteme();
    return g;
  }
  QPrinter p(lInfo, QPrinter::HighResolution);
  if (aChoix) {
    // The chosen paper and orientation give the page's geometry.
    const QPageSize lPapier(QPageSize::id(aChoix->CodePapier));
    if (lPapier.isValid()) p.setPageSize(lPapier);
    p.setPageOrientation(aChoix->Portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
  }
  TGeometrieImprimante g;
  g.Existe = true;
  g.Nom = NomImprimanteProgramme(lInfo.printerName());
  QRect lPapier = p.paperRect(QPrinter::DevicePixel).toRect(), lPage = p.pageRect(QPrinter::DevicePixel).toRect();
  g.PhysicalWidth = lPapier.width();
  g.PhysicalHeight = lPapier.height();
  // The unprintable border is the distance between the corners of the paper and of the printable
  // rectangle.
  g.PhysicalOffsetX = lPage.left() - lPapier.left();
  g.PhysicalOffsetY = lPage.top() - lPapier.top();
  g.HorzRes = lPage.width();
  g.VertRes = lPage.height();
  g.LogPixelsX = p.resolution();
  g.LogPixelsY = p.resolution();
  // Pixels back to millimetres: 4961 at 600 dpi gives 210. The lower bound of 1 avoids dividing by
  // a zero resolution.
  g.HorzSize = static_cast<int>(std::lround(g.HorzRes * 25.4 / std::max(1, g.LogPixelsX)));
  g.VertSize = static_cast<int>(std::lround(g.VertRes * 25.4 / std::max(1, g.LogPixelsY)));
  g.CodePapier = p.pageLayout().pageSize().windowsId();
  g.Portrait = p.pageLayout().orientation() == QPageLayout::Portrait;
  g.Copies = p.copyCount();
  // Both two-sided directions come out as 2.
  g.Duplex = p.duplex() == QPrinter::DuplexNone ? 1 : 2;
  g.Polices = PolicesSysteme();
  return g;
}

}  // namespace GeometrieImprimante_detail

using namespace GeometrieImprimante_detail;

QString NomImprimanteSysteme(const std::string& aNom) { return QString::fromStdString(Cp1252VersUtf8(aNom)); }

std::string NomImprimanteProgramme(const QString& aNomSysteme) { return Utf8VersCp1252(aNomSysteme.toStdString()); }

void ChoisirImprimante(QPrinter& aImprimante, const std::string& aNom) {
  if (!aNom.empty()) aImprimante.setPrinterName(NomImprimanteSysteme(aNom));
}

void DefinirSourceGeometrieImprimante(TSourceGeometrieImprimante aSource) {
  SourceInstallee() = std::move(aSource);
  ChoixInstalle().reset();
}

TGeometrieImprimante GeometrieImprimante() {
  const std::optional<TChoixImprimante>& c = ChoixInstalle();
  // An installed source is not given the choice, so only the fields below follow it; the system
  // query also sizes the page for the chosen paper.
  TGeometrieImprimante g = SourceInstallee() ? SourceInstallee()() : GeometrieSysteme(c);
  if (c) {
    if (!c->Nom.empty()) g.Nom = c->Nom;
    g.CodePapier = c->CodePapier;
    g.Portrait = c->Portrait;
    g.Copies = c->Copies;
    g.Duplex = c->Duplex;
  }
  return g;
}

void DefinirChoixImprimante(std::optional<TChoixImprimante> aChoix) { ChoixInstalle() = std::move(aChoix); }

const std::optional<TChoixImprimante>& ChoixImprimante() { return ChoixInstalle(); }

TGeometrieImprimante GeometrieA4(int aDpi, double aGauche, double aHaut, double aDroite, double aBas) {
  TGeometrieImprimante g;
  auto px = [aDpi](double mm) { return static_cast<int>(std::lround(mm * aDpi / 25.4)); };
  g.PhysicalWidth = px(210);
  g.PhysicalHeight = px(297);
  g.PhysicalOffsetX = px(aGauche);
  g.PhysicalOffsetY = px(aHaut);
  // Each border is rounded on its own: 5 mm at 600 dpi is 118 pixels, so two leave 4961 - 236 =
  // 4725.
  g.HorzRes = g.PhysicalWidth - px(aGauche) - px(aDroite);
  g.VertRes = g.PhysicalHeight - px(aHaut) - px(aBas);
  g.HorzSize = static_cast<int>(std::lround(210 - aGauche - aDroite));
  g.VertSize = static_cast<int>(std::lround(297 - aHaut - aBas));
  g.LogPixelsX = g.LogPixelsY = aDpi;
  return g;
}

int ResolutionEcranY() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? static_cast<int>(std::lround(s->logicalDotsPerInchY())) : 96;
}
