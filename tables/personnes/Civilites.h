// Civilities, guardians' situations and other schools: reference tables without
// change orders that people records point to.
#pragma once

#include <string>

#include "tables/ModeleTable.h"

namespace DispositionCivilite {
constexpr uint16_t Texte = 8, Taille = 30;
}
namespace DispositionSituation {
constexpr uint16_t Code = 8, Libelle = 13, Taille = 54;
}
namespace DispositionEtablissement {
constexpr uint16_t Code = 8, Sigle = 17, Nom = 24, Ville = 55, Taille = 86;
}

extern TUniteTable UniteCivilite;
extern TUniteTable UniteSituation;
extern TUniteTable UniteEtablissement;

VESTRAL_ROUTINES_TABLE(Civilite, UniteCivilite)
VESTRAL_ROUTINES_TABLE(Situation, UniteSituation)
VESTRAL_ROUTINES_TABLE(Etablissement, UniteEtablissement)

// Text of the current civility.
std::string TexteCivilite();
// [code " - "] [acronym " "] name [" - " town] of the current establishment; empty without a table.
void LibelleEtablissement(bool aAvecCode, std::string& aTexte);
