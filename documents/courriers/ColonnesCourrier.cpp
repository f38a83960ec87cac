#include "documents/courriers/ColonnesCourrier.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "documents/courriers/PageCourrier.h"
#include "documents/courriers/TexteRicheInterne.h"

namespace ColonnesCourrier_detail {
using namespace TexteRiche_detail;

// Each section in columns lays the body out again a few times: past this
// many, the others keep the full width.
constexpr int ColonnesSectionsMax = 32;
// Columns narrower than word processors allow (half an inch, twips) are
// not laid out: the section keeps the full width.
constexpr double LargeurColonneMin = 720;
// A paragraph cut at a column's end, the next column being of another
// width, goes on there laid out again from the cut on, in a text of its own
// holding the rest of the section: past this many such texts a section
// lays out, the paragraph goes wholly to the next column.
constexpr size_t ReprisesMax = 64;

// A line of a column's text: its text position, its top and bottom,
// whether a column or page break comes before it, and how its paragraph
// breaks: kept whole (\keep), with the next one (\keepn), under widow and
// orphan control (\widctlpar).
struct TLigne {
  int Position = 0, Bloc = 0;
  double Haut = 0, Bas = 0;
  bool SautColonne = false, SautPage = false;
  bool Entier = false, AvecSuivant = false, Veuves = false;
  bool Suite = false;  // its paragraph was begun in the column before
};

// The lines of d, whose text starts at the section's text position aDebut;
// aSuite: its first paragraph goes on from the column before.
std::vector<TLigne> Lignes(QTextDocument& d, int aDebut = 0, bool aSuite = false) {
  std::vector<TLigne> r;
  QAbstractTextDocumentLayout* l = d.documentLayout();
  int n = 0;
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next(), ++n) {
    const QTextLayout* x = b.layout();
    if (!b.isVisible() || !x) continue;
    const QTextBlockFormat f = b.blockFormat();
    const double y = l->blockBoundingRect(b).top();
    for (int k = 0; k < x->lineCount(); ++k) {
      const QTextLine ln = x->lineAt(k);
      TLigne t;
      t.Position = aDebut + b.position() + ln.textStart();
      t.Bloc = n;
      const auto [lHaut, lBas] = PlaceLigne(b, ln);
      t.Haut = y + lHaut;
      t.Bas = y + lBas;
      t.Entier = f.boolProperty(ProprieteEntier);
      t.AvecSuivant = f.boolProperty(ProprieteAvecSuivant);
      t.Veuves = f.boolProperty(ProprieteVeuves);
      t.Suite = aSuite && n == 0;
      if (k == 0 && n > 0) {
        t.SautColonne = f.boolProperty(ProprieteSautColonne);
        t.SautPage = (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) != 0;
      }
      r.push_back(t);
    }
  }
  return r;
}

// The blocks [aPremier, aDernier] of d as a document of their own laid out
// aLargeur wide, pictures included, hidden paragraphs (a box's) hidden, each
// paragraph's right indent grown by aPlusDroite; the paragraphs at the
// positions aSauts start the next column (in place of the next page). From
// aDebut inside aPremier (-1: its start), the paragraph goes on from a cut:
// no space above it, no first-line indent.
std::shared_ptr<QTextDocument> Colonne(const QTextDocument& d, const QTextBlock& aPremier, const QTextBlock& aDernier,
                                       double aLargeur, double aPlusDroite, const std::vector<int>& aSauts,
                                       int aDebut = -1) {
  auto r = std::make_shared<QTextDocument>();
  InstallerDessinImages(*r);
  r->setDefaultFont(d.defaultFont());
  r->setDefaultTextOption(d.defaultTextOption());
  QTextCursor c(const_cast<QTextDocument*>(&d));
  c.setPosition(std::max(aDebut, aPremier.position()));
  c.setPosition(aDernier.position() + aDernier.length() - 1, QTextCursor::KeepAnchor);
  QTextCursor(r.get()).insertFragment(c.selection());
  QTextBlock b = r->begin();
  for (QTextBlock a = aPremier; a.isValid() && b.isValid(); a = a.next(), b = b.next()) {
    // Its own format, not what the running text's layout gave it.
    QTextBlockFormat f = FormatLu(a.blockFormat());
    f.setRightMargin(f.rightMargin() + aPlusDroite);
    if (a == aPremier && aDebut > aPremier.position()) {
      f.setTopMargin(0);
      f.setTextIndent(0);
    }
    if (std::find(aSauts.begin(), aSauts.end(), a.position()) != aSauts.end()) {
      f.setProperty(ProprieteSautColonne, true);
      f.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    }
    QTextCursor(b).setBlockFormat(f);
    b.setVisible(!f.hasProperty(ProprieteCadre));
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) {
        const QUrl u(it.fragment().charFormat().toImageFormat().name());
        r->addResource(QTextDocument::ImageResource, u, d.resource(QTextDocument::ImageResource, u));
      }
    if (a == aDernier) break;
  }
  r->documentLayout()->setPaintDevice(PeripheriqueReference());
  r->setDocumentMargin(0);
  r->setTextWidth(aLargeur);
  r->markContentsDirty(0, r->characterCount());
  r->size();  // laid out
  return r;
}

// The line of aLignes starting at aPosition, else the one holding it.
size_t LigneA(const std::vector<TLigne>& aLignes, int aPosition) {
  size_t k = 0;
  while (k + 1 < aLignes.size() && aLignes[k + 1].Position <= aPosition) ++k;
  return k;
}

// Where a column of lines [aPremiere, aFin) ends, aFin being the first line
// that does not fit, so that it breaks as word processors break a page:
// a paragraph kept whole goes wholly to the next column; one under widow and
// orphan control leaves at least two lines on either side, its last line but
// one going over when its last would be alone, all of it when its first
// would be; the paragraphs kept with the next one go with its first line. A
// column keeps at least its first line's paragraph.
size_t FinColonne(const std::vector<TLigne>& x, size_t aPremiere, size_t aFin) {
  if (aFin >= x.size() || aFin <= aPremiere + 1 || x[aFin].SautColonne || x[aFin].SautPage) return aFin;
  auto lDebutBloc = [&](size_t k) {
    while (k > 0 && x[k - 1].Bloc == x[k].Bloc) --k;
    return k;
  };
  size_t j = aFin;
  // The paragraph the column's end cuts.
  if (x[j].Bloc == x[j - 1].Bloc) {
    const size_t a = lDebutBloc(j);
    size_t z = j;
    while (z < x.size() && x[z].Bloc == x[j].Bloc) ++z;
    // A paragraph begun in a column before: only its last line is watched.
    const bool lSuite = a < aPremiere || x[a].Suite;
    const size_t lAvant = j - std::max(a, aPremiere), lApres = z - j;
    if (x[j].Entier && !lSuite) {
      j = a;
    } else if (x[j].Veuves && lApres < 2 && (lAvant >= 3 || lSuite)) {
      j = j - 1;
    } else if (x[j].Veuves && !lSuite && (lAvant < 2 || lApres < 2)) {
      j = a;
    }
    if (j <= aPremiere) j = aFin;
  }
  // The paragraphs kept with the one the next column starts with.
  size_t k = j;
  while (k > aPremiere && x[k].Bloc != x[k - 1].Bloc && x[k - 1].AvecSuivant) k = lDebutBloc(k - 1);
  return k > aPremiere ? k : j;
}

// The texts a section's columns are laid out in: each column's (alike
// columns share one), and those that go on from a paragraph cut at the end
// of a column, at the next one's width.
class TTextesColonnes {
 public:
  struct TTexte {
    std::shared_ptr<QTextDocument> Document;
    std::vector<TLigne> Lignes;
    size_t Base = 0;  // the column's text it goes on from
    int Debut = 0;    // its text position in the section's
  };
  std::deque<TTexte> Textes;  // the lines stay put as more are made
  std::vector<size_t> DeColonne;  // by column: its text
  // What the columns' texts are made of, for those that go on from a cut.
  std::function<std::shared_ptr<QTextDocument>(size_t aColonne, int aDebut)> Reprise;

  // The text and line column aColonne starts at from aPosition; a text of
  // its own when the column's breaks no line there (nullopt past ReprisesMax).
  std::optional<std::pair<size_t, size_t>> Depart(size_t aColonne, int aPosition) {
    const size_t b = DeColonne[aColonne];
    const std::vector<TLigne>& x = Textes[b].Lignes;
    const size_t i = LigneA(x, aPosition);
    if (i >= x.size() || x[i].Position == aPosition || aPosition < x[i].Position) return std::pair{b, i};
    for (size_t k = 0; k < Textes.size(); ++k)
      if (Textes[k].Base == b && Textes[k].Debut == aPosition && !Textes[k].Lignes.empty())
        return std::pair{k, size_t{0}};
    if (Textes.size() >= DeColonne.size() + ReprisesMax) return std::nullopt;
    TTexte t;
    t.Document = Reprise(aColonne, aPosition);
    t.Lignes = Lignes(*t.Document, aPosition, true);
    t.Base = b;
    t.Debut = aPosition;
    if (t.Lignes.empty() || t.Lignes.front().Position != aPosition) return std::nullopt;
    Textes.push_back(std::move(t));
    return std::pair{Textes.size() - 1, size_t{0}};
  }
};

// A page's columns: each one's text and lines [Premiere, Fin), and where
// the next page starts (-1: the section's end).
struct TPage {
  struct TPart {
    size_t Texte = 0, Premiere = 0, Fin = 0;
  };
  std::vector<TPart> Parts;
  int Suite = -1;
};

// Fills a page's columns from text position aDebut, each column as tall as
// aHauteur.
TPage RemplirPage(TTextesColonnes& aTextes, int aDebut, double aHauteur, size_t aColonnes) {
  TPage r;
  int lPosition = aDebut;
  for (size_t k = 0; k < aColonnes && lPosition >= 0; ++k) {
    const auto lDepart = aTextes.Depart(k, lPosition);
    if (!lDepart) break;  // the next page's
    const auto [lTexte, i] = *lDepart;
    const std::vector<TLigne>& x = aTextes.Textes[lTexte].Lignes;
    if (i >= x.size()) {
      lPosition = -1;
      break;
    }
    size_t j = i + 1;
    while (j < x.size() && !x[j].SautColonne && !x[j].SautPage && x[j].Bas - x[i].Haut <= aHauteur + 0.5) ++j;
    j = FinColonne(x, i, j);
    // A paragraph cut where the next column cannot go on from the cut: wholly in the next one.
    if (j < x.size() && x[j].Bloc == x[j - 1].Bloc && !aTextes.Depart((k + 1) % aColonnes, x[j].Position)) {
      size_t a = j;
      while (a > i && x[a - 1].Bloc == x[j].Bloc) --a;
      if (a > i) j = a;
    }
    r.Parts.push_back({lTexte, i, j});
    lPosition = j < x.size() ? x[j].Position : -1;
    if (j < x.size() && x[j].SautPage) break;  // a page break ends the page
  }
  r.Suite = lPosition;
  return r;
}

// The top-level elements of a section: its paragraphs, and whether it holds a table.
struct TElements {
  std::vector<QTextBlock> Blocs;
  bool Table = false;
  QTextFrame::iterator Suivant;  // what follows it (atEnd: nothing)
  bool AvecSuivant = false;
};

TElements Elements(QTextDocument& d, int aDebut, int aFin) {
  TElements r;
  for (QTextFrame::iterator it = d.rootFrame()->begin(); !it.atEnd(); ++it) {
    const int p = it.currentFrame() ? it.currentFrame()->firstPosition() : it.currentBlock().position();
    if (p < aDebut) continue;
    if (p >= aFin) {
      if (!it.currentFrame() && !it.currentBlock().isVisible()) continue;
      r.Suivant = it;
      r.AvecSuivant = true;
      break;
    }
    if (it.currentFrame()) {
      r.Table = true;
      continue;
    }
    const QTextBlock b = it.currentBlock();
    // The paragraph the last mark opens shows nothing: it follows the section.
    if (b == d.lastBlock() && b.length() <= 1 && !r.Blocs.empty()) {
      r.Suivant = it;
      r.AvecSuivant = true;
      break;
    }
    if (b.isVisible()) r.Blocs.push_back(b);
  }
  return r;
}

double Haut(QTextDocument& d, const QTextFrame::iterator& it) {
  QAbstractTextDocumentLayout* l = d.documentLayout();
  return it.currentFrame() ? l->frameBoundingRect(it.currentFrame()).top()
                           : l->blockBoundingRect(it.currentBlock()).top();
}

// What follows the section moved down to aCible (reference dots) by its space before.
void Deplacer(QTextDocument& d, const QTextFrame::iterator& it, double aCible) {
  const double q = UnitesParTwip();  // the formats' units per reference dot
  for (int lEssai = 0; lEssai < 4; ++lEssai) {
    const double e = aCible - Haut(d, it);
    if (std::abs(e) <= 0.5) return;
    if (QTextFrame* f = it.currentFrame()) {
      QTextFrameFormat x = f->frameFormat();
      if (!x.hasProperty(ProprieteApresColonnes))
        x.setProperty(ProprieteApresColonnes, QVariant::fromValue(QList<double>{
                                                  x.topMargin(), static_cast<double>(x.pageBreakPolicy().toInt())}));
      x.setTopMargin(std::max(0.0, x.topMargin() + e * q));
      f->setFrameFormat(x);
    } else {
      QTextBlockFormat x = it.currentBlock().blockFormat();
      if (!x.hasProperty(ProprieteApresColonnes))
        x.setProperty(ProprieteApresColonnes, QVariant::fromValue(QList<double>{
                                                  x.topMargin(), static_cast<double>(x.pageBreakPolicy().toInt())}));
      x.setTopMargin(std::max(0.0, x.topMargin() + e * q));
      QTextCursor(it.currentBlock()).setBlockFormat(x);
    }
    d.pageCount();  // laid out again
  }
}

// The columns' widths and left edges (twips from the section's) in a
// section aLargeur wide; empty when they do not fit.
std::vector<std::pair<double, double>> Geometrie(const TColonnesSection& c, double aLargeur) {
  const size_t n = static_cast<size_t>(c.Nombre);
  std::vector<double> w(n), e(n, c.Ecart);
  bool lPropres = c.Largeurs.size() >= n;
  for (size_t k = 0; k < n && lPropres; ++k) lPropres = c.Largeurs[k].first > 0;
  if (lPropres) {
    double lTotal = 0;
    for (size_t k = 0; k < n; ++k) {
      w[k] = c.Largeurs[k].first;
      e[k] = k + 1 < n ? c.Largeurs[k].second : 0;
      lTotal += w[k] + e[k];
    }
    // Wider than the section: shrunk to it.
    if (lTotal > aLargeur + 1)
      for (size_t k = 0; k < n; ++k) w[k] *= aLargeur / lTotal, e[k] *= aLargeur / lTotal;
  } else {
    const double x = (aLargeur - (n - 1) * static_cast<double>(c.Ecart)) / n;
    std::fill(w.begin(), w.end(), x);
  }
  std::vector<std::pair<double, double>> r;
  double x = 0;
  for (size_t k = 0; k < n; ++k) {
    if (w[k] < LargeurColonneMin) return {};
    r.push_back({w[k], x});
    x += w[k] + e[k];
  }
  return r;
}

// Paints the part [a, b) of d (laid out on the reference device) with its top left corner at (x, y).
void PeindreTranche(QPainter& p, QTextDocument& d, double a, double b, double x, double y, double kX, double kY) {
  QAbstractTextDocumentLayout* l = d.documentLayout();
  const double w = d.textWidth();
  p.save();
  p.translate(x, y);
  p.scale(kX, kY);
  p.translate(0, -a);
  // Wide enough for what reaches into the margins.
  const QRectF lZone(-w, a, 3 * w, b - a);
  p.setClipRect(lZone, Qt::IntersectClip);
  PeindreCadresParagraphes(p, d, lZone);
  const TMeneurs lMeneurs(d, lZone);
  // A paragraph that runs on from the part before: its lines here drawn
  // one by one (the layout would also draw the line above).
  double lHaut = a;
  const QTextBlock c = d.findBlock(l->hitTest(QPointF(0, a + 0.5), Qt::FuzzyHit));
  if (c.isValid() && c.layout() && c.layout()->lineCount() > 0) {
    const QRectF r = l->blockBoundingRect(c);
    const QTextLayout* t = c.layout();
    if (r.top() < a - 0.5 && r.bottom() > a && MilieuLigne(*t, 0) < a) {
      lHaut = std::max(a, r.bottom());
      if (!lMeneurs.EnOrdre(c)) TexteRiche_detail::PeindreLignesEntre(p, *t, a, b);
    }
  }
  QAbstractTextDocumentLayout::PaintContext ctx;
  ctx.clip = QRectF(lZone.left(), lHaut + 0.5, lZone.width(), std::max(0.0, FinDessin(d, b) - lHaut - 0.5));
  if (lHaut < b) l->draw(&p, ctx);
  lMeneurs.Peindre(p);
  p.restore();
}
}  // namespace ColonnesCourrier_detail

namespace TexteRiche_detail {
std::vector<TColonnesPlacees> PlacerColonnes(QTextDocument& d, const std::vector<TSectionPage>& aSections,
                                             int32_t aLargeurLettre, int32_t aHauteurLettre, int32_t aElargissement,
                                             const std::vector<double>& aPieds) {
  using namespace ColonnesCourrier_detail;
  std::vector<TColonnesPlacees> r;
  const double H = d.pageSize().height(), W = d.pageSize().width();
  if (H <= 0 || W <= 0) return r;
  QAbstractTextDocumentLayout* l = d.documentLayout();
  int lSections = 0;
  for (size_t i = 0; i < aSections.size() && lSections < ColonnesSectionsMax; ++i) {
    const TSectionPage& s = aSections[i];
    const TColonnesSection& c = s.Colonnes;
    if (c.Nombre < 2) continue;
    // The sections after it that start in its next column (\sbkcol), in like
    // columns on like paper, flow on in its columns.
    size_t lDerniere = i;
    while (lDerniere + 1 < aSections.size() && aSections[lDerniere + 1].SautColonne &&
           aSections[lDerniere + 1].Colonnes == c &&
           aSections[lDerniere + 1].Papier(aLargeurLettre, aHauteurLettre) == s.Papier(aLargeurLettre, aHauteurLettre))
      ++lDerniere;
    const int lFin = lDerniere + 1 < aSections.size() ? aSections[lDerniere + 1].Position : d.characterCount();
    TElements e = Elements(d, s.Position, lFin);
    if (e.Table || e.Blocs.empty()) continue;
    // Each such section's first paragraph.
    std::vector<int> lSauts;
    for (size_t k = i + 1; k <= lDerniere; ++k) {
      const auto b = std::find_if(e.Blocs.begin(), e.Blocs.end(),
                                  [&](const QTextBlock& x) { return x.position() >= aSections[k].Position; });
      if (b != e.Blocs.end() && b != e.Blocs.begin()) lSauts.push_back(b->position());
    }
    // The section's text: inside its paper's margins.
    const double lReste = aLargeurLettre + aElargissement - s.Papier(aLargeurLettre, aHauteurLettre).first;
    const double lLargeur = W - c.Decalage[0] - c.Decalage[1] - lReste;
    const std::vector<std::pair<double, double>> g = Geometrie(c, lLargeur);
    if (g.empty()) continue;
    ++lSections;
    TColonnesPlacees x;
    // Each column's text; alike columns share one.
    TTextesColonnes T;
    for (size_t k = 0; k < g.size(); ++k) {
      if (k == 0 || std::abs(g[k].first - g[k - 1].first) >= 0.5) {
        TTextesColonnes::TTexte t;
        t.Document = Colonne(d, e.Blocs.front(), e.Blocs.back(), W, lLargeur - g[k].first, lSauts);
        t.Lignes = Lignes(*t.Document);
        t.Base = T.Textes.size();
        T.Textes.push_back(std::move(t));
      }
      T.DeColonne.push_back(T.Textes.size() - 1);
      x.Decalages.push_back(g[k].second);
    }
    // (Positions in the columns' texts start at the section's first paragraph.)
    T.Reprise = [&](size_t k, int aDebut) {
      const int p = e.Blocs.front().position() + aDebut;
      return Colonne(d, d.findBlock(p), e.Blocs.back(), W, lLargeur - g[k].first, lSauts, p);
    };
    if (T.Textes[0].Lignes.empty()) continue;
    // Where the section's first line is in the running text.
    const QTextBlock b0 = e.Blocs.front();
    const double lHaut0 = l->blockBoundingRect(b0).top();
    const double y0 = lHaut0 + (b0.layout() && b0.layout()->lineCount() > 0 ? PlaceLigne(b0, b0.layout()->lineAt(0)).first : 0);
    const int p0 = static_cast<int>(std::floor((y0 + 0.5) / H));
    const double lBasAvant = l->blockBoundingRect(e.Blocs.back()).bottom();
    const double lHautSuivant = e.AvecSuivant ? Haut(d, e.Suivant) : 0;
    // The next section runs on below the columns, which are balanced on
    // their last page (as at the end of any section in columns that a page
    // break does not end); else what follows starts a page.
    const bool lEquilibrer = lDerniere + 1 < aSections.size() && aSections[lDerniere + 1].SansSaut;
    bool lSuiteSurPage = e.AvecSuivant;
    if (e.AvecSuivant) {
      const QTextFormat f = e.Suivant.currentFrame() ? QTextFormat(e.Suivant.currentFrame()->frameFormat())
                                                     : QTextFormat(e.Suivant.currentBlock().blockFormat());
      lSuiteSurPage = (f.toFrameFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) == 0;
    }
    // Page by page, from the section's first line.
    int lPosition = T.Textes[0].Lignes.front().Position;
    int lPage = p0;
    double lBasColonnes = 0;
    const size_t n = g.size();
    while (lPosition >= 0) {
      const double lHautPage = lPage == p0 ? y0 - p0 * H : 0;
      const double lPied =
          lPage >= 0 && static_cast<size_t>(lPage) < aPieds.size() ? aPieds[static_cast<size_t>(lPage)] : 0;
      // Footnotes taking the whole page: the columns keep a line's room.
      const double lHauteur = std::max(H - lHautPage - lPied, std::min(H - lHautPage, H / 8));
      TPage t = RemplirPage(T, lPosition, lHauteur, n);
      if (t.Suite < 0 && lEquilibrer) {
        // The last page, with more text after it: the columns balanced.
        double a = 0, z = lHauteur;
        for (int k = 0; k < 30 && z - a > 1; ++k) {
          const double m = (a + z) / 2;
          if (RemplirPage(T, lPosition, m, n).Suite < 0)
            z = m;
          else
            a = m;
        }
        t = RemplirPage(T, lPosition, z, n);
        if (t.Suite >= 0) t = RemplirPage(T, lPosition, lHauteur, n);
      }
      lBasColonnes = lHautPage;
      for (size_t k = 0; k < t.Parts.size(); ++k) {
        const TPage::TPart& q = t.Parts[k];
        if (q.Premiere >= q.Fin) continue;
        const std::vector<TLigne>& v = T.Textes[q.Texte].Lignes;
        // The section's first line keeps its place; a column's others start at its top.
        TColonnesPlacees::TTranche u;
        u.Page = lPage;
        u.Colonne = static_cast<int>(k);
        u.Texte = static_cast<int>(q.Texte);
        u.Debut = v[q.Premiere].Haut;
        u.Fin = v[q.Fin - 1].Bas;
        u.Haut = lHautPage;
        x.Tranches.push_back(u);
        lBasColonnes = std::max(lBasColonnes, lHautPage + u.Fin - u.Debut);
      }
      // No line placed (a line taller than the page): it goes alone.
      if (t.Suite >= 0 && t.Suite <= lPosition) {
        const auto lDepart = T.Depart(0, lPosition);
        const size_t lTexte = lDepart ? lDepart->first : 0;
        const std::vector<TLigne>& v = T.Textes[lTexte].Lignes;
        const size_t i = lDepart ? lDepart->second : LigneA(v, lPosition);
        TColonnesPlacees::TTranche u;
        u.Page = lPage;
        u.Texte = static_cast<int>(lTexte);
        u.Debut = v[i].Haut;
        u.Fin = v[i].Bas;
        u.Haut = lHautPage;
        x.Tranches.push_back(u);
        lBasColonnes = lHautPage + u.Fin - u.Debut;
        t.Suite = i + 1 < v.size() ? v[i + 1].Position : -1;
      }
      lPosition = t.Suite;
      if (lPosition >= 0) ++lPage;
    }
    for (TTextesColonnes::TTexte& t : T.Textes) x.Textes.push_back(std::move(t.Document));
    // Nothing after the section to hold its pages: the full width, rather than pages lost.
    if (!e.AvecSuivant && lPage > p0) continue;
    if (c.Filet)
      for (size_t k = 0; k + 1 < n; ++k) x.Filets.push_back((g[k].second + g[k].first + g[k + 1].second) / 2);
    // The section's paragraphs leave the running text, what follows going below the columns.
    for (QTextBlock b : e.Blocs) {
      QTextBlockFormat f = b.blockFormat();
      f.setProperty(ProprieteEnColonnes, l->blockBoundingRect(b).top());
      // A hidden paragraph's page break still breaks the page: the sections
      // that go on in the next column lose theirs meanwhile.
      if (std::find(lSauts.begin(), lSauts.end(), b.position()) != lSauts.end()) {
        if (!f.hasProperty(ProprieteApresColonnes))
          f.setProperty(ProprieteApresColonnes, QVariant::fromValue(QList<double>{
                                                    f.topMargin(), static_cast<double>(f.pageBreakPolicy().toInt())}));
        f.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
      }
      b.setVisible(false);
      QTextCursor(b).setBlockFormat(f);
    }
    d.pageCount();
    if (e.AvecSuivant) {
      double lCible;
      if (lSuiteSurPage) {
        const double lEcart = std::max(0.0, lHautSuivant - lBasAvant);
        lCible = lPage * H + lBasColonnes + (lEcart < H / 2 ? lEcart : 0);
      } else {
        lCible = (lPage + 1) * H + (lHautSuivant - std::floor((lHautSuivant + 0.5) / H) * H);
      }
      Deplacer(d, e.Suivant, lCible);
    }
    r.push_back(std::move(x));
    i = lDerniere;
  }
  return r;
}

void RetablirColonnes(QTextDocument& d) {
  for (QTextFrame::iterator it = d.rootFrame()->begin(); !it.atEnd(); ++it) {
    if (QTextFrame* f = it.currentFrame()) {
      QTextFrameFormat x = f->frameFormat();
      if (!x.hasProperty(ProprieteApresColonnes)) continue;
      const QList<double> v = x.property(ProprieteApresColonnes).value<QList<double>>();
      x.clearProperty(ProprieteApresColonnes);
      if (v.size() == 2) {
        x.setTopMargin(v[0]);
        x.setPageBreakPolicy(QTextFormat::PageBreakFlags::fromInt(static_cast<int>(v[1])));
      }
      f->setFrameFormat(x);
      continue;
    }
    QTextBlock b = it.currentBlock();
    QTextBlockFormat x = b.blockFormat();
    if (!x.hasProperty(ProprieteEnColonnes) && !x.hasProperty(ProprieteApresColonnes)) continue;
    if (x.hasProperty(ProprieteEnColonnes)) {
      x.clearProperty(ProprieteEnColonnes);
      b.setVisible(true);
    }
    if (x.hasProperty(ProprieteApresColonnes)) {
      const QList<double> v = x.property(ProprieteApresColonnes).value<QList<double>>();
      x.clearProperty(ProprieteApresColonnes);
      if (v.size() == 2) {
        x.setTopMargin(v[0]);
        x.setPageBreakPolicy(QTextFormat::PageBreakFlags::fromInt(static_cast<int>(v[1])));
      }
    }
    QTextCursor(b).setBlockFormat(x);
  }
}

void PeindreColonnes(QPainter& p, const std::vector<TColonnesPlacees>& aColonnes, const QRectF& aCorps, double kX,
                     double kY, int aPage) {
  using namespace ColonnesCourrier_detail;
  for (const TColonnesPlacees& c : aColonnes) {
    double lHaut = -1, lBas = -1;
    for (const TColonnesPlacees::TTranche& t : c.Tranches) {
      if (t.Page != aPage) continue;
      const size_t k = static_cast<size_t>(t.Colonne);
      PeindreTranche(p, *c.Textes[static_cast<size_t>(t.Texte)], t.Debut, t.Fin, aCorps.left() + c.Decalages[k] * kX,
                     aCorps.top() + t.Haut * kY, kX, kY);
      lHaut = lHaut < 0 ? t.Haut : std::min(lHaut, t.Haut);
      lBas = std::max(lBas, t.Haut + t.Fin - t.Debut);
    }
    if (lHaut < 0) continue;
    for (const double x : c.Filets)
      p.fillRect(
          QRectF(aCorps.left() + (x - 5) * kX, aCorps.top() + lHaut * kY, std::max(1.0, 10 * kX), (lBas - lHaut) * kY),
          QPalette().color(QPalette::Text));
  }
}

std::vector<std::pair<int, double>> MarquesEnColonnes(const std::vector<TColonnesPlacees>& aColonnes,
                                                      double aHauteurPage) {
  std::vector<std::pair<int, double>> r;
  for (const TColonnesPlacees& c : aColonnes)
    for (const TColonnesPlacees::TTranche& t : c.Tranches) {
      QTextDocument& d = *c.Textes[static_cast<size_t>(t.Texte)];
      for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
        const QTextLayout* x = b.layout();
        if (!b.isVisible() || !x) continue;
        const double lHaut = d.documentLayout()->blockBoundingRect(b).top();
        if (lHaut >= t.Fin) break;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
          const int n = it.fragment().charFormat().intProperty(ProprieteNote);
          if (n <= 0) continue;
          const QTextLine l = x->lineForTextPosition(it.fragment().position() - b.position());
          const double y = lHaut + (l.isValid() ? PlaceLigne(b, l).first : 0);
          // Each line is in one part of one column.
          if (y < t.Debut - 0.5 || y >= t.Fin - 0.5) continue;
          if (!r.empty() && r.back().first == n) continue;  // a mark of several characters
          r.push_back({n, t.Page * aHauteurPage + t.Haut + y - t.Debut});
        }
      }
    }
  return r;
}

std::vector<int> PagesEnColonnes(const std::vector<TColonnesPlacees>& aColonnes) {
  std::vector<int> r;
  for (const TColonnesPlacees& c : aColonnes)
    for (const TColonnesPlacees::TTranche& t : c.Tranches)
      if (std::find(r.begin(), r.end(), t.Page) == r.end()) r.push_back(t.Page);
  return r;
}

double HautAvantColonnes(const QTextDocument& d, int aPosition, double aSinon) {
  const QTextBlock b = d.findBlock(aPosition);
  if (!b.isValid() || b.isVisible() || !b.blockFormat().hasProperty(ProprieteEnColonnes)) return aSinon;
  return b.blockFormat().doubleProperty(ProprieteEnColonnes);
}
}  // namespace TexteRiche_detail
