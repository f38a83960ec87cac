/*
 * Visitors that trace, count or delete what they are shown, answering 0 so that the walk goes on.
 * Texte and Nombre build up across walks until the user resets them.
 */
#include "core/CustomTraiterInstance.h"

VESTRAL_CLASSE_IMPL(TCustomTraiterInstance, TCustomRemovable)
VESTRAL_CLASSE_IMPL(TTracerInstance, TCustomTraiterInstance)
VESTRAL_CLASSE_IMPL(TCompterInstances, TCustomTraiterInstance)
VESTRAL_CLASSE_IMPL(TSupprimerInstances, TCustomTraiterInstance)

std::int32_t TCustomTraiterInstance::Traiter(TObject*) { return 0; }

std::int32_t TTracerInstance::Traiter(TObject* aInstance) {
  ITracable* t = aInstance ? ObtenirTracable(aInstance) : nullptr;
  if (!t) return 0;
  if (ModeTexte) {
    if (!Texte.empty()) Texte += "\r\n";
    Texte += t->EnTexte();
  } else {
    Texte += t->Tracer(Detail, Traceur);
  }
  return 0;
}

std::int32_t TCompterInstances::Traiter(TObject*) {
  ++Nombre;
  return 0;
}

std::int32_t TSupprimerInstances::Traiter(TObject* aInstance) {
  // The walk must allow for this, as TCustomArbre::Parcourir does by checking the index again.
  delete aInstance;
  return 0;
}
