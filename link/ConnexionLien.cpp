/*
 * Reads the link's numeric settings, gathers them into the server limits, resolves port texts, and
 * passes messages and log lines to hooks set elsewhere. A setting that is absent, of another type
 * or size, or out of range gives way to its default, so a bad value never stops the link from
 * starting with usable limits.
 */
#include "link/ConnexionLien.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <algorithm>
#include <cstdlib>

#include "link/PaquetTransport.h"
#include "link/TypesMessages.h"
#include "platform/RegistreFichier.h"

std::function<void(const std::string& aTexte, int aDelaiMs)> MessageLien;

void AfficherMessageLien(const std::string& aTexte, int aDelaiMs) {
  // With no hook set the message is dropped silently.
  if (MessageLien) MessageLien(aTexte, aDelaiMs);
}

std::function<void(const std::string& aTexte)> JournalLien;

void JournaliserLien(const std::string& aTexte) {
  if (JournalLien) JournalLien(aTexte);
}

int ReglageLien(const char* aNom, int aDefaut) {
  TValeurRegistre v;
  if (TRegistreFichier::Lire(SectionReglagesLien, aNom, v) == TRegistreFichier::TResultat::Ok &&
      v.Type == TTypeValeurRegistre::Entier && v.Octets.size() == 4) {
    // The value is stored low byte first: 30 75 00 00 gives 0x7530, that is 30000. The casts to
    // uint8_t keep bytes above 0x7F from being sign-extended into the higher ones.
    uint32_t n = static_cast<uint8_t>(v.Octets[0]) | static_cast<uint8_t>(v.Octets[1]) << 8 |
                 static_cast<uint8_t>(v.Octets[2]) << 16 |
                 static_cast<uint32_t>(static_cast<uint8_t>(v.Octets[3])) << 24;
    // A stored 0 also gives the default, so it cannot be used to turn a limit off.
    if (n > 0 && n <= 0x7FFFFFFF) return static_cast<int>(n);
  }
  return aDefaut;
}

TLimitesServeur LireLimitesServeur() {
  TLimitesServeur l;
  l.delaiLoginMs = ReglageLien("DelaiLoginMs", DelaiLoginParDefaut);
  l.avantLoginParAdresse = ReglageLien("ConnexionsAvantLoginParAdresse", AvantLoginParAdresseParDefaut);
  l.avantLoginTotal = ReglageLien("ConnexionsAvantLoginTotal", AvantLoginTotalParDefaut);
  // Never below the largest frame: one whole answer always fits an empty queue.
  l.plafondEnvoi =
      std::max<int64_t>(ReglageLien("PlafondEnvoiConnexion", static_cast<int>(PlafondEnvoiParDefaut)), 65536);
  // This rule and the buffer total below are fixed here and have no setting.
  l.handshakeSeulAvantLogin = true;
  l.tamponAvantLoginTotal = TamponAvantLoginTotalParDefaut;
  return l;
}

uint32_t PlafondTrameAvantLogin() { return TailleEnteteMessage + TailleMaxMessageAvantLogin() + MargeTrameAvantLogin; }

// Blanks inside the text go too: "80 90" becomes "8090".
std::string SansBlancs(const std::string& aTexte) {
  std::string s;
  for (char c : aTexte)
    if (c != ' ' && c != '\t') s += c;
  return s;
}

int DelaiAttenteLongue() {
  TValeurRegistre v;
  if (TRegistreFichier::Lire(SectionReglagesLien, "DelaiAttenteLongue", v) == TRegistreFichier::TResultat::Ok &&
      v.Type == TTypeValeurRegistre::Entier && v.Octets.size() == 4) {
    uint32_t ms = static_cast<uint8_t>(v.Octets[0]) | static_cast<uint8_t>(v.Octets[1]) << 8 |
                  static_cast<uint8_t>(v.Octets[2]) << 16 |
                  static_cast<uint32_t>(static_cast<uint8_t>(v.Octets[3])) << 24;
    if (ms > 0 && ms <= 0x7FFFFFFF) return static_cast<int>(ms);
  }
  return DelaiAttenteLongueParDefaut;
}

int ResoudrePort(const std::string& aPort, const char* aProtocole) {
  std::string p = SansBlancs(aPort);
  if (p.empty()) return -1;
  bool numerique = true;
  for (char c : p)
    if (c < '0' || c > '9') numerique = false;
  if (numerique) {
    // strtol saturates on overflow, so an overlong number also fails the range test. Port 0 is
    // accepted.
    long v = std::strtol(p.c_str(), nullptr, 10);
    return v >= 0 && v <= 65535 ? static_cast<int>(v) : -1;
  }
  // getservbyname gives the port in network byte order, hence the ntohs.
  struct servent* s = getservbyname(p.c_str(), aProtocole);
  return s ? ntohs(static_cast<uint16_t>(s->s_port)) : -1;
}
