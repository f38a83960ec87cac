#include "core/Verification.h"

VESTRAL_CLASSE_IMPL(TCustomVerifiable, TListeObjetsInterfacable)

namespace Verification_detail {
const char* const kNoms[4] = {"OV_Globale", "OV_AvecCorrection", "OV_AvecTrace", "OV_AvecMessage"};
}

TCustomVerifiable::TCustomVerifiable(bool aProprietaire) : TListeObjetsInterfacable(aProprietaire) {}

TCustomVerifiable::~TCustomVerifiable() { mDelegue.Liberer(); }

void TCustomVerifiable::SetVerificationActive(bool aActive) {
  if (aActive == mVerificationActive) return;
  mVerificationActive = aActive;
  if (SurChangement) SurChangement(this);
}

void TCustomVerifiable::Inclure(TypeOptionsVerification aOptions) {
  Options = Options + aOptions;
  for (std::int32_t i = 0; i < Count(); ++i)
    if (auto* c = dynamic_cast<IVerifiable*>(Items(i))) c->Inclure(aOptions);
}

void TCustomVerifiable::Exclure(TypeOptionsVerification aOptions) {
  Options = Options - aOptions;
  for (std::int32_t i = 0; i < Count(); ++i)
    if (auto* c = dynamic_cast<IVerifiable*>(Items(i))) c->Exclure(aOptions);
}

void TCustomVerifiable::Verifier(TypeOptionsVerification aOptions, TErreur*& aRacine) {
  if (!mVerificationActive) return;
  const TypeOptionsVerification communes = aOptions * Options;
  if (communes.Vide()) return;
  for (std::int32_t i = 0; i < Count(); ++i) {
    auto* c = dynamic_cast<IVerifiable*>(Items(i));
    if (!c) continue;
    TErreur* locale = nullptr;
    c->Verifier(communes, locale);
    if (locale) TErreur::AjouterErreur(locale, aRacine);
  }
  if (aRacine) {
    aRacine->Message = "TCustomVerifiable.Verifier";
    if (SurVerification) SurVerification(this, aRacine);
  }
}

std::string TCustomVerifiable::TracerProprietes(TCustomTraceur* aTraceur) {
  if (!TraceActive()) return std::string();
  TCustomTraceur* t = aTraceur ? aTraceur : TraceurParDefaut();
  std::string r = t->TracerValeur("Options", TChaineVerification::EnTexte(Options));
  r += t->TracerValeur("VerificationActive", mVerificationActive ? "True" : "False");
  return r;
}

std::string TCustomVerifiable::TracerFils(bool aDetail, TCustomTraceur* aTraceur) {
  std::string r;
  if (!TraceActive()) return r;
  for (std::int32_t i = 0; i < Count(); ++i) r += TCustomTracable::TracerObjet(Items(i), aDetail, aTraceur);
  return r;
}

std::string TCustomVerifiable::Tracer(bool aDetail, TCustomTraceur* aTraceur) {
  if (!TraceActive()) return std::string();
  return TracerBloc(ClassName(), aTraceur, [&](TCustomTraceur* t) {
    std::string r = TracerProprietes(t);
    r += TracerFils(aDetail, t);
    return r;
  });
}

std::string TCustomVerifiable::EnTexte() {
  return TraceActive() ? Tracer(false, TraceurParDefaut()) : std::string();
}

std::string TChaineVerification::NomOption(int aMembre) {
  if (aMembre < 0 || aMembre > 3) return "Inconnu";
  return Verification_detail::kNoms[aMembre];
}

std::string TChaineVerification::EnTexte(TypeOptionsVerification aOptions) {
  return TexteEnsembleOptions(aOptions.Bits(), 4, Verification_detail::kNoms);
}
