// Enumerations (labelled values of several kinds) and double texts: reference
// tables written with the base, without change orders of their own; and the
// module-level list holders emptied when a base closes.
#pragma once

#include <array>
#include <cstdint>

#include "store/LongSet.h"
#include "tables/ModeleTable.h"

namespace DispositionEnumeration {
constexpr uint16_t Libelle = 8, Genre = 44, Taille = 48;
}
namespace DispositionTexteDouble {
constexpr uint16_t Drapeau1 = 8, Texte1 = 9, Texte2 = 90, Drapeau2 = 171, Taille = 172;
}

extern TUniteTable UniteEnumeration;
extern TUniteTable UniteTexteDouble;
VESTRAL_ROUTINES_TABLE(Enumeration, UniteEnumeration)
VESTRAL_ROUTINES_TABLE(TexteDouble, UniteTexteDouble)

// The list record: a 32-bit field, nine lists and five byte settings.
struct TypeEnregistrementListes {
  int32_t Champ = 0;
  std::array<TypeLongSet, 9> Listes{};
  std::array<uint8_t, 5> Reglages{};
};
extern TypeEnregistrementListes EnregistrementListes;
// Nine empty lists, settings 3, 7, 15, 0, 0.
void InitialiserEnregistrementListes();
void LibererEnregistrementListes();

// Three blocks of eight lists and two counters.
extern std::array<std::array<TypeLongSet, 8>, 3> TableauxListes;
extern std::array<int32_t, 2> CompteursTableauxListes;
// Frees every list of the three blocks; harmless when they are already empty.
void ViderTableauxListes();
