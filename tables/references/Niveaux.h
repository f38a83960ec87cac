// Levels (a class links its level) and the guidance vocabulary: orientations,
// their specialities, sectors of activity, and level-orientation relations.
#pragma once

#include <cstdint>
#include <string>

#include "tables/ModeleTable.h"

namespace DispositionNiveau {
constexpr uint16_t Code = 8, Drapeau = 19, Libelle = 20, Drapeau2 = 276, Taille = 280;
}
namespace DispositionRelationOrientationNiveau {
constexpr uint16_t Niveau = 8, Orientation = 12, Nature = 16, Taille = 20;
}
namespace DispositionOrientation {
constexpr uint16_t Code = 8, Drapeau = 21, Taille = 24;
}
namespace DispositionSpecialite {
constexpr uint16_t Nom = 8, Orientation = 52, Secteur = 56, Code = 60, Taille = 68;
}
namespace DispositionSecteurDActivite {
constexpr uint16_t Nom = 8, Ordre = 40, Taille = 44;
}

class TUniteNiveau : public TUniteTable {
public:
  TUniteNiveau();
  // The full section in record order.
  void EcrireTable(TStream& aFlux, const TypeLongSet* aListe) override;
};
class TUniteSecteurDActivite : public TUniteTable {
public:
  TUniteSecteurDActivite();
  // Builds the image only: the record's reference is left alone.
  bool VersEnregistrementFichier(uint8_t* aEnregistrement, uint8_t* aImage, int32_t aTag, int32_t aMode) override;
};

extern TUniteNiveau UniteNiveau;
extern TUniteTable UniteRelationOrientationNiveau;
extern TUniteTable UniteOrientation;
extern TUniteTable UniteSpecialite;
extern TUniteSecteurDActivite UniteSecteurDActivite;
VESTRAL_ROUTINES_TABLE(Niveau, UniteNiveau)
VESTRAL_ROUTINES_TABLE(RelationOrientationNiveau, UniteRelationOrientationNiveau)
VESTRAL_ROUTINES_TABLE(Orientation, UniteOrientation)
VESTRAL_ROUTINES_TABLE(Specialite, UniteSpecialite)
VESTRAL_ROUTINES_TABLE(SecteurDActivite, UniteSecteurDActivite)

// On the first 10 characters of aCode.
bool ChercherNiveauParCode(const std::string& aCode);
bool TrouverNiveauQuatrieme();
bool TrouverNiveauTroisieme();
bool PourChaqueNiveau(TypeRappelTable aRappel, void* aDonnees);
// The current level's code, "4EME (3)" for a standard code when numbered.
std::string LibelleNiveau(bool aNumerote);
// The level of the current class; empty when it has none.
std::string LibelleNiveauClasse(bool aNumerote);
// Relations of the current level, the orientation table on each relation's orientation.
bool PourChaqueRelationOrientationNiveauDeNiveau(TypeRappelTable aRappel, void* aDonnees);
// Record numbers of an orientation and a level.
bool ChercherRelationOrientationNiveau(uint32_t aOrientation, uint32_t aNiveau);
// The nature's label of that relation (its position kept); empty when there is none.
std::string LibelleNatureRelationOrientationNiveau(uint32_t aOrientation, uint32_t aNiveau);
std::string LibelleOrientation();
bool PourChaqueSpecialiteDOrientation(TypeRappelTable aRappel, void* aDonnees);
