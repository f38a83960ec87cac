// Answer lists of the questionnaires published on the internet, the classes
// a pupil group draws from, and the meal / food-item links (memory only).
#pragma once

#include "tables/ModeleTable.h"

namespace DispositionInternetEnumere {
constexpr uint16_t Nom = 8, ChoixMultiple = 29, Taille = 32;
}
namespace DispositionInternetListeReponse {
constexpr uint16_t Enumere = 8, Rang = 12, Texte = 16, Taille = 48;
}
namespace DispositionRelationGroupeClasse {
constexpr uint16_t Groupe = 8, Classe = 12, Taille = 16;
}

extern TUniteTable UniteInternetEnumere;
extern TUniteTable UniteInternetListeReponse;
extern TUniteTable UniteRelationGroupeClasse;
// Never written with the base: free and position routines only.
extern TUniteTable UniteInternetRelationRepasAliment;
VESTRAL_ROUTINES_TABLE(InternetEnumere, UniteInternetEnumere)
VESTRAL_ROUTINES_TABLE(InternetListeReponse, UniteInternetListeReponse)
VESTRAL_ROUTINES_TABLE(RelationGroupeClasse, UniteRelationGroupeClasse)
inline void LibererTableInternetRelationRepasAliment() { UniteInternetRelationRepasAliment.LibererTable(); }
inline void EmpilerPositionInternetRelationRepasAliment() { UniteInternetRelationRepasAliment.EmpilerPosition(); }
inline void DepilerPositionInternetRelationRepasAliment() { UniteInternetRelationRepasAliment.DepilerPosition(); }

void SupprimerRelationGroupeClasse();
// Record numbers; nothing is sent or changed when they are not linked.
void SupprimerRelationGroupeClasseDe(uint32_t aClasse, uint32_t aGroupe);
