// Verifiable objects: they check their own consistency when the
// application's verification pass reaches them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/Erreur.h"
#include "core/ObjetInterfacable.h"
#include "core/PasseCollecte.h"
#include "core/Trace.h"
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
class TCustomVerifiable : public TListeObjetsInterfacable, public IVerifiable, public ISourceTrace {
  VESTRAL_CLASSE(TCustomVerifiable)
public:
  explicit TCustomVerifiable(bool aProprietaire = true);
  ~TCustomVerifiable() override;

  TypeOptionsVerification GetOptions() override { return Options; }
  void SetOptions(TypeOptionsVerification aOptions) override { Options = aOptions; }
  bool GetVerificationActive() override { return mVerificationActive; }
  // Calls SurChangement only when the value changes.
  void SetVerificationActive(bool aActive) override;
  // Options +/- the given ones, here and in the whole subtree.
  void Inclure(TypeOptionsVerification aOptions) override;
  void Exclure(TypeOptionsVerification aOptions) override;
  // Passes the intersection of the options to each child; the children's
  // errors are gathered under aRacine, whose message then becomes
  // "TCustomVerifiable.Verifier", and SurVerification is called.
  void Verifier(TypeOptionsVerification aOptions, TErreur*& aRacine) override;

  ITracable* GetDelegueTracable() override { return mDelegue.Obtenir(this); }
  bool TraceActive() const { return mDelegue.TraceActive(); }
  std::string TracerProprietes(TCustomTraceur* aTraceur) override;
  virtual std::string TracerFils(bool aDetail, TCustomTraceur* aTraceur);
  std::string TracerElementsSource(bool aDetail, TCustomTraceur* aTraceur) override {
    return TracerFils(aDetail, aTraceur);
  }
  std::string Tracer(bool aDetail, TCustomTraceur* aTraceur) override;
  std::string EnTexte() override;

  TypeOptionsVerification Options{OV_Globale, OV_AvecTrace, OV_AvecMessage};
  TEvenementChangementVerification SurChangement;
  TEvenementVerification SurVerification;

private:
  bool mVerificationActive = true;
  TDelegueTracablePossede mDelegue;
};

class TChaineVerification {
public:
  TChaineVerification() = delete;
  // "Inconnu" for a value outside the type.
  static std::string NomOption(int aMembre);
  // "[OV_Globale,OV_AvecTrace..OV_AvecMessage]", "[]" for the empty set.
  static std::string EnTexte(TypeOptionsVerification aOptions);
};
