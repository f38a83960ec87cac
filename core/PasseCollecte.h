// Text of an option set: "[A,B..D]", runs of consecutive members written as a
// range (a run of two included), "[]" for the empty set.
#pragma once

#include <cstdint>
#include <string>

std::string TexteEnsembleOptions(std::uint8_t aBits, int aNombreMembres, const char* const* aNoms);
