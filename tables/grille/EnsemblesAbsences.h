// Working state of the absence and lateness grid: the selected pupils, one
// row of cells per selected week (the absences covering each week place and a
// state summing up their reasons), the entry of an interval of places (create,
// cut, change reason, close, open, merge), the open-place search, the last
// school day before a date, the week helpers and the sanction marks of the
// displayed week. Week places count the open weekdays only; year places are
// those of the place calendar. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/Domaine.h"
#include "platform/DateTime.h"
#include "store/LongSet.h"

// A cell or place state: -1 no absence, a reason (record number, 0 = without
// reason), or mixed.
constexpr int32_t EtatAucuneAbsence = -1;
constexpr int32_t EtatMixte = 2147483647;

struct TypeCelluleAbsences {
  std::vector<uint32_t> Absences;  // record numbers, ascending
  int32_t Etat = EtatAucuneAbsence;
};

// Record numbers of the selected pupils, ascending.
extern std::vector<uint32_t> EnsembleElevesAbsences;
// One row per week of DomaineGrille (ascending), one cell per place of a full week.
extern std::vector<std::vector<TypeCelluleAbsences>> EnsemblesAbsencesParPlace;
// [sanction kind 0..4][day 0..6]: 0 none, 1 starts, 2 inside, 3 ends, 4 starts and ends.
extern std::array<std::array<uint8_t, 7>, 5> MarquesSanctionsSemaine;
// Reasons the grid applies to new absences and lateness (record numbers, 0 = not yet known).
extern uint32_t MotifAbsenceCourant;
extern uint32_t MotifRetardCourant;

// The grid's selected weeks as a domain (DomaineGrille holds them as bits).
TypeDomaine DomaineDeLaGrille();
void DefinirDomaineDeLaGrille(const TypeDomaine& aDomaine);

// The pupil held by a line of the pupil list view the grid's pupils were
// chosen from (record number, 0 when none); set by the screen holding that view.
extern std::function<uint32_t(uint32_t aLigne)> ProcedureEleveDeLigneGrille;
// By lines: each value is a line of the grid's line table; otherwise pupil record numbers.
void DefinirElevesAbsences(bool aParLignes, const TypeLongSet& aEnsemble);

void ConstruireEnsemblesAbsencesParPlace(uint32_t aNombre);
void LibererEnsemblesAbsencesParPlace();
void ReconstruireEnsemblesAbsences();
void AjouterAbsenceAuxEnsembles();
void RetirerAbsenceDesEnsembles();

int32_t EtatAbsencePlace(uint32_t aPlaceSemaine);
// MotifAbsenceCourant, or -1 when every selected week already bears it at the place.
int64_t MotifAAppliquer(uint32_t aPlaceSemaine);

// Applies an interval of week places [aPremiere, aDerniere] to every selected week and pupil.
void SaisirIntervalleAbsence(uint32_t aPremiere, uint32_t aDerniere, bool aPlaceUnique);

// Open places (year places).
bool DemiJourneeNonTravaillee(uint32_t aPlaceSemaine);
bool PlaceOuverte(int32_t aPlace);
int32_t PlaceOuvertePrecedente(int32_t aPlace);
int32_t PlaceOuverteSuivante(int32_t aPlace);
int32_t PlaceOuverteOuPrecedente(int32_t aPlace);
int32_t PlaceOuverteOuSuivante(int32_t aPlace);
int32_t PremierePlaceOuverteDepuis(uint32_t aPlaceSemaine, uint32_t aSemaine);
int32_t DernierePlaceOuverteJusqua(uint32_t aPlaceSemaine, uint32_t aSemaine);
// The current absence in week aSemaine, as week places.
uint32_t DebutAbsenceDansSemaine(uint32_t aSemaine);
uint32_t FinAbsenceDansSemaine(uint32_t aSemaine);

// Calendar.
bool PlaceSemaineFeriee(uint32_t aPlaceSemaine, uint32_t aSemaine);
TDateTime DernierJourOuvreAvant(TDateTime aDate);  // 0: today
void DomaineSemaineDuJour(TypeDomaine& aDomaine);
// 0 every week flagged, 1 none, 2 both, 3 no week from 1 to 52.
int32_t GenreSemainesDomaine(const TypeDomaine& aDomaine);
void BornesDatesDomaine(const TypeDomaine& aDomaine, TDateTime& aPremiere, TDateTime& aDerniere);

void CalculerMarquesSanctionsSemaine(uint32_t aSemaine);
bool ProfesseurPeutSaisirAbsence(TDateTime aDate);
// The connected teacher (any pupil when none) teaches pupil record aEleve on aDate.
bool ProfesseurEnseigneAEleveLe(uint32_t aEleve, TDateTime aDate);

// Column titles of the grid: one per open weekday from the first weekday of
// the week; dates ("dd/mm", or "Férié") when the domain holds one week, short
// day names otherwise. Row titles: the labelled hours of the hour grid, or the
// codes of the grid sequences, one an hour.
std::vector<std::string> TitresColonnesGrilleAbsences(const TypeDomaine& aDomaine);
std::vector<std::string> TitresLignesGrilleAbsences();
// The user's preference for sequence labels as row titles (kept with the user
// information, which the base layer reads); off by default.
extern std::function<bool()> ProcedureTitresSequencesGrille;
// Gives the grid its column and row titles and repaints it, then its days'
// pupil source (SourcesJoursGrilleAbsences).
class TCustomGrille;
void TitrerGrilleAbsences(TCustomGrille* aGrille, const TypeDomaine& aDomaine);
void PreparerGrilleAbsences(TCustomGrille* aGrille, const TypeDomaine& aDomaine);

// Start-up and shut-down of the grid model.
void InitialiserEnsemblesAbsences();
void FinaliserEnsemblesAbsences();
