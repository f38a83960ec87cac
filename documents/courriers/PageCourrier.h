// The letter's page: where the body goes and how it, the page header and the
// footer are painted, for printing and previews. TTexteRiche::ZoneCorps (the
// body's rectangle: inside the margins, below the header and above the footer
// when they reach into the margins), TTexteRiche::PeindreEnTeteEtPied (each
// page's header and footer, page-number fields showing the page),
// TTexteRiche::MettreEnPage and PeindreCorps (the body in pages) are defined
// in this unit, with the drawer of the view's pictures. Each page has the
// header and footer of its section: the first page's with \titlepg, left
// (even) and right (odd) pages' where the section has them, the others'
// otherwise; a section without a kind of its own keeps the previous one's.
// The body's pages break where the word processor breaks them (paragraphs
// kept with the next one or whole, widows and orphans), and paragraphs'
// borders and shading are painted under their text.
// The view's texts are laid out on a reference device of DpiReference dots
// per inch, one dot a twip (the unit of the letter's sizes), and painted
// scaled to the device, so that lines and pages break alike on every device
// and every size the letter gives holds at the device's real resolution.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QTextBlock>
#include <array>
#include <memory>
#include <utility>
#include <vector>

class QPaintDevice;
class QPainter;
class QTextDocument;

namespace TexteRiche_detail {
// A section of the letter: where it starts in the body and its pages'
// headers and footers (null: none).
struct TSectionPage {
  enum TGenre { Toutes, Gauches, Droites, Premiere };  // \header, \headerl, \headerr, \headerf
  int Position = 0;                                    // the body position its first paragraph starts at
  bool SansSaut = false;                               // \sbknone: it runs on on the previous section's page
  bool TitrePage = false;                              // \titlepg
  int32_t HautEnTete = 720, BasPied = 720;             // \headery, \footery: twips from the page's edges
  std::array<std::shared_ptr<QTextDocument>, 4> EnTetes, Pieds;
  // The header (or footer) of a page of the section.
  // aPremiere: the page is the section's first; aPage from 0.
  std::shared_ptr<QTextDocument> PourPage(bool aEnTete, bool aPremiere, int aPage) const;
};
constexpr double DpiReference = 1440;
QPaintDevice* PeripheriqueReference();
// The view's units per twip for the lengths Qt scales by the device's
// resolution over its own (vertical margins, line heights, tab stops, table
// widths, padding and borders): twips given so land at their size on the
// reference device, so on any device. Left and right margins and indents
// are not scaled: reference dots, twips.
double UnitesParTwip();
// A page header or footer laid out on the reference device, aLargeur wide.
std::unique_ptr<QTextDocument> MisEnPage(const QTextDocument& aModele, double aLargeur);
// The height the text shows: the paragraph after a header's last mark is
// empty and takes no room on the page.
double HauteurVisible(QTextDocument& d);
// Spaces the body's tables as the word processor does, where Qt's layout
// would not: the space after the paragraph just before a table (Qt gives it
// a few unscaled dots) and an empty paragraph right after one (Qt tucks it
// into the table's corner, with no room), by the formats of the view's
// blocks around the table. Once the view is read, its default font given.
void EspacerTables(QTextDocument& d);
// The tab leaders of a document laid out on the reference device, in the
// rectangle aZone of its coordinates. The paragraphs holding them whose
// formats it can paint are hidden from Qt's painting while it lives, and
// Peindre paints their lines there piece by piece, each leader between the
// text on either side of its tab, as word processors write them: the PDF's
// text then reads in the line's order ("1.....198,40"), for search, copy and
// screen readers, where Qt would give a line's text whole and the leaders
// after it. The other paragraphs keep Qt's painting, their leaders painted
// over it.
class TMeneurs {
 public:
  TMeneurs(QTextDocument& d, const QRectF& aZone);
  ~TMeneurs();
  TMeneurs(const TMeneurs&) = delete;
  TMeneurs& operator=(const TMeneurs&) = delete;
  void Peindre(QPainter& p) const;
  // The paragraph is painted by Peindre (hidden from Qt meanwhile).
  bool EnOrdre(const QTextBlock& b) const;

 private:
  QRectF FZone;
  // Each paragraph with its origin in the document (cells included).
  std::vector<std::pair<QTextBlock, QPointF>> FEnOrdre, FApres;
};
}  // namespace TexteRiche_detail
