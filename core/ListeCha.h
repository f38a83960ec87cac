// Plain doubly linked list of nodes carrying one untyped reference each (not
// owned). Positions count from 1; position 0 counts as 1 where a position
// is read.
#pragma once

#include <cstdint>

struct TNoeud {
  void* Donnee = nullptr;
  TNoeud* Suivant = nullptr;
  TNoeud* Precedent = nullptr;
};

struct TListeChainee {
  TNoeud* Tete = nullptr;
  TNoeud* Queue = nullptr;
};

TListeChainee* CreerListe();
// Frees every node (not what they refer to), then the list; clears the variable.
void LibererListe(TListeChainee*& aListe);
TNoeud* CreerNoeud();
// Detaches the node from the list when it is there, then frees it.
void LibererNoeud(TNoeud* aNoeud, TListeChainee* aListe);
bool ListeContientNoeud(const TNoeud* aNoeud, const TListeChainee* aListe);
// Nothing when the node is not in the list.
void DetacherNoeud(TNoeud* aNoeud, TListeChainee* aListe);
// The node must not be in a list. 1 or an empty list: first; past the end: last.
void InsererNoeud(TNoeud* aNoeud, std::int32_t aPosition, TListeChainee* aListe);
TNoeud* ExtraireNoeud(std::int32_t aPosition, TListeChainee* aListe);
// 0 when the node is not in the list.
std::int32_t PositionNoeud(const TNoeud* aNoeud, const TListeChainee* aListe);
TNoeud* NoeudA(std::int32_t aPosition, const TListeChainee* aListe);
std::int32_t NombreNoeuds(const TListeChainee* aListe);
