/*
 * Supplies the default login key, computed once, and recognises the no-password text.
 */
#include "link/MotDePasse.h"

VESTRAL_CLASSE_IMPL(TMotDePasse, TCustomCodage)
VESTRAL_CLASSE_IMPL(TLogin, TCustomCodage)

std::string CleLoginParDefaut() {
  static const std::string cle = Codage_detail::CleReglee("CleLogin", "6042");
  return cle;
}

// Split literal: otherwise \xE9 would take 5 and 2 as hex digits.
std::string SansMotDePasse() { return "@mapetal\xE9" "52#"; }

bool TMotDePasse::EstSansMotDePasse() const { return GetTexte() == SansMotDePasse(); }

std::string TLogin::CleParDefaut() const { return CleLoginParDefaut(); }
