/*
 * Reads, writes and closes the link's Qt sockets on behalf of both the client and the server end.
 * LireSocket moves a socket's bytes into the connection's queue and lets TraiterReception call the
 * handlers registered in the constructor; most senders lay out a small body and pass it to
 * EnvoyerMessage, while EnvoyerOctets puts ready frames into a socket. LotEcriture ties the two
 * directions together: its static depth and socket list gather what handlers send during a read
 * and flush it once at the end. Both directions also report activity to RelancerMaintien, which
 * puts off the keep-alive.
 */
#include "link/VclCommTcp.h"

#include <arpa/inet.h>

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <random>

#include "link/TypesMessages.h"
#include "link/VclCommTcpOutils.h"
#include "platform/BoucleEvenements.h"
#include "platform/Format.h"
#include "store/Traduction.h"

namespace VclCommTcp_detail {

// The generator is seeded once, on the first call, and callers then share one sequence. Its state
// changes with each draw and no lock protects it.
std::mt19937& Alea() {
  static std::mt19937 gen{std::random_device{}()};
  return gen;
}

uint8_t OctetAleatoire() { return static_cast<uint8_t>(Alea()() & 0xFF); }

// The cast keeps the bit pattern, so negative values survive the round trip: -2 is written as
// 4294967294 and LireEntier turns it back into -2.
void EcrireEntier(uint8_t* p, int32_t v) { EcrireUInt32LE(p, static_cast<uint32_t>(v)); }
int32_t LireEntier(const uint8_t* p) { return static_cast<int32_t>(LireUInt32LE(p)); }

// Walks the messages described for aPar and looks each code up in aTraitements. A code without a
// handler is still registered, with its size bounds and a handler that does nothing but return
// true. A handler whose code is not among those descriptions is never registered.
void Enregistrer(TCommunicationIp* aComposant, TypeEnregistreurMessage aPar,
                 const std::map<uint32_t, TTraitementMessage>& aTraitements) {
  PourMessagesDe(aPar, [&](const TDescriptionMessage& d) {
    auto it = aTraitements.find(d.code);
    TTraitementMessage t = it != aTraitements.end()
                               ? it->second
                               : TTraitementMessage([](const sockaddr_in&, const AdresseMessage&, uint32_t,
                                                       const uint8_t*, uint32_t) { return true; });
    aComposant->EnregistrerMessage(d.code, d.nom, d.tailleMin, d.tailleMax, std::move(t));
  });
}

}  // namespace VclCommTcp_detail

using namespace VclCommTcp_detail;

// ---------------------------------------------------------------------------
// TCommunicationTcp

TCommunicationTcp::TCommunicationTcp() {
  TBoucleEvenements::Instance();
  // Parent of the timer and receiver of the connections whose lambdas capture this; deleting it in
  // the destructor ends them all at once.
  contexte = new QObject();
  timerMaintien = new QTimer(contexte);
  timerMaintien->setSingleShot(false);
  timerMaintien->setInterval(intervalleMaintien);
  QObject::connect(timerMaintien, &QTimer::timeout, contexte, [this] { EcheanceMaintien(); });
  // The clock and the step are read through this at each call, so a HorlogeLien or pasMaintien set
  // after construction is taken into account.
  journalRefus.Horloge = [this] { return MaintenantLienMs(); };
  journalRefus.Pas = [this] { return pasMaintien; };
  Enregistrer(this, ER_TCP,
              {{CM_ENVOYER_REQUETE, [this](const sockaddr_in& a, const AdresseMessage& m, uint32_t, const uint8_t* d,
                                           uint32_t t) { return TraiterEnvoyerRequete(a, m, d, t); }},
               {CM_REPONDRE_REQUETE,
                [this](const sockaddr_in&, const AdresseMessage& m, uint32_t, const uint8_t* d, uint32_t t) {
                  if (OnReceptionReponseRequete) OnReceptionReponseRequete(m.identConnexion, d, t);
                  return true;
                }}});
}

TCommunicationTcp::~TCommunicationTcp() { delete contexte; }

// Switching on does not start the timer: the next frame sent or socket read does, through
// RelancerMaintien. Switching off stops it at once.
void TCommunicationTcp::SetMaintenirConnexion(bool aValeur) {
  maintenirConnexion = aValeur;
  if (!aValeur) ArreterMaintien();
}

void TCommunicationTcp::ArreterMaintien() { timerMaintien->stop(); }

// Clamps the wait to 0 or more, then to pasMaintien when that is set: 45000 ms left gives 45000
// with a step of 0, and 20 with a step of 20.
int TCommunicationTcp::AttenteMaintien(int64_t aReste) const {
  int64_t lAttente = std::max<int64_t>(aReste, 0);
  if (pasMaintien > 0) lAttente = std::min<int64_t>(lAttente, pasMaintien);
  return static_cast<int>(lAttente);
}

// Notes the time of the activity and usually leaves a running timer alone. With a 60 s interval, a
// timer started at 0 and a frame at 50 s, the timer falls due at 60 s, EcheanceMaintien sees only
// 10 s of silence and waits 50 s more, so the keep-alive comes at 110 s.
void TCommunicationTcp::RelancerMaintien() {
  if (!maintenirConnexion || !actif) {
    timerMaintien->stop();
    return;
  }
  derniereActivite = MaintenantLienMs();
  const int lAttente = AttenteMaintien(intervalleMaintien);
  // A running timer is restarted only if it would wait too long, which is how a shortened interval
  // or step takes effect at the next activity.
  if (!timerMaintien->isActive() || timerMaintien->interval() > lAttente) timerMaintien->start(lAttente);
}

void TCommunicationTcp::EcheanceMaintien() {
  const int64_t ecoule = static_cast<int64_t>(MaintenantLienMs() - derniereActivite);
  if (ecoule < intervalleMaintien) {
    timerMaintien->start(AttenteMaintien(intervalleMaintien - ecoule));
    return;
  }
  // Armed before the hook runs: the hook may close the link, which stops the timer, and starting
  // it afterwards would revive it. The activity time is not touched here, so if the hook causes no
  // traffic, the next expiry calls it again.
  timerMaintien->start(AttenteMaintien(intervalleMaintien));
  MaintenirConnexion();
}

// Reads the code at offset 2, the value at 11 and the parameter's size at 15; the parameter
// follows the header. A bad size is only logged, a refused request is answered with one zero byte,
// and an allowed one goes to ExecuterRequete, which has to see to any answer itself.
bool TCommunicationTcp::TraiterEnvoyerRequete(const sockaddr_in& aAdresseDistante, const AdresseMessage& aAdresse,
                                              const uint8_t* aDonnees, uint32_t aTaille) {
  uint32_t code = LireUInt32LE(aDonnees + 2);
  const uint32_t taille = LireUInt32LE(aDonnees + 15);
  // aTaille must be at least TailleEnteteRequete, as the subtraction is unsigned. With 100 bytes
  // after the header, a declared size of 120 is rejected, while 80 is accepted and the last 20
  // bytes are not counted in the size passed on.
  if (taille > aTaille - TailleEnteteRequete) {
    // A parameter cut short would be applied as another one (an empty logo erases the logo).
    SignalerEchangeDonnees(aAdresseDistante);
    journalRefus.Signaler(TJournalRefus::RequeteMalformee, code, aAdresse.identConnexion,
                          Format(TraduireCle("LienRequeteTailleAuDela"),
                                 {std::to_string(taille), std::to_string(aTaille - TailleEnteteRequete)}));
    return true;
  }
  if (AutoriserRequete(aAdresse.identConnexion, code)) {
    uint32_t valeur = LireUInt32LE(aDonnees + 11);
    if (ExecuterRequete)
      ExecuterRequete(this, aAdresse.identConnexion, code, valeur, aDonnees + TailleEnteteRequete, taille);
  } else {
    // A refused request reads as a failure on the requester's side.
    uint8_t refus = 0;
    RepondreRequete(AdresseConnexion(aAdresse.identConnexion), &refus, 1);
  }
  return true;
}

// Logs the size received with the one bound it broke: 10 bytes for a minimum of 19 gives the "too
// short" text with 10 and 19.
void TCommunicationTcp::MessageHorsBornes(const AdresseMessage& aAdresse, uint32_t aCode, uint32_t aTaille,
                                          uint32_t aMinimum, uint32_t aMaximum) {
  const bool lCourt = aTaille < aMinimum;
  journalRefus.Signaler(TJournalRefus::RequeteMalformee, aCode, aAdresse.identConnexion,
                        Format(TraduireCle(lCourt ? "LienRequeteTropCourte" : "LienRequeteTropLongue"),
                               {std::to_string(aTaille), std::to_string(lCourt ? aMinimum : aMaximum)}));
}

// The requester's details come from the member fields as they stand, so they must be set before
// the mode is changed.
void TCommunicationTcp::NotifierModeExclusif(bool aActif, int32_t aIdent) {
  if (OnChangementModeExclusif)
    OnChangementModeExclusif(this, aActif, genreApplication, aIdent, validationDemandeur != 0, actionDemandeur,
                             identDemandeur, infosDemandeur);
}

void TCommunicationTcp::NotifierVerrou(bool aActif, int32_t aIdent) {
  if (OnChangementVerrouModeExclusif) OnChangementVerrouModeExclusif(this, aActif, genreApplication, aIdent);
}

// Scope 0 changes the whole end and scope 1 the connection aIdent; another scope returns false and
// changes nothing. The local notification and then the broadcast happen only if the state really
// changed, so repeating a request is silent.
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
    // Unlike the exclusive mode, a lock with scope 1 accepts ident 0, and its broadcast then goes
    // to the default address.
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
  journalRefus.Vider();
  // Stopped after the base class has closed, because a frame sent during closing passes through
  // RelancerMaintien and could start the timer again.
  ArreterMaintien();
  modeExclusif = false;
  return true;
}

void TCommunicationTcp::RepondreRequete(const AdresseMessage& aAdresse, const void* aDonnees, uint32_t aTaille) {
  EnvoyerMessage(aAdresse, CM_REPONDRE_REQUETE, aDonnees, aTaille);
}

void TCommunicationTcp::EnvoyerEntetevide(int32_t aIdent) { EnvoyerEntete(AdresseConnexion(aIdent), 0); }

// aProfil632 must point to at least 632 readable bytes; the size is fixed and not checked.
void TCommunicationTcp::EnvoyerProfilServeur(const AdresseMessage& aAdresse, const uint8_t* aProfil632) {
  EnvoyerMessage(aAdresse, CM_ENVOYER_PROFIL_SRV, aProfil632, 632);
}

void TCommunicationTcp::EnvoyerProfilUtilisateur(const AdresseMessage& aAdresse,
                                                 const std::vector<uint8_t>& aGroupeCode) {
  EnvoyerMessage(aAdresse, CM_ENVOYER_PROFIL_UTIL, aGroupeCode.data(), static_cast<uint32_t>(aGroupeCode.size()));
}

// The value starts at offset 1, straight after the result, without the padding that the stream
// messages have.
void TCommunicationTcp::RepondreOrdreUtilisateur(int32_t aIdent, uint8_t aResultat, int32_t aValeur) {
  uint8_t corps[5];
  corps[0] = aResultat;
  EcrireEntier(corps + 1, aValeur);
  EnvoyerMessage(AdresseConnexion(aIdent), CM_REPONDRE_ORDRE_UTIL, corps, 5);
}

void TCommunicationTcp::EnvoyerUtilisateur(const AdresseMessage& aAdresse,
                                           const std::vector<uint8_t>& aUtilisateurCode) {
  EnvoyerMessage(aAdresse, CM_ENVOYER_UTILISATEUR, aUtilisateurCode.data(),
                 static_cast<uint32_t>(aUtilisateurCode.size()));
}

void TCommunicationTcp::EnvoyerAffectationUtilisateur(const AdresseMessage& aAdresse, const uint8_t* aAffectation16) {
  EnvoyerMessage(aAdresse, CM_ENVOYER_AFFECTATION_UTIL, aAffectation16, 16);
}

void TCommunicationTcp::EnvoyerFinProfilsServeur(const AdresseMessage& aAdresse) {
  EnvoyerEntete(aAdresse, CM_FIN_ENVOI_PROFILS_SRV);
}

void TCommunicationTcp::EnvoyerFinInfosUtilisateurs(const AdresseMessage& aAdresse) {
  EnvoyerEntete(aAdresse, CM_FIN_ENVOI_INFOS_UTILISATEURS);
}

void TCommunicationTcp::DemanderStream(const AdresseMessage& aAdresse, TypeGenreStream aGenre) {
  uint8_t g = aGenre;
  EnvoyerMessage(aAdresse, CM_DEMANDER_STREAM, &g, 1);
}

// The genre is in byte 0, bytes 1 to 3 stay zero and the size starts at offset 4: 300 gives 2C 01
// 00 00 there.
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

// The receiving side drives the transfer, asking for one piece at a time from aPosition; the
// length asked for is always TailleMorceauStream.
void TCommunicationTcp::DemanderStreamSuivant(const AdresseMessage& aAdresse, uint8_t aGenre, int32_t aPosition) {
  uint8_t corps[12] = {};
  corps[0] = aGenre;
  EcrireEntier(corps + 4, aPosition);
  EcrireEntier(corps + 8, static_cast<int32_t>(TailleMorceauStream));
  EnvoyerMessage(aAdresse, CM_DEMANDER_STREAM_SUIVANT, corps, 12);
}

// The body always has its full size; the length at offset 4 tells how many bytes count and the
// rest are zero. For a 10000-byte stream at position 9900, 100 bytes are available, so a request
// for 4000 yields 100, or TailleMorceauStream if that is smaller.
void TCommunicationTcp::EnvoyerMorceauStream(const AdresseMessage& aAdresse, uint8_t aGenre, int32_t aTaille,
                                             int32_t aPosition, const TFluxTransfert& aFlux) {
  uint8_t corps[TailleEnvoyerStream] = {};
  corps[0] = aGenre;
  int64_t disponible = static_cast<int64_t>(aFlux.donnees.size()) - aPosition;
  // A position that is negative or past the end gives an empty piece, which is still sent, so the
  // requester gets an answer.
  if (aPosition < 0 || disponible < 0) disponible = 0;
  int64_t n = std::min<int64_t>({static_cast<int64_t>(std::max(aTaille, 0)), disponible, TailleMorceauStream});
  EcrireEntier(corps + 4, static_cast<int32_t>(n));
  if (n > 0) std::memcpy(corps + 8, aFlux.donnees.data() + aPosition, static_cast<size_t>(n));
  EnvoyerMessage(aAdresse, CM_ENVOYER_STREAM, corps, TailleEnvoyerStream);
}

// Passes on a body already laid out as EnvoyerMorceauStream does, unchanged; it must hold
// TailleEnvoyerStream bytes.
void TCommunicationTcp::TransmettreMorceauStream(const AdresseMessage& aAdresse, const uint8_t* aBloc4108) {
  EnvoyerMessage(aAdresse, CM_ENVOYER_STREAM, aBloc4108, TailleEnvoyerStream);
}

void TCommunicationTcp::SignalerStreamRecu(const AdresseMessage& aAdresse, uint8_t aGenre) {
  EnvoyerMessage(aAdresse, CM_STREAM_BIEN_RECU, &aGenre, 1);
}

int32_t TCommunicationTcp::origineEnvoi = 0;

// One write per socket for what a read turn sends (the outermost turn flushes).
int TCommunicationTcp::LotEcriture::profondeur = 0;
// Weak pointers, as a handler may destroy a socket between its write and the flush; the entry then
// reads as null.
std::vector<QPointer<QTcpSocket>> TCommunicationTcp::LotEcriture::aVider;

// Nested turns only lower the depth: with two alive, the inner one leaves 1 and returns, and the
// outer one reaches 0 and flushes. As the depth is already 0 by then, a frame sent from within a
// flush is not added to the list unless a new turn has been opened.
TCommunicationTcp::LotEcriture::~LotEcriture() {
  if (--profondeur > 0) return;
  // A flush can run handlers that send again (a socket error): the list is taken first.
  std::vector<QPointer<QTcpSocket>> sockets;
  sockets.swap(aVider);
  for (const auto& s : sockets)
    if (s && s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() > 0) s->flush();
}

// A frame for a null or unconnected socket is dropped without telling the caller.
void TCommunicationTcp::EnvoyerOctets(QTcpSocket* aSocket, const uint8_t* aDonnees, uint32_t aTaille) {
  if (!aSocket || aSocket->state() != QAbstractSocket::ConnectedState) return;
  // The socket's write buffer is the send queue. A peer that lets more than
  // the cap wait unread is cut; one frame always fits an empty queue.
  if (aSocket->bytesToWrite() > plafondFileEnvoi) {
    FileEnvoiDepassee(aSocket);
    return;
  }
  // Qt copies the bytes into the socket's buffer, so the caller may reuse its memory on return.
  aSocket->write(reinterpret_cast<const char*>(aDonnees), aTaille);
  if (aSocket->bytesToWrite() > PlafondFileEnvoi) FileEnvoiDepassee(aSocket);
  // Frames sent while a read turn is dispatched leave together at its end;
  // otherwise the socket's write notification sends them.
  else if (LotEcriture::profondeur > 0 &&
           std::find(LotEcriture::aVider.begin(), LotEcriture::aVider.end(), aSocket) == LotEcriture::aVider.end())
    LotEcriture::aVider.emplace_back(aSocket);
  RelancerMaintien();
}

// abort drops the unsent bytes and can emit the disconnection at once, so handlers may run before
// EnvoyerOctets returns.
void TCommunicationTcp::FileEnvoiDepassee(QTcpSocket* aSocket) { aSocket->abort(); }

// Address and port are in network byte order. A peer without an IPv4 form gets address 0 but keeps
// its port; a null socket gives both as 0.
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

bool TCommunicationTcp::LireSocket(QTcpSocket* aSocket, TBufferDynamique& aFile,
                                   const TypeChiffrementConnexion& aReception, const sockaddr_in* aAdresse) {
  // Declared first so that it is destroyed last, after both dispatch passes have queued their
  // replies.
  LotEcriture lot;
  sockaddr_in adresse = aAdresse ? *aAdresse : AdresseSocket(aSocket);
  bool arretee = false;
  // For a refused address nothing is read or dispatched and the result is false, even if bytes are
  // waiting.
  if (AutoriserAdresse(adresse)) {
    // One turn: at most budgetTramesTour frames and budgetOctetsTour fresh
    // bytes, so that one busy peer cannot hold the loop. Whole frames already
    // queued go first; the socket is read only when none is left, which also
    // bounds the queue to a partial frame plus one turn's bytes.
    distributionArretee = false;
    bool stoppee = TraiterReception(aFile, adresse, aReception, budgetTramesTour);
    if (!stoppee && !distributionArretee) {
      // With 200000 bytes waiting and a budget of 65536, 134464 stay in the socket and the
      // function returns true, asking for another turn.
      qint64 n = std::min<qint64>(aSocket->bytesAvailable(), budgetOctetsTour);
      if (n > 0) {
        QByteArray b = aSocket->read(n);
        aFile.Ajouter(b.constData(), static_cast<uint32_t>(b.size()));
      }
      RelancerMaintien();
      stoppee = TraiterReception(aFile, adresse, aReception, budgetTramesTour);
    }
    // A partial frame left in the queue does not count by itself: only new bytes can complete it,
    // and asking for another turn would make the loop spin.
    arretee = ((stoppee || distributionArretee) && !aFile.EstVide()) ||
              (aSocket->state() == QAbstractSocket::ConnectedState && aSocket->bytesAvailable() > 0);
    distributionArretee = false;
  }
  RelancerMaintien();
  return arretee;
}

// Takes the socket over from the caller. The component's handlers are cut off first, so that
// closing is not reported back as a lost link; then the socket is aborted if nothing is left to
// send, or left to drain by itself.
void TCommunicationTcp::FermerSocket(QTcpSocket* aSocket) {
  if (!aSocket) return;
  QObject::disconnect(aSocket, nullptr, contexte, nullptr);
  if (aSocket->state() == QAbstractSocket::UnconnectedState || aSocket->bytesToWrite() == 0) {
    aSocket->abort();
    aSocket->deleteLater();
    return;
  }
  QPointer<QTcpSocket> p(aSocket);
  // Without a parent, the socket outlives its former owner while its last bytes leave.
  aSocket->setParent(nullptr);
  // Whichever comes first, the disconnection or an error, frees the socket; a second deleteLater
  // on the same object has no further effect.
  QObject::connect(aSocket, &QAbstractSocket::disconnected, aSocket, &QObject::deleteLater);
  QObject::connect(aSocket, &QAbstractSocket::errorOccurred, aSocket, &QObject::deleteLater);
  aSocket->disconnectFromHost();
  // Bounds the wait for a peer that does not read. The lambda holds only the weak pointer, so it
  // does nothing if the socket is already gone and does not depend on this component still
  // existing.
  QTimer::singleShot(delaiFermeture, [p] {
    if (p) {
      p->abort();
      p->deleteLater();
    }
  });
}

// Records the error, then offers it to SurErreurSocket, whose true answer ends the handling. What
// remains is shown with one of three causes: connection not made, network error, or a general one.
void TCommunicationTcp::ErreurSocket(QTcpSocket* aSocket, int aErreur) {
  CodeErreur = aErreur;
  ErreurEvenement = aErreur;
  int code = aErreur;
  if (SurErreurSocket && SurErreurSocket(this, aErreur, code)) return;
  // The connection loss itself is reported by the disconnect notification.
  if (aErreur == QAbstractSocket::RemoteHostClosedError) return;
  // Otherwise the error is told through the link's message hook (the relay's log), closing by itself.
  const char* cle = "VclTcpIpE";
  switch (aErreur) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::SocketTimeoutError:
      cle = "VclTcpIpCo";
      break;
    case QAbstractSocket::NetworkError:
      cle = "VclTcpIpUn";
      break;
    default:
      break;
  }
  // The peer is named by host name if the socket knows one, then by its address, and finally by
  // the configured adresseDistante, which also serves when the socket is null.
  std::string pair = aSocket ? aSocket->peerName().toStdString() : std::string();
  if (pair.empty() && aSocket) pair = aSocket->peerAddress().toString().toStdString();
  if (pair.empty()) pair = adresseDistante;
  AfficherMessageLien(Format(TraduireCle("VclTcpIpUne") + "\r\n" + TraduireCle("VclTcpIpV"), {TraduireCle(cle), pair}),
                      5000);
}
