/*
 * Ties the generic container to bool through static copy, compare and trace functions, and
 * declares the instance extern so that including modules do not generate its code again.
 */
#pragma once
// Container of bool values (see core/ArrayOf.h).

#include <cstdint>
#include <string>

#include "core/ArrayOf.h"

struct TMethodesBooleen
{
  static void Copier(bool const& aValeur, bool& aCopie, TCustomParametre* aParametre);
  static int8_t Comparer(bool const& a, bool const& b, int32_t aMode, int32_t aParametre);
  static std::string Tracer(bool const& aValeur, bool aDetail, TCustomTraceur* aTraceur);
};

extern template class TArrayOf<bool, TMethodesBooleen>;

class TArrayOfBooleen : public TArrayOf<bool, TMethodesBooleen>
{
  VESTRAL_CLASSE(TArrayOfBooleen)
public:
  using TArrayOf::TArrayOf;
};
