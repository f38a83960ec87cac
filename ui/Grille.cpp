/*
 * Lays out, paints and scrolls a grid of equal cells. Setters that affect sizes store their value
 * and call Disposer, which gets a layout from CalculerDispositionGrille, keeps it in dispo_ and
 * places the strips, bars and surface by it. Painting, hit-testing and scrolling read dispo_, so
 * they are as current as the last layout; after a direct write to a public field such as
 * BevelWidth or MargeDroite, Disposer must be called. The surface holds the whole grid at full
 * size and slides under the scroll area, and its mouse events become cell callbacks.
 */
#include "ui/Grille.h"

#include <algorithm>

#include "platform/Forms.h"
#include "ui/RafraichirControles.h"

VESTRAL_CLASSE_IMPL(TTitresGrille, TCustomControl)
VESTRAL_CLASSE_IMPL(TSurfaceGrille, TCustomControl)
VESTRAL_CLASSE_IMPL(TCustomGrille, TCustomControl)

DispositionGrille CalculerDispositionGrille(const EntreesDispositionGrille& e) {
  DispositionGrille d;
  d.ColonnesVisibles = e.ColonnesVoulues;
  d.LignesVisibles = e.LignesVoulues;
  const int b = e.Biseau;
  // Depends on the current visible counts, so it must run again whenever they change. A bar
  // appears when fewer cells are shown than exist, and it takes its thickness from the other
  // direction: a horizontal bar costs height.
  auto barres = [&] {
    d.BarreHorizontale = d.ColonnesVisibles < e.NombreColonnes;
    d.BarreVerticale = d.LignesVisibles < e.NombreLignes;
    d.Zone = Bounds(b + e.LargeurTitresLignes, b + e.HauteurTitresColonnes,
                    e.Largeur - e.LargeurTitresLignes - 2 * b - e.MargeDroite - 4,
                    e.Hauteur - e.HauteurTitresColonnes - 2 * b - e.MargeBas - 4);
    d.LargeurUtile = d.Zone.Width() - (d.BarreVerticale ? e.EpaisseurBarre : 0);
    d.HauteurUtile = d.Zone.Height() - (d.BarreHorizontale ? e.EpaisseurBarre : 0);
  };
  barres();
  // The wanted counts must be at least 1 here, which the grid's setters ensure. With 503 usable
  // pixels and 5 columns a cell is 100 wide; the remainder is dropped.
  d.LargeurCellule = d.LargeurUtile / d.ColonnesVisibles;
  d.HauteurCellule = d.HauteurUtile / d.LignesVisibles;

  const bool sousMinL = e.LargeurMinimale > 0 && d.LargeurCellule < e.LargeurMinimale;
  const bool sousMinH = e.HauteurMinimale > 0 && d.HauteurCellule < e.HauteurMinimale;
  // Too small a cell means showing fewer, larger ones. A cell of zero or negative size with no
  // minimum set skips this step and ends as a hidden area below.
  if ((d.LargeurCellule > 0 || e.LargeurMinimale > 0) && (d.HauteurCellule > 0 || e.HauteurMinimale > 0) &&
      (sousMinL || sousMinH)) {
    // For a minimum of 120 in 503 pixels, 503 / 120 gives 4 columns, which are then widened to 503
    // / 4 = 125.
    if (sousMinL) d.ColonnesVisibles = d.LargeurUtile / e.LargeurMinimale;
    if (sousMinH) d.LignesVisibles = d.HauteurUtile / e.HauteurMinimale;
    barres();
    // Not even one cell fits at its minimum size; leaving here also avoids dividing by zero.
    if (d.ColonnesVisibles < 1 || d.LignesVisibles < 1) {
      d.ZoneVisible = false;
      return d;
    }
    d.LargeurCellule = d.LargeurUtile / d.ColonnesVisibles;
    d.HauteurCellule = d.HauteurUtile / d.LignesVisibles;
  }
  // Shrinks the area to whole cells plus 2 pixels and the bar, so no partial cell shows at the
  // edge: 5 columns of 100 give 502 without a vertical bar.
  d.Zone.Right = d.Zone.Left + d.LargeurCellule * d.ColonnesVisibles + 2 + (d.BarreVerticale ? e.EpaisseurBarre : 0);
  d.Zone.Bottom = d.Zone.Top + d.HauteurCellule * d.LignesVisibles + 2 + (d.BarreHorizontale ? e.EpaisseurBarre : 0);
  if (d.LargeurCellule < 1 || d.HauteurCellule < 1) {
    d.ZoneVisible = false;
    return d;
  }
  d.ZoneVisible = true;
  // The surface spans the full counts, not the visible ones: 7 columns of 100 make it 702 wide.
  d.LargeurSurface = e.NombreColonnes * d.LargeurCellule + 2;
  d.HauteurSurface = e.NombreLignes * d.HauteurCellule + 2;
  return d;
}

TRect RectangleCelluleGrille(int aColonne, int aLigne, int aLargeur, int aHauteur) {
  // The 1 leaves room for the first grid line. The bottom reaches 2 pixels further than the cell
  // height, so cell (2, 3) at 100 by 20 is (201, 61, 301, 83) although the next row starts at 81.
  int l = aColonne * aLargeur + 1, t = aLigne * aHauteur + 1;
  return Rect(l, t, l + aLargeur, t + aHauteur + 2);
}

// ---- titles ----

TTitresGrille::TTitresGrille(TCustomGrille* aGrille, bool aColonnes)
    : TCustomControl(aGrille), grille_(aGrille), colonnes_(aColonnes) {
  SetParent(aGrille);
  // Disposer reads this thickness back as a layout input; the strip's length is set there.
  if (aColonnes) SetHeight(20); else SetWidth(40);
}

void TTitresGrille::Paint() {
  TCanvas& c = Canvas();
  c.Font.Assign(Font());
  c.Brush.Color = clBtnFace;
  c.FillRect(Rect(0, 0, w_, h_));
  const int n = colonnes_ ? grille_->NombreColonnes() : grille_->NombreLignes();
  const int pas = colonnes_ ? grille_->LargeurCellule() : grille_->HauteurCellule();
  if (pas <= 0 || !grille_->ZoneDefilement()->Visible()) return;
  // Titles line up with the cells under the scroll area.
  const TRect zone = grille_->ZoneDefilement()->BoundsRect();
  // Converts the scroll area's position into the strip's own coordinates; the 1 matches the
  // surface's offset in PlacerSurface. With the area at 41, the strip at 1 and a scroll of 190,
  // the origin is -149, so with 95-pixel cells title 2 starts at 41.
  const int origine = colonnes_ ? zone.Left - l_ + 1 - grille_->DecalageX() : zone.Top - t_ + 1 - grille_->DecalageY();
  c.SetBkMode(TRANSPARENT);
  for (int i = 0; i < n; ++i) {
    int a = origine + i * pas;
    TRect r = colonnes_ ? Rect(a, 0, a + pas, h_) : Rect(0, a, w_, a + pas);
    // Titles scrolled wholly out of the strip are skipped.
    if ((colonnes_ ? r.Right : r.Bottom) <= 0 || (colonnes_ ? r.Left >= w_ : r.Top >= h_)) continue;
    TRect cadre = r;
    c.Frame3D(cadre, clBtnHighlight, clBtnShadow, 1);
    // A missing title leaves an empty framed box, and surplus titles are ignored.
    if (i < static_cast<int>(Titres.size()))
      c.DrawText(Titres[i], cadre, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

// ---- cell surface ----

TSurfaceGrille::TSurfaceGrille(TCustomGrille* aGrille) : TCustomControl(aGrille), grille_(aGrille) {
  color_ = clWindow;
}

void TSurfaceGrille::Paint() {
  TCanvas& c = Canvas();
  c.Brush.Color = Color();
  c.FillRect(Rect(0, 0, w_, h_));
  const int lc = grille_->LargeurCellule(), hc = grille_->HauteurCellule();
  if (lc <= 0 || hc <= 0) return;
  c.Pen.Color = grille_->CouleurLignes;
  // The <= draws the closing line too: 7 columns need 8 vertical lines.
  for (int col = 0; col <= grille_->NombreColonnes(); ++col) {
    c.MoveTo(col * lc, 0);
    c.LineTo(col * lc, grille_->NombreLignes() * hc + 1);
  }
  for (int lig = 0; lig <= grille_->NombreLignes(); ++lig) {
    c.MoveTo(0, lig * hc);
    c.LineTo(grille_->NombreColonnes() * lc + 1, lig * hc);
  }
  // Cells come after the lines, so a handler may paint over them. Going row by row lets each row
  // cover the 2 pixels by which the rectangles above overlap it.
  if (!grille_->OnDessinerCellule) return;
  for (int lig = 0; lig < grille_->NombreLignes(); ++lig)
    for (int col = 0; col < grille_->NombreColonnes(); ++col)
      grille_->OnDessinerCellule(grille_, c, col, lig, grille_->RectangleCellule(col, lig));
}

void TSurfaceGrille::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  int col = 0, lig = 0;
  if (Button == mbLeft && grille_->CelluleSousPoint(X, Y, col, lig) && grille_->OnCliquerCellule)
    grille_->OnCliquerCellule(grille_, col, lig, Shift);
  // The cell is looked up again because OnCliquerCellule may have changed the counts or the cell
  // size; a drag starts only if the point still falls on a cell.
  if (Button == mbLeft && grille_->CelluleSousPoint(X, Y, col, lig)) {
    enfonce_ = true;
    if (grille_->OnEnfoncerCellule) grille_->OnEnfoncerCellule(grille_, col, lig);
  }
}

void TSurfaceGrille::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  int col = 0, lig = 0;
  // Without a held button, points outside the cells are ignored, but moves over cells are still
  // reported. During a drag the cell is clamped to the grid instead.
  const bool lSur = enfonce_ ? grille_->CelluleLaPlusProche(X, Y, col, lig) : grille_->CelluleSousPoint(X, Y, col, lig);
  if (lSur && grille_->OnDeplacerCellule) grille_->OnDeplacerCellule(grille_, col, lig);
}

void TSurfaceGrille::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  // A release is reported only for a press that began on a cell.
  if (Button != mbLeft || !enfonce_) return;
  // Cleared before the callback, so a handler that triggers further mouse moves finds the drag
  // already over.
  enfonce_ = false;
  int col = 0, lig = 0;
  if (grille_->CelluleLaPlusProche(X, Y, col, lig) && grille_->OnRelacherCellule)
    grille_->OnRelacherCellule(grille_, col, lig);
}

// ---- grid ----

TCustomGrille::TCustomGrille(TComponent* AOwner) : TCustomControl(AOwner) {
  // The size is written straight to the fields: Disposer dereferences the children created below,
  // so no layout may run before they exist.
  w_ = 300;
  h_ = 200;
  titresColonnes_ = new TTitresGrille(this, true);
  titresLignes_ = new TTitresGrille(this, false);
  zone_ = new TCustomControl(this);
  zone_->SetParent(this);
  zone_->SetColor(clBtnShadow);
  surface_ = new TSurfaceGrille(this);
  surface_->SetParent(zone_);
  barreH_ = new TScrollBar(this);
  barreH_->SetParent(zone_);
  barreV_ = new TScrollBar(this);
  barreV_->SetKind(sbVertical);
  barreV_->SetParent(zone_);
  auto defiler = [this](TObject*) { PlacerSurface(); };
  barreH_->OnChange = defiler;
  barreV_->OnChange = defiler;
  zone_->Hide();
}

// Negative or unchanged counts are dropped without notification. Otherwise the layout runs before
// the callback, so the handler reads the new sizes; the view returns to the first cell when both
// counts are non-zero.
void TCustomGrille::GrilleAffecterNombreColonnes(int n) {
  if (n < 0 || n == colonnes_) return;
  colonnes_ = n;
  if (colonnes_ && lignes_) {
    Disposer();
    GrilleMontrerCellule(0, 0);
  } else {
    Disposer();
  }
  if (OnNombreColonnesChange) OnNombreColonnesChange(this);
}

void TCustomGrille::GrilleAffecterNombreLignes(int n) {
  if (n < 0 || n == lignes_) return;
  lignes_ = n;
  if (colonnes_ && lignes_) {
    Disposer();
    GrilleMontrerCellule(0, 0);
  } else {
    Disposer();
  }
  if (OnNombreLignesChange) OnNombreLignesChange(this);
}

void TCustomGrille::GrilleAffecterColonnesVisibles(int n) {
  // Values below 1 are refused because the layout divides by this count.
  if (n < 1 || n == colonnesVoulues_) return;
  colonnesVoulues_ = n;
  Disposer();
  GrilleMontrerCellule(0, 0);
}

void TCustomGrille::GrilleAffecterLignesVisibles(int n) {
  if (n < 1 || n == lignesVoulues_) return;
  lignesVoulues_ = n;
  Disposer();
  GrilleMontrerCellule(0, 0);
}

// Zero or less switches the minimum off.
void TCustomGrille::GrilleAffecterLargeurMinimaleCellule(int l) {
  if (l == largeurMin_) return;
  largeurMin_ = l;
  Disposer();
}

void TCustomGrille::GrilleAffecterHauteurMinimaleCellule(int h) {
  if (h == hauteurMin_) return;
  hauteurMin_ = h;
  Disposer();
}

// The variant records on which side of the reference the mode last lay. With reference 3, mode 5
// gives 2, and going back to 3 keeps 2; mode 2 gives 1.
void TCustomGrille::GrilleAffecterMode(int m) {
  if (m == mode_) return;
  mode_ = m;
  if (mode_ < reference_) variante_ = 1;
  else if (mode_ > reference_) variante_ = 2;
  surface_->Invalidate();
}

// The variant is left as it is until the next change of mode.
void TCustomGrille::GrilleAffecterReference(int r) { reference_ = r; }

void TCustomGrille::GrilleAffecterTitresColonnes(const std::vector<std::string>& l) {
  titresColonnes_->Titres = l;
  titresColonnes_->Invalidate();
}

void TCustomGrille::GrilleAffecterTitresLignes(const std::vector<std::string>& l) {
  titresLignes_->Titres = l;
  titresLignes_->Invalidate();
}

void TCustomGrille::GrilleAffecterHauteurEnTeteColonnes(int h) {
  titresColonnes_->SetHeight(h);
  Disposer();
}

void TCustomGrille::GrilleAffecterLargeurEnTeteLignes(int l) {
  titresLignes_->SetWidth(l);
  Disposer();
}

// Repaint draws at once, whereas Invalidate would wait for the next paint.
void TCustomGrille::GrilleRafraichir() { surface_->Repaint(); }

void TCustomGrille::GrilleInvaliderZone(TPoint aPremiere, TPoint aDerniere) {
  (void)RectangleZoneCellules(aPremiere, aDerniere);
  // The adapter repaints whole controls: the surface covers the zone.
  surface_->Invalidate();
}

TRect TCustomGrille::RectangleCellule(int aColonne, int aLigne) const {
  return RectangleCelluleGrille(aColonne, aLigne, dispo_.LargeurCellule, dispo_.HauteurCellule);
}

TRect TCustomGrille::RectangleZoneCellules(TPoint aPremiere, TPoint aDerniere) const {
  // The two cells may be any opposite corners, in either order.
  TRect a = RectangleCellule(aPremiere.X, aPremiere.Y), b = RectangleCellule(aDerniere.X, aDerniere.Y);
  return Rect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
              std::max(a.Bottom, b.Bottom));
}

bool TCustomGrille::CelluleSousPoint(int X, int Y, int& aColonne, int& aLigne) const {
  // Points below 1 need their own test, since integer division would turn (0 - 1) / 100 into
  // column 0.
  if (dispo_.LargeurCellule <= 0 || dispo_.HauteurCellule <= 0 || X < 1 || Y < 1) return false;
  aColonne = (X - 1) / dispo_.LargeurCellule;
  aLigne = (Y - 1) / dispo_.HauteurCellule;
  // The outputs are already written when this is false, so callers must check the result first.
  return aColonne < colonnes_ && aLigne < lignes_;
}

// Scrolls just far enough. With 5 of 7 columns visible from column 0, asking for column 6 makes
// column 2 the first: (6 - 5 + 1) cells. A cell before the first visible one becomes the first,
// and one already in range moves nothing.
void TCustomGrille::GrilleMontrerCellule(int aColonne, int aLigne) {
  const int lc = dispo_.LargeurCellule, hc = dispo_.HauteurCellule;
  if (lc <= 0 || hc <= 0) return;
  int f = barreH_->Position() / lc, v = dispo_.ColonnesVisibles;
  if (aColonne > f + v - 1) barreH_->SetPosition((aColonne - v + 1) * lc);
  else if (aColonne < f) barreH_->SetPosition(aColonne * lc);
  f = barreV_->Position() / hc;
  v = dispo_.LignesVisibles;
  if (aLigne > f + v - 1) barreV_->SetPosition((aLigne - v + 1) * hc);
  else if (aLigne < f) barreV_->SetPosition(aLigne * hc);
}

void TCustomGrille::Redimensionne() {
  TCustomControl::Redimensionne();
  Disposer();
}

void TCustomGrille::Disposer() {
  // Redimensionne also leads here, so a resize set off while the children are being placed must
  // not start a nested layout.
  if (disposition_) return;
  disposition_ = true;
  // Each bevel in use adds BevelWidth once per side.
  const int b = (BevelInner != bvNone ? BevelWidth : 0) + (BevelOuter != bvNone ? BevelWidth : 0);
  EntreesDispositionGrille e;
  e.Largeur = w_;
  e.Hauteur = h_;
  e.Biseau = b;
  e.LargeurTitresLignes = titresLignes_->Width();
  e.HauteurTitresColonnes = titresColonnes_->Height();
  e.MargeDroite = MargeDroite;
  e.MargeBas = MargeBas;
  e.NombreColonnes = colonnes_;
  e.NombreLignes = lignes_;
  e.ColonnesVoulues = colonnesVoulues_;
  e.LignesVoulues = lignesVoulues_;
  e.LargeurMinimale = largeurMin_;
  e.HauteurMinimale = hauteurMin_;
  e.EpaisseurBarre = LargeurBarreDefilement;
  dispo_ = CalculerDispositionGrille(e);
  // Counts of zero keep the scroll area hidden whatever the size.
  const bool visible = dispo_.ZoneVisible && colonnes_ > 0 && lignes_ > 0;
  if (dispo_.ZoneVisible || (dispo_.LargeurCellule >= 1 && dispo_.HauteurCellule >= 1)) {
    const TRect z = dispo_.Zone;
    zone_->SetBounds(z.Left, z.Top, z.Width(), z.Height());
    const int ep = LargeurBarreDefilement;
    // Both bars stop short of the corner where they would cross.
    const int vueL = z.Width() - (dispo_.BarreVerticale ? ep : 0);
    const int vueH = z.Height() - (dispo_.BarreHorizontale ? ep : 0);
    barreH_->SetVisible(dispo_.BarreHorizontale);
    barreV_->SetVisible(dispo_.BarreVerticale);
    barreH_->SetBounds(0, vueH, vueL, ep);
    barreV_->SetBounds(vueL, 0, ep, vueH);
    barreH_->SmallChange = barreH_->LargeChange = std::max(1, dispo_.LargeurCellule);
    barreV_->SmallChange = barreV_->LargeChange = std::max(1, dispo_.HauteurCellule);
    // The range ends where the last cell meets the edge: 7 columns of 95 make a 667 surface, the
    // view of 5 is 477, and the maximum is 190, two columns.
    barreH_->SetParams(barreH_->Position(), 0, std::max(0, dispo_.LargeurSurface - vueL));
    barreV_->SetParams(barreV_->Position(), 0, std::max(0, dispo_.HauteurSurface - vueH));
    // Needed even when no bar moved, because the surface's size may have changed.
    PlacerSurface();
  }
  zone_->SetVisible(visible);
  if (dispo_.ZoneVisible) {
    const int th = titresColonnes_->Height(), tl = titresLignes_->Width();
    if (RegleCoin == 1) {
      titresColonnes_->SetBounds(b, b, w_ - 2 * b - 6, th);
      titresLignes_->SetBounds(b, b + th, tl, h_ - th - 2 * b - 6);
    } else {
      titresLignes_->SetBounds(b, b, tl, h_ - 2 * b - 6);
      titresColonnes_->SetBounds(b + tl, b, w_ - tl - 2 * b - 6, th);
    }
    titresColonnes_->Invalidate();
    titresLignes_->Invalidate();
  }
  Invalidate();
  disposition_ = false;
}

bool TCustomGrille::CelluleLaPlusProche(int X, int Y, int& aColonne, int& aLigne) const {
  const int lc = LargeurCellule(), hc = HauteurCellule();
  // Both counts must be positive, or std::clamp below would get an upper bound under its lower
  // one.
  if (lc <= 0 || hc <= 0 || colonnes_ <= 0 || lignes_ <= 0) return false;
  // With 7 columns of 100, X = 950 gives 9 and is clamped to column 6.
  aColonne = std::clamp((X - 1) / lc, 0, colonnes_ - 1);
  aLigne = std::clamp((Y - 1) / hc, 0, lignes_ - 1);
  if (X < 1) aColonne = 0;
  if (Y < 1) aLigne = 0;
  return true;
}

void TCustomGrille::PlacerSurface() {
  // Scrolling right by 190 puts the left edge at -189. The strips are repainted because their
  // titles use the same bar positions.
  surface_->SetBounds(1 - barreH_->Position(), 1 - barreV_->Position(), dispo_.LargeurSurface,
                      dispo_.HauteurSurface);
  titresColonnes_->Invalidate();
  titresLignes_->Invalidate();
}

void TCustomGrille::Paint() {
  TCanvas& c = Canvas();
  c.Brush.Color = Color();
  c.FillRect(Rect(0, 0, w_, h_));
  TRect r = Rect(0, 0, w_, h_);
  // A bevel style other than bvNone and bvLowered is framed as raised.
  if (BevelOuter != bvNone)
    c.Frame3D(r, BevelOuter == bvLowered ? clBtnShadow : clBtnHighlight,
              BevelOuter == bvLowered ? clBtnHighlight : clBtnShadow, BevelWidth);
  if (BevelInner != bvNone)
    c.Frame3D(r, BevelInner == bvLowered ? clBtnShadow : clBtnHighlight,
              BevelInner == bvLowered ? clBtnHighlight : clBtnShadow, BevelWidth);
}

void InstallerRafraichissementGrilles() {
  // The result tells the hook's caller whether the control was a grid; the cast yields null for
  // other types.
  CrochetRafraichirGrille = [](TControl* c) {
    auto* g = dynamic_cast<TCustomGrille*>(c);
    if (g) g->GrilleRafraichir();
    return g != nullptr;
  };
}
