/*
 * Encodes an hour and a minute as a time of day.
 */
#include "core/Times.h"

VESTRAL_CLASSE_IMPL(TCustomTime, TClasseNonInstanciable)

TDateTime TCustomTime::EncoderHeure(std::int32_t aHeure, std::int32_t aMinute) {
  // Decided before the minute is looked at: 24:75 gives 1.0, without an exception.
  if (aHeure > 23) return 1.0;
  return EncodeTime(aHeure, aMinute, 0, 0);
}
