// Time of day from hour and minute.
#pragma once

#include <cstdint>

#include "core/ClasseNonInstanciable.h"
#include "platform/DateTime.h"

class TCustomTime : public TClasseNonInstanciable {
  VESTRAL_CLASSE(TCustomTime)
public:
  // hour:minute:00.000; an hour above 23 gives 1.0 (end of the day); a minute
  // above 59 raises EConvertError.
  static TDateTime EncoderHeure(std::int32_t aHeure, std::int32_t aMinute);
};
