/*
 * Answers questions on a week set by testing the weeks one by one with Contient, which is false
 * outside 0 to 55.
 */
#include "core/Domaine.h"

VESTRAL_CLASSE_IMPL(TMethodesDomaine, TClasseNonInstanciable)

std::int32_t TMethodesDomaine::PremiereSemaine(const TypeDomaine& aDomaine) {
  for (std::int32_t w = 1; w <= 52; ++w)
    if (aDomaine.Contient(w)) return w;
  return 0;
}

std::int32_t TMethodesDomaine::DerniereSemaine(const TypeDomaine& aDomaine) {
  for (std::int32_t w = 52; w >= 1; --w)
    if (aDomaine.Contient(w)) return w;
  return 0;
}

std::int32_t TMethodesDomaine::NombreSemaines(const TypeDomaine& aDomaine) {
  std::int32_t n = 0;
  for (std::int32_t w = 1; w <= 52; ++w)
    if (aDomaine.Contient(w)) ++n;
  return n;
}

std::int32_t TMethodesDomaine::RangSemaine(std::int32_t aSemaine, const TypeDomaine& aDomaine) {
  // Counts the weeks on the same side as aSemaine: with weeks 3, 5 and 9 in the set, week 5 gives
  // 2 and week 6 gives 4 (1, 2, 4, 6).
  const bool dedans = aDomaine.Contient(aSemaine);
  std::int32_t n = 0;
  for (std::int32_t w = 1; w <= aSemaine; ++w)
    if (aDomaine.Contient(w) == dedans) ++n;
  return n;
}
