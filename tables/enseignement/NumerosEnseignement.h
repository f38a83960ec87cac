// Table numbers (base registry order) of the teaching tables; the numbers of the
// tables they link are with the others in personnes/NumerosTables.h.
#pragma once

#include <cstdint>

#include "tables/personnes/NumerosTables.h"

namespace NumeroTable {
constexpr int16_t MetaMatiere = 10, RelationExamenScolaireMetaMatiere = 15, Service = 37, Devoir = 40,
                  RelationGroupeEleve = 43, NoteDEleve = 44, Appreciation = 45, CommentaireOrientation = 74,
                  Option = 75, Zone = 76, EtablissementAccueil = 77, OrientationEleve = 78;
constexpr int16_t RelationProfMetaMatiere = 16, RelationPeriodeService = 38, RelationEleveService = 39,
                  RelationDevoirService = 41, RelationPeriodeClasse = 63;
}
