/*
 * Keeps an ordered sequence of numbers, addressed by position, in a counted tree: leaves hold the
 * numbers, and internal nodes hold each child with its entry count and last number. Descents
 * subtract those counts to find the leaf; insertion splits full nodes on the way back up, and
 * removal drops empty nodes and merges small ones. Public positions start at 1, internal ones at
 * 0. FDoigt remembers the last leaf read, so each change must clear it. Insertion stocks FReserve
 * before touching the tree, so a failed allocation leaves the sequence intact.
 */
#include "store/ArbreXi.h"

#include <cassert>
#include <cstring>
#include <utility>


ArbreXi_detail::Reserve::~Reserve()
{
  // A leaf used by a split was exchanged for null, so it belongs to the tree and isn't deleted
  // here.
  delete UneFeuille;
  for (int i = 0; i < NombreInternes; ++i)
    delete Internes[i];
}

namespace ArbreXi_impl {

using namespace ArbreXi_detail;

uint32_t Compte(const Noeud* aNoeud)
{
  // Taille counts numbers in a leaf but children in an internal node, hence Total there.
  return aNoeud->Feuille ? aNoeud->Taille : static_cast<const Interne*>(aNoeud)->Total;
}

// The node must not be empty: the index is Taille - 1.
uint32_t Dernier(const Noeud* aNoeud)
{
  return aNoeud->Feuille ? static_cast<const Feuille*>(aNoeud)->Numeros[aNoeud->Taille - 1]
                         : static_cast<const Interne*>(aNoeud)->Derniers[aNoeud->Taille - 1];
}

void Detruire(Noeud* aNoeud)
{
  if (!aNoeud)
    return;
  if (aNoeud->Feuille) {
    delete static_cast<Feuille*>(aNoeud);
    return;
  }
  auto* lInterne = static_cast<Interne*>(aNoeud);
  for (uint16_t i = 0; i < lInterne->Taille; ++i)
    Detruire(lInterne->Enfants[i]);
  delete lInterne;
}

// Copies the child's count and last number into the parent, so it must be called again whenever
// the child changes; Total is left to the caller.
void PoserEnfant(Interne* aParent, uint16_t aRang, Noeud* aEnfant)
{
  aParent->Enfants[aRang] = aEnfant;
  aParent->Comptes[aRang] = Compte(aEnfant);
  aParent->Derniers[aRang] = Dernier(aEnfant);
}

void Recompter(Interne* aInterne)
{
  // Sums the cached counts, not the children, so these must be up to date first.
  uint32_t lTotal = 0;
  for (uint16_t i = 0; i < aInterne->Taille; ++i)
    lTotal += aInterne->Comptes[i];
  aInterne->Total = lTotal;
}

// Needs a free slot. The opened rank keeps stale values until PoserEnfant fills it.
void OuvrirRang(Interne* aInterne, uint16_t aRang)
{
  uint16_t lApres = uint16_t(aInterne->Taille - aRang);
  std::memmove(aInterne->Enfants + aRang + 1, aInterne->Enfants + aRang, lApres * sizeof(Noeud*));
  std::memmove(aInterne->Comptes + aRang + 1, aInterne->Comptes + aRang, lApres * sizeof(uint32_t));
  std::memmove(aInterne->Derniers + aRang + 1, aInterne->Derniers + aRang, lApres * sizeof(uint32_t));
  ++aInterne->Taille;
}

// Neither frees the child nor adjusts Total.
void FermerRang(Interne* aInterne, uint16_t aRang)
{
  uint16_t lApres = uint16_t(aInterne->Taille - aRang - 1);
  std::memmove(aInterne->Enfants + aRang, aInterne->Enfants + aRang + 1, lApres * sizeof(Noeud*));
  std::memmove(aInterne->Comptes + aRang, aInterne->Comptes + aRang + 1, lApres * sizeof(uint32_t));
  std::memmove(aInterne->Derniers + aRang, aInterne->Derniers + aRang + 1, lApres * sizeof(uint32_t));
  --aInterne->Taille;
}


// Inserts at a 0-based position below the node; returns the new right sibling
// when the node was split.
Noeud* InsererDans(Noeud* aNoeud, uint32_t aPosition, uint32_t aNumero, Reserve& aReserve)
{
  if (aNoeud->Feuille) {
    auto* lFeuille = static_cast<Feuille*>(aNoeud);
    Feuille* lDroite = nullptr;
    if (lFeuille->Taille == kCapaciteFeuille) {
      lDroite = std::exchange(aReserve.UneFeuille, nullptr);
      uint16_t lMoitie = kCapaciteFeuille / 2;
      std::memcpy(lDroite->Numeros, lFeuille->Numeros + lMoitie, (kCapaciteFeuille - lMoitie) * sizeof(uint32_t));
      lDroite->Taille = uint16_t(kCapaciteFeuille - lMoitie);
      lFeuille->Taille = lMoitie;
      // With a capacity of 8, position 4 is appended to the left half, while position 5 becomes
      // position 1 of the right half.
      if (aPosition > lMoitie) {
        lFeuille = lDroite;
        aPosition -= lMoitie;
      }
    }
    std::memmove(lFeuille->Numeros + aPosition + 1, lFeuille->Numeros + aPosition,
                 (lFeuille->Taille - aPosition) * sizeof(uint32_t));
    lFeuille->Numeros[aPosition] = aNumero;
    ++lFeuille->Taille;
    return lDroite;
  }

  auto* lInterne = static_cast<Interne*>(aNoeud);
  uint16_t lRang = 0;
  // A position equal to a child's count goes to that child's end. With counts 5 and 7, position 5
  // ends child 0 and position 8 becomes 3 in child 1; the last child takes whatever remains.
  while (lRang + 1 < lInterne->Taille && aPosition > lInterne->Comptes[lRang]) {
    aPosition -= lInterne->Comptes[lRang];
    ++lRang;
  }
  Noeud* lEnfant = lInterne->Enfants[lRang];
  Noeud* lNouveau = InsererDans(lEnfant, aPosition, aNumero, aReserve);
  ++lInterne->Total;
  // If the child was split it now holds only its left half, so its count is read again before the
  // sibling is added.
  PoserEnfant(lInterne, lRang, lEnfant);
  if (!lNouveau)
    return nullptr;

  Interne* lDroite = nullptr;
  Interne* lCible = lInterne;
  if (lInterne->Taille == kCapaciteInterne) {
    lDroite = aReserve.PrendreInterne();
    uint16_t lMoitie = kCapaciteInterne / 2;
    lDroite->Taille = uint16_t(kCapaciteInterne - lMoitie);
    std::memcpy(lDroite->Enfants, lInterne->Enfants + lMoitie, lDroite->Taille * sizeof(Noeud*));
    std::memcpy(lDroite->Comptes, lInterne->Comptes + lMoitie, lDroite->Taille * sizeof(uint32_t));
    std::memcpy(lDroite->Derniers, lInterne->Derniers + lMoitie, lDroite->Taille * sizeof(uint32_t));
    lInterne->Taille = lMoitie;
    // The new sibling must directly follow the split child, so both go to the same half. With a
    // capacity of 8, rank 3 stays left with its sibling at rank 4; rank 4 becomes rank 0 on the
    // right.
    if (lRang >= lMoitie) {
      lCible = lDroite;
      lRang = uint16_t(lRang - lMoitie);
    }
  }
  OuvrirRang(lCible, uint16_t(lRang + 1));
  PoserEnfant(lCible, uint16_t(lRang + 1), lNouveau);
  // Sharing out the children made both totals stale; without a split, the increment above was
  // enough.
  if (lDroite) {
    Recompter(lInterne);
    Recompter(lDroite);
  }
  return lDroite;
}

uint16_t Capacite(const Noeud* aNoeud)
{
  return aNoeud->Feuille ? kCapaciteFeuille : kCapaciteInterne;
}

// Moves every entry of the right node to the end of the left one.
void Fusionner(Noeud* aGauche, Noeud* aDroite)
{
  // Both nodes must be of the same kind, and the left one must have room for all of the right
  // one's entries.
  if (aGauche->Feuille) {
    auto* lG = static_cast<Feuille*>(aGauche);
    auto* lD = static_cast<Feuille*>(aDroite);
    std::memcpy(lG->Numeros + lG->Taille, lD->Numeros, lD->Taille * sizeof(uint32_t));
    lG->Taille = uint16_t(lG->Taille + lD->Taille);
    lD->Taille = 0;
    return;
  }
  auto* lG = static_cast<Interne*>(aGauche);
  auto* lD = static_cast<Interne*>(aDroite);
  std::memcpy(lG->Enfants + lG->Taille, lD->Enfants, lD->Taille * sizeof(Noeud*));
  std::memcpy(lG->Comptes + lG->Taille, lD->Comptes, lD->Taille * sizeof(uint32_t));
  std::memcpy(lG->Derniers + lG->Taille, lD->Derniers, lD->Taille * sizeof(uint32_t));
  lG->Taille = uint16_t(lG->Taille + lD->Taille);
  lG->Total += lD->Total;
  lD->Taille = 0;
}

// Frees this node alone, unlike Detruire, since a merged node's children now belong to its
// neighbour.
void Liberer(Noeud* aNoeud)
{
  if (aNoeud->Feuille)
    delete static_cast<Feuille*>(aNoeud);
  else
    delete static_cast<Interne*>(aNoeud);
}

void SupprimerDans(Noeud* aNoeud, uint32_t aPosition)
{
  if (aNoeud->Feuille) {
    auto* lFeuille = static_cast<Feuille*>(aNoeud);
    std::memmove(lFeuille->Numeros + aPosition, lFeuille->Numeros + aPosition + 1,
                 (lFeuille->Taille - aPosition - 1) * sizeof(uint32_t));
    --lFeuille->Taille;
    return;
  }
  auto* lInterne = static_cast<Interne*>(aNoeud);
  uint16_t lRang = 0;
  // Here the position names an existing entry, hence >= where insertion uses >: with counts 5 and
  // 7, position 5 is entry 0 of child 1.
  while (aPosition >= lInterne->Comptes[lRang]) {
    aPosition -= lInterne->Comptes[lRang];
    ++lRang;
  }
  Noeud* lEnfant = lInterne->Enfants[lRang];
  SupprimerDans(lEnfant, aPosition);
  --lInterne->Total;
  // An empty child must go before PoserEnfant, which would read its last number. This node may
  // become empty in turn; its caller then removes it the same way.
  if (lEnfant->Taille == 0) {
    Liberer(lEnfant);
    FermerRang(lInterne, lRang);
    return;
  }
  PoserEnfant(lInterne, lRang, lEnfant);
  // Keep nodes reasonably full: merge a small child into a neighbour that has room.
  if (lEnfant->Taille >= Capacite(lEnfant) / 4 || lInterne->Taille < 2)
    return;
  // Pairs the child with its right neighbour, or with the left one when it is last: of three
  // children, ranks 1 and 2 both give the pair 1 and 2.
  uint16_t lGauche = lRang + 1 < lInterne->Taille ? lRang : uint16_t(lRang - 1);
  Noeud* lG = lInterne->Enfants[lGauche];
  Noeud* lD = lInterne->Enfants[lGauche + 1];
  // Stopping at three quarters leaves room for insertions before the merged node must split again.
  if (lG->Taille + lD->Taille > Capacite(lG) * 3 / 4)
    return;
  Fusionner(lG, lD);
  Liberer(lD);
  // The parent's Total stays right, as entries only moved between two of its children.
  FermerRang(lInterne, uint16_t(lGauche + 1));
  PoserEnfant(lInterne, lGauche, lG);
}

int Hauteur(const Noeud* aNoeud)
{
  // Following the first child is enough: leaves are all at the same depth, since levels are added
  // and removed at the root.
  int lHauteur = 0;
  while (aNoeud && !aNoeud->Feuille) {
    aNoeud = static_cast<const Interne*>(aNoeud)->Enfants[0];
    ++lHauteur;
  }
  return lHauteur;
}

}  // namespace ArbreXi_impl


TArbreXi::~TArbreXi()
{
  ArbreXi_impl::Detruire(FRacine);
}

uint32_t TArbreXi::Nombre() const
{
  return FRacine ? ArbreXi_impl::Compte(FRacine) : 0;
}

uint32_t TArbreXi::Entree(uint32_t aPosition) const
{
  uint32_t lPosition = aPosition - 1;
  // With FDebutDoigt 40 and 10 entries in the leaf, public positions 41 to 50 are answered without
  // a descent.
  if (FDoigt && lPosition >= FDebutDoigt && lPosition - FDebutDoigt < FDoigt->Taille)
    return FDoigt->Numeros[lPosition - FDebutDoigt];
  assert(FRacine && lPosition < Nombre());
  const ArbreXi_detail::Noeud* lNoeud = FRacine;
  uint32_t lDebut = 0;
  while (!lNoeud->Feuille) {
    const auto* lInterne = static_cast<const ArbreXi_detail::Interne*>(lNoeud);
    uint16_t lRang = 0;
    while (lPosition - lDebut >= lInterne->Comptes[lRang]) {
      lDebut += lInterne->Comptes[lRang];
      ++lRang;
    }
    lNoeud = lInterne->Enfants[lRang];
  }
  // This const method writes the finger, so even concurrent reads of one tree need a lock.
  FDoigt = static_cast<const ArbreXi_detail::Feuille*>(lNoeud);
  FDebutDoigt = lDebut;
  return FDoigt->Numeros[lPosition - lDebut];
}

void TArbreXi::Inserer(uint32_t aPosition, uint32_t aNumero)
{
  FDoigt = nullptr;
  if (!FRacine) {
    auto* lFeuille = new ArbreXi_detail::Feuille;
    lFeuille->Numeros[0] = aNumero;
    lFeuille->Taille = 1;
    FRacine = lFeuille;
    return;
  }
  // One node per level may split, plus a new root.
  if (!FReserve.UneFeuille)
    FReserve.UneFeuille = new ArbreXi_detail::Feuille;
  // A tree with two internal levels needs three nodes in stock; those left unused serve later
  // insertions.
  int lHauteur = ArbreXi_impl::Hauteur(FRacine);
  while (FReserve.NombreInternes <= lHauteur)
    FReserve.Internes[FReserve.NombreInternes++] = new ArbreXi_detail::Interne;

  ArbreXi_detail::Noeud* lDroite = ArbreXi_impl::InsererDans(FRacine, aPosition - 1, aNumero, FReserve);
  // The old root was split: a new one above both halves adds a level.
  if (lDroite) {
    ArbreXi_detail::Interne* lRacine = FReserve.PrendreInterne();
    lRacine->Taille = 2;
    ArbreXi_impl::PoserEnfant(lRacine, 0, FRacine);
    ArbreXi_impl::PoserEnfant(lRacine, 1, lDroite);
    ArbreXi_impl::Recompter(lRacine);
    FRacine = lRacine;
  }
}

void TArbreXi::Supprimer(uint32_t aPosition)
{
  FDoigt = nullptr;
  // A position outside 1 to Nombre() is ignored.
  if (!FRacine || aPosition < 1 || aPosition > Nombre())
    return;
  ArbreXi_impl::SupprimerDans(FRacine, aPosition - 1);
  if (FRacine->Taille == 0) {
    ArbreXi_impl::Liberer(FRacine);
    FRacine = nullptr;
  } else if (!FRacine->Feuille && FRacine->Taille == 1) {
    // A root with a single child is replaced by it, which lowers the tree by one level.
    auto* lAncienne = static_cast<ArbreXi_detail::Interne*>(FRacine);
    FRacine = lAncienne->Enfants[0];
    lAncienne->Taille = 0;
    delete lAncienne;
  }
}

void TArbreXi::Vider()
{
  ArbreXi_impl::Detruire(FRacine);
  FRacine = nullptr;
  FDoigt = nullptr;
}
