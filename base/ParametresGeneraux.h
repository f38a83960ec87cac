// General parameters of the current base: the school-year calendar, the
// start-up reset and the access mode. The values themselves are in
// tables/ParametresBase.h; their change orders in base/OrdresParametres.h.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/DateTime.h"

// Other units' parts of the reset and of a move of the first day (null: nothing).
struct TypeProceduresParametresGeneraux {
  void (*ReinitialiserEtatFluxBase)() = nullptr;
  void (*InitialiserMinuterieParametres)() = nullptr;
  void (*ValeursDefautInfosLogo)() = nullptr;
  void (*InitialiserChoixParNotation)() = nullptr;  // default: trimesters, first trimester
  void (*ValeursDefautNouvelleBase)() = nullptr;
  void (*ValeursDefautServices)() = nullptr;
  void (*ReinitialiserDrapeauLettresTypes)() = nullptr;
  void (*LibererEnsemblesAbsencesParPlace)() = nullptr;
  void (*ReinitialiserSelectionSemaineAbsences)() = nullptr;
  void (*InitialiserSemaineAbsences)() = nullptr;
  void (*RecalerElevesSurPremiereDate)(TDateTime aAncienne, TDateTime aNouvelle) = nullptr;
  void (*RecalerAbsencesSurPremiereDate)(TDateTime aAncienDebut) = nullptr;
  void (*RecalerRetardsSurPremiereDate)(TDateTime aAncienDebut) = nullptr;
  void (*RecalerPunitionsSurPremiereDate)(TDateTime aAncienDebut) = nullptr;
};
extern TypeProceduresParametresGeneraux ProceduresParametresGeneraux;

// The absences (record numbers) the last move of the first date could not
// move: they may now meet others; the operator is told to check them.
extern std::vector<uint32_t> AbsencesNonRecalees;

// The connection may modify data (its authorisation allows modification or
// restricted modification); set by the relay after login, read by DefinirModeAcces.
extern bool ModificationAutorisee;

TDateTime DebutSemaineAujourdhui();
void DefinirDebutPremiereSemaine();
void SemaineAffichee(TDateTime& aDebut, TDateTime& aFin);
void CalculerSemaineCourante();
void InitialiserJoursOuvres();
void InitialiserDemiJournees(bool aMercrediSamediApresMidiFermes);
void InitialiserDimensionsGrille(bool aAvecAlternance);
void InitialiserSuspensionImport();
void InitialiserDatesNotation(bool aParOrdre);
void DefinirPremiereDate(bool aLibelleForce, bool aRecalerEleves, bool aRecalerAbsences, bool aParOrdre, TDateTime aDate);
// Empties the establishment's identity in the current base (name, address,
// postal code, town, academy, department, phone and fax numbers, number,
// e-mail and web address).
void ViderIdentiteEtablissement();
void InitialiserParametresGeneraux();
void DefinirModeAcces();
// The unit's start-up (first call only): BaseCourante 0 and the reset.
void InitialiserUniteParametresGeneraux();
