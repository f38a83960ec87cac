// Managed forms (freed later, never inside the handler that released them)
// and the closing of every other window.
#pragma once

#include <functional>
#include <string>

#include "platform/Forms.h"

// For every other form that is visible or named "AttenteReponseServeur": modal result cancel,
// and hidden unless modal. True when at least one form was so treated. aFiche null = the main form.
bool FermerAutresFenetres(TCustomForm* aFiche);

void CreerFicheGeree(const std::function<TCustomForm*()>& aCreer, TCustomForm** aVariable);
bool LibererFicheGeree(TCustomForm** aVariable);
// 1 when added to the forms waiting for release, 0 otherwise.
int PlanifierLiberationFiche(TCustomForm** aVariable);
void LibererFichesPlanifiees();
