#include "core/Collectable.h"

VESTRAL_CLASSE_IMPL(TCustomCollectable, TListeObjetsInterfacable)

namespace Collectable_detail {
const char* const kNoms[4] = {"OC_Globale", "OC_AvecDestruction", "OC_AvecTrace", "OC_AvecMessage"};
}

TCustomCollectable::TCustomCollectable(bool aProprietaire) : TListeObjetsInterfacable(aProprietaire) {}

TCustomCollectable::~TCustomCollectable() { mDelegue.Liberer(); }

void TCustomCollectable::SetCollecteActive(bool aActive) {
  if (aActive == mCollecteActive) return;
  mCollecteActive = aActive;
  if (SurChangement) SurChangement(this);
}

void TCustomCollectable::Inclure(TypeOptionsCollecte aOptions) {
  Options = Options + aOptions;
  for (std::int32_t i = 0; i < Count(); ++i)
    if (auto* c = dynamic_cast<ICollectable*>(Items(i))) c->Inclure(aOptions);
}

void TCustomCollectable::Exclure(TypeOptionsCollecte aOptions) {
  Options = Options - aOptions;
  for (std::int32_t i = 0; i < Count(); ++i)
    if (auto* c = dynamic_cast<ICollectable*>(Items(i))) c->Exclure(aOptions);
}

void TCustomCollectable::Collecter(TypeOptionsCollecte aOptions, TErreur*& aRacine) {
  if (!mCollecteActive) return;
  const TypeOptionsCollecte communes = aOptions * Options;
  if (communes.Vide()) return;
  for (std::int32_t i = 0; i < Count(); ++i) {
    auto* c = dynamic_cast<ICollectable*>(Items(i));
    if (!c) continue;
    TErreur* locale = nullptr;
    c->Collecter(communes, locale);
    if (locale) TErreur::AjouterErreur(locale, aRacine);
  }
  if (aRacine) {
    aRacine->Message = "TCustomCollectable.Collecter";
    if (SurCollecte) SurCollecte(this, aRacine);
  }
}

std::string TCustomCollectable::TracerProprietes(TCustomTraceur* aTraceur) {
  if (!TraceActive()) return std::string();
  TCustomTraceur* t = aTraceur ? aTraceur : TraceurParDefaut();
  std::string r = t->TracerValeur("Options", TChaineCollectable::EnTexte(Options));
  r += t->TracerValeur("CollecteActive", mCollecteActive ? "True" : "False");
  return r;
}

std::string TCustomCollectable::TracerFils(bool aDetail, TCustomTraceur* aTraceur) {
  std::string r;
  if (!TraceActive()) return r;
  for (std::int32_t i = 0; i < Count(); ++i) r += TCustomTracable::TracerObjet(Items(i), aDetail, aTraceur);
  return r;
}

std::string TCustomCollectable::Tracer(bool aDetail, TCustomTraceur* aTraceur) {
  if (!TraceActive()) return std::string();
  return TracerBloc(ClassName(), aTraceur, [&](TCustomTraceur* t) {
    std::string r = TracerProprietes(t);
    r += TracerFils(aDetail, t);
    return r;
  });
}

std::string TCustomCollectable::EnTexte() {
  return TraceActive() ? Tracer(false, TraceurParDefaut()) : std::string();
}

std::string TChaineCollectable::NomOption(int aMembre) {
  if (aMembre < 0 || aMembre > 3) return "Inconnu";
  return Collectable_detail::kNoms[aMembre];
}

std::string TChaineCollectable::EnTexte(TypeOptionsCollecte aOptions) {
  return TexteEnsembleOptions(aOptions.Bits(), 4, Collectable_detail::kNoms);
}
