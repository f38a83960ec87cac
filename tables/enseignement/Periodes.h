// Grading periods: the base's trimesters (records 1 to 3), semesters (4, 5)
// and year (6), the date range of a period, the period of a date, and the
// current period filter with which grade views select assessments.
#pragma once

#include <cstdint>

#include "platform/DateTime.h"
#include "store/LongSet.h"
#include "tables/ModeleTable.h"

namespace DispositionPeriode {
constexpr uint16_t Nom = 8, Genre = 29, Numero = 30, AnneeEntiere = 31, Taille = 32;
}

// Range of a period; also the current filter's layout.
struct TypePlagePeriode {
  uint8_t GenreFiltre = 0;
  uint32_t Periode = 0;  // record number, 0 when none
  uint8_t GenreCle = 0, NumeroCle = 0;
  TDateTime Debut = 0, Fin = 0;
};

extern TUniteTable UnitePeriode;
VESTRAL_ROUTINES_TABLE(Periode, UnitePeriode)
inline uint32_t NombrePeriodes() { return UnitePeriode.Nombre(); }
bool PourChaquePeriode(TypeRappelTable aRappel, void* aDonnees);

extern uint8_t ModeNotation;        // 1 trimesters, 2 semesters, 3 year
extern uint32_t CodePeriode;        // record number of the selected period
extern uint8_t GenreFiltrePeriode;  // 0 all, 1 year, 2 one period, 3 grading dates, 4 assessment's periods
extern TypePlagePeriode FiltrePeriode;

// Links to the assessments' tables (null: no assessment is current).
struct TypeProceduresPeriodes {
  bool (*DateDevoirCourant)(TDateTime& aDate) = nullptr;
  // The current assessment-service link names the period in one of its two period fields.
  bool (*RelationDevoirCouranteNomme)(uint32_t aPeriode) = nullptr;
};
extern TypeProceduresPeriodes ProceduresPeriodes;

void PlageDePeriode(uint32_t aPeriode, TypePlagePeriode& aPlage);
void DefinirFiltrePeriode(uint8_t aGenre, uint32_t aPeriode, TypePlagePeriode& aPlage, TDateTime aDebut,
                          TDateTime aFin);
void CalculerFiltrePeriode(TypePlagePeriode& aPlage);
// The periods table's current record passes FiltrePeriode (aStrict: a period of
// another kind never passes a one-period filter).
bool PeriodeDansFiltre(uint8_t aStrict = 0);
bool PeriodeCorrespond(uint32_t aPeriode, uint8_t aStrict = 0);
// Key (kind, number) of the period of aGenre holding aDate; kind 0 outside the year.
void PeriodeDeDate(uint8_t aGenre, TDateTime aDate, uint8_t& aGenreCle, uint8_t& aNumeroCle);
bool ChercherPeriodeDeDate(uint32_t& aPeriode, uint8_t aGenre, TDateTime aDate);
void InitialiserChoixParNotation(const TypeLongSet& aCodes);
// Start-up choice: trimesters, the first trimester, a one-period filter.
void InitialiserChoixParNotationDemarrage();
uint8_t RangDatePeriode(uint32_t aCode);
