// The report engine: pages measured in millimetres, drawn with a QPainter on a
// printer, a PDF file or the preview, and the canvas the bands draw on in
// device pixels. Texts are Windows-1252. "Arial" and "Times New Roman" are
// served by the metric-compatible Liberation fonts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Graphics.h"

class QFont;
class QFontMetricsF;
class QPainter;
class QPaintDevice;
class QPagedPaintDevice;

// Text format flags: the DT_ values of platform/Graphics.h.
enum TModeFond : uint8_t { mfOpaque, mfTransparent };

struct TPoliceEtat {
  std::string Nom = "Arial";
  int Taille = 8;  // points
  TFontStyles Style = 0;
  TColor Couleur = clBlack;
  bool operator==(const TPoliceEtat&) const = default;
};
QFont PoliceEtatVersQFont(const TPoliceEtat& aPolice);

// Paper, orientation and margins of a report, in millimetres.
struct TPageEtat {
  int CodePapier = 9;  // paper number as printers name them (9: A4)
  bool Portrait = true;
  double MargeHaut = 10, MargeBas = 10, MargeGauche = 10, MargeDroite = 10;
  // Width and length as printed (swapped in landscape).
  double Largeur() const;
  double Longueur() const;
  // The six page values by index: 0 bottom margin, 1 length, 2 top margin,
  // 3 width, 4 left margin, 5 right margin.
  double Valeur(int aIndex) const;
  void DefinirValeur(int aIndex, double aValeur);
};
// Portrait width and length of a paper number (A4 for an unknown one).
void DimensionsPapier(int aCodePapier, double& aLargeur, double& aLongueur);

// Where a report goes when it is launched.
enum TGenreCible : uint8_t { gcImprimante, gcPdf };
struct TCibleImpression {
  TGenreCible Genre = gcImprimante;
  std::string FichierPdf;     // gcPdf, and gcImprimante when the machine has no printer
  std::string NomImprimante;  // empty: the default printer
  int Resolution = 600;       // dots per inch of a PDF
  int Copies = 1;
  bool Duplex = false;
  bool NoirEtBlanc = false;
};

// Drawing on a page in device pixels; without a painter it only measures.
class TCanevasEtat {
 public:
  TCanevasEtat(QPaintDevice* aPeripherique, QPainter* aPeintre);
  ~TCanevasEtat();
  TCanevasEtat(const TCanevasEtat&) = delete;
  TCanevasEtat& operator=(const TCanevasEtat&) = delete;

  TPoliceEtat Font;
  TColor CouleurStylo = clBlack;
  TModeFond ModeFond = mfOpaque;
  TColor CouleurFond = clWhite;

  int TextWidth(const std::string& aTexte) const;
  int TextHeight(const std::string& aTexte) const;
  void MoveTo(int aX, int aY);
  void LineTo(int aX, int aY);
  void FillRect(const TRect& aRect, TColor aCouleur);
  void DrawText(const std::string& aTexte, const TRect& aRect, uint32_t aFormat);
  // Text drawn with its top-left corner at a point.
  void TextOut(int aX, int aY, const std::string& aTexte);

  int LogPixelsX() const;
  int LogPixelsY() const;
  // Device pixels per millimetre on each axis.
  double FacteurX() const { return LogPixelsX() / 25.4; }
  double FacteurY() const { return LogPixelsY() / 25.4; }
  // Millimetres from the page's top-left corner to device pixels.
  int PositionX(double aMm) const;
  int PositionY(double aMm) const;
  QPainter* Peintre() const { return peintre_; }

 private:
  // The font of the last measure or drawing, kept while Font does not change.
  const QFont& PoliceQt() const;
  const QFontMetricsF& Metriques() const;
  QPaintDevice* peripherique_;
  QPainter* peintre_;
  TPoint pos_{};
  mutable TPoliceEtat policeCache_;
  mutable std::unique_ptr<QFont> qfont_;
  mutable std::unique_ptr<QFontMetricsF> metriques_;
};

// Measures of the screen the labels are laid out on (96 dots per inch), in
// screen pixels.
double LargeurEcran(const TPoliceEtat& aPolice, const std::string& aTexte);
double HauteurEcran(const TPoliceEtat& aPolice);

// Value of a label expression: quoted texts and the functions DATE, TIME and
// PAGENUMBER joined by '+'.
std::string EvaluerExpression(const std::string& aExpression, int aNumeroPage);

// Configures a printer or a PDF writer for the page (no device margins).
void ConfigurerPeripherique(QPagedPaintDevice& aPeripherique, const TPageEtat& aPage);
// Makes sure the font substitutions are installed.
void InstallerSubstitutionsPolices();
