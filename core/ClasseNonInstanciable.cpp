/*
 * Implementation half of the VESTRAL_CLASSE declaration, with TObject as parent.
 */
#include "core/ClasseNonInstanciable.h"

VESTRAL_CLASSE_IMPL(TClasseNonInstanciable, TObject)
