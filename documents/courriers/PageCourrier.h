// The letter's page: where the body goes and how the page header and footer
// are painted, for printing and previews. TTexteRiche::ZoneCorps (the body's
// rectangle: inside the margins, below the header and above the footer when
// they reach into the margins) and TTexteRiche::PeindreEnTeteEtPied (each
// page's header and footer, page-number fields showing the page) are
// defined in this unit, with the drawer of the view's pictures. Sizes in
// the letter are twips (1/1440 inch), turned into device pixels at the
// device's resolution.
#pragma once

#include <memory>

class QPaintDevice;
class QTextDocument;

namespace TexteRiche_detail {
// Document units per twip. The text layout takes lengths (indents, tables,
// padding, borders) in units of Qt's default resolution and scales them to
// a device by its own: twips given so land at their size on any device.
double UnitesParTwip();
// A page header or footer laid out on a device, aLargeur pixels wide.
std::unique_ptr<QTextDocument> MisEnPage(const QTextDocument& aModele, QPaintDevice* aPeripherique, double aLargeur);
// The height the text shows: the paragraph after a header's last mark is
// empty and takes no room on the page.
double HauteurVisible(QTextDocument& d);
}  // namespace TexteRiche_detail
