/*
 * Runs the life of a parameter: Initialiser reads it and hands it to the application, and
 * Conserver or the destructor takes it back. Both exchanges go through function hooks, and an
 * unset hook makes the step do nothing, which leaves the object to its creator.
 */
#include "core/CustomParametre.h"

VESTRAL_CLASSE_IMPL(TCustomParametre, TCustomSerializable)

TCustomParametre::~TCustomParametre() {
  // In a destructor this class's own Conserver runs, not a subclass's override.
  Conserver();
  mDelegue.Liberer();
}

void TCustomParametre::Initialiser(TCustomFormatter* aFormatter) {
  // Reading comes first: if it throws, the object has not yet been handed over and the factory can
  // delete it.
  Lire(aFormatter, nullptr);
  LibererAuProchainTour();
}

void TCustomParametre::LibererAuProchainTour() {
  if (LibererAuProchainTourApplication) LibererAuProchainTourApplication(this);
}

void TCustomParametre::Conserver() {
  if (ConserverApplication) ConserverApplication(this);
}

void TCustomParametre::Assigner(TCustomParametre* aAutre) {
  if (aAutre) Libelle = aAutre->Libelle;
}

std::string TCustomParametre::TracerProprietes(TCustomTraceur*) { return std::string(); }
std::string TCustomParametre::TracerElements(bool, TCustomTraceur*) { return std::string(); }

std::string TCustomParametre::Tracer(bool aDetail, TCustomTraceur* aTraceur) {
  if (!TraceActive()) return std::string();
  return TracerBloc(ClassName(), aTraceur, [&](TCustomTraceur* t) {
    std::string r = TracerProprietes(t);
    r += TracerElements(aDetail, t);
    return r;
  });
}

std::string TCustomParametre::EnTexte() {
  return TraceActive() ? Tracer(false, TraceurParDefaut()) : std::string();
}

TCustomParametre* CreerParametre(const TClass* aClasse, TCustomFormatter* aFormatter) {
  if (!aClasse || !aClasse->InheritsFrom(TCustomParametre::StaticClass())) return nullptr;
  TObject* o = aClasse->Creer();
  auto* p = dynamic_cast<TCustomParametre*>(o);
  // Also covers a null from Creer, as deleting null does nothing.
  if (!p) {
    delete o;
    return nullptr;
  }
  try {
    p->Initialiser(aFormatter);
  } catch (...) {
    delete p;
    throw;
  }
  return p;
}
