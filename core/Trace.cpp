/*
 * Writes trace lines to a stream and dumps objects as indented blocks. An object's Tracer goes
 * through TracerBloc, which raises the tracer's level while the properties and elements are
 * written; each line is also returned, and the callers join these texts. Objects that trace
 * through a delegate are found by ObtenirTracable, and the delegate forwards to its owner. The
 * default tracer is created on first use and registered for finalization.
 */
#include "core/Trace.h"

#include <cstring>

#include "platform/DateTime.h"

VESTRAL_CLASSE_IMPL_FABRIQUE(TCustomTraceur, TObject, nullptr)
VESTRAL_CLASSE_IMPL(TFluxMemoireBorne, TMemoryStream)
VESTRAL_CLASSE_IMPL(TTraceurParDefaut, TClasseFinalisable)
VESTRAL_CLASSE_IMPL(TCustomTracable, TObjetInterfacable)
VESTRAL_CLASSE_IMPL(_TDELEGUE_TRACABLE_, TCustomTracable)

// --- tracer ----------------------------------------------------------------

TCustomTraceur::TCustomTraceur() : mFlux(std::make_unique<TMemoryStream>()) {}

TCustomTraceur::TCustomTraceur(const std::string& aNomFichier)
    : mFlux(std::make_unique<TFileStream>(aNomFichier, fmCreate)) {}

TCustomTraceur::TCustomTraceur(std::unique_ptr<TStream> aFlux) : mFlux(std::move(aFlux)) {
  // Tracer writes to mFlux without testing it, so a null stream is replaced here.
  if (!mFlux) mFlux = std::make_unique<TMemoryStream>();
}

TCustomTraceur::~TCustomTraceur() = default;

std::string TCustomTraceur::DebutBloc(std::string_view, std::string_view aTexte) { return Tracer(aTexte); }

std::string TCustomTraceur::Tracer(std::string_view aTexte) {
  std::string ligne;
  if (!Actif || aTexte.empty()) return ligne;
  // Counted only once the text is known to be written, so the numbers have no gaps.
  ++Compteur;
  if (AvecNumero) ligne += Format("[ %5d ] ", {Compteur});
  if (AvecHeure) ligne += FormatDateTime("dd/mm/yy hh:nn:ss", Now()) + " | ";
  // Multiplied in 64 bits, as two large 32-bit values could overflow. Level 2 with indentation 2
  // gives 4 blanks; a negative indentation gives none.
  const std::int64_t blancs = static_cast<std::int64_t>(Niveau) * Indentation;
  if (blancs > 0) ligne.append(static_cast<std::size_t>(blancs), ' ');
  ligne += aTexte;
  const std::string ecrit = ligne + "\r\n";
  mFlux->WriteBuffer(ecrit.data(), static_cast<std::int32_t>(ecrit.size()));
  // Called after the write, so a handler that looks at the stream finds the line already there.
  if (SurTrace) SurTrace(this, ligne);
  return ligne;
}

std::string TCustomTraceur::TracerFormat(std::string_view aFormat, std::initializer_list<FormatArg> aArgs) {
  return Tracer(Format(aFormat, aArgs));
}

std::string TCustomTraceur::FinBloc(std::string_view) { return std::string(); }

// The " = " keeps the text from being empty, so a property with an empty value still gets its
// line.
std::string TCustomTraceur::TracerValeur(std::string_view aNom, std::string_view aValeur) {
  std::string t(aNom);
  t += " = ";
  t += aValeur;
  return Tracer(t);
}

// --- bounded memory --------------------------------------------------------

std::int32_t TFluxMemoireBorne::Write(const void* aBuffer, std::int32_t aCount) {
  // The count comes from the write itself, not from what remains after trimming, so dropping old
  // lines does not look like a short write.
  const std::int32_t n = TMemoryStream::Write(aBuffer, aCount);
  if (mDonnees.size() > mLimite) {
    // Drop whole lines from the front until at most half the limit remains.
    std::size_t coupe = mDonnees.size() - mLimite / 2;
    while (coupe < mDonnees.size() && mDonnees[coupe - 1] != '\n') ++coupe;
    // With a limit of 100 and 104 bytes held, the cut starts at 54 and moves on to just after the
    // next line feed. If there is none before the end, everything is dropped.
    mDonnees.erase(mDonnees.begin(), mDonnees.begin() + static_cast<std::ptrdiff_t>(coupe));
    // The bytes have moved down; the position must follow to the new end for the next line to be
    // appended.
    mPosition = static_cast<std::int64_t>(mDonnees.size());
  }
  return n;
}

// --- default tracer --------------------------------------------------------

namespace Trace_detail {
TCustomTraceur* gTraceurParDefaut = nullptr;
}

TCustomTraceur* TTraceurParDefaut::Instance() {
  if (!Trace_detail::gTraceurParDefaut) {
    Trace_detail::gTraceurParDefaut = new TCustomTraceur(std::make_unique<TFluxMemoireBorne>());
    // Registered only when the tracer is created, which pairs with the withdrawal in Finaliser.
    TClasseFinalisable::Enregistrer(StaticClass(), &TTraceurParDefaut::Finaliser);
  }
  return Trace_detail::gTraceurParDefaut;
}

// Pointers obtained from Instance are invalid after this call. The global goes back to null, so
// the next Instance creates and registers a new tracer.
void TTraceurParDefaut::Finaliser() {
  TClasseFinalisable::Retirer(StaticClass());
  FreeAndNil(Trace_detail::gTraceurParDefaut);
}

TCustomTraceur* TraceurParDefaut() { return TTraceurParDefaut::Instance(); }

// --- tracable objects ------------------------------------------------------

std::string TracerBloc(const std::string& aNomClasse, TCustomTraceur* aTraceur,
                       const std::function<std::string(TCustomTraceur*)>& aCorps) {
  TCustomTraceur* t = aTraceur ? aTraceur : TraceurParDefaut();
  // The lines are joined without separators: only the stream holds the line ends.
  std::string r = t->DebutBloc("classe", aNomClasse);
  t->SetNiveau(t->Niveau + 1);
  try {
    r += aCorps(t);
  } catch (...) {
    // The tracer outlives the block; without this, lines traced after an exception would stay one
    // level too deep. FinBloc is not called on this path.
    t->SetNiveau(t->Niveau - 1);
    throw;
  }
  t->SetNiveau(t->Niveau - 1);
  r += t->FinBloc("classe");
  return r;
}

std::string TCustomTracable::TracerProprietes(TCustomTraceur*) { return std::string(); }
std::string TCustomTracable::TracerElements(bool, TCustomTraceur*) { return std::string(); }

std::string TCustomTracable::Tracer(bool aDetail, TCustomTraceur* aTraceur) {
  // Tested before TracerBloc, so an inactive object does not even cause the default tracer to be
  // created.
  if (!TraceActive) return std::string();
  return TracerBloc(ClassName(), aTraceur, [&](TCustomTraceur* t) {
    // Two statements fix the order: in a single sum, the elements could be written before the
    // properties.
    std::string r = TracerProprietes(t);
    r += TracerElements(aDetail, t);
    return r;
  });
}

std::string TCustomTracable::EnTexte() { return std::string(); }

ITracable* ObtenirTracable(TObject* aObjet) {
  if (!aObjet) return nullptr;
  // Tried first, so that an object with a delegate answers through it. An object of neither kind
  // gives null, which TracerObjet turns into an empty text.
  if (auto* s = dynamic_cast<ISourceTrace*>(aObjet)) return s->GetDelegueTracable();
  return dynamic_cast<ITracable*>(aObjet);
}

std::string TCustomTracable::TracerObjet(TObject* aInstance, bool aDetail, TCustomTraceur* aTraceur) {
  ITracable* t = ObtenirTracable(aInstance);
  return t ? t->Tracer(aDetail, aTraceur) : std::string();
}

// --- delegate --------------------------------------------------------------

std::string _TDELEGUE_TRACABLE_::TracerProprietes(TCustomTraceur* aTraceur) {
  return mProprietaire ? mProprietaire->TracerProprietes(aTraceur) : std::string();
}
std::string _TDELEGUE_TRACABLE_::TracerElements(bool aDetail, TCustomTraceur* aTraceur) {
  return mProprietaire ? mProprietaire->TracerElementsSource(aDetail, aTraceur) : std::string();
}
std::string _TDELEGUE_TRACABLE_::Tracer(bool aDetail, TCustomTraceur* aTraceur) {
  // The owner writes the whole block under its own class name; the delegate's flag is not tested
  // here.
  return mProprietaire ? mProprietaire->Tracer(aDetail, aTraceur) : std::string();
}
std::string _TDELEGUE_TRACABLE_::EnTexte() { return mProprietaire ? mProprietaire->EnTexte() : std::string(); }
