/*
 * Ties the generic container to class references. Elements are pointers to const, so the
 * container's functions can read a class but not alter it, and the instance is compiled in one
 * module.
 */
#pragma once
// Container of const TClass* values (see core/ArrayOf.h).

#include <cstdint>
#include <string>

#include "core/ArrayOf.h"

struct TMethodesClasses
{
  static void Copier(const TClass* const& aValeur, const TClass*& aCopie, TCustomParametre* aParametre);
  static int8_t Comparer(const TClass* const& a, const TClass* const& b, int32_t aMode, int32_t aParametre);
  static std::string Tracer(const TClass* const& aValeur, bool aDetail, TCustomTraceur* aTraceur);
};

extern template class TArrayOf<const TClass*, TMethodesClasses>;

class TArrayOfClasses : public TArrayOf<const TClass*, TMethodesClasses>
{
  VESTRAL_CLASSE(TArrayOfClasses)
public:
  using TArrayOf::TArrayOf;
};
