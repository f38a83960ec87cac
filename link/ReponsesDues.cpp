/*
 * Keeps one deadline per owed answer, so a code can be owed several times; expired entries are
 * purged before each search or count.
 */
#include "link/ReponsesDues.h"

#include <chrono>

namespace ReponsesDues_detail {

int64_t MaintenantMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace ReponsesDues_detail

using namespace ReponsesDues_detail;

void TReponsesDues::Ajouter(uint32_t aCode, int64_t aExpirationMs) { dues.emplace(aCode, MaintenantMs() + aExpirationMs); }

void TReponsesDues::Oublier() {
  const int64_t maintenant = MaintenantMs();
  // A deadline equal to now has already expired.
  for (auto it = dues.begin(); it != dues.end();) it = it->second <= maintenant ? dues.erase(it) : std::next(it);
}

bool TReponsesDues::Consommer(uint32_t aCode) {
  Oublier();
  auto it = dues.find(aCode);
  if (it == dues.end()) return false;
  // Erases by iterator to settle one debt; erasing by code would drop them all.
  dues.erase(it);
  return true;
}

int TReponsesDues::Nombre(uint32_t aCode) {
  Oublier();
  return static_cast<int>(dues.count(aCode));
}
