/*
 * Builds the wait window by adjusting the panel and image inherited from the base form and adding
 * a label. PlacerTexte can be called again after a change of height or width, as it recomputes the
 * whole placement.
 */
#include "ui/Patienc2.h"

#include "ui/Ressources.h"

VESTRAL_CLASSE_IMPL(TPatience2, TFormePatience)

TPatience2::TPatience2(TComponent* AOwner, const std::string& aMessage) : TFormePatience(AOwner) {
  SetCaption("Patientez 2");
  SetClientWidth(220);
  SetClientHeight(50);
  Panel1->SetColor(clBlue);
  Image1->Picture = ChargerBitmapRessource("PATIENCE2");
  Image1->SetBounds(8, 9, 38, 32);
  Image1->Transparent = true;
  Texte = new TLabel(this);
  Texte->SetParent(Panel1);
  Texte->Font().Style = fsBold;
  Texte->Font().Color = clWhite;
  Texte->SetParentFont(false);
  Texte->Transparent = true;
  Texte->SetLeft(52);
  PlacerTexte(aMessage, 160);
}

void TPatience2::PlacerTexte(const std::string& aMessage, int aLargeur) {
  Texte->SetWordWrap(true);
  Texte->SetCaption(aMessage);
  Texte->SetWidth(aLargeur);
  Texte->AjusterTaille();
  // Uses the height just fitted: 14 in a panel of 50 gives 18. Taller text starts at 0.
  Texte->SetTop(Texte->Height() < Panel1->Height() ? (Panel1->Height() - Texte->Height()) / 2 : 0);
}
