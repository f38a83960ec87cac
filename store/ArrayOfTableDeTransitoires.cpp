/*
 * Keeps the list that maps an article class to its transient table, sorted by class name with
 * duplicates refused. Lookups and removals search with a pair whose table is null, since the
 * comparison reads the class alone.
 */
#include "store/ArrayOfTableDeTransitoires.h"

#include "core/ArrayOfImpl.h"
#include "platform/Cp1252.h"
#include "store/ProprietePubliee.h"
#include "store/TableDeTransitoires.h"

template class TArrayOf<TypeClasseEtTable, TMethodesTableDeTransitoires>;
VESTRAL_CLASSE_IMPL(TArrayOfTableDeTransitoires, TCustomArrayOf)

void TMethodesTableDeTransitoires::Copier(TypeClasseEtTable const& aValeur, TypeClasseEtTable& aCopie,
                                          TCustomParametre*) {
  aCopie = aValeur;
}

int8_t TMethodesTableDeTransitoires::Comparer(TypeClasseEtTable const& a, TypeClasseEtTable const& b, int32_t,
                                              int32_t) {
  // The class pointer decides equality; the names only place different classes.
  if (a.Classe == b.Classe) return 0;
  return CompareText(a.Classe ? a.Classe->Nom : "", b.Classe ? b.Classe->Nom : "") < 0 ? -1 : 1;
}

std::string TMethodesTableDeTransitoires::Tracer(TypeClasseEtTable const&, bool, TCustomTraceur*) { return ""; }

TArrayOfTableDeTransitoires::TArrayOfTableDeTransitoires() : TArrayOf(32, true) {
  SetAvecDoublons(false);
  SetToujoursTrie(true);
}

TArrayOfTableDeTransitoires::~TArrayOfTableDeTransitoires() {
  // Each table withdraws its own pair when freed.
  while (NombreElements > 0) {
    const int32_t lAvant = NombreElements;
    TTableDeTransitoires* t = GetElement(0).Table;
    delete t;
    // A pair that its table did not withdraw, or whose table is null, is removed here; otherwise
    // the loop would never end.
    if (NombreElements == lAvant) SupprimerEtDecaler(0, false);
  }
}

bool TArrayOfTableDeTransitoires::AjouterTable(const TClasseArticle* aClasse, TTableDeTransitoires* aTable) {
  // On refusal the list does not hold the table, which stays with the caller.
  return Ajouter(TypeClasseEtTable{aClasse, aTable}) != -1;
}

bool TArrayOfTableDeTransitoires::RetirerClasse(const TClasseArticle* aClasse) {
  int32_t i;
  if (!Chercher(TypeClasseEtTable{aClasse, nullptr}, i, DEBUT_RECHERCHE)) return false;
  // Only the pair goes; the table itself is not freed.
  SupprimerEtDecaler(i, false);
  return true;
}

TTableDeTransitoires* TArrayOfTableDeTransitoires::TrouverTable(const TClasseArticle* aClasse) const {
  int32_t i;
  return Chercher(TypeClasseEtTable{aClasse, nullptr}, i, DEBUT_RECHERCHE) ? GetElement(i).Table : nullptr;
}
