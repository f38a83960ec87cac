#include "documents/courriers/ImagesRTF.h"
#include "documents/courriers/MetafichiersRTF.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "documents/courriers/TexteRiche.h"
#include "documents/testsupport/ImagesEssai.h"
#include "documents/testsupport/ImpressionLettreEssai.h"
#include "platform/Forms.h"

namespace ImagesRTF_test_detail {
using namespace ImagesEssai;

// A letter holding one picture at the body's top left (20 mm margins), then text.
std::string Lettre(const std::string& aPict) {
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134"
         "\\margb1134 " +
         aPict + "\\par Fin de la lettre.\\par}";
}

bool Proche(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24 &&
         std::abs(a.blue() - b.blue()) <= 24;
}

// The pictures the mail's HTML carries, decoded.
std::vector<QImage> ImagesDuMail(const TTexteRiche& t) {
  std::vector<QImage> r;
  const QString h = QString::fromStdString(t.EnregistrerHTML());
  static const QRegularExpression e(QStringLiteral("data:image/png;base64,([A-Za-z0-9+/=]+)"));
  for (auto it = e.globalMatch(h); it.hasNext();)
    r.push_back(QImage::fromData(QByteArray::fromBase64(it.next().captured(1).toLatin1()), "PNG"));
  return r;
}

// The decoded pictures of the view.
std::vector<QImage> ImagesDeLaVue(TTexteRiche& t) {
  std::vector<QImage> r;
  for (QTextBlock b = t.Document().begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat())
        r.push_back(t.Document()
                        .resource(QTextDocument::ImageResource, QUrl(it.fragment().charFormat().toImageFormat().name()))
                        .value<QImage>());
  return r;
}

struct TCas {
  const char* Nom;
  std::string Pict;
  QColor Couleur;
};
const QColor Rouge(200, 30, 30), Bleu(30, 60, 200), Vert(30, 160, 60), Noir(0, 0, 0);

// Each kind as word processors write it: 1440 x 720 twips (25.4 x 12.7 mm).
std::vector<TCas> Genres() {
  return {
      {"WMF", Pict("\\wmetafile8\\picw2540\\pich1270", Wmf(1000, 500, Rouge), 1440, 720), Rouge},
      {"EMF", Pict("\\emfblip\\picw2540\\pich1270", Emf(96, 48, Bleu), 1440, 720), Bleu},
      {"DIB", Pict("\\dibitmap0\\picw40\\pich20", Dib(40, 20, Vert), 1440, 720), Vert},
      {"DDB", Pict("\\wbitmap0\\picw40\\pich20\\picwbpl6\\wbmbitspixel1\\wbmplanes1", DdbNoir(40, 20, 6), 1440, 720),
       Noir},
  };
}
}  // namespace ImagesRTF_test_detail
using namespace ImagesRTF_test_detail;

// Metafiles and bitmaps are drawn on the printed page and sent as PNG in the
// mail, where only PNG and JPEG used to be: the picture's middle holds its colour.
TEST(ImagesLettre, MetafichiersEtBitmapsImprimesEtEnvoyes) {
  AssurerApplicationGraphique();
  if (!ImpressionLettreEssai::OutilsPdf()) GTEST_SKIP() << "poppler-utils missing";
  for (const TCas& c : Genres()) {
    SCOPED_TRACE(c.Nom);
    const std::string lRtf = Lettre(c.Pict);
    ImpressionLettreEssai::TPixels p;
    ASSERT_TRUE(ImpressionLettreEssai::Rasteriser(lRtf, 300, p));
    const double x = 20 + 25.4 / 2, y = 20 + 12.7 / 2;
    EXPECT_TRUE(Proche(p.Couleur(x, y), c.Couleur)) << p.Couleur(x, y).name().toStdString();
    EXPECT_TRUE(Proche(p.Couleur(x - 10, y - 4), c.Couleur)) << "the picture fills its frame";
    EXPECT_EQ(p.Couleur(x + 20, y), QColor(Qt::white)) << "nothing right of it";

    TTexteRiche t;
    ASSERT_TRUE(t.ChargerRTF(lRtf));
    EXPECT_TRUE(t.ImagesRefusees().empty());
    const std::vector<QImage> m = ImagesDuMail(t);
    ASSERT_EQ(m.size(), 1u);
    ASSERT_FALSE(m[0].isNull());
    EXPECT_TRUE(Proche(m[0].pixelColor(m[0].width() / 2, m[0].height() / 2), c.Couleur));
  }
}

// What a hostile or damaged picture asks is refused before any library sees
// it: the letter loads, the picture stays a frame and is named for the user.
TEST(ImagesLettre, ImagesHostilesRefuseesEtNommees) {
  AssurerApplicationGraphique();
  std::string lDebordant = Wmf(100, 50, Rouge);
  lDebordant[18] = '\x7f';  // the first record's size runs past the bytes
  std::string lEnregistrements = Wmf(100, 50, Rouge);
  std::string lMapMode = lEnregistrements.substr(18, 8);
  std::string lMilliers;
  for (size_t i = 0; i < ImagesRTF::EnregistrementsMetafichierMax + 1; ++i) lMilliers += lMapMode;
  lEnregistrements.insert(18, lMilliers);
  // An EMF StretchDIBits whose bitmap claims 100000 x 100000 pixels in a few bytes.
  std::string lEmfBitmap = Emf(96, 48, Bleu);
  {
    std::string r(80 + 40 + 4, '\0');
    auto m32 = [&r](size_t o, uint32_t v) {
      for (int i = 0; i < 4; ++i) r[o + i] = static_cast<char>(v >> (8 * i));
    };
    m32(0, 81), m32(4, static_cast<uint32_t>(r.size())), m32(48, 80), m32(52, 40), m32(56, 120), m32(60, 4);
    m32(80, 40), m32(84, 100000), m32(88, 100000), r[92] = 1, r[94] = 24;
    lEmfBitmap.insert(88, r);
  }
  std::string lEmfSansFin = Emf(96, 48, Bleu);
  lEmfSansFin.resize(lEmfSansFin.size() - 20);
  std::string lJpegGeant = Jpeg(16, 16, Rouge);
  {
    // The frame header says 30000 x 30000 (268 megapixels past what is decoded).
    const size_t p = lJpegGeant.find("\xFF\xC0");
    ASSERT_NE(p, std::string::npos);
    lJpegGeant[p + 5] = lJpegGeant[p + 7] = static_cast<char>(30000 >> 8);
    lJpegGeant[p + 6] = lJpegGeant[p + 8] = static_cast<char>(30000 & 0xFF);
  }
  std::string lDibGeant = Dib(4, 4, Vert);
  lDibGeant[5] = lDibGeant[9] = '\x7f';  // 32516 x 32516 pixels in 48 bytes
  const struct {
    const char* Nom;
    std::string Pict, Attendu;
  } lCas[] = {
      {"record past the end", Pict("\\wmetafile8", lDebordant, 1440, 720), "image 1 (WMF)"},
      {"too many records", Pict("\\wmetafile8", lEnregistrements, 1440, 720), "image 1 (WMF)"},
      {"bitmap larger than its record", Pict("\\emfblip", lEmfBitmap, 1440, 720), "image 1 (EMF 96 x 48)"},
      {"no end record", Pict("\\emfblip", lEmfSansFin, 1440, 720), "image 1 (EMF 96 x 48)"},
      {"JPEG past every bound", Pict("\\jpegblip", lJpegGeant, 1440, 720), "image 1 (JPEG 30000 x 30000)"},
      {"DIB larger than its bytes", Pict("\\dibitmap0", lDibGeant, 1440, 720), "image 1 (DIB 32516 x 32516)"},
      {"not a PNG", Pict("\\pngblip", "pas une image", 1440, 720), "image 1 (PNG)"},
  };
  for (const auto& c : lCas) {
    SCOPED_TRACE(c.Nom);
    TTexteRiche t;
    ASSERT_TRUE(t.ChargerRTF(Lettre(c.Pict)));
    EXPECT_EQ(t.ImagesRefusees(), std::vector<std::string>{c.Attendu});
    EXPECT_NE(t.TexteBrut().find("Fin de la lettre."), std::string::npos);
    ASSERT_EQ(ImagesDeLaVue(t).size(), 1u);
    EXPECT_TRUE(ImagesDeLaVue(t)[0].isNull()) << "a frame";
  }
  // A header that states wrong sizes is not trusted: the walk's own are given to the library.
  std::string lEnTeteFaux = Wmf(100, 50, Rouge);
  for (int i = 12; i < 16; ++i) lEnTeteFaux[i] = '\xff';
  EXPECT_FALSE(ImagesRTF::Decoder(ImagesRTF::gnWmf, lEnTeteFaux, QSize(40, 20)).isNull());
  // An SVG may point at nothing but its own data.
  const QByteArray lSvg =
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='10' height='10'>"
      "<image xlink:href='/etc/passwd' width='10' height='10'/></svg>";
  EXPECT_TRUE(ImagesRTF::DessinerSvg(lSvg, QSize(10, 10)).isNull());
}

// Random changes to real metafiles and bitmaps: each is drawn or refused,
// never a crash or a read past its bytes (the sanitizers watch).
TEST(ImagesLettre, MetafichiersAbimesAuHasard) {
  AssurerApplicationGraphique();
  std::mt19937 lHasard(81);
  const std::pair<ImagesRTF::TGenre, std::string> lModeles[] = {
      {ImagesRTF::gnWmf, Wmf(100, 50, Rouge)},
      {ImagesRTF::gnEmf, Emf(96, 48, Bleu)},
      {ImagesRTF::gnDib, Dib(8, 4, Vert)},
  };
  int lDessinees = 0;
  for (const auto& [g, m] : lModeles)
    for (int k = 0; k < 300; ++k) {
      std::string d = m;
      const int n = 1 + static_cast<int>(lHasard() % 4);
      for (int i = 0; i < n; ++i) {
        const size_t p = lHasard() % d.size();
        switch (lHasard() % 3) {
          case 0:
            d[p] = static_cast<char>(lHasard());
            break;
          case 1:
            d.resize(p);
            break;
          default:
            d[p] = static_cast<char>(0xFF);
            break;
        }
        if (d.empty()) d = m;
      }
      lDessinees += !ImagesRTF::Decoder(g, d, QSize(40, 20)).isNull();
    }
  EXPECT_GT(lDessinees, 0) << "some changes leave a picture";
}

// Phone photos (24 megapixels) are decoded at the size they print at: three
// of them print, where the first used to pass the bounds and print as a frame.
TEST(ImagesLettre, TroisPhotosDe24Megapixels) {
  AssurerApplicationGraphique();
  if (!ImpressionLettreEssai::OutilsPdf()) GTEST_SKIP() << "poppler-utils missing";
  const std::string lPhoto = Jpeg(6000, 4000, Rouge);
  // 60 x 40 mm each, one under the other.
  const std::string p = Pict("\\jpegblip\\picw6000\\pich4000", lPhoto, 3402, 2268);
  const std::string lRtf = Lettre(p + "\\par " + p + "\\par " + p);
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(lRtf));
  EXPECT_TRUE(t.ImagesRefusees().empty());
  const std::vector<QImage> v = ImagesDeLaVue(t);
  ASSERT_EQ(v.size(), 3u);
  for (const QImage& i : v) {
    ASSERT_FALSE(i.isNull());
    // 60 mm at 300 dpi: about 709 pixels, not the photo's 6000.
    EXPECT_LE(i.width(), 720);
    EXPECT_GE(i.width(), 700);
  }
  ImpressionLettreEssai::TPixels x;
  ASSERT_TRUE(ImpressionLettreEssai::Rasteriser(lRtf, 300, x));
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const double y = 20 + 20 + k * 40;  // each photo's middle, lines close around pictures
    EXPECT_TRUE(Proche(x.Couleur(50, y), Rouge)) << x.Couleur(50, y).name().toStdString();
  }
}
