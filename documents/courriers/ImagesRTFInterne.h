// What the pictures' two libraries share: little-endian reads and writes
// within the bytes (0 past them) and the DIB bound. Never included by callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ImagesRTF {
namespace ImagesRTF_detail {
inline uint32_t Lire16(std::string_view d, size_t o) {
  return o + 2 <= d.size() ? uint32_t(uint8_t(d[o])) | uint32_t(uint8_t(d[o + 1])) << 8 : 0;
}
inline uint32_t Lire32(std::string_view d, size_t o) { return o + 4 <= d.size() ? Lire16(d, o) | Lire16(d, o + 2) << 16 : 0; }
inline int32_t LireS32(std::string_view d, size_t o) { return static_cast<int32_t>(Lire32(d, o)); }
inline void Ecrire32(std::string& d, size_t o, uint32_t v) {
  for (int i = 0; i < 4; ++i) d[o + i] = static_cast<char>(v >> (8 * i));
}
}  // namespace ImagesRTF_detail

// A DIB's header, palette and pixels within aDib (those a library would
// read): its pixels no more than PixelsSourceMax, its uncompressed rows within the bytes.
bool DibSain(std::string_view aDib);
}  // namespace ImagesRTF
