// The owner-drawn list control on which the system's lists are built.
//
// TKalCustomList holds no data: it manages columns and rows with their sizes,
// fixed rows at the top and fixed columns at the left (and right), a current
// cell, a scroll position, a set of selected data rows and an edit mode, and
// asks its owner for everything else through events. Data rows are numbered
// from 1 (row - FixedRows + 1). TKalDrawList publishes the events;
// TKalStringList adds named columns with their own drawing and edit procedures.
//
// The unit spans several files: vclliste_modele.cpp (model, geometry,
// scrolling), vclliste_saisie.cpp (selection, keys, mouse, drags),
// vclliste_dessin.cpp (painting, header hints, ghost), vclliste_edition.cpp
// (in-place editing and the creation line), vclliste_colonnes.cpp (named
// columns). The scroll bars are the control's own, painted inside its border.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

VESTRAL_EXCEPTION(EInvalidListOperation, Exception, "Indice de grille hors limites")

struct TListCoord {
  int32_t X = 0, Y = 0;
  bool operator==(const TListCoord&) const = default;
};

using TListOptions = uint16_t;
constexpr TListOptions goFixedVertLine = 1 << 0, goFixedHorzLine = 1 << 1, goVertLine = 1 << 2,
                       goHorzLine = 1 << 3, goRangeSelect = 1 << 4, goRowSizing = 1 << 5, goColSizing = 1 << 6,
                       goRowMoving = 1 << 7, goColMoving = 1 << 8, goEditing = 1 << 9, goTabs = 1 << 10,
                       goThumbTracking = 1 << 11;

using TKalOptions = uint8_t;
constexpr TKalOptions AvecMultiSelec = 1 << 0, AvecCreation = 1 << 1, AvecSuppression = 1 << 2,
                      AvecModification = 1 << 3, SansSelection = 1 << 4, AvecToggle = 1 << 5,
                      AvecDeplacement = 1 << 6;

using TListKalDrawState = uint8_t;
constexpr TListKalDrawState gdSelected = 1, gdFixed = 2;

enum TCreateBitmap : uint8_t { cbNone, cbIndicators, cbPlus, cbCustom };
enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

// Key that ended an in-place entry; the editing loop picks the next cell from it.
enum TypeToucheDeValidation : uint8_t {
  tvAucune, tvRetour, tvTabulationAvant, tvTabulationArriere, tvFlecheHaut, tvFlecheBas, tvDebut, tvFin,
  tvPageHaut, tvPageBas, tvFlecheGauche, tvFlecheDroite
};

// Scroll-bar request codes.
enum TCodeDefilement : uint8_t {
  SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBPOSITION, SB_THUMBTRACK, SB_TOP, SB_BOTTOM, SB_ENDSCROLL
};
enum TBarre : uint8_t { SB_HORZ, SB_VERT };

class TKalCustomList;
class TKalDrawList;

using TSelectEvent = std::function<void(TObject* Sender)>;
using TSizeEvent = std::function<void(TObject* Sender, int Numero)>;
using TRequeteEvent = std::function<bool(TObject* Sender, TListCoord Cellule)>;
using TCreationEvent = std::function<bool(TObject* Sender)>;
using TColEvent = std::function<void(TObject* Sender)>;
using TDeplacementEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TChaineEvent = std::function<std::string(TObject* Sender, int ACol, int ARow)>;
using TColorEvent = std::function<void(TObject* Sender, TColor& CouleurFond, TColor& CouleurForme)>;
using TParseurEvent = std::function<int(TObject* Sender, const std::string& Chaine)>;
using TKalContinuerEditionProc = std::function<void(TKalCustomList* Sender, const TListCoord& Cellule,
                                                    TypeToucheDeValidation ToucheFinale, TListCoord& OffsetSuivant)>;
using TKalTerminerEditionProc = std::function<void(TKalCustomList* Sender)>;
using TKalTerminerCreationProc = std::function<bool(TKalCustomList* Sender)>;
using THintEvent = std::function<std::string(TObject* Sender, int ACol, int ARow)>;
using TMovedEvent = std::function<void(TObject* Sender, int FromIndex, int ToIndex)>;
using TKalDrawCellEvent =
    std::function<void(TObject* Sender, int Col, int Row, TRect& Rect, TListKalDrawState State)>;
using TSelectCellEvent = std::function<void(TObject* Sender, int Col, int Row, bool& CanSelect)>;
using TCountEvent = std::function<void(TObject* Sender)>;
using TTopLeftEvent = std::function<void(TObject* Sender, const TListCoord& OldTopLeft, const TListCoord& NewTopLeft)>;

// Modifier keys and buttons of the last key or mouse event seen by any list.
extern TShiftState DernierEtatTouches;
// Raised while the edit procedure of any list runs.
extern bool EditionListeEnCours;

// Milliseconds of the clock that times type-ahead and drag gestures (tests replace it).
uint64_t HorlogeListe();
void DefinirHorlogeListe(std::function<uint64_t()> aHorloge);  // nullptr: the monotonic clock

// Drawing metrics for the current client size.
struct TInfosDessin {
  int LigneV = 0, LigneH = 0;          // vertical / horizontal line widths
  int FixeX = 0, FixeY = 0;            // fixed boundaries
  int LimiteDroite = 0;                // where the right fixed columns start
  int GrilleX = 0, GrilleY = 0;        // grid boundaries
  int DerniereColVisible = 0, DerniereLigneVisible = 0;  // last fully visible column / row
};

class TKalCustomList : public TCustomControl {
  VESTRAL_CLASSE(TKalCustomList)
 public:
  explicit TKalCustomList(TComponent* AOwner = nullptr);
  ~TKalCustomList() override;

  // ---- model ----
  int ColCount() const { return colCount_; }
  void SetColCount(int v);
  int RowCount() const { return rowCount_; }
  void SetRowCount(int v);
  int FixedCols() const { return fixedCols_; }
  void SetFixedCols(int v);
  int RightFixedCols() const { return rightFixedCols_; }
  void SetRightFixedCols(int v);
  int FixedRows() const { return fixedRows_; }
  void SetFixedRows(int v);
  int DefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(int v);
  int DefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(int v);
  int DefaultMinColWidth() const { return defaultMinColWidth_; }
  void SetDefaultMinColWidth(int v);
  int GetColWidths(int I) const;
  void SetColWidths(int I, int Width);
  int GetRowHeights(int I) const;
  void SetRowHeights(int I, int Height);
  bool ALargeursColonnes() const { return !largeurs_.empty() || largeursCreees_; }
  TListOptions Options() const { return options_; }
  void SetOptions(TListOptions o);
  TKalOptions KalOptions() const { return kalOptions_; }
  void SetKalOptions(TKalOptions o);
  int ListLineWidth() const { return lineWidth_; }
  void SetListLineWidth(int v);
  TColor FixedColor() const { return fixedColor_; }
  void SetFixedColor(TColor c);
  TColor CreateColor() const { return createColor_; }
  void SetCreateColor(TColor c);
  TCreateBitmap CreateBitmap() const { return createBitmap_; }
  void SetCreateBitmap(TCreateBitmap c);
  bool DefaulTKalDrawing() const { return defaultDrawing_; }
  void SetDefaulTKalDrawing(bool v);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle s);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle b);
  bool Ctl3D = true;
  bool ShowKalHint = false;
  bool ShowKalLigne = false;
  bool Editable = true;
  bool SuppressionSurPlace = false;
  uint8_t ModeEnCours = 0;
  TBitmap GraphiqueCreation;

  TListCoord CelluleCourante() const { return courante_; }
  TListCoord Ancre() const { return ancre_; }
  int ColonneGauche() const { return hautGauche_.X; }
  int LigneDuHaut() const { return hautGauche_.Y; }
  int PositionGauche() const { return positionGauche_; }
  int VisibleColCount();
  int VisibleRowCount();

  // ---- geometry ----
  TRect GetClientRect() const override;
  TInfosDessin InfosDessin();
  TRect RectangleCellule(int Col, int Row) { return RectangleZone(Col, Row, Col, Row, false); }
  TRect DonnerRectangleCellule(int Col, int Row) { return RectangleCellule(Col, Row); }
  TRect RectangleZone(int Left, int Top, int Right, int Bottom, bool AvecLignes = false);
  void CelluleSousPoint(int X, int Y, int& Col, int& Row);
  TListCoord HautGaucheMaximal(int C, int R);
  // Page width and height, each at least 1.
  TPoint TaillePage();
  void SetLigneDuHaut(int Row);
  void RendreCelluleVisible(TListCoord Cell);
  void DeplacerCourante(int Col, int Row, bool MoveAnchor);
  void ActiverCellule(int Col, int Row, bool MoveAnchor);
  void DeplacerHautGauche(int Col, int Row);
  void ChangerDimensions(int NewColCount, int NewRowCount);
  // Whole-control repaint (destroys a visible ghost first).
  void InvaliderListe();

  // ---- scroll bars (positions and ranges on 0..32767) ----
  int PositionBarre(TBarre b) const { return barres_[b].Position; }
  int MaxBarre(TBarre b) const { return barres_[b].Max; }
  bool BarreActive(TBarre b) const { return barres_[b].Max > 0; }
  void MettreAJourBarres();
  void PositionnerBarres();
  void ModifierBarreDefilement(TBarre Barre, TCodeDefilement Code, int Position);
  void DefilerPixels(TCodeDefilement Code, int Position);
  // Wheel: positive = up. Returns true when handled.
  bool Molette(int Delta);

  // ---- selection ----
  int GetNombreSelectionnes() const { return static_cast<int>(selection_.size()); }
  int GetLigneSelectionnee(int N) const;
  bool EstSelectionnee(int DataRow) const;
  bool SelectionnerLigne(int DataRow);
  bool DeselectionnerLigne(int DataRow);
  void ViderSelection();
  void RendreSelectionVisible();
  void SelectionnerUnique(TListCoord Cell);
  void BasculerLigne(TListCoord Cell);
  void SelectionnerPlage(TListCoord Cell);
  void ViderEtNotifier();
  const std::string& TamponRecherche() const { return tampon_; }

  // ---- requests and actions ----
  virtual bool RequeteSelection(TListCoord Cell);
  virtual bool RequeteSuppression(TListCoord Cell);
  virtual bool RequeteDeplacement(TListCoord Cell);
  virtual bool RequeteCreation(TListCoord Cell);
  virtual bool RequeteModification(TListCoord Cell);
  virtual bool EditionPossible() const { return kalOptions_ & (AvecCreation | AvecModification); }
  virtual void NombreLignesChange() {}
  virtual bool Creer() { return SurCreation ? SurCreation(this) : false; }
  virtual void Modifier() { if (SurModification) SurModification(this); }
  virtual void Supprimer() { if (SurSuppression) SurSuppression(this); }
  virtual void Deplacer(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (SurDeplacement) SurDeplacement(this, Button, Shift, X, Y);
  }
  virtual void AvantChangementHautGauche(const TListCoord& Old, const TListCoord& New) {}
  virtual bool AccepteTouche(uint16_t Key, TShiftState Shift) { return true; }
  virtual void ColonneDeplacee(int From, int To) {}
  virtual void LigneDeplacee(int From, int To) {}
  virtual void DimensionsChangees(int OldColCount, int OldRowCount) {}
  virtual void HautGaucheChange() {}
  virtual void LargeursColonnesChangees();
  virtual void HauteursLignesChangees();
  virtual void DessinerCellule(int Col, int Row, TRect& Rect, TListKalDrawState State) = 0;
  virtual bool SelectionnerCellule(int Col, int Row) { return true; }

  // ---- gestures ----
  // Tick of the drag-start timer (also run when the mouse moves more than 5 pixels).
  void DemarrerGlisser();
  bool GlisserArme() const { return minuterie_ != nullptr; }
  bool GlissementEnCours() const { return glissement_; }
  bool BulleEnTete() const { return bulleEnTete_; }
  uint8_t EtatTaille() const { return etatTaille_; }
  void SuspendreBulles(bool Suspendre);
  // Shows the header hint of a cell (right press); true when one was shown.
  bool AfficherBulleEntete(int X, int Y);
  virtual bool CelluleBulle(int Col, int Row) { return false; }
  virtual std::string TexteBulle(int Col, int Row) { return OnKalHint ? OnKalHint(this, Col, Row) : std::string(); }
  TCursor HintCursor = 2;
  // Cursors over a column border (horizontal split) and a row border (vertical split).
  static constexpr TCursor CurseurTailleColonne = -14, CurseurTailleLigne = -15;

  // ---- editing ----
  bool EditionEnCours() const { return editionEnCours_; }
  // Columns with edit procedures (TKalStringList); a plain list has none.
  virtual bool AvecProceduresColonnes() const { return false; }
  void EditerCreation(TListCoord Cell);
  void EditerModification(TListCoord Cell);

  // ---- painting ----
  // Canvas of the client area (inside the border): origin at the client's top-left, clipped
  // to the band being painted. TControl::Canvas() stays the whole control's.
  TCanvas& Canvas();
  void Paint() override;
  void EffacerFond() override {}
  void DessinerLignes(const TInfosDessin& d);
  void DessinerCellules(int PremiereCol, int PremiereLigne, int DebutX, int DebutY, int FinX, int FinY,
                        TColor Couleur, TListKalDrawState EtatBase);
  void CouleursFantomeParDefaut(TColor& Fond, TColor& Forme);

  // ---- input (platform) ----
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoEnter() override;
  void DoExit() override;
  // OnClick is raised by the list's own gestures, not by the platform's release.
  void Click() override {}
  void DblClick() override;
  void Dispatch(TMessage& m) override;
  bool VeutTouche(uint16_t Key) const override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

  // ---- events ----
  TSelectEvent OnColWidthsChanged, OnRowHeightsChanged, SurAfficherInfos, SurSuppression, SurSauverPointeurs,
      SurRestaurerPointeurs;
  TSizeEvent SurTailleColonneChangee;
  TRequeteEvent SurRequeteCreation, SurRequeteModification, SurRequeteSuppression, SurRequeteDeplacement,
      SurRequeteSelection, SurAccederAuPremier, SurAvancer;
  TCreationEvent SurCreation;
  TColEvent SurModification;
  TDeplacementEvent SurDeplacement;
  TChaineEvent SurAccederInfoFantome;
  TColorEvent SurAccederCouleursFantome;
  TParseurEvent SurParseur;
  TKalContinuerEditionProc SurContinuerEdition;
  TKalTerminerEditionProc SurTerminerEdition;
  TKalTerminerCreationProc SurTerminerCreation;
  THintEvent OnKalHint;
  TNotifyEvent OnMouseEnter, OnMouseLeave;
  TSelectEvent SurSelection;

  // The next cell of an editing loop when SurContinuerEdition is not set.
  void ContinuationParDefaut(TypeToucheDeValidation Touche, TListCoord& Offset) const;

 protected:
  void NotifierSelection();
  void RepeindreLignes(const std::vector<int32_t>& Lignes);
  void ContinuerEdition(const TListCoord& Cellule, TypeToucheDeValidation Touche, TListCoord& Offset);
  // Runs one column's edit procedure under the edit flags.
  virtual void EditerColonne(int Col, int Row, TypeToucheDeValidation& Touche, bool& Continuer) {}
  virtual bool ColonneEditable(int Col) const { return false; }
  virtual int NombreColonnesCreation() const { return 0; }
  // Grid column of the creation-order entry at a position, -1 when it is no valid column.
  virtual int ColonneCreation(int Position) const { return -1; }
  virtual bool EntreeCreationValide(int Position) const { return false; }

  struct Barre {
    int Position = 0, Max = 0;
  };

  void ReinitialiserCellules();
  void RedimensionnerTableau(std::vector<int32_t>& t, bool& cree, int ancien, int nouveau, int defaut);
  void HautGaucheDeplace(TListCoord Old);
  void CalculerInfos(TInfosDessin& d, int largeurClient, int hauteurClient);
  int LargeurClientInterne() const;
  int HauteurClientInterne() const;
  void InvaliderCellule(int Col, int Row);
  void DessinerLigneTaille();
  void DessinerBarres();
  bool TestTaille(int X, int Y, int& Index, int& Position);
  void ArmerGlisser(TListCoord Cell, int X, int Y, int Delai);
  void ArreterMinuterie();
  void DeplacerFantome(int X, int Y);
  void SurvolEntete(int X, int Y);
  void FinBulleEntete();
  void ActionTouche(uint16_t Key, TShiftState Shift, bool RechercheTapee, int LigneRecherche);
  bool PressionBarre(int X, int Y);

  int colCount_ = 5, rowCount_ = 5, fixedCols_ = 1, rightFixedCols_ = 0, fixedRows_ = 1;
  int defaultColWidth_ = 64, defaultRowHeight_ = 24, defaultMinColWidth_ = 5, lineWidth_ = 1;
  std::vector<int32_t> largeurs_, hauteurs_;
  bool largeursCreees_ = false, hauteursCreees_ = false;
  TListOptions options_ = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect |
                          goThumbTracking;
  TKalOptions kalOptions_ = AvecMultiSelec;
  TColor fixedColor_ = clBtnFace, createColor_ = 0xFFFF80;
  TCreateBitmap createBitmap_ = cbIndicators;
  bool defaultDrawing_ = true;
  TScrollStyle scrollBars_ = ssBoth;
  TBorderStyle borderStyle_ = bsSingle;
  TListCoord courante_{1, 1}, ancre_{1, 1}, hautGauche_{1, 1};
  int positionGauche_ = 0;
  std::vector<int32_t> selection_;  // sorted data-row numbers
  Barre barres_[2];

  // Gestures.
  std::string tampon_;
  uint64_t dernierCaractere_ = 0;
  TTimer* minuterie_ = nullptr;
  uint64_t debutMinuterie_ = 0;
  TPoint pressionEcran_{}, pressionClient_{};
  TListCoord cellulePressee_{}, celluleSurvolee_{-1, -1};
  bool glissement_ = false, bulleEnTete_ = false, bullesSuspendues_ = false, showHintSauve_ = false;
  TCursor curseurAvantBulle_ = crDefault;
  bool curseurBulle_ = false;
  uint8_t etatTaille_ = 0;  // 2 row border, 3 column border, 4 row moving, 5 column moving
  int indexTaille_ = 0, origineDeplacement_ = 0, cibleDeplacement_ = 0, positionLigne_ = 0, decalageTaille_ = 0;
  bool ligneDessinee_ = false;

  bool editionEnCours_ = false;
  bool dblModification_ = false;
  TPoint pointSouris_{};
  bool curseurTaille_ = false;
  TCursor curseurAvantTaille_ = crDefault;
  TRect clipBande_{0, 0, 1 << 20, 1 << 20};
};

// The list with its events published; cells are drawn by OnDrawCell.
class TKalDrawList : public TKalCustomList {
  VESTRAL_CLASSE(TKalDrawList)
 public:
  explicit TKalDrawList(TComponent* AOwner = nullptr) : TKalCustomList(AOwner) {}

  // RowCount := NombreLignes + FixedRows; Mode 2 brings the selection into view.
  void ActualiserListe(int NombreLignes, int Mode, int LigneDuHaut);

  void DessinerCellule(int Col, int Row, TRect& Rect, TListKalDrawState State) override {
    if (OnDrawCell) OnDrawCell(this, Col, Row, Rect, State);
  }
  bool SelectionnerCellule(int Col, int Row) override {
    bool ok = true;
    if (OnSelectCell) OnSelectCell(this, Col, Row, ok);
    return ok;
  }
  void NombreLignesChange() override { if (OnRowCountChanged) OnRowCountChanged(this); }
  void AvantChangementHautGauche(const TListCoord& Old, const TListCoord& New) override {
    if (OnPreTopLeftChanged) OnPreTopLeftChanged(this, Old, New);
  }
  void ColonneDeplacee(int From, int To) override { if (OnColumnMoved) OnColumnMoved(this, From, To); }
  void LigneDeplacee(int From, int To) override { if (OnRowMoved) OnRowMoved(this, From, To); }
  void HautGaucheChange() override { if (OnTopLeftChanged) OnTopLeftChanged(this); }

  TMovedEvent OnColumnMoved, OnRowMoved;
  TKalDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TNotifyEvent OnTopLeftChanged;
  TCountEvent OnRowCountChanged;
  TTopLeftEvent OnPreTopLeftChanged;
};

// Procedures of a named column.
using ProcedureDessinCellule =
    std::function<void(TKalCustomList* Sender, int Col, int Row, TRect& Rect, TListKalDrawState State)>;
using ProcedureEdition = std::function<void(TKalCustomList* Sender, int Col, int Row, TypeToucheDeValidation& Touche,
                                            bool& Continuer)>;

struct DescripteurColonne {
  int32_t Identifiant = 0;
  int32_t Largeur = 0;
  std::string Nom;  // at most 30 characters
  bool Autorisee = true;
  bool Editable = true;
  ProcedureDessinCellule DessinTitre, DessinCreation, DessinDonnee;
  ProcedureEdition Edition;
  std::string Titre;  // at most 255 characters
};

// The list with named columns: the grid shows the shown columns in display order.
class TKalStringList : public TKalDrawList {
  VESTRAL_CLASSE(TKalStringList)
 public:
  explicit TKalStringList(TComponent* AOwner = nullptr);
  ~TKalStringList() override;

  int AjouterColonne(const std::string& Nom, int Largeur, ProcedureDessinCellule DessinTitre,
                     ProcedureDessinCellule DessinCreation, ProcedureDessinCellule DessinDonnee,
                     ProcedureEdition Edition, const std::string& Titre);
  void SupprimerColonnes();
  int GetNombreColonnes() const { return static_cast<int>(colonnes_.size()); }
  int ChercherColonne(const std::string& Nom) const;
  std::string GetNomColonne(int Id) const;
  int GetColonneAffichee(int Pos) const;
  std::string GetNomColonneAffichee(int Pos) const;
  int GetColonneALaPosition(int Pos) const;
  int PositionColonneAffichee(int Id) const;
  int PositionColonne(int Id) const;
  bool EstColonneAffichee(int Id) const;
  int GetLargeurColonne(int Id) const;
  void SetLargeurColonne(int Id, int Largeur);
  int GetLargeurColonneParNom(const std::string& Nom) const;
  void SetLargeurColonneParNom(const std::string& Nom, int Largeur);
  void DeplacerColonneParNom(const std::string& Nom, int Position);
  void DeplacerColonne(int Id, int Position);
  void SetColonneAfficheeParNom(const std::string& Nom, bool Affichee);
  void SetColonneAffichee(int Id, bool Affichee);
  bool EstColonneAutorisee(int Id) const;
  void SetColonneAutoriseeParNom(const std::string& Nom, bool Autorisee);
  void SetColonneAutorisee(int Id, bool Autorisee);
  void SetColonneEditableParNom(const std::string& Nom, bool Editable);
  void SetColonneEditable(int Id, bool Editable);
  bool EstColonneEditable(int Id) const;
  void AffecterCorrespondanceColonne(int Id, int Position);
  int LargeurIdeale();
  std::string GetNomColonneAbscisse(int X) const;
  int GetAbscisseColonne(const std::string& Nom) const;
  // The column shown at a grid column has a non-blank title.
  bool ColonneAvecTitre(int Col) const;
  const std::string& TitreColonne(int Id) const;
  const std::vector<int>& OrdreComplet() const { return ordreComplet_; }
  const std::vector<int>& OrdreAffichage() const { return ordreAffichage_; }
  const std::vector<int>& OrdreCreation() const { return ordreCreation_; }

  void DessinerCellule(int Col, int Row, TRect& Rect, TListKalDrawState State) override;
  void ColonneDeplacee(int From, int To) override;
  void LigneDeplacee(int From, int To) override;
  void LargeursColonnesChangees() override;
  bool CelluleBulle(int Col, int Row) override;
  std::string TexteBulle(int Col, int Row) override;
  bool AvecProceduresColonnes() const override { return !colonnes_.empty(); }

  // Width of the creation pictures (both ends of the creation line).
  static int LargeurImageCreation();

 protected:
  void EditerColonne(int Col, int Row, TypeToucheDeValidation& Touche, bool& Continuer) override;
  bool ColonneEditable(int Col) const override;
  int NombreColonnesCreation() const override { return static_cast<int>(ordreCreation_.size()); }
  int ColonneCreation(int Position) const override;
  bool EntreeCreationValide(int Position) const override;

 private:
  void AppliquerColonnes();
  DescripteurColonne* Desc(int Id);
  const DescripteurColonne* Desc(int Id) const;
  const DescripteurColonne* DescAffiche(int Col) const;

  std::vector<std::unique_ptr<DescripteurColonne>> colonnes_;
  std::vector<int> ordreComplet_, ordreAffichage_, ordreCreation_;  // identifiers
  bool application_ = false;
};

// Pictures of the creation line (our own artwork): "CREATIONGAUCHE", "CREATIONDROITE", "CREATIONPLUS".
TBitmap ImageCreation(const std::string& aNom);
