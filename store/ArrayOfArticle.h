#pragma once
// Container of articles (not owned). Compare mode 0: TArticle::Comparer;
// mode 1: creation order (Handle). No element copy.

#include "core/ArrayOf.h"
#include "store/TypesArticle.h"

struct TMethodesArrayOfArticle {
  static void Copier(TArticle* const& aValeur, TArticle*& aCopie, TCustomParametre* aParametre);
  static int8_t Comparer(TArticle* const& a, TArticle* const& b, int32_t aMode, int32_t aParametre);
  static std::string Tracer(TArticle* const& aValeur, bool aDetail, TCustomTraceur* aTraceur);
};

extern template class TArrayOf<TArticle*, TMethodesArrayOfArticle>;

class TArrayOfArticle : public TArrayOf<TArticle*, TMethodesArrayOfArticle> {
  VESTRAL_CLASSE(TArrayOfArticle)
 public:
  using TArrayOf::TArrayOf;
};
