#include "link/MotDePasse.h"

VESTRAL_CLASSE_IMPL(TMotDePasse, TCustomCodage)
VESTRAL_CLASSE_IMPL(TLogin, TCustomCodage)

namespace MotDePasse_detail {
// Default key of logins: a project setting, the same at every reader of the codes.
const std::string cleLogin = "6042";
}  // namespace MotDePasse_detail

std::string CleLoginParDefaut() { return MotDePasse_detail::cleLogin; }

std::string SansMotDePasse() { return "@mapetal\xE9" "52#"; }

bool TMotDePasse::EstSansMotDePasse() const { return GetTexte() == SansMotDePasse(); }

std::string TLogin::CleParDefaut() const { return CleLoginParDefaut(); }
