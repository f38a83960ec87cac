#pragma once
// Article references. Parameter 0 compares by table address then row; a
// parameter n compares the values of column n of the referenced rows.

#include "core/ArrayOf.h"
#include "store/TypesArticle.h"

struct TMethodesReferenceArticle {
  static void Copier(TypeReferenceArticle const& aValeur, TypeReferenceArticle& aCopie, TCustomParametre* aParametre);
  static int8_t Comparer(TypeReferenceArticle const& a, TypeReferenceArticle const& b, int32_t aMode,
                         int32_t aParametre);
  static std::string Tracer(TypeReferenceArticle const& aValeur, bool aDetail, TCustomTraceur* aTraceur);
  // One-line text of the referenced row.
  static void Texte(TypeReferenceArticle const& aValeur, std::string& aTexte);
};

extern template class TArrayOf<TypeReferenceArticle, TMethodesReferenceArticle>;

class TArrayOfReferenceArticle : public TArrayOf<TypeReferenceArticle, TMethodesReferenceArticle> {
  VESTRAL_CLASSE(TArrayOfReferenceArticle)
 public:
  using TArrayOf::TArrayOf;
};
