// Settings files come from the user's folder: any bytes must parse without
// fault, and what is written back must read back the same, with no line lost.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SemisFuzz.h"
#include "platform/RegistreFichier.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SemisFuzz::SemerSiDemande([](const auto& aEcrire) {
    aEcrire("reglages", SemisFuzz::Texte(TRegistreFichier::Reecrire(
                            "[Software\\Tarvelle Soft\\VESTRAL Monoposte\\8.0\\Session]\r\n"
                            "Base 1=sz:/home/prof/bases/coll\xC3\xA8ge.zel\r\nPort=dword:0000152a\r\n"
                            "[Software\\Tarvelle Soft\\Cles]\r\nCle\\=1=sz:a\\\\b\\x09c\r\n")));
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aDonnees, std::size_t aTaille) {
  const std::string texte(reinterpret_cast<const char*>(aDonnees), aTaille);
  const std::string premier = TRegistreFichier::Reecrire(texte);
  int ignorees = -1;
  const std::string second = TRegistreFichier::Reecrire(premier, &ignorees);
  if (second != premier || ignorees != 0) std::abort();
  return 0;
}
