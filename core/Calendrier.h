// School-year dates and week labels.
#pragma once

#include <cstdint>
#include <string>

#include "core/Trace.h"
#include "platform/DateTime.h"

class TMethodesCalendrier : public TCustomTracable {
  VESTRAL_CLASSE(TMethodesCalendrier)
public:
  // The Monday that starts the school year holding the date: 1 September of
  // the year (from August on) or of the year before, moved to the Monday
  // before it when it falls on a Tuesday or Wednesday, to the Monday after
  // it from Thursday to Sunday.
  static TDateTime DebutAnneeScolaire(TDateTime aDate);
  // "<year of the date>-<year + 1>".
  static std::string LibelleAnneeScolaire(TDateTime aDate);
  // The date aDebut + 7 x aSemaine in the short date format.
  static std::string TexteDateSemaine(TDateTime aDebut, std::int32_t aSemaine);
};
