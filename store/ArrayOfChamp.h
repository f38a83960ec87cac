#pragma once
// Container of field objects (not owned). Copy: a bare field of the source's
// class filled by its structure copy (the parameter must be a
// TParametreAssignationChamp). Compare mode 0: names; mode 1: addresses.

#include "core/ArrayOf.h"
#include "store/CustomChamp.h"

struct TMethodesArrayOfChamp {
  static void Copier(TCustomChamp* const& aValeur, TCustomChamp*& aCopie, TCustomParametre* aParametre);
  static int8_t Comparer(TCustomChamp* const& a, TCustomChamp* const& b, int32_t aMode, int32_t aParametre);
  static std::string Tracer(TCustomChamp* const& aValeur, bool aDetail, TCustomTraceur* aTraceur);
};

extern template class TArrayOf<TCustomChamp*, TMethodesArrayOfChamp>;

class TArrayOfChamp : public TArrayOf<TCustomChamp*, TMethodesArrayOfChamp> {
  VESTRAL_CLASSE(TArrayOfChamp)
 public:
  using TArrayOf::TArrayOf;
};
