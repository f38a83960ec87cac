// Comparison of two objects: through IComparable when both answer it, else by
// address (a fixed but arbitrary order of distinct objects).
#pragma once

#include <cstdint>

#include "core/ObjetInterfacable.h"

class IComparable : public virtual IInterface {
public:
  // Negative, zero or positive; callers use the low byte as a signed value.
  virtual std::int32_t ComparerA(TObject* aAutre, std::int32_t aParametre) = 0;
};

class TCustomComparable : public TObjetInterfacable, public IComparable {
  VESTRAL_CLASSE(TCustomComparable)
public:
  // Abstract: raises EAbstractError in this class.
  std::int32_t ComparerA(TObject* aAutre, std::int32_t aParametre) override;

  static std::int8_t Comparer(TObject* a, TObject* b, std::int32_t aParametre);
};
