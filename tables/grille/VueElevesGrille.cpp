/*
 * Holds the pupils of the list the grid was opened from, once in display order and once sorted by
 * record number. Pupils are converted to and from 1-based positions in the sorted copy, and the
 * grid's choice is stored as such positions.
 */
#include "tables/grille/VueElevesGrille.h"

#include <algorithm>

#include "store/LongSet.h"
#include "tables/grille/EnsemblesAbsences.h"
#include "tables/grille/LignesEvenements.h"

namespace VueElevesGrille_detail {
std::vector<uint32_t> ParNumero, ParAffichage;
}  // namespace VueElevesGrille_detail

namespace VEG = VueElevesGrille_detail;

void DefinirVueElevesGrille(const std::vector<uint32_t>& aEleves) {
  VEG::ParAffichage.clear();
  // {7, 3, 7, 0} is kept as 7, 3 for display and sorted as 3, 7, so pupil 7 has position 2.
  for (uint32_t e : aEleves)
    if (e != 0 && std::find(VEG::ParAffichage.begin(), VEG::ParAffichage.end(), e) == VEG::ParAffichage.end())
      VEG::ParAffichage.push_back(e);
  VEG::ParNumero = VEG::ParAffichage;
  std::sort(VEG::ParNumero.begin(), VEG::ParNumero.end());
}

uint32_t EleveDePositionVue(uint32_t aPosition) {
  return aPosition >= 1 && aPosition <= VEG::ParNumero.size() ? VEG::ParNumero[aPosition - 1] : 0u;
}

uint32_t PositionDansVue(uint32_t aEleve) {
  const auto i = std::lower_bound(VEG::ParNumero.begin(), VEG::ParNumero.end(), aEleve);
  return i != VEG::ParNumero.end() && *i == aEleve ? static_cast<uint32_t>(i - VEG::ParNumero.begin() + 1) : 0u;
}

std::vector<uint32_t> ElevesDeLaVueGrille() { return VEG::ParAffichage; }

// Pupils outside the view are skipped. The positions stored here are not converted when the view
// is redefined, so the choice has to be made again after that.
void ChoisirElevesGrille(const std::vector<uint32_t>& aEleves) {
  ElevesGrille.clear();
  TypeLongSet s;
  for (uint32_t e : aEleves) {
    const uint32_t p = PositionDansVue(e);
    if (p == 0 || std::find(ElevesGrille.begin(), ElevesGrille.end(), p) != ElevesGrille.end()) continue;
    ElevesGrille.push_back(p);
    LongSetAjouter(p, s);
  }
  DefinirElevesAbsences(true, s);
  LongSetLiberer(s);
}

void ViderVueElevesGrille() {
  VEG::ParNumero.clear();
  VEG::ParAffichage.clear();
}
