/*
 * Turns the pictures held in an RTF letter into images that fit a wanted size, and tells their
 * natural size. Decoder chooses the path: PNG and JPEG go straight to DecoderRaster, a DIB first
 * gets a file header from BmpDeDib, and a device-dependent bitmap is made a DIB by DibDeDdb before
 * that. Metafiles go to the DessinMetafichier hook, which is null until it is set, and then give
 * no image. Refused data comes back as a null image or empty bytes, not as an error.
 */
#include "documents/courriers/ImagesRTF.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "documents/courriers/ImagesRTFInterne.h"

namespace ImagesRTF {
TDessinMetafichier DessinMetafichier = nullptr;

using namespace ImagesRTF_detail;

// Checks the header's figures before Qt sees the data. A 12-byte header has 16-bit sizes; the
// longer ones, 40 to 124 bytes, have signed 32-bit sizes.
bool DibSain(std::string_view aDib) {
  const uint32_t lTaille = Lire32(aDib, 0);
  if (lTaille == 12) {
    if (aDib.size() < 12) return false;
    const qint64 w = Lire16(aDib, 4), h = Lire16(aDib, 6), b = Lire16(aDib, 10);
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, hence 16 bytes.
    const qint64 lLigne = (w * b + 31) / 32 * 4;
    return w > 0 && h > 0 && w * h <= PixelsSourceMax && lLigne * h <= qint64(aDib.size());
  }
  if (lTaille < 40 || lTaille > 124 || aDib.size() < lTaille) return false;
  // A negative height means top-down rows; it is widened before abs because the lowest 32-bit
  // value has no positive counterpart.
  const qint64 w = LireS32(aDib, 4), h = std::abs(qint64(LireS32(aDib, 8)));
  const qint64 b = Lire16(aDib, 14), c = Lire32(aDib, 16);
  if (w <= 0 || h <= 0 || w * h > PixelsSourceMax || b > 32) return false;
  // Only uncompressed rows (0, or 3 with bit masks) have a length that follows from the width; for
  // other kinds the pixel count alone is bounded.
  if (c == 0 || c == 3) {
    const qint64 lLigne = (w * b + 31) / 32 * 4;
    return lLigne * h <= qint64(aDib.size());
  }
  return true;
}

namespace ImagesRTF_detail {
QImage DecoderRaster(std::string_view aDonnees, QSize aCible, bool aJpeg) {
  QBuffer b;
  // The bytes are not copied, so aDonnees must live until the read is done.
  b.setData(QByteArray::fromRawData(aDonnees.data(), static_cast<qsizetype>(aDonnees.size())));
  b.open(QIODevice::ReadOnly);
  QImageReader r(&b);
  const QSize n = r.size();
  if (!n.isValid() || n.isEmpty()) {
    // Qt's BMP reader does not tell the size of a top-down bitmap: bounded by DibSain, it is scaled once read.
    if (!aDonnees.starts_with("BM")) return {};
    const QImage i = r.read();
    if (i.isNull() || (i.width() <= aCible.width() && i.height() <= aCible.height())) return i;
    // A very flat image could scale to a height of 0: 1000 x 1 into 100 x 100 gives 100 x 0,
    // raised to 100 x 1.
    return i.scaled(i.size().scaled(aCible, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                    Qt::SmoothTransformation);
  }
  // The size comes from the header, so too large a picture is refused before its pixels are
  // decoded.
  if (qint64(n.width()) * n.height() > (aJpeg ? PixelsSourceJpegMax : PixelsSourceMax)) return {};
  // Never finer than its own pixels; the reader scales while decoding (JPEG: its DCT).
  if (aCible.isValid() && !aCible.isEmpty() && (aCible.width() < n.width() || aCible.height() < n.height()))
    r.setScaledSize(n.scaled(aCible.boundedTo(n), Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  return r.read();
}

// A device-dependent bitmap (top-down rows of aLigne bytes, 1, 4, 8, 24
// or 32 bits a pixel as the row's width gives) as a DIB.
std::string DibDeDdb(std::string_view d, long w, long h, long aLigne) {
  if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || qint64(w) * h > PixelsSourceMax) return {};
  // Without a row length, one bit a pixel in rows padded to 2 bytes is assumed: 20 pixels take 4
  // bytes.
  if (aLigne <= 0) aLigne = (w + 15) / 16 * 2;
  if (qint64(aLigne) * h > qint64(d.size())) return {};
  int b = 0;
  // The deepest format that fits the row wins: 100 pixels in 300 bytes cannot be 32 bits (400
  // bytes) but can be 24.
  for (int x : {32, 24, 8, 4, 1})
    if ((qint64(w) * x + 15) / 16 * 2 <= aLigne) {
      b = x;
      break;
    }
  if (b == 0) return {};
  const long lDib = (w * b + 31) / 32 * 4;
  std::string r(40, '\0');
  Ecrire32(r, 0, 40);
  Ecrire32(r, 4, static_cast<uint32_t>(w));
  Ecrire32(r, 8, static_cast<uint32_t>(-h));  // top-down
  r[12] = 1;
  r[14] = static_cast<char>(b);
  if (b <= 8) {
    // Monochrome: 0 black, 1 white; more bits: a grey ramp, the device's palette being unknown.
    const int n = 1 << b;
    Ecrire32(r, 32, static_cast<uint32_t>(n));
    for (int i = 0; i < n; ++i) {
      const char g = static_cast<char>(i * 255 / (n - 1));
      r += {g, g, g, '\0'};
    }
  }
  for (long y = 0; y < h; ++y) {
    // Source rows end on 2 bytes and DIB rows on 4, so each is cut or filled with zeros to the
    // DIB's length.
    std::string lRangee(d.substr(static_cast<size_t>(y * aLigne), static_cast<size_t>(std::min(aLigne, lDib))));
    lRangee.resize(static_cast<size_t>(lDib), '\0');
    r += lRangee;
  }
  return r;
}
}  // namespace ImagesRTF_detail

TGenre Genre(std::string_view m) {
  if (m == "pngblip") return gnPng;
  if (m == "jpegblip") return gnJpeg;
  if (m == "wmetafile") return gnWmf;
  if (m == "emfblip") return gnEmf;
  if (m == "dibitmap") return gnDib;
  if (m == "wbitmap") return gnDdb;
  return gnInconnu;
}

// Gives pixels; a kind or header it cannot measure, WMF included, gives an invalid size. aPicW and
// aPicH serve only the device-dependent bitmap, whose data has no header.
QSize TailleNaturelle(TGenre g, std::string_view d, long aPicW, long aPicH) {
  if (g == gnPng || g == gnJpeg) {
    QBuffer b;
    b.setData(QByteArray::fromRawData(d.data(), static_cast<qsizetype>(d.size())));
    b.open(QIODevice::ReadOnly);
    return QImageReader(&b).size();
  }
  if (g == gnEmf && d.size() >= 88 && Lire32(d, 0) == 1) {
    // The frame, hundredths of a millimetre.
    const double w = double(LireS32(d, 32)) - LireS32(d, 24), h = double(LireS32(d, 36)) - LireS32(d, 28);
    // At 96 pixels an inch, 2540 hundredths of a millimetre make 96 pixels and 21000 make 794; the
    // upper bound keeps the result within an int.
    if (w > 0 && h > 0 && w < 1e7 && h < 1e7)
      return QSize(std::max(1, int(std::lround(w * 96 / 2540))), std::max(1, int(std::lround(h * 96 / 2540))));
  }
  if (g == gnDib) {
    const uint32_t t = Lire32(d, 0);
    if (t == 12) return QSize(int(Lire16(d, 4)), int(Lire16(d, 6)));
    if (t >= 40 && t <= 124 && d.size() >= 16)
      return QSize(std::max(0, LireS32(d, 4)), int(std::min<qint64>(std::abs(qint64(LireS32(d, 8))), INT32_MAX)));
  }
  if (g == gnDdb && aPicW > 0 && aPicH > 0 && aPicW <= 65535 && aPicH <= 65535) return QSize(int(aPicW), int(aPicH));
  return {};
}

QByteArray BmpDeDib(std::string_view aDib) {
  if (!DibSain(aDib)) return {};
  const uint32_t t = Lire32(aDib, 0);
  uint64_t lPalette = 0;
  if (t == 12) {
    // Palette entries take 3 bytes after the 12-byte header and 4 after the longer ones.
    const uint32_t b = Lire16(aDib, 10);
    lPalette = b <= 8 ? (uint64_t(1) << b) * 3 : 0;
  } else {
    const uint32_t b = Lire16(aDib, 14), c = Lire32(aDib, 16), n = Lire32(aDib, 32);
    lPalette = uint64_t(n != 0 ? n : b <= 8 ? 1u << b : 0) * 4;
    if (t == 40 && (c == 3 || c == 6)) lPalette += c == 3 ? 12 : 16;  // the bit masks after the header
  }
  // Where the pixels start in the file: a 40-byte header with 8 bits a pixel and no colour count
  // gives 14 + 40 + 1024 = 1078.
  const uint64_t lDebut = 14 + uint64_t(t) + lPalette;
  if (lDebut > 14 + aDib.size() || 14 + aDib.size() > UINT32_MAX) return {};
  QByteArray r(14, '\0');
  r[0] = 'B', r[1] = 'M';
  const uint32_t lTotal = static_cast<uint32_t>(14 + aDib.size());
  // Both file header fields are little-endian, whatever the machine.
  for (int i = 0; i < 4; ++i) {
    r[2 + i] = static_cast<char>(lTotal >> (8 * i));
    r[10 + i] = static_cast<char>(lDebut >> (8 * i));
  }
  r.append(aDib.data(), static_cast<qsizetype>(aDib.size()));
  return r;
}

QImage Decoder(TGenre g, std::string_view d, QSize aCible, long aPicW, long aPicH, long aLigne) {
  if (!aCible.isValid() || aCible.isEmpty()) return {};
  switch (g) {
    case gnPng:
    case gnJpeg:
      return DecoderRaster(d, aCible, g == gnJpeg);
    case gnWmf:
    case gnEmf:
      return DessinMetafichier ? DessinMetafichier(g, d, aCible) : QImage();
    case gnDib: {
      const QByteArray b = BmpDeDib(d);
      return b.isEmpty() ? QImage() : DecoderRaster(std::string_view(b.data(), size_t(b.size())), aCible, false);
    }
    case gnDdb: {
      // lDib and b are kept in named variables because DecoderRaster reads their bytes in place.
      const std::string lDib = DibDeDdb(d, aPicW, aPicH, aLigne);
      const QByteArray b = lDib.empty() ? QByteArray() : BmpDeDib(lDib);
      return b.isEmpty() ? QImage() : DecoderRaster(std::string_view(b.data(), size_t(b.size())), aCible, false);
    }
    default:
      return {};
  }
}
}  // namespace ImagesRTF
