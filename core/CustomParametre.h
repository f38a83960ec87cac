// Serialisable parameter: read from a formatter when created, then handed to
// the application to be freed at its next loop turn unless Conserver is
// called. Containers use it as the context of a copy.
//
// C++ constructors cannot reach a subclass's reading, so creation is two-step
// and done by the factories: TCustomParametre::Creer<T>(formatter), or
// CreerParametre(class, formatter) through the virtual constructor.
#pragma once

#include <cstdint>
#include <string>

#include "core/ObjetInterfacable.h"
#include "core/Serialisation.h"
#include "core/Trace.h"

class TCustomParametre : public TCustomSerializable, public ILiberable, public ISourceTrace {
  VESTRAL_CLASSE(TCustomParametre)
public:
  TCustomParametre() = default;
  // Takes itself back from the application first.
  ~TCustomParametre() override;

  // Reads the object (Lire(formatter, nil)) then hands it to the application.
  virtual void Initialiser(TCustomFormatter* aFormatter);
  template <class T>
  static T* Creer(TCustomFormatter* aFormatter) {
    T* p = new T();
    try {
      p->Initialiser(aFormatter);
    } catch (...) {
      delete p;
      throw;
    }
    return p;
  }

  void LibererAuProchainTour() override;
  void Conserver() override;

  // Copies Libelle.
  virtual void Assigner(TCustomParametre* aAutre);

  ITracable* GetDelegueTracable() override { return mDelegue.Obtenir(this); }
  bool TraceActive() const { return mDelegue.TraceActive(); }
  std::string TracerProprietes(TCustomTraceur* aTraceur) override;
  virtual std::string TracerElements(bool aDetail, TCustomTraceur* aTraceur);
  std::string TracerElementsSource(bool aDetail, TCustomTraceur* aTraceur) override {
    return TracerElements(aDetail, aTraceur);
  }
  std::string Tracer(bool aDetail, TCustomTraceur* aTraceur) override;
  std::string EnTexte() override;

  std::string Libelle;
  std::int32_t IndiceElement = 0;

private:
  TDelegueTracablePossede mDelegue;
};

// Virtual constructor: an instance of the class (a TCustomParametre or a
// descendant with a default constructor) read from the formatter; null when
// the class cannot be created.
TCustomParametre* CreerParametre(const TClass* aClasse, TCustomFormatter* aFormatter);
