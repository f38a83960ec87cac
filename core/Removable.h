// Object list (owning its items) that the application frees at its next loop
// turn unless Conserver takes it back. Freeing it earlier by hand is allowed.
#pragma once

#include "core/ObjetInterfacable.h"

class TCustomRemovable : public TListeObjetsInterfacable, public ILiberable {
  VESTRAL_CLASSE(TCustomRemovable)
public:
  // Hands itself to the application at once.
  TCustomRemovable();
  ~TCustomRemovable() override;

  void LibererAuProchainTour() override;
  void Conserver() override { Conserve(); }
  // True when it was waiting to be freed.
  bool Conserve();
};
