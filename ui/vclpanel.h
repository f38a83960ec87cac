// Container panels: two bevels with their own colours, a border band in the
// panel's colour, a disabled colour, a centred caption and resize
// notifications; TKalPanel keeps its children inside the bevels;
// TKalPanelOmbre draws a graded shadow at its right and bottom.
#pragma once

#include "platform/StdCtrls.h"

class TKalCustomPanel : public TCustomControl {
  VESTRAL_CLASSE(TKalCustomPanel)
 public:
  explicit TKalCustomPanel(TComponent* AOwner = nullptr);

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut b);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut b);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int v);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int v);
  TColor BevelInnerLightColor() const { return innerLight_; }
  TColor BevelInnerShadowColor() const { return innerShadow_; }
  TColor BevelOuterLightColor() const { return outerLight_; }
  TColor BevelOuterShadowColor() const { return outerShadow_; }
  void SetBevelInnerLightColor(TColor c) { couleur(innerLight_, c); }
  void SetBevelInnerShadowColor(TColor c) { couleur(innerShadow_, c); }
  void SetBevelOuterLightColor(TColor c) { couleur(outerLight_, c); }
  void SetBevelOuterShadowColor(TColor c) { couleur(outerShadow_, c); }
  TColor DisabledColor() const { return disabledColor_; }
  void SetDisabledColor(TColor c) { couleur(disabledColor_, c); }
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle b);
  bool Locked = false;
  TNotifyEvent OnPreResize, OnPostResize;

  void Paint() override;
  // Keeps the children off the system border (bsSingle).
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void Dispatch(TMessage& m) override;
  void SetEnabled(bool v) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  // Reading an old form: the boolean property "ShowHints" is applied to ShowHint.
  bool LireProprieteAncienne(const std::string& aNom, bool aValeur);

 protected:
  virtual void PreResize() { if (OnPreResize) OnPreResize(this); }
  virtual void PostResize() { if (OnPostResize) OnPostResize(this); }
  // Face colour: DisabledColor while disabled (unless clNone), else Color.
  TColor CouleurFace() const;
  // The system border of bsSingle, a sunken edge of LargeurBordureSysteme()
  // pixels drawn around the whole panel; shrinks the rectangle.
  int LargeurBordureSysteme() const { return borderStyle_ == bsSingle ? 2 : 0; }
  void PeindreBordureSysteme(TCanvas& c, TRect& r);
  void PeindreLegende(TCanvas& c, TRect r);
  template <class T>
  void couleur(T& champ, T v) {
    if (champ == v) return;
    champ = v;
    Invalidate();
  }
  TAlignment alignment_ = taCenter;
  TBevelCut bevelInner_ = bvNone, bevelOuter_ = bvRaised;
  int bevelWidth_ = 1, borderWidth_ = 0;
  TColor innerLight_ = clBtnHighlight, outerLight_ = clBtnHighlight, innerShadow_ = clBtnShadow,
         outerShadow_ = clBtnShadow;
  TColor disabledColor_ = clBtnFace;
  TBorderStyle borderStyle_ = bsNone;
};

class TKalPanel : public TKalCustomPanel {
  VESTRAL_CLASSE(TKalPanel)
 public:
  explicit TKalPanel(TComponent* AOwner = nullptr) : TKalCustomPanel(AOwner) {}
  void AlignControls(TControl* AControl, TRect& Rect) override;
};

class TKalPanelOmbre : public TKalCustomPanel {
  VESTRAL_CLASSE(TKalPanelOmbre)
 public:
  explicit TKalPanelOmbre(TComponent* AOwner = nullptr);
  TColor BorderColor() const { return innerLight_; }
  void SetBorderColor(TColor c) { couleur(innerLight_, c); }
  TColor LightShadowColor() const { return outerLight_; }
  void SetLightShadowColor(TColor c) { couleur(outerLight_, c); }
  TColor DarkShadowColor() const { return outerShadow_; }
  void SetDarkShadowColor(TColor c) { couleur(outerShadow_, c); }
  int ShadowWidth() const { return bevelWidth_; }
  void SetShadowWidth(int v) { SetBevelWidth(v); }
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void EffacerFond() override;
  void Paint() override;
};
