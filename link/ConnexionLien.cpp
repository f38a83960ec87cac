#include "link/ConnexionLien.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstdlib>

std::function<void(const std::string& aTexte, int aDelaiMs)> MessageLien;

void AfficherMessageLien(const std::string& aTexte, int aDelaiMs) {
  if (MessageLien) MessageLien(aTexte, aDelaiMs);
}

std::string SansBlancs(const std::string& aTexte) {
  std::string s;
  for (char c : aTexte)
    if (c != ' ' && c != '\t') s += c;
  return s;
}

int ResoudrePort(const std::string& aPort, const char* aProtocole) {
  std::string p = SansBlancs(aPort);
  if (p.empty()) return -1;
  bool numerique = true;
  for (char c : p)
    if (c < '0' || c > '9') numerique = false;
  if (numerique) {
    long v = std::strtol(p.c_str(), nullptr, 10);
    return v >= 0 && v <= 65535 ? static_cast<int>(v) : -1;
  }
  struct servent* s = getservbyname(p.c_str(), aProtocole);
  return s ? ntohs(static_cast<uint16_t>(s->s_port)) : -1;
}
