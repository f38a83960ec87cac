// Table modules of which only the start-up and shut-down remain: work tables
// and lists that nothing in this program fills, released at shut-down, and a
// few values set at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "store/LongSet.h"
#include "store/Stockage.h"

struct TypeModulesCoquilles {
  // Three modules with one work table each, one of them with a position stack.
  std::array<void*, 3> TablesTravail{};
  TPile PileTableTravail;
  // A module with two work tables (records of the first own four sets each), two stacks and a set.
  std::array<void*, 2> TablesEnsembles{};
  std::array<TPile, 2> PilesEnsembles;
  TypeLongSet Ensemble{};
  // A module with two work tables and a stack.
  std::array<void*, 2> TablesDoubles{};
  TPile PileDouble;
  // A module over a table handle, with a 40-byte block and two bytes (0 and 1 at start-up).
  void* TableReference = nullptr;
  std::array<uint8_t, 40> Bloc{};
  uint8_t OptionBase = 0;  // read by the base parameter routines
  uint8_t OptionSeconde = 1;
  TPile PileReference;
  // Three lists of strings (12, 12 and 30).
  std::array<std::string, 12> ListeA;
  std::array<std::string, 12> ListeB;
  std::array<std::string, 30> ListeC;
  // Modules with a stack only (one with two), a string, or a value and a byte.
  std::array<TPile, 3> Piles;
  std::string Texte;
  int32_t Valeur = 0;
  uint8_t Octet = 0;
  // A module with a 96-byte block and a byte set to 1 at start-up.
  std::array<uint8_t, 96> Bloc96{};
  uint8_t Active = 1;
};
extern TypeModulesCoquilles ModulesCoquilles;

// Byte offset of the four sets in a record of the first set table (after reference and ident).
constexpr uint32_t OffsetEnsemblesCoquille = 8;

void DemarrerModulesCoquilles();
void ArreterModulesCoquilles();
void EnregistrerUniteModulesCoquilles();
