/*
 * Instantiates the int32_t container with its element functions.
 */
#include "core/ArrayOfInteger.h"

#include "core/ArrayOfImpl.h"

template class TArrayOf<int32_t, TMethodesInteger>;
VESTRAL_CLASSE_IMPL(TArrayOfInteger, TCustomArrayOf)

void TMethodesInteger::Copier(int32_t const& aValeur, int32_t& aCopie, TCustomParametre*)
{
  aCopie = aValeur;
}

int8_t TMethodesInteger::Comparer(int32_t const& a, int32_t const& b, int32_t aMode, int32_t)
{
  // Compared with < because a difference could overflow, and would not fit int8_t anyway: 256 - 0
  // would narrow to 0, meaning equal.
  return a < b ? -1 : (b < a ? 1 : 0);
}

std::string TMethodesInteger::Tracer(int32_t const& aValeur, bool aDetail, TCustomTraceur* aTraceur)
{
  return TCustomArrayOf::TracerBlocElement(aTraceur, "INTEGER", "Valeur", std::to_string(aValeur));
}
