/*
 * Implements panels that draw nested frames around a caption and keep aligned children inside
 * them. Paint works from the outside in, each frame shrinking the rectangle left for the next, and
 * AlignControls takes the matching widths off the children's area. A change to one of the two
 * therefore needs the same change in the other. Setters that alter a frame store the value,
 * realign the children, then ask for a repaint.
 */
#include "ui/vclpanel.h"

#include <algorithm>

#include "platform/Cp1252.h"

VESTRAL_CLASSE_IMPL(TKalCustomPanel, TCustomControl)
VESTRAL_CLASSE_IMPL(TKalPanel, TKalCustomPanel)
VESTRAL_CLASSE_IMPL(TKalPanelOmbre, TKalCustomPanel)

TKalCustomPanel::TKalCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  w_ = 185;
  h_ = 41;
  color_ = clBtnFace;
  ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csDoubleClicks | csSetCaption | csOpaque;
}

void TKalCustomPanel::SetAlignment(TAlignment a) {
  alignment_ = a;
  Invalidate();
}

void TKalCustomPanel::SetBevelInner(TBevelCut b) {
  if (b == bevelInner_) return;
  bevelInner_ = b;
  Realign();
  Invalidate();
}

void TKalCustomPanel::SetBevelOuter(TBevelCut b) {
  if (b == bevelOuter_) return;
  bevelOuter_ = b;
  Realign();
  Invalidate();
}

void TKalCustomPanel::SetBevelWidth(int v) {
  if (v == bevelWidth_) return;
  bevelWidth_ = v;
  Realign();
  Invalidate();
}

void TKalCustomPanel::SetBorderWidth(int v) {
  if (v == borderWidth_) return;
  borderWidth_ = v;
  Realign();
  Invalidate();
}

void TKalCustomPanel::SetBorderStyle(TBorderStyle b) {
  if (b == borderStyle_) return;
  borderStyle_ = b;
  Realign();
  Invalidate();
}

// Accepts the property name "ShowHints", in any letter case, and stores its value in ShowHint.
// Returning false tells the caller that the name was not handled here.
bool TKalCustomPanel::LireProprieteAncienne(const std::string& aNom, bool aValeur) {
  if (!SameText(aNom, "ShowHints")) return false;
  ShowHint = aValeur;
  return true;
}

void TKalCustomPanel::SetEnabled(bool v) {
  if (v == enabled_) return;
  TCustomControl::SetEnabled(v);
}

void TKalCustomPanel::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_ENABLEDCHANGED:
      Invalidate();
      // Children take the panel's state whatever their own was before. The loop runs over a copy
      // because a child's reaction may change controles_, which would invalidate the iterators.
      for (TControl* c : std::vector<TControl*>(controles_)) c->SetEnabled(enabled_);
      break;
    case CM_TEXTCHANGED:
      Invalidate();
      break;
    default:
      TCustomControl::Dispatch(m);
  }
}

void TKalCustomPanel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Compared before the base call, which replaces the old size. A plain move, or a change while
  // loading, calls neither resize hook.
  bool taille = AWidth != w_ || AHeight != h_;
  if (taille && !Loading()) PreResize();
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (taille && !Loading()) PostResize();
}

// clNone means that no special colour was chosen, so a disabled panel then keeps its normal one.
TColor TKalCustomPanel::CouleurFace() const {
  if (!enabled_ && disabledColor_ != clNone) return disabledColor_;
  return color_;
}

void TKalCustomPanel::PeindreBordureSysteme(TCanvas& c, TRect& r) {
  if (borderStyle_ != bsSingle) return;
  // Each Frame3D also shrinks r by one pixel per side, so the caller goes on inside the border.
  c.Frame3D(r, clBtnShadow, clBtnHighlight, 1);
  c.Frame3D(r, cl3DDkShadow, cl3DLight, 1);
}

void TKalCustomPanel::AlignControls(TControl* AControl, TRect& r) {
  InflateRect(r, -LargeurBordureSysteme(), -LargeurBordureSysteme());
  TCustomControl::AlignControls(AControl, r);
}

void TKalCustomPanel::PeindreLegende(TCanvas& c, TRect r) {
  c.Brush.Style = bsClear;
  c.Font = font_;
  int h = c.TextHeight("W");
  // A caption as tall as the room left, or taller, is not drawn at all. Otherwise it is centred:
  // with r from 5 to 36 and h = 13, the top is (5 + 36 - 13) / 2 = 14 and the bottom 27.
  if (!caption_.empty() && h < r.Height()) {
    r.Top = (r.Top + r.Bottom - h) / 2;
    r.Bottom = r.Top + h;
    unsigned fl = DT_EXPANDTABS | DT_VCENTER | DT_SINGLELINE;
    if (alignment_ == taCenter) fl |= DT_CENTER;
    else if (alignment_ == taRightJustify) fl |= DT_RIGHT;
    TBkMode mode = c.BkMode();
    c.SetBkMode(TRANSPARENT);
    c.DrawText(caption_.substr(0, 255), r, fl);
    c.SetBkMode(mode);
  }
  c.Brush.Style = bsSolid;
}

void TKalCustomPanel::Paint() {
  TCanvas& c = Canvas();
  TRect r = Rect(0, 0, w_, h_);
  // Captures r by reference, so each bevel narrows what the next step paints. A lowered bevel is a
  // raised one with the two colours swapped.
  auto biseau = [&](TBevelCut b, TColor clair, TColor ombre) {
    if (b == bvNone) return;
    if (b == bvLowered) c.Frame3D(r, ombre, clair, bevelWidth_);
    else c.Frame3D(r, clair, ombre, bevelWidth_);
  };
  PeindreBordureSysteme(c, r);
  biseau(bevelOuter_, outerLight_, outerShadow_);
  c.Frame3D(r, color_, color_, borderWidth_);
  biseau(bevelInner_, innerLight_, innerShadow_);
  c.Brush.Color = CouleurFace();
  c.Brush.Style = bsSolid;
  c.FillRect(r);
  PeindreLegende(c, r);
}

void TKalPanel::AlignControls(TControl* AControl, TRect& r) {
  // Must add up to what Paint draws: two bevels of 2 around a border of 3 give 7 pixels per side.
  // The system border is left to the base method, or it would count twice.
  int b = borderWidth_ + (bevelOuter_ != bvNone ? bevelWidth_ : 0) + (bevelInner_ != bvNone ? bevelWidth_ : 0);
  InflateRect(r, -b, -b);
  TKalCustomPanel::AlignControls(AControl, r);
}

TKalPanelOmbre::TKalPanelOmbre(TComponent* AOwner) : TKalCustomPanel(AOwner) {
  borderWidth_ = 2;
  bevelWidth_ = 2;
  innerLight_ = clBtnHighlight;
  outerLight_ = clBtnShadow;
  outerShadow_ = clBtnShadow;
}

void TKalPanelOmbre::AlignControls(TControl* AControl, TRect& r) {
  InflateRect(r, -borderWidth_, -borderWidth_);
  InflateRect(r, -bevelWidth_, -bevelWidth_);
  TKalCustomPanel::AlignControls(AControl, r);
}

void TKalPanelOmbre::EffacerFond() {
  TCanvas& c = Canvas();
  // The shadow leaves strips along the top and left uncovered; the parent's colour there makes the
  // panel seem to float.
  c.Brush.Color = parent_ ? parent_->Color() : color_;
  c.Brush.Style = bsSolid;
  c.FillRect(Rect(0, 0, w_, h_));
}

void TKalPanelOmbre::Paint() {
  TCanvas& c = Canvas();
  TRect r = Rect(0, 0, w_, h_);
  const int S = bevelWidth_;
  PeindreBordureSysteme(c, r);
  // System colours have to be resolved first, since their red, green and blue parts cannot be read
  // directly.
  TColor L = ColorToRGB(outerLight_), D = ColorToRGB(outerShadow_);
  int pasR = 0, pasV = 0, pasB = 0, diviseur = 1;
  if (S >= 2) {
    pasR = GetRValue(D) - GetRValue(L);
    pasV = GetGValue(D) - GetGValue(L);
    pasB = GetBValue(D) - GetBValue(L);
    // Dividing by S - 1 makes the last pass land exactly on the end colour: from 100 to 200 with S
    // = 3, the passes give 100, 150, 200. Below 2 the steps stay 0 and the divisor 1, which avoids
    // a division by zero.
    diviseur = S - 1;
  }
  r.Left += S;
  r.Top += S;
  TPen sauve = c.Pen;
  c.Pen.Width = 1;
  c.Pen.Style = psSolid;
  for (int i = 0; i < S; ++i) {
    c.Pen.Color = RGB(GetRValue(L) + i * pasR / diviseur, GetGValue(L) + i * pasV / diviseur,
                      GetBValue(L) + i * pasB / diviseur);
    c.Polyline({{r.Right - S - 1 + i, r.Top + S + i},
                {r.Right - 1, r.Top + S + i},
                {r.Right - 1, r.Bottom - 1},
                {r.Left + S + i, r.Bottom - 1},
                {r.Left + S + i, r.Bottom - S - 1 + i}});
    // Each pass moves one pixel inwards. After S passes the right and bottom have lost as much as
    // the left and top: 185 x 41 with S = 2 leaves (2, 2, 183, 39).
    r.Right -= 1;
    r.Bottom -= 1;
  }
  c.Pen = sauve;
  c.Frame3D(r, innerLight_, innerLight_, borderWidth_);
  c.Brush.Color = CouleurFace();
  c.Brush.Style = bsSolid;
  c.FillRect(r);
  PeindreLegende(c, r);
}
