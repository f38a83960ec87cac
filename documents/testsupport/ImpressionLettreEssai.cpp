/*
 * Prints an RTF letter to a PDF in a temporary folder, then reads the result back with the Poppler
 * command-line tools. One road extracts the words with their positions in millimetres, the other
 * turns a page into pixels whose colours can be probed. Both start from ImprimerPdf, and the
 * folder goes away with its files when the call returns.
 */
#include "documents/testsupport/ImpressionLettreEssai.h"

#include <QDir>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "documents/courriers/Courrier.h"
#include "documents/courriers/EnTeteEtablissement.h"
#include "documents/courriers/TexteRiche.h"
#include "platform/Forms.h"

namespace ImpressionLettreEssai {
bool ImprimerPdf(const std::string& aRtf, int aDpi, const QString& aPdf) {
  // Qt needs its application object before fonts and text layout can be used.
  AssurerApplicationGraphique();
  TZelCourrier c(nullptr, true);
  if (!c.Texte()->ChargerRTF(aRtf)) return false;
  QPdfWriter w(aPdf);
  w.setResolution(aDpi);
  w.setPageSize(QPageSize(QPageSize::A4));
  return ImprimerCourrier(c, w);
}

bool OutilsPdf() {
  return std::system("pdftotext -v > /dev/null 2>&1") == 0 && std::system("pdftoppm -v > /dev/null 2>&1") == 0;
}

// aRang counts from 0 and goes down only on words that match, since && skips the decrement
// otherwise: rank 1 gives the second occurrence. The result is null when there are too few, and
// points into Mots.
const TMot* TImpression::Mot(const QString& aTexte, int aRang) const {
  for (const TMot& m : Mots)
    if (m.Texte == aTexte && aRang-- == 0) return &m;
  return nullptr;
}

std::string Pages(const std::vector<TMot>& aMots) {
  std::string r;
  int lPage = 0;
  for (const TMot& m : aMots) {
    if (!r.empty()) r += ' ';
    // The page number is written only when it changes, as in "1:Bonjour Madame 2:Suite"; a page
    // without words does not show.
    if (m.Page != lPage) r += std::to_string(lPage = m.Page) + ":";
    r += m.Texte.toStdString();
  }
  return r;
}

TImpression Imprimer(const std::string& aRtf, int aDpi) {
  TImpression r;
  QTemporaryDir d;
  const QString lPdf = d.path() + "/lettre.pdf";
  if (!ImprimerPdf(aRtf, aDpi, lPdf)) return r;
  r.Imprimee = true;
  QProcess p;
  p.start("pdftotext", {"-bbox", lPdf, "-"});
  p.waitForFinished(60000);
  const QString x = QString::fromUtf8(p.readAllStandardOutput());
  // One pattern matches both elements: groups 1 and 2 are filled for a page, 3 to 7 for a word.
  static const QRegularExpression e(
      "<page width=\"([0-9.]+)\" height=\"([0-9.]+)\"|<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" "
      "xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>");
  for (auto it = e.globalMatch(x); it.hasNext();) {
    const auto m = it.next();
    if (m.captured(0).startsWith("<page")) {
      // A page element comes before its words, so the running count is also their page number,
      // from 1.
      ++r.Pages;
      r.Tailles.push_back({m.captured(1).toDouble() * MmParPoint, m.captured(2).toDouble() * MmParPoint});
    } else {
      r.Mots.push_back({r.Pages, m.captured(7), m.captured(3).toDouble() * MmParPoint,
                        m.captured(4).toDouble() * MmParPoint, m.captured(5).toDouble() * MmParPoint,
                        m.captured(6).toDouble() * MmParPoint});
    }
  }
  return r;
}

QColor TPixels::Couleur(double aXmm, double aYmm) const {
  const int x = static_cast<int>(aXmm / 25.4 * Dpi), y = static_cast<int>(aYmm / 25.4 * Dpi);
  // A point off the page reads as white, like blank paper.
  if (x < 0 || y < 0 || x >= Largeur || y >= Hauteur) return Qt::white;
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(Largeur) + static_cast<size_t>(x)) * 3;
  return QColor(static_cast<uint8_t>(Rvb[i]), static_cast<uint8_t>(Rvb[i + 1]), static_cast<uint8_t>(Rvb[i + 2]));
}

int TPixels::PlusSombre(double aX0, double aY0, double aX1, double aY1) const {
  const double lLongueur = std::hypot(aX1 - aX0, aY1 - aY0);
  // Steps of about half a pixel, so that a thin line across the path is not missed. At 100 dpi, 10
  // mm gives n = 78. The minimum of 1 avoids a division by zero when both ends coincide.
  const int n = std::max(1, static_cast<int>(lLongueur / (25.4 / Dpi / 2)));
  int v = 255;
  for (int k = 0; k <= n; ++k)
    v = std::min(v, qGray(Couleur(aX0 + (aX1 - aX0) * k / n, aY0 + (aY1 - aY0) * k / n).rgb()));
  return v;
}

bool Rasteriser(const std::string& aRtf, int aDpi, TPixels& aPixels, int aPage, int aRaster) {
  QTemporaryDir d;
  const QString lPdf = d.path() + "/lettre.pdf";
  if (!ImprimerPdf(aRtf, aDpi, lPdf)) return false;
  QProcess p;
  p.start("pdftoppm", {"-r", QString::number(aRaster), "-f", QString::number(aPage), "-l", QString::number(aPage),
                       lPdf, d.path() + "/p"});
  p.waitForFinished(60000);
  QString lPpm;
  // The tool adds a page number to the name, so the file is looked up by pattern.
  for (const QString& n : QDir(d.path()).entryList({"p*.ppm"})) lPpm = d.path() + "/" + n;
  std::ifstream f(lPpm.toStdString(), std::ios::binary);
  std::string lMagique;
  int lMax = 0;
  f >> lMagique >> aPixels.Largeur >> aPixels.Hauteur >> lMax;
  // A single white space separates the PPM header from the pixels; skipping more could eat pixel
  // bytes.
  f.get();
  // This also catches a missing file, which leaves lMagique empty.
  if (lMagique != "P6" || lMax != 255) return false;
  aPixels.Dpi = aRaster;
  aPixels.Rvb.resize(static_cast<size_t>(aPixels.Largeur) * static_cast<size_t>(aPixels.Hauteur) * 3);
  f.read(aPixels.Rvb.data(), static_cast<std::streamsize>(aPixels.Rvb.size()));
  return static_cast<bool>(f);
}
}  // namespace ImpressionLettreEssai
