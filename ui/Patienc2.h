// Wait window with a small picture and one line of text on a blue panel.
#pragma once

#include "ui/Patience.h"

class TPatience2 : public TFormePatience {
  VESTRAL_CLASSE(TPatience2)
 public:
  TPatience2(TComponent* AOwner, const std::string& aMessage);
  TLabel* Texte;
 protected:
  // Text label of the given width, sized to the text and centred vertically in Panel1.
  void PlacerTexte(const std::string& aMessage, int aLargeur);
};
