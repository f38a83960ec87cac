// Frame reader: arbitrary bytes delivered in arbitrary slices to a receive
// queue, read frame by frame on a plain and on an enciphered connection.
#include <cstddef>
#include <cstdint>

#include "link/PaquetTransport.h"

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
