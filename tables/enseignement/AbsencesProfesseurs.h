// Teachers' absences, each with its reason; cancelled courses point to the
// absence that caused them. The server's open order of the module creates the table.
#pragma once

#include <cstdint>

#include "tables/ModeleTable.h"

namespace DispositionAbsenceProfesseur {
constexpr uint16_t Valeur1 = 8, Valeur2 = 12, Motif = 16, Professeur = 20, Taille = 24;
}

extern TUniteTable UniteAbsenceProfesseur;
VESTRAL_ROUTINES_TABLE(AbsenceProfesseur, UniteAbsenceProfesseur)
inline void CreerTableAbsenceProfesseur() { UniteAbsenceProfesseur.CreerTable(); }
bool OuvrirAbsenceProfesseur();
// Pushed orders of family 0x960000: the open order re-creates the table.
bool ExecuterOrdreAbsenceProfesseur(uint32_t aCode);
