/*
 * Maintains a doubly linked list in which the caller creates, places and frees the nodes.
 * Insertion, removal and lookup walk from Tete, so their cost grows with the length. Removal and
 * LibererNoeud first check membership through PositionNoeud, while InsererNoeud relies on its
 * caller for that. Tete and Queue are both null in an empty list and both set otherwise.
 */
#include "core/ListeCha.h"

TListeChainee* CreerListe() { return new TListeChainee(); }

void LibererListe(TListeChainee*& aListe) {
  if (!aListe) return;
  TNoeud* n = aListe->Tete;
  while (n) {
    // The successor is read before the delete, since the node's links are gone afterwards.
    TNoeud* suivant = n->Suivant;
    delete n;
    n = suivant;
  }
  delete aListe;
  aListe = nullptr;
}

TNoeud* CreerNoeud() { return new TNoeud(); }

void LibererNoeud(TNoeud* aNoeud, TListeChainee* aListe) {
  if (!aNoeud) return;
  // Neighbours must be relinked while the node still exists. A node found in no list is simply
  // freed.
  DetacherNoeud(aNoeud, aListe);
  delete aNoeud;
}

bool ListeContientNoeud(const TNoeud* aNoeud, const TListeChainee* aListe) {
  return PositionNoeud(aNoeud, aListe) > 0;
}

void DetacherNoeud(TNoeud* aNoeud, TListeChainee* aListe) {
  // The walk also protects a foreign list: a head node of another list has no Precedent, and
  // unlinking it here would overwrite this list's Tete.
  if (!aNoeud || !ListeContientNoeud(aNoeud, aListe)) return;
  if (aNoeud->Precedent) aNoeud->Precedent->Suivant = aNoeud->Suivant;
  else aListe->Tete = aNoeud->Suivant;
  if (aNoeud->Suivant) aNoeud->Suivant->Precedent = aNoeud->Precedent;
  else aListe->Queue = aNoeud->Precedent;
  aNoeud->Suivant = nullptr;
  aNoeud->Precedent = nullptr;
}

void InsererNoeud(TNoeud* aNoeud, std::int32_t aPosition, TListeChainee* aListe) {
  if (!aNoeud || !aListe) return;
  if (aPosition <= 1 || !aListe->Tete) {
    aNoeud->Precedent = nullptr;
    aNoeud->Suivant = aListe->Tete;
    if (aListe->Tete) aListe->Tete->Precedent = aNoeud;
    else aListe->Queue = aNoeud;
    aListe->Tete = aNoeud;
    return;
  }
  TNoeud* n = aListe->Tete;
  // For position 2 in A B, one step reaches B and the new node goes before it: A N B.
  for (std::int32_t i = 1; n && i < aPosition; ++i) n = n->Suivant;
  if (n) {
    aNoeud->Suivant = n;
    aNoeud->Precedent = n->Precedent;
    n->Precedent->Suivant = aNoeud;  // n is not the head: position > 1
    n->Precedent = aNoeud;
  } else {
    aNoeud->Precedent = aListe->Queue;
    aNoeud->Suivant = nullptr;
    aListe->Queue->Suivant = aNoeud;
    aListe->Queue = aNoeud;
  }
}

TNoeud* ExtraireNoeud(std::int32_t aPosition, TListeChainee* aListe) {
  // Positions below 1 take the head. Past the end this is null, which DetacherNoeud ignores.
  TNoeud* n = NoeudA(aPosition, aListe);
  DetacherNoeud(n, aListe);
  return n;
}

std::int32_t PositionNoeud(const TNoeud* aNoeud, const TListeChainee* aListe) {
  if (!aNoeud || !aListe) return 0;
  std::int32_t i = 1;
  for (const TNoeud* n = aListe->Tete; n; n = n->Suivant, ++i)
    if (n == aNoeud) return i;
  return 0;
}

TNoeud* NoeudA(std::int32_t aPosition, const TListeChainee* aListe) {
  if (!aListe) return nullptr;
  if (aPosition < 1) aPosition = 1;
  TNoeud* n = aListe->Tete;
  for (std::int32_t i = 1; n && i < aPosition; ++i) n = n->Suivant;
  return n;
}

std::int32_t NombreNoeuds(const TListeChainee* aListe) {
  std::int32_t c = 0;
  if (aListe)
    for (const TNoeud* n = aListe->Tete; n; n = n->Suivant) ++c;
  return c;
}
