// Report-card and statement blocks read from streams of each version, their
// defaults, and the conversion of a pre-7.0 statement block into print setting 351.
#include "documents/print/ParametresImpressionBulletin.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "core/Version.h"
#include "documents/print/ZelRepImpression.h"
#include "platform/Exceptions.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "ui/KoStream.h"

namespace {

// The version, the establishment's details and the tables are process-wide, so each test sets them
// up and TearDown puts back an empty version and empty tables. The blocks themselves are not reset
// between tests: each test first fills or reads the ones it checks.
class BlocsBulletinEssai : public ::testing::Test {
 protected:
  void SetUp() override {
    // A version past 8.0 selects the current format; tests of older formats replace it before
    // reading.
    VersionLue = TypeVersion{"", 8, 0, 1, 4};
    TypeParametresBase& p = Parametres();
    p.NomInfosEtablissement =
        "Lyc\xE9"
        "e Pasteur";
    p.AdresseEtablissement = "1 rue Haute";
    p.CPEtablissement = "69000";
    p.VilleEtablissement = "Lyon";
    p.EmailEtablissement = "";
    CreerTableParametresImpression();
    CreerTableOptionsReleve();
  }
  void TearDown() override {
    VersionLue = TypeVersion{};
    CreerTableParametresImpression();
    CreerTableOptionsReleve();
  }
  static uint8_t* Bul() { return ParametresImpressionBulletin->data(); }
  // An older statement block read from a stream, then migrated: print setting 351, or null.
  static const uint8_t* Migrer(const std::vector<uint8_t>& aBloc) {
    // The block is written with a length prefix, which suits versions from 6.0 up to but not
    // including 7.0; a stream before 6.0 holds raw bytes. The pointer returned is the table's
    // current record, so it shows other data once the table moves.
    TMemoryStream f;
    TKoStream::EcrireBloc(&f, aBloc.data(), static_cast<uint32_t>(aBloc.size()));
    f.SetPosition(0);
    if (!LireAnciensParametresReleve(&f)) return nullptr;
    MigrerParametresReleve();
    return ChercherParametresImpression(351) ? TableParametresImpression : nullptr;
  }
};

// Reads up to the first zero byte, so the field must contain one.
std::string TexteZeroTermine(const uint8_t* aChamp) { return reinterpret_cast<const char*>(aChamp); }

TEST_F(BlocsBulletinEssai, DefautsEtTexteMail) {
  InitialiserParametresPrBul();
  uint8_t* b = Bul();
  EXPECT_EQ(b[3], 1);
  // 72 + 12 is the integer of the fourth set, which shows that the reset covers all four.
  EXPECT_EQ(LireEntierImpression(b, 72 + 12), 20);
  EXPECT_EQ(LireEntierImpression(b, 88), 12);
  EXPECT_EQ(LireTexteImpression(b, 2184 + 256 * 2, 255), "Arial");
  EXPECT_EQ(b[3208], 1);
  EXPECT_EQ(b[3216], 1);
  const std::string lMail = TexteZeroTermine(b + 3219);
  // The final " - " comes from the empty e-mail address set in SetUp: the separator stays when the
  // part is missing.
  EXPECT_EQ(lMail,
            "Madame, Monsieur,\r\n\r\nVeuillez trouver ci-joint le bulletin de votre enfant.\r\n"
            "Lyc\xE9"
            "e Pasteur - 1 rue Haute - 69000 - Lyon - ");
}

TEST_F(BlocsBulletinEssai, BulletinSelonLaVersion) {
  // Current stream whose sixteen values are all zero: the defaults replace it.
  {
    std::vector<uint8_t> lBloc(4248, 0);
    // A non-zero byte outside the sixteen integers: it does not prevent the defaults, and finding
    // 1 in its place shows they replaced what was read.
    lBloc[0] = 7;
    TMemoryStream f;
    TKoStream::EcrireBloc(&f, lBloc.data(), 4248);
    f.SetPosition(0);
    EXPECT_TRUE(LireParametresBulletin(&f));
    EXPECT_EQ(Bul()[0], 1);
    EXPECT_EQ(LireEntierImpression(Bul(), 72), 20);
  }
  // A 7.x stream: 4244 bytes, the last four stay zero.
  {
    VersionLue = TypeVersion{"", 7, 5, 0, 0};
    std::vector<uint8_t> lBloc(4244, 0xEE);
    EcrireEntierImpression(lBloc.data(), 72, 3);
    TMemoryStream f;
    TKoStream::EcrireBloc(&f, lBloc.data(), 4244);
    f.SetPosition(0);
    EXPECT_TRUE(LireParametresBulletin(&f));
    // Byte 4243 is the last one in the stream and 4244 the first one beyond, so these checks frame
    // the exact length of the older format.
    EXPECT_EQ(Bul()[4243], 0xEE);
    EXPECT_EQ(Bul()[4244], 0);
    EXPECT_EQ(Bul()[4247], 0);
    EXPECT_EQ(f.Position(), f.Size());
  }
  // A 6.x stream: 4248 raw bytes rebuilt.
  {
    VersionLue = TypeVersion{"", 6, 2, 0, 0};
    std::vector<uint8_t> lBrut(4248, 0);
    EcrireEntierImpression(lBrut.data(), 72, 5);
    // Byte 3210 is the last one copied in place and 3211 is dropped, hence 9 and 0 expected below
    // for the same value written.
    lBrut[3210] = 9;
    lBrut[3211] = 9;
    EcrireEntierImpression(lBrut.data(), 3212, 2);
    // First and last of the four bytes that move together, from 3216 and 3219 to 3214 and 3217.
    lBrut[3216] = 4;
    lBrut[3219] = 6;
    // Eight bytes for seven letters: the terminating zero goes with the text.
    std::memcpy(lBrut.data() + 3220, "Bonjour", 8);
    TMemoryStream f;
    // Written without a length prefix, as this version is read with ReadBuffer and not as a block.
    f.Write(lBrut.data(), 4248);
    f.SetPosition(0);
    EXPECT_TRUE(LireParametresBulletin(&f));
    EXPECT_EQ(Bul()[3210], 9);
    EXPECT_EQ(Bul()[3211], 0);
    EXPECT_EQ(Bul()[3213], 1);
    EXPECT_EQ(Bul()[3214], 4);
    EXPECT_EQ(Bul()[3217], 6);
    EXPECT_EQ(TexteZeroTermine(Bul() + 3219), "Bonjour");
    // A short raw block raises the stream's read error.
    TMemoryStream lCourt;
    lCourt.Write(lBrut.data(), 100);
    lCourt.SetPosition(0);
    EXPECT_THROW(LireParametresBulletin(&lCourt), EReadError);
  }
}

TEST_F(BlocsBulletinEssai, AncienReleveMigreVersLEnregistrement351) {
  VersionLue = TypeVersion{"", 6, 5, 0, 0};
  std::vector<uint8_t> a(4212, 0);
  a[4 + 3] = 1;                                   // set 3 option B: portrait
  EcrireEntierImpression(a.data(), 8 + 12, 12);   // left
  EcrireEntierImpression(a.data(), 24 + 12, 15);  // top
  EcrireEntierImpression(a.data(), 40 + 12, 11);  // right
  EcrireEntierImpression(a.data(), 56 + 12, 20);  // bottom
  EcrireEntierImpression(a.data(), 72 + 12, 9);   // font size
  // Sixty characters, to see the title cut to 50 in the new record; the footer is left empty so
  // that its printed flag must come out as 0.
  EcrireTexteImpression(a.data(), 88 + 768, 255, std::string(60, 'T'));
  EcrireTexteImpression(a.data(), 2136 + 768, 255, "Times New Roman");
  // The values differ from one another so that a swapped position shows in the zone. The last one
  // is 1 because that option is inverted.
  const uint8_t lSept[] = {3, 4, 5, 6, 7, 8, 1};
  std::memcpy(a.data() + 3160, lSept, 7);
  for (int i = 0; i < 16; ++i) a[3167 + i] = static_cast<uint8_t>(20 + i);
  a[3183] = 30;
  a[3184] = 31;
  a[3185] = 32;
  a[3186] = 33;
  std::memcpy(a.data() + 3187, "Texte ancien", 13);
  TMemoryStream f;
  EXPECT_FALSE(LireTexteMailReleve(&f));  // not in a 6.x stream
  EXPECT_FALSE(LireOptionsReleve(&f));
  const uint8_t* r = Migrer(a);
  ASSERT_TRUE(r);

  namespace C = ChampImpression;
  EXPECT_EQ(LireTexteImpression(r, C::Police, 50), "Times New Roman");
  EXPECT_EQ(LireEntierImpression(r, C::IndexTaille), 8);
  EXPECT_EQ(r[C::Portrait], 1);
  EXPECT_EQ(LireEntierImpression(r, C::MargeHautPortrait), 150);
  EXPECT_EQ(LireEntierImpression(r, C::MargeHautPaysage), 150);
  EXPECT_EQ(LireEntierImpression(r, C::MargeBasPaysage), 200);
  EXPECT_EQ(LireEntierImpression(r, C::MargeGauchePortrait), 120);
  EXPECT_EQ(LireEntierImpression(r, C::MargeDroitePaysage), 110);
  EXPECT_EQ(r[C::TitreImprime], 1);
  EXPECT_EQ(LireTexteImpression(r, C::Titre, 250), std::string(50, 'T'));
  EXPECT_EQ(r[C::PiedImprime], 0);
  EXPECT_EQ(r[C::Selection], 1);
  // Expected from the bytes above: the first entry is the 5 at 3162, the second the 4 at 3161, the
  // fourth the 31 at 3184, and the ninth is 1 - 1 = 0.
  const uint8_t lZone[14] = {5, 4, 0, 31, 8, 6, 7, 3, 0, 32, 33, 0, 1, 30};
  EXPECT_EQ(0, std::memcmp(r + 1004, lZone, 14));
  EXPECT_EQ(TexteZeroTermine(TexteMailReleve->data()), "Texte ancien");
  ASSERT_EQ(XiNombre(OptionsReleve), 1u);
  EXPECT_EQ(OptionsReleve[0], 20);
  EXPECT_EQ(OptionsReleve[15], 35);
  // The old block has no seventeenth option; the 1 is added by the conversion.
  EXPECT_EQ(OptionsReleve[16], 1);

  // Record 351 already there: nothing is migrated again.
  EcrireTexteImpression(TableParametresImpression, C::Police, 50, "Autre");
  ModifierParametresImpression();
  MigrerParametresReleve();
  // Searched again so that the handle shows the stored record, not whatever the migration attempt
  // left current.
  ChercherParametresImpression(351);
  EXPECT_EQ(LireTexteImpression(TableParametresImpression, C::Police, 50), "Autre");
}

// A damaged older block: values past the int32 range once converted are held at its ends.
TEST_F(BlocsBulletinEssai, AncienReleveEndommageBorne) {
  VersionLue = TypeVersion{"", 6, 5, 0, 0};
  std::vector<uint8_t> a(4212, 0);
  // Ten times this value is 2181038080, just above the int32 maximum of 2147483647.
  EcrireEntierImpression(a.data(), 8 + 12, 218103808);  // left
  EcrireEntierImpression(a.data(), 24 + 12, INT32_MIN);  // top
  // A negative margin within range is converted like any other, to -50; the limits are those of
  // int32, not of a sensible margin.
  EcrireEntierImpression(a.data(), 40 + 12, -5);         // right
  // Taking 1 away from the smallest int32 would overflow without the 64-bit step.
  EcrireEntierImpression(a.data(), 72 + 12, INT32_MIN);  // font size
  const uint8_t* r = Migrer(a);
  ASSERT_TRUE(r);
  namespace C = ChampImpression;
  EXPECT_EQ(LireEntierImpression(r, C::MargeGauchePortrait), INT32_MAX);
  EXPECT_EQ(LireEntierImpression(r, C::MargeHautPaysage), INT32_MIN);
  EXPECT_EQ(LireEntierImpression(r, C::MargeDroitePortrait), -50);
  EXPECT_EQ(LireEntierImpression(r, C::IndexTaille), INT32_MIN);
}

TEST_F(BlocsBulletinEssai, AncienReleveAvant6EtApres7) {
  // Fills the whole block with known values first, since the read below leaves a few bytes
  // untouched.
  InitialiserAncienParametresPrRel();
  uint8_t* b = AncienParametresImpressionReleve->data();
  EXPECT_EQ(LireEntierImpression(b, 8), 10);
  EXPECT_EQ(b[3160], 1);
  EXPECT_EQ(b[3161], 0);
  EXPECT_EQ(b[3162], 1);
  b[3173] = 0x55;  // kept: the pair read there is dropped
  VersionLue = TypeVersion{"", 5, 1, 0, 0};
  std::vector<uint8_t> lBrut(4212, 0);
  // Each mark is at the edge of a moved piece: 3172 stays, 3175 goes to 3177, 3181 to 3183 and the
  // text from 3185 to 3187.
  lBrut[3172] = 1;
  lBrut[3173] = 2;
  lBrut[3175] = 3;
  lBrut[3181] = 4;
  std::memcpy(lBrut.data() + 3185, "Ancien", 7);
  TMemoryStream f;
  f.Write(lBrut.data(), 4212);
  f.SetPosition(0);
  ASSERT_TRUE(LireAnciensParametresReleve(&f));
  EXPECT_EQ(b[3172], 1);
  EXPECT_EQ(b[3173], 0x55);
  EXPECT_EQ(b[3177], 3);
  EXPECT_EQ(b[3183], 4);
  EXPECT_EQ(TexteZeroTermine(b + 3187), "Ancien");

  // From 7.0 on the older block is never read and nothing is migrated.
  VersionLue = TypeVersion{"", 7, 0, 0, 0};
  TMemoryStream g;
  EXPECT_FALSE(LireAnciensParametresReleve(&g));
  MigrerParametresReleve();
  EXPECT_FALSE(ChercherParametresImpression(351));
  std::vector<uint8_t> lOptions(17, 2);
  TKoStream::EcrireBloc(&g, lOptions.data(), 17);
  g.SetPosition(0);
  EXPECT_TRUE(LireOptionsReleve(&g));
  EXPECT_EQ(XiNombre(OptionsReleve), 1u);
  // A reset after a successful read changes the existing record and must not add another.
  InitialiserOptionsPrRel();
  EXPECT_EQ(XiNombre(OptionsReleve), 1u);
}

}  // namespace
