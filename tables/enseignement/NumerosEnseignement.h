// Table numbers (base registry order) of the teaching tables and of the tables they link.
#pragma once

#include <cstdint>

namespace NumeroTable {
constexpr int16_t RelationExamenScolaireMetaMatiere = 15, Orientation = 69, Specialite = 73,
                  CommentaireOrientation = 74, Option = 75, Zone = 76, EtablissementAccueil = 77, OrientationEleve = 78,
                  Groupe = 9, MetaMatiere = 10, SurMatiere = 11, Matiere = 12, SousMatiere = 13,
                  RelationMatiereMEF = 19, Periode = 30, Service = 37, Devoir = 40, RelationGroupeEleve = 43,
                  NoteDEleve = 44, Appreciation = 45, Cours = 64, MotifAbsenceProfesseur = 137, AbsenceProfesseur = 138;
}
