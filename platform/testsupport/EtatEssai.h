// What a test binary puts back after every test, so that its tests pass run
// whole and in any order, as they pass alone.
//
// Each folder's test support registers, once its units have started, the
// process-wide state the program holds (the hooks its units installed, the
// base's parameters) with GarderEtatEssai, and what must be emptied (tables,
// counters, singletons) with AjouterRemiseEssai. After every test, once the
// fixture is gone, everything registered is put back, last registered first.
// A fixture that needs the reset earlier (between two phases) calls
// RemettreEtatEssai itself.
#pragma once

#include <functional>

void AjouterRemiseEssai(std::function<void()> aRemise);
void RemettreEtatEssai();

// Keeps a copy of aGlobal as it is now, put back after every test.
template <class T>
void GarderEtatEssai(T& aGlobal) {
  AjouterRemiseEssai([&aGlobal, lCopie = aGlobal] { aGlobal = lCopie; });
}
