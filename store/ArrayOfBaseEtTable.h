/*
 * Declares the element operations for base and table pairs and the container class built on them.
 */
#pragma once
// {base, table} pairs, compared by base address alone.

#include "core/ArrayOf.h"
#include "store/TypesArticle.h"

struct TMethodesBaseEtTable {
  static void Copier(TypeBaseEtTable const& aValeur, TypeBaseEtTable& aCopie, TCustomParametre* aParametre);
  static int8_t Comparer(TypeBaseEtTable const& a, TypeBaseEtTable const& b, int32_t aMode, int32_t aParametre);
  static std::string Tracer(TypeBaseEtTable const& aValeur, bool aDetail, TCustomTraceur* aTraceur);
};

// Keeps including files from instantiating the array themselves; the instantiation is in
// ArrayOfBaseEtTable.cpp.
extern template class TArrayOf<TypeBaseEtTable, TMethodesBaseEtTable>;

class TArrayOfBaseEtTable : public TArrayOf<TypeBaseEtTable, TMethodesBaseEtTable> {
  VESTRAL_CLASSE(TArrayOfBaseEtTable)
 public:
  using TArrayOf::TArrayOf;
};
