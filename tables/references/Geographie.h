// Departements, countries and places (towns) pupils come from.
#pragma once

#include <string>

#include "tables/ModeleTable.h"

namespace DispositionDepartement {
constexpr uint16_t Code = 8, Nom = 11, Taille = 42;
}
namespace DispositionPays {
constexpr uint16_t Code = 8, Nom = 12, Nationalite = 43, Taille = 74;
}
namespace DispositionLieu {
constexpr uint16_t Departement = 8, Pays = 12, Libelle = 16, Taille = 48;
}

extern TUniteTable UniteDepartement;
extern TUniteTable UnitePays;
extern TUniteTable UniteLieu;
VESTRAL_ROUTINES_TABLE(Departement, UniteDepartement)
VESTRAL_ROUTINES_TABLE(Pays, UnitePays)
VESTRAL_ROUTINES_TABLE(Lieu, UniteLieu)

// The current place's label, with " (<departement code>)" when it has one.
void LibelleLieu(std::string& aTexte);
