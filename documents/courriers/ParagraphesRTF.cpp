// The reader's paragraphs: a paragraph's format from its lengths, borders
// and shading, its end, and what the documents read get once whole (summed
// spacing, joined borders, decimal stops); declared in LecteurRTFInterne.h.

#include "documents/courriers/LecteurRTFInterne.h"

#include <QLocale>
#include <QTextFrame>
#include <algorithm>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace LecteurRTF_detail {
// A paragraph border's line styles: any drawn as a line, double, dotted
// and dashed ones as such, the others as a plain one.
bool StyleTraitBordure(std::string_view m) {
  static const std::set<std::string_view> lStyles = {
      "brdrs",       "brdrth",      "brdrsh",       "brdrdb",       "brdrdot",      "brdrdash",     "brdrhair",
      "brdrdashsm",  "brdrdashd",   "brdrdashdd",   "brdrtriple",   "brdrtnthsg",   "brdrthtnsg",   "brdrtnthtnsg",
      "brdrtnthmg",  "brdrthtnmg",  "brdrtnthtnmg", "brdrtnthlg",   "brdrthtnlg",   "brdrtnthtnlg", "brdrwavy",
      "brdrwavydb",  "brdrdashdotstr", "brdremboss", "brdrengrave", "brdroutset",   "brdrinset",    "brdrframe"};
  return lStyles.count(m) > 0;
}

void TLecteurRTF::SommerEspacements(QTextDocument& d) {
  auto lLieu = [&](const QTextBlock& b) {
    QTextFrame* f = d.frameAt(b.position());
    const auto* t = qobject_cast<QTextTable*>(f);
    if (!t) return std::make_tuple(f, -1, -1);
    const QTextTableCell c = t->cellAt(b.position());
    return std::make_tuple(f, c.row(), c.column());
  };
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
    const QTextBlock a = b.previous();
    if (!a.isValid() || a.blockFormat().bottomMargin() <= 0 || lLieu(a) != lLieu(b)) continue;
    if (b.length() <= 1 && qobject_cast<QTextTable*>(d.frameAt(b.position() + 1))) continue;
    QTextBlockFormat f = b.blockFormat();
    f.setTopMargin(f.topMargin() + a.blockFormat().bottomMargin());
    QTextCursor(b).setBlockFormat(f);
  }
}

void TLecteurRTF::JoindreBordures(QTextDocument& d, double aUnites) {
  auto lMemes = [](const QTextBlockFormat& a, const QTextBlockFormat& b) {
    for (const int k : {ProprieteBordures, ProprieteCouleursBordures, ProprieteStylesBordures})
      if (a.property(k) != b.property(k)) return false;
    return a.leftMargin() == b.leftMargin() && a.rightMargin() == b.rightMargin() && !a.hasProperty(ProprieteCadre) &&
           !b.hasProperty(ProprieteCadre);
  };
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
    const QTextBlock a = b.previous();
    // The paragraph the last mark opens shows nothing: the one before ends the box.
    if (!a.isValid() || (b == d.lastBlock() && b.length() <= 1)) continue;
    QTextBlockFormat x = a.blockFormat(), y = b.blockFormat();
    if (!x.hasProperty(ProprieteBordures) || !lMemes(x, y) || d.frameAt(a.position()) != d.frameAt(b.position()))
      continue;
    if (auto* t = qobject_cast<QTextTable*>(d.frameAt(b.position()));
        t && t->cellAt(a.position()) != t->cellAt(b.position()))
      continue;
    const QList<double> w = x.property(ProprieteBordures).value<QList<double>>();
    if (w.size() != 8) continue;
    x.setBottomMargin(std::max(0.0, x.bottomMargin() - (w[4] + w[5]) * aUnites));
    x.setProperty(ProprieteJoint, x.intProperty(ProprieteJoint) | 2);
    y.setTopMargin(std::max(0.0, y.topMargin() - (w[0] + w[1]) * aUnites));
    y.setProperty(ProprieteJoint, y.intProperty(ProprieteJoint) | 1);
    QTextCursor(a).setBlockFormat(x);
    QTextCursor(b).setBlockFormat(y);
  }
}

QChar TLecteurRTF::SeparateurDecimal() {
  const QString s = QLocale().decimalPoint();
  return s.size() == 1 ? s.front() : QChar('.');
}

void TLecteurRTF::DecimalesSansPoint(QTextDocument& d) {
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
    QTextBlockFormat f = b.blockFormat();
    QList<QTextOption::Tab> t = f.tabPositions();
    bool lChange = false;
    for (QTextOption::Tab& x : t)
      if (x.type == QTextOption::DelimiterTab && !b.text().contains(x.delimiter)) {
        x = QTextOption::Tab(x.position, QTextOption::RightTab);
        lChange = true;
      }
    if (!lChange) continue;
    f.setTabPositions(t);
    QTextCursor(b).setBlockFormat(f);
  }
}

QTextBlockFormat TLecteurRTF::FormatBloc(const TEtatGroupe& g) const {
  QTextBlockFormat f = g.Bloc;
  const TParagrapheLu& p = g.Par;
  // A later section's margins: from the body's edges (a cell's paragraphs
  // go with their table).
  const int32_t lDecalageG = g.DansTable ? 0 : FDecalage[0], lDecalageD = g.DansTable ? 0 : FDecalage[1];
  if (p.Gauche + lDecalageG != 0) f.setLeftMargin(p.Gauche + lDecalageG);
  if (p.Droite + lDecalageD != 0) f.setRightMargin(p.Droite + lDecalageD);
  if (p.Premiere != 0) f.setTextIndent(p.Premiere);
  const double q = FUnites;
  if (p.Avant > 0) f.setTopMargin(p.Avant * q);
  if (p.Apres > 0) f.setBottomMargin(p.Apres * q);
  if (p.Interligne > 0 && p.Multiple)
    f.setLineHeight(p.Interligne * 100.0 / 240, QTextBlockFormat::ProportionalHeight);
  else if (p.Interligne > 0)
    f.setLineHeight(p.Interligne * q, QTextBlockFormat::MinimumHeight);
  else if (p.Interligne < 0)
    f.setLineHeight(-p.Interligne * q, QTextBlockFormat::FixedHeight);
  Encadrer(f, p);
  // A box's paragraphs in a body's table cell. A positioned paragraph
  // there is not boxed: the position words on a row's paragraphs place
  // the table.
  if (AvecTables(g) && g.DansTable && g.Cadre > 0) f.setProperty(ProprieteCadre, g.Cadre);
  if ((g.Cible == cbCorps || g.Cible == cbEnTete || g.Cible == cbPied) && !g.DansTable) {
    const int lCadre = g.Cadre > 0 ? g.Cadre : p.Position.Avec ? CadreParagraphe(p.Position) : 0;
    if (lCadre > 0) f.setProperty(ProprieteCadre, lCadre);
  }
  if (p.Tabs.empty() && p.Premiere >= 0) return f;
  std::vector<TParagrapheLu::TTab> lTabs = p.Tabs;
  const int32_t lDebut = p.Gauche + p.Premiere;
  if (p.Premiere < 0 && std::none_of(lTabs.begin(), lTabs.end(), [&](const TParagrapheLu::TTab& t) {
        return t.Position > lDebut && t.Position < p.Gauche;
      }))
    lTabs.push_back({p.Gauche, QTextOption::LeftTab, mnAucun});
  std::stable_sort(lTabs.begin(), lTabs.end(), [](const auto& a, const auto& b) { return a.Position < b.Position; });
  QList<QTextOption::Tab> lQt;
  QList<int> lMeneurs;
  bool lAvecMeneur = false;
  int32_t lDerniere = lDebut;
  // Stops that align text by its end or middle stay inside the body's
  // right edge (the body is the paper's width less its margins, see
  // PageCourrier), a twip short of it: Qt wraps text past it by a rounding.
  const int32_t lBord = FTexte.FStructure.LargeurPapier + (g.DansTable ? 0 : FElargissement) - FTexte.MargeGauche -
                        FTexte.MargeDroite - lDecalageG - lDecalageD - p.Droite - 1;
  for (TParagrapheLu::TTab& t : lTabs)
    if (t.Genre != QTextOption::LeftTab && !g.DansTable && t.Position > lBord) t.Position = lBord;
  for (const TParagrapheLu::TTab& t : lTabs) {
    if (t.Position <= lDerniere) continue;  // behind the line's start, or twice
    lDerniere = t.Position;
    // A decimal stop aligns on the decimal separator of the locale the
    // letter is printed in, as the word processor does: "198,40" aligns
    // on its comma in French, ends at the stop in English.
    lQt.append(QTextOption::Tab((t.Position - lDebut) * q, t.Genre,
                                t.Genre == QTextOption::DelimiterTab ? SeparateurDecimal() : QChar()));
    lMeneurs.append(t.Meneur);
    lAvecMeneur = lAvecMeneur || t.Meneur != mnAucun;
  }
  f.setTabPositions(lQt);
  if (lAvecMeneur) f.setProperty(ProprieteMeneurs, QVariant::fromValue(lMeneurs));
  return f;
}

void TLecteurRTF::Encadrer(QTextBlockFormat& f, const TParagrapheLu& p) const {
  auto lCouleur = [&](int i) {
    return i > 0 && static_cast<size_t>(i) < FCouleurs.size() ? FCouleurs[static_cast<size_t>(i)] : QColor();
  };
  QList<double> lBordures;
  QList<QColor> lCouleurs;
  QList<int> lStyles;
  bool lTrait = false;
  for (const TParagrapheLu::TBordure& b : p.Bordures) {
    // \brdrw is each line's width: a double border's two lines have one
    // between them, a thick one is twice as wide.
    const int w = b.Style == stDouble ? 3 * b.Largeur : b.Style == stEpais ? 2 * b.Largeur : b.Largeur;
    lBordures << (b.Trait ? w : 0) << (b.Trait ? b.Espace : 0);
    const QColor c = lCouleur(b.Couleur);
    lCouleurs << (c.isValid() ? c : QColor(Qt::black));
    lStyles << b.Style;
    lTrait = lTrait || b.Trait;
  }
  if (lTrait) {
    f.setTopMargin(f.topMargin() + (lBordures[0] + lBordures[1]) * FUnites);
    f.setLeftMargin(f.leftMargin() + lBordures[2] + lBordures[3]);
    f.setBottomMargin(f.bottomMargin() + (lBordures[4] + lBordures[5]) * FUnites);
    f.setRightMargin(f.rightMargin() + lBordures[6] + lBordures[7]);
    f.setProperty(ProprieteBordures, QVariant::fromValue(lBordures));
    f.setProperty(ProprieteCouleursBordures, QVariant::fromValue(lCouleurs));
    f.setProperty(ProprieteStylesBordures, QVariant::fromValue(lStyles));
  }
  // The pattern's colour over the background's, by the shading's share.
  QColor lFond = lCouleur(p.Fond);
  if (p.Ombrage > 0) {
    const QColor m = lCouleur(p.Motif).isValid() ? lCouleur(p.Motif) : QColor(Qt::black);
    const QColor a = lFond.isValid() ? lFond : QColor(Qt::white);
    const double k = p.Ombrage / 10000.0;
    lFond = QColor::fromRgbF(float(m.redF() * k + a.redF() * (1 - k)), float(m.greenF() * k + a.greenF() * (1 - k)),
                             float(m.blueF() * k + a.blueF() * (1 - k)));
  }
  if (lFond.isValid()) f.setProperty(ProprieteFond, lFond);
}

void TLecteurRTF::Paragraphe(size_t aDebut, size_t aFin) {
  const TEtatGroupe& g = FPile.back();
  if (g.Destination != dsTexte) return;
  FinParagrapheNumerote();
  Vider();
  if (AvecTables(g) && g.DansTable) {
    TMorceau m;
    m.Genre = TMorceau::Paragraphe;
    m.Bloc = FormatBloc(g);
    m.Format = Format();
    m.Spans.push_back({static_cast<uint32_t>(aDebut), static_cast<uint32_t>(aFin)});
    Cellule(g).push_back(std::move(m));
    return;
  }
  const bool lApresTable = g.Cible == FCibleTable && FTableOuverte;
  QTextCursor& c = Curseur();
  const QTextBlockFormat lBloc = FormatBloc(g);
  if (!(c.block() == FBlocFormate) || !(lBloc == FFormatBloc)) c.setBlockFormat(lBloc);
  // An empty paragraph right after a table is as high as its mark's font,
  // as the word processor shows it (the block has the table end's format).
  if (lApresTable && c.block().length() == 1) c.setBlockCharFormat(Format());
  if (g.Cible == cbCorps) {
    FTexte.FSections.back().Colonnes.Decalage = FDecalage;
    Contenu(aDebut);
    Noter(c.position(), QChar::ParagraphSeparator, static_cast<uint32_t>(aDebut), static_cast<uint32_t>(aFin));
    FinElement();
    if (!g.Par.Position.Avec) FCadreParagraphe.first = 0;
  } else if (g.Cible == cbEnTete || g.Cible == cbPied) {
    NoterEnTete(QChar::ParagraphSeparator, static_cast<uint32_t>(aDebut), static_cast<uint32_t>(aFin));
  }
  c.insertBlock(lBloc, Format());
  // The new block has that format.
  FBlocFormate = c.block();
  FFormatBloc = lBloc;
}

}  // namespace LecteurRTF_detail
