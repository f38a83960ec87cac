// A page of the relay's main window is the main panel of a form of its own,
// placed in the window's client area while the page shows. Opening a page
// frees the form a previous close left to be freed; closing puts the panel
// back in its form and leaves the form to be freed at the next steady idle
// turn (the close may come from inside one of its own handlers).
#pragma once

#include <utility>

#include "platform/Forms.h"
#include "relay/FichesRelais.h"
#include "ui/vclpanel.h"

template <class TFiche, class... TArgs>
TFiche* OuvrirPageRelais(TFiche*& aFiche, bool& aAffiche, TKalPanel* TFiche::*aPanneau, TWinControl* aHote,
                         TArgs&&... aArgs) {
  if (aFiche && RetirerFicheALiberer(aFiche)) {
    delete aFiche;
    aFiche = nullptr;
  }
  aFiche = new TFiche(&Application(), std::forward<TArgs>(aArgs)...);
  aAffiche = true;
  TKalPanel* p = aFiche->*aPanneau;
  p->SetVisible(false);
  p->SetParent(aHote);
  p->SetAlign(alClient);
  p->SetVisible(true);
  return aFiche;
}

// False when the page was not showing.
template <class TFiche>
bool FermerPageRelais(TFiche*& aFiche, bool& aAffiche, TKalPanel* TFiche::*aPanneau) {
  if (!aAffiche || !aFiche) return false;
  TKalPanel* p = aFiche->*aPanneau;
  p->SetVisible(false);
  p->SetParent(aFiche);
  EnregistrerFicheALiberer(aFiche, reinterpret_cast<TObject**>(&aFiche));
  aAffiche = false;
  return true;
}
