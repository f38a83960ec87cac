// Base of classes used only through class-level (static) operations.
#pragma once

#include "platform/Classes.h"

class TClasseNonInstanciable : public TObject {
  VESTRAL_CLASSE(TClasseNonInstanciable)
protected:
  TClasseNonInstanciable() = default;
};
