// The upload stream: its blocks cut back out of the bytes, the header's layout
// against the base file's and the tag words left in the records.
#include "base/FluxBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/FichierBase.h"
#include "base/InfosLogo.h"
#include "base/RegistreTables.h"
#include "base/testsupport/FixtureBase.h"
#include "platform/BoucleEvenements.h"
#include "store/Xi.h"
#include "tables/ModeleTable.h"
#include "tables/ParametresBase.h"

namespace FluxBase_test_detail {

uint32_t LongFlux(const std::string& s, size_t o) {
  uint32_t v;
  std::memcpy(&v, s.data() + o, 4);
  return v;
}
uint16_t MotFlux(const std::string& s, size_t o) { return static_cast<uint16_t>(uint8_t(s[o]) | uint8_t(s[o + 1]) << 8); }

// The size-prefixed blocks of a stream; empty when the bytes do not cut exactly into blocks.
std::vector<std::string> BlocsFlux(const std::string& s) {
  std::vector<std::string> r;
  size_t i = 0;
  while (i + 4 <= s.size()) {
    const uint32_t n = LongFlux(s, i);
    if (n > s.size() - i - 4) return {};
    r.push_back(s.substr(i + 4, n));
    i += 4 + n;
  }
  return i == s.size() ? r : std::vector<std::string>{};
}

std::string EcrireFluxEssai() {
  TMemoryStream f;
  EcrireFluxBase(f);
  return f.Texte();
}

class FluxBase : public ::testing::Test {
 protected:
  void SetUp() override {
    TBoucleEvenements::Instance();
    HorlogeFichierBase = &HorlogeEssai;
    ModeFichierProfesseur = false;
  }
  void TearDown() override {
    ModeFichierProfesseur = false;
    SurProgressionFluxBase = nullptr;
    ViderBaseEssai();
  }
};
}  // namespace FluxBase_test_detail
using namespace FluxBase_test_detail;

TEST_F(FluxBase, RegistryHoldsEveryTableOnceWithTheNoticePositions) {
  const auto& d = DescripteursTables();
  std::vector<std::string> lVus;
  for (const TypeDescripteurTable& e : d) {
    ASSERT_NE(std::string(e.Nom), "");
    lVus.push_back(e.Nom);
  }
  std::sort(lVus.begin(), lVus.end());
  EXPECT_EQ(std::adjacent_find(lVus.begin(), lVus.end()), lVus.end());
  for (auto [p, n] : {std::pair{7, "TableInfosProfesseur"},
                      {10, "TableGroupe"},
                      {41, "TableDevoir"},
                      {63, "TableCours"},
                      {112, "TableDossier"},
                      {138, "TableAnnulationCours"}})
    EXPECT_EQ(PositionDescripteur(n), p) << n;
}

TEST_F(FluxBase, FixtureBlocksSentinelsAndTags) {
  ConstruireBaseEssai(3);
  std::vector<int32_t> lPositions;
  SurProgressionFluxBase = [&](int32_t g, int32_t m, int32_t k) {
    EXPECT_EQ(g, 0);
    EXPECT_EQ(m, 138);
    lPositions.push_back(k);
  };
  const std::string s = EcrireFluxEssai();
  const std::vector<std::string> b = BlocsFlux(s);
  ASSERT_EQ(b.size(), 140u);
  ASSERT_EQ(lPositions.size(), 139u);
  EXPECT_EQ(lPositions.front(), 0);
  EXPECT_EQ(lPositions.back(), 138);

  const size_t P = static_cast<size_t>(Parametres().PlacesParJour);
  EXPECT_EQ(b[0].size(), 4057 + 48 * (P + 1) + static_cast<size_t>(TailleLogo()));
  const uint16_t lVersion[] = {8, 0, 1, 4};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(MotFlux(b[0], 2 * i), lVersion[i]);
  EXPECT_EQ(MotFlux(b[0], 2 * 4), 0);
  EXPECT_EQ(MotFlux(b[0], 2 * 9), OptionDrapeauInfosUtilisateur);
  EXPECT_EQ(MotFlux(b[0], 2 * 31), 1);

  int lAvecEnregistrements = 0;
  for (size_t k = 0; k < 139; ++k) {
    const TypeDescripteurTable& d = DescripteursTables()[k];
    const size_t T = d.TailleImage();
    const std::string& bloc = b[k + 1];
    ASSERT_GE(bloc.size(), T) << d.Nom;
    EXPECT_EQ(bloc.substr(0, T), std::string(T, '\xFF')) << d.Nom;
    TUniteTable* u = d.Unite();
    const size_t n = (u && u->Existe()) ? u->Nombre() : 0;
    ASSERT_EQ(bloc.size(), (n + 1) * T) << d.Nom;
    if (n == 0) continue;
    ++lAvecEnregistrements;
    if (std::string(d.Nom) == "TableSecteurDActivite") continue;  // its builder leaves the tag word alone
    // The n-th record in ident order holds n x image size in its tag word, and its image follows the sentinel.
    void* h = u->Handle();
    uint32_t i = 0;
    for (bool ok = XiPremier(h, 1); ok && StatutXi > 0; ok = XiSuivant(h, 1)) {
      ++i;
      int32_t lTag;
      std::memcpy(&lTag, h, 4);
      ASSERT_EQ(lTag, static_cast<int32_t>(i * T)) << d.Nom;
      if (!d.Unite()->Description().SansIdent && u->OffsetIdentImage() == 0)
        EXPECT_EQ(LongFlux(bloc, i * T), u->Ident()) << d.Nom;
    }
  }
  EXPECT_GT(lAvecEnregistrements, 100);
}

TEST_F(FluxBase, HeaderDiffersFromTheFileWhereItShould) {
  ViderBaseEssai();
  std::array<uint8_t, 88>& a = Parametres().EnregistrementAcces;
  ShortString<16> lCode;
  lCode = "ABCDEFGHIJKLMNOP";
  lCode.Ecrire(a.data());
  lCode = "QRSTUVWXYZ012345";
  lCode.Ecrire(a.data() + 44);
  ParametresSauvegarde.Texte = "  /sauvegardes  ";
  ParametresSauvegarde.Valeur = 7;
  CompteursArticles[0][9] = 0x1234;
  ModeFichierProfesseur = true;  // the stream switches it off for its header and gives it back
  const std::string s = EcrireFluxEssai();
  EXPECT_TRUE(ModeFichierProfesseur);
  ModeFichierProfesseur = false;
  const std::string h = BlocsFlux(s).at(0);
  const size_t L = 1516 + 48 * (static_cast<size_t>(Parametres().PlacesParJour) + 1);
  EXPECT_EQ(h.substr(L + 624, 16), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(h.substr(L + 664, 16), "QRSTUVWXYZ012345");
  double d;
  std::memcpy(&d, h.data() + L + 851, 8);
  EXPECT_EQ(d, HorlogeEssai());
  // Backup record: byte, int32, the trimmed text as int32 length and characters, 8-byte value.
  const size_t B = L + 1244;
  EXPECT_EQ(uint8_t(h[B]), 0);
  EXPECT_EQ(LongFlux(h, B + 1), 7u);
  EXPECT_EQ(LongFlux(h, B + 5), 12u);
  EXPECT_EQ(h.substr(B + 9, 12), "/sauvegardes");
  const size_t C = B + 21 + 8 + 28;  // after the archive record: both counter copies in full
  EXPECT_EQ(LongFlux(h, C + 4 * 9), 0x1234u);
  EXPECT_EQ(h.substr(C, 592), h.substr(C + 592, 592));
  EXPECT_EQ(h.size(), 4057 + 48 * (static_cast<size_t>(Parametres().PlacesParJour) + 1) + 12);
  // An emptied base: a table without records gives its sentinel alone.
  const std::vector<std::string> b = BlocsFlux(s);
  for (size_t k = 0; k < 139; ++k) {
    TUniteTable* u = DescripteursTables()[k].Unite();
    if (u && u->Existe() && u->Nombre() > 0) continue;  // kept across a free-all
    EXPECT_EQ(b[k + 1].size(), DescripteursTables()[k].TailleImage()) << DescripteursTables()[k].Nom;
  }
  InitialiserParametresSauvegarde();
  CompteursArticles[0][9] = 0;
}
