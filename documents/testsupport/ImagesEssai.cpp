/*
 * Writes small one-colour pictures as raw bytes in memory and wraps them as hexadecimal text in an
 * RTF picture group. The metafile builders assemble their drawing records first and the header
 * last, because the header holds the total size. Numbers go through the little-endian helpers, so
 * the bytes do not depend on the machine. The JPEG alone comes from Qt's encoder.
 */
#include "documents/testsupport/ImagesEssai.h"

#include <QBuffer>
#include <QImage>
#include <cstdint>

namespace ImagesEssai {
namespace {
void M16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void M32(std::string& s, uint32_t v) {
  M16(s, v & 0xFFFF);
  M16(s, v >> 16);
}
void Rvb0(std::string& s, QColor c) {
  s += static_cast<char>(c.red());
  s += static_cast<char>(c.green());
  s += static_cast<char>(c.blue());
  s += '\0';
}
// A WMF record: its size in 16-bit words, its function, its parameters.
void Enr(std::string& s, uint16_t aFonction, const std::string& aParametres) {
  // The size counts its own two words and the function word, hence the 3. Rectangle, with 8 bytes
  // of parameters, gives 3 + 4 = 7.
  M32(s, static_cast<uint32_t>(3 + aParametres.size() / 2));
  M16(s, aFonction);
  s += aParametres;
}
}  // namespace

// Parameters are stored in the reverse of the GDI call's order, so y comes before x. Objects are
// numbered as they are created: brush 0, pen 1.
std::string Wmf(int w, int h, QColor c) {
  std::string r, p;
  p.clear(), M16(p, 8), Enr(r, 0x0103, p);                                   // SetMapMode anisotropic
  p.clear(), M16(p, 0), M16(p, 0), Enr(r, 0x020B, p);                        // SetWindowOrg y, x
  p.clear(), M16(p, h), M16(p, w), Enr(r, 0x020C, p);                        // SetWindowExt y, x
  p.clear(), M16(p, 0), Rvb0(p, c), M16(p, 0), Enr(r, 0x02FC, p);            // CreateBrushIndirect solid
  p.clear(), M16(p, 0), Enr(r, 0x012D, p);                                   // SelectObject 0
  p.clear(), M16(p, 5), M16(p, 0), M16(p, 0), M32(p, 0), Enr(r, 0x02FA, p);  // CreatePenIndirect null
  p.clear(), M16(p, 1), Enr(r, 0x012D, p);                                   // SelectObject 1
  p.clear(), M16(p, h), M16(p, w), M16(p, 0), M16(p, 0), Enr(r, 0x041B, p);  // Rectangle b, r, t, l
  Enr(r, 0x0000, {});                                                        // EOF
  std::string e;
  M16(e, 1), M16(e, 9), M16(e, 0x0300);
  // The header's 18 bytes count in the file size, which is in 16-bit words.
  M32(e, static_cast<uint32_t>((18 + r.size()) / 2));
  // Two objects, and a largest record of 8 words: the pen's, 3 + 10 / 2. Adding a longer record
  // means changing this 8.
  M16(e, 2), M32(e, 8), M16(e, 0);
  return e + r;
}

std::string Emf(int w, int h, QColor c) {
  std::string r;
  // CreateBrushIndirect (object 1, solid), SelectObject 1, the stock null pen, Rectangle, EOF.
  M32(r, 39), M32(r, 24), M32(r, 1), M32(r, 0), Rvb0(r, c), M32(r, 0);
  M32(r, 37), M32(r, 12), M32(r, 1);
  // The high bit marks a stock object, which needs no creation and no handle.
  M32(r, 37), M32(r, 12), M32(r, 0x80000008u);
  M32(r, 43), M32(r, 24), M32(r, 0), M32(r, 0), M32(r, w), M32(r, h);
  M32(r, 14), M32(r, 20), M32(r, 0), M32(r, 16), M32(r, 20);
  std::string e;
  M32(e, 1), M32(e, 88);
  // Bounds include their last pixel, hence the - 1.
  M32(e, 0), M32(e, 0), M32(e, w - 1), M32(e, h - 1);                  // bounds, pixels
  M32(e, 0), M32(e, 0), M32(e, w * 2540 / 96), M32(e, h * 2540 / 96);  // frame, 0.01 mm
  // Six records: the five above and this header.
  M32(e, 0x464D4520u), M32(e, 0x10000), M32(e, static_cast<uint32_t>(88 + r.size())), M32(e, 6);
  // Two handles: index 0, which is reserved, and the brush.
  M16(e, 2), M16(e, 0), M32(e, 0), M32(e, 0), M32(e, 0);
  M32(e, 1024), M32(e, 768), M32(e, 271), M32(e, 203);  // the reference device: 96 dpi
  return e + r;
}

std::string Dib(int w, int h, QColor c) {
  std::string r;
  // DIB rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, stored as 16.
  const int lLigne = (w * 3 + 3) / 4 * 4;
  M32(r, 40), M32(r, w), M32(r, h), M16(r, 1), M16(r, 24), M32(r, 0), M32(r, lLigne * h);
  M32(r, 2835), M32(r, 2835), M32(r, 0), M32(r, 0);
  for (int y = 0; y < h; ++y) {
    std::string lRangee;
    for (int x = 0; x < w; ++x) {
      // DIB pixels are stored blue first.
      lRangee += static_cast<char>(c.blue());
      lRangee += static_cast<char>(c.green());
      lRangee += static_cast<char>(c.red());
    }
    lRangee.resize(lLigne, '\0');
    r += lRangee;
  }
  return r;
}

std::string DdbNoir(int, int h, int aLigne) { return std::string(static_cast<size_t>(aLigne) * h, '\0'); }

std::string Hexa(const std::string& o) {
  static const char x[] = "0123456789abcdef";
  std::string r;
  for (size_t i = 0; i < o.size(); ++i) {
    // The break also comes before the first byte; without it the digits would run into the number
    // that ends \pichgoal.
    if (i % 64 == 0) r += '\n';
    // Without the cast, a byte above 127 could be negative and index outside the table.
    r += x[static_cast<uint8_t>(o[i]) >> 4];
    r += x[static_cast<uint8_t>(o[i]) & 15];
  }
  return r;
}

std::string Pict(const std::string& aMots, const std::string& o, int aGoalW, int aGoalH) {
  return "{\\pict" + aMots + "\\picwgoal" + std::to_string(aGoalW) + "\\pichgoal" + std::to_string(aGoalH) + Hexa(o) +
         "}";
}

std::string Jpeg(int w, int h, QColor c) {
  QImage i(w, h, QImage::Format_RGB888);
  i.fill(c);
  QByteArray b;
  QBuffer t(&b);
  t.open(QIODevice::WriteOnly);
  i.save(&t, "JPEG", 90);
  return b.toStdString();
}
}  // namespace ImagesEssai
