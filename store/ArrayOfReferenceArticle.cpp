/*
 * Copies, orders and describes references made of a table and a row number. Copying can move a
 * reference to another base, comparing goes either by address and row or by the values of one
 * column, and the text forms are left to TCustomTable except for the short trace.
 */
#include "store/ArrayOfReferenceArticle.h"

#include "core/ArrayOfImpl.h"
#include "store/Base.h"
#include "store/ChampReference.h"
#include "store/CustomTable.h"
#include "store/Table.h"

template class TArrayOf<TypeReferenceArticle, TMethodesReferenceArticle>;
VESTRAL_CLASSE_IMPL(TArrayOfReferenceArticle, TCustomArrayOf)

void TMethodesReferenceArticle::Copier(TypeReferenceArticle const& aValeur, TypeReferenceArticle& aCopie,
                                       TCustomParametre* aParametre) {
  aCopie = aValeur;
  // A copied base refers to its own tables: the reference moves to the
  // destination base's table of the same article class.
  auto* p = dynamic_cast<TParametreAssignationChamp*>(aParametre);
  // With no source base in the parameter the reference keeps its table; with a source base but no
  // destination, the table becomes null while the row number stays.
  if (p && p->BaseSource && aValeur.Table)
    aCopie.Table = p->BaseDestination ? p->BaseDestination->TableDeClasse(aValeur.Table->ClasseArticle) : nullptr;
}

int8_t TMethodesReferenceArticle::Comparer(TypeReferenceArticle const& a, TypeReferenceArticle const& b, int32_t aMode,
                                           int32_t aParametre) {
  // Parameter (or, from an index key part, mode) n: column n of the referenced rows.
  int32_t n = aParametre != 0 ? aParametre : aMode;
  // When a table or the column is missing on either side, the order falls back to address and row.
  if (n != 0 && a.Table && b.Table) {
    TCustomChamp* lA = a.Table->GetChamp(n);
    TCustomChamp* lB = b.Table->GetChamp(n);
    if (lA && lB) {
      // The receiver is b's field and its row goes last, after the field and row of a.
      int32_t r = lB->Comparer(*lA, a.IndiceArticle, b.IndiceArticle, 0, 0);
      return r == 254 ? 1 : static_cast<int8_t>(r < 0 ? -1 : (r > 0 ? 1 : 0));
    }
  }
  auto x = reinterpret_cast<uintptr_t>(a.Table), y = reinterpret_cast<uintptr_t>(b.Table);
  if (x != y) return x < y ? -1 : 1;
  // As unsigned, row -1 becomes 4294967295 and sorts after row 5.
  auto i = static_cast<uint32_t>(a.IndiceArticle), j = static_cast<uint32_t>(b.IndiceArticle);
  return i == j ? 0 : (i < j ? -1 : 1);
}

void TMethodesReferenceArticle::Texte(TypeReferenceArticle const& aValeur, std::string& aTexte) {
  aTexte = TCustomTable::TexteArticle(aValeur.Table, aValeur.IndiceArticle);
}

std::string TMethodesReferenceArticle::Tracer(TypeReferenceArticle const& aValeur, bool aDetail,
                                              TCustomTraceur* aTraceur) {
  if (!aValeur.Table || aValeur.IndiceArticle == AucuneLigne) return "";
  if (aDetail) return TCustomTable::TracerArticle(aValeur.Table, aValeur.IndiceArticle, aTraceur);
  TCustomTraceur* t = aTraceur ? aTraceur : TraceurParDefaut();
  std::string lTexte = t->DebutBloc("classe", "TMethodesReferenceArticle");
  // The level is raised for the block's content and put back before the closing line.
  t->SetNiveau(t->GetNiveau() + 1);
  lTexte += t->TracerValeur("IndiceArticle", std::to_string(aValeur.IndiceArticle));
  lTexte += t->TracerValeur("Table", aValeur.Table->Tracer(aDetail, t));
  t->SetNiveau(t->GetNiveau() - 1);
  lTexte += t->FinBloc("classe");
  return lTexte;
}
