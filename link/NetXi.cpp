/*
 * Routes each change notice to the observers registered for its table, and separately packs record
 * images into fixed-size orders. The registry and the suspension flag are function-local statics,
 * created on first use and shared by all callers.
 */
#include "link/NetXi.h"

#include <cstring>
#include <map>

namespace NetXi_detail {
std::map<int32_t, const TDescripteurNotifications*>& Descripteurs() {
  static std::map<int32_t, const TDescripteurNotifications*> d;
  return d;
}
}  // namespace NetXi_detail

void DefinirDescripteurNotifications(int32_t aTable, const TDescripteurNotifications* aDescripteur) {
  // The map holds the pointer, not a copy: a descriptor must outlive its registration. Null
  // unregisters the table.
  if (aDescripteur)
    NetXi_detail::Descripteurs()[aTable] = aDescripteur;
  else
    NetXi_detail::Descripteurs().erase(aTable);
}

bool& NotificationsSuspendues() {
  static bool suspendues = false;
  return suspendues;
}

void SignalerModification(int32_t aGenre, int32_t aTable, uint32_t aEnregistrement) {
  if (NotificationsSuspendues()) return;
  auto it = NetXi_detail::Descripteurs().find(aTable);
  if (it == NetXi_detail::Descripteurs().end() || !it->second) return;
  // Calling through a copy keeps both callbacks valid even if the first one replaces or removes
  // the descriptor.
  const TDescripteurNotifications d = *it->second;
  if (d.Observateur1) d.Observateur1(aGenre, aTable, aEnregistrement);
  if (d.Observateur2) d.Observateur2(aGenre, aTable, aEnregistrement);
}

void DebuterModificationLocale(bool, bool) {}

const void* TerminerModificationLocale(const void* p) { return p; }

std::optional<OrdreModification> ConstruireOrdreModification(uint8_t aAction, int32_t aTable, int32_t aOffset,
                                                             const uint8_t* aImage, uint32_t aTaille) {
  // A null image is accepted only with size 0.
  if (aTaille > OrdreModification::TailleMaxImage || (aTaille && !aImage)) return std::nullopt;
  OrdreModification o;
  o.octets[20] = aAction;
  for (int i = 0; i < 4; ++i) {
    // Low byte first on any host: table 0x0102 is stored as 02 01 00 00.
    o.octets[24 + i] = uint8_t(uint32_t(aTable) >> (8 * i));
    o.octets[28 + i] = uint8_t(uint32_t(aOffset) >> (8 * i));
  }
  if (aTaille) std::memcpy(o.octets.data() + 32, aImage, aTaille);
  return o;
}

void AppliquerOrdreModification(const OrdreModification&) {
  // The applier is switched off in this system: no table registers a descriptor.
}
