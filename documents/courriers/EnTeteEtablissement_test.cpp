// The establishment heading printed in a 300 dpi PDF, probed at its pixels.
#include "documents/courriers/EnTeteEtablissement.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QPdfWriter>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/ParametresGeneraux.h"
#include "documents/courriers/Courrier.h"
#include "platform/Forms.h"
#include "platform/ShortString.h"
#include "tables/ParametresBase.h"

namespace EnTeteEtablissement_test_detail {
struct TImageGrise {
  int Largeur = 0, Hauteur = 0;
  std::string Pixels;
  int Valeur(int x, int y) const { return static_cast<uint8_t>(Pixels[static_cast<size_t>(y * Largeur + x)]); }
  // Darkest value around a point (a one-pixel line may land on a neighbour).
  int PlusSombre(int x, int y) const {
    int v = 255;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) v = std::min(v, Valeur(x + dx, y + dy));
    return v;
  }
};

bool LirePGM(const std::string& aChemin, TImageGrise& aImage) {
  std::ifstream f(aChemin, std::ios::binary);
  std::string lMagique;
  int lMax = 0;
  f >> lMagique >> aImage.Largeur >> aImage.Hauteur >> lMax;
  f.get();
  if (lMagique != "P5" || lMax != 255) return false;
  aImage.Pixels.resize(static_cast<size_t>(aImage.Largeur) * static_cast<size_t>(aImage.Hauteur));
  f.read(aImage.Pixels.data(), static_cast<std::streamsize>(aImage.Pixels.size()));
  return static_cast<bool>(f);
}
}  // namespace EnTeteEtablissement_test_detail

TEST(EnTeteEtablissement, DefautsEtHookDesParametresGeneraux) {
  ParametresBase[0].InfosLogo.fill(0);
  ASSERT_TRUE(ProceduresParametresGeneraux.ValeursDefautInfosLogo);
  ProceduresParametresGeneraux.ValeursDefautInfosLogo();
  const auto& b = ParametresBase[0].InfosLogo;
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[204], 133);
  EXPECT_EQ(b[208], 84);
  EXPECT_EQ(b[578], 7);
  EXPECT_EQ(b[582], 6);
  EXPECT_EQ(b[588], 2);
  EXPECT_EQ(b[594], 1);
  EXPECT_EQ(b[620], 0);
  EXPECT_EQ(b[216 + 51 * 3], 0);  // line 4 empty
  EXPECT_GT(b[216], 0);
}

TEST(EnTeteEtablissement, CadreAuxPixelsDuPDF) {
  using namespace EnTeteEtablissement_test_detail;
  if (std::system("pdftoppm -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftoppm missing";
  AssurerApplicationGraphique();  // fonts (offscreen platform)
  InitialiserInfosLogo(false);
  // A first line far wider than the box: cut to fit.
  ShortString<50>(std::string(50, 'W')).Ecrire(ParametresBase[0].InfosLogo.data() + 216);
  const std::filesystem::path d =
      std::filesystem::temp_directory_path() / ("vestral-entete-" + std::to_string(getpid()));
  std::filesystem::create_directories(d);
  const std::string lPdf = (d / "lettre.pdf").string();
  {
    TZelCourrier c(nullptr, true);
    c.Entete().Octets[TEnteteCourrier::OffsetEnTete] = 1;
    ASSERT_TRUE(c.Texte()->ChargerRTF("{\\rtf1\\margt5000 Madame, Monsieur,}"));
    QPdfWriter w(QString::fromStdString(lPdf));
    w.setResolution(300);
    w.setPageSize(QPageSize(QPageSize::A4));
    ASSERT_TRUE(ImprimerCourrier(c, w));
  }
  ASSERT_EQ(std::system(("pdftoppm -r 300 -gray -f 1 -l 1 '" + lPdf + "' '" + (d / "p").string() + "'").c_str()), 0);
  TImageGrise g;
  std::string lPgm;
  for (const auto& e : std::filesystem::directory_iterator(d))
    if (e.path().extension() == ".pgm") lPgm = e.path().string();
  ASSERT_TRUE(LirePGM(lPgm, g));
  // Box 67 x 22 mm at (18, 19) mm: left 213, top 224, right 1004, bottom 484.
  EXPECT_LT(g.PlusSombre(600, 224), 128);
  EXPECT_LT(g.PlusSombre(600, 484), 128);
  EXPECT_LT(g.PlusSombre(213, 350), 128);
  EXPECT_LT(g.PlusSombre(1004, 350), 128);
  EXPECT_EQ(g.Valeur(150, 150), 255);
  // The logo's place (213..630, 224..484): the base has no logo, so the
  // program's own picture, its navy shield at (400, 300), and white beside it.
  EXPECT_LT(g.Valeur(400, 300), 128);
  EXPECT_EQ(g.Valeur(225, 300), 255);
  // Nothing of the cut line crosses the box's right side.
  for (int y = 230; y < 480; y += 3)
    for (int x = 1010; x < 1100; x += 3) ASSERT_EQ(g.Valeur(x, y), 255) << x << "," << y;
  // Some text inside the box, right of the logo (x from 213 + 417 = 630).
  int lSombres = 0;
  for (int y = 230; y < 480; ++y)
    for (int x = 640; x < 1000; ++x) lSombres += g.Valeur(x, y) < 128;
  EXPECT_GT(lSombres, 100);
  std::filesystem::remove_all(d);
}
