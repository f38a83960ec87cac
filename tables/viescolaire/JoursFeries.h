// Holiday periods of the school year (the calendar's holiday test) and
// absences and lateness kept as date-time periods with a half-day weight, as
// another school-management format exchanges them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/DateTime.h"
#include "tables/ModeleTable.h"

namespace DispositionJourFerie {
constexpr uint16_t PremiereDate = 8, DerniereDate = 16, Nom = 24, Taille = 108;
}
namespace DispositionAbsenceFormatGEP {
constexpr uint16_t Eleve = 8, Motif = 12, Debut = 16, Fin = 24, Genre = 32, Poids = 36, Taille = 40;
}

class TUniteAbsenceFormatGEP : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;

 protected:
  // Kind 1 (lateness) links a lateness reason, kind 0 an absence reason.
  int16_t TableLiee(const TypeChampImage& aChamp, const uint8_t* aEnregistrement) const override;
};

extern TUniteTable UniteJourFerie;
extern TUniteAbsenceFormatGEP UniteAbsenceFormatGEP;
VESTRAL_ROUTINES_TABLE(JourFerie, UniteJourFerie)
VESTRAL_ROUTINES_TABLE(AbsenceFormatGEP, UniteAbsenceFormatGEP)

// A holiday period holds the day (first <= date <= last); false on an empty table.
bool EstJourFerieTable(TDateTime aDate);
// Current pupil's records of kind aGenre met over [aDe, aA]: by start, then (aDe > 0) those started before aDe by end.
bool PourChaqueAbsenceFormatGEPDEleve(uint8_t aGenre, TypeRappelTable aRappel, void* aDonnees, TDateTime aDe,
                                      TDateTime aA);

// The day's sequences (start and end times, afternoon or not): by default
// those of the absence sequences table.
struct TypeSequenceJournee {
  TDateTime Debut, Fin;  // times of day
  bool ApresMidi;
};
extern std::function<std::vector<TypeSequenceJournee>()> ProcedureSequencesJournee;

// Duration of the sequences of one day part from the one starting at aDebut's time, up to aFin's time.
TDateTime DureeEnSequences(TDateTime aDebut, TDateTime aFin);
// Half-day share of a period [aDebut, aFin]: M / morning total + A / afternoon total.
double DemiJourneesDePeriode(TDateTime aDebut, TDateTime aFin, bool aEntieres);
// Weighted half-days of the current pupil's exchange-format absences over [aDe, aA].
double TotalDemiJourneesGEPDEleve(TDateTime aDe, TDateTime aA);
