// Visitors of a walk over a collection; removable, so the application frees
// them at the next loop turn unless their user frees them first. Traiter
// answers 0 to let the walk go on.
#pragma once

#include <cstdint>
#include <string>

#include "core/Removable.h"
#include "core/Trace.h"

class TCustomTraiterInstance : public TCustomRemovable, public ITraiterInstance {
  VESTRAL_CLASSE(TCustomTraiterInstance)
public:
  std::int32_t Traiter(TObject* aInstance) override;
};

// Appends what each tracable instance traces: its EnTexte in text mode (one
// per line, CR LF between), else its Tracer(detail, tracer).
class TTracerInstance : public TCustomTraiterInstance {
  VESTRAL_CLASSE(TTracerInstance)
public:
  TTracerInstance(bool aDetail = false, TCustomTraceur* aTraceur = nullptr, bool aModeTexte = false)
      : Traceur(aTraceur), Detail(aDetail), ModeTexte(aModeTexte) {}
  std::int32_t Traiter(TObject* aInstance) override;

  TCustomTraceur* Traceur;
  bool Detail;
  std::string Texte;
  bool ModeTexte;
};

class TCompterInstances : public TCustomTraiterInstance {
  VESTRAL_CLASSE(TCompterInstances)
public:
  std::int32_t Traiter(TObject* aInstance) override;
  std::int32_t Nombre = 0;
};

// Frees every instance it visits.
class TSupprimerInstances : public TCustomTraiterInstance {
  VESTRAL_CLASSE(TSupprimerInstances)
public:
  std::int32_t Traiter(TObject* aInstance) override;
};
