/*
 * Ties the generic container to raw interface pointers through static element functions.
 */
#pragma once
// Container of IInterface* values (see core/ArrayOf.h).

#include <cstdint>
#include <string>

#include "core/ArrayOf.h"

// The element type is a plain pointer, not a counting wrapper, so storing one does not by itself
// keep the object alive.
struct TMethodesIInterface
{
  static void Copier(IInterface* const& aValeur, IInterface*& aCopie, TCustomParametre* aParametre);
  static int8_t Comparer(IInterface* const& a, IInterface* const& b, int32_t aMode, int32_t aParametre);
  static std::string Tracer(IInterface* const& aValeur, bool aDetail, TCustomTraceur* aTraceur);
};

extern template class TArrayOf<IInterface*, TMethodesIInterface>;

class TArrayOfIInterface : public TArrayOf<IInterface*, TMethodesIInterface>
{
  VESTRAL_CLASSE(TArrayOfIInterface)
public:
  using TArrayOf::TArrayOf;
};
