// Services the relay's pages and its upstream module share: forms to free at
// the next steady idle turn, the deferred-handling slot, the request hooks and
// the current-view state (no view is ever opened in the relay, so the end of
// a request refreshes nothing). Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "store/LongSet.h"

class TObject;

// False for no form or a form already registered.
bool EnregistrerFicheALiberer(TObject* aFiche, TObject** aVariable);
// False for no form or a form not registered.
bool RetirerFicheALiberer(TObject* aFiche);
// Frees the registered forms in registration order and clears their variables.
void LibererFichesEnregistrees();
int32_t NombreFichesALiberer();

struct TTraitementDiffere {
  std::function<void(TObject*)> Code;
  TObject* Emetteur = nullptr;
};
extern TTraitementDiffere TraitementDiffere;

extern TypeLongSet ModifiesPendantRequete;
extern uint8_t GenreVueCourante;
extern uint8_t IndexVueCourante;
extern uint8_t GenreVueMemorisee;
extern int32_t IndexVueMemorisee;
extern bool RafraichissementBloque;
// Refresh of the current view; unset in the relay.
extern std::function<bool(const TypeLongSet&)> RafraichirVueSiConcernee;

void DebutRequete();
void FinRequete();
void ReinitialiserVueMemorisee();
