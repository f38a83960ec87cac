/*
 * Reads and writes blocks made of a 4-byte length and their bytes. Both read overloads end in
 * LireBlocFlux, while writing goes through the formatter, which is created on the spot when only a
 * stream is given. A False read may still have moved the stream and filled part of the buffer.
 */
#include "ui/KoStream.h"

#include <algorithm>
#include <cstring>

namespace KoStream_detail {

// Reads one block straight from the stream, so that a stored length is checked against
// what the stream still holds.
bool LireBlocFlux(TStream* f, void* aTampon, int32_t aTaille) {
  if (!f || aTaille < 0) return false;
  unsigned char octets[4];
  if (f->Read(octets, 4) != 4) return false;
  // The length is assembled low byte first, whatever the byte order of the machine.
  int32_t stocke = static_cast<int32_t>(uint32_t(octets[0]) | uint32_t(octets[1]) << 8 | uint32_t(octets[2]) << 16 |
                                        uint32_t(octets[3]) << 24);
  if (stocke < 0) return false;
  int32_t voulu = std::min(stocke, aTaille);
  int32_t lu = voulu > 0 ? f->Read(aTampon, voulu) : 0;
  if (lu < voulu) return false;
  if (stocke > aTaille) {
    int64_t reste = f->Size() - f->Position();
    int64_t surplus = int64_t(stocke) - aTaille;
    // Leaves the stream at the next block: stored 4 and asked 2 skips 2 bytes. The skip is capped
    // at what remains, so it cannot pass the end.
    f->Seek(std::min(surplus, std::max<int64_t>(reste, 0)), soCurrent);
    return false;
  }
  return stocke == aTaille;
}

}  // namespace KoStream_detail

bool TKoStream::LireBloc(TKoStreamInfo& aInfo, void* aTampon, int32_t aTaille) {
  return KoStream_detail::LireBlocFlux(aInfo.Flux(), aTampon, aTaille);
}

bool TKoStream::EcrireBloc(TKoStreamInfo& aInfo, const void* aTampon, int32_t aTaille) {
  if (aTaille < 0) return false;
  return aInfo.EcrireBloc(aTampon, aTaille) == aTaille;
}

bool TKoStream::LireBloc(TStream* aFlux, void* aTampon, int32_t aTaille) {
  return KoStream_detail::LireBlocFlux(aFlux, aTampon, aTaille);
}

bool TKoStream::EcrireBloc(TStream* aFlux, const void* aTampon, int32_t aTaille) {
  if (!aFlux) return false;
  TKoStreamInfo f(aFlux);
  return EcrireBloc(f, aTampon, aTaille);
}
