// Weighting of subjects in averages: coefficient sets per class and period,
// pupils' coefficient sets, simulations with their classes, general coefficients.
#pragma once

#include "tables/ModeleTable.h"

namespace DispositionJeuCoefficient {
constexpr uint16_t Genre = 8, Classe = 12, Periode = 16, Libelle = 20, Taille = 36;
}
namespace DispositionRelationEleveJeuCoefficient {
constexpr uint16_t Eleve = 8, JeuCoefficient = 12, Periode = 16, Taille = 20;
}
namespace DispositionSimulation {
constexpr uint16_t Libelle = 8, Professeur = 24, Drapeau = 28, Taille = 32;
}
namespace DispositionRelationClasseSimulation {
constexpr uint16_t Simulation = 8, Classe = 12, Taille = 16;
}
namespace DispositionCoefficientGeneral {
constexpr uint16_t Matiere = 8, Simulation = 12, JeuCoefficient = 16, Classe = 20, Periode = 24, Valeur = 28, Taille = 32;
}

extern TUniteTable UniteJeuCoefficient;
extern TUniteTable UniteRelationEleveJeuCoefficient;
extern TUniteTable UniteSimulation;
extern TUniteTable UniteRelationClasseSimulation;
extern TUniteTable UniteCoefficientGeneral;
VESTRAL_ROUTINES_TABLE(JeuCoefficient, UniteJeuCoefficient)
VESTRAL_ROUTINES_TABLE(RelationEleveJeuCoefficient, UniteRelationEleveJeuCoefficient)
VESTRAL_ROUTINES_TABLE(Simulation, UniteSimulation)
VESTRAL_ROUTINES_TABLE(RelationClasseSimulation, UniteRelationClasseSimulation)
VESTRAL_ROUTINES_TABLE(CoefficientGeneral, UniteCoefficientGeneral)

// Records of the current pupil, class or simulation; the records are collected
// first, so a callback may change or delete them.
bool PourChaqueRelationEleveJeuCoefficientDEleve(TypeRappelTable aRappel, void* aDonnees);
// The linked simulation is made current for each (and stays so).
bool PourChaqueRelationClasseSimulationDeClasse(TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueCoefficientGeneralDeClasse(TypeRappelTable aRappel, void* aDonnees);
bool PourChaqueCoefficientGeneralDeSimulation(TypeRappelTable aRappel, void* aDonnees);
