// Small builders shared by the relay's windows and pages: a label, a panel, a
// title band, a button, each placed and parented in one call.
#pragma once

#include <string>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "ui/PreparationFiche.h"
#include "ui/VCLBtns.h"
#include "ui/vclpanel.h"

// Colours of the relay's bands (blue-green-red values).
inline constexpr TColor CouleurBandeRelais = 16737945;
inline constexpr TColor CouleurTitreListe = 16724838;

TLabel* CreerLabel(TComponent* aOwner, TWinControl* aParent, int aX, int aY, const std::string& aTexte,
                   int aTaille = 12, uint8_t aStyle = 0, TColor aCouleur = clBlack);
TKalPanel* CreerPanel(TComponent* aOwner, TWinControl* aParent, TAlign aAlign, int aX, int aY, int aL, int aH,
                      TColor aCouleur = clBtnFace);
// A band with a white bold caption on the given colour, aligned to the top.
TKalPanel* CreerBandeTitre(TComponent* aOwner, TWinControl* aParent, const std::string& aTexte, TColor aCouleur,
                           int aHauteur = 22);
TButton* CreerBouton(TComponent* aOwner, TWinControl* aParent, int aX, int aY, int aL, int aH,
                     const std::string& aTexte);
