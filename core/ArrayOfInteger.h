/*
 * Ties the generic container to int32_t through static copy, compare and trace functions; the
 * derived class adds no data of its own and inherits the constructors, while the instance is
 * compiled separately.
 */
#pragma once
// Container of int32_t values (see core/ArrayOf.h).

#include <cstdint>
#include <string>

#include "core/ArrayOf.h"

struct TMethodesInteger
{
  static void Copier(int32_t const& aValeur, int32_t& aCopie, TCustomParametre* aParametre);
  static int8_t Comparer(int32_t const& a, int32_t const& b, int32_t aMode, int32_t aParametre);
  static std::string Tracer(int32_t const& aValeur, bool aDetail, TCustomTraceur* aTraceur);
};

extern template class TArrayOf<int32_t, TMethodesInteger>;

class TArrayOfInteger : public TArrayOf<int32_t, TMethodesInteger>
{
  VESTRAL_CLASSE(TArrayOfInteger)
public:
  using TArrayOf::TArrayOf;
};
