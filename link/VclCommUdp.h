// UDP transport of the link: presence discovery on a Qt datagram socket.
//
// Datagrams carry plain (mode-1) frames, one or more per datagram, read into
// a 10241-byte buffer. The client broadcasts CM_DEMANDER_PRESENCE every 5 s to
// the broadcast address (a setting: VESTRAL_BROADCAST, else 255.255.255.255)
// and keeps the servers heard; the server answers presence requests of the
// same application name and keeps the clients present, after asking its
// presence limiter once per datagram. Each side forgets a peer 20 s after its
// last datagram. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "link/ConnexionLien.h"
#include "link/VclCommIp.h"

class QObject;
class QUdpSocket;
class QTimer;

// Broadcast address of presence requests.
std::string AdresseDiffusionPresence();
void DefinirAdresseDiffusionPresence(const std::string& aAdresse);

class TCommunicationUdp : public TCommunicationIp {
 public:
  TCommunicationUdp();
  ~TCommunicationUdp() override;

  int32_t prochainIdent = 1;
  int32_t derniereErreur = 0;
  TypeChiffrementConnexion chiffrementEnvoi, chiffrementReception;
  int delaiOubli = 20000;
  std::function<void(TCommunicationIp*, int32_t aErreur, const std::string& aTexte)> SurErreurUdp;

  bool Ouvrir() override;
  bool Fermer(TypeModeDeconnexionApplicatif aCause) override;
  void AttendreDepartDeconnexion() override {}
  void EnvoyerPaquet(const AdresseMessage& aAdresse, const uint8_t* aPaquet, uint32_t aTaille) override;

  void DemanderPresence();
  AdresseMessage AdresseDiffusion() const { return {0, 5}; }
  AdresseMessage AdresseIdent(int32_t aIdent) const { return {aIdent, 2}; }
  uint16_t PortLie() const;

 protected:
  virtual bool AccepterDatagramme(const sockaddr_in& aSource) { return true; }
  // The peer's receive queue (created when allowed); null drops the datagram.
  virtual TBufferDynamique* TrouverConnexion(const sockaddr_in& aAdresse) = 0;
  virtual void PourChaquePair(const std::function<void(const sockaddr_in&)>& aFaire) = 0;
  virtual bool AdressePair(int32_t aIdent, sockaddr_in& aAdresse) = 0;
  virtual void ViderTable() = 0;
  void EnvoyerDatagramme(const sockaddr_in& aAdresse, const uint8_t* aDonnees, uint32_t aTaille);
  void ErreurUdp(int aCode);
  QObject* contexte = nullptr;

 private:
  void SurDonneesDisponibles();
  QUdpSocket* socket = nullptr;
};

struct TypeServeurPresent {
  sockaddr_in adresseDistante{};
  int32_t identConnexion = 0;
  uint16_t portTcp = 0;
  ShortString<30> nomMachine;
  ShortString<50> nomServeur;
  TBufferDynamique fileEnvoi, fileReception;
  TVersionHost versionServeur;
  QTimer* minuterie = nullptr;
  bool hostRecu = false;
  bool hostDemande = false;  // asked since its last signal (when it was first heard)
};

class TCommunicationUdpClient : public TCommunicationUdp {
 public:
  TCommunicationUdpClient();
  ~TCommunicationUdpClient() override;

  int intervallePresence = 5000;
  std::function<void()> SurChangementServeursPresents;

  std::string Port() override { return portDistant; }
  bool Ouvrir() override;
  bool Fermer(TypeModeDeconnexionApplicatif aCause) override;
  bool TraiterDemanderHost(const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*, uint32_t) override;
  bool TraiterEnvoyerHost(const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*, uint32_t) override;
  bool TraiterDeconnexion(const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*, uint32_t) override;

  const std::map<int32_t, std::shared_ptr<TypeServeurPresent>>& ServeursPresents() const { return serveurs; }
  // The server heard at that address, or null.
  TypeServeurPresent* ServeurDe(const sockaddr_in& aAdresse);

 protected:
  TBufferDynamique* TrouverConnexion(const sockaddr_in& aAdresse) override;
  void PourChaquePair(const std::function<void(const sockaddr_in&)>& aFaire) override;
  bool AdressePair(int32_t aIdent, sockaddr_in& aAdresse) override;
  void ViderTable() override;

 private:
  std::shared_ptr<TypeServeurPresent> Creer(const sockaddr_in& aAdresse);
  void Retirer(int32_t aIdent, bool aNotifier);
  QTimer* timerPresence = nullptr;
  std::map<int32_t, std::shared_ptr<TypeServeurPresent>> serveurs;
};

class TCommunicationUdpServeur : public TCommunicationUdp {
 public:
  TCommunicationUdpServeur();
  ~TCommunicationUdpServeur() override;

  std::function<void()> SurChangementClientsPresents;

  std::string Port() override { return portLocal; }
  bool Ouvrir() override;
  bool Fermer(TypeModeDeconnexionApplicatif aCause) override;
  bool TraiterDemanderHost(const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*, uint32_t) override;
  bool TraiterEnvoyerHost(const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*, uint32_t) override;
  bool TraiterDeconnexion(const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*, uint32_t) override;

  TClassLimitationDemandeDePresence& LimiteurPresence() { return limiteur; }
  const std::map<int32_t, PConnexion>& ClientsPresents() const { return clients; }

 protected:
  bool AccepterDatagramme(const sockaddr_in& aSource) override { return limiteur.EstAutorise(aSource.sin_addr.s_addr); }
  TBufferDynamique* TrouverConnexion(const sockaddr_in& aAdresse) override;
  void PourChaquePair(const std::function<void(const sockaddr_in&)>& aFaire) override;
  bool AdressePair(int32_t aIdent, sockaddr_in& aAdresse) override;
  void ViderTable() override;

 private:
  struct TypeEntendu {
    int32_t ident;
    std::chrono::steady_clock::time_point quand;
  };
  PConnexion Chercher(const sockaddr_in& aAdresse, int32_t* aIdent = nullptr);
  void Retirer(int32_t aIdent, bool aNotifier);
  void ArmerOubli();
  void Oublier();
  TClassLimitationDemandeDePresence limiteur;
  std::map<int32_t, PConnexion> clients;
  // Clients in the order they were last heard, oldest first; each datagram
  // finds its client by one lookup (address and port) and moves it to the back.
  // One timer, armed for the oldest, forgets the silent ones: restarting a
  // timer per client costs a walk over all of them.
  std::list<TypeEntendu> ordreEntendu;
  std::unordered_map<uint64_t, std::list<TypeEntendu>::iterator> parAdresse;
  QTimer* minuterieOubli = nullptr;
};
