#include "link/VclCommTcp.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstring>
#include <random>

#include "link/TypesMessages.h"
#include "platform/BoucleEvenements.h"
#include "platform/Cp1252.h"

namespace VclCommTcp_detail {

constexpr int64_t PlafondFileEnvoi = 10485760;

std::mt19937& Alea() {
  static std::mt19937 gen{std::random_device{}()};
  return gen;
}

uint8_t OctetAleatoire() { return static_cast<uint8_t>(Alea()() & 0xFF); }

void EcrireEntier(uint8_t* p, int32_t v) { EcrireUInt32LE(p, static_cast<uint32_t>(v)); }
int32_t LireEntier(const uint8_t* p) { return static_cast<int32_t>(LireUInt32LE(p)); }

// Registers the messages of a component kind from the shared table; a code
// without handler is registered with one that accepts it and does nothing.
void Enregistrer(TCommunicationIp* aComposant, TypeEnregistreurMessage aPar,
                 const std::map<uint32_t, TTraitementMessage>& aTraitements) {
  PourMessagesDe(aPar, [&](const TDescriptionMessage& d) {
    auto it = aTraitements.find(d.code);
    TTraitementMessage t = it != aTraitements.end() ? it->second
                                                    : TTraitementMessage([](const sockaddr_in&, const AdresseMessage&,
                                                                            uint32_t, const uint8_t*, uint32_t) { return true; });
    aComposant->EnregistrerMessage(d.code, d.nom, d.tailleMin, d.tailleMax, std::move(t));
  });
}

std::string SansBlancs(const std::string& aTexte) {
  std::string s;
  for (char c : aTexte)
    if (c != ' ' && c != '\t') s += c;
  return s;
}

}  // namespace VclCommTcp_detail

using namespace VclCommTcp_detail;

std::function<void(const std::string& aTexte, int aDelaiMs)> MessageLien;

void AfficherMessageLien(const std::string& aTexte, int aDelaiMs) {
  if (MessageLien) MessageLien(aTexte, aDelaiMs);
}

int ResoudrePort(const std::string& aPort, const char* aProtocole) {
  std::string p = SansBlancs(aPort);
  if (p.empty()) return -1;
  bool numerique = true;
  for (char c : p)
    if (c < '0' || c > '9') numerique = false;
  if (numerique) {
    long v = std::strtol(p.c_str(), nullptr, 10);
    return v >= 0 && v <= 65535 ? static_cast<int>(v) : -1;
  }
  struct servent* s = getservbyname(p.c_str(), aProtocole);
  return s ? ntohs(static_cast<uint16_t>(s->s_port)) : -1;
}

// ---------------------------------------------------------------------------
// TCommunicationTcp

TCommunicationTcp::TCommunicationTcp() {
  TBoucleEvenements::Instance();
  contexte = new QObject();
  timerMaintien = new QTimer(contexte);
  timerMaintien->setSingleShot(false);
  timerMaintien->setInterval(intervalleMaintien);
  QObject::connect(timerMaintien, &QTimer::timeout, contexte, [this] { MaintenirConnexion(); });
  Enregistrer(this, ER_TCP,
              {{CM_ENVOYER_REQUETE,
                [this](const sockaddr_in&, const AdresseMessage& m, uint32_t, const uint8_t* d, uint32_t t) {
                  return TraiterEnvoyerRequete(m, d, t);
                }},
               {CM_REPONDRE_REQUETE, [this](const sockaddr_in&, const AdresseMessage& m, uint32_t, const uint8_t* d, uint32_t t) {
                  if (OnReceptionReponseRequete) OnReceptionReponseRequete(m.identConnexion, d, t);
                  return true;
                }}});
}

TCommunicationTcp::~TCommunicationTcp() { delete contexte; }

void TCommunicationTcp::SetMaintenirConnexion(bool aValeur) {
  maintenirConnexion = aValeur;
  if (!aValeur) ArreterMaintien();
}

void TCommunicationTcp::ArreterMaintien() { timerMaintien->stop(); }

void TCommunicationTcp::RelancerMaintien() {
  if (maintenirConnexion && actif) {
    timerMaintien->setInterval(intervalleMaintien);
    timerMaintien->start();
  }
}

bool TCommunicationTcp::TraiterEnvoyerRequete(const AdresseMessage& aAdresse, const uint8_t* aDonnees, uint32_t aTaille) {
  uint32_t code = LireUInt32LE(aDonnees + 2);
  if (AutoriserRequete(aAdresse.identConnexion, code)) {
    uint32_t valeur = LireUInt32LE(aDonnees + 11);
    uint32_t taille = LireUInt32LE(aDonnees + 15);
    // The parameter is what follows the head, whatever the announced size says.
    if (taille > aTaille - TailleEnteteRequete) taille = aTaille - TailleEnteteRequete;
    if (ExecuterRequete) ExecuterRequete(this, aAdresse.identConnexion, code, valeur, aDonnees + TailleEnteteRequete, taille);
  } else {
    // A refused request reads as a failure on the requester's side.
    uint8_t refus = 0;
    RepondreRequete(AdresseConnexion(aAdresse.identConnexion), &refus, 1);
  }
  return true;
}

void TCommunicationTcp::NotifierModeExclusif(bool aActif, int32_t aIdent) {
  if (OnChangementModeExclusif)
    OnChangementModeExclusif(this, aActif, genreApplication, aIdent, validationDemandeur != 0, actionDemandeur,
                             identDemandeur, infosDemandeur);
}

void TCommunicationTcp::NotifierVerrou(bool aActif, int32_t aIdent) {
  if (OnChangementVerrouModeExclusif) OnChangementVerrouModeExclusif(this, aActif, genreApplication, aIdent);
}

bool TCommunicationTcp::ChangerModeExclusif(bool aActif, uint8_t aPortee, int32_t aIdent) {
  bool change = false;
  AdresseMessage adresse;
  if (aPortee == 0) {
    change = DefinirModeExclusif(aActif);
    adresse = AdresseRetour(aIdent);
  } else if (aPortee == 1) {
    change = DefinirModeExclusifConnexion(aActif, aIdent);
    adresse = AdresseConnexion(aIdent);
  } else {
    return false;
  }
  if (change) {
    NotifierModeExclusif(aActif, aIdent);
    DiffuserModeExclusif(adresse, aPortee, aActif);
  }
  return change;
}

bool TCommunicationTcp::ChangerVerrouModeExclusif(bool aActif, uint8_t aPortee, int32_t aIdent) {
  bool change = false;
  AdresseMessage adresse;
  if (aPortee == 0) {
    change = DefinirVerrouGlobal(aActif);
    adresse = AdresseRetour(aIdent);
  } else if (aPortee == 1) {
    change = DefinirVerrou(aActif, aIdent);
    adresse = aIdent ? AdresseConnexion(aIdent) : AdresseParDefaut();
  } else {
    return false;
  }
  if (change) {
    NotifierVerrou(aActif, aIdent);
    DiffuserVerrou(adresse, aPortee, aActif);
  }
  return change;
}

bool TCommunicationTcp::Fermer(TypeModeDeconnexionApplicatif aCause) {
  TCommunicationIp::Fermer(aCause);
  ArreterMaintien();
  modeExclusif = false;
  return true;
}

void TCommunicationTcp::RepondreRequete(const AdresseMessage& aAdresse, const void* aDonnees, uint32_t aTaille) {
  EnvoyerMessage(aAdresse, CM_REPONDRE_REQUETE, aDonnees, aTaille);
}

void TCommunicationTcp::EnvoyerEntetevide(int32_t aIdent) { EnvoyerEntete(AdresseConnexion(aIdent), 0); }

void TCommunicationTcp::EnvoyerProfilServeur(const AdresseMessage& aAdresse, const uint8_t* aProfil632) {
  EnvoyerMessage(aAdresse, CM_ENVOYER_PROFIL_SRV, aProfil632, 632);
}

void TCommunicationTcp::EnvoyerProfilUtilisateur(const AdresseMessage& aAdresse, const std::vector<uint8_t>& aGroupeCode) {
  EnvoyerMessage(aAdresse, CM_ENVOYER_PROFIL_UTIL, aGroupeCode.data(), static_cast<uint32_t>(aGroupeCode.size()));
}

void TCommunicationTcp::RepondreOrdreUtilisateur(int32_t aIdent, uint8_t aResultat, int32_t aValeur) {
  uint8_t corps[5];
  corps[0] = aResultat;
  EcrireEntier(corps + 1, aValeur);
  EnvoyerMessage(AdresseConnexion(aIdent), CM_REPONDRE_ORDRE_UTIL, corps, 5);
}

void TCommunicationTcp::EnvoyerUtilisateur(const AdresseMessage& aAdresse, const std::vector<uint8_t>& aUtilisateurCode) {
  EnvoyerMessage(aAdresse, CM_ENVOYER_UTILISATEUR, aUtilisateurCode.data(), static_cast<uint32_t>(aUtilisateurCode.size()));
}

void TCommunicationTcp::EnvoyerAffectationUtilisateur(const AdresseMessage& aAdresse, const uint8_t* aAffectation16) {
  EnvoyerMessage(aAdresse, CM_ENVOYER_AFFECTATION_UTIL, aAffectation16, 16);
}

void TCommunicationTcp::EnvoyerFinProfilsServeur(const AdresseMessage& aAdresse) { EnvoyerEntete(aAdresse, CM_FIN_ENVOI_PROFILS_SRV); }

void TCommunicationTcp::EnvoyerFinInfosUtilisateurs(const AdresseMessage& aAdresse) {
  EnvoyerEntete(aAdresse, CM_FIN_ENVOI_INFOS_UTILISATEURS);
}

void TCommunicationTcp::DemanderStream(const AdresseMessage& aAdresse, TypeGenreStream aGenre) {
  uint8_t g = aGenre;
  EnvoyerMessage(aAdresse, CM_DEMANDER_STREAM, &g, 1);
}

void TCommunicationTcp::SignalerStreamPret(const AdresseMessage& aAdresse, uint8_t aGenre, int32_t aTaille) {
  uint8_t corps[8] = {};
  corps[0] = aGenre;
  EcrireEntier(corps + 4, aTaille);
  EnvoyerMessage(aAdresse, CM_STREAM_PRET, corps, 8);
}

void TCommunicationTcp::SignalerStreamRefuse(const AdresseMessage& aAdresse, uint8_t aGenre) {
  uint8_t corps[8] = {};
  corps[0] = aGenre;
  EnvoyerMessage(aAdresse, CM_STREAM_REFUSE, corps, 8);
}

void TCommunicationTcp::DemanderStreamSuivant(const AdresseMessage& aAdresse, uint8_t aGenre, int32_t aPosition) {
  uint8_t corps[12] = {};
  corps[0] = aGenre;
  EcrireEntier(corps + 4, aPosition);
  EcrireEntier(corps + 8, static_cast<int32_t>(TailleMorceauStream));
  EnvoyerMessage(aAdresse, CM_DEMANDER_STREAM_SUIVANT, corps, 12);
}

void TCommunicationTcp::EnvoyerMorceauStream(const AdresseMessage& aAdresse, uint8_t aGenre, int32_t aTaille,
                                             int32_t aPosition, const TFluxTransfert& aFlux) {
  uint8_t corps[TailleEnvoyerStream] = {};
  corps[0] = aGenre;
  int64_t disponible = static_cast<int64_t>(aFlux.donnees.size()) - aPosition;
  if (aPosition < 0 || disponible < 0) disponible = 0;
  int64_t n = std::min<int64_t>({static_cast<int64_t>(std::max(aTaille, 0)), disponible, TailleMorceauStream});
  EcrireEntier(corps + 4, static_cast<int32_t>(n));
  if (n > 0) std::memcpy(corps + 8, aFlux.donnees.data() + aPosition, static_cast<size_t>(n));
  EnvoyerMessage(aAdresse, CM_ENVOYER_STREAM, corps, TailleEnvoyerStream);
}

void TCommunicationTcp::TransmettreMorceauStream(const AdresseMessage& aAdresse, const uint8_t* aBloc4108) {
  EnvoyerMessage(aAdresse, CM_ENVOYER_STREAM, aBloc4108, TailleEnvoyerStream);
}

void TCommunicationTcp::SignalerStreamRecu(const AdresseMessage& aAdresse, uint8_t aGenre) {
  EnvoyerMessage(aAdresse, CM_STREAM_BIEN_RECU, &aGenre, 1);
}

void TCommunicationTcp::EnvoyerOctets(QTcpSocket* aSocket, const uint8_t* aDonnees, uint32_t aTaille) {
  if (!aSocket || aSocket->state() != QAbstractSocket::ConnectedState) return;
  ArreterMaintien();
  aSocket->write(reinterpret_cast<const char*>(aDonnees), aTaille);
  // The socket's write buffer is the send queue: bounded like it.
  if (aSocket->bytesToWrite() > PlafondFileEnvoi) {
    aSocket->abort();
  }
  RelancerMaintien();
}

sockaddr_in TCommunicationTcp::AdresseSocket(QTcpSocket* aSocket) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  if (aSocket) {
    bool ok = false;
    quint32 ip = aSocket->peerAddress().toIPv4Address(&ok);
    a.sin_addr.s_addr = htonl(ok ? ip : 0);
    a.sin_port = htons(aSocket->peerPort());
  }
  return a;
}

bool TCommunicationTcp::LireSocket(QTcpSocket* aSocket, TBufferDynamique& aFile, const TypeChiffrementConnexion& aReception) {
  ArreterMaintien();
  sockaddr_in adresse = AdresseSocket(aSocket);
  bool arretee = false;
  if (AutoriserAdresse(adresse)) {
    qint64 n = aSocket->bytesAvailable();
    if (n > 0) {
      QByteArray b = aSocket->read(n);
      aFile.Ajouter(b.constData(), static_cast<uint32_t>(b.size()));
    }
    RelancerMaintien();
    distributionArretee = false;
    TraiterReception(aFile, adresse, aReception);
    arretee = distributionArretee && !aFile.EstVide();
    distributionArretee = false;
  }
  RelancerMaintien();
  return arretee;
}

void TCommunicationTcp::FermerSocket(QTcpSocket* aSocket) {
  if (!aSocket) return;
  QObject::disconnect(aSocket, nullptr, contexte, nullptr);
  if (aSocket->state() == QAbstractSocket::UnconnectedState || aSocket->bytesToWrite() == 0) {
    aSocket->abort();
    aSocket->deleteLater();
    return;
  }
  QPointer<QTcpSocket> p(aSocket);
  aSocket->setParent(nullptr);
  QObject::connect(aSocket, &QAbstractSocket::disconnected, aSocket, &QObject::deleteLater);
  QObject::connect(aSocket, &QAbstractSocket::errorOccurred, aSocket, &QObject::deleteLater);
  aSocket->disconnectFromHost();
  QTimer::singleShot(delaiFermeture, [p] {
    if (p) {
      p->abort();
      p->deleteLater();
    }
  });
}

void TCommunicationTcp::ErreurSocket(QTcpSocket* aSocket, int aErreur) {
  CodeErreur = aErreur;
  ErreurEvenement = aErreur;
  int code = aErreur;
  if (SurErreurSocket && SurErreurSocket(this, aErreur, code)) return;
  // The connection loss itself is reported by the disconnect notification.
}

// ---------------------------------------------------------------------------
// TCommunicationTcpClient

TCommunicationTcpClient::TCommunicationTcpClient() {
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
  // Queued: handlers may wait on the loop, and a read queued before the loss
  // of the link is still dispatched first.
  QPointer<QTcpSocket> p(aSocket);
  QObject::connect(
      aSocket, &QTcpSocket::readyRead, contexte,
      [this, p] { Lire(p); }, Qt::QueuedConnection);
  QObject::connect(
      aSocket, &QTcpSocket::disconnected, contexte,
      [this, p] {
        if (!p || p != SocketActive()) return;
        if (p->bytesAvailable() > 0) LireSocket(p, fileReception, chiffrementReception);
        Perdu(p);
      },
      Qt::QueuedConnection);
}

void TCommunicationTcpClient::Perdu(QTcpSocket* aSocket) {
  if (aSocket != SocketActive()) return;
  if (actif) {
    Desactiver(MDA_Aucun, false);
    if (SurDeconnexion) SurDeconnexion(this, identConnexion, 0);
  }
}

bool TCommunicationTcpClient::Ouvrir() {
  identConnexion = 0;
  fileEnvoi.Vider();
  fileReception.Vider();
  chiffrementEnvoi = {};
  chiffrementReception = {};
  reponsesPerimees.clear();
  if (modeConnexion == 1) {
    int port = ResoudrePort(portLocal, "tcp");
    if (port < 0) return false;
    socketEcoute = new QTcpServer(contexte);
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
    if (!socketEcoute->listen(QHostAddress::Any, static_cast<quint16>(port))) {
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
  ReponseEchec();
  return true;
}

void TCommunicationTcpClient::EnvoyerPaquet(const AdresseMessage& aAdresse, const uint8_t* aPaquet, uint32_t aTaille) {
  if (aAdresse.mode != 2) return;
  const uint8_t* envoye = nullptr;
  uint32_t taille = 0;
  if (!ChiffrerPaquet(aPaquet, aTaille, envoye, taille, chiffrementEnvoi)) return;
  EnvoyerOctets(SocketActive(), envoye, taille);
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
  if (aTaille == 16 && OnDeconnexionApplicatif) {
    TDateTime parametre;
    std::memcpy(&parametre, aDonnees + 8, 8);
    OnDeconnexionApplicatif(this, aAdresse.identConnexion, static_cast<TypeModeDeconnexionApplicatif>(aDonnees[0]), parametre);
  }
  distributionArretee = true;
  return false;
}

bool TCommunicationTcpClient::DefinirModeExclusifConnexion(bool aActif, int32_t) {
  if (modeExclusifConnexion == aActif) return false;
  modeExclusifConnexion = aActif;
  return true;
}

bool TCommunicationTcpClient::DefinirModeExclusif(bool aActif) {
  if (modeExclusif == aActif) return false;
  modeExclusif = aActif;
  return true;
}

bool TCommunicationTcpClient::DefinirVerrou(bool aActif, int32_t) {
  if (verrouConnexion == aActif) return false;
  verrouConnexion = aActif;
  return true;
}

bool TCommunicationTcpClient::DefinirVerrouGlobal(bool aActif) {
  if (verrouModeExclusif == aActif) return false;
  verrouModeExclusif = aActif;
  return true;
}

void TCommunicationTcpClient::MaintenirConnexion() {
  if (Connecte()) EnvoyerEntete(AdresseConnexion(0), 0);
}

bool TCommunicationTcpClient::LireChiffrements(int32_t, TypeChiffrementConnexion& aEnvoi, TypeChiffrementConnexion& aReception) {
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
  auto it = reponsesPerimees.find(aCodeReponse);
  if (it != reponsesPerimees.end() && it->second > 0) {
    // The answer of a request whose wait has already given up.
    if (--it->second == 0) reponsesPerimees.erase(it);
    return false;
  }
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
    if (r == TBoucleEvenements::TResultatAttente::DelaiEcoule && actif) ++reponsesPerimees[codeAttendu];
    ReponseEchec();
  }
  return reponseOk;
}

bool TCommunicationTcpClient::EnvoyerEnteteEtAttendre(const AdresseMessage& aAdresse, uint32_t aCode, uint32_t aCodeReponse,
                                                      int aDelai) {
  return EnvoyerMessageEtAttendre(aAdresse, aCode, aCodeReponse, aDelai, nullptr, 0);
}

bool TCommunicationTcpClient::EnvoyerMessageEtAttendre(const AdresseMessage& aAdresse, uint32_t aCode, uint32_t aCodeReponse,
                                                       int aDelai, const void* aDonnees, uint32_t aTaille) {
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
  return EnvoyerEnteteEtAttendre(AdresseConnexion(0), CM_DEMANDER_INFOS_UTILISATEURS, CM_FIN_ENVOI_INFOS_UTILISATEURS, 0);
}

bool TCommunicationTcpClient::EnvoyerOrdre(uint32_t aCode, const void* aDonnees, uint32_t aTaille, bool aSync, int32_t* aIdent) {
  if (!aSync) {
    EnvoyerMessage(AdresseConnexion(0), aCode, aDonnees, aTaille);
    return true;
  }
  bool ok = EnvoyerMessageEtAttendre(AdresseConnexion(0), aCode, CM_REPONDRE_ORDRE_UTIL, 0, aDonnees, aTaille);
  if (ok && aIdent) *aIdent = valeurReponse;
  return ok;
}

bool TCommunicationTcpClient::CreerUtilisateur(const std::string& aCode, int32_t& aIdent, bool aSync) {
  uint8_t corps[4] = {};
  ShortString<3>(aCode).Ecrire(corps);
  return EnvoyerOrdre(CM_CREER_UTILISATEUR, corps, 4, aSync, &aIdent);
}

bool TCommunicationTcpClient::ModifierUtilisateur(const std::vector<uint8_t>& aUtilisateurCode, bool aSync) {
  return EnvoyerOrdre(CM_MODIFIER_UTILISATEUR, aUtilisateurCode.data(), static_cast<uint32_t>(aUtilisateurCode.size()), aSync);
}

bool TCommunicationTcpClient::SupprimerUtilisateur(int32_t aIdent, bool aSync) {
  uint8_t corps[4];
  EcrireEntier(corps, aIdent);
  return EnvoyerOrdre(CM_SUPPRIMER_UTILISATEUR, corps, 4, aSync);
}

bool TCommunicationTcpClient::CreerProfilUtilisateur(const uint8_t aDonnees[33], int32_t& aIdent, bool aSync) {
  return EnvoyerOrdre(CM_CREER_PROFIL_UTIL, aDonnees, 33, aSync, &aIdent);
}

bool TCommunicationTcpClient::ModifierProfilUtilisateur(const std::vector<uint8_t>& aGroupeCode, bool aSync) {
  return EnvoyerOrdre(CM_MODIFIER_PROFIL_UTIL, aGroupeCode.data(), static_cast<uint32_t>(aGroupeCode.size()), aSync);
}

bool TCommunicationTcpClient::SupprimerProfilUtilisateur(int32_t aIdent, bool aSync) {
  uint8_t corps[4];
  EcrireEntier(corps, aIdent);
  return EnvoyerOrdre(CM_SUPPRIMER_PROFIL_UTIL, corps, 4, aSync);
}

bool TCommunicationTcpClient::CreerProfilServeur(const uint8_t* aProfil632, int32_t& aIdent, bool aSync) {
  return EnvoyerOrdre(CM_CREER_PROFIL_SRV, aProfil632, 632, aSync, &aIdent);
}

bool TCommunicationTcpClient::ModifierProfilServeur(const uint8_t* aProfil632, bool aSync) {
  return EnvoyerOrdre(CM_MODIFIER_PROFIL_SRV, aProfil632, 632, aSync);
}

bool TCommunicationTcpClient::SupprimerProfilServeur(int32_t aIdent, bool aSync) {
  uint8_t corps[4];
  EcrireEntier(corps, aIdent);
  return EnvoyerOrdre(CM_SUPPRIMER_PROFIL_SRV, corps, 4, aSync);
}

bool TCommunicationTcpClient::CreerAffectation(const uint8_t* aAffectation16, int32_t& aIdent, bool aSync) {
  return EnvoyerOrdre(CM_CREER_AFFECTATION_UTIL, aAffectation16, 16, aSync, &aIdent);
}

bool TCommunicationTcpClient::ModifierAffectation(const uint8_t* aAffectation16, bool aSync) {
  return EnvoyerOrdre(CM_MODIFIER_AFFECTATION_UTIL, aAffectation16, 16, aSync);
}

bool TCommunicationTcpClient::SupprimerAffectation(int32_t aIdent, bool aSync) {
  uint8_t corps[4];
  EcrireEntier(corps, aIdent);
  return EnvoyerOrdre(CM_SUPPRIMER_AFFECTATION_UTIL, corps, 4, aSync);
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

void TCommunicationTcpClient::AnnulerLogin(int32_t aIdent) { EnvoyerEntete(AdresseConnexion(aIdent), CM_ANNULER_LOGIN); }

void TCommunicationTcpClient::TransmettreDemandeIdentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  EnvoyerMessage(AdresseConnexion(aIdent), CM_DEMANDER_IDENTIFICATION, aDonnees, aTaille);
}

void TCommunicationTcpClient::EnvoyerDemandeIdentification(int32_t aIdent, const std::string& aCode, const std::string& aLogin) {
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
  Cryptage().Chiffrer(ConstruireCleIdentification(aCode, aLogin), positionsIdentification.data(), 16, trame);
  EnvoyerMessage(AdresseConnexion(aIdent), CM_DEMANDER_IDENTIFICATION, trame.data(), static_cast<uint32_t>(trame.size()));
}

void TCommunicationTcpClient::TransmettreDemandeAuthentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  EnvoyerMessage(AdresseConnexion(aIdent), CM_DEMANDER_AUTHENTIFICATION, aDonnees, aTaille);
}

void TCommunicationTcpClient::Disperser(const uint8_t aSource[16], uint8_t aBloc[32]) const {
  for (int i = 0; i < 32; ++i) aBloc[i] = OctetAleatoire();
  for (int i = 0; i < 16; ++i) aBloc[positionsIdentification[i] & 0x1F] = aSource[i];
}

void TCommunicationTcpClient::EnvoyerDemandeAuthentification(int32_t aIdent, const uint8_t aDefi[16], const std::string& aCode,
                                                             const std::string& aMotDePasse, const std::string& aLogin,
                                                             const std::string& aMotDePasse2) {
  uint8_t clair[48];
  Disperser(aDefi, clair);
  for (int i = 0; i < 16; ++i) aleaAuthentification[i] = OctetAleatoire();
  std::memcpy(clair + 32, aleaAuthentification.data(), 16);
  std::vector<uint8_t> trame;
  Cryptage().Chiffrer(ConstruireCleAuthentification(aCode, aMotDePasse, aLogin, aMotDePasse2), clair, 48, trame);
  EnvoyerMessage(AdresseConnexion(aIdent), CM_DEMANDER_AUTHENTIFICATION, trame.data(), static_cast<uint32_t>(trame.size()));
}

void TCommunicationTcpClient::DemanderModeExclusif(const AdresseMessage& aAdresse, uint8_t aOctet, const std::string& aTexte) {
  uint8_t corps[202] = {};
  corps[0] = aOctet;
  ShortString<200>(aTexte).Ecrire(corps + 1);
  EnvoyerMessage(aAdresse, CM_DEMANDER_MODE_EXCLUSIF, corps, 202);
}

bool TCommunicationTcpClient::QuitterModeExclusif(const AdresseMessage& aAdresse, uint8_t aOctet1, uint8_t aOctet2, bool aSync) {
  uint8_t corps[2] = {aOctet1, aOctet2};
  if (!aSync) {
    EnvoyerMessage(aAdresse, CM_QUITTER_MODE_EXCLUSIF, corps, 2);
    return true;
  }
  return EnvoyerMessageEtAttendre(aAdresse, CM_QUITTER_MODE_EXCLUSIF, CM_REPONDRE_LIB_MODE_EXCLUSIF, 0, corps, 2);
}

bool TCommunicationTcpClient::EnvoyerTraitementLong(const AdresseMessage& aAdresse, uint8_t aEtat, const std::string& aTexte,
                                                    bool aSync) {
  uint8_t corps[202] = {};
  corps[0] = aEtat;
  ShortString<200>(aTexte).Ecrire(corps + 1);
  if (!aSync) {
    EnvoyerMessage(aAdresse, CM_ENVOYER_TRAITEMENT_LONG, corps, 202);
    return true;
  }
  return EnvoyerMessageEtAttendre(aAdresse, CM_ENVOYER_TRAITEMENT_LONG, CM_REPONDRE_TRAITEMENT_LONG, 0, corps, 202);
}

// ---------------------------------------------------------------------------
// TCommunicationTcpServeur

TCommunicationTcpServeur::TCommunicationTcpServeur() {
  timerContacts = new QTimer(contexte);
  QObject::connect(timerContacts, &QTimer::timeout, contexte, [this] { ContacterClients(); });
  Enregistrer(
      this, ER_TCPs,
      {{CM_DEMANDER_INFOS_VERSION,
        [this](const sockaddr_in&, const AdresseMessage& m, uint32_t, const uint8_t*, uint32_t) {
          TVersionHost v = VersionApplication ? VersionApplication() : TVersionHost{8, 0, 1, 4};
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
          if (connexions.count(c->identConnexion)) return true;
          if (PConnexion p = Connexion(parent)) {
            c->directe = false;
            c->identProfil = p->identProfil;
            c->genreClient = p->genreClient;
          }
          connexions[c->identConnexion] = c;
          EnvoyerIdentConnexion(parent, LireEntier(d), c->identConnexion);
          ++prochainIdent;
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
  QObject::connect(serveur, &QTcpServer::newConnection, contexte, [this] { Accepter(); });
  if (!serveur->listen(QHostAddress::Any, static_cast<quint16>(port))) {
    delete serveur;
    serveur = nullptr;
    ViderConnexions();
    AfficherMessageLien("Impossible d'activer le serveur sur le port " + portLocal +
                        ". V\xE9rifier qu'il n'est pas d\xE9j\xE0 utilis\xE9 par une autre application.");
    return false;
  }
  timerContacts->start(intervalleContacts);
  return TCommunicationTcp::Ouvrir();
}

bool TCommunicationTcpServeur::Fermer(TypeModeDeconnexionApplicatif aCause) {
  TCommunicationTcp::Fermer(aCause);
  timerContacts->stop();
  ViderConnexions();
  if (serveur) {
    serveur->close();
    serveur->deleteLater();
    serveur = nullptr;
  }
  etatTraitementLong = 0;
  return true;
}

uint16_t TCommunicationTcpServeur::PortEcoute() const { return serveur ? serveur->serverPort() : 0; }

void TCommunicationTcpServeur::ViderConnexions() {
  // Sub-connections first, then their carriers; no notification per record.
  std::vector<PConnexion> tous;
  for (auto& [i, c] : connexions) tous.push_back(c);
  connexions.clear();
  parSocket.clear();
  courante.reset();
  for (auto& c : tous) {
    if (SurFinConnexion) SurFinConnexion(c->identConnexion, c->identConnexionServeur);
    if (c->socket) FermerSocket(c->socket);
    c->socket = nullptr;
  }
  for (auto& cc : clientsAContacter) {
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
  for (size_t n = 0; c && c->identParent != c->identConnexion && n <= connexions.size(); ++n) c = Connexion(c->identParent);
  if (!c || c->identParent != c->identConnexion) return false;
  courante = c;
  return true;
}

void TCommunicationTcpServeur::ModifierConnexionCourante() {
  if (courante) NotifierChangementConnexions(courante->identProfil);
}

void TCommunicationTcpServeur::NotifierChangementConnexions(int32_t aProfil) {
  bool exclusif = false;
  for (auto& [i, c] : connexions)
    if (c->statut < 3 && c->modeExclusif) exclusif = true;
  ChangerModeExclusif(exclusif, 0, 0);
  if (SurChangementClientsConnectes) SurChangementClientsConnectes(aProfil);
}

PConnexion TCommunicationTcpServeur::NouvelleConnexion(QTcpSocket* aSocket, const sockaddr_in& aAdresse) {
  auto c = std::make_shared<TypeConnexion>();
  c->adresseDistante = aAdresse;
  c->socket = aSocket;
  c->identConnexion = c->identParent = prochainIdent;
  c->debut = Now();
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
  // Queued, as on the client side; the lookups go by the pointer value only.
  QObject::connect(aSocket, &QTcpSocket::readyRead, contexte, [this, aSocket] { SurLectureSocket(aSocket); },
                   Qt::QueuedConnection);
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
  NotifierChangementConnexions(0);
  if (aDiffuserExclusif && modeExclusif) DiffuserModeExclusif(AdresseConnexion(ident), 0, true);
  return true;
}

void TCommunicationTcpServeur::Accepter() {
  while (QTcpSocket* s = serveur->nextPendingConnection()) {
    CodeErreur = 0;
    s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    s->setParent(contexte);
    sockaddr_in adresse = AdresseSocket(s);
    if (SurDemandeCreationInfosDistant && !SurDemandeCreationInfosDistant(this, adresse)) {
      s->abort();
      s->deleteLater();
      continue;
    }
    PConnexion c = NouvelleConnexion(s, adresse);
    if (!c) {
      s->abort();
      s->deleteLater();
      continue;
    }
    AdmettreConnexion(c, true);
  }
}

void TCommunicationTcpServeur::SurLectureSocket(QTcpSocket* aSocket) {
  if (!TrouverSocket(aSocket)) return;
  // The record (and its queue) stays alive for the whole delivery even when a
  // handler removes it from the table.
  PConnexion c = courante;
  if (LireSocket(aSocket, c->fileReception, c->chiffrementReception))
    QTimer::singleShot(0, contexte, [this, aSocket] { SurLectureSocket(aSocket); });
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
  std::vector<PConnexion> enfants;
  for (auto& [i, c] : connexions)
    if (c->identParent == aConnexion->identConnexion && c->identConnexion != aConnexion->identConnexion) enfants.push_back(c);
  for (auto& e : enfants) SupprimerConnexion(e, false);
  connexions.erase(aConnexion->identConnexion);
  if (aConnexion->socket) {
    parSocket.erase(aConnexion->socket);
    QTcpSocket* s = aConnexion->socket;
    aConnexion->socket = nullptr;
    FermerSocket(s);
    for (auto& cc : clientsAContacter)
      if (cc.identConnexion == aConnexion->identConnexion) {
        cc.identConnexion = 0;
        cc.enCours = false;
      }
  }
  if (courante == aConnexion) courante.reset();
  if (SurFinConnexion) SurFinConnexion(aConnexion->identConnexion, aConnexion->identConnexionServeur);
  if (aNotifier) NotifierChangementConnexions(aConnexion->identProfil);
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
    QObject::connect(s, &QTcpSocket::disconnected, contexte, [this, s] { SurDeconnexionSocket(s); }, Qt::QueuedConnection);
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
      if (c->identParent == c->identConnexion && c->identConnexion != aAdresse.identConnexion && (!autorises || c->statut < 3))
        cibles.push_back(c);
  }
  // A target that cannot be written to is skipped; the others still get the frame.
  for (auto& c : cibles) {
    if (!c->socket) continue;
    if (c->chiffrementEnvoi.mode != 2) {
      EnvoyerOctets(c->socket, aPaquet, aTaille);
      continue;
    }
    if (TailleTrameChiffree(aTaille) > TailleMaxPaquet) continue;
    if (!c->chiffreur) c->chiffreur = std::make_shared<TClassCryptageClientServeur>();
    std::vector<uint8_t>& trame = c->trameEnvoi;
    c->chiffreur->Chiffrer(c->chiffrementEnvoi.cle, aPaquet, aTaille, trame);
    const uint32_t f = static_cast<uint32_t>(trame.size());
    trame.insert(trame.begin(), TailleEntetePaquet, 0);
    trame[0] = VersionPaquet;
    trame[1] = 2;
    EcrireUInt32LE(trame.data() + 2, f);
    EnvoyerOctets(c->socket, trame.data(), static_cast<uint32_t>(trame.size()));
  }
}

bool TCommunicationTcpServeur::TraiterEnvoyerHost(const sockaddr_in& aAdresseDistante, const AdresseMessage& aAdresse, uint32_t,
                                                  const uint8_t* aDonnees, uint32_t aTaille) {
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
      case GP_Client: admis = !listeNoire || listeNoire->EstClientAutorise(adresse); break;
      case GP_ServeurHttp:
      case GP_ServiceWeb: admis = !listeNoire || listeNoire->EstServeurWebAutorise(adresse); break;
      case GP_Relais: admis = !listeNoire || listeNoire->EstRelaisAutorise(adresse); break;
      default: admis = false; break;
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
  if (c->directe && admis) EnvoyerHostServeur(AdresseConnexion(c->identConnexion));
  return resultat;
}

bool TCommunicationTcpServeur::TraiterDemanderHost(const sockaddr_in&, const AdresseMessage& aAdresse, uint32_t, const uint8_t*,
                                                   uint32_t) {
  EnvoyerHostServeur(AdresseConnexion(aAdresse.identConnexion));
  return true;
}

bool TCommunicationTcpServeur::TraiterDeconnexion(const sockaddr_in& aAdresseDistante, const AdresseMessage& aAdresse, uint32_t,
                                                  const uint8_t* aDonnees, uint32_t aTaille) {
  bool connue = aAdresse.identConnexion != 0 || TrouverAdresse(aAdresseDistante);
  if (connue && aTaille == 16 && OnDeconnexionApplicatif) {
    TDateTime parametre;
    std::memcpy(&parametre, aDonnees + 8, 8);
    OnDeconnexionApplicatif(this, aAdresse.identConnexion, static_cast<TypeModeDeconnexionApplicatif>(aDonnees[0]), parametre);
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
  bool unVerrou = false;
  for (auto& [i, c] : connexions) {
    if (c->statut < 3 && c->genreClient == GP_Client && (aIdent == 0 || c->identConnexion == aIdent) && c->verrou != aActif) {
      c->verrou = aActif;
      change = true;
    }
    if (c->verrou) unVerrou = true;
  }
  DefinirVerrouGlobal(unVerrou);
  return change;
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

bool TCommunicationTcpServeur::LireChiffrements(int32_t aIdent, TypeChiffrementConnexion& aEnvoi, TypeChiffrementConnexion& aReception) {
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
  AjouterClientAContacter(ShortString<60>::DepuisImage(aEntree).Texte(), ShortString<32>::DepuisImage(aEntree + 61).Texte(),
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
      if (i < clientsAContacter.size() && clientsAContacter[i].socket == s && clientsAContacter[i].identConnexion == 0) {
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

void TCommunicationTcpServeur::RepondreIdentification(int32_t aIdent, bool aSousConnexion, const uint8_t* aDonnees, uint32_t aTaille) {
  if (!Connexion(aIdent)) return;
  std::vector<uint8_t> corps(aDonnees, aDonnees + aTaille);
  if (!aSousConnexion && !corps.empty()) corps[0] = 0;
  EnvoyerMessage(AdresseConnexion(aIdent), CM_REPONDRE_IDENTIFICATION, corps.data(), aTaille);
}

void TCommunicationTcpServeur::RepondreAuthentification(int32_t aIdent, const uint8_t* aDonnees, bool aAvecCle, uint32_t aTaille) {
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

void TCommunicationTcpServeur::SignalerDebutRequete() { EnvoyerEntete({0, 1}, CM_DEBUT_REQUETE); }
void TCommunicationTcpServeur::SignalerFinRequete() { EnvoyerEntete({0, 1}, CM_FIN_REQUETE); }

void TCommunicationTcpServeur::EnvoyerOrdreModification(const uint8_t* aDonnees, uint32_t aTaille) {
  EnvoyerMessage({0, 1}, CM_ENVOYER_ORDRE_MODIF, aDonnees, aTaille);
}

void TCommunicationTcpServeur::EnvoyerOrdreModificationUtilisateur(const uint8_t* aDonnees, uint32_t aTaille, bool aTous) {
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

void TCommunicationTcpServeur::RepondreRequeteHttpVide(int32_t aIdent) { EnvoyerEntete(AdresseConnexion(aIdent), CM_REPONSE_HTTP_VIDE); }

namespace VclCommTcp_detail {
std::string PartieCle(const std::string& aPartie) { return "[" + aPartie + "]"; }
std::string PartieMotDePasse(const std::string& aMotDePasse) {
  if (aMotDePasse.empty() || aMotDePasse == SansMotDePasse()) return PartieCle(SansMotDePasse());
  return PartieCle(MajusculesCp1252(aMotDePasse));
}
}  // namespace VclCommTcp_detail

std::string ConstruireCleIdentification(const std::string& aCode, const std::string& aLogin) {
  return PartieCle(aCode.substr(0, 3)) + PartieCle(aLogin.substr(0, 30));
}

std::string ConstruireCleAuthentification(const std::string& aCode, const std::string& aMotDePasse, const std::string& aLogin,
                                          const std::string& aMotDePasse2) {
  return PartieCle(aCode.substr(0, 3)) + PartieMotDePasse(aMotDePasse) + PartieCle(aLogin.substr(0, 30)) +
         PartieMotDePasse(aMotDePasse2);
}
