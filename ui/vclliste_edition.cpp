// List control: in-place editing loops (creation line and modification).
#include <algorithm>

#include "ui/vclliste.h"

namespace vclliste_edition_detail {
// Edit flags raised for the length of one edit procedure, put back even when it raises.
struct GardeEdition {
  bool& edition;
  // Value of the global flag before this edit. Putting it back, rather than clearing it, keeps the
  // flag raised for an outer edit when a nested one ends.
  bool ancien;
  explicit GardeEdition(bool& e) : edition(e), ancien(EditionListeEnCours) {
    edition = true;
    EditionListeEnCours = true;
  }
  ~GardeEdition() {
    edition = false;
    EditionListeEnCours = ancien;
  }
};
}  // namespace vclliste_edition_detail

// Creation is accepted on the last fixed row only, and allowed when the owner has no handler to
// refuse it.
bool TKalCustomList::RequeteCreation(TListCoord Cell) {
  if (!(kalOptions_ & AvecCreation) || Cell.Y != fixedRows_ - 1) return false;
  return SurRequeteCreation ? SurRequeteCreation(this, Cell) : true;
}

bool TKalCustomList::RequeteModification(TListCoord Cell) {
  if (!(kalOptions_ & AvecModification)) return false;
  return SurRequeteModification ? SurRequeteModification(this, Cell) : true;
}

// A handler replaces the default rule entirely. If it leaves Offset alone, the result is no move.
void TKalCustomList::ContinuerEdition(const TListCoord& Cellule, TypeToucheDeValidation Touche, TListCoord& Offset) {
  Offset = TListCoord{0, 0};
  if (SurContinuerEdition) {
    SurContinuerEdition(this, Cellule, Touche, Offset);
    return;
  }
  ContinuationParDefaut(Touche, Offset);
}

void TKalCustomList::ContinuationParDefaut(TypeToucheDeValidation Touche, TListCoord& Offset) const {
  Offset = TListCoord{0, 0};
  // While creating (bit 2), Enter alone moves on, by one position. Another key leaves the offset
  // at zero, and EditerCreation edits the same column again.
  if (ModeEnCours & 2) {
    if (Touche == tvRetour) Offset.X = 1;
    return;
  }
  switch (Touche) {
    case tvRetour:
    case tvFlecheBas:
    case tvPageBas: Offset.Y = 1; break;
    case tvFlecheHaut:
    case tvPageHaut: Offset.Y = -1; break;
    case tvTabulationArriere:
    case tvDebut:
    case tvFlecheGauche: Offset.X = -1; break;
    case tvTabulationAvant:
    case tvFin:
    case tvFlecheDroite: Offset.X = 1; break;
    default: break;
  }
}

namespace vclliste_edition_detail {
// Blanks the cell just before its field opens; a cell with an empty rectangle is left alone.
void RemplirBlanc(TKalCustomList& l, int col, int row) {
  TRect r = l.RectangleCellule(col, row);
  if (r.Vide()) return;
  TCanvas& c = l.Canvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = clWhite;
  c.FillRect(r);
}
}  // namespace vclliste_edition_detail

// Without column procedures this only enters creation mode and returns with it still on. With them
// it runs the whole entry here: the outer loop makes one pass per new line, the inner one steps
// through the creation columns, and the mode is reset at the end.
void TKalCustomList::EditerCreation(TListCoord Cell) {
  using namespace vclliste_edition_detail;
  if (!RequeteCreation(Cell)) {
    if (OnClick) OnClick(this);
    return;
  }
  auto entrer = [this]() {
    ModeEnCours = 2;
    options_ = static_cast<TListOptions>((options_ & ~goRangeSelect) | goEditing);
  };
  if (!AvecProceduresColonnes()) {
    ViderEtNotifier();
    entrer();
    DeplacerCourante(Cell.X, Cell.Y, true);
    if (OnClick) OnClick(this);
    return;
  }
  auto borner = [this](TListCoord c) {
    c.X = std::max(0, std::min(c.X, colCount_ - 1));
    c.Y = std::max(0, std::min(c.Y, rowCount_ - 1));
    return c;
  };
  // Taken before editing moves the current cell, and restored after each pass. Clamping matters
  // because rows may have changed meanwhile: column 5 of 3 becomes 2.
  const TListCoord memo = borner(courante_);
  entrer();
  bool continuer = true;
  while (continuer) {
    ViderEtNotifier();
    int position = 1;
    bool edite = false;
    TListCoord derniere = Cell;
    while (continuer && position >= 1 && position <= NombreColonnesCreation() && EntreeCreationValide(position)) {
      // Starting from Enter means a column that cannot be edited counts as validated, so the
      // default rule steps past it.
      TypeToucheDeValidation touche = tvRetour;
      const int col = ColonneCreation(position);
      if (col >= 0 && ColonneEditable(col)) {
        const TListCoord cell{col, fixedRows_ - 1};
        DeplacerCourante(cell.X, cell.Y, true);
        RendreCelluleVisible(cell);
        RemplirBlanc(*this, cell.X, cell.Y);
        {
          // The inner block lowers the flags before ContinuerEdition calls the owner.
          GardeEdition garde(editionEnCours_);
          EditerColonne(cell.X, cell.Y, touche, continuer);
        }
        edite = true;
        derniere = cell;
      }
      if (continuer) {
        TListCoord offset;
        ContinuerEdition(derniere, touche, offset);
        // A column passed over must move the position, or the loop would never end.
        if (offset.X == 0 && !(col >= 0 && ColonneEditable(col))) break;
        position += offset.X;
      }
    }
    // If no column could be edited, another pass would do the same forever. Otherwise
    // SurTerminerCreation decides whether a further line follows; with no handler, passes repeat
    // until EditerColonne clears continuer.
    if (!edite) continuer = false;
    if (continuer && SurTerminerCreation) continuer = SurTerminerCreation(this);
    const TListCoord m = borner(memo);
    DeplacerCourante(m.X, m.Y, true);
    RendreCelluleVisible(m);
  }
  if (SurTerminerEdition) SurTerminerEdition(this);
  ModeEnCours = 0;
  options_ = static_cast<TListOptions>((options_ & ~goEditing) | goRangeSelect);
  Invalidate();
}

// Edits cell after cell in mode 8 until a move leads nowhere or EditerColonne clears continuer.
// Without column procedures it selects the row and returns with the mode still on.
void TKalCustomList::EditerModification(TListCoord Cell) {
  using namespace vclliste_edition_detail;
  if (!RequeteModification(Cell)) {
    if (OnDblClick) OnDblClick(this);
    return;
  }
  Modifier();
  ModeEnCours = 8;
  options_ = static_cast<TListOptions>((options_ & ~goRangeSelect) | goEditing);
  auto selectionner = [this](TListCoord c) {
    // The selection becomes this one row, numbered from 1 at the first data row.
    selection_.assign(1, c.Y - fixedRows_ + 1);
    DeplacerCourante(c.X, c.Y, true);
    RendreSelectionVisible();
    RepeindreLignes(selection_);
    NotifierSelection();
  };
  if (!AvecProceduresColonnes()) {
    selectionner(Cell);
    if (OnDblClick) OnDblClick(this);
    return;
  }
  int col = Cell.X, row = Cell.Y;
  // On a column that cannot be edited the loop is skipped: SurTerminerEdition is not raised, but
  // the mode is reset and OnDblClick still fires.
  bool continuer = ColonneEditable(col);
  while (continuer) {
    DeplacerCourante(col, row, true);
    // Tab may lead to a column scrolled out of view: its field needs the cell on screen.
    RendreCelluleVisible(TListCoord{col, row});
    RemplirBlanc(*this, col, row);
    TypeToucheDeValidation touche = tvRetour;
    SuspendreBulles(true);
    try {
      GardeEdition garde(editionEnCours_);
      EditerColonne(col, row, touche, continuer);
    } catch (...) {
      SuspendreBulles(false);
      throw;
    }
    SuspendreBulles(false);
    if (continuer) {
      TListCoord offset;
      ContinuerEdition(TListCoord{col, row}, touche, offset);
      int nc = col + offset.X;
      const int nr = row + offset.Y;
      // A step of one passes over columns that cannot be edited: from 2, with 3 locked, it lands
      // on 4. Running off either side ends the edit, with no wrap to another row. A longer jump
      // must land exactly on an editable column.
      if (offset.X == 1 || offset.X == -1) {
        nc = col + offset.X;
        while (nc >= 0 && nc < colCount_ && !ColonneEditable(nc)) nc += offset.X;
        if (nc < 0 || nc >= colCount_) continuer = false;
      } else if (offset.X != 0) {
        continuer = nc >= 0 && nc < colCount_ && ColonneEditable(nc);
      }
      // Moving above the first data row or below the last also ends the edit. A zero offset passes
      // this test and reopens the same cell.
      continuer = continuer && nc >= 0 && nc < colCount_ && nr >= fixedRows_ && nr < rowCount_;
      if (continuer) {
        col = nc;
        row = nr;
        selectionner(TListCoord{col, row});
      }
    }
    if (!continuer && SurTerminerEdition) SurTerminerEdition(this);
  }
  ModeEnCours = 0;
  options_ = static_cast<TListOptions>((options_ & ~goEditing) | goRangeSelect);
  Invalidate();
  if (OnDblClick) OnDblClick(this);
}
