// Week sets ("domains"): the weeks 0..55 in which something takes place, in
// 7 bytes (week w = bit w mod 8 of byte w div 8). The questions below look
// at weeks 1 to 52 only, except RangSemaine.
#pragma once

#include <array>
#include <cstdint>

#include "core/ClasseNonInstanciable.h"

struct TypeDomaine {
  std::array<std::uint8_t, 7> Octets{};

  bool Contient(std::int32_t aSemaine) const {
    return aSemaine >= 0 && aSemaine <= 55 && (Octets[aSemaine / 8] >> (aSemaine % 8)) & 1;
  }
  void Inclure(std::int32_t aSemaine) {
    if (aSemaine >= 0 && aSemaine <= 55) Octets[aSemaine / 8] |= static_cast<std::uint8_t>(1u << (aSemaine % 8));
  }
  void Exclure(std::int32_t aSemaine) {
    if (aSemaine >= 0 && aSemaine <= 55) Octets[aSemaine / 8] &= static_cast<std::uint8_t>(~(1u << (aSemaine % 8)));
  }
  bool Vide() const {
    for (auto o : Octets)
      if (o) return false;
    return true;
  }
  friend bool operator==(const TypeDomaine&, const TypeDomaine&) = default;
};
static_assert(sizeof(TypeDomaine) == 7);

class TMethodesDomaine : public TClasseNonInstanciable {
  VESTRAL_CLASSE(TMethodesDomaine)
public:
  // The lowest (highest) week from 1 to 52 in the set; 0 when none.
  static std::int32_t PremiereSemaine(const TypeDomaine& aDomaine);
  static std::int32_t DerniereSemaine(const TypeDomaine& aDomaine);
  static std::int32_t NombreSemaines(const TypeDomaine& aDomaine);
  // In the set: its rank among the set's weeks from 1; otherwise the number
  // of weeks from 1 to it that are not in the set.
  static std::int32_t RangSemaine(std::int32_t aSemaine, const TypeDomaine& aDomaine);
};
