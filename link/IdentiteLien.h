// Identity a client end logs in with, and the handshake key strings built
// from it: each part wrapped as "[" part "]"; passwords upper-cased
// (Windows-1252), an empty one replaced by the no-password value, which is
// used as it stands.
#pragma once

#include <string>

struct TIdentiteLien {
  std::string code;         // user code, 3 characters at most
  std::string login;        // 30 characters at most
  std::string motDePasse;   // password of the code
  std::string motDePasse2;  // password of the login

  // How the relay identifies upstream: guest code "INV" with the super-user's
  // password, login "SPR" without password.
  static TIdentiteLien Relais(const std::string& aMotDePasseSpr) { return {"INV", "SPR", aMotDePasseSpr, ""}; }
};

std::string ConstruireCleIdentification(const TIdentiteLien& aIdentite);
std::string ConstruireCleAuthentification(const TIdentiteLien& aIdentite);
