// Tracers and tracable objects: objects dump their state as indented blocks of
// lines ("class name", then one level deeper their properties and elements).
// A nil tracer always means the default tracer, which writes to memory only
// (a bounded buffer that keeps the most recent lines).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "core/ClasseFinalisable.h"
#include "core/ObjetInterfacable.h"
#include "platform/Format.h"
#include "platform/Streams.h"

class TCustomTraceur;
using TEvenementTrace = std::function<void(TCustomTraceur* aTraceur, const std::string& aLigne)>;

class TCustomTraceur : public TObject {
  VESTRAL_CLASSE(TCustomTraceur)
public:
  // On a memory stream.
  TCustomTraceur();
  // On a file, created anew (an existing one is emptied); EFCreateError when
  // it cannot be created.
  explicit TCustomTraceur(const std::string& aNomFichier);
  // On a given stream, owned from now on (the default tracer's bounded buffer).
  explicit TCustomTraceur(std::unique_ptr<TStream> aFlux);
  ~TCustomTraceur() override;

  // Traces the text only; the block name is not written.
  virtual std::string DebutBloc(std::string_view aNomBloc, std::string_view aTexte);
  // Writes "[ %5d ] " (AvecNumero), "dd/mm/yy hh:nn:ss | " (AvecHeure), the
  // indentation and the text, then CR LF; answers the line without CR LF. An
  // empty text, or an inactive tracer, writes nothing and counts nothing.
  virtual std::string Tracer(std::string_view aTexte);
  virtual std::string TracerFormat(std::string_view aFormat, std::initializer_list<FormatArg> aArgs);
  // Writes nothing; answers an empty line.
  virtual std::string FinBloc(std::string_view aNomBloc);
  // "name = value".
  virtual std::string TracerValeur(std::string_view aNom, std::string_view aValeur);

  std::int32_t GetNiveau() const { return Niveau; }
  void SetNiveau(std::int32_t aNiveau) { Niveau = aNiveau < 0 ? 0 : aNiveau; }
  TStream* Flux() const { return mFlux.get(); }

  bool Actif = true;
  std::int32_t Niveau = 0;
  std::int32_t Indentation = 2;
  std::int32_t Compteur = 0;
  bool AvecNumero = false;
  bool AvecHeure = false;
  TEvenementTrace SurTrace;

private:
  std::unique_ptr<TStream> mFlux;
};

// Memory stream that keeps only its most recent content: past the limit it
// drops its oldest lines, down to half the limit.
class TFluxMemoireBorne : public TMemoryStream {
  VESTRAL_CLASSE(TFluxMemoireBorne)
public:
  explicit TFluxMemoireBorne(std::size_t aLimite = 1u << 20) : mLimite(aLimite) {}
  std::int32_t Write(const void* aBuffer, std::int32_t aCount) override;
  std::size_t Limite() const { return mLimite; }

private:
  std::size_t mLimite;
};

// Holder of the default tracer's singleton.
class TTraceurParDefaut : public TClasseFinalisable {
  VESTRAL_CLASSE(TTraceurParDefaut)
public:
  static TCustomTraceur* Instance();
  static void Finaliser();
};

TCustomTraceur* TraceurParDefaut();

class ITracable : public virtual IInterface {
public:
  virtual bool GetTraceActive() = 0;
  virtual void SetTraceActive(bool aActive) = 0;
  virtual std::string TracerProprietes(TCustomTraceur* aTraceur) = 0;
  virtual std::string TracerElements(bool aDetail, TCustomTraceur* aTraceur) = 0;
  virtual std::string Tracer(bool aDetail, TCustomTraceur* aTraceur) = 0;
  virtual std::string EnTexte() = 0;
};

// The block shape shared by every tracable kind: DebutBloc("classe", class
// name), then one level deeper aCorps(tracer), then FinBloc("classe"). A nil
// tracer means the default one.
std::string TracerBloc(const std::string& aNomClasse, TCustomTraceur* aTraceur,
                       const std::function<std::string(TCustomTraceur*)>& aCorps);

class TCustomTracable : public TObjetInterfacable, public ITracable {
  VESTRAL_CLASSE(TCustomTracable)
public:
  bool GetTraceActive() override { return TraceActive; }
  void SetTraceActive(bool aActive) override { TraceActive = aActive; }
  std::string TracerProprietes(TCustomTraceur* aTraceur) override;
  std::string TracerElements(bool aDetail, TCustomTraceur* aTraceur) override;
  std::string Tracer(bool aDetail, TCustomTraceur* aTraceur) override;
  std::string EnTexte() override;

  // The instance's Tracer(detail, tracer) when it answers ITracable (itself or
  // through its delegate), else an empty text.
  static std::string TracerObjet(TObject* aInstance, bool aDetail, TCustomTraceur* aTraceur);

  bool TraceActive = true;
};

// What an owner that traces through a delegate provides.
class ISourceTrace {
public:
  virtual ~ISourceTrace() = default;
  virtual std::string TracerProprietes(TCustomTraceur* aTraceur) = 0;
  // Element trace: TracerFils for trees and lists, TracerElements otherwise.
  virtual std::string TracerElementsSource(bool aDetail, TCustomTraceur* aTraceur) = 0;
  virtual std::string Tracer(bool aDetail, TCustomTraceur* aTraceur) = 0;
  virtual std::string EnTexte() = 0;
  // The owner's delegate, created on the first request.
  virtual ITracable* GetDelegueTracable() = 0;
};

// Delegate through which objects that cannot derive from TCustomTracable
// answer ITracable; its TraceActive flag is the owner's.
class _TDELEGUE_TRACABLE_ : public TCustomTracable {
  VESTRAL_CLASSE(_TDELEGUE_TRACABLE_)
public:
  explicit _TDELEGUE_TRACABLE_(ISourceTrace* aProprietaire = nullptr) : mProprietaire(aProprietaire) {}
  std::string TracerProprietes(TCustomTraceur* aTraceur) override;
  std::string TracerElements(bool aDetail, TCustomTraceur* aTraceur) override;
  std::string Tracer(bool aDetail, TCustomTraceur* aTraceur) override;
  std::string EnTexte() override;

private:
  ISourceTrace* mProprietaire;
};

// Lazily created delegate, freed with its owner.
class TDelegueTracablePossede {
public:
  _TDELEGUE_TRACABLE_* Obtenir(ISourceTrace* aProprietaire) {
    if (!mDelegue) mDelegue = std::make_unique<_TDELEGUE_TRACABLE_>(aProprietaire);
    return mDelegue.get();
  }
  bool TraceActive() const { return !mDelegue || mDelegue->TraceActive; }
  void Liberer() { mDelegue.reset(); }

private:
  std::unique_ptr<_TDELEGUE_TRACABLE_> mDelegue;
};

// The object's ITracable: itself, or its delegate.
ITracable* ObtenirTracable(TObject* aObjet);
