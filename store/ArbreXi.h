#pragma once
// Order-statistic B+-tree of record numbers: the entries of one Xi index in index
// order, reached by 1-based position. The tree holds no keys: a search is given
// a predicate telling whether an entry sorts before the target, and the entries
// must be ordered for it. Every operation is O(log n); stepping to a neighbouring
// position is O(1) through a cached leaf.

#include <cstdint>

namespace ArbreXi_detail {

constexpr uint16_t kCapaciteFeuille = 128;
constexpr uint16_t kCapaciteInterne = 64;

struct Noeud
{
  bool Feuille;
  uint16_t Taille = 0;  // entries of a leaf, children of an inner node
  explicit Noeud(bool aFeuille) : Feuille(aFeuille) {}
};

struct Feuille : Noeud
{
  Feuille() : Noeud(true) {}
  uint32_t Numeros[kCapaciteFeuille];
};

struct Interne : Noeud
{
  Interne() : Noeud(false) {}
  uint32_t Total = 0;                    // entries below this node
  uint32_t Comptes[kCapaciteInterne];   // entries below each child
  uint32_t Derniers[kCapaciteInterne];  // last entry of each child
  Noeud* Enfants[kCapaciteInterne];
};

// Spare nodes for the splits of one insertion (one leaf, one inner node per
// level plus a new root), taken before anything changes so that a failed
// allocation leaves the tree as it was.
struct Reserve
{
  Feuille* UneFeuille = nullptr;
  Interne* Internes[16] = {};
  int NombreInternes = 0;
  ~Reserve();
  Interne* PrendreInterne() { return Internes[--NombreInternes]; }
};

}  // namespace ArbreXi_detail

class TArbreXi
{
public:
  TArbreXi() = default;
  ~TArbreXi();
  TArbreXi(const TArbreXi&) = delete;
  TArbreXi& operator=(const TArbreXi&) = delete;

  uint32_t Nombre() const;
  // Entry at a position 1..Nombre().
  uint32_t Entree(uint32_t aPosition) const;
  // First position (1..Nombre()+1) whose entry does not sort before the target;
  // aAvant(entry) answers whether the entry sorts before it. aPrecharger(entry)
  // is told the entries the search may look at next, so that the caller can
  // prefetch what the comparison reads.
  template <class F, class P>
  uint32_t PremierNonAvant(F&& aAvant, P&& aPrecharger) const;
  template <class F>
  uint32_t PremierNonAvant(F&& aAvant) const
  {
    return PremierNonAvant(aAvant, [](uint32_t) {});
  }
  // The number becomes the entry at the position (1..Nombre()+1).
  // Throws std::bad_alloc, the tree then being unchanged.
  void Inserer(uint32_t aPosition, uint32_t aNumero);
  // Removes the entry at a position 1..Nombre(); never allocates.
  void Supprimer(uint32_t aPosition);
  void Vider();

private:
  ArbreXi_detail::Noeud* FRacine = nullptr;
  ArbreXi_detail::Reserve FReserve;
  // Leaf of the last positional access and its first 0-based position.
  mutable const ArbreXi_detail::Feuille* FDoigt = nullptr;
  mutable uint32_t FDebutDoigt = 0;
};

template <class F, class P>
uint32_t TArbreXi::PremierNonAvant(F&& aAvant, P&& aPrecharger) const
{
  using namespace ArbreXi_detail;
  if (!FRacine)
    return 1;
  uint32_t lSautes = 0;
  const Noeud* lNoeud = FRacine;
  while (!lNoeud->Feuille) {
    const auto* lInterne = static_cast<const Interne*>(lNoeud);
    uint16_t lBas = 0, lHaut = lInterne->Taille;
    while (lBas < lHaut) {
      uint16_t lMilieu = uint16_t((lBas + lHaut) / 2);
      aPrecharger(lInterne->Derniers[(lBas + lMilieu) / 2]);
      if (lMilieu + 1 < lHaut)
        aPrecharger(lInterne->Derniers[(lMilieu + 1 + lHaut) / 2]);
      if (aAvant(lInterne->Derniers[lMilieu]))
        lBas = uint16_t(lMilieu + 1);
      else
        lHaut = lMilieu;
    }
    if (lBas == lInterne->Taille)
      return lSautes + lInterne->Total + 1;
    for (uint16_t i = 0; i < lBas; ++i)
      lSautes += lInterne->Comptes[i];
    lNoeud = lInterne->Enfants[lBas];
  }
  const auto* lFeuille = static_cast<const Feuille*>(lNoeud);
  uint16_t lBas = 0, lHaut = lFeuille->Taille;
  while (lBas < lHaut) {
    uint16_t lMilieu = uint16_t((lBas + lHaut) / 2);
    aPrecharger(lFeuille->Numeros[(lBas + lMilieu) / 2]);
    if (lMilieu + 1 < lHaut)
      aPrecharger(lFeuille->Numeros[(lMilieu + 1 + lHaut) / 2]);
    if (aAvant(lFeuille->Numeros[lMilieu]))
      lBas = uint16_t(lMilieu + 1);
    else
      lHaut = lMilieu;
  }
  return lSautes + lBas + 1;
}
