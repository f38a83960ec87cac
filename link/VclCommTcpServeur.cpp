#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QNetworkProxy>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "link/TypesMessages.h"
#include "link/VclCommTcp.h"
#include "link/VclCommTcpOutils.h"
#include "platform/BoucleEvenements.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "store/Traduction.h"

using namespace VclCommTcp_detail;

// ---------------------------------------------------------------------------
// TCommunicationTcpServeur

TCommunicationTcpServeur::TCommunicationTcpServeur() {
  timerContacts = new QTimer(contexte);
  QObject::connect(timerContacts, &QTimer::timeout, contexte, [this] { ContacterClients(); });
  timerLogin = new QTimer(contexte);
  QObject::connect(timerLogin, &QTimer::timeout, contexte, [this] {
    ControlerDelaiLogin();
    ControlerSousConnexions();
  });
  timerRetenus = new QTimer(contexte);
  timerRetenus->setSingleShot(true);
  QObject::connect(timerRetenus, &QTimer::timeout, contexte, [this] { EnvoyerTousRetenus(); });
  timerAttentes = new QTimer(contexte);
  timerAttentes->setSingleShot(true);
  timerAttentes->setInterval(20);
  QObject::connect(timerAttentes, &QTimer::timeout, contexte, [this] { ReprendreAttentes(); });
  timerIdentifications = new QTimer(contexte);
  timerIdentifications->setSingleShot(true);
  timerIdentifications->setInterval(20);
  QObject::connect(timerIdentifications, &QTimer::timeout, contexte, [this] { ReprendreIdentifications(); });
  timerSuspendues = new QTimer(contexte);
  timerSuspendues->setSingleShot(true);
  timerSuspendues->setInterval(20);
  QObject::connect(timerSuspendues, &QTimer::timeout, contexte, [this] { RelireSuspendues(); });
  Enregistrer(
      this, ER_TCPs,
      {{CM_DEMANDER_INFOS_VERSION,
        [this](const sockaddr_in&, const AdresseMessage& m, uint32_t, const uint8_t*, uint32_t) {
          TVersionHost v = VersionApplication ? VersionApplication() : VersionHostProduit();
          uint8_t corps[20] = {};
          EcrireUInt32LE(corps + 4, v.majeure);
          EcrireUInt32LE(corps + 8, v.mineure);
          EcrireUInt32LE(corps + 12, v.release);
          EcrireUInt32LE(corps + 16, v.build);
          EnvoyerMessage(AdresseConnexion(m.identConnexion), CM_ENVOYER_INFOS_VERSION, corps, 20);
          return true;
        }},
       {CM_DEMANDER_IDENT_CONNEXION,
        [this](const sockaddr_in& a, const AdresseMessage& m, uint32_t, const uint8_t* d, uint32_t) {
          int32_t parent = m.identConnexion;
          auto c = std::make_shared<TypeConnexion>();
          c->adresseDistante = a;
          c->identConnexion = prochainIdent;
          c->identParent = parent;
          c->debut = Now();
          c->directe = false;
          c->motDePasse1 = std::make_unique<TMotDePasse>();
          c->motDePasse2 = std::make_unique<TMotDePasse>();
          c->numeroDemande = LireEntier(d);
          if (connexions.count(c->identConnexion)) return true;
          // It takes its carrier's profile, but stays not direct (no socket of its own, no kind test
          // on its address) and has no kind until it describes itself: the carrier's kind could give
          // a client behind a relay what only a relay may have.
          if (PConnexion p = Connexion(parent)) c->identProfil = p->identProfil;
          connexions[c->identConnexion] = c;
          ++prochainIdent;
          if (!SurSousConnexionDemandee || !SurSousConnexionDemandee(c->identConnexion))
            RepondreSousConnexion(c->identConnexion);
          NotifierChangementConnexions(c->identProfil);
          return true;
        }},
       {CM_ENVOYER_INFO_CLIENT_CONNECTE,
        [this](const sockaddr_in&, const AdresseMessage& m, uint32_t, const uint8_t* d, uint32_t) {
          if (TrouverIdent(m.identConnexion)) {
            courante->infoClient.Lire(d);
            ModifierConnexionCourante();
          }
          if (SurInfoClientConnecte) SurInfoClientConnecte(m.identConnexion, ShortString<100>::DepuisImage(d).Texte());
          return true;
        }},
       {CM_ENVOYER_TRAITEMENT_LONG,
        [this](const sockaddr_in&, const AdresseMessage& m, uint32_t, const uint8_t* d, uint32_t) {
          if (!TrouverIdent(m.identConnexion)) return true;
          AdresseMessage a = AdresseConnexion(m.identConnexion);
          if (d[0] == etatTraitementLong) {
            RepondreTraitementLong(a, 0);
          } else {
            etatTraitementLong = d[0];
            RepondreTraitementLong(a, d[0]);
            SignalerTraitementLong({m.identConnexion, 4}, ShortString<200>::DepuisImage(d + 1).Texte());
          }
          return true;
        }},
       {CM_SAUVER_STREAM,
        [this](const sockaddr_in&, const AdresseMessage& m, uint32_t, const uint8_t* d, uint32_t) {
          DemanderStream(AdresseConnexion(m.identConnexion), static_cast<TypeGenreStream>(d[0]));
          return true;
        }},
       {CM_REQUETE_HTTP_VIDE, [this](const sockaddr_in&, const AdresseMessage& m, uint32_t, const uint8_t*, uint32_t) {
          if (Connexion(m.identConnexion)) RepondreRequeteHttpVide(m.identConnexion);
          return true;
        }}});
}

TCommunicationTcpServeur::~TCommunicationTcpServeur() {
  if (actif) Fermer(MDA_Aucun);
  for (auto& c : clientsAContacter)
    if (c.socket) c.socket->deleteLater();
}

bool TCommunicationTcpServeur::Ouvrir() {
  ViderConnexions();
  int port = ResoudrePort(portLocal, "tcp");
  if (port < 0) {
    AfficherMessageLien("Impossible d'activer le serveur sur le port '" + portLocal +
                        "'. V\xE9rifier votre configuration r\xE9seau ou essayer avec le n\xB0 de port correspondant.");
    return false;
  }
  serveur = new QTcpServer(contexte);
  serveur->setProxy(QNetworkProxy::NoProxy);
  // Bursts of connections wait in the kernel until taken, not dropped there.
  serveur->setListenBacklogSize(FileEcouteTcp);
  // IPv4 only: the black list, its ranges and the stored addresses hold 32-bit addresses.
  if (!serveur->listen(QHostAddress::AnyIPv4, static_cast<quint16>(port))) {
    delete serveur;
    serveur = nullptr;
    ViderConnexions();
    AfficherMessageLien("Impossible d'activer le serveur sur le port " + portLocal +
                        ". V\xE9rifier qu'il n'est pas d\xE9j\xE0 utilis\xE9 par une autre application.");
    return false;
  }
  // The connections are taken here rather than by the server object, which out of
  // descriptors would try again at every turn of the loop.
  serveur->pauseAccepting();
  notificateurEcoute = new QSocketNotifier(serveur->socketDescriptor(), QSocketNotifier::Read, contexte);
  QObject::connect(notificateurEcoute, &QSocketNotifier::activated, contexte, [this] { Prendre(); });
  if (reserveDescripteur < 0) reserveDescripteur = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  timerContacts->start(intervalleContacts);
  plafondFileEnvoi = limites.plafondEnvoi > 0 ? limites.plafondEnvoi : PlafondFileEnvoi;
  timerLogin->start(limites.delaiLoginMs > 0 ? std::min(intervalleControleLogin, limites.delaiLoginMs)
                                             : intervalleControleLogin);
  return TCommunicationTcp::Ouvrir();
}

bool TCommunicationTcpServeur::Fermer(TypeModeDeconnexionApplicatif aCause) {
  TCommunicationTcp::Fermer(aCause);
  timerContacts->stop();
  timerLogin->stop();
  timerSuspendues->stop();
  timerAttentes->stop();
  timerIdentifications->stop();
  identificationsEnAttente.clear();
  ViderConnexions();
  if (notificateurEcoute) {
    notificateurEcoute->setEnabled(false);
    notificateurEcoute->deleteLater();
    notificateurEcoute = nullptr;
  }
  for (QTcpSocket* a : acceptees) a->deleteLater();
  acceptees.clear();
  if (serveur) {
    serveur->close();
    serveur->deleteLater();
    serveur = nullptr;
  }
  if (reserveDescripteur >= 0) ::close(reserveDescripteur);
  reserveDescripteur = -1;
  etatTraitementLong = 0;
  return true;
}

void TCommunicationTcpServeur::Prendre() {
  if (!serveur || !notificateurEcoute) return;
  const int ecoute = int(serveur->socketDescriptor());
  // The listening socket stays readable while newcomers wait: the loop comes back for the next batch.
  for (int pris = 0; pris < NouveauxParTour; ++pris) {
    const int fd = ::accept4(ecoute, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      auto* s = new QTcpSocket(contexte);
      if (!s->setSocketDescriptor(fd)) {
        ::close(fd);
        delete s;
        continue;
      }
      acceptees.push_back(s);
      continue;
    }
    const int erreur = errno;
    if (erreur == EINTR || erreur == ECONNABORTED) continue;
    if (erreur == EMFILE || erreur == ENFILE || erreur == ENOBUFS || erreur == ENOMEM) {
      RefuserFauteDeDescripteurs();
    } else if (erreur != EAGAIN && erreur != EWOULDBLOCK) {
      // Anything else: not again at once.
      notificateurEcoute->setEnabled(false);
      QTimer::singleShot(100, contexte, [this] {
        if (notificateurEcoute) notificateurEcoute->setEnabled(true);
      });
    }
    break;
  }
  Accepter();
}

void TCommunicationTcpServeur::RefuserFauteDeDescripteurs() {
  // The newcomers left in the kernel are taken with the reserve descriptor and closed at once:
  // told no rather than left hanging, and they wake the loop no more.
  const int ecoute = int(serveur->socketDescriptor());
  int refusees = 0;
  while (reserveDescripteur >= 0) {
    ::close(reserveDescripteur);
    const int c = ::accept4(ecoute, nullptr, nullptr, SOCK_CLOEXEC);
    const int erreur = errno;
    if (c >= 0) {
      ::close(c);
      ++refusees;
    }
    reserveDescripteur = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (c < 0 && erreur != ECONNABORTED && erreur != EINTR) break;
  }
  if (refusees > 0) {
    const uint64_t maintenant = MaintenantMs();
    // Once per burst: a burst ends after 10 s without a refusal.
    if (refusDescripteursMs == 0 || maintenant - refusDescripteursMs >= 10000) {
      rlimit limite{};
      ::getrlimit(RLIMIT_NOFILE, &limite);
      JournaliserLien(Format(TraduireCle("LienDescripteursEpuises"),
                             {limite.rlim_cur == RLIM_INFINITY ? std::string("-") : std::to_string(limite.rlim_cur)}));
    }
    refusDescripteursMs = maintenant;
  }
  // Without its reserve (another took the descriptor freed) the server waits for one to free.
  if (reserveDescripteur < 0) {
    notificateurEcoute->setEnabled(false);
    QTimer::singleShot(1000, contexte, [this] {
      if (!notificateurEcoute) return;
      if (reserveDescripteur < 0) reserveDescripteur = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      notificateurEcoute->setEnabled(true);
    });
  }
}

uint16_t TCommunicationTcpServeur::PortEcoute() const { return serveur ? serveur->serverPort() : 0; }

void TCommunicationTcpServeur::ViderConnexions() {
  // Sub-connections first, then their carriers; no notification per record.
  std::vector<PConnexion> tous;
  for (auto& [i, c] : connexions) tous.push_back(c);
  connexions.clear();
  parSocket.clear();
  sousConnexionsDemandees.clear();
  octetsAvantLogin = 0;
  courante.reset();
  admission.Vider();
  for (auto& [ticket, a] : enAttente)
    if (a.socket) {
      a.socket->abort();
      a.socket->deleteLater();
    }
  enAttente.clear();
  for (auto& c : tous) {
    if (SurFinConnexion) SurFinConnexion(c->identConnexion, c->identConnexionServeur);
    if (c->socket) FermerSocket(c->socket);
    c->socket = nullptr;
  }
  for (auto& cc : clientsAContacter) {
    // A connection made is closed above; an attempt still under way is dropped, so
    // that it does not come up on a closed server.
    QTcpSocket* enCours = cc.identConnexion == 0 ? cc.socket : nullptr;
    cc.socket = nullptr;
    if (enCours) {
      enCours->abort();
      enCours->deleteLater();
    }
    cc.identConnexion = 0;
    cc.enCours = false;
  }
}

PConnexion TCommunicationTcpServeur::Connexion(int32_t aIdent) const {
  auto it = connexions.find(aIdent);
  return it == connexions.end() ? nullptr : it->second;
}

bool TCommunicationTcpServeur::TrouverIdent(int32_t aIdent) {
  PConnexion c = Connexion(aIdent);
  if (!c) return false;
  courante = c;
  return true;
}

bool TCommunicationTcpServeur::TrouverAdresse(const sockaddr_in& aAdresse) {
  for (auto& [i, c] : connexions)
    if (std::memcmp(&c->adresseDistante, &aAdresse, sizeof aAdresse) == 0) {
      courante = c;
      return true;
    }
  return false;
}

bool TCommunicationTcpServeur::TrouverSocket(QTcpSocket* aSocket) {
  auto it = parSocket.find(aSocket);
  if (it == parSocket.end()) return false;
  return TrouverIdent(it->second) && courante->socket == aSocket;
}

bool TCommunicationTcpServeur::TrouverIdentServeur(int32_t aIdentServeur) {
  for (auto& [i, c] : connexions)
    if (c->identConnexionServeur == aIdentServeur) {
      courante = c;
      return true;
    }
  return false;
}

bool TCommunicationTcpServeur::ConnexionRacine(int32_t aIdent) {
  PConnexion c = Connexion(aIdent);
  // Bounded walk: a parent chain never loops back more than the table size.
  for (size_t n = 0; c && c->identParent != c->identConnexion && n <= connexions.size(); ++n)
    c = Connexion(c->identParent);
  if (!c || c->identParent != c->identConnexion) return false;
  courante = c;
  return true;
}

void TCommunicationTcpServeur::ModifierConnexionCourante() {
  if (courante) NotifierChangementConnexions(courante->identProfil);
}

void TCommunicationTcpServeur::NotifierChangementConnexions(int32_t aProfil) {
  RecalculerModeExclusif();
  if (SurChangementClientsConnectes) SurChangementClientsConnectes(aProfil);
}

void TCommunicationTcpServeur::RecalculerModeExclusif() {
  // Server-wide when an authorised connection holds it, or when the server above imposes it.
  bool exclusif = modeExclusifAmont;
  for (auto& [i, c] : connexions)
    if (c->statut < 3 && c->modeExclusif) exclusif = true;
  ChangerModeExclusif(exclusif, 0, 0);
}

PConnexion TCommunicationTcpServeur::NouvelleConnexion(QTcpSocket* aSocket, const sockaddr_in& aAdresse) {
  auto c = std::make_shared<TypeConnexion>();
  c->adresseDistante = aAdresse;
  c->socket = aSocket;
  c->identConnexion = c->identParent = prochainIdent;
  c->debut = Now();
  c->debutMs = MaintenantMs();
  c->directe = true;
  c->motDePasse1 = std::make_unique<TMotDePasse>();
  c->motDePasse2 = std::make_unique<TMotDePasse>();
  if (connexions.count(c->identConnexion)) {
    if (listeNoire) listeNoire->SignalerSuspect(EvenementConnexion, TexteAdresse(aAdresse), true, "");
    return nullptr;
  }
  connexions[c->identConnexion] = c;
  parSocket[aSocket] = c->identConnexion;
  ++prochainIdent;
  // Read as soon as the socket has read ahead (no posted event per frame). The
  // channel signal is the one the socket also emits when a handler waits on the
  // loop inside a read; the lookups go by the pointer value only.
  QObject::connect(aSocket, &QTcpSocket::channelReadyRead, contexte,
                   [this, aSocket](int) { SurLectureSocket(aSocket); });
  QObject::connect(
      aSocket, &QTcpSocket::disconnected, contexte,
      [this, aSocket] {
        SurLectureSocket(aSocket);
        SurDeconnexionSocket(aSocket);
      },
      Qt::QueuedConnection);
  QObject::connect(
      aSocket, &QTcpSocket::errorOccurred, contexte,
      [this, aSocket](QAbstractSocket::SocketError e) {
        if (!TrouverSocket(aSocket)) return;
        ErreurSocket(aSocket, static_cast<int>(e));
        if (aSocket->state() != QAbstractSocket::ConnectedState) SurDeconnexionSocket(aSocket);
      },
      Qt::QueuedConnection);
  return c;
}

bool TCommunicationTcpServeur::AdmettreConnexion(const PConnexion& aConnexion, bool aDiffuserExclusif) {
  courante = aConnexion;
  std::string adresse = TexteAdresse(aConnexion->adresseDistante);
  if (listeNoire && !listeNoire->EstAutorise(adresse)) {
    FermerConnexionCourante(MDA_AdresseIpInterdite, 0);
    return false;
  }
  if (listeNoire) listeNoire->SignalerSuspect(EvenementConnexion, adresse, true, "");
  int32_t ident = aConnexion->identConnexion;
  if (SurConnexion) SurConnexion(this, ident, 0);
  if (!Connexion(ident)) return false;
  if (SurCommunicationPrete) SurCommunicationPrete(this, ident);
  // A newcomer holds no exclusive mode: the server-wide one is walked again only if it took one.
  if (aConnexion->modeExclusif)
    NotifierChangementConnexions(0);
  else if (SurChangementClientsConnectes)
    SurChangementClientsConnectes(0);
  if (aDiffuserExclusif && modeExclusif) DiffuserModeExclusif(AdresseConnexion(ident), 0, true);
  return true;
}

void TCommunicationTcpServeur::Accepter() {
  // Those held for a place come first.
  ReprendreAttentes();
  while (!acceptees.empty()) {
    QTcpSocket* s = acceptees.front();
    acceptees.pop_front();
    CodeErreur = 0;
    s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    s->setParent(contexte);
    sockaddr_in adresse = AdresseSocket(s);
    // Reset before it was taken: who it was is not known, and nothing is scored against anyone.
    if (adresse.sin_addr.s_addr == 0 || s->state() != QAbstractSocket::ConnectedState) {
      s->abort();
      s->deleteLater();
      continue;
    }
    if (SurDemandeCreationInfosDistant && !SurDemandeCreationInfosDistant(this, adresse)) {
      s->abort();
      s->deleteLater();
      continue;
    }
    // A refused address is told so before it can make room or wait: it costs the others nothing.
    const std::string texte = TexteAdresse(adresse);
    if (listeNoire && !listeNoire->EstAutorise(texte)) {
      Entrer(s, adresse, true);
      continue;
    }
    const bool privilegiee = listeNoire && listeNoire->DansPlage(texte, LA_Privilegiees);
    const uint64_t ticket = prochainTicket++;
    Appliquer(admission.Arrivee(ticket, adresse.sin_addr.s_addr, privilegiee, PlacesTenues(),
                                CompterSousConnexionsOrphelines(), MaintenantMs()),
              ticket, s, adresse);
  }
}

void TCommunicationTcpServeur::Entrer(QTcpSocket* aSocket, const sockaddr_in& aAdresse, bool aRefusee,
                                      bool aPlaceFaite) {
  // What the peer sends waits in the kernel once this much is read ahead
  // (before login, one handshake frame's worth).
  aSocket->setReadBufferSize(limites.handshakeSeulAvantLogin ? TamponLectureAvantLogin
                                                             : std::max(budgetOctetsTour, 65536));
  PConnexion c = NouvelleConnexion(aSocket, aAdresse);
  if (!c) {
    aSocket->abort();
    aSocket->deleteLater();
    return;
  }
  if (aRefusee) {
    c->ecartee = true;
  } else if (DemanderAmontDiffere) {
    // Its sub-connection waits until it speaks: a host that only connects costs the main server nothing.
    c->amontDiffere = TAmontDiffere::Muette;
    if (listeNoire && listeNoire->DansPlage(TexteAdresse(aAdresse), LA_Privilegiees))
      c->jetonAmont = TJetonAmont::Privilegie;
    else if (aPlaceFaite)
      c->jetonAmont = TJetonAmont::Place;
  }
  // Its ident leaves now, not at the loop's next turn: a burst of newcomers could otherwise cut it
  // before it was ever told, and a post cannot speak, and keep its place, before it is.
  if (AdmettreConnexion(c, true) && c->amontDiffere == TAmontDiffere::Muette && c->socket &&
      c->socket->bytesToWrite() > 0)
    c->socket->flush();
}

void TCommunicationTcpServeur::Appliquer(const TAdmission& aAdmission, uint64_t aTicket, QTcpSocket* aSocket,
                                         const sockaddr_in& aAdresse) {
  if (auto it = enAttente.find(aAdmission.evince); aAdmission.evince != 0 && it != enAttente.end()) {
    if (it->second.socket) {
      it->second.socket->abort();
      it->second.socket->deleteLater();
    }
    enAttente.erase(it);
    ++refusJournal;
  }
  switch (aAdmission.issue) {
    case TIssueAdmission::Place:
    case TIssueAdmission::Admis:
      // A peer gone while it waited takes no one's place.
      if (aSocket->state() != QAbstractSocket::ConnectedState) {
        aSocket->deleteLater();
        return;
      }
      if (PConnexion v = Connexion(aAdmission.victime); v && aAdmission.issue == TIssueAdmission::Place) {
        // A silent one whose first frame came while the loop was busy has spoken: read (Qt takes
        // in what the kernel holds, its handler sees the frame), it keeps its place and the door
        // decides again.
        if (v->amontDiffere == TAmontDiffere::Muette && v->socket && EnAttenteDeLecture(v->socket)) {
          v->socket->waitForReadyRead(0);
          if (v->socket && !v->ecartee && v->amontDiffere == TAmontDiffere::Muette) SurLectureSocket(v->socket);
          if (!v->socket || v->ecartee || v->amontDiffere != TAmontDiffere::Muette) {
            const bool privilegiee =
                listeNoire && listeNoire->DansPlage(TexteAdresse(aAdresse), LA_Privilegiees);
            Appliquer(admission.Arrivee(aTicket, aAdresse.sin_addr.s_addr, privilegiee, PlacesTenues(),
                                        CompterSousConnexionsOrphelines(), MaintenantMs()),
                      aTicket, aSocket, aAdresse);
            return;
          }
        }
        Couper(v);
      }
      Entrer(aSocket, aAdresse, false, aAdmission.issue == TIssueAdmission::Place);
      break;
    case TIssueAdmission::Attente:
      // Not read while it waits: what it sends stays in the kernel.
      aSocket->setReadBufferSize(TamponLectureAvantLogin);
      enAttente[aTicket] = {aSocket, aAdresse};
      if (!timerAttentes->isActive()) timerAttentes->start();
      break;
    case TIssueAdmission::Refus:
      aSocket->abort();
      aSocket->deleteLater();
      break;
  }
  JournaliserAdmission(aAdmission, aAdresse);
}

void TCommunicationTcpServeur::ReprendreAttentes() {
  admission.regles = {limites.avantLoginParAdresse, limites.avantLoginTotal, placesParSeconde,
                      placesParSecondeParAdresse,   ageAvantPlace,           attentesAvantLogin,
                      delaiAttenteAvantLogin};
  admission.regles.placesParSecondePrivilegiee = placesParSecondePrivilegiee;
  admission.regles.rafalePrivilegiee = rafalePrivilegiee;
  admission.regles.jetonAuPremierMessage = bool(DemanderAmontDiffere);
  // An address's failures and logins count as long as the black list follows it.
  if (listeNoire)
    admission.regles.fenetreEchecsMs = uint64_t(std::max(0.0, listeNoire->DureeConservation * MSecsParJour));
  // The table is walked only when someone waits: this runs before every batch of arrivals.
  while (admission.Attentes() > 0) {
    auto r = admission.Reprendre(PlacesTenues(), CompterSousConnexionsOrphelines(), MaintenantMs());
    if (!r || r->second.issue == TIssueAdmission::Attente) break;
    auto it = enAttente.find(r->first);
    if (it == enAttente.end()) continue;
    const TSocketEnAttente attente = it->second;
    enAttente.erase(it);
    QTcpSocket* s = attente.socket;
    if (!s) continue;
    const sockaddr_in adresse = attente.adresse;
    // Black-listed while it waited: refused as any other newcomer from there.
    if (r->second.issue != TIssueAdmission::Refus && listeNoire && !listeNoire->EstAutorise(TexteAdresse(adresse))) {
      Entrer(s, adresse, true);
      continue;
    }
    Appliquer(r->second, r->first, s, adresse);
  }
  if (!enAttente.empty() && !timerAttentes->isActive()) timerAttentes->start();
}

bool TCommunicationTcpServeur::EnAttenteDeLecture(QTcpSocket* aSocket) const {
  if (aSocket->bytesAvailable() > 0) return true;
  int n = 0;
  return ::ioctl(int(aSocket->socketDescriptor()), FIONREAD, &n) == 0 && n > 0;
}

const std::vector<TPlaceTenue>& TCommunicationTcpServeur::PlacesTenues() const {
  // Built again for each decision, in a buffer kept from one to the next.
  std::vector<TPlaceTenue>& places = placesTenues;
  places.clear();
  for (auto& [i, c] : connexions)
    if (c->directe && c->socket && !c->ecartee && c->statut > AutoriseConsult)
      places.push_back({c->identConnexion, c->adresseDistante.sin_addr.s_addr, c->debutMs,
                        sousConnexionsDemandees.count(c->identConnexion) > 0,
                        c->amontDiffere == TAmontDiffere::Muette});
  return places;
}

void TCommunicationTcpServeur::JournaliserAdmission(const TAdmission& aAdmission, const sockaddr_in& aAdresse) {
  const bool ferme = aAdmission.issue == TIssueAdmission::Place;
  if (!ferme && aAdmission.issue != TIssueAdmission::Refus) return;
  fermeturesJournal += ferme;
  refusJournal += !ferme;
  // One line per 10 s at most: what happened to whom, with the closings and refusals since the last one.
  const uint64_t maintenant = MaintenantMs();
  if (refusJournalisesMs != 0 && maintenant - refusJournalisesMs < 10000) return;
  sockaddr_in qui = aAdresse;
  if (ferme) qui.sin_addr.s_addr = aAdmission.adresseVictime;
  const char* cle =
      ferme ? (aAdmission.parAdresse ? "LienRefusAvantLoginAdresse" : "LienRefusAvantLoginTotal")
            : (aAdmission.parAdresse ? "LienNouvelleRefuseeAvantLoginAdresse" : "LienNouvelleRefuseeAvantLoginTotal");
  JournaliserLien(
      Format(TraduireCle(cle), {TexteAdresse(qui), std::to_string(fermeturesJournal), std::to_string(refusJournal)}));
  refusJournalisesMs = maintenant;
  fermeturesJournal = refusJournal = 0;
}

void TCommunicationTcpServeur::DefinirStatut(TypeConnexion& aConnexion, TypeStatutConnection aStatut) {
  if (aConnexion.statut <= AutoriseConsult && aStatut > AutoriseConsult) aConnexion.debutMs = MaintenantMs();
  // Logged in: the door knows its address from now on.
  if (aConnexion.directe && aConnexion.statut > AutoriseConsult && aStatut <= AutoriseConsult)
    admission.Login(aConnexion.adresseDistante.sin_addr.s_addr, MaintenantMs());
  aConnexion.statut = aStatut;
}

int TCommunicationTcpServeur::CompterAvantLogin(const sockaddr_in* aAdresse) const {
  int n = 0;
  for (auto& [i, c] : connexions)
    if (c->directe && !c->ecartee && c->statut > AutoriseConsult &&
        (!aAdresse || c->adresseDistante.sin_addr.s_addr == aAdresse->sin_addr.s_addr))
      ++n;
  return n;
}

int TCommunicationTcpServeur::CompterSousConnexionsOrphelines() {
  // An answer that never comes (the link above lost or slow) stops counting after its delay.
  const uint64_t maintenant = MaintenantMs();
  int n = 0;
  for (auto it = sousConnexionsDemandees.begin(); it != sousConnexionsDemandees.end();) {
    if (delaiSousConnexion > 0 && maintenant - it->second >= uint64_t(delaiSousConnexion)) {
      it = sousConnexionsDemandees.erase(it);
      continue;
    }
    // Its client gone, or going (closed to make room): the main server still holds it.
    auto c = connexions.find(it->first);
    if (c == connexions.end() || c->second->ecartee) ++n;
    ++it;
  }
  return n;
}

bool TCommunicationTcpServeur::AvantLogin(const TypeConnexion& aConnexion) const {
  return limites.handshakeSeulAvantLogin && aConnexion.directe && aConnexion.statut > AutoriseConsult;
}

void TCommunicationTcpServeur::Ecarter(const PConnexion& aConnexion) {
  aConnexion->ecartee = true;
  CompterOctetsTenus(*aConnexion, 0);
  // Given back now, not when the socket is gone: until then it would count nowhere.
  if (const int32_t serveurIdent = aConnexion->identConnexionServeur; serveurIdent != 0) {
    aConnexion->identConnexionServeur = 0;
    if (SurFinConnexion) SurFinConnexion(aConnexion->identConnexion, serveurIdent);
  }
}

void TCommunicationTcpServeur::Couper(const PConnexion& aConnexion) {
  Ecarter(aConnexion);
  QTcpSocket* s = aConnexion->socket;
  if (!s) return;
  s->abort();
  QTimer::singleShot(0, contexte, [this, s] { SurDeconnexionSocket(s); });
}

void TCommunicationTcpServeur::CompterOctetsTenus(TypeConnexion& aConnexion, int64_t aOctets) {
  octetsAvantLogin += aOctets - aConnexion.octetsTenus;
  aConnexion.octetsTenus = aOctets;
}

void TCommunicationTcpServeur::TenirBudgetAvantLogin() {
  // Over the budget, the connection holding the most gives way: a peer keeping
  // a partial frame, never one whose handshake frames come whole.
  while (limites.tamponAvantLoginTotal > 0 && octetsAvantLogin > limites.tamponAvantLoginTotal) {
    PConnexion plus;
    for (auto& [i, c] : connexions)
      if (!c->ecartee && c->octetsTenus > 0 && (!plus || c->octetsTenus > plus->octetsTenus)) plus = c;
    if (!plus) break;
    JournaliserLien(Format(TraduireCle("LienTamponAvantLogin"),
                           {TexteAdresse(plus->adresseDistante), std::to_string(plus->octetsTenus),
                            std::to_string(limites.tamponAvantLoginTotal)}));
    Couper(plus);
  }
}

int64_t TCommunicationTcpServeur::NonLus(QTcpSocket* aSocket) const {
  // The socket's own queue and what the kernel has not had acknowledged (on the
  // loopback: what waits in the peer's full receive buffer).
  int enFile = 0;
  const qintptr fd = aSocket->socketDescriptor();
  if (fd < 0 || ::ioctl(int(fd), SIOCOUTQ, &enFile) != 0) enFile = 0;
  return aSocket->bytesToWrite() + enFile;
}

bool TCommunicationTcpServeur::NonLusAuMoins(TypeConnexion& aConnexion, int64_t aSeuil) const {
  if (aConnexion.nonLusBorne < aSeuil || !aConnexion.socket) return false;
  aConnexion.nonLusBorne = NonLus(aConnexion.socket);
  return aConnexion.nonLusBorne >= aSeuil;
}

bool TCommunicationTcpServeur::RetenuAmont(const TypeConnexion& aConnexion) const {
  return LectureRetenueAmont && LectureRetenueAmont(aConnexion.identConnexion);
}

int64_t TCommunicationTcpServeur::SeuilLecture(const TypeConnexion& aConnexion) const {
  return AvantLogin(aConnexion) ? SeuilNonLusAvantLogin : SeuilNonLus;
}

void TCommunicationTcpServeur::RelireSuspendues() {
  std::vector<QTcpSocket*> reprises;
  bool reste = false;
  for (auto& [i, c] : connexions) {
    if (!c->lectureSuspendue) continue;
    if (!c->socket) {
      c->lectureSuspendue = false;
    } else if (!NonLusAuMoins(*c, SeuilLecture(*c) / 2) && !RetenuAmont(*c)) {
      c->lectureSuspendue = false;
      reprises.push_back(c->socket);
    } else {
      reste = true;
    }
  }
  LotEcriture lot;
  for (QTcpSocket* s : reprises) SurLectureSocket(s);
  for (auto& [i, c] : connexions) reste = reste || c->lectureSuspendue;
  if (reste && !timerSuspendues->isActive()) timerSuspendues->start();
}

void TCommunicationTcpServeur::ControlerDelaiLogin() {
  if (limites.delaiLoginMs <= 0) return;
  const uint64_t maintenant = MaintenantMs();
  std::vector<PConnexion> perimees;
  for (auto& [i, c] : connexions)
    if (c->directe && c->socket && !c->ecartee && c->statut > AutoriseConsult &&
        maintenant - c->debutMs >= uint64_t(limites.delaiLoginMs))
      perimees.push_back(c);
  for (auto& c : perimees) {
    if (!Connexion(c->identConnexion)) continue;
    Ecarter(c);
    const std::string adresse = TexteAdresse(c->adresseDistante);
    JournaliserLien(
        Format(TraduireCle("LienDelaiLoginDepasse"), {adresse, std::to_string(limites.delaiLoginMs / 1000)}));
    if (listeNoire) listeNoire->SignalerSuspect(EvenementConnexion, adresse, true, "");
    courante = c;
    FermerConnexionCourante(MDA_Aucun, 0);
  }
}

void TCommunicationTcpServeur::ControlerSousConnexions() {
  if (delaiSousConnexion <= 0 || sousConnexionsDemandees.empty()) return;
  const uint64_t maintenant = MaintenantMs();
  std::vector<PConnexion> sansReponse;
  for (auto it = sousConnexionsDemandees.begin(); it != sousConnexionsDemandees.end();) {
    if (maintenant - it->second < uint64_t(delaiSousConnexion)) {
      ++it;
      continue;
    }
    // A late answer is given back at once (the connection is gone or going by then).
    if (PConnexion c = Connexion(it->first); c && !c->ecartee && (c->socket || !c->directe)) sansReponse.push_back(c);
    it = sousConnexionsDemandees.erase(it);
  }
  for (auto& c : sansReponse) {
    if (!Connexion(c->identConnexion)) continue;
    ++sousConnexionsExpirees;
    // A relay's sub-connection has no socket: its record goes, its carrier was never answered.
    if (!c->directe) {
      SupprimerConnexion(c, true);
      continue;
    }
    Ecarter(c);
    courante = c;
    FermerConnexionCourante(MDA_Aucun, 0);
  }
  if (sousConnexionsExpirees > 0 &&
      (expirationsJournaliseesMs == 0 || maintenant - expirationsJournaliseesMs >= 10000)) {
    JournaliserLien(Format(TraduireCle("LienSousConnexionsSansReponse"),
                           {std::to_string(delaiSousConnexion / 1000), std::to_string(sousConnexionsExpirees)}));
    expirationsJournaliseesMs = maintenant;
    sousConnexionsExpirees = 0;
  }
}

bool TCommunicationTcpServeur::AutoriserMessage(const AdresseMessage& aAdresse, uint32_t aCode) {
  if (!connexionLue) return true;
  // A connection speaks for itself and for the sub-connections it carries,
  // never for another peer's connection.
  if (aAdresse.identConnexion != 0 && aAdresse.identConnexion != connexionLue->identConnexion &&
      Connexion(aAdresse.identConnexion)) {
    PConnexion garde = courante;
    const bool sienne = ConnexionRacine(aAdresse.identConnexion) && courante == connexionLue;
    courante = garde;
    if (!sienne) return false;
  }
  if (!limites.handshakeSeulAvantLogin || !connexionLue->directe || connexionLue->statut <= AutoriseConsult)
    return true;
  // Before login only the handshake is served.
  return EstMessageAvantLogin(aCode);
}

void TCommunicationTcpServeur::FileEnvoiDepassee(QTcpSocket* aSocket) {
  auto it = parSocket.find(aSocket);
  const PConnexion lConnexion = it != parSocket.end() ? Connexion(it->second) : nullptr;
  const std::string adresse = TexteAdresse(lConnexion ? lConnexion->adresseDistante : AdresseSocket(aSocket));
  JournaliserLien(Format(TraduireCle("LienFileEnvoiDepassee"),
                         {adresse, std::to_string(aSocket->bytesToWrite()), std::to_string(plafondFileEnvoi)}));
  if (listeNoire) listeNoire->SignalerSuspect(EvenementEchangeDonnees, adresse, true, "");
  // Cut at once (nothing more can leave); the record goes with the notification.
  aSocket->abort();
  if (it != parSocket.end()) {
    QTcpSocket* s = aSocket;
    QTimer::singleShot(0, contexte, [this, s] { SurDeconnexionSocket(s); });
  }
}

void TCommunicationTcpServeur::SurLectureSocket(QTcpSocket* aSocket) {
  if (!TrouverSocket(aSocket)) return;
  // The record (and its queue) stays alive for the whole delivery even when a
  // handler removes it from the table.
  PConnexion c = courante;
  if (c->ecartee) return;
  // A peer that leaves its answers unread is not read either: it slows only itself. Nor is one
  // whose requests fill the link upstream.
  if (NonLusAuMoins(*c, SeuilLecture(*c)) || RetenuAmont(*c)) {
    c->lectureSuspendue = true;
    if (!timerSuspendues->isActive()) timerSuspendues->start();
    return;
  }
  if ((c->amontDiffere == TAmontDiffere::Muette || c->amontDiffere == TAmontDiffere::Jeton ||
       c->amontDiffere == TAmontDiffere::Demandee) &&
      RetenirAvantAmont(c, aSocket))
    return;
  const bool avantLogin = AvantLogin(*c);
  if (!avantLogin && aSocket->readBufferSize() < std::max(budgetOctetsTour, 65536))
    aSocket->setReadBufferSize(std::max(budgetOctetsTour, 65536));
  // Before login a frame longer than the handshake's is refused on its header.
  TCodecPaquets& lCodec = Codec();
  const uint32_t plafondAvant = lCodec.plafondTrame;
  const bool tropLongueAvant = lCodec.trameTropLongue;
  lCodec.plafondTrame = avantLogin ? PlafondTrameAvantLogin() : TailleMaxPaquet;
  lCodec.trameTropLongue = false;
  connexionLue = c;
  bool reste = false;
  {
    OrigineEnvoi lOrigine(c->identConnexion);
    // As from the address it came from: a socket reset meanwhile no longer knows its peer.
    reste = LireSocket(aSocket, c->fileReception, c->chiffrementReception, &c->adresseDistante);
  }
  connexionLue.reset();
  const bool tropLongue = lCodec.trameTropLongue;
  lCodec.plafondTrame = plafondAvant;
  lCodec.trameTropLongue = tropLongueAvant;
  if (!Connexion(c->identConnexion) || c->socket != aSocket) return;
  if (tropLongue && avantLogin) {
    JournaliserLien(Format(TraduireCle("LienTrameAvantLogin"),
                           {TexteAdresse(c->adresseDistante), std::to_string(PlafondTrameAvantLogin())}));
    Couper(c);
    return;
  }
  CompterOctetsTenus(
      *c, AvantLogin(*c) && !c->ecartee ? int64_t(c->fileReception.Disponible()) + aSocket->bytesAvailable() : 0);
  TenirBudgetAvantLogin();
  // The rest waits for the next turn, after the other connections.
  if (reste && !c->ecartee) QTimer::singleShot(0, contexte, [this, aSocket] { SurLectureSocket(aSocket); });
}

bool TCommunicationTcpServeur::RetenirAvantAmont(const PConnexion& aConnexion, QTcpSocket* aSocket) {
  TypeConnexion& c = *aConnexion;
  const uint32_t plafond = std::max<uint32_t>(TamponLectureAvantLogin, 6 + PlafondTrameAvantLogin());
  if (c.fileReception.Disponible() < plafond && aSocket->bytesAvailable() > 0) {
    const QByteArray b = aSocket->read(plafond - c.fileReception.Disponible());
    c.fileReception.Ajouter(b.constData(), static_cast<uint32_t>(b.size()));
  }
  CompterOctetsTenus(c, AvantLogin(c) ? int64_t(c.fileReception.Disponible()) + aSocket->bytesAvailable() : 0);
  TenirBudgetAvantLogin();
  if (c.ecartee || c.amontDiffere != TAmontDiffere::Muette) return true;
  // A whole first frame: it speaks.
  uint8_t entete[6];
  c.fileReception.DebuterLecture();
  const bool lu = c.fileReception.Lire(entete, sizeof entete);
  c.fileReception.AnnulerLecture();
  if (!lu) return true;
  const uint32_t longueur = LireUInt32LE(entete + 2);
  if (entete[0] != 1 || longueur > PlafondTrameAvantLogin()) return false;
  if (c.fileReception.Disponible() < 6 + longueur) return true;
  c.amontDiffere = TAmontDiffere::Jeton;
  identificationsEnAttente.emplace_back(c.identConnexion, MaintenantMs());
  ReprendreIdentifications();
  // Over the line's bound the newest is refused: it is the one still waiting at the end.
  if (identificationsEnAttente.size() > size_t(std::max(0, attentesAvantLogin)) &&
      identificationsEnAttente.back().first == c.identConnexion) {
    identificationsEnAttente.pop_back();
    ++refusJournal;
    Couper(aConnexion);
  }
  return true;
}

void TCommunicationTcpServeur::ReprendreIdentifications() {
  const uint64_t maintenant = MaintenantMs();
  // Those still waiting, in their order; the ones that waited too long are cut after the walk.
  std::vector<std::pair<PConnexion, uint64_t>> ligne;
  std::vector<PConnexion> expirees;
  // Places before login of the addresses that owe a place's token: one alone may take more of the rate.
  std::unordered_map<uint32_t, int> placesParAdresse;
  for (auto& [ident, depuis] : identificationsEnAttente) {
    PConnexion c = Connexion(ident);
    if (!c || c->ecartee || !c->socket || c->amontDiffere != TAmontDiffere::Jeton) continue;
    if (maintenant - depuis >= uint64_t(std::max(0, delaiAttenteAvantLogin))) {
      expirees.push_back(c);
      continue;
    }
    ligne.emplace_back(c, depuis);
    if (c->jetonAmont != TJetonAmont::Privilegie) placesParAdresse[c->adresseDistante.sin_addr.s_addr] = 0;
  }
  if (!placesParAdresse.empty())
    for (auto& [i, c] : connexions)
      if (c->directe && c->socket && !c->ecartee && AvantLogin(*c))
        if (auto it = placesParAdresse.find(c->adresseDistante.sin_addr.s_addr); it != placesParAdresse.end())
          ++it->second;
  // The higher ranks first, as the door ranks newcomers; within a rank, in turn.
  std::vector<std::pair<TRang, size_t>> ordre;
  ordre.reserve(ligne.size());
  for (size_t i = 0; i < ligne.size(); ++i) {
    const TypeConnexion& c = *ligne[i].first;
    ordre.emplace_back(c.jetonAmont != TJetonAmont::Privilegie
                           ? admission.Rang(c.adresseDistante.sin_addr.s_addr, false, maintenant)
                           : TRang::Connue,
                       i);
  }
  std::stable_sort(ordre.begin(), ordre.end(), [](auto& a, auto& b) { return a.first > b.first; });
  std::vector<bool> servie(ligne.size(), false);
  for (auto [rang, i] : ordre) {
    const PConnexion& c = ligne[i].first;
    const uint32_t adresse = c->adresseDistante.sin_addr.s_addr;
    const bool privilegiee = c->jetonAmont == TJetonAmont::Privilegie;
    const bool seule = placesParAdresse.count(adresse) && placesParAdresse[adresse] <= 1;
    // Every sub-connection costs a token, whatever place the connection took: a churn that speaks
    // once and leaves is held to the rates as one that makes places.
    if (!admission.JetonParole(adresse, privilegiee, seule, false, maintenant)) {
      if (privilegiee) {
        // Once per burst: again only after the rate has not been spent for 10 s.
        auto [r, nouveau] = rythmesEpuises.try_emplace(adresse, maintenant);
        if (nouveau || maintenant - r->second >= 10000)
          JournaliserLien(Format(TraduireCle("LienRythmePrivilegieAtteint"),
                                 {TexteAdresse(c->adresseDistante), std::to_string(placesParSecondePrivilegiee),
                                  std::to_string(delaiAttenteAvantLogin / 1000)}));
        r->second = maintenant;
      }
      continue;
    }
    servie[i] = true;
    c->amontDiffere = TAmontDiffere::Demandee;
    if (DemanderAmontDiffere && DemanderAmontDiffere(c->identConnexion))
      admission.JetonParole(adresse, privilegiee, seule, true, maintenant);
  }
  identificationsEnAttente.clear();
  for (size_t i = 0; i < ligne.size(); ++i)
    if (!servie[i]) identificationsEnAttente.emplace_back(ligne[i].first->identConnexion, ligne[i].second);
  for (auto& c : expirees) {
    ++refusJournal;
    Couper(c);
  }
  std::erase_if(rythmesEpuises, [maintenant](auto& e) { return maintenant - e.second >= 10000; });
  if (!identificationsEnAttente.empty() && !timerIdentifications->isActive()) timerIdentifications->start();
}

void TCommunicationTcpServeur::AmontDonne(int32_t aIdent) {
  PConnexion c = Connexion(aIdent);
  if (!c || c->amontDiffere == TAmontDiffere::Non || c->amontDiffere == TAmontDiffere::Donnee) return;
  c->amontDiffere = TAmontDiffere::Donnee;
  // What it sent meanwhile goes now, in order, on the next turn.
  if (QPointer<QTcpSocket> s = c->socket)
    QTimer::singleShot(0, contexte, [this, s] {
      if (s) SurLectureSocket(s);
    });
}

void TCommunicationTcpServeur::SurDeconnexionSocket(QTcpSocket* aSocket) {
  if (!TrouverSocket(aSocket)) return;
  PConnexion c = courante;
  int32_t ident = c->identConnexion, identServeur = c->identConnexionServeur;
  SupprimerConnexion(c, true);
  if (SurDeconnexion) SurDeconnexion(this, ident, identServeur);
}

void TCommunicationTcpServeur::SupprimerConnexion(const PConnexion& aConnexion, bool aNotifier) {
  if (!connexions.count(aConnexion->identConnexion)) return;
  // Out of the table before its children go: requests naming idents not given yet can make two
  // records each the other's carrier, and the walk must still end.
  connexions.erase(aConnexion->identConnexion);
  std::vector<PConnexion> enfants;
  for (auto& [i, c] : connexions)
    if (c->identParent == aConnexion->identConnexion) enfants.push_back(c);
  for (auto& e : enfants) SupprimerConnexion(e, false);
  CompterOctetsTenus(*aConnexion, 0);
  // Gone before its login: its address's record tells the door.
  if (aConnexion->directe && aConnexion->statut > AutoriseConsult)
    admission.EchecAvantLogin(aConnexion->adresseDistante.sin_addr.s_addr, MaintenantMs());
  if (aConnexion->socket) {
    parSocket.erase(aConnexion->socket);
    QTcpSocket* s = aConnexion->socket;
    aConnexion->socket = nullptr;
    FermerSocket(s);
    for (auto& cc : clientsAContacter)
      if (cc.identConnexion == aConnexion->identConnexion) {
        // Its socket goes with the connection.
        cc.socket = nullptr;
        cc.identConnexion = 0;
        cc.enCours = false;
      }
  }
  if (courante == aConnexion) courante.reset();
  if (SurFinConnexion) SurFinConnexion(aConnexion->identConnexion, aConnexion->identConnexionServeur);
  // One that held no exclusive mode, and carried no one, leaves the server-wide one as it was.
  if (aNotifier && (aConnexion->modeExclusif || !enfants.empty()))
    NotifierChangementConnexions(aConnexion->identProfil);
  else if (aNotifier && SurChangementClientsConnectes)
    SurChangementClientsConnectes(aConnexion->identProfil);
}

void TCommunicationTcpServeur::SupprimerSousConnexion(int32_t aIdent) {
  if (PConnexion c = Connexion(aIdent)) SupprimerConnexion(c, true);
}

void TCommunicationTcpServeur::FermerConnexionCourante(TypeModeDeconnexionApplicatif aCause, TDateTime aParametre) {
  PConnexion c = courante;
  if (!c) return;
  if (aCause != MDA_Aucun) EnvoyerDeconnexion(AdresseConnexion(c->identConnexion), aCause, aParametre);
  if (c->directe && c->socket) {
    // The record goes when the socket is down; the queued bytes leave first.
    QTcpSocket* s = c->socket;
    QObject::disconnect(s, nullptr, contexte, nullptr);
    QObject::connect(
        s, &QTcpSocket::disconnected, contexte, [this, s] { SurDeconnexionSocket(s); }, Qt::QueuedConnection);
    QObject::connect(s, &QTcpSocket::readyRead, contexte, [s] { s->readAll(); });
    s->disconnectFromHost();
    if (s->state() == QAbstractSocket::UnconnectedState) {
      QTimer::singleShot(0, contexte, [this, s] { SurDeconnexionSocket(s); });
    } else {
      QPointer<QTcpSocket> p(s);
      QTimer::singleShot(delaiFermeture, contexte, [p] {
        if (p) p->abort();
      });
    }
  }
}

void TCommunicationTcpServeur::FermerConnexion(int32_t aIdent, TypeModeDeconnexionApplicatif aCause) {
  if (TrouverIdent(aIdent)) FermerConnexionCourante(aCause, 0);
}

void TCommunicationTcpServeur::EnvoyerPaquet(const AdresseMessage& aAdresse, const uint8_t* aPaquet, uint32_t aTaille) {
  std::vector<PConnexion> cibles;
  if (aAdresse.mode == 2) {
    PConnexion sauve = courante;
    if (ConnexionRacine(aAdresse.identConnexion)) cibles.push_back(courante);
    courante = sauve;
  } else if (aAdresse.mode <= 4) {
    bool autorises = aAdresse.mode == 1 || aAdresse.mode == 4;
    for (auto& [i, c] : connexions)
      if (c->identParent == c->identConnexion && c->identConnexion != aAdresse.identConnexion &&
          (!autorises || c->statut < 3))
        cibles.push_back(c);
  }
  // A target that cannot be written to is skipped; the others still get the frame.
  // One packet to many connections: its digest is computed once, only the cipher differs.
  std::optional<TEmpreinteMD5> empreinte;
  for (auto& c : cibles) {
    if (!c->socket) continue;
    const uint8_t* octets = aPaquet;
    uint32_t taille = aTaille;
    if (c->chiffrementEnvoi.mode == 2) {
      if (!empreinte && cibles.size() > 1) empreinte = EmpreinteMD5(aPaquet, aTaille);
      if (!ConstruireTrameChiffree(c->chiffrementEnvoi.Chiffreur(), c->chiffrementEnvoi.cle, aPaquet, aTaille,
                                   c->trameEnvoi, empreinte ? &*empreinte : nullptr))
        continue;
      octets = c->trameEnvoi.data();
      taille = static_cast<uint32_t>(c->trameEnvoi.size());
    }
    if (retenirEnvoi && c->retenu.size() + taille <= PlafondRetenu) {
      c->retenu.insert(c->retenu.end(), octets, octets + taille);
      if (!timerRetenus->isActive()) timerRetenus->start(delaiRetenue);
      continue;
    }
    if (!c->retenu.empty()) EnvoyerRetenu(*c);
    EnvoyerOctets(c->socket, octets, taille);
    c->nonLusBorne += taille;
  }
}

void TCommunicationTcpServeur::EnvoyerRetenu(TypeConnexion& aConnexion) {
  std::vector<uint8_t> retenu;
  retenu.swap(aConnexion.retenu);
  if (!aConnexion.socket) return;
  EnvoyerOctets(aConnexion.socket, retenu.data(), static_cast<uint32_t>(retenu.size()));
  aConnexion.nonLusBorne += static_cast<int64_t>(retenu.size());
}

void TCommunicationTcpServeur::EnvoyerTousRetenus() {
  LotEcriture lot;
  std::vector<PConnexion> tenues;
  for (auto& [i, c] : connexions)
    if (!c->retenu.empty()) tenues.push_back(c);
  for (auto& c : tenues) EnvoyerRetenu(*c);
}

bool TCommunicationTcpServeur::TraiterEnvoyerHost(const sockaddr_in& aAdresseDistante, const AdresseMessage& aAdresse,
                                                  uint32_t, const uint8_t* aDonnees, uint32_t aTaille) {
  if (aTaille != TypeEnvoiHostClient::Taille) return true;
  PConnexion c = Connexion(aAdresse.identConnexion);
  if (!c) return true;
  courante = c;
  TypeEnvoiHostClient h;
  h.Lire(aDonnees);
  bool admis = !c->directe;
  if (!admis) {
    std::string adresse = TexteAdresse(c->adresseDistante);
    switch (h.genre) {
      case GP_Client:
        admis = !listeNoire || listeNoire->EstClientAutorise(adresse);
        break;
      case GP_ServeurHttp:
      case GP_ServiceWeb:
        admis = !listeNoire || listeNoire->EstServeurWebAutorise(adresse);
        break;
      case GP_Relais:
        admis = !listeNoire || listeNoire->EstRelaisAutorise(adresse);
        break;
      default:
        admis = false;
        break;
    }
  }
  bool resultat = true;
  if (admis) {
    c->genreClient = h.genre;
    c->nomClient = h.nom.Texte();
    c->versionClient = h.version;
    ModifierConnexionCourante();
    RecevoirHostClient(c->identConnexion, h);
  } else {
    FermerConnexion(c->identConnexion, MDA_AdresseIpInterditeACeTypeDeClient);
    resultat = false;
  }
  // A peer refused for its kind gets the cause only, not this server's description.
  if (c->directe && admis) EnvoyerHostServeur(AdresseConnexion(c->identConnexion));
  return resultat;
}

bool TCommunicationTcpServeur::TraiterDemanderHost(const sockaddr_in&, const AdresseMessage& aAdresse, uint32_t,
                                                   const uint8_t*, uint32_t) {
  EnvoyerHostServeur(AdresseConnexion(aAdresse.identConnexion));
  return true;
}

bool TCommunicationTcpServeur::TraiterDeconnexion(const sockaddr_in& aAdresseDistante, const AdresseMessage& aAdresse,
                                                  uint32_t, const uint8_t* aDonnees, uint32_t aTaille) {
  bool connue = aAdresse.identConnexion != 0 || TrouverAdresse(aAdresseDistante);
  if (connue && aTaille == 16 && OnDeconnexionApplicatif) {
    TDateTime parametre;
    std::memcpy(&parametre, aDonnees + 8, 8);
    OnDeconnexionApplicatif(this, aAdresse.identConnexion, static_cast<TypeModeDeconnexionApplicatif>(aDonnees[0]),
                            parametre);
  }
  distributionArretee = true;
  return false;
}

bool TCommunicationTcpServeur::DefinirModeExclusifConnexion(bool aActif, int32_t aIdent) {
  PConnexion c = Connexion(aIdent);
  if (!c || c->modeExclusif == aActif || verrouModeExclusif) return false;
  c->modeExclusif = aActif;
  return true;
}

bool TCommunicationTcpServeur::DefinirModeExclusif(bool aActif) {
  if (modeExclusif == aActif || verrouModeExclusif) return false;
  modeExclusif = aActif;
  return true;
}

void TCommunicationTcpServeur::NotifierModeExclusif(bool aActif, int32_t aIdent) {
  TCommunicationTcp::NotifierModeExclusif(aActif, aIdent);
  // A connection's change may change the server-wide mode.
  if (aIdent != 0) RecalculerModeExclusif();
}

void TCommunicationTcpServeur::DiffuserModeExclusif(const AdresseMessage& aAdresse, uint8_t aPortee, bool aActif) {
  if (!actif) return;
  uint8_t corps[212] = {};
  corps[0] = aPortee;
  corps[1] = aActif ? 1 : 0;
  corps[2] = validationDemandeur;
  corps[3] = actionDemandeur;
  EcrireEntier(corps + 4, identDemandeur);
  infosDemandeur.Ecrire(corps + 8);
  EnvoyerMessage(aAdresse, CM_MODE_EXCLUSIF_MODIFIE, corps, 212);
}

bool TCommunicationTcpServeur::DefinirVerrou(bool aActif, int32_t aIdent) {
  bool change = false;
  for (auto& [i, c] : connexions) {
    if (c->statut < 3 && c->genreClient == GP_Client && (aIdent == 0 || c->identConnexion == aIdent) &&
        c->verrou != aActif) {
      c->verrou = aActif;
      change = true;
    }
  }
  RecalculerVerrou();
  return change;
}

void TCommunicationTcpServeur::RecalculerVerrou() {
  bool unVerrou = verrouAmont;
  for (auto& [i, c] : connexions)
    if (c->verrou) unVerrou = true;
  // Through the change operation, so that every client hears of the server-wide lock.
  ChangerVerrouModeExclusif(unVerrou, 0, 0);
}

bool TCommunicationTcpServeur::DefinirVerrouGlobal(bool aActif) {
  if (verrouModeExclusif == aActif) return false;
  verrouModeExclusif = aActif;
  return true;
}

void TCommunicationTcpServeur::DiffuserVerrou(const AdresseMessage& aAdresse, uint8_t aPortee, bool aActif) {
  uint8_t corps[2] = {aPortee, static_cast<uint8_t>(aActif ? 1 : 0)};
  EnvoyerMessage(aAdresse, CM_VERROU_MODE_EXCLUSIF_MODIFIE, corps, 2);
}

bool TCommunicationTcpServeur::AutoriserRequete(int32_t aIdent, uint32_t aCode) {
  PConnexion c = Connexion(aIdent);
  if (!c) return false;
  // A sub-connection travels under its carrier's cipher: its own descriptors
  // say whether it finished authenticating.
  if (c->chiffrementEnvoi.mode != 2 || c->chiffrementReception.mode != 2) return false;
  return !SurTraitementRequeteAutorise || SurTraitementRequeteAutorise(aIdent, aCode);
}

bool TCommunicationTcpServeur::AutoriserAdresse(const sockaddr_in& aAdresse) {
  if (!listeNoire) return true;
  std::string adresse = TexteAdresse(aAdresse);
  if (listeNoire->EstAutorise(adresse)) return true;
  const TAdresseSuivie* suivie = listeNoire->Adresse(adresse);
  FermerConnexionCourante(MDA_AdresseIpBlacklistee, suivie ? listeNoire->DureeAdresse : 0);
  return false;
}

bool TCommunicationTcpServeur::LireChiffrements(int32_t aIdent, TypeChiffrementConnexion& aEnvoi,
                                                TypeChiffrementConnexion& aReception) {
  PConnexion c = Connexion(aIdent);
  if (!c) return false;
  aEnvoi = c->chiffrementEnvoi;
  aReception = c->chiffrementReception;
  return true;
}

bool TCommunicationTcpServeur::EcrireChiffrements(int32_t aIdent, const TypeChiffrementConnexion& aEnvoi,
                                                  const TypeChiffrementConnexion& aReception) {
  PConnexion c = Connexion(aIdent);
  if (!c) return false;
  c->chiffrementEnvoi = aEnvoi;
  c->chiffrementReception = aReception;
  return true;
}

TFluxTransfert* TCommunicationTcpServeur::FluxReception(int32_t aIdent, bool aCreer) {
  PConnexion c = Connexion(aIdent);
  if (!c) return nullptr;
  if (aCreer) c->fluxReception = std::make_unique<TFluxTransfert>();
  return c->fluxReception.get();
}

TFluxTransfert* TCommunicationTcpServeur::FluxEnvoi(int32_t aIdent, bool aCreer) {
  PConnexion c = Connexion(aIdent);
  if (!c) return nullptr;
  if (aCreer) c->fluxEnvoi = std::make_unique<TFluxTransfert>();
  return c->fluxEnvoi.get();
}

void TCommunicationTcpServeur::LibererFluxReception(int32_t aIdent) {
  if (PConnexion c = Connexion(aIdent)) c->fluxReception.reset();
}

void TCommunicationTcpServeur::LibererFluxEnvoi(int32_t aIdent) {
  if (PConnexion c = Connexion(aIdent)) c->fluxEnvoi.reset();
}

void TCommunicationTcpServeur::AjouterClientAContacter(const std::string& aAdresse, const std::string& aPort,
                                                       const std::string& aDescription) {
  TypeClientAContacter c;
  c.adresse = aAdresse.substr(0, 60);
  c.port = aPort.substr(0, 32);
  c.description = aDescription.substr(0, 48);
  clientsAContacter.push_back(c);
  if (SurChangementClientsAContacter) SurChangementClientsAContacter();
}

void TCommunicationTcpServeur::AjouterClientAContacter(const uint8_t aEntree[143]) {
  AjouterClientAContacter(ShortString<60>::DepuisImage(aEntree).Texte(),
                          ShortString<32>::DepuisImage(aEntree + 61).Texte(),
                          ShortString<48>::DepuisImage(aEntree + 94).Texte());
}

void TCommunicationTcpServeur::ContacterClients() {
  bool lance = false;
  for (size_t i = 0; i < clientsAContacter.size(); ++i) {
    TypeClientAContacter& cc = clientsAContacter[i];
    if (cc.identConnexion != 0 || cc.enCours) continue;
    int port = ResoudrePort(cc.port, "tcp");
    if (port < 0) continue;
    QTcpSocket* s = new QTcpSocket(contexte);
    // Straight to the client post, never through the system's proxy.
    s->setProxy(QNetworkProxy::NoProxy);
    cc.socket = s;
    cc.enCours = true;
    lance = true;
    QObject::connect(s, &QTcpSocket::connected, contexte, [this, s, i] {
      if (i >= clientsAContacter.size() || clientsAContacter[i].socket != s) return;
      s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
      PConnexion c = NouvelleConnexion(s, AdresseSocket(s));
      clientsAContacter[i].enCours = false;
      if (c) {
        clientsAContacter[i].identConnexion = c->identConnexion;
        AdmettreConnexion(c, false);
      }
      if (SurChangementClientsAContacter) SurChangementClientsAContacter();
    });
    QObject::connect(s, &QTcpSocket::errorOccurred, contexte, [this, s, i](QAbstractSocket::SocketError) {
      if (i < clientsAContacter.size() && clientsAContacter[i].socket == s &&
          clientsAContacter[i].identConnexion == 0) {
        clientsAContacter[i].enCours = false;
        clientsAContacter[i].socket = nullptr;
        s->deleteLater();
      }
    });
    std::string adresse = SansBlancs(cc.adresse);
    QHostAddress ip;
    if (ip.setAddress(QString::fromStdString(adresse)) && ip.protocol() == QAbstractSocket::IPv4Protocol)
      s->connectToHost(ip, static_cast<quint16>(port));
    else
      s->connectToHost(QString::fromStdString(cc.adresse), static_cast<quint16>(port));
  }
  if (lance && SurChangementClientsAContacter) SurChangementClientsAContacter();
}

void TCommunicationTcpServeur::RepondreLogin(int32_t aIdent, int16_t aValeur) {
  uint8_t corps[2] = {static_cast<uint8_t>(aValeur & 0xFF), static_cast<uint8_t>((aValeur >> 8) & 0xFF)};
  EnvoyerMessage(AdresseConnexion(aIdent), CM_REPONDRE_LOGIN, corps, 2);
}

void TCommunicationTcpServeur::RepondreIdentification(int32_t aIdent, bool aSousConnexion, const uint8_t* aDonnees,
                                                      uint32_t aTaille) {
  if (!Connexion(aIdent)) return;
  std::vector<uint8_t> corps(aDonnees, aDonnees + aTaille);
  if (!aSousConnexion && !corps.empty()) corps[0] = 0;
  EnvoyerMessage(AdresseConnexion(aIdent), CM_REPONDRE_IDENTIFICATION, corps.data(), aTaille);
}

void TCommunicationTcpServeur::RepondreAuthentification(int32_t aIdent, const uint8_t* aDonnees, bool aAvecCle,
                                                        uint32_t aTaille) {
  if (!Connexion(aIdent)) return;
  std::vector<uint8_t> corps(aDonnees, aDonnees + aTaille);
  if (!aAvecCle && corps.size() >= 49)
    for (int i = 33; i < 49; ++i) corps[i] = OctetAleatoire();
  EnvoyerMessage(AdresseConnexion(aIdent), CM_REPONDRE_AUTHENTIFICATION, corps.data(), aTaille);
}

void TCommunicationTcpServeur::EnvoyerIdentConnexion(int32_t aIdent, int32_t aIdentLocal, int32_t aIdentNouveau) {
  uint8_t corps[8];
  EcrireEntier(corps, aIdentLocal);
  EcrireEntier(corps + 4, aIdentNouveau);
  EnvoyerMessage(AdresseConnexion(aIdent), CM_ENVOYER_IDENT_CONNEXION, corps, 8);
}

void TCommunicationTcpServeur::RepondreSousConnexion(int32_t aIdent) {
  if (PConnexion c = Connexion(aIdent); c && c->identParent != c->identConnexion)
    EnvoyerIdentConnexion(c->identParent, c->numeroDemande, c->identConnexion);
}

void TCommunicationTcpServeur::SignalerDebutRequete(bool aRetenir) { SignalerRequete(CM_DEBUT_REQUETE, aRetenir); }
void TCommunicationTcpServeur::SignalerFinRequete(bool aRetenir) { SignalerRequete(CM_FIN_REQUETE, aRetenir); }

void TCommunicationTcpServeur::SignalerRequete(uint32_t aCode, bool aRetenir) {
  retenirEnvoi = aRetenir;
  EnvoyerEntete({0, 1}, aCode);
  retenirEnvoi = false;
}

void TCommunicationTcpServeur::EnvoyerOrdreModification(const uint8_t* aDonnees, uint32_t aTaille) {
  EnvoyerMessage({0, 1}, CM_ENVOYER_ORDRE_MODIF, aDonnees, aTaille);
}

void TCommunicationTcpServeur::EnvoyerOrdreModificationUtilisateur(const uint8_t* aDonnees, uint32_t aTaille,
                                                                   bool aTous) {
  EnvoyerMessage({0, static_cast<uint8_t>(aTous ? 0 : 1)}, CM_ENVOYER_ORDRE_MODIF_UTIL, aDonnees, aTaille);
}

void TCommunicationTcpServeur::RepondreTraitementLong(const AdresseMessage& aAdresse, uint8_t aOctet) {
  EnvoyerMessage(aAdresse, CM_REPONDRE_TRAITEMENT_LONG, &aOctet, 1);
}

void TCommunicationTcpServeur::SignalerTraitementLong(const AdresseMessage& aAdresse, const std::string& aTexte) {
  uint8_t corps[202] = {};
  corps[0] = etatTraitementLong;
  ShortString<200>(aTexte).Ecrire(corps + 1);
  EnvoyerMessage({aAdresse.identConnexion, 4}, CM_TRAITEMENT_LONG_MODIFIE, corps, 202);
}

void TCommunicationTcpServeur::RepondreDemandeModeExclusif(const AdresseMessage& aAdresse, uint8_t aOctet) {
  EnvoyerMessage(aAdresse, CM_REPONDRE_DEM_MODE_EXCLUSIF, &aOctet, 1);
}

void TCommunicationTcpServeur::RepondreLiberationModeExclusif(const AdresseMessage& aAdresse, uint8_t aOctet) {
  EnvoyerMessage(aAdresse, CM_REPONDRE_LIB_MODE_EXCLUSIF, &aOctet, 1);
}

void TCommunicationTcpServeur::RepondreRequeteHttpVide(int32_t aIdent) {
  EnvoyerEntete(AdresseConnexion(aIdent), CM_REPONSE_HTTP_VIDE);
}
