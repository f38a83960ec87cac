// Exemptions (a pupil freed from a subject between two days) and meal
// absences, with the course coverage queries the absence counting needs.
#pragma once

#include <cstdint>

#include "platform/DateTime.h"
#include "tables/ModeleTable.h"

namespace DispositionDispense {
constexpr uint16_t Eleve = 8, Matiere = 12, PremierJour = 16, DernierJour = 24, Commentaire = 32, Taille = 76;
}
namespace DispositionAbsenceRepas {
constexpr uint16_t Eleve = 8, Genre = 12, Date = 16, Taille = 24;
}

extern TUniteTable UniteDispense;
extern TUniteTable UniteAbsenceRepas;
VESTRAL_ROUTINES_TABLE(Dispense, UniteDispense)
VESTRAL_ROUTINES_TABLE(AbsenceRepas, UniteAbsenceRepas)

// Covered places of a period: in {start, end}, out the two counts.
struct TypeCoursDispenses {
  TDateTime Debut = 0;
  TDateTime Fin = 0;
  int32_t Places = 0;
  int32_t PlacesMatin = 0;
};

bool PourChaqueDispenseDEleve(TypeRappelTable aRappel, void* aDonnees);  // current pupil
// An exemption of the current pupil covers the current course in week aSemaine (1-based).
bool ExisteDispenseDuCoursEnSemaine(uint32_t aSemaine);
// Places of the current pupil's courses that the current exemption covers in [aDebut, aFin].
void CompterCoursDispense(TypeCoursDispenses& aResultat, TDateTime aFin, TDateTime aDebut);
// The same summed over every exemption of pupil aEleve (record number); the pupil table's position is kept.
void CompterCoursDispensesDEleve(uint32_t aEleve, TypeCoursDispenses& aResultat);
bool ExisteAbsenceRepas(TDateTime aDate);  // current pupil, that day
// Meals of a meal absence's kind: bit 0 midday, bit 1 evening; kind 0 (no meal
// named) stands for both.
constexpr uint8_t BitRepasMidi = 1, BitRepasSoir = 2;
// Meals pupil aEleve misses on day aDate (0 without meal absence).
uint8_t RepasAbsentsDEleve(uint32_t aEleve, TDateTime aDate);
// Adds (aAbsent) or removes the meals aRepas to the pupil's meal absence of
// that day: the record is created, its kind changed, or deleted when no meal
// is left. False when nothing changed or the order failed.
bool DefinirAbsenceRepas(uint32_t aEleve, TDateTime aDate, uint8_t aRepas, bool aAbsent);
