/*
 * Instantiates the date container, copying values directly, ordering them from earlier to later
 * with the < operator, and tracing each as the text that DateTimeToStr gives.
 */
#include "core/ArrayOfTDateTime.h"

#include "core/ArrayOfImpl.h"

template class TArrayOf<TDateTime, TMethodesTDateTime>;
VESTRAL_CLASSE_IMPL(TArrayOfTDateTime, TCustomArrayOf)

void TMethodesTDateTime::Copier(TDateTime const& aValeur, TDateTime& aCopie, TCustomParametre*)
{
  aCopie = aValeur;
}

int8_t TMethodesTDateTime::Comparer(TDateTime const& a, TDateTime const& b, int32_t aMode, int32_t)
{
  return a < b ? -1 : (b < a ? 1 : 0);
}

std::string TMethodesTDateTime::Tracer(TDateTime const& aValeur, bool aDetail, TCustomTraceur* aTraceur)
{
  return TCustomArrayOf::TracerBlocElement(aTraceur, "TDateTime", "Valeur", DateTimeToStr(aValeur));
}
