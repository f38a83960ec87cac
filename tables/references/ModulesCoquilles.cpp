/*
 * Sets the start values of one shared structure and, at shut-down, releases the tables, sets,
 * stacks and strings it holds; both routines are handed to the unit registry.
 */
#include "tables/references/ModulesCoquilles.h"

#include <cstring>

#include "platform/Unites.h"
#include "store/Xi.h"

TypeModulesCoquilles ModulesCoquilles;

namespace ModulesCoquilles_detail {
// Takes the handle by reference to null it, so a repeated shut-down skips it.
void Liberer(void*& aTable) {
  if (aTable) XiLiberer(aTable);
  aTable = nullptr;
}
}  // namespace ModulesCoquilles_detail

void DemarrerModulesCoquilles() {
  TypeModulesCoquilles& m = ModulesCoquilles;
  m.Bloc.fill(0);
  m.OptionBase = 0;
  m.OptionSeconde = 1;
  m.Bloc96.fill(0);
  m.Active = 1;
}

void ArreterModulesCoquilles() {
  using ModulesCoquilles_detail::Liberer;
  TypeModulesCoquilles& m = ModulesCoquilles;
  for (void*& t : m.TablesTravail) Liberer(t);
  m.PileTableTravail.Vider();
  // The four sets of each record of the first table go first.
  if (void* h = m.TablesEnsembles[0]) {
    // The sets are reachable only through the records, so they must be freed while the table is
    // still open.
    for (bool ok = XiPremier(h, 1); ok && StatutXi > 0; ok = XiSuivant(h, 1)) {
      TypeLongSet lEnsembles[4];
      // The sets are freed through copies, so the records keep stale contents until the table
      // itself is released below.
      std::memcpy(static_cast<void*>(lEnsembles), static_cast<uint8_t*>(h) + OffsetEnsemblesCoquille,
                  sizeof lEnsembles);
      for (TypeLongSet& e : lEnsembles) LongSetLiberer(e);
    }
  }
  for (void*& t : m.TablesEnsembles) Liberer(t);
  for (TPile& p : m.PilesEnsembles) p.Vider();
  LongSetLiberer(m.Ensemble);
  for (void*& t : m.TablesDoubles) Liberer(t);
  m.PileDouble.Vider();
  m.TableReference = nullptr;  // a reference only: its owner frees it
  m.PileReference.Vider();
  for (std::string& s : m.ListeA) s.clear();
  for (std::string& s : m.ListeB) s.clear();
  for (std::string& s : m.ListeC) s.clear();
  for (TPile& p : m.Piles) p.Vider();
  m.Texte.clear();
  m.Valeur = 0;
  m.Octet = 0;
}

void EnregistrerUniteModulesCoquilles() {
  EnregistrerUnite("ModulesCoquilles", &DemarrerModulesCoquilles, &ArreterModulesCoquilles);
}
