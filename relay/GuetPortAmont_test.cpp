// The watch of the upstream's port, against a real loopback port that opens while it watches.
#include "relay/GuetPortAmont.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "link/testsupport/PairesTest.h"
#include "relay/ControleurRelais.h"
#include "relay/testsupport/PortsEssai.h"

namespace GuetPortAmont_test_detail {
// A listening loopback port that counts the connections it is offered.
struct PortCompte {
  int fd = -1;
  int acceptees = 0;
  explicit PortCompte(uint16_t aPort) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int un = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &un, sizeof un);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(aPort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ~PortCompte() {
    if (fd >= 0) ::close(fd);
  }
  int Compter() {
    for (int c; (c = ::accept(fd, nullptr, nullptr)) >= 0;) {
      ++acceptees;
      ::close(c);
    }
    return acceptees;
  }
};

void PatienterGuet(int aMs) { AttendreCondition([] { return false; }, aMs); }
}  // namespace GuetPortAmont_test_detail
using GuetPortAmont_test_detail::PatienterGuet;
using GuetPortAmont_test_detail::PortCompte;

// Closed, then open: told once, with a single probe reaching the program; then the watch is over.
TEST(GuetPortAmont, PortQuiSeRouvre) {
  const uint16_t lPort = PortEcouteEssai();
  TGuetPortAmont guet;
  guet.Demarrer("127.0.0.1", lPort);
  PatienterGuet(TCadenceGuet::PremiereMs * 5 / 2);
  EXPECT_TRUE(guet.Actif());
  EXPECT_FALSE(guet.PrendreReouverture());
  PortCompte ecoute(lPort);
  ASSERT_GE(ecoute.fd, 0);
  EXPECT_TRUE(AttendreCondition([&] { return guet.PrendreReouverture(); }, 20000));
  EXPECT_FALSE(guet.Actif());
  PatienterGuet(TCadenceGuet::PeriodeMaxMs * 2);
  EXPECT_EQ(ecoute.Compter(), 1);
  EXPECT_FALSE(guet.PrendreReouverture());
}

// Open from the start (the upstream is up, the attempt failed for another reason): no reopening,
// one probe, and the back-off alone rules.
TEST(GuetPortAmont, PortDejaOuvert) {
  const uint16_t lPort = PortEcouteEssai();
  PortCompte ecoute(lPort);
  ASSERT_GE(ecoute.fd, 0);
  TGuetPortAmont guet;
  guet.Demarrer("127.0.0.1", lPort);
  EXPECT_TRUE(AttendreCondition([&] { return !guet.Actif(); }, 20000));
  PatienterGuet(TCadenceGuet::PeriodeMaxMs * 2);
  EXPECT_EQ(ecoute.Compter(), 1);
  EXPECT_FALSE(guet.PrendreReouverture());
  // Started again and stopped before its first probe: nothing reaches the port.
  guet.Demarrer("127.0.0.1", lPort);
  guet.Arreter();
  PatienterGuet(TCadenceGuet::PremiereMs * 2);
  EXPECT_EQ(ecoute.Compter(), 1);
}

// Started after an attempt the upstream's system refused: the port was closed then, so finding it
// open at the first probe is a reopening (it came back before the watch looked).
TEST(GuetPortAmont, ApresUnRefusLaPremiereSondeCompte) {
  const uint16_t lPort = PortEcouteEssai();
  PortCompte ecoute(lPort);
  ASSERT_GE(ecoute.fd, 0);
  TGuetPortAmont guet;
  guet.Demarrer("127.0.0.1", lPort, true);
  EXPECT_TRUE(AttendreCondition([&] { return guet.PrendreReouverture(); }, 20000));
  EXPECT_FALSE(guet.Actif());
  EXPECT_EQ(ecoute.Compter(), 1);
}

// The probes' schedule on a driven clock, for upstreams closed from a few seconds to a day: the
// port reopening is seen within 3 s whatever the outage (so a relay two levels below the top, each
// level trying within 1.5 s of seeing it, is back within 10 s of the top), and a port that stays
// closed -- a main server that is down -- sees one probe every 3 s at most.
TEST(GuetPortAmont, CadenceDesSondes) {
  const int64_t lRetardMax = TCadenceGuet::PeriodeMaxMs;
  EXPECT_LE(2 * (lRetardMax + TControleurRelais::ReouvertureMaxMs), 10000);
  for (int64_t lPanneMs : {500LL, 1000LL, 2500LL, 20000LL, 100000LL, 3600000LL, 86400000LL}) {
    SCOPED_TRACE(lPanneMs);
    TCadenceGuet c;
    int64_t t = 0, lFermees = 0, lVue = -1;
    while (lVue < 0) {
      t += c.Suivante();
      if (t < lPanneMs)
        ++lFermees;
      else
        lVue = t;
    }
    EXPECT_LE(lVue - lPanneMs, lRetardMax);
    // 1 s and 2 s first, then 3 s apart.
    EXPECT_LE(lFermees, std::max<int64_t>(2, (lPanneMs - 3000) / TCadenceGuet::PeriodeMaxMs + 3));
    if (lPanneMs >= 60000) {
      EXPECT_LE(lFermees * 60000 / lPanneMs, 21);
    }
  }
  // Started again: the first probe after a second again.
  TCadenceGuet c;
  for (int i = 0; i < 10; ++i) c.Suivante();
  c = {};
  EXPECT_EQ(c.Suivante(), TCadenceGuet::PremiereMs);
}
