// Speed button: a windowless button with a glyph and a caption, placed each on
// its own side with its own margins, two bevels and an optional border; it can
// stay down in a group or act as a dialog push button (Default, Cancel,
// ModalResult).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/Controls.h"
#include "platform/Graphics.h"

enum TKalButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom, blGlyphCenter };
enum TKalButtonAlign : uint8_t { baLeft, baRight, baTop, baBottom, baCenter };
// The values run from 0 to 3 and index couleurs_ directly in ColorBtn and SetColorBtn, with no
// bounds check. A new state needs larger arrays, and reordering the values changes which colour
// belongs to which state.
enum TKalButtonState : uint8_t { bsUp, bsDisabled, bsDown, bsExclusive };
using TKalNumGlyphs = int;

class TGlyphList;

// Glyph images of one button, built per state on first use and kept in the shared cache.
class TButtonGlyph {
 public:
  TButtonGlyph();
  ~TButtonGlyph();
  // Public data: assigning Glyph, TransparentColor or NumGlyphs runs no code of this class, so
  // dropping images already built is a separate step.
  TBitmap Glyph;
  TColor TransparentColor = clOlive;
  int NumGlyphs = 1;
  void Invalider();
  // Image of a state and the colour drawn transparent; null when the glyph is empty.
  const TBitmap* Image(TKalButtonState etat, TColor& transparente);
  // Number of cached lists in the process (tests).
  static int NombreListesCache();
 private:
  // All four entries are spelled out because a shorter initialiser would leave the rest at 0,
  // which could pass for a real index.
  std::array<int, 4> indices_{-1, -1, -1, -1};
  // Lists are shared: two buttons with 16 by 16 glyphs add a single list to the cache, and it goes
  // away once both buttons are destroyed. One button must therefore not treat the list as its own.
  TGlyphList* liste_ = nullptr;
};

class TKalSpeedButton : public TGraphicControl {
  VESTRAL_CLASSE(TKalSpeedButton)
 public:
  explicit TKalSpeedButton(TComponent* AOwner = nullptr);
  ~TKalSpeedButton() override;

  bool AllowAllUp() const { return allowAllUp_; }
  // Reaches beyond this button: the other buttons of the group take the same value.
  void SetAllowAllUp(bool v);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int v);
  bool Down() const { return down_; }
  // A button whose group index is 0 refuses to go down and stays up.
  void SetDown(bool v);
  bool Flat() const { return flat_; }
  void SetFlat(bool v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  bool Default() const { return default_; }
  void SetDefault(bool v);
  bool Cancel = false;
  TModalResult ModalResult = mrNone;

  TColor BevelInnerLightColor() const { return innerLight_; }
  TColor BevelInnerShadowColor() const { return innerShadow_; }
  TColor BevelOuterLightColor() const { return outerLight_; }
  TColor BevelOuterShadowColor() const { return outerShadow_; }
  void SetBevelInnerLightColor(TColor c) { changer(innerLight_, c); }
  void SetBevelInnerShadowColor(TColor c) { changer(innerShadow_, c); }
  void SetBevelOuterLightColor(TColor c) { changer(outerLight_, c); }
  void SetBevelOuterShadowColor(TColor c) { changer(outerShadow_, c); }
  int BevelInnerWidth() const { return innerWidth_; }
  int BevelOuterWidth() const { return outerWidth_; }
  void SetBevelInnerWidth(int v) { changer(innerWidth_, v); }
  void SetBevelOuterWidth(int v) { changer(outerWidth_, v); }
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle b) { changer(borderStyle_, b); }
  TColor ColorBtn(TKalButtonState i) const { return couleurs_[i]; }
  void SetColorBtn(TKalButtonState i, TColor c) { changer(couleurs_[i], c); }

  const TBitmap& Glyph() const { return glyphe_.Glyph; }
  // The bitmap's shape sets NumGlyphs when the width is a whole multiple of the height: 64 by 16
  // gives 4. A multiple above 4 gives 1, as with 80 by 16, and an uneven shape such as 50 by 16
  // leaves the count alone.
  void SetGlyph(const TBitmap& b);
  TColor GlyphTransparentColor() const { return glyphe_.TransparentColor; }
  void SetGlyphTransparentColor(TColor c);
  TKalNumGlyphs NumGlyphs() const { return glyphe_.NumGlyphs; }
  // Values above 4 are brought down to 4.
  void SetNumGlyphs(TKalNumGlyphs n);

  TKalButtonLayout Layout() const { return layout_; }
  void SetLayout(TKalButtonLayout l) { changer(layout_, l); }
  TKalButtonAlign GlyphAlign() const { return glyphAlign_; }
  void SetGlyphAlign(TKalButtonAlign a) { changer(glyphAlign_, a); }
  TKalButtonAlign CaptionAlign() const { return captionAlign_; }
  void SetCaptionAlign(TKalButtonAlign a) { changer(captionAlign_, a); }
  TAlignment CaptionAlignment() const { return captionAlignment_; }
  void SetCaptionAlignment(TAlignment a) { changer(captionAlignment_, a); }
  int CaptionHorizMargin() const { return chm_; }
  int CaptionVertMargin() const { return cvm_; }
  int GlyphHorizMargin() const { return ghm_; }
  int GlyphVertMargin() const { return gvm_; }
  // The four margin setters drop a value below -1 silently and keep the previous margin. -1 is
  // also the starting value, so a caller can go back to it.
  void SetCaptionHorizMargin(int v) { if (v >= -1) changer(chm_, v); }
  void SetCaptionVertMargin(int v) { if (v >= -1) changer(cvm_, v); }
  void SetGlyphHorizMargin(int v) { if (v >= -1) changer(ghm_, v); }
  void SetGlyphVertMargin(int v) { if (v >= -1) changer(gvm_, v); }
  int Spacing() const { return spacing_; }
  void SetSpacing(int v) { changer(spacing_, v); }
  bool WithFontDisabled() const { return withFontDisabled_; }
  void SetWithFontDisabled(bool v) { changer(withFontDisabled_, v); }
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v) { changer(wordWrap_, v); }

  TKalButtonState Etat() const { return etat_; }
  bool SourisDedans() const { return sourisDedans_; }

  // Result of the layout: glyph position and caption rectangle in client coordinates.
  struct Disposition {
    TPoint PosGlyphe;
    TPoint TailleGlyphe;
    TRect RectTexte;
  };
  // Needs no painting, so placement can be checked with a rectangle and offset chosen by the
  // caller.
  Disposition CalculerDisposition(const TRect& aClient, TPoint aDecalage);

  void Loaded() override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // Copies ModalResult to the form even when it is mrNone, which overwrites a result the form
  // already held.
  void Click() override;
  void DblClick() override;
  void Dispatch(TMessage& m) override;

 private:
  // Stores and repaints only on a real change, so setting the same value again costs no redraw.
  // Both arguments must have the same type, since T is deduced from each. Setters with further
  // effects, such as SetDown or SetGroupIndex, are declared without an inline body instead of
  // going through here.
  template <class T>
  void changer(T& champ, T v) {
    if (champ == v) return;
    champ = v;
    Invalidate();
  }
  void MettreAJourGroupe();
  void SuivreSouris();
  unsigned DrapeauxTexte() const;

  // transparent_ starts true, so the parent shows through the button's face until it is changed.
  bool allowAllUp_ = false, down_ = false, flat_ = false, transparent_ = true, default_ = false;
  int groupIndex_ = 0;
  TColor innerLight_ = clBtnHighlight, innerShadow_ = clBtnShadow, outerLight_ = clBtnHighlight,
         outerShadow_ = clBtnShadow;
  int innerWidth_ = 0, outerWidth_ = 1;
  TBorderStyle borderStyle_ = bsSingle;
  // Indexed by TKalButtonState: up, disabled, down, exclusive.
  std::array<TColor, 4> couleurs_{clBtnFace, clBtnFace, clBtnFace, clBtnFace};
  TButtonGlyph glyphe_;
  TKalButtonLayout layout_ = blGlyphLeft;
  TKalButtonAlign glyphAlign_ = baCenter, captionAlign_ = baCenter;
  TAlignment captionAlignment_ = taLeftJustify;
  int chm_ = -1, cvm_ = -1, ghm_ = -1, gvm_ = -1;
  int spacing_ = 4;
  bool withFontDisabled_ = true, wordWrap_ = false;
  // Separate from down_: holding the mouse on an ungrouped button gives bsDown while down_ stays
  // false, whereas a grouped button that stays down shows bsExclusive.
  TKalButtonState etat_ = bsUp;
  bool sourisDedans_ = false, glisse_ = false;
};
