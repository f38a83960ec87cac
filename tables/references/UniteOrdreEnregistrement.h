// A table whose full section is written in record-number order (index 0)
// rather than ident order; an ident list is written as the template does.
#pragma once

#include "store/Xi.h"
#include "tables/ModeleTable.h"

class TUniteOrdreEnregistrement : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;
  void EcrireTable(TStream& aFlux, const TypeLongSet* aListe) override {
    void* h = Handle();
    if (aListe || !h) {
      TUniteTable::EcrireTable(aFlux, aListe);
      return;
    }
    EmpilerPosition();
    for (bool ok = XiPremier(h, 0); ok && StatutXi > 0; ok = XiSuivant(h, 0)) EcrireEnregistrement(aFlux);
    DepilerPosition();
  }
};
