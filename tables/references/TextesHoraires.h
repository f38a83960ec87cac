// Named colour ramps of the lists and grids, and the clock and duration texts
// of the day grid's slots.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Seven shades as 0x00BBGGRR, lightest first; the name comes from the
// translated resource at start-up.
struct TJeuxCouleurs {
  std::array<uint32_t, 7> Couleurs;
  std::string Nom;
};
constexpr int NombreJeuxCouleurs = 19;
extern std::array<TJeuxCouleurs, NombreJeuxCouleurs> JeuxCouleurs;
// Resource key of set aIndex ("KOConstantesCouleurGris" ...).
const char* CleJeuCouleurs(int aIndex);
void InitialiserJeuxCouleurs();
void FinaliserJeuxCouleurs();

// Slots-per-hour mode of the current base (6, 4, 2 or 1 = 12, 8, 4 or 2 slots
// an hour), from its places per hour.
int32_t ModePlacesParHeure();
// Clock text of the start of slot aPlace of the day ("8h30" led by a blank
// when the hour has one digit); empty for an unknown mode.
void TexteHeureDePlace(uint32_t aPlace, std::string& aTexte);
// "[prefix]H" + "h" + two-digit minutes [+ "mn"]; the prefix only below 10 hours.
void TexteDuree(uint32_t aMinutes, const std::string& aPrefixe, bool aSuffixe, std::string& aTexte);
