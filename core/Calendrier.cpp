/*
 * Derives school-year dates and labels from TDateTime values, which count days, so adding 7 moves
 * one week.
 */
#include "core/Calendrier.h"

#include <cmath>

VESTRAL_CLASSE_IMPL(TMethodesCalendrier, TCustomTracable)

TDateTime TMethodesCalendrier::DebutAnneeScolaire(TDateTime aDate) {
  int annee, mois, jour;
  DecodeDate(aDate, annee, mois, jour);
  const TDateTime reference = EncodeDate(mois >= 8 ? annee : annee - 1, 9, 1);
  if (DayOfWeek(reference) == 2) return reference;
  TDateTime lundi = reference;
  int recul = 0;
  while (DayOfWeek(lundi) != 2) {
    lundi -= 1;
    ++recul;
  }
  // 1 September 2011 is a Thursday: three steps back reach 29 August, and adding 7 gives 5
  // September. A Wednesday needs two steps and keeps the earlier Monday.
  return recul >= 3 ? lundi + 7 : lundi;
}

std::string TMethodesCalendrier::LibelleAnneeScolaire(TDateTime aDate) {
  int annee, mois, jour;
  DecodeDate(aDate, annee, mois, jour);
  return std::to_string(annee) + "-" + std::to_string(annee + 1);
}

std::string TMethodesCalendrier::TexteDateSemaine(TDateTime aDebut, std::int32_t aSemaine) {
  return DateToStr(aDebut + 7.0 * aSemaine);
}
