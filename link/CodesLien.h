// Small enumerations and sizes that the link ends' message bodies carry.
#pragma once

#include <cstdint>

#include "platform/ShortString.h"

#include "link/TypesMessages.h"

inline constexpr uint32_t TailleMorceauStream = 4096;
inline constexpr uint32_t TailleEnvoyerStream = 4108;
// Largest compressed stream accepted from a peer.
inline constexpr int32_t TailleMaxStream = 1 << 30;

enum TypeStatutConnection : uint8_t {
  AutoriseModif = 0,
  AutoriseModifRestreinte = 1,
  AutoriseConsult = 2,
  DemandeModif = 3,
  DemandeModifRestreinte = 4,
  DemandeConsult = 5,
  NonAutorise = 6,
  DemandeInvite = 7,
  DemandeAdmin = 8,
};

enum TypeGenreStream : uint8_t { StreamBase = 0, StreamInfosUtilisateur = 1 };

enum TypeActionExclusive : uint8_t {
  AE_ChangementManuelMode = 0,
  AE_ChangementConnexion = 1,
  AE_CopieDeBase = 2,
  AE_FusionFichier = 3,
};

using TypeInfosDemandeur = ShortString<200>;
