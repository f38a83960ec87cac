/*
 * Gathers the words that define a table row and turns them into the view's table and cell formats.
 * Mot fills a cell under construction, and each \cellx closes it and adds it to the row, while
 * row-wide borders, padding and gap are kept apart as fallbacks. Border words carry no side of
 * their own, so they go to the side named last, held in FBordureCourante. FormatTable and
 * FormatCellule only read this state, so they belong after the row's words, and Vider before the
 * next row's.
 */
#include "documents/courriers/LigneTableRTF.h"

#include <QBrush>
#include <algorithm>
#include <cmath>

#include "documents/courriers/PageCourrier.h"

namespace TexteRiche_detail {
namespace {
// The side each word names; the word processor's \clpadl is the top padding
// and \clpadt the left one (and so their units' words).
struct TMotCote {
  std::string_view Mot;
  int Cote;
};
constexpr int Haut = 0, Gauche = 1, Bas = 2, Droite = 3;
constexpr TMotCote BorduresCellule[] = {{"clbrdrt", Haut}, {"clbrdrl", Gauche}, {"clbrdrb", Bas}, {"clbrdrr", Droite}};
constexpr TMotCote BorduresLigne[] = {{"trbrdrt", Haut},   {"trbrdrl", Gauche}, {"trbrdrb", Bas},
                                      {"trbrdrr", Droite}, {"trbrdrh", 4},      {"trbrdrv", 5}};
constexpr TMotCote MargesCellule[] = {{"clpadl", Haut}, {"clpadt", Gauche}, {"clpadb", Bas}, {"clpadr", Droite}};
constexpr TMotCote UnitesCellule[] = {{"clpadfl", Haut}, {"clpadft", Gauche}, {"clpadfb", Bas}, {"clpadfr", Droite}};
constexpr TMotCote MargesLigne[] = {{"trpaddt", Haut}, {"trpaddl", Gauche}, {"trpaddb", Bas}, {"trpaddr", Droite}};
constexpr TMotCote UnitesLigne[] = {{"trpaddft", Haut}, {"trpaddfl", Gauche}, {"trpaddfb", Bas}, {"trpaddfr", Droite}};

// Twips are bounded so that a hostile letter makes no huge table.
constexpr int TwipsMax = 31680;  // 22 inches
// Both signs are kept, since an edge may lie left of the margin: 40000 becomes 31680 and -40000
// becomes -31680.
int Borne(int v) { return std::clamp(v, -TwipsMax, TwipsMax); }

// Takes tables of exactly four entries, so the six-entry BorduresLigne is walked by hand in Mot.
// aCote is left alone when nothing matches.
bool Cherche(std::string_view aMot, const TMotCote (&aTable)[4], int& aCote) {
  for (const TMotCote& x : aTable)
    if (x.Mot == aMot) {
      aCote = x.Cote;
      return true;
    }
  return false;
}
}  // namespace

// A negative result sends FormatCellule on to its next fallback, while 0 is a real padding and
// stops there. A value of 100 with unit 3 or no unit gives 100; with unit 0 or 2 it gives -1.
int TDefinitionLigne::TMarges::Marge(int aCote) const {
  const size_t k = static_cast<size_t>(aCote);
  // Unit 0 says "no value here"; 3 (twips) or none given: the value.
  if (Valeurs[k] < 0 || Unites[k] == 0 || (Unites[k] > 0 && Unites[k] != 3)) return -1;
  return Valeurs[k];
}

bool TDefinitionLigne::Mot(std::string_view m, int p, bool aAvecParam) {
  int lCote = 0;
  for (const TMotCote& x : BorduresCellule)
    if (x.Mot == m) {
      // Starting from a fresh border drops any earlier style. Declared without a line, the side
      // draws nothing, yet still hides the row's border in FormatCellule.
      FEnCours.Bordures[static_cast<size_t>(x.Cote)] = TBordure{true};
      // Points into FEnCours, not into FCellules, whose elements move as the vector grows.
      FBordureCourante = &FEnCours.Bordures[static_cast<size_t>(x.Cote)];
      return true;
    }
  for (const TMotCote& x : BorduresLigne)
    if (x.Mot == m) {
      FBorduresLigne[static_cast<size_t>(x.Cote)] = TBordure{true};
      FBordureCourante = &FBorduresLigne[static_cast<size_t>(x.Cote)];
      return true;
    }
  // Must come before the prefix test below, which would take \brdrt for a line style of the
  // current side.
  if (m == "brdrt" || m == "brdrl" || m == "brdrb" || m == "brdrr" || m == "brdrbtw" || m == "brdrbar" || m == "box") {
    // A paragraph's border: none of the row's.
    FBordureCourante = nullptr;
    return false;
  }
  if (m.substr(0, 4) == "brdr") {
    // With no current side the word counts as taken but changes nothing.
    if (!FBordureCourante) return true;
    if (m == "brdrw") {
      // No width (or none usable): the word processor's hairline, 15 twips.
      FBordureCourante->Largeur = p > 0 ? std::min(p, 255) : TBordure{}.Largeur;
    } else if (m == "brdrcf") {
      // Kept as an index; FormatCellule looks it up once it is given the colours.
      FBordureCourante->Couleur = p;
    } else if (m != "brdrsp" && m != "brdrframe") {
      // A line style: none (\brdrnone, \brdrtbl, \brdrnil) or a line.
      FBordureCourante->Trait = m != "brdrnone" && m != "brdrtbl" && m != "brdrnil";
    }
    return true;
  }
  if (Cherche(m, MargesCellule, lCote)) {
    // Never stored below 0, because Marge reads a negative value as absent.
    FEnCours.Marges.Valeurs[static_cast<size_t>(lCote)] = std::clamp(p, 0, TwipsMax);
  } else if (Cherche(m, UnitesCellule, lCote)) {
    FEnCours.Marges.Unites[static_cast<size_t>(lCote)] = p;
  } else if (Cherche(m, MargesLigne, lCote)) {
    FMargesLigne.Valeurs[static_cast<size_t>(lCote)] = std::clamp(p, 0, TwipsMax);
  } else if (Cherche(m, UnitesLigne, lCote)) {
    FMargesLigne.Unites[static_cast<size_t>(lCote)] = p;
  } else if (m == "trql" || m == "trqc" || m == "trqr") {
    FAlignement = m == "trqc" ? Qt::AlignHCenter : m == "trqr" ? Qt::AlignRight : Qt::AlignLeft;
  } else if (m == "clvertalt" || m == "clvertalc" || m == "clvertalb") {
    FEnCours.Vertical = m == "clvertalc"   ? QTextCharFormat::AlignMiddle
                        : m == "clvertalb" ? QTextCharFormat::AlignBottom
                                           : QTextCharFormat::AlignTop;
  } else if (m == "clvmgf" || m == "clvmrg") {
    FEnCours.Fusion = m == "clvmgf" ? fuPremiere : fuSuite;
  } else if (m == "clmgf" || m == "clmrg") {
    FEnCours.FusionLigne = m == "clmgf" ? fuPremiere : fuSuite;
  } else if (m == "trhdr") {
    // \trhdr alone or with a non-zero parameter turns the heading on; \trhdr0 turns it off.
    FEntete = p != 0 || !aAvecParam;
  } else if (m == "trleft") {
    FGauche = Borne(p);
  } else if (m == "trgaph") {
    FEspace = std::clamp(p, 0, TwipsMax);
  } else if (m == "clcbpat") {
    FEnCours.Fond = p;
  } else if (m == "cellx") {
    // Without a position the cell is not closed, and what was gathered stays for the next \cellx.
    if (!aAvecParam) return true;
    FEnCours.Droite = Borne(p);
    // The unbounded edge is kept for rows written in shares: 65534 cut to 31680 would lose the
    // cells' proportions.
    FEnCours.DroiteLue = p;
    FCellules.push_back(FEnCours);
    FEnCours = TCellule{};
    // A border word after \cellx must name its side again before it can touch the next cell.
    FBordureCourante = nullptr;
  } else {
    return false;
  }
  return true;
}

QTextTableFormat TDefinitionLigne::FormatTable(int aColonnes, int aLargeurTexte) const {
  const double u = UnitesParTwip();
  QTextTableFormat t;
  t.setCellPadding(0);
  t.setCellSpacing(0);
  t.setBorderCollapse(true);
  t.setBorder(0);
  t.setBorderStyle(QTextFrameFormat::BorderStyle_None);
  t.setBorderBrush(Qt::black);
  t.setMargin(0);
  // A centred or right-aligned row sits by the body's edges, whatever its \trleft.
  if (FAlignement == Qt::AlignLeft)
    t.setLeftMargin(FGauche * u);
  else
    t.setAlignment(FAlignement);
  // Declared widths apply only when they cover every column; otherwise no width is set.
  if (Colonnes() == aColonnes && aColonnes > 0) {
    std::vector<int> lDroites;
    for (const TCellule& c : FCellules) lDroites.push_back(c.Droite);
    // A row in shares of the text's width: its right edges scaled to the text's.
    constexpr int lPartsMax = 32767;
    // Droite is never above 31680, so only the edge as read can reveal a row in shares.
    const int lBord = FCellules.back().DroiteLue;
    if (lBord > lPartsMax && aLargeurTexte > 0) {
      // The divisor stays positive, since lBord is over 32767 and FGauche at most 31680. With
      // FGauche 0 and a text of 9000, edges 32767 and 65534 become 4500 and 9000.
      const double k = double(std::max(1, aLargeurTexte)) / (double(lBord) - FGauche);
      for (size_t i = 0; i < lDroites.size(); ++i)
        lDroites[i] = Borne(FGauche + static_cast<int>(std::lround((double(FCellules[i].DroiteLue) - FGauche) * k)));
    }
    QList<QTextLength> l;
    int lGauche = FGauche;
    // Equal or backward edges still give a column of one twip, and the running edge moves with it
    // so the widths add up to the table's. From 0, edges 1000, 1000, 3000 give 1000, 1 and 1999.
    for (const int d : lDroites) {
      l.append(QTextLength(QTextLength::FixedLength, std::max(1, d - lGauche) * u));
      lGauche = std::max(lGauche + 1, d);
    }
    t.setColumnWidthConstraints(l);
    t.setWidth(QTextLength(QTextLength::FixedLength, (lGauche - FGauche) * u));
  }
  return t;
}

QTextTableCellFormat TDefinitionLigne::FormatCellule(int aColonne, const std::vector<QColor>& aCouleurs) const {
  const double u = UnitesParTwip();
  QTextTableCellFormat f;
  const bool lDeclaree = aColonne >= 0 && aColonne < Colonnes();
  // A column beyond the declared cells gets an empty cell, so the row's padding and borders still
  // apply to it.
  const TCellule c = lDeclaree ? FCellules[static_cast<size_t>(aColonne)] : TCellule{};
  // An index out of range or an invalid colour gives the default.
  auto lCouleur = [&](int i, QColor aDefaut) {
    return i >= 0 && static_cast<size_t>(i) < aCouleurs.size() && aCouleurs[static_cast<size_t>(i)].isValid()
               ? aCouleurs[static_cast<size_t>(i)]
               : aDefaut;
  };
  // Padding: the cell's, else the row's, else the gap on the left and right.
  std::array<double, 4> lMarges{};
  for (int k = 0; k < 4; ++k) {
    int v = c.Marges.Marge(k);
    if (v < 0) v = FMargesLigne.Marge(k);
    if (v < 0) v = (k == Gauche || k == Droite) ? std::max(0, FEspace) : 0;
    lMarges[static_cast<size_t>(k)] = v * u;
  }
  f.setTopPadding(lMarges[Haut]);
  f.setLeftPadding(lMarges[Gauche]);
  f.setBottomPadding(lMarges[Bas]);
  f.setRightPadding(lMarges[Droite]);
  // Borders: the cell's side, else the row's (its outer sides on the first
  // and last cells, inside lines between cells).
  const bool lPremiere = aColonne == 0, lDerniere = aColonne == std::max(1, Colonnes()) - 1;
  for (int k = 0; k < 4; ++k) {
    TBordure b = c.Bordures[static_cast<size_t>(k)];
    if (!b.Declaree) {
      if (k == Haut || k == Bas) {
        b = FBorduresLigne[static_cast<size_t>(k)];
        // The inside line stands in only when the row's own side was not declared; a side declared
        // with \brdrnone stays empty.
        if (!b.Declaree) b = FBorduresLigne[4];
      } else if ((k == Gauche && lPremiere) || (k == Droite && lDerniere)) {
        b = FBorduresLigne[static_cast<size_t>(k)];
      } else {
        b = FBorduresLigne[5];
      }
    }
    // At its declared width, however thin: a row's height holds its borders.
    const double w = b.Declaree && b.Trait ? b.Largeur * u : 0.0;
    const QBrush lTrait(lCouleur(b.Couleur, Qt::black));
    const auto lStyle = w > 0 ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None;
    switch (k) {
      case Haut:
        f.setTopBorder(w), f.setTopBorderStyle(lStyle), f.setTopBorderBrush(lTrait);
        break;
      case Gauche:
        f.setLeftBorder(w), f.setLeftBorderStyle(lStyle), f.setLeftBorderBrush(lTrait);
        break;
      case Bas:
        f.setBottomBorder(w), f.setBottomBorderStyle(lStyle), f.setBottomBorderBrush(lTrait);
        break;
      default:
        f.setRightBorder(w), f.setRightBorderStyle(lStyle), f.setRightBorderBrush(lTrait);
        break;
    }
  }
  // Index 0 means no shading here, whereas a border looks index 0 up among the colours.
  if (c.Fond > 0) f.setBackground(lCouleur(c.Fond, Qt::white));
  if (c.Vertical != QTextCharFormat::AlignTop) f.setVerticalAlignment(c.Vertical);
  return f;
}
}  // namespace TexteRiche_detail
