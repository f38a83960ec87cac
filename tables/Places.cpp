/*
 * Converts slot positions between year, complete week and open week numbering, and between
 * positions and dates. Dividing a place by P gives a day and a slot; the two week forms differ
 * only in the day, by the closed days that FermesAvant counts. Slots per day, open days and first
 * weekday are read from shared settings at the time of the call, so a stored place keeps its
 * meaning only while those settings stay the same.
 */
#include "tables/Places.h"

#include <cmath>

#include "tables/ParametresBase.h"

namespace Places_detail {
// Places per day; never 0 (the grid orders refuse it, a corrupt value must not divide by zero).
uint32_t P()
{
  const int32_t p = Parametres().PlacesParJour;
  return p > 0 ? static_cast<uint32_t>(p) : 1u;
}

// Takes a weekday index, 0 Monday to 6 Sunday, not a day number; the range is not checked.
bool Ouvert(int32_t aIndexJour) { return Parametres().JoursOuvres[static_cast<size_t>(aIndexJour)] != 0; }

int32_t PremierJour()
{
  // Outside 1..7 the week starts on day 2, Monday.
  const int32_t d = PremierJourDeLaSemaine;
  return (d >= 1 && d <= 7) ? d : 2;
}

int32_t JourSuivant(int32_t aJour) { return aJour >= 7 ? 1 : aJour + 1; }

// Closed days from the first day of the week up to (not including) weekday index aCible.
uint32_t FermesAvant(int32_t aCible)
{
  uint32_t n = 0;
  int32_t d = PremierJour();
  // Seven steps at most, so a target that matches no weekday still ends the walk.
  for (int i = 0; i < 7 && IndexJourDeNumeroJour(d) != aCible; ++i, d = JourSuivant(d))
    if (!Ouvert(IndexJourDeNumeroJour(d))) ++n;
  return n;
}

int32_t NumeroJourDeOrdinal(uint32_t aOrdinal)
{
  // Ordinals past one week wrap. With a Monday start, ordinal 6 gives 8, brought back to 1,
  // Sunday.
  int32_t d = static_cast<int32_t>(aOrdinal % 7) + PremierJour();
  return d > 7 ? d - 7 : d;
}
}  // namespace Places_detail

int32_t IndexJourDeNumeroJour(int32_t aNumero) { return aNumero < 2 ? 6 : aNumero - 2; }

int32_t JourDeRangOuvert(uint32_t aRang)
{
  int32_t d = Places_detail::PremierJour();
  // With no open day the count below would never rise and the loop would not end.
  if (NombreJoursOuvres() == 0) return IndexJourDeNumeroJour(d);
  uint32_t lCompte = 0;
  while (lCompte != aRang) {
    d = Places_detail::JourSuivant(d);
    if (Places_detail::Ouvert(IndexJourDeNumeroJour(d))) ++lCompte;
  }
  return IndexJourDeNumeroJour(d);
}

uint32_t JourCompletDeJourOuvre(uint32_t aRang) { return aRang + Places_detail::FermesAvant(JourDeRangOuvert(aRang)); }

// With P = 20, a Monday start and Wednesday closed, place 45 is rank 2, so Thursday; one closed
// day before it adds 20, giving 65.
uint32_t CalculPlace(uint32_t aPlace)
{
  const uint32_t p = Places_detail::P();
  return aPlace + Places_detail::FermesAvant(JourDeRangOuvert(aPlace / p)) * p;
}

uint32_t PlaceCompleteDePlaceOuvree(uint32_t aPlace)
{
  const uint32_t p = Places_detail::P();
  return aPlace % p + JourCompletDeJourOuvre(aPlace / p) * p;
}

int32_t PlaceOuvreeDePlaceComplete(uint32_t aPlace, bool& aOuvert)
{
  aOuvert = false;
  const uint32_t p = Places_detail::P();
  const int32_t lIndex = IndexJourDeNumeroJour(Places_detail::NumeroJourDeOrdinal(aPlace / p));
  // A closed day has no open place: the result is -1 and aOuvert stays false.
  if (!Places_detail::Ouvert(lIndex)) return -1;
  aOuvert = true;
  return static_cast<int32_t>(aPlace - Places_detail::FermesAvant(lIndex) * p);
}

uint32_t PlaceAnneeDePlaceSemaine(uint32_t aPlace, uint32_t aSemaine)
{
  // Weeks count from 1; aSemaine = 0 would wrap the unsigned product.
  return CalculPlace(aPlace) + 7 * Places_detail::P() * (aSemaine - 1);
}

int32_t PlaceSemaineDePlaceAnnee(uint32_t aPlace, uint32_t& aSemaine, bool& aOuvert)
{
  const uint32_t lSemaine = 7 * Places_detail::P();
  aSemaine = aPlace / lSemaine + 1;
  return PlaceOuvreeDePlaceComplete(aPlace % lSemaine, aOuvert);
}

TDateTime DateDePlace(uint32_t aPlace)
{
  return std::floor(DebutPremiereSemaine[static_cast<size_t>(SlotBaseCourant())]) + aPlace / Places_detail::P();
}

TDateTime DateHeureDePlace(uint32_t aPlace)
{
  return DateDePlace(aPlace) + HeureDeLibelle(LibelleHeure(static_cast<int32_t>(aPlace % Places_detail::P())));
}

int32_t PlaceDeDate(TDateTime aDate)
{
  // Both times of day are dropped. The product is signed, so a date before the first week gives a
  // negative place.
  const double lJours = std::trunc(aDate) - std::trunc(DebutPremiereSemaine[static_cast<size_t>(SlotBaseCourant())]);
  return static_cast<int32_t>(lJours) * static_cast<int32_t>(Places_detail::P());
}

int32_t PlaceDeDateHeure(TDateTime aDate) { return PlaceDeDate(aDate) + PlaceDeHeure(aDate); }

int32_t IndexJourDePlace(uint32_t aPlace) { return IndexJourDeDate(DateDePlace(aPlace)); }

int32_t JourOuvreDeJourComplet(uint32_t aJour, bool& aOuvert)
{
  aOuvert = false;
  const int32_t lIndex = IndexJourDeNumeroJour(Places_detail::NumeroJourDeOrdinal(aJour));
  if (!Places_detail::Ouvert(lIndex)) return -1;
  int32_t n = 0;
  int32_t d = Places_detail::PremierJour();
  // Counts open days from PremierJour, whereas RangJourOuvre counts from Monday whatever the first
  // day is.
  for (int i = 0; i < 7 && IndexJourDeNumeroJour(d) != lIndex; ++i, d = Places_detail::JourSuivant(d))
    if (Places_detail::Ouvert(IndexJourDeNumeroJour(d))) ++n;
  aOuvert = true;
  return n;
}

int32_t RangJourOuvre(int32_t aIndexJour)
{
  int32_t n = 0;
  for (int32_t i = 0; i < aIndexJour && i < 7; ++i)
    if (Places_detail::Ouvert(i)) ++n;
  return n;
}

bool EstPlaceApresMidi(uint32_t aPlace)
{
  const uint32_t p = Places_detail::P();
  return static_cast<int64_t>((aPlace % (7 * p)) % p) >= Parametres().PlaceDemiJournee;
}

uint32_t DebutDemiJourneeDePlace(uint32_t aPlace)
{
  const uint32_t p = Places_detail::P();
  const uint32_t d = (aPlace / p) * p;
  return EstPlaceApresMidi(aPlace) ? d + static_cast<uint32_t>(Parametres().PlaceDemiJournee) : d;
}

uint32_t FinDemiJourneeDePlace(uint32_t aPlace)
{
  const uint32_t p = Places_detail::P();
  const uint32_t d = (aPlace / p) * p;
  // The end is inclusive: with P = 20 and the half-day at 10, place 23 gives 29 and place 35 gives
  // 39.
  return EstPlaceApresMidi(aPlace) ? d + p - 1 : d + static_cast<uint32_t>(Parametres().PlaceDemiJournee) - 1;
}

bool EstPlaceOuverte(uint32_t aPlace)
{
  const TDateTime lDate = DateDePlace(aPlace);
  const int32_t lIndex = IndexJourDeDate(lDate);
  if (EstJourFerie(lDate) || !Places_detail::Ouvert(lIndex)) return false;
  // Two flags per weekday, morning then afternoon: Wednesday afternoon is 2 * 2 + 1 = 5.
  return Parametres().DemiJourneesOuvertes[static_cast<size_t>(lIndex * 2 + (EstPlaceApresMidi(aPlace) ? 1 : 0))] != 0;
}

TDateTime AjouterJoursOuvres(int32_t aNombre, TDateTime aDate)
{
  TDateTime lResultat = aDate;
  // Skipping closed days stops at this date, so the loop ends even if no open day is found.
  const TDateTime lBorne = aDate + Parametres().JoursParSemaine - 2;
  for (int32_t i = 0; i < aNombre; ++i) {
    lResultat += 1;
    while (!EstJourOuvre(true, lResultat) && lResultat < lBorne) lResultat += 1;
  }
  return lResultat;
}
