// Exclusive mode and its lock through the relay pair: the main server (the
// stand-in, a child process) sends a notice, and every relayed client must
// hear the per-connection and server-wide notices that follow from it.
#include <gtest/gtest.h>

#include <algorithm>

#include "link/TypesMessages.h"
#include "link/testsupport/PairesTest.h"
#include "link/testsupport/ServeurTest.h"

namespace ModeExclusifRelais_test_detail {

const std::string MotDePasseSpr = "Sup3rSecret";
using TAvis = TClientTest::TAvis;

std::vector<std::string> ArgumentsServeur() {
  return {"--spr", MotDePasseSpr, "--user", "DUP:dupont:secret1", "--user", "MAR:martin:secret2", "--user", "LEF:lefort:secret3"};
}

// Has the main server send one exclusive-mode notice (aIdent 0: to every client at once).
bool EnvoyerAvis(TKoClient& aPar, uint32_t aCode, uint8_t aPortee, bool aActif, int32_t aIdent) {
  std::vector<uint8_t> p(9);
  EcrireUInt32LE(p.data(), aCode);
  EcrireUInt32LE(p.data() + 4, static_cast<uint32_t>(aIdent));
  p[8] = aIdent == 0 ? 1 : 2;
  if (aCode == CM_MODE_EXCLUSIF_MODIFIE) {
    std::vector<uint8_t> corps(212, 0);
    corps[0] = aPortee;
    corps[1] = aActif;
    corps[2] = 1;
    p.insert(p.end(), corps.begin(), corps.end());
  } else {
    p.push_back(aPortee);
    p.push_back(aActif);
  }
  uint8_t r = 0;
  return aPar.RequeteAuServeur(TServeurTest::CodeMessage, 0, static_cast<uint32_t>(p.size()), p.data(), false, &r, 1) == 1;
}

std::vector<TAvis> Tries(std::vector<TAvis> a) {
  std::sort(a.begin(), a.end());
  return a;
}

}  // namespace ModeExclusifRelais_test_detail

namespace mer = ModeExclusifRelais_test_detail;

TEST(ModeExclusifRelais, NoticesEveryRelayedClientReceives) {
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, mer::ArgumentsServeur());
  ASSERT_TRUE(principal.Pret());
  enum TCible { ClientA, Tous };
  struct Cas {
    const char* nom;
    uint32_t code;
    uint8_t portee;
    TCible cible;
    bool avisGlobalDuPrincipal;  // the main server follows with its own scope-0 notice
    std::vector<mer::TAvis> attenduA, attenduB;
  };
  const mer::TAvis V0{'V', 0, true}, V1{'V', 1, true}, M0{'M', 0, true}, M1{'M', 1, true};
  const Cas cas[] = {
      {"verrou d'un client", CM_VERROU_MODE_EXCLUSIF_MODIFIE, 1, ClientA, false, {V0, V1}, {V0}},
      {"verrou d'un client puis verrou global", CM_VERROU_MODE_EXCLUSIF_MODIFIE, 1, ClientA, true, {V0, V1}, {V0}},
      {"verrou de tous les clients (ident 0)", CM_VERROU_MODE_EXCLUSIF_MODIFIE, 1, Tous, false, {V0, V1}, {V0, V1}},
      {"verrou global seul", CM_VERROU_MODE_EXCLUSIF_MODIFIE, 0, Tous, false, {V0}, {V0}},
      {"mode exclusif d'un client", CM_MODE_EXCLUSIF_MODIFIE, 1, ClientA, false, {M0, M1}, {M0}},
      {"mode exclusif d'un client puis mode global", CM_MODE_EXCLUSIF_MODIFIE, 1, ClientA, true, {M0, M1}, {M0}},
      {"mode exclusif global seul", CM_MODE_EXCLUSIF_MODIFIE, 0, Tous, false, {M0}, {M0}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    TRelaisTest relais;
    ASSERT_TRUE(relais.Demarrer(principal.portTcp, mer::MotDePasseSpr));
    TClientTest a, b;
    ASSERT_TRUE(a.Connecter(relais.Port(), "DUP", "dupont", "secret1"));
    ASSERT_TRUE(b.Connecter(relais.Port(), "MAR", "martin", "secret2"));
    int32_t ua = IdentVuParServeur(a);
    ASSERT_GT(ua, 0);
    a.avis.clear();
    b.avis.clear();
    ASSERT_TRUE(mer::EnvoyerAvis(b, c.code, c.portee, true, c.cible == ClientA ? ua : 0));
    if (c.avisGlobalDuPrincipal) {
      ASSERT_TRUE(mer::EnvoyerAvis(b, c.code, 0, true, 0));
    }
    // The answer came after the notices on the same path; one more round trip lets stragglers in.
    IdentVuParServeur(a);
    IdentVuParServeur(b);
    EXPECT_EQ(mer::Tries(a.avis), mer::Tries(c.attenduA));
    EXPECT_EQ(mer::Tries(b.avis), mer::Tries(c.attenduB));
  }
}

TEST(ModeExclusifRelais, MainServerStateHoldsAcrossTheRelaysConnectionChanges) {
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, mer::ArgumentsServeur());
  ASSERT_TRUE(principal.Pret());
  TRelaisTest relais;
  ASSERT_TRUE(relais.Demarrer(principal.portTcp, mer::MotDePasseSpr));
  TClientTest a;
  ASSERT_TRUE(a.Connecter(relais.Port(), "DUP", "dupont", "secret1"));
  EXPECT_FALSE(relais.client.PeutEnvoyerStream({0, 2}, StreamBase));
  ASSERT_TRUE(mer::EnvoyerAvis(a, CM_MODE_EXCLUSIF_MODIFIE, 0, true, 0));
  ASSERT_TRUE(AttendreCondition([&] { return a.GetCommunicationTcp()->modeExclusif; }));
  // The relay itself is in the main server's exclusive mode: it may send its base.
  EXPECT_TRUE(relais.client.GetCommunicationTcp()->modeExclusif);
  EXPECT_TRUE(relais.client.PeutEnvoyerStream({0, 2}, StreamBase));
  a.avis.clear();
  // Another client comes and goes: the main server's state stays, and the newcomer is told of it.
  {
    TClientTest b;
    ASSERT_TRUE(b.Connecter(relais.Port(), "MAR", "martin", "secret2"));
    IdentVuParServeur(b);
    EXPECT_TRUE(b.GetCommunicationTcp()->modeExclusif);
    b.Desactiver(MDA_Silencieux, CommunicationTcp, true);
  }
  TClientTest c;
  ASSERT_TRUE(c.Connecter(relais.Port(), "LEF", "lefort", "secret3"));
  IdentVuParServeur(a);
  IdentVuParServeur(c);
  EXPECT_TRUE(relais.serveur.GetCommunicationTcp()->modeExclusif);
  EXPECT_TRUE(a.GetCommunicationTcp()->modeExclusif);
  EXPECT_TRUE(a.avis.empty());
  EXPECT_TRUE(c.GetCommunicationTcp()->modeExclusif);
  // Released by the main server: every client hears it.
  ASSERT_TRUE(mer::EnvoyerAvis(a, CM_MODE_EXCLUSIF_MODIFIE, 0, false, 0));
  EXPECT_TRUE(AttendreCondition([&] { return !a.GetCommunicationTcp()->modeExclusif && !c.GetCommunicationTcp()->modeExclusif; }));
}
