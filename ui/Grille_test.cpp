/*
 * Checks the layout rule on plain numbers first, then a real grid on a form. The fixture gives
 * each grid test a 540 by 280 grid, whose default one-pixel outer bevel and 40 by 20 title strips
 * enter the expected sizes. The tests change the grid through its setters, then read back
 * geometry, notifications, captured pixels and an injected click.
 */
#include <gtest/gtest.h>

#include "testsupport/EnvironnementUi.h"
#include "ui/Grille.h"
#include "ui/RafraichirControles.h"

TEST(DispositionGrille, CellSizeFromUsableSizeAndMinimum) {
  // Usable width 503: the grid is 507 wide (4 for the frame) with no vertical bar.
  EntreesDispositionGrille e;
  e.Largeur = 507;
  e.Hauteur = 104;
  e.NombreColonnes = 7;
  e.NombreLignes = 1;
  e.ColonnesVoulues = 5;
  e.LignesVoulues = 1;
  DispositionGrille d = CalculerDispositionGrille(e);
  // Showing 5 of 7 columns calls for a horizontal bar, while the single row needs no vertical one.
  EXPECT_TRUE(d.BarreHorizontale);
  EXPECT_FALSE(d.BarreVerticale);
  EXPECT_EQ(d.LargeurUtile, 503);
  EXPECT_EQ(d.LargeurCellule, 100);
  EXPECT_EQ(d.ColonnesVisibles, 5);
  // The height loses 4 for the frame, then 17 to the horizontal bar.
  EXPECT_EQ(d.HauteurCellule, 100 - 17);
  // The area is trimmed from 503 to 502 pixels, since five cells of 100 leave 3 over and only 2
  // are kept.
  EXPECT_EQ(d.Zone, Bounds(0, 0, 5 * 100 + 2, 83 + 2 + 17));
  EXPECT_EQ(d.LargeurSurface, 7 * 100 + 2);

  // Cells of 100 are now too narrow: 503 / 120 leaves 4 columns, which share the width at 125
  // each.
  e.LargeurMinimale = 120;
  d = CalculerDispositionGrille(e);
  EXPECT_TRUE(d.ZoneVisible);
  EXPECT_EQ(d.ColonnesVisibles, 4);
  EXPECT_EQ(d.LargeurCellule, 125);

  e.LargeurMinimale = 600;  // not even one column fits
  EXPECT_FALSE(CalculerDispositionGrille(e).ZoneVisible);

  // Titles, bevels and margins move and shrink the scroll area.
  e = {};
  e.Largeur = 300;
  e.Hauteur = 200;
  e.Biseau = 2;
  e.LargeurTitresLignes = 40;
  e.HauteurTitresColonnes = 20;
  e.MargeDroite = 3;
  e.NombreColonnes = e.NombreLignes = 2;
  e.ColonnesVoulues = e.LignesVoulues = 2;
  d = CalculerDispositionGrille(e);
  // The bevel of 2 plus the 40 of row titles.
  EXPECT_EQ(d.Zone.Left, 42);
  EXPECT_EQ(d.Zone.Top, 22);
  // Both sides of the bevel count, and no bar is needed for 2 of 2 columns: 249 / 2 gives 124.
  EXPECT_EQ(d.LargeurCellule, (300 - 40 - 4 - 3 - 4) / 2);
  EXPECT_EQ(d.HauteurCellule, (200 - 20 - 4 - 4) / 2);
}

TEST(DispositionGrille, CellRectangles) {
  // The bottom is 1 + 20 + 2, as a cell rectangle extends 2 pixels beyond the cell height.
  EXPECT_EQ(RectangleCelluleGrille(0, 0, 100, 20), Rect(1, 1, 101, 23));
  EXPECT_EQ(RectangleCelluleGrille(2, 3, 100, 20), Rect(201, 61, 301, 83));
}

class GrilleEnTete : public EnvironnementUi {
 protected:
  void SetUp() override {
    EnvironnementUi::SetUp();
    fiche = new TForm();
    fiche->SetBounds(0, 0, 560, 300);
    grille = new TCustomGrille(fiche);
    grille->SetParent(fiche);
    grille->SetBounds(10, 10, 540, 280);
  }
  void TearDown() override {
    // The form owns the grid, so deleting the form frees both; this happens before the environment
    // is taken down.
    delete fiche;
    EnvironnementUi::TearDown();
  }
  TForm* fiche = nullptr;
  TCustomGrille* grille = nullptr;
};

TEST_F(GrilleEnTete, CountsShowAndHideTheCellsAndNotify) {
  int notifCol = 0, notifLig = 0;
  grille->OnNombreColonnesChange = [&](TObject*) { ++notifCol; };
  grille->OnNombreLignesChange = [&](TObject*) { ++notifLig; };
  grille->GrilleAffecterNombreColonnes(7);
  EXPECT_FALSE(grille->ZoneDefilement()->Visible());  // still no rows
  grille->GrilleAffecterNombreLignes(10);
  grille->GrilleAffecterColonnesVisibles(5);
  grille->GrilleAffecterLignesVisibles(8);
  EXPECT_TRUE(grille->ZoneDefilement()->Visible());
  // Each count was set once, and changing the visible counts raises no notification.
  EXPECT_EQ(notifCol, 1);
  EXPECT_EQ(notifLig, 1);
  grille->GrilleAffecterNombreColonnes(7);  // unchanged
  // A negative count is ignored just as an unchanged one is.
  grille->GrilleAffecterNombreColonnes(-1);
  EXPECT_EQ(notifCol, 1);
  grille->GrilleAffecterColonnesVisibles(0);  // ignored
  EXPECT_EQ(grille->ColonnesVisibles(), 5);

  // 540 wide, one-pixel lowered bevel, 40-pixel row titles: usable 540-40-2-4-17 = 477.
  EXPECT_EQ(grille->LargeurCellule(), 477 / 5);
  EXPECT_EQ(grille->GrilleLargeurEnTeteLignes(), 40);
  EXPECT_EQ(grille->TitresColonnes()->BoundsRect(), Bounds(1, 1, 540 - 2 - 6, 20));
  EXPECT_EQ(grille->TitresLignes()->BoundsRect(), Bounds(1, 21, 40, 280 - 20 - 2 - 6));
  // The surface covers all 7 columns, 667 pixels, though 5 are visible.
  EXPECT_EQ(grille->Surface()->Width(), 7 * (477 / 5) + 2);

  grille->GrilleMontrerCellule(6, 9);  // the last cell becomes the bottom-right visible one
  // Column 6 with 5 visible makes column 2 the first one; row 9 with 8 visible likewise makes row
  // 2 the first.
  EXPECT_EQ(grille->DecalageX(), 2 * grille->LargeurCellule());
  EXPECT_EQ(grille->DecalageY(), 2 * grille->HauteurCellule());

  // Zero is a valid count: it hides the cells and still notifies.
  grille->GrilleAffecterNombreColonnes(0);
  EXPECT_FALSE(grille->ZoneDefilement()->Visible());
  EXPECT_EQ(notifCol, 2);
}

TEST_F(GrilleEnTete, PaintsTitlesAndCellsAndReportsClickedCell) {
  grille->GrilleAffecterLargeurEnTeteLignes(60);
  grille->GrilleAffecterNombreColonnes(5);
  grille->GrilleAffecterNombreLignes(6);
  grille->GrilleAffecterColonnesVisibles(5);
  grille->GrilleAffecterLignesVisibles(6);
  grille->GrilleAffecterTitresColonnes({"lundi", "mardi", "mercredi", "jeudi", "vendredi"});
  grille->GrilleAffecterTitresLignes({"M1", "M2", "M3", "S1", "S2", "S3"});
  int dessinsOrigine = 0;
  // Counting cell (0, 0) shows whether the surface was painted, and the yellow fill gives the
  // pixel checks a known cell.
  grille->OnDessinerCellule = [&](TCustomGrille*, TCanvas& c, int col, int lig, const TRect& r) {
    if (col == 0 && lig == 0) ++dessinsOrigine;
    if (col == 1 && lig == 2) {
      c.Brush.Color = clYellow;
      c.FillRect(r);
    }
  };
  int colClic = -1, ligClic = -1;
  grille->OnCliquerCellule = [&](TCustomGrille*, int col, int lig, TShiftState) {
    colClic = col;
    ligClic = lig;
  };
  auto* autre = new TPanel(fiche);
  autre->SetParent(fiche);
  InstallerRafraichissementGrilles();
  // Discards paints made during setup, so the count reflects the refresh below.
  dessinsOrigine = 0;
  RafraichirControlesEnfants(fiche);  // the grid repaints its cells at once
  // The hook is global and would otherwise stay installed for later tests.
  CrochetRafraichirGrille = nullptr;
  EXPECT_GE(dessinsOrigine, 1);
  delete autre;

  const TRect r = grille->RectangleCellule(1, 2);
  const TPoint o = grille->Surface()->OrigineDansFiche();
  const TPoint g = grille->OrigineDansFiche();
  QImage img = CaptureControle(grille);
  // Both origins are in form coordinates, so their difference turns a surface point into a point
  // of the grid's image.
  EXPECT_EQ(PixelDe(img, o.X - g.X + (r.Left + r.Right) / 2, o.Y - g.Y + r.Top + 3), ColorToRGB(clYellow));
  // One cell further right, just inside cell (2, 2): the yellow must not have spilled over.
  EXPECT_EQ(PixelDe(img, o.X - g.X + r.Left + 3 + grille->LargeurCellule(), o.Y - g.Y + r.Top + 3), ColorToRGB(clWindow));
  SauverPngSiDemande(grille, "grille_en_tete");

  // The click is given in form coordinates, 5 pixels inside cell (1, 2).
  fiche->InjecterClic(o.X + r.Left + 5, o.Y + r.Top + 5);
  EXPECT_EQ(colClic, 1);
  EXPECT_EQ(ligClic, 2);
}
