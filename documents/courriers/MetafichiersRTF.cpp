#include "documents/courriers/MetafichiersRTF.h"

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/gd.h>
// libwmf's integer macros clash with Qt's and the standard library's names.
#undef U8
#undef U16
#undef U32
#undef S16
#undef S32

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "documents/courriers/ImagesRTFInterne.h"

namespace ImagesRTF {
namespace MetafichiersRTF_detail {
using namespace ImagesRTF_detail;

// The WMF's records walked by their sizes: a copy whose header states the
// sizes as found (the library sizes its buffers by them), ending at its
// last record; empty when a record overruns the bytes or the records or a
// bitmap in them pass a bound.
std::string WmfBorne(std::string_view d) {
  if (d.size() > OctetsMetafichierMax) return {};
  size_t lDebut = 0;
  if (Lire32(d, 0) == 0x9AC6CDD7u) lDebut = 22;  // placeable header
  const size_t h = lDebut;
  if (d.size() < h + 18 || (Lire16(d, h) != 1 && Lire16(d, h) != 2) || Lire16(d, h + 2) != 9) return {};
  size_t o = h + 18, lPlusGrand = 3, n = 0;
  bool lFin = false;
  while (o + 6 <= d.size() && !lFin) {
    const uint64_t lMots = Lire32(d, o);
    const uint32_t lFonction = Lire16(d, o + 4);
    if (lMots < 3 || lMots * 2 > d.size() - o || ++n > EnregistrementsMetafichierMax) return {};
    const std::string_view r = d.substr(o, lMots * 2);
    // The DIB a bitmap record carries, at its place in the record.
    size_t lDib = 0;
    switch (lFonction) {
      case 0x0F43:
        lDib = 28;
        break;  // StretchDIB
      case 0x0B41:
        lDib = 26;
        break;  // DIBStretchBlt
      case 0x0940:
        lDib = 22;
        break;  // DIBBitBlt
      case 0x0D33:
        lDib = 24;
        break;  // SetDIBToDev
      case 0x0142:
        lDib = 10;
        break;  // DIBCreatePatternBrush
      default:
        break;
    }
    if (lDib > 0 && r.size() > lDib + 4 && !DibSain(r.substr(lDib))) {
      // The bitmap-less forms of the blits are shorter: only a DIB header is judged.
      const uint32_t t = Lire32(r, lDib);
      if (t == 12 || (t >= 40 && t <= 124)) return {};
    }
    lPlusGrand = std::max<size_t>(lPlusGrand, lMots);
    lFin = lFonction == 0;
    o += lMots * 2;
  }
  if (n == 0) return {};
  std::string c(d.substr(lDebut, o - lDebut));
  // Size (words), then the largest record.
  Ecrire32(c, 6, static_cast<uint32_t>(c.size() / 2));
  c[12] = static_cast<char>(lPlusGrand), c[13] = static_cast<char>(lPlusGrand >> 8);
  c[14] = static_cast<char>(lPlusGrand >> 16), c[15] = static_cast<char>(lPlusGrand >> 24);
  if (lDebut > 0) c.insert(0, d.substr(0, 22));
  return c;
}

// The EMF's records walked likewise: within the bytes, a bounded count, the
// bitmaps of the blits within their records and bounded; the bytes up to
// the last record, empty when refused.
std::string EmfBorne(std::string_view d) {
  if (d.size() > OctetsMetafichierMax || d.size() < 88 || Lire32(d, 0) != 1 || Lire32(d, 40) != 0x464D4520u) return {};
  size_t o = 0, n = 0;
  bool lFin = false;
  while (o + 8 <= d.size() && !lFin) {
    const uint32_t lType = Lire32(d, o), lTaille = Lire32(d, o + 4);
    if (lTaille < 8 || lTaille % 4 != 0 || lTaille > d.size() - o || ++n > EnregistrementsMetafichierMax) return {};
    const std::string_view r = d.substr(o, lTaille);
    size_t lPlace = 0;                              // where the bitmap's offsets and sizes are
    if (lType == 80 || lType == 81) lPlace = 48;    // SetDIBitsToDevice, StretchDIBits
    if (lType == 76 || lType == 77) lPlace = 84;    // BitBlt, StretchBlt
    if (lType == 114 || lType == 116) lPlace = 84;  // AlphaBlend, TransparentBlt
    if (lPlace > 0 && r.size() >= lPlace + 16) {
      const uint64_t lOffInfo = Lire32(r, lPlace), lInfo = Lire32(r, lPlace + 4);
      const uint64_t lOffBits = Lire32(r, lPlace + 8), lBits = Lire32(r, lPlace + 12);
      if (lOffInfo + lInfo > r.size() || lOffBits + lBits > r.size()) return {};
      if (lInfo > 0) {
        const uint32_t lTailleEntete = Lire32(r, lOffInfo);
        const qint64 w = lTailleEntete == 12 ? Lire16(r, lOffInfo + 4) : LireS32(r, lOffInfo + 4);
        const qint64 h = std::abs(qint64(lTailleEntete == 12 ? Lire16(r, lOffInfo + 6) : LireS32(r, lOffInfo + 8)));
        if (w < 0 || w * h > PixelsSourceMax) return {};
        const qint64 b = lTailleEntete == 12 ? Lire16(r, lOffInfo + 10) : Lire16(r, lOffInfo + 14);
        const uint32_t c = lTailleEntete == 12 ? 0 : Lire32(r, lOffInfo + 16);
        if ((c == 0 || c == 3) && (w * b + 31) / 32 * 4 * h > qint64(lBits)) return {};
      }
    }
    lFin = lType == 14;  // EOF
    o += lTaille;
  }
  if (!lFin) return {};
  std::string c(d.substr(0, o));
  Ecrire32(c, 48, static_cast<uint32_t>(c.size()));
  Ecrire32(c, 52, static_cast<uint32_t>(n));
  return c;
}

// libwmf finds its fonts through a Ghostscript-style font map: the
// PostScript standard faces as the Liberation fonts the program prints
// with, written once a process into a private folder.
const char* FontesWmf() {
  static QTemporaryDir lDossier(QDir::tempPath() + QStringLiteral("/vestral-wmf-XXXXXX"));
  static const std::string lChemin = [] {
    if (!lDossier.isValid()) return std::string();
    QString lFontes;
    for (const char* d : {"/usr/share/fonts/truetype/liberation", "/usr/share/fonts/liberation"})
      if (QFileInfo::exists(QString::fromLatin1(d) + "/LiberationSans-Regular.ttf")) lFontes = QString::fromLatin1(d);
    if (lFontes.isEmpty()) return std::string();
    static const char* const lFaces[][2] = {
        {"Times-Roman", "Serif-Regular"}, {"Times-Italic", "Serif-Italic"},
        {"Times-Bold", "Serif-Bold"},     {"Times-BoldItalic", "Serif-BoldItalic"},
        {"Helvetica", "Sans-Regular"},    {"Helvetica-Oblique", "Sans-Italic"},
        {"Helvetica-Bold", "Sans-Bold"},  {"Helvetica-BoldOblique", "Sans-BoldItalic"},
        {"Courier", "Mono-Regular"},      {"Courier-Oblique", "Mono-Italic"},
        {"Courier-Bold", "Mono-Bold"},    {"Courier-BoldOblique", "Mono-BoldItalic"},
        {"Symbol", "Sans-Regular"},       {"ZapfDingbats", "Sans-Regular"},
    };
    QFile f(lDossier.filePath(QStringLiteral("Fontmap")));
    if (!f.open(QIODevice::WriteOnly)) return std::string();
    for (const auto& x : lFaces)
      f.write(QStringLiteral("/%1 (%2/Liberation%3.ttf) ;\n").arg(x[0], lFontes, x[1]).toUtf8());
    f.close();
    return f.fileName().toStdString();
  }();
  return lChemin.empty() ? nullptr : lChemin.c_str();
}

// Called by libwmf as it plays: past the time or the records, it stops.
struct TDelai {
  std::chrono::steady_clock::time_point Fin;
  size_t Appels = 0;
};
int Etat(void* c, float) {
  auto* d = static_cast<TDelai*>(c);
  return ++d->Appels > 4 * EnregistrementsMetafichierMax || std::chrono::steady_clock::now() > d->Fin ? 1 : 0;
}

// The SVG as a library made it, refused when too large, too many elements,
// or pointing at anything but its own inline data.
bool SvgSain(const QByteArray& s) {
  if (s.isEmpty() || s.size() > OctetsSvgMax || s.count('<') > ElementsSvgMax) return false;
  static const QRegularExpression lLien(QStringLiteral(R"(href\s*=\s*["']\s*(?!data:|#))"),
                                        QRegularExpression::CaseInsensitiveOption);
  return !QString::fromUtf8(s).contains(lLien);
}
}  // namespace MetafichiersRTF_detail

using namespace MetafichiersRTF_detail;

QImage ImageDeWmf(std::string_view aDonnees, QSize aTaille) {
  std::string lBornee = WmfBorne(aDonnees);
  const char* lFontes = FontesWmf();
  if (lBornee.empty() || !lFontes || aTaille.isEmpty()) return {};
  wmfAPI* lApi = nullptr;
  wmfAPI_Options o{};
  o.function = wmf_gd_function;
  o.gs_fontmap_file = const_cast<char*>(lFontes);
  const unsigned long lDrapeaux =
      WMF_OPT_FUNCTION | WMF_OPT_GS_FONTMAP | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  if (wmf_api_create(&lApi, lDrapeaux, &o) != wmf_E_None) {
    if (lApi) wmf_api_destroy(lApi);
    return {};
  }
  TDelai lDelai{std::chrono::steady_clock::now() + std::chrono::milliseconds(MillisecondesMetafichierMax)};
  wmf_status_function(lApi, &lDelai, &Etat);
  wmf_gd_t* g = WMF_GD_GetData(lApi);
  // Written as PNG into memory: the device then frees its own image.
  char* lPng = nullptr;
  size_t lTaillePng = 0;
  FILE* f = open_memstream(&lPng, &lTaillePng);
  g->type = wmf_gd_png;
  g->flags |= WMF_GD_OUTPUT_FILE;
  g->file = f;
  wmfD_Rect lCadre{};
  bool lBon =
      f && wmf_mem_open(lApi, reinterpret_cast<unsigned char*>(lBornee.data()), long(lBornee.size())) == wmf_E_None &&
      wmf_scan(lApi, 0, &lCadre) == wmf_E_None;
  if (lBon) {
    g->bbox = lCadre;
    g->width = static_cast<unsigned int>(aTaille.width());
    g->height = static_cast<unsigned int>(aTaille.height());
    lBon = wmf_play(lApi, 0, &lCadre) == wmf_E_None;
  }
  // Whatever the device still writes goes to the stream before it closes.
  wmf_api_destroy(lApi);
  if (f) std::fclose(f);
  QImage r;
  if (lBon && lPng && lTaillePng > 0 && lTaillePng < size_t(INT32_MAX))
    r = QImage::fromData(reinterpret_cast<const uchar*>(lPng), static_cast<int>(lTaillePng), "PNG");
  std::free(lPng);
  return r;
}

QByteArray SvgDeEmf(std::string_view aDonnees) {
  std::string lBornee = EmfBorne(aDonnees);
  if (lBornee.empty()) return {};
  generatorOptions o{};
  char lEspace[] = "";
  o.nameSpace = lEspace;
  o.emfplus = true;
  o.svgDelimiter = true;
  o.imgWidth = 0;
  o.imgHeight = 0;
  char* lSvg = nullptr;
  size_t n = 0;
  const int lBon = emf2svg(lBornee.data(), lBornee.size(), &lSvg, &n, &o);
  QByteArray r;
  if (lBon && lSvg && n > 0 && n <= size_t(OctetsSvgMax)) r = QByteArray(lSvg, static_cast<qsizetype>(n));
  std::free(lSvg);
  return SvgSain(r) ? r : QByteArray();
}

QImage DessinerSvg(const QByteArray& aSvg, QSize aTaille) {
  if (!SvgSain(aSvg) || !aTaille.isValid() || aTaille.isEmpty()) return {};
  QSvgRenderer r(aSvg);
  if (!r.isValid()) return {};
  QImage i(aTaille, QImage::Format_ARGB32_Premultiplied);
  if (i.isNull()) return {};
  i.fill(Qt::transparent);
  QPainter p(&i);
  p.setRenderHint(QPainter::Antialiasing);
  r.render(&p, QRectF(0, 0, aTaille.width(), aTaille.height()));
  p.end();
  return i;
}

QImage DessinerMetafichier(TGenre aGenre, std::string_view aDonnees, QSize aTaille) {
  if (aGenre == gnWmf) return ImageDeWmf(aDonnees, aTaille);
  if (aGenre == gnEmf) return DessinerSvg(SvgDeEmf(aDonnees), aTaille);
  return {};
}
}  // namespace ImagesRTF
