#include "link/MotDePasse.h"

#include <gtest/gtest.h>

#include <set>

TEST(Codage, AllerRetourEtLongueurs) {
  const std::string textes[] = {"", "a", "secret", "MOTDEPASSE12", std::string("\xE9t\xE9\x01\xFF", 5)};
  for (const std::string& t : textes) {
    for (const std::string cle : {"", "1234", "ABCDEFG"}) {
      TMotDePasse m;
      std::string code, retour;
      m.Coder(t, cle, code);
      EXPECT_EQ(code.size(), 16u);
      m.Decoder(code, retour);
      EXPECT_EQ(retour, t) << cle;
    }
  }
  TLogin l;
  const std::string long32(32, 'L');
  std::string code, retour;
  l.Coder(long32, "", code);
  EXPECT_EQ(code.size(), 36u);
  l.Decoder(code, retour);
  EXPECT_EQ(retour, long32);
}

TEST(Codage, TexteTropLongCoupe) {
  TMotDePasse m("ABCDEFGHIJKLM");
  EXPECT_EQ(m.GetTexte(), "ABCDEFGHIJKL");
  TLogin l(std::string(40, 'x'));
  EXPECT_EQ(l.GetTexte(), std::string(32, 'x'));
}

TEST(Codage, DeuxCodagesDifferents) {
  // The prefix depends on the clock: two codings at different moments differ.
  std::set<std::string> codes;
  for (int i = 0; i < 5; ++i) {
    DefinirHorloge([i] { return 46000.25 + i * 0.001; });
    TMotDePasse m("pareil");
    EXPECT_EQ(m.GetTexte(), "pareil");
    codes.insert(m.GetCode());
  }
  DefinirHorloge(nullptr);
  EXPECT_EQ(codes.size(), 5u);
}

TEST(Codage, CodesCourtsEtSansMotDePasse) {
  TMotDePasse m;
  m.SetCode("");
  EXPECT_EQ(m.GetTexte(), "");
  m.SetCode("abcd");
  EXPECT_EQ(m.GetTexte(), "");
  EXPECT_EQ(SansMotDePasse().size(), 12u);
  EXPECT_TRUE(TMotDePasse(SansMotDePasse()).EstSansMotDePasse());
  EXPECT_FALSE(TMotDePasse("autre").EstSansMotDePasse());
}

TEST(Codage, BrouillerEstSonPropreInverse) {
  const std::string d = std::string("clefdonn\xE9" "es impaires", 20);
  const std::string b = Brouiller(d);
  EXPECT_EQ(b.substr(0, 4), "clef");
  EXPECT_NE(b, d);
  EXPECT_EQ(Brouiller(b), d);
}

TEST(Codage, GenerateurFixe) {
  // Pins the generator so that every reader of the codes stays compatible.
  TGraineFibonacci g;
  g.Semer("3817");
  const uint16_t a = g.Suivant(), b = g.Suivant();
  TGraineFibonacci h;
  h.Semer("3817");
  EXPECT_EQ(h.Suivant(), a);
  EXPECT_EQ(h.Suivant(), b);
  h.Semer("3818");
  EXPECT_NE(h.Suivant(), a);
}

TEST(Codage, Comparer) {
  TMotDePasse a("abc"), b("abd"), c("abc");
  EXPECT_EQ(a.Comparer(b), -1);
  EXPECT_EQ(b.Comparer(a), 1);
  EXPECT_EQ(a.Comparer(c), 0);
}
