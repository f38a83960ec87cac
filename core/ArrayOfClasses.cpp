/*
 * Instantiates the container of class references, which are copied as pointers and ordered by
 * class name.
 */
#include "core/ArrayOfClasses.h"

#include "core/ArrayOfImpl.h"
#include "platform/Cp1252.h"

template class TArrayOf<const TClass*, TMethodesClasses>;
VESTRAL_CLASSE_IMPL(TArrayOfClasses, TCustomArrayOf)

void TMethodesClasses::Copier(const TClass* const& aValeur, const TClass*& aCopie, TCustomParametre*)
{
  aCopie = aValeur;
}

int8_t TMethodesClasses::Comparer(const TClass* const& a, const TClass* const& b, int32_t aMode, int32_t)
{
  // A null class counts as an empty name. The int result is reduced to its sign so that narrowing
  // to int8_t cannot change it.
  int c = CompareText(a ? a->Nom : "", b ? b->Nom : "");
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string TMethodesClasses::Tracer(const TClass* const& aValeur, bool aDetail, TCustomTraceur* aTraceur)
{
  return TCustomArrayOf::TracerBlocElement(aTraceur, "TClass", "Classe", aValeur ? aValeur->Nom : "");
}
