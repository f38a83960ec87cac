/*
 * Ties the generic container to std::string through static element functions.
 */
#pragma once
// Container of std::string values (see core/ArrayOf.h).

#include <cstdint>
#include <string>

#include "core/ArrayOf.h"

struct TMethodesString
{
  // The copy is deep, as std::string owns its characters, so changing one array's text leaves the
  // other's alone.
  static void Copier(std::string const& aValeur, std::string& aCopie, TCustomParametre* aParametre);
  static int8_t Comparer(std::string const& a, std::string const& b, int32_t aMode, int32_t aParametre);
  static std::string Tracer(std::string const& aValeur, bool aDetail, TCustomTraceur* aTraceur);
};

extern template class TArrayOf<std::string, TMethodesString>;

class TArrayOfString : public TArrayOf<std::string, TMethodesString>
{
  VESTRAL_CLASSE(TArrayOfString)
public:
  using TArrayOf::TArrayOf;
};
