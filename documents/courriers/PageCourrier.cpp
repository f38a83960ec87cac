#include "documents/courriers/PageCourrier.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QTextObjectInterface>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "documents/courriers/ChampsRTF.h"
#include "documents/courriers/ColonnesCourrier.h"
#include "documents/courriers/TexteRiche.h"
#include "documents/courriers/TexteRicheInterne.h"

// Qt's own resolution for document lengths (exported by Qt Gui, declared in
// no public header): Qt scales some lengths of a text (vertical margins, line
// heights, tab stops, tables) by the device's resolution over this one.
Q_GUI_EXPORT int qt_defaultDpiY();

namespace PageCourrier_detail {
using namespace TexteRiche_detail;

// Draws a document's pictures at the size the letter gives them (96 dpi
// pixels, scaled to the device as Qt scales images) and the frames of those
// that are not drawn.
class TDessinImages : public QObject, public QTextObjectInterface {
 public:
  // What Q_INTERFACES would declare, without moc.
  void* qt_metacast(const char* aNom) override {
    if (aNom && std::strcmp(aNom, qobject_interface_iid<QTextObjectInterface*>()) == 0)
      return static_cast<QTextObjectInterface*>(this);
    return QObject::qt_metacast(aNom);
  }
  QSizeF intrinsicSize(QTextDocument* d, int, const QTextFormat& aFormat) override {
    const QTextImageFormat f = aFormat.toImageFormat();
    QSizeF s(f.width(), f.height());
    if (s.width() <= 0 || s.height() <= 0) s = Image(d, f).size();
    if (QPaintDevice* p = d->documentLayout()->paintDevice()) s *= p->logicalDpiY() / 96.0;
    return s;
  }
  void drawObject(QPainter* p, const QRectF& r, QTextDocument* d, int, const QTextFormat& aFormat) override {
    const QImage i = Image(d, aFormat.toImageFormat());
    if (!i.isNull()) {
      p->drawImage(r, i);
      return;
    }
    p->save();
    QPen lTrait(QColor(160, 160, 160));
    lTrait.setCosmetic(true);
    p->setPen(lTrait);
    p->setBrush(Qt::NoBrush);
    p->drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    p->restore();
  }

 private:
  static QImage Image(QTextDocument* d, const QTextImageFormat& f) {
    if (f.name().startsWith(PrefixeCadre)) return {};
    return d->resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
  }
};

// Every header (or footer) some page may show, or the letter's one, with
// its distance from the page's edge (twips).
std::vector<std::pair<const QTextDocument*, int32_t>> Documents(const std::vector<TSectionPage>& aSections,
                                                                const std::shared_ptr<QTextDocument>& aDefaut,
                                                                int32_t aDistance, bool aEnTete) {
  std::vector<std::pair<const QTextDocument*, int32_t>> r;
  for (const TSectionPage& s : aSections)
    for (size_t k = 0; k < s.EnTetes.size(); ++k) {
      // A first page's kind the section does not show (carried from the one before).
      if (k == TSectionPage::Premiere && !s.TitrePage) continue;
      const auto& d = (aEnTete ? s.EnTetes : s.Pieds)[k];
      const std::pair<const QTextDocument*, int32_t> x{d.get(), aEnTete ? s.HautEnTete : s.BasPied};
      if (d && !d->isEmpty() && std::find(r.begin(), r.end(), x) == r.end()) r.push_back(x);
    }
  if (aSections.empty() && !aDefaut->isEmpty()) r.push_back({aDefaut.get(), aDistance});
  return r;
}

// A side of the device's page in its pixels: the letter's paper (twips) when
// the device's is that paper rounded to its dots or points (within a
// millimetre), so that lines break alike at every resolution; the device's
// own otherwise.
double CotePage(double aPixels, double aDpi, int32_t aPapier) {
  const double t = aPixels * 1440.0 / aDpi;
  return std::abs(t - aPapier) <= 1440 / 25.4 ? aPapier * aDpi / 1440.0 : aPixels;
}

// An even page of a letter with mirrored margins: painted moved across by the
// difference of its margins (the left one becomes the right one).
struct TMiroir {
  QPainter& p;
  TMiroir(QPainter& aPeintre, double aDecalage) : p(aPeintre) {
    p.save();
    p.translate(aDecalage, 0);
  }
  ~TMiroir() { p.restore(); }
  TMiroir(const TMiroir&) = delete;
  TMiroir& operator=(const TMiroir&) = delete;
};

// The body page (from 0) a section's first paragraph is laid out on; a
// section that runs on starts its own pages at the next one.
int PremierePage(const QTextDocument& d, const TSectionPage& s, double aHauteurPage) {
  if (aHauteurPage <= 0) return 0;
  const QTextBlock b = d.findBlock(s.Position);
  if (!b.isValid()) return 0;
  const double y = HautAvantColonnes(d, s.Position, d.documentLayout()->blockBoundingRect(b).top());
  const int n = static_cast<int>(std::floor((y + 0.5) / aHauteurPage));
  return s.SansSaut && y > n * aHauteurPage + 0.5 ? n + 1 : n;
}
// A table row cut by the page's end at aBas: Qt draws a cell's bottom border
// only below its last line, on the next page, so each cell's part on this
// page is closed here with its bottom border, as word processors show it.
// Rows are found by their tops (they go down the page), tables within cells too.
void FermerLignesCoupees(QPainter& p, QTextDocument& d, QTextFrame* aCadre, double aBas) {
  QAbstractTextDocumentLayout* l = d.documentLayout();
  const double lVue = 1 / UnitesParTwip();  // reference dots per unit of the formats
  for (QTextFrame* f : aCadre->childFrames()) {
    const QRectF lCadre = l->frameBoundingRect(f);
    if (lCadre.top() >= aBas || lCadre.bottom() <= aBas) continue;
    FermerLignesCoupees(p, d, f, aBas);
    auto* t = qobject_cast<QTextTable*>(f);
    if (!t || t->rows() == 0) continue;
    auto lHaut = [&](int aLigne) {
      return l->blockBoundingRect(t->cellAt(aLigne, 0).firstCursorPosition().block()).top();
    };
    // The last row starting above the page's end.
    int a = 0, b = t->rows() - 1;
    while (a < b) {
      const int m = (a + b + 1) / 2;
      if (lHaut(m) < aBas)
        a = m;
      else
        b = m - 1;
    }
    if (lHaut(a) >= aBas) continue;
    bool lCoupee = false;
    for (int k = 0; k < t->columns() && !lCoupee; ++k)
      lCoupee = l->blockBoundingRect(t->cellAt(a, k).lastCursorPosition().block()).bottom() > aBas + 0.5;
    if (!lCoupee) continue;
    for (int k = 0; k < t->columns(); ++k) {
      const QTextTableCell c = t->cellAt(a, k);
      if (c.column() != k) continue;  // spanned: drawn with the cell it belongs to
      const QRectF lPremier = l->blockBoundingRect(c.firstCursorPosition().block());
      const QTextTableCellFormat x = c.format().toTableCellFormat();
      const double w = x.bottomBorder() * lVue;
      if (w <= 0 || x.bottomBorderStyle() == QTextFrameFormat::BorderStyle_None) continue;
      const double lGauche = lPremier.left() - (x.leftPadding() + x.leftBorder()) * lVue;
      const double lDroite = lPremier.right() + (x.rightPadding() + x.rightBorder()) * lVue;
      p.fillRect(QRectF(lGauche, aBas - w, lDroite - lGauche, w), x.bottomBorderBrush());
    }
  }
}

// The room a paragraph split for the notes was pushed down by (ProprieteCoupeNotes), 0 for the others.
double PousseeNotes(const QTextBlockFormat& f) {
  const QList<double> v = f.property(ProprieteCoupeNotes).value<QList<double>>();
  return v.size() == 2 ? v[1] : 0;
}

// A border's side in its line style: aLongueurX, the side runs across.
void PeindreTrait(QPainter& p, const QRectF& r, bool aLongueurX, int aStyle, const QColor& c) {
  const double e = aLongueurX ? r.height() : r.width(), lLongueur = aLongueurX ? r.width() : r.height();
  auto lMorceau = [&](double aDebut, double aLong, double aBord, double aEpais) {
    p.fillRect(aLongueurX ? QRectF(r.left() + aDebut, r.top() + aBord, aLong, aEpais)
                          : QRectF(r.left() + aBord, r.top() + aDebut, aEpais, aLong),
               c);
  };
  if (aStyle == stDouble) {
    lMorceau(0, lLongueur, 0, e / 3);
    lMorceau(0, lLongueur, e - e / 3, e / 3);
  } else if ((aStyle == stPointille || aStyle == stTirets) && e > 0) {
    // Dots as long as the line is thick, dashes three times that, the space between them once.
    const double lTrait = aStyle == stPointille ? e : 3 * e, lPas = std::max(1.0, lTrait + e);
    for (double x = 0; x < lLongueur; x += lPas) lMorceau(x, std::min(lTrait, lLongueur - x), 0, e);
  } else {
    p.fillRect(r, c);
  }
}

// The paragraphs' shading and borders (ProprieteFond, ProprieteBordures) of
// a document laid out on the reference device, those reaching into aZone:
// the shading around the paragraph's lines and out to its borders' spacing,
// each border outside that.
void PeindreCadres(QPainter& p, QTextDocument& d, const QRectF& aZone) {
  QAbstractTextDocumentLayout* l = d.documentLayout();
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
    const QTextBlockFormat f = b.blockFormat();
    if (!f.hasProperty(ProprieteBordures) && !f.hasProperty(ProprieteFond)) continue;
    const QTextLayout* x = b.layout();
    if (!b.isVisible() || !x || x->lineCount() == 0) continue;
    // The paragraph the last mark opens shows nothing.
    if (b == d.lastBlock() && b.length() <= 1 && b.previous().isValid()) continue;
    const QRectF r = l->blockBoundingRect(b);
    if (r.bottom() < aZone.top() || r.top() > aZone.bottom()) continue;
    // The lines' extent, from the paragraph's left indent (the first line
    // has its own) to its right one; r's corner is the lines' origin.
    const QTextLine a = x->lineAt(0), z = x->lineAt(x->lineCount() - 1);
    const double lGauche = r.left() + (x->lineCount() > 1 ? x->lineAt(1).x() : a.x() - f.textIndent());
    const double lDroite = r.left() + a.x() + a.width();
    const QList<double> w = f.property(ProprieteBordures).value<QList<double>>();
    const QList<QColor> c = f.property(ProprieteCouleursBordures).value<QList<QColor>>();
    auto lLargeur = [&](int k) { return w.size() == 8 ? w[2 * k] : 0.0; };
    auto lEspace = [&](int k) { return w.size() == 8 ? w[2 * k + 1] : 0.0; };
    // Joined to the paragraph above: the box runs on from its last line, with no border between them.
    const int lJoint = f.intProperty(ProprieteJoint);
    // A paragraph split for the notes shows its first lines higher than laid out.
    double lHaut = r.top() + a.y() - lEspace(0) - PousseeNotes(f);
    if (lJoint & 1) {
      QTextBlock v = b.previous();
      while (v.isValid() && !v.isVisible()) v = v.previous();
      const QTextLayout* lAvant = v.isValid() ? v.layout() : nullptr;
      if (lAvant && lAvant->lineCount() > 0) {
        const QTextLine y = lAvant->lineAt(lAvant->lineCount() - 1);
        lHaut = std::min(r.top() + a.y(), l->blockBoundingRect(v).top() + y.y() + y.height());
      }
    }
    const double lBas = r.top() + z.y() + z.height() + ((lJoint & 2) ? 0 : lEspace(2));
    const QRectF i(lGauche - lEspace(1), lHaut, lDroite - lGauche + lEspace(1) + lEspace(3), lBas - lHaut);
    if (f.hasProperty(ProprieteFond)) p.fillRect(i, f.property(ProprieteFond).value<QColor>());
    const double t = (lJoint & 1) ? 0 : lLargeur(0), g = lLargeur(1), e = (lJoint & 2) ? 0 : lLargeur(2),
                 dr = lLargeur(3);
    const QRectF lCotes[] = {QRectF(i.left() - g, i.top() - t, i.width() + g + dr, t),
                             QRectF(i.left() - g, i.top() - t, g, i.height() + t + e),
                             QRectF(i.left() - g, i.bottom(), i.width() + g + dr, e),
                             QRectF(i.right(), i.top() - t, dr, i.height() + t + e)};
    const QList<int> lStyles = f.property(ProprieteStylesBordures).value<QList<int>>();
    for (int k = 0; k < 4; ++k)
      if (std::array<double, 4>{t, g, e, dr}[static_cast<size_t>(k)] > 0 && k < c.size())
        PeindreTrait(p, lCotes[k], k % 2 == 0, k < lStyles.size() ? lStyles[k] : 0, c[k]);
  }
}

// The height of an empty paragraph of aBloc's format and font, without its
// spacing, as Qt lays it out on the reference device.
double HauteurParagrapheVide(const QTextDocument& d, const QTextBlock& aBloc) {
  QTextDocument p;
  p.setDefaultFont(d.defaultFont());
  p.setDocumentMargin(0);
  p.documentLayout()->setPaintDevice(PeripheriqueReference());
  QTextBlockFormat f = aBloc.blockFormat();
  f.setTopMargin(0);
  f.setBottomMargin(0);
  f.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
  // A block of its own after the first, as the view's are: the first
  // block's font is the document's.
  QTextCursor(&p).insertBlock(f, aBloc.charFormat());
  const double h = p.size().height();  // laid out
  return h - p.documentLayout()->blockBoundingRect(p.lastBlock()).top();
}

// Spaces around the tables of one flow (the body, a cell), whose blocks and
// frames are walked as Qt lays them out.
void EspacerFlux(QTextDocument& d, QTextFrame::iterator aDebut) {
  const double lPoints = 1 / UnitesParTwip();  // reference dots per unit of the formats
  std::vector<QTextFrame::iterator> e;
  for (QTextFrame::iterator it = aDebut; !it.atEnd(); ++it) e.push_back(it);
  auto lBloc = [&](size_t i) { return i < e.size() && !e[i].currentFrame() ? e[i].currentBlock() : QTextBlock(); };
  std::vector<size_t> lTables;
  for (size_t i = 0; i < e.size(); ++i)
    if (auto* t = qobject_cast<QTextTable*>(e[i].currentFrame())) {
      lTables.push_back(i);
      for (int r = 0; r < t->rows(); ++r)
        for (int k = 0; k < t->columns(); ++k)
          if (const QTextTableCell c = t->cellAt(r, k); c.row() == r && c.column() == k) EspacerFlux(d, c.begin());
    }
  // Before a table, the empty block that only holds its start: Qt hides it,
  // giving it for the space after the paragraph before that space in the
  // formats' units taken as dots. Shown as a line of no height and no space
  // of its own, it takes that space at its size.
  for (const size_t i : lTables) {
    const QTextBlock b = i > 0 ? lBloc(i - 1) : QTextBlock();
    if (!b.isValid() || b.length() != 1 || e[i].currentFrame()->firstPosition() != b.position() + 1) continue;
    QTextBlockFormat f = b.blockFormat();
    f.setTopMargin(0);
    f.setLineHeight(0, QTextBlockFormat::FixedHeight);
    f.setBackground(QBrush());  // Qt hides only the blocks without one
    QTextCursor(b).setBlockFormat(f);
  }
  // After a table, an empty paragraph (not the block holding the next
  // table's start, nor the flow's closing one): Qt tucks it into the
  // table's corner, with no room. The room its space before and its line
  // take goes into its space after, which Qt puts before what follows.
  for (const size_t i : lTables) {
    const QTextBlock b = lBloc(i + 1), lSuivant = lBloc(i + 2);
    if (!b.isValid() || b.length() != 1 || !lSuivant.isValid()) continue;
    QTextBlockFormat f = b.blockFormat();
    f.setBottomMargin(f.topMargin() + HauteurParagrapheVide(d, b) / lPoints +
                      std::max(f.bottomMargin(), lSuivant.blockFormat().topMargin()));
    QTextCursor(b).setBlockFormat(f);
  }
}
// Page breaks as the word processor makes them, in a body Qt has laid out
// in pages: a paragraph kept with the next one (\keepn) that the page's end
// parts from it starts the next page, with the paragraphs kept with it on
// its page; one kept whole (\keep) that the page's end cuts starts the next
// page; one under widow and orphan control (\widctlpar) leaves at least two
// lines on either side of the page's end, its last line but one going over
// when its last would be alone (its space before grows to push it: Qt
// breaks a paragraph only where a line does not fit), all of it when its
// first would be. A paragraph already at the top of its page stays. Each
// change is noted on the paragraph (ProprieteCoupure) to be undone by
// RetablirCoupures; each paragraph is changed at most once, and the body
// laid out again after each change.
void CouperCommeLeTraitementDeTexte(QTextDocument& d) {
  const double H = d.pageSize().height();
  if (H <= 0) return;
  QAbstractTextDocumentLayout* l = d.documentLayout();
  auto lPage = [&](double y) { return static_cast<int>(std::floor((y + 0.5) / H)); };
  // The tops and bottoms of an element's lines: a paragraph's, a table's first and last row's.
  struct TLignes {
    std::vector<double> Hauts, Bas;
  };
  auto lLignes = [&](const QTextFrame::iterator& it) {
    TLignes r;
    if (auto* t = qobject_cast<QTextTable*>(it.currentFrame())) {
      const QRectF lCadre = l->frameBoundingRect(t);
      const QRectF a = l->blockBoundingRect(t->cellAt(0, 0).firstCursorPosition().block());
      r.Hauts = {a.top(), lCadre.bottom() - 1};
      r.Bas = {a.bottom(), lCadre.bottom()};
      return r;
    }
    const QTextBlock b = it.currentBlock();
    const QTextLayout* x = b.layout();
    if (!b.isValid() || !x) return r;
    const double y = l->blockBoundingRect(b).top();
    for (int k = 0; k < x->lineCount(); ++k) {
      r.Hauts.push_back(y + x->lineAt(k).y());
      r.Bas.push_back(y + x->lineAt(k).y() + x->lineAt(k).height());
    }
    return r;
  };
  auto lChanger = [&](const QTextBlock& b, double aPlusAvant, bool aSaut) {
    QTextBlockFormat f = b.blockFormat();
    f.setProperty(ProprieteCoupure,
                  QVariant::fromValue(QList<double>{f.topMargin(), static_cast<double>(f.pageBreakPolicy().toInt())}));
    f.setTopMargin(f.topMargin() + aPlusAvant);
    if (aSaut) f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor(b).setBlockFormat(f);
    d.pageCount();  // laid out again
  };
  // Each change lays the body out again: past this many (a hostile letter
  // of many short pages), Qt's own breaks stay.
  constexpr int lChangementsMax = 256;
  size_t lDepuis = 0;
  for (int lPasse = 0; lPasse < lChangementsMax; ++lPasse) {
    std::vector<QTextFrame::iterator> e;
    for (QTextFrame::iterator it = d.rootFrame()->begin(); !it.atEnd(); ++it) e.push_back(it);
    std::vector<TLignes> lToutes(e.size());
    for (size_t i = 0; i < e.size(); ++i) lToutes[i] = lLignes(e[i]);
    // The element is the first on its page: moving it gains nothing.
    auto lEnHaut = [&](size_t i) {
      if (lToutes[i].Hauts.empty()) return true;
      size_t k = i;
      while (k > 0 && lToutes[k - 1].Hauts.empty()) --k;
      return k == 0 || lPage(lToutes[k - 1].Hauts.back()) < lPage(lToutes[i].Hauts.front());
    };
    auto lModifiable = [&](size_t i) {
      const QTextBlock b = e[i].currentBlock();
      return !e[i].currentFrame() && b.isValid() && !b.blockFormat().hasProperty(ProprieteCoupure) &&
             !lToutes[i].Hauts.empty();
    };
    bool lChange = false;
    for (size_t i = lDepuis; i < e.size() && !lChange; ++i) {
      if (!lModifiable(i)) continue;
      const QTextBlockFormat f = e[i].currentBlock().blockFormat();
      const TLignes& x = lToutes[i];
      const int p0 = lPage(x.Hauts.front()), p1 = lPage(x.Hauts.back());
      // The space after the paragraph that ends a page stops at the page's
      // end: what Qt carries of it to the next page goes (both paragraphs
      // hold it: Qt keeps the larger of the two).
      if (i > 0 && !e[i - 1].currentFrame() && e[i - 1].currentBlock().isValid() && !lToutes[i - 1].Bas.empty() &&
          !e[i - 1].currentBlock().blockFormat().hasProperty(ProprieteApresCoupe)) {
        const QTextBlock a = e[i - 1].currentBlock();
        QTextBlockFormat fa = a.blockFormat();
        const double lApres = fa.bottomMargin() / UnitesParTwip();
        const int pa = lPage(lToutes[i - 1].Hauts.back());
        // How far below its page's top the next paragraph starts, less its own space before.
        const double lPorte = std::min(lApres, l->blockBoundingRect(e[i].currentBlock()).top() - (pa + 1) * H -
                                                   (f.topMargin() / UnitesParTwip() - lApres));
        if (p0 > pa && lPorte > 1) {
          fa.setProperty(ProprieteApresCoupe, fa.bottomMargin());
          fa.setBottomMargin(std::max(0.0, fa.bottomMargin() - lPorte * UnitesParTwip()));
          QTextCursor(a).setBlockFormat(fa);
          lChanger(e[i].currentBlock(), -std::min(f.topMargin(), lPorte * UnitesParTwip()), false);
          lDepuis = i - 1;
          lChange = true;
          continue;
        }
      }
      if (f.boolProperty(ProprieteAvecSuivant)) {
        size_t n = i + 1;
        while (n < e.size() && lToutes[n].Hauts.empty()) ++n;
        if (n < e.size() && lPage(lToutes[n].Hauts.front()) > p1) {
          // The paragraphs kept with this one on its page go with it.
          size_t s = i;
          while (s > 0 && lModifiable(s - 1) &&
                 e[s - 1].currentBlock().blockFormat().boolProperty(ProprieteAvecSuivant) &&
                 lPage(lToutes[s - 1].Hauts.back()) == lPage(lToutes[s].Hauts.front()))
            --s;
          if (!lEnHaut(s)) {
            lChanger(e[s].currentBlock(), 0, true);
            lDepuis = s;
            lChange = true;
            continue;
          }
        }
      }
      if (p1 == p0) continue;
      if (f.boolProperty(ProprieteEntier)) {
        if (lEnHaut(i)) continue;
        lChanger(e[i].currentBlock(), 0, true);
        lDepuis = i;
        lChange = true;
        continue;
      }
      if (!f.boolProperty(ProprieteVeuves)) continue;
      const auto n1 = std::count_if(x.Hauts.begin(), x.Hauts.end(), [&](double y) { return lPage(y) == p0; });
      const auto n2 = std::count_if(x.Hauts.begin(), x.Hauts.end(), [&](double y) { return lPage(y) == p0 + 1; });
      const bool lFinSuivante = p1 == p0 + 1;
      if (n1 >= 2 && (n2 >= 2 || !lFinSuivante)) continue;
      if (n1 >= 3 && n2 < 2) {
        // The last line on the page goes over: its bottom pushed past the page's end.
        const size_t k = static_cast<size_t>(n1 - 1);
        lChanger(e[i].currentBlock(), ((p0 + 1) * H - x.Bas[k] + 1) * UnitesParTwip(), false);
      } else if (!lEnHaut(i)) {
        lChanger(e[i].currentBlock(), 0, true);
      } else {
        continue;
      }
      lDepuis = i;
      lChange = true;
    }
    if (!lChange) return;
  }
}

// Puts back what CouperCommeLeTraitementDeTexte changed.
void RetablirCoupures(QTextDocument& d) {
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
    QTextBlockFormat f = b.blockFormat();
    if (f.hasProperty(ProprieteApresCoupe)) {
      f.setBottomMargin(f.doubleProperty(ProprieteApresCoupe));
      f.clearProperty(ProprieteApresCoupe);
      QTextCursor(b).setBlockFormat(f);
    }
    if (!f.hasProperty(ProprieteCoupure)) continue;
    const QList<double> v = f.property(ProprieteCoupure).value<QList<double>>();
    f.clearProperty(ProprieteCoupure);
    if (v.size() == 2) {
      f.setTopMargin(v[0]);
      f.setPageBreakPolicy(QTextFormat::PageBreakFlags::fromInt(static_cast<int>(v[1])));
    }
    QTextCursor(b).setBlockFormat(f);
  }
}

// The top of a line of a paragraph whose layout starts at aOrigine (layout
// dots), no higher than the top of the page its middle is on (see
// MilieuLigne).
double HautSurSaPage(const QTextDocument& d, double aOrigine, const QTextLine& l) {
  const double h = d.pageSize().height(), y = aOrigine + l.y();
  return h > 0 ? std::max(y, std::floor((y + l.height() / 2) / h) * h) : y;
}

// ---- the first paragraph's space before

// The body's first paragraph, when its layout starts with a paragraph.
QTextBlock Premier(const QTextDocument& d) {
  const QTextFrame::iterator it = d.rootFrame()->begin();
  return it.atEnd() || it.currentFrame() ? QTextBlock() : it.currentBlock();
}

// Qt spaces a paragraph only from the one above it: the body's first
// paragraph loses its space before, which the word processor keeps at the
// top of the first page (at the top of later pages both leave it out). The
// paragraph keeps the place Qt lays it out at and is moved down by that room
// after each layout (DecalerPremierParagraphe); the next paragraph shown
// (a box's paragraphs are hidden) has its space before grown by as much, so
// that what follows comes as much lower. Left as Qt lays it out when a
// table follows it (Qt puts no space before a table) or when its section
// is in columns.
void EspacerPremier(QTextDocument& d, bool aColonnes) {
  const QTextBlock b = Premier(d);
  if (aColonnes || !b.isValid() || !b.isVisible()) return;
  QTextBlockFormat f = b.blockFormat();
  if (f.topMargin() <= 0 || (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)) return;
  QTextFrame::iterator it = d.rootFrame()->begin();
  QTextBlock lAvant = b;  // the block Qt spaces what follows from
  for (++it; !it.atEnd() && !it.currentFrame() && !it.currentBlock().isVisible(); ++it) lAvant = it.currentBlock();
  if (!it.atEnd() && it.currentFrame()) return;
  const QTextBlock x = it.atEnd() ? QTextBlock() : it.currentBlock();
  f.setProperty(ProprietePremier, QVariant::fromValue(QList<double>{-1, f.topMargin() / UnitesParTwip()}));
  // What follows on a page of its own takes no room from it.
  if (x.isValid() && !(f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter) &&
      !(x.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)) {
    QTextBlockFormat g = x.blockFormat();
    g.setProperty(ProprietePremier, QVariant::fromValue(QList<double>{g.topMargin(), 0}));
    g.setTopMargin(std::max(g.topMargin(), lAvant.blockFormat().bottomMargin()) + f.topMargin());
    QTextCursor(x).setBlockFormat(g);
  }
  QTextCursor(b).setBlockFormat(f);
}

// Puts back what EspacerPremier changed.
void RetablirPremier(QTextDocument& d) {
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
    if (const QTextBlockFormat f = b.blockFormat(); f.hasProperty(ProprietePremier))
      QTextCursor(b).setBlockFormat(FormatLu(f));
}

// ---- boxes and notes

// The table cell a paragraph is in (of its innermost table); invalid outside tables.
QTextTableCell CelluleDe(const QTextBlock& b) {
  QTextTable* t = QTextCursor(b).currentTable();
  return t ? t->cellAt(b.position()) : QTextTableCell();
}

// A box's paragraphs in the body: its number, its first and last blocks,
// and the paragraph it stands in (the next one shown, else the one before;
// of its table cell when it is in one).
struct TBoite {
  int Numero = 0;
  QTextBlock Premier, Dernier, Ancre;
};
std::vector<TBoite> Boites(const QTextDocument& d) {
  std::vector<TBoite> r;
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
    const int n = b.blockFormat().intProperty(ProprieteCadre);
    if (n <= 0) continue;
    if (!r.empty() && r.back().Numero == n && r.back().Dernier.next() == b) {
      r.back().Dernier = b;
      continue;
    }
    r.push_back({n, b, b, {}});
  }
  for (TBoite& x : r) {
    const QTextTableCell c = CelluleDe(x.Premier);
    const int lDebut = c.isValid() ? c.firstPosition() : 0;
    const int lFin = c.isValid() ? c.lastPosition() : std::numeric_limits<int>::max();
    auto lAncre = [&](const QTextBlock& a) { return a.isVisible() && (!c.isValid() || CelluleDe(a) == c); };
    QTextBlock a = x.Dernier.next();
    while (a.isValid() && a.position() <= lFin && !lAncre(a)) a = a.next();
    if (!a.isValid() || a.position() > lFin) {
      for (a = x.Premier.previous(); a.isValid() && a.position() >= lDebut && !lAncre(a);) a = a.previous();
      if (a.isValid() && a.position() < lDebut) a = QTextBlock();
    }
    x.Ancre = a;
  }
  return r;
}

// The blocks [aPremier, aDernier] of d as a document of their own, pictures included.
std::unique_ptr<QTextDocument> Extrait(const QTextDocument& d, const QTextBlock& aPremier, const QTextBlock& aDernier) {
  auto r = std::make_unique<QTextDocument>();
  InstallerDessinImages(*r);
  r->setDefaultFont(d.defaultFont());
  r->setDefaultTextOption(d.defaultTextOption());
  QTextCursor c(const_cast<QTextDocument*>(&d));
  c.setPosition(aPremier.position());
  c.setPosition(aDernier.position() + aDernier.length() - 1, QTextCursor::KeepAnchor);
  QTextCursor x(r.get());
  x.insertFragment(c.selection());
  // Each paragraph's own format, the first's too.
  QTextBlock b = r->begin();
  for (QTextBlock a = aPremier; a.isValid() && b.isValid(); a = a.next(), b = b.next()) {
    QTextCursor(b).setBlockFormat(a.blockFormat());
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) {
        const QUrl u(it.fragment().charFormat().toImageFormat().name());
        r->addResource(QTextDocument::ImageResource, u, d.resource(QTextDocument::ImageResource, u));
      }
    if (a == aDernier) break;
  }
  return r;
}

// Paints d laid out aLargeur reference dots wide, its top left corner at (x, y) on the device.
void PeindreDocument(QPainter& p, QTextDocument& d, double x, double y, double aLargeur, double kX, double kY,
                     double aDebut = 0, double aHauteur = -1) {
  d.documentLayout()->setPaintDevice(PeripheriqueReference());
  d.setDocumentMargin(0);
  d.setTextWidth(aLargeur);
  const double h = aHauteur >= 0 ? aHauteur : d.size().height();
  p.save();
  p.translate(x, y);
  p.scale(kX, kY);
  p.translate(0, -aDebut);
  const QRectF z(0, aDebut, aLargeur, h);
  {
    const TMeneurs lMeneurs(d, z);
    d.drawContents(&p, z);
    lMeneurs.Peindre(p);
  }
  p.restore();
}

// Paints the part from aHaut to aBas of d (laid out aLargeur reference dots
// wide), its top left corner at (x, y) on the device: a paragraph begun
// above aHaut has its lines from there drawn one by one, since the layout
// would also draw its line just above (outside the clip: not on paper, but
// in the text).
void PeindrePartie(QPainter& p, QTextDocument& d, double x, double y, double aLargeur, double kX, double kY,
                   double aHaut, double aBas) {
  p.save();
  p.translate(x, y);
  p.scale(kX, kY);
  p.translate(0, -aHaut);
  double lDebut = aHaut;
  for (QTextFrame::iterator it = d.rootFrame()->begin(); !it.atEnd(); ++it) {
    const QTextBlock b = it.currentBlock();
    if (it.currentFrame() || !b.isValid() || !b.isVisible() || !b.layout()) continue;
    const QRectF r = d.documentLayout()->blockBoundingRect(b);
    if (r.top() >= aHaut - 0.5) break;
    if (r.bottom() <= aHaut + 0.5) continue;
    p.save();
    p.setClipRect(QRectF(0, aHaut, aLargeur, aBas - aHaut), Qt::IntersectClip);
    PeindreLignesEntre(p, *b.layout(), aHaut, aBas);
    p.restore();
    lDebut = r.bottom();
    break;
  }
  // Half a dot inside the part: the lines beside it are the other parts'.
  if (aBas - lDebut > 1) {
    const QRectF z(0, lDebut + 0.5, aLargeur, aBas - lDebut - 1);
    const TMeneurs lMeneurs(d, z);
    d.drawContents(&p, z);
    lMeneurs.Peindre(p);
  }
  p.restore();
}

// The top of a box's anchor paragraph as if the layout had not moved it
// clear of a box: a box placed against its paragraph stays where the
// paragraph was read to be, the text going below it.
double HautAncre(const QTextDocument& d, const QTextBlock& b) {
  const double y = d.documentLayout()->blockBoundingRect(b).top();
  const QList<double> v = b.blockFormat().property(ProprieteHabillage).value<QList<double>>();
  return (v.size() == 4 ? y - v[3] : y) - PousseeNotes(b.blockFormat());
}

// A box's place in the body's layout (reference dots from the body's
// origin, pages one under the other) and its body page; aHautCorps: the
// body's top on its page (twips). A header or footer (no page height) is
// one page: aHautCorps is its top.
std::optional<std::pair<int, QRectF>> PlaceBoite(const QTextDocument& d, const TBoite& b, const TCadre& c,
                                                 double aHautCorps, int32_t aMargeGauche, int32_t aMargeHaut) {
  if (!b.Ancre.isValid()) return std::nullopt;
  const double h = std::max(0.0, d.pageSize().height());
  const double lAncre = HautAncre(d, b.Ancre);
  const int lPage = h > 0 ? static_cast<int>(std::floor((lAncre + 0.5) / h)) : 0;
  double x = c.Gauche - (c.ReperX == TCadre::rpPage ? aMargeGauche : 0);
  // Laid out in its table cell: across from the cell's text.
  if (c.ReperX != TCadre::rpPage && c.DansSaCellule && CelluleDe(b.Ancre).isValid())
    x += d.documentLayout()->blockBoundingRect(b.Ancre).left();
  const double y = c.ReperY == TCadre::rpPage    ? lPage * h + c.Haut - aHautCorps
                   : c.ReperY == TCadre::rpMarge ? lPage * h + aMargeHaut - aHautCorps + c.Haut
                                                 : lAncre + c.Haut;
  double lHauteur = c.Hauteur;
  if (c.HauteurTexte) {
    const std::unique_ptr<QTextDocument> t = Extrait(d, b.Premier, b.Dernier);
    t->documentLayout()->setPaintDevice(PeripheriqueReference());
    t->setDocumentMargin(0);
    t->setTextWidth(c.Largeur);
    lHauteur = std::max(lHauteur, HauteurVisible(*t));
  }
  return std::make_pair(lPage, QRectF(x, y, c.Largeur, lHauteur));
}

// The running text keeps clear of the boxes that ask for room (\shpwr 1:
// above and below them; 2 and 4: beside them, else above and below when
// the side left is narrower than a centimetre): a paragraph whose lines
// meet a box (and the room around it) is narrowed to the side its text
// takes, or moved below the box. Qt lays a paragraph's lines out at one
// width: a paragraph only partly beside a box is narrowed whole. A box
// placed against its paragraph moves only that paragraph and those after
// it (moving those before would move the box). Each change is noted on the
// paragraph (ProprieteHabillage, with the room it was moved down) and
// undone by RetablirHabillage; the body is laid out again after each, 256
// at most.
void Habiller(QTextDocument& d, const std::vector<TCadre>& aCadres, double aHautCorps, int32_t aMargeGauche,
              int32_t aMargeHaut) {
  if (aCadres.empty()) return;
  QAbstractTextDocumentLayout* l = d.documentLayout();
  constexpr int lChangementsMax = 256;
  constexpr double lCoteMin = 567;
  for (int n = 0; n < lChangementsMax; ++n) {
    d.pageCount();
    bool lChange = false;
    for (const TBoite& b : Boites(d)) {
      if (lChange) break;
      if (b.Numero > static_cast<int>(aCadres.size())) continue;
      const TCadre& c = aCadres[static_cast<size_t>(b.Numero - 1)];
      if (c.Habillage != 1 && c.Habillage != 2 && c.Habillage != 4) continue;
      const auto lPlace = PlaceBoite(d, b, c, aHautCorps, aMargeGauche, aMargeHaut);
      if (!lPlace) continue;
      const QRectF z = lPlace->second.adjusted(-c.Ecarts[0], -c.Ecarts[1], c.Ecarts[2], c.Ecarts[3]);
      bool lApresAncre = c.ReperY != TCadre::rpParagraphe;
      // A box in a table cell keeps room among the cell's paragraphs.
      const QTextTableCell lCellule = CelluleDe(b.Ancre);
      for (QTextFrame::iterator it = lCellule.isValid() ? lCellule.begin() : d.rootFrame()->begin();
           !it.atEnd() && !lChange; ++it) {
        const QTextBlock x = it.currentBlock();
        if (it.currentFrame() || !x.isValid()) continue;
        if (x == b.Ancre) lApresAncre = true;
        const QTextLayout* t = x.layout();
        if (!lApresAncre || !x.isVisible() || !t || t->lineCount() == 0) continue;
        const QRectF r = l->blockBoundingRect(x);
        if (r.top() >= z.bottom()) break;
        if (r.bottom() <= z.top()) continue;
        bool lAuBord = false;
        for (int k = 0; k < t->lineCount() && !lAuBord; ++k) {
          const double y = r.top() + t->lineAt(k).y();
          lAuBord = y < z.bottom() - 0.5 && y + t->lineAt(k).height() > z.top() + 0.5;
        }
        if (!lAuBord) continue;
        QTextBlockFormat f = x.blockFormat();
        const double lGauche = r.left() + f.leftMargin() + std::min(0.0, f.textIndent());
        const double lDroite = r.left() + t->lineAt(0).x() + t->lineAt(0).width();
        if (z.right() <= lGauche + 0.5 || z.left() >= lDroite - 0.5) continue;
        const double lPlaceGauche = z.left() - lGauche, lPlaceDroite = lDroite - z.right();
        // The side the text takes: 1 left of the box, 2 right of it, 0 none (below it).
        int lCote = 0;
        if (c.Habillage != 1) {
          if (c.Cotes == 1 || c.Cotes == 2)
            lCote = (c.Cotes == 1 ? lPlaceGauche : lPlaceDroite) >= lCoteMin ? c.Cotes : 0;
          else if (std::max(lPlaceGauche, lPlaceDroite) >= lCoteMin)
            lCote = lPlaceGauche >= lPlaceDroite ? 1 : 2;
        }
        QList<double> v = f.property(ProprieteHabillage).value<QList<double>>();
        if (v.size() != 4) v = {f.topMargin(), f.leftMargin(), f.rightMargin(), 0};
        if (lCote == 1) {
          f.setRightMargin(f.rightMargin() + lDroite - z.left());
        } else if (lCote == 2) {
          f.setLeftMargin(f.leftMargin() + z.right() - lGauche);
        } else {
          const double lDescente = z.bottom() - (r.top() + t->lineAt(0).y());
          if (lDescente <= 0.5) continue;
          f.setTopMargin(f.topMargin() + lDescente * UnitesParTwip());
          v[3] += lDescente;
        }
        f.setProperty(ProprieteHabillage, QVariant::fromValue(v));
        QTextCursor(x).setBlockFormat(f);
        lChange = true;
      }
    }
    if (!lChange) return;
  }
}

// Puts back what Habiller changed.
void RetablirHabillage(QTextDocument& d) {
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
    const QTextBlockFormat f = b.blockFormat();
    if (f.hasProperty(ProprieteHabillage)) QTextCursor(b).setBlockFormat(FormatLu(f));
  }
}

// The height a header or footer shows: down to its last line, also where a
// table cell's paragraph was moved below a box (Qt grows the row by less
// than that paragraph's added space before).
double HauteurLignes(QTextDocument& d) {
  double h = HauteurVisible(d);
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
    const QTextLayout* x = b.layout();
    if (!b.isVisible() || !x || x->lineCount() == 0 || !CelluleDe(b).isValid()) continue;
    const QTextLine l = x->lineAt(x->lineCount() - 1);
    h = std::max(h, d.documentLayout()->blockBoundingRect(b).top() + l.y() + l.height());
  }
  return h;
}

// A page header or footer laid out on the reference device (MisEnPage),
// its paragraphs keeping room around its boxes as the body's do; its
// height. aHaut gives its top on the page (twips) from its height: a
// footer's goes up as it grows, and its boxes against the page or the
// margins are placed again from there.
double HabillerEnTeteOuPied(QTextDocument& d, const std::vector<TCadre>& aCadres,
                            const std::function<double(double)>& aHaut, int32_t aMargeGauche, int32_t aMargeHaut) {
  const double h = HauteurLignes(d);
  Habiller(d, aCadres, aHaut(h), aMargeGauche, aMargeHaut);
  const double lApres = HauteurLignes(d);
  if (std::abs(aHaut(lApres) - aHaut(h)) <= 0.5) return lApres;
  RetablirHabillage(d);
  Habiller(d, aCadres, aHaut(lApres), aMargeGauche, aMargeHaut);
  return HauteurLignes(d);
}

// The boxes whose paragraph is on body page aPage, at their places: those
// behind the running text (aDerriere) or those in front of it.
void PeindreBoites(QPainter& p, const QTextDocument& d, const std::vector<TCadre>& aCadres, const QRectF& aCorps,
                   double aDpiX, double aDpiY, int32_t aMargeGauche, int32_t aMargeHaut, int aPage, bool aDerriere) {
  const double h = d.pageSize().height();
  if (h <= 0) return;
  const double kX = aDpiX / DpiReference, kY = aDpiY / DpiReference;
  for (const TBoite& b : Boites(d)) {
    if (b.Numero > static_cast<int>(aCadres.size()) || !b.Ancre.isValid()) continue;
    const TCadre& c = aCadres[static_cast<size_t>(b.Numero - 1)];
    if (c.Derriere != aDerriere) continue;
    const auto lPlace = PlaceBoite(d, b, c, aCorps.top() * 1440.0 / aDpiY, aMargeGauche, aMargeHaut);
    if (!lPlace || lPlace->first != aPage) continue;
    const QRectF& r = lPlace->second;
    const std::unique_ptr<QTextDocument> lTexte = Extrait(d, b.Premier, b.Dernier);
    PeindreDocument(p, *lTexte, aCorps.left() + r.left() * kX, aCorps.top() + (r.top() - aPage * h) * kY, c.Largeur, kX,
                    kY);
  }
}

// A paragraph's format without the page break and the split the notes' layout gave it.
QTextBlockFormat SansNotes(QTextBlockFormat f) {
  if (f.hasProperty(ProprieteCoupeNotes)) {
    const QList<double> v = f.property(ProprieteCoupeNotes).value<QList<double>>();
    f.clearProperty(ProprieteCoupeNotes);
    if (v.size() >= 2) f.setTopMargin(v[0]);
  }
  if (f.hasProperty(ProprieteSautNotes)) {
    f.setPageBreakPolicy(QTextFormat::PageBreakFlags::fromInt(f.intProperty(ProprieteSautNotes)));
    f.clearProperty(ProprieteSautNotes);
  }
  return f;
}

// The notes' place: the space between the text and the rule above them, the
// rule's length (a share of the body's width), and the space below it (twips).
constexpr double EcartNotes = 120, FilNotes = 0.25, SousFilNotes = 60;

// A footnote mark the body or its columns show: its note (number less
// one), the top of its line and its place in the body's text (-1 in a
// column, painted apart from the body).
struct TMarque {
  size_t Note;
  double Haut;
  int Position;
};
// Page by page, each page's in the notes' order.
std::vector<TMarque> Marques(const QTextDocument& d, const std::vector<TNote>& aNotes,
                             const std::vector<TColonnesPlacees>& aColonnes) {
  std::vector<TMarque> r;
  auto lNote = [&](int n) { return n > 0 && n <= static_cast<int>(aNotes.size()) && !aNotes[static_cast<size_t>(n - 1)].Fin; };
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
    if (!b.isVisible() || !b.layout()) continue;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const int n = it.fragment().charFormat().intProperty(ProprieteNote);
      if (!lNote(n)) continue;
      if (!r.empty() && r.back().Note == static_cast<size_t>(n - 1)) continue;  // a mark of several characters
      const QTextLine l = b.layout()->lineForTextPosition(it.fragment().position() - b.position());
      const double y = d.documentLayout()->blockBoundingRect(b).top();
      r.push_back({static_cast<size_t>(n - 1), l.isValid() ? HautSurSaPage(d, y, l) : y, it.fragment().position()});
    }
  }
  const double h = d.pageSize().height();
  if (aColonnes.empty() || h <= 0) return r;
  for (const auto& [n, y] : MarquesEnColonnes(aColonnes, h))
    if (lNote(n)) r.push_back({static_cast<size_t>(n - 1), y, -1});
  auto lPage = [&](double y) { return std::floor((y + 0.5) / h); };
  std::stable_sort(r.begin(), r.end(), [&](const TMarque& a, const TMarque& b) {
    return lPage(a.Haut) != lPage(b.Haut) ? lPage(a.Haut) < lPage(b.Haut) : a.Note < b.Note;
  });
  return r;
}

// The room the footnotes take at the foot of each body page that holds
// columns (reference dots, by page; aLargeur: the notes' width).
std::vector<double> PiedsColonnes(const QTextDocument& d, const std::vector<TNote>& aNotes,
                                  const std::vector<TColonnesPlacees>& aColonnes, double aLargeur) {
  std::vector<double> r;
  const double h = d.pageSize().height();
  if (aNotes.empty() || aColonnes.empty() || h <= 0) return r;
  const std::vector<int> lPages = PagesEnColonnes(aColonnes);
  for (const TMarque& m : Marques(d, aNotes, aColonnes)) {
    const size_t n = m.Note;
    const int p = static_cast<int>(std::floor((m.Haut + 0.5) / h));
    if (p < 0 || std::find(lPages.begin(), lPages.end(), p) == lPages.end()) continue;
    if (r.size() <= static_cast<size_t>(p)) r.resize(static_cast<size_t>(p) + 1);
    double& x = r[static_cast<size_t>(p)];
    if (x <= 0) x = EcartNotes + SousFilNotes;
    x += HauteurVisible(*MisEnPage(*aNotes[n].Texte, aLargeur));
  }
  return r;
}

// A paragraph's line as the page shows it: its top and bottom (a split
// paragraph's lines on its first page back up by the room it was pushed
// down by) and its text (positions in the document).
struct TLigneCorps {
  double Haut, Bas;
  int Debut, Fin;
};
// The tops of a paragraph's lines laid out with no page's end between them,
// from its first line's: across a page's end Qt put between two lines, the
// step between two lines it put on one page (the line's height when none).
std::vector<double> HautsSansPages(const QTextDocument& d, const QTextBlock& b) {
  const QTextLayout* x = b.layout();
  const double h = d.pageSize().height(), y = d.documentLayout()->blockBoundingRect(b).top();
  const int n = x ? x->lineCount() : 0;
  std::vector<double> r(static_cast<size_t>(std::max(0, n)), 0);
  if (n == 0 || h <= 0) return r;
  auto lPage = [&](int k) { return std::floor((HautSurSaPage(d, y, x->lineAt(k)) + 0.5) / h); };
  std::vector<double> lPas(static_cast<size_t>(n), -1);
  for (int k = 1; k < n; ++k)
    if (lPage(k) == lPage(k - 1)) lPas[static_cast<size_t>(k)] = x->lineAt(k).y() - x->lineAt(k - 1).y();
  for (int k = 1; k < n; ++k) {
    double lEcart = lPas[static_cast<size_t>(k)];
    for (int j = k - 1; lEcart < 0 && j >= 1; --j) lEcart = lPas[static_cast<size_t>(j)];
    for (int j = k + 1; lEcart < 0 && j < n; ++j) lEcart = lPas[static_cast<size_t>(j)];
    if (lEcart < 0) lEcart = x->lineAt(k - 1).height();
    r[static_cast<size_t>(k)] = r[static_cast<size_t>(k - 1)] + lEcart;
  }
  return r;
}

// A paragraph split for its notes on a page after its first (ProprieteCoupeNotes
// holding more than the margin and the push): its first line's top below the
// paragraph's top unpushed, and the first line of each page after its first,
// the last of them the one Qt put at a page's top.
struct TCoupesSuite {
  double Haut0 = 0;
  std::vector<size_t> Debuts;
};
double PousseeSuite(const QTextBlockFormat& f) {
  const QList<double> v = f.property(ProprieteCoupeNotes).value<QList<double>>();
  return v.size() >= 4 ? v[1] : 0;
}
std::optional<TCoupesSuite> CoupesSuite(const QTextBlock& b) {
  const QList<double> v = b.blockFormat().property(ProprieteCoupeNotes).value<QList<double>>();
  if (v.size() < 4) return std::nullopt;
  TCoupesSuite r;
  r.Haut0 = v[2];
  const double n = b.layout() ? b.layout()->lineCount() : 0;
  for (qsizetype k = 3; k < v.size(); ++k) {
    if (v[k] < 1 || v[k] >= n || (!r.Debuts.empty() && v[k] <= r.Debuts.back())) return std::nullopt;
    r.Debuts.push_back(static_cast<size_t>(v[k]));
  }
  return r;
}

std::vector<TLigneCorps> LignesCorps(const QTextDocument& d, const QTextBlock& b) {
  std::vector<TLigneCorps> r;
  const QTextLayout* x = b.layout();
  const double h = d.pageSize().height();
  if (!x || x->lineCount() == 0 || h <= 0) return r;
  const double y = d.documentLayout()->blockBoundingRect(b).top(), lPoussee = PousseeNotes(b.blockFormat());
  if (const std::optional<TCoupesSuite> c = CoupesSuite(b)) {
    // Each page's part from its top; from the last cut on, as Qt laid it out.
    const std::vector<double> lSansPages = HautsSansPages(d, b);
    const double lHaut0 = y - PousseeSuite(b.blockFormat()) + c->Haut0, lPage0 = std::floor((lHaut0 + 0.5) / h);
    size_t t = 0;
    for (int k = 0; k < x->lineCount(); ++k) {
      const size_t i = static_cast<size_t>(k);
      while (t < c->Debuts.size() && i >= c->Debuts[t]) ++t;
      const QTextLine l = x->lineAt(k);
      const double lHaut = t == c->Debuts.size() ? HautSurSaPage(d, y, l)
                           : t == 0
                               ? lHaut0 + lSansPages[i]
                               : (lPage0 + static_cast<double>(t)) * h + lSansPages[i] - lSansPages[c->Debuts[t - 1]];
      r.push_back(
          {lHaut, lHaut + l.height(), b.position() + l.textStart(), b.position() + l.textStart() + l.textLength()});
    }
    return r;
  }
  const double lFinPremiere = (std::floor((HautSurSaPage(d, y, x->lineAt(0)) + 0.5) / h) + 1) * h;
  for (int k = 0; k < x->lineCount(); ++k) {
    const QTextLine l = x->lineAt(k);
    double lHaut = HautSurSaPage(d, y, l);
    if (lHaut < lFinPremiere - 0.5) lHaut -= lPoussee;
    r.push_back({lHaut, lHaut + l.height(), b.position() + l.textStart(), b.position() + l.textStart() + l.textLength()});
  }
  return r;
}

// Where a note laid out may be cut between two of its lines (or tables):
// the bottom of the part above, the top of the part below.
std::vector<std::pair<double, double>> CoupesNote(QTextDocument& d) {
  std::vector<std::pair<double, double>> lLignes;  // tops and bottoms, down the text
  QAbstractTextDocumentLayout* l = d.documentLayout();
  for (QTextFrame::iterator it = d.rootFrame()->begin(); !it.atEnd(); ++it) {
    if (QTextFrame* f = it.currentFrame()) {
      const QRectF r = l->frameBoundingRect(f);
      lLignes.push_back({r.top(), r.bottom()});
      continue;
    }
    const QTextBlock b = it.currentBlock();
    if (!b.isVisible() || !b.layout()) continue;
    const double y = l->blockBoundingRect(b).top();
    for (int k = 0; k < b.layout()->lineCount(); ++k) {
      const QTextLine x = b.layout()->lineAt(k);
      lLignes.push_back({y + x.y(), y + x.y() + x.height()});
    }
  }
  std::vector<std::pair<double, double>> r;
  for (size_t k = 1; k < lLignes.size(); ++k) r.push_back({lLignes[k - 1].second, lLignes[k].first});
  return r;
}

// Puts back the page breaks and splits TTexteRiche::PlacerNotes made.
void RetablirSautsNotes(QTextDocument& d) {
  for (QTextFrame::iterator it = d.rootFrame()->begin(); !it.atEnd(); ++it) {
    if (QTextFrame* f = it.currentFrame()) {
      QTextFrameFormat x = f->frameFormat();
      if (!x.hasProperty(ProprieteSautNotes)) continue;
      x.setPageBreakPolicy(QTextFormat::PageBreakFlags::fromInt(x.intProperty(ProprieteSautNotes)));
      x.clearProperty(ProprieteSautNotes);
      f->setFrameFormat(x);
    } else {
      const QTextBlockFormat x = it.currentBlock().blockFormat();
      if (x.hasProperty(ProprieteSautNotes) || x.hasProperty(ProprieteCoupeNotes))
        QTextCursor(it.currentBlock()).setBlockFormat(SansNotes(x));
    }
  }
}

// The body's top-level paragraphs and tables with their places.
std::vector<std::pair<QTextFrame::iterator, QRectF>> Elements(QTextDocument& d) {
  std::vector<std::pair<QTextFrame::iterator, QRectF>> r;
  QAbstractTextDocumentLayout* l = d.documentLayout();
  for (QTextFrame::iterator it = d.rootFrame()->begin(); !it.atEnd(); ++it) {
    if (QTextFrame* f = it.currentFrame()) {
      r.push_back({it, l->frameBoundingRect(f)});
    } else if (it.currentBlock().isVisible()) {
      // A paragraph split again further on starts where it did before its push.
      QRectF x = l->blockBoundingRect(it.currentBlock());
      x.setTop(x.top() - PousseeSuite(it.currentBlock().blockFormat()));
      r.push_back({it, x});
    }
  }
  return r;
}
}  // namespace PageCourrier_detail

namespace TexteRiche_detail {
std::shared_ptr<QTextDocument> TSectionPage::PourPage(bool aEnTete, bool aPremiere, int aPage) const {
  const auto& d = aEnTete ? EnTetes : Pieds;
  if (TitrePage && aPremiere) return d[Premiere];
  // Page one is a right page.
  const auto& lCote = aPage % 2 == 0 || !VisAVis ? d[Droites] : d[Gauches];
  return lCote ? lCote : d[Toutes];
}

double UnitesParTwip() { return qt_defaultDpiY() / 1440.0; }

QTextBlockFormat FormatLu(QTextBlockFormat f) {
  // Latest first: each puts back what was there before it.
  f = PageCourrier_detail::SansNotes(f);
  f.clearProperty(ProprieteEnColonnes);
  if (f.hasProperty(ProprieteApresColonnes)) {
    const QList<double> v = f.property(ProprieteApresColonnes).value<QList<double>>();
    f.clearProperty(ProprieteApresColonnes);
    if (v.size() == 2) {
      f.setTopMargin(v[0]);
      f.setPageBreakPolicy(QTextFormat::PageBreakFlags::fromInt(static_cast<int>(v[1])));
    }
  }
  if (f.hasProperty(ProprieteCoupure)) {
    const QList<double> v = f.property(ProprieteCoupure).value<QList<double>>();
    f.clearProperty(ProprieteCoupure);
    if (v.size() == 2) {
      f.setTopMargin(v[0]);
      f.setPageBreakPolicy(QTextFormat::PageBreakFlags::fromInt(static_cast<int>(v[1])));
    }
  }
  if (f.hasProperty(ProprieteApresCoupe)) {
    f.setBottomMargin(f.doubleProperty(ProprieteApresCoupe));
    f.clearProperty(ProprieteApresCoupe);
  }
  if (f.hasProperty(ProprieteHabillage)) {
    const QList<double> v = f.property(ProprieteHabillage).value<QList<double>>();
    f.clearProperty(ProprieteHabillage);
    if (v.size() == 4) {
      f.setTopMargin(v[0]);
      f.setLeftMargin(v[1]);
      f.setRightMargin(v[2]);
    }
  }
  if (f.hasProperty(ProprietePremier)) {
    const QList<double> v = f.property(ProprietePremier).value<QList<double>>();
    f.clearProperty(ProprietePremier);
    if (v.size() == 2 && v[0] >= 0) f.setTopMargin(v[0]);
  }
  return f;
}

void DecalerPremierParagraphe(QTextDocument& d) {
  const QTextBlock b = PageCourrier_detail::Premier(d);
  if (!b.isValid() || !b.blockFormat().hasProperty(ProprietePremier)) return;
  // Whole first: Qt puts the paragraph back each time it lays the body out from its top.
  d.pageCount();
  const QList<double> v = b.blockFormat().property(ProprietePremier).value<QList<double>>();
  QTextLayout* t = b.layout();
  if (v.size() != 2 || v[1] <= 0 || !t || t->lineCount() == 0 || std::abs(t->position().y()) > 0.25) return;
  t->setPosition(t->position() + QPointF(0, v[1]));
}

void InstallerDessinImages(QTextDocument& d) {
  static PageCourrier_detail::TDessinImages* const lDessin =
      new PageCourrier_detail::TDessinImages;  // lives as long as the documents
  d.documentLayout()->registerHandler(QTextFormat::ImageObject, lDessin);
}

QPaintDevice* PeripheriqueReference() {
  static QImage* const lReference = [] {
    auto* i = new QImage(1, 1, QImage::Format_RGB32);  // lives as long as the documents laid out on it
    i->setDotsPerMeterX(static_cast<int>(DpiReference / 0.0254 + 0.5));
    i->setDotsPerMeterY(static_cast<int>(DpiReference / 0.0254 + 0.5));
    return i;
  }();
  return lReference;
}

void CacherBoites(QTextDocument& d) {
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
    if (b.blockFormat().hasProperty(ProprieteCadre)) b.setVisible(false);
}

std::unique_ptr<QTextDocument> MisEnPage(const QTextDocument& aModele, double aLargeur) {
  std::unique_ptr<QTextDocument> d(aModele.clone());
  CacherBoites(*d);
  InstallerDessinImages(*d);
  d->setDefaultTextOption(aModele.defaultTextOption());
  d->documentLayout()->setPaintDevice(PeripheriqueReference());
  d->setTextWidth(aLargeur);
  d->setDocumentMargin(0);
  return d;
}

void EspacerTables(QTextDocument& d) { PageCourrier_detail::EspacerFlux(d, d.rootFrame()->begin()); }

void PeindreCadresParagraphes(QPainter& p, QTextDocument& d, const QRectF& aZone) {
  PageCourrier_detail::PeindreCadres(p, d, aZone);
}

int PagesCorps(const QTextDocument& d) {
  const int n = std::max(1, d.pageCount());
  const double H = d.pageSize().height();
  const QTextBlock b = d.lastBlock(), a = b.previous();
  if (H <= 0 || b.length() > 1 || !a.isValid() || !a.isVisible() || !a.layout() ||
      (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
    return n;
  // What the last mark ends: a paragraph's last line, or a table's (or a
  // frame's) bottom.
  double lBas = 0;
  QTextFrame* f = d.frameAt(a.position());
  while (f && f->parentFrame() && f->parentFrame() != d.rootFrame()) f = f->parentFrame();
  if (f && f != d.rootFrame()) {
    lBas = d.documentLayout()->frameBoundingRect(f).bottom();
  } else {
    const QTextLayout* x = a.layout();
    if (x->lineCount() == 0) return n;
    const QTextLine l = x->lineAt(x->lineCount() - 1);
    lBas = d.documentLayout()->blockBoundingRect(a).top() + l.y() + l.height();
  }
  return std::clamp(static_cast<int>(std::floor((lBas - 0.5) / H)) + 1, 1, n);
}

double HauteurVisible(QTextDocument& d) {
  if (d.isEmpty()) return 0;
  QTextBlock b = d.lastBlock();
  while (b.isValid() && !b.isVisible()) b = b.previous();
  if (!b.isValid()) return 0;
  if (b.length() <= 1 && b.previous().isValid()) return d.documentLayout()->blockBoundingRect(b).top();
  return d.size().height();
}
}  // namespace TexteRiche_detail

QRectF TTexteRiche::ZoneCorps(QPaintDevice* aPeripherique, double aDpiX, double aDpiY, double aLargeur,
                              double aHauteur) const {
  using namespace TexteRiche_detail;
  aLargeur = PageCourrier_detail::CotePage(aLargeur, aDpiX, FStructure.LargeurPapier);
  aHauteur = PageCourrier_detail::CotePage(aHauteur, aDpiY, FStructure.HauteurPapier);
  const double lGauche = MargeGauche * aDpiX / 1440.0;
  const double lLargeur = aLargeur - lGauche - MargeDroite * aDpiX / 1440.0;
  double lHaut = MargeHaut * aDpiY / 1440.0, lBas = aHauteur - MargeBas * aDpiY / 1440.0;
  if (lLargeur <= 0 || lBas <= lHaut) return {};
  // The body starts below the header and ends above the footer when they
  // reach into the margins.
  // Pages are all laid out alike: the tallest header and footer count.
  double lHautCorps = lHaut, lBasCorps = lBas;
  // Their heights with the room their boxes keep.
  const double lPapier = aHauteur * 1440.0 / aDpiY;
  for (const auto& [e, lDistance] : PageCourrier_detail::Documents(FSections, FEnTete, FStructure.HautEnTete, true)) {
    const double h = PageCourrier_detail::HabillerEnTeteOuPied(
                         *MisEnPage(*e, lLargeur * DpiReference / aDpiX), FCadres,
                         [d = lDistance](double) { return static_cast<double>(d); }, MargeGauche, MargeHaut) *
                     aDpiY / DpiReference;
    lHautCorps = std::max(lHautCorps, lDistance * aDpiY / 1440.0 + h);
  }
  for (const auto& [x, lDistance] : PageCourrier_detail::Documents(FSections, FPiedDePage, FStructure.BasPied, false)) {
    const double h =
        PageCourrier_detail::HabillerEnTeteOuPied(
            *MisEnPage(*x, lLargeur * DpiReference / aDpiX), FCadres,
            [&, d = lDistance](double aHauteurPied) { return lPapier - d - aHauteurPied; }, MargeGauche, MargeHaut) *
        aDpiY / DpiReference;
    lBasCorps = std::min(lBasCorps, aHauteur - lDistance * aDpiY / 1440.0 - h);
  }
  // Header and footer that leave the body no room: it keeps its margins.
  if (lBasCorps - lHautCorps < (lBas - lHaut) / 4) lHautCorps = lHaut, lBasCorps = lBas;
  return QRectF(lGauche, lHautCorps, lLargeur, lBasCorps - lHautCorps);
}

double TTexteRiche::DecalageMiroir(int aPage, double aDpiX) const {
  return FStructure.MargesMiroir && aPage % 2 == 1 ? (MargeDroite - MargeGauche) * aDpiX / 1440.0 : 0;
}

std::vector<int> TTexteRiche::DebutsSections() const {
  const QTextDocument& d = *FDocument;
  std::vector<int> r{0};
  for (size_t i = 1; i < FSections.size(); ++i)
    r.push_back(std::max(r.back(), PageCourrier_detail::PremierePage(d, FSections[i], d.pageSize().height())));
  return r;
}

QString TTexteRiche::ValeurChamp(int aGenre, int aPage, const std::vector<int>& aDebuts) const {
  using namespace TexteRiche_detail;
  const int lPages = NombrePages();
  if (aGenre == chPages) return QString::number(lPages);
  // The page's section: the last one starting on it or before.
  size_t lSection = 0;
  while (lSection + 1 < aDebuts.size() && aDebuts[lSection + 1] <= aPage) ++lSection;
  const int lDebut = aDebuts[lSection];
  if (aGenre == chPagesSection) {
    const int lFinSection = lSection + 1 < aDebuts.size() ? aDebuts[lSection + 1] : lPages;
    return QString::number(std::max(1, lFinSection - lDebut));
  }
  if (FSections.empty()) return QString::number(aPage + 1);
  int n = 1;
  for (size_t k = 0; k <= lSection && k < FSections.size(); ++k) {
    const TSectionPage& s = FSections[k];
    if (k == 0 || s.RedemarrerPages)
      n = s.DebutPages;
    else
      n += aDebuts[k] - aDebuts[k - 1];
  }
  return TexteNumeroPage(n + aPage - lDebut, FSections[std::min(lSection, FSections.size() - 1)].FormatPages);
}

void TTexteRiche::PeindreEnTeteEtPied(QPainter& p, QPaintDevice* aPeripherique, double aDpiX, double aDpiY,
                                      double aLargeur, double aHauteur, int aPage) const {
  using namespace TexteRiche_detail;
  if (const TTexteRiche* c = &Imprime(); c != this) {
    c->PeindreEnTeteEtPied(p, aPeripherique, aDpiX, aDpiY, aLargeur, aHauteur, aPage);
    return;
  }
  const PageCourrier_detail::TMiroir lMiroir(p, DecalageMiroir(aPage, aDpiX));
  aLargeur = PageCourrier_detail::CotePage(aLargeur, aDpiX, FStructure.LargeurPapier);
  aHauteur = PageCourrier_detail::CotePage(aHauteur, aDpiY, FStructure.HauteurPapier);
  const double lGauche = MargeGauche * aDpiX / 1440.0;
  const double lLargeur = aLargeur - lGauche - MargeDroite * aDpiX / 1440.0;
  if (lLargeur <= 0) return;
  const std::vector<int> lDebuts = DebutsSections();
  size_t lSection = 0;
  while (lSection + 1 < lDebuts.size() && lDebuts[lSection + 1] <= aPage) ++lSection;
  const int lDebut = lDebuts[lSection];
  auto lChamp = [&](int aGenre) { return ValeurChamp(aGenre, aPage, lDebuts); };
  auto lPeindre = [&](const QTextDocument* aModele, bool aHaut, int32_t aDistance) {
    if (!aModele || aModele->isEmpty()) return;
    // The page number, the pages printed and the section's put into the fields that show them.
    std::unique_ptr<QTextDocument> lCopie(aModele->clone());
    TexteRiche_detail::CacherBoites(*lCopie);
    TexteRiche_detail::InstallerDessinImages(*lCopie);
    lCopie->setDefaultTextOption(aModele->defaultTextOption());
    QTextDocument& d = *lCopie;
    for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
      // Each field's result, though its runs differ in format.
      std::vector<std::tuple<int, int, int>> lChamps;
      for (auto it = b.begin(); !it.atEnd(); ++it)
        if (const int g = it.fragment().charFormat().intProperty(TexteRiche_detail::ProprieteNumeroPage)) {
          const int x = it.fragment().position(), n = it.fragment().length();
          if (!lChamps.empty() && std::get<0>(lChamps.back()) + std::get<1>(lChamps.back()) == x &&
              std::get<2>(lChamps.back()) == g)
            std::get<1>(lChamps.back()) += n;
          else
            lChamps.push_back({x, n, g});
        }
      for (auto k = lChamps.rbegin(); k != lChamps.rend(); ++k) {
        QTextCursor c(&d);
        c.setPosition(std::get<0>(*k));
        c.setPosition(std::get<0>(*k) + std::get<1>(*k), QTextCursor::KeepAnchor);
        c.insertText(lChamp(std::get<2>(*k)));
      }
    }
    const double kX = aDpiX / DpiReference, kY = aDpiY / DpiReference;
    d.documentLayout()->setPaintDevice(PeripheriqueReference());
    d.setTextWidth(lLargeur / kX);
    d.setDocumentMargin(0);
    // Its top on the page (twips), given its height.
    const double lPapier = aHauteur * 1440.0 / aDpiY;
    auto lHaut = [&](double aHauteurTexte) { return aHaut ? aDistance : lPapier - aDistance - aHauteurTexte; };
    const double h = PageCourrier_detail::HabillerEnTeteOuPied(d, FCadres, lHaut, MargeGauche, MargeHaut);
    const double lHautTwips = lHaut(h);
    const double y = lHautTwips * aDpiY / 1440.0;
    p.save();
    p.translate(lGauche, y);
    p.scale(kX, kY);
    const QRectF lZone(0, 0, lLargeur / kX, h);
    {
      PageCourrier_detail::PeindreCadres(p, d, lZone);
      const TexteRiche_detail::TMeneurs lMeneurs(d, lZone);
      d.drawContents(&p, lZone);
      lMeneurs.Peindre(p);
    }
    p.restore();
    // Its boxes at their places against the page, the margins or their
    // paragraph (in a table cell: across from the cell's text).
    for (const PageCourrier_detail::TBoite& b : PageCourrier_detail::Boites(d)) {
      if (b.Numero > static_cast<int>(FCadres.size()) || !b.Ancre.isValid()) continue;
      const TCadre& c = FCadres[static_cast<size_t>(b.Numero - 1)];
      const auto lPlace = PageCourrier_detail::PlaceBoite(d, b, c, lHautTwips, MargeGauche, MargeHaut);
      if (!lPlace) continue;
      const std::unique_ptr<QTextDocument> lTexte = PageCourrier_detail::Extrait(d, b.Premier, b.Dernier);
      PageCourrier_detail::PeindreDocument(p, *lTexte, lGauche + lPlace->second.left() * kX,
                                           y + lPlace->second.top() * kY, c.Largeur, kX, kY);
    }
    d.documentLayout()->setPaintDevice(nullptr);
  };
  if (FSections.empty()) {
    lPeindre(FEnTete.get(), true, FStructure.HautEnTete);
    lPeindre(FPiedDePage.get(), false, FStructure.BasPied);
    return;
  }
  const TexteRiche_detail::TSectionPage& s = FSections[lSection];
  lPeindre(s.PourPage(true, aPage == lDebut, aPage).get(), true, s.HautEnTete);
  lPeindre(s.PourPage(false, aPage == lDebut, aPage).get(), false, s.BasPied);
}

QRectF TTexteRiche::MettreEnPage(QPaintDevice* aPeripherique, double aDpiX, double aDpiY, double aLargeur,
                                 double aHauteur) {
  using namespace TexteRiche_detail;
  const QRectF lCorps = ZoneCorps(aPeripherique, aDpiX, aDpiY, aLargeur, aHauteur);
  if (lCorps.width() <= 0 || lCorps.height() <= 0) return {};
  QTextDocument& d = *FDocument;
  d.documentLayout()->setPaintDevice(PeripheriqueReference());
  // The body sits at the word processor's place: no inset of its own (no
  // edit of the letter, though Qt tells it as a change of the text).
  {
    const bool lConstruction = std::exchange(FConstruction, true);
    d.setDocumentMargin(0);
    FConstruction = lConstruction;
  }
  // Laid out again only when the page or the text changed: the preview asks
  // for the layout at each page it paints, and Qt lays the whole body out
  // again at each page size given.
  // As wide as the widest section's body (see TStructure::Elargissement).
  const QSizeF lPage(lCorps.width() * DpiReference / aDpiX + FStructure.Elargissement,
                     lCorps.height() * DpiReference / aDpiY);
  const bool lRefaite = !FMisEnPage || d.pageSize() != lPage;
  if (lRefaite) {
    FImpression.reset();
    // The breaks made for the last layout are no edits of the letter.
    const bool lConstruction = FConstruction;
    FConstruction = true;
    QTextCursor lEdition(&d);
    lEdition.beginEditBlock();
    // Latest first: each puts back what was there before it.
    PageCourrier_detail::RetablirSautsNotes(d);
    RetablirColonnes(d);
    PageCourrier_detail::RetablirCoupures(d);
    PageCourrier_detail::RetablirHabillage(d);
    PageCourrier_detail::RetablirPremier(d);
    PageCourrier_detail::EspacerPremier(d, !FSections.empty() && FSections.front().Colonnes.Nombre > 1);
    lEdition.endEditBlock();
    d.setPageSize(lPage);
    // Whole now, on this device: Qt would finish it later on a timer, on
    // whatever device the layout has by then.
    d.pageCount();
    // A first paragraph that its space before would push past its page's end
    // stays as Qt lays it out: it would not break where the page ends.
    if (const QTextBlock b = PageCourrier_detail::Premier(d);
        b.isValid() && b.blockFormat().hasProperty(ProprietePremier) &&
        d.documentLayout()->blockBoundingRect(b).bottom() > lPage.height() + 0.5) {
      PageCourrier_detail::RetablirPremier(d);
      d.pageCount();
    }
    PageCourrier_detail::Habiller(d, FCadres, lCorps.top() * 1440.0 / aDpiY, MargeGauche, MargeHaut);
    PageCourrier_detail::CouperCommeLeTraitementDeTexte(d);
    FColonnes = PlacerColonnes(d, FSections, FStructure.LargeurPapier, FStructure.HauteurPapier,
                               FStructure.Elargissement);
    // The columns end above the footnotes of the pages they print on: laid
    // out again, keeping the room those notes take, until it holds them
    // (the room only grows; a few rounds at most).
    std::vector<double> lPieds;
    for (int lTour = 0; lTour < 8 && !FNotes.empty() && !FColonnes.empty(); ++lTour) {
      const std::vector<double> x = PageCourrier_detail::PiedsColonnes(
          d, FNotes, FColonnes, d.pageSize().width() - FStructure.Elargissement);
      bool lPlus = false;
      if (lPieds.size() < x.size()) lPieds.resize(x.size());
      for (size_t k = 0; k < x.size(); ++k)
        if (x[k] > lPieds[k] + 0.5) lPieds[k] = x[k], lPlus = true;
      if (!lPlus) break;
      RetablirColonnes(d);
      d.pageCount();
      FColonnes = PlacerColonnes(d, FSections, FStructure.LargeurPapier, FStructure.HauteurPapier,
                                 FStructure.Elargissement, lPieds);
    }
    PlacerNotes();
    FConstruction = lConstruction;
  }
  FMisEnPage = true;
  if (!FCopieImpression) PreparerImpression(aPeripherique, aDpiX, aDpiY, aLargeur, aHauteur, lRefaite);
  return lCorps;
}

void TTexteRiche::PreparerImpression(QPaintDevice* aPeripherique, double aDpiX, double aDpiY, double aLargeur,
                                     double aHauteur, bool aRefaite) {
  // Edits of the view not yet in the bytes: printed as they show.
  if (FGenresChamps.empty() || !FAvecSource || FVueModifiee) {
    FImpression.reset();
    return;
  }
  if (FImpression && !aRefaite) {
    FImpression->MettreEnPage(aPeripherique, aDpiX, aDpiY, aLargeur, aHauteur);
    return;
  }
  // A result's width may move text to another page, and so change the
  // results: laid out again until they hold, a few rounds at most (the
  // last kept). The view's layout, with the saved results, gives the first.
  constexpr int PassesMax = 3;
  FImpression.reset();
  std::vector<QString> lValeurs = ValeursChamps();
  for (int lPasse = 0; lPasse < PassesMax; ++lPasse) {
    auto c = std::make_unique<TTexteRiche>();
    c->FCopieImpression = true;
    c->FSource = FSource;
    c->FAvecSource = true;
    c->FValeursChamps = lValeurs;
    c->Reconstruire();
    // Margins set since the letter was read are not in its bytes yet.
    c->MargeGauche = MargeGauche, c->MargeHaut = MargeHaut, c->MargeDroite = MargeDroite, c->MargeBas = MargeBas;
    const bool lPlace = !c->MettreEnPage(aPeripherique, aDpiX, aDpiY, aLargeur, aHauteur).isEmpty();
    std::vector<QString> x = lPlace ? c->ValeursChamps() : lValeurs;
    FImpression = std::move(c);
    if (x == lValeurs) break;
    lValeurs = std::move(x);
  }
}

std::vector<QString> TTexteRiche::ValeursChamps() const {
  using namespace TexteRiche_detail;
  const QTextDocument& d = *FDocument;
  const double h = d.pageSize().height();
  // The page each field's result starts on (its first line there).
  std::vector<int> lPages(FGenresChamps.size(), -1);
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
    std::vector<PageCourrier_detail::TLigneCorps> lLignes;
    bool lLignesLues = false;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const int k = it.fragment().charFormat().intProperty(ProprieteChampCorps);
      if (k <= 0 || static_cast<size_t>(k) > lPages.size() || lPages[static_cast<size_t>(k - 1)] >= 0 || h <= 0)
        continue;
      const int x = it.fragment().position();
      double y = d.documentLayout()->blockBoundingRect(b).top();
      if (b.isVisible()) {
        if (!lLignesLues) lLignes = PageCourrier_detail::LignesCorps(d, b), lLignesLues = true;
        for (const PageCourrier_detail::TLigneCorps& l : lLignes)
          if (x >= l.Debut && x < std::max(l.Fin, l.Debut + 1)) {
            y = l.Haut;
            break;
          }
      } else {
        y = HautAvantColonnes(d, x, y);
      }
      lPages[static_cast<size_t>(k - 1)] = std::max(0, static_cast<int>(std::floor((y + 0.5) / h)));
    }
  }
  const std::vector<int> lDebuts = DebutsSections();
  std::vector<QString> r;
  r.reserve(FGenresChamps.size());
  for (size_t k = 0; k < FGenresChamps.size(); ++k)
    r.push_back(ValeurChamp(FGenresChamps[k], std::max(0, lPages[k]), lDebuts));
  return r;
}

std::pair<int32_t, int32_t> TTexteRiche::PapierPage(int aPage) const {
  if (const TTexteRiche* c = &Imprime(); c != this) return c->PapierPage(aPage);
  const TexteRiche_detail::TSectionPage* s = FSections.empty() ? nullptr : &FSections.back();
  if (!FSections.empty() && aPage < FDocument->pageCount()) {
    size_t k = 0;
    for (size_t i = 1; i < FSections.size(); ++i) {
      if (PageCourrier_detail::PremierePage(*FDocument, FSections[i], FDocument->pageSize().height()) > aPage) break;
      k = i;
    }
    s = &FSections[k];
  }
  return s ? s->Papier(FStructure.LargeurPapier, FStructure.HauteurPapier)
           : std::pair<int32_t, int32_t>{FStructure.LargeurPapier, FStructure.HauteurPapier};
}

int TTexteRiche::NombrePages() const {
  if (const TTexteRiche* c = &Imprime(); c != this) return c->NombrePages();
  return TexteRiche_detail::PagesCorps(*FDocument) + FPagesNotesSuite + FPagesNotesFin;
}

void TTexteRiche::PlacerNotes() {
  using namespace TexteRiche_detail;
  using namespace PageCourrier_detail;
  QTextDocument& d = *FDocument;
  // Laying out changes the view's formats, not the letter.
  const bool lConstruction = FConstruction;
  FConstruction = true;
  FNotesPages.clear();
  FPageNotesFin = -1;
  FNotesFinY = 0;
  FPagesNotesFin = 0;
  FPagesNotesSuite = 0;
  const double h = d.pageSize().height(), lLargeur = d.pageSize().width() - FStructure.Elargissement;
  std::vector<double> lHauteurs;
  std::vector<std::vector<std::pair<double, double>>> lCoupes;
  for (const TNote& n : FNotes) {
    const std::unique_ptr<QTextDocument> x = MisEnPage(*n.Texte, lLargeur);
    lHauteurs.push_back(HauteurVisible(*x));
    lCoupes.push_back(CoupesNote(*x));
  }
  // A note's first line: the least of it its mark's page must show.
  auto lPremiereLigne = [&](size_t n) { return lCoupes[n].empty() ? lHauteurs[n] : lCoupes[n].front().first; };
  const double lEcart = EcartNotes + SousFilNotes;
  auto lPlaceNotes = [&](double aNotes) { return aNotes > 0 ? lEcart + aNotes : 0.0; };
  constexpr int RecoupesMax = 64;
  int lRecoupes = 0;
  // A note, or its end, to be printed at the next page's foot.
  struct TSuite {
    size_t Note;
    double Haut;
  };
  // Goes down the body page by page, each page's notes under it: the body
  // ends above its page's footnotes (and the notes its page carries on from
  // the page before). Where a line would reach into them, its paragraph is
  // split there, the line and those after it going to the next page, or,
  // kept whole or with widows and orphans controlled, the paragraph or
  // table goes whole; a line whose note has no room left stays when its
  // note's first line fits, the note going on at the next page's foot. With
  // aChanger, makes the first change it finds and says so, the body to be
  // laid out again; otherwise (or when all fits) fills FNotesPages.
  auto lParcourir = [&](bool aChanger) {
    FNotesPages.clear();
    d.pageCount();
    // The running text's marks down the text; the columns' apart.
    std::vector<TMarque> lMarques, lEnColonnes;
    for (const TMarque& m : Marques(d, FNotes, FColonnes)) (m.Position >= 0 ? lMarques : lEnColonnes).push_back(m);
    std::stable_sort(lMarques.begin(), lMarques.end(),
                     [](const TMarque& a, const TMarque& b) { return a.Position < b.Position; });
    const std::vector<std::pair<QTextFrame::iterator, QRectF>> lElements = Elements(d);
    // The notes marked from aDebut to aFin (excluded) in the text.
    auto lPremiereMarque = [&](int aDebut) {
      return std::lower_bound(lMarques.begin(), lMarques.end(), aDebut,
                              [](const TMarque& x, int aPosition) { return x.Position < aPosition; });
    };
    auto lNotesEntre = [&](int aDebut, int aFin) {
      std::vector<size_t> r;
      for (auto m = lPremiereMarque(aDebut); m != lMarques.end() && m->Position < aFin; ++m) r.push_back(m->Note);
      return r;
    };
    auto lSauter = [&](const QTextFrame::iterator& it) {
      if (QTextFrame* f = it.currentFrame()) {
        QTextFrameFormat x = f->frameFormat();
        if (!x.hasProperty(ProprieteSautNotes)) x.setProperty(ProprieteSautNotes, x.pageBreakPolicy().toInt());
        x.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        f->setFrameFormat(x);
        return;
      }
      // Whole on the next page: no longer split.
      QTextBlockFormat x = it.currentBlock().blockFormat();
      if (x.hasProperty(ProprieteCoupeNotes)) {
        const QList<double> v = x.property(ProprieteCoupeNotes).value<QList<double>>();
        x.clearProperty(ProprieteCoupeNotes);
        if (v.size() >= 2) x.setTopMargin(v[0]);
      }
      if (!x.hasProperty(ProprieteSautNotes)) x.setProperty(ProprieteSautNotes, x.pageBreakPolicy().toInt());
      x.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      QTextCursor(it.currentBlock()).setBlockFormat(x);
    };
    // Line aLigne of paragraph b and those after it sent to the next page,
    // unless the paragraph is kept whole or its widows and orphans would be
    // left alone: then it goes whole (when not its page's first).
    auto lCouper = [&](const QTextFrame::iterator& it, const std::vector<TLigneCorps>& aLignes, size_t aLigne,
                       double aFinPage, bool aEnHaut) {
      const QTextBlock b = it.currentBlock();
      QTextBlockFormat f = b.blockFormat();
      size_t k = aLigne;
      const size_t n = aLignes.size();
      if (f.boolProperty(ProprieteEntier)) k = 0;
      if (k > 0 && f.boolProperty(ProprieteVeuves)) {
        if (n - k < 2) k = n >= 2 ? n - 2 : 0;
        if (k < 2) k = 0;
      }
      if (k == 0) {
        if (aEnHaut) return false;
        lSauter(it);
        return true;
      }
      // The line's bottom pushed just past the page's end: Qt breaks a
      // paragraph only where a line does not fit.
      const double lPoussee = aFinPage - aLignes[k].Bas + 1;
      if (lPoussee <= 0) return false;
      QList<double> v = f.property(ProprieteCoupeNotes).value<QList<double>>();
      if (v.size() > 2) v = {v[0], 0};  // split again further on: split afresh from here
      if (v.size() != 2) v = {f.topMargin(), 0};
      if (std::abs(v[1] - lPoussee) < 0.5) return false;
      v[1] = lPoussee;
      f.setTopMargin(v[0] + lPoussee * UnitesParTwip());
      f.setProperty(ProprieteCoupeNotes, QVariant::fromValue(v));
      QTextCursor(b).setBlockFormat(f);
      return true;
    };
    // A paragraph begun on an earlier page split again before line aLigne,
    // on the page of that line, which goes to the next page with those after
    // it (under widow and orphan control, two of them at least, while two
    // stay). Qt breaks a paragraph only where a line does not fit: its space
    // before grows until the line starts the next page, the least that
    // does; its lines above are painted from each of their pages' top
    // (LignesCorps), where the notes' layout puts them.
    auto lRecouper = [&](const QTextFrame::iterator& it, const std::vector<TLigneCorps>& aLignes, size_t aLigne) {
      // Each costs a few dozen layouts: past this many in a letter, Qt's own breaks stay.
      if (lRecoupes >= RecoupesMax) return false;
      ++lRecoupes;
      const QTextBlock b = it.currentBlock();
      QTextBlockFormat f = b.blockFormat();
      const QTextLayout* x = b.layout();
      const size_t n = aLignes.size();
      if (!x || n != static_cast<size_t>(x->lineCount()) || aLigne == 0 || aLigne >= n) return false;
      auto lPageDe = [&](double y) { return std::floor((y + 0.5) / h); };
      const double lPage = lPageDe(aLignes[aLigne].Haut);
      size_t lDebut = aLigne;  // the paragraph's first line on the page
      while (lDebut > 0 && lPageDe(aLignes[lDebut - 1].Haut) >= lPage) --lDebut;
      size_t k = aLigne;
      if (f.boolProperty(ProprieteVeuves) && n - k < 2 && n >= 2 && n - 2 >= lDebut + 2) k = n - 2;
      if (k <= lDebut) return false;
      const double lHaut = d.documentLayout()->blockBoundingRect(b).top();
      QList<double> v = f.property(ProprieteCoupeNotes).value<QList<double>>();
      const double lMarge = v.size() >= 2 ? v[0] : f.topMargin(), lAvant = v.size() >= 2 ? v[1] : 0;
      // The paragraph's top (Qt's includes the push) down to its first line.
      QList<double> w = {lMarge, lAvant, aLignes[0].Haut - (lHaut - lAvant)};
      for (size_t i = 1; i < k; ++i)
        if (lPageDe(aLignes[i].Haut) > lPageDe(aLignes[i - 1].Haut)) w.push_back(static_cast<double>(i));
      w.push_back(static_cast<double>(k));
      // Line k is after every cut: where Qt laid it out.
      const double lBas =
          HautSurSaPage(d, lHaut, x->lineAt(static_cast<int>(k))) + x->lineAt(static_cast<int>(k)).height();
      const double lFinPage = (lPage + 1) * h;
      if (lBas > lFinPage + 0.5) return false;
      const QTextBlockFormat lAvantCoupe = f;
      // Line k's bottom as Qt laid it out with that push, and whether it starts the next page.
      auto lPousser = [&](double aPoussee) {
        w[1] = aPoussee;
        f.setTopMargin(lMarge + aPoussee * UnitesParTwip());
        f.setProperty(ProprieteCoupeNotes, QVariant::fromValue(w));
        QTextCursor(b).setBlockFormat(f);
        d.pageCount();
        const QTextLayout* t = b.layout();
        if (!t || t->lineCount() <= static_cast<int>(k)) return std::pair<double, bool>{lFinPage, false};
        const QTextLine l = t->lineAt(static_cast<int>(k));
        const double y = HautSurSaPage(d, d.documentLayout()->blockBoundingRect(b).top(), l);
        return std::pair<double, bool>{y + l.height(), lPageDe(y) > lPage};
      };
      // Pushed by the room left below it, it goes over, unless Qt, cutting
      // the lines above it elsewhere, leaves less room at a page's foot
      // than before: then pushed further. The least push found within a dot.
      double a = lAvant, z = lAvant + (lFinPage - lBas) + 1;
      bool lPasse = false;
      for (int lTour = 0; lTour < 8 && !lPasse; ++lTour) {
        const auto [lBasK, lSuivante] = lPousser(z);
        lPasse = lSuivante;
        if (!lPasse) a = z, z += std::max(1.0, lFinPage - lBasK + 1);
      }
      if (!lPasse) {
        QTextCursor(b).setBlockFormat(lAvantCoupe);
        return false;
      }
      for (int lTour = 0; lTour < 16 && z - a > 1; ++lTour) {
        const double m = (a + z) / 2;
        (lPousser(m).second ? z : a) = m;
      }
      lPousser(z);
      return true;
    };
    std::vector<TSuite> lSuites;
    size_t lPremier = 0;
    const size_t lPagesCorps = static_cast<size_t>(PagesCorps(d));
    size_t lNombre = lPagesCorps;
    for (size_t p = 0; p < lNombre; ++p) {
      const double lDebutPage = p * h, lFinPage = (p + 1) * h;
      // A section's paper shorter than the letter's: its pages end higher.
      const double lFin = lFinPage - std::max(0, FStructure.HauteurPapier - PapierPage(static_cast<int>(p)).second);
      double lNotes = 0;
      for (const TSuite& x : lSuites) lNotes += lHauteurs[x.Note] - x.Haut;
      std::vector<size_t> lDeLaPage;
      double lBasCorps = lDebutPage;
      auto lAjouter = [&](const std::vector<size_t>& aNotes) {
        for (size_t n : aNotes) {
          lDeLaPage.push_back(n);
          lNotes += lHauteurs[n];
        }
      };
      // The columns keep clear of their notes (PlacerColonnes): the body's lines of the page keep clear of them too.
      for (const TMarque& m : lEnColonnes)
        if (m.Haut >= lDebutPage - 0.5 && m.Haut < lFinPage - 0.5) lAjouter({m.Note});
      // The elements above the page are left behind once and for all.
      while (lPremier < lElements.size() && lElements[lPremier].second.bottom() <= lDebutPage + 0.5) ++lPremier;
      for (size_t e = lPremier; e < lElements.size(); ++e) {
        const auto& [it, r] = lElements[e];
        if (r.top() >= lFinPage - 0.5) break;
        if (r.bottom() <= lDebutPage + 0.5) continue;
        const bool lEnHaut = r.top() <= lDebutPage + 0.5;  // the page's first: going whole gains nothing
        if (QTextFrame* t = it.currentFrame()) {
          for (auto m = lPremiereMarque(t->firstPosition()); m != lMarques.end() && m->Position <= t->lastPosition(); ++m)
            if (m->Haut >= lDebutPage - 0.5 && m->Haut < lFinPage - 0.5) lAjouter({m->Note});
          // Qt's own break across a page with no notes and its full paper stays.
          const bool lAPlacer = lNotes > 0 || lFin < lFinPage - 0.5;
          if (aChanger && !lEnHaut && lAPlacer && r.bottom() + lPlaceNotes(lNotes) > lFin + 0.5) {
            lSauter(it);
            return true;
          }
          lBasCorps = std::max(lBasCorps, std::min(r.bottom(), lFinPage));
          continue;
        }
        const std::vector<TLigneCorps> lLignes = LignesCorps(d, it.currentBlock());
        // Begun on an earlier page: split again on this one (lRecouper).
        const bool lSuite = !lLignes.empty() && lLignes.front().Haut < lDebutPage - 0.5;
        for (size_t k = 0; k < lLignes.size(); ++k) {
          const TLigneCorps& x = lLignes[k];
          if (x.Haut < lDebutPage - 0.5 || x.Haut >= lFinPage - 0.5) continue;
          const std::vector<size_t> lMarquees = lNotesEntre(x.Debut, x.Fin);
          lAjouter(lMarquees);
          bool lTient = x.Bas + lPlaceNotes(lNotes) <= lFin + 0.5;
          // Its last note goes on at the next page's foot when its first line fits here.
          if (!lTient && !lMarquees.empty()) {
            const size_t n = lMarquees.back();
            lTient = x.Bas + lEcart + lNotes - lHauteurs[n] + lPremiereLigne(n) <= lFin + 0.5;
          }
          if (!lTient && aChanger && !lSuite && lCouper(it, lLignes, k, lFinPage, lEnHaut)) return true;
          if (!lTient && aChanger && lSuite && lRecouper(it, lLignes, k)) return true;
          lBasCorps = std::max(lBasCorps, x.Bas);
        }
      }
      // The page's notes under its body: those it carries on first, each
      // whole while there is room, the first with none cut between two of
      // its lines, the rest of it and those after going on at the next page.
      double lPlace = lFin - lBasCorps - lEcart;
      std::vector<TPartNote> lParties;
      std::vector<TSuite> lApres;
      auto lPlacer = [&](size_t n, double aHaut) {
        if (!lApres.empty()) {
          lApres.push_back({n, aHaut});
          return;
        }
        if (lHauteurs[n] - aHaut <= lPlace + 0.5) {
          lParties.push_back({n, aHaut, lHauteurs[n]});
          lPlace -= lHauteurs[n] - aHaut;
          return;
        }
        const std::pair<double, double>* c = nullptr;
        for (const auto& x : lCoupes[n])
          if (x.first > aHaut + 0.5 && x.first - aHaut <= lPlace + 0.5) c = &x;
        if (c) lParties.push_back({n, aHaut, c->first});
        lApres.push_back({n, c ? c->second : aHaut});
        lPlace = 0;
      };
      for (const TSuite& x : lSuites) lPlacer(x.Note, x.Haut);
      // In the notes' order, the columns' among the running text's.
      std::stable_sort(lDeLaPage.begin(), lDeLaPage.end());
      for (size_t n : lDeLaPage) lPlacer(n, 0);
      // Past the body's pages, a page whose body is empty holds what it
      // carries on from the page before, at its foot; one line at least, so
      // that a line taller than the page (a picture) ends the run.
      if (p >= lPagesCorps && lParties.empty() && !lApres.empty()) {
        const TSuite x = lApres.front();
        const std::pair<double, double>* c = nullptr;
        for (const auto& y : lCoupes[x.Note])
          if (y.first > x.Haut + 0.5) {
            c = &y;
            break;
          }
        lParties.push_back({x.Note, x.Haut, c ? c->first : lHauteurs[x.Note]});
        if (c)
          lApres.front().Haut = c->second;
        else
          lApres.erase(lApres.begin());
      }
      lSuites = std::move(lApres);
      FNotesPages.push_back(std::move(lParties));
      if (p + 1 >= lNombre && !lSuites.empty()) ++lNombre;
    }
    FPagesNotesSuite = static_cast<int>(lNombre - lPagesCorps);
    return false;
  };
  const bool lPapiers = std::any_of(FSections.begin(), FSections.end(), [](const TSectionPage& x) {
    return x.LargeurPapier > 0 || x.HauteurPapier > 0 || x.Paysage;
  });
  bool lStable = h <= 0 || (FNotes.empty() && !lPapiers);
  for (size_t lTour = 0; !lStable && lTour < FNotes.size() * 4 + 64; ++lTour) {
    lStable = !lParcourir(true);
  }
  if (!lStable && h > 0) lParcourir(false);
  d.pageCount();
  const std::vector<TMarque> lMarques = Marques(d, FNotes, FColonnes);
  // Endnotes, and the footnotes whose mark is not in the running text, after the body.
  double lFin = 0;
  for (size_t n = 0; n < FNotes.size(); ++n)
    if (std::none_of(lMarques.begin(), lMarques.end(), [&](const TMarque& m) { return m.Note == n; }))
      lFin += lHauteurs[n];
  // On pages of their own after the body's, as the word processor prints them.
  if (lFin > 0 && h > 0) {
    FPageNotesFin = PagesCorps(d) + FPagesNotesSuite;
    FNotesFinY = FPageNotesFin * h;
    FPagesNotesFin = static_cast<int>(std::ceil(lFin / h));
  }
  FConstruction = lConstruction;
}

void TTexteRiche::PeindreCorps(QPainter& p, const QRectF& aCorps, double aDpiX, double aDpiY, double aLargeurPage,
                               int aPage) const {
  using namespace TexteRiche_detail;
  if (const TTexteRiche* c = &Imprime(); c != this) {
    c->PeindreCorps(p, aCorps, aDpiX, aDpiY, aLargeurPage, aPage);
    return;
  }
  const PageCourrier_detail::TMiroir lMiroir(p, DecalageMiroir(aPage, aDpiX));
  QTextDocument& d = *FDocument;
  QAbstractTextDocumentLayout* l = d.documentLayout();
  const double kX = aDpiX / DpiReference, kY = aDpiY / DpiReference;
  // In the layout's coordinates, reference dots.
  // A page of a section on smaller paper holds less of its layout page.
  const double h = d.pageSize().height(), y0 = aPage * h, y1 = y0 + std::min(h, aCorps.height() / kY + 0.5);
  const double lGauche = -aCorps.left() / kX, lLargeurPage = aLargeurPage / kX;
  p.save();
  p.translate(aCorps.left(), aCorps.top());
  p.scale(kX, kY);
  p.translate(0, -y0);
  p.setClipRect(QRectF(lGauche, y0, lLargeurPage, y1 - y0), Qt::IntersectClip);
  PageCourrier_detail::PeindreCadres(p, d, QRectF(lGauche, y0, lLargeurPage, y1 - y0));
  p.restore();
  PageCourrier_detail::PeindreBoites(p, d, FCadres, aCorps, aDpiX, aDpiY, MargeGauche, MargeHaut, aPage, true);
  p.save();
  p.translate(aCorps.left(), aCorps.top());
  p.scale(kX, kY);
  p.translate(0, -y0);
  p.setClipRect(QRectF(lGauche, y0, lLargeurPage, y1 - y0), Qt::IntersectClip);
  // A paragraph that runs onto this page from the previous one: its lines
  // here are drawn one by one, since the layout would also draw the line
  // just above the page (outside the clip: not on paper, but in the text).
  const TMeneurs lMeneurs(d, QRectF(lGauche, y0, lLargeurPage, h));
  double lHaut = y0;
  const QTextBlock b = d.findBlock(l->hitTest(QPointF(0, y0), Qt::FuzzyHit));
  if (b.isValid() && !QTextCursor(b).currentTable() && b.layout()) {
    const QRectF r = l->blockBoundingRect(b);
    // Only its space before on the previous page (a picture's paragraph
    // that starts this one): the layout draws it whole here.
    const QTextLayout* lLignes = b.layout();
    const bool lLignesAvant = lLignes->lineCount() > 0 && MilieuLigne(*lLignes, 0) < y0;
    if (r.top() < y0 && r.bottom() > y0 && lLignesAvant) {
      lHaut = r.bottom();
      if (!lMeneurs.EnOrdre(b) && !PageCourrier_detail::CoupesSuite(b)) PeindreLignesEntre(p, *lLignes, y0, y1);
    }
  }
  // Paragraphs split for the notes, begun on this page: their lines here
  // are painted back up by the room the split pushed them down by.
  std::vector<QTextBlock> lCoupes;
  // Paragraphs split again on a page after their first: each line painted at its page's place.
  std::vector<QTextBlock> lRecoupes;
  for (QTextFrame::iterator it = d.rootFrame()->begin(); !it.atEnd(); ++it) {
    const QTextBlock x = it.currentBlock();
    if (it.currentFrame() || !x.isValid() || !x.isVisible()) continue;
    if (PageCourrier_detail::CoupesSuite(x) && !lMeneurs.EnOrdre(x)) {
      lRecoupes.push_back(x);
      continue;
    }
    if (lMeneurs.EnOrdre(x) || PageCourrier_detail::PousseeNotes(x.blockFormat()) <= 0) continue;
    const auto v = PageCourrier_detail::LignesCorps(d, x);
    if (!v.empty() && v.front().Haut >= y0 - 0.5 && v.front().Haut < y0 + h - 0.5) lCoupes.push_back(x);
  }
  for (QTextBlock& x : lCoupes) x.setVisible(false);
  for (QTextBlock& x : lRecoupes) x.setVisible(false);
  // Half a dot inside the page: lines and rows that only touch its edges
  // belong to the pages beside it.
  QAbstractTextDocumentLayout::PaintContext c;
  c.clip = QRectF(lGauche, lHaut + 0.5, lLargeurPage, std::max(0.0, FinDessin(d, y1) - lHaut - 0.5));
  l->draw(&p, c);
  for (QTextBlock& x : lCoupes) {
    x.setVisible(true);
    const QTextLayout* t = x.layout();
    const double lPoussee = PageCourrier_detail::PousseeNotes(x.blockFormat());
    p.setPen(QPalette().color(QPalette::Text));
    for (int k = 0; k < t->lineCount(); ++k) {
      const QTextLine ln = t->lineAt(k);
      const double lLigne = t->position().y() + ln.y();
      if (lLigne < y0 + h - 0.5 && lLigne - lPoussee < y1 - 0.5) ln.draw(&p, t->position() - QPointF(0, lPoussee));
    }
  }
  for (QTextBlock& x : lRecoupes) {
    x.setVisible(true);
    const QTextLayout* t = x.layout();
    const std::vector<PageCourrier_detail::TLigneCorps> v = PageCourrier_detail::LignesCorps(d, x);
    if (!t || v.size() != static_cast<size_t>(t->lineCount())) continue;
    p.setPen(QPalette().color(QPalette::Text));
    for (int k = 0; k < t->lineCount(); ++k) {
      const double lHautLigne = v[static_cast<size_t>(k)].Haut;
      if (lHautLigne < y0 - 0.5 || lHautLigne >= y0 + h - 0.5 || lHautLigne >= y1 - 0.5) continue;
      const QTextLine ln = t->lineAt(k);
      ln.draw(&p, QPointF(t->position().x(), lHautLigne - ln.y()));
    }
  }
  PageCourrier_detail::FermerLignesCoupees(p, d, d.rootFrame(), y1);
  lMeneurs.Peindre(p);
  p.restore();
  PeindreColonnes(p, FColonnes, aCorps, kX, kY, aPage);
  PageCourrier_detail::PeindreBoites(p, d, FCadres, aCorps, aDpiX, aDpiY, MargeGauche, MargeHaut, aPage, false);
  PeindreNotes(p, aCorps, aDpiX, aDpiY, aPage);
}

void TTexteRiche::PeindreNotes(QPainter& p, const QRectF& aCorps, double aDpiX, double aDpiY, int aPage) const {
  using namespace TexteRiche_detail;
  using namespace PageCourrier_detail;
  const QTextDocument& d = *FDocument;
  const double h = d.pageSize().height(), lLargeur = d.pageSize().width() - FStructure.Elargissement;
  const double kX = aDpiX / DpiReference, kY = aDpiY / DpiReference;
  if (h <= 0 || FNotes.empty()) return;
  auto lFil = [&](double y) {
    p.fillRect(QRectF(aCorps.left(), y + EcartNotes * kY, lLargeur * FilNotes * kX, std::max(1.0, 10 * kY)),
               QPalette().color(QPalette::Text));
  };
  // The page's footnotes (or their parts) at its foot.
  if (static_cast<size_t>(aPage) < FNotesPages.size() && !FNotesPages[static_cast<size_t>(aPage)].empty()) {
    const std::vector<TPartNote>& lParties = FNotesPages[static_cast<size_t>(aPage)];
    double t = EcartNotes + SousFilNotes;
    for (const TPartNote& x : lParties) t += x.Bas - x.Haut;
    double y = aCorps.bottom() - t * kY;
    lFil(y);
    y += (EcartNotes + SousFilNotes) * kY;
    for (const TPartNote& x : lParties) {
      const std::unique_ptr<QTextDocument> lTexte = MisEnPage(*FNotes[x.Note].Texte, lLargeur);
      PeindrePartie(p, *lTexte, aCorps.left(), y, lLargeur, kX, kY, x.Haut, x.Bas);
      y += (x.Bas - x.Haut) * kY;
    }
  }
  // The endnotes (and notes with no mark in the running text) after the body, in pages of their own past it.
  if (FPageNotesFin < 0 || aPage < FPageNotesFin) return;
  std::vector<size_t> lPlacees;
  for (const auto& x : FNotesPages)
    for (const TPartNote& n : x) lPlacees.push_back(n.Note);
  // One after the other, each paragraph with its format.
  auto lNotes = std::make_unique<QTextDocument>();
  InstallerDessinImages(*lNotes);
  lNotes->setDefaultFont(d.defaultFont());
  lNotes->setDefaultTextOption(d.defaultTextOption());
  QTextCursor c(lNotes.get());
  for (size_t n = 0; n < FNotes.size(); ++n) {
    if (std::find(lPlacees.begin(), lPlacees.end(), n) != lPlacees.end()) continue;
    const QTextDocument& x = *FNotes[n].Texte;
    if (!lNotes->isEmpty()) c.insertBlock();
    const int lDebut = c.block().blockNumber();
    c.insertFragment(QTextDocumentFragment(&x));
    QTextBlock b = lNotes->findBlockByNumber(lDebut);
    for (QTextBlock a = x.begin(); a.isValid() && b.isValid(); a = a.next(), b = b.next()) {
      QTextCursor(b).setBlockFormat(a.blockFormat());
      for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat()) {
          const QUrl u(it.fragment().charFormat().toImageFormat().name());
          lNotes->addResource(QTextDocument::ImageResource, u, x.resource(QTextDocument::ImageResource, u));
        }
    }
  }
  const double lDebut = (aPage - FPageNotesFin) * h;
  PeindreDocument(p, *lNotes, aCorps.left(), aCorps.top(), lLargeur, kX, kY, lDebut, h);
}

namespace PageCourrier_detail {
// The character a leader is drawn with, and its font: the tab's own.
struct TMeneur {
  QChar Caractere;
  QFont Police;
  QColor Couleur;
  double Largeur = 0;  // one character's advance, reference dots
};

// The leader of the tab at aTab of a line, if its stop has one.
std::optional<TMeneur> Meneur(const QTextBlock& b, const QTextLine& ln, int aTab) {
  const QTextBlockFormat f = b.blockFormat();
  const QList<int> lMeneurs = f.property(ProprieteMeneurs).value<QList<int>>();
  const QList<QTextOption::Tab> lTabs = f.tabPositions();
  const double lQt = UnitesParTwip();  // the view's units per reference dot
  const double x0 = ln.cursorToX(aTab);
  // The stop the tab went to: the first one past where it starts.
  int k = 0;
  while (k < lTabs.size() && lTabs[k].position / lQt <= x0 - ln.x() + 0.5) ++k;
  if (k >= lTabs.size() || k >= lMeneurs.size() || lMeneurs[k] == mnAucun) return std::nullopt;
  static const char lCaracteres[] = {' ', '.', '-', '_', '_', '='};
  TMeneur m;
  m.Caractere = QLatin1Char(lCaracteres[std::clamp(lMeneurs[k], 0, 5)]);
  QTextCursor lCurseur(b);
  lCurseur.setPosition(b.position() + aTab + 1);
  m.Police = lCurseur.charFormat().font();
  if (lMeneurs[k] == mnTrait) m.Police.setBold(true);
  // Sized for the reference device, whatever device the painter paints on.
  const double lPoints = m.Police.pointSizeF() > 0 ? m.Police.pointSizeF() : TailleDefaut / 2.0;
  m.Police.setPixelSize(std::max(1, static_cast<int>(lPoints * DpiReference / 72 + 0.5)));
  m.Couleur = lCurseur.charFormat().foreground().color();
  m.Largeur = QFontMetricsF(m.Police, PeripheriqueReference()).horizontalAdvance(m.Caractere);
  if (m.Largeur <= 0) return std::nullopt;
  return m;
}

// Fills the tab at aTab of a line (block origin o) with its leader: whole
// characters from the text before the tab to the text after it, spread
// evenly so that they touch both, as word processors draw them.
void PeindreMeneur(QPainter& p, const QTextBlock& b, const QTextLine& ln, int aTab, QPointF o) {
  const std::optional<TMeneur> m = Meneur(b, ln, aTab);
  if (!m) return;
  const double x0 = ln.cursorToX(aTab), x1 = ln.cursorToX(aTab + 1);
  const int n = static_cast<int>((x1 - x0) / m->Largeur);
  if (n < 2) return;
  // One by one: the PDF then holds each where it is drawn.
  const double s = (x1 - x0) / n, y = o.y() + ln.y() + ln.ascent();
  p.save();
  p.setFont(m->Police);
  p.setPen(m->Couleur);
  for (int k = 0; k < n; ++k) p.drawText(QPointF(o.x() + x0 + k * s, y), QString(m->Caractere));
  p.restore();
}

// Whether a paragraph's lines can be painted here as Qt paints them: glyph
// runs carry no raised or lowered text, no pictures, no list label, no
// paragraph shading and no decoration drawn across a tab.
bool PeignableEnOrdre(const QTextBlock& b) {
  const QTextBlockFormat f = b.blockFormat();
  if (b.textList() || f.hasProperty(QTextFormat::BackgroundBrush) ||
      f.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) || b.textDirection() != Qt::LeftToRight)
    return false;
  for (auto it = b.begin(); !it.atEnd(); ++it) {
    const QTextFragment g = it.fragment();
    const QTextCharFormat c = g.charFormat();
    if (c.isImageFormat() || c.verticalAlignment() != QTextCharFormat::AlignNormal ||
        c.hasProperty(QTextFormat::TextOutline) ||
        (c.underlineStyle() != QTextCharFormat::NoUnderline && c.underlineStyle() != QTextCharFormat::SingleUnderline))
      return false;
    const QString t = g.text();
    if (t.contains(QChar::ObjectReplacementCharacter)) return false;
    if (t.contains(QLatin1Char('\t')) && (c.fontUnderline() || c.fontStrikeOut() || c.fontOverline())) return false;
  }
  return true;
}

// Whether a paragraph's lines can be painted here one by one as Qt paints
// them (raised text and pictures included): Qt's paragraph layout paints no
// list label nor shading of its own for it.
bool PeignableParLignes(const QTextBlock& b) {
  const QTextBlockFormat f = b.blockFormat();
  return !b.textList() && !f.hasProperty(QTextFormat::BackgroundBrush) &&
         !f.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) && b.textDirection() == Qt::LeftToRight;
}

bool AMeneurs(const QTextBlock& b) {
  // Asked of every paragraph at each page painted: most have none.
  const QTextBlockFormat f = b.blockFormat();
  if (!f.hasProperty(ProprieteMeneurs)) return false;
  const QList<int> l = f.property(ProprieteMeneurs).value<QList<int>>();
  return std::any_of(l.begin(), l.end(), [](int m) { return m != mnAucun; });
}

// The text of a line of a justified paragraph holding a single word (no
// blank between its first and last characters), [first, end) in the
// paragraph's text; empty for other lines. The word processor leaves such a
// line as it is, where Qt spreads its letters. Qt leaves the last line and
// one ended by a forced break as they are already.
std::pair<int, int> MotSeul(const QTextBlock& b, const QTextLine& ln) {
  const QTextLayout* l = b.layout();
  if (!l || (l->textOption().alignment() & Qt::AlignHorizontal_Mask) != Qt::AlignJustify ||
      ln.lineNumber() >= l->lineCount() - 1)
    return {0, 0};
  const QString t = b.text();
  int a = ln.textStart(), z = std::min(static_cast<int>(t.size()), a + ln.textLength());
  const int lFin = z;
  while (z > a && t[z - 1].isSpace()) --z;
  for (int i = z; i < lFin; ++i)
    if (t[i] == QChar::LineSeparator) return {0, 0};
  while (a < z && t[a].isSpace()) ++a;
  for (int i = a; i < z; ++i)
    if (t[i].isSpace() || t[i] == QChar::ObjectReplacementCharacter) return {0, 0};
  return {a, z};
}

bool AMotSeul(const QTextBlock& b) {
  const QTextLayout* l = b.layout();
  if (!l || (l->textOption().alignment() & Qt::AlignHorizontal_Mask) != Qt::AlignJustify) return false;
  for (int k = 0; k + 1 < l->lineCount(); ++k) {
    const auto [a, z] = MotSeul(b, l->lineAt(k));
    if (a < z) return true;
  }
  return false;
}

// A line holding a single word, [aDebut, aFin) of its paragraph's text, laid
// out again alone as Qt lays out unjustified text, its baseline on the line's.
void PeindreMotSeul(QPainter& p, const QTextBlock& b, const QTextLine& ln, QPointF o, int aDebut, int aFin) {
  QTextLayout x(b.text().mid(aDebut, aFin - aDebut), b.document()->defaultFont(), PeripheriqueReference());
  QList<QTextLayout::FormatRange> lFormats;
  for (auto it = b.begin(); !it.atEnd(); ++it) {
    const QTextFragment g = it.fragment();
    const int a = std::max(aDebut, g.position() - b.position());
    const int z = std::min(aFin, g.position() - b.position() + g.length());
    if (a < z) lFormats.push_back({a - aDebut, z - a, g.charFormat()});
  }
  x.setFormats(lFormats);
  QTextOption lOption = b.layout()->textOption();
  lOption.setAlignment(Qt::AlignLeft);
  lOption.setWrapMode(QTextOption::NoWrap);
  x.setTextOption(lOption);
  x.beginLayout();
  QTextLine l = x.createLine();
  if (l.isValid()) l.setLineWidth(ln.width());
  x.endLayout();
  if (!l.isValid()) return;
  x.draw(&p, QPointF(o.x() + ln.cursorToX(aDebut), o.y() + ln.y() + ln.ascent() - l.ascent()));
}

// A line of a paragraph, piece by piece in the text's order: the text between
// tabs as glyph runs, each leader in its place.
void PeindreLigne(QPainter& p, const QTextBlock& b, const QTextLine& ln, QPointF o, const QPen& aTexte) {
  const int lDebut = ln.textStart(), lFin = ln.textStart() + ln.textLength();
  const QString t = b.text();
  for (auto it = b.begin(); !it.atEnd(); ++it) {
    const QTextFragment g = it.fragment();
    const int a = std::max(lDebut, g.position() - b.position());
    const int z = std::min(lFin, g.position() - b.position() + g.length());
    if (a >= z) continue;
    const QTextCharFormat c = g.charFormat();
    for (int s = a; s < z;) {
      if (t[s] == QLatin1Char('\t')) {
        PeindreMeneur(p, b, ln, s, o);
        ++s;
        continue;
      }
      int e = s;
      while (e < z && t[e] != QLatin1Char('\t')) ++e;
      if (c.hasProperty(QTextFormat::BackgroundBrush)) {
        const double x0 = ln.cursorToX(s), x1 = ln.cursorToX(e);
        p.fillRect(QRectF(o.x() + x0, o.y() + ln.y(), x1 - x0, ln.height()), c.background());
      }
      p.setPen(c.hasProperty(QTextFormat::ForegroundBrush) ? QPen(c.foreground(), 0) : aTexte);
      for (const QGlyphRun& r : ln.glyphRuns(s, e - s)) p.drawGlyphRun(o, r);
      s = e;
    }
  }
}
}  // namespace PageCourrier_detail

namespace TexteRiche_detail {
double MilieuLigne(const QTextLayout& x, int aLigne) {
  const QTextLine ln = x.lineAt(aLigne);
  return x.position().y() + ln.y() + ln.height() / 2;
}

double FinDessin(const QTextDocument& d, double aFin) {
  QAbstractTextDocumentLayout* l = d.documentLayout();
  double r = aFin - 0.5;
  // The paragraphs around the end (the one Qt finds there may end at it).
  const QTextBlock x = d.findBlock(l->hitTest(QPointF(0, aFin), Qt::FuzzyHit));
  for (const QTextBlock& b : {x.previous(), x, x.next()}) {
    const QTextLayout* t = b.isValid() ? b.layout() : nullptr;
    if (!t || !b.isVisible()) continue;
    const double y = l->blockBoundingRect(b).top();
    for (int i = 0; i < t->lineCount(); ++i) {
      const QTextLine ln = t->lineAt(i);
      if (y + ln.y() < r && y + MilieuLigne(*t, i) - t->position().y() >= aFin) r = y + ln.y() - 0.01;
    }
  }
  return r;
}

std::pair<double, double> PlaceLigne(const QTextBlock& b, const QTextLine& ln) {
  const QTextBlockFormat f = b.blockFormat();
  if (f.lineHeightType() != QTextBlockFormat::FixedHeight) return {ln.y(), ln.y() + ln.height()};
  // As Qt places it: its baseline four fifths of the height down.
  const QTextDocument* d = b.document();
  const QPaintDevice* e = d && d->documentLayout() ? d->documentLayout()->paintDevice() : nullptr;
  const double h = f.lineHeight() * (e ? e->logicalDpiY() / static_cast<double>(qt_defaultDpiY()) : 1.0);
  const double y = ln.y() + ln.ascent() + std::max(ln.leading(), 0.0) - h * 4 / 5;
  return {y, y + h};
}

void PeindreLignesEntre(QPainter& p, const QTextLayout& x, double aHaut, double aBas) {
  p.setPen(QPalette().color(QPalette::Text));
  for (int k = 0; k < x.lineCount(); ++k) {
    const double h = MilieuLigne(x, k);
    if (h >= aHaut && h < aBas) x.lineAt(k).draw(&p, x.position());
  }
}

TMeneurs::TMeneurs(QTextDocument& d, const QRectF& aZone) : FZone(aZone) {
  using namespace PageCourrier_detail;
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
    if (!b.isVisible()) continue;
    const bool lMeneurs = AMeneurs(b);
    if (!lMeneurs && !AMotSeul(b)) continue;
    const QRectF r = d.documentLayout()->blockBoundingRect(b);
    if (r.bottom() < aZone.top() || r.top() > aZone.bottom()) continue;
    // The origin is taken now: Qt gives none for a hidden paragraph.
    if (PeignableEnOrdre(b))
      FEnOrdre.push_back({b, r.topLeft()});
    else if (lMeneurs)
      FApres.push_back({b, r.topLeft()});
    else if (PeignableParLignes(b))
      FParLignes.push_back({b, r.topLeft()});
  }
  for (auto& [b, o] : FEnOrdre) b.setVisible(false);
  for (auto& [b, o] : FParLignes) b.setVisible(false);
}

TMeneurs::~TMeneurs() {
  for (auto& [b, o] : FEnOrdre) b.setVisible(true);
  for (auto& [b, o] : FParLignes) b.setVisible(true);
}

bool TMeneurs::EnOrdre(const QTextBlock& b) const {
  auto lCe = [&](const auto& x) { return x.first == b; };
  return std::any_of(FEnOrdre.begin(), FEnOrdre.end(), lCe) || std::any_of(FParLignes.begin(), FParLignes.end(), lCe);
}

void TMeneurs::Peindre(QPainter& p) const {
  using namespace PageCourrier_detail;
  const QPen lTexte(QPalette().color(QPalette::Text), 0);
  auto lLignes = [&](const QTextBlock& b, QPointF o, auto&& aPeindre) {
    const QTextLayout* l = b.layout();
    for (int k = 0; k < l->lineCount(); ++k) {
      // Each line on the page its text is on only.
      const double lMilieu = o.y() - l->position().y() + MilieuLigne(*l, k);
      if (lMilieu < FZone.top() || lMilieu >= FZone.bottom()) continue;
      aPeindre(l->lineAt(k), o);
    }
  };
  p.save();
  for (const auto& x : FEnOrdre) {
    const QTextBlock& b = x.first;
    lLignes(b, x.second, [&](const QTextLine& ln, QPointF o) {
      if (const auto [a, z] = MotSeul(b, ln); a < z) {
        p.setPen(lTexte);
        PeindreMotSeul(p, b, ln, o, a, z);
      } else {
        PeindreLigne(p, b, ln, o, lTexte);
      }
    });
  }
  for (const auto& x : FParLignes) {
    const QTextBlock& b = x.first;
    lLignes(b, x.second, [&](const QTextLine& ln, QPointF o) {
      p.setPen(lTexte);
      if (const auto [a, z] = MotSeul(b, ln); a < z)
        PeindreMotSeul(p, b, ln, o, a, z);
      else
        ln.draw(&p, o);
    });
  }
  // Painted by Qt: the leaders over it.
  for (const auto& x : FApres) {
    const QTextBlock& b = x.first;
    lLignes(b, x.second, [&](const QTextLine& ln, QPointF o) {
      const QString t = b.text();
      for (int i = ln.textStart(); i < ln.textStart() + ln.textLength(); ++i)
        if (t[i] == QLatin1Char('\t')) PeindreMeneur(p, b, ln, i, o);
    });
  }
  p.restore();
}
}  // namespace TexteRiche_detail
