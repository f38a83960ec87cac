// Message registry of a communication component and the process-wide
// protocol trace.
//
// A registry maps a CodeMessage (group << 16 | index) to a name, inclusive
// body bounds (capped to 10 MiB) and a handler. A code registered twice is
// stored twice; lookups find the first. The trace keeps the last 2000
// messages handed to a handler, oldest first. Main thread only.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/DateTime.h"
#include "platform/ShortString.h"

// 5-byte address of every message: connection ident and address mode.
struct AdresseMessage {
  int32_t identConnexion = 0;
  uint8_t mode = 0;
  friend bool operator==(const AdresseMessage&, const AdresseMessage&) = default;
};

// Largest frame data and largest registrable body: 10 MiB.
inline constexpr uint32_t TailleMaxPaquet = 10485760;

using TTraitementMessage = std::function<bool(const sockaddr_in& aAdresseDistante, const AdresseMessage& aAdresse,
                                              uint32_t aCode, const uint8_t* aDonnees, uint32_t aTaille)>;

struct TypeEnregistrementMessage {
  uint32_t code = 0;
  ShortString<50> nom;
  uint32_t tailleMin = 0;
  uint32_t tailleMax = 0;
  TTraitementMessage traitement;
};

class TRegistreMessages {
public:
  bool Enregistrer(uint32_t aCode, const std::string& aNom, uint32_t aTailleMin, uint32_t aTailleMax,
                   TTraitementMessage aTraitement);
  // The first record of the code, or null.
  const TypeEnregistrementMessage* Chercher(uint32_t aCode) const;
  size_t Nombre() const { return enregistrements.size(); }

private:
  std::multimap<uint32_t, TypeEnregistrementMessage> enregistrements;
};

using PRegistreMessages = std::unique_ptr<TRegistreMessages>;

void CreerRegistreMessages(PRegistreMessages& aRegistre);
void LibererRegistreMessages(PRegistreMessages& aRegistre);
bool EnregistrerMessage(TRegistreMessages* aRegistre, uint32_t aCode, const std::string& aNom, uint32_t aTailleMin,
                        uint32_t aTailleMax, TTraitementMessage aTraitement);
bool MessageEnregistre(const TRegistreMessages* aRegistre, uint32_t aCode);
// Traces the message, then calls its handler (the code must be registered).
bool AppelerTraitement(const TRegistreMessages* aRegistre, const sockaddr_in& aAdresseDistante,
                       const AdresseMessage& aAdresse, uint32_t aCode, const uint8_t* aDonnees, uint32_t aTaille);

struct TypeEnregistrementTrace {
  TDateTime moment = 0;
  uint32_t code = 0;
  ShortString<50> nom;
  sockaddr_in adresseDistante{};
  int32_t identConnexion = 0;
  uint8_t sens = 0;  // 0 received
};

class TTraceProtocole {
public:
  static constexpr size_t Capacite = 2000;
  const std::deque<TypeEnregistrementTrace>& Entrees() const { return entrees; }
  size_t Nombre() const { return entrees.size(); }
  void Ajouter(TypeEnregistrementTrace aEntree);
  void Vider() { entrees.clear(); }
  // Called after each addition (the trace window refreshes itself).
  std::function<void()> SurModification;

private:
  std::deque<TypeEnregistrementTrace> entrees;  // time order, oldest first
};

TTraceProtocole& TraceProtocole();

void AjouterTrace(const TRegistreMessages* aRegistre, const sockaddr_in& aAdresseDistante, int32_t aIdentConnexion,
                  uint8_t aSens, uint32_t aCode);

// Window hooks, set by the user-interface layer; no effect while unset.
extern void (*AfficherTraceProtocoleProc)();
extern void (*FermerTraceProtocoleProc)();
void AfficherTraceProtocole();
void FermerTraceProtocole();

// Dotted text of a socket address's IPv4 address.
std::string TexteAdresse(const sockaddr_in& aAdresse);
// Dotted text of four address numbers as they stand (a range bound typed in a parameter file).
std::string TexteAdresse(const int32_t aOctets[4]);
