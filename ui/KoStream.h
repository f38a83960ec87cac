// One size-prefixed block of a stream (int32 length, then the bytes).
#pragma once

#include <cstdint>

#include "core/Serialisation.h"
#include "platform/Streams.h"

// A formatter that reads and writes such blocks.
using TKoStreamInfo = TBinaryFormatterWithSize;

class TKoStream {
 public:
  // Reads a block: True when its stored length is the asked size and all of it came;
  // otherwise the smaller of the two is read, the rest of a longer block skipped, and False.
  static bool LireBloc(TStream* aFlux, void* aTampon, int32_t aTaille);
  static bool EcrireBloc(TStream* aFlux, const void* aTampon, int32_t aTaille);
  static bool LireBloc(TKoStreamInfo& aInfo, void* aTampon, int32_t aTaille);
  static bool EcrireBloc(TKoStreamInfo& aInfo, const void* aTampon, int32_t aTaille);
};
