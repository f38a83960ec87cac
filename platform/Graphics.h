// Colours, fonts, pens, brushes, pictures and the canvas of the GUI adapter.
//
// Colours are 24-bit blue-green-red integers (low byte red). System colours
// are negative values (0x80000000 | index) resolved through one fixed table
// (see ColorToRGB) so that pixel tests do not depend on a desktop theme.
// The canvas paints on a QImage with GDI rules: a rectangle (l, t, r, b)
// covers x in [l, r) and y in [t, b); LineTo leaves out its last pixel.
// Text measurement goes through IMetriquesPolice, which tests replace with
// fixed metrics so that geometry comes out exactly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QImage;
class QFont;

using TColor = int32_t;

// System colours (index in the low byte).
constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// Fixed system palette (the classic grey desktop):
//   clBtnFace, clMenu, clScrollBar, cl3DLight  $C0C0C0
//   clBtnHighlight, clWindow                    $FFFFFF
//   clBtnShadow, clGrayText                     $808080
//   clBtnText, clWindowText, clMenuText, clInfoText, cl3DDkShadow, clWindowFrame  $000000
//   clHighlight, clActiveCaption                $800000 (navy)
//   clHighlightText, clCaptionText              $FFFFFF
//   clInactiveCaption                           $808080
//   clInfoBk                                    $E1FFFF
//   clBackground                                $808000
TColor ColorToRGB(TColor c);
inline uint8_t GetRValue(TColor c) { return static_cast<uint8_t>(c & 0xFF); }
inline uint8_t GetGValue(TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
inline uint8_t GetBValue(TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }
inline TColor RGB(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }
// QRgb (0xAARRGGBB) of a colour.
uint32_t CouleurVersQRgb(TColor c);
TColor QRgbVersCouleur(uint32_t rgb);

struct TPoint {
  int X = 0, Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool Vide() const { return Right <= Left || Bottom <= Top; }
  bool Contient(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  bool operator==(const TRect&) const = default;
};
inline TRect Rect(int l, int t, int r, int b) { return TRect{l, t, r, b}; }
inline TRect Bounds(int l, int t, int w, int h) { return TRect{l, t, l + w, t + h}; }
inline TPoint Point(int x, int y) { return TPoint{x, y}; }
void InflateRect(TRect& r, int dx, int dy);
void OffsetRect(TRect& r, int dx, int dy);
TRect IntersectRect(const TRect& a, const TRect& b);
int MulDiv(int a, int b, int c);  // a*b/c rounded half away from zero; -1 when c is 0

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

class TFont {
 public:
  std::string Name = "MS Sans Serif";
  int Height = -11;  // negative: character height in pixels (em size)
  TFontStyles Style = 0;
  TColor Color = clWindowText;
  int Escapement = 0;  // tenths of a degree, anticlockwise
  uint8_t PitchAndFamily = 0;
  std::function<void()> OnChange;

  int Size() const;       // points at 96 DPI
  void SetSize(int points);
  void Assign(const TFont& f);
  bool operator==(const TFont& f) const;
  void Changed() { if (OnChange) OnChange(); }
  // The Qt font ("Arial" is served by Liberation Sans).
  QFont VersQFont() const;
};

enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum TPenMode : uint8_t { pmCopy, pmNot, pmXor, pmNotXor };
struct TPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
};

enum TBrushStyle : uint8_t { bsSolid, bsClear };
struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

// Text measurement used by the canvas, the labels and the layouts.
class IMetriquesPolice {
 public:
  virtual ~IMetriquesPolice() = default;
  virtual int LargeurTexte(const TFont& f, const std::string& texte1252) = 0;
  virtual int HauteurLigne(const TFont& f) = 0;
};
// Metrics in use; Qt's font metrics unless a replacement is installed.
IMetriquesPolice& MetriquesPolice();
// Installs a replacement (nullptr restores Qt's). Tests use MetriquesFixes.
void DefinirMetriquesPolice(std::shared_ptr<IMetriquesPolice> m);

// Fixed metrics: every character is LargeurCar pixels wide (bold too), a line HauteurLigne high.
class MetriquesFixes : public IMetriquesPolice {
 public:
  explicit MetriquesFixes(int largeurCar = 7, int hauteurLigne = 14) : l_(largeurCar), h_(hauteurLigne) {}
  int LargeurTexte(const TFont&, const std::string& t) override;
  int HauteurLigne(const TFont&) override { return h_; }
 private:
  int l_, h_;
};

// DrawText flags.
constexpr unsigned DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
                   DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40,
                   DT_NOCLIP = 0x100, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_RTLREADING = 0x20000;

enum TBkMode : uint8_t { TRANSPARENT = 1, OPAQUE = 2 };

// A picture held as a QImage (32-bit ARGB).
class TBitmap {
 public:
  TBitmap();
  TBitmap(int w, int h);
  TBitmap(const TBitmap& b);
  TBitmap& operator=(const TBitmap& b);
  ~TBitmap();
  int Width() const;
  int Height() const;
  bool Empty() const;
  void SetSize(int w, int h);
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor c);
  QImage& Image();
  const QImage& Image() const;
  std::function<void()> OnChange;
 private:
  std::unique_ptr<QImage> img_;
};

// One drawing operation as recorded by a canvas with recording on.
struct OperationDessin {
  std::string Nom;          // "FillRect", "LineTo", "TextOut", "DrawText", "Rectangle", ...
  TRect R;                  // rectangle or (x1, y1, x2, y2) for lines, (x, y, 0, 0) for points
  std::string Texte;
  unsigned Drapeaux = 0;
  TColor Couleur = 0;       // brush colour for fills, pen colour for lines, font colour for text
  int Echappement = 0;      // font escapement for text
  TBkMode ModeFond = OPAQUE;
};

// Canvas on a QImage (optional) with an origin and a clip rectangle; optionally records.
class TCanvas {
 public:
  TCanvas();
  explicit TCanvas(QImage* image);
  virtual ~TCanvas();

  TFont Font;
  TPen Pen;
  TBrush Brush;

  void DefinirCible(QImage* image, TPoint origine, TRect clip);
  QImage* Cible() const { return img_; }
  TPoint Origine() const { return org_; }
  // Recording (tests).
  void DemarrerEnregistrement() { enreg_ = true; ops_.clear(); }
  const std::vector<OperationDessin>& Operations() const { return ops_; }

  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  void Rectangle(int l, int t, int r, int b);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Polyline(const std::vector<TPoint>& pts);
  void Polygon(const std::vector<TPoint>& pts);
  void RoundRect(int l, int t, int r, int b, int w, int h);
  void DrawFocusRect(const TRect& r);
  TPoint PenPos() const { return pos_; }
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor c);
  void Draw(int x, int y, const TBitmap& b);
  void StretchDraw(const TRect& r, const TBitmap& b);
  // Draws the bitmap with the pixels of couleurTransparente left out.
  void DrawTransparent(int x, int y, const TBitmap& b, TColor couleurTransparente);

  int TextWidth(const std::string& t);
  int TextHeight(const std::string& t);
  void TextOut(int x, int y, const std::string& t);
  void TextRect(const TRect& r, int x, int y, const std::string& t);
  // GDI-like text drawing; with DT_CALCRECT it only measures into r. Returns the text height.
  int DrawText(const std::string& t, TRect& r, unsigned flags);
  TBkMode BkMode() const { return bk_; }
  void SetBkMode(TBkMode m) { bk_ = m; }

  // Light colour on the top and left, shadow colour on the bottom and right, then shrinks r by 1 each turn.
  void Frame3D(TRect& r, TColor haut, TColor bas, int largeur);

  // Lines of a text once word-wrapped at the given width (shared by labels and DrawText).
  static std::vector<std::string> Couper(const TFont& f, const std::string& t, int largeur, unsigned flags);

 private:
  void enregistrer(OperationDessin op);
  void ligne(int x1, int y1, int x2, int y2);
  void pixelPlume(int x, int y);
  void remplir(const TRect& r, TColor c);
  void dessinerTexte(int x, int y, const std::string& t);

  QImage* img_ = nullptr;
  TPoint org_{};
  TRect clip_{};
  bool clipActif_ = false;
  TPoint pos_{};
  TBkMode bk_ = OPAQUE;
  bool enreg_ = false;
  std::vector<OperationDessin> ops_;
  int pasPointille_ = 0;
};
