// Rows of the absence grid's event list: one work record per absence,
// lateness or exclusion of the grid's pupils, kept sorted by three indexes,
// and the half-day total of a pupil between two dates. Also the defaults of
// the list screens' sort keys and fonts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace DispositionLigneEvenement {
constexpr uint16_t Recevable = 0, Exterieur = 1, Sante = 2, Visible = 4, Reglee = 5, EstAbsence = 6, Evenement = 8,
                   PositionEleve = 12, PlaceDebut = 16, PlaceFin = 20, Motif = 24, CoursManques = 28,
                   DemiJourneesEntieres = 32, DemiJourneesProportionnelles = 36, DemiJourneesBulletin = 40,
                   Matiere = 44, CleOrdre = 48, LettreType = 52, Echeance = 56, SMSType = 68, SMSPossible = 72,
                   Taille = 76;
}

// The grid's state: kind of entry (0 absences, 1 lateness, 2 exclusions) and
// its pupils, as lines of the grid's line table (ProcedureEleveDeLigneGrille
// gives the pupil of a line).
extern uint8_t GenreSaisieGrille;
extern std::vector<uint32_t> ElevesGrille;

// Handle of the rows table (null when none); records as laid out above.
void* TableLignesEvenements();
void CreerTableLignesEvenements();
void LibererTableLignesEvenements();
void RemplirTableLignesEvenements();
uint32_t NombreLignesEvenementsVisibles();

bool AbsenceDansSemainesChoisies();
bool AbsenceDansSemainesVisibles();
bool RetardDansSemainesChoisies();
bool RetardDansSemainesVisibles();
bool AjouterLigneAbsence(void* aDonnees);
bool AjouterLigneRetard(void* aDonnees);
bool AjouterLigneExclusion(void* aDonnees);

// Half-day total of the current pupil from aDu to aAu inclusive; aRecevables
// keeps the admissible absences only.
double TotalDemiJourneesEntreDates(bool aRecevables, TDateTime aDu, TDateTime aAu);

// Start-up defaults of the list screens' state.
struct TypeEtatsEcransListes {
  std::string TriPunitions, TriCourriers, TriVerifications, TriSanctions, TriAnnees, TriAnneesSecond, TriFilieres,
      TriRecapRepas, TriStatMotifs, TriStatChoix, TriMois, TriTitres;
  std::string PoliceListe;
  int32_t TaillePoliceListe = 0;
  std::string PoliceImpression;
  std::array<std::string, 28> TextesImpression;
  uint16_t Annee = 0, Mois = 0;
  uint8_t DrapeauMois = 0;
};
extern TypeEtatsEcransListes EtatsEcransListes;
void InitialiserEtatsEcransListes();

void InitialiserLignesEvenements();
void FinaliserLignesEvenements();
