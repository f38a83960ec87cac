/*
 * Builds the week selector out of child panels and a cell grid, lays them out and turns mouse
 * drags into week sets. The Affecter functions compare the new value with the stored one, return
 * when they are equal, and otherwise store it, ask the parts concerned to repaint and, where
 * geometry depends on it, call Disposer. Disposer derives the column width, which the grid, the
 * footer ticks, the markers and the labels share. Markers and labels are parallel lists, rebuilt
 * together whenever the period starts change. The container at the end stacks several selectors
 * and passes one start date to them.
 */
#include "ui/vcleddom.h"

#include <algorithm>

#include "ui/VclCouleurs.h"

VESTRAL_CLASSE_IMPL(TPeriodeDomaine, TGraphicPanel)
VESTRAL_CLASSE_IMPL(TLibellePeriode, TGraphicControl)
VESTRAL_CLASSE_IMPL(TGrilleSemaines, TCustomControl)
VESTRAL_CLASSE_IMPL(TKalDomaine, TCustomControl)
VESTRAL_CLASSE_IMPL(TKalGroupeDomaines, TCustomControl)

namespace {
int HauteurPolice(const TFont& f) { return MetriquesPolice().HauteurLigne(f); }

TGraphicPanel* Partie(TKalDomaine* d) {
  auto* p = new TGraphicPanel(d);
  p->SetParent(d);
  p->BevelOuter = bvNone;
  return p;
}
}  // namespace

// ---- marker ----

TPeriodeDomaine::TPeriodeDomaine(TKalDomaine* aDomaine, TWinControl* aBande, int aSemaine, bool aPremier)
    : TGraphicPanel(aDomaine), domaine_(aDomaine), semaine_(aSemaine), premier_(aPremier) {
  BevelOuter = bvNone;
  BevelInner = bvNone;
  ParentColor = true;
  SetColor(aBande->Color());
  SetEnabled(false);
  SetParent(aBande);
  // The first marker is never seen, but it stays in the list as the left edge of label 0.
  SetVisible(!aPremier);
}

void TPeriodeDomaine::AffecterLargeurColonne(int c) {
  colonne_ = c;
  // The triangle is two pixels narrower than a column: 14 gives 12, and a column under 2 gives 0.
  largeur_ = premier_ ? 0 : std::max(0, c - 2);
}

// Centres the triangle on the left edge of week n, so AffecterLargeurColonne must run first. With
// columns of 14 and a width of 12, week 10 gives 9 * 14 - 6 = 120. Week 1 would give -6 and is
// moved to 1. At the other end the marker is held one pixel inside the strip.
void TPeriodeDomaine::Placer(int n) {
  if (n <= 0 || n > domaine_->NombreSemaines || !parent_) return;
  int gauche = (n - 1) * colonne_ - largeur_ / 2;
  if (gauche < 0) gauche = 1;
  gauche = std::min(gauche, parent_->Width() - largeur_ - 1);
  SetBounds(gauche, 0, largeur_, parent_->Height());
}

void TPeriodeDomaine::Paint() {
  TGraphicPanel::Paint();
  TCanvas& c = Canvas();
  const TPen plume = c.Pen;
  const TBrush brosse = c.Brush;
  c.Pen.Color = clBlack;
  c.Brush.Color = clBlack;
  c.Brush.Style = bsSolid;
  // The base lies along the top and the point touches the bottom at the middle. Pen and brush are
  // put back afterwards, because the canvas outlives this call.
  c.Polygon({Point(0, 0), Point(largeur_, 0), Point(largeur_ / 2, parent_ ? parent_->Height() : h_)});
  c.Pen = plume;
  c.Brush = brosse;
}

// ---- period label ----

TLibellePeriode::TLibellePeriode(TKalDomaine* aDomaine, TWinControl* aBande, int aIndex)
    : TGraphicControl(aDomaine), domaine_(aDomaine), index_(aIndex) {
  SetParent(aBande);
}

// Falls back step by step: a single space when there is no long-text handler or the label is no
// wider than one column, the long text when it fits, otherwise the short one if its handler
// supplies something. An empty short text keeps the long one. The label's index must be valid in
// Marqueurs, which is why both lists are rebuilt together.
std::string TLibellePeriode::TexteAffiche() {
  std::string texte = " ";
  const int semaine = domaine_->Marqueurs[index_]->Semaine();
  if (domaine_->OnLibelleLong && w_ > domaine_->LargeurColonne) {
    std::string t;
    domaine_->OnLibelleLong(domaine_, semaine, t);
    texte = t;
    // The width is measured with the canvas font, so it has to be the label's font first.
    Canvas().Font.Assign(Font());
    if (Canvas().TextWidth(texte) >= w_ && domaine_->OnLibelleCourt) {
      std::string court;
      domaine_->OnLibelleCourt(domaine_, semaine, court);
      if (!court.empty()) texte = court;
    }
  }
  return texte;
}

void TLibellePeriode::Paint() {
  std::string t = TexteAffiche();
  TCanvas& c = Canvas();
  c.Font.Assign(Font());
  DessinerTexteTransparent(c, Rect(0, 0, w_, h_), t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// ---- week cells ----

TGrilleSemaines::TGrilleSemaines(TKalDomaine* aDomaine) : TCustomControl(aDomaine), domaine_(aDomaine) {
  color_ = clWindow;
  SetParent(aDomaine);
}

// With columns of 14, X = 59 gives 59 / 14 + 1 = 5. The pixels left over to the right of the last
// column give 0, as do a negative X and a grid without a column width.
int TGrilleSemaines::SemaineSousPoint(int X) const {
  const int c = domaine_->LargeurColonne;
  if (c <= 0 || X < 0) return 0;
  int s = X / c + 1;
  return s <= domaine_->NombreSemaines ? s : 0;
}

void TGrilleSemaines::Paint() {
  TCanvas& cv = Canvas();
  cv.Brush.Color = Color();
  cv.FillRect(Rect(0, 0, w_, h_));
  const int c = domaine_->LargeurColonne;
  if (c <= 0) return;
  for (int s = 1; s <= domaine_->NombreSemaines; ++s) {
    TRect r = Rect((s - 1) * c, 0, s * c, h_);
    if (domaine_->DomaineSelectionne.Contient(s)) {
      cv.Brush.Color = clHighlight;
      // Leaves the column's left pixel for the separator and one row at the top and bottom for the
      // frame.
      cv.FillRect(Rect(r.Left + 1, 1, r.Right, h_ - 1));
    }
    if (domaine_->DomaineMarque.Contient(s)) {
      // The mark changes colour on a selected week, so that it stands out from the highlight. With
      // columns of 14 it is a square of 4 pixels, starting 6 from the column's left edge.
      cv.Brush.Color = domaine_->DomaineSelectionne.Contient(s) ? clHighlightText : clNavy;
      int m = std::max(2, c / 3);
      cv.FillRect(Bounds(r.Left + (c - m) / 2 + 1, h_ - m - 3, m, m));
    }
    cv.Pen.Color = clSilver;
    cv.MoveTo(r.Left, 0);
    cv.LineTo(r.Left, h_);
  }
  cv.MoveTo(domaine_->NombreSemaines * c, 0);
  cv.LineTo(domaine_->NombreSemaines * c, h_);
  cv.Pen.Color = clGray;
  // A clear brush keeps the frame from painting over the cells just drawn.
  cv.Brush.Style = bsClear;
  cv.Rectangle(0, 0, w_, h_);
  cv.Brush.Style = bsSolid;
}

void TGrilleSemaines::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  int s = SemaineSousPoint(X);
  if (Button != mbLeft || s == 0) return;
  depart_ = domaine_->DomaineSelectionne;
  // Ctrl adds to the selection or removes from it; a plain press starts a new one.
  if (!(Shift & ssCtrl)) depart_ = TypeDomaine{};
  // The state of the pressed week decides the whole drag: if it is in the starting set the drag
  // removes weeks, otherwise it adds them. After a plain press the starting set is empty, so the
  // drag adds.
  ajout_ = !depart_.Contient(s);
  ancre_ = s;
  glisse_ = true;
  // Applies the press itself as a drag of one week; glisse_ must already be true or MouseMove
  // would return.
  MouseMove(Shift, X, Y);
}

void TGrilleSemaines::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (!glisse_) return;
  // A pointer beyond either end counts as the first or last week. With 44 columns of 14, X is held
  // to 615, which is week 44.
  int s = SemaineSousPoint(std::clamp(X, 0, std::max(0, domaine_->NombreSemaines * domaine_->LargeurColonne - 1)));
  if (s == 0) return;
  // Rebuilds the set from the one kept at the press, not from the current one. A drag from 5 to 8
  // and back to 6 thus leaves 5 and 6, and weeks passed over regain their earlier state.
  TypeDomaine d = depart_;
  for (int k = std::min(ancre_, s); k <= std::max(ancre_, s); ++k) ajout_ ? d.Inclure(k) : d.Exclure(k);
  // Moves within the same week change nothing, so OnSelectionChange is not raised again for them.
  if (d == domaine_->DomaineSelectionne) return;
  AffecterDomaineSelectionne(domaine_, d);
  if (domaine_->OnSelectionChange) domaine_->OnSelectionChange(domaine_);
}

void TGrilleSemaines::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  glisse_ = false;
}

// ---- selector ----

TKalDomaine::TKalDomaine(TComponent* AOwner) : TCustomControl(AOwner) {
  w_ = 400;
  h_ = 80;
  titre_ = Partie(this);
  colonne30_ = Partie(this);
  pied_ = Partie(this);
  bandePeriodes_ = Partie(this);
  bandeSecondaire_ = Partie(this);
  grille_ = new TGrilleSemaines(this);
  // Footer: the marked weeks again, as small ticks.
  pied_->OnPaint = [this](TObject*) {
    TCanvas& c = pied_->Canvas();
    // Turns grid abscissas into footer ones, so that the ticks line up with the columns: a grid at
    // 89 and a footer at 1 give 88.
    const int dx = grille_->Left() - pied_->Left();
    c.Brush.Color = clNavy;
    for (int s = 1; s <= NombreSemaines; ++s)
      if (DomaineMarque.Contient(s) && LargeurColonne > 0)
        c.FillRect(Bounds(dx + (s - 1) * LargeurColonne + 1, 1, std::max(1, LargeurColonne - 1), 2));
  };
}

TKalDomaine::~TKalDomaine() { MarquerDestruction(); }

void TKalDomaine::RafraichirPartie(TControl* aPartie) {
  if (aPartie) aPartie->Invalidate();
}

// Empties both lists along with the objects, since the labels look up their marker by index and
// Disposer walks both.
void TKalDomaine::LibererMarqueurs() {
  for (auto* l : Libelles) delete l;
  for (auto* m : Marqueurs) delete m;
  Libelles.clear();
  Marqueurs.clear();
}

void TKalDomaine::Redimensionne() {
  TCustomControl::Redimensionne();
  Disposer();
}

// Works from the bottom up, then from the top down: a is the height left for the grid, s the
// height of the period strip and d the top of the grid. For 712 by 120, a footer font of 14 and no
// strips, the footer is at 101 with height 16, a is 120 - 16 - 2 = 102 and d is 1. The grid's
// bounds must be known before the column width, and that before the markers and labels.
void TKalDomaine::Disposer() {
  // A call that arrives during a layout or during destruction does nothing, so disposition_ has to
  // be cleared at the end of a full run.
  if (disposition_ || Destroying()) return;
  disposition_ = true;
  const bool etaitVisible = visible_;
  visible_ = false;  // the parts move unseen
  const int H = h_, W = w_;
  const int fh = HauteurPolice(pied_->Font());
  int a = 0;
  // 1. footer
  if (PiedHauteurPolice) {
    pied_->Show();
    pied_->SetBounds(1, H - fh - 5, W - 2, fh + 2);
    a = H - pied_->Height() - 2;
  } else if (PiedFixe) {
    pied_->Show();
    pied_->SetBounds(1, H - 11, W - 2, 10);
    a = H - 12;
  } else {
    pied_->Hide();
    a = H - 2;
  }
  // 2. period strip
  int s = 0;
  const bool periodes = BandePeriodesAutorisee && (Mode == 3 || Mode == 4);
  if (periodes) {
    // LargeurColonne still holds the value of the previous layout here. With 14 and a = 102 the
    // second term is min(12, 34) = 12, so a font taller than that decides; before any layout it is
    // -2 and the font decides too.
    s = std::max(HauteurPolice(bandePeriodes_->Font()), std::min(LargeurColonne - 2, a / 3));
    bandePeriodes_->Show();
    a -= s + 2;
  } else {
    bandePeriodes_->Hide();
  }
  // 3. second strip (its left and width follow the grid, below)
  int d = 0;
  const bool seconde = BandeSecondaireAutorisee && Mode == 4;
  if (seconde) {
    bandeSecondaire_->Show();
    a -= 15;
    d = s + 15;
  } else {
    bandeSecondaire_->Hide();
    d = s + 1;
  }
  // 4. title column, 30-pixel column, grid
  if (AvecColonneTitre) {
    // A width of 712 gives 89; one of 200 would give 25, which the minimum raises to 32.
    int e = LargeurColonneTitre == -1 ? W / 8 : LargeurColonneTitre;
    if (ColonneTitreMin32) e = std::max(e, 32);
    titre_->Show();
    titre_->SetBounds(1, d, e, a);
    colonne30_->SetBounds(titre_->Left() + titre_->Width(), d, 30, a);
    grille_->SetBounds(e, d, W - e, a);
  } else {
    titre_->Hide();
    colonne30_->SetBounds(1, d, 30, a);
    grille_->SetBounds(31, d, W - 31, a);
  }
  grille_->SetVisible(AvecGrille);
  // One pixel is kept for the line that closes the last column: (623 - 1) / 44 = 14. The remainder
  // of the division stays unused at the right. With no weeks the old width stands, which avoids a
  // division by zero.
  if (NombreSemaines > 0) LargeurColonne = (grille_->Width() - 1) / NombreSemaines;
  if (seconde) bandeSecondaire_->SetBounds(grille_->Left(), periodes ? s + 1 : 1, grille_->Width(), 20);
  // 5. markers and labels
  if (periodes) {
    bandePeriodes_->SetBounds(grille_->Left(), 1, grille_->Width(), s);
    for (auto* m : Marqueurs) {
      m->AffecterLargeurColonne(LargeurColonne);
      m->Placer(m->Semaine());
      m->BringToFront();
    }
    const int n = static_cast<int>(Marqueurs.size());
    for (int k = 0; k < static_cast<int>(Libelles.size()); ++k) {
      TLibellePeriode* l = Libelles[k];
      // Only the hidden first marker exists, so there is no period to name and the label is
      // emptied.
      if (n <= 1) {
        l->SetBounds(0, 0, 0, 0);
        continue;
      }
      // Uses the markers' final positions, hence the separate loop before this one. For weeks 10
      // and 20 with columns of 14, label 0 runs from 0 to 120, label 1 from 132 to 260 and label 2
      // from 272 to 616.
      const int gauche = Marqueurs[k]->Left() + Marqueurs[k]->Width();
      const int droite = k + 1 < n ? Marqueurs[k + 1]->Left() : NombreSemaines * LargeurColonne;
      l->SetBounds(gauche, 0, std::max(0, droite - gauche), s);
      l->Show();
      l->SendToBack();
    }
  }
  visible_ = etaitVisible;
  Invalidate();
  disposition_ = false;
}

void AffecterModeDomaine(TKalDomaine* aDomaine, uint8_t aMode) {
  if (aDomaine->Mode == aMode) return;
  aDomaine->Mode = aMode;
  ++aDomaine->Rafraichissements;
  if (aDomaine->AvecGrille) aDomaine->RafraichirPartie(aDomaine->Grille());
  if (aDomaine->AvecColonneTitre) aDomaine->RafraichirPartie(aDomaine->ColonneTitre());
  // Modes 3 and 4 show the period strip and 4 adds the second one, so a new mode changes the
  // grid's top and height.
  aDomaine->Disposer();
}

void AffecterDomaineMarque(TKalDomaine* aDomaine, const TypeDomaine& aSemaines) {
  if (aDomaine->DomaineMarque == aSemaines) return;
  aDomaine->DomaineMarque = aSemaines;
  ++aDomaine->Rafraichissements;
  aDomaine->RafraichirPartie(aDomaine->ColonneTitre());
  if (aDomaine->AvecGrille) aDomaine->RafraichirPartie(aDomaine->Grille());
  // The footer is included because its ticks show the marked weeks; a change of the selected weeks
  // leaves it alone.
  aDomaine->RafraichirPartie(aDomaine->Pied());
}

void AffecterDomaineSelectionne(TKalDomaine* aDomaine, const TypeDomaine& aSemaines) {
  if (aDomaine->DomaineSelectionne == aSemaines) return;
  aDomaine->DomaineSelectionne = aSemaines;
  ++aDomaine->Rafraichissements;
  aDomaine->RafraichirPartie(aDomaine->ColonneTitre());
  if (aDomaine->AvecGrille) aDomaine->RafraichirPartie(aDomaine->Grille());
}

void AffecterDebutsPeriodes(TKalDomaine* aDomaine, const TypeDomaine& aSemaines) {
  // A new selector already holds an empty set, so passing an empty one to it creates no marker at
  // all.
  if (aDomaine->DebutsPeriodes == aSemaines) return;
  aDomaine->DebutsPeriodes = aSemaines;
  aDomaine->LibererMarqueurs();
  TGraphicPanel* bande = aDomaine->BandePeriodes();
  // The hidden marker comes first whatever the set holds: {10, 20} gives weeks 1, 10, 20 and {1,
  // 10} gives 1, 1, 10. The loop covers 52 weeks regardless of NombreSemaines; Placer ignores
  // those beyond it.
  aDomaine->Marqueurs.push_back(new TPeriodeDomaine(aDomaine, bande, 1, true));
  for (int s = 1; s <= 52; ++s)
    if (aSemaines.Contient(s)) aDomaine->Marqueurs.push_back(new TPeriodeDomaine(aDomaine, bande, s, false));
  for (int k = 0; k < static_cast<int>(aDomaine->Marqueurs.size()); ++k)
    aDomaine->Libelles.push_back(new TLibellePeriode(aDomaine, bande, k));
  aDomaine->Disposer();
  ++aDomaine->Rafraichissements;
  aDomaine->RafraichirPartie(bande);
}

void AffecterDateDebut(TKalDomaine* aDomaine, const std::string& aDate) {
  TDateTime d = 0;
  if (aDate.empty()) d = Date();
  else if (!TryStrToDate(aDate, d)) return;
  if (d == aDomaine->DateDebut) return;
  aDomaine->DateDebut = d;
  aDomaine->JourDebut = DayOfWeek(d);
  // The last day is included: 44 weeks end 307 days after the start. NombreSemaines must be set
  // before this call, because a later call with the same date returns above without recomputing.
  aDomaine->DateFin = d + aDomaine->NombreSemaines * 7 - 1;
  aDomaine->Disposer();
  if (aDomaine->AvecGrille) {
    if (aDomaine->NombreSemaines > 0) aDomaine->LargeurColonne = (aDomaine->Grille()->Width() - 1) / aDomaine->NombreSemaines;
    ++aDomaine->Rafraichissements;
    aDomaine->RafraichirPartie(aDomaine->Grille());
    aDomaine->RafraichirPartie(aDomaine->Pied());
  }
}

// ---- container ----

std::vector<TKalDomaine*> TKalGroupeDomaines::Domaines() const {
  std::vector<TKalDomaine*> v;
  for (TControl* c : controles_)
    if (auto* d = dynamic_cast<TKalDomaine*>(c)) v.push_back(d);
  return v;
}

// Sets aside the font-height footers first, shares the rest equally, and gives each footer back to
// its own selector. Without AvecColonneLaterale one extra share stays free at the bottom. For a
// height of 300 and two selectors with a footer font of 14, 300 - 36 = 264 is split in three: 88
// each, so both selectors are 106 high.
void TKalGroupeDomaines::Disposer() {
  auto v = Domaines();
  if (v.empty()) return;
  int reste = h_;
  for (auto* d : v) reste -= d->PiedHauteurPolice ? 4 + HauteurPolice(d->Pied()->Font()) : 0;
  const int parts = static_cast<int>(v.size()) + (AvecColonneLaterale ? 0 : 1);
  const int h = std::max(0, reste / parts);
  int y = 0;
  for (auto* d : v) {
    int hd = h + (d->PiedHauteurPolice ? 4 + HauteurPolice(d->Pied()->Font()) : 0);
    d->SetBounds(0, y, w_, hd);
    y += hd;
  }
}

void AffecterDateDebutGroupe(TKalGroupeDomaines* aGroupe, const std::string& aDate) {
  TDateTime d = 0;
  if (aDate.empty()) d = Date();
  else if (!TryStrToDate(aDate, d)) return;
  aGroupe->DateDebut = d;
  for (auto* s : aGroupe->Domaines()) AffecterDateDebut(s, aDate);
  aGroupe->Disposer();
}
