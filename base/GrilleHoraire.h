// Daily hour grid of the current base: the default labels and the change
// orders of module 0x04. The arrays live in ParametresBase (tables/ParametresBase.h)
// with PlacesParJour + 1 entries each; the read-only queries are there too.
//
// Handler for the relay's dispatcher (code AND 0x0FFF0000 = 0x40000):
//   bool AppliquerOrdreLibellesHeures(uint32_t aCode, const void* aDonnees, uint32_t aTaille)
// true for a code of the family whose image (3488, 24 or 12 bytes) was read,
// false for another code or a shorter image; a selector other than 0/1 or an
// entry index outside 0..PlacesParJour changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tables/ParametresBase.h"

// Whole-array orders carry 145 entries.
constexpr int32_t PlacesParJourMaximum = 144;
constexpr uint32_t TailleImageLibellesHeures = 145 * 24 + 8;
static_assert(TailleImageLibellesHeures == 3488);

void InitialiserGrilleHoraire();
void InitialiserLibellesHeures(TDateTime aDebut);
void LibererGrilleHoraire();
// Brings both arrays to PlacesParJour + 1 entries, new entries from the default grid.
void AjusterGrilleHoraire();

bool ModifierLibellesHeureDebut(const std::vector<TypeEntreeGrilleHoraire>& aEntrees, int32_t aTailleAvant, bool aIci);
bool ModifierLibellesHeureFin(const std::vector<TypeEntreeGrilleHoraire>& aEntrees, int32_t aTailleAvant, bool aIci);
bool ModifierHoraireLibelleHeure(uint8_t aSelecteur, int32_t aIndex, const std::string& aLibelle, bool aIci,
                                 TDateTime aHeure);
bool ModifierVisibleEcranLibelleHeure(uint8_t aSelecteur, int32_t aIndex, uint8_t aValeur, bool aIci);
bool ModifierVisibleImpressionLibelleHeure(uint8_t aSelecteur, int32_t aIndex, uint8_t aValeur, bool aIci);

bool AppliquerOrdreLibellesHeures(uint32_t aCode, const void* aDonnees, uint32_t aTaille);
// The unit: registers the family's pushed orders.
void EnregistrerUniteGrilleHoraire();

// Called after a pushed start-labels order (message to a non-"SPR" user, grid refresh); null: nothing.
extern void (*ProcedureGrilleHoraireChangeeParServeur)();
