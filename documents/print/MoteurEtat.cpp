/*
 * Turns the reports' units into Qt drawing: millimetres into device pixels, Windows-1252 texts
 * into QString, and report fonts into Qt fonts. The canvas takes its resolution and font metrics
 * from the device it was given; its drawing methods do nothing visible without a painter, while
 * measuring still works. Canvas and screen measures go through the same font conversion, so a
 * label is measured in the family it is drawn in. Paper sizes come from one numbering, used both
 * for page dimensions and for setting up the printer or PDF writer.
 */
#include "documents/print/MoteurEtat.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <cmath>

#include "platform/Cp1252.h"
#include "platform/DateTime.h"

namespace MoteurEtat_detail {

QString VersQ(const std::string& aTexte) { return QString::fromStdString(Cp1252VersUtf8(aTexte)); }

QColor VersQColor(TColor aCouleur) { return QColor::fromRgb(CouleurVersQRgb(aCouleur)); }

// A device of 96 dots per inch on which the screen measures are taken.
QImage& ImageEcran() {
  static QImage lImage = [] {
    // One pixel is enough, as only the resolution is read: 3780 dots per metre × 0.0254 gives 96
    // dots per inch.
    QImage i(1, 1, QImage::Format_RGB32);
    i.setDotsPerMeterX(3780);  // 96 dpi
    i.setDotsPerMeterY(3780);
    return i;
  }();
  return lImage;
}

}  // namespace MoteurEtat_detail

using namespace MoteurEtat_detail;

void InstallerSubstitutionsPolices() {
  // The static makes the insertions happen once, however often fonts are converted.
  static const bool lFait = [] {
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("Times New Roman", "Liberation Serif");
    QFont::insertSubstitution("Courier New", "Liberation Mono");
    QFont::insertSubstitution("MS Sans Serif", "Liberation Sans");
    return true;
  }();
  (void)lFait;
}

QFont PoliceEtatVersQFont(const TPoliceEtat& aPolice) {
  InstallerSubstitutionsPolices();
  // The two main families are replaced by name here because Qt uses a substitution only when the
  // requested family is missing. An empty name gives the Arial replacement; other names go through
  // unchanged.
  QString lFamille = VersQ(aPolice.Nom);
  if (lFamille.compare("Arial", Qt::CaseInsensitive) == 0 || lFamille.isEmpty())
    lFamille = "Liberation Sans";
  else if (lFamille.compare("Times New Roman", Qt::CaseInsensitive) == 0)
    lFamille = "Liberation Serif";
  QFont lPolice(lFamille);
  // Qt requires a size above zero, so 0 or a negative size becomes 1 point.
  lPolice.setPointSizeF(std::max(1, aPolice.Taille));
  lPolice.setBold(aPolice.Style & fsBold);
  lPolice.setItalic(aPolice.Style & fsItalic);
  lPolice.setUnderline(aPolice.Style & fsUnderline);
  lPolice.setStrikeOut(aPolice.Style & fsStrikeOut);
  lPolice.setKerning(false);
  return lPolice;
}

void DimensionsPapier(int aCodePapier, double& aLargeur, double& aLongueur) {
  QPageSize::PageSizeId lId = QPageSize::id(aCodePapier);
  if (lId == QPageSize::Custom) lId = QPageSize::A4;
  QSizeF lTaille = QPageSize(lId).size(QPageSize::Millimeter);
  aLargeur = lTaille.width();
  aLongueur = lTaille.height();
}

// For A4, 210 × 297 mm, this gives 210 in portrait and 297 in landscape.
double TPageEtat::Largeur() const {
  double l, h;
  DimensionsPapier(CodePapier, l, h);
  return Portrait ? l : h;
}

double TPageEtat::Longueur() const {
  double l, h;
  DimensionsPapier(CodePapier, l, h);
  return Portrait ? h : l;
}

double TPageEtat::Valeur(int aIndex) const {
  switch (aIndex) {
    case 0:
      return MargeBas;
    case 1:
      return Longueur();
    case 2:
      return MargeHaut;
    case 3:
      return Largeur();
    case 4:
      return MargeGauche;
    case 5:
      return MargeDroite;
    default:
      return 0;
  }
}

// Indexes 1 and 3 are ignored, so writing back all six values read by Valeur leaves the paper size
// alone.
void TPageEtat::DefinirValeur(int aIndex, double aValeur) {
  switch (aIndex) {
    case 0:
      MargeBas = aValeur;
      break;
    case 2:
      MargeHaut = aValeur;
      break;
    case 4:
      MargeGauche = aValeur;
      break;
    case 5:
      MargeDroite = aValeur;
      break;
    default:
      break;  // length and width follow the paper
  }
}

TCanevasEtat::TCanevasEtat(QPaintDevice* aPeripherique, QPainter* aPeintre)
    : peripherique_(aPeripherique), peintre_(aPeintre) {}

TCanevasEtat::~TCanevasEtat() = default;

// The cached font and metrics are rebuilt together when any field of Font differs, colour
// included. Callers may therefore change Font directly between two calls.
const QFont& TCanevasEtat::PoliceQt() const {
  if (!qfont_ || !(policeCache_ == Font)) {
    policeCache_ = Font;
    qfont_ = std::make_unique<QFont>(PoliceEtatVersQFont(Font));
    metriques_ = std::make_unique<QFontMetricsF>(*qfont_, peripherique_);
  }
  return *qfont_;
}

const QFontMetricsF& TCanevasEtat::Metriques() const {
  // Called for its effect: it refreshes metriques_ before the reference is returned.
  PoliceQt();
  return *metriques_;
}

int TCanevasEtat::TextWidth(const std::string& aTexte) const {
  return static_cast<int>(std::lround(Metriques().horizontalAdvance(VersQ(aTexte))));
}

// The text is not looked at: the result is the height of one line, even for a text with breaks.
int TCanevasEtat::TextHeight(const std::string&) const { return static_cast<int>(std::lround(Metriques().height())); }

int TCanevasEtat::LogPixelsX() const { return peripherique_->logicalDpiX(); }
int TCanevasEtat::LogPixelsY() const { return peripherique_->logicalDpiY(); }
// At 600 dots per inch, 10 mm is 236.22 pixels, rounded to 236.
int TCanevasEtat::PositionX(double aMm) const { return static_cast<int>(std::lround(aMm * FacteurX())); }
int TCanevasEtat::PositionY(double aMm) const { return static_cast<int>(std::lround(aMm * FacteurY())); }

void TCanevasEtat::MoveTo(int aX, int aY) { pos_ = {aX, aY}; }

void TCanevasEtat::LineTo(int aX, int aY) {
  if (peintre_) {
    // A one-pixel pen at any resolution, as on a printer.
    QPen lStylo(VersQColor(CouleurStylo));
    // Integer division, at least 1: the pen is 1 pixel wide at 96 or 300 dots per inch and 3 at
    // 600.
    lStylo.setWidth(std::max(1, LogPixelsX() / 200));
    lStylo.setCapStyle(Qt::SquareCap);
    peintre_->setPen(lStylo);
    peintre_->drawLine(pos_.X, pos_.Y, aX, aY);
  }
  // The position moves even without a painter, so successive calls chain from the last end point.
  pos_ = {aX, aY};
}

void TCanevasEtat::FillRect(const TRect& aRect, TColor aCouleur) {
  if (peintre_) peintre_->fillRect(aRect.Left, aRect.Top, aRect.Width(), aRect.Height(), VersQColor(aCouleur));
}

void TCanevasEtat::DrawText(const std::string& aTexte, const TRect& aRect, uint32_t aFormat) {
  if (!peintre_) return;
  int lDrapeaux = 0;
  if (aFormat & DT_CENTER)
    lDrapeaux |= Qt::AlignHCenter;
  else if (aFormat & DT_RIGHT)
    lDrapeaux |= Qt::AlignRight;
  else
    lDrapeaux |= Qt::AlignLeft;
  // Vertical centring and bottom alignment count only for single-line text, as in the Windows
  // DrawText; other text starts at the top.
  if (aFormat & DT_SINGLELINE) {
    lDrapeaux |= Qt::TextSingleLine;
    if (aFormat & DT_VCENTER)
      lDrapeaux |= Qt::AlignVCenter;
    else if (aFormat & DT_BOTTOM)
      lDrapeaux |= Qt::AlignBottom;
    else
      lDrapeaux |= Qt::AlignTop;
  } else {
    lDrapeaux |= Qt::AlignTop;
  }
  if (aFormat & DT_WORDBREAK) lDrapeaux |= Qt::TextWordWrap;
  QRect lRect(aRect.Left, aRect.Top, aRect.Width(), aRect.Height());
  // Save and restore keep this font, pen and clip from affecting later drawing.
  peintre_->save();
  peintre_->setFont(PoliceQt());
  peintre_->setPen(VersQColor(Font.Couleur));
  // An opaque background covers the whole rectangle, not just the area behind the letters.
  if (ModeFond == mfOpaque) peintre_->fillRect(lRect, VersQColor(CouleurFond));
  if (!(aFormat & DT_NOCLIP)) peintre_->setClipRect(lRect);
  peintre_->drawText(lRect, lDrapeaux, VersQ(aTexte));
  peintre_->restore();
}

void TCanevasEtat::TextOut(int aX, int aY, const std::string& aTexte) {
  if (!peintre_) return;
  peintre_->save();
  peintre_->setFont(PoliceQt());
  peintre_->setPen(VersQColor(Font.Couleur));
  // Qt places text by its baseline, so the ascent is added to make aY the top.
  peintre_->drawText(QPointF(aX, aY + Metriques().ascent()), VersQ(aTexte));
  peintre_->restore();
}

double LargeurEcran(const TPoliceEtat& aPolice, const std::string& aTexte) {
  QFontMetricsF m(PoliceEtatVersQFont(aPolice), &ImageEcran());
  return m.horizontalAdvance(VersQ(aTexte));
}

double HauteurEcran(const TPoliceEtat& aPolice) {
  QFontMetricsF m(PoliceEtatVersQFont(aPolice), &ImageEcran());
  return m.height();
}

// Scans left to right. For page 3, "'Page ' + PAGENUMBER" gives "Page 3": spaces and plus signs
// outside quotes are skipped. Function names are matched in any case, and an unknown name adds
// nothing.
std::string EvaluerExpression(const std::string& aExpression, int aNumeroPage) {
  std::string lResultat;
  size_t i = 0;
  while (i < aExpression.size()) {
    char c = aExpression[i];
    if (c == '\'') {
      size_t j = aExpression.find('\'', i + 1);
      // Without a closing quote the text runs to the end; i then passes the size and the loop
      // stops.
      if (j == std::string::npos) j = aExpression.size();
      lResultat += aExpression.substr(i + 1, j - i - 1);
      i = j + 1;
    } else if (c == '+' || c == ' ') {
      ++i;
    } else {
      size_t j = i;
      while (j < aExpression.size() && aExpression[j] != '+' && aExpression[j] != ' ' && aExpression[j] != '\'') ++j;
      std::string lNom = UpperCase(aExpression.substr(i, j - i));
      if (lNom == "DATE")
        lResultat += FormatDateTime("dd/mm/yyyy", Now());
      else if (lNom == "TIME")
        lResultat += FormatDateTime("hh:nn:ss", Now());
      else if (lNom == "PAGENUMBER")
        lResultat += std::to_string(aNumeroPage);
      i = j;
    }
  }
  return lResultat;
}

void ConfigurerPeripherique(QPagedPaintDevice& aPeripherique, const TPageEtat& aPage) {
  double l, h;
  DimensionsPapier(aPage.CodePapier, l, h);
  // The same A4 fallback as in DimensionsPapier; if the two differed, positions would be computed
  // for another sheet than the one printed.
  QPageSize::PageSizeId lId = QPageSize::id(aPage.CodePapier);
  QPageSize lTaille = lId == QPageSize::Custom ? QPageSize(QPageSize::A4) : QPageSize(lId);
  QPageLayout lMiseEnPage(lTaille, aPage.Portrait ? QPageLayout::Portrait : QPageLayout::Landscape,
                          QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  // Full page mode puts the origin at the paper's corner. The margins of aPage are not passed to
  // the device.
  lMiseEnPage.setMode(QPageLayout::FullPageMode);
  aPeripherique.setPageLayout(lMiseEnPage);
}
