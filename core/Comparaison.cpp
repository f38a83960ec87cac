/*
 * Orders two objects by IComparable when both offer it, otherwise by address, with 0 for the same
 * object or two nulls.
 */
#include "core/Comparaison.h"

#include <cstdint>

#include "platform/Exceptions.h"

VESTRAL_CLASSE_IMPL(TCustomComparable, TObjetInterfacable)

std::int32_t TCustomComparable::ComparerA(TObject*, std::int32_t) { throw EAbstractError(); }

std::int8_t TCustomComparable::Comparer(TObject* a, TObject* b, std::int32_t aParametre) {
  auto* ca = dynamic_cast<IComparable*>(a);
  auto* cb = dynamic_cast<IComparable*>(b);
  // Only the low byte survives: 300 gives 44 and 256 gives 0, so ComparerA should answer within
  // -128 to 127.
  if (ca && cb) return static_cast<std::int8_t>(ca->ComparerA(b, aParametre) & 0xFF);
  // Full-width addresses: truncating them could make distinct objects equal.
  const auto pa = reinterpret_cast<std::uintptr_t>(a);
  const auto pb = reinterpret_cast<std::uintptr_t>(b);
  if (pa == pb) return 0;
  return pa < pb ? -1 : 1;
}
