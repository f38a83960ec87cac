// List control: painting by bands, owner walk events, header hints and the
// drag ghost.
#include <algorithm>

#include "ui/VclFanto.h"
#include "ui/vclliste.h"

namespace vclliste_dessin_detail {
// Side of the square pictures. Fleche and Plus use pixel positions worked out for 12, so another
// size needs new coordinates in both.
constexpr int TailleImage = 12;

// Our own pictures of the creation line, on a silver (transparent) ground.
TBitmap Fleche(bool versDroite) {
  TBitmap b(TailleImage, TailleImage);
  for (int y = 0; y < TailleImage; ++y)
    for (int x = 0; x < TailleImage; ++x) b.SetPixel(x, y, clSilver);
  // A filled triangle 6 pixels wide, 11 high, centred.
  for (int i = 0; i < 6; ++i) {
    // Step i draws one column, shorter by a pixel at both ends than the one before: i = 0 fills y
    // = 1..10, i = 4 fills y = 5..6, and i = 5 has an empty range. The tip therefore falls at x =
    // 7 for the right arrow and at x = 4 for the left one.
    const int x = versDroite ? 3 + i : 8 - i;
    for (int y = 1 + i; y <= 11 - 1 - i; ++y) b.SetPixel(x, y, clNavy);
  }
  return b;
}

TBitmap Plus() {
  TBitmap b(TailleImage, TailleImage);
  for (int y = 0; y < TailleImage; ++y)
    for (int x = 0; x < TailleImage; ++x) {
      // Both bars are two pixels thick (5..6) and ten long (1..10), which leaves a one-pixel
      // silver margin around the cross.
      const bool barre = (x >= 5 && x <= 6 && y >= 1 && y <= 10) || (y >= 5 && y <= 6 && x >= 1 && x <= 10);
      b.SetPixel(x, y, barre ? clGreen : clSilver);
    }
  return b;
}

// Canvas of the list's client area, clipped to a band.
TCanvas& CanvasBande(TKalCustomList& l, TRect& clip, TRect bande) {
  // Callers pass clipBande_ itself as clip. The assignment has to come before l.Canvas(), which
  // reads clipBande_ to build the clip it sets on the canvas.
  clip = bande;
  return l.Canvas();
}
}  // namespace vclliste_dessin_detail

// Hides TControl::Canvas() and moves the origin inside the border, so cell code can draw from (0,
// 0). With the control at (10, 20) and a single border, client point (0, 0) lands at (12, 22). The
// clip is the current band cut to the client area, and it is set anew at each call, so a changed
// clipBande_ takes effect only through another call.
TCanvas& TKalCustomList::Canvas() {
  TCanvas& c = TControl::Canvas();
  const int b = borderStyle_ == bsSingle ? 2 : 0;
  TPoint o = OrigineDansFiche();
  TRect clip = IntersectRect(clipBande_, GetClientRect());
  OffsetRect(clip, o.X + b, o.Y + b);
  // The clip computed by the control (parents' client areas) still holds.
  TRect controle = Bounds(o.X, o.Y, Width(), Height());
  // The second intersection keeps the shifted client clip within the control's own rectangle.
  c.DefinirCible(c.Cible(), Point(o.X + b, o.Y + b), IntersectRect(clip, controle));
  return c;
}

// The picture for CREATIONGAUCHE points right and the one for CREATIONDROITE points left. An
// unlisted name yields a default-constructed bitmap.
TBitmap ImageCreation(const std::string& aNom) {
  if (aNom == "CREATIONGAUCHE") return vclliste_dessin_detail::Fleche(true);
  if (aNom == "CREATIONDROITE") return vclliste_dessin_detail::Fleche(false);
  if (aNom == "CREATIONPLUS") return vclliste_dessin_detail::Plus();
  return TBitmap();
}

// ---- painting ----

void TKalCustomList::Paint() {
  using namespace vclliste_dessin_detail;
  // Two pixels, matching the two one-pixel frames drawn below and the shift applied by Canvas().
  const int b = borderStyle_ == bsSingle ? 2 : 0;
  const int cw = LargeurClientInterne(), ch = HauteurClientInterne();
  {
    // Border and scroll bars, in the control's own coordinates.
    TCanvas& c = TControl::Canvas();
    if (b) {
      TRect r = Rect(0, 0, Width(), Height());
      c.Frame3D(r, clBtnShadow, clBtnHighlight, 1);
      c.Frame3D(r, cl3DDkShadow, cl3DLight, 1);
    }
    DessinerBarres();
  }
  TInfosDessin d = InfosDessin();
  const TColor ligneDonnees = ColorToRGB(color_) == clSilver ? clGray : clSilver;
  // Index of the first right fixed column: with 6 columns and 1 of them fixed on the right it is
  // 5, and the scrolling columns end at 4.
  const int droite = colCount_ - rightFixedCols_;
  {
    // Lines first: the cells are painted between them.
    TCanvas& c = CanvasBande(*this, clipBande_, Rect(0, 0, cw, ch));
    (void)c;
    DessinerLignes(d);
  }
  // x0 is where the first column starts, x1 the left edge of the visible band. When scrolling puts
  // x0 left of x1, the clip begins at x1, so the cut column cannot spill over the fixed ones.
  // DessinerCellules receives no clip: it picks it up from clipBande_ through Canvas().
  auto bande = [&](int col0, int row0, int x0, int y0, int x1, int y1, int xFin, TColor couleur,
                   TListKalDrawState etat) {
    CanvasBande(*this, clipBande_, Rect(x0 < x1 ? x1 : x0, y0, xFin, y1));
    DessinerCellules(col0, row0, x0, y0, xFin, y1, couleur, etat);
  };
  // A list with a single column scrolls by pixels: with FixeX = 0 and positionGauche_ = 30 the
  // column starts at -30. With more columns the scroll shows in hautGauche_.X and no shift
  // applies. DessinerLignes repeats this formula, and the two must agree or lines and cells drift
  // apart.
  const int xDefile = d.FixeX - (colCount_ == 1 ? positionGauche_ : 0);
  bande(0, 0, 0, 0, 0, d.FixeY, d.FixeX, fixedColor_, gdFixed);
  bande(hautGauche_.X, 0, xDefile, 0, d.FixeX, d.FixeY, d.LimiteDroite, fixedColor_, gdFixed);
  // This band holds data rows although its columns are fixed, so DessinerCellules runs an owner
  // walk for it, as it does for the scrolling band and the right fixed one. One paint can
  // therefore walk the same rows up to three times.
  bande(0, hautGauche_.Y, 0, d.FixeY, 0, d.GrilleY, d.FixeX, fixedColor_, gdFixed);
  bande(hautGauche_.X, hautGauche_.Y, xDefile, d.FixeY, d.FixeX, d.GrilleY, d.LimiteDroite, color_, 0);
  if (rightFixedCols_ > 0) {
    bande(droite, 0, d.LimiteDroite, 0, d.LimiteDroite, d.FixeY, cw, fixedColor_, gdFixed);
    bande(droite, hautGauche_.Y, d.LimiteDroite, d.FixeY, d.LimiteDroite, d.GrilleY, cw, fixedColor_, gdFixed);
  }
  (void)ligneDonnees;
  // Widens the clip from the last band to the whole client area; otherwise the fillers, marker
  // lines and focus frame below would be cut to that band.
  TCanvas& c = CanvasBande(*this, clipBande_, Rect(0, 0, cw, ch));
  c.Brush.Style = bsSolid;
  c.Brush.Color = color_;
  // Cells and lines cover nothing past the last column or below the last row, so these two fills
  // paint what remains, the second across the full width.
  if (d.GrilleX < d.LimiteDroite) c.FillRect(Rect(d.GrilleX, 0, d.LimiteDroite, d.GrilleY));
  if (d.GrilleY < ch) c.FillRect(Rect(0, d.GrilleY, cw, ch));
  // Sizing and moving lines.
  if (etatTaille_ != 0) {
    c.Brush.Color = clBlack;
    // State 3 draws a vertical and state 2 a horizontal dotted line at positionLigne_, one pixel
    // on and one off. States 5 and 4 draw a solid two-pixel bar at the left edge of the target
    // column or the top of the target row, and nothing when that cell has an empty rectangle.
    if (etatTaille_ == 3) {
      for (int y = 0; y < ch; y += 2) c.FillRect(Rect(positionLigne_, y, positionLigne_ + 1, y + 1));
    } else if (etatTaille_ == 2) {
      for (int x = 0; x < cw; x += 2) c.FillRect(Rect(x, positionLigne_, x + 1, positionLigne_ + 1));
    } else if (etatTaille_ == 5) {
      TRect r = RectangleCellule(cibleDeplacement_, 0);
      if (!r.Vide()) c.FillRect(Rect(r.Left, 0, r.Left + 2, d.GrilleY));
    } else if (etatTaille_ == 4) {
      TRect r = RectangleCellule(0, cibleDeplacement_);
      if (!r.Vide()) c.FillRect(Rect(0, r.Top, d.GrilleX, r.Top + 2));
    }
  }
  // Focus frame around the current cell's row while the list has the focus.
  if (Focused() && courante_.Y >= fixedRows_ && courante_.Y < rowCount_ && selection_.empty()) {
    // Covers the scrolling columns alone. The max keeps the last column from falling before the
    // first when no scrolling column exists.
    TRect r = RectangleZone(fixedCols_, courante_.Y, std::max(fixedCols_, droite - 1), courante_.Y);
    if (!r.Vide()) c.DrawFocusRect(r);
  }
  // clipBande_ outlives the paint. A rectangle this large leaves the client area as the effective
  // limit for later users of Canvas(), such as RemplirBlanc.
  clipBande_ = Rect(0, 0, 1 << 20, 1 << 20);
}

// Draws through TControl::Canvas() because the bars lie outside the client area, where this
// class's own Canvas() would clip them away. Positions therefore include the border b.
void TKalCustomList::DessinerBarres() {
  TCanvas& c = TControl::Canvas();
  const int b = borderStyle_ == bsSingle ? 2 : 0;
  const int cw = LargeurClientInterne(), ch = HauteurClientInterne();
  const int L = LargeurBarreDefilement;
  auto bouton = [&](TRect r, int sens) {
    c.Brush.Color = clBtnFace;
    c.FillRect(r);
    // The frame works on a copy, so r still gives the button's true centre whatever Frame3D does
    // to its rectangle.
    TRect f = r;
    c.Frame3D(f, clBtnHighlight, clBtnShadow, 1);
    c.Brush.Color = clBlack;
    const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    // Four slices of 1, 3, 5 and 7 pixels build the arrow. For the up arrow, i = 0 is the tip at
    // cy - 2 and i = 3 the base at cy + 1.
    for (int i = 0; i < 4; ++i) {
      // 0 up, 1 down, 2 left, 3 right
      if (sens == 0) c.FillRect(Rect(cx - i, cy - 2 + i, cx + i + 1, cy - 1 + i));
      if (sens == 1) c.FillRect(Rect(cx - i, cy + 1 - i, cx + i + 1, cy + 2 - i));
      if (sens == 2) c.FillRect(Rect(cx - 2 + i, cy - i, cx - 1 + i, cy + i + 1));
      if (sens == 3) c.FillRect(Rect(cx + 1 - i, cy - i, cx + 2 - i, cy + i + 1));
    }
  };
  auto pouce = [&](TRect r) {
    c.Brush.Color = clBtnFace;
    c.FillRect(r);
    TRect f = r;
    c.Frame3D(f, clBtnHighlight, clBtnShadow, 1);
  };
  const TColor piste = 0xE0E0E0;
  if (barres_[SB_VERT].Max > 0) {
    TRect r = Rect(b + cw, b, b + cw + L, b + ch);
    c.Brush.Color = piste;
    c.FillRect(r);
    bouton(Rect(r.Left, r.Top, r.Right, r.Top + L), 0);
    bouton(Rect(r.Left, r.Bottom - L, r.Right, r.Bottom), 1);
    // The thumb's travel is the bar less two buttons and the thumb itself, each L long; max keeps
    // it at zero on a very short bar.
    const int course = std::max(0, ch - 3 * L);
    // The vertical position is read on a scale of 0 to 32767, not against Max. With a travel of
    // 152, position 16383 gives 75 and 32767 gives 152, where the thumb touches the lower button.
    // The 64-bit product avoids overflow.
    const int y = r.Top + L + static_cast<int>(int64_t(course) * barres_[SB_VERT].Position / 32767);
    pouce(Rect(r.Left, y, r.Right, y + L));
  }
  if (barres_[SB_HORZ].Max > 0) {
    TRect r = Rect(b, b + ch, b + cw, b + ch + L);
    c.Brush.Color = piste;
    c.FillRect(r);
    bouton(Rect(r.Left, r.Top, r.Left + L, r.Bottom), 2);
    bouton(Rect(r.Right - L, r.Top, r.Right, r.Bottom), 3);
    const int course = std::max(0, cw - 3 * L);
    // Here the position is measured against the bar's own Max: a travel of 100 with Position 25
    // and Max 50 puts the thumb 50 pixels past the left button.
    const int x = r.Left + L + static_cast<int>(int64_t(course) * barres_[SB_HORZ].Position /
                                                 std::max(1, barres_[SB_HORZ].Max));
    pouce(Rect(x, r.Top, x + L, r.Bottom));
  }
  // With both bars shown, neither covers the square where they meet.
  if (barres_[SB_VERT].Max > 0 && barres_[SB_HORZ].Max > 0) {
    c.Brush.Color = clBtnFace;
    c.FillRect(Rect(b + cw, b + ch, b + cw + L, b + ch + L));
  }
}

void TKalCustomList::DessinerLignes(const TInfosDessin& d) {
  if (d.LigneV == 0 && d.LigneH == 0) return;
  const int cw = LargeurClientInterne();
  TCanvas& c = vclliste_dessin_detail::CanvasBande(*this, clipBande_, Rect(0, 0, cw, HauteurClientInterne()));
  c.Brush.Style = bsSolid;
  // Silver lines would vanish on a silver ground, so gray replaces them there. ColorToRGB lets the
  // test also work for a system colour that resolves to silver.
  const TColor ligneDonnees = ColorToRGB(color_) == clSilver ? clGray : clSilver;
  const bool fV = options_ & goFixedVertLine, fH = options_ & goFixedHorzLine;
  const bool dV = options_ & goVertLine, dH = options_ & goHorzLine;
  // Draws the lines of one band. Columns are counted from col0 starting at x0, but nothing is
  // painted left of x1 or beyond x2; an empty band, such as the one for absent fixed columns,
  // returns at once.
  auto bande = [&](int col0, int colFin, int row0, int x0, int x1, int x2, int y1, int y2, bool optV, bool optH,
                   TColor ligne, TColor fond) {
    if (x2 <= x1 || y2 <= y1) return;
    auto horizontales = [&]() {
      if (d.LigneH == 0) return;
      // A line whose option is off is still filled, in the ground colour, because DessinerCellules
      // paints the cells but not the gaps between them.
      c.Brush.Color = optH ? ligne : fond;
      int y = row0 < fixedRows_ && y1 == 0 ? 0 : y1;
      for (int r = row0; r < rowCount_ && y < y2; ++r) {
        // The line lies under its row: a row 17 high starting at 0 has its one-pixel line at y =
        // 17, and the next row starts at 18. DessinerCellules advances by the same sum.
        y += GetRowHeights(r);
        c.FillRect(Rect(x1, y, x2, y + d.LigneH));
        y += d.LigneH;
      }
    };
    auto verticales = [&]() {
      if (d.LigneV == 0) return;
      c.Brush.Color = optV ? ligne : fond;
      int x = x0;
      for (int k = col0; k <= colFin && x < x2; ++k) {
        x += GetColWidths(k);
        // Skips a line hidden left of the band and trims one that straddles its edge. From x0 =
        // -30 with x1 = 0, a column 20 wide has its line at -10, so it is not drawn.
        if (x + d.LigneV > x1) c.FillRect(Rect(std::max(x, x1), y1, std::min(x + d.LigneV, x2), y2));
        x += d.LigneV;
      }
    };
    // The pass drawn last owns the crossings. Visible vertical lines go last so that horizontal
    // gaps in the ground colour cannot cut them; when they are off, the horizontal lines go last
    // for the same reason.
    if (optV) {
      horizontales();
      verticales();
    } else {
      verticales();
      horizontales();
    }
  };
  const int xDefile = d.FixeX - (colCount_ == 1 ? positionGauche_ : 0);
  const int derniere = colCount_ - rightFixedCols_ - 1;
  bande(0, fixedCols_ - 1, 0, 0, 0, d.FixeX, 0, d.FixeY, fV, fH, clBlack, fixedColor_);
  bande(hautGauche_.X, derniere, 0, xDefile, d.FixeX, d.LimiteDroite, 0, d.FixeY, fV, fH, clBlack, fixedColor_);
  bande(0, fixedCols_ - 1, hautGauche_.Y, 0, 0, d.FixeX, d.FixeY, d.GrilleY, fV, fH, clBlack, fixedColor_);
  bande(hautGauche_.X, derniere, hautGauche_.Y, xDefile, d.FixeX, d.LimiteDroite, d.FixeY, d.GrilleY, dV, dH,
        ligneDonnees, color_);
  if (rightFixedCols_ > 0) {
    bande(derniere + 1, colCount_ - 1, 0, d.LimiteDroite, d.LimiteDroite, cw, 0, d.FixeY, fV, fH, clBlack,
          fixedColor_);
    bande(derniere + 1, colCount_ - 1, hautGauche_.Y, d.LimiteDroite, d.LimiteDroite, cw, d.FixeY, d.GrilleY, fV,
          fH, clBlack, fixedColor_);
  }
}

// Paints one band, row by row and then column by column, while telling the owner which data row is
// current. Coordinates are client ones; the left cut of a scrolled column comes from clipBande_,
// not from the arguments.
void TKalCustomList::DessinerCellules(int PremiereCol, int PremiereLigne, int DebutX, int DebutY, int FinX,
                                      int FinY, TColor Couleur, TListKalDrawState EtatBase) {
  if (PremiereCol > colCount_ - 1) return;
  TInfosDessin d = InfosDessin();
  TCanvas& c = Canvas();
  // The starting column decides the zone, and the walk must not leave it. With 6 columns, 1 fixed
  // on each side, a start at 0 ends at 0, a start at 1 ends at 4 and a start at 5 ends at 5.
  const int derniereCol = (EtatBase & gdFixed) && PremiereCol < fixedCols_ ? fixedCols_ - 1
                          : PremiereCol >= colCount_ - rightFixedCols_ ? colCount_ - 1
                                                                        : colCount_ - rightFixedCols_ - 1;
  const int derniereLigne = PremiereLigne < fixedRows_ ? fixedRows_ - 1 : rowCount_ - 1;
  // A band without columns (no fixed column) holds no cell: no walk either.
  if (derniereCol < PremiereCol || DebutX >= FinX) return;
  const bool creation = kalOptions_ & AvecCreation;
  bool donnees = false;
  int y = DebutY;
  for (int r = PremiereLigne; r <= derniereLigne && y < FinY; ++r) {
    const int h = GetRowHeights(r);
    if (r >= fixedRows_) {
      // The owner may keep a cursor on its data. The first data row of the band saves it and goes
      // to that row; later rows advance by one step each. The step precedes the cells of the row,
      // so DessinerCellule finds the owner already in place. Header rows raise none of these
      // events.
      if (!donnees) {
        if (SurSauverPointeurs) SurSauverPointeurs(this);
        if (SurAccederAuPremier) SurAccederAuPremier(this, TListCoord{PremiereCol, r});
      } else if (SurAvancer) {
        SurAvancer(this, TListCoord{PremiereCol, r});
      }
      donnees = true;
    }
    // Selection numbers count data rows from 1: with fixedRows_ = 2, grid row 2 is number 1.
    const bool selectionnee = r >= fixedRows_ && !(kalOptions_ & SansSelection) && EstSelectionnee(r - fixedRows_ + 1);
    // The creation line is the last fixed row, just above the data.
    const bool ligneCreation = creation && r == fixedRows_ - 1;
    int x = DebutX;
    for (int col = PremiereCol; col <= derniereCol && x < FinX; ++col) {
      const int w = GetColWidths(col);
      TRect cell = Rect(x, y, x + w, y + h);
      TRect clip = IntersectRect(Rect(0, 0, FinX, FinY), cell);
      if (!clip.Vide()) {
        // gdSelected is set for the fixed columns of a selected row too, although the highlight
        // colours below go to the scrolling columns alone.
        TListKalDrawState etat = EtatBase | (selectionnee ? gdSelected : 0);
        TColor fond = Couleur, texte = font_.Color;
        if (defaultDrawing_) {
          c.Font = font_;
          const bool defile = col >= fixedCols_ && col < colCount_ - rightFixedCols_;
          if (selectionnee && defile) {
            fond = clHighlight;
            texte = clHighlightText;
          } else if (ligneCreation) {
            fond = createColor_;
          }
          c.Font.Color = texte;
          c.Brush.Style = bsSolid;
          c.Brush.Color = fond;
          c.FillRect(cell);
        }
        // DessinerCellule gets a copy, since cell is still needed for the relief and for the next
        // column's start.
        TRect r2 = cell;
        DessinerCellule(col, r, r2, etat);
        if (defaultDrawing_ && Ctl3D && (EtatBase & gdFixed) && !ligneCreation) {
          c.Brush.Style = bsSolid;
          c.Brush.Color = clBtnHighlight;
          // With fixed vertical lines, or in the band's first column, the cell gets its own left
          // and top highlight. Otherwise the top highlight starts one pixel further left, to run
          // on across the gap between columns.
          if ((options_ & goFixedVertLine) || col == PremiereCol) {
            c.FillRect(Rect(cell.Left, cell.Top, cell.Left + 1, cell.Bottom));
            c.FillRect(Rect(cell.Left, cell.Top, cell.Right, cell.Top + 1));
          } else {
            c.FillRect(Rect(cell.Left - 1, cell.Top, cell.Right, cell.Top + 1));
          }
        }
        if (defaultDrawing_) {
          c.Brush.Color = fond;
          c.Font.Color = texte;
        }
      }
      x = cell.Right + d.LigneV;
    }
    y += h + d.LigneH;
  }
  // Restores only if a data row was walked, since otherwise nothing was saved.
  if (donnees && SurRestaurerPointeurs) SurRestaurerPointeurs(this);
}

// ---- drag ghost ----

void TKalCustomList::CouleursFantomeParDefaut(TColor& Fond, TColor& Forme) {
  Forme = clWhite;
  const int b = borderStyle_ == bsSingle ? 2 : 0;
  const bool dedans = Rect(b, b, b + LargeurClientInterne(), b + HauteurClientInterne()).Contient(pointSouris_);
  Fond = dedans ? clNavy : (ModeEnCours == 4 ? clRed : clGreen);
}

namespace vclliste_dessin_detail {
std::string TexteFantome(TKalCustomList& l, TListCoord c) {
  std::string t = l.SurAccederInfoFantome ? l.SurAccederInfoFantome(&l, c.X, c.Y) : std::string();
  // Twelve blanks stand in for a missing text. The caption is then not empty, which
  // DeplacerFantome requires before it moves an existing ghost.
  return t.empty() ? std::string(12, ' ') : t;
}
}  // namespace vclliste_dessin_detail

// The first call of a drag creates the ghost, captions it from the pressed cell and shows it;
// later calls find FantomeCourant set and just move or update it. The line ghost is used only when
// ShowKalLigne is on and the owner supplies a text.
void TKalCustomList::DeplacerFantome(int X, int Y) {
  pointSouris_ = Point(X, Y);
  const TPoint ecran = ClientToScreen(Point(X, Y));
  const bool ligne = ShowKalLigne && SurAccederInfoFantome;
  // The owner's handler starts from the ghost's present colours, so one it leaves alone is kept.
  auto couleurs = [&]() {
    TColor fond = FantomeCourant->Color(), forme = FantomeCourant->Font().Color;
    if (SurAccederCouleursFantome) SurAccederCouleursFantome(this, fond, forme);
    else CouleursFantomeParDefaut(fond, forme);
    FantomeCourant->SetColor(fond);
    FantomeCourant->Font().Color = forme;
  };
  if (!FantomeCourant) {
    TListePourFantome l;
    l.Police = font_;
    l.ModeEnCours = ModeEnCours;
    l.DefaultColWidth = defaultColWidth_;
    l.DefaultRowHeight = defaultRowHeight_;
    PreparerFantomeGlisser(l);
    FantomeCourant->SetCaption(vclliste_dessin_detail::TexteFantome(*this, cellulePressee_));
    FantomeCourant->BringToFront();
    if (ligne) {
      PlacerFantomeLigne(ecran, pointSouris_, Width(), Height());
    } else {
      couleurs();
      PlacerFantome(ecran, false);
    }
    FantomeCourant->Show();
    return;
  }
  if (ligne) {
    const int b = borderStyle_ == bsSingle ? 2 : 0;
    int c = -1, r = -1;
    CelluleSousPoint(X - b, Y - b, c, r);
    // The owner is asked for a new text only when the pointer enters another cell; moves within a
    // cell just reposition the ghost.
    if (!(TListCoord{c, r} == celluleSurvolee_)) {
      celluleSurvolee_ = TListCoord{c, r};
      FantomeCourant->Hide();
      FantomeCourant->SetCaption(vclliste_dessin_detail::TexteFantome(*this, celluleSurvolee_));
      FantomeCourant->Show();
    }
    PlacerFantomeLigne(ecran, pointSouris_, Width(), Height());
  } else if (!FantomeCourant->Caption().empty()) {
    couleurs();
    PlacerFantome(ecran, false);
  }
}

// ---- header hints ----

bool TKalCustomList::AfficherBulleEntete(int X, int Y) {
  int c = -1, r = -1;
  CelluleSousPoint(X, Y, c, r);
  if (c < 0 || !CelluleBulle(c, r)) return false;
  SuspendreBulles(true);
  TListePourFantome l;
  l.Police = font_;
  l.DefaultColWidth = defaultColWidth_;
  l.DefaultRowHeight = defaultRowHeight_;
  PreparerFantomeBulle(l);
  const std::string t = TexteBulle(c, r);
  if (t.empty()) {
    DetruireFantome();
    SuspendreBulles(false);
    return false;
  }
  FantomeCourant->SetCaption(t);
  FantomeCourant->BringToFront();
  TRect cell = RectangleCellule(c, r);
  const int b = borderStyle_ == bsSingle ? 2 : 0;
  TPoint p = Point(cell.Left + b, cell.Top + b);
  // The hint goes below the cell if the control is tall enough for the fixed rows and one more:
  // with one fixed row of 20, from a height of 40. Otherwise it covers the cell.
  if (Height() >= (fixedRows_ + 1) * defaultRowHeight_) p.Y = cell.Bottom + InfosDessin().LigneH + b;
  PlacerFantome(ClientToScreen(p), true);
  FantomeCourant->Show();
  bulleEnTete_ = true;
  return true;
}

void TKalCustomList::SurvolEntete(int X, int Y) {
  if (!ShowKalHint) return;
  int c = -1, r = -1;
  CelluleSousPoint(X, Y, c, r);
  auto rendreCurseur = [&]() {
    if (curseurBulle_) {
      Cursor = curseurAvantBulle_;
      curseurBulle_ = false;
    }
  };
  if (c >= 0 && CelluleBulle(c, r)) {
    const std::string t = TexteBulle(c, r);
    if (t.empty()) {
      rendreCurseur();
      return;
    }
    // The old cursor is saved on entry only. Saving it at each move would store HintCursor itself
    // and lose the original.
    if (!curseurBulle_) {
      curseurAvantBulle_ = Cursor;
      Cursor = HintCursor;
      curseurBulle_ = true;
    }
    if (bulleEnTete_ && FantomeCourant && t != FantomeCourant->Caption()) {
      FantomeCourant->SetCaption(t);
      TRect cell = RectangleCellule(c, r);
      const int b = borderStyle_ == bsSingle ? 2 : 0;
      TPoint p = Point(cell.Left + b, cell.Top + b);
      if (Height() >= (fixedRows_ + 1) * defaultRowHeight_) p.Y = cell.Bottom + InfosDessin().LigneH + b;
      FantomeCourant->BringToFront();
      PlacerFantome(ClientToScreen(p), true);
      FantomeCourant->Show();
      FantomeCourant->Invalidate();
    }
    return;
  }
  rendreCurseur();
  if (bulleEnTete_ && FantomeCourant) {
    FantomeCourant->Hide();
    // Clearing the caption makes the next header text differ from it, so the test above shows the
    // hidden hint again even on return to the same cell.
    FantomeCourant->SetCaption("");
    if (X < 0 || Y < 0 || X >= LargeurClientInterne() || Y >= HauteurClientInterne()) FinBulleEntete();
  }
}

// Undoes what AfficherBulleEntete set up. The cursor is given back by SurvolEntete, not here.
void TKalCustomList::FinBulleEntete() {
  DetruireFantome();
  SuspendreBulles(false);
  bulleEnTete_ = false;
}
