// Pupil absences: from a start place to an end place of the school year (-1
// while the pupil has not come back), with reason, half-day count (in
// hundredths) and letter / SMS data; the change orders, opening and closing
// with their checks, the merge of consecutive absences and the shift of
// every absence when the first day of the year moves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "tables/JournalReprise.h"
#include "tables/ModeleTable.h"

namespace DispositionAbsence {
constexpr uint16_t Debut = 8, Fin = 12, Eleve = 16, Motif = 20, DemiJournees = 24, Sante = 28, Recevable = 29,
                   Exterieur = 30, Reglee = 31, LettreType = 32, Echeance = 40, Selection = 48, SMSType = 52,
                   SelectionSMS = 56, Texte = 57, Taille = 68;
}

class TUniteAbsence : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;

 protected:
  void ApresCreation() override;
  void CascadeSuppression() override;
};

extern TUniteAbsence UniteAbsence;
VESTRAL_ROUTINES_TABLE(Absence, UniteAbsence)
inline bool TrouverAbsence(uint32_t aIdent) { return UniteAbsence.Trouver(aIdent); }

// Links to the follow-up, disciplinary and lateness tables (defaults: none).
// Absences are named by ident, pupils by record number.
struct TypeProceduresAbsences {
  std::function<void(uint32_t aAbsence)> CreerSuiviAbsence = [](uint32_t) {};
  std::function<void(uint32_t aAbsence)> SupprimerSuivisAbsence = [](uint32_t) {};
  // Kind-0 elements of disciplinary files that target the absence (no file deleted).
  std::function<void(uint32_t aAbsence)> SupprimerElementsDossierAbsence = [](uint32_t) {};
  // Merge or cut: the follow-ups and the disciplinary elements of the absence that goes are
  // copied onto the survivor, each copy noted in the journal; the originals go with the absence's
  // delete. False when one was refused (the journal's steps then take the copies back).
  std::function<bool(uint32_t aAncienne, uint32_t aNouvelle, TJournalReprise& aJournal)> CopierElementsLies =
      [](uint32_t, uint32_t, TJournalReprise&) { return true; };
  // The follow-ups and disciplinary elements of the absence as they stand, and
  // how to make them again on the absence that puts it back after its delete
  // (by ident); false when one could not be made.
  std::function<std::function<bool(uint32_t aNouvelle)>(uint32_t aAbsence)> ClicherElementsLies = [](uint32_t) {
    return std::function<bool(uint32_t)>([](uint32_t) { return true; });
  };
  // Place of the pupil's last lateness; -1 when none.
  std::function<int32_t(uint32_t aEleve)> PlaceDernierRetardEleve = [](uint32_t) { return -1; };
};
extern TypeProceduresAbsences ProceduresAbsences;

void InitialiserAbsence(uint8_t* aEnregistrement);

// Change orders. Links are record numbers of their tables (0: none).
// aModele: the stored absence the new one is a part of (see TUniteTable::Creer).
bool CreerAbsence(const uint8_t* aEnregistrement, bool aAppliquerMotif, const uint8_t* aModele = nullptr);
bool CreerAbsenceSimple(uint32_t aEleve, uint32_t aMotif, int32_t aDebut, int32_t aFin,
                        const uint8_t* aModele = nullptr);
bool ModifierAbsence(const uint8_t* aEnregistrement);
bool ModifierPlaceFinAbsence(int32_t aFin);
bool ModifierMotifAbsenceAbsence(uint32_t aMotif, bool aFusionner);
bool ModifierDemiJourneesAbsence(int32_t aNombre);
bool ModifierCauseSanteAbsence(uint8_t aValeur);
bool ModifierRecevabiliteAbsence(uint8_t aValeur);
bool ModifierHorsEtablissementAbsence(uint8_t aValeur);
bool ModifierReglementAbsence(uint8_t aValeur);
bool ModifierLettreTypeAbsence(uint32_t aLettreType);
bool ModifierDateEcheanceAbsence(TDateTime aDate);
bool ModifierSelectionAbsence(uint8_t aValeur);
bool ModifierAbsencePublipostage(uint32_t aLettreType, uint8_t aMarque, TDateTime aDate);
bool ModifierSMSTypeAbsence(uint32_t aSMSType);
bool SupprimerAbsence();  // false when refused or when there is none
// Absence aIdent deleted now, a step of aJournal's change: a later step
// refused puts it back with its follow-ups and disciplinary elements. False
// when refused.
bool SupprimerAbsence(TJournalReprise& aJournal, uint32_t aIdent, const char* aCleRefus);

// Closing and re-opening the current absence, with their questions and checks:
// the end and the half-days change together, or the absence stays as it was
// and the operator is told.
bool FermerAbsence(int32_t aFin, bool aDemander);
bool OuvrirAbsence(bool aDemander);
// The same as a step of a larger change: its steps are noted in aJournal; on
// Refuse the caller undoes the journal and tells the operator (CleRefus).
enum class TResultatChangement : uint8_t { Fait, NonFait, Refuse };
TResultatChangement FermerAbsence(int32_t aFin, bool aDemander, TJournalReprise& aJournal);
TResultatChangement OuvrirAbsence(bool aDemander, TJournalReprise& aJournal);
// Merges the pupil's absences that follow each other with the same reason; a
// merge never ends an absence before its own end. Whole or not at all (the
// operator told); with a journal, false when a step was refused.
void FusionnerAbsencesDEleve(uint32_t aEleve);
bool FusionnerAbsencesDEleve(uint32_t aEleve, TJournalReprise& aJournal);
// Shifts every absence onto the new date of place 0; the record numbers that
// could not be moved (a pass that moves nothing ends the retries).
std::vector<uint32_t> RecalerAbsencesSurPremiereDate(TDateTime aAncienneDatePlace0);

// Queries.
bool PourChaqueAbsenceDEleve(TypeRappelTable aRappel, void* aDonnees);  // current pupil, start order
bool PourChaqueAbsence(TypeRappelTable aRappel, void* aDonnees);
uint32_t DerniereAbsenceDEleve();      // record number; 0 when none
int32_t DebutDerniereAbsenceDEleve();  // -1 when none
bool AbsenceOuverte();
bool PositionnerSurAbsenceOuverteDEleve();
int32_t FinEffectiveAbsence();
std::string TexteDateDebutAbsence();
std::string TexteDateFinAbsence();
std::string TexteHeureDebutAbsence();
std::string TexteHeureFinAbsence();

// The week shown by the absence screens (first and last day), reset to the week of today.
extern TDateTime DebutSemaineAbsences, FinSemaineAbsences;
void InitialiserSemaineAbsences();
// The grid's selected weeks (bit w of week w), reset to the week of today.
extern uint64_t DomaineGrille;
void InitialiserDomaineAbsences();
// The domain of the single week of today: week 1 before the date of place 0,
// 52 after the school year's last week.
void DomaineSemaineDuJour(uint64_t& aDomaine);
