// Unit of the school-discipline tables (lateness, follow-ups, communications,
// punishments, sanctions, disciplinary files), for the tables' unit list, and
// the procedures through which they reach tables of other units (absences,
// class memberships, the absence grid, letter and SMS types). Every procedure
// has a safe default: nothing found, nothing selected.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "tables/ModeleTable.h"

struct TypeProceduresDiscipline {
  // Letter and SMS types of a lateness reason (record numbers); false when the reason does not exist.
  std::function<bool(uint32_t aMotif, uint32_t& aLettreType, uint32_t& aSMSType)> LiensMotifRetard =
      [](uint32_t, uint32_t&, uint32_t&) { return false; };
  // Record number of the letter (SMS) type of an ident; 0 when none.
  std::function<uint32_t(uint32_t aIdent)> TrouverLettreType = [](uint32_t) { return 0u; };
  std::function<uint32_t(uint32_t aIdent)> TrouverSMSType = [](uint32_t) { return 0u; };
  // The absence grid: reason of new lateness, selected pupils (record numbers), first selected week.
  std::function<uint32_t()> MotifRetardCourant = [] { return 0u; };
  std::function<std::vector<uint32_t>()> ElevesSelectionnes = [] { return std::vector<uint32_t>{}; };
  std::function<uint32_t()> PremiereSemaineGrille = [] { return 1u; };
  // Absences of the current pupil: school places covered in [first, last]; the
  // first place of its open absence (false when it has none).
  std::function<uint32_t(int32_t aPremiere, int32_t aDerniere)> PlacesDeCoursDEleveDansIntervalle =
      [](int32_t, int32_t) { return 0u; };
  std::function<bool(int32_t& aPremierePlace)> AbsenceOuverteDEleve = [](int32_t&) { return false; };
  // Current records of the absence and pupil-event tables (0: none).
  std::function<uint32_t()> AbsenceCourante = [] { return 0u; };
  std::function<uint32_t()> EvenementEleveCourant = [] { return 0u; };
  // Classes of the current pupil over [aDebut, aFin] (the class table current
  // during each call); true when a callback stopped the walk.
  std::function<bool(TypeRappelTable aRappel, void* aDonnees, bool aDirect, TDateTime aDebut, TDateTime aFin)>
      PourChaqueClasseDEleve = [](TypeRappelTable, void*, bool, TDateTime, TDateTime) { return false; };
  // Teacher (record number) of the course the current pupil attends at a date-time; 0 when none.
  std::function<uint32_t(TDateTime aDateHeure)> ProfesseurDuCoursDeLEleve = [](TDateTime) { return 0u; };
  // SMS recipients of the current pupil (at most 20 texts of up to 41 characters).
  std::function<std::vector<std::string>()> DestinatairesSMSEleve = [] { return std::vector<std::string>{}; };
  // The follow-up action whose label is the SMS action's (record number); 0 when none.
  std::function<uint32_t()> ActionSMS = [] { return 0u; };
};
extern TypeProceduresDiscipline ProceduresDiscipline;
// The follow-up actions and pupil events (reference tables) reach the procedures; run when the unit starts.
void RelierDisciplineEtReferences();

void EnregistrerUnitesDiscipline();
