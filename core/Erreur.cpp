/*
 * Builds error trees and tracks one of them through a global pointer to the current root.
 * CreateDansRacine and AjouterErreur set that pointer, the destructor clears it when the root
 * dies, and the unit's finalisation deletes whatever root is left. A root that has gained a parent
 * is only forgotten, because its parent's tree frees it.
 */
#include "core/Erreur.h"

#include "platform/Unites.h"

VESTRAL_CLASSE_IMPL(TErreur, TCustomReponse)

namespace Erreur_detail {
TErreur* gRacineCourante = nullptr;

void Initialiser() { AnnoncerInitialisation("Erreur"); }
void Finaliser() {
  AnnoncerFinalisation("Erreur");
  TErreur* r = gRacineCourante;
  // Cleared before the delete because the destructor reads this pointer; once it is null, the
  // destructor has nothing to detach from.
  gRacineCourante = nullptr;
  if (r && !r->Parent()) delete r;
}
}  // namespace Erreur_detail

TErreur* RacineErreurCourante() { return Erreur_detail::gRacineCourante; }

TErreur::TErreur(const std::string& aMessage) : TCustomReponse(aMessage.empty() ? "Erreur globale" : aMessage) {}

TErreur::~TErreur() {
  TErreur*& racine = Erreur_detail::gRacineCourante;
  if (racine && racine->Contient(this)) {
    if (racine == this)
      racine = nullptr;
    else
      racine->Retirer(this);
  }
}

TCustomReponse* TErreur::CreerMemeClasse(const std::string& aMessage) const { return new TErreur(aMessage); }

TErreur* TErreur::CreateDansRacine(const std::string& aMessage, TErreur*& aRacine) {
  TErreur*& courante = Erreur_detail::gRacineCourante;
  auto* erreur = new TErreur(aMessage, SansDefaut{});
  if (!aRacine || (courante && !courante->Contient(aRacine))) {
    // The previous report is dropped. A tree that now hangs in another one
    // (or is the one being extended) belongs to that tree: forget it only.
    TErreur* ancienne = courante;
    courante = nullptr;
    if (ancienne && ancienne != aRacine && !ancienne->Parent()) delete ancienne;
  }
  if (!aRacine) aRacine = static_cast<TErreur*>(erreur->CreerMemeClasse(std::string()));
  aRacine->Ajouter(erreur);
  if (!courante) courante = aRacine;
  return erreur;
}

void TErreur::AjouterErreur(TErreur* aErreur, TErreur*& aRacine) {
  if (!aErreur) return;
  if (!aRacine) {
    aRacine = static_cast<TErreur*>(aErreur->CreerMemeClasse(std::string()));
    // The former root may be aErreur itself, which is hung under the new root just below, so
    // deleting it here would leave a dangling pointer.
    Erreur_detail::gRacineCourante = aRacine;  // replaced, not freed
  }
  aRacine->Ajouter(aErreur);
}

void EnregistrerUniteErreur() {
  EnregistrerUnite("Erreur", &Erreur_detail::Initialiser, &Erreur_detail::Finaliser);
}

