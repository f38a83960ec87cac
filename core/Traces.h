// Entry and exit markers of a routine: empty in this system.
#pragma once

#include <cstdint>
#include <string_view>

inline void TracerEntree(std::string_view, std::int32_t) {}
inline void TracerSortie(std::string_view, std::int32_t) {}
