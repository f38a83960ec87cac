#include <arpa/inet.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <QHostAddress>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <random>

#include "link/TypesMessages.h"
#include "link/VclCommTcp.h"
#include "link/VclCommTcpOutils.h"
#include "platform/BoucleEvenements.h"
#include "platform/Format.h"
#include "store/Traduction.h"

using namespace VclCommTcp_detail;

// ---------------------------------------------------------------------------
// TCommunicationTcpClient

TCommunicationTcpClient::TCommunicationTcpClient() {
  timerPompe = new QTimer(contexte);
  timerPompe->setSingleShot(true);
  timerPompe->setInterval(5);
  timerPompe->setTimerType(Qt::PreciseTimer);
  QObject::connect(timerPompe, &QTimer::timeout, contexte, [this] { Pomper(); });
  // One link carries every relayed client's traffic: a larger turn.
  budgetTramesTour = 1024;
  budgetOctetsTour = 1048576;
  Enregistrer(
      this, ER_TCPc,
      {{CM_ENVOYER_INFOS_VERSION,
        [this](const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t* d, uint32_t t) {
          if (!AccepterReponse(CM_ENVOYER_INFOS_VERSION)) return true;
          if (t == 20) {
            versionServeur = {LireUInt32LE(d + 4), LireUInt32LE(d + 8), LireUInt32LE(d + 12), LireUInt32LE(d + 16)};
            ReponseOk();
          } else {
            ReponseEchec();
          }
          return true;
        }},
       {CM_ENVOYER_IDENT_CONNEXION,
        [this](const sockaddr_in&, const AdresseMessage& m, uint32_t, const uint8_t* d, uint32_t) {
          int32_t identLocal = LireEntier(d), identServeur = LireEntier(d + 4);
          if (identLocal == 0) identConnexion = m.identConnexion;
          if (SurIdentConnexion) SurIdentConnexion(identLocal, identServeur);
          if (SurCommunicationPrete) SurCommunicationPrete(this, identServeur);
          if (identLocal == 0) EnvoyerHostClient(AdresseConnexion(0));
          if (identLocal == 0 && OnVerifierVersionServeur) {
            TVersionHost v;
            RecupererVersionServeur(v);
            if (!OnVerifierVersionServeur(this, versionServeur)) Desactiver(MDA_VersionsIncompatibles, false);
          }
          return true;
        }},
       {CM_DEBUT_REQUETE,
        [this](const sockaddr_in&, const AdresseMessage& m, uint32_t, const uint8_t*, uint32_t) {
          if (SurDebutRequete) SurDebutRequete(this, m.identConnexion);
          return true;
        }},
       {CM_FIN_REQUETE,
        [this](const sockaddr_in&, const AdresseMessage& m, uint32_t, const uint8_t*, uint32_t) {
          if (SurFinRequete) SurFinRequete(this, m.identConnexion);
          return true;
        }},
       {CM_REPONDRE_ORDRE_UTIL,
        [this](const sockaddr_in&, const AdresseMessage& m, uint32_t, const uint8_t* d, uint32_t) {
          int32_t valeur = LireEntier(d + 1);
          // The result byte is taken as it came: a refused order fails the wait and is
          // passed on as refused (a relayed client must not see a failure as a success).
          if (m.identConnexion == identConnexion || m.identConnexion == 0) {
            if (AccepterReponse(CM_REPONDRE_ORDRE_UTIL)) {
              valeurReponse = valeur;
              if (d[0])
                ReponseOk();
              else
                ReponseEchec();
            }
          }
          if (SurReponseOrdre) SurReponseOrdre(m.identConnexion, d[0], valeur);
          return true;
        }},
       {CM_REPONDRE_TRAITEMENT_LONG,
        [this](const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t* d, uint32_t t) {
          if (!AccepterReponse(CM_REPONDRE_TRAITEMENT_LONG)) return true;
          etatTraitementLong = t == 1 ? d[0] : 0;
          if (t == 1)
            ReponseOk();
          else
            ReponseEchec();
          return true;
        }},
       {CM_TRAITEMENT_LONG_MODIFIE,
        [this](const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t* d, uint32_t t) {
          if (t == 202 && SurTraitementLong) SurTraitementLong(this, d);
          return true;
        }},
       {CM_REPONSE_HTTP_VIDE,
        [](const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*, uint32_t) { return true; }}});
}

TCommunicationTcpClient::~TCommunicationTcpClient() {
  if (actif) Fermer(MDA_Aucun);
  ReponseEchec();
}

QTcpSocket* TCommunicationTcpClient::SocketActive() const { return modeConnexion == 0 ? socketClient : socketAccepte; }

bool TCommunicationTcpClient::Connecte() const {
  QTcpSocket* s = SocketActive();
  return s && s->state() == QAbstractSocket::ConnectedState;
}

void TCommunicationTcpClient::Connecte(QTcpSocket* aSocket) {
  CodeErreur = 0;
  // Small frames leave at once (the option only holds on a connected socket).
  aSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  IpServeur = aSocket->peerAddress().toString().toStdString();
  if (SurConnexion) SurConnexion(this, identConnexion, 0);
  RelancerMaintien();
}

void TCommunicationTcpClient::Lire(QPointer<QTcpSocket> aSocket) {
  if (!aSocket || aSocket != SocketActive()) return;
  if (LireSocket(aSocket, fileReception, chiffrementReception))
    QTimer::singleShot(0, contexte, [this, aSocket] { Lire(aSocket); });
}

void TCommunicationTcpClient::BrancherLecture(QTcpSocket* aSocket) {
  // Read at once (no posted event per frame). The channel signal is also
  // emitted when a handler waits on the loop inside a read; the loss of the
  // link stays queued, so what was read before it is dispatched first.
  QPointer<QTcpSocket> p(aSocket);
  QObject::connect(aSocket, &QTcpSocket::channelReadyRead, contexte, [this, p](int) { Lire(p); });
  QObject::connect(aSocket, &QTcpSocket::bytesWritten, contexte, [this, p](qint64) {
    if (p && p == SocketActive() && octetsEnFile > 0) Pomper();
  });
  QObject::connect(
      aSocket, &QTcpSocket::disconnected, contexte,
      [this, p] {
        if (!p || p != SocketActive()) return;
        if (p->bytesAvailable() > 0) LireSocket(p, fileReception, chiffrementReception);
        Perdu(p);
      },
      Qt::QueuedConnection);
}

void TCommunicationTcpClient::FileEnvoiDepassee(QTcpSocket* aSocket) {
  if (causePerte.empty())
    causePerte = Format(TraduireCle("LienFileEnvoiServeurDepassee"),
                        {std::to_string(aSocket->bytesToWrite() + OctetsEnFile(0)), std::to_string(plafondFileEnvoi)});
  aSocket->abort();
}

void TCommunicationTcpClient::Perdu(QTcpSocket* aSocket) {
  if (aSocket != SocketActive()) return;
  if (causePerte.empty()) {
    const auto e = aSocket->error();
    causePerte = e == QAbstractSocket::RemoteHostClosedError || e == QAbstractSocket::UnknownSocketError
                     ? TraduireCle("LienFermeeParServeur")
                     : aSocket->errorString().toStdString();
  }
  if (actif) {
    Desactiver(MDA_Aucun, false);
    if (SurDeconnexion) SurDeconnexion(this, identConnexion, 0);
  }
}

bool TCommunicationTcpClient::Ouvrir() {
  identConnexion = 0;
  causePerte.clear();
  ViderFiles();
  fileEnvoi.Vider();
  fileReception.Vider();
  chiffrementEnvoi = {};
  chiffrementReception = {};
  reponsesPerimees.Vider();
  if (modeConnexion == 1) {
    int port = ResoudrePort(portLocal, "tcp");
    if (port < 0) return false;
    socketEcoute = new QTcpServer(contexte);
    socketEcoute->setProxy(QNetworkProxy::NoProxy);
    QObject::connect(socketEcoute, &QTcpServer::newConnection, contexte, [this] {
      while (QTcpSocket* s = socketEcoute->nextPendingConnection()) {
        if (socketAccepte) {
          // Only the first connection is the link; others are closed unread.
          s->abort();
          s->deleteLater();
          continue;
        }
        socketAccepte = s;
        BrancherLecture(s);
        Connecte(s);
      }
    });
    if (!socketEcoute->listen(QHostAddress::AnyIPv4, static_cast<quint16>(port))) {
      delete socketEcoute;
      socketEcoute = nullptr;
      return false;
    }
    return TCommunicationTcp::Ouvrir();
  }
  if (modeConnexion != 0) return false;
  int port = ResoudrePort(portDistant, "tcp");
  if (port < 0) return false;
  socketClient = new QTcpSocket(contexte);
  QTcpSocket* s = socketClient;
  // Straight to the server it was given: the system's proxy (http_proxy on managed
  // workstations) would take any non-loopback peer.
  s->setProxy(QNetworkProxy::NoProxy);
  QObject::connect(s, &QTcpSocket::connected, contexte, [this, s] { Connecte(s); });
  BrancherLecture(s);
  QObject::connect(
      s, &QTcpSocket::errorOccurred, contexte,
      [this, p = QPointer<QTcpSocket>(s)](QAbstractSocket::SocketError e) {
        if (!p || p != SocketActive()) return;
        ErreurSocket(p, static_cast<int>(e));
        // A connection that never came up is lost as well.
        if (p->state() != QAbstractSocket::ConnectedState) Perdu(p);
      },
      Qt::QueuedConnection);
  // A local address given is the connection's source (a host with several).
  QHostAddress locale;
  if (locale.setAddress(QString::fromStdString(SansBlancs(adresseLocale))) &&
      locale.protocol() == QAbstractSocket::IPv4Protocol && locale != QHostAddress(QHostAddress::AnyIPv4))
    s->bind(locale);
  std::string adresse = SansBlancs(adresseDistante);
  QHostAddress ip;
  if (ip.setAddress(QString::fromStdString(adresse)) && ip.protocol() == QAbstractSocket::IPv4Protocol)
    s->connectToHost(ip, static_cast<quint16>(port));
  else
    s->connectToHost(QString::fromStdString(adresseDistante), static_cast<quint16>(port), QIODevice::ReadWrite,
                     QAbstractSocket::IPv4Protocol);
  return TCommunicationTcp::Ouvrir();
}

bool TCommunicationTcpClient::Fermer(TypeModeDeconnexionApplicatif aCause) {
  TCommunicationTcp::Fermer(aCause);
  ViderFiles();
  chiffrementEnvoi = {};
  chiffrementReception = {};
  if (socketClient) FermerSocket(socketClient);
  socketClient = nullptr;
  if (socketAccepte) FermerSocket(socketAccepte);
  socketAccepte = nullptr;
  if (socketEcoute) {
    socketEcoute->close();
    socketEcoute->deleteLater();
    socketEcoute = nullptr;
  }
  reponsesPerimees.Vider();
  ReponseEchec();
  return true;
}

void TCommunicationTcpClient::EnvoyerPaquet(const AdresseMessage& aAdresse, const uint8_t* aPaquet, uint32_t aTaille) {
  if (aAdresse.mode != 2) return;
  const uint8_t* envoye = nullptr;
  uint32_t taille = 0;
  if (!ChiffrerPaquet(aPaquet, aTaille, envoye, taille, chiffrementEnvoi)) return;
  QTcpSocket* s = SocketActive();
  if (!s || s->state() != QAbstractSocket::ConnectedState) return;
  // The kernel is asked only when what was written since its last figure could reach the bound.
  if (octetsEnFile == 0 && (enAvanceBorne < fileSocket || EnAvance(s) < fileSocket)) {
    EnvoyerOctets(s, envoye, taille);
    enAvanceBorne += taille;
    return;
  }
  // A frame to an ident that already has frames waiting goes behind them, whoever sends it.
  int32_t origine = origineEnvoi;
  auto d = destinations.find(aAdresse.identConnexion);
  if (d != destinations.end()) origine = d->second.first;
  auto& [lOrigine, lNombre] = destinations[aAdresse.identConnexion];
  lOrigine = origine;
  ++lNombre;
  TFileOrigine& f = files[origine];
  // The relay's own frames (and a plain client's) keep the send cap; a post's are held back by
  // not reading it.
  if (origine == 0 && f.octets + s->bytesToWrite() > plafondFileEnvoi) {
    FileEnvoiDepassee(s);
    return;
  }
  // A post that had nothing waiting (a request that comes alone) does not wait for the others'
  // turns: what stands ahead of it is then what the socket holds, however many posts upload.
  if (origine != 0 && f.trames.empty()) nouvelles.push_back(origine);
  f.trames.emplace_back(envoye, envoye + taille);
  f.destinations.push_back(aAdresse.identConnexion);
  f.octets += taille;
  octetsEnFile += taille;
  if (octetsEnFile > hautNiveau) saturee = true;
  Pomper();
}

int64_t TCommunicationTcpClient::EnAvance(QTcpSocket* aSocket) {
  enAvanceBorne = DemanderEnAvance(aSocket);
  return enAvanceBorne;
}

int64_t TCommunicationTcpClient::DemanderEnAvance(QTcpSocket* aSocket) {
  int64_t n = aSocket->bytesToWrite();
  noyauVide = n == 0;
  const qintptr fd = aSocket->socketDescriptor();
  if (fd < 0) return n;
  // Everything the kernel holds, in flight included: on a slow line it waits in the line's queue.
  int enFile = 0;
  if (::ioctl(int(fd), SIOCOUTQ, &enFile) == 0) n += enFile;
  noyauVide = noyauVide && enFile == 0;
  // A server that reads slowly holds what it was sent unread, acknowledged and out of the kernel's
  // sight: its window then offers that much less than it did when it had read everything.
  tcp_info ti{};
  socklen_t longueur = sizeof ti;
  if (::getsockopt(int(fd), IPPROTO_TCP, TCP_INFO, &ti, &longueur) != 0 ||
      longueur < offsetof(tcp_info, tcpi_snd_wnd) + sizeof ti.tcpi_snd_wnd)
    return n;
  const uint64_t maintenant = TickCountMs();
  const int64_t fenetre = ti.tcpi_snd_wnd;
  if (fenetre > fenetrePlusLarge) {
    if (fenetrePlusLarge >= 0) elargissement += uint64_t(fenetre - fenetrePlusLarge);
    fenetrePlusLarge = fenetre;
  }
  // A window not seen again for 2 s may have shrunk for good: what is held is then taken as less,
  // never as more (the link is never starved on a stale figure).
  if (fenetre >= fenetreMax || maintenant - fenetreMaxMs > 2000) {
    fenetreMax = fenetre;
    fenetreMaxMs = maintenant;
  }
  const int64_t maintenantUs =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
  const uint64_t bord = ti.tcpi_bytes_acked + ti.tcpi_snd_wnd;
  if (!bordConnu || bord != bordFenetre) {
    // How often the server is seen reading while frames wait (a read shows as a jump of the edge;
    // an acknowledgement alone moves it by less than a window step). A server that reads in
    // bursts is seen every read or two: it is taken as reading on for that long, and what stands
    // ahead may cover half of it.
    if (bordConnu && octetsEnFile > 0 && bord >= bordFenetre + SautLectureAmont) {
      if (lectureVueUs > 0) {
        const int64_t intervalle = std::min(maintenantUs - lectureVueUs, HorizonLectureAmontMaxUs);
        intervalleBordUs = intervalleBordUs == 0 ? intervalle : (3 * intervalleBordUs + intervalle) / 4;
      }
      lectureVueUs = maintenantUs;
    }
    bordFenetre = bord;
    bordFenetreMs = maintenant;
    bordFenetreUs = maintenantUs;
    bordConnu = true;
  }
  if (ti.tcpi_bytes_acked != ackVu || fenetre != fenetreVue) {
    ackVu = ti.tcpi_bytes_acked;
    fenetreVue = fenetre;
    vuUs = maintenantUs;
  }
  rttMinUs = ti.tcpi_min_rtt;
  int64_t nonLu = fenetreMax - fenetre;
  // A window offered whole says the server had read all it had received: it cannot hold unread
  // more than it has received since (the window's own figure counts the kernel's buffers, larger).
  const uint64_t recus = ti.tcpi_bytes_acked;
  if (nonLu <= 0) ackToutLu = recus;
  nonLu = std::min<int64_t>(nonLu, int64_t(recus - std::min(ackToutLu, recus)));
  // The server's end says what it has read only when it acknowledges what it is sent: in between
  // it is taken as reading on at the line's rate (a little faster, or a faster reader would never
  // show), for two frames' time (20 ms at least), or one and a half times the usual wait between
  // two reads seen, after its window's edge last moved.
  if (debitLigne > 0 && nonLu > 0) {
    const int64_t horizon = std::min(
        HorizonLectureAmontMaxUs,
        std::max({HorizonLectureAmontMinUs, 2 * int64_t(TailleEnvoyerStream) * 1000000 / debitLigne,
                  3 * intervalleBordUs / 2}));
    const int64_t fin = std::min(maintenantUs, bordFenetreUs + horizon);
    if (fin > vuUs)
      nonLu = std::max<int64_t>(0, nonLu - int64_t(double(debitLigne) * GainLectureAmont * double(fin - vuUs) / 1e6));
  }
  return n + nonLu;
}

bool TCommunicationTcpClient::Relancer(int64_t aEnAvance) const {
  // The server offers its window again only once it has read a good part of it: with the kernel
  // empty and the window's edge still for as long as the line takes what was thought held beyond
  // the bound, one frame is sent, whose acknowledgement says how much it really holds.
  if (!noyauVide || !bordConnu) return false;
  int64_t attente = 5;
  if (debitLigne > 0)
    attente = std::max<int64_t>(attente, (aEnAvance - fileSocket + TailleEnvoyerStream) * 1000 / debitLigne);
  return TickCountMs() - bordFenetreMs >= uint64_t(attente);
}

void TCommunicationTcpClient::MesurerLigne() {
  if (!bordConnu) return;
  const uint64_t maintenant = TickCountMs();
  if (mesureDebutMs != 0 && maintenant - mesureDebutMs < 100) return;
  if (mesureDebutMs != 0 && mesureSaturee) {
    // The window's right edge moves as the server reads, whether what it had not read yet waited
    // in the line or in its own buffer; a window that widened moved it by as much, nothing read.
    const int64_t lus = std::max<int64_t>(
        0, static_cast<int64_t>(bordFenetre - mesureBord) - static_cast<int64_t>(elargissement - mesureElargissement));
    const int64_t debit = lus * 1000 / static_cast<int64_t>(maintenant - mesureDebutMs);
    debitLigne = debitLigne == 0 ? debit : (3 * debitLigne + debit) / 4;
    const int64_t delai = int64_t(rttMinUs / 1000) + std::max<int64_t>(DelaiLigneAmontMs, intervalleBordUs / 2000);
    fileSocket = std::clamp<int64_t>(debitLigne * delai / 1000, FileSocketAmontMin, FileSocketAmontMax);
  }
  mesureDebutMs = maintenant;
  mesureBord = bordFenetre;
  mesureElargissement = elargissement;
  mesureSaturee = octetsEnFile > 0;
}

size_t TCommunicationTcpClient::TramesEnFile(int32_t aOrigine) const {
  auto it = files.find(aOrigine);
  return it == files.end() ? 0 : it->second.trames.size();
}

int64_t TCommunicationTcpClient::OctetsEnFile(int32_t aOrigine) const {
  auto it = files.find(aOrigine);
  return it == files.end() ? 0 : it->second.octets;
}

bool TCommunicationTcpClient::LectureRetenue(int32_t aOrigine) const {
  if (octetsEnFile >= plafondAmont) return true;
  return saturee && OctetsEnFile(aOrigine) > partPoste;
}

void TCommunicationTcpClient::Pomper() {
  QTcpSocket* s = SocketActive();
  if (!s || s->state() != QAbstractSocket::ConnectedState) return;
  int64_t enAvance = EnAvance(s);
  MesurerLigne();
  while (octetsEnFile > 0 && (enAvance < fileSocket || Relancer(enAvance))) {
    // The relay's own frames first, then the next frame of a post that had nothing waiting, then
    // one frame of each post in turn.
    auto it = files.find(0);
    while (it == files.end() && !nouvelles.empty()) {
      it = files.find(nouvelles.front());
      nouvelles.pop_front();
    }
    if (it == files.end()) {
      it = files.upper_bound(derniereOrigine);
      if (it == files.end()) it = files.begin();
      derniereOrigine = it->first;
    }
    TFileOrigine& f = it->second;
    const std::vector<uint8_t> trame = std::move(f.trames.front());
    const int32_t destination = f.destinations.front();
    f.trames.pop_front();
    f.destinations.pop_front();
    f.octets -= static_cast<int64_t>(trame.size());
    octetsEnFile -= static_cast<int64_t>(trame.size());
    if (f.trames.empty()) files.erase(it);
    if (auto d = destinations.find(destination); d != destinations.end() && --d->second.second <= 0)
      destinations.erase(d);
    EnvoyerOctets(s, trame.data(), static_cast<uint32_t>(trame.size()));
    if (s != SocketActive() || s->state() != QAbstractSocket::ConnectedState) return;
    // The kernel is asked again only once what was written since could reach the bound.
    enAvanceBorne += static_cast<int64_t>(trame.size());
    enAvance = enAvanceBorne < fileSocket ? enAvanceBorne : EnAvance(s);
  }
  // A window in which the queues ran dry says nothing of what the line could take.
  if (octetsEnFile == 0) mesureSaturee = false;
  if (octetsEnFile < basNiveau) saturee = false;
  // The kernel says nothing when the server acknowledges what it held: looked at again about when
  // what stands ahead should be below the bound, or soon (a frame waiting for it waits that much).
  if (octetsEnFile > 0 && !timerPompe->isActive()) {
    int64_t ms = 5;
    if (debitLigne > 0)
      ms = std::clamp<int64_t>((enAvance - fileSocket) * 1000 / int64_t(double(debitLigne) * GainLectureAmont) + 1, 1,
                               2);
    timerPompe->start(int(ms));
  }
}

void TCommunicationTcpClient::ViderFiles() {
  files.clear();
  nouvelles.clear();
  destinations.clear();
  octetsEnFile = 0;
  saturee = false;
  derniereOrigine = 0;
  fileSocket = FileSocketAmont;
  enAvanceBorne = 0;
  fenetreMax = -1;
  fenetrePlusLarge = -1;
  elargissement = 0;
  fenetreVue = -1;
  bordConnu = false;
  intervalleBordUs = 0;
  lectureVueUs = 0;
  ackToutLu = 0;
  debitLigne = 0;
  mesureDebutMs = 0;
  mesureSaturee = false;
  if (timerPompe) timerPompe->stop();
}

bool TCommunicationTcpClient::TraiterEnvoyerHost(const sockaddr_in&, const AdresseMessage& aAdresse, uint32_t,
                                                 const uint8_t* aDonnees, uint32_t aTaille) {
  if (aTaille != TypeEnvoiHostServeur::Taille) return true;
  TypeEnvoiHostServeur h;
  h.Lire(aDonnees);
  return RecevoirHostServeur(aAdresse.identConnexion, h);
}

bool TCommunicationTcpClient::TraiterDemanderHost(const sockaddr_in&, const AdresseMessage& aAdresse, uint32_t,
                                                  const uint8_t*, uint32_t) {
  EnvoyerHostClient(AdresseConnexion(aAdresse.identConnexion));
  return true;
}

bool TCommunicationTcpClient::TraiterDeconnexion(const sockaddr_in&, const AdresseMessage& aAdresse, uint32_t,
                                                 const uint8_t* aDonnees, uint32_t aTaille) {
  // The server ends this end's own connection: the link goes for that reason.
  if (aTaille == 16 && (aAdresse.identConnexion == 0 || aAdresse.identConnexion == identConnexion) &&
      causePerte.empty())
    causePerte = Format(TraduireCle("LienDeconnexionParServeur"), {std::to_string(aDonnees[0])});
  if (aTaille == 16 && OnDeconnexionApplicatif) {
    TDateTime parametre;
    std::memcpy(&parametre, aDonnees + 8, 8);
    OnDeconnexionApplicatif(this, aAdresse.identConnexion, static_cast<TypeModeDeconnexionApplicatif>(aDonnees[0]),
                            parametre);
  }
  distributionArretee = true;
  return false;
}

bool TCommunicationTcpClient::DefinirModeExclusifConnexion(bool aActif, int32_t) {
  return ChangerDrapeau(modeExclusifConnexion, aActif);
}

bool TCommunicationTcpClient::DefinirModeExclusif(bool aActif) { return ChangerDrapeau(modeExclusif, aActif); }

bool TCommunicationTcpClient::DefinirVerrou(bool aActif, int32_t) { return ChangerDrapeau(verrouConnexion, aActif); }

bool TCommunicationTcpClient::DefinirVerrouGlobal(bool aActif) { return ChangerDrapeau(verrouModeExclusif, aActif); }

void TCommunicationTcpClient::MaintenirConnexion() {
  if (Connecte()) EnvoyerEntete(AdresseConnexion(0), 0);
}

bool TCommunicationTcpClient::LireChiffrements(int32_t, TypeChiffrementConnexion& aEnvoi,
                                               TypeChiffrementConnexion& aReception) {
  aEnvoi = chiffrementEnvoi;
  aReception = chiffrementReception;
  return true;
}

bool TCommunicationTcpClient::EcrireChiffrements(int32_t, const TypeChiffrementConnexion& aEnvoi,
                                                 const TypeChiffrementConnexion& aReception) {
  chiffrementEnvoi = aEnvoi;
  chiffrementReception = aReception;
  return true;
}

TFluxTransfert* TCommunicationTcpClient::FluxReception(int32_t, bool aCreer) {
  if (aCreer) fluxReception = std::make_unique<TFluxTransfert>();
  return fluxReception.get();
}

TFluxTransfert* TCommunicationTcpClient::FluxEnvoi(int32_t, bool aCreer) {
  if (aCreer) fluxEnvoi = std::make_unique<TFluxTransfert>();
  return fluxEnvoi.get();
}

void TCommunicationTcpClient::LibererFluxReception(int32_t) {
  fluxReception.reset();
  if (AccepterReponse(CM_SAUVER_STREAM)) ReponseOk();
}

void TCommunicationTcpClient::LibererFluxEnvoi(int32_t) {
  fluxEnvoi.reset();
  // A stream the server asked for (CM_SAUVER_STREAM) has been received in full.
  if (AccepterReponse(CM_SAUVER_STREAM)) ReponseOk();
}

void TCommunicationTcpClient::DebutTransfert() {
  transfertEnCours = true;
  if (SurDebutTransfert) SurDebutTransfert();
}

void TCommunicationTcpClient::FinTransfert() {
  finTransfertEnCours = true;
  if (SurFinTransfert) SurFinTransfert();
  finTransfertEnCours = false;
  transfertEnCours = false;
}

void TCommunicationTcpClient::DemanderStream(const AdresseMessage& aAdresse, TypeGenreStream aGenre) {
  if (aGenre == StreamBase) {
    DebutTransfert();
  } else if (finTransfertEnCours) {
    // Wait until the buffered orders have been handed over.
    TBoucleEvenements::Instance().AttendreQue([this] { return !finTransfertEnCours; }, delaiAttenteParDefaut,
                                              [this] { return !actif; });
  }
  TCommunicationTcp::DemanderStream(aAdresse, aGenre);
}

bool TCommunicationTcpClient::AccepterReponse(uint32_t aCodeReponse) {
  // The answer of a request whose wait has already given up.
  if (reponsesPerimees.Consommer(aCodeReponse)) return false;
  return !reponseRecue && codeAttendu == aCodeReponse;
}

void TCommunicationTcpClient::ReponseOk() {
  reponseRecue = true;
  reponseOk = true;
}

void TCommunicationTcpClient::ReponseEchec() {
  reponseRecue = true;
  reponseOk = false;
}

bool TCommunicationTcpClient::Attendre(int aDelai) {
  int delai = aDelai > 0 ? aDelai : delaiAttenteParDefaut;
  auto r = TBoucleEvenements::Instance().AttendreQue([this] { return reponseRecue; }, delai, [this] { return !actif; });
  if (!reponseRecue) {
    if (r == TBoucleEvenements::TResultatAttente::DelaiEcoule && actif)
      reponsesPerimees.Ajouter(codeAttendu, std::max(delai, DelaiAttenteLongue()));
    ReponseEchec();
  }
  return reponseOk;
}

bool TCommunicationTcpClient::EnvoyerEnteteEtAttendre(const AdresseMessage& aAdresse, uint32_t aCode,
                                                      uint32_t aCodeReponse, int aDelai) {
  return EnvoyerMessageEtAttendre(aAdresse, aCode, aCodeReponse, aDelai, nullptr, 0);
}

bool TCommunicationTcpClient::EnvoyerMessageEtAttendre(const AdresseMessage& aAdresse, uint32_t aCode,
                                                       uint32_t aCodeReponse, int aDelai, const void* aDonnees,
                                                       uint32_t aTaille) {
  if (!reponseRecue || !actif) return false;
  reponseRecue = false;
  reponseOk = false;
  codeAttendu = aCodeReponse;
  EnvoyerMessage(aAdresse, aCode, aDonnees, aTaille);
  return Attendre(aDelai);
}

bool TCommunicationTcpClient::RecupererVersionServeur(TVersionHost& aVersion) {
  if (versionServeur == TVersionHost{}) {
    if (!EnvoyerEnteteEtAttendre(AdresseConnexion(0), CM_DEMANDER_INFOS_VERSION, CM_ENVOYER_INFOS_VERSION, 180000)) {
      versionServeur = {};
      return false;
    }
  }
  aVersion = versionServeur;
  return true;
}

void TCommunicationTcpClient::EnvoyerInfoClientConnecte(int32_t aIdent, const std::string& aTexte) {
  uint8_t corps[101] = {};
  ShortString<100>(aTexte).Ecrire(corps);
  EnvoyerMessage(AdresseConnexion(aIdent), CM_ENVOYER_INFO_CLIENT_CONNECTE, corps, 101);
}

void TCommunicationTcpClient::DemanderIdentConnexion(int32_t aIdentLocal) {
  uint8_t corps[4];
  EcrireEntier(corps, aIdentLocal);
  EnvoyerMessage(AdresseConnexion(0), CM_DEMANDER_IDENT_CONNEXION, corps, 4);
}

bool TCommunicationTcpClient::DemanderProfilsServeur() {
  return EnvoyerEnteteEtAttendre(AdresseConnexion(0), CM_DEMANDER_PROFILS_SRV, CM_FIN_ENVOI_PROFILS_SRV, 0);
}

bool TCommunicationTcpClient::DemanderInfosUtilisateurs() {
  return EnvoyerEnteteEtAttendre(AdresseConnexion(0), CM_DEMANDER_INFOS_UTILISATEURS, CM_FIN_ENVOI_INFOS_UTILISATEURS,
                                 0);
}

bool TCommunicationTcpClient::EnvoyerOrdre(uint32_t aCode, const void* aDonnees, uint32_t aTaille, bool aSync,
                                           int32_t* aIdent) {
  if (!aSync) {
    EnvoyerMessage(AdresseConnexion(0), aCode, aDonnees, aTaille);
    return true;
  }
  bool ok = EnvoyerMessageEtAttendre(AdresseConnexion(0), aCode, CM_REPONDRE_ORDRE_UTIL, 0, aDonnees, aTaille);
  if (ok && aIdent) *aIdent = valeurReponse;
  return ok;
}

bool TCommunicationTcpClient::EnvoyerOrdreIdent(uint32_t aCode, int32_t aIdent, bool aSync) {
  uint8_t corps[4];
  EcrireEntier(corps, aIdent);
  return EnvoyerOrdre(aCode, corps, 4, aSync);
}

bool TCommunicationTcpClient::CreerUtilisateur(const std::string& aCode, int32_t& aIdent, bool aSync) {
  uint8_t corps[4] = {};
  ShortString<3>(aCode).Ecrire(corps);
  return EnvoyerOrdre(CM_CREER_UTILISATEUR, corps, 4, aSync, &aIdent);
}

bool TCommunicationTcpClient::ModifierUtilisateur(const std::vector<uint8_t>& aUtilisateurCode, bool aSync) {
  return EnvoyerOrdre(CM_MODIFIER_UTILISATEUR, aUtilisateurCode.data(), static_cast<uint32_t>(aUtilisateurCode.size()),
                      aSync);
}

bool TCommunicationTcpClient::SupprimerUtilisateur(int32_t aIdent, bool aSync) {
  return EnvoyerOrdreIdent(CM_SUPPRIMER_UTILISATEUR, aIdent, aSync);
}

bool TCommunicationTcpClient::CreerProfilUtilisateur(const uint8_t aDonnees[33], int32_t& aIdent, bool aSync) {
  return EnvoyerOrdre(CM_CREER_PROFIL_UTIL, aDonnees, 33, aSync, &aIdent);
}

bool TCommunicationTcpClient::ModifierProfilUtilisateur(const std::vector<uint8_t>& aGroupeCode, bool aSync) {
  return EnvoyerOrdre(CM_MODIFIER_PROFIL_UTIL, aGroupeCode.data(), static_cast<uint32_t>(aGroupeCode.size()), aSync);
}

bool TCommunicationTcpClient::SupprimerProfilUtilisateur(int32_t aIdent, bool aSync) {
  return EnvoyerOrdreIdent(CM_SUPPRIMER_PROFIL_UTIL, aIdent, aSync);
}

bool TCommunicationTcpClient::CreerProfilServeur(const uint8_t* aProfil632, int32_t& aIdent, bool aSync) {
  return EnvoyerOrdre(CM_CREER_PROFIL_SRV, aProfil632, 632, aSync, &aIdent);
}

bool TCommunicationTcpClient::ModifierProfilServeur(const uint8_t* aProfil632, bool aSync) {
  return EnvoyerOrdre(CM_MODIFIER_PROFIL_SRV, aProfil632, 632, aSync);
}

bool TCommunicationTcpClient::SupprimerProfilServeur(int32_t aIdent, bool aSync) {
  return EnvoyerOrdreIdent(CM_SUPPRIMER_PROFIL_SRV, aIdent, aSync);
}

bool TCommunicationTcpClient::CreerAffectation(const uint8_t* aAffectation16, int32_t& aIdent, bool aSync) {
  return EnvoyerOrdre(CM_CREER_AFFECTATION_UTIL, aAffectation16, 16, aSync, &aIdent);
}

bool TCommunicationTcpClient::ModifierAffectation(const uint8_t* aAffectation16, bool aSync) {
  return EnvoyerOrdre(CM_MODIFIER_AFFECTATION_UTIL, aAffectation16, 16, aSync);
}

bool TCommunicationTcpClient::SupprimerAffectation(int32_t aIdent, bool aSync) {
  return EnvoyerOrdreIdent(CM_SUPPRIMER_AFFECTATION_UTIL, aIdent, aSync);
}

bool TCommunicationTcpClient::SauverStream(const AdresseMessage& aAdresse, TypeGenreStream aGenre) {
  uint8_t g = aGenre;
  return EnvoyerMessageEtAttendre(aAdresse, CM_SAUVER_STREAM, CM_SAUVER_STREAM, 0, &g, 1);
}

void TCommunicationTcpClient::DemanderLogin(int32_t aIdent, int32_t aValeur1, int32_t aValeur2) {
  uint8_t corps[8];
  EcrireEntier(corps, aValeur1);
  EcrireEntier(corps + 4, aValeur2);
  EnvoyerMessage(AdresseConnexion(aIdent), CM_DEMANDER_LOGIN, corps, 8);
}

void TCommunicationTcpClient::AnnulerLogin(int32_t aIdent) {
  EnvoyerEntete(AdresseConnexion(aIdent), CM_ANNULER_LOGIN);
}

void TCommunicationTcpClient::TransmettreDemandeIdentification(int32_t aIdent, const uint8_t* aDonnees,
                                                               uint32_t aTaille) {
  EnvoyerMessage(AdresseConnexion(aIdent), CM_DEMANDER_IDENTIFICATION, aDonnees, aTaille);
}

void TCommunicationTcpClient::EnvoyerDemandeIdentification(int32_t aIdent, const TIdentiteLien& aIdentite) {
  // 16 distinct positions of 0..31, each with three random high bits.
  std::vector<uint8_t> libres(32);
  for (int i = 0; i < 32; ++i) libres[i] = static_cast<uint8_t>(i);
  for (int i = 0; i < 16; ++i) {
    std::uniform_int_distribution<int> d(0, 31 - i);
    int r = d(Alea());
    uint8_t pos = libres[r];
    libres.erase(libres.begin() + r);
    positionsIdentification[i] = static_cast<uint8_t>(pos + (OctetAleatoire() & 0xE0));
  }
  std::vector<uint8_t> trame;
  Cryptage().Chiffrer(ConstruireCleIdentification(aIdentite), positionsIdentification.data(), 16, trame);
  EnvoyerMessage(AdresseConnexion(aIdent), CM_DEMANDER_IDENTIFICATION, trame.data(),
                 static_cast<uint32_t>(trame.size()));
}

void TCommunicationTcpClient::TransmettreDemandeAuthentification(int32_t aIdent, const uint8_t* aDonnees,
                                                                 uint32_t aTaille) {
  EnvoyerMessage(AdresseConnexion(aIdent), CM_DEMANDER_AUTHENTIFICATION, aDonnees, aTaille);
}

void TCommunicationTcpClient::Disperser(const uint8_t aSource[16], uint8_t aBloc[32]) const {
  for (int i = 0; i < 32; ++i) aBloc[i] = OctetAleatoire();
  for (int i = 0; i < 16; ++i) aBloc[positionsIdentification[i] & 0x1F] = aSource[i];
}

void TCommunicationTcpClient::EnvoyerDemandeAuthentification(int32_t aIdent, const uint8_t aDefi[16],
                                                             const TIdentiteLien& aIdentite) {
  uint8_t clair[48];
  Disperser(aDefi, clair);
  for (int i = 0; i < 16; ++i) aleaAuthentification[i] = OctetAleatoire();
  std::memcpy(clair + 32, aleaAuthentification.data(), 16);
  std::vector<uint8_t> trame;
  Cryptage().Chiffrer(ConstruireCleAuthentification(aIdentite), clair, 48, trame);
  EnvoyerMessage(AdresseConnexion(aIdent), CM_DEMANDER_AUTHENTIFICATION, trame.data(),
                 static_cast<uint32_t>(trame.size()));
}

void TCommunicationTcpClient::DemanderModeExclusif(const AdresseMessage& aAdresse, uint8_t aOctet,
                                                   const std::string& aTexte) {
  uint8_t corps[202] = {};
  corps[0] = aOctet;
  ShortString<200>(aTexte).Ecrire(corps + 1);
  EnvoyerMessage(aAdresse, CM_DEMANDER_MODE_EXCLUSIF, corps, 202);
}

bool TCommunicationTcpClient::QuitterModeExclusif(const AdresseMessage& aAdresse, uint8_t aOctet1, uint8_t aOctet2,
                                                  bool aSync) {
  uint8_t corps[2] = {aOctet1, aOctet2};
  if (!aSync) {
    EnvoyerMessage(aAdresse, CM_QUITTER_MODE_EXCLUSIF, corps, 2);
    return true;
  }
  return EnvoyerMessageEtAttendre(aAdresse, CM_QUITTER_MODE_EXCLUSIF, CM_REPONDRE_LIB_MODE_EXCLUSIF, 0, corps, 2);
}

bool TCommunicationTcpClient::EnvoyerTraitementLong(const AdresseMessage& aAdresse, uint8_t aEtat,
                                                    const std::string& aTexte, bool aSync) {
  uint8_t corps[202] = {};
  corps[0] = aEtat;
  ShortString<200>(aTexte).Ecrire(corps + 1);
  if (!aSync) {
    EnvoyerMessage(aAdresse, CM_ENVOYER_TRAITEMENT_LONG, corps, 202);
    return true;
  }
  return EnvoyerMessageEtAttendre(aAdresse, CM_ENVOYER_TRAITEMENT_LONG, CM_REPONDRE_TRAITEMENT_LONG, 0, corps, 202);
}
