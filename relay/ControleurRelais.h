// The relay's start-up state machine, headless: connect upstream (0..4), log
// in as the super-user (5..8), then open the server half (9..11) only when the
// login was accepted and the super-user password has at least 8 characters.
// A lost link or a refused login goes back to 0 and is retried after a
// bounded back-off (1 s doubling to 60 s, each wait drawn within a quarter
// either side so that many relays do not retry together; never before a
// black-listing ends). Meanwhile the upstream's port is watched: when it
// reopens (a relay above is logged in again) the next attempt comes within
// ReouvertureMaxMs, so a chain of relays follows its top within seconds.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "link/VclClient.h"
#include "link/VclServeur.h"
#include "platform/BoucleEvenements.h"
#include "platform/ServiceManager.h"
#include "relay/FichierParametresRelais.h"
#include "relay/GuetPortAmont.h"
#include "relay/ParametreSecuriteClientServeur.h"

// What a view of the relay is told (the window mode; headless there is none).
// The controller keeps every state; a view only shows it.
class IObservateurRelais {
public:
  virtual ~IObservateurRelais() = default;
  virtual void EtatDemarrageChange(int32_t aEtat) {}
  // The server half opened or closed.
  virtual void ActivationServeurChangee() {}
  // Present clients or connections of the server half changed.
  virtual void ClientsChanges() {}
  // A message meant for the operator (activation refused, login refused...).
  virtual void MessageOperateur(const std::string& aTexte) {}
};

class TControleurRelais {
public:
  TControleurRelais();
  ~TControleurRelais();

  TKoClientRelais ClientRelais;
  TKoServeurRelais FServeur;
  TClassParametreSecuriteClientServeur Securite;
  TParametresRelais Parametres;
  TMinuterie MinuterieJournal;
  // Gives the allocator's free memory back to the system now and then.
  TMinuterie MinuterieMemoire;

  int32_t EtatDemarrage = 0;
  std::string AdresseServeur, PortServeur;
  std::string MotDePasseLogin;  // the one the next login sends; never logged
  // The one the main server accepted at the last login (replaced at each accepted
  // login): what the relay's own prompts check for "SPR"; never logged.
  std::string MotDePasseAccepte;
  std::string NomBaseServeur;
  // Where messages go (a line each, Windows-1252): a lost link is one line with its cause.
  std::function<void(const std::string&)> Journal;
  // The detail (state changes, the attempts of an outage already said, the return to service
  // after it): nowhere unless set.
  std::function<void(const std::string&)> JournalDebug;
  IObservateurRelais* Observateur = nullptr;
  // Window mode: state 1 waits for the server choice and state 6 for the
  // login window, which move the machine on with DefinirEtat; a refused
  // activation is told to the operator and not retried.
  bool ModeFenetre = false;
  // A main server newer than the relay (window mode only: the update check).
  std::function<void(const TVersionHost&)> SurServeurPlusRecent;
  void DefinirEtat(int32_t aEtat) { ChangerEtat(aEtat); }
  // Opens the server half (the password rule holds) or closes it, asking
  // first when users are connected. True when its state changed.
  bool BasculerServeur();
  TDateTime ReconnexionInterditeJusqua() const { return reconnexionInterditeJusqua; }

  // Reads "Relais.cfg" and "relais.txt" and applies them; false when
  // "relais.txt" is malformed (the defaults stay, the fault is logged).
  bool Charger();
  // One idle turn of the state machine; aFini when nothing is to be done now.
  void Idle(bool& aFini);
  void ArreterTout();
  // The log timer's tick (tests force it).
  void TickJournal();
  int32_t DelaiReprise() const { return delaiRepriseMs; }
  // The upstream's port seen reopening: the next attempt within this, drawn at random.
  static constexpr int32_t ReouvertureMaxMs = 1500;
  // Asked by the server half before it closes when not forced: with users or
  // web servers connected, a Yes/No question (Yes by default, so headless the
  // server half stops). True to allow.
  bool ServeurDesactivationQuery();

private:
  void ChangerEtat(int32_t aEtat);
  void Echec(const std::string& aRaison);
  void Debug(const std::string& aTexte) {
    if (JournalDebug) JournalDebug(aTexte);
  }
  bool VersionAcceptee(const TVersionHost& aVersion);
  void ActiverServeur();
  void AppliquerJournal();

  bool arret = false;
  bool hostServeurRecu = false;  // the main server's description for this connection
  bool amontRefuse = false;      // this connection attempt was refused (the port closed)
  // What the log last said of an outage not over yet (the relay has not served since): a failure
  // of the same kind goes to the detail only.
  std::string panneDite;
  bool aServi = false;
  int32_t delaiRepriseMs = 0;
  // Opening the relay's own port again after a failure (port taken...), same back-off.
  int32_t delaiActivationMs = 0;
  int64_t activationApresMs = 0;
  int64_t repriseApresMs = 0;
  int64_t repriseAuPlusTotMs = 0;  // the end of a black-listing
  TGuetPortAmont guetAmont;
  std::mt19937 alea{std::random_device{}()};
  int64_t Tirage(int64_t aMinimum, int64_t aMaximum);
  TDateTime reconnexionInterditeJusqua = 0;
};

// The activation rule: the super-user "SPR" of the users the main server sent
// has a password of at least 8 characters (true when no such record is known).
// A record sent without its password stands for the one the main server accepted.
bool MotDePasseSprSuffisant(const std::string& aMotDePasseAccepte);

// Returns the allocator's unused memory to the system (malloc_trim).
void RendreMemoireInutilisee();

// The question put before the server half stops; empty when no user nor web
// server is connected (then nothing is asked).
std::string TexteDesactivationServeur(const TCompteConnexions& aCompte);

// What registering and removing the service say, on the command line and in the window alike:
// the registration's outcome, and after a removal the state the service manager then reports.
std::string TexteEnregistrementService(bool aReussi);
std::string TexteRetraitService(int aEtat);
// After a registration that succeeded: a warning for each file of it that is in place but
// whose folder could not be synced (empty when every file is durable).
std::vector<std::string> AvertissementsEnregistrementService(const ServiceManager& aGestionnaire);

// What a relayed connection may ask while the main server is in exclusive
// mode: photo, letter and category-image operations when privileged, else reads.
bool RequeteAutoriseeEnModeExclusif(uint32_t aCode, bool aPrivilegiee);

// The password coded by the program's string coder, for the service's command line or credential file, and back.
std::string CoderMotDePasseService(const std::string& aMotDePasse);
bool DecoderMotDePasseService(const std::string& aCode, std::string& aMotDePasse);
