// Helpers of the link's loopback tests and benchmarks: the stand-in server as
// a child process, bounded waits on the main loop, and clients that log in.
#pragma once

#include <QProcess>
#include <compare>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/VclClient.h"
#include "link/VclServeur.h"

// Waits on the main loop until aCondition holds, at most aDelaiMs.
bool AttendreCondition(const std::function<bool()>& aCondition, int aDelaiMs = 10000);

// Requests to the stand-in: its echo (the result byte; the answer in aReponse),
// and the ident it sees the client under (-1 on failure).
uint8_t Echo(TKoClient& aClient, const std::string& aTexte, std::string& aReponse);
int32_t IdentVuParServeur(TKoClient& aClient);

class TProcessusServeurTest {
public:
  // Starts the stand-in with the arguments (ports default to free ones).
  explicit TProcessusServeurTest(const std::string& aExecutable, const std::vector<std::string>& aArguments);
  ~TProcessusServeurTest();
  bool Pret() const { return portTcp != 0; }
  qint64 Pid() const { return processus.processId(); }
  uint16_t portTcp = 0;
  uint16_t portUdp = 0;

private:
  QProcess processus;
};

// A data client that logs in and records what it saw.
class TClientTest : public TKoClientDonnees {
public:
  TClientTest();
  // Connects to 127.0.0.1:aPort and logs in; true when SurReponseLogin came within the delay.
  bool Connecter(uint16_t aPort, const std::string& aCode, const std::string& aLogin, const std::string& aMotDePasse,
                 int32_t aStatut = DemandeModif);
  bool loginRecu = false;
  uint8_t resultatLogin = 0xFF;
  TypeStatutConnection statutLogin = NonAutorise;
  int ordresRecus = 0;
  std::vector<uint8_t> dernierOrdre;
  int deconnexions = 0;
  TypeModeDeconnexionApplicatif derniereCause = MDA_Aucun;
  std::array<uint8_t, 16> cleVue{};  // bytes 33..48 of the authentication answer received
  // Exclusive-mode notices received, in order: 'M' mode or 'V' lock, scope, flag.
  struct TAvis {
    char genre;
    uint8_t portee;
    bool actif;
    friend bool operator==(const TAvis&, const TAvis&) = default;
    friend auto operator<=>(const TAvis&, const TAvis&) = default;
  };
  std::vector<TAvis> avis;

protected:
  bool TraiterReponseAuthentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) override;
  bool TraiterModeExclusifModifie(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) override;
  bool TraiterVerrouModeExclusifModifie(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) override;
};

// A relay pair logged in on the stand-in, its server half listening on a free port.
struct TRelaisTest {
  ~TRelaisTest();
  TKoClientRelais client;
  TKoServeurRelais serveur;
  bool loginOk = false;
  bool Demarrer(uint16_t aPortServeur, const std::string& aMotDePasseSpr, const std::string& aPortLocal = "0");
  uint16_t Port() const { return serveur.GetCommunicationTcp()->PortEcoute(); }
};
