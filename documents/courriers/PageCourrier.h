// The letter's page: where the body goes and how it, the page header and the
// footer are painted, for printing and previews. TTexteRiche::ZoneCorps (the
// body's rectangle: inside the margins, below the header and above the footer
// when they reach into the margins), TTexteRiche::PeindreEnTeteEtPied (each
// page's header and footer, page, page-count and section-page fields showing
// the page's, their
// boxes at their places, in table cells too, with room kept around them),
// TTexteRiche::MettreEnPage and PeindreCorps (the body in pages) are defined
// in this unit, with the drawer of the view's pictures. A body with page
// fields is printed from a copy read with their computed results
// (TTexteRiche::FImpression), which MettreEnPage makes and the painting
// and page functions go to. Each page has the
// header and footer of its section: the first page's with \titlepg, left
// (even) and right (odd) pages' where the section has them (left pages
// only with \facingp: without it every page is a right page), the others'
// otherwise; a section without a kind of its own keeps the previous one's.
// The body's pages break where the word processor breaks them (paragraphs
// kept with the next one or whole, widows and orphans, a paragraph split by
// lines above its page's footnotes, a long note going on at the next
// page's foot; the space after a page's last paragraph ends with the page),
// and paragraphs' borders and shading are painted under their text.
// The view's texts are laid out on a reference device of DpiReference dots
// per inch, one dot a twip (the unit of the letter's sizes), and painted
// scaled to the device, so that lines and pages break alike on every device
// and every size the letter gives holds at the device's real resolution.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QTextBlock>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class QPaintDevice;
class QPainter;
class QTextDocument;
class QTextLayout;

namespace TexteRiche_detail {
// A section's columns as the letter gives them (\cols, \colsx, \colno with
// \colw and \colsr, \linebetcol): their count, the space between them,
// each one's own width and the space after it (0: all alike), a rule in
// the middle of each space; and how far the section's margins move its text
// from the body's edges (twips). The reader bounds the count.
struct TColonnesSection {
  int Nombre = 1;
  int32_t Ecart = 720;
  std::vector<std::pair<int32_t, int32_t>> Largeurs;
  bool Filet = false;
  std::array<int32_t, 2> Decalage{};
  bool operator==(const TColonnesSection&) const = default;
};
// A section of the letter: where it starts in the body and its pages'
// headers and footers (null: none).
struct TSectionPage {
  enum TGenre { Toutes, Gauches, Droites, Premiere };  // \header, \headerl, \headerr, \headerf
  int Position = 0;                                    // the body position its first paragraph starts at
  bool SansSaut = false;                               // \sbknone: it runs on on the previous section's page
  bool SautColonne = false;                            // \sbkcol: it starts in the previous section's next column
  bool TitrePage = false;                              // \titlepg
  int32_t HautEnTete = 720, BasPied = 720;             // \headery, \footery: twips from the page's edges
  // Its own paper (\pgwsxn, \pghsxn; 0: the letter's), \lndscpsxn: its longer side across.
  int32_t LargeurPapier = 0, HauteurPapier = 0;
  bool Paysage = false;
  // The section's paper in twips, given the letter's.
  std::pair<int32_t, int32_t> Papier(int32_t aLargeur, int32_t aHauteur) const {
    int32_t w = LargeurPapier > 0 ? LargeurPapier : aLargeur, h = HauteurPapier > 0 ? HauteurPapier : aHauteur;
    if (Paysage && w < h) std::swap(w, h);
    return {w, h};
  }
  std::array<std::shared_ptr<QTextDocument>, 4> EnTetes, Pieds;
  // \facingp: left pages have their own; without it every page is a right page.
  bool VisAVis = false;
  TColonnesSection Colonnes;
  // Its page numbers: from DebutPages (\pgnstarts) when it restarts them
  // (\pgnrestart; the first section always does), on from the previous
  // section's otherwise; shown in its format (TFormatPage: \pgndec, \pgnucrm...).
  bool RedemarrerPages = false;
  int DebutPages = 1;
  int FormatPages = 0;
  // The header (or footer) of a page of the section.
  // aPremiere: the page is the section's first; aPage from 0.
  std::shared_ptr<QTextDocument> PourPage(bool aEnTete, bool aPremiere, int aPage) const;
};
// A box printed at its place on the page (a text box, a positioned picture or
// paragraph): its rectangle in twips from its references' origins, and the
// room the running text keeps around it (\shpwr: 1 above and below, 2 and 4
// beside it, 3 and 5 none), on which sides (\shpwrk: 0 both, 1 left, 2
// right, 3 the larger; a line holds text on one side only: both sides take
// the larger) and how far from it (twips: left, top, right, bottom).
struct TCadre {
  enum TRepere { rpPage, rpMarge, rpParagraphe };
  int32_t Gauche = 0, Haut = 0, Largeur = 1, Hauteur = 1;
  TRepere ReperX = rpMarge, ReperY = rpParagraphe;
  int Habillage = 3;
  int Cotes = 0;
  std::array<int32_t, 4> Ecarts{180, 0, 180, 0};
  bool Derriere = false;      // painted behind the running text (\shpfblwtxt1)
  bool HauteurTexte = false;  // at least its text's height (a positioned paragraph)
  bool Image = false;         // a picture the box's size
  bool DansSaCellule = true;  // anchored in a table cell: placed against the cell (fLayoutInCell)
};
// A footnote or an endnote: its text and whether it goes at the end.
struct TNote {
  std::shared_ptr<QTextDocument> Texte;
  bool Fin = false;
};
// What a page's foot shows of a footnote: the note (its number less one)
// and the part of its text laid out at the body's width, from Haut to Bas
// (reference dots). A note longer than the room its page leaves goes on at
// the next page's foot, cut between two of its lines.
struct TPartNote {
  size_t Note = 0;
  double Haut = 0, Bas = 0;
};
constexpr double DpiReference = 1440;
QPaintDevice* PeripheriqueReference();
// The view's units per twip for the lengths Qt scales by the device's
// resolution over its own (vertical margins, line heights, tab stops, table
// widths, padding and borders): twips given so land at their size on the
// reference device, so on any device. Left and right margins and indents
// are not scaled: reference dots, twips.
double UnitesParTwip();
// Hides a document's box paragraphs (ProprieteCadre) from its running
// text: they print at their box's place.
void CacherBoites(QTextDocument& d);
// Moves the body's first paragraph down by its space before, which the page
// layout left it room for (ProprietePremier), once Qt has laid it out again.
void DecalerPremierParagraphe(QTextDocument& d);
// A page header or footer laid out on the reference device, aLargeur wide.
std::unique_ptr<QTextDocument> MisEnPage(const QTextDocument& aModele, double aLargeur);
// The paragraphs' borders and shading of d (laid out on the reference
// device) reaching into aZone, painted under their text.
void PeindreCadresParagraphes(QPainter& p, QTextDocument& d, const QRectF& aZone);
// The body's pages (d laid out): up to the page that shows its last
// paragraph's last line (or last table), as the word processor prints it;
// Qt's count also holds the space after it and the empty paragraph the
// last mark opens, which may start a page of their own.
int PagesCorps(const QTextDocument& d);
// The height the text shows: the paragraph after a header's last mark is
// empty and takes no room on the page.
double HauteurVisible(QTextDocument& d);
// Spaces the body's tables as the word processor does, where Qt's layout
// would not: the space after the paragraph just before a table (Qt gives it
// a few unscaled dots) and an empty paragraph right after one (Qt tucks it
// into the table's corner, with no room), by the formats of the view's
// blocks around the table. Once the view is read, its default font given.
void EspacerTables(QTextDocument& d);
// The lines of the paragraph laid out in x whose middles lie from aHaut to
// aBas, each drawn alone: a paragraph begun above a page's or a column's top,
// whose lines a clip there would cut.
void PeindreLignesEntre(QPainter& p, const QTextLayout& x, double aHaut, double aBas);
// The middle of line aLigne of the paragraph laid out in x (layout dots),
// which says the page or column part the line is on: a line of exact height
// starts above its place by its font's excess over that height, or below it.
double MilieuLigne(const QTextLayout& x, int aLigne);
// Where Qt's drawing of a part of d ending at aFin (layout dots) stops: half
// a dot above it, or above the next part's first line when that line starts
// higher: Qt draws every line starting above its clip's end, and a line
// painted outside a page, though clipped off the paper, stays in its text.
double FinDessin(const QTextDocument& d, double aFin);
// The room a line of paragraph b takes in its layout, from its paragraph's
// origin: a line of exact height takes that height, though its text may
// start above it (a font taller than the line) or below it.
std::pair<double, double> PlaceLigne(const QTextBlock& b, const QTextLine& ln);
// The tab leaders of a document laid out on the reference device, in the
// rectangle aZone of its coordinates. The paragraphs holding them whose
// formats it can paint are hidden from Qt's painting while it lives, and
// Peindre paints their lines there piece by piece, each leader between the
// text on either side of its tab, as word processors write them: the PDF's
// text then reads in the line's order ("1.....198,40"), for search, copy and
// screen readers, where Qt would give a line's text whole and the leaders
// after it. The other paragraphs keep Qt's painting, their leaders painted
// over it. A justified paragraph with a line holding a single word is
// painted there too, that line unspread, as word processors leave it (Qt
// would spread its letters across the line).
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
  // Justified paragraphs with a single-word line whose pieces Peindre cannot
  // paint: their other lines drawn whole, as Qt draws them.
  std::vector<std::pair<QTextBlock, QPointF>> FParLignes;
};
}  // namespace TexteRiche_detail
