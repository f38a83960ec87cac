/*
 * Ties the generic container to TObject pointers.
 */
#pragma once
// Container of TObject* values (see core/ArrayOf.h).

#include <cstdint>
#include <string>

#include "core/ArrayOf.h"

struct TMethodesTObject
{
  static void Copier(TObject* const& aValeur, TObject*& aCopie, TCustomParametre* aParametre);
  // Unlike for plain values, aMode matters here: it is handed on to the object comparison, so it
  // can affect the order of the elements.
  static int8_t Comparer(TObject* const& a, TObject* const& b, int32_t aMode, int32_t aParametre);
  static std::string Tracer(TObject* const& aValeur, bool aDetail, TCustomTraceur* aTraceur);
};

extern template class TArrayOf<TObject*, TMethodesTObject>;

class TArrayOfTObject : public TArrayOf<TObject*, TMethodesTObject>
{
  VESTRAL_CLASSE(TArrayOfTObject)
public:
  using TArrayOf::TArrayOf;
};
