// Half-day arithmetic on the current absence: whole half-days and
// proportional hundredths (rounded half to even), its share of an interval,
// school places, and the totals over the current pupil's absences. Interval
// bounds are unsigned year places, so -1 sets no limit.
#pragma once

#include <cstdint>
#include <vector>

#include "store/LongSet.h"
#include "tables/ModeleTable.h"

int32_t DemiJourneesEntieresDansIntervalle(uint32_t aPremiere, uint32_t aDerniere);
int32_t DemiJourneesEntieres();
int32_t DemiJourneesProportionnellesDansIntervalle(uint32_t aPremiere, uint32_t aDerniere);
int32_t DemiJourneesProportionnelles();
int32_t DemiJourneesParDefaut();
int32_t DemiJourneesAbsenceDansIntervalle(uint32_t aPremiere, uint32_t aDerniere);
bool AbsenceDebuteDemiJourneeDePrecedente();
int32_t NombrePlacesDeCours(uint32_t aPremiere, uint32_t aDerniere);
int32_t PlacesDeCoursAbsenceDansIntervalle(uint32_t aPremiere, uint32_t aDerniere);
int32_t PlacesDeCoursDEleveDansIntervalle(uint32_t aPremiere, uint32_t aDerniere);
// Filter bytes: value 1 lets set flags through, value 2 clear ones (3 both). aMotifs: reason record numbers, or null
// for all.
double TotalDemiJourneesDEleve(uint32_t aPremiere, uint32_t aDerniere, uint8_t aFiltreRecevable, uint8_t aFiltreReglee,
                               const TypeLongSet* aMotifs);
// a / b rounded to the nearest integer, halves to the even one; 0 when b is 0.
int64_t DivisionArrondiePaire(int64_t a, int64_t b);

// The current (closed) absence cut into its school half-days: fn runs with the
// record narrowed to each one; the record is written back afterwards.
bool PourChaqueDemiJourneeDAbsence(TypeRappelTable aRappel, void* aDonnees);
// Distinct places of the absence on which one of the pupil's courses (classes,
// then groups, at the start day) was given, not cancelled and not exempted.
int32_t NombreCoursManques();
// Missed slots per subject: one counter per subject, by its rank in the
// subjects' second index; a supervision course counts under the first.
void CoursManquesParMatiere(std::vector<int32_t>& aCompteurs);
void CoursManquesParMatiereDansIntervalle(std::vector<int32_t>& aCompteurs, uint32_t aPremiere, uint32_t aDerniere);
