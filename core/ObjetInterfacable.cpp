/*
 * Defines the two uncounted classes' support and the release hooks, initially null.
 */
#include "core/ObjetInterfacable.h"

VESTRAL_CLASSE_IMPL(TObjetInterfacable, TObject)
VESTRAL_CLASSE_IMPL(TListeObjetsInterfacable, TObjectList)

ProcLiberation LibererAuProchainTourApplication = nullptr;
ProcLiberation ConserverApplication = nullptr;
