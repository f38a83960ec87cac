/*
 * Implements a speed button with a glyph, a caption, groups and a flat look. TButtonGlyph cuts a
 * strip of pictures into one image per state and keeps them in lists shared by all glyphs of the
 * same size. The mouse handlers and SetDown change etat_ and ask for a repaint; Paint then gets
 * the positions from CalculerDisposition and the picture from the glyph. Buttons of one group know
 * each other only through the CM_BUTTONPRESSED message their parent broadcasts.
 */
#include "ui/VCLBtns.h"

#include <algorithm>
#include <vector>

#include "platform/Cp1252.h"
#include "platform/Forms.h"

VESTRAL_CLASSE_IMPL(TKalSpeedButton, TGraphicControl)

// Image list of one glyph size: slots taken first free, freed by clearing their bit.
class TGlyphList {
 public:
  TGlyphList(int w, int h) : Largeur(w), Hauteur(h) {}
  int Largeur, Hauteur;
  // The returned slot number stays good until Supprimer, because slots are reused but never moved.
  int Ajouter(const TBitmap& b, TColor transparente) {
    size_t i = 0;
    while (i < utilises_.size() && utilises_[i]) ++i;
    if (i == utilises_.size()) {
      images_.emplace_back();
      // The three vectors grow together, so one index serves them all.
      transparentes_.push_back(clNone);
      utilises_.push_back(false);
    }
    images_[i] = b;
    transparentes_[i] = transparente;
    utilises_[i] = true;
    ++Nombre;
    return static_cast<int>(i);
  }
  void Supprimer(int i) {
    // A slot out of range or already free is ignored, which keeps Nombre from being lowered twice.
    if (i < 0 || i >= static_cast<int>(utilises_.size()) || !utilises_[i]) return;
    utilises_[i] = false;
    --Nombre;
  }
  // The reference holds until the next Ajouter, which may write to a freed slot or grow the vector
  // and move its bitmaps.
  const TBitmap& Image(int i) const { return images_[i]; }
  TColor Transparente(int i) const { return transparentes_[i]; }
  int Nombre = 0;

 private:
  std::vector<TBitmap> images_;
  std::vector<TColor> transparentes_;
  std::vector<bool> utilises_;
};

namespace VCLBtns_detail {

struct TGlyphCache {
  // Held by pointer, so the addresses kept by the glyphs survive growth of the vector.
  std::vector<std::unique_ptr<TGlyphList>> listes;
  TGlyphList* Liste(int w, int h) {
    for (auto it = listes.rbegin(); it != listes.rend(); ++it)
      if ((*it)->Largeur == w && (*it)->Hauteur == h) return it->get();
    listes.push_back(std::make_unique<TGlyphList>(w, h));
    return listes.back().get();
  }
  // Destroys a list once its last slot is free; while another glyph still uses it, nothing
  // happens.
  void Rendre(TGlyphList* l) {
    if (!l || l->Nombre != 0) return;
    listes.erase(std::remove_if(listes.begin(), listes.end(), [&](auto& p) { return p.get() == l; }), listes.end());
  }
};

TGlyphCache* Cache = nullptr;
// Counts the living TButtonGlyph objects; the last one to go deletes the cache.
int NombreDetenteurs = 0;

bool EstEnfonce(TKalButtonState e) { return e == bsDown || e == bsExclusive; }

}  // namespace VCLBtns_detail


// ---- TButtonGlyph ----

TButtonGlyph::TButtonGlyph() {
  if (!VCLBtns_detail::Cache) VCLBtns_detail::Cache = new VCLBtns_detail::TGlyphCache();
  ++VCLBtns_detail::NombreDetenteurs;
}

TButtonGlyph::~TButtonGlyph() {
  // Must come first: it returns the slots and the list through the cache that may be deleted
  // below.
  Invalider();
  --VCLBtns_detail::NombreDetenteurs;
  if (VCLBtns_detail::NombreDetenteurs == 0 && VCLBtns_detail::Cache && VCLBtns_detail::Cache->listes.empty()) {
    delete VCLBtns_detail::Cache;
    VCLBtns_detail::Cache = nullptr;
  }
}

int TButtonGlyph::NombreListesCache() { return VCLBtns_detail::Cache ? static_cast<int>(VCLBtns_detail::Cache->listes.size()) : 0; }

// Frees this glyph's slots and forgets its list; the next call to Image builds them again. Call it
// before changing the bitmap, the picture count or the transparent colour, since the cached images
// and the size of the list derive from those.
void TButtonGlyph::Invalider() {
  if (liste_) {
    for (int& i : indices_) {
      if (i >= 0) liste_->Supprimer(i);
      i = -1;
    }
    TGlyphList* l = liste_;
    // Cleared before Rendre, which may destroy the list.
    liste_ = nullptr;
    if (VCLBtns_detail::Cache) VCLBtns_detail::Cache->Rendre(l);
  }
  indices_ = {-1, -1, -1, -1};
}

// Builds the picture of a state on first demand and returns it with its transparent colour, or
// null when there is nothing to draw. The pointer belongs to the shared list, so use it at once:
// another glyph added there may move it.
const TBitmap* TButtonGlyph::Image(TKalButtonState etat, TColor& transparente) {
  if (Glyph.Empty() || NumGlyphs < 1) return nullptr;
  // A 64 by 16 strip of four gives pictures of 16 by 16. A strip narrower than its count gives
  // width 0 and no image.
  int largeur = Glyph.Width() / NumGlyphs, hauteur = Glyph.Height();
  if (largeur <= 0) return nullptr;
  int index = etat;
  // A strip of one or two pictures has none for the pressed state, so it shares slot 0 with the
  // raised one.
  if (etat == bsDown && NumGlyphs < 3) index = 0;
  if (indices_[index] < 0) {
    if (!liste_) liste_ = VCLBtns_detail::Cache->Liste(largeur, hauteur);
    // A state beyond the end of the strip uses the first picture: index 3 of a strip of three
    // reads picture 0.
    int source = index < NumGlyphs ? index : 0;
    TBitmap img(largeur, hauteur);
    for (int y = 0; y < hauteur; ++y)
      for (int x = 0; x < largeur; ++x) img.SetPixel(x, y, Glyph.Pixel(source * largeur + x, y));
    TColor couleurMasque = TransparentColor;
    if (etat == bsDisabled) {
      TColor face = ColorToRGB(clBtnFace), lumiere = ColorToRGB(clBtnHighlight), ombre = ColorToRGB(clBtnShadow);
      TColor t = ColorToRGB(TransparentColor);
      TBitmap d(largeur, hauteur);
      // The strip brings its own disabled picture or borrows the first, so only its colours are
      // adapted: transparent to face, white to highlight, grey to shadow.
      if (NumGlyphs > 1) {
        for (int y = 0; y < hauteur; ++y)
          for (int x = 0; x < largeur; ++x) {
            TColor p = img.Pixel(x, y);
            if (p == t) p = face;
            else if (p == clWhite) p = lumiere;
            else if (p == clGray) p = ombre;
            d.SetPixel(x, y, p);
          }
      } else {
        // Embossed: the shape in the light colour one pixel right and down, then in shadow in place.
        for (int y = 0; y < hauteur; ++y)
          for (int x = 0; x < largeur; ++x) d.SetPixel(x, y, face);
        // Reads the source image, not the one being drawn, so the highlight pass does not alter
        // the shape for the shadow pass. White counts as background here.
        auto forme = [&](int x, int y) {
          TColor p = img.Pixel(x, y);
          return p != t && p != clWhite;
        };
        for (int y = 0; y < hauteur; ++y)
          for (int x = 0; x < largeur; ++x)
            if (forme(x, y)) d.SetPixel(x + 1, y + 1, lumiere);
        for (int y = 0; y < hauteur; ++y)
          for (int x = 0; x < largeur; ++x)
            if (forme(x, y)) d.SetPixel(x, y, ombre);
      }
      img = d;
      // The background was painted in the face colour, so that colour becomes the transparent one.
      couleurMasque = clBtnFace;
    }
    indices_[index] = liste_->Ajouter(img, ColorToRGB(couleurMasque));
  }
  transparente = liste_->Transparente(indices_[index]);
  return &liste_->Image(indices_[index]);
}

// ---- TKalSpeedButton ----

TKalSpeedButton::TKalSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  w_ = 23;
  h_ = 22;
  ControlStyle = csCaptureMouse | csDoubleClicks;
  parentFont_ = true;
  color_ = clBtnFace;
}

TKalSpeedButton::~TKalSpeedButton() { MarquerDestruction(); }

void TKalSpeedButton::Loaded() {
  TGraphicControl::Loaded();
  TColor t;
  // Called for its side effect: the image is in the cache before the first paint.
  glyphe_.Image(enabled_ ? bsUp : bsDisabled, t);
}

void TKalSpeedButton::SetAllowAllUp(bool v) {
  if (v == allowAllUp_) return;
  allowAllUp_ = v;
  MettreAJourGroupe();
}

void TKalSpeedButton::SetGroupIndex(int v) {
  if (v == groupIndex_) return;
  groupIndex_ = v;
  MettreAJourGroupe();
}

// Without a group a button cannot stay down. In a group without AllowAllUp a button that is down
// refuses to rise; it is released only when another goes down, because Dispatch then writes down_
// directly.
void TKalSpeedButton::SetDown(bool v) {
  if (groupIndex_ == 0) v = false;
  if (v == down_) return;
  if (down_ && !allowAllUp_) return;
  down_ = v;
  if (v) {
    if (etat_ == bsUp) Invalidate();
    etat_ = bsExclusive;
  } else {
    etat_ = bsUp;
    Repaint();
  }
  // Only going down concerns the others, which must then rise.
  if (v) MettreAJourGroupe();
}

void TKalSpeedButton::SetFlat(bool v) { changer(flat_, v); }

void TKalSpeedButton::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  if (v) ControlStyle &= ~csOpaque;
  else ControlStyle |= csOpaque;
  Invalidate();
}

void TKalSpeedButton::SetDefault(bool v) {
  default_ = v;
  if (TCustomForm* f = GetParentForm()) f->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<intptr_t>(f->ActiveControl()));
  Invalidate();
}

void TKalSpeedButton::SetGlyph(const TBitmap& b) {
  glyphe_.Invalider();
  glyphe_.Glyph = b;
  // Guesses the count from square pictures: 64 by 16 gives 4, while 80 by 16 gives 5 and falls
  // back to 1. If the width is not a multiple of the height, the former count stays.
  if (b.Height() > 0 && b.Width() > 0 && b.Width() % b.Height() == 0) {
    int n = b.Width() / b.Height();
    SetNumGlyphs(n < 5 ? n : 1);
  }
  Invalidate();
}

void TKalSpeedButton::SetGlyphTransparentColor(TColor c) {
  if (c == glyphe_.TransparentColor) return;
  glyphe_.TransparentColor = c;
  TBitmap copie = glyphe_.Glyph;
  // The cached disabled images were made with the old transparent colour.
  glyphe_.Invalider();
  glyphe_.Glyph = copie;
  Invalidate();
}

void TKalSpeedButton::SetNumGlyphs(TKalNumGlyphs n) {
  // Never 0, because the layout and the glyph divide by this count.
  n = std::clamp(n, 1, 4);
  if (n == glyphe_.NumGlyphs) return;
  glyphe_.Invalider();
  glyphe_.NumGlyphs = n;
  Invalidate();
}

// Sends the group number and the sender; Dispatch ignores a message that comes from the button
// itself.
void TKalSpeedButton::MettreAJourGroupe() {
  if (groupIndex_ == 0 || !parent_) return;
  TMessage m{CM_BUTTONPRESSED, groupIndex_, reinterpret_cast<intptr_t>(this), 0};
  parent_->Broadcast(m);
}

unsigned TKalSpeedButton::DrapeauxTexte() const {
  unsigned f = DT_VCENTER;
  if (wordWrap_) f |= DT_WORDBREAK;
  if (captionAlignment_ == taCenter) f |= DT_CENTER;
  else if (captionAlignment_ == taRightJustify) f |= DT_RIGHT;
  if (UseRightToLeftReading()) f |= DT_RTLREADING;
  return f;
}

// Computes where the glyph and the caption go. With equal alignments they form one group, laid out
// by layout_ and then moved as a whole; with different alignments each is placed on its own.
// Positions are worked out from 0,0 and shifted to the client area at the end.
TKalSpeedButton::Disposition TKalSpeedButton::CalculerDisposition(const TRect& aClient, TPoint aDecalage) {
  const int W = aClient.Width(), H = aClient.Height();
  const int GHM = ghm_, GVM = gvm_, CHM = chm_, CVM = cvm_;
  TKalButtonLayout layout = layout_;
  // Right-to-left reading mirrors the side of the glyph, not the alignments.
  if (UseRightToLeftReading()) {
    if (layout == blGlyphLeft) layout = blGlyphRight;
    else if (layout == blGlyphRight) layout = blGlyphLeft;
  }
  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  const bool vertical = layout == blGlyphTop || layout == blGlyphBottom;
  TPoint g{0, 0};
  if (!glyphe_.Glyph.Empty()) g = TPoint{glyphe_.Glyph.Width() / glyphe_.NumGlyphs, glyphe_.Glyph.Height()};

  TCanvas mesure;
  mesure.Font = font_;
  unsigned fl = DrapeauxTexte();
  TRect zone = Rect(CHM, CVM, W - CHM, H - CVM);
  TPoint t{0, 0};
  if (!caption_.empty()) {
    TRect m = Rect(0, 0, zone.Width(), 0);
    // Only measures: the rectangle starts with the available width and no height, and DrawText
    // sets it to the size of the text.
    mesure.DrawText(caption_, m, fl | DT_CALCRECT);
    int dispoL = zone.Width(), dispoH = zone.Height();
    if (g.X > 0) {
      // A spacing of -1 means automatic, and the caption margin serves as the gap.
      int ecartH = spacing_ == -1 ? CHM : spacing_;
      int ecartV = spacing_ == -1 ? CVM : spacing_;
      if (glyphAlign_ == captionAlign_) {
        // What is left beside the glyph: with W = 100, margins of 4, a gap of 4 and a glyph of 16,
        // the caption gets 100 - 4 - 4 - 4 - 16 = 72.
        if (horizontal) dispoL = W - CHM - GHM - ecartH - g.X;
        else if (vertical) dispoH = H - CVM - GVM - ecartV - g.Y;
      } else {
        // The caption zone gives way on the glyph's side: on the left, with the same sizes, it
        // starts at 4 + 4 + 16 = 24.
        switch (glyphAlign_) {
          case baLeft: zone.Left = GHM + ecartH + g.X; break;
          case baRight: zone.Right = W - GHM - ecartH - g.X; break;
          case baTop: zone.Top = GVM + ecartV + g.Y; break;
          case baBottom: zone.Bottom = H - GVM - ecartV - g.Y; break;
          default: break;
        }
        dispoL = zone.Width();
        dispoH = zone.Height();
        // A narrower zone can wrap the text onto more lines, so its height must be measured again.
        if (m.Width() > dispoL) {
          m = Rect(0, 0, zone.Width(), 0);
          mesure.DrawText(caption_, m, fl | DT_CALCRECT);
        }
      }
    }
    t = TPoint{std::min(m.Width(), std::max(0, dispoL)), std::min(m.Height(), std::max(0, dispoH))};
  }

  TPoint pg{0, 0}, pt{0, 0};
  bool seuls = glyphAlign_ != captionAlign_;
  if (!seuls) {
    if (horizontal) {
      pg.Y = (H - g.Y + 1) / 2;
      pt.Y = (H - t.Y + 1) / 2;
    } else if (vertical) {
      pg.X = (W - g.X + 1) / 2;
      pt.X = (W - t.X + 1) / 2;
    } else {
      pg = TPoint{(W - g.X + 1) / 2, (H - g.Y + 1) / 2};
      pt = TPoint{(W - t.X + 1) / 2, (H - t.Y + 1) / 2};
    }
    // With only one of the two present there is no gap, otherwise the lone element would sit off
    // centre.
    bool ecartNul = g.X == 0 || t.X == 0;
    int ecart = ecartNul ? 0 : spacing_;
    int marge = 0;
    if (horizontal || vertical) {
      int tailleG = horizontal ? g.X : g.Y, tailleT = horizontal ? t.X : t.Y, total = horizontal ? W : H;
      if (spacing_ == -1) {
        marge = (total - tailleG - tailleT) / 3;
        ecart = ecartNul ? 0 : CHM;
      } else {
        // Centres the group: W = 100, gap 4, glyph 16 and text 40 give (100 - 4 - 16 - 40 + 1) / 2
        // = 20. With the glyph on the left it starts at 20 and the text at 40, ending at 80.
        marge = (total - ecart - tailleG - tailleT + 1) / 2;
      }
    }
    switch (layout) {
      case blGlyphLeft: pg.X = marge; pt.X = pg.X + g.X + ecart; break;
      case blGlyphRight: pg.X = W - marge - g.X; pt.X = pg.X - ecart - t.X; break;
      case blGlyphTop: pg.Y = marge; pt.Y = pg.Y + g.Y + ecart; break;
      case blGlyphBottom: pg.Y = H - marge - g.Y; pt.Y = pg.Y - ecart - t.Y; break;
      default: break;
    }
    // Moves the group by the common alignment.
    auto deplacer = [&](int dx, int dy) {
      pg.X += dx; pt.X += dx; pg.Y += dy; pt.Y += dy;
    };
    auto garderDedans = [&](bool axeY) {
      // The element that starts first across the alignment stays inside its margins.
      int debG = axeY ? pg.Y : pg.X, debT = axeY ? pt.Y : pt.X;
      bool glyphe = debG < debT;
      int debut = glyphe ? debG : debT;
      int taille = glyphe ? (axeY ? g.Y : g.X) : (axeY ? t.Y : t.X);
      int marge2 = glyphe ? (axeY ? GVM : GHM) : (axeY ? CVM : CHM);
      int total = axeY ? H : W;
      int d = 0;
      // The far edge is tested first and wins when both margins cannot hold. With H = 22, a margin
      // of 4 and a glyph of 16 centred at 3, the end 19 exceeds 18, so the group moves up by 1.
      if (debut + taille > total - marge2) d = total - marge2 - (debut + taille);
      else if (debut < marge2) d = marge2 - debut;
      if (axeY) deplacer(0, d);
      else deplacer(d, 0);
    };
    switch (glyphAlign_) {
      case baLeft: {
        // The margin is that of the element nearest the edge, or the larger one on a tie. A glyph
        // at 20 with text at 40 and a margin of 4 moves by -16, to 4 and 24.
        int m2 = pg.X < pt.X ? GHM : pt.X < pg.X ? CHM : std::max(GHM, CHM);
        deplacer(m2 - std::min(pg.X, pt.X), 0);
        garderDedans(true);
        break;
      }
      case baTop: {
        int m2 = pg.Y < pt.Y ? GVM : pt.Y < pg.Y ? CVM : std::max(GVM, CVM);
        deplacer(0, m2 - std::min(pg.Y, pt.Y));
        garderDedans(false);
        break;
      }
      case baRight: {
        int fg = pg.X + g.X, ft = pt.X + t.X;
        // Same rule on the far side, using the right edges: text ending at 80 with W = 100 and a
        // margin of 4 moves by 16.
        int m2 = fg > ft ? GHM : ft > fg ? CHM : std::max(GHM, CHM);
        deplacer(W - m2 - std::max(fg, ft), 0);
        break;
      }
      case baBottom: {
        int fg = pg.Y + g.Y, ft = pt.Y + t.Y;
        int m2 = fg > ft ? GVM : ft > fg ? CVM : std::max(GVM, CVM);
        deplacer(0, H - m2 - std::max(fg, ft));
        break;
      }
      default: break;
    }
  } else {
    // Both start centred; each alignment then overrides a single axis.
    pg = TPoint{(W - g.X + 1) / 2, (H - g.Y + 1) / 2};
    pt = TPoint{(W - t.X + 1) / 2, (H - t.Y + 1) / 2};
    switch (captionAlign_) {
      case baLeft: pt.X = CHM; break;
      case baRight: pt.X = W - CHM - t.X; break;
      case baTop: pt.Y = CVM; break;
      case baBottom: pt.Y = H - CVM - t.Y; break;
      default: break;
    }
    switch (glyphAlign_) {
      case baLeft: pg.X = GHM; break;
      case baRight: pg.X = W - GHM - g.X; break;
      case baTop: pg.Y = GVM; break;
      case baBottom: pg.Y = H - GVM - g.Y; break;
      default: break;
    }
  }
  int dx = aClient.Left + aDecalage.X, dy = aClient.Top + aDecalage.Y;
  Disposition d;
  d.PosGlyphe = TPoint{pg.X + dx, pg.Y + dy};
  d.TailleGlyphe = g;
  d.RectTexte = Bounds(pt.X + dx, pt.Y + dy, t.X, t.Y);
  // The caption rectangle takes the full width of its zone, so the alignment flags of DrawText
  // place the text within it.
  if (seuls) {
    d.RectTexte.Left = zone.Left + dx;
    d.RectTexte.Right = zone.Right + dx;
  }
  return d;
}

void TKalSpeedButton::Paint() {
  // The enabled flag is turned into a state here. Disabling a button also ends a press in
  // progress, and enabling it again restores the down look of a grouped button.
  if (!enabled_) {
    etat_ = bsDisabled;
    glisse_ = false;
  } else if (etat_ == bsDisabled) {
    etat_ = (down_ && groupIndex_ != 0) ? bsExclusive : bsUp;
  }
  TCanvas& c = Canvas();
  c.Font = font_;
  TRect client = Rect(0, 0, w_, h_);
  if (!transparent_) {
    c.Brush.Color = couleurs_[etat_];
    c.Brush.Style = bsSolid;
    c.FillRect(client);
  }
  TRect r = client;
  if (flat_) InflateRect(r, -1, -1);
  // A pressed button shifts its content by the width of its bevels: 1 + 1 moves it 2 pixels right
  // and down.
  int dec = VCLBtns_detail::EstEnfonce(etat_) ? innerWidth_ + outerWidth_ : 0;
  Disposition d = CalculerDisposition(r, TPoint{dec, dec});

  TColor transparente;
  if (const TBitmap* img = glyphe_.Image(etat_, transparente)) {
    c.DrawTransparent(d.PosGlyphe.X, d.PosGlyphe.Y, *img, transparente);
    if (caption_.empty() && default_)
      c.DrawFocusRect(Bounds(d.PosGlyphe.X, d.PosGlyphe.Y, glyphe_.Glyph.Width(), glyphe_.Glyph.Height()));
  }
  if (!caption_.empty()) {
    c.SetBkMode(TRANSPARENT);
    // Keeps the text from painting a background over the button; both settings are put back after
    // the text.
    c.Brush.Style = bsClear;
    unsigned fl = DrapeauxTexte();
    TRect rt = d.RectTexte;
    if (etat_ == bsDisabled && withFontDisabled_) {
      // The light copy is drawn first, one pixel right and down, so the shadow text lies over it.
      TRect r1 = rt;
      OffsetRect(r1, 1, 1);
      c.Font.Color = clBtnHighlight;
      c.DrawText(caption_, r1, fl);
      c.Font.Color = clBtnShadow;
      c.DrawText(caption_, rt, fl);
    } else {
      c.DrawText(caption_, rt, fl);
      if (default_) {
        TRect f = d.RectTexte;
        f.Left += 1;
        f.Right -= 1;
        c.DrawFocusRect(f);
      }
    }
    c.SetBkMode(OPAQUE);
    c.Brush.Style = bsSolid;
  }

  bool enfonce = VCLBtns_detail::EstEnfonce(etat_);
  // A flat button has a frame only while pressed, or under the mouse when enabled.
  bool cadre = !flat_ || enfonce || (sourisDedans_ && etat_ != bsDisabled);
  if (cadre) {
    TRect f = client;
    // Border, outer bevel, then inner bevel. The pressed branch swaps light and shadow, so the
    // button looks sunk.
    if (!enfonce) {
      if (borderStyle_ == bsSingle) c.Frame3D(f, clWhite, clBlack, 1);
      if (outerWidth_ > 0) c.Frame3D(f, outerLight_, outerShadow_, outerWidth_);
      if (innerWidth_ > 0) c.Frame3D(f, innerLight_, innerShadow_, innerWidth_);
    } else {
      if (borderStyle_ == bsSingle) c.Frame3D(f, clBlack, clWhite, 1);
      if (outerWidth_ > 0) c.Frame3D(f, outerShadow_, outerLight_, outerWidth_);
      if (innerWidth_ > 0) c.Frame3D(f, innerShadow_, innerLight_, innerWidth_);
    }
  }
}

void TKalSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft && enabled_) {
    // A button already down keeps its look; the press is tracked all the same.
    if (!down_) {
      etat_ = bsDown;
      Repaint();
    }
    glisse_ = true;
  }
}

void TKalSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (glisse_) {
    // While pressed, the look follows the pointer: it rises when the pointer leaves and sinks
    // again when it returns.
    TKalButtonState nouvel = bsUp;
    if (down_) nouvel = bsExclusive;
    else if (X >= 0 && X < w_ && Y >= 0 && Y <= h_) nouvel = bsDown;
    if (nouvel != etat_) {
      etat_ = nouvel;
      Repaint();
    }
  } else if (flat_) {
    SuivreSouris();
  }
}

void TKalSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  // A release whose press did not start here is ignored.
  if (!glisse_) return;
  glisse_ = false;
  bool dedans = X >= 0 && X < w_ && Y >= 0 && Y <= h_;
  if (groupIndex_ == 0) {
    etat_ = bsUp;
    // Forgotten on purpose: Dispatch acts on CM_MOUSEENTER only when this is false, so
    // SuivreSouris below can light a flat button again.
    sourisDedans_ = false;
    if (dedans) Repaint();
  } else if (dedans) {
    SetDown(!down_);
    // SetDown does not repaint when coming from the pressed state, nor when it refuses to raise
    // the button.
    if (down_) Repaint();
  } else {
    if (down_) etat_ = bsExclusive;
    Repaint();
  }
  // Comes after the state is settled, so the click handler reads the new Down value.
  if (dedans) Click();
  // The click may have closed and freed the form: only a button still in place tracks the mouse.
  SuivreSouris();
}

void TKalSpeedButton::Click() {
  // Set before the handler runs, which can therefore still change it.
  if (TCustomForm* f = GetParentForm()) f->SetModalResult(ModalResult);
  TGraphicControl::Click();
}

void TKalSpeedButton::DblClick() {
  if (down_) TGraphicControl::DblClick();
}

// Asks the form which control is under the mouse and sends itself the matching message; Dispatch
// drops it when nothing changes. Buttons that are not flat, are disabled or are being destroyed
// are skipped.
void TKalSpeedButton::SuivreSouris() {
  if (!flat_ || !enabled_ || Destroying()) return;
  TCustomForm* f = GetParentForm();
  if (f && f->ControleSousSouris() == this) Perform(CM_MOUSEENTER);
  else Perform(CM_MOUSELEAVE);
}

// The messages treated here are not passed on to the base class.
void TKalSpeedButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_BUTTONPRESSED: {
      auto* emetteur = reinterpret_cast<TKalSpeedButton*>(m.LParam);
      if (m.WParam == groupIndex_ && emetteur != this) {
        // Another button of the group went down, so this one rises, bypassing the refusal in
        // SetDown.
        if (emetteur->Down() && down_) {
          down_ = false;
          etat_ = bsUp;
          Invalidate();
        }
        // Copied from the sender, so the whole group ends up with one value.
        allowAllUp_ = emetteur->AllowAllUp();
      }
      break;
    }
    case CM_DIALOGKEY: {
      uint16_t k = static_cast<uint16_t>(m.WParam);
      bool sansModif = (m.LParam & (ssShift | ssCtrl | ssAlt)) == 0;
      // Return triggers the default button and Escape the cancel button, without Shift, Ctrl or
      // Alt. A result of 1 reports the key as used.
      if (((k == VK_RETURN && default_) || (k == VK_ESCAPE && Cancel)) && sansModif && enabled_) {
        Click();
        m.Result = 1;
      }
      break;
    }
    case CM_DIALOGCHAR: {
      char ch = static_cast<char>(m.WParam);
      // Finds the accelerator, skipping doubled ampersands, which stand for a literal one: in "A
      // && &B" the search passes the pair at 2 and stops at 5, giving B. An ampersand at the very
      // end gives none.
      size_t p = caption_.find('&');
      while (p != std::string::npos && p + 1 < caption_.size() && caption_[p + 1] == '&') p = caption_.find('&', p + 2);
      if (enabled_ && Affiche() && p != std::string::npos && p + 1 < caption_.size() &&
          MajusculeCp1252(caption_[p + 1]) == MajusculeCp1252(ch)) {
        Click();
        m.Result = 1;
      }
      break;
    }
    case CM_ENABLEDCHANGED: {
      TColor t;
      glyphe_.Image(enabled_ ? bsUp : bsDisabled, t);
      SuivreSouris();
      Repaint();
      break;
    }
    // Disabled images have system colours painted into them and must be built again.
    case CM_SYSCOLORCHANGE: {
      TBitmap copie = glyphe_.Glyph;
      glyphe_.Invalider();
      glyphe_.Glyph = copie;
      Invalidate();
      break;
    }
    case CM_MOUSEENTER: {
      TCustomForm* f = GetParentForm();
      // No highlight while the form reports a mouse capture, as when another control is being
      // dragged.
      if (flat_ && enabled_ && !sourisDedans_ && !(f && f->Capture())) {
        sourisDedans_ = true;
        Repaint();
      }
      break;
    }
    case CM_MOUSELEAVE:
      // During a press the highlight stays; MouseUp settles it through SuivreSouris.
      if (flat_ && sourisDedans_ && enabled_ && !glisse_) {
        sourisDedans_ = false;
        Repaint();
      }
      break;
    default:
      TGraphicControl::Dispatch(m);
  }
}
