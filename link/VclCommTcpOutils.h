// Helpers shared by the TCP transport's source files (not part of its face).
#pragma once

#include <cstdint>
#include <map>
#include <random>

#include "link/VclCommIp.h"

namespace VclCommTcp_detail {

// A connection whose unsent bytes exceed this is closed.
constexpr int64_t PlafondFileEnvoi = 10485760;

// Bytes a connection may hold back (request notices) before they leave at once.
constexpr size_t PlafondRetenu = 65536;

// Sets the flag; true when it changed.
inline bool ChangerDrapeau(bool& aDrapeau, bool aValeur) {
  if (aDrapeau == aValeur) return false;
  aDrapeau = aValeur;
  return true;
}

std::mt19937& Alea();
uint8_t OctetAleatoire();
void EcrireEntier(uint8_t* p, int32_t v);
int32_t LireEntier(const uint8_t* p);

// Registers the messages of a component kind from the shared table; a code
// without handler is registered with one that accepts it and does nothing.
void Enregistrer(TCommunicationIp* aComposant, TypeEnregistreurMessage aPar,
                 const std::map<uint32_t, TTraitementMessage>& aTraitements);

}  // namespace VclCommTcp_detail
