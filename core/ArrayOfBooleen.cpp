/*
 * Instantiates the bool container and supplies its element functions: a plain copy, an order that
 * puts false before true, and a trace that writes the value as True or False.
 */
#include "core/ArrayOfBooleen.h"

#include "core/ArrayOfImpl.h"

template class TArrayOf<bool, TMethodesBooleen>;
VESTRAL_CLASSE_IMPL(TArrayOfBooleen, TCustomArrayOf)

void TMethodesBooleen::Copier(bool const& aValeur, bool& aCopie, TCustomParametre*)
{
  aCopie = aValeur;
}

int8_t TMethodesBooleen::Comparer(bool const& a, bool const& b, int32_t aMode, int32_t)
{
  return a == b ? 0 : (a ? 1 : -1);
}

std::string TMethodesBooleen::Tracer(bool const& aValeur, bool aDetail, TCustomTraceur* aTraceur)
{
  return TCustomArrayOf::TracerBlocElement(aTraceur, "Booleen", "Valeur", aValeur ? "True" : "False");
}
