// The print-setting store through its stream block: current and older layouts,
// obsolete print numbers, a damaged block; and the print-form runner.
#include "documents/print/ZelRepImpression.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/Version.h"
#include "platform/Forms.h"
#include "store/Xi.h"
#include "ui/VclDialogue.h"

namespace {

// Builds a stream block by hand, independently of the store's writer, so a mistake shared by its
// reader and writer would still show.
struct FluxEssaiStore {
  std::vector<uint8_t> Octets;
  void Entier(int32_t v) {
    for (int i = 0; i < 4; ++i) Octets.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  }
  void Octets_(const std::vector<uint8_t>& o) { Octets.insert(Octets.end(), o.begin(), o.end()); }
  void Remplir(TMemoryStream& m) const {
    m.Write(Octets.data(), static_cast<int32_t>(Octets.size()));
    // Writing leaves the position at the end; the reader has to start at the header.
    m.SetPosition(0);
  }
};

std::vector<uint8_t> EnregistrementEssai(uint32_t aNumero, int32_t aTaille) {
  std::vector<uint8_t> r(static_cast<size_t>(aTaille), 0);
  EcrireEntierImpression(r.data(), 0, static_cast<int32_t>(aNumero));
  // The pattern depends on both offset and number, so shifted bytes or mixed-up records show in a
  // comparison. For number 132, byte 4 is 28 + 132 = 160.
  for (int32_t i = 4; i < aTaille; ++i) r[i] = static_cast<uint8_t>(i * 7 + aNumero);
  return r;
}

// Scanning loads each record into the shared buffer, so a record found earlier is no longer there
// afterwards.
std::vector<uint32_t> NumerosDuStore() {
  std::vector<uint32_t> l;
  for (bool b = XiPremier(TableParametresImpression, 0); b; b = XiSuivant(TableParametresImpression, 0))
    l.push_back(static_cast<uint32_t>(LireEntierImpression(TableParametresImpression, 0)));
  return l;
}

class StoreImpressionEssai : public ::testing::Test {
 protected:
  void SetUp() override { VersionLue = TypeVersion{"", 8, 0, 1, 4}; }
  // The version and the table are globals, so both are reset to keep one test's records out of the
  // next.
  void TearDown() override {
    VersionLue = TypeVersion{};
    CreerTableParametresImpression();
  }
  bool Lire(const FluxEssaiStore& f) {
    TMemoryStream m;
    f.Remplir(m);
    return LireParametresImpression(&m);
  }
};

TEST_F(StoreImpressionEssai, BlocCourantRelu) {
  FluxEssaiStore f;
  f.Entier(2);
  f.Entier(2004);
  // 132 is on the list dropped before 6.0, so finding it again shows that the filter follows the
  // version.
  auto a = EnregistrementEssai(132, 2004), b = EnregistrementEssai(700, 2004);
  f.Octets_(a);
  f.Octets_(b);
  ASSERT_TRUE(Lire(f));
  EXPECT_EQ(NumerosDuStore(), (std::vector<uint32_t>{132, 700}));
  ASSERT_TRUE(ChercherParametresImpression(700));
  EXPECT_EQ(0, std::memcmp(TableParametresImpression, b.data(), 2004));
  // Written back byte for byte.
  TMemoryStream lSortie;
  ASSERT_TRUE(EcrireParametresImpression(&lSortie));
  // The comparison includes the header: 8 + 2 * 2004 = 4016 bytes.
  EXPECT_EQ(lSortie.Texte(), std::string(f.Octets.begin(), f.Octets.end()));
}

TEST_F(StoreImpressionEssai, NumerosObsoletesSelonLaVersion) {
  struct Cas {
    TypeVersion v;
    std::vector<uint32_t> gardes;
  };
  const std::vector<uint32_t> lNumeros = {132, 581, 700, 1525};
  const Cas lCas[] = {{{"", 5, 9, 9, 9}, {581, 700}},
                      {{"", 6, 0, 4, 10}, {132, 700, 1525}},
                      {{"", 6, 0, 4, 11}, {132, 581, 700, 1525}}};
  for (const Cas& c : lCas) {
    VersionLue = c.v;
    FluxEssaiStore f;
    f.Entier(static_cast<int32_t>(lNumeros.size()));
    f.Entier(1004);
    for (uint32_t n : lNumeros) f.Octets_(EnregistrementEssai(n, 1004));
    ASSERT_TRUE(Lire(f));
    EXPECT_EQ(NumerosDuStore(), c.gardes) << c.v.Majeure << "." << c.v.Release << "." << c.v.Build;
  }
}

TEST_F(StoreImpressionEssai, AncienneDispositionConvertie) {
  // Old enough for the 1004-byte layout, yet recent enough that no number is dropped.
  VersionLue = TypeVersion{"", 7, 2, 0, 0};
  std::vector<uint8_t> lAncien(1004, 0);
  EcrireEntierImpression(lAncien.data(), 0, 351);
  lAncien[4] = 1;                                         // black and white
  EcrireTexteImpression(lAncien.data(), 5, 50, "Arial");  // font
  EcrireEntierImpression(lAncien.data(), 61, 123);        // portrait top margin
  EcrireTexteImpression(lAncien.data(), 94, 50, "Liste");
  // From here on the offsets move: 145 becomes 345, 197 becomes 597, 204 becomes 604 and 504
  // becomes 1004. The fields before the title's text keep theirs.
  lAncien[145] = 1;
  EcrireTexteImpression(lAncien.data(), 146, 50, "Pied");
  lAncien[197] = 1;  // row lines
  lAncien[204] = 1;  // page number
  // Marks the first and last bytes of the old 500-byte screen area, so a copy that is one byte
  // short or misplaced is caught.
  lAncien[504] = 0xAB;
  lAncien[1003] = 0xCD;
  FluxEssaiStore f;
  f.Entier(1);
  f.Entier(1004);
  f.Octets_(lAncien);
  ASSERT_TRUE(Lire(f));
  ASSERT_TRUE(ChercherParametresImpression(351));
  const uint8_t* r = TableParametresImpression;
  namespace C = ChampImpression;
  EXPECT_EQ(r[C::NoirEtBlanc], 1);
  EXPECT_EQ(LireTexteImpression(r, C::Police, 50), "Arial");
  EXPECT_EQ(LireEntierImpression(r, C::MargeHautPortrait), 123);
  EXPECT_EQ(LireTexteImpression(r, C::Titre, 250), "Liste");
  EXPECT_EQ(r[C::PiedImprime], 1);
  EXPECT_EQ(LireTexteImpression(r, C::Pied, 250), "Pied");
  EXPECT_EQ(r[C::TraitsLignes], 1);
  EXPECT_EQ(r[C::NumeroPage], 1);
  EXPECT_EQ(r[1004], 0xAB);
  EXPECT_EQ(r[1503], 0xCD);
  // Only 500 of the new area's 1000 bytes come from the old record; the first one after them must
  // be zero.
  EXPECT_EQ(r[1504], 0);
}

TEST_F(StoreImpressionEssai, TableVideEtBlocsAbimes) {
  CreerTableParametresImpression();
  TMemoryStream lSortie;
  ASSERT_TRUE(EcrireParametresImpression(&lSortie));
  // Count 0, then 2004 = 0x07D4 with its low byte first. The explicit length keeps the embedded
  // zeros in the string.
  EXPECT_EQ(lSortie.Texte(), std::string("\0\0\0\0\xD4\x07\0\0", 8));

  FluxEssaiStore lMauvaiseTaille;
  lMauvaiseTaille.Entier(1);
  // 2000 is not the expected size, so the block is refused before its record is read.
  lMauvaiseTaille.Entier(2000);
  lMauvaiseTaille.Octets_(EnregistrementEssai(5, 2000));
  EXPECT_FALSE(Lire(lMauvaiseTaille));
  EXPECT_EQ(XiNombre(TableParametresImpression), 0u);

  // Three announced, one and a half present: the first is kept, the stream
  // goes to its end, and the damage is reported.
  FluxEssaiStore lCourt;
  lCourt.Entier(3);
  lCourt.Entier(2004);
  lCourt.Octets_(EnregistrementEssai(10, 2004));
  auto b = EnregistrementEssai(11, 2004);
  // The number is read whole, then only 996 of the next 1000 bytes are there. The block announces
  // an end at 6020, but the stream stops at 8 + 2004 + 1000 = 3012.
  lCourt.Octets.insert(lCourt.Octets.end(), b.begin(), b.begin() + 1000);
  TMemoryStream m;
  // Filled here and not through Lire, because the position is checked after the read.
  lCourt.Remplir(m);
  EXPECT_FALSE(LireParametresImpression(&m));
  EXPECT_EQ(NumerosDuStore(), (std::vector<uint32_t>{10}));
  EXPECT_EQ(m.Position(), m.Size());

  FluxEssaiStore lNegatif;
  // A negative count must be reported as damage, not taken for an empty block.
  lNegatif.Entier(-1);
  lNegatif.Entier(2004);
  EXPECT_FALSE(Lire(lNegatif));
}

struct MessagesStoreEssai {
  // Capter is installed as a plain function pointer and can't capture, so the texts are kept in a
  // static list.
  static std::vector<std::string>& Textes() {
    static std::vector<std::string> t;
    return t;
  }
  static int Capter(bool, const std::string& aTexte, const std::string& aTitre, uint8_t, uint8_t, TControl*, int, int,
                    int, bool) {
    Textes().push_back(aTitre + "|" + aTexte);
    return 0;
  }
};

TEST(FicheImpression, LancementEtRefus) {
  AssurerApplicationGraphique();
  int lCreees = 0, lMontrees = 0;
  TForm* lFiche = nullptr;
  // With AIgnorer true the factory must not even be called, hence the zero count.
  EXPECT_TRUE(LancerFicheImpression(
      true,
      [&]() -> TForm* {
        ++lCreees;
        return new TForm();
      },
      lFiche));
  EXPECT_EQ(lCreees, 0);

  // Stands in for the user: counts the form shown and gives it a modal result.
  DefinirCrochetFicheModale([&](TCustomForm* f) {
    ++lMontrees;
    f->SetModalResult(mrOk);
  });
  EXPECT_TRUE(LancerFicheImpression(
      false,
      [&]() -> TForm* {
        ++lCreees;
        // Allocated with new because the runner deletes the form once it has been shown.
        return new TForm();
      },
      lFiche));
  EXPECT_EQ(lMontrees, 1);
  EXPECT_EQ(lFiche, nullptr);  // shown then freed

  CrochetMessageKal = &MessagesStoreEssai::Capter;
  // A local object, which the runner must not delete; a refused form is left alone, and lFiche is
  // expected to hold this address.
  TForm lRefusee;
  EXPECT_TRUE(LancerFicheImpression(
      false,
      [&]() -> TForm* {
        MessageImpressionImpossible = "Pas de service";
        return &lRefusee;
      },
      lFiche));
  CrochetMessageKal = nullptr;
  // The hook refers to this test's local counters, so it must be removed before they go out of
  // scope.
  DefinirCrochetFicheModale(nullptr);
  EXPECT_EQ(lMontrees, 1);  // not shown
  EXPECT_EQ(lFiche, &lRefusee);
  EXPECT_EQ(MessagesStoreEssai::Textes(), (std::vector<std::string>{"Impression impossible|Pas de service"}));
  EXPECT_TRUE(MessageImpressionImpossible.empty());
}

}  // namespace
