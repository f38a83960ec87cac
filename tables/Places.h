// Place and date arithmetic on the current base's calendar and hour grid.
// Year place: (days since DebutPremiereSemaine) x P + slot of the day.
// Complete week place: day ordinal in the week (from PremierJourDeLaSemaine) x P + slot.
// Open week place: ordinal among the open days x P + slot (courses keep this form).
// Divisions are unsigned; P = PlacesParJour.
#pragma once

#include <cstdint>

#include "platform/DateTime.h"

// Day number 1 Sunday .. 7 Saturday to weekday index 0 Monday .. 6 Sunday.
int32_t IndexJourDeNumeroJour(int32_t aNumero);
uint32_t CalculPlace(uint32_t aPlace);
uint32_t PlaceCompleteDePlaceOuvree(uint32_t aPlace);
int32_t PlaceOuvreeDePlaceComplete(uint32_t aPlace, bool& aOuvert);
uint32_t PlaceAnneeDePlaceSemaine(uint32_t aPlace, uint32_t aSemaine);
int32_t PlaceSemaineDePlaceAnnee(uint32_t aPlace, uint32_t& aSemaine, bool& aOuvert);
TDateTime DateDePlace(uint32_t aPlace);
TDateTime DateHeureDePlace(uint32_t aPlace);
int32_t PlaceDeDate(TDateTime aDate);
int32_t PlaceDeDateHeure(TDateTime aDate);
int32_t IndexJourDePlace(uint32_t aPlace);
int32_t JourDeRangOuvert(uint32_t aRang);
uint32_t JourCompletDeJourOuvre(uint32_t aRang);
int32_t JourOuvreDeJourComplet(uint32_t aJour, bool& aOuvert);
int32_t RangJourOuvre(int32_t aIndexJour);
bool EstPlaceApresMidi(uint32_t aPlace);
uint32_t DebutDemiJourneeDePlace(uint32_t aPlace);
uint32_t FinDemiJourneeDePlace(uint32_t aPlace);
bool EstPlaceOuverte(uint32_t aPlace);
TDateTime AjouterJoursOuvres(int32_t aNombre, TDateTime aDate);
