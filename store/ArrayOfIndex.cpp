/*
 * Lets the generic array hold index pointers, copying an index by its structure and ordering
 * indexes by name whatever the mode.
 */
#include "store/ArrayOfIndex.h"

#include "core/ArrayOfImpl.h"
#include "platform/Cp1252.h"
#include "platform/Exceptions.h"
#include "store/Table.h"

template class TArrayOf<TIndex*, TMethodesArrayOfIndex>;
VESTRAL_CLASSE_IMPL(TArrayOfIndex, TCustomArrayOf)

void TMethodesArrayOfIndex::Copier(TIndex* const& aValeur, TIndex*& aCopie, TCustomParametre* aParametre) {
  auto* lParametre = dynamic_cast<TParametreAssignationIndex*>(aParametre);
  if (!lParametre) throw EInvalidCast("Transtypage incorrect");
  // Cleared first, so that a null source gives a null copy.
  aCopie = nullptr;
  if (!aValeur) return;
  aCopie = new TIndex();
  aCopie->AssignerStructure(*aValeur, lParametre->TableDestination);
}

int8_t TMethodesArrayOfIndex::Comparer(TIndex* const& a, TIndex* const& b, int32_t, int32_t) {
  // A null index compares as an empty name, so it equals an unnamed one.
  int r = CompareText(a ? a->Nom : std::string(), b ? b->Nom : std::string());
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

std::string TMethodesArrayOfIndex::Tracer(TIndex* const&, bool, TCustomTraceur*) { return ""; }
