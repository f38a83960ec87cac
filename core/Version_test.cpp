#include "core/Version.h"

#include <gtest/gtest.h>

namespace Version_test_detail {
const TypeVersion kRelais{"VESTRAL Monoposte", 8, 0, 1, 4};
}
using namespace Version_test_detail;

TEST(Version, ComparisonsFollowTheirDepth) {
  struct Cas {
    TypeNumerosVersion n;
    int profondeur;
    bool inf, infEgal, egal;
  };
  const Cas cas[] = {
      {{8, 0, 2, 0}, 1, false, true, true},   // major and minor only
      {{8, 0, 2, 0}, 2, true, true, false},
      {{8, 0, 1, 4}, 3, false, true, true},
      {{8, 0, 1, 5}, 3, true, true, false},
      {{8, 0, 1, 3}, 3, false, false, false},
      {{8, 0, 1, 9}, 4, false, true, true},   // above 3: three numbers
      {{7, 9, 9, 9}, 0, false, false, false},
      {{9, 0, 0, 0}, 0, true, true, false},
      {{8, 0, 1, 4}, -1, false, false, false},  // negative depth: always False
  };
  // Each case goes through the three functions that count depth from 0; the trace shows the depth
  // of a failing case.
  for (const auto& c : cas) {
    SCOPED_TRACE(c.profondeur);
    EXPECT_EQ(VersionInferieure(kRelais, c.n, c.profondeur), c.inf);
    EXPECT_EQ(VersionInferieureOuEgale(kRelais, c.n, c.profondeur), c.infEgal);
    EXPECT_EQ(VersionEgale(kRelais, c.n, c.profondeur), c.egal);
  }
  // Depths counted from 1.
  EXPECT_FALSE(VersionInferieureA(kRelais, 8, 0, 2, 0, 2));
  // Depth 3 brings in Release, and 1 < 2 decides; at depth 2 only 8.0 was compared.
  EXPECT_TRUE(VersionInferieureA(kRelais, 8, 0, 2, 0, 3));
  EXPECT_TRUE(VersionInferieureA(kRelais, 8, 0, 1, 5, 4));
  // Above 4 only three numbers are compared, so Build 4 against 5 goes unseen.
  EXPECT_FALSE(VersionInferieureA(kRelais, 8, 0, 1, 5, 5));
  // 8 is below 9, but depth 0 answers false without comparing.
  EXPECT_FALSE(VersionInferieureA(kRelais, 9, 0, 0, 0, 0));
  TypeVersion autre{"", 8, 0, 1, 7};
  EXPECT_TRUE(VersionsEgales(kRelais, autre, 3));
  EXPECT_FALSE(VersionsEgales(kRelais, autre, 4));
  // Build differs, 4 against 7, but depth 9 compares three numbers only.
  EXPECT_TRUE(VersionsEgales(kRelais, autre, 9));
  // Depth 0 is false even for a version against itself.
  EXPECT_FALSE(VersionsEgales(kRelais, kRelais, 0));
}

TEST(Version, Text) {
  EXPECT_EQ(VersionEnTexte(kRelais, false, 4, "version"), "8.0.1.4");
  EXPECT_EQ(VersionEnTexte(kRelais, true, 2, "version"), "VESTRAL Monoposte version 8.0");
  // At depth 0 only the prefix remains, with its trailing blank.
  EXPECT_EQ(VersionEnTexte(kRelais, true, 0, "v"), "VESTRAL Monoposte v ");
  EXPECT_EQ(VersionEnTexte(kRelais, false, 7, ""), "8.0.1");
  EXPECT_EQ(VersionEnTexte(TypeVersion{"", 8, 0, 1, 4}, true, 4, "version"), "8.0.1.4");
}

TEST(Version, TwentyByteWireForm) {
  // Four zero bytes, then 8, 0, 1 and 4 at offsets 4, 8, 12 and 16.
  const TypeVersionFil attendu = {0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0};
  EXPECT_EQ(VersionVersFil(kRelais), attendu);
  // Four different bytes would reveal a swapped order, and 0xFFFFFFFF a sign slipping in while the
  // bytes are joined.
  const TypeVersion lue = VersionDepuisFil(VersionVersFil(TypeVersion{"x", 0x01020304, 5, 0xFFFFFFFF, 7}).data());
  EXPECT_EQ(lue.Nom, "");
  EXPECT_EQ(lue.Majeure, 0x01020304u);
  EXPECT_EQ(lue.Release, 0xFFFFFFFFu);

  VersionApplication = kRelais;
  ObtenirVersion = nullptr;
  EXPECT_EQ(VersionAEnvoyer().Nom, "");
  EXPECT_EQ(VersionAEnvoyer().Build, 4u);
  // The hook replaces the whole record, name included; the numbers must come through and the name
  // must not.
  ObtenirVersion = [](TypeVersion& v) { v = TypeVersion{"Autre", 9, 1, 2, 3}; };
  EXPECT_EQ(VersionAEnvoyer().Majeure, 9u);
  EXPECT_EQ(VersionAEnvoyer().Nom, "");
  ObtenirVersion = nullptr;
}
