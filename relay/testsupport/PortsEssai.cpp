/*
 * Draws random ports outside the kernel's ephemeral range until one binds on loopback for both TCP
 * and UDP, and tells by connecting whether a port has a listener. Probe sockets are closed before
 * returning, so the port is found free but not reserved.
 */
#include "relay/testsupport/PortsEssai.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <random>

namespace PortsEssai_detail {
bool Libre(uint16_t aPort, int aType) {
  const int s = ::socket(AF_INET, aType, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(aPort);
  const bool r = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return r;
}
}  // namespace PortsEssai_detail

uint16_t PortEcouteEssai() {
  int lBas = 32768, lHaut = 60999;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> lBas >> lHaut;
  // The usual range 32768 to 60999 gives draws from 10000 to 32767; a range of 1024 to 60999 gives
  // 61000 to 65535.
  const int lMax = lBas > 12000 ? lBas - 1 : 65535;
  const int lMin = lBas > 12000 ? 10000 : lHaut + 1;
  // Seeded by the pid, so that test processes running side by side draw different sequences.
  static std::mt19937 sAlea(static_cast<unsigned>(::getpid()) * 2654435761u);
  std::uniform_int_distribution<int> lTirage(lMin, lMax);
  for (int i = 0; i < 1000; ++i) {
    const auto p = static_cast<uint16_t>(lTirage(sAlea));
    if (PortsEssai_detail::Libre(p, SOCK_STREAM) && PortsEssai_detail::Libre(p, SOCK_DGRAM)) return p;
  }
  return 0;
}

bool PortEcoute(uint16_t aPort) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(aPort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}
