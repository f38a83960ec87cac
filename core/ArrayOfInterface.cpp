/*
 * Instantiates the container of interface references.
 */
#include "core/ArrayOfInterface.h"

#include "core/ArrayOfImpl.h"

template class TArrayOf<IInterface*, TMethodesIInterface>;
VESTRAL_CLASSE_IMPL(TArrayOfIInterface, TCustomArrayOf)

void TMethodesIInterface::Copier(IInterface* const& aValeur, IInterface*& aCopie, TCustomParametre*)
{
  // Copies the pointer alone, with no call on the object, so both arrays then refer to the same
  // instance and no reference is counted here.
  aCopie = aValeur;
}

int8_t TMethodesIInterface::Comparer(IInterface* const& a, IInterface* const& b, int32_t aMode, int32_t)
{
  return 0;  // any two references compare equal
}

std::string TMethodesIInterface::Tracer(IInterface* const& aValeur, bool aDetail, TCustomTraceur* aTraceur)
{
  return TCustomArrayOf::TracerBlocElement(aTraceur, "IInterface", nullptr, {});
}
