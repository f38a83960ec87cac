#pragma once
// Xi record tables: in-memory tables of fixed-size records kept in pages,
// addressed by record number (1, 2, ...; stable for a record's life; deleted
// numbers are reused smallest first), with sorted indexes over key segments.
//
// A table is known by its handle, which is the address of its record buffer:
// callers overlay their (packed) record struct on it, write keys or a whole
// record into it before a search, insert or modify, and read the current record
// from it after a positioning. Build a table with XiCreer, then XiDefinirIndex
// for indexes 1..n and XiDefinirSegment for each of their segments, before the
// first insert. Index 0 holds the records in number order.
//
// Nothing throws for a refused request: the outcome of the last operation of the
// calling thread is left in StatutXi (values below), and the table is unchanged.
// Every operation accepts a null handle (no record, count 0). An index number
// beyond the table's indexes loads nothing (StatutXi 0).

#include <cstdint>

#include "store/Comparai.h"

struct TypeEnteteXi;

// Outcome of the last operation on this thread.
extern thread_local int32_t StatutXi;
// Unique index that refused the last insert or modify; 0 when none.
extern thread_local uint32_t IndexErreurXi;
// Table last addressed on this thread.
extern thread_local TypeEnteteXi* TableCouranteXi;

// StatutXi values.
constexpr int32_t XI_AUTRE_CLE = 2;               // loaded a record with another key (next greater)
constexpr int32_t XI_TROUVE = 1;                  // loaded a record with an equal key, or inserted
constexpr int32_t XI_AUCUN = 0;                   // no current record; or create, delete, modify done
constexpr int32_t XI_TABLE_PLEINE = -1;           // insert: the table holds its maximum
constexpr int32_t XI_DOUBLON_INSERTION = -2;      // insert: a unique index holds the key
constexpr int32_t XI_SUPPRESSION_SANS_COURANT = -3;
constexpr int32_t XI_MODIFICATION_SANS_COURANT = -4;
constexpr int32_t XI_DOUBLON_MODIFICATION = -5;   // modify: a unique index holds the key elsewhere
constexpr int32_t XI_MEMOIRE_INSUFFISANTE = -6;   // insert: no memory for a page or an index entry
constexpr int32_t XI_TAILLE_INVALIDE = -7;        // create: record size 0 or above 262144 bytes

constexpr uint32_t XI_TAILLE_PAGE_MAX = 262144;

// Action and filter of XiPourChaque: called with their data, they read the
// visited record through the table's handle. An action returning true stops the walk.
using TypeActionXi = bool (*)(void* aDonnees);

// aMaximum 0 or -1: no cap. A record size that is odd is raised by one. A record
// size of 0 or above 262144 is refused: the handle is nullptr and StatutXi -7.
void XiCreer(void*& aHandle, int32_t aMaximum, uint32_t aTailleEnregistrement, uint32_t aNombreIndex);
void XiDefinirIndex(void* aHandle, uint32_t aIndex, uint32_t aNombreSegments, bool aUnique);
// aChamp is the field's address inside the buffer (handle + offset); aSegment is 1-based.
void XiDefinirSegment(void* aHandle, uint32_t aIndex, uint32_t aSegment, const void* aChamp,
                      int32_t aLongueur, TypeFonctionComparaison aFonction);
void XiLiberer(void* aHandle);

bool XiAllerA(void* aHandle, uint32_t aNumero);
bool XiPositionner(void* aHandle, uint32_t aIndex, uint32_t aPosition);
uint32_t XiChercher(void* aHandle, uint32_t aIndex);
uint32_t XiPosition(void* aHandle, uint32_t aIndex);
// Reloads the current record afterwards: unsaved changes in the buffer are lost.
uint32_t XiPositionEnregistrement(void* aHandle, uint32_t aNumero, uint32_t aIndex);
bool XiPremier(void* aHandle, uint32_t aIndex);
bool XiDernier(void* aHandle, uint32_t aIndex);
bool XiSuivant(void* aHandle, uint32_t aIndex);
bool XiPrecedent(void* aHandle, uint32_t aIndex);

bool XiInserer(void* aHandle);
bool XiSupprimer(void* aHandle);
bool XiModifier(void* aHandle);

uint32_t XiNumeroCourant(void* aHandle);
uint32_t XiNombre(void* aHandle);
void XiSauverPosition(void* aHandle);
bool XiRestaurerPosition(void* aHandle);

// Collects the record numbers of the index (those the filter accepts), then
// loads each one still alive and still accepted and calls the action, until an
// action returns true; actions may insert, modify and delete freely.
bool XiPourChaque(void* aHandle, uint32_t aIndex, TypeActionXi aAction, void* aDonneesAction,
                  TypeActionXi aFiltre, void* aDonneesFiltre, bool aConserverPosition);

// Typed handle: XiCreer(lEnreg, 0, sizeof(*lEnreg), 2) with lEnreg a pointer to
// the caller's record struct.
template <class T>
void XiCreer(T*& aHandle, int32_t aMaximum, uint32_t aTailleEnregistrement, uint32_t aNombreIndex)
{
  void* lHandle = nullptr;
  XiCreer(lHandle, aMaximum, aTailleEnregistrement, aNombreIndex);
  aHandle = static_cast<T*>(lHandle);
}
