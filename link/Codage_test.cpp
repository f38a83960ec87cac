/*
 * Runs coded strings through TMotDePasse and TLogin and checks the round trip, the cutting of long
 * texts, the clock-dependent prefix and one fixed reference code. The tests that set a clock with
 * DefinirHorloge pass nullptr afterwards, so that later tests do not run on the fixed time.
 */
#include "link/MotDePasse.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <set>

TEST(Codage, AllerRetourEtLongueurs) {
  // "MOTDEPASSE12" fills the 12 characters exactly; the last text has bytes above 0x7F and a
  // control byte.
  const std::string textes[] = {"", "a", "secret", "MOTDEPASSE12", std::string("\xE9t\xE9\x01\xFF", 5)};
  for (const std::string& t : textes) {
    for (const std::string cle : {"", "1234", "ABCDEFG"}) {
      TMotDePasse m;
      std::string code, retour;
      m.Coder(t, cle, code);
      // 4 prefix characters plus a body of 12, whatever the length of the text.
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
  // Four characters are a prefix with no body, so there is no text to decode.
  m.SetCode("abcd");
  EXPECT_EQ(m.GetTexte(), "");
  EXPECT_EQ(SansMotDePasse().size(), 12u);
  EXPECT_TRUE(TMotDePasse(SansMotDePasse()).EstSansMotDePasse());
  EXPECT_FALSE(TMotDePasse("autre").EstSansMotDePasse());
}

TEST(Codage, BrouillerEstSonPropreInverse) {
  // The literal is split because "\xE9e" would be read as one longer hex escape.
  const std::string d = std::string("clefdonn\xE9" "es impaires", 20);
  const std::string b = Brouiller(d);
  EXPECT_EQ(b.substr(0, 4), "clef");
  EXPECT_NE(b, d);
  EXPECT_EQ(Brouiller(b), d);
}

TEST(Codage, CodeDeReference) {
  // A code made by an independent implementation of the scrambling, at the
  // date-time 46000.5 with the default key: every reader must decode it, and
  // coding at that moment must give the same prefix and text bytes.
  const uint8_t reference[16] = {0x6a, 0x5e, 0xa7, 0xd2, 0x6c, 0x92, 0x16, 0xc2,
                                 0x2e, 0xe2, 0x5f, 0x46, 0x16, 0x79, 0x2d, 0x0f};
  TMotDePasse m;
  m.SetCode(std::string(reinterpret_cast<const char*>(reference), 16));
  EXPECT_EQ(m.GetTexte(), "secret");
  DefinirHorloge([] { return 46000.5; });
  TMotDePasse n("secret");
  DefinirHorloge(nullptr);
  // Compares the prefix (4), the letters (6) and the byte after them; the other 5 bytes may
  // differ.
  EXPECT_EQ(n.GetCode().substr(0, 11), m.GetCode().substr(0, 11));

  // A local generator, so the sequence does not depend on what the process-wide one has already
  // produced.
  TGraineFibonacci g;
  g.Semer("3817");
  const uint16_t suite[4] = {49353, 18112, 63003, 3070};
  for (uint16_t v : suite) EXPECT_EQ(g.Suivant(), v);
}

TEST(Codage, Comparer) {
  TMotDePasse a("abc"), b("abd"), c("abc");
  EXPECT_EQ(a.Comparer(b), -1);
  EXPECT_EQ(b.Comparer(a), 1);
  EXPECT_EQ(a.Comparer(c), 0);
}
