/*
 * Gives the abstract task its class definition; subclasses provide Executer.
 */
#include "core/CustomTache.h"

VESTRAL_CLASSE_IMPL(TCustomTache, TObject)
