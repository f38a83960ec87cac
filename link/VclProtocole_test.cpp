/*
 * Checks that the registry caps bounds and keeps duplicates, then that the process-wide trace
 * drops its oldest entry past 2000. The trace outlives a test, so the second test empties it
 * before and after.
 */
#include "link/VclProtocole.h"

#include <gtest/gtest.h>

TEST(RegistreMessages, BornesPlafonneesEtDoublons) {
  PRegistreMessages r;
  CreerRegistreMessages(r);
  int appels = 0;
  auto compter = [&](const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*, uint32_t) {
    ++appels;
    return true;
  };
  // Bounds above the limit are lowered to 10485760 rather than refused, and the 60-letter name is
  // cut to 50.
  EXPECT_TRUE(EnregistrerMessage(r.get(), 0x10, std::string(60, 'N'), 0xFFFFFFFFu, 0xFFFFFFFFu, compter));
  EXPECT_TRUE(EnregistrerMessage(r.get(), 0x10, "DEUX", 0, 0, compter));
  EXPECT_EQ(r->Nombre(), 2u);
  const TypeEnregistrementMessage* e = r->Chercher(0x10);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->nom.Longueur(), 50u);
  EXPECT_EQ(e->tailleMin, TailleMaxPaquet);
  EXPECT_EQ(e->tailleMax, TailleMaxPaquet);
  EXPECT_TRUE(MessageEnregistre(r.get(), 0x10));
  EXPECT_FALSE(MessageEnregistre(r.get(), 0x11));
  LibererRegistreMessages(r);
  EXPECT_EQ(r, nullptr);
}

TEST(TraceProtocole, DeuxMilleDernieres) {
  TraceProtocole().Vider();
  PRegistreMessages r;
  CreerRegistreMessages(r);
  EnregistrerMessage(r.get(), 0x20, "CM_ESSAI", 0, 10, nullptr);
  sockaddr_in pair{};
  double t = 46000;
  DefinirHorloge([&t] { return t; });
  for (int i = 0; i < 2001; ++i) {
    // Two messages per clock tick: equal moments are both kept, in order.
    if (i % 2 == 0) t += 1.0 / 86400;
    EXPECT_TRUE(AppelerTraitement(r.get(), pair, {i, 2}, 0x20, nullptr, 0));
  }
  // The clock refers to the local t, so it is removed before the test returns.
  DefinirHorloge(nullptr);
  const auto& e = TraceProtocole().Entrees();
  ASSERT_EQ(e.size(), 2000u);
  // The calls carry idents 0 to 2000; the one over capacity pushes out ident 0.
  EXPECT_EQ(e.front().identConnexion, 1);
  EXPECT_EQ(e.back().identConnexion, 2000);
  EXPECT_EQ(e.back().nom.Texte(), "CM_ESSAI");
  EXPECT_EQ(e.back().sens, 0);
  TraceProtocole().Vider();
}
