/*
 * Places up to two arrow cursors in a banner above a column list and turns drags of those arrows
 * into sort notices. Mouse events go from an arrow's picture to its cursor; a release finds the
 * column under the arrow and goes through SetColonne, which picks a shown column, moves the arrow
 * and calls the composite's Notifier. Notifier swaps the columns when both cursors meet, then
 * raises the sort or reverse event. These steps share the composite's depotEnCours_ flag and
 * TrisChanges mask. Layout events of the inner list come back through Disposer, which realigns the
 * cursors.
 */
#include "ui/VCLStLst.h"

#include "ui/Saisies.h"

VESTRAL_CLASSE_IMPL(TCurseurTri, TKalCustomPanel)
VESTRAL_CLASSE_IMPL(TKalSortedStringList, TCustomControl)

namespace VCLStLst_detail {
// The cursor's picture passes the mouse to the cursor.
class TImageCurseur : public TImage {
 public:
  // As in the VCL, without csDoubleClicks the second press of a double click arrives as a plain
  // click and DblClick is not called.
  TImageCurseur(TCurseurTri* c) : TImage(c), curseur(c) { ControlStyle |= csDoubleClicks; }
  void MouseDown(TMouseButton b, TShiftState, int X, int) override { curseur->PressionImage(b, X); }
  void MouseMove(TShiftState, int X, int) override { curseur->DeplacementImage(X); }
  void MouseUp(TMouseButton, TShiftState, int X, int) override { curseur->RelachementImage(X); }
  void DblClick() override { curseur->DoubleClicImage(); }
  TCurseurTri* curseur;
};
}  // namespace VCLStLst_detail

TBitmap ImageCurseurTri(const std::string& aNom) {
  const bool premier = aNom == "CURSEURTRI1";
  if (!premier && aNom != "CURSEURTRI2") return TBitmap();
  // A downward arrow, filled for the first sort and hollow for the second, on a silver ground.
  TBitmap b(15, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 15; ++x) b.SetPixel(x, y, clSilver);
  for (int y = 0; y < 4; ++y)
    for (int x = 5; x <= 9; ++x) b.SetPixel(x, y, clNavy);
  // Each row of the head loses a pixel at both ends: i = 0 covers x 0 to 14 at y = 4, and i = 7
  // leaves the tip, x = 7 at y = 11.
  for (int i = 0; i < 8; ++i)
    for (int x = i; x <= 14 - i; ++x) {
      const bool bord = x == i || x == 14 - i || i == 0;
      if (premier || bord) b.SetPixel(x, 4 + i, clNavy);
    }
  return b;
}

// ---- sort cursor ----

TCurseurTri::TCurseurTri(TComponent* AOwner, int aNumero, TKalSortedStringList* aListe, const std::string& aBitmap)
    : TKalCustomPanel(AOwner), liste_(aListe), numero_(aNumero) {
  SetBevelOuter(bvNone);
  SetBevelInner(bvNone);
  image_ = new VCLStLst_detail::TImageCurseur(this);
  image_->SetParent(this);
  image_->Picture = ImageCurseurTri(aBitmap);
  image_->Transparent = true;
  largeurImage_ = image_->Picture.Width();
  hauteurImage_ = image_->Picture.Height();
  etiquette_ = new TLabel(this);
  etiquette_->SetParent(this);
  // The qualified call skips the override, so the picture and label get their places only at the
  // first later SetBounds, such as the one made when the banner resizes.
  TKalCustomPanel::SetBounds(0, 1, largeurImage_, hauteurImage_ + 2);
}

void TCurseurTri::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TKalCustomPanel::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (!image_) return;
  // The picture sits at x = 0, so a mouse X inside it plus Left() is a banner position; Centre
  // depends on this.
  image_->SetBounds(0, (AHeight - hauteurImage_) / 2, largeurImage_, hauteurImage_);
  etiquette_->SetBounds(largeurImage_, (AHeight - etiquette_->Height()) / 2, etiquette_->Width(), etiquette_->Height());
}

void TCurseurTri::Positionner() {
  if (colonne_ <= 0) return;
  TKalStringList* l = liste_->Liste();
  // The identifier becomes a position among the shown columns, counted from 1, then a grid column
  // counted from 0. Below 0, the arrow stays where it is.
  const int col = l->PositionColonneAffichee(colonne_) - 1;
  if (col < 0) return;
  const TRect r = l->RectangleCellule(col, 0);
  if (r.Vide()) return;
  const int bord = l->BorderStyle() == bsSingle ? 2 : 0;
  // For a cell 80 wide at Left 80 in a bordered list this gives 80 + 2 + (80 - 15) / 2 = 114, so
  // the arrow's middle is at 121.
  const int gauche = r.Left + bord + (r.Width() - largeurImage_) / 2;
  const int largeur = largeurImage_ + (etiquette_->Caption().empty() ? 0 : etiquette_->Width());
  if (gauche != Left() || largeur != Width()) SetBounds(gauche, Top(), largeur, Height());
}

// Puts the cursor on this column, or on a near one if it is hidden or excluded. Identifiers
// outside 1 to n are ignored, which covers the 0 of a cursor not yet placed.
void TCurseurTri::SetColonne(int aIdentifiant) {
  TKalStringList* l = liste_->Liste();
  const int n = l->GetNombreColonnes();
  if (aIdentifiant <= 0 || aIdentifiant > n) return;
  const int ancienne = colonne_;
  int nouvelle = 0;
  auto acceptable = [&](int id) { return id > 0 && id != ColonneExclue && l->EstColonneAffichee(id); };
  if (acceptable(aIdentifiant)) {
    nouvelle = aIdentifiant;
  } else {
    // The search goes left from the refused column first, and right only if nothing on the left
    // will do. With D hidden among A B C D, a cursor on D takes C.
    const int p = l->PositionColonne(aIdentifiant);
    for (int k = p; k >= 1 && !nouvelle; --k)
      if (acceptable(l->GetColonneALaPosition(k))) nouvelle = l->GetColonneALaPosition(k);
    for (int k = p; k <= n && !nouvelle; ++k)
      if (acceptable(l->GetColonneALaPosition(k))) nouvelle = l->GetColonneALaPosition(k);
    // No acceptable column: the cursor keeps the one it had.
    if (!nouvelle) nouvelle = ancienne;
  }
  colonne_ = nouvelle;
  // Done before the test for no change, so an arrow dropped off centre over its own column snaps
  // back.
  Positionner();
  // No change is normally silent, which keeps layout passes from raising events. During a drop it
  // must go on, because Notifier turns it into a reversal.
  if (!liste_->depotEnCours_ && colonne_ == ancienne) return;
  liste_->TrisChanges |= static_cast<TypeTrisChanges>(numero_);
  liste_->Notifier(this, false, colonne_, ancienne);
}

void TCurseurTri::SelectionnerColonneParNom(const std::string& aNom) {
  // A placed cursor starts a new mask. A first placement keeps the bits already set: with two
  // cursors, cursor 1 sets 1 without an event, then cursor 2 makes it 3 and one event covers both.
  if (colonne_ > 0) liste_->TrisChanges = 0;
  SetColonne(liste_->Liste()->ChercherColonne(aNom));
}

// Returns the arrow's middle in banner coordinates, held back so that the arrow stays inside the
// banner. With defiler set and the horizontal bar active, reaching an edge also scrolls the list
// one step that way.
int TCurseurTri::Centre(int X, bool defiler) {
  const int moitie = largeurImage_ / 2;
  int centre = X + Left() + decalage_;
  TKalStringList* l = liste_->Liste();
  const bool barre = l->BarreActive(SB_HORZ);
  if (centre <= moitie) {
    centre = moitie + 1;
    if (defiler && barre) l->ModifierBarreDefilement(SB_HORZ, SB_LINEUP, 0);
  }
  const int largeur = liste_->Bandeau()->Width();
  // In a banner 400 wide, a middle beyond 392 is brought back to 392, so the 15-pixel arrow spans
  // 385 to 400.
  if (centre - moitie + largeurImage_ > largeur) {
    centre = largeur - largeurImage_ + moitie;
    if (defiler && barre) l->ModifierBarreDefilement(SB_HORZ, SB_LINEDOWN, 0);
  }
  return centre;
}

void TCurseurTri::PressionImage(TMouseButton Button, int X) {
  if (Button != mbLeft) return;
  if (DemanderFinSaisie(false)) return;
  // Keeps the distance from the press to the arrow's middle. A press at X = 10 gives 7 - 10 = -3,
  // so Centre starts from Left() + 7 and the arrow does not jump.
  decalage_ = largeurImage_ / 2 - X;
  BringToFront();
  Screen().Cursor = -1;  // pointer hidden while the cursor is held
  glissement_ = true;
}

void TCurseurTri::DeplacementImage(int X) {
  if (!glissement_) return;
  const int c = Centre(X, true);
  SetBounds(c - largeurImage_ / 2, Top(), Width(), Height());
}

void TCurseurTri::RelachementImage(int X) {
  if (!glissement_) return;
  Screen().Cursor = crDefault;
  glissement_ = false;
  int x = Centre(X, false);
  TKalStringList* l = liste_->Liste();
  const int bord = l->BorderStyle() == bsSingle ? 2 : 0;
  // Columns between the fixed ones and the leftmost visible one are scrolled out. Adding their
  // widths and grid lines turns the visible position into one along the whole header: two columns
  // of 80 with a 1-pixel line add 162.
  const TInfosDessin d = l->InfosDessin();
  // Beyond the fixed columns the header is scrolled.
  if (x - bord >= d.FixeX)
    for (int c = l->FixedCols(); c < l->ColonneGauche(); ++c) x += l->GetColWidths(c) + d.LigneV;
  const std::string nom = l->GetNomColonneAbscisse(x);
  // Lets SetColonne report a drop on the cursor's own column. Notifier clears the flag after an
  // event but can return earlier, so it is cleared here too.
  liste_->depotEnCours_ = true;
  SelectionnerColonneParNom(nom);
  liste_->depotEnCours_ = false;
}

// Replaces the mask with this cursor's bit and forces the notice, so an unchanged column leads to
// a sort and not to a reversal.
void TCurseurTri::DoubleClicImage() {
  liste_->TrisChanges = static_cast<TypeTrisChanges>(numero_);
  liste_->Notifier(this, true, colonne_, colonne_);
}

// ---- composite ----

TKalSortedStringList::TKalSortedStringList(TComponent* AOwner) : TCustomControl(AOwner) {
  color_ = clWindow;
  bandeau_ = new TKalPanel(this);
  bandeau_->SetParent(this);
  bandeau_->SetBevelOuter(bvLowered);
  // The cursors are built before the inner list exists, so their constructor may store the
  // composite's pointer but must not call Liste().
  curseur1_ = new TCurseurTri(this, 1, this, "CURSEURTRI1");
  curseur1_->SetParent(bandeau_);
  curseur2_ = new TCurseurTri(this, 2, this, "CURSEURTRI2");
  curseur2_->SetParent(bandeau_);
  liste_ = new TKalStringList(this);
  liste_->SetParent(this);
  liste_->TabStop = false;
  liste_->SetDefaultMinColWidth(16);
  liste_->SetOptions(31);
  bandeau_->OnPostResize = [this](TObject*) {
    curseur1_->SetBounds(curseur1_->Left(), 1, curseur1_->Width(), bandeau_->Height() - 2);
    curseur2_->SetBounds(curseur2_->Left(), 1, curseur2_->Width(), bandeau_->Height() - 2);
  };
  // Events of the inner list reach the owner with the composite as sender.
  liste_->OnClick = [this](TObject*) { if (OnClick) OnClick(this); };
  // These forwarders look up the composite's handler when the event fires, so the owner can set or
  // replace one at any time.
  liste_->OnDblClick = [this](TObject*) { if (OnDblClick) OnDblClick(this); };
  liste_->OnDrawCell = [this](TObject*, int c, int r, TRect& R, TListKalDrawState s) {
    if (OnDrawCell) OnDrawCell(this, c, r, R, s);
  };
  liste_->SurAccederAuPremier = [this](TObject*, TListCoord c) {
    return SurAccederAuPremier ? SurAccederAuPremier(this, c) : false;
  };
  liste_->SurAvancer = [this](TObject*, TListCoord c) { return SurAvancer ? SurAvancer(this, c) : false; };
  liste_->SurRequeteSelection = [this](TObject*, TListCoord c) {
    return SurRequeteSelection ? SurRequeteSelection(this, c) : true;
  };
  liste_->SurRequeteSuppression = [this](TObject*, TListCoord c) {
    return SurRequeteSuppression ? SurRequeteSuppression(this, c) : true;
  };
  liste_->SurSauverPointeurs = [this](TObject*) { if (SurSauverPointeurs) SurSauverPointeurs(this); };
  liste_->SurRestaurerPointeurs = [this](TObject*) { if (SurRestaurerPointeurs) SurRestaurerPointeurs(this); };
  liste_->SurSelection = [this](TObject*) { if (SurSelection) SurSelection(this); };
  liste_->SurAfficherInfos = [this](TObject*) { if (SurAfficherInfos) SurAfficherInfos(this); };
  liste_->SurSuppression = [this](TObject*) { if (SurSuppression) SurSuppression(this); };
  liste_->SurParseur = [this](TObject*, const std::string& s) { return SurParseur ? SurParseur(this, s) : -1; };
  liste_->OnKalHint = [this](TObject*, int c, int r) { return OnKalHint ? OnKalHint(this, c, r) : std::string(); };
  // The cursors are realigned before the owner is told, so its handler finds them in place; width
  // and scroll changes follow the same order.
  liste_->OnColumnMoved = [this](TObject*, int a, int b) {
    Disposer();
    if (OnColumnMoved) OnColumnMoved(this, a, b);
  };
  liste_->SurTailleColonneChangee = [this](TObject*, int id) {
    if (SurTailleColonneChangee) SurTailleColonneChangee(this, id);
  };
  liste_->OnColWidthsChanged = [this](TObject*) {
    Disposer();
    if (OnColWidthsChanged) OnColWidthsChanged(this);
  };
  liste_->OnTopLeftChanged = [this](TObject*) {
    Disposer();
    if (OnTopLeftChanged) OnTopLeftChanged(this);
  };
  liste_->OnKeyDown = [this](TObject*, uint16_t& k, TShiftState s) {
    if (OnKeyDown) OnKeyDown(this, k, s);
  };
  liste_->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, b, s, x, y);
  };
  liste_->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, b, s, x, y);
  };
  liste_->OnMouseMove = [this](TObject*, TShiftState s, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, s, x, y);
  };
  liste_->OnMouseEnter = [this](TObject*) {
    if (OnMouseEnter) OnMouseEnter(this);
  };
  liste_->OnMouseLeave = [this](TObject*) {
    if (OnMouseLeave) OnMouseLeave(this);
  };
  liste_->OnPreTopLeftChanged = [this](TObject*, const TListCoord& a, const TListCoord& n) {
    if (OnPreTopLeftChanged) OnPreTopLeftChanged(this, a, n);
  };
  liste_->OnRowCountChanged = [this](TObject*) {
    if (OnRowCountChanged) OnRowCountChanged(this);
  };
  liste_->OnRowHeightsChanged = [this](TObject*) {
    if (OnRowHeightsChanged) OnRowHeightsChanged(this);
  };
  liste_->OnRowMoved = [this](TObject*, int a, int b) {
    if (OnRowMoved) OnRowMoved(this, a, b);
  };
  liste_->OnSelectCell = [this](TObject*, int c, int r, bool& ok) {
    if (OnSelectCell) OnSelectCell(this, c, r, ok);
  };
  // The inner list sees a handler here even when the owner set none, so its default colours have
  // to be requested explicitly.
  liste_->SurAccederCouleursFantome = [this](TObject*, TColor& fond, TColor& forme) {
    if (SurAccederCouleursFantome)
      SurAccederCouleursFantome(this, fond, forme);
    else
      liste_->CouleursFantomeParDefaut(fond, forme);
  };
  liste_->SurAccederInfoFantome = [this](TObject*, int c, int r) {
    return SurAccederInfoFantome ? SurAccederInfoFantome(this, c, r) : std::string();
  };
  liste_->SurCreation = [this](TObject*) { return SurCreation ? SurCreation(this) : false; };
  liste_->SurDeplacement = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    if (SurDeplacement) SurDeplacement(this, b, s, x, y);
  };
  liste_->SurModification = [this](TObject*) {
    if (SurModification) SurModification(this);
  };
  liste_->SurRequeteCreation = [this](TObject*, TListCoord c) {
    return SurRequeteCreation ? SurRequeteCreation(this, c) : true;
  };
  liste_->SurRequeteModification = [this](TObject*, TListCoord c) {
    return SurRequeteModification ? SurRequeteModification(this, c) : true;
  };
  liste_->SurRequeteDeplacement = [this](TObject*, TListCoord c) {
    return SurRequeteDeplacement ? SurRequeteDeplacement(this, c) : true;
  };
  liste_->SurContinuerEdition = [this](TKalCustomList* l, const TListCoord& c, TypeToucheDeValidation t,
                                       TListCoord& o) {
    if (SurContinuerEdition)
      SurContinuerEdition(l, c, t, o);
    else
      l->ContinuationParDefaut(t, o);
  };
  liste_->SurTerminerEdition = [this](TKalCustomList* l) {
    if (SurTerminerEdition) SurTerminerEdition(l);
  };
  liste_->SurTerminerCreation = [this](TKalCustomList* l) {
    return SurTerminerCreation ? SurTerminerCreation(l) : true;
  };
  curseur1_->Hide();
  curseur2_->Hide();
  bandeau_->Hide();
  // The qualified call skips the override; the layout is done by the Disposer call below.
  TCustomControl::SetBounds(0, 0, liste_->ColCount() * liste_->DefaultColWidth(),
                            liste_->RowCount() * liste_->DefaultRowHeight());
  Disposer();
}

TKalSortedStringList::~TKalSortedStringList() { MarquerDestruction(); }

void TKalSortedStringList::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (liste_) Disposer();
}

// Clamps n to 0 to 2. A hidden cursor keeps its column, but Notifier ignores cursor 2 while only
// one is in use.
void TKalSortedStringList::SetNombreTris(int n) {
  n = n < 0 ? 0 : n > 2 ? 2 : n;
  if (n == nombreTris_) return;
  nombreTris_ = n;
  curseur1_->SetVisible(n >= 1);
  curseur2_->SetVisible(n >= 2);
  bandeau_->SetVisible(n > 0);
  Disposer();
}

void TKalSortedStringList::Disposer() {
  if (Destroying()) return;
  const int h = nombreTris_ > 0 ? 20 : 0;
  bandeau_->SetBounds(0, 0, Width(), h);
  liste_->SetBounds(0, h, Width(), Height() - h);
  ReplacerCurseurs();
}

// Selecting a cursor's own column again recentres it, or moves it to a neighbour if that column is
// now hidden. The exclusions keep a displaced cursor off the column the other held on entry.
void TKalSortedStringList::ReplacerCurseurs() {
  if (nombreTris_ == 2) {
    curseur1_->ColonneExclue = curseur2_->Colonne();
    curseur2_->ColonneExclue = curseur1_->Colonne();
  }
  curseur1_->SetColonne(curseur1_->Colonne());
  curseur2_->SetColonne(curseur2_->Colonne());
  // An exclusion left behind would prevent dropping one cursor on the other's column, which is how
  // they swap.
  curseur1_->ColonneExclue = curseur2_->ColonneExclue = 0;
}

std::string TKalSortedStringList::GetColonneTri(int n) const {
  const TCurseurTri* c = Curseur(n);
  return c ? liste_->GetNomColonne(c->Colonne()) : std::string();
}

void TKalSortedStringList::SetColonneTri(int n, const std::string& aNom) {
  if (TCurseurTri* c = Curseur(n)) c->SelectionnerColonneParNom(aNom);
}

void TKalSortedStringList::Notifier(TCurseurTri* c, bool forcer, int nouvelle, int ancienne) {
  if (nombreTris_ == 0 || (c == curseur2_ && nombreTris_ == 1)) return;
  const bool inchange = !forcer && nouvelle == ancienne;
  bool pret = false;
  if (nombreTris_ == 2) {
    // With two cursors, no sort is announced until both have a column.
    pret = curseur1_->Colonne() > 0 && curseur2_->Colonne() > 0;
    TCurseurTri* autre = c == curseur2_ ? curseur1_ : curseur2_;
    if (nouvelle == autre->Colonne() && ancienne > 0) {
      // The other cursor gives way to the column this one left.
      autre->ColonneExclue = nouvelle;
      // This re-enters Notifier for the other cursor, and that inner call raises the one event
      // with both bits: cursor 2 going from B to cursor 1's A sends cursor 1 to B and gives 3.
      // Clearing pret then keeps the outer call silent.
      autre->SetColonne(ancienne);
      autre->ColonneExclue = 0;
      pret = false;
    }
  } else {
    pret = curseur1_->Colonne() > 0;
  }
  if (!pret && !inchange) return;
  // Only a drop on the same column reverses; a forced call never counts as unchanged and takes the
  // sort branch.
  if (inchange && depotEnCours_) {
    if (SurInverserTri) SurInverserTri(this, TrisChanges);
  } else if (SurTrierColonnes) {
    SurTrierColonnes(this, TrisChanges);
  }
  depotEnCours_ = false;
  Invalidate();
  liste_->RendreSelectionVisible();
}
