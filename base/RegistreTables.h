// Registry of the tables of a base: fixed table numbers 0..147 (names and
// teacher-file subset slots below), freeing every table of a slot, saving and
// restoring every table's position around a whole-base write, counter blocks,
// and the per-table ident sets of a teacher-file subset. Table units register
// themselves (tables/ModeleTable.h), so a table that was never created or whose
// module is not linked in is simply skipped.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Streams.h"
#include "store/LongSet.h"
#include "tables/ParametresBase.h"

// Name of each table number ("" for the numbers that name no table).
extern const char* const NomsTablesBase[NombreNumerosTables];
// Subset slot of each table number; -1 when the teacher file writes every record or no table.
extern const int16_t SlotSousEnsembleDeTable[NombreNumerosTables];

// True while a teacher file is written: counter blocks stop at table 145, no logo.
extern bool ModeFichierProfesseur;

// Frees every registered table of the current slot (a table never created is skipped).
void LibererToutesLesTables();
// The same on slot 0, BaseCourante unchanged on return.
void LibererTablesBasePrincipale();
void EmpilerPositionsTables();
void DepilerPositionsTables();

// 592 bytes, or 584 in teacher-file mode.
void EcrireCompteurs(TStream& aFlux, const TypeBlocCompteurs& aBloc);

constexpr int32_t NombreEnsemblesParTable = 147;
struct TypeEnsemblesParTable {
  std::array<TypeLongSet, NombreEnsemblesParTable> Ensembles{};
};
// Null outside a teacher-file write.
extern TypeEnsemblesParTable* EnsemblesParTable;
void CreerEnsemblesParTable(TypeEnsemblesParTable*& aEnsembles);
void LibererEnsemblesParTable(TypeEnsemblesParTable*& aEnsembles);

struct TypeQuatreEnsembles {
  std::array<TypeLongSet, 4> Ensembles{};
  std::array<uint8_t, 8> Options{};
};
extern TypeQuatreEnsembles QuatreEnsembles;
void InitialiserQuatreEnsembles(TypeQuatreEnsembles& aEnsembles);
void LibererQuatreEnsembles(TypeQuatreEnsembles& aEnsembles);

// Counter order pushed by the server: 148 int32 (592 bytes) copied over the
// current base's next-ident counters.
constexpr uint32_t CodeCompteursArticles = 0x800B0000;
constexpr uint32_t TailleCompteursArticles = NombreNumerosTables * 4;
static_assert(TailleCompteursArticles == 592);
bool ExecuterOrdreCompteurs(uint32_t aCode, uint32_t aValeur, const uint8_t* aParametre, uint32_t aTaille);

// The registry's unit: its process-wide sets and the counter order's family.
void EnregistrerUniteRegistreTables();
