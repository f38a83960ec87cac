#pragma once
// The transient tables by article class, kept sorted by class name, one per
// class. Freeing the container frees every table it still lists.

#include "core/ArrayOf.h"
#include "store/TypesArticle.h"

struct TMethodesTableDeTransitoires {
  static void Copier(TypeClasseEtTable const& aValeur, TypeClasseEtTable& aCopie, TCustomParametre* aParametre);
  static int8_t Comparer(TypeClasseEtTable const& a, TypeClasseEtTable const& b, int32_t aMode, int32_t aParametre);
  static std::string Tracer(TypeClasseEtTable const& aValeur, bool aDetail, TCustomTraceur* aTraceur);
};

extern template class TArrayOf<TypeClasseEtTable, TMethodesTableDeTransitoires>;

class TArrayOfTableDeTransitoires : public TArrayOf<TypeClasseEtTable, TMethodesTableDeTransitoires> {
  VESTRAL_CLASSE(TArrayOfTableDeTransitoires)
 public:
  TArrayOfTableDeTransitoires();
  ~TArrayOfTableDeTransitoires() override;
  // False when the class already has a table.
  bool AjouterTable(const TClasseArticle* aClasse, TTableDeTransitoires* aTable);
  bool RetirerClasse(const TClasseArticle* aClasse);
  TTableDeTransitoires* TrouverTable(const TClasseArticle* aClasse) const;
};
