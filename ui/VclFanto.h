// Drag ghost: a small borderless stay-on-top window that follows the mouse
// (the rows being dragged, or the hint label of a list header).
#pragma once

#include <string>

#include "platform/Forms.h"

class TFantome : public TForm {
  VESTRAL_CLASSE(TFantome)
 public:
  explicit TFantome(TComponent* AOwner);
  bool Encadre = false;
  bool ModeEtiquette = false;
  bool PlaceSousPoint = false;
  void Paint() override;
};

// What the ghost takes from the list that creates it.
struct TListePourFantome {
  TFont Police;
  TBrush Pinceau;
  TPen Plume;
  int ModeEnCours = 0;
  int DefaultColWidth = 64;
  int DefaultRowHeight = 24;
};

extern TFantome* FantomeCourant;

void PreparerFantomeGlisser(const TListePourFantome& aListe);
void PreparerFantomeBulle(const TListePourFantome& aListe);
// Places the window at a screen point (3 pixels off, kept inside the desktop).
void PlacerFantome(TPoint aPoint, bool aGarderSurEcran);
void PlacerFantomeLigne(TPoint aPoint, TPoint aPointDansListe, int aLargeurListe, int aHauteurListe);
void DetruireFantome();
