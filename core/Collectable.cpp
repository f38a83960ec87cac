/*
 * Binds the generic pass tree to collection. The description supplies the default options, the
 * call made on each child and the texts, while the tree does the walking; only the event and the
 * option names are handled here.
 */
#include "core/Collectable.h"

VESTRAL_CLASSE_IMPL(TCustomCollectable, TListeObjetsInterfacable)

namespace Collectable_detail {
const char* const kNoms[4] = {"OC_Globale", "OC_AvecDestruction", "OC_AvecTrace", "OC_AvecMessage"};
// constinit guarantees initialisation before any dynamic one, so collectables built as static
// objects can rely on it.
constinit const TDescriptionPasse<ICollectable, TypeOptionsCollecte> Description{
    {OC_Globale, OC_AvecTrace, OC_AvecMessage},
    [](ICollectable* f, TypeOptionsCollecte o, TErreur*& r) { f->Collecter(o, r); },
    &TChaineCollectable::EnTexte, "CollecteActive", "TCustomCollectable.Collecter"};
}

TCustomCollectable::TCustomCollectable(bool aProprietaire) : TArbrePasse(aProprietaire, Collectable_detail::Description) {}

void TCustomCollectable::SetCollecteActive(bool aActive) {
  DefinirActive(aActive);
}

void TCustomCollectable::Collecter(TypeOptionsCollecte aOptions, TErreur*& aRacine) {
  // The event needs both a true result from Passer and a handler, since calling an empty
  // std::function throws.
  if (Passer(aOptions, aRacine) && SurCollecte) SurCollecte(this, aRacine);
}

std::string TChaineCollectable::NomOption(int aMembre) {
  if (aMembre < 0 || aMembre > 3) return "Inconnu";
  return Collectable_detail::kNoms[aMembre];
}

std::string TChaineCollectable::EnTexte(TypeOptionsCollecte aOptions) {
  return TexteEnsembleOptions(aOptions.Bits(), 4, Collectable_detail::kNoms);
}
