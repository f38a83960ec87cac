// Settings in force after a consultation login: the 24-byte block of the
// base's consultation entry that was accepted, and the period it opens.
#pragma once

#include <array>
#include <cstdint>

#include "platform/DateTime.h"

// Options at 0..6, then int32 values at 8, 12 (weeks before limited) and
// 16 (weeks after limited), an option byte at 20.
extern std::array<uint8_t, 24> ParametresConsultation;
constexpr uint32_t OffsetLimiteSemainesAvant = 12, OffsetLimiteSemainesApres = 16;
bool ConsultationLimiteSemainesAvant();
bool ConsultationLimiteSemainesApres();

struct TypePeriodeConsultation {
  TDateTime Debut = 0;
  TDateTime Fin = 0;
};
extern TypePeriodeConsultation PeriodeConsultation;

// The current user's rights restrict the absences shown to a window of weeks
// around the current week.
bool DroitFenetreAbsences();
