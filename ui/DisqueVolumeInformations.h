// Volume information texts, cleared at start with the "unknown" text first.
#pragma once

#include <array>
#include <string>

struct TDisqueVolumeInformations {
  std::array<std::string, 14> Textes;
};

extern TDisqueVolumeInformations DisqueVolumeInformations;
void InitialiserDisqueVolumeInformations();
void FinaliserDisqueVolumeInformations();
