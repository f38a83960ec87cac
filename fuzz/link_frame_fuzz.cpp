// Frame reader: arbitrary bytes delivered in arbitrary slices to a receive
// queue, read frame by frame on a plain and on an enciphered connection.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "SemisFuzz.h"
#include "link/PaquetTransport.h"
#include "link/TypesMessages.h"

// One frame of every message kind (a body of its least size), plain, then the
// same enciphered under the target's key.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SemisFuzz::SemerSiDemande([](const auto& aEcrire) {
    TCodecPaquets codec;
    TClassCryptageClientServeur cryptage;
    SemisFuzz::TOctets lClair{0, 7}, lChiffre{1, 64};
    for (const TDescriptionMessage& d : DescriptionsMessages()) {
      const std::vector<uint8_t> lCorps(std::min<uint32_t>(d.tailleMin, 4108), 0x21);
      std::vector<uint8_t> p, t;
      codec.ConstruireMessage(d.code, {1, 2}, lCorps.data(), static_cast<uint32_t>(lCorps.size()), 0, p);
      SemisFuzz::Ajouter(lClair, p);
      ConstruireTrameChiffree(cryptage, "cle de fuzz", p.data(), static_cast<uint32_t>(p.size()), t);
      SemisFuzz::Ajouter(lChiffre, t);
    }
    aEcrire("trames_claires", lClair);
    aEcrire("trames_chiffrees", lChiffre);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aDonnees, size_t aTaille) {
  if (aTaille < 2) return 0;
  static TCodecPaquets codec;
  TypeChiffrementConnexion reception;
  reception.mode = (aDonnees[0] & 1) ? 2 : 1;
  reception.cle = "cle de fuzz";
  const size_t tranche = 1 + aDonnees[1] % 64;
  aDonnees += 2;
  aTaille -= 2;

  TBufferDynamique file;
  TMessageLu message;
  size_t position = 0;
  while (position < aTaille) {
    const size_t n = std::min(tranche, aTaille - position);
    file.Ajouter(aDonnees + position, static_cast<uint32_t>(n));
    position += n;
    for (int i = 0; i < 1000; ++i) {
      const TypeResultatLecture r = codec.LireTrame(file, reception, message);
      if (r == TypeResultatLecture::Incomplet || r == TypeResultatLecture::Malforme) break;
      if (r == TypeResultatLecture::Message && message.corps.size() > TailleMaxPaquet) __builtin_trap();
    }
  }
  return 0;
}
