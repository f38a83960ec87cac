// Modification notices and data orders. Tables announce their local changes
// with SignalerModification and bracket them with DebuterModificationLocale /
// TerminerModificationLocale; no table registers observers in this system and
// the order applier stays off, so these calls have no effect unless a
// descriptor is registered. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

struct TDescripteurNotifications {
  std::function<void(int32_t aGenre, int32_t aTable, uint32_t aEnregistrement)> Observateur1;
  std::function<void(int32_t aGenre, int32_t aTable, uint32_t aEnregistrement)> Observateur2;
};

void DefinirDescripteurNotifications(int32_t aTable, const TDescripteurNotifications* aDescripteur);
bool& NotificationsSuspendues();

// aGenre: 0 created, 1 modified, 2 deleted.
void SignalerModification(int32_t aGenre, int32_t aTable, uint32_t aEnregistrement);
void DebuterModificationLocale(bool a, bool b);
const void* TerminerModificationLocale(const void* p);

// 2080-byte applied data order: action at 20, table number at 24, record
// offset at 28, record image from 32 (at most 2048 bytes, zero-filled after).
struct OrdreModification {
  static constexpr uint32_t Taille = 2080;
  static constexpr uint32_t TailleMaxImage = 2048;
  std::array<uint8_t, Taille> octets{};
};

// Null when the image does not fit the record.
std::optional<OrdreModification> ConstruireOrdreModification(uint8_t aAction, int32_t aTable, int32_t aOffset,
                                                             const uint8_t* aImage, uint32_t aTaille);
// The order applier: switched off in this system (no table registers a
// descriptor), so an order is not applied.
void AppliquerOrdreModification(const OrdreModification& aOrdre);
