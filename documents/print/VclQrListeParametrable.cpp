/*
 * Builds the nested panels around the column list and keeps a scale between pixels and paper:
 * LargeurZonePixels pixels of the strip stand for LargeurZoneImprimee millimetres. The constructor
 * creates all the children, then CreateWnd translates the texts and asks the host for its columns.
 * Resizing or a new ratio changes the pixel side and leaves column widths alone; a new printable
 * width changes the millimetre side and rescales them. List events are passed on to the host's
 * optional callbacks, with a refresh of its column information where order or widths change.
 */
#include "documents/print/VclQrListeParametrable.h"

#include <algorithm>
#include <cmath>

#include "store/Traduction.h"

VESTRAL_CLASSE_IMPL(TQRVCLListeParametrable, TCustomPanel)

namespace VclQrListeParametrable_detail {

// aParent is both owner and parent, so the new panel is destroyed with it.
TPanel* NouveauPanneau(TWinControl* aParent, TAlign aAlign) {
  TPanel* p = new TPanel(aParent);
  p->SetParent(aParent);
  p->BevelOuter = bvNone;
  p->SetAlign(aAlign);
  return p;
}

// The outer panel: its one child, the inner panel, keeps 3 pixels above and
// below and 5 at each side.
class TPanneauAMarges : public TPanel {
 public:
  using TPanel::TPanel;
  // The rectangle is narrowed before the base class lays out the child, so an alClient child fills
  // only what is left.
  void AlignControls(TControl* aControle, TRect& aRect) override {
    aRect.Left += 5;
    aRect.Top += 3;
    aRect.Right -= 5;
    aRect.Bottom -= 3;
    TPanel::AlignControls(aControle, aRect);
  }
};

// Automatic sizing is switched off before the bounds are set, since a caption must not change a
// width that serves as the scale.
TLabel* NouveauLibelle(TWinControl* aParent, int l, int t, int w, int h) {
  TLabel* e = new TLabel(aParent);
  e->SetParent(aParent);
  e->SetAutoSize(false);
  e->SetBounds(l, t, w, h);
  return e;
}

}  // namespace VclQrListeParametrable_detail

using namespace VclQrListeParametrable_detail;

TQRVCLListeParametrable::TQRVCLListeParametrable(TComponent* AOwner) : TCustomPanel(AOwner) {
  BevelOuter = bvNone;
  SetBounds(0, 0, 600, 250);
  PanneauExterieur = new TPanneauAMarges(this);
  PanneauExterieur->SetParent(this);
  PanneauExterieur->BevelOuter = bvNone;
  PanneauExterieur->SetAlign(alClient);
  PanneauExterieur->SetBounds(0, 0, 600, 250);
  PanneauInterieur = NouveauPanneau(PanneauExterieur, alClient);
  PanneauInterieur->BorderWidth = 0;
  // The 10 is twice the 5-pixel side margin of TPanneauAMarges; Redimensionner repeats this sum
  // and must stay in step with it.
  LargeurInterieure = PanneauExterieur->Width() - 10;

  Bandeau = NouveauPanneau(PanneauInterieur, alTop);
  Bandeau->SetHeight(19);
  // At the start this is 590 x 0.8 = 472 pixels, which gives a LargeurZonePixels of 471.
  LibelleZone = NouveauLibelle(Bandeau, 0, 0, static_cast<int>(std::trunc(LargeurInterieure * rapport_)), 16);
  LibelleZone->Alignment = taCenter;
  LibelleZone->Font().Name = "MS Sans Serif";
  LibelleZone->Font().SetSize(10);
  LibelleZone->Font().Style = fsBold;
  LibelleZone->Font().Color = couleurTexte_;
  LibelleZone->SetColor(couleurBande_);
  // The literal is cut after the escape because the next letter, e, is also a hexadecimal digit
  // and would be read as part of it. TraduireLibelles replaces this text.
  LibelleZone->SetCaption(
      "Zone imprim\xE9"
      "e : 00 mm");
  LargeurZonePixels = LibelleZone->Width() - 1;
  LibelleHorsZone = NouveauLibelle(Bandeau, LibelleZone->Width(), 0, LargeurInterieure - LibelleZone->Width(), 16);
  LibelleHorsZone->SetColor(couleurBande_);

  PanneauAide = NouveauPanneau(PanneauInterieur, alBottom);
  PanneauAide->SetHeight(32);
  AideHaut = NouveauLibelle(PanneauAide, 0, 3, 500, 14);
  AideBas = NouveauLibelle(PanneauAide, 0, 17, 500, 14);
  for (TLabel* l : {AideHaut, AideBas}) {
    l->Font().Name = "MS Sans Serif";
    l->Font().SetSize(8);
  }
  AideHaut->SetCaption(
      "- Modifiez l ordre des colonnes en les d\xE9pla\xE7"
      "ant \xE0 la souris.");
  AideBas->SetCaption("- Modifiez la largeur des colonnes \xE0 la souris ou en saisissant une nouvelle valeur en mm.");

  PanneauClient = NouveauPanneau(PanneauInterieur, alClient);
  // The strip and the red bar are placed by hand, so they are recomputed whenever the list's area
  // changes size.
  PanneauClient->OnResize = [this](TObject*) { Redimensionner(); };
  Liste = new TKalSortedStringList(PanneauClient);
  Liste->SetParent(PanneauClient);
  Liste->SetAlign(alClient);
  TKalStringList* l = Liste->Liste();
  l->SetKalOptions(AvecModification | AvecDeplacement);
  l->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect | goColSizing |
                goColMoving);
  l->SetScrollBars(ssHorizontal);
  l->SetFixedCols(0);
  // One row is kept below the title rows, so the grid has more rows than fixed ones.
  l->SetRowCount(lignesTitre_ + 1);
  l->SetFixedRows(lignesTitre_);

  // Has no alignment because it moves with the zone's right edge; its height comes from the list,
  // which must exist by now.
  Separation = NouveauPanneau(PanneauInterieur, alNone);
  Separation->SetColor(couleurSeparation_);
  Separation->SetBounds(LibelleZone->Left() + LibelleZone->Width(), 0, 2, Liste->Height());

  // After a move the column information is refreshed before the host is told; after a width
  // change, below, the host is told first.
  Liste->OnColumnMoved = [this](TObject*, int a, int b) {
    Actualiser();
    if (SurColonneDeplacee) SurColonneDeplacee(this, a, b);
  };
  Liste->SurTailleColonneChangee = [this](TObject*, int n) {
    if (SurTailleColonneChangee) SurTailleColonneChangee(this, n);
    Actualiser();
  };
  Liste->SurTrierColonnes = [this](TObject*, TypeTrisChanges t) {
    if (SurTrierColonnes) SurTrierColonnes(this, t);
  };
  l->SurAccederInfoFantome = [this](TObject*, int c, int r) {
    return SurAccederInfoFantome ? SurAccederInfoFantome(this, c, r) : std::string();
  };
  l->OnMouseMove = [this, l](TObject*, TShiftState, int, int Y) {
    // Each row takes its height plus one pixel of grid line. With a height of 17, Y = 20 gives row
    // 1, the first one under a single title row, where the cursor changes. A zero height gives -1,
    // which matches no row.
    int lLigne = l->DefaultRowHeight() > 0 ? Y / (l->DefaultRowHeight() + 1) : -1;
    l->Cursor = lLigne == lignesTitre_ ? static_cast<TCursor>(1) : crDefault;
  };
  l->OnPreTopLeftChanged = [this](TObject*, const TListCoord& a, const TListCoord& b) { SuivreDefilement(a.X, b.X); };
}

TQRVCLListeParametrable::~TQRVCLListeParametrable() = default;

void TQRVCLListeParametrable::CreateWnd() {
  TraduireLibelles();
  if (SurDefinirColonne) SurDefinirColonne(this);
}

// The prefix and unit are kept, so later changes of width rebuild the caption in the same
// language.
void TQRVCLListeParametrable::TraduireLibelles() {
  prefixe_ = TraduireCle("VclQrListeParametrableZoneImprimee");
  unite_ = TraduireCle("VclQrListeParametrableMM");
  LibelleZone->SetCaption(TexteZoneImprimee());
  AideHaut->SetCaption("- " + TraduireCle("VclQrListeParametrableInfoHaut"));
  AideBas->SetCaption("- " + TraduireCle("VclQrListeParametrableInfoBas"));
}

std::string TQRVCLListeParametrable::TexteZoneImprimee() const {
  return prefixe_ + " " + std::to_string(LargeurZoneImprimee) + " " + unite_;
}

// Returns 0 while no width is known, which also avoids dividing by zero. With 400 pixels for 267
// mm, 45 mm gives 67.
int TQRVCLListeParametrable::PixelsDeMillimetres(int aMillimetres) const {
  if (LargeurZoneImprimee <= 0) return 0;
  return static_cast<int>(std::lround(static_cast<double>(aMillimetres) * LargeurZonePixels / LargeurZoneImprimee));
}

// The first width only updates the caption, as there is no earlier scale to convert from. The new
// width is stored before rescaling because PixelsDeMillimetres reads it, while the old one is
// passed along.
void TQRVCLListeParametrable::DefinirZoneImprimee(int aMillimetres) {
  const int lAncienne = LargeurZoneImprimee;
  LargeurZoneImprimee = aMillimetres;
  LibelleZone->SetCaption(TexteZoneImprimee());
  if (aMillimetres != lAncienne && lAncienne > 0) {
    ReechelonnerColonnes(lAncienne);
    Actualiser();
  }
}

// Converts each width to millimetres at the old scale and back to pixels at the new one. The grid
// line is added before and removed after. Millimetres are rounded to whole numbers: 39 pixels at
// 400 for 180 mm become 18 mm, then 26 pixels at 267 mm.
void TQRVCLListeParametrable::ReechelonnerColonnes(int aAncienneLargeur) {
  if (LargeurZonePixels == 0) return;
  TKalStringList* l = Liste->Liste();
  const int n = l->GetNombreColonnes();
  for (int lId = 1; lId <= n; ++lId) {
    const int w = l->GetLargeurColonne(lId);
    const long lMm = std::lround(static_cast<double>(aAncienneLargeur) * (w + 1) / LargeurZonePixels);
    l->SetLargeurColonne(lId, PixelsDeMillimetres(static_cast<int>(lMm)) - 1);
  }
}

void TQRVCLListeParametrable::Redimensionner() {
  LargeurInterieure = PanneauExterieur->Width() - 2 * 5;
  LibelleZone->SetWidth(static_cast<int>(std::trunc(LargeurInterieure * rapport_)));
  LargeurZonePixels = LibelleZone->Width() - 1;
  // Left is negative while the list is scrolled, so the bar follows the shifted strip.
  const int lDroite = LibelleZone->Left() + LibelleZone->Width();
  LibelleHorsZone->SetBounds(lDroite, 0, std::max(0, LargeurInterieure - lDroite), 16);
  Separation->SetBounds(lDroite, Separation->Top(), 2, std::max(0, Liste->Height() - 3));
}

void TQRVCLListeParametrable::SetRapportPositionHorsZone(double v) {
  // Written as a negation so that a NaN is refused as well.
  if (!(v > 0 && v <= 1)) return;
  rapport_ = v;
  const int lBande = Bandeau->Width();
  LibelleZone->SetWidth(static_cast<int>(std::trunc(v * lBande)));
  const int lGauche = LibelleZone->Width() - LibelleZone->Left();
  LibelleHorsZone->SetBounds(lGauche, 0, std::max(0, lBande - lGauche), 16);
  Separation->SetLeft(lGauche);
  LargeurZonePixels = LibelleZone->Width() - 1;
  Actualiser();
}

// Shifts the strip by the widths of the columns scrolled past, grid lines included, so that it
// stays over the same columns. a is the old first column and b the new one.
void TQRVCLListeParametrable::SuivreDefilement(int a, int b) {
  if (a == b) return;
  TKalStringList* l = Liste->Liste();
  int s = 0;
  for (int p = std::min(a, b) + 1; p <= std::max(a, b); ++p) s += l->GetColWidths(p) + 1;
  int lGauche = LibelleZone->Left();
  // The first column resets the shift to exactly 0; otherwise the strip never goes right of 0.
  if (b == 0)
    lGauche = 0;
  else if (a < b)
    lGauche = std::min(0, lGauche - s);
  else
    lGauche = std::min(0, lGauche + s);
  LibelleZone->SetLeft(lGauche);
  const int lDroite = lGauche + LibelleZone->Width();
  Separation->SetLeft(lDroite);
  // The 2 pixels skipped are the width of the separation bar.
  LibelleHorsZone->SetBounds(lDroite + 2, 0, std::max(0, l->Width() - (lDroite + 2)), 16);
}

void TQRVCLListeParametrable::SetCouleurTexteZoneImprimee(TColor c) {
  couleurTexte_ = c;
  LibelleZone->Font().Color = c;
}
void TQRVCLListeParametrable::SetCouleurBandeListe(TColor c) {
  couleurBande_ = c;
  LibelleZone->SetColor(c);
  LibelleHorsZone->SetColor(c);
}
void TQRVCLListeParametrable::SetCouleurSeparation(TColor c) {
  couleurSeparation_ = c;
  Separation->SetColor(c);
}
void TQRVCLListeParametrable::SetNombreLignesTitre(int v) {
  lignesTitre_ = v;
  // The row count goes first: from 1 title row to 3, the grid has 4 rows before 3 of them become
  // fixed.
  Liste->Liste()->SetRowCount(v + 1);
  Liste->Liste()->SetFixedRows(v);
}
