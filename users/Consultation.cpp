/*
 * Reads the week limits as int32 flags from the raw settings block, which is zero-initialised and
 * so sets no limit until filled.
 */
#include "users/Consultation.h"

#include <cstring>

#include "users/Droits.h"

std::array<uint8_t, 24> ParametresConsultation{};
TypePeriodeConsultation PeriodeConsultation;

namespace Consultation_detail {
int32_t Lire32(uint32_t aOffset) {
  int32_t v;
  // memcpy avoids alignment and aliasing trouble; aOffset may not exceed 20.
  std::memcpy(&v, ParametresConsultation.data() + aOffset, 4);
  return v;
}
}  // namespace Consultation_detail

bool ConsultationLimiteSemainesAvant() { return Consultation_detail::Lire32(OffsetLimiteSemainesAvant) != 0; }
bool ConsultationLimiteSemainesApres() { return Consultation_detail::Lire32(OffsetLimiteSemainesApres) != 0; }

bool DroitFenetreAbsences() { return DroitAccesAbsencesSemaine(); }
