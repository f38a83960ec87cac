// The letter's sections in columns. A section's running text flows column
// by column, left to right, then on to the next page; a column break
// (\column) starts the next column, a page break the next page, and a
// paragraph the column's end cuts breaks as on a page (keeps, widows and
// orphans), its rest laid out again from the cut on where the next column
// is of another width. A section that starts in the next column (\sbkcol), in like
// columns, goes on in the section before's. The columns end above the
// footnotes of their marks' page. On the page where the section ends and
// the next one runs on, its columns are balanced, as word processors
// balance them. The section's paragraphs stay
// in the body (for the merge and the edits) but are hidden from its running
// text while it is laid out: each column's text is laid out on its own at
// the column's width and painted piece by piece at its place, what follows
// the section being moved below the columns. A section holding a table
// keeps the full width.
#pragma once

#include <QRectF>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class QTextDocument;

namespace TexteRiche_detail {
struct TSectionPage;

// A section laid out in columns.
struct TColonnesPlacees {
  // The columns' texts, laid out as wide as the body: each column's (alike
  // columns share one), and the rest of the section from a paragraph cut at
  // a column's end, laid out at the next column's width. Column k's left
  // edge is Decalages[k] reference dots right of the body's.
  std::vector<std::shared_ptr<QTextDocument>> Textes;
  std::vector<double> Decalages;
  // The part [Debut, Fin) of text Texte printed in column Colonne on body
  // page Page, its top Haut reference dots below the body's.
  struct TTranche {
    int Page = 0, Colonne = 0, Texte = 0;
    double Debut = 0, Fin = 0, Haut = 0;
  };
  std::vector<TTranche> Tranches;
  // Rules between columns: x in the middle of each space (reference dots
  // from the body's left edge); drawn on each page beside the columns.
  std::vector<double> Filets;
};

// Lays the sections in columns out in d, laid out in pages as wide as the
// body (aLargeurLettre, aHauteurLettre: the letter's paper; aElargissement:
// how much wider the widest section's is; twips), the columns of body page
// k ending aPieds[k] reference dots above its foot (its footnotes). At most
// ColonnesSectionsMax sections of a letter are laid out in columns.
std::vector<TColonnesPlacees> PlacerColonnes(QTextDocument& d, const std::vector<TSectionPage>& aSections,
                                             int32_t aLargeurLettre, int32_t aHauteurLettre, int32_t aElargissement,
                                             const std::vector<double>& aPieds = {});
// The note marks the columns show: each note's number and the top of its
// line in the body's layout (pages one under the other, aHauteurPage tall).
std::vector<std::pair<int, double>> MarquesEnColonnes(const std::vector<TColonnesPlacees>& aColonnes,
                                                      double aHauteurPage);
// The body pages the columns print on.
std::vector<int> PagesEnColonnes(const std::vector<TColonnesPlacees>& aColonnes);
// Puts back what PlacerColonnes changed in d.
void RetablirColonnes(QTextDocument& d);
// Paints the columns' parts of body page aPage into aCorps (device pixels,
// kX and kY device pixels per reference dot).
void PeindreColonnes(QPainter& p, const std::vector<TColonnesPlacees>& aColonnes, const QRectF& aCorps, double kX,
                     double kY, int aPage);
// Where a paragraph hidden by PlacerColonnes was laid out before (its top,
// reference dots), for the page its section starts on.
double HautAvantColonnes(const QTextDocument& d, int aPosition, double aSinon);
}  // namespace TexteRiche_detail
