/*
 * Instantiates the string container, whose order comes from the locale word comparison rather than
 * from byte values.
 */
#include "core/ArrayOfString.h"

#include "core/ArrayOfImpl.h"
#include "core/Collation.h"

template class TArrayOf<std::string, TMethodesString>;
VESTRAL_CLASSE_IMPL(TArrayOfString, TCustomArrayOf)

void TMethodesString::Copier(std::string const& aValeur, std::string& aCopie, TCustomParametre*)
{
  aCopie = aValeur;
}

int8_t TMethodesString::Comparer(std::string const& a, std::string const& b, int32_t aMode, int32_t)
{
  // The result is narrowed to int8_t, so it must fit that range to keep its sign.
  return int8_t(ComparerMotsLocale(a, b, true));
}

std::string TMethodesString::Tracer(std::string const& aValeur, bool aDetail, TCustomTraceur* aTraceur)
{
  return TCustomArrayOf::TracerBlocElement(aTraceur, "STRING", "Valeur", aValeur);
}
