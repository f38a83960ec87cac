/*
 * Instantiates the container of object pointers; comparing and tracing are passed on to the shared
 * object helpers.
 */
#include "core/ArrayOfObject.h"

#include "core/ArrayOfImpl.h"
#include "core/Comparaison.h"

template class TArrayOf<TObject*, TMethodesTObject>;
VESTRAL_CLASSE_IMPL(TArrayOfTObject, TCustomArrayOf)

void TMethodesTObject::Copier(TObject* const& aValeur, TObject*& aCopie, TCustomParametre*)
{
  // A shallow copy: both arrays refer to the same object afterwards.
  aCopie = aValeur;
}

int8_t TMethodesTObject::Comparer(TObject* const& a, TObject* const& b, int32_t aMode, int32_t)
{
  return TCustomComparable::Comparer(a, b, aMode);
}

std::string TMethodesTObject::Tracer(TObject* const& aValeur, bool aDetail, TCustomTraceur* aTraceur)
{
  // The lambda captures the arguments by reference, so it is valid only during this call.
  return TCustomArrayOf::TracerBlocElement(aTraceur, "TObject", nullptr, {}, [&](TCustomTraceur* t) {
    return TCustomTracable::TracerObjet(aValeur, aDetail, t);
  });
}
