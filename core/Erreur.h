// Error trees. Operations that can fail in several places return a tree whose
// root says where the check ran and whose leaves carry the messages. Unit
// Erreur keeps the current error root: the tree of the last report begun with
// a nil root, freed by the next such report or at program end.
#pragma once

#include <string>

#include "core/CustomReponse.h"

class TErreur : public TCustomReponse {
  VESTRAL_CLASSE(TErreur)
public:
  // An empty message gives "Erreur globale".
  explicit TErreur(const std::string& aMessage = std::string());
  // Detaches itself from the current error tree (clearing the current root
  // when it is that root).
  ~TErreur() override;
  TCustomReponse* CreerMemeClasse(const std::string& aMessage) const override;

  // Creates an error carrying the message (kept as is, even empty) and hangs
  // it under aRacine, creating a root "Erreur globale" of the same class when
  // aRacine is nil. Starting with a nil root frees the previous current tree.
  static TErreur* CreateDansRacine(const std::string& aMessage, TErreur*& aRacine);
  // Hangs an existing error under aRacine (a new root of its class, made the
  // current root, when nil).
  static void AjouterErreur(TErreur* aErreur, TErreur*& aRacine);

protected:
  struct SansDefaut {};
  TErreur(const std::string& aMessage, SansDefaut) : TCustomReponse(aMessage) {}
};

TErreur* RacineErreurCourante();

void EnregistrerUniteErreur();
