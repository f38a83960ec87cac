/*
 * Lets the generic array hold field pointers: copying builds a new field from the source's
 * structure, and comparing goes by name or by address according to the mode.
 */
#include "store/ArrayOfChamp.h"

#include "core/ArrayOfImpl.h"
#include "platform/Cp1252.h"
#include "platform/Exceptions.h"

template class TArrayOf<TCustomChamp*, TMethodesArrayOfChamp>;
VESTRAL_CLASSE_IMPL(TArrayOfChamp, TCustomArrayOf)

void TMethodesArrayOfChamp::Copier(TCustomChamp* const& aValeur, TCustomChamp*& aCopie, TCustomParametre* aParametre) {
  auto* lParametre = dynamic_cast<TParametreAssignationChamp*>(aParametre);
  // The parameter is checked before the value, so a wrong parameter throws even for a null field.
  if (!lParametre) throw EInvalidCast("Transtypage incorrect");
  aCopie = nullptr;
  if (!aValeur) return;
  // The copy is a new object that the container does not free; its owner must delete it.
  aCopie = dynamic_cast<TCustomChamp*>(aValeur->ClassType()->CreerNu());
  if (aCopie) aCopie->AssignerStructure(*aValeur, *lParametre);
}

int8_t TMethodesArrayOfChamp::Comparer(TCustomChamp* const& a, TCustomChamp* const& b, int32_t aMode, int32_t) {
  if (aMode == 0) {
    int r = CompareText(a ? a->Nom : std::string(), b ? b->Nom : std::string());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  if (aMode == 1) {
    auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  return 0;
}

std::string TMethodesArrayOfChamp::Tracer(TCustomChamp* const& aValeur, bool aDetail, TCustomTraceur* aTraceur) {
  return aValeur ? aValeur->Tracer(aDetail, aTraceur) : std::string();
}
