/*
 * Supplies the copy, comparison and trace operations that the generic array calls for its registry
 * entries, and instantiates that array once for the program.
 */
#include "store/NomTypeEtClasseChamp.h"

#include "core/ArrayOfImpl.h"
#include "platform/Classes.h"
#include "platform/Cp1252.h"

template class TArrayOf<TypeNomTypeEtClasseChamp, TMethodesNomTypeEtClasseChamp>;
VESTRAL_CLASSE_IMPL(TArrayOfTypeNomTypeEtClasseChamp, TCustomArrayOf)

void TMethodesNomTypeEtClasseChamp::Copier(TypeNomTypeEtClasseChamp const& aValeur, TypeNomTypeEtClasseChamp& aCopie,
                                           TCustomParametre*) {
  aCopie = aValeur;
}

int8_t TMethodesNomTypeEtClasseChamp::Comparer(TypeNomTypeEtClasseChamp const& a, TypeNomTypeEtClasseChamp const& b,
                                               int32_t, int32_t) {
  // Entries whose names differ only in case compare equal, whatever their classes; the result is
  // then reduced to -1, 0 or 1 to fit the small return type.
  int r = CompareText(a.Nom, b.Nom);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

std::string TMethodesNomTypeEtClasseChamp::Tracer(TypeNomTypeEtClasseChamp const& aValeur, bool,
                                                  TCustomTraceur* aTraceur) {
  // An entry without a class is traced with an empty class name.
  const std::string lClasse = aValeur.Classe ? aValeur.Classe->Nom : "";
  return TCustomArrayOf::TracerBlocElement(aTraceur, "TypeNomTypeEtClasseChamp", "Nom", aValeur.Nom,
                                           [&](TCustomTraceur* t) { return t->TracerValeur("Classe", lClasse); });
}
