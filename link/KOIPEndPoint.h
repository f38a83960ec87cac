// IPv4 end point (address + port) that serialises as the 4 address bytes in
// network order and the port big-endian, after the class name.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

#include "core/Serialisation.h"
#include "link/KOIPAddress.h"

class TIPEndPoint : public TCustomSerializable {
  VESTRAL_CLASSE(TIPEndPoint)
public:
  TIPEndPoint(const TIPAddress& aAdresse, int32_t aPort) : adresse(aAdresse), port(aPort) {}
  TIPEndPoint(uint32_t aAdresse, int32_t aPort) : adresse(aAdresse), port(aPort) {}

  void VersSockAddr(sockaddr_in& aAdresse) const;
  int32_t Famille() const { return adresse.Famille(); }
  std::string ToString() const;
  const TIPAddress& Adresse() const { return adresse; }
  int32_t Port() const { return port; }

  void EcrireProprietes(TCustomFormatter* aFormatter, void* aContexte) override;

private:
  TIPAddress adresse;
  int32_t port;
};
