// The road a change order takes: to the server through the relay's client
// link when the link is connected and not in exclusive mode, else applied
// here. Both calls go through replaceable hooks so that tests (and a program
// without a link) can choose; the defaults use the process-wide client link.
#pragma once

#include <cstdint>

struct TypeLienServeur {
  // True when this program is the connected client of a server (not in exclusive mode).
  bool (*EstHorsModeExclusif)();
  // Synchronous request; the answer's first byte (0: refused, lost or no link).
  // At most aCapacite answer bytes go to aReponse.
  uint8_t (*Requete)(uint32_t aCode, uint32_t aValeur, uint32_t aTaille, const void* aDonnees, bool aAttente,
                     void* aReponse, uint32_t aCapacite);
};

// The hooks in use (never null entries: a null entry falls back to the default).
TypeLienServeur& LienServeur();
void ReinitialiserLienServeur();

// False while an order of the server is being applied (TRouteLocale).
bool LienEstHorsModeExclusif();
uint8_t LienRequete(uint32_t aCode, uint32_t aValeur, uint32_t aTaille, const void* aDonnees, bool aAttente,
                    void* aReponse = nullptr, uint32_t aCapacite = 0);

// While one lives, change orders take the local road whatever the link says: an order pushed by
// the server is being applied here, and what it makes must not be sent back up. Main thread only.
class TRouteLocale {
 public:
  TRouteLocale();
  ~TRouteLocale();
  TRouteLocale(const TRouteLocale&) = delete;
  TRouteLocale& operator=(const TRouteLocale&) = delete;
};
