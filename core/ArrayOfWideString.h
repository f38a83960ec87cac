/*
 * Defines a container of UTF-16 strings by giving TArrayOf a struct of static copy, compare and
 * trace functions.
 */
#pragma once
// Container of std::u16string values (see core/ArrayOf.h).

#include <cstdint>
#include <string>

#include "core/ArrayOf.h"

struct TMethodesWideString
{
  static void Copier(std::u16string const& aValeur, std::u16string& aCopie, TCustomParametre* aParametre);
  static int8_t Comparer(std::u16string const& a, std::u16string const& b, int32_t aMode, int32_t aParametre);
  static std::string Tracer(std::u16string const& aValeur, bool aDetail, TCustomTraceur* aTraceur);
};

// Including files do not instantiate the template themselves; one source file must hold the
// explicit instantiation, or linking fails.
extern template class TArrayOf<std::u16string, TMethodesWideString>;

class TArrayOfWideString : public TArrayOf<std::u16string, TMethodesWideString>
{
  VESTRAL_CLASSE(TArrayOfWideString)
public:
  using TArrayOf::TArrayOf;
};
