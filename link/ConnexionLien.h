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
  uint8_t indicateurTcp = 1;
  TypeStatutConnection statut = NonAutorise;
  ShortString<3> codeUtilisateur;
  std::unique_ptr<TMotDePasse> motDePasse1;
  ShortString<30> nomLogin;
  std::unique_ptr<TMotDePasse> motDePasse2;
  TDateTime debut = 0;
  std::unique_ptr<TFluxTransfert> fluxReception, fluxEnvoi;
  bool modeExclusif = false;
  bool verrou = false;
  bool streamsRestreints = false;
  ShortString<100> infoClient;
  TBufferDynamique fileEnvoi, fileReception;
  bool directe = true;
  uint8_t indicateur = 1;
  TypeChiffrementConnexion chiffrementEnvoi, chiffrementReception;
  // The connection's own cipher for sending: keyed once, kept between frames.
  std::shared_ptr<TClassCryptageClientServeur> chiffreur;
  std::vector<uint8_t> trameEnvoi;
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
