#include "core/Removable.h"

#include "core/ApplicationTarvelle.h"

VESTRAL_CLASSE_IMPL(TCustomRemovable, TListeObjetsInterfacable)

TCustomRemovable::TCustomRemovable() : TListeObjetsInterfacable(true) { LibererAuProchainTour(); }

TCustomRemovable::~TCustomRemovable() { Conserve(); }

void TCustomRemovable::LibererAuProchainTour() { ApplicationTarvelleCourante()->AjouterObjetALiberer(this); }

bool TCustomRemovable::Conserve() {
  // At program end the application may already be gone: nothing to take back.
  TApplicationTarvelle* a = ApplicationTarvelleExistante();
  return a && a->RetirerObjetALiberer(this);
}
