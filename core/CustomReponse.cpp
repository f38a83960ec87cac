/*
 * Implements the message node: it creates further nodes and adds the message to the base node's
 * trace.
 */
#include "core/CustomReponse.h"

VESTRAL_CLASSE_IMPL(TCustomReponse, TCustomArbre)

TCustomReponse::~TCustomReponse() { LibererDelegue(); }

// A descendant must override this, or it gets a plain TCustomReponse.
TCustomReponse* TCustomReponse::CreerMemeClasse(const std::string& aMessage) const {
  return new TCustomReponse(aMessage);
}

std::string TCustomReponse::TracerProprietes(TCustomTraceur* aTraceur) {
  if (!TraceActive()) return std::string();
  TCustomTraceur* t = aTraceur ? aTraceur : TraceurParDefaut();
  return TCustomArbre::TracerProprietes(t) + t->TracerValeur("Message", Message);
}
