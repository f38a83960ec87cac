// Verifiable objects: they check their own consistency when the
// application's verification pass reaches them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/ArbrePasse.h"
#include "core/PasseCollecte.h"
#include "platform/Ensemble.h"

enum TypeOptionVerification : std::uint8_t { OV_Globale, OV_AvecCorrection, OV_AvecTrace, OV_AvecMessage };
using TypeOptionsVerification = TEnsemble<TypeOptionVerification>;

class IVerifiable : public virtual IInterface {
public:
  virtual TypeOptionsVerification GetOptions() = 0;
  virtual void SetOptions(TypeOptionsVerification aOptions) = 0;
  virtual bool GetVerificationActive() = 0;
  virtual void SetVerificationActive(bool aActive) = 0;
  virtual void Inclure(TypeOptionsVerification aOptions) = 0;
  virtual void Exclure(TypeOptionsVerification aOptions) = 0;
  virtual void Verifier(TypeOptionsVerification aOptions, TErreur*& aRacine) = 0;
};

using TEvenementChangementVerification = std::function<void(IVerifiable* aEmetteur)>;
using TEvenementVerification = std::function<void(IVerifiable* aEmetteur, TErreur* aRacine)>;

// Its items are its child verifiables (owned or not, as chosen at creation).
class TCustomVerifiable : public TArbrePasse<IVerifiable, TypeOptionsVerification> {
  VESTRAL_CLASSE(TCustomVerifiable)
public:
  explicit TCustomVerifiable(bool aProprietaire = true);

  bool GetVerificationActive() override { return Active(); }
  // Calls SurChangement only when the value changes.
  void SetVerificationActive(bool aActive) override;
  // Passes the intersection of the options to each child; the children's
  // errors are gathered under aRacine, whose message then becomes
  // "TCustomVerifiable.Verifier", and SurVerification is called.
  void Verifier(TypeOptionsVerification aOptions, TErreur*& aRacine) override;

  TEvenementVerification SurVerification;
};

class TChaineVerification {
public:
  TChaineVerification() = delete;
  // "Inconnu" for a value outside the type.
  static std::string NomOption(int aMembre);
  // "[OV_Globale,OV_AvecTrace..OV_AvecMessage]", "[]" for the empty set.
  static std::string EnTexte(TypeOptionsVerification aOptions);
};
