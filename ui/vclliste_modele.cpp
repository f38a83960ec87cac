// List control: model, geometry and scrolling.
#include <algorithm>
#include <chrono>

#include "ui/VclFanto.h"
#include "ui/vclliste.h"
#include "ui/Ressources.h"

// Turns the counts, sizes and first scrolling cell of a list into pixel positions, and pixels back
// into cells. Setters change the counts or the size tables, then refresh what depends on them and
// ask for a repaint. CalculerInfos measures the visible area from that state, and hit testing,
// cell rectangles and paging build on it. The client size depends on which scroll bars are shown,
// so MettreAJourBarres works out both together and may pull hautGauche_ back.
VESTRAL_CLASSE_IMPL(TKalCustomList, TCustomControl)
VESTRAL_CLASSE_IMPL(TKalDrawList, TKalCustomList)

TShiftState DernierEtatTouches = 0;
bool EditionListeEnCours = false;

namespace vclliste_modele_detail {
// Empty by default, in which case HorlogeListe reads the system's steady clock.
std::function<uint64_t()> Horloge;

const char* const HorsLimites = "Indice de grille hors limites";
const char* const ColonnesFixes = "Le nombre de colonnes fixes doit \xEAtre inf\xE9rieur au nombre de colonnes";
const char* const LignesFixes = "Le nombre de lignes fixes doit \xEAtre inf\xE9rieur au nombre de lignes";

// If the bounds are crossed, a value below a still gives a. It works on 64 bits so that scaled
// positions can be limited before they are narrowed to int.
int64_t Borne(int64_t v, int64_t a, int64_t b) { return v < a ? a : v > b ? b : v; }
}  // namespace vclliste_modele_detail

// Gives milliseconds from a clock that does not jump when the system time is changed. Its origin
// is unspecified, so only differences between two readings mean something.
uint64_t HorlogeListe() {
  if (vclliste_modele_detail::Horloge) return vclliste_modele_detail::Horloge();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void DefinirHorlogeListe(std::function<uint64_t()> aHorloge) { vclliste_modele_detail::Horloge = std::move(aHorloge); }

// ---- construction ----

TKalCustomList::TKalCustomList(TComponent* AOwner) : TCustomControl(AOwner) {
  TabStop = true;
  color_ = clWindow;
  ControlStyle = csCaptureMouse | csClickEvents | csOpaque | csDoubleClicks;
  ChargerCurseurs();
  // Calls the base version by name: this class's SetBounds would run a scroll-bar pass in the
  // middle of construction.
  TControl::SetBounds(0, 0, colCount_ * defaultColWidth_, rowCount_ * defaultRowHeight_);
  ReinitialiserCellules();
}

// The destruction is marked first, because InvaliderListe and MettreAJourBarres return at once
// when Destroying() is true. The cursors loaded by the constructor are released last.
TKalCustomList::~TKalCustomList() {
  MarquerDestruction();
  ArreterMinuterie();
  LibererCurseurs();
}

// Puts the current cell, the anchor and the first scrolling cell together on the first cell that
// is not fixed. If all rows are fixed, that row index lies just past the end and the visible-row
// loop in CalculerInfos finds nothing.
void TKalCustomList::ReinitialiserCellules() {
  courante_ = ancre_ = hautGauche_ = TListCoord{fixedCols_, fixedRows_};
}

// ---- counts ----

void TKalCustomList::SetColCount(int v) {
  // Zero columns is a valid state, but no column can then be fixed.
  if (v == 0) {
    fixedCols_ = 0;
    rightFixedCols_ = 0;
  } else {
    if (v < 1) v = 1;
    // Keeps at least one scrolling column. Going to 3 columns with 3 fixed leaves 2 fixed; with
    // one more fixed on the right, 2 + 1 reaches 3 and the right ones are dropped altogether.
    if (fixedCols_ > v - 1) fixedCols_ = v - 1;
    if (fixedCols_ + rightFixedCols_ >= v) rightFixedCols_ = 0;
  }
  ChangerDimensions(v, rowCount_);
}

// A list keeps at least one row. Unlike columns, the rows may all be fixed.
void TKalCustomList::SetRowCount(int v) {
  if (v < 1) v = 1;
  if (fixedRows_ > v) fixedRows_ = v;
  ChangerDimensions(colCount_, v);
  NombreLignesChange();
}

void TKalCustomList::SetFixedCols(int v) {
  using namespace vclliste_modele_detail;
  if (v < 0) throw EInvalidListOperation(HorsLimites);
  // The left and right fixed columns together must stay below the column count. With 5 columns and
  // 1 fixed on the right, 3 is accepted and 4 throws. Both checks come before any change, so a
  // refusal leaves the list as it was.
  if (v + rightFixedCols_ >= colCount_) throw EInvalidListOperation(ColonnesFixes);
  fixedCols_ = v;
  ReinitialiserCellules();
  InvaliderListe();
}

void TKalCustomList::SetRightFixedCols(int v) {
  using namespace vclliste_modele_detail;
  if (v < 0) throw EInvalidListOperation(HorsLimites);
  if (fixedCols_ + v >= colCount_) throw EInvalidListOperation(ColonnesFixes);
  rightFixedCols_ = v;
  ReinitialiserCellules();
  InvaliderListe();
}

void TKalCustomList::SetFixedRows(int v) {
  using namespace vclliste_modele_detail;
  if (v < 0) throw EInvalidListOperation(HorsLimites);
  // Equality is allowed here: a list may consist of fixed rows only.
  if (v > rowCount_) throw EInvalidListOperation(LignesFixes);
  fixedRows_ = v;
  ReinitialiserCellules();
  InvaliderListe();
}

void TKalCustomList::RedimensionnerTableau(std::vector<int32_t>& t, bool& cree, int ancien, int nouveau,
                                           int defaut) {
  // A size table exists only once a single size has been set; until then the default size serves
  // for all and there is nothing to resize.
  if (!cree) return;
  if (nouveau < 0) throw EInvalidListOperation("Trop de lignes ou colonnes supprim\xE9" "es");
  if (nouveau > 134217725) throw EInvalidListOperation("Grille trop grande pour l'op\xE9ration");
  (void)ancien;
  // Kept entries retain their size and added ones take the default.
  t.resize(static_cast<size_t>(nouveau), defaut);
}

// Applies new counts as one operation: the fixed counts are reduced to fit, the size tables
// follow, the cells are brought inside, and bars and listeners are updated. An exception on the
// way puts the counts and table lengths back and goes on to the caller.
void TKalCustomList::ChangerDimensions(int NewColCount, int NewRowCount) {
  const int ancC = colCount_, ancR = rowCount_;
  const int ancFC = fixedCols_, ancRF = rightFixedCols_, ancFR = fixedRows_;
  colCount_ = NewColCount;
  rowCount_ = NewRowCount;
  if (colCount_ < fixedCols_ + rightFixedCols_) {
    fixedCols_ = colCount_;
    rightFixedCols_ = 0;
  }
  if (rowCount_ < fixedRows_) fixedRows_ = rowCount_;
  try {
    RedimensionnerTableau(largeurs_, largeursCreees_, ancC, colCount_, defaultColWidth_);
    RedimensionnerTableau(hauteurs_, hauteursCreees_, ancR, rowCount_, defaultRowHeight_);
    // Keep the cells inside the grid so that painting and keys never walk outside it.
    auto borner = [&](TListCoord& c, bool haut) {
      // With 4 columns and 6 rows, a current cell at (5, 9) becomes (3, 5). The inner maximum with
      // 0 covers a list without columns.
      c.X = std::max(haut ? fixedCols_ : 0, std::min(c.X, std::max(colCount_ - 1, 0)));
      c.Y = std::max(haut ? fixedRows_ : 0, std::min(c.Y, std::max(rowCount_ - 1, 0)));
    };
    borner(courante_, false);
    borner(ancre_, false);
    // Only the lower side is handled here; when scroll bars are in use, MettreAJourBarres pulls
    // back a top-left cell that lies too far on.
    if (hautGauche_.X < fixedCols_) hautGauche_.X = fixedCols_;
    if (hautGauche_.Y < fixedRows_) hautGauche_.Y = fixedRows_;
    InvaliderListe();
    MettreAJourBarres();
    DimensionsChangees(ancC, ancR);
  } catch (...) {
    colCount_ = ancC;
    rowCount_ = ancR;
    fixedCols_ = ancFC;
    rightFixedCols_ = ancRF;
    fixedRows_ = ancFR;
    // The tables may already have their new length. Entries cut off by a shrink come back with the
    // default size, not their former one.
    if (largeursCreees_) largeurs_.resize(static_cast<size_t>(ancC), defaultColWidth_);
    if (hauteursCreees_) hauteurs_.resize(static_cast<size_t>(ancR), defaultRowHeight_);
    throw;
  }
}

// ---- sizes ----

void TKalCustomList::SetDefaultColWidth(int v) {
  // Setting a default drops the individual widths: without the table, GetColWidths answers with
  // the default for each column.
  largeurs_.clear();
  largeursCreees_ = false;
  defaultColWidth_ = std::max(v, defaultMinColWidth_);
  LargeursColonnesChangees();
  InvaliderListe();
}

void TKalCustomList::SetDefaultRowHeight(int v) {
  hauteurs_.clear();
  hauteursCreees_ = false;
  defaultRowHeight_ = v;
  HauteursLignesChangees();
  InvaliderListe();
}

// Raises to the new minimum whatever lies below it, the default included. The table is created
// first, if missing, so the widths in force are the ones compared.
void TKalCustomList::SetDefaultMinColWidth(int v) {
  defaultMinColWidth_ = v;
  if (!largeursCreees_) {
    largeurs_.assign(static_cast<size_t>(std::max(colCount_, 0)), defaultColWidth_);
    largeursCreees_ = true;
  }
  if (defaultColWidth_ < v) defaultColWidth_ = v;
  for (int32_t& l : largeurs_)
    if (l < v) l = v;
  LargeursColonnesChangees();
  InvaliderListe();
}

int TKalCustomList::GetColWidths(int I) const {
  // An index outside the table gives the default instead of throwing, so callers can measure
  // without checking first.
  if (!largeursCreees_ || I < 0 || I >= static_cast<int>(largeurs_.size())) return defaultColWidth_;
  return largeurs_[static_cast<size_t>(I)];
}

int TKalCustomList::GetRowHeights(int I) const {
  if (!hauteursCreees_ || I < 0 || I >= static_cast<int>(hauteurs_.size())) return defaultRowHeight_;
  return hauteurs_[static_cast<size_t>(I)];
}

void TKalCustomList::SetColWidths(int I, int Width) {
  if (I < 0 || I >= colCount_) throw EInvalidListOperation(vclliste_modele_detail::HorsLimites);
  if (Width < defaultMinColWidth_) Width = defaultMinColWidth_;
  // The table is made on the first individual width, filled with the default so that the other
  // columns keep their size.
  if (!largeursCreees_) {
    largeurs_.assign(static_cast<size_t>(colCount_), defaultColWidth_);
    largeursCreees_ = true;
  }
  largeurs_[static_cast<size_t>(I)] = Width;
  Invalidate();
  LargeursColonnesChangees();
}

void TKalCustomList::SetRowHeights(int I, int Height) {
  if (I < 0 || I >= rowCount_) throw EInvalidListOperation(vclliste_modele_detail::HorsLimites);
  if (!hauteursCreees_) {
    hauteurs_.assign(static_cast<size_t>(rowCount_), defaultRowHeight_);
    hauteursCreees_ = true;
  }
  hauteurs_[static_cast<size_t>(I)] = Height;
  Invalidate();
  HauteursLignesChangees();
}

void TKalCustomList::LargeursColonnesChangees() {
  MettreAJourBarres();
  // Raised after the bars are recomputed, so a listener sees a list already laid out for the new
  // widths.
  if (OnColWidthsChanged) OnColWidthsChanged(this);
}

void TKalCustomList::HauteursLignesChangees() {
  MettreAJourBarres();
  if (OnRowHeightsChanged) OnRowHeightsChanged(this);
}

// ---- simple properties ----

void TKalCustomList::SetOptions(TListOptions o) {
  if (o == options_) return;
  options_ = o;
  InvaliderListe();
}

void TKalCustomList::SetKalOptions(TKalOptions o) {
  // Multiple selection makes no sense without selection, so SansSelection wins when both are
  // given.
  if (o & SansSelection) o &= static_cast<TKalOptions>(~AvecMultiSelec);
  // The creation line needs a fixed row; one is added if there is none. AvecCreation is held back
  // while SetFixedRows runs and takes effect with the final assignment.
  if ((o & AvecCreation) && !(kalOptions_ & AvecCreation) && fixedRows_ == 0) {
    kalOptions_ = o & static_cast<TKalOptions>(~AvecCreation);
    SetFixedRows(1);
  }
  kalOptions_ = o;
}

void TKalCustomList::SetListLineWidth(int v) {
  lineWidth_ = v;
  InvaliderListe();
}
void TKalCustomList::SetFixedColor(TColor c) {
  fixedColor_ = c;
  InvaliderListe();
}
void TKalCustomList::SetCreateColor(TColor c) {
  createColor_ = c;
  InvaliderListe();
}
void TKalCustomList::SetCreateBitmap(TCreateBitmap c) {
  createBitmap_ = c;
  InvaliderListe();
}
void TKalCustomList::SetDefaulTKalDrawing(bool v) {
  defaultDrawing_ = v;
  InvaliderListe();
}
void TKalCustomList::SetScrollBars(TScrollStyle s) {
  scrollBars_ = s;
  // MettreAJourBarres returns at once for ssNone, so the ranges are cleared here; a remaining Max
  // above 0 would go on taking the width of a bar from the client area.
  if (s == ssNone) barres_[SB_HORZ] = barres_[SB_VERT] = Barre{};
  MettreAJourBarres();
  InvaliderListe();
}
void TKalCustomList::SetBorderStyle(TBorderStyle b) {
  borderStyle_ = b;
  MettreAJourBarres();
  InvaliderListe();
}

void TKalCustomList::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Compared before the base call overwrites the old size. A move without resizing leaves the bars
  // as they are.
  const bool taille = AWidth != Width() || AHeight != Height();
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (taille) MettreAJourBarres();
}

// ---- geometry ----

int TKalCustomList::LargeurClientInterne() const {
  // A single border takes 2 pixels on each side: a list 330 wide shows 326, less the width of a
  // vertical bar when one is needed.
  int bord = borderStyle_ == bsSingle ? 4 : 0;
  return std::max(0, Width() - bord - (barres_[SB_VERT].Max > 0 ? LargeurBarreDefilement : 0));
}

int TKalCustomList::HauteurClientInterne() const {
  int bord = borderStyle_ == bsSingle ? 4 : 0;
  return std::max(0, Height() - bord - (barres_[SB_HORZ].Max > 0 ? LargeurBarreDefilement : 0));
}

TRect TKalCustomList::GetClientRect() const { return Rect(0, 0, LargeurClientInterne(), HauteurClientInterne()); }

// Lays out the fixed part, the right fixed part and the scrolling part between them for a client
// area of cw by ch. The other geometry methods work from these limits instead of measuring again.
void TKalCustomList::CalculerInfos(TInfosDessin& d, int cw, int ch) {
  d.LigneV = (options_ & (goFixedVertLine | goVertLine)) ? lineWidth_ : 0;
  d.LigneH = (options_ & (goFixedHorzLine | goHorzLine)) ? lineWidth_ : 0;
  d.FixeX = 0;
  for (int i = 0; i < fixedCols_; ++i) d.FixeX += GetColWidths(i) + d.LigneV;
  d.FixeY = 0;
  for (int i = 0; i < fixedRows_; ++i) d.FixeY += GetRowHeights(i) + d.LigneH;
  d.LimiteDroite = cw;
  for (int i = colCount_ - rightFixedCols_; i < colCount_; ++i) {
    int l = GetColWidths(i) + d.LigneV;
    // Right fixed columns eat into the limit from the edge: with 326 pixels and one of 80 plus a 1
    // pixel line, the scrolling part stops at 245. One that would leave no room is not deducted.
    if (l < d.LimiteDroite) d.LimiteDroite -= l;
  }
  // Columns from the left one: stop at the first one cut by the right limit.
  int x = d.FixeX - (colCount_ == 1 ? positionGauche_ : 0);
  // Starts one before the first scrolling column, so that a view where none fits gives a visible
  // count of 0.
  d.DerniereColVisible = hautGauche_.X - 1;
  d.GrilleX = x;
  for (int c = hautGauche_.X; c < colCount_ - rightFixedCols_; ++c) {
    x += GetColWidths(c) + d.LigneV;
    if (x <= d.LimiteDroite) {
      d.DerniereColVisible = c;
      d.GrilleX = x;
    } else {
      // A cut column still fills the space up to the limit, though it does not count as visible.
      d.GrilleX = d.LimiteDroite;
      break;
    }
  }
  if (d.GrilleX > d.LimiteDroite) d.GrilleX = d.LimiteDroite;
  int y = d.FixeY;
  d.DerniereLigneVisible = hautGauche_.Y - 1;
  d.GrilleY = y;
  for (int r = hautGauche_.Y; r < rowCount_; ++r) {
    y += GetRowHeights(r) + d.LigneH;
    // The line under the last row may fall outside. With rows of 20 + 1 and a height of 146, the
    // seventh ends at 147 and still counts, as its 20 pixels are all shown.
    if (y <= ch + d.LigneH) {
      d.DerniereLigneVisible = r;
      d.GrilleY = y;
    } else {
      d.GrilleY = ch;
      break;
    }
  }
  if (d.GrilleY > ch) d.GrilleY = ch;
}

TInfosDessin TKalCustomList::InfosDessin() {
  TInfosDessin d;
  CalculerInfos(d, LargeurClientInterne(), HauteurClientInterne());
  return d;
}

// Counts whole scrolling columns only; fixed ones and a cut one at the edge are left out.
int TKalCustomList::VisibleColCount() { return InfosDessin().DerniereColVisible - hautGauche_.X + 1; }
int TKalCustomList::VisibleRowCount() { return InfosDessin().DerniereLigneVisible - hautGauche_.Y + 1; }

// Finds the cell under a client point, or gives -1 for both indexes when the point is outside the
// client area or past the last cell; one index is not returned alone.
void TKalCustomList::CelluleSousPoint(int X, int Y, int& Col, int& Row) {
  Col = Row = -1;
  const int cw = LargeurClientInterne(), ch = HauteurClientInterne();
  if (X < 0 || Y < 0 || X >= cw || Y >= ch) return;
  TInfosDessin d = InfosDessin();
  int c = -1, r = -1;
  auto chercher = [&](int depuis, int debut, int fin, int point, bool colonnes) {
    int bord = depuis;
    for (int i = debut; i <= fin; ++i) {
      // The line belongs to the cell before it: with columns of 80 plus 1, pixel 80 is still
      // column 0 and pixel 81 starts column 1.
      int fi = bord + (colonnes ? GetColWidths(i) + d.LigneV : GetRowHeights(i) + d.LigneH);
      if (point < fi) return i;
      bord = fi;
    }
    return -1;
  };
  if (X < d.FixeX) c = chercher(0, 0, fixedCols_ - 1, X, true);
  else if (rightFixedCols_ > 0 && X >= d.LimiteDroite)
    c = chercher(d.LimiteDroite, colCount_ - rightFixedCols_, colCount_ - 1, X, true);
  else
    c = chercher(d.FixeX - (colCount_ == 1 ? positionGauche_ : 0), hautGauche_.X, colCount_ - rightFixedCols_ - 1, X,
                 true);
  if (Y < d.FixeY) r = chercher(0, 0, fixedRows_ - 1, Y, false);
  else r = chercher(d.FixeY, hautGauche_.Y, rowCount_ - 1, Y, false);
  if (c < 0 || r < 0) return;
  Col = c;
  Row = r;
}

// Gives the visible part of a block of cells, whose corners may come in either order. The result
// is empty when the block leaves the grid or is scrolled out of view.
TRect TKalCustomList::RectangleZone(int Left, int Top, int Right, int Bottom, bool AvecLignes) {
  if (Left > Right) std::swap(Left, Right);
  if (Top > Bottom) std::swap(Top, Bottom);
  TInfosDessin d = InfosDessin();
  const int cw = LargeurClientInterne(), ch = HauteurClientInterne();
  // One axis: pixel bounds of the range [a, b], false when not visible.
  auto axe = [&](int a, int b, bool colonnes, int& p1, int& p2) {
    const int nbFixes = colonnes ? fixedCols_ : fixedRows_;
    const int nbDroite = colonnes ? rightFixedCols_ : 0;
    const int total = colonnes ? colCount_ : rowCount_;
    const int premier = colonnes ? hautGauche_.X : hautGauche_.Y;
    const int dernier = colonnes ? d.DerniereColVisible : d.DerniereLigneVisible;
    const int ligne = colonnes ? d.LigneV : d.LigneH;
    const int fixe = colonnes ? d.FixeX : d.FixeY;
    const int limite = colonnes ? d.LimiteDroite : ch;
    const int maxi = colonnes ? cw : ch;
    auto taille = [&](int i) { return colonnes ? GetColWidths(i) : GetRowHeights(i); };
    if (a < 0 || b >= total) return false;
    const bool aDefile = a >= nbFixes && a < total - nbDroite;
    const bool bDefile = b >= nbFixes && b < total - nbDroite;
    // One index past the last whole cell is accepted, as that cell may be partly shown.
    if (aDefile && a > dernier + 1) return false;
    if (bDefile && b < premier) return false;
    // Finds where a cell starts in one of three zones: fixed cells count from 0, right fixed ones
    // from the limit, and scrolling ones from the first one displayed. It fails for a scrolling
    // cell that would start at or beyond the limit.
    auto gauche = [&](int i, int& x) {
      if (i < nbFixes) {
        x = 0;
        for (int k = 0; k < i; ++k) x += taille(k) + ligne;
        return true;
      }
      if (i >= total - nbDroite) {
        x = limite;
        for (int k = total - nbDroite; k < i; ++k) x += taille(k) + ligne;
        return true;
      }
      if (i < premier) i = premier;
      x = fixe - (colonnes && colCount_ == 1 ? positionGauche_ : 0);
      for (int k = premier; k < i; ++k) x += taille(k) + ligne;
      return x < limite;
    };
    int xa = 0, xb = 0;
    // A range that begins before the first displayed cell is cut there; the end is cut in the same
    // way below.
    if (aDefile && a < premier) a = premier;
    if (!gauche(a, xa)) return false;
    int bb = b;
    if (bDefile && bb > dernier + 1) bb = dernier + 1;
    if (bb >= total - nbDroite && !bDefile) {
      gauche(bb, xb);
    } else if (!gauche(bb, xb)) {
      return false;
    }
    p1 = xa;
    // For a second column of 80 after one of 80 plus a 1 pixel line, the bounds are 81 and 161, or
    // 162 with lines, cut at the client edge.
    p2 = std::min(xb + taille(bb) + (AvecLignes ? ligne : 0), maxi);
    return p2 > p1;
  };
  int l = 0, r = 0, t = 0, b = 0;
  if (!axe(Left, Right, true, l, r) || !axe(Top, Bottom, false, t, b)) return TRect{};
  return Rect(l, t, r, b);
}

// Looks for the furthest-back top-left cell that still shows a given cell whole, by walking back
// from it while the sizes fit. With a height of 146, rows of 20 + 1 and one fixed row, six rows
// fit, so row 20 gives row 15.
TListCoord TKalCustomList::HautGaucheMaximal(int C, int R) {
  TInfosDessin d = InfosDessin();
  const int cw = LargeurClientInterne(), ch = HauteurClientInterne();
  TListCoord res;
  int reste = cw - d.LigneV;
  for (int i = colCount_ - rightFixedCols_; i < colCount_; ++i) {
    int l = GetColWidths(i) + d.LigneV;
    if (l < reste) reste -= l;
  }
  int col = std::max(C - rightFixedCols_, fixedCols_);
  // Set before the walk, so a column too wide for the view gives its own index.
  res.X = col;
  for (int i = col; i >= fixedCols_; --i) {
    int l = GetColWidths(i) + d.LigneV;
    if (reste - l < d.FixeX) break;
    reste -= l;
    res.X = i;
  }
  int ligne = std::max(R, fixedRows_);
  res.Y = ligne;
  reste = ch + d.LigneH;
  for (int i = ligne; i >= fixedRows_; --i) {
    int l = GetRowHeights(i) + d.LigneH;
    if (reste - l < d.FixeY) break;
    reste -= l;
    res.Y = i;
  }
  return res;
}

TPoint TKalCustomList::TaillePage() {
  TInfosDessin d = InfosDessin();
  // At least 1 in each direction, so that paging moves even when no whole cell fits.
  return TPoint{std::max(1, d.DerniereColVisible - hautGauche_.X), std::max(1, d.DerniereLigneVisible - hautGauche_.Y + 1)};
}

// ---- current cell and top-left ----

void TKalCustomList::DeplacerCourante(int Col, int Row, bool MoveAnchor) {
  if (Col < 0 || Col >= colCount_ || Row < 0 || Row >= rowCount_)
    throw EInvalidListOperation(vclliste_modele_detail::HorsLimites);
  // A refusal leaves the current cell and the anchor untouched.
  if (!SelectionnerCellule(Col, Row)) return;
  courante_ = TListCoord{Col, Row};
  // The anchor stays behind only when range selection is on and the caller asks for it; the range
  // then runs from the anchor to the new cell.
  if (MoveAnchor || !(options_ & goRangeSelect)) ancre_ = courante_;
  Invalidate();
}

void TKalCustomList::ActiverCellule(int Col, int Row, bool MoveAnchor) {
  DeplacerCourante(Col, Row, MoveAnchor);
  // Raised even when the cell refused the move; only an index outside the grid, which throws,
  // prevents it.
  if (OnClick) OnClick(this);
}

// Does not check the range, so callers have to limit the cell themselves. The new value is stored
// before the notification, which receives the old one.
void TKalCustomList::DeplacerHautGauche(int Col, int Row) {
  if (Col == hautGauche_.X && Row == hautGauche_.Y) return;
  TListCoord ancien = hautGauche_;
  hautGauche_ = TListCoord{Col, Row};
  HautGaucheDeplace(ancien);
}

void TKalCustomList::HautGaucheDeplace(TListCoord Old) {
  AvantChangementHautGauche(Old, hautGauche_);
  // Only the positions are refreshed. MettreAJourBarres ends by calling this method when the
  // top-left cell has changed, so calling it from here would go round in a circle.
  PositionnerBarres();
  // The backing image is repainted whole; only the visible cells are painted, so the cost
  // follows the page, not the length of the list.
  Invalidate();
  HautGaucheChange();
}

void TKalCustomList::SetLigneDuHaut(int Row) {
  if (Row != hautGauche_.Y) DeplacerHautGauche(hautGauche_.X, Row);
}

void TKalCustomList::RendreCelluleVisible(TListCoord Cell) {
  // A fixed cell is in view in its own direction, so it is replaced by the first scrolling index,
  // which is what can be brought in.
  TListCoord c{std::max(Cell.X, fixedCols_), std::max(Cell.Y, fixedRows_)};
  TInfosDessin d = InfosDessin();
  if (c.X >= hautGauche_.X && c.X <= d.DerniereColVisible && c.Y >= hautGauche_.Y && c.Y <= d.DerniereLigneVisible)
    return;
  TListCoord n = hautGauche_;
  // A column on the left becomes the first one shown; one on the right is scrolled only until it
  // fits whole at the edge.
  if (c.X < hautGauche_.X) n.X = c.X;
  else if (c.X > d.DerniereColVisible) n.X = HautGaucheMaximal(c.X, c.Y).X;
  if (c.Y < hautGauche_.Y) {
    // With a creation line, a cell on the row just above the first one shown does not scroll the
    // list.
    if (!((kalOptions_ & AvecCreation) && c.Y == hautGauche_.Y - 1)) n.Y = c.Y;
  } else if (c.Y > d.DerniereLigneVisible) {
    n.Y = HautGaucheMaximal(c.X, c.Y).Y;
  }
  // Both directions are applied in one move, so listeners are told once.
  DeplacerHautGauche(n.X, n.Y);
}

void TKalCustomList::InvaliderListe() {
  if (Destroying()) return;
  // A bubble on screen may describe a cell that is about to change, so it is removed before the
  // repaint.
  if (FantomeCourant && FantomeCourant->Visible()) {
    DetruireFantome();
    SuspendreBulles(false);
  }
  if (SurAfficherInfos) SurAfficherInfos(this);
  Invalidate();
}

// ---- scroll bars ----

void TKalCustomList::MettreAJourBarres() {
  if (scrollBars_ == ssNone || Destroying()) return;
  const TListCoord ancien = hautGauche_;
  const bool avecH = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
  const bool avecV = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
  const Barre sauve[2] = {barres_[0], barres_[1]};
  // Computed as if no bar were shown.
  barres_[SB_HORZ].Max = barres_[SB_VERT].Max = 0;
  // Also pulls the first column back when fewer columns or a wider view would leave an empty end.
  // It measures with the bars known at that moment, which is why it may have to run twice.
  auto horizontal = [&]() {
    if (!avecH) return;
    if (colCount_ == 1) {
      // A single column scrolls by pixels, so its range is the hidden width: 500 wide in 326 gives
      // 174. Several columns use the fixed range 32767 and are mapped to it by index.
      barres_[SB_HORZ].Max = std::max(0, GetColWidths(0) - LargeurClientInterne());
      positionGauche_ = std::min(positionGauche_, barres_[SB_HORZ].Max);
      return;
    }
    TListCoord m = HautGaucheMaximal(colCount_ - rightFixedCols_ - 1, rowCount_ - 1);
    barres_[SB_HORZ].Max = m.X > fixedCols_ ? 32767 : 0;
    if (hautGauche_.X > m.X) hautGauche_.X = std::max(m.X, fixedCols_);
  };
  auto vertical = [&]() {
    if (!avecV) return;
    TListCoord m = HautGaucheMaximal(colCount_ - rightFixedCols_ - 1, rowCount_ - 1);
    barres_[SB_VERT].Max = m.Y > fixedRows_ ? 32767 : 0;
    if (hautGauche_.Y > m.Y) hautGauche_.Y = std::max(m.Y, fixedRows_);
  };
  horizontal();
  vertical();
  // Each bar takes room from the other direction. Once the vertical bar is needed the width
  // shrinks, so the horizontal one is checked again; if that changes it, the height has changed
  // too and the rows are measured once more.
  if (barres_[SB_VERT].Max > 0) {
    const int hAvant = barres_[SB_HORZ].Max;
    horizontal();
    if ((hAvant > 0) != (barres_[SB_HORZ].Max > 0)) vertical();
  }
  barres_[SB_HORZ].Position = sauve[SB_HORZ].Position;
  barres_[SB_VERT].Position = sauve[SB_VERT].Position;
  PositionnerBarres();
  // hautGauche_ was altered directly above, so the move is announced here, once, with the cell it
  // had on entry.
  if (!(hautGauche_ == ancien)) HautGaucheDeplace(ancien);
}

void TKalCustomList::PositionnerBarres() {
  using vclliste_modele_detail::Borne;
  if (scrollBars_ == ssNone) return;
  TListCoord m = HautGaucheMaximal(colCount_ - rightFixedCols_ - 1, rowCount_ - 1);
  int64_t h = 0, v = 0;
  if (colCount_ == 1) h = positionGauche_;
  else if (m.X - fixedCols_ > 0) h = int64_t(hautGauche_.X - fixedCols_) * 32767 / (m.X - fixedCols_);
  // Maps the top row onto 0..32767. With one fixed row and 15 as the last possible top, row 8
  // gives 7 * 32767 / 14 = 16383. The 64-bit product is needed because 32 bits would overflow
  // beyond about 65,000 rows.
  if (m.Y - fixedRows_ > 0) v = int64_t(hautGauche_.Y - fixedRows_) * 32767 / (m.Y - fixedRows_);
  barres_[SB_HORZ].Position = static_cast<int>(Borne(h, -32767, 32767));
  barres_[SB_VERT].Position = static_cast<int>(Borne(v, -32767, 32767));
}

void TKalCustomList::ModifierBarreDefilement(TBarre Barre, TCodeDefilement Code, int Position) {
  using vclliste_modele_detail::Borne;
  // The open field lies over a cell, and scrolling would separate the two.
  if (editionEnCours_) return;
  if (CanFocus() && TabStop && !(kalOptions_ & AvecModification)) SetFocus();
  if (colCount_ == 1 && Barre == SB_HORZ) {
    DefilerPixels(Code, Position);
    return;
  }
  const bool h = Barre == SB_HORZ;
  TListCoord m = HautGaucheMaximal(colCount_ - rightFixedCols_ - 1, rowCount_ - 1);
  const int mini = h ? fixedCols_ : fixedRows_;
  // Kept at or above mini, so that the limits are never crossed when everything fits.
  const int maxi = std::max(mini, h ? m.X : m.Y);
  const int cur = h ? hautGauche_.X : hautGauche_.Y;
  int n = cur;
  TInfosDessin d = InfosDessin();
  switch (Code) {
    case SB_LINEUP: n = cur - 1; break;
    case SB_LINEDOWN: n = cur + 1; break;
    case SB_PAGEUP: {
      // Finds the top from which the present first row is the last whole one: with six rows in
      // view, 15 goes back to 10. The step is at least 1, so a very tall row cannot block paging.
      TListCoord p = HautGaucheMaximal(hautGauche_.X, hautGauche_.Y);
      n = cur - std::max(1, cur - (h ? p.X : p.Y));
      break;
    }
    // The last whole row becomes the first, so one row stays in view as a reference: 15 goes to 20
    // with six rows shown.
    case SB_PAGEDOWN: n = cur + std::max(1, (h ? d.DerniereColVisible : d.DerniereLigneVisible) - cur); break;
    case SB_THUMBTRACK:
      // While the thumb is dragged, the list moves only if goThumbTracking is set; otherwise it
      // waits for the final position.
      if (!(options_ & goThumbTracking)) break;
      [[fallthrough]];
    // Reverses the scaling of PositionnerBarres: 0 gives mini and 32767 gives maxi. With limits 1
    // and 15, position 16384 gives 1 + 7 = 8.
    case SB_THUMBPOSITION: n = static_cast<int>(mini + int64_t(Position) * (maxi - mini) / 32767); break;
    case SB_TOP: n = mini; break;
    case SB_BOTTOM: n = maxi; break;
    default: break;
  }
  n = static_cast<int>(Borne(n, mini, maxi));
  if (n != cur) DeplacerHautGauche(h ? n : hautGauche_.X, h ? hautGauche_.Y : n);
  Invalidate();
}

// Serves the single-column list, where Position is already a pixel offset. An arrow moves by the
// width of "0" in the current font and a page by the width of the view.
void TKalCustomList::DefilerPixels(TCodeDefilement Code, int Position) {
  const int cw = LargeurClientInterne();
  const int maxi = std::max(0, GetColWidths(0) - cw);
  int n = positionGauche_;
  switch (Code) {
    case SB_LINEUP: n -= Canvas().TextWidth("0"); break;
    case SB_LINEDOWN: n += Canvas().TextWidth("0"); break;
    case SB_PAGEUP: n -= cw; break;
    case SB_PAGEDOWN: n += cw; break;
    case SB_THUMBTRACK:
      if (!(options_ & goThumbTracking)) break;
      [[fallthrough]];
    case SB_THUMBPOSITION: n = Position; break;
    case SB_TOP: n = 0; break;
    case SB_BOTTOM: n = maxi; break;
    default: break;
  }
  // With a column of 500 in a view of 326, a page from 0 asks for 326 and stops at 174, where the
  // right edge shows.
  n = std::max(0, std::min(n, maxi));
  if (n != positionGauche_) {
    positionGauche_ = n;
    barres_[SB_HORZ].Position = n;
    Invalidate();
  }
}

// Moves one row per call; only the sign of Delta counts. The event is reported as handled even at
// either end of the list.
bool TKalCustomList::Molette(int Delta) {
  TListCoord m = HautGaucheMaximal(colCount_ - 1, rowCount_ - 1);
  if (Delta < 0 && hautGauche_.Y < m.Y) DeplacerHautGauche(hautGauche_.X, hautGauche_.Y + 1);
  else if (Delta > 0 && hautGauche_.Y > fixedRows_) DeplacerHautGauche(hautGauche_.X, hautGauche_.Y - 1);
  return true;
}

// ---- published list ----

void TKalDrawList::ActualiserListe(int NombreLignes, int Mode, int LigneDuHautDonnee) {
  // NombreLignes counts data rows only, so the fixed ones are added. The new size comes first, so
  // that the top row requested below already exists.
  ChangerDimensions(colCount_, NombreLignes + fixedRows_);
  NombreLignesChange();
  // The first data row is number 1: with two fixed rows, 1 gives grid row 2. Zero keeps the
  // present position, as far as the new row count allows it.
  if (LigneDuHautDonnee != 0) SetLigneDuHaut(LigneDuHautDonnee + fixedRows_ - 1);
  if (Loading()) return;
  if (Mode == 2) RendreSelectionVisible();
}
