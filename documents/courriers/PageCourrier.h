// The letter's page: where the body goes and how the page header and footer
// are painted, for printing and previews. TTexteRiche::ZoneCorps (the body's
// rectangle: inside the margins, below the header and above the footer when
// they reach into the margins) and TTexteRiche::PeindreEnTeteEtPied (each
// page's header and footer, page-number fields showing the page),
// TTexteRiche::MettreEnPage and PeindreCorps (the body in pages) are defined
// in this unit, with the drawer of the view's pictures. Each page has the
// header and footer of its section: the first page's with \titlepg, left
// (even) and right (odd) pages' where the section has them, the others'
// otherwise; a section without a kind of its own keeps the previous one's. Sizes in
// the letter are twips (1/1440 inch), turned into device pixels at the
// device's resolution.
#pragma once

#include <array>
#include <memory>

class QPaintDevice;
class QTextDocument;

namespace TexteRiche_detail {
// A section of the letter: where it starts in the body and its pages'
// headers and footers (null: none).
struct TSectionPage {
  enum TGenre { Toutes, Gauches, Droites, Premiere };  // \header, \headerl, \headerr, \headerf
  int Position = 0;                                    // the body position its first paragraph starts at
  bool SansSaut = false;                               // \sbknone: it runs on on the previous section's page
  bool TitrePage = false;                              // \titlepg
  std::array<std::shared_ptr<QTextDocument>, 4> EnTetes, Pieds;
  // The header (or footer) of a page of the section.
  // aPremiere: the page is the section's first; aPage from 0.
  std::shared_ptr<QTextDocument> PourPage(bool aEnTete, bool aPremiere, int aPage) const;
};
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
