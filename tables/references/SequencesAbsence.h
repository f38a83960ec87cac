// Absence sequences (the named periods of the school day, morning and
// afternoon), the people who may take part in a disciplinary file, and the
// window of days whose absences a restricted user may see.
#pragma once

#include <cstdint>
#include <string>

#include "platform/DateTime.h"
#include "store/LongSet.h"
#include "tables/references/UniteOrdreEnregistrement.h"

namespace DispositionSequenceAbsence {
constexpr uint16_t Code = 8, Debut = 16, Fin = 24, TexteDebut = 32, TexteFin = 38, Partie = 44, Taille = 48;
constexpr uint8_t Matin = 0, ApresMidi = 2;
}  // namespace DispositionSequenceAbsence
namespace DispositionActeurDossier {
constexpr uint16_t Nom = 8, Taille = 52;
}

extern TUniteOrdreEnregistrement UniteSequenceAbsence;
extern TUniteTable UniteActeurDossier;
VESTRAL_ROUTINES_TABLE(SequenceAbsence, UniteSequenceAbsence)
VESTRAL_ROUTINES_TABLE(ActeurDossier, UniteActeurDossier)

// Time covered by the morning (afternoon) sequences, overlaps counted once.
TDateTime DureeSequencesMatin();
TDateTime DureeSequencesApresMidi();
// These four move the table's current record.
TDateTime DebutPremiereSequenceMatin();
TDateTime FinDerniereSequenceMatin();
TDateTime DebutPremiereSequenceApresMidi();
TDateTime FinDerniereSequenceApresMidi();
// Part of the day of the sequence starting (aDebut) or ending at that clock time.
uint8_t PartieDeJourneeDHeure(bool aDebut, TDateTime aHeure);
bool EstDemiJourneeOuvree(uint8_t aPartie, TDateTime aDate);

struct TypeFenetreAbsences {
  TDateTime PremierJour = 0;
  TDateTime DernierJour = 0;
};
// Unchanged when the user's rights do not restrict the absences shown.
void FenetreConsultationAbsences(TypeFenetreAbsences& aFenetre);

// State of two neighbouring modules that nothing else reads here.
extern TypeLongSet EnsembleSequencesAbsence;
extern uint8_t FenetreSequencesAbsence[16];

// Registers both tables and that state's start-up and shut-down.
void EnregistrerUniteSequencesAbsence();
