// A letter printed through the user's print path into an A4 PDF and read
// back with the PDF tools (poppler-utils): its words with their boxes, its
// first page's pixels.
#pragma once

#include <QColor>
#include <QString>
#include <string>
#include <utility>
#include <vector>

namespace ImpressionLettreEssai {
constexpr double MmParPoint = 25.4 / 72.0;
constexpr double MmParTwip = 25.4 / 1440.0;

// pdftotext and pdftoppm are installed.
bool OutilsPdf();
// The letter printed through the user's print path into an A4 PDF at aDpi.
bool ImprimerPdf(const std::string& aRtf, int aDpi, const QString& aPdf);

// A printed word, its box in mm from its page's top left corner.
struct TMot {
  int Page;  // from 1
  QString Texte;
  double Gauche, Haut, Droite, Bas;
};

// Every word, "1:A B 2:C" (the page before each page's words).
std::string Pages(const std::vector<TMot>& aMots);

struct TImpression {
  bool Imprimee = false;
  int Pages = 0;
  std::vector<TMot> Mots;
  std::vector<std::pair<double, double>> Tailles;  // each page's width and height in mm
  // The aRang-th word aTexte (from 0), null when not printed.
  const TMot* Mot(const QString& aTexte, int aRang = 0) const;
  std::string Texte() const { return ImpressionLettreEssai::Pages(Mots); }
};
TImpression Imprimer(const std::string& aRtf, int aDpi);

// Page aPage (from 1) rasterised at aRaster dpi.
struct TPixels {
  int Largeur = 0, Hauteur = 0, Dpi = 0;
  std::string Rvb;
  // The colour at a point in mm; white outside the page.
  QColor Couleur(double aXmm, double aYmm) const;
  // The darkest grey along a segment in mm (a thin line may fall between two pixels).
  int PlusSombre(double aX0, double aY0, double aX1, double aY1) const;
};
bool Rasteriser(const std::string& aRtf, int aDpi, TPixels& aPixels, int aPage = 1, int aRaster = 150);
}  // namespace ImpressionLettreEssai
