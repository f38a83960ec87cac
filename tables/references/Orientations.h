// Guidance reference tables: options, first modern languages, receiving
// establishments grouped in zones, natures of guidance steps, and the links
// between them and the orientations and specialities. No change orders here;
// walks and existence tests for the selection lists and exports.
#pragma once

#include <cstdint>
#include <string>

#include "tables/ModeleTable.h"

namespace DispositionOption {
constexpr uint16_t Texte1 = 8, Texte2 = 21, Texte3 = 34, Taille = 48;
}
namespace DispositionLV1 {
constexpr uint16_t Libelle = 8, Taille = 24;
}
namespace DispositionZone {
constexpr uint16_t Valeur = 8, Libelle = 12, Taille = 36;
}
namespace DispositionEtablissementAccueil {
constexpr uint16_t Code = 8, Nom = 17, Code2 = 48, Nom2 = 51, Zone = 72, Taille = 76;
}
namespace DispositionNatureOrientation {
constexpr uint16_t Nom = 8, Ordre = 32, Taille = 36;
}
// The five link tables: two record numbers each, in the order of the table's name.
namespace DispositionRelationOrientations {
constexpr uint16_t Premier = 8, Second = 12, Taille = 16;
}

extern TUniteTable UniteOption;
extern TUniteTable UniteLV1;
extern TUniteTable UniteZone;
extern TUniteTable UniteEtablissementAccueil;
extern TUniteTable UniteNature;
extern TUniteTable UniteRelationSpecialiteOption;                 // speciality, option
extern TUniteTable UniteRelationOptionEtablissementAccueil;       // speciality-option pair, establishment
extern TUniteTable UniteRelationEtablissementAccueilLV1;          // establishment, LV1
extern TUniteTable UniteRelationSpecialiteEtablissementAccueil;   // speciality, establishment
extern TUniteTable UniteRelationOrientationEtablissementAccueil;  // orientation, establishment
VESTRAL_ROUTINES_TABLE(Option, UniteOption)
VESTRAL_ROUTINES_TABLE(LV1, UniteLV1)
VESTRAL_ROUTINES_TABLE(Zone, UniteZone)
VESTRAL_ROUTINES_TABLE(EtablissementAccueil, UniteEtablissementAccueil)
VESTRAL_ROUTINES_TABLE(Nature, UniteNature)
VESTRAL_ROUTINES_TABLE(RelationSpecialiteOption, UniteRelationSpecialiteOption)
VESTRAL_ROUTINES_TABLE(RelationOptionEtablissementAccueil, UniteRelationOptionEtablissementAccueil)
VESTRAL_ROUTINES_TABLE(RelationEtablissementAccueilLV1, UniteRelationEtablissementAccueilLV1)
VESTRAL_ROUTINES_TABLE(RelationSpecialiteEtablissementAccueil, UniteRelationSpecialiteEtablissementAccueil)
VESTRAL_ROUTINES_TABLE(RelationOrientationEtablissementAccueil, UniteRelationOrientationEtablissementAccueil)

// Walks from the current parent (speciality, pair, establishment or orientation);
// the linked record is made current before each callback. Positions kept.
bool PourChaqueOptionDeSpecialite(TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueEtablissementAccueilDeRelationSpecialiteOption(TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueLV1DEtablissementAccueil(TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueSpecialiteDEtablissementAccueil(TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueEtablissementAccueilDOrientation(TypeRappelTable aRappel, void* aDonnees);

// Existence tests from the current parent; arguments are record numbers.
// The option and LV1 tests leave the link table's current record as it was
// when they answer false; the two others leave it where the search stopped.
bool ExisteRelationSpecialiteOption(uint32_t aOption);
bool ExisteRelationOptionEtablissementAccueil(uint32_t aPaire);
bool ExisteRelationEtablissementAccueilLV1(uint32_t aLV1);
bool ExisteRelationSpecialiteEtablissementAccueil(uint32_t aSpecialite);

// "first - second - third", the third only after a non-empty second.
void LibelleOption(std::string& aTexte);
void LibelleNature(std::string& aTexte);
