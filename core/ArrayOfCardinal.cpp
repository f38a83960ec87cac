/*
 * Instantiates the uint32_t container with its element functions.
 */
#include "core/ArrayOfCardinal.h"

#include "core/ArrayOfImpl.h"

template class TArrayOf<uint32_t, TMethodesCardinal>;
VESTRAL_CLASSE_IMPL(TArrayOfCardinal, TCustomArrayOf)

void TMethodesCardinal::Copier(uint32_t const& aValeur, uint32_t& aCopie, TCustomParametre*)
{
  aCopie = aValeur;
}

int8_t TMethodesCardinal::Comparer(uint32_t const& a, uint32_t const& b, int32_t aMode, int32_t)
{
  // Compared with < because an unsigned difference wraps: 1 - 2 would give a large positive number
  // instead of a negative one.
  return a < b ? -1 : (b < a ? 1 : 0);
}

std::string TMethodesCardinal::Tracer(uint32_t const& aValeur, bool aDetail, TCustomTraceur* aTraceur)
{
  return TCustomArrayOf::TracerBlocElement(aTraceur, "CARDINAL", "Valeur", std::to_string(aValeur));
}
