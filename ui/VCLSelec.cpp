#include "ui/VCLSelec.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "ui/Ressources.h"
#include "ui/TextesUi.h"

VESTRAL_CLASSE_IMPL(TKalSelection, TKalPanel)

// ---- panel ----

namespace {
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

// Selected data rows, ascending.
std::vector<int> LignesChoisies(const TKalCustomList* l) {
  std::vector<int> v;
  for (int i = 1; i <= l->GetNombreSelectionnes(); ++i) v.push_back(l->GetLigneSelectionnee(i));
  return v;
}

void Vider(TKalCustomList* l) {
  l->ViderSelection();
  l->Invalidate();
}

void Selectionner(TKalCustomList* l, int ligne) {
  l->SelectionnerLigne(ligne);
  l->Invalidate();
}

// The single column spans the list.
void AjusterColonne(TKalStringList* l) {
  l->SetColWidths(0, std::max(1, l->Width() - 1 - (l->BorderStyle() == bsSingle ? 4 : 0)));
}

// The list's positioning, save/restore, deletion and ghost events reach the owner's, Sender being the panel.
void Relayer(TKalSelection* s, TKalStringList* l, TRequeteEvent TKalSelection::*premier,
             TRequeteEvent TKalSelection::*avancer, TNotifyEvent TKalSelection::*sauver,
             TNotifyEvent TKalSelection::*restaurer, TNotifyEvent TKalSelection::*suppression,
             TChaineEvent TKalSelection::*fantome) {
  l->SurAccederAuPremier = [s, premier](TObject*, TListCoord c) { return (s->*premier) && (s->*premier)(s, c); };
  l->SurAvancer = [s, avancer](TObject*, TListCoord c) { return (s->*avancer) && (s->*avancer)(s, c); };
  l->SurSauverPointeurs = [s, sauver](TObject*) { if (s->*sauver) (s->*sauver)(s); };
  l->SurRestaurerPointeurs = [s, restaurer](TObject*) { if (s->*restaurer) (s->*restaurer)(s); };
  l->SurSuppression = [s, suppression](TObject*) { if (s->*suppression) (s->*suppression)(s); };
  l->SurAccederInfoFantome = [s, fantome](TObject*, int col, int row) {
    return (s->*fantome) ? (s->*fantome)(s, col, row) : std::string();
  };
}

TKalStringList* ListeDans(TKalSelection* s, TKalPanel* colonne) {
  for (TAlign a : {alTop, alBottom}) {
    auto* espace = new TKalPanel(s);
    espace->SetParent(colonne);
    espace->SetBevelOuter(bvNone);
    espace->ParentColor = true;
    espace->SetColor(colonne->Color());
    espace->SetHeight(10);
    espace->SetAlign(a);
  }
  auto* l = new TKalStringList(s);
  l->SetParent(colonne);
  l->SetDefaultRowHeight(16);
  l->SetFixedRows(1);
  l->SetFixedCols(0);
  l->SetColCount(1);
  l->SetRowCount(1);
  l->SetAlign(alClient);
  return l;
}

TButton* Bouton(TKalSelection* s, TKalPanel* colonne, const std::string& texte) {
  auto* b = new TButton(s);
  b->SetParent(colonne);
  b->SetCaption(texte);
  b->Font().Style |= fsBold;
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
  BoutonBas = Fleche(this, PanneauFleches, "FLECHEBASSELEC");

  BoutonAjouter->OnClick = [this](TObject*) { Ajouter(); };
  BoutonEnlever->OnClick = [this](TObject*) { Enlever(); };
  BoutonTous->OnClick = [this](TObject*) { Tous(); };
  BoutonAucun->OnClick = [this](TObject*) { Aucun(); };
  BoutonHaut->OnClick = [this](TObject*) { Monter(); };
  BoutonBas->OnClick = [this](TObject*) { Descendre(); };
  ListeOrigine->SurSelection = [this](TObject*) { SelectionOrigineChange(); };
  ListeDestination->SurSelection = [this](TObject*) { SelectionDestinationChange(); };
  Relayer(this, ListeOrigine, &TKalSelection::SurAccederAuPremierOrigine, &TKalSelection::SurAvancerOrigine,
          &TKalSelection::SurSauverOrigine, &TKalSelection::SurRestaurerOrigine,
          &TKalSelection::SurSuppressionOrigine, &TKalSelection::SurAccederInfoFantomeOrigine);
  Relayer(this, ListeDestination, &TKalSelection::SurAccederAuPremierDestination,
          &TKalSelection::SurAvancerDestination, &TKalSelection::SurSauverDestination,
          &TKalSelection::SurRestaurerDestination, &TKalSelection::SurSuppressionDestination,
          &TKalSelection::SurAccederInfoFantomeDestination);
  ListeOrigine->OnDblClick = [this](TObject*) {
    if (ValiderPassageSurDblClick) Ajouter();
    else SelectionOrigineChange();
  };
  ListeDestination->OnDblClick = [this](TObject*) {
    if (ValiderPassageSurDblClick) Enlever();
    else SelectionDestinationChange();
  };
  ActualiserBoutons();
  DisposerSelection();
}

void TKalSelection::Redimensionne() {
  TKalPanel::Redimensionne();
  DisposerSelection();
}

void TKalSelection::SetFenetreOrigineWidth(int v) {
  if (v == PanneauOrigine->Width() || v >= w_ - PanneauBoutons->Width() - 15) return;
  fenetreOrigine_ = v;
  PanneauOrigine->SetWidth(v);
  ListeOrigine->SetWidth(v);
  if (AvecRetaillage) AjusterColonne(ListeOrigine);
}

void TKalSelection::SetBtnEnleverAutorise(bool v) {
  enleverAutorise_ = v;
  ActualiserBoutons();
}

void TKalSelection::DisposerSelection() {
  if (!BoutonBas) return;  // still being built
  if (premiereDisposition_) {
    premiereDisposition_ = false;
    if (fenetreOrigine_ == 113) {
      fenetreOrigine_ = (ClientWidth() - 86) / 2;
      PanneauOrigine->SetWidth(fenetreOrigine_);
    }
  }
  if (AvecRetaillage) {
    // A resize reaches this panel before its children are aligned: align them first.
    Realign();
    for (TKalStringList* l : {ListeOrigine, ListeDestination}) {
      l->SetScrollBars(ssVertical);
      l->SetWidth(l->Parent()->ClientWidth());
      AjusterColonne(l);
    }
  }
  const int h = ClientHeight() / 2;
  const int t = h < 54 ? 0 : h - 53;
  int k = 0;
  for (TButton* b : {BoutonAjouter, BoutonEnlever, BoutonTous, BoutonAucun}) b->SetBounds(2, t + 27 * k++, 58, 25);
  const int a = h < 24 ? 0 : h - 23;
  BoutonHaut->SetBounds(2, a, 22, 22);
  BoutonBas->SetBounds(2, a + 24, 22, 22);
}

void TKalSelection::VersDestination(const std::vector<int>& aLignes, bool aViderSelection) {
  TypeTableauIndices passent, restent;
  for (int r : aLignes) {
    if (r < 1 || r > static_cast<int>(ElementsOrigine.size())) continue;
    const uint32_t e = ElementsOrigine[r - 1];
    (Accepte(e) ? passent : restent).push_back(e);
  }
  std::sort(passent.begin(), passent.end());
  std::sort(restent.begin(), restent.end());
  if (!SurRequeteTransfert || SurRequeteTransfert(this, static_cast<uint32_t>(aLignes.size()),
                                                  static_cast<uint32_t>(passent.size()))) {
    if (aViderSelection) Vider(ListeDestination);
    for (uint32_t e : passent) {
      ElementsOrigine.erase(std::find(ElementsOrigine.begin(), ElementsOrigine.end(), e));
      ElementsDestination.push_back(e);
      Selectionner(ListeDestination, static_cast<int>(ElementsDestination.size()));
    }
    if (SurPassageVersDestination) SurPassageVersDestination(this, passent);
    Vider(ListeOrigine);
    for (uint32_t e : restent) {
      auto it = std::lower_bound(ElementsOrigine.begin(), ElementsOrigine.end(), e);
      Selectionner(ListeOrigine, static_cast<int>(it - ElementsOrigine.begin()) + 1);
    }
  }
  ActualiserBoutons();
  if (OnListeChange) OnListeChange(this);
}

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
      for (int r : LignesChoisies(ListeOrigine))
        if (r <= static_cast<int>(ElementsOrigine.size())) gardes.push_back(ElementsOrigine[r - 1]);
    for (uint32_t e : passent) {
      ElementsDestination.erase(std::find(ElementsDestination.begin(), ElementsDestination.end(), e));
      auto it = std::lower_bound(ElementsOrigine.begin(), ElementsOrigine.end(), e);
      if (it == ElementsOrigine.end() || *it != e) ElementsOrigine.insert(it, e);
    }
    Vider(ListeOrigine);
    gardes.insert(gardes.end(), passent.begin(), passent.end());
    for (uint32_t e : gardes) {
      auto it = std::lower_bound(ElementsOrigine.begin(), ElementsOrigine.end(), e);
      Selectionner(ListeOrigine, static_cast<int>(it - ElementsOrigine.begin()) + 1);
    }
    if (SurPassageVersOrigine) SurPassageVersOrigine(this, passent);
    Vider(ListeDestination);
    for (uint32_t e : restent) {
      auto it = std::find(ElementsDestination.begin(), ElementsDestination.end(), e);
      Selectionner(ListeDestination, static_cast<int>(it - ElementsDestination.begin()) + 1);
    }
  }
  ActualiserBoutons();
  if (OnListeChange) OnListeChange(this);
}

void TKalSelection::Ajouter() {
  VersDestination(LignesChoisies(ListeOrigine), true);
}

void TKalSelection::Enlever() {
  const std::vector<int> lignes = LignesChoisies(ListeDestination);
  if (!enleverAutorise_) {
    // Nothing may go back: no element passes and no transfer happens.
    ActualiserBoutons();
    if (OnListeChange) OnListeChange(this);
    return;
  }
  VersOrigine(lignes, true);
}

void TKalSelection::Tous() {
  if (ElementsOrigine.empty()) return;
  std::vector<int> lignes;
  for (int r = 1; r <= static_cast<int>(ElementsOrigine.size()); ++r) lignes.push_back(r);
  VersDestination(lignes, false);
}

void TKalSelection::Aucun() {
  std::vector<int> lignes;
  for (int r = 1; r <= static_cast<int>(ElementsDestination.size()); ++r) lignes.push_back(r);
  VersOrigine(lignes, false);
}

void TKalSelection::Monter() {
  const std::vector<int> s = LignesChoisies(ListeDestination);
  if (s.size() != 1 || *s.begin() <= 1) return;
  const int r = *s.begin();
  std::swap(ElementsDestination[r - 2], ElementsDestination[r - 1]);
  Vider(ListeDestination);
  Selectionner(ListeDestination, r - 1);
  if (OnClicUp) OnClicUp(this, ElementsDestination[r - 2], ElementsDestination[r - 1]);
  ActualiserBoutons();
  if (OnListeChange) OnListeChange(this);
}

void TKalSelection::Descendre() {
  const std::vector<int> s = LignesChoisies(ListeDestination);
  if (s.size() != 1 || *s.begin() >= static_cast<int>(ElementsDestination.size())) return;
  const int r = *s.begin();
  std::swap(ElementsDestination[r - 1], ElementsDestination[r]);
  Vider(ListeDestination);
  Selectionner(ListeDestination, r + 1);
  if (OnClicDown) OnClicDown(this, ElementsDestination[r - 1], ElementsDestination[r]);
  ActualiserBoutons();
  if (OnListeChange) OnListeChange(this);
}

void TKalSelection::ActualiserBoutons() {
  auto accepteLignes = [this](const TKalStringList* l, const TypeTableauIndices& v) {
    if (!SurRequetePassage) return l->GetNombreSelectionnes() > 0;
    for (int r : LignesChoisies(l))
      if (r >= 1 && r <= static_cast<int>(v.size()) && Accepte(v[r - 1])) return true;
    return false;
  };
  auto accepteTout = [this](const TypeTableauIndices& v) {
    if (!SurRequetePassage) return !v.empty();
    return std::any_of(v.begin(), v.end(), [this](uint32_t e) { return Accepte(e); });
  };
  ListeOrigine->ActualiserListe(static_cast<int>(ElementsOrigine.size()), 2, 0);
  ListeDestination->ActualiserListe(static_cast<int>(ElementsDestination.size()), 2, 0);
  BoutonAjouter->SetEnabled(accepteLignes(ListeOrigine, ElementsOrigine));
  BoutonEnlever->SetEnabled(enleverAutorise_ && accepteLignes(ListeDestination, ElementsDestination));
  BoutonTous->SetEnabled(accepteTout(ElementsOrigine));
  BoutonAucun->SetEnabled(enleverAutorise_ && accepteTout(ElementsDestination));
  const std::vector<int> s = LignesChoisies(ListeDestination);
  const bool une = s.size() == 1;
  bool haut = une && *s.begin() > 1;
  if (haut && SurAutoriserBoutonHaut) haut = SurAutoriserBoutonHaut(this);
  bool bas = une && *s.begin() < static_cast<int>(ElementsDestination.size());
  if (bas && SurAutoriserBoutonBas) bas = SurAutoriserBoutonBas(this);
  BoutonHaut->SetEnabled(haut);
  BoutonBas->SetEnabled(bas);
}

void TKalSelection::SelectionOrigineChange() {
  Vider(ListeDestination);
  ActualiserBoutons();
  if (SurSelectionOrigine) SurSelectionOrigine(this);
}

void TKalSelection::SelectionDestinationChange() {
  Vider(ListeOrigine);
  ActualiserBoutons();
  if (SurSelectionDestination) SurSelectionDestination(this);
}
