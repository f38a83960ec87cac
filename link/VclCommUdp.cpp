/*
 * Carries link messages over one UDP socket and keeps a table of the peers heard on it. Incoming
 * data reaches SurDonneesDisponibles, which gets the sender's receive queue from TrouverConnexion,
 * creating the peer if need be, and hands it to TraiterReception. Outgoing packets go through
 * EnvoyerPaquet, which turns an address mode into socket addresses. The client and server classes
 * supply the tables: the client has one timer per server, the server a single timer over an
 * ordered list. Both empty their table before opening and after closing.
 */
#include "link/VclCommUdp.h"

#include <arpa/inet.h>

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "link/TypesMessages.h"
#include "platform/BoucleEvenements.h"

namespace VclCommUdp_detail {

// Upper limit passed to receiveDatagram; bytes of a datagram beyond it are lost.
constexpr int TailleDatagramme = 10241;

// Returns a reference, so the same function serves to read and to set the address. The static is
// built on first use and starts empty, which means not set.
std::string& AdresseDiffusionDefinie() {
  static std::string adresse;
  return adresse;
}

// Compares the raw network-order fields; both sides must therefore come in that order, as
// VersSockaddr gives them.
bool MemeAdresse(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// The address fills bits 16 to 47 and the port the low 16, so two different pairs cannot share a
// key. The cast comes before the shift, or the top of the 32-bit address would be lost. With raw
// fields 0x0100007F and 0x3930 the key is 0x0100007F3930.
uint64_t CleAdresse(const sockaddr_in& a) { return uint64_t(a.sin_addr.s_addr) << 16 | a.sin_port; }

// Qt gives address and port in host order, the structure holds them in network order. A sender
// that has no IPv4 form becomes 0.0.0.0.
sockaddr_in VersSockaddr(const QHostAddress& aHote, quint16 aPort) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  bool ok = false;
  quint32 ip = aHote.toIPv4Address(&ok);
  a.sin_addr.s_addr = htonl(ok ? ip : 0);
  a.sin_port = htons(aPort);
  return a;
}

// Takes the name and size limits from the message descriptions for aPar, so a handler cannot
// disagree with them. If no description has this code, nothing is registered.
void RegistrerUdp(TCommunicationIp* aComposant, TypeEnregistreurMessage aPar, uint32_t aCode,
                  TTraitementMessage aTraitement) {
  PourMessagesDe(aPar, [&](const TDescriptionMessage& d) {
    if (d.code == aCode) aComposant->EnregistrerMessage(d.code, d.nom, d.tailleMin, d.tailleMax, aTraitement);
  });
}

}  // namespace VclCommUdp_detail

using namespace VclCommUdp_detail;

// An address set by the program wins over the environment variable; an empty value in either one
// falls through to the next choice.
std::string AdresseDiffusionPresence() {
  if (!AdresseDiffusionDefinie().empty()) return AdresseDiffusionDefinie();
  const char* env = std::getenv("VESTRAL_BROADCAST");
  return env && *env ? env : "255.255.255.255";
}

void DefinirAdresseDiffusionPresence(const std::string& aAdresse) { AdresseDiffusionDefinie() = aAdresse; }

// ---------------------------------------------------------------------------
// TCommunicationUdp

TCommunicationUdp::TCommunicationUdp() {
  TBoucleEvenements::Instance();
  // Parent of the socket and timers, and context of the connections whose lambdas capture this.
  // Deleting it frees the former and cuts the latter, so no lambda runs on a destroyed object.
  contexte = new QObject();
}

TCommunicationUdp::~TCommunicationUdp() { delete contexte; }

// Gives the port really bound, which differs from the configured one when port 0 lets the system
// choose.
uint16_t TCommunicationUdp::PortLie() const { return socket ? socket->localPort() : 0; }

// Resolves the port, binds, connects the signal, then opens the base class. A failure in the first
// two steps reports an error and leaves socket null.
bool TCommunicationUdp::Ouvrir() {
  derniereErreur = 0;
  int port = ResoudrePort(portLocal, "udp");
  if (port < 0) {
    ErreurUdp(11004);
    return false;
  }
  socket = new QUdpSocket(contexte);
  // Presence goes to and from its peers directly: a system SOCKS proxy would take it.
  socket->setProxy(QNetworkProxy::NoProxy);
  QHostAddress adresse;
  // Text that does not parse as an address, an empty one included, means listening on every IPv4
  // interface.
  if (!adresse.setAddress(QString::fromStdString(adresseLocale))) adresse = QHostAddress::AnyIPv4;
  if (!socket->bind(adresse, static_cast<quint16>(port), QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
    // An address in use is mapped to 10048 so that ErreurUdp can name the port in its text; other
    // errors keep Qt's own number.
    ErreurUdp(socket->error() == QAbstractSocket::AddressInUseError ? 10048 : static_cast<int>(socket->error()));
    delete socket;
    socket = nullptr;
    return false;
  }
  QObject::connect(socket, &QUdpSocket::readyRead, contexte, [this] { SurDonneesDisponibles(); });
  return TCommunicationIp::Ouvrir();
}

bool TCommunicationUdp::Fermer(TypeModeDeconnexionApplicatif aCause) {
  // The base class closes first, while the socket and the peer table still exist, so anything it
  // sends at that point can still be addressed and written.
  TCommunicationIp::Fermer(aCause);
  if (socket) {
    socket->close();
    // Closing may be asked by a handler running inside the socket's own readyRead signal, so
    // deletion waits for the event loop. The null pointer ends the loop in SurDonneesDisponibles
    // at its next test.
    socket->deleteLater();
    socket = nullptr;
  }
  return true;
}

void TCommunicationUdp::ErreurUdp(int aCode) {
  derniereErreur = aCode;
  // This code is recorded in derniereErreur but not shown to anyone.
  if (aCode == 10035) return;
  std::string texte;
  // The accented letters in these texts are single Latin-1 bytes, not UTF-8.
  if (aCode == 10048)
    texte = "Impossible d'activer le port udp '" + portLocal + "' car il est utilis\xE9 par une autre application.";
  else if (aCode == 11004)
    texte = "R\xE9solution du port udp '" + portLocal + "' impossible. V\xE9rifier la configuration r\xE9seau.";
  else
    texte = "Une erreur r\xE9seau est survenue sur la communication UDP";
  if (SurErreurUdp)
    SurErreurUdp(this, aCode, texte);
  else
    AfficherMessageLien(texte);
}

void TCommunicationUdp::SurDonneesDisponibles() {
  // A bounded number per turn: a flood of datagrams cannot hold the loop.
  for (int n = 0; socket && socket->hasPendingDatagrams(); ++n) {
    // After 256 datagrams the rest is left to a zero-delay timer, which lets other events run
    // first. With 600 waiting, the turns handle 256, 256 and 88.
    if (n == 256) {
      QPointer<QUdpSocket> p(socket);
      QTimer::singleShot(0, contexte, [this, p] {
        // The socket may have been closed, or closed and reopened, before the timer fires; the
        // call is then dropped, since a new socket has its own signal.
        if (p && p == socket) SurDonneesDisponibles();
      });
      return;
    }
    QNetworkDatagram d = socket->receiveDatagram(TailleDatagramme);
    // The limiter is asked once per datagram, for its sender, before anything is read from it.
    sockaddr_in adresse = VersSockaddr(d.senderAddress(), static_cast<quint16>(d.senderPort()));
    if (!AccepterDatagramme(adresse)) continue;
    QByteArray octets = d.data();
    // Tested before TrouverConnexion, so an empty datagram neither creates a peer nor extends the
    // life of a known one.
    if (octets.isEmpty()) continue;
    TBufferDynamique* file = TrouverConnexion(adresse);
    if (!file) continue;
    file->Ajouter(octets.constData(), static_cast<uint32_t>(octets.size()));
    TraiterReception(*file, adresse, chiffrementReception);
  }
}

// Without an open socket the datagram is silently dropped. QHostAddress and writeDatagram expect
// host order, hence the conversions.
void TCommunicationUdp::EnvoyerDatagramme(const sockaddr_in& aAdresse, const uint8_t* aDonnees, uint32_t aTaille) {
  if (!socket) return;
  QHostAddress hote(ntohl(aAdresse.sin_addr.s_addr));
  if (socket->writeDatagram(reinterpret_cast<const char*>(aDonnees), aTaille, hote, ntohs(aAdresse.sin_port)) < 0)
    ErreurUdp(static_cast<int>(socket->error()));
}

// Encrypts once, then sends the same bytes according to the mode: 0 goes to every known peer, 2 to
// the peer with the given identifier, 5 to the broadcast address. Other modes and unknown
// identifiers send nothing.
void TCommunicationUdp::EnvoyerPaquet(const AdresseMessage& aAdresse, const uint8_t* aPaquet, uint32_t aTaille) {
  const uint8_t* envoye = nullptr;
  uint32_t taille = 0;
  if (!ChiffrerPaquet(aPaquet, aTaille, envoye, taille, chiffrementEnvoi)) return;
  // The loop works on its own copy: a failed send calls SurErreurUdp, and whatever that callback
  // sends must not disturb the bytes still to go out.
  std::vector<uint8_t> copie(envoye, envoye + taille);
  if (aAdresse.mode == 0) {
    PourChaquePair([&](const sockaddr_in& a) { EnvoyerDatagramme(a, copie.data(), taille); });
  } else if (aAdresse.mode == 2) {
    sockaddr_in a{};
    if (AdressePair(aAdresse.identConnexion, a)) EnvoyerDatagramme(a, copie.data(), taille);
  } else if (aAdresse.mode == 5) {
    // Resolved at each broadcast, so a changed portDistant takes effect with the next request.
    int port = ResoudrePort(portDistant, "udp");
    if (port < 0) {
      ErreurUdp(11004);
      return;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // inet_pton does no name lookup, so the broadcast address must be in dotted form.
    inet_pton(AF_INET, AdresseDiffusionPresence().c_str(), &a.sin_addr);
    a.sin_port = htons(static_cast<uint16_t>(port));
    EnvoyerDatagramme(a, copie.data(), taille);
  }
}

void TCommunicationUdp::DemanderPresence() {
  // Byte 0 is the kind; the name follows as a length byte at 1 and up to 10 characters at 2 to 11.
  // That makes the 12 bytes the server insists on.
  uint8_t corps[12] = {};
  corps[0] = genreApplication;
  nomApplication.Ecrire(corps + 1);
  EnvoyerMessage(AdresseDiffusion(), CM_DEMANDER_PRESENCE, corps, 12);
}

// ---------------------------------------------------------------------------
// TCommunicationUdpClient

TCommunicationUdpClient::TCommunicationUdpClient() {
  timerPresence = new QTimer(contexte);
  QObject::connect(timerPresence, &QTimer::timeout, contexte, [this] { DemanderPresence(); });
  RegistrerUdp(this, ER_UDPc, CM_SIGNALER_PRESENCE,
               [this](const sockaddr_in& a, const AdresseMessage&, uint32_t, const uint8_t*, uint32_t) {
                 // A server still undescribed (its description or our request lost on
                 // the way) is asked again at each of its signals.
                 // The signal that made it known has already asked.
                 if (TypeServeurPresent* s = ServeurDe(a)) {
                   // For a new server, TrouverConnexion has already run Creer, so hostDemande is
                   // true at the first signal and no second request leaves. Clearing it below lets
                   // the next signal ask again if hostRecu is still false.
                   if (!s->hostRecu && !s->hostDemande) EnvoyerDemandeHost(AdresseIdent(s->identConnexion));
                   s->hostDemande = false;
                 } else {
                   // Reached when the entry has gone since the datagram was received, for instance
                   // removed by an earlier message in it.
                   Creer(a);
                 }
                 return true;
               });
}

TCommunicationUdpClient::~TCommunicationUdpClient() {
  // Must be done here: in the base destructor, virtual calls would no longer reach this class and
  // its table would be gone.
  if (actif) Fermer(MDA_Aucun);
}

// Walks the whole table. The pointer belongs to the table entry and must not be kept past a call
// that may remove the server.
TypeServeurPresent* TCommunicationUdpClient::ServeurDe(const sockaddr_in& aAdresse) {
  for (auto& [i, s] : serveurs)
    if (MemeAdresse(s->adresseDistante, aAdresse)) return s.get();
  return nullptr;
}

std::shared_ptr<TypeServeurPresent> TCommunicationUdpClient::Creer(const sockaddr_in& aAdresse) {
  // The callback, when set, can refuse the peer; null then makes the receiver drop the datagram.
  if (SurDemandeCreationInfosDistant && !SurDemandeCreationInfosDistant(this, aAdresse)) return nullptr;
  auto s = std::make_shared<TypeServeurPresent>();
  s->adresseDistante = aAdresse;
  s->identConnexion = prochainIdent++;
  s->minuterie = new QTimer(contexte);
  s->minuterie->setSingleShot(true);
  int32_t ident = s->identConnexion;
  // Captures the identifier, not the entry: if the server has gone by then, Retirer finds nothing
  // and returns.
  QObject::connect(s->minuterie, &QTimer::timeout, contexte, [this, ident] { Retirer(ident, true); });
  s->minuterie->start(delaiOubli);
  serveurs[ident] = s;
  if (SurChangementServeursPresents) SurChangementServeursPresents();
  // The entry must already be in the table, because sending to an identifier looks up its address
  // there through AdressePair.
  EnvoyerDemandeHost(AdresseIdent(ident));
  s->hostDemande = true;
  return s;
}

void TCommunicationUdpClient::Retirer(int32_t aIdent, bool aNotifier) {
  auto it = serveurs.find(aIdent);
  if (it == serveurs.end()) return;
  // Keeps the entry alive after the erase, so the callback sees a table without it while the timer
  // can still be reached below.
  auto s = it->second;
  serveurs.erase(it);
  if (SurFinConnexion) SurFinConnexion(aIdent, 0);
  if (s->minuterie) {
    s->minuterie->stop();
    // Retirer can be running from this very timer's timeout, so it must not be deleted on the
    // spot.
    s->minuterie->deleteLater();
  }
  if (aNotifier && SurChangementServeursPresents) SurChangementServeursPresents();
}

TBufferDynamique* TCommunicationUdpClient::TrouverConnexion(const sockaddr_in& aAdresse) {
  if (TypeServeurPresent* s = ServeurDe(aAdresse)) {
    // Restarts the countdown: any non-empty datagram, not just a presence signal, keeps the server
    // listed.
    if (s->minuterie) s->minuterie->start(delaiOubli);
    return &s->fileReception;
  }
  auto s = Creer(aAdresse);
  return s ? &s->fileReception : nullptr;
}

void TCommunicationUdpClient::PourChaquePair(const std::function<void(const sockaddr_in&)>& aFaire) {
  for (auto& [i, s] : serveurs) aFaire(s->adresseDistante);
}

bool TCommunicationUdpClient::AdressePair(int32_t aIdent, sockaddr_in& aAdresse) {
  auto it = serveurs.find(aIdent);
  if (it == serveurs.end()) return false;
  aAdresse = it->second->adresseDistante;
  return true;
}

void TCommunicationUdpClient::ViderTable() {
  bool avait = !serveurs.empty();
  // Retirer erases from the map, so the identifiers are collected first. Listeners get one change
  // notice at the end instead of one per server.
  std::vector<int32_t> idents;
  for (auto& [i, s] : serveurs) idents.push_back(i);
  for (int32_t i : idents) Retirer(i, false);
  if (avait && SurChangementServeursPresents) SurChangementServeursPresents();
}

bool TCommunicationUdpClient::Ouvrir() {
  ViderTable();
  if (!TCommunicationUdp::Ouvrir()) return false;
  timerPresence->start(intervallePresence);
  // The timer first fires after a full interval, so one request goes out at once.
  DemanderPresence();
  return true;
}

bool TCommunicationUdpClient::Fermer(TypeModeDeconnexionApplicatif aCause) {
  timerPresence->stop();
  TCommunicationUdp::Fermer(aCause);
  ViderTable();
  return true;
}

bool TCommunicationUdpClient::TraiterDemanderHost(const sockaddr_in& a, const AdresseMessage&, uint32_t, const uint8_t*,
                                                  uint32_t) {
  if (TypeServeurPresent* s = ServeurDe(a)) EnvoyerHostClient(AdresseIdent(s->identConnexion));
  return true;
}

bool TCommunicationUdpClient::TraiterEnvoyerHost(const sockaddr_in& a, const AdresseMessage&, uint32_t,
                                                 const uint8_t* aDonnees, uint32_t aTaille) {
  TypeServeurPresent* s = ServeurDe(a);
  // Any other size is ignored, leaving the description as it was.
  if (!s || (aTaille != 109 && aTaille != 108)) return true;
  TypeEnvoiHostServeur h;
  if (aTaille == 109) {
    h.Lire(aDonnees);
  } else {
    // Earlier 108-byte form: port at 84, no usable version.
    uint8_t image[109] = {};
    std::memcpy(image, aDonnees, 108);
    h.Lire(image);
    // Low byte first: 0x39 then 0x30 gives 0x3039, port 12345.
    h.port = static_cast<uint16_t>(aDonnees[84] | (aDonnees[85] << 8));
    h.version = VersionHostProduit();
  }
  s->nomServeur = h.nomServeur.Texte();
  s->nomMachine = h.nomMachine.Texte().substr(0, 30);
  s->versionServeur = h.version;
  s->portTcp = h.port;
  s->hostRecu = true;
  // Copied beforehand because the calls below may remove the server; s is not used after them.
  int32_t ident = s->identConnexion;
  bool resultat = RecevoirHostServeur(ident, h);
  if (SurChangementServeursPresents) SurChangementServeursPresents();
  return resultat;
}

bool TCommunicationUdpClient::TraiterDeconnexion(const sockaddr_in& a, const AdresseMessage&, uint32_t, const uint8_t*,
                                                 uint32_t) {
  if (TypeServeurPresent* s = ServeurDe(a)) Retirer(s->identConnexion, true);
  return false;
}

// ---------------------------------------------------------------------------
// TCommunicationUdpServeur

TCommunicationUdpServeur::TCommunicationUdpServeur() {
  genreApplication = GP_Serveur;
  minuterieOubli = new QTimer(contexte);
  minuterieOubli->setSingleShot(true);
  QObject::connect(minuterieOubli, &QTimer::timeout, contexte, [this] { Oublier(); });
  RegistrerUdp(this, ER_UDPs, CM_DEMANDER_PRESENCE,
               [this](const sockaddr_in& a, const AdresseMessage&, uint32_t, const uint8_t* d, uint32_t t) {
                 int32_t ident = 0;
                 // A request must have the exact size and come from a client still in the table.
                 if (t != 12 || !Chercher(a, &ident)) return true;
                 // Same name, length and bytes: the kind byte is not looked at.
                 ShortString<10> nom = ShortString<10>::DepuisImage(d + 1);
                 // The length byte is checked against the 10 characters available, so a request
                 // announcing 11 gets no answer.
                 if (d[1] <= 10 && nom.Vue() == nomApplication.Vue())
                   EnvoyerEntete(AdresseIdent(ident), CM_SIGNALER_PRESENCE);
                 return true;
               });
  RegistrerUdp(this, ER_UDPs, CM_SIGNALER_PRESENCE,
               [](const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*, uint32_t) { return true; });
}

TCommunicationUdpServeur::~TCommunicationUdpServeur() {
  if (actif) Fermer(MDA_Aucun);
}

// Goes from address to list node to identifier to client. It does not count as hearing the client:
// only TrouverConnexion updates the time. On failure aIdent is left untouched.
PConnexion TCommunicationUdpServeur::Chercher(const sockaddr_in& aAdresse, int32_t* aIdent) {
  auto it = parAdresse.find(CleAdresse(aAdresse));
  if (it == parAdresse.end()) return nullptr;
  auto c = clients.find(it->second->ident);
  if (c == clients.end()) return nullptr;
  if (aIdent) *aIdent = c->first;
  return c->second;
}

TBufferDynamique* TCommunicationUdpServeur::TrouverConnexion(const sockaddr_in& aAdresse) {
  auto entendu = parAdresse.find(CleAdresse(aAdresse));
  if (entendu != parAdresse.end()) {
    auto c = clients.find(entendu->second->ident);
    if (c != clients.end()) {
      entendu->second->quand = std::chrono::steady_clock::now();
      // Moving the node to the back keeps the list sorted by time. splice leaves iterators valid,
      // so the one held in parAdresse still points to this client.
      ordreEntendu.splice(ordreEntendu.end(), ordreEntendu, entendu->second);
      return &c->second->fileReception;
    }
  }
  if (SurDemandeCreationInfosDistant && !SurDemandeCreationInfosDistant(this, aAdresse)) return nullptr;
  auto c = std::make_shared<TypeConnexion>();
  c->adresseDistante = aAdresse;
  c->identConnexion = c->identParent = prochainIdent++;
  c->indicateurTcp = 0;
  c->directe = true;
  c->debut = Now();
  c->motDePasse1 = std::make_unique<TMotDePasse>();
  c->motDePasse2 = std::make_unique<TMotDePasse>();
  int32_t ident = c->identConnexion;
  clients[ident] = c;
  // clients, ordreEntendu and parAdresse must change together; Retirer undoes all three.
  parAdresse[CleAdresse(aAdresse)] = ordreEntendu.insert(ordreEntendu.end(), {ident, std::chrono::steady_clock::now()});
  // A running timer is left alone: it was armed for an older client, whose deadline comes first.
  if (!minuterieOubli->isActive()) ArmerOubli();
  if (SurChangementClientsPresents) SurChangementClientsPresents();
  EnvoyerDemandeHost(AdresseIdent(ident));
  return &c->fileReception;
}

void TCommunicationUdpServeur::Retirer(int32_t aIdent, bool aNotifier) {
  auto it = clients.find(aIdent);
  if (it == clients.end()) return;
  auto entendu = parAdresse.find(CleAdresse(it->second->adresseDistante));
  if (entendu != parAdresse.end()) {
    // The list node goes first, as its iterator is held by the map entry erased next.
    ordreEntendu.erase(entendu->second);
    parAdresse.erase(entendu);
  }
  // With clients left, the timer keeps its deadline even if its client is gone; Oublier then finds
  // nothing due and arms it again.
  if (ordreEntendu.empty()) minuterieOubli->stop();
  clients.erase(it);
  if (SurFinConnexion) SurFinConnexion(aIdent, 0);
  if (aNotifier && SurChangementClientsPresents) SurChangementClientsPresents();
}

void TCommunicationUdpServeur::ArmerOubli() {
  if (ordreEntendu.empty()) return;
  using namespace std::chrono;
  // With a 20000 ms delay and an oldest client heard 12300.4 ms ago, 7699.6 ms remain and the
  // timer gets 7700. A deadline already past gives 0.
  const auto reste = ordreEntendu.front().quand + milliseconds(delaiOubli) - steady_clock::now();
  // Rounded up: the oldest must have reached its delay when the timer fires.
  minuterieOubli->start(static_cast<int>(std::max<int64_t>(0, ceil<milliseconds>(reste).count())));
}

void TCommunicationUdpServeur::Oublier() {
  // Callbacks run by Retirer may destroy this object, and contexte with it. The guard turns null
  // then, and is tested before any member is touched again.
  QPointer<QObject> vivant(contexte);
  while (vivant && !ordreEntendu.empty()) {
    const TypeEntendu& plusAncien = ordreEntendu.front();
    // The list is in time order, so the first client still within its delay ends the search. With
    // silences of 21, 20 and 5 seconds, two are removed and the timer is armed for the remaining
    // 15.
    if (std::chrono::steady_clock::now() - plusAncien.quand < std::chrono::milliseconds(delaiOubli)) break;
    Retirer(plusAncien.ident, true);
  }
  if (vivant && !minuterieOubli->isActive()) ArmerOubli();
}

void TCommunicationUdpServeur::PourChaquePair(const std::function<void(const sockaddr_in&)>& aFaire) {
  for (auto& [i, c] : clients) aFaire(c->adresseDistante);
}

bool TCommunicationUdpServeur::AdressePair(int32_t aIdent, sockaddr_in& aAdresse) {
  auto it = clients.find(aIdent);
  if (it == clients.end()) return false;
  aAdresse = it->second->adresseDistante;
  return true;
}

void TCommunicationUdpServeur::ViderTable() {
  bool avait = !clients.empty();
  std::vector<int32_t> idents;
  for (auto& [i, c] : clients) idents.push_back(i);
  // Walks a copy of the identifiers, since Retirer erases from clients.
  for (int32_t i : idents) Retirer(i, false);
  if (avait && SurChangementClientsPresents) SurChangementClientsPresents();
}

bool TCommunicationUdpServeur::Ouvrir() {
  ViderTable();
  return TCommunicationUdp::Ouvrir();
}

bool TCommunicationUdpServeur::Fermer(TypeModeDeconnexionApplicatif aCause) {
  TCommunicationUdp::Fermer(aCause);
  ViderTable();
  return true;
}

bool TCommunicationUdpServeur::TraiterDemanderHost(const sockaddr_in& a, const AdresseMessage&, uint32_t,
                                                   const uint8_t*, uint32_t) {
  int32_t ident = 0;
  if (Chercher(a, &ident)) EnvoyerHostServeur(AdresseIdent(ident));
  return true;
}

bool TCommunicationUdpServeur::TraiterEnvoyerHost(const sockaddr_in& a, const AdresseMessage&, uint32_t,
                                                  const uint8_t* aDonnees, uint32_t aTaille) {
  int32_t ident = 0;
  // Holding the shared pointer keeps the client valid even if a callback below removes it from the
  // table.
  PConnexion c = Chercher(a, &ident);
  if (!c || aTaille != TypeEnvoiHostClient::Taille) return true;
  TypeEnvoiHostClient h;
  h.Lire(aDonnees);
  c->genreClient = h.genre;
  c->nomClient = h.nom.Texte();
  c->versionClient = h.version;
  RecevoirHostClient(ident, h);
  if (SurChangementClientsPresents) SurChangementClientsPresents();
  return true;
}

bool TCommunicationUdpServeur::TraiterDeconnexion(const sockaddr_in& a, const AdresseMessage&, uint32_t, const uint8_t*,
                                                  uint32_t) {
  int32_t ident = 0;
  if (Chercher(a, &ident)) Retirer(ident, true);
  return false;
}
