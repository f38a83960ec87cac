// The watch of the upstream's port, against a real loopback port that opens while it watches.
#include "relay/GuetPortAmont.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "link/testsupport/PairesTest.h"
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
  PatienterGuet(TGuetPortAmont::PeriodeMs * 5 / 2);
  EXPECT_TRUE(guet.Actif());
  EXPECT_FALSE(guet.PrendreReouverture());
  PortCompte ecoute(lPort);
  ASSERT_GE(ecoute.fd, 0);
  EXPECT_TRUE(AttendreCondition([&] { return guet.PrendreReouverture(); }, 20000));
  EXPECT_FALSE(guet.Actif());
  PatienterGuet(TGuetPortAmont::PeriodeMs * 3);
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
  PatienterGuet(TGuetPortAmont::PeriodeMs * 3);
  EXPECT_EQ(ecoute.Compter(), 1);
  EXPECT_FALSE(guet.PrendreReouverture());
  // Started again and stopped before its first probe: nothing reaches the port.
  guet.Demarrer("127.0.0.1", lPort);
  guet.Arreter();
  PatienterGuet(TGuetPortAmont::PeriodeMs * 2);
  EXPECT_EQ(ecoute.Compter(), 1);
}
