// Colour arithmetic in hue, lightness and saturation on a 0..240 scale, and
// the text painters that owner-drawn cells go through.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Graphics.h"

// Hue, lightness, saturation on 0..240; hue 160 stands for no hue (greys).
struct TSL {
  uint16_t Teinte = 0;
  uint16_t Luminosite = 0;
  uint16_t Saturation = 0;
  bool operator==(const TSL&) const = default;
};

TSL CouleurVersTSL(TColor aCouleur);
TColor TSLVersCouleur(const TSL& aTsl);

// A text colour readable on the background (system colours resolved).
TColor CouleurTexteSurFond(TColor aFond);
// The colour with its lightness moved to stand out on the background.
TColor CouleurContrastee(TColor aCouleur, TColor aFond);
TColor AssombrirCouleur(TColor aCouleur, int aQuantite);
TColor EclaircirCouleur(TColor aCouleur, int aQuantite);

void DessinerTexteCentreEnRelief(TCanvas& aCanvas, const TRect& aRect, const std::string& aTexte, bool aSimple);
void DessinerTexteCellule(TCanvas& aCanvas, const TRect& aRect, int aMarge, int aDecalageHaut,
                          const std::string& aTexte, unsigned aFormat);
void DessinerTexteTransparent(TCanvas& aCanvas, const TRect& aRect, const std::string& aTexte, unsigned aFormat);
void DessinerHachures(TCanvas& aCanvas, const TRect& aRect, int aPas, TColor aCouleurY, TColor aCouleurX);
void DessinerTexteIncline(TCanvas& aCanvas, const std::string& aTexte, int aX, int aY, int aAngle);
