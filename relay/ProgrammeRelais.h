// The relay program as it is assembled: its ordered unit list, the start-up
// that follows the single-instance check, and the window mode's controller,
// files, service hooks and windows. main and the tests call these same
// functions, so a test runs what ships and replaces only what lies outside
// (the main server, the clock, a dialog's answer). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ServiceManager.h"
#include "relay/ControleurRelais.h"
#include "relay/FichierClientCfg.h"

class TEcranPrincipalRelais;

using TJournalRelais = std::function<void(const std::string&)>;

// The service's names in the service manager.
const std::string& NomServiceRelais();
const std::string& NomAfficheServiceRelais();
// The running program's path (the service's command line).
std::string CheminProgrammeRelais();

// The log's detail (the start-up states, each attempt of an outage) is written too: VESTRAL_JOURNAL_DEBUG
// set (not "0").
bool JournalDebugDemande();

// Raises the soft limit of open descriptors to the hard one: a relay holds one per post, and
// its loop polls, so descriptors past 1,024 serve as well. Returns the soft limit now in force.
uint64_t LeverLimiteDescripteurs();

// Registers the program's units in dependency order (core, translation,
// application, tables, base, documents, then the toolkit's: message boxes,
// login dialog, protocol trace...) and runs their initialisations.
void DemarrerUnitesRelais();
// What follows the single-instance check: the version procedure, the
// registry, the start-up tables and the general parameters. A failure is
// logged and the start goes on.
void InitialiserProgrammeRelais(const TJournalRelais& aJournal);
// Frees the start-up tables and finalises the units (the reverse of both).
void TerminerProgrammeRelais();

// Reads "Client.cfg" and gives its upstream settings to the relay's client half.
void AppliquerClientCfg(TControleurRelais& aControleur, TFichierClientCfg& aClientCfg, const TJournalRelais& aJournal);

// The command-line switch: "install" or "uninstall" after "-", "/" or "\", any case; else empty.
std::string Commutateur(const std::vector<std::string>& aArgs);
// Whether this start is the service's: a switch was given, or the service is
// registered under the account that runs the program.
bool ModeService(const std::vector<std::string>& aArgs, ServiceManager& aGestionnaire);
// The coded password: the third argument, else the credential the service manager
// hands over, else the file registration wrote (a start by hand; aOrigine names it).
std::optional<std::string> CodeMotDePasseService(const std::vector<std::string>& aArgs, ServiceManager& aGestionnaire,
                                                 std::string& aOrigine);
// The main server as the command line gives it: an IPv4 address or a host name, and a TCP
// port from 1 to 65535 in digits. False with the message naming the argument that is wrong.
bool ServeurPrincipalValide(const std::string& aAdresse, const std::string& aPort, std::string& aErreur);

// The service: headless, the relay against the main server ADRESSE PORT of the
// arguments (none needed when "Client.cfg" makes it wait for the main server),
// until the loop is terminated (SIGTERM). Exit code: 0, 1 when the password is
// missing or unreadable, 2 when no main server address was given or the one given is not one.
int ExecuterService(const std::vector<std::string>& aArgs, ServiceManager& aGestionnaire,
                    const TJournalRelais& aJournal);

// The window mode: the controller with "Relais.cfg", "relais.txt" and
// "Client.cfg" read, the service items' hooks, and the windows, showing the
// server choice (or connecting at once to the server named). The destructor
// frees the windows, stops the relay, saves "Client.cfg" and clears the hooks.
class TRelaisFenetre {
 public:
  TRelaisFenetre(const TJournalRelais& aJournal, const std::string& aAdresse = {}, const std::string& aPort = {});
  ~TRelaisFenetre();
  TRelaisFenetre(const TRelaisFenetre&) = delete;
  TRelaisFenetre& operator=(const TRelaisFenetre&) = delete;

  TControleurRelais Controleur;
  TFichierClientCfg ClientCfg;
  TEcranPrincipalRelais* Principal = nullptr;
  // Runs the loop until the main window closes (or the choice screen is closed). Exit code.
  int Executer();
};
