/*
 * Holds two global tables, each built on first use, and empties them through the finaliser that
 * EnregistrerUniteDebug registers.
 */
#include "core/Debug.h"

#include "platform/Unites.h"

VESTRAL_CLASSE_IMPL(TParametreRoutine, TObject)
VESTRAL_CLASSE_IMPL(TInfosDebugRoutine, TObject)
VESTRAL_CLASSE_IMPL(TInfosDebugUnite, TObject)

std::vector<std::unique_ptr<TInfosDebugRoutine>>& InfosDebugRoutines() {
  // Local static, so the table exists whichever unit asks for it first.
  static std::vector<std::unique_ptr<TInfosDebugRoutine>> sRoutines;
  return sRoutines;
}

std::vector<std::unique_ptr<TInfosDebugUnite>>& InfosDebugUnites() {
  static std::vector<std::unique_ptr<TInfosDebugUnite>> sUnites;
  return sUnites;
}

namespace Debug_detail {
void Finaliser() {
  // Clearing deletes the owned entries; the vector itself stays usable.
  InfosDebugRoutines().clear();
  InfosDebugUnites().clear();
}
}  // namespace Debug_detail

void EnregistrerUniteDebug() { EnregistrerUnite("Debug", nullptr, &Debug_detail::Finaliser); }
