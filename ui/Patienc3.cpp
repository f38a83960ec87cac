/*
 * Adds a countdown below the text of the wait window. The caption follows each decrement, but a
 * repaint is forced only at multiples of the step, which spares time in long loops.
 */
#include "ui/Patienc3.h"

#include <string>

VESTRAL_CLASSE_IMPL(TPatienceCompteur, TPatience2)

TPatienceCompteur::TPatienceCompteur(TComponent* AOwner, const std::string& aMessage) : TPatience2(AOwner, aMessage) {
  SetCaption("Patientez");
  SetClientHeight(70);
  // Places the text again, now that the window is taller.
  PlacerTexte(aMessage, 150);
  Compteur = new TLabel(this);
  Compteur->SetParent(Panel1);
  Compteur->Font().Style = fsBold;
  Compteur->Font().Color = clWhite;
  Compteur->SetParentFont(false);
  Compteur->Transparent = true;
  Compteur->SetBounds(52, 50, 60, 14);
  Compteur->SetCaption("0");
  pas_ = 10;
}

void TPatienceCompteur::SetPasAffichage(uint32_t n) {
  // Zero is ignored because Decrementer divides by the step.
  if (n != 0) pas_ = n;
}

void TPatienceCompteur::Rafraichir() {
  ++RafraichissementsCompteur;
  Compteur->Repaint();
}

void TPatienceCompteur::InitialiserCompteur(uint32_t n) {
  ValeurCompteur = n;
  Compteur->SetCaption(std::to_string(n));
  Rafraichir();
}

void TPatienceCompteur::Decrementer() {
  // Stops at 0, where the unsigned value would otherwise wrap.
  if (ValeurCompteur == 0) return;
  --ValeurCompteur;
  Compteur->SetCaption(std::to_string(ValeurCompteur));
  // Counting down from 25 by steps of 10 repaints at 20, 10 and 0.
  if (ValeurCompteur % pas_ == 0) Rafraichir();
}
