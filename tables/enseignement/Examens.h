// School exams, the meta-subjects each covers, and the pupils' orientation wishes.
#pragma once

#include <cstdint>

#include "tables/ModeleTable.h"

namespace DispositionExamenScolaire {
constexpr uint16_t Code = 8, Nom = 29, TexteA = 80, TexteB = 161, Taille = 212;
}
namespace DispositionRelationExamenScolaireMetaMatiere {
constexpr uint16_t Examen = 8, MetaMatiere = 12, ValeurV = 16, Code = 20, ValeurW = 24, DrapeauX = 26, DrapeauY = 27,
                   Taille = 28;
}
namespace DispositionOrientationEleve {
constexpr uint16_t OctetA = 8, Eleve = 12, OctetB = 16, ValeurC = 20, Orientation = 24, Specialite = 28,
                   EtablissementAccueil = 32, Option = 36, Commentaire = 40, Zone = 44, OctetD = 48, Taille = 52;
}

extern TUniteTable UniteExamenScolaire;
extern TUniteTable UniteRelationExamenScolaireMetaMatiere;
extern TUniteTable UniteOrientationEleve;
VESTRAL_ROUTINES_TABLE(ExamenScolaire, UniteExamenScolaire)
VESTRAL_ROUTINES_TABLE(RelationExamenScolaireMetaMatiere, UniteRelationExamenScolaireMetaMatiere)
VESTRAL_ROUTINES_TABLE(OrientationEleve, UniteOrientationEleve)

// The current exam's relations, the meta-subject table put on each relation's meta-subject.
bool PourChaqueMetaMatiereDExamenScolaire(TypeRappelTable aRappel, void* aDonnees);
// The current pupil's wishes.
bool PourChaqueOrientationDEleve(TypeRappelTable aRappel, void* aDonnees);
