/*
 * Draws with GDI conventions on a QImage: right and bottom edges are exclusive and lines leave out
 * their last point. A TCanvas operation is first logged if recording is on, then shifted by org_
 * from logical to image coordinates, cut to clip_ and painted. Without an image, logging and text
 * measurement still work. Compound shapes switch recording off while they call simpler ones, so
 * that one call logs one operation. Text is laid out with the installed IMetriquesPolice but its
 * glyphs are painted by Qt.
 */
#include "platform/Graphics.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/Cp1252.h"

namespace Graphics_detail {

// Program strings are Windows-1252, so they go through UTF-8 before Qt reads them.
QString VersQString(const std::string& t) { return QString::fromStdString(Cp1252VersUtf8(t)); }

// Drops the accelerator marks: "&x" shows x, "&&" shows one ampersand.
std::string SansPrefixe(const std::string& t) {
  std::string s;
  s.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    // A mark at the very end has nothing to act on and is kept. The character after a mark is
    // copied without being examined, which is how "&&" leaves one ampersand.
    if (t[i] == '&' && i + 1 < t.size()) {
      ++i;
    }
    s += t[i];
  }
  return s;
}

std::string EtendreTabulations(const std::string& t) {
  std::string s;
  for (char c : t) {
    if (c == '\t') {
      // At least one space is added: "ab" and a tab fill up to 8 characters, while a tab after
      // exactly 8 goes on to 16.
      do s += ' '; while (s.size() % 8 != 0);
    } else {
      s += c;
    }
  }
  return s;
}

class MetriquesQt : public IMetriquesPolice {
 public:
  int LargeurTexte(const TFont& f, const std::string& t) override {
    return QFontMetrics(f.VersQFont()).horizontalAdvance(VersQString(t));
  }
  int HauteurLigne(const TFont& f) override { return QFontMetrics(f.VersQFont()).height(); }
};

// The slot is a function static, so it exists at first use whatever the order of static
// initialisation. It is returned by reference because the getter and the setter share it.
std::shared_ptr<IMetriquesPolice>& MetriquesInstallees() {
  static std::shared_ptr<IMetriquesPolice> m;
  return m;
}

}  // namespace Graphics_detail


// Colours without the system bit are already plain RGB. clNone and clDefault are tested apart so
// that they are not looked up as system indexes. The others come from a fixed palette by their low
// byte, independent of the desktop theme, and an unlisted index gives black.
TColor ColorToRGB(TColor c) {
  if ((c & clSystemColor) == 0 || c == clNone || c == clDefault) return c & 0xFFFFFF;
  switch (c & 0xFF) {
    case 0: case 4: case 15: case 22: return 0xC0C0C0;
    case 1: return 0x808000;
    case 2: case 13: return 0x800000;
    case 3: case 16: case 17: return 0x808080;
    case 5: case 9: case 14: case 20: return 0xFFFFFF;
    case 24: return 0xE1FFFF;
    default: return 0x000000;
  }
}

// Red is the low byte of a TColor but the third byte of a QRgb, so the two ends swap: 0x0000FF
// becomes 0xFFFF0000. Alpha is forced to opaque.
uint32_t CouleurVersQRgb(TColor c) {
  TColor v = ColorToRGB(c);
  return 0xFF000000u | (uint32_t(GetRValue(v)) << 16) | (uint32_t(GetGValue(v)) << 8) | GetBValue(v);
}

// Alpha is dropped, and a system colour that was painted comes back as its RGB value, not as its
// index.
TColor QRgbVersCouleur(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

void InflateRect(TRect& r, int dx, int dy) {
  r.Left -= dx; r.Right += dx; r.Top -= dy; r.Bottom += dy;
}
void OffsetRect(TRect& r, int dx, int dy) {
  r.Left += dx; r.Right += dx; r.Top += dy; r.Bottom += dy;
}
TRect IntersectRect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  // Rectangles that do not meet give the zero rectangle rather than one with crossed edges.
  if (r.Vide()) return TRect{};
  return r;
}

// Multiplies in 64 bits so that the product cannot overflow, then rounds halves away from zero by
// working on absolute values: MulDiv(-3, 1, 2) computes (3 + 1) / 2 = 2 and returns -2. A zero
// divisor returns -1.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  int64_t p = int64_t(a) * b;
  bool negatif = (p < 0) != (c < 0);
  int64_t ap = std::llabs(p), ac = std::llabs(int64_t(c));
  int64_t q = (ap + ac / 2) / ac;
  return static_cast<int>(negatif ? -q : q);
}

// ---- TFont ----

int TFont::Size() const { return -MulDiv(Height, 72, 96); }
// A negative Height is the size of the em, a positive one that of the whole cell. At 96 pixels per
// inch 10 points give -13, and Size() turns -13 back into 10.
void TFont::SetSize(int points) {
  Height = -MulDiv(points, 96, 72);
  Changed();
}
// Changed() runs once, after the last field, so whatever it triggers sees the complete font.
void TFont::Assign(const TFont& f) {
  Name = f.Name; Height = f.Height; Style = f.Style; Color = f.Color;
  Escapement = f.Escapement; PitchAndFamily = f.PitchAndFamily;
  Changed();
}
// PitchAndFamily is not compared; VersQFont does not read it either, so equal fonts still draw
// alike.
bool TFont::operator==(const TFont& f) const {
  return Name == f.Name && Height == f.Height && Style == f.Style && Color == f.Color && Escapement == f.Escapement;
}
// Common Windows families, and an empty name, map to Liberation Sans, whose widths match Arial's.
// The size is set in pixels to stay independent of the screen's resolution. Escapement is not
// carried over: dessinerTexte rotates the painter instead.
QFont TFont::VersQFont() const {
  QString famille = Graphics_detail::VersQString(Name);
  if (famille.compare("Arial", Qt::CaseInsensitive) == 0 || famille.compare("MS Sans Serif", Qt::CaseInsensitive) == 0 ||
      famille.compare("Tahoma", Qt::CaseInsensitive) == 0 || famille.isEmpty())
    famille = "Liberation Sans";
  QFont q(famille);
  int px = std::abs(Height);
  if (Height > 0) px = std::max(1, px * 4 / 5);  // cell height: the em is about four fifths of it
  // QFont refuses sizes of zero or less, so a Height of 0 ends up as 1 pixel.
  q.setPixelSize(std::max(1, px));
  q.setBold(Style & fsBold);
  q.setItalic(Style & fsItalic);
  q.setUnderline(Style & fsUnderline);
  q.setStrikeOut(Style & fsStrikeOut);
  q.setHintingPreference(QFont::PreferFullHinting);
  return q;
}

// ---- metrics ----

IMetriquesPolice& MetriquesPolice() {
  auto& m = Graphics_detail::MetriquesInstallees();
  // Created on demand, also after DefinirMetriquesPolice(nullptr). The returned reference is only
  // good until the slot is replaced, so do not keep it across that call.
  if (!m) m = std::make_shared<Graphics_detail::MetriquesQt>();
  return *m;
}
void DefinirMetriquesPolice(std::shared_ptr<IMetriquesPolice> m) { Graphics_detail::MetriquesInstallees() = std::move(m); }

// Counts bytes, which equals characters in Windows-1252.
int MetriquesFixes::LargeurTexte(const TFont&, const std::string& t) { return l_ * static_cast<int>(t.size()); }

// ---- TBitmap ----

TBitmap::TBitmap() : img_(std::make_unique<QImage>()) {}
TBitmap::TBitmap(int w, int h) : img_(std::make_unique<QImage>(w, h, QImage::Format_RGB32)) { img_->fill(Qt::white); }
TBitmap::TBitmap(const TBitmap& b) : img_(std::make_unique<QImage>(*b.img_)) {}
// Assigns into the existing QImage rather than replacing the pointer, so a canvas or a reference
// obtained from Image() still designates this bitmap afterwards.
TBitmap& TBitmap::operator=(const TBitmap& b) {
  if (this != &b) {
    *img_ = *b.img_;
    if (OnChange) OnChange();
  }
  return *this;
}
TBitmap::~TBitmap() = default;
int TBitmap::Width() const { return img_->width(); }
int TBitmap::Height() const { return img_->height(); }
bool TBitmap::Empty() const { return img_->isNull() || img_->width() == 0 || img_->height() == 0; }
// The old content is not kept: the new image is white. Negative sizes count as 0.
void TBitmap::SetSize(int w, int h) {
  QImage n(std::max(0, w), std::max(0, h), QImage::Format_RGB32);
  n.fill(Qt::white);
  *img_ = n;
  if (OnChange) OnChange();
}
TColor TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return clNone;
  return QRgbVersCouleur(img_->pixel(x, y));
}
void TBitmap::SetPixel(int x, int y, TColor c) {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  img_->setPixel(x, y, CouleurVersQRgb(c));
}
// Writing through this reference does not call OnChange, and neither does SetPixel; assignment and
// SetSize do.
QImage& TBitmap::Image() { return *img_; }
const QImage& TBitmap::Image() const { return *img_; }

// ---- TCanvas ----

TCanvas::TCanvas() = default;
// The image is borrowed and must outlive its use here. The clip is taken from its size now; after
// a resize, DefinirCible sets a new one.
TCanvas::TCanvas(QImage* image) : img_(image) {
  if (img_) {
    clip_ = TRect{0, 0, img_->width(), img_->height()};
    clipActif_ = true;
  }
}
TCanvas::~TCanvas() = default;

// The clip is given in image coordinates and is not shifted by origine; only the coordinates
// passed to the drawing methods are.
void TCanvas::DefinirCible(QImage* image, TPoint origine, TRect clip) {
  img_ = image;
  org_ = origine;
  clip_ = clip;
  clipActif_ = true;
  if (img_) clip_ = IntersectRect(clip_, TRect{0, 0, img_->width(), img_->height()});
}

void TCanvas::enregistrer(OperationDessin op) {
  if (enreg_) ops_.push_back(std::move(op));
}

void TCanvas::remplir(const TRect& r, TColor c) {
  if (!img_) return;
  TRect a = r;
  // Shift first, then cut, because clip_ is in image coordinates. With an origin of (10, 10), a
  // rectangle 0..5 is compared with the clip as 10..15.
  OffsetRect(a, org_.X, org_.Y);
  if (clipActif_) a = IntersectRect(a, clip_);
  if (a.Vide()) return;
  QPainter p(img_);
  p.fillRect(QRect(a.Left, a.Top, a.Width(), a.Height()), QColor::fromRgb(CouleurVersQRgb(c)));
}

void TCanvas::FillRect(const TRect& r) {
  enregistrer({"FillRect", r, {}, 0, Brush.Color});
  if (Brush.Style == bsSolid) remplir(r, Brush.Color);
}

// Four strips one pixel thick, inside r and in the brush colour; the pen plays no part.
void TCanvas::FrameRect(const TRect& r) {
  enregistrer({"FrameRect", r, {}, 0, Brush.Color});
  if (r.Vide()) return;
  remplir(TRect{r.Left, r.Top, r.Right, r.Top + 1}, Brush.Color);
  remplir(TRect{r.Left, r.Bottom - 1, r.Right, r.Bottom}, Brush.Color);
  remplir(TRect{r.Left, r.Top, r.Left + 1, r.Bottom}, Brush.Color);
  remplir(TRect{r.Right - 1, r.Top, r.Right, r.Bottom}, Brush.Color);
}

void TCanvas::Rectangle(int l, int t, int r, int b) {
  enregistrer({"Rectangle", TRect{l, t, r, b}, {}, 0, Brush.Color});
  bool e = enreg_;
  enreg_ = false;
  if (Brush.Style == bsSolid) remplir(TRect{l, t, r, b}, Brush.Color);
  if (Pen.Style != psClear && r > l && b > t) {
    // The outline moves the pen position, which the caller must find unchanged. The four lines
    // close on themselves, so the corner each one leaves out is the first point of the next.
    TPoint sauve = pos_;
    MoveTo(l, t);
    LineTo(r - 1, t);
    LineTo(r - 1, b - 1);
    LineTo(l, b - 1);
    LineTo(l, t);
    pos_ = sauve;
  }
  enreg_ = e;
}

void TCanvas::MoveTo(int x, int y) { pos_ = TPoint{x, y}; }

void TCanvas::pixelPlume(int x, int y) {
  if (!img_) return;
  int w = std::max(1, Pen.Width);
  // The pen is a square of w pixels around the point: width 3 covers -1..+1, width 2 covers 0..+1.
  int d = (w - 1) / 2;
  for (int yy = y - d; yy < y - d + w; ++yy)
    for (int xx = x - d; xx < x - d + w; ++xx) {
      int ix = xx + org_.X, iy = yy + org_.Y;
      if (clipActif_ && !clip_.Contient(TPoint{ix, iy})) continue;
      if (ix < 0 || iy < 0 || ix >= img_->width() || iy >= img_->height()) continue;
      uint32_t v = img_->pixel(ix, iy);
      // Except for pmCopy, the modes compute from the pixel already there, so inverting the same
      // pixel twice restores it. Alpha is set again because the inversion would clear it.
      switch (Pen.Mode) {
        case pmCopy: v = CouleurVersQRgb(Pen.Color); break;
        case pmNot: v = 0xFF000000u | (~v & 0xFFFFFF); break;
        case pmXor: v = 0xFF000000u | ((v ^ CouleurVersQRgb(Pen.Color)) & 0xFFFFFF); break;
        case pmNotXor: v = 0xFF000000u | (~(v ^ CouleurVersQRgb(Pen.Color)) & 0xFFFFFF); break;
      }
      img_->setPixel(ix, iy, v);
    }
}

// Bresenham without the last point, as GDI does.
void TCanvas::ligne(int x1, int y1, int x2, int y2) {
  if (Pen.Style == psClear) return;
  int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1, y = y1;
  while (!(x == x2 && y == y2)) {
    bool dessine = true;
    // Styles other than solid paint every other step, and only for thin pens. The counter goes on
    // from one line to the next, so the pattern does not restart at each corner of a shape.
    if (Pen.Style != psSolid && Pen.Width <= 1) dessine = (pasPointille_ % 2) == 0;
    ++pasPointille_;
    if (dessine) pixelPlume(x, y);
    // Doubled error decides the step in x, in y or in both. From (0,0) to (3,1) it starts at 2 and
    // paints (0,0), (1,0) and (2,1), then stops on reaching (3,1). Equal end points paint nothing.
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x += sx; }
    if (e2 <= dx) { err += dx; y += sy; }
  }
}

void TCanvas::LineTo(int x, int y) {
  enregistrer({"LineTo", TRect{pos_.X, pos_.Y, x, y}, {}, 0, Pen.Color});
  ligne(pos_.X, pos_.Y, x, y);
  pos_ = TPoint{x, y};
}

// Logs the first and last points, not a bounding box. The last point stays unpainted, as with
// LineTo, and the pen position is restored.
void TCanvas::Polyline(const std::vector<TPoint>& pts) {
  if (pts.empty()) return;
  enregistrer({"Polyline", TRect{pts.front().X, pts.front().Y, pts.back().X, pts.back().Y}, {}, 0, Pen.Color});
  bool e = enreg_;
  enreg_ = false;
  TPoint sauve = pos_;
  MoveTo(pts[0].X, pts[0].Y);
  for (size_t i = 1; i < pts.size(); ++i) LineTo(pts[i].X, pts[i].Y);
  pos_ = sauve;
  enreg_ = e;
}

void TCanvas::Polygon(const std::vector<TPoint>& pts) {
  if (pts.empty()) return;
  enregistrer({"Polygon", TRect{pts.front().X, pts.front().Y, 0, 0}, {}, 0, Brush.Color});
  if (img_ && Brush.Style == bsSolid) {
    QPainter p(img_);
    if (clipActif_) p.setClipRect(QRect(clip_.Left, clip_.Top, clip_.Width(), clip_.Height()));
    QPolygon poly;
    for (auto& q : pts) poly << QPoint(q.X + org_.X, q.Y + org_.Y);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(CouleurVersQRgb(Brush.Color)));
    p.drawPolygon(poly);
  }
  bool e = enreg_;
  enreg_ = false;
  // The first point is repeated so that the outline closes.
  std::vector<TPoint> ferme = pts;
  ferme.push_back(pts.front());
  Polyline(ferme);
  pixelPlume(pts.front().X, pts.front().Y);
  enreg_ = e;
}

void TCanvas::RoundRect(int l, int t, int r, int b, int w, int h) {
  enregistrer({"RoundRect", TRect{l, t, r, b}, {}, 0, Brush.Color});
  if (!img_) return;
  QPainter p(img_);
  if (clipActif_) p.setClipRect(QRect(clip_.Left, clip_.Top, clip_.Width(), clip_.Height()));
  // A pen width of 0 is Qt's cosmetic pen, always one pixel wide; Pen.Width is not used.
  p.setPen(Pen.Style == psClear ? QPen(Qt::NoPen) : QPen(QColor::fromRgb(CouleurVersQRgb(Pen.Color)), 0));
  if (Brush.Style == bsSolid) p.setBrush(QColor::fromRgb(CouleurVersQRgb(Brush.Color)));
  // w and h are the full diameters of the corner ellipse while Qt takes radii. Qt's outline falls
  // one pixel beyond the size given, hence the -1 to end on r - 1 and b - 1.
  p.drawRoundedRect(QRect(l + org_.X, t + org_.Y, r - l - 1, b - t - 1), w / 2.0, h / 2.0);
}

void TCanvas::DrawFocusRect(const TRect& r) {
  enregistrer({"DrawFocusRect", r});
  if (r.Vide()) return;
  TPen sauve = Pen;
  Pen.Mode = pmNot;
  Pen.Width = 1;
  Pen.Style = psDot;
  int pas = pasPointille_;
  // The pattern starts at 0 on each call so that a second call with the same rectangle inverts the
  // same pixels and erases the frame. The caller's counter is put back afterwards.
  pasPointille_ = 0;
  ligne(r.Left, r.Top, r.Right - 1, r.Top);
  ligne(r.Right - 1, r.Top, r.Right - 1, r.Bottom - 1);
  ligne(r.Right - 1, r.Bottom - 1, r.Left, r.Bottom - 1);
  ligne(r.Left, r.Bottom - 1, r.Left, r.Top);
  pasPointille_ = pas;
  Pen = sauve;
}

// Reads are limited by the image only, not by the clip.
TColor TCanvas::Pixel(int x, int y) const {
  if (!img_) return clNone;
  int ix = x + org_.X, iy = y + org_.Y;
  if (ix < 0 || iy < 0 || ix >= img_->width() || iy >= img_->height()) return clNone;
  return QRgbVersCouleur(img_->pixel(ix, iy));
}

void TCanvas::SetPixel(int x, int y, TColor c) {
  enregistrer({"SetPixel", TRect{x, y, 0, 0}, {}, 0, c});
  if (!img_) return;
  int ix = x + org_.X, iy = y + org_.Y;
  if (clipActif_ && !clip_.Contient(TPoint{ix, iy})) return;
  if (ix < 0 || iy < 0 || ix >= img_->width() || iy >= img_->height()) return;
  img_->setPixel(ix, iy, CouleurVersQRgb(c));
}

void TCanvas::Draw(int x, int y, const TBitmap& b) {
  enregistrer({"Draw", TRect{x, y, x + b.Width(), y + b.Height()}});
  if (!img_ || b.Empty()) return;
  QPainter p(img_);
  if (clipActif_) p.setClipRect(QRect(clip_.Left, clip_.Top, clip_.Width(), clip_.Height()));
  p.drawImage(QPoint(x + org_.X, y + org_.Y), b.Image());
}

void TCanvas::StretchDraw(const TRect& r, const TBitmap& b) {
  enregistrer({"StretchDraw", r});
  if (!img_ || b.Empty() || r.Vide()) return;
  QPainter p(img_);
  if (clipActif_) p.setClipRect(QRect(clip_.Left, clip_.Top, clip_.Width(), clip_.Height()));
  p.drawImage(QRect(r.Left + org_.X, r.Top + org_.Y, r.Width(), r.Height()), b.Image());
}

void TCanvas::DrawTransparent(int x, int y, const TBitmap& b, TColor couleurTransparente) {
  enregistrer({"DrawTransparent", TRect{x, y, x + b.Width(), y + b.Height()}, {}, 0, couleurTransparente});
  if (!img_ || b.Empty()) return;
  // The copy needs an alpha channel to make pixels vanish, and it leaves b unchanged. Only exact
  // matches of the colour become transparent.
  QImage a = b.Image().convertToFormat(QImage::Format_ARGB32);
  uint32_t t = CouleurVersQRgb(couleurTransparente) & 0xFFFFFF;
  for (int yy = 0; yy < a.height(); ++yy)
    for (int xx = 0; xx < a.width(); ++xx)
      if ((a.pixel(xx, yy) & 0xFFFFFF) == t) a.setPixel(xx, yy, 0);
  QPainter p(img_);
  if (clipActif_) p.setClipRect(QRect(clip_.Left, clip_.Top, clip_.Width(), clip_.Height()));
  p.drawImage(QPoint(x + org_.X, y + org_.Y), a);
}

// Measures with the installed metrics, so layout follows them even where Qt's glyphs are wider or
// narrower.
int TCanvas::TextWidth(const std::string& t) { return MetriquesPolice().LargeurTexte(Font, t); }
int TCanvas::TextHeight(const std::string&) { return MetriquesPolice().HauteurLigne(Font); }

void TCanvas::dessinerTexte(int x, int y, const std::string& t) {
  if (!img_ || t.empty()) return;
  QPainter p(img_);
  if (clipActif_) p.setClipRect(QRect(clip_.Left, clip_.Top, clip_.Width(), clip_.Height()));
  QFont f = Font.VersQFont();
  p.setFont(f);
  QFontMetrics fm(f);
  int ix = x + org_.X, iy = y + org_.Y;
  if (Font.Escapement != 0) {
    // Moves the origin to the start of the text so that it turns around that point. Escapement is
    // in tenths of a degree counterclockwise and Qt turns clockwise, so 900 becomes -90.
    p.translate(ix, iy);
    p.rotate(-Font.Escapement / 10.0);
    ix = 0;
    iy = 0;
  }
  QString q = Graphics_detail::VersQString(t);
  if (bk_ == OPAQUE) p.fillRect(QRect(ix, iy, fm.horizontalAdvance(q), fm.height()), QColor::fromRgb(CouleurVersQRgb(Brush.Color)));
  p.setPen(QColor::fromRgb(CouleurVersQRgb(Font.Color)));
  // y is the top of the line but Qt places text by its baseline, hence the ascent.
  p.drawText(QPoint(ix, iy + fm.ascent()), q);
}

void TCanvas::TextOut(int x, int y, const std::string& t) {
  enregistrer({"TextOut", TRect{x, y, 0, 0}, t, 0, Font.Color, Font.Escapement, bk_});
  dessinerTexte(x, y, t);
  pos_ = TPoint{x + TextWidth(t), y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& t) {
  enregistrer({"TextRect", r, t, 0, Font.Color, Font.Escapement, bk_});
  if (bk_ == OPAQUE && Brush.Style == bsSolid) remplir(r, Brush.Color);
  TRect ancien = clip_;
  bool actif = clipActif_;
  TRect c = r;
  OffsetRect(c, org_.X, org_.Y);
  clip_ = clipActif_ ? IntersectRect(clip_, c) : c;
  clipActif_ = true;
  // The background was filled over all of r, so the text is drawn transparent to avoid a second
  // fill of its own extent.
  TBkMode m = bk_;
  bk_ = TRANSPARENT;
  dessinerTexte(x, y, t);
  bk_ = m;
  clip_ = ancien;
  clipActif_ = actif;
}

// Marks and tabs are resolved before anything is measured. An empty text still gives one empty
// line, and DT_SINGLELINE leaves line breaks inside the text and turns wrapping off.
std::vector<std::string> TCanvas::Couper(const TFont& f, const std::string& texte, int largeur, unsigned flags) {
  std::string t = (flags & DT_NOPREFIX) ? texte : Graphics_detail::SansPrefixe(texte);
  if (flags & DT_EXPANDTABS) t = Graphics_detail::EtendreTabulations(t);
  std::vector<std::string> paragraphes;
  if (flags & DT_SINGLELINE) {
    paragraphes.push_back(t);
  } else {
    std::string cur;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] == '\r' || t[i] == '\n') {
        paragraphes.push_back(cur);
        cur.clear();
        if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
      } else {
        cur += t[i];
      }
    }
    paragraphes.push_back(cur);
  }
  if (!(flags & DT_WORDBREAK) || (flags & DT_SINGLELINE)) return paragraphes;
  auto& m = MetriquesPolice();
  std::vector<std::string> lignes;
  for (const auto& p : paragraphes) {
    std::string ligne;
    size_t i = 0;
    bool vide = true;
    while (i < p.size()) {
      size_t debutMot = i;
      while (i < p.size() && p[i] == ' ') ++i;
      size_t finBlancs = i;
      while (i < p.size() && p[i] != ' ') ++i;
      std::string blancs = p.substr(debutMot, finBlancs - debutMot);
      std::string mot = p.substr(finBlancs, i - finBlancs);
      if (mot.empty()) break;  // trailing blanks are not counted
      std::string essai = vide ? ligne + blancs + mot : ligne + blancs + mot;
      // Blanks at a break are dropped, and a word too wide for the line stands alone uncut. With 7
      // pixels a character and a width of 35, "ab cdefgh i" gives "ab", "cdefgh" and "i". Testing
      // vide avoids an empty line before a wide first word.
      if (!vide && m.LargeurTexte(f, essai) > largeur) {
        lignes.push_back(ligne);
        ligne = mot;
      } else {
        ligne = essai;
      }
      vide = false;
    }
    lignes.push_back(ligne);
  }
  return lignes;
}

// With DT_CALCRECT the width of r is read as the wrapping limit, then r is shrunk or grown to the
// text; nothing is drawn or logged. An empty text measures one line in that mode and returns 0
// otherwise.
int TCanvas::DrawText(const std::string& t, TRect& r, unsigned flags) {
  auto lignes = Couper(Font, t, r.Width(), flags);
  auto& m = MetriquesPolice();
  int hl = m.HauteurLigne(Font);
  int h = hl * static_cast<int>(lignes.size());
  if (t.empty()) h = (flags & DT_CALCRECT) ? hl : 0;
  int lmax = 0;
  for (auto& l : lignes) lmax = std::max(lmax, m.LargeurTexte(Font, l));
  if (flags & DT_CALCRECT) {
    r.Right = r.Left + lmax;
    r.Bottom = r.Top + h;
    return h;
  }
  enregistrer({"DrawText", r, t, flags, Font.Color, Font.Escapement, bk_});
  if (!img_) return h;
  int y = r.Top;
  // Vertical alignment applies to single lines only: a line of 14 centred in a height of 40 starts
  // 13 below the top.
  if (flags & DT_SINGLELINE) {
    if (flags & DT_VCENTER) y = r.Top + (r.Height() - h) / 2;
    else if (flags & DT_BOTTOM) y = r.Bottom - h;
  }
  TRect ancien = clip_;
  bool actif = clipActif_;
  if (!(flags & DT_NOCLIP)) {
    TRect c = r;
    OffsetRect(c, org_.X, org_.Y);
    clip_ = clipActif_ ? IntersectRect(clip_, c) : c;
    clipActif_ = true;
  }
  for (auto& l : lignes) {
    int w = m.LargeurTexte(Font, l);
    int x = r.Left;
    if (flags & DT_CENTER) x = r.Left + (r.Width() - w) / 2;
    else if (flags & DT_RIGHT) x = r.Right - w;
    dessinerTexte(x, y, l);
    y += hl;
  }
  clip_ = ancien;
  clipActif_ = actif;
  return h;
}

void TCanvas::Frame3D(TRect& r, TColor haut, TColor bas, int largeur) {
  TPen sauve = Pen;
  Pen.Width = 1;
  Pen.Style = psSolid;
  Pen.Mode = pmCopy;
  bool e = enreg_;
  // Logged before recording stops and before r changes, so the entry holds the outer rectangle.
  enregistrer({"Frame3D", r, {}, static_cast<unsigned>(largeur), haut});
  enreg_ = false;
  for (int i = 0; i < largeur; ++i) {
    int l = r.Left, t = r.Top, rr = r.Right - 1, b = r.Bottom - 1;
    Pen.Color = haut;
    Polyline({{l, b}, {l, t}, {rr, t}});
    Pen.Color = bas;
    // Ends at l - 1 because the last point is not painted: the bottom left corner at l still gets
    // the shadow.
    Polyline({{rr, t}, {rr, b}, {l - 1, b}});
    // r belongs to the caller and comes back as the area inside the frame, ready for a nested
    // frame or a fill.
    InflateRect(r, -1, -1);
  }
  enreg_ = e;
  Pen = sauve;
}
