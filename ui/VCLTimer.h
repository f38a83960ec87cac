// The toolkit's timer: the platform timer with one spare integer.
#pragma once

#include "platform/StdCtrls.h"

class TKalTimer : public TTimer {
  VESTRAL_CLASSE(TKalTimer)
 public:
  explicit TKalTimer(TComponent* AOwner = nullptr) : TTimer(AOwner) {}
  int Valeur = 0;
};
