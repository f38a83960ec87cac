/*
 * Fills the current base's letter heading block with defaults, paints that block as a framed box
 * with logo and text, and prints letters page by page. Settings are read from the block at fixed
 * byte offsets on each painting, so a change to the block shows in the next one. ImprimerCourrier
 * opens a painter on the device and hands over to PeindreCourrier, which lays the text out once,
 * then paints heading, body, and page header and footer for each page. All positions are in device
 * pixels, worked out from the device's dots per inch.
 */
#include "documents/courriers/EnTeteEtablissement.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/InfosLogo.h"
#include "documents/courriers/Courrier.h"
#include "platform/ShortString.h"
#include "store/Traduction.h"
#include "tables/ParametresBase.h"

namespace EnTeteEtablissement_detail {
namespace D = DispositionInfosLogo;

std::array<uint8_t, TailleInfosLogo>& Bloc() {
  return ParametresBase[static_cast<size_t>(SlotBaseCourant())].InfosLogo;
}

// Copies bytes instead of casting the pointer, because a byte block guarantees no alignment for
// wider integers.
int32_t Lire32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
int16_t Lire16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
// The result is still single-byte text; callers pass it through QStringDeCp1252 before measuring
// or drawing.
std::string Texte(const uint8_t* p) {
  ShortString<50> s;
  s.Lire(p);
  return s.Texte();
}
}  // namespace EnTeteEtablissement_detail

void InitialiserInfosLogo(bool aGrandesPolices) {
  namespace D = DispositionInfosLogo;
  auto& b = EnTeteEtablissement_detail::Bloc();
  // Clearing first gives every field not set below its zero default: left alignment and empty font
  // names, which leave Qt's default family.
  b.fill(0);
  b[D::LogoAffiche] = 1;
  const int32_t lLargeur = 133, lHauteur = 84;
  std::memcpy(b.data() + D::LargeurLogo, &lLargeur, 4);
  std::memcpy(b.data() + D::HauteurLogo, &lHauteur, 4);
  b[D::TexteAffiche] = 1;
  b[213] = 1;
  b[D::TexteACote] = 1;
  b[D::Cadre] = 1;
  const char* const lCles[5] = {"EcnParametreEtablissmentTexte1", "EcnParametreEtablissmentTexte2",
                                "EcnParametreEtablissmentTexte3", nullptr, "EcnParametreEtablissmentTexte5"};
  for (int i = 0; i < 5; ++i) {
    ShortString<50>(lCles[i] ? TraduireCle(lCles[i]) : std::string()).Ecrire(b.data() + D::Lignes + 51 * i);
    b[471 + static_cast<size_t>(i)] = 1;
    const int16_t lTaille = static_cast<int16_t>((i < 2 ? 7 : 6) + (aGrandesPolices ? 2 : 0));
    const int16_t lStyles[5] = {2, 2, 0, 1, 0};
    std::memcpy(b.data() + D::Tailles + 2 * i, &lTaille, 2);
    std::memcpy(b.data() + D::Styles + 2 * i, &lStyles[i], 2);
  }
}

// The program's own "LOGO" picture, stretched in place of an empty base logo:
// an open book on a navy shield.
QImage LogoProgramme() {
  QImage img(133, 84, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 128));
  p.drawRoundedRect(QRectF(28, 4, 77, 76), 10, 10);
  p.setBrush(Qt::white);
  p.drawPolygon(QPolygonF({QPointF(38, 26), QPointF(64, 32), QPointF(64, 66), QPointF(38, 60)}));
  p.drawPolygon(QPolygonF({QPointF(69, 32), QPointF(95, 26), QPointF(95, 60), QPointF(69, 66)}));
  p.setBrush(QColor(200, 160, 0));
  p.drawEllipse(QPointF(66.5, 16), 6, 6);
  return img;
}

void DessinerEnTeteEtablissement(QPainter& p, double X, double Y, bool aSansDecalage, int aDecalageX, int aDecalageY) {
  namespace D = DispositionInfosLogo;
  using namespace EnTeteEtablissement_detail;
  const auto& b = Bloc();
  // The box is 67 x 22 mm with its corner at 18, 19 mm. At 300 dpi, 18 * 300 / 25.4 = 212.6 gives
  // a left edge of 213, and the right edge is 213 + 791.3, so 1004.
  int lGauche = static_cast<int>(std::lround(18 * X / 25.4));
  int lHaut = static_cast<int>(std::lround(19 * Y / 25.4));
  if (!aSansDecalage) {
    lGauche += aDecalageX;
    lHaut += aDecalageY;
  }
  const int lDroite = static_cast<int>(std::lround(lGauche + 67 * X / 25.4));
  const int lBas = static_cast<int>(std::lround(lHaut + 22 * Y / 25.4));
  const int lLargeur = lDroite - lGauche, lHauteur = lBas - lHaut;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  // Stays zero-sized when the logo is off, so the text then gets the whole box.
  QRect lLogo(lGauche, lHaut, 0, 0);
  if (b[D::LogoAffiche]) {
    // Stored sizes are fractions of a 252 x 84 box. The default 133 in a box 791 pixels wide gives
    // 133 * 791 / 252 = 417. The product is taken in 64 bits so it cannot overflow.
    lLogo.setWidth(static_cast<int>(static_cast<int64_t>(Lire32(b.data() + D::LargeurLogo)) * lLargeur / 252));
    lLogo.setHeight(static_cast<int>(static_cast<int64_t>(Lire32(b.data() + D::HauteurLogo)) * lHauteur / 84));
    const std::vector<uint8_t>& lOctets = ImageLogo();
    QImage lImage;
    if (!lOctets.empty()) lImage.loadFromData(lOctets.data(), static_cast<int>(lOctets.size()), "BMP");
    // Covers both a base with no logo and bytes that do not decode as BMP.
    if (lImage.isNull()) lImage = LogoProgramme();
    if (!lImage.isNull() && lLogo.width() > 0 && lLogo.height() > 0) p.drawImage(lLogo, lImage);
  }
  if (b[D::Cadre]) {
    // A zero-width pen is cosmetic: one pixel wide at any resolution.
    p.setPen(QPen(Qt::black, 0));
    p.drawLine(lGauche, lHaut, lDroite, lHaut);
    p.drawLine(lDroite, lHaut, lDroite, lBas);
    p.drawLine(lDroite, lBas, lGauche, lBas);
    p.drawLine(lGauche, lBas, lGauche, lHaut);
  }
  if (b[D::TexteAffiche]) {
    // Text goes right of the logo or below it. Below a logo of the default full height, no height
    // remains and the test further down skips the text.
    QRect a(lGauche, lHaut, lLargeur, lHauteur);
    if (b[D::TexteACote])
      a.setLeft(lGauche + lLogo.width());
    else
      a.setTop(lHaut + lLogo.height());
    const uint8_t lAlignement = b[D::Alignement];
    if (a.width() > 0 && a.height() > 0 && lAlignement <= 2) {
      int lDecalage = std::min(a.height(), 10);
      p.setPen(Qt::black);
      for (int i = 0; i < 5; ++i) {
        const int16_t lStyle = Lire16(b.data() + D::Styles + 2 * i);
        QFont f;
        const std::string lPolice = Texte(b.data() + (i == 0 ? D::PoliceLigne1 : D::PoliceAutres));
        if (!lPolice.empty()) f.setFamily(QStringDeCp1252(lPolice));
        f.setItalic(lStyle & 1);
        f.setBold(lStyle & 2);
        f.setUnderline(lStyle & 4);
        // Sizes are stored in points: 7 at 300 dpi gives 29 pixels. Qt requires a pixel size above
        // zero, hence the minimum of 1.
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(Y * Lire16(b.data() + D::Tailles + 2 * i) / 72.0))));
        p.setFont(f);
        const QFontMetrics m(f, p.device());
        // A line too wide for the area loses characters from its end until it fits, with no
        // ellipsis.
        QString t = QStringDeCp1252(Texte(b.data() + D::Lignes + 51 * i));
        while (!t.isEmpty() && m.horizontalAdvance(t) >= a.width()) t.chop(1);
        const int i1 = m.horizontalAdvance(QChar('i'));
        const Qt::Alignment lHorizontal = lAlignement == 0   ? Qt::AlignLeft
                                          : lAlignement == 1 ? Qt::AlignHCenter
                                                             : Qt::AlignRight;
        p.drawText(QRect(a.left() + i1, a.top() + lDecalage, a.width() - 2 * i1, m.height()),
                   static_cast<int>(lHorizontal | Qt::AlignTop | Qt::TextSingleLine), t);
        lDecalage = std::min(lDecalage + m.height(), a.height());
      }
    }
  }
  p.restore();
}

bool ImprimerCourrier(TZelCourrier& aCourrier, QPagedPaintDevice& aPeripherique) {
  if (!aCourrier.Texte()) return false;
  aPeripherique.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter p;
  if (!p.begin(&aPeripherique)) return false;
  const bool lPeint = PeindreCourrier(aCourrier, p, aPeripherique, true);
  // end() comes first so the painter is closed even when painting failed.
  return p.end() && lPeint;
}

bool PeindreCourrier(TZelCourrier& aCourrier, QPainter& p, QPagedPaintDevice& aPeripherique, bool aPremierePage) {
  TTexteRiche* t = aCourrier.Texte();
  if (!t) return false;
  const double X = aPeripherique.logicalDpiX(), Y = aPeripherique.logicalDpiY();
  const QRectF lPage(0, 0, aPeripherique.width(), aPeripherique.height());
  // Layout must precede NombrePages and the page loop, which rely on its result.
  const QRectF lCorps = t->MettreEnPage(&aPeripherique, X, Y, lPage.width(), lPage.height());
  if (lCorps.width() <= 0 || lCorps.height() <= 0) return false;
  QTextDocument& d = t->Document();
  const int lPages = t->NombrePages();
  // Each page on its section's paper; the letter's own pages on the device's.
  const std::pair<int32_t, int32_t> lPapier = t->PapierPage(0);
  const QPageLayout lOrigine = aPeripherique.pageLayout();
  bool lChange = false;
  for (int i = 0; i < lPages; ++i) {
    QRectF lPageI = lPage, lCorpsI = lCorps;
    const std::pair<int32_t, int32_t> x = t->PapierPage(i);
    // The first page is already open after begin(), so only later pages, or a following letter,
    // need newPage().
    if (i > 0 || !aPremierePage) {
      if (x != lPapier) {
        // Paper sizes are in twips, 1440 to the inch: 11906 x 16838 gives 210 x 297 mm. The short
        // side goes first because the orientation alone carries landscape.
        const QSizeF lMm(std::min(x.first, x.second) * 25.4 / 1440, std::max(x.first, x.second) * 25.4 / 1440);
        aPeripherique.setPageLayout(QPageLayout(QPageSize(lMm, QPageSize::Millimeter),
                                                x.first > x.second ? QPageLayout::Landscape : QPageLayout::Portrait,
                                                QMarginsF()));
        lChange = true;
      } else if (lChange) {
        aPeripherique.setPageLayout(lOrigine);
        lChange = false;
      }
      // The layout is set before this call because it takes effect on the new page; the dimensions
      // are read again after it.
      aPeripherique.newPage();
      if (x != lPapier) {
        lPageI = QRectF(0, 0, aPeripherique.width(), aPeripherique.height());
        lCorpsI = t->ZoneCorps(&aPeripherique, X, Y, lPageI.width(), lPageI.height());
      }
    }
    if (aCourrier.Entete().AvecEnTete()) DessinerEnTeteEtablissement(p, X, Y, true);
    t->PeindreCorps(p, lCorpsI, X, Y, lPageI.width(), i);
    t->PeindreEnTeteEtPied(p, &aPeripherique, X, Y, lPageI.width(), lPageI.height(), i);
  }
  // Puts the original paper back for the next letter painted on this device.
  if (lChange) aPeripherique.setPageLayout(lOrigine);
  // The document may outlive the device, so its layout must not keep a pointer to it.
  d.documentLayout()->setPaintDevice(nullptr);
  return true;
}
