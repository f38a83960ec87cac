// Report-card models: name, header, column and text blocks written as stored.
#pragma once

#include "tables/ModeleTable.h"

// The memory record is the file image behind the tag word.
namespace DispositionBulletin {
constexpr uint16_t Nom = 8, Taille = 1748;
}

extern TUniteTable UniteBulletin;
VESTRAL_ROUTINES_TABLE(Bulletin, UniteBulletin)
