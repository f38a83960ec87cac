/*
 * Ties the generic container to uint32_t through a stateless struct of static functions, passed as
 * a template argument.
 */
#pragma once
// Container of uint32_t values (see core/ArrayOf.h).

#include <cstdint>
#include <string>

#include "core/ArrayOf.h"

struct TMethodesCardinal
{
  static void Copier(uint32_t const& aValeur, uint32_t& aCopie, TCustomParametre* aParametre);
  static int8_t Comparer(uint32_t const& a, uint32_t const& b, int32_t aMode, int32_t aParametre);
  static std::string Tracer(uint32_t const& aValeur, bool aDetail, TCustomTraceur* aTraceur);
};

// Stops includers from instantiating the template implicitly; the matching definition is in the
// .cpp.
extern template class TArrayOf<uint32_t, TMethodesCardinal>;

class TArrayOfCardinal : public TArrayOf<uint32_t, TMethodesCardinal>
{
  VESTRAL_CLASSE(TArrayOfCardinal)
public:
  using TArrayOf::TArrayOf;
};
