// Collectable objects: they release resources no longer in use when the
// application's collection pass reaches them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/ArbrePasse.h"
#include "core/PasseCollecte.h"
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
class TCustomCollectable : public TArbrePasse<ICollectable, TypeOptionsCollecte> {
  VESTRAL_CLASSE(TCustomCollectable)
public:
  explicit TCustomCollectable(bool aProprietaire = true);

  bool GetCollecteActive() override { return Active(); }
  // Calls SurChangement only when the value changes.
  void SetCollecteActive(bool aActive) override;
  // Passes the intersection of the options to each child; the children's
  // errors are gathered under aRacine, whose message then becomes
  // "TCustomCollectable.Collecter", and SurCollecte is called.
  void Collecter(TypeOptionsCollecte aOptions, TErreur*& aRacine) override;

  TEvenementCollecte SurCollecte;
};

class TChaineCollectable {
public:
  TChaineCollectable() = delete;
  // "Inconnu" for a value outside the type.
  static std::string NomOption(int aMembre);
  // "[OC_Globale,OC_AvecTrace..OC_AvecMessage]", "[]" for the empty set.
  static std::string EnTexte(TypeOptionsCollecte aOptions);
};
