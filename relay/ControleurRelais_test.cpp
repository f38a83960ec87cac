#include "relay/ControleurRelais.h"

#include <gtest/gtest.h>

TEST(ControleurRelais, VersionDuServeurPrincipal) {
  TControleurRelais c;
  std::string journal;
  c.Journal = [&](const std::string& l) { journal += l + "\n"; };
  struct Cas {
    TVersionHost v;
    bool accepte;
  };
  const Cas cas[] = {{{8, 0, 1, 4}, true},  {{8, 0, 1, 9}, true},  {{8, 0, 1, 0}, true}, {{8, 0, 2, 0}, false},
                     {{8, 1, 1, 4}, false}, {{7, 0, 1, 4}, false}, {{0, 0, 0, 0}, false}};
  for (const Cas& k : cas)
    EXPECT_EQ(c.ClientRelais.OnVerifierVersionServeur(k.v), k.accepte) << k.v.majeure << "." << k.v.mineure << "."
                                                                         << k.v.release;
  EXPECT_NE(journal.find("Vous devez installer la version 8.0.2 de l'application cliente pour acc\xE9" "der \xE0 ce serveur !"),
            std::string::npos);
}

TEST(ControleurRelais, MotDePasseDuService) {
  for (const std::string mdp : {std::string("MOTDEPASSE8"), std::string("\xE9t\xE9\x01"), std::string()}) {
    std::string lu = "x";
    ASSERT_TRUE(DecoderMotDePasseService(CoderMotDePasseService(mdp) + "\n", lu));
    EXPECT_EQ(lu, mdp);
  }
  std::string lu;
  EXPECT_FALSE(DecoderMotDePasseService("ABC", lu));
  EXPECT_FALSE(DecoderMotDePasseService("ZZ", lu));
}

TEST(ControleurRelais, FiltreModeExclusif) {
  struct Cas {
    uint32_t code;
    bool privilegiee, autorisee;
  };
  const Cas cas[] = {
      {0x80820000, false, true},  {0x80820002, false, true},  {0x80820003, false, false}, {0x80820304, true, true},
      {0x80820305, true, false},  {0x80090001, false, true},  {0x80090000, false, false}, {0x80090006, true, true},
      {0x80090007, true, false},  {0x80720001, false, true},  {0x80720002, false, false}, {0x80720002, true, true},
      {0x80010000, true, false},
  };
  for (const Cas& c : cas) EXPECT_EQ(RequeteAutoriseeEnModeExclusif(c.code, c.privilegiee), c.autorisee) << std::hex << c.code;
}
