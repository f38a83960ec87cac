// Small helpers shared by the discipline tables' units (record fields, saved
// positions, links of tables that may not be part of this program).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "store/Xi.h"
#include "tables/ModeleTable.h"
#include "tables/ParametresBase.h"
#include "tables/enseignement/Cours.h"
#include "tables/personnes/Eleves.h"

namespace OutilsDiscipline {
using G = GenreChampImage;
inline constexpr auto& Lire32 = LireChamp32;
inline int32_t LireI32(const uint8_t* p) { return static_cast<int32_t>(Lire32(p)); }
inline double LireDouble(const uint8_t* p) {
  double v;
  std::memcpy(&v, p, 8);
  return v;
}
inline constexpr auto& Ecrire32 = EcrireChamp32;

// aLire on record aNumero of aUnite, the table's position kept.
template <typename F>
void Sur(TUniteTable& aUnite, uint32_t aNumero, F aLire) {
  aUnite.LireSur(aNumero, false, [&] { return aLire(), true; });
}

// Ident of record aNumero of table aTable; 0 when none or when the table is not part of this program.
inline uint32_t IdentDe(int16_t aTable, uint32_t aNumero) {
  TUniteTable* u = UniteDeNumero(aTable);
  uint32_t r = 0;
  if (u) Sur(*u, aNumero, [&] { r = u->Ident(); });
  return r;
}

// Record aNumero (not 0) of table aTable exists. A table whose unit is not
// part of this program cannot be looked at: its links are taken as they stand.
inline bool Existe(int16_t aTable, uint32_t aNumero) {
  TUniteTable* u = UniteDeNumero(aTable);
  if (!u) return true;
  bool r = false;
  Sur(*u, aNumero, [&] { r = true; });
  return r;
}

inline uint32_t PlacesParJour() {
  const int32_t p = Parametres().PlacesParJour;
  return p > 0 ? static_cast<uint32_t>(p) : 1u;
}

inline const std::string& DixBlancs() {
  static const std::string s(10, ' ');
  return s;
}
inline std::string TexteDate(TDateTime aDate) { return aDate == 0 ? DixBlancs() : DateToStr(aDate); }

// Record numbers in record order (index 0), collected before any change.
inline std::vector<uint32_t> NumerosEnOrdre(TUniteTable& aUnite) {
  struct TCollecte {
    TUniteTable* Unite;
    std::vector<uint32_t> Numeros;
  } c{&aUnite, {}};
  aUnite.PourChaque(
      0,
      [](void* d) {
        auto* lCollecte = static_cast<TCollecte*>(d);
        lCollecte->Numeros.push_back(XiNumeroCourant(lCollecte->Unite->Handle()));
        return false;
      },
      &c);
  return c.Numeros;
}

// The course met at a week place in a week (weeks above 55 never match).
struct TRechercheCours {
  int32_t PlaceSemaine = 0;
  uint32_t Semaine = 0;
  uint32_t Matiere = 0;
  uint32_t Professeur = 0;
  bool Trouve = false;
};
inline bool CoursCorrespond(void* aDonnees) {
  auto* r = static_cast<TRechercheCours*>(aDonnees);
  namespace C = DispositionCours;
  const int32_t lDebut = static_cast<int32_t>(UniteCours.Valeur32(C::Place));
  const int32_t lDuree = static_cast<int32_t>(UniteCours.Valeur32(C::Duree));
  if (r->Semaine > 55 || r->PlaceSemaine < lDebut || r->PlaceSemaine >= lDebut + lDuree) return false;
  if ((UniteCours.Octet(static_cast<uint16_t>(C::Semaines + r->Semaine / 8)) & (1u << (r->Semaine % 8))) == 0)
    return false;
  r->Matiere = UniteCours.Valeur32(C::Matiere);
  r->Professeur = UniteCours.Valeur32(C::Professeur);
  r->Trouve = true;
  return true;
}
inline bool CoursDeClasseCorrespond(void* d) { return PourChaqueCoursDeClasseToutesSemaines(&CoursCorrespond, d); }
inline bool CoursDeGroupeCorrespond(void* d) { return PourChaqueCoursDeGroupeToutesSemaines(&CoursCorrespond, d); }
}  // namespace OutilsDiscipline
