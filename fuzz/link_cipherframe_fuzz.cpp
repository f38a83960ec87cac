// Enciphered frames: arbitrary bytes deciphered as a TrameChiffree, and
// arbitrary inner frames enciphered under a known key then read back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "SemisFuzz.h"
#include "link/PaquetTransport.h"
#include "link/TypesMessages.h"

// Inner frames as the link builds them: a login answer and a user record frame.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SemisFuzz::SemerSiDemande([](const auto& aEcrire) {
    TCodecPaquets codec;
    std::vector<uint8_t> p;
    const uint8_t lLogin[2] = {1, 0};
    codec.ConstruireMessage(CM_REPONDRE_LOGIN, {3, 2}, lLogin, 2, 0, p);
    aEcrire("reponse_login", p);
    const std::vector<uint8_t> lCorps(300, 0x41);
    codec.ConstruireMessage(CM_ENVOYER_UTILISATEUR, {3, 2}, lCorps.data(), 300, 0, p);
    aEcrire("utilisateur", p);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aDonnees, size_t aTaille) {
  static TClassCryptageClientServeur cryptage;
  static TCodecPaquets codec;
  std::vector<uint8_t> clair;
  cryptage.Dechiffrer("cle", aDonnees, static_cast<uint32_t>(aTaille), clair);

  // The input as the plain text of a frame under the receive key: the digest
  // matches, so the inner frame itself is what gets checked.
  std::vector<uint8_t> trame;
  cryptage.Chiffrer("cle", aDonnees, static_cast<uint32_t>(aTaille), trame);
  std::vector<uint8_t> paquet = {1, 2, 0, 0, 0, 0};
  EcrireUInt32LE(paquet.data() + 2, static_cast<uint32_t>(trame.size()));
  paquet.insert(paquet.end(), trame.begin(), trame.end());
  TBufferDynamique file;
  file.Ajouter(paquet.data(), static_cast<uint32_t>(paquet.size()));
  TypeChiffrementConnexion reception{2, "cle"};
  TMessageLu message;
  const TypeResultatLecture r = codec.LireTrame(file, reception, message);
  if (r == TypeResultatLecture::Ignore || r == TypeResultatLecture::Incomplet) __builtin_trap();
  return 0;
}
