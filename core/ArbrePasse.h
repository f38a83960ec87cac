// Shared body of the twin pass trees (the collection pass and the verification
// pass): a list of child objects of the same interface I, an option set O
// handed down by intersection, an active flag, the children's errors gathered
// under one root, and their trace. Each twin gives its pass and its texts in
// a constant description.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/Erreur.h"
#include "core/ObjetInterfacable.h"
#include "core/Trace.h"

template <class I, class O>
struct TDescriptionPasse {
  O OptionsInitiales;
  void (*Passer)(I* aFils, O aOptions, TErreur*& aRacine);  // the child's pass
  std::string (*TexteOptions)(O aOptions);
  const char* NomActive;      // trace name of the active flag
  const char* MessageRacine;  // message of a root that gathered errors
};

template <class I, class O>
class TArbrePasse : public TListeObjetsInterfacable, public I, public ISourceTrace {
public:
  using TypeOptions = O;

  TypeOptions GetOptions() override { return Options; }
  void SetOptions(TypeOptions aOptions) override { Options = aOptions; }
  // Options +/- the given ones, here and in the whole subtree.
  void Inclure(TypeOptions aOptions) override {
    Options = Options + aOptions;
    for (std::int32_t i = 0; i < Count(); ++i)
      if (auto* c = dynamic_cast<I*>(Items(i))) c->Inclure(aOptions);
  }
  void Exclure(TypeOptions aOptions) override {
    Options = Options - aOptions;
    for (std::int32_t i = 0; i < Count(); ++i)
      if (auto* c = dynamic_cast<I*>(Items(i))) c->Exclure(aOptions);
  }

  ITracable* GetDelegueTracable() override { return mDelegue.Obtenir(this); }
  bool TraceActive() const { return mDelegue.TraceActive(); }
  std::string TracerProprietes(TCustomTraceur* aTraceur) override {
    if (!TraceActive()) return std::string();
    TCustomTraceur* t = aTraceur ? aTraceur : TraceurParDefaut();
    std::string r = t->TracerValeur("Options", mDescription.TexteOptions(Options));
    r += t->TracerValeur(mDescription.NomActive, mActive ? "True" : "False");
    return r;
  }
  virtual std::string TracerFils(bool aDetail, TCustomTraceur* aTraceur) {
    std::string r;
    if (!TraceActive()) return r;
    for (std::int32_t i = 0; i < Count(); ++i) r += TCustomTracable::TracerObjet(Items(i), aDetail, aTraceur);
    return r;
  }
  std::string TracerElementsSource(bool aDetail, TCustomTraceur* aTraceur) override {
    return TracerFils(aDetail, aTraceur);
  }
  std::string Tracer(bool aDetail, TCustomTraceur* aTraceur) override {
    if (!TraceActive()) return std::string();
    return TracerBloc(ClassName(), aTraceur, [&](TCustomTraceur* t) {
      std::string r = TracerProprietes(t);
      r += TracerFils(aDetail, t);
      return r;
    });
  }
  std::string EnTexte() override { return TraceActive() ? Tracer(false, TraceurParDefaut()) : std::string(); }

  TypeOptions Options;
  // Called only when the active flag changes.
  std::function<void(I* aEmetteur)> SurChangement;

protected:
  TArbrePasse(bool aProprietaire, const TDescriptionPasse<I, O>& aDescription)
      : TListeObjetsInterfacable(aProprietaire), Options(aDescription.OptionsInitiales), mDescription(aDescription) {}
  ~TArbrePasse() override { mDelegue.Liberer(); }

  bool Active() const { return mActive; }
  void DefinirActive(bool aActive) {
    if (aActive == mActive) return;
    mActive = aActive;
    if (SurChangement) SurChangement(this);
  }
  // Passes the intersection of the options to each child; the children's
  // errors are gathered under aRacine, whose message then becomes
  // the description's MessageRacine. True when there is a root to report.
  bool Passer(TypeOptions aOptions, TErreur*& aRacine) {
    if (!mActive) return false;
    const TypeOptions communes = aOptions * Options;
    if (communes.Vide()) return false;
    for (std::int32_t i = 0; i < Count(); ++i) {
      auto* c = dynamic_cast<I*>(Items(i));
      if (!c) continue;
      TErreur* locale = nullptr;
      mDescription.Passer(c, communes, locale);
      if (locale) TErreur::AjouterErreur(locale, aRacine);
    }
    if (!aRacine) return false;
    aRacine->Message = mDescription.MessageRacine;
    return true;
  }

private:
  const TDescriptionPasse<I, O>& mDescription;
  bool mActive = true;
  TDelegueTracablePossede mDelegue;
};
