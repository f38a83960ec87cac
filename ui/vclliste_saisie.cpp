// List control: selection set, keys, type-ahead, mouse, column sizing and
// moving, deletion and move drags.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/BoucleEvenements.h"
#include "ui/Saisies.h"
#include "ui/VclFanto.h"
#include "ui/vclliste.h"

namespace vclliste_saisie_detail {
// Bytes 0x80 to 0xBF are refused and bytes from 0xC0 up are taken as letters without asking the
// locale. The unsigned cast matters because isalnum is undefined for negative values.
bool Alphanumerique(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u < 128 && std::isalnum(u)) || u >= 0xC0;
}
}  // namespace vclliste_saisie_detail

// ---- selection set ----

int TKalCustomList::GetLigneSelectionnee(int N) const {
  // N counts from 1, and so do data rows, so 0 can stand for "no such selected row".
  if (N < 1 || N > static_cast<int>(selection_.size())) return 0;
  return selection_[static_cast<size_t>(N - 1)];
}

// The binary search works only while selection_ stays sorted in ascending order; code that fills
// the set has to keep that order.
bool TKalCustomList::EstSelectionnee(int DataRow) const {
  return std::binary_search(selection_.begin(), selection_.end(), DataRow);
}

// Inserts at the lower bound, which keeps the set sorted and free of duplicates. The result tells
// whether the set changed.
bool TKalCustomList::SelectionnerLigne(int DataRow) {
  auto it = std::lower_bound(selection_.begin(), selection_.end(), DataRow);
  if (it != selection_.end() && *it == DataRow) return false;
  selection_.insert(it, DataRow);
  return true;
}

bool TKalCustomList::DeselectionnerLigne(int DataRow) {
  auto it = std::lower_bound(selection_.begin(), selection_.end(), DataRow);
  if (it == selection_.end() || *it != DataRow) return false;
  selection_.erase(it);
  return true;
}

void TKalCustomList::ViderSelection() {
  selection_.clear();
  selection_.shrink_to_fit();
}

void TKalCustomList::RendreSelectionVisible() {
  if (selection_.empty()) return;
  TInfosDessin d = InfosDessin();
  // Grid rows become data rows with Y - fixedRows_ + 1: with 2 fixed rows, a top row at grid row
  // 10 is data row 9.
  const int premier = hautGauche_.Y - fixedRows_ + 1, dernier = d.DerniereLigneVisible - fixedRows_ + 1;
  // Looks for the first selected row at or below the top of the view. If it is also on screen
  // nothing scrolls; otherwise the view goes to the first row of the whole selection.
  auto it = std::lower_bound(selection_.begin(), selection_.end(), premier);
  if (it != selection_.end() && *it <= dernier) return;
  RendreCelluleVisible(TListCoord{hautGauche_.X, selection_.front() + fixedRows_ - 1});
}

void TKalCustomList::NotifierSelection() {
  if (SurSelection) SurSelection(this);
  if (SurAfficherInfos) SurAfficherInfos(this);
}

void TKalCustomList::RepeindreLignes(const std::vector<int32_t>&) {
  // The form repaints its whole image; only the rows on screen cost anything.
  Invalidate();
}

void TKalCustomList::SelectionnerUnique(TListCoord Cell) {
  // A refused row leaves the former selection untouched and raises no notification.
  if (Cell.Y < fixedRows_ || !RequeteSelection(Cell)) return;
  selection_.assign(1, Cell.Y - fixedRows_ + 1);
  RepeindreLignes(selection_);
  NotifierSelection();
}

void TKalCustomList::BasculerLigne(TListCoord Cell) {
  ModeEnCours = 0;
  // The switch from editing to range selection is made before the fixed row test, so it applies
  // even when the toggle itself does nothing.
  options_ = static_cast<TListOptions>((options_ & ~goEditing) | goRangeSelect);
  if (Cell.Y < fixedRows_) return;
  const int dr = Cell.Y - fixedRows_ + 1;
  // Deselecting needs no permission; the selection request is made only when the row was not in
  // the set.
  if (!DeselectionnerLigne(dr) && RequeteSelection(Cell)) SelectionnerLigne(dr);
  RepeindreLignes(selection_);
  NotifierSelection();
}

void TKalCustomList::SelectionnerPlage(TListCoord Cell) {
  // A range needs an existing selection to extend from, so with an empty set the call does
  // nothing.
  if (selection_.empty() || Cell.Y < fixedRows_) return;
  const int a = Cell.Y - fixedRows_ + 1;
  if (EstSelectionnee(a)) return;
  const int f = selection_.front(), l = selection_.back();
  // Past the last selected row the range starts at the first one, otherwise it runs from the new
  // row to the last one. With rows 3 and 5 selected, row 8 gives 3 to 8 and row 1 gives 1 to 5.
  const int de = a > l ? f : a, jusqua = a > l ? a : l;
  std::vector<int32_t> nouvelle;
  nouvelle.reserve(static_cast<size_t>(jusqua - de + 1));
  // Each row is submitted separately and refused ones leave gaps. Walking upwards keeps the new
  // set sorted for the binary searches.
  for (int r = de; r <= jusqua; ++r)
    if (RequeteSelection(TListCoord{Cell.X, r + fixedRows_ - 1})) nouvelle.push_back(r);
  selection_.swap(nouvelle);
  RepeindreLignes(selection_);
  NotifierSelection();
}

void TKalCustomList::ViderEtNotifier() {
  ViderSelection();
  RepeindreLignes(selection_);
  NotifierSelection();
}

// ---- requests ----

namespace vclliste_saisie_detail {
// Fixed columns on the right count as well as those on the left, so such cells can be neither
// selected, deleted nor dragged.
bool Fixe(const TKalCustomList& l, TListCoord c) {
  return c.Y < l.FixedRows() || c.X < l.FixedCols() || c.X >= l.ColCount() - l.RightFixedCols();
}
}  // namespace vclliste_saisie_detail

// Asking is not free of side effects: while an edit is open, the question itself asks for the end
// of that edit and the answer is no. Otherwise the handler decides, and without a handler the cell
// is selectable.
bool TKalCustomList::RequeteSelection(TListCoord Cell) {
  if (editionEnCours_) {
    DemanderFinSaisie(false);
    return false;
  }
  if (kalOptions_ & SansSelection) return false;
  if (vclliste_saisie_detail::Fixe(*this, Cell)) return false;
  return SurRequeteSelection ? SurRequeteSelection(this, Cell) : true;
}

bool TKalCustomList::RequeteSuppression(TListCoord Cell) {
  // The option and the fixed cell test come before the handler, which therefore cannot allow a
  // deletion they exclude. With no handler, deletion is allowed.
  if (!(kalOptions_ & AvecSuppression) || vclliste_saisie_detail::Fixe(*this, Cell)) return false;
  return SurRequeteSuppression ? SurRequeteSuppression(this, Cell) : true;
}

bool TKalCustomList::RequeteDeplacement(TListCoord Cell) {
  // Same order as for deletion: option, fixed cells, then the handler if there is one.
  if (!(kalOptions_ & AvecDeplacement) || vclliste_saisie_detail::Fixe(*this, Cell)) return false;
  return SurRequeteDeplacement ? SurRequeteDeplacement(this, Cell) : true;
}

// ---- keys ----

void TKalCustomList::KeyDown(uint16_t& Key, TShiftState Shift) {
  DernierEtatTouches = Shift;
  // The base class goes first and may set Key to 0 to consume it, in which case the list does not
  // act on it.
  TCustomControl::KeyDown(Key, Shift);
  if (Key == 0 || !AccepteTouche(Key, Shift)) return;
  ActionTouche(Key, Shift, false, 0);
}

// Shared by real keys and type-ahead. R is the grid row to select, T the new top left cell and
// cible the cell to activate; they are worked out first, then clamped and applied at the end. With
// Ctrl the view or the current cell moves and the selection stays.
void TKalCustomList::ActionTouche(uint16_t Key, TShiftState Shift, bool RechercheTapee, int LigneRecherche) {
  const TListCoord C = courante_;
  TListCoord T = hautGauche_;
  const TPoint page = TaillePage();
  const int P = page.Y;
  // Movement starts from the first selected row, or from the current cell when nothing is
  // selected.
  int R = selection_.empty() ? C.Y : selection_.front() + fixedRows_ - 1;
  bool bouge = false;
  const bool ctrl = (Shift & ssCtrl) && !RechercheTapee;
  TListCoord cible = C;
  if (RechercheTapee) {
    // A negative row means no match. A match on the row already selected is not a move either, so
    // it raises no second notification.
    if (LigneRecherche >= 0 && (LigneRecherche != R || selection_.empty())) {
      R = LigneRecherche;
      bouge = true;
    }
  } else if (ctrl) {
    switch (Key) {
      case VK_PRIOR: cible.Y = hautGauche_.Y; break;
      case VK_NEXT: cible.Y = InfosDessin().DerniereLigneVisible; break;
      case VK_END: cible = TListCoord{colCount_ - 1, rowCount_ - 1}; break;
      case VK_HOME: cible = TListCoord{fixedCols_, fixedRows_}; break;
      case VK_UP: --T.Y; break;
      case VK_DOWN: ++T.Y; break;
      default: break;
    }
  } else {
    switch (Key) {
      case VK_ESCAPE:
        if (EditionPossible() && (ModeEnCours & 2)) NotifierSelection();
        break;
      case VK_PRIOR:
        // With 1 fixed row and a page of 10, row 25 goes to 15, while row 10 goes to row 1, the
        // first data row.
        R = R > fixedRows_ + P - 1 ? R - P : fixedRows_;
        bouge = true;
        break;
      case VK_NEXT:
        // With 100 rows and a page of 10, row 50 goes to 60, while row 89 goes straight to 99, the
        // last row.
        R = R < rowCount_ - P - 1 ? R + P : rowCount_ - 1;
        bouge = true;
        break;
      case VK_END:
        R = rowCount_ - 1;
        bouge = true;
        break;
      case VK_HOME:
        R = fixedRows_;
        bouge = true;
        break;
      case VK_UP:
        if (R > fixedRows_) {
          --R;
          bouge = true;
        }
        break;
      case VK_DOWN:
        if (R < rowCount_ - 1) {
          // With no selection, the first press selects the current row itself instead of stepping
          // past it.
          if (!selection_.empty()) ++R;
          bouge = true;
        }
        break;
      case VK_DELETE:
        // The request is made for the first selected row. Delete then leaves the method at once,
        // since the scrolling and activation below rely on a row number that a deletion can make
        // stale.
        if (!selection_.empty() && RequeteSuppression(TListCoord{fixedCols_, selection_.front() + fixedRows_ - 1}))
          Supprimer();
        return;
      default: break;
    }
  }
  // With no data row there is nothing to select, scroll to or activate.
  if (fixedRows_ >= rowCount_) return;
  if (bouge) {
    // A navigation key restarts type-ahead; a move caused by type-ahead has to keep the text typed
    // so far.
    if (!RechercheTapee) tampon_.clear();
    SelectionnerUnique(TListCoord{C.X, R});
    // A row outside the page becomes the top row: with top 5 and a page of 10, rows 5 to 14 need
    // no scroll and row 15 sets the top to 15, before the clamp below.
    if (R < T.Y || R > T.Y + P - 1) T.Y = R;
  }
  TListCoord m = HautGaucheMaximal(colCount_ - 1, rowCount_ - 1);
  // The inner max covers a grid that fits entirely, where the furthest scroll position could fall
  // inside the fixed cells.
  T.X = std::max(fixedCols_, std::min(T.X, std::max(m.X, fixedCols_)));
  T.Y = std::max(fixedRows_, std::min(T.Y, std::max(m.Y, fixedRows_)));
  if (!(T == hautGauche_)) DeplacerHautGauche(T.X, T.Y);
  if (!ctrl) cible = TListCoord{C.X, R};
  cible.X = std::max(fixedCols_, std::min(cible.X, colCount_ - 1));
  cible.Y = std::max(fixedRows_, std::min(cible.Y, rowCount_ - 1));
  // A change of row alone activates the cell only when editing is not possible; a change of column
  // always does. Shift turns the last argument off, except for type-ahead.
  if (cible.X >= 0 && cible.Y >= 0 && (cible.X != C.X || (cible.Y != C.Y && !EditionPossible())))
    ActiverCellule(cible.X, cible.Y, RechercheTapee || !(Shift & ssShift));
  if (CanFocus()) SetFocus();
}

void TKalCustomList::KeyPress(char& Key) {
  TCustomControl::KeyPress(Key);
  if (Key == 0) return;
  // Enter is consumed here when editing is possible, so it does not reach the type-ahead text.
  if (Key == '\r' && EditionPossible()) {
    Key = 0;
    return;
  }
  // Type-ahead depends on SurParseur to turn text into a row; without it, characters are ignored.
  if (!SurParseur || !(vclliste_saisie_detail::Alphanumerique(Key) || Key == 8 || Key == ' ')) return;
  const uint64_t maintenant = HorlogeListe();
  // A pause longer than 1000 clock units starts a new word instead of extending the old one.
  if (maintenant - dernierCaractere_ > 1000) tampon_.clear();
  dernierCaractere_ = maintenant;
  if (Key == 8) {
    if (!tampon_.empty()) tampon_.pop_back();
  } else if (tampon_.size() < 20) {
    tampon_ += Key;
  }
  // The handler gets the whole text, also after a backspace or when the 20 character limit dropped
  // the key.
  const int n = SurParseur(this, tampon_);
  int ligne = -1;
  // The handler answers with a data row counted from 1, or a negative number for no match. With 2
  // fixed rows and 50 rows in all, 5 gives grid row 6 and 80 is held at 49.
  if (n >= 0) ligne = std::max(fixedRows_, std::min(n + fixedRows_ - 1, rowCount_ - 1));
  ActionTouche(0, 0, true, ligne);
}

bool TKalCustomList::VeutTouche(uint16_t Key) const {
  if (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN) return true;
  // Tab and Enter are kept only while the matching option is on.
  if (Key == VK_TAB) return options_ & goTabs;
  if (Key == VK_RETURN) return options_ & goEditing;
  return false;
}

// ---- mouse ----

bool TKalCustomList::TestTaille(int X, int Y, int& Index, int& Position) {
  if (!(options_ & goColSizing)) return false;
  TInfosDessin d = InfosDessin();
  // Column borders can be grabbed only within the height of the fixed rows.
  if (Y < 0 || Y >= d.FixeY) return false;
  int x = 0;
  for (int c = 0; c < fixedCols_; ++c) {
    x += GetColWidths(c);
    if (std::abs(X - x) <= 2) {
      Index = c;
      Position = x;
      return true;
    }
    // The separator is added after the test, so the position compared is the right edge of the
    // column, with 2 pixels of tolerance on each side.
    x += d.LigneV;
  }
  // Scrollable columns start at the first visible one. A single column can itself be shifted
  // sideways, hence the offset.
  x = d.FixeX - (colCount_ == 1 ? positionGauche_ : 0);
  int c = hautGauche_.X;
  for (; c < colCount_ - rightFixedCols_; ++c) {
    x += GetColWidths(c);
    // Leaving here keeps c on the column cut by the right limit, which the test after the loop
    // then reports.
    if (x > d.LimiteDroite) break;
    if (std::abs(X - x) <= 2) {
      Index = c;
      Position = x;
      return true;
    }
    x += d.LigneV;
  }
  // The border zone at the right limit names the column after the last one walked.
  if (std::abs(X - d.LimiteDroite) <= 2) {
    Index = c;
    Position = d.LimiteDroite;
    return true;
  }
  return false;
}

void TKalCustomList::ArreterMinuterie() {
  if (!minuterie_) return;
  minuterie_->SetEnabled(false);
  TTimer* t = minuterie_;
  minuterie_ = nullptr;
  // Removing the timer from its owner keeps the list's destructor from freeing it a second time.
  RemoveComponent(t);
  // The timer may be the one whose tick runs now: free it once its handler has returned.
  t->OnTimer = nullptr;
  // The posted task captures the timer and not the list, so it still works if the list is
  // destroyed first.
  TBoucleEvenements::Instance().Poster([t]() { delete t; });
}

// ModeEnCours must be set before this call, since DemarrerGlisser reads it to choose between
// deletion and move.
void TKalCustomList::ArmerGlisser(TListCoord Cell, int X, int Y, int Delai) {
  ArreterMinuterie();
  minuterie_ = new TTimer(this);
  minuterie_->SetEnabled(false);
  minuterie_->SetInterval(Delai);
  pressionEcran_ = ClientToScreen(Point(X, Y));
  pressionClient_ = Point(X, Y);
  cellulePressee_ = celluleSurvolee_ = Cell;
  debutMinuterie_ = HorlogeListe();
  minuterie_->OnTimer = [this](TObject*) { DemarrerGlisser(); };
  minuterie_->SetEnabled(true);
}

void TKalCustomList::DemarrerGlisser() {
  // Both the tick and a mouse move can lead here. The first one clears minuterie_, so a second
  // call does nothing.
  if (!minuterie_) return;
  ArreterMinuterie();
  // Permission is asked only when the drag really starts, so a plain click raises no deletion or
  // move request.
  if ((ModeEnCours == 4 && RequeteSuppression(cellulePressee_)) ||
      (ModeEnCours == 64 && RequeteDeplacement(cellulePressee_))) {
    SuspendreBulles(true);
    glissement_ = true;
    DeplacerFantome(pressionClient_.X, pressionClient_.Y);
  }
}

void TKalCustomList::SuspendreBulles(bool Suspendre) {
  // Without this test, a second suspension would save the already disabled ShowHint and the
  // original value would be lost.
  if (Suspendre == bullesSuspendues_) return;
  bullesSuspendues_ = Suspendre;
  if (Suspendre) {
    showHintSauve_ = ShowHint;
    ShowHint = false;
    Hint.clear();
  } else {
    ShowHint = showHintSauve_;
  }
}

bool TKalCustomList::PressionBarre(int X, int Y) {
  const int b = borderStyle_ == bsSingle ? 2 : 0;
  const int cw = LargeurClientInterne(), ch = HauteurClientInterne();
  const int L = LargeurBarreDefilement;
  if (barres_[SB_VERT].Max > 0 && X >= b + cw && X < b + cw + L && Y >= b && Y < b + ch) {
    const int y = Y - b;
    // Two arrows and the thumb each take L pixels, leaving ch - 3L of travel. With L = 16 and ch =
    // 148, position 32767 puts the thumb at 116, ending at 132 where the lower arrow begins.
    const int pouce = L + (ch - 3 * L) * barres_[SB_VERT].Position / 32767;
    // Arrows are tested before the page zones. A press on the thumb itself gives SB_ENDSCROLL and
    // is still consumed.
    TCodeDefilement code = y < L ? SB_LINEUP : y >= ch - L ? SB_LINEDOWN : y < pouce ? SB_PAGEUP
                                                                         : y >= pouce + L ? SB_PAGEDOWN
                                                                                          : SB_ENDSCROLL;
    ModifierBarreDefilement(SB_VERT, code, 0);
    return true;
  }
  if (barres_[SB_HORZ].Max > 0 && Y >= b + ch && Y < b + ch + L && X >= b && X < b + cw) {
    const int x = X - b;
    // The horizontal position is scaled by the bar's own Max, unlike the fixed 32767 of the
    // vertical bar.
    const int pouce = L + (cw - 3 * L) * barres_[SB_HORZ].Position / std::max(1, barres_[SB_HORZ].Max);
    TCodeDefilement code = x < L ? SB_LINEUP : x >= cw - L ? SB_LINEDOWN : x < pouce ? SB_PAGEUP
                                                                         : x >= pouce + L ? SB_PAGEDOWN
                                                                                          : SB_ENDSCROLL;
    ModifierBarreDefilement(SB_HORZ, code, 0);
    return true;
  }
  return false;
}

void TKalCustomList::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  DernierEtatTouches = Shift;
  if (PressionBarre(X, Y)) return;
  const int b = borderStyle_ == bsSingle ? 2 : 0;
  const int x = X - b, y = Y - b;
  // With an entry field open, the press only ends the entry; it does not also select the cell
  // under the pointer.
  if (ChampSaisieCourant) {
    TerminerSaisie(ChampSaisieCourant, true);
    return;
  }
  if (editionEnCours_ || SaisieEnCoursParDefaut()) {
    if (CanFocus()) SetFocus();
    return;
  }
  if (Button == mbLeft && bulleEnTete_) return;
  tampon_.clear();
  if (CanFocus()) SetFocus();
  // Taking the focus may fail or be undone by other code; in that case the press is dropped.
  if (TCustomForm* f = GetParentForm(); f && f->ActiveControl() != this) return;
  dblModification_ = false;
  if (Button == mbRight) {
    if (ShowKalHint) AfficherBulleEntete(x, y);
  } else if (Button == mbLeft) {
    int idx = 0, pos = 0;
    if (TestTaille(x, y, idx, pos)) {
      etatTaille_ = 3;
      indexTaille_ = idx;
      positionLigne_ = pos;
      // Keeps the gap between pointer and border: grabbed at 98 for a border at 100, the line is
      // drawn at 122 when the pointer reaches 120.
      decalageTaille_ = pos - x;
      Invalidate();
      return;
    }
    int c = -1, r = -1;
    CelluleSousPoint(x, y, c, r);
    if (c < 0 || y >= InfosDessin().GrilleY) return;
    const TListCoord cell{c, r};
    const bool fixe = vclliste_saisie_detail::Fixe(*this, cell);
    if ((Shift & ssDouble) && !(Shift & (ssShift | ssCtrl | ssAlt)) && r >= fixedRows_ &&
        (kalOptions_ & AvecModification) && Editable) {
      // A row already in the selection keeps the whole multiple selection during the edit.
      if (!EstSelectionnee(r - fixedRows_ + 1)) SelectionnerUnique(cell);
      dblModification_ = true;
      EditerModification(cell);
      return;
    }
    if (fixe) {
      // Only the fixed row just above the data starts a creation, and it does so before any column
      // move can begin.
      if ((kalOptions_ & AvecCreation) && Editable && r == fixedRows_ - 1) {
        EditerCreation(cell);
        return;
      }
      if (c < fixedCols_ && r >= fixedRows_ && (options_ & goRowMoving)) {
        // State 4 drags a row by its left fixed column, state 5 a column by its header. Origin and
        // target start equal, so a release without movement reorders nothing.
        etatTaille_ = 4;
        origineDeplacement_ = cibleDeplacement_ = r;
        Invalidate();
      } else if (r < fixedRows_ && c >= fixedCols_ && (options_ & goColMoving)) {
        etatTaille_ = 5;
        origineDeplacement_ = cibleDeplacement_ = c;
        Invalidate();
      }
    } else {
      ModeEnCours = 0;
      options_ = static_cast<TListOptions>((options_ & ~goEditing) | goRangeSelect);
      // Ctrl with Alt must be tested before Ctrl alone, which would toggle the row instead.
      if ((Shift & ssCtrl) && (Shift & ssAlt)) {
        if (kalOptions_ & AvecDeplacement) {
          ModeEnCours = 64;
          ArmerGlisser(cell, X, Y, 10);
        }
      } else if ((Shift & ssShift) && (kalOptions_ & AvecMultiSelec)) {
        SelectionnerPlage(cell);
      } else if (((Shift & ssCtrl) || (kalOptions_ & AvecToggle)) && (kalOptions_ & AvecMultiSelec)) {
        BasculerLigne(cell);
      } else {
        SelectionnerUnique(cell);
        if (Editable && (kalOptions_ & AvecSuppression)) {
          ModeEnCours = 4;
          // The client position is passed with its border, as MouseMove later compares it with raw
          // coordinates. The 400 delay leaves time for a plain click to end before a deletion drag
          // starts.
          ArmerGlisser(cell, X, Y, 400);
        }
      }
      if (OnClick) OnClick(this);
    }
  }
  TCustomForm* f = GetParentForm();
  if (f && f->Visible() && CanFocus() && !bulleEnTete_) SetFocus();
  try {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
  } catch (...) {
    // If the handler throws, the release may not follow as expected, so a row or column move is
    // cancelled before the exception goes on.
    if (etatTaille_ == 4 || etatTaille_ == 5) {
      etatTaille_ = 0;
      Invalidate();
    }
    throw;
  }
}

void TKalCustomList::MouseMove(TShiftState Shift, int X, int Y) {
  DernierEtatTouches = Shift;
  const int b = borderStyle_ == bsSingle ? 2 : 0;
  const int x = X - b, y = Y - b;
  {
    // Split cursor while a border is dragged, or over a column border while idle.
    int idx = 0, pos = 0;
    const bool bord = etatTaille_ == 2 || etatTaille_ == 3 ||
                      (etatTaille_ == 0 && !glissement_ && !minuterie_ && TestTaille(x, y, idx, pos));
    if (bord != curseurTaille_) {
      // The cursor is saved only on the change of state; saving it at each move would store the
      // split cursor as the one to restore.
      if (bord) curseurAvantTaille_ = Cursor;
      Cursor = bord ? (etatTaille_ == 2 ? CurseurTailleLigne : CurseurTailleColonne) : curseurAvantTaille_;
      curseurTaille_ = bord;
    }
  }
  if (glissement_) {
    DeplacerFantome(X, Y);
  } else if (minuterie_ && (std::abs(X - pressionClient_.X) > 5 || std::abs(Y - pressionClient_.Y) > 5 ||
                            HorlogeListe() - debutMinuterie_ >= static_cast<uint64_t>(minuterie_->Interval()))) {
    // More than 5 pixels of movement, or an elapsed delay seen here before the tick, starts the
    // drag at once.
    DemarrerGlisser();
    return;
  } else if (etatTaille_ == 2 || etatTaille_ == 3) {
    positionLigne_ = (etatTaille_ == 3 ? x : y) + decalageTaille_;
    Invalidate();
  } else if (etatTaille_ == 4 || etatTaille_ == 5) {
    // The pointer is held inside the client area, so dragging beyond an edge still aims at a cell
    // along that edge.
    const int px = std::max(0, std::min(x, ClientWidth() - 1)), py = std::max(0, std::min(y, ClientHeight() - 1));
    int c = -1, r = -1;
    CelluleSousPoint(px, py, c, r);
    const int v = etatTaille_ == 5 ? c : r;
    // Fixed columns on both sides and fixed rows are refused as targets; the last valid target is
    // kept.
    const bool fixeV = etatTaille_ == 5 ? (v < fixedCols_ || v >= colCount_ - rightFixedCols_) : v < fixedRows_;
    if (v >= 0 && v != cibleDeplacement_ && !fixeV) {
      cibleDeplacement_ = v;
      Invalidate();
    }
  } else {
    SurvolEntete(x, y);
  }
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TKalCustomList::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  DernierEtatTouches = Shift;
  // Releasing before the delay has passed cancels the pending drag, and the press remains a simple
  // click.
  ArreterMinuterie();
  if (Button == mbRight && bulleEnTete_) {
    FinBulleEntete();
    return;
  }
  if (glissement_) {
    glissement_ = false;
    DetruireFantome();
    SuspendreBulles(false);
    // Mode 4 deletes when the release falls outside the control, or anywhere if
    // SuppressionSurPlace is set. The other drag mode hands the drop to Deplacer.
    if (ModeEnCours != 4) Deplacer(Button, Shift, X, Y);
    else if (SuppressionSurPlace || !Rect(0, 0, Width(), Height()).Contient(Point(X, Y))) Supprimer();
    ModeEnCours = 0;
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
    return;
  }
  TInfosDessin d = InfosDessin();
  if (etatTaille_ == 3) {
    // A border named past the last column (right limit with every column shown) sizes nothing.
    if (indexTaille_ >= 0 && indexTaille_ < colCount_) {
      int gauche = 0;
      if (indexTaille_ < fixedCols_) {
        for (int c = 0; c < indexTaille_; ++c) gauche += GetColWidths(c) + d.LigneV;
      } else {
        gauche = d.FixeX;
        for (int c = hautGauche_.X; c < indexTaille_; ++c) gauche += GetColWidths(c) + d.LigneV;
      }
      // The width is the line position minus the column's left edge. With FixeX 20, first visible
      // column 2, widths of 50 and lines of 1, column 4 starts at 122, so a line at 182 gives 60.
      const int l = positionLigne_ - gauche;
      if (l > 1) SetColWidths(indexTaille_, l);
    }
  } else if (etatTaille_ == 2) {
    if (indexTaille_ >= 0 && indexTaille_ < rowCount_) {
      int haut = d.FixeY;
      for (int r = hautGauche_.Y; r < indexTaille_; ++r) haut += GetRowHeights(r) + d.LigneH;
      const int h = positionLigne_ - haut;
      if (h > 1) SetRowHeights(indexTaille_, h);
    }
  } else if ((etatTaille_ == 4 || etatTaille_ == 5) && origineDeplacement_ != cibleDeplacement_) {
    const int o = origineDeplacement_, c = cibleDeplacement_;
    // Makes an index follow its row or column. Moving 2 to 5 turns 2 into 5 and 3 to 5 into 2 to
    // 4; moving 5 to 2 turns 5 into 2 and 2 to 4 into 3 to 5.
    auto reindexer = [o, c](int32_t& i) {
      if (i == o) i = c;
      else if (o < c && i > o && i <= c) --i;
      else if (o > c && i >= c && i < o) ++i;
    };
    // The target is the final index, so erasing first and then inserting at c is right in both
    // directions. Indexes outside the table leave it unchanged.
    auto deplacer = [o, c](std::vector<int32_t>& t) {
      if (o < 0 || c < 0 || o >= static_cast<int>(t.size()) || c >= static_cast<int>(t.size())) return;
      int32_t v = t[static_cast<size_t>(o)];
      t.erase(t.begin() + o);
      t.insert(t.begin() + c, v);
    };
    if (etatTaille_ == 5) {
      if (largeursCreees_) deplacer(largeurs_);
      reindexer(courante_.X);
      reindexer(ancre_.X);
      // The state is cleared before the notifications, so code they call finds no drag in
      // progress.
      etatTaille_ = 0;
      ColonneDeplacee(o, c);
      LargeursColonnesChangees();
    } else {
      if (hauteursCreees_) deplacer(hauteurs_);
      reindexer(courante_.Y);
      reindexer(ancre_.Y);
      etatTaille_ = 0;
      LigneDeplacee(o, c);
      HauteursLignesChangees();
    }
  }
  // Reached with a state still set after a sizing, or after a move that ended where it began; the
  // repaint removes the guide line.
  if (etatTaille_ != 0) {
    etatTaille_ = 0;
    Invalidate();
  }
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TKalCustomList::DoEnter() {
  Invalidate();
  TCustomControl::DoEnter();
}

void TKalCustomList::DoExit() {
  // Losing the focus with the ghost on screen abandons the drag, so the later release neither
  // deletes nor moves anything.
  if (FantomeCourant && FantomeCourant->Visible()) {
    DetruireFantome();
    glissement_ = false;
    bulleEnTete_ = false;
    SuspendreBulles(false);
  }
  Invalidate();
  TCustomControl::DoExit();
}

void TKalCustomList::Dispatch(TMessage& m) {
  if (m.Msg == CM_MOUSEENTER && OnMouseEnter) OnMouseEnter(this);
  if (m.Msg == CM_MOUSELEAVE) {
    // The header bubble is closed and ShowHint restored before the leave handler runs.
    if (bulleEnTete_ && FantomeCourant) {
      DetruireFantome();
      SuspendreBulles(false);
      bulleEnTete_ = false;
    }
    if (OnMouseLeave) OnMouseLeave(this);
  }
  TCustomControl::Dispatch(m);
}

void TKalCustomList::DblClick() {
  // A modification started by this double click raises OnDblClick itself at its end.
  if (dblModification_) {
    // The flag serves for one double click only; clearing it lets the next one reach the base
    // class.
    dblModification_ = false;
    return;
  }
  TCustomControl::DblClick();
}
