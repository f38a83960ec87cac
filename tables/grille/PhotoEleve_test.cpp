// Pupil photos read through the link from the stand-in main server (a child
// process on the loopback): the request's bytes, an empty answer, a JPEG round
// trip, pictures that do not decode, oversized answers and no link at all.
#include "tables/grille/PhotoEleve.h"

#include <gtest/gtest.h>

#include <cstring>

#include "link/testsupport/PairesTest.h"
#include "link/testsupport/ServeurTest.h"
#include "store/Xi.h"
#include "tables/viescolaire/EssaiVieScolaire.h"

namespace PhotoEleve_test_detail {
class TPhotoEleveTest : public TEssaiVieScolaire {
 protected:
  // The link holds the address of a client local to a test. Clearing it here also covers a test
  // that an ASSERT ended early, and the request function is put back for tests that replaced it.
  void TearDown() override {
    DefinirClientLien(nullptr);
    ReinitialiserRequetePhoto();
    TEssaiVieScolaire::TearDown();
  }
  // The stand-in answers later photo requests with these bytes.
  static void FixerPhoto(TClientTest& aClient, const std::vector<uint8_t>& aOctets) {
    // The message is the four bytes of the request code followed by the photo: the 13-byte text
    // used further down makes 17 bytes.
    std::vector<uint8_t> p(4);
    const uint32_t lCode = CM_LIRE_PHOTO_ELEVE;
    std::memcpy(p.data(), &lCode, 4);
    p.insert(p.end(), aOctets.begin(), aOctets.end());
    ASSERT_EQ(aClient.RequeteAuServeur(TServeurTest::CodeFixerReponse, 0, static_cast<uint32_t>(p.size()), p.data(),
                                       false, nullptr, 0),
              1);
  }
  static std::vector<uint8_t> JPEGEssai() {
    std::vector<uint8_t> lRGB;
    // 16 x 8 = 128 pixels of three bytes, in one flat colour, so that lossy compression hardly
    // shifts the values compared later.
    for (int i = 0; i < 16 * 8; ++i) lRGB.insert(lRGB.end(), {200, 40, 30});
    TJPEGImage lImage;
    lImage.DefinirPixels(16, 8, lRGB);
    return lImage.Encoder(95);
  }
  uint32_t EleveCourant() { return XiNumeroCourant(UniteEleve.Handle()); }
};
}  // namespace PhotoEleve_test_detail

using namespace PhotoEleve_test_detail;

TEST_F(TPhotoEleveTest, WithoutALinkNothingIsRead) {
  DefinirClientLien(nullptr);
  // The current record is deliberately another pupil than the one asked for; otherwise a table
  // left on the wrong record would go unnoticed.
  UniteEleve.AllerA(Eleve2);
  TMemoryStream lFlux;
  EXPECT_EQ(LirePhotoEleve(Eleve, &lFlux, false), 0);
  EXPECT_EQ(lFlux.Size(), 0);
  EXPECT_EQ(PhotoEleveJPEG(Eleve), nullptr);
  // A request that fails must not count as a pupil without a photo.
  EXPECT_FALSE(EleveCourantSansPhoto());
  EXPECT_EQ(EleveCourant(), Eleve2) << "the pupil table's current record is kept";
}

TEST_F(TPhotoEleveTest, PhotosOverTheLoopback) {
  TProcessusServeurTest lServeur(VESTRAL_SERVEUR_TEST, {"--spr", "Sup3rSecret", "--user", "DUP:dupont:secret1"});
  ASSERT_TRUE(lServeur.Pret());
  TClientTest lClient;
  ASSERT_TRUE(lClient.Connecter(lServeur.portTcp, "DUP", "dupont", "secret1"));
  DefinirClientLien(&lClient);

  // No photo: an empty answer.
  UniteEleve.AllerA(Eleve2);
  EXPECT_TRUE(EleveCourantSansPhoto());
  EXPECT_EQ(EleveCourant(), Eleve2);
  uint8_t lVue[64] = {};
  ASSERT_EQ(lClient.RequeteAuServeur(TServeurTest::CodeDerniereRequete, 0, 0, nullptr, false, lVue, sizeof lVue), 1);
  // The size starts at 1, so the 0 expected below can only come from the copied bytes.
  uint32_t lCode = 0, lValeur = 0, lTaille = 1;
  std::memcpy(&lCode, lVue, 4);
  std::memcpy(&lValeur, lVue + 4, 4);
  std::memcpy(&lTaille, lVue + 8, 4);
  EXPECT_EQ(lCode, 0x80820000u);
  EXPECT_EQ(lValeur, 502u) << "the pupil's ident";
  EXPECT_EQ(lTaille, 0u) << "no request bytes";
  // Here the request succeeds, and the null comes from the empty answer.
  EXPECT_EQ(PhotoEleveJPEG(Eleve), nullptr);

  // A JPEG photo comes back whole and decodes.
  const std::vector<uint8_t> lJPEG = JPEGEssai();
  FixerPhoto(lClient, lJPEG);
  TMemoryStream lFlux;
  // Old content longer than the answer shows that the stream is cut to the new size, not just
  // overwritten at its start.
  lFlux.WriteBuffer(std::string(20000, 'x').data(), 20000);  // longer than the photo
  EXPECT_NE(LirePhotoEleve(Eleve, &lFlux, false), 0);
  // Fatal on a mismatch, because the read below takes exactly the photo's length from the stream.
  ASSERT_EQ(lFlux.Size(), static_cast<int64_t>(lJPEG.size()));
  std::vector<uint8_t> lLu(lJPEG.size());
  lFlux.SetPosition(0);
  lFlux.ReadBuffer(lLu.data(), static_cast<int32_t>(lLu.size()));
  EXPECT_EQ(lLu, lJPEG);
  const auto lImage = PhotoEleveJPEG(Eleve);
  ASSERT_NE(lImage, nullptr);
  EXPECT_EQ(lImage->Width(), 16);
  EXPECT_EQ(lImage->Height(), 8);
  // A pixel from the middle of the picture, with red in bits 16 to 23 and blue in the low byte.
  // JPEG is lossy, so 188 to 212 passes for red and 18 to 42 for blue.
  const uint32_t p = lImage->Pixel(8, 4);
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 200, 12);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 30, 12);
  EXPECT_FALSE(EleveCourantSansPhoto());
  EXPECT_EQ(EleveCourant(), Eleve2);

  // Bytes that are not a whole JPEG picture give no photo.
  for (const std::vector<uint8_t>& lMauvais :
       {std::vector<uint8_t>{'p', 'a', 's', ' ', 'u', 'n', 'e', ' ', 'p', 'h', 'o', 't', 'o'},
        std::vector<uint8_t>(lJPEG.begin(), lJPEG.begin() + static_cast<std::ptrdiff_t>(lJPEG.size() / 2)),
        std::vector<uint8_t>{0xFF, 0xD8, 0xFF}}) {
    // The three cases are plain text, the first half of a real photo and a bare three-byte JPEG
    // beginning. The request itself works in these cases; it is the decoding that yields null.
    FixerPhoto(lClient, lMauvais);
    EXPECT_EQ(PhotoEleveJPEG(Eleve), nullptr) << lMauvais.size();
  }
  // Unhooked before lClient goes out of scope, as the link would otherwise keep a dangling
  // pointer.
  DefinirClientLien(nullptr);
}

TEST_F(TPhotoEleveTest, PicturesBeyondTheDimensionLimitGiveNoPhoto) {
  // Static, because Lire is a plain function pointer: the lambda below cannot capture a local
  // variable but may use a static one.
  static std::vector<uint8_t> sJPEG;
  TJPEGImage lLarge;
  // Eight pixels wider than the limit and only 2 high, three bytes per pixel, so the width alone
  // is too large and the buffer stays small.
  lLarge.DefinirPixels(TJPEGImage::DimensionMaximale + 8, 2,
                       std::vector<uint8_t>(static_cast<size_t>(TJPEGImage::DimensionMaximale + 8) * 2 * 3, 128));
  sJPEG = lLarge.Encoder(50);
  // Encoding has to succeed here, so that the null below comes from reading the picture and not
  // from an empty answer.
  ASSERT_FALSE(sJPEG.empty());
  RequetePhoto().Lire = [](uint32_t, uint32_t, bool, std::vector<uint8_t>& aReponse) -> uint8_t {
    aReponse = sJPEG;
    return 1;
  };
  EXPECT_EQ(PhotoEleveJPEG(Eleve), nullptr);
  // Loads the same bytes directly to check what the null hides: the image stays empty and keeps an
  // error text.
  TJPEGImage lLue;
  EXPECT_FALSE(lLue.Charger(sJPEG.data(), sJPEG.size()));
  EXPECT_TRUE(lLue.Vide());
  EXPECT_FALSE(lLue.Erreur().empty());
}

TEST_F(TPhotoEleveTest, AnAnswerLargerThanAnyPhotoIsRefused) {
  RequetePhoto().Lire = [](uint32_t, uint32_t, bool, std::vector<uint8_t>& aReponse) -> uint8_t {
    // One byte over the limit, 4194305 in all, with a success code: the reader has to turn that
    // code into 0 and drop the bytes.
    aReponse.assign(TaillePhotoMaximale + 1, 0xFF);
    return 1;
  };
  TMemoryStream lFlux;
  EXPECT_EQ(LirePhotoEleve(Eleve, &lFlux, false), 0);
  EXPECT_EQ(lFlux.Size(), 0);
  EXPECT_EQ(PhotoEleveJPEG(Eleve), nullptr);
}
