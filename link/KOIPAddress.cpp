/*
 * Builds IPv4 addresses already in network byte order, so the stored number goes into a socket
 * structure unconverted; TryParse runs Parse and turns its null into an error object.
 */
#include "link/KOIPAddress.h"

#include <arpa/inet.h>

#include "core/ChainesRessources.h"
#include "core/Erreur.h"
#include "platform/Format.h"

std::unique_ptr<TIPAddress> TIPAddress::Any() { return std::make_unique<TIPAddress>(htonl(INADDR_ANY)); }
std::unique_ptr<TIPAddress> TIPAddress::Broadcast() { return std::make_unique<TIPAddress>(0xFFFFFFFFu); }
std::unique_ptr<TIPAddress> TIPAddress::Loopback() { return std::make_unique<TIPAddress>(htonl(INADDR_LOOPBACK)); }

std::unique_ptr<TIPAddress> TIPAddress::Parse(const std::string& aTexte) {
  std::string t;
  for (char c : aTexte)
    if (c != ' ') t += c;
  // inet_addr gives the same all-ones value for this address as for a failure, so it must be
  // recognised before the INADDR_NONE test.
  if (t == "255.255.255.255") return Broadcast();
  // Short forms pass too: "10.1" becomes 10.0.0.1.
  const in_addr_t a = inet_addr(t.c_str());
  if (a == INADDR_NONE) return nullptr;
  return std::make_unique<TIPAddress>(a);
}

TErreur* TIPAddress::TryParse(const std::string& aTexte) {
  if (Parse(aTexte)) return nullptr;
  return new TErreur(Format(LoadResString(KOIPAddress_RS_AdresseInvalide_S), {aTexte}));
}

uint16_t TIPAddress::PortReseau(uint16_t aPort) { return htons(aPort); }

std::string TIPAddress::ToString() const {
  in_addr a{};
  a.s_addr = adresse;
  char texte[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, texte, sizeof texte);
  return texte;
}
