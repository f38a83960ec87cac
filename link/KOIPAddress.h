// IPv4 address value (network byte order, family 2) with dotted text
// conversions. Parse removes every blank first and accepts
// "255.255.255.255"; anything else inet_addr refuses gives null.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TErreur;

class TIPAddress {
public:
  explicit TIPAddress(uint32_t aAdresse) : adresse(aAdresse) {}
  static std::unique_ptr<TIPAddress> Any();
  static std::unique_ptr<TIPAddress> Broadcast();
  static std::unique_ptr<TIPAddress> Loopback();
  static std::unique_ptr<TIPAddress> Parse(const std::string& aTexte);
  // Null when the text parses; otherwise a new error naming the text (caller owns it).
  static TErreur* TryParse(const std::string& aTexte);
  static uint16_t PortReseau(uint16_t aPort);

  std::string ToString() const;
  uint32_t Adresse() const { return adresse; }
  int32_t Famille() const { return famille; }

private:
  uint32_t adresse;
  int32_t famille = 2;
};
