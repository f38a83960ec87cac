/*
 * Moves element numbers between two vectors and shows each vector in a list of selectable rows. A
 * list knows only row numbers from 1 and a row count; the panel maps row n to index n - 1 when it
 * paints or transfers. Clicks report a selection change to the panel, while buttons and double
 * clicks lead to VersDestination or VersOrigine, which consult the callbacks, change the vectors
 * and select the moved rows. ActualiserBoutons must follow a change of the vectors, as it gives
 * the lists their new counts. ElementsOrigine must be sorted, because elements are found in it by
 * binary search.
 */
#include "ui/VCLSelec.h"

#include <algorithm>

#include "ui/Ressources.h"
#include "ui/TextesUi.h"

VESTRAL_CLASSE_IMPL(TListeSelec, TCustomControl)
VESTRAL_CLASSE_IMPL(TKalSelection, TKalPanel)

// ---- list ----

TListeSelec::TListeSelec(TComponent* AOwner) : TCustomControl(AOwner) {
  color_ = clWindow;
  ControlStyle |= csDoubleClicks;
  TabStop = true;
  barre_ = new TScrollBar(this);
  barre_->SetKind(sbVertical);
  barre_->SetParent(this);
  barre_->OnChange = [this](TObject*) {
    // The bar's position is directly the number of the first row shown.
    haut_ = barre_->Position();
    Invalidate();
  };
}

// Takes off the two border pixels and the title row: with 16-pixel rows and a height of 100, 98 /
// 16 - 1 = 5. At least 1, so the scrolling arithmetic holds in a tiny list.
int TListeSelec::LignesVisibles() const { return std::max(1, (h_ - 2) / DefaultRowHeight - 1); }

void TListeSelec::Redimensionne() {
  TCustomControl::Redimensionne();
  ActualiserListe(lignes_);
}

void TListeSelec::ActualiserListe(int aLignes) {
  lignes_ = std::max(0, aLignes);
  // Rows past the new end leave the selection, so after this call it holds no row above lignes_.
  for (auto it = selection_.begin(); it != selection_.end();)
    it = *it > lignes_ ? selection_.erase(it) : std::next(it);
  const int visibles = LignesVisibles();
  // Last top row that still fills the list: 10 rows with 4 visible give 7.
  const int maxHaut = std::max(1, lignes_ - visibles + 1);
  if (!selection_.empty()) {
    // Scrolls just far enough to show the lowest selected row: with 4 visible rows from 1, row 6
    // makes row 3 the top. A refresh therefore brings a selected row back into view.
    int s = *selection_.begin();
    if (s < haut_) haut_ = s;
    else if (s >= haut_ + visibles) haut_ = s - visibles + 1;
  }
  haut_ = std::clamp(haut_, 1, maxHaut);
  barre_->SetVisible(AvecBarreVerticale);
  barre_->SetBounds(w_ - 1 - LargeurBarreDefilement, 1, LargeurBarreDefilement, std::max(0, h_ - 2));
  barre_->LargeChange = visibles;
  barre_->SetParams(haut_, 1, maxHaut);
  Invalidate();
}

void TListeSelec::SelectionnerLigne(int aLigne, bool aSelectionnee) {
  // There is no upper limit here: transfers select new rows before ActualiserListe has raised the
  // row count.
  if (aLigne < 1) return;
  if (aSelectionnee) selection_.insert(aLigne);
  else selection_.erase(aLigne);
  Invalidate();
}

// Like SelectionnerLigne, this does not raise OnSelectionChange; only a mouse press does. The
// panel's handlers can thus clear the other list without calling each other in turn.
void TListeSelec::ViderSelection() {
  selection_.clear();
  Invalidate();
}

// Returns 0 for the title row, the space above it and the space below the last row. With 16-pixel
// rows Y = 25 gives r = 1, the row at haut_.
int TListeSelec::LigneSousPoint(int Y) const {
  const int r = (Y - 1) / DefaultRowHeight;  // 0 is the title row
  if (Y < 1 || r < 1) return 0;
  const int ligne = haut_ + r - 1;
  return ligne <= lignes_ ? ligne : 0;
}

void TListeSelec::Paint() {
  TCanvas& c = Canvas();
  c.Font.Assign(Font());
  c.Brush.Color = Color();
  c.FillRect(Rect(0, 0, w_, h_));
  const int largeur = (AvecBarreVerticale ? w_ - 1 - LargeurBarreDefilement : w_ - 1);
  const int rh = DefaultRowHeight;
  TRect titre = Rect(1, 1, largeur, 1 + rh);
  c.Brush.Color = clBtnFace;
  c.FillRect(titre);
  TRect cadre = titre;
  c.Frame3D(cadre, clBtnHighlight, clBtnShadow, 1);
  c.SetBkMode(TRANSPARENT);
  TRect t = Rect(titre.Left + 4, titre.Top, titre.Right - 2, titre.Bottom);
  c.DrawText(Titre, t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // Goes one row beyond LignesVisibles so that a partly visible row at the bottom is drawn too;
  // the break below stops it when it would start on the border.
  for (int i = 0; i <= LignesVisibles() && haut_ + i <= lignes_; ++i) {
    const int ligne = haut_ + i;
    TRect r = Rect(1, 1 + rh * (i + 1), largeur, 1 + rh * (i + 2));
    if (r.Top >= h_ - 1) break;
    const bool sel = EstSelectionnee(ligne);
    c.Brush.Color = sel ? clHighlight : Color();
    c.FillRect(r);
    c.Font.Color = sel ? clHighlightText : Font().Color;
    if (OnDessinerLigne) OnDessinerLigne(this, c, ligne, r, sel);
    // Puts the normal text colour back, so the highlight colour does not outlast the row.
    c.Font.Color = Font().Color;
  }
  c.Pen.Color = clGray;
  // The frame comes last and with a clear brush, as a solid one would fill over the rows just
  // drawn.
  c.Brush.Style = bsClear;
  c.Rectangle(0, 0, w_, h_);
  c.Brush.Style = bsSolid;
}

void TListeSelec::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  // The second press of a double click is ignored: the first has already set the selection, and a
  // Ctrl press would otherwise toggle the row back.
  if (Button != mbLeft || (Shift & ssDouble)) return;
  const int ligne = LigneSousPoint(Y);
  if (ligne == 0) return;
  if (Shift & ssShift && ancre_ > 0) {
    // Shift selects from the anchor to the clicked row and leaves the anchor in place: with anchor
    // 3, row 6 gives 3..6 and then row 1 gives 1..3. Ctrl with Shift adds the range to the
    // selection.
    if (!(Shift & ssCtrl)) selection_.clear();
    for (int k = std::min(ancre_, ligne); k <= std::max(ancre_, ligne); ++k) selection_.insert(k);
  } else if (Shift & ssCtrl) {
    // erase returns 0 when the row was not selected, so this line toggles it.
    if (!selection_.erase(ligne)) selection_.insert(ligne);
    ancre_ = ligne;
  } else {
    selection_ = {ligne};
    ancre_ = ligne;
  }
  Invalidate();
  Changement();
}

void TListeSelec::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TListeSelec::Changement() {
  if (OnSelectionChange) OnSelectionChange(this);
}

// ---- panel ----

namespace {
// Builds one borderless column of the panel; s is both owner and parent, and the alignment decides
// the side the column sticks to.
TKalPanel* Colonne(TKalSelection* s, TAlign a, int largeur) {
  auto* p = new TKalPanel(s);
  p->SetParent(s);
  p->SetBevelOuter(bvNone);
  p->SetBevelInner(bvNone);
  p->ParentColor = true;
  p->SetColor(s->Color());
  p->SetWidth(largeur);
  p->SetAlign(a);
  return p;
}

// Puts a 10-pixel spacer above and below, and the list takes the height that remains.
TListeSelec* ListeDans(TKalSelection* s, TKalPanel* colonne) {
  for (TAlign a : {alTop, alBottom}) {
    auto* espace = new TKalPanel(s);
    espace->SetParent(colonne);
    espace->SetBevelOuter(bvNone);
    espace->ParentColor = true;
    espace->SetColor(colonne->Color());
    espace->SetHeight(10);
    espace->SetAlign(a);
  }
  auto* l = new TListeSelec(s);
  l->SetParent(colonne);
  l->SetAlign(alClient);
  return l;
}

TButton* Bouton(TKalSelection* s, TKalPanel* colonne, const std::string& texte) {
  auto* b = new TButton(s);
  b->SetParent(colonne);
  b->SetCaption(texte);
  b->Font().Style |= fsBold;
  // The top of 0 is provisional; DisposerSelection sets the real one.
  b->SetBounds(2, 0, 58, 25);
  return b;
}

TKalSpeedButton* Fleche(TKalSelection* s, TKalPanel* colonne, const char* glyphe) {
  auto* b = new TKalSpeedButton(s);
  b->SetParent(colonne);
  b->SetBounds(2, 0, 22, 22);
  b->SetGlyph(ChargerBitmapRessource(glyphe));
  b->SetGlyphTransparentColor(clFuchsia);  // the corners of our pictures
  return b;
}
}  // namespace

TKalSelection::TKalSelection(TComponent* AOwner) : TKalPanel(AOwner) {
  SetBounds(l_, t_, 314, 174);
  PanneauOrigine = Colonne(this, alLeft, 113);
  PanneauBoutons = Colonne(this, alLeft, 60);
  PanneauFleches = Colonne(this, alRight, 26);
  PanneauDestination = Colonne(this, alClient, 100);
  ListeOrigine = ListeDans(this, PanneauOrigine);
  ListeDestination = ListeDans(this, PanneauDestination);
  BoutonAjouter = Bouton(this, PanneauBoutons, ">>");
  BoutonEnlever = Bouton(this, PanneauBoutons, "<<");
  BoutonTous = Bouton(this, PanneauBoutons, TexteUi("VCLSelecT", "Tous"));
  BoutonAucun = Bouton(this, PanneauBoutons, TexteUi("VCLSelec<", "Aucun"));
  BoutonHaut = Fleche(this, PanneauFleches, "FLECHEHAUTSELEC");
  // Must stay the last control created: DisposerSelection takes a non-null BoutonBas as the sign
  // that all the others exist.
  BoutonBas = Fleche(this, PanneauFleches, "FLECHEBASSELEC");

  BoutonAjouter->OnClick = [this](TObject*) { Ajouter(); };
  BoutonEnlever->OnClick = [this](TObject*) { Enlever(); };
  BoutonTous->OnClick = [this](TObject*) { Tous(); };
  BoutonAucun->OnClick = [this](TObject*) { Aucun(); };
  BoutonHaut->OnClick = [this](TObject*) { Monter(); };
  BoutonBas->OnClick = [this](TObject*) { Descendre(); };
  ListeOrigine->OnSelectionChange = [this](TObject*) { SelectionOrigineChange(); };
  ListeDestination->OnSelectionChange = [this](TObject*) { SelectionDestinationChange(); };
  ListeOrigine->OnDblClick = [this](TObject*) {
    // With the option off, a double click counts as one more selection change and moves nothing.
    if (ValiderPassageSurDblClick) Ajouter();
    else SelectionOrigineChange();
  };
  ListeDestination->OnDblClick = [this](TObject*) {
    if (ValiderPassageSurDblClick) Enlever();
    else SelectionDestinationChange();
  };
  ListeOrigine->OnDessinerLigne = [this](TListeSelec*, TCanvas& c, int ligne, const TRect& r, bool sel) {
    // The vectors are public and may shrink before the list gets its new count; a row with no
    // element is then left undrawn.
    if (ligne > static_cast<int>(ElementsOrigine.size())) return;
    if (SurDessinerElement) SurDessinerElement(this, c, ElementsOrigine[ligne - 1], r, sel);
  };
  ListeDestination->OnDessinerLigne = [this](TListeSelec*, TCanvas& c, int ligne, const TRect& r, bool sel) {
    if (ligne > static_cast<int>(ElementsDestination.size())) return;
    if (SurDessinerElement) SurDessinerElement(this, c, ElementsDestination[ligne - 1], r, sel);
  };
  ActualiserBoutons();
  DisposerSelection();
}

void TKalSelection::Redimensionne() {
  TKalPanel::Redimensionne();
  DisposerSelection();
}

void TKalSelection::SetFenetreOrigineWidth(int v) {
  // The origin column must leave room for the buttons and 15 pixels more: at a width of 420 with
  // 60 for the buttons, 345 and above are ignored.
  if (v == PanneauOrigine->Width() || v >= w_ - PanneauBoutons->Width() - 15) return;
  fenetreOrigine_ = v;
  PanneauOrigine->SetWidth(v);
  ListeOrigine->SetWidth(v);
}

void TKalSelection::SetBtnEnleverAutorise(bool v) {
  enleverAutorise_ = v;
  ActualiserBoutons();
}

void TKalSelection::DisposerSelection() {
  if (!BoutonBas) return;  // still being built
  if (premiereDisposition_) {
    premiereDisposition_ = false;
    // Only a width still at its default of 113 is replaced. 86 is the button column plus the arrow
    // column (60 + 26), so a client width of 314 gives (314 - 86) / 2 = 114.
    if (fenetreOrigine_ == 113) {
      fenetreOrigine_ = (ClientWidth() - 86) / 2;
      PanneauOrigine->SetWidth(fenetreOrigine_);
    }
  }
  if (AvecRetaillage) {
    for (TListeSelec* l : {ListeOrigine, ListeDestination}) {
      l->AvecBarreVerticale = true;
      l->SetWidth(l->Parent()->ClientWidth());
      l->LargeurColonne = l->Width() - 1 - 4;
      l->ActualiserListe(l->NombreLignes());
    }
  }
  const int h = ClientHeight() / 2;
  // Centres the four buttons: at a step of 27 they cover 106 pixels, half of which is 53. With h =
  // 87 they start at 34, 61, 88 and 115; a low panel starts them at 0.
  const int t = h < 54 ? 0 : h - 53;
  int k = 0;
  for (TButton* b : {BoutonAjouter, BoutonEnlever, BoutonTous, BoutonAucun}) b->SetBounds(2, t + 27 * k++, 58, 25);
  // Same centring for the two arrows, which cover 46 pixels together.
  const int a = h < 24 ? 0 : h - 23;
  BoutonHaut->SetBounds(2, a, 22, 22);
  BoutonBas->SetBounds(2, a + 24, 22, 22);
}

// Moves the accepted elements of the given origin rows to the end of the destination.
// aViderSelection tells whether rows already selected there lose their selection. When
// SurRequeteTransfert refuses, vectors and selections stay as they are, but the buttons are
// refreshed and OnListeChange is still raised.
void TKalSelection::VersDestination(const std::vector<int>& aLignes, bool aViderSelection) {
  TypeTableauIndices passent, restent;
  // Rows are turned into elements before anything moves, because each erase shifts the rows behind
  // it. Rows out of range are skipped, yet they count in the number of requested rows given to
  // SurRequeteTransfert.
  for (int r : aLignes) {
    if (r < 1 || r > static_cast<int>(ElementsOrigine.size())) continue;
    const uint32_t e = ElementsOrigine[r - 1];
    (Accepte(e) ? passent : restent).push_back(e);
  }
  // Arrivals are appended in ascending order, whatever the order of the rows.
  std::sort(passent.begin(), passent.end());
  std::sort(restent.begin(), restent.end());
  if (!SurRequeteTransfert || SurRequeteTransfert(this, static_cast<uint32_t>(aLignes.size()),
                                                  static_cast<uint32_t>(passent.size()))) {
    if (aViderSelection) ListeDestination->ViderSelection();
    for (uint32_t e : passent) {
      ElementsOrigine.erase(std::find(ElementsOrigine.begin(), ElementsOrigine.end(), e));
      ElementsDestination.push_back(e);
      ListeDestination->SelectionnerLigne(static_cast<int>(ElementsDestination.size()));
    }
    if (SurPassageVersDestination) SurPassageVersDestination(this, passent);
    ListeOrigine->ViderSelection();
    // Refused elements stay selected, at their new rows: when 1 and 4 leave {0, 1, 2, 3, 4, 5} and
    // 3 is refused, {0, 2, 3, 5} remains and row 3 is selected.
    for (uint32_t e : restent) {
      auto it = std::lower_bound(ElementsOrigine.begin(), ElementsOrigine.end(), e);
      ListeOrigine->SelectionnerLigne(static_cast<int>(it - ElementsOrigine.begin()) + 1);
    }
  }
  ActualiserBoutons();
  if (OnListeChange) OnListeChange(this);
}

// Counterpart of VersDestination, with two differences: elements return to their sorted place
// instead of the end, and aViderSelection concerns the origin's selection.
void TKalSelection::VersOrigine(const std::vector<int>& aLignes, bool aViderSelection) {
  TypeTableauIndices passent, restent;
  for (int r : aLignes) {
    if (r < 1 || r > static_cast<int>(ElementsDestination.size())) continue;
    const uint32_t e = ElementsDestination[r - 1];
    (Accepte(e) ? passent : restent).push_back(e);
  }
  std::sort(passent.begin(), passent.end());
  if (!SurRequeteTransfert || SurRequeteTransfert(this, static_cast<uint32_t>(aLignes.size()),
                                                  static_cast<uint32_t>(passent.size()))) {
    // The origin's rows move with the insertions: its selection is kept by element.
    std::vector<uint32_t> gardes;
    if (!aViderSelection)
      for (int r : ListeOrigine->Selection())
        if (r <= static_cast<int>(ElementsOrigine.size())) gardes.push_back(ElementsOrigine[r - 1]);
    for (uint32_t e : passent) {
      ElementsDestination.erase(std::find(ElementsDestination.begin(), ElementsDestination.end(), e));
      auto it = std::lower_bound(ElementsOrigine.begin(), ElementsOrigine.end(), e);
      // An element already in the origin is not inserted again, which keeps the vector free of
      // duplicates.
      if (it == ElementsOrigine.end() || *it != e) ElementsOrigine.insert(it, e);
    }
    ListeOrigine->ViderSelection();
    // Rows are looked up only after the last insertion. If 5 was selected in {2, 5} and 3 comes
    // back, {2, 3, 5} gets rows 2 and 3 selected.
    gardes.insert(gardes.end(), passent.begin(), passent.end());
    for (uint32_t e : gardes) {
      auto it = std::lower_bound(ElementsOrigine.begin(), ElementsOrigine.end(), e);
      ListeOrigine->SelectionnerLigne(static_cast<int>(it - ElementsOrigine.begin()) + 1);
    }
    if (SurPassageVersOrigine) SurPassageVersOrigine(this, passent);
    ListeDestination->ViderSelection();
    for (uint32_t e : restent) {
      // The destination is in order of arrival, not sorted, so a linear search is needed here.
      auto it = std::find(ElementsDestination.begin(), ElementsDestination.end(), e);
      ListeDestination->SelectionnerLigne(static_cast<int>(it - ElementsDestination.begin()) + 1);
    }
  }
  ActualiserBoutons();
  if (OnListeChange) OnListeChange(this);
}

void TKalSelection::Ajouter() {
  // Works on a copy, since the transfer clears the selection the rows come from.
  const std::vector<int> lignes(ListeOrigine->Selection().begin(), ListeOrigine->Selection().end());
  VersDestination(lignes, true);
}

void TKalSelection::Enlever() {
  std::vector<int> lignes;
  for (int r : ListeDestination->Selection()) lignes.push_back(r);
  if (!enleverAutorise_) {
    // Nothing may go back: no element passes and no transfer happens.
    ActualiserBoutons();
    if (OnListeChange) OnListeChange(this);
    return;
  }
  VersOrigine(lignes, true);
}

void TKalSelection::Tous() {
  // An empty origin asks and notifies nothing, whereas Aucun goes through VersOrigine even with no
  // rows.
  if (ElementsOrigine.empty()) return;
  std::vector<int> lignes;
  for (int r = 1; r <= static_cast<int>(ElementsOrigine.size()); ++r) lignes.push_back(r);
  // Passing false keeps the rows already selected in the destination, next to the new ones.
  VersDestination(lignes, false);
}

void TKalSelection::Aucun() {
  std::vector<int> lignes;
  for (int r = 1; r <= static_cast<int>(ElementsDestination.size()); ++r) lignes.push_back(r);
  VersOrigine(lignes, false);
}

void TKalSelection::Monter() {
  const auto& s = ListeDestination->Selection();
  if (s.size() != 1 || *s.begin() <= 1) return;
  // Copied because s refers to the live selection, which ViderSelection empties below. Row r is
  // index r - 1, so row 2 swaps indices 0 and 1.
  const int r = *s.begin();
  std::swap(ElementsDestination[r - 2], ElementsDestination[r - 1]);
  ListeDestination->ViderSelection();
  ListeDestination->SelectionnerLigne(r - 1);
  // Called after the swap, with the element now on the upper row first and the lower one second.
  if (OnClicUp) OnClicUp(this, ElementsDestination[r - 2], ElementsDestination[r - 1]);
  ActualiserBoutons();
  if (OnListeChange) OnListeChange(this);
}

void TKalSelection::Descendre() {
  const auto& s = ListeDestination->Selection();
  // Needs exactly one selected row, and not the last, or index r would lie past the end.
  if (s.size() != 1 || *s.begin() >= static_cast<int>(ElementsDestination.size())) return;
  const int r = *s.begin();
  std::swap(ElementsDestination[r - 1], ElementsDestination[r]);
  ListeDestination->ViderSelection();
  ListeDestination->SelectionnerLigne(r + 1);
  // Upper element first here too: moving row 1 of {0, 1} down passes 1, then 0.
  if (OnClicDown) OnClicDown(this, ElementsDestination[r - 1], ElementsDestination[r]);
  ActualiserBoutons();
  if (OnListeChange) OnListeChange(this);
}

void TKalSelection::ActualiserBoutons() {
  auto accepteLignes = [this](const TListeSelec* l, const TypeTableauIndices& v) {
    // Without an acceptance callback a selected row is enough; with one, at least one selected
    // element must be accepted, as a transfer sorts out the refused ones itself.
    if (!SurRequetePassage) return !l->Selection().empty();
    for (int r : l->Selection())
      if (r >= 1 && r <= static_cast<int>(v.size()) && Accepte(v[r - 1])) return true;
    return false;
  };
  auto accepteTout = [this](const TypeTableauIndices& v) {
    if (!SurRequetePassage) return !v.empty();
    return std::any_of(v.begin(), v.end(), [this](uint32_t e) { return Accepte(e); });
  };
  // Done before the selections are read, because it removes rows beyond the current sizes.
  ListeOrigine->ActualiserListe(static_cast<int>(ElementsOrigine.size()));
  ListeDestination->ActualiserListe(static_cast<int>(ElementsDestination.size()));
  BoutonAjouter->SetEnabled(accepteLignes(ListeOrigine, ElementsOrigine));
  BoutonEnlever->SetEnabled(enleverAutorise_ && accepteLignes(ListeDestination, ElementsDestination));
  BoutonTous->SetEnabled(accepteTout(ElementsOrigine));
  BoutonAucun->SetEnabled(enleverAutorise_ && accepteTout(ElementsDestination));
  const auto& s = ListeDestination->Selection();
  const bool une = s.size() == 1;
  bool haut = une && *s.begin() > 1;
  // The owner is asked only when the move is possible, so it can forbid a move but not force one.
  if (haut && SurAutoriserBoutonHaut) haut = SurAutoriserBoutonHaut(this);
  bool bas = une && *s.begin() < static_cast<int>(ElementsDestination.size());
  if (bas && SurAutoriserBoutonBas) bas = SurAutoriserBoutonBas(this);
  BoutonHaut->SetEnabled(haut);
  BoutonBas->SetEnabled(bas);
}

void TKalSelection::SelectionOrigineChange() {
  // A click in one list clears the other, so the arrows and both transfer buttons follow the list
  // last clicked.
  ListeDestination->ViderSelection();
  ActualiserBoutons();
  if (SurSelectionOrigine) SurSelectionOrigine(this);
}

void TKalSelection::SelectionDestinationChange() {
  ListeOrigine->ViderSelection();
  ActualiserBoutons();
  if (SurSelectionDestination) SurSelectionDestination(this);
}
