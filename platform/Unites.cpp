/*
 * Keeps one process-wide list of units, whose flags let initialisation be called again without
 * repeating a unit; finalisation empties it, so a later start needs them registered anew.
 */
#include "platform/Unites.h"

#include <string>
#include <vector>

namespace Unites_detail {

struct Unite {
  std::string Nom;
  ProcUnite Initialisation;
  ProcUnite Finalisation;
  bool Initialisee;
};

std::vector<Unite>& Liste() {
  static std::vector<Unite> sListe;
  return sListe;
}

ProcMessageDebug gSortie = nullptr;

}  // namespace Unites_detail

void EnregistrerUnite(const char* aNom, ProcUnite aInit, ProcUnite aFin) {
  auto& l = Unites_detail::Liste();
  for (const auto& u : l)
    if (u.Nom == aNom) return;
  l.push_back({aNom, aInit, aFin, false});
}

void InitialiserUnites() {
  auto& l = Unites_detail::Liste();
  // By index, with the size read each turn: an initialisation may register units, which can move
  // the vector's storage, and those run in this pass too.
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (l[i].Initialisee) continue;
    // Set before the call, so a nested InitialiserUnites skips this unit.
    l[i].Initialisee = true;
    if (l[i].Initialisation) l[i].Initialisation();
  }
}

void FinaliserUnites() {
  auto& l = Unites_detail::Liste();
  while (!l.empty()) {
    // Copied and popped before the call, so a nested FinaliserUnites cannot run it twice.
    Unites_detail::Unite u = l.back();
    l.pop_back();
    if (u.Initialisee && u.Finalisation) u.Finalisation();
  }
}

bool UniteInitialisee(std::string_view aNom) {
  for (const auto& u : Unites_detail::Liste())
    if (u.Nom == aNom) return u.Initialisee;
  return false;
}

void DefinirSortieMessageDebug(ProcMessageDebug aSortie) { Unites_detail::gSortie = aSortie; }

void MessageDebug(std::string_view aMessage) {
#ifndef NDEBUG
  if (Unites_detail::gSortie) Unites_detail::gSortie(aMessage);
#else
  (void)aMessage;
#endif
}

void AnnoncerInitialisation(std::string_view aNom) {
  // The hook sees a temporary string and must copy it to keep it.
  MessageDebug("Initialisation du module " + std::string(aNom) + ".");
}

void AnnoncerFinalisation(std::string_view aNom) {
  MessageDebug("Finalisation du module " + std::string(aNom) + ".");
}
