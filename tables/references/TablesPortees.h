// Small tables the base only carries: pupils' guidance comments, guidance form
// models, level-period links, the rows of the absence grid, one value per
// pupil, and the families (named paths).
#pragma once

#include <cstdint>

#include "tables/ModeleTable.h"

namespace DispositionCommentaireOrientation {
constexpr uint16_t Drapeau = 8, Libelle = 9, Eleve = 268, Taille = 272;
}
namespace DispositionModeleOrientation {
constexpr uint16_t Nom = 8, Valeurs = 20, Drapeaux = 80, Blocs = 95, Taille = 696;  // 15 int32, 15 bytes, 15 x 40 bytes
}
namespace DispositionRelationNiveauPeriode {
constexpr uint16_t Niveau = 8, Periode = 12, Taille = 16;
}
namespace DispositionSequenceGrille {
constexpr uint16_t Code = 8, Affichee = 11, Drapeau = 12, Taille = 16;
}
namespace DispositionValeurEleve {
constexpr uint16_t Valeur = 8, Eleve = 12, Taille = 16;
}
namespace DispositionFamille {
constexpr uint16_t Nom = 8, Chemin = 25, Taille = 284;
}

extern TUniteTable UniteCommentaireOrientation;
extern TUniteTable UniteModeleOrientation;
extern TUniteTable UniteRelationNiveauPeriode;
extern TUniteTable UniteSequenceGrille;
extern TUniteTable UniteValeurEleve;
extern TUniteTable UniteFamille;
VESTRAL_ROUTINES_TABLE(CommentaireOrientation, UniteCommentaireOrientation)
VESTRAL_ROUTINES_TABLE(ModeleOrientation, UniteModeleOrientation)
VESTRAL_ROUTINES_TABLE(RelationNiveauPeriode, UniteRelationNiveauPeriode)
VESTRAL_ROUTINES_TABLE(SequenceGrille, UniteSequenceGrille)
VESTRAL_ROUTINES_TABLE(ValeurEleve, UniteValeurEleve)
VESTRAL_ROUTINES_TABLE(Famille, UniteFamille)

// Registers the six tables.
void EnregistrerUniteTablesPortees();
