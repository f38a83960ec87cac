/*
 * Ties the generic container to TDateTime through static copy, compare and trace functions.
 */
#pragma once
// Container of TDateTime values (see core/ArrayOf.h).

#include <cstdint>
#include <string>

#include "core/ArrayOf.h"
#include "platform/DateTime.h"

struct TMethodesTDateTime
{
  static void Copier(TDateTime const& aValeur, TDateTime& aCopie, TCustomParametre* aParametre);
  static int8_t Comparer(TDateTime const& a, TDateTime const& b, int32_t aMode, int32_t aParametre);
  static std::string Tracer(TDateTime const& aValeur, bool aDetail, TCustomTraceur* aTraceur);
};

// Modules including this header link to the one instance instead of building their own, so the
// member bodies need not be visible there.
extern template class TArrayOf<TDateTime, TMethodesTDateTime>;

class TArrayOfTDateTime : public TArrayOf<TDateTime, TMethodesTDateTime>
{
  VESTRAL_CLASSE(TArrayOfTDateTime)
public:
  using TArrayOf::TArrayOf;
};
