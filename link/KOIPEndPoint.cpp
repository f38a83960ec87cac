/*
 * Turns an end point into a socket structure, a display text or serialised bytes, converting only
 * the port since the address is already held in network order.
 */
#include "link/KOIPEndPoint.h"

#include <cstring>

VESTRAL_CLASSE_IMPL(TIPEndPoint, TCustomSerializable)

void TIPEndPoint::VersSockAddr(sockaddr_in& aAdresse) const {
  std::memset(&aAdresse, 0, sizeof aAdresse);
  aAdresse.sin_family = AF_INET;
  aAdresse.sin_port = TIPAddress::PortReseau(static_cast<uint16_t>(port));
  aAdresse.sin_addr.s_addr = adresse.Adresse();
}

std::string TIPEndPoint::ToString() const { return adresse.ToString() + ":" + std::to_string(port); }

void TIPEndPoint::EcrireProprietes(TCustomFormatter* aFormatter, void* aContexte) {
  TCustomSerializable::EcrireProprietes(aFormatter, aContexte);
  if (Famille() != 2) return;
  const uint32_t a = adresse.Adresse();
  aFormatter->EcrireOctets(&a, 4);
  // Shifts give the high byte first whatever the host's order: 49300 is 0xC094, written C0 94.
  const uint8_t p[2] = {uint8_t(port >> 8), uint8_t(port)};
  aFormatter->EcrireOctets(p, 2);
}
