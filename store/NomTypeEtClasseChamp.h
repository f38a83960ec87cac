/*
 * Declares the registry array: the generic container does the storage, and the static methods
 * below tell it how to copy, order and trace an entry.
 */
#pragma once
// Registry entries {type name, field class}, compared by name without regard to case.

#include "core/ArrayOf.h"
#include "store/TypesArticle.h"

struct TMethodesNomTypeEtClasseChamp {
  static void Copier(TypeNomTypeEtClasseChamp const& aValeur, TypeNomTypeEtClasseChamp& aCopie,
                     TCustomParametre* aParametre);
  static int8_t Comparer(TypeNomTypeEtClasseChamp const& a, TypeNomTypeEtClasseChamp const& b, int32_t aMode,
                         int32_t aParametre);
  static std::string Tracer(TypeNomTypeEtClasseChamp const& aValeur, bool aDetail, TCustomTraceur* aTraceur);
};

// Keeps including files from instantiating the template themselves; the single instantiation is in
// the .cpp file.
extern template class TArrayOf<TypeNomTypeEtClasseChamp, TMethodesNomTypeEtClasseChamp>;

class TArrayOfTypeNomTypeEtClasseChamp : public TArrayOf<TypeNomTypeEtClasseChamp, TMethodesNomTypeEtClasseChamp> {
  VESTRAL_CLASSE(TArrayOfTypeNomTypeEtClasseChamp)
 public:
  using TArrayOf::TArrayOf;
};
