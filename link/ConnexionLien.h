// What the TCP and UDP transports share about a peer: the connection record
// (the TCP server's connections and the UDP server's present clients), the
// per-connection stream records, port-text resolution and the hook through
// which the link shows its own messages to the user.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/CodesLien.h"
#include "link/MotDePasse.h"
#include "link/VclCommIp.h"

class QTcpSocket;

// Stream being sent or received on a connection.
struct TFluxTransfert {
  std::vector<uint8_t> donnees;  // compressed stream
  int32_t total = 0;
  int32_t morceaux = 0;  // chunks received
  int32_t position = 0;  // sent: next position; received: count received
  uint8_t genre = 0;
};

// Where a relay's connection stands with its sub-connection, asked upstream only once it speaks:
// until the main server gives it, what it sends is held.
enum class TAmontDiffere : uint8_t {
  Non,       // asked at once (not a relay)
  Muette,    // told its ident, no whole frame yet: costs the main server nothing
  Jeton,     // it spoke; waits for a token, when it owes one
  Demandee,  // asked upstream
  Donnee,    // given: its frames go up
};

// What a relay's connection owes when it first speaks: a token of the door's rates whatever its place
// (free, or made by cutting another's), or of its privileged address's own.
enum class TJetonAmont : uint8_t {
  Aucun,       // it took a free place
  Place,       // its place was made by cutting another's
  Privilegie,  // from a privileged address: a token of that address's own rate
};

// Connection record of the TCP server (and of the UDP server's present clients).
struct TypeConnexion {
  sockaddr_in adresseDistante{};
  uint8_t genreClient = 0;
  ShortString<40> nomClient;
  TVersionHost versionClient;
  QTcpSocket* socket = nullptr;
  int32_t identConnexion = 0;
  int32_t identParent = 0;
  int32_t identConnexionServeur = 0;
  int32_t identProfil = 0;
  // A sub-connection: the number its carrier gave it in CM_DEMANDER_IDENT_CONNEXION, sent back
  // with the new ident.
  int32_t numeroDemande = 0;
  uint8_t indicateurTcp = 1;
  TypeStatutConnection statut = NonAutorise;
  ShortString<3> codeUtilisateur;
  std::unique_ptr<TMotDePasse> motDePasse1;
  ShortString<30> nomLogin;
  std::unique_ptr<TMotDePasse> motDePasse2;
  TDateTime debut = 0;
  // Monotonic start (ms), for the login time-out.
  uint64_t debutMs = 0;
  // Being closed (login time-out, room made under the pre-login limits): it no
  // longer counts against them.
  bool ecartee = false;
  // Bytes held for it before its login (its queue and the socket's read-ahead),
  // as counted in the server's pre-login budget.
  int64_t octetsTenus = 0;
  // Not read while what it was sent waits unread (back-pressure).
  bool lectureSuspendue = false;
  // At most what it was sent and has not read: the kernel's last figure plus what was written since.
  int64_t nonLusBorne = 0;
  // Relay, before login: handshake messages sent upstream and not answered yet,
  // and those sent up that get no answer (description, information, cancel).
  int enVolAmont = 0;
  int sansReponseAmont = 0;
  // Relay: its sub-connection is asked upstream only once it speaks, with the token it owes.
  TAmontDiffere amontDiffere = TAmontDiffere::Non;
  TJetonAmont jetonAmont = TJetonAmont::Aucun;
  std::unique_ptr<TFluxTransfert> fluxReception, fluxEnvoi;
  bool modeExclusif = false;
  bool verrou = false;
  bool streamsRestreints = false;
  ShortString<100> infoClient;
  TBufferDynamique fileEnvoi, fileReception;
  bool directe = true;
  uint8_t indicateur = 1;
  TypeChiffrementConnexion chiffrementEnvoi, chiffrementReception;
  std::vector<uint8_t> trameEnvoi;
  // Frames held back to leave with the next one (a relay's own request notices).
  std::vector<uint8_t> retenu;
  // Free data of the owner (the stand-in server keeps its handshake state here).
  std::shared_ptr<void> extension;
};
using PConnexion = std::shared_ptr<TypeConnexion>;

// Where the link's own messages to the user go (the framework's message box,
// set by the application); aDelaiMs 0 = modal, else closing by itself.
extern std::function<void(const std::string& aTexte, int aDelaiMs)> MessageLien;
void AfficherMessageLien(const std::string& aTexte, int aDelaiMs = 0);

// Port text: a number, else a service name looked up for the protocol; -1 when unknown.
int ResoudrePort(const std::string& aPort, const char* aProtocole);
// The text without its spaces and tabs (addresses and ports typed by hand).
std::string SansBlancs(const std::string& aTexte);

// Longest wait of the exchanges that have no time limit of their own (requests,
// the user-base download, saving a stream), in ms: the dword value
// "DelaiAttenteLongue" of the settings key SectionReglagesLien, else 30 minutes,
// long enough for a big base on a slow link. Such waits also end when the link drops.
inline constexpr const char* SectionReglagesLien = "Software\\Tarvelle Soft\\Lien";
inline constexpr int DelaiAttenteLongueParDefaut = 1800000;
int DelaiAttenteLongue();

// Where the link logs what it does on its own against a peer (a connection cut
// for not reading, a login time-out, refused connections): the relay's log.
extern std::function<void(const std::string& aTexte)> JournalLien;
void JournaliserLien(const std::string& aTexte);

// What a server end grants a peer that has not logged in yet, and how much it
// queues for any peer. Zero turns a limit off. The relay reads its values from
// the dword values of SectionReglagesLien (LireLimitesServeur); a plain server
// end keeps them off.
struct TLimitesServeur {
  int delaiLoginMs = 0;                  // "DelaiLoginMs": close a connection not logged in after this
  int avantLoginParAdresse = 0;          // "ConnexionsAvantLoginParAdresse"
  int avantLoginTotal = 0;               // "ConnexionsAvantLoginTotal"
  int64_t plafondEnvoi = 10485760;       // "PlafondEnvoiConnexion": queued outgoing bytes per connection
  bool handshakeSeulAvantLogin = false;  // other messages before login are refused and scored,
                                         // and longer frames than the handshake's close the connection
  int64_t tamponAvantLoginTotal = 0;     // bytes held for all connections not logged in
};
inline constexpr int DelaiLoginParDefaut = 30000;
inline constexpr int AvantLoginParAdresseParDefaut = 16;
inline constexpr int AvantLoginTotalParDefaut = 256;
inline constexpr int64_t PlafondEnvoiParDefaut = 4194304;
inline constexpr int64_t TamponAvantLoginTotalParDefaut = 4194304;
// Before login a frame may announce at most the largest handshake message, its
// header, and this much for compression and the cipher's frame.
inline constexpr uint32_t MargeTrameAvantLogin = 1024;
uint32_t PlafondTrameAvantLogin();
TLimitesServeur LireLimitesServeur();
// A dword of SectionReglagesLien, else aDefaut (also for 0 or above 0x7FFFFFFF).
int ReglageLien(const char* aNom, int aDefaut);
