/*
 * Instantiates the double container with its copy, compare and trace functions.
 */
#include "core/ArrayOfDouble.h"

#include "core/ArrayOfImpl.h"
#include "platform/Format.h"

template class TArrayOf<double, TMethodesDouble>;
VESTRAL_CLASSE_IMPL(TArrayOfDouble, TCustomArrayOf)

void TMethodesDouble::Copier(double const& aValeur, double& aCopie, TCustomParametre*)
{
  aCopie = aValeur;
}

int8_t TMethodesDouble::Comparer(double const& a, double const& b, int32_t aMode, int32_t)
{
  // No tolerance is applied, so values differing in the last bit are unequal. A NaN on either side
  // yields 0.
  return a < b ? -1 : (b < a ? 1 : 0);
}

std::string TMethodesDouble::Tracer(double const& aValeur, bool aDetail, TCustomTraceur* aTraceur)
{
  return TCustomArrayOf::TracerBlocElement(aTraceur, "Double", "Valeur", Format("%f", {aValeur}));
}
