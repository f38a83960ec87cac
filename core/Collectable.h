// Collectable objects: they release resources no longer in use when the
// application's collection pass reaches them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/Erreur.h"
#include "core/ObjetInterfacable.h"
#include "core/PasseCollecte.h"
#include "core/Trace.h"
#include "platform/Ensemble.h"

enum TypeOptionCollecte : std::uint8_t { OC_Globale, OC_AvecDestruction, OC_AvecTrace, OC_AvecMessage };
using TypeOptionsCollecte = TEnsemble<TypeOptionCollecte>;

class ICollectable : public virtual IInterface {
public:
  virtual TypeOptionsCollecte GetOptions() = 0;
  virtual void SetOptions(TypeOptionsCollecte aOptions) = 0;
  virtual bool GetCollecteActive() = 0;
  virtual void SetCollecteActive(bool aActive) = 0;
  virtual void Inclure(TypeOptionsCollecte aOptions) = 0;
  virtual void Exclure(TypeOptionsCollecte aOptions) = 0;
  virtual void Collecter(TypeOptionsCollecte aOptions, TErreur*& aRacine) = 0;
};

using TEvenementChangementCollecte = std::function<void(ICollectable* aEmetteur)>;
using TEvenementCollecte = std::function<void(ICollectable* aEmetteur, TErreur* aRacine)>;

// Its items are its child collectables (owned or not, as chosen at creation).
class TCustomCollectable : public TListeObjetsInterfacable, public ICollectable, public ISourceTrace {
  VESTRAL_CLASSE(TCustomCollectable)
public:
  explicit TCustomCollectable(bool aProprietaire = true);
  ~TCustomCollectable() override;

  TypeOptionsCollecte GetOptions() override { return Options; }
  void SetOptions(TypeOptionsCollecte aOptions) override { Options = aOptions; }
  bool GetCollecteActive() override { return mCollecteActive; }
  // Calls SurChangement only when the value changes.
  void SetCollecteActive(bool aActive) override;
  // Options +/- the given ones, here and in the whole subtree.
  void Inclure(TypeOptionsCollecte aOptions) override;
  void Exclure(TypeOptionsCollecte aOptions) override;
  // Passes the intersection of the options to each child; the children's
  // errors are gathered under aRacine, whose message then becomes
  // "TCustomCollectable.Collecter", and SurCollecte is called.
  void Collecter(TypeOptionsCollecte aOptions, TErreur*& aRacine) override;

  ITracable* GetDelegueTracable() override { return mDelegue.Obtenir(this); }
  bool TraceActive() const { return mDelegue.TraceActive(); }
  std::string TracerProprietes(TCustomTraceur* aTraceur) override;
  virtual std::string TracerFils(bool aDetail, TCustomTraceur* aTraceur);
  std::string TracerElementsSource(bool aDetail, TCustomTraceur* aTraceur) override {
    return TracerFils(aDetail, aTraceur);
  }
  std::string Tracer(bool aDetail, TCustomTraceur* aTraceur) override;
  std::string EnTexte() override;

  TypeOptionsCollecte Options{OC_Globale, OC_AvecTrace, OC_AvecMessage};
  TEvenementChangementCollecte SurChangement;
  TEvenementCollecte SurCollecte;

private:
  bool mCollecteActive = true;
  TDelegueTracablePossede mDelegue;
};

class TChaineCollectable {
public:
  TChaineCollectable() = delete;
  // "Inconnu" for a value outside the type.
  static std::string NomOption(int aMembre);
  // "[OC_Globale,OC_AvecTrace..OC_AvecMessage]", "[]" for the empty set.
  static std::string EnTexte(TypeOptionsCollecte aOptions);
};
