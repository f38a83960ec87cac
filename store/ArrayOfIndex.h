#pragma once
// Container of indexes (not owned). Copy: a bare TIndex filled by its
// structure copy (the parameter must be a TParametreAssignationIndex);
// indexes compare by name.

#include "core/ArrayOf.h"
#include "store/Index.h"

struct TMethodesArrayOfIndex {
  static void Copier(TIndex* const& aValeur, TIndex*& aCopie, TCustomParametre* aParametre);
  static int8_t Comparer(TIndex* const& a, TIndex* const& b, int32_t aMode, int32_t aParametre);
  static std::string Tracer(TIndex* const& aValeur, bool aDetail, TCustomTraceur* aTraceur);
};

extern template class TArrayOf<TIndex*, TMethodesArrayOfIndex>;

class TArrayOfIndex : public TArrayOf<TIndex*, TMethodesArrayOfIndex> {
  VESTRAL_CLASSE(TArrayOfIndex)
 public:
  using TArrayOf::TArrayOf;
};

#include "store/ArrayOfChamp.h"

// A table's indexes, freed with it; two indexes never share a name.
class TIndexesPossedes : public TListePossedante<TArrayOfIndex> {
 public:
  TIndexesPossedes() { this->SetAvecDoublons(false); }
};
