/*
 * Runs the verification pass over a tree of verifiables and puts its options into text. The walk
 * belongs to TArbrePasse; the description given here tells it how to call a child and which names
 * to use.
 */
#include "core/Verification.h"

VESTRAL_CLASSE_IMPL(TCustomVerifiable, TListeObjetsInterfacable)

namespace Verification_detail {
// Indexed by the value of TypeOptionVerification: both must keep the same order.
const char* const kNoms[4] = {"OV_Globale", "OV_AvecCorrection", "OV_AvecTrace", "OV_AvecMessage"};
// Constant-initialized, so it is ready even for objects built during static initialization.
constinit const TDescriptionPasse<IVerifiable, TypeOptionsVerification> Description{
    {OV_Globale, OV_AvecTrace, OV_AvecMessage},
    [](IVerifiable* f, TypeOptionsVerification o, TErreur*& r) { f->Verifier(o, r); },
    &TChaineVerification::EnTexte, "VerificationActive", "TCustomVerifiable.Verifier"};
}

TCustomVerifiable::TCustomVerifiable(bool aProprietaire) : TArbrePasse(aProprietaire, Verification_detail::Description) {}

void TCustomVerifiable::SetVerificationActive(bool aActive) {
  DefinirActive(aActive);
}

void TCustomVerifiable::Verifier(TypeOptionsVerification aOptions, TErreur*& aRacine) {
  // Passer runs first; the handler is called only if it answers true.
  if (Passer(aOptions, aRacine) && SurVerification) SurVerification(this, aRacine);
}

std::string TChaineVerification::NomOption(int aMembre) {
  if (aMembre < 0 || aMembre > 3) return "Inconnu";
  return Verification_detail::kNoms[aMembre];
}

std::string TChaineVerification::EnTexte(TypeOptionsVerification aOptions) {
  return TexteEnsembleOptions(aOptions.Bits(), 4, Verification_detail::kNoms);
}
