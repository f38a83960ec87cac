// Wait window with a count-down (repainted only every PasAffichage items).
#pragma once

#include <cstdint>

#include "ui/Patienc2.h"

class TPatienceCompteur : public TPatience2 {
  VESTRAL_CLASSE(TPatienceCompteur)
 public:
  TPatienceCompteur(TComponent* AOwner, const std::string& aMessage);
  TLabel* Compteur;
  uint32_t ValeurCompteur = 0;
  uint32_t PasAffichage() const { return pas_; }
  void SetPasAffichage(uint32_t n);
  void InitialiserCompteur(uint32_t n);
  void Decrementer();
  // Number of immediate repaints of the counter (tests).
  int RafraichissementsCompteur = 0;
 private:
  void Rafraichir();
  uint32_t pas_ = 10;
};
