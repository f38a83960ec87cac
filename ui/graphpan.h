// A panel that lets its owner paint over it (OnPaint after the panel's own painting).
#pragma once

#include "platform/StdCtrls.h"

class TGraphicPanel : public TPanel {
  VESTRAL_CLASSE(TGraphicPanel)
 public:
  explicit TGraphicPanel(TComponent* AOwner = nullptr) : TPanel(AOwner) {}
  TNotifyEvent OnPaint;
  void Paint() override {
    TPanel::Paint();
    if (OnPaint) OnPaint(this);
  }
};
