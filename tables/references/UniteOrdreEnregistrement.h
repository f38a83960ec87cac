// A table whose full section is written in record-number order (index 0)
// rather than ident order; an ident list is written as the template does.
#pragma once

#include "tables/ModeleTable.h"

class TUniteOrdreEnregistrement : public TUniteTable {
 public:
  using TUniteTable::TUniteTable;
  void EcrireTable(TStream& aFlux, const TypeLongSet* aListe) override {
    if (aListe)
      TUniteTable::EcrireTable(aFlux, aListe);
    else
      EcrireTableEnOrdreEnregistrement(aFlux);
  }
};
