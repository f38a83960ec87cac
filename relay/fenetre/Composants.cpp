/*
 * Creates labels, panels, title bands and buttons with their parent, position and Arial font
 * already set. Each builder detaches the control from its parent's font before changing its own.
 * The owner and the parent are separate arguments, so a form can own a control that sits inside
 * one of its panels.
 */
#include "relay/fenetre/Composants.h"

TLabel* CreerLabel(TComponent* aOwner, TWinControl* aParent, int aX, int aY, const std::string& aTexte, int aTaille,
                   uint8_t aStyle, TColor aCouleur) {
  auto* l = new TLabel(aOwner);
  l->SetParent(aParent);
  l->SetParentFont(false);
  l->Font().Name = "Arial";
  // A negative height asks for the character height itself, without the line's internal leading.
  l->Font().Height = -aTaille;
  l->Font().Style = aStyle;
  l->Font().Color = aCouleur;
  l->Transparent = true;
  l->SetLeft(aX);
  l->SetTop(aY);
  l->SetCaption(aTexte);
  return l;
}

TKalPanel* CreerPanel(TComponent* aOwner, TWinControl* aParent, TAlign aAlign, int aX, int aY, int aL, int aH,
                      TColor aCouleur) {
  auto* p = new TKalPanel(aOwner);
  p->SetParent(aParent);
  p->SetBounds(aX, aY, aL, aH);
  p->SetBevelOuter(bvNone);
  p->SetColor(aCouleur);
  p->SetParentFont(false);
  p->Font().Name = "Arial";
  p->Font().Height = -12;
  p->Font().Color = clBlack;
  // With alNone the given bounds stand; with alTop the parent decides position and width, and only
  // the height aH still counts.
  if (aAlign != alNone) p->SetAlign(aAlign);
  return p;
}

TKalPanel* CreerBandeTitre(TComponent* aOwner, TWinControl* aParent, const std::string& aTexte, TColor aCouleur,
                           int aHauteur) {
  auto* p = CreerPanel(aOwner, aParent, alTop, 0, 0, aParent->ClientWidth(), aHauteur, aCouleur);
  p->SetAlignment(taLeftJustify);
  p->Font().Color = clWhite;
  p->Font().Style = fsBold;
  p->SetCaption(" " + aTexte);
  return p;
}

TButton* CreerBouton(TComponent* aOwner, TWinControl* aParent, int aX, int aY, int aL, int aH,
                     const std::string& aTexte) {
  auto* b = new TButton(aOwner);
  b->SetParent(aParent);
  b->SetBounds(aX, aY, aL, aH);
  b->SetParentFont(false);
  b->Font().Name = "Arial";
  b->Font().Height = -12;
  b->Font().Color = clBlack;
  b->SetCaption(aTexte);
  return b;
}

