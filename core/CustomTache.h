// A task the application runs when idle (abstract).
#pragma once

#include "platform/Classes.h"

class TCustomTache : public TObject {
  VESTRAL_CLASSE(TCustomTache)
public:
  virtual void Executer() = 0;

  // The application frees the task after it has run.
  bool LibererApresExecution = false;
  // The application puts the task back at the end of its queue after it has run.
  bool Repetitive = false;
};
