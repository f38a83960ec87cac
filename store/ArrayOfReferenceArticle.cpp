#include "store/ArrayOfReferenceArticle.h"

#include "core/ArrayOfImpl.h"
#include "store/ChampReference.h"
#include "store/CustomTable.h"

template class TArrayOf<TypeReferenceArticle, TMethodesReferenceArticle>;
VESTRAL_CLASSE_IMPL(TArrayOfReferenceArticle, TCustomArrayOf)

void TMethodesReferenceArticle::Copier(TypeReferenceArticle const& aValeur, TypeReferenceArticle& aCopie,
                                       TCustomParametre* aParametre) {
  if (auto* p = dynamic_cast<TParametreAssignationChamp*>(aParametre))
    aCopie = TMethodesChamp<TypeReferenceArticle>::Copier(aValeur, *p);
  else
    aCopie = aValeur;
}

int8_t TMethodesReferenceArticle::Comparer(TypeReferenceArticle const& a, TypeReferenceArticle const& b, int32_t,
                                           int32_t aParametre) {
  int r = TMethodesChamp<TypeReferenceArticle>::Comparer(a, b, 0, aParametre);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void TMethodesReferenceArticle::Texte(TypeReferenceArticle const& aValeur, std::string& aTexte) {
  aTexte = TCustomTable::TexteArticle(aValeur.Table, aValeur.IndiceArticle);
}

std::string TMethodesReferenceArticle::Tracer(TypeReferenceArticle const& aValeur, bool aDetail,
                                              TCustomTraceur* aTraceur) {
  if (!aValeur.Table || aValeur.IndiceArticle == AucuneLigne) return "";
  if (aDetail) return TCustomTable::TracerArticle(aValeur.Table, aValeur.IndiceArticle);
  TCustomTraceur* t = aTraceur ? aTraceur : TraceurParDefaut();
  std::string lTexte = t->DebutBloc("classe", "TMethodesReferenceArticle");
  t->SetNiveau(t->GetNiveau() + 1);
  lTexte += t->TracerValeur("IndiceArticle", std::to_string(aValeur.IndiceArticle));
  lTexte += t->TracerValeur("Table", aValeur.Table->Tracer(aDetail));
  t->SetNiveau(t->GetNiveau() - 1);
  lTexte += t->FinBloc("classe");
  return lTexte;
}
