// The pictures of a letter as pixels: PNG and JPEG decoded at the size they
// print at (never finer than ResolutionImages), metafiles drawn at that size
// by DessinMetafichier (MetafichiersRTF.h), device-independent and
// device-dependent bitmaps made into a BMP for Qt. What a hostile picture
// may ask is bounded before a library sees it (bytes, records, the SVG's size
// and elements, the pixels drawn); a picture past the bounds gives no image.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <string_view>

namespace ImagesRTF {
// Pictures are decoded at their printed size at this resolution at most:
// print quality for photos, a bounded memory whatever the camera.
constexpr double ResolutionImages = 300.0;
// A metafile's bytes, records, the SVG made of an EMF (bytes, elements),
// and the time libwmf may take.
constexpr size_t OctetsMetafichierMax = 16u << 20;
constexpr size_t EnregistrementsMetafichierMax = 200000;
constexpr qsizetype OctetsSvgMax = 64 << 20;
constexpr qsizetype ElementsSvgMax = 200000;
constexpr int MillisecondesMetafichierMax = 5000;
// A picture's pixels before scaling: JPEG decodes scaled down by its DCT,
// other kinds decode whole first.
constexpr qint64 PixelsSourceJpegMax = qint64(1) << 28;
constexpr qint64 PixelsSourceMax = qint64(48) << 20;

// The genres the reader names pictures by (the RTF words).
enum TGenre { gnInconnu, gnPng, gnJpeg, gnWmf, gnEmf, gnDib, gnDdb };
TGenre Genre(std::string_view aMot);
// Whether \picw and \pich are hundredths of a millimetre (metafiles) rather than pixels.
inline bool EnHimetrique(TGenre g) { return g == gnWmf || g == gnEmf; }

// The picture's own size in pixels (a metafile's at 96 dpi), invalid when unknown.
QSize TailleNaturelle(TGenre aGenre, std::string_view aDonnees, long aPicW = 0, long aPicH = 0);
// The picture decoded or drawn at aCible pixels at most (its proportions
// kept for raster pictures; a metafile fills aCible). aPicW, aPicH, aLigne:
// a device-dependent bitmap's \picw, \pich, \picwbpl. Null when it is not
// one this layer reads or passes a bound.
QImage Decoder(TGenre aGenre, std::string_view aDonnees, QSize aCible, long aPicW = 0, long aPicH = 0, long aLigne = 0);

// A DIB as a BMP file (empty when refused).
QByteArray BmpDeDib(std::string_view aDib);

// Draws a WMF or EMF at aTaille (null when refused). The metafile libraries
// are linked only by the programs that print (MetafichiersRTF, set by the
// print unit): without them a metafile gives no image, as one refused.
using TDessinMetafichier = QImage (*)(TGenre aGenre, std::string_view aDonnees, QSize aTaille);
extern TDessinMetafichier DessinMetafichier;
}  // namespace ImagesRTF
