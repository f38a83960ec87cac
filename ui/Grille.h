// Header grid: a grid of equal cells under a row of column titles and beside a
// column of row titles. The screens set its counts and titles; the layout turns
// the grid's size into a cell size, and the views laid over it place themselves
// by the cell rectangles. The grid paints its titles and cell lines itself and
// hands each cell to OnDessinerCellule; a press on a cell raises OnCliquerCellule.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/StdCtrls.h"

// Inputs of the layout rule (pixels and counts).
struct EntreesDispositionGrille {
  int Largeur = 0, Hauteur = 0;       // the grid's size
  int Biseau = 0;                     // bevel extent
  int LargeurTitresLignes = 0;        // d
  int HauteurTitresColonnes = 0;      // e
  int MargeDroite = 0, MargeBas = 0;
  int NombreColonnes = 0, NombreLignes = 0;
  int ColonnesVoulues = 1, LignesVoulues = 1;
  int LargeurMinimale = 0, HauteurMinimale = 0;
  int EpaisseurBarre = 17;            // scroll-bar thickness
};

struct DispositionGrille {
  bool ZoneVisible = false;
  TRect Zone{};                       // scroll area, in the grid's client coordinates
  bool BarreHorizontale = false, BarreVerticale = false;
  int LargeurUtile = 0, HauteurUtile = 0;
  int LargeurCellule = 0, HauteurCellule = 0;
  int ColonnesVisibles = 0, LignesVisibles = 0;
  int LargeurSurface = 0, HauteurSurface = 0;
};

DispositionGrille CalculerDispositionGrille(const EntreesDispositionGrille& e);

// Rectangle of cell (c, r) for cells of the given size, in cell-surface coordinates.
TRect RectangleCelluleGrille(int aColonne, int aLigne, int aLargeur, int aHauteur);

class TCustomGrille;

// Title strip (row of column titles or column of row titles): paints its titles aligned on the cells.
class TTitresGrille : public TCustomControl {
  VESTRAL_CLASSE(TTitresGrille)
 public:
  TTitresGrille(TCustomGrille* aGrille, bool aColonnes);
  std::vector<std::string> Titres;
  void Paint() override;
  void Redimensionne() override { TCustomControl::Redimensionne(); Invalidate(); }
 private:
  TCustomGrille* grille_;
  bool colonnes_;
};

// The painted cells (the whole grid); it moves under the scroll area.
class TSurfaceGrille : public TCustomControl {
  VESTRAL_CLASSE(TSurfaceGrille)
 public:
  explicit TSurfaceGrille(TCustomGrille* aGrille);
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
 private:
  TCustomGrille* grille_;
  bool enfonce_ = false;
};

class TCustomGrille : public TCustomControl {
  VESTRAL_CLASSE(TCustomGrille)
 public:
  explicit TCustomGrille(TComponent* AOwner = nullptr);

  void GrilleAffecterNombreColonnes(int n);
  void GrilleAffecterNombreLignes(int n);
  void GrilleAffecterColonnesVisibles(int n);
  void GrilleAffecterLignesVisibles(int n);
  void GrilleAffecterLargeurMinimaleCellule(int l);
  void GrilleAffecterHauteurMinimaleCellule(int h);
  void GrilleAffecterMode(int m);
  void GrilleAffecterReference(int r);
  std::vector<std::string>& GrilleTitresColonnes() { return titresColonnes_->Titres; }
  std::vector<std::string>& GrilleTitresLignes() { return titresLignes_->Titres; }
  void GrilleAffecterTitresColonnes(const std::vector<std::string>& l);
  void GrilleAffecterTitresLignes(const std::vector<std::string>& l);
  int GrilleHauteurEnTeteColonnes() const { return titresColonnes_->Height(); }
  int GrilleLargeurEnTeteLignes() const { return titresLignes_->Width(); }
  void GrilleAffecterHauteurEnTeteColonnes(int h);
  void GrilleAffecterLargeurEnTeteLignes(int l);
  void GrilleAffecterCurseur(TCursor c) { surface_->Cursor = c; }
  void GrilleRafraichir();
  // Invalidates the rectangle covering both cells.
  void GrilleInvaliderZone(TPoint aPremiere, TPoint aDerniere);
  // Scrolls so that the cell is visible.
  void GrilleMontrerCellule(int aColonne, int aLigne);

  TRect RectangleCellule(int aColonne, int aLigne) const;
  TRect RectangleZoneCellules(TPoint aPremiere, TPoint aDerniere) const;
  // Cell under a point of the cell surface; false outside the cells.
  bool CelluleSousPoint(int X, int Y, int& aColonne, int& aLigne) const;

  int NombreColonnes() const { return colonnes_; }
  int NombreLignes() const { return lignes_; }
  int ColonnesVisibles() const { return dispo_.ColonnesVisibles; }
  int LignesVisibles() const { return dispo_.LignesVisibles; }
  int LargeurCellule() const { return dispo_.LargeurCellule; }
  int HauteurCellule() const { return dispo_.HauteurCellule; }
  int Mode() const { return mode_; }
  int Variante() const { return variante_; }
  const DispositionGrille& Disposition() const { return dispo_; }
  TWinControl* ZoneDefilement() const { return zone_; }
  TSurfaceGrille* Surface() const { return surface_; }
  TScrollBar* BarreHorizontale() const { return barreH_; }
  TScrollBar* BarreVerticale() const { return barreV_; }
  TTitresGrille* TitresColonnes() const { return titresColonnes_; }
  TTitresGrille* TitresLignes() const { return titresLignes_; }
  int DecalageX() const { return barreH_->Position(); }
  int DecalageY() const { return barreV_->Position(); }

  TBevelCut BevelInner = bvNone, BevelOuter = bvLowered;
  int BevelWidth = 1;
  int MargeDroite = 0, MargeBas = 0;
  // 1: the column-title row takes the top-left corner; otherwise the row-title column does.
  int RegleCoin = 1;
  TColor CouleurLignes = clGray;

  TNotifyEvent OnNombreColonnesChange, OnNombreLignesChange;
  std::function<void(TCustomGrille* Sender, TCanvas& C, int aColonne, int aLigne, const TRect& R)> OnDessinerCellule;
  std::function<void(TCustomGrille* Sender, int aColonne, int aLigne, TShiftState Shift)> OnCliquerCellule;
  // Left-button press, move and release over the cells; while the button is held the
  // cell is the nearest one to the pointer, so a drag past the edge ends on the edge.
  std::function<void(TCustomGrille* Sender, int aColonne, int aLigne)> OnEnfoncerCellule, OnDeplacerCellule,
      OnRelacherCellule;
  // Nearest cell to a point of the surface; false without cells.
  bool CelluleLaPlusProche(int X, int Y, int& aColonne, int& aLigne) const;

  void Disposer();
  void Paint() override;
  void Redimensionne() override;

 private:
  void PlacerSurface();
  int colonnes_ = 0, lignes_ = 0, colonnesVoulues_ = 1, lignesVoulues_ = 1;
  int largeurMin_ = 0, hauteurMin_ = 0;
  int mode_ = 0, reference_ = 0, variante_ = 1;
  bool disposition_ = false;
  DispositionGrille dispo_;
  TTitresGrille* titresColonnes_;
  TTitresGrille* titresLignes_;
  TCustomControl* zone_;
  TSurfaceGrille* surface_;
  TScrollBar* barreH_;
  TScrollBar* barreV_;
};

// Lets RafraichirControlesEnfants repaint a header grid through GrilleRafraichir.
void InstallerRafraichissementGrilles();
