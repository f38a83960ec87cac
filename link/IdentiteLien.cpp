/*
 * Builds the two bracketed handshake strings: one names only code and login, the other puts each
 * password right after the name it belongs to.
 */
#include "link/IdentiteLien.h"

#include "link/MotDePasse.h"
#include "platform/Cp1252.h"

namespace IdentiteLien_detail {

std::string PartieCle(const std::string& aPartie) { return "[" + aPartie + "]"; }

std::string PartieMotDePasse(const std::string& aMotDePasse) {
  if (aMotDePasse.empty() || aMotDePasse == SansMotDePasse()) return PartieCle(SansMotDePasse());
  return PartieCle(MajusculesCp1252(aMotDePasse));
}

}  // namespace IdentiteLien_detail

using namespace IdentiteLien_detail;

// Longer values are cut and shorter ones kept whole: the code "ABCD" gives "[ABC]", an empty one
// "[]".
std::string ConstruireCleIdentification(const TIdentiteLien& aIdentite) {
  return PartieCle(aIdentite.code.substr(0, 3)) + PartieCle(aIdentite.login.substr(0, 30));
}

std::string ConstruireCleAuthentification(const TIdentiteLien& aIdentite) {
  return PartieCle(aIdentite.code.substr(0, 3)) + PartieMotDePasse(aIdentite.motDePasse) +
         PartieCle(aIdentite.login.substr(0, 30)) + PartieMotDePasse(aIdentite.motDePasse2);
}
