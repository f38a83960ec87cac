/*
 * Ties the generic container to double through static element functions.
 */
#pragma once
// Container of double values (see core/ArrayOf.h).

#include <cstdint>
#include <string>

#include "core/ArrayOf.h"

struct TMethodesDouble
{
  static void Copier(double const& aValeur, double& aCopie, TCustomParametre* aParametre);
  static int8_t Comparer(double const& a, double const& b, int32_t aMode, int32_t aParametre);
  static std::string Tracer(double const& aValeur, bool aDetail, TCustomTraceur* aTraceur);
};

extern template class TArrayOf<double, TMethodesDouble>;

class TArrayOfDouble : public TArrayOf<double, TMethodesDouble>
{
  VESTRAL_CLASSE(TArrayOfDouble)
public:
  using TArrayOf::TArrayOf;
};
