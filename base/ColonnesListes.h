// List-column catalogue: one 108-byte record per column of every configurable
// list (20 lists, in pairs by Variante), with its options (bit 0 allowed,
// bit 1 shown, bit 2 editable, bit 3 default), titles, position and ten
// widths (one per display size class). One catalogue per process; its block
// travels in the user-information stream (count, 108, records in Variante order).
// Login and password columns of every list are allowed to administrators only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ShortString.h"
#include "platform/Streams.h"

struct TypeColonneListe {
  static constexpr uint32_t TailleImage = 108;
  uint8_t Variante = 0;
  uint8_t NumeroListe = 0;
  ShortString<30> NomColonne;
  uint8_t Options = 15;
  ShortString<5> TitreCourt;
  ShortString<21> TitreLong;
  int32_t Position = 0;
  std::array<int32_t, 10> Largeurs{};

  void Ecrire(uint8_t* aImage) const;  // 108 bytes
  void Lire(const uint8_t* aImage);    // length bytes clamped
};

// A column of a name table: its name, title keys (empty: no title), widths.
struct TypeColonneDefaut {
  const char* Nom;
  const char* CleCourte;
  const char* CleLongue;
  bool DeuxCles;  // both titles are the two keys' translations joined by a space
  int32_t Largeurs[10];
};

constexpr uint8_t OptionAutorisee = 1, OptionAffichee = 2, OptionModifiable = 4, OptionDefaut = 8;

void CreerCatalogueColonnes();
void LibererCatalogueColonnes();
// The catalogue's records in insertion order (empty when freed).
const std::vector<TypeColonneListe>& CatalogueColonnes();
// The record of (list, name cut to 30 characters); null when none.
TypeColonneListe* ChercherColonne(uint8_t aListe, const std::string& aNom);
void DefinirOptionsColonne(uint8_t aListe, const std::string& aNom, bool aActiver, uint8_t aBits);
bool EcrireColonnes(TStream& aFlux);
bool LireColonnes(TStream& aFlux);
void TraduireTitresColonnes();
void AppliquerDroitsColonnes();
void ReinitialiserColonnesVariante0();
void ReinitialiserColonnesVariante1();
void ReinitialiserColonnesResponsables();
// Columns of one list in their display order (index 2: list, then position).
std::vector<TypeColonneListe> ColonnesDeListe(uint8_t aListe);

// First byte of the logged-in user's view-preference block (0: the short pupil lists).
extern uint8_t OctetPreferencesVueListes;
// Rights of the logged-in user (null: the users' rights of this process).
extern bool (*ProcedureEstAdministrateur)();
extern bool (*ProcedureEstAdministrateurENT)();

void EnregistrerUniteColonnesListes();
