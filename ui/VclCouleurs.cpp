/*
 * Converts colours between RGB and the 0..240 hue, lightness and saturation scale, derives
 * readable or shifted colours from that, and paints text and hatching on a canvas. The colour
 * helpers go through CouleurVersTSL, and those that shift lightness come back through
 * TSLVersCouleur; integer rounding in both directions means a round trip can be off by a unit for
 * some colours. The text painters draw with a transparent background and put the previous
 * background mode back, so a caller's canvas keeps it.
 */
#include "ui/VclCouleurs.h"

#include <algorithm>

namespace VclCouleurs_detail {

constexpr int HLSMAX = 240, RGBMAX = 255, TEINTE_INDEFINIE = 160;

// Gives one channel's level at hue h, between m1 and m2. With HLSMAX at 240 it climbs for 40
// units, stays at m2 up to 120, falls back until 160 and is m1 for the rest. Adding HLSMAX / 12
// rounds the division: m1 = 0, m2 = 240, h = 20 gives (4800 + 20) / 40 = 120. One wrap is enough
// because callers shift a 0..240 hue by 80 at most.
int ValeurTeinte(int m1, int m2, int h) {
  if (h < 0) h += HLSMAX;
  if (h > HLSMAX) h -= HLSMAX;
  if (h < HLSMAX / 6) return m1 + ((m2 - m1) * h + HLSMAX / 12) / (HLSMAX / 6);
  if (h < HLSMAX / 2) return m2;
  if (h < HLSMAX * 2 / 3) return m1 + ((m2 - m1) * (HLSMAX * 2 / 3 - h) + HLSMAX / 12) / (HLSMAX / 6);
  return m1;
}

}  // namespace VclCouleurs_detail


TSL CouleurVersTSL(TColor aCouleur) {
  TColor c = ColorToRGB(aCouleur);
  int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  int cmax = std::max({r, g, b}), cmin = std::min({r, g, b});
  TSL t;
  int l = ((cmax + cmin) * VclCouleurs_detail::HLSMAX + VclCouleurs_detail::RGBMAX) / (2 * VclCouleurs_detail::RGBMAX);
  t.Luminosite = static_cast<uint16_t>(l);
  // Greys must leave here: the hue divides by cmax - cmin, and for black the saturation would
  // divide by zero too.
  if (cmax == cmin) {
    t.Saturation = 0;
    t.Teinte = VclCouleurs_detail::TEINTE_INDEFINIE;
    return t;
  }
  int s;
  if (l <= VclCouleurs_detail::HLSMAX / 2) s = ((cmax - cmin) * VclCouleurs_detail::HLSMAX + (cmax + cmin) / 2) / (cmax + cmin);
  else s = ((cmax - cmin) * VclCouleurs_detail::HLSMAX + (2 * VclCouleurs_detail::RGBMAX - cmax - cmin) / 2) / (2 * VclCouleurs_detail::RGBMAX - cmax - cmin);
  int d = cmax - cmin;
  // Each distance from the maximum is scaled to 0..40, and the strongest channel picks the base
  // hue: 0 for red, 80 for green, 160 for blue. Magenta has bd = 0 and gd = 40, so h = -40, which
  // wraps to 200.
  int rd = ((cmax - r) * (VclCouleurs_detail::HLSMAX / 6) + d / 2) / d;
  int gd = ((cmax - g) * (VclCouleurs_detail::HLSMAX / 6) + d / 2) / d;
  int bd = ((cmax - b) * (VclCouleurs_detail::HLSMAX / 6) + d / 2) / d;
  int h;
  if (r == cmax) h = bd - gd;
  else if (g == cmax) h = VclCouleurs_detail::HLSMAX / 3 + rd - bd;
  else h = 2 * VclCouleurs_detail::HLSMAX / 3 + gd - rd;
  if (h < 0) h += VclCouleurs_detail::HLSMAX;
  if (h > VclCouleurs_detail::HLSMAX) h -= VclCouleurs_detail::HLSMAX;
  t.Teinte = static_cast<uint16_t>(h);
  t.Saturation = static_cast<uint16_t>(s);
  return t;
}

TColor TSLVersCouleur(const TSL& aTsl) {
  int h = aTsl.Teinte, l = aTsl.Luminosite, s = aTsl.Saturation;
  if (s == 0) {
    int v = l * VclCouleurs_detail::RGBMAX / VclCouleurs_detail::HLSMAX;
    return RGB(v, v, v);
  }
  // m2 is the highest channel level and m1 the lowest, placed evenly around the lightness. Navy
  // (160, 60, 240) gives m2 = 120 and m1 = 0; blue is read at hue 80, on the plateau, and becomes
  // (120 * 255 + 120) / 240 = 128.
  int m2 = l <= VclCouleurs_detail::HLSMAX / 2 ? (l * (VclCouleurs_detail::HLSMAX + s) + VclCouleurs_detail::HLSMAX / 2) / VclCouleurs_detail::HLSMAX : l + s - (l * s + VclCouleurs_detail::HLSMAX / 2) / VclCouleurs_detail::HLSMAX;
  int m1 = 2 * l - m2;
  auto canal = [&](int hh) { return std::clamp((VclCouleurs_detail::ValeurTeinte(m1, m2, hh) * VclCouleurs_detail::RGBMAX + VclCouleurs_detail::HLSMAX / 2) / VclCouleurs_detail::HLSMAX, 0, 255); };
  return RGB(canal(h + VclCouleurs_detail::HLSMAX / 3), canal(h), canal(h - VclCouleurs_detail::HLSMAX / 3));
}

TColor CouleurTexteSurFond(TColor aFond) {
  TSL t = CouleurVersTSL(ColorToRGB(aFond));
  // TColor stores blue-green-red, so 0x00FFFF is yellow. In the middle band the hue decides, and a
  // grey counts as hue 160: 0x808080 has lightness 120 and therefore gets yellow text.
  if (t.Luminosite <= 90) return 0x00FFFF;
  if (t.Luminosite <= 160) return t.Teinte > 120 ? 0x00FFFF : 0x000000;
  return 0x000000;
}

TColor CouleurContrastee(TColor aCouleur, TColor aFond) {
  TSL fond = CouleurVersTSL(ColorToRGB(aFond));
  TSL t = CouleurVersTSL(ColorToRGB(aCouleur));
  // Only lightness changes. A background at 75 or below forces 210 whatever the colour was;
  // otherwise the colour loses 30, stopping at 0.
  t.Luminosite = fond.Luminosite <= 75 ? 210 : static_cast<uint16_t>(std::max(0, int(t.Luminosite) - 30));
  return TSLVersCouleur(t);
}

TColor AssombrirCouleur(TColor aCouleur, int aQuantite) {
  // The mask drops the top byte before conversion, so a plain RGB value is expected here.
  TSL t = CouleurVersTSL(aCouleur & 0xFFFFFF);
  t.Luminosite = static_cast<uint16_t>(std::max(0, int(t.Luminosite) - aQuantite));
  return TSLVersCouleur(t);
}

TColor EclaircirCouleur(TColor aCouleur, int aQuantite) {
  TSL t = CouleurVersTSL(aCouleur & 0xFFFFFF);
  // Capped at HLSMAX, since a larger lightness would be off the scale that TSLVersCouleur works
  // on.
  t.Luminosite = static_cast<uint16_t>(std::min(VclCouleurs_detail::HLSMAX, int(t.Luminosite) + aQuantite));
  return TSLVersCouleur(t);
}

void DessinerTexteCentreEnRelief(TCanvas& aCanvas, const TRect& aRect, const std::string& aTexte, bool aSimple) {
  // The fill comes before the empty test, so an empty text still erases the rectangle.
  aCanvas.FillRect(aRect);
  if (aTexte.empty()) return;
  TRect r = aRect;
  TRect mesure = Rect(0, 0, aRect.Width(), 0);
  // Measures the wrapped text without drawing it; the free space found is then split between both
  // sides to centre the block.
  aCanvas.DrawText(aTexte, mesure, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
  int libreL = aRect.Width() - mesure.Width() - 4;
  int libreH = aRect.Height() - mesure.Height();
  int p = aSimple ? 1 : 0;
  if (libreL > 0) InflateRect(r, -((libreL - p) / 2), 0);
  if (libreH > 0) InflateRect(r, 0, -((libreH - p) / 2));
  TBkMode mode = aCanvas.BkMode();
  aCanvas.SetBkMode(TRANSPARENT);
  if (!aSimple) {
    aCanvas.Font.Color = clBtnHighlight;
    // The highlight copy goes first, one pixel right and down, so that the shadow copy drawn at
    // the true position covers it.
    TRect r1 = r;
    OffsetRect(r1, 1, 1);
    aCanvas.DrawText(aTexte, r1, DT_WORDBREAK | DT_CENTER);
    aCanvas.Font.Color = clBtnShadow;
  }
  aCanvas.DrawText(aTexte, r, DT_WORDBREAK | DT_CENTER);
  aCanvas.SetBkMode(mode);
}

void DessinerTexteCellule(TCanvas& aCanvas, const TRect& aRect, int aMarge, int aDecalageHaut,
                          const std::string& aTexte, unsigned aFormat) {
  aCanvas.FillRect(aRect);
  TRect r = aRect;
  r.Left += aMarge;
  r.Right -= aMarge;
  r.Top += aDecalageHaut;
  DessinerTexteTransparent(aCanvas, r, aTexte, aFormat);
}

void DessinerTexteTransparent(TCanvas& aCanvas, const TRect& aRect, const std::string& aTexte, unsigned aFormat) {
  TBkMode mode = aCanvas.BkMode();
  aCanvas.SetBkMode(TRANSPARENT);
  TRect r = aRect;
  unsigned f = aFormat;
  // Centring is dropped when the text needs more than the width less 3 pixels: in a 60-pixel area,
  // 70 + 4 exceeds 61, so the text is drawn from the left with 3-pixel insets and its start stays
  // visible.
  if ((f & DT_CENTER) && aCanvas.TextWidth(aTexte) + 4 > r.Width() + 1) {
    f &= ~DT_CENTER;
    r.Left += 3;
    r.Right -= 3;
  }
  if (!(f & DT_WORDBREAK)) f |= DT_SINGLELINE;
  // Without this flag an ampersand in the data would be taken as a shortcut mark and not shown.
  f |= DT_NOPREFIX;
  aCanvas.DrawText(aTexte, r, f);
  aCanvas.SetBkMode(mode);
}

void DessinerHachures(TCanvas& aCanvas, const TRect& aRect, int aPas, TColor aCouleurY, TColor aCouleurX) {
  if (aPas <= 0) return;
  int hauteur = aRect.Height();
  // c is where a diagonal would meet the line of the top edge. Past the right edge the start
  // slides down that side, and past Left + height the end slides along the bottom. For a 10 by 10
  // square at the origin, c = 15 runs from (9, 5) to (4, 10).
  for (int c = aRect.Left; c < aRect.Right + hauteur; c += aPas) {
    int x1, y1, x2, y2;
    if (c <= aRect.Right) {
      x1 = c - 1;
      y1 = aRect.Top;
    } else {
      x1 = aRect.Right - 1;
      y1 = aRect.Top + c - aRect.Right;
    }
    if (c <= aRect.Left + hauteur) {
      x2 = aRect.Left - 1;
      y2 = aRect.Top + c - aRect.Left;
    } else {
      x2 = c - hauteur - 1;
      y2 = aRect.Bottom;
    }
    aCanvas.MoveTo(x1, y1);
    aCanvas.LineTo(x2, y2);
    // Switching after the stroke means the first line uses whatever colour the pen had on entry.
    aCanvas.Pen.Color = aCanvas.Pen.Color == aCouleurX ? aCouleurY : aCouleurX;
  }
}

void DessinerTexteIncline(TCanvas& aCanvas, const std::string& aTexte, int aX, int aY, int aAngle) {
  TFont sauve = aCanvas.Font;
  // Escapement counts tenths of a degree, so aAngle is in whole degrees; the saved font is
  // restored below.
  aCanvas.Font.Escapement = aAngle * 10;
  aCanvas.Font.PitchAndFamily = 1;
  TBkMode mode = aCanvas.BkMode();
  aCanvas.SetBkMode(TRANSPARENT);
  aCanvas.TextOut(aX, aY, aTexte);
  aCanvas.SetBkMode(mode);
  aCanvas.Font = sauve;
}
