/*
 * Supplies the copy, ordering and trace operations that the generic array needs to hold article
 * pointers, and instantiates that array here.
 */
#include "store/ArrayOfArticle.h"

#include "core/ArrayOfImpl.h"
#include "store/Article.h"

template class TArrayOf<TArticle*, TMethodesArrayOfArticle>;
VESTRAL_CLASSE_IMPL(TArrayOfArticle, TCustomArrayOf)

void TMethodesArrayOfArticle::Copier(TArticle* const& aValeur, TArticle*& aCopie, TCustomParametre*) {
  aCopie = aValeur;
}

int8_t TMethodesArrayOfArticle::Comparer(TArticle* const& a, TArticle* const& b, int32_t aMode, int32_t) {
  if (aMode == 0) {
    int32_t r = TArticle::Comparer(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  if (aMode == 1) {
    if (a == b) return 0;
    // A null article counts as handle 0 and so sorts before created ones, whose handles start at
    // 1.
    return (a ? a->Handle : 0) < (b ? b->Handle : 0) ? -1 : 1;
  }
  return 0;
}

std::string TMethodesArrayOfArticle::Tracer(TArticle* const& aValeur, bool aDetail, TCustomTraceur* aTraceur) {
  return aValeur ? aValeur->Tracer(aDetail, aTraceur) : std::string();
}
