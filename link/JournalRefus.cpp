/*
 * Gathers refusals into one burst per kind and logs each burst as a single line. A refusal first
 * flushes whatever is overdue, then is counted and kept as an example; one shared timer is set for
 * the earliest burst to end and leads back to the same flush.
 */
#include "link/JournalRefus.h"

#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "link/ConnexionLien.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "store/Traduction.h"

namespace JournalRefus_detail {
// Indexed by TGenre, so the order must follow the enum.
constexpr const char* Cles[TJournalRefus::NombreGenres] = {"LienRequetesConnexionInconnue", "LienRequetesMalformees",
                                                           "LienOrdresRefuses"};

std::string Exemple(uint32_t aCode, int32_t aIdent, const std::string& aPourquoi) {
  char lCode[16];
  std::snprintf(lCode, sizeof lCode, "0x%08X", aCode);
  std::string r = Format(TraduireCle("LienRefusExemple"), {std::string(lCode), std::to_string(aIdent)});
  if (!aPourquoi.empty()) r += " : " + aPourquoi;
  return r;
}
}  // namespace JournalRefus_detail

TJournalRefus::TJournalRefus() = default;

// The timer has no parent, so it is freed here, which also ends the connection whose lambda holds
// this.
TJournalRefus::~TJournalRefus() { delete timer; }

uint64_t TJournalRefus::Maintenant() const { return Horloge ? Horloge() : TickCountMs(); }

void TJournalRefus::Signaler(TGenre aGenre, uint32_t aCode, int32_t aIdent, const std::string& aPourquoi) {
  if (aGenre >= NombreGenres) return;
  // Overdue bursts are written first: with one opened at 0, a refusal at 12000 starts a new burst
  // instead of joining it.
  Echeance();
  TRafale& r = rafales[aGenre];
  if (r.nombre == 0) r.debutMs = Maintenant();
  ++r.nombre;
  const std::string lExemple = JournalRefus_detail::Exemple(aCode, aIdent, aPourquoi);
  // Equal text means the same example, so a different code, ident or reason takes another place.
  auto it = std::find_if(r.exemples.begin(), r.exemples.end(), [&](const auto& e) { return e.first == lExemple; });
  if (it != r.exemples.end())
    ++it->second;
  else if (r.exemples.size() < ExemplesMax)
    r.exemples.emplace_back(lExemple, 1);
  else
    r.autres = true;
  Armer();
}

void TJournalRefus::Echeance() {
  const uint64_t lMaintenant = Maintenant();
  for (size_t g = 0; g < NombreGenres; ++g)
    if (rafales[g].nombre != 0 && lMaintenant - rafales[g].debutMs >= Intervalle) Ecrire(static_cast<TGenre>(g));
  Armer();
}

void TJournalRefus::Vider() {
  for (size_t g = 0; g < NombreGenres; ++g)
    if (rafales[g].nombre != 0) Ecrire(static_cast<TGenre>(g));
  if (timer) timer->stop();
}

void TJournalRefus::Ecrire(TGenre aGenre) {
  // The burst is taken out and reset before logging, so a refusal signalled meanwhile would open a
  // new one.
  TRafale r = std::move(rafales[aGenre]);
  rafales[aGenre] = {};
  std::string lExemples;
  for (const auto& [lTexte, n] : r.exemples) {
    if (!lExemples.empty()) lExemples += "; ";
    lExemples += lTexte;
    if (n > 1) lExemples += ", " + Format(TraduireCle("LienRefusFois"), {std::to_string(n)});
  }
  // Set only once the example list is full, so the separator never comes first.
  if (r.autres) lExemples += "; ...";
  JournaliserLien(Format(TraduireCle(JournalRefus_detail::Cles[aGenre]), {std::to_string(r.nombre), lExemples}));
}

void TJournalRefus::Armer() {
  const uint64_t lMaintenant = Maintenant();
  // -1 means no open burst; real rests are clamped to 0 or more, and 0 fires at once.
  int64_t lReste = -1;
  for (const TRafale& r : rafales)
    if (r.nombre != 0) {
      const int64_t lEcoule = static_cast<int64_t>(lMaintenant - r.debutMs);
      const int64_t lRestant = std::max<int64_t>(static_cast<int64_t>(Intervalle) - lEcoule, 0);
      lReste = lReste < 0 ? lRestant : std::min(lReste, lRestant);
    }
  if (lReste < 0) {
    if (timer) timer->stop();
    return;
  }
  if (!timer) {
    // Made on first use: the owner may be built before the application's loop.
    timer = new QTimer();
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [this] { Echeance(); });
  }
  const int lPas = Pas ? Pas() : 0;
  // With a rest of 10000 and a step of 10, the timer fires after 10 ms, Echeance finds nothing due
  // and arms it again.
  if (lPas > 0) lReste = std::min<int64_t>(lReste, lPas);
  timer->start(static_cast<int>(lReste));
}
