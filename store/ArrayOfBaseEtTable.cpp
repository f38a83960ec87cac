/*
 * Gives the generic array its copy, comparison and trace for pairs of a base and a table, and
 * instantiates the array for them.
 */
#include "store/ArrayOfBaseEtTable.h"

#include "core/ArrayOfImpl.h"
#include "platform/Format.h"
#include "store/Base.h"
#include "store/CustomTable.h"

template class TArrayOf<TypeBaseEtTable, TMethodesBaseEtTable>;
VESTRAL_CLASSE_IMPL(TArrayOfBaseEtTable, TCustomArrayOf)

void TMethodesBaseEtTable::Copier(TypeBaseEtTable const& aValeur, TypeBaseEtTable& aCopie, TCustomParametre*) {
  aCopie = aValeur;
}

int8_t TMethodesBaseEtTable::Comparer(TypeBaseEtTable const& a, TypeBaseEtTable const& b, int32_t, int32_t) {
  // Addresses are compared as integers, which also gives a null base a place: two pairs with a
  // null base are equal whatever their tables.
  auto x = reinterpret_cast<uintptr_t>(a.Base), y = reinterpret_cast<uintptr_t>(b.Base);
  return x < y ? -1 : (y < x ? 1 : 0);
}

std::string TMethodesBaseEtTable::Tracer(TypeBaseEtTable const& aValeur, bool, TCustomTraceur* aTraceur) {
  // Null members are traced as NIL, so a half-filled pair can be traced.
  const std::string lBase = aValeur.Base ? aValeur.Base->TexteTrace() : std::string("NIL");
  const std::string lTable =
      aValeur.Table ? Format("%s de %s", {aValeur.Table->ClassName(), aValeur.Table->NomClasseArticle()})
                    : std::string("NIL");
  return TCustomArrayOf::TracerBlocElement(aTraceur, "TypeBaseEtTable", "Base", lBase, [&](TCustomTraceur* t) {
    return t->TracerValeur("Table", lTable);
  });
}
