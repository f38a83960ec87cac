#include "link/OrdresServeur.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace OrdresServeur_test_detail {
struct TAppel {
  uint32_t Code, Valeur, Taille;
  const uint8_t* Parametre;
};
std::vector<TAppel> Appels;

bool Noter(uint32_t aCode, uint32_t aValeur, const uint8_t* aParametre, uint32_t aTaille)
{
  Appels.push_back({aCode, aValeur, aTaille, aParametre});
  return true;
}
bool Refuser(uint32_t aCode, uint32_t aValeur, const uint8_t* aParametre, uint32_t aTaille)
{
  Noter(aCode, aValeur, aParametre, aTaille);
  return false;
}

// A family no start-up default declares, so that removing it leaves it unregistered.
constexpr TOrdreServeur OrdresEssai[] = {
    {0x80E10100, 8, &Noter},
    {0x80E10200, 0, &Noter},
    {0x80E10300, 1, &Refuser},
    {0x80E20100, 0, &Noter},  // another family: ignored
};

class OrdresServeurTest : public ::testing::Test {
protected:
  void SetUp() override { Appels.clear(); }
  void TearDown() override { RetirerOrdresServeur(0x00E10000); }
};
}  // namespace OrdresServeur_test_detail
using namespace OrdresServeur_test_detail;

TEST_F(OrdresServeurTest, RoutageParFamilleEtTailleMinimale)
{
  EnregistrerOrdresServeur(0xE1, OrdresEssai);
  const uint8_t p[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Cas {
    uint32_t Code;
    uint32_t Taille;
    const uint8_t* Parametre;
    bool Attendu;
    bool Appele;
  };
  const Cas cas[] = {
      {0x80E10100, 8, p, true, true},          // exact minimum
      {0x80E10100, 7, p, false, false},        // one byte short: nothing read
      {0x80E10100, 8, nullptr, false, false},  // no parameter counts as empty
      {0x80E10200, 0, nullptr, true, true},    // a code that needs no parameter
      {0x80E10300, 1, p, false, true},         // the handler's own answer
      {0x80E10400, 8, p, false, false},        // a code the family does not list
      {0x80E20100, 0, nullptr, true, false},   // the ignored entry's family stays unregistered
      {0x80E30000, 0, nullptr, true, false},   // a family nobody registered
  };
  for (const Cas& c : cas) {
    Appels.clear();
    std::string lRefus = "avant";
    EXPECT_EQ(ExecuterOrdreServeur(c.Code, 5, c.Taille, c.Parametre, &lRefus), c.Attendu)
        << std::hex << c.Code << " " << c.Taille;
    EXPECT_EQ(Appels.size(), c.Appele ? 1u : 0u) << std::hex << c.Code;
    // A reason exactly when the order was not applied, even when it is answered as done.
    if (c.Attendu && c.Appele)
      EXPECT_EQ(lRefus, "") << std::hex << c.Code;
    else
      EXPECT_TRUE(!lRefus.empty() && lRefus != "avant") << std::hex << c.Code << " " << lRefus;
  }
  std::string lRefus;
  ExecuterOrdreServeur(0x80E30000, 0, 0, nullptr, &lRefus);
  EXPECT_EQ(lRefus, "famille d'ordres que le relais ne traite pas");

  // Dispatch suspended (no base held): answered as done, nothing applied, and said so.
  Appels.clear();
  DistributionMessagesActive = 0;
  const bool lFait = ExecuterOrdreServeur(0x80E10100, 0, 8, p, &lRefus);
  DistributionMessagesActive = 1;
  EXPECT_TRUE(lFait);
  EXPECT_TRUE(Appels.empty());
  EXPECT_EQ(lRefus, "aucune base ouverte, rien n'est appliqu\xE9");

  Appels.clear();
  ASSERT_TRUE(ExecuterOrdreServeur(0x80E10100, 0x1234, 8, p));
  ASSERT_EQ(Appels.size(), 1u);
  EXPECT_EQ(Appels[0].Valeur, 0x1234u);
  EXPECT_EQ(Appels[0].Taille, 8u);
  EXPECT_EQ(Appels[0].Parametre, p);
}

TEST_F(OrdresServeurTest, DeclarationEnregistrementEtRetrait)
{
  // The two ways of naming a family are the same family.
  DeclarerFamilleOrdresServeur(0x00E10000);
  EXPECT_TRUE(FamilleOrdresServeurEnregistree(0xE1));
  EXPECT_FALSE(ExecuterOrdreServeur(0x80E10200, 0, 0, nullptr));

  EnregistrerOrdresServeur(0x00E10000, OrdresEssai);
  EXPECT_TRUE(ExecuterOrdreServeur(0x80E10200, 0, 0, nullptr));
  // A later registration replaces the earlier table.
  EnregistrerOrdresServeur(0xE1, std::span(OrdresEssai, 1));
  EXPECT_FALSE(ExecuterOrdreServeur(0x80E10200, 0, 0, nullptr));

  RetirerOrdresServeur(0xE1);
  EXPECT_FALSE(FamilleOrdresServeurEnregistree(0xE1));
  EXPECT_TRUE(ExecuterOrdreServeur(0x80E10200, 0, 0, nullptr));
}

TEST_F(OrdresServeurTest, FamillesDeclareesAuDepart)
{
  // Families of tables pushed with a closed code list answer false until their table registers.
  for (uint32_t f : {0x01u, 0x02u, 0x03u, 0x04u, 0x05u, 0x06u, 0x07u, 0x09u, 0x0Bu, 0x46u, 0x72u, 0x94u, 0x96u, 0x99u}) {
    EXPECT_TRUE(FamilleOrdresServeurEnregistree(f)) << std::hex << f;
    if (f == 0x07 || f == 0x09 || f == 0x46 || f == 0x94 || f == 0x96) {
      EXPECT_FALSE(ExecuterOrdreServeur(0x80000000u | f << 16 | 0x0100, 0, 0, nullptr)) << std::hex << f;
    }
  }
  // Removing a family declared at start keeps it declared.
  EnregistrerOrdresServeur(0x46, std::span(OrdresEssai, 0));
  RetirerOrdresServeur(0x46);
  EXPECT_TRUE(FamilleOrdresServeurEnregistree(0x46));
  EXPECT_TRUE(ExecuterOrdreServeur(0x80500000, 0, 0, nullptr));
}
