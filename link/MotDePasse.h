// Password and login kinds of coded strings: a password code is 16 characters
// (text of at most 12), a login code 36 (text of at most 32). The no-password
// value "@mapetalé52#" (12 bytes in Windows-1252) stands for an empty password.
#pragma once

#include <string>

#include "link/Codage.h"

class TMotDePasse : public TCustomCodage {
  VESTRAL_CLASSE(TMotDePasse)
public:
  TMotDePasse() = default;
  explicit TMotDePasse(const std::string& aTexte) : TCustomCodage() { SetTexte(aTexte); }
  bool EstSansMotDePasse() const;
};

class TLogin : public TCustomCodage {
  VESTRAL_CLASSE(TLogin)
public:
  TLogin() = default;
  explicit TLogin(const std::string& aTexte) : TCustomCodage() { SetTexte(aTexte); }
  int32_t LongueurCode() const override { return 32; }
  std::string CleParDefaut() const override;
};

// The no-password text.
std::string SansMotDePasse();
// Default key of TLogin ("6042" unless set).
std::string CleLoginParDefaut();
