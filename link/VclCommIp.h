// TCommunicationIp: base of the link's TCP and UDP communication components.
//
// It owns the message registry, the frame codec (zlib + cipher) and the
// activation protocol. Sending: EnvoyerMessage builds header + body, compresses
// it once into a mode-1 frame and hands it to the kind's EnvoyerPaquet, which
// applies each addressed connection's send descriptor with ChiffrerPaquet.
// Receiving is a pure function of bytes: the transport appends what its socket
// delivered to the connection's TBufferDynamique and calls TraiterReception
// with the peer's address and the connection's receive descriptor. Every whole
// frame is decoded and dispatched (registry, bounds, trace, handler); every
// malformed frame, unregistered code, body out of bounds or code 0 with a body
// is signalled once as "EchangeDonnées" against the peer (SignalerEchangeDonnees,
// by default to listeNoire) and, for malformed frames, the queue is emptied.
// The loop stops when a handler answers false; a handler must not destroy the
// queue it is called from (close the connection after returning false).
// Main thread only.
#pragma once

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/BlackListageClientServeur.h"
#include "link/PaquetTransport.h"
#include "link/Protocole.h"
#include "link/TypesMessages.h"
#include "link/VclProtocole.h"
#include "platform/Classes.h"
#include "platform/DateTime.h"
#include "platform/ShortString.h"

enum TypeModeDeconnexionApplicatif : uint8_t {
  MDA_Aucun = 0,
  MDA_Silencieux = 1,
  MDA_DeconnexionParAdministrateur = 2,
  MDA_ArretFonctionServeur = 3,
  MDA_VersionsIncompatibles = 4,
  MDA_AdresseIpInterdite = 5,
  MDA_AdresseIpInterditeACeTypeDeClient = 6,
  MDA_AdresseIpBlacklistee = 7,
};

// Version numbers as they travel: 4 zero bytes, then 4 uint32 LE.
struct TVersionHost {
  uint32_t majeure = 0, mineure = 0, release = 0, build = 0;
  friend bool operator==(const TVersionHost&, const TVersionHost&) = default;
};
// This product's version, as it travels.
TVersionHost VersionHostProduit();

// Host description of a client: 53 bytes.
struct TypeEnvoiHostClient {
  static constexpr uint32_t Taille = 53;
  uint8_t genre = 0;  // TypeGenreProcess
  ShortString<31> nom;
  TVersionHost version;
  void Ecrire(uint8_t* aOctets) const;  // aOctets: Taille bytes
  void Lire(const uint8_t* aOctets);
};

// Host description of a server: 109 bytes.
struct TypeEnvoiHostServeur {
  static constexpr uint32_t Taille = 109;
  ShortString<50> nomServeur;
  ShortString<31> nomMachine;
  uint16_t port = 0;  // little-endian at offset 83
  TVersionHost version;
  int32_t identProfil = 0;
  void Ecrire(uint8_t* aOctets) const;
  void Lire(const uint8_t* aOctets);
};

// Body of CM_ENVOYER_REQUETE: 19-byte head + parameters.
inline constexpr uint32_t TailleEnteteRequete = 19;
std::vector<uint8_t> ConstruireRequeteServeur(uint32_t aCodeRequete, const AdresseMessage& aAdresse, uint32_t aValeur,
                                              const uint8_t* aDonnees, uint32_t aTaille);

class TCommunicationIp : public TObject {
  VESTRAL_CLASSE(TCommunicationIp)
 public:
  TCommunicationIp();
  ~TCommunicationIp() override;

  // Fields the link ends set.
  bool actif = false;
  std::string adresseLocale = "0.0.0.0";
  std::string adresseDistante = "127.0.0.1";
  std::string portLocal = "0";
  std::string portDistant = "0";
  TypeGenreProcess genreApplication = GP_Client;
  TypeNomApplication nomApplication;
  ShortString<30> nomMachine;
  TClassBlackListageClientServeur* listeNoire = nullptr;

  TClassCryptageClientServeur& Cryptage() { return codec.Cryptage(); }
  TCodecPaquets& Codec() { return codec; }
  TRegistreMessages* Registre() const { return registre.get(); }

  // Events.
  std::function<bool(TCommunicationIp*)> SurRequeteActivation;
  std::function<bool(TCommunicationIp*)> SurRequeteDesactivation;
  std::function<void(TCommunicationIp*)> SurActivation;
  std::function<void(TCommunicationIp*)> SurDesactivation;
  std::function<bool(TCommunicationIp*, const sockaddr_in&)> SurDemandeCreationInfosDistant;
  std::function<void(int32_t aIdentConnexion, int32_t aIdentConnexionServeur)> SurFinConnexion;
  std::function<void(TCommunicationIp*, int32_t aIdent, TypeEnvoiHostClient&)> RemplirHostClient;
  std::function<void(TCommunicationIp*, int32_t aIdent, TypeEnvoiHostServeur&)> RemplirHostServeur;
  // False holds the description back (test peers that answer late or never).
  std::function<bool(int32_t aIdent)> SurEnvoiHostServeur;
  std::function<bool(TCommunicationIp*, int32_t aIdent, const TypeEnvoiHostClient&)> SurReceptionHostClient;
  std::function<bool(TCommunicationIp*, int32_t aIdent, const TypeEnvoiHostServeur&)> SurReceptionHostServeur;

  // Kind's operations.
  virtual std::string Port() = 0;
  virtual void MessageRecu(const sockaddr_in& aAdresseDistante, const AdresseMessage& aAdresse, uint32_t aCode) {}
  // Sends a mode-1 frame to the addressed peers (each through its send descriptor).
  virtual void EnvoyerPaquet(const AdresseMessage& aAdresse, const uint8_t* aPaquet, uint32_t aTaille) {}
  virtual bool TraiterEnvoyerHost(const sockaddr_in& aAdresseDistante, const AdresseMessage& aAdresse, uint32_t aCode,
                                  const uint8_t* aDonnees, uint32_t aTaille);
  virtual bool TraiterDeconnexion(const sockaddr_in& aAdresseDistante, const AdresseMessage& aAdresse, uint32_t aCode,
                                  const uint8_t* aDonnees, uint32_t aTaille);
  virtual bool TraiterDemanderHost(const sockaddr_in& aAdresseDistante, const AdresseMessage& aAdresse, uint32_t aCode,
                                   const uint8_t* aDonnees, uint32_t aTaille);
  virtual bool Ouvrir();
  virtual bool Fermer(TypeModeDeconnexionApplicatif aCause);
  virtual AdresseMessage AdresseParDefaut();
  // Malformed or unexpected traffic from a peer.
  virtual void SignalerEchangeDonnees(const sockaddr_in& aAdresseDistante);
  // Lets a disconnection message leave before the caller closes (100 ms pause).
  virtual void AttendreDepartDeconnexion();

  bool Activer();
  bool Desactiver(TypeModeDeconnexionApplicatif aCause, bool aForcer);

  bool EnregistrerMessage(uint32_t aCode, const std::string& aNom, uint32_t aTailleMin, uint32_t aTailleMax,
                          TTraitementMessage aTraitement);

  void EnvoyerMessage(const AdresseMessage& aAdresse, uint32_t aCode, const void* aDonnees, uint32_t aTaille,
                      uint8_t aGenre = 0);
  void EnvoyerEntete(const AdresseMessage& aAdresse, uint32_t aCode, uint8_t aGenre = 0);
  void EnvoyerBloc(const AdresseMessage& aAdresse, const uint8_t* aBloc, uint32_t aTaille);
  bool ConstruirePaquet(const uint8_t* aBloc, uint32_t aTaille, std::vector<uint8_t>& aPaquet);
  bool ChiffrerPaquet(const uint8_t* aPaquet, uint32_t aTaille, const uint8_t*& aEnvoye, uint32_t& aTailleEnvoyee,
                      const TypeChiffrementConnexion& aDescripteur);

  // One frame from a receive queue: true when a whole frame was consumed
  // (aCode 0 and no body when it carried no message). Malformed: signalled,
  // queue emptied, false.
  bool LirePaquet(TBufferDynamique& aFile, const sockaddr_in& aAdresseDistante, uint32_t& aCode,
                  AdresseMessage& aAdresse, std::vector<uint8_t>& aDonnees, const TypeChiffrementConnexion& aReception);
  // Dispatches the whole frames of the queue, at most aMaxTrames of them when
  // positive; true when it stopped at that budget (frames may remain).
  bool TraiterReception(TBufferDynamique& aFile, const sockaddr_in& aAdresseDistante,
                        const TypeChiffrementConnexion& aReception, int aMaxTrames = 0);
  // Asked before a received message is dispatched; a refused one is signalled
  // against the peer (SignalerEchangeDonnees) and dropped.
  virtual bool AutoriserMessage(const AdresseMessage& aAdresse, uint32_t aCode) { return true; }
  // A registered message whose body lies outside its bounds (aMinimum..aMaximum bytes), after it
  // was signalled against the peer.
  virtual void MessageHorsBornes(const AdresseMessage& aAdresse, uint32_t aCode, uint32_t aTaille, uint32_t aMinimum,
                                 uint32_t aMaximum) {}
  // A frame that cannot be read, a message nobody registered or one refused by AutoriserMessage,
  // after it was signalled against the peer (aCode 0 for an unreadable frame).
  virtual void MessageRefuse(const AdresseMessage& aAdresse, uint32_t aCode, const std::string& aPourquoi) {}

  void EnvoyerRequete(const AdresseMessage& aAdresse, uint32_t aCodeRequete, uint32_t aValeur, const void* aDonnees,
                      uint32_t aTaille);
  void EnvoyerDeconnexion(const AdresseMessage& aAdresse, TypeModeDeconnexionApplicatif aCause, TDateTime aParametre);
  void EnvoyerDemandeHost(const AdresseMessage& aAdresse);
  void TransmettreHostClient(const AdresseMessage& aAdresse, const TypeEnvoiHostClient& aHost);
  void TransmettreHostServeur(const AdresseMessage& aAdresse, const TypeEnvoiHostServeur& aHost);
  void EnvoyerHostClient(const AdresseMessage& aAdresse);
  void EnvoyerHostServeur(const AdresseMessage& aAdresse);
  bool RecevoirHostClient(int32_t aIdentConnexion, const TypeEnvoiHostClient& aHost);
  bool RecevoirHostServeur(int32_t aIdentConnexion, const TypeEnvoiHostServeur& aHost);

 private:
  PRegistreMessages registre;
  TCodecPaquets codec;
  TMessageLu lu;
};

// Dispatch of one decoded message (registry, bounds, trace, handler). The
// result tells the receive loop whether to go on.
bool DistribuerMessage(TCommunicationIp* aComposant, const sockaddr_in& aAdresseDistante,
                       const AdresseMessage& aAdresse, uint32_t aCode, const uint8_t* aDonnees, uint32_t aTaille);

// Local host name, cut to 30 characters.
std::string NomMachineLocale();
