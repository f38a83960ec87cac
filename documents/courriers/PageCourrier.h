// The letter's page: where the body goes and how it, the page header and the
// footer are painted, for printing and previews. TTexteRiche::ZoneCorps (the
// body's rectangle: inside the margins, below the header and above the footer
// when they reach into the margins) and TTexteRiche::PeindreEnTeteEtPied
// (each page's header and footer, page-number fields showing the page) are
// defined in this unit, with the drawer of the view's pictures. The view's
// texts are laid out on a reference device of DpiReference dots per inch,
// one dot a twip (the unit of the letter's sizes), and painted scaled to the
// device, so that lines and pages break alike on every device and every size
// the letter gives holds at the device's real resolution.
#pragma once

#include <QRectF>
#include <memory>

class QPaintDevice;
class QPainter;
class QTextDocument;

// Lays the body out in pages the size of aCorps (device pixels at aDpiX x
// aDpiY); its page count is then the document's.
void MettreCorpsEnPage(QTextDocument& d, const QRectF& aCorps, double aDpiX, double aDpiY);
// Paints body page aPage (from 0) into aCorps, tab leaders included.
void PeindreCorps(QPainter& p, QTextDocument& d, const QRectF& aCorps, double aDpiX, double aDpiY, int aPage);

namespace TexteRiche_detail {
constexpr double DpiReference = 1440;
QPaintDevice* PeripheriqueReference();
// Qt's units per twip for the lengths Qt scales by the device (vertical
// margins, line heights, tab stops); left and right margins and indents are
// reference dots, twips.
double PixelsQtParTwip();
// A page header or footer laid out on the reference device, aLargeur wide.
std::unique_ptr<QTextDocument> MisEnPage(const QTextDocument& aModele, double aLargeur);
// The height the text shows: the paragraph after a header's last mark is
// empty and takes no room on the page.
double HauteurVisible(QTextDocument& d);
// Draws the tab leaders of a document laid out on the reference device, in
// the rectangle aZone of its coordinates.
void PeindrePoints(QPainter& p, QTextDocument& d, const QRectF& aZone);
}  // namespace TexteRiche_detail
