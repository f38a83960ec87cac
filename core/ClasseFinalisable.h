// Registry of classes whose process-wide singleton is freed at program end,
// in the order of first request.
//
// Pattern of a registered class:
//   TFoo* TFooSingleton::Instance() {
//     if (!sFoo) { sFoo = new TFoo; TClasseFinalisable::Enregistrer(StaticClass(), &Finaliser); }
//     return sFoo;
//   }
//   void TFooSingleton::Finaliser() { TClasseFinalisable::Retirer(StaticClass()); FreeAndNil(sFoo); }
#pragma once

#include <cstdint>

#include "platform/Classes.h"

using ProcFinaliser = void (*)();

class TClasseFinalisable : public TObject {
  VESTRAL_CLASSE(TClasseFinalisable)
public:
  // Appends the class unless already listed (creates the list on first use).
  static void Enregistrer(const TClass* aClasse, ProcFinaliser aFinaliser);
  // Removes the class when listed.
  static void Retirer(const TClass* aClasse);
  static bool EstEnregistree(const TClass* aClasse);
  static std::int32_t Nombre();
};

// Calls the finaliser of the earliest registered class until the list is
// empty, at most N + 101 times (N = classes listed at the start), then frees
// the list. Run by the finalisation of unit ClasseFinalisable, after every
// unit that uses the registry.
void FinaliserClasses();

// Registers unit ClasseFinalisable in the unit list (platform/Unites.h).
void EnregistrerUniteClasseFinalisable();
