// TCP transports of the link on Qt sockets (main thread, non-blocking).
//
// TCommunicationTcp: what client and server share: socket reads feed the
// connection's receive queue and TraiterReception; frames go out through the
// socket's own write buffer (a connection whose unsent bytes exceed 10 MiB is
// closed); a keep-alive tick after 60 s without socket activity; requests,
// CM_DECONNEXION, exclusive-mode state and the per-connection stream records.
// TCommunicationTcpClient: one connection, connecting out (mode 0) or
// accepting one (mode 1); synchronous waits through the main loop, always
// ended by an answer, a time-out or the loss of the link.
// TCommunicationTcpServeur: listening socket, connection table with
// sub-connections, fan-out by address mode, black-list test on every read.
//
// Closing never sleeps: a CM_DECONNEXION is queued, then the socket is closed
// once its write buffer has drained (bounded by a few seconds).
// Sources: VclCommTcp.cpp (shared part), VclCommTcpClient.cpp, VclCommTcpServeur.cpp.
#pragma once

#include <QPointer>
#include <QTcpSocket>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "link/AdmissionConnexions.h"
#include "link/CodesLien.h"
#include "link/ConnexionLien.h"
#include "link/IdentiteLien.h"
#include "link/JournalRefus.h"
#include "link/ReponsesDues.h"
#include "link/VclCommIp.h"
#include "platform/DateTime.h"

class QTcpServer;
class QSocketNotifier;
class QTimer;
class QObject;

using TSurConnexionDeconnexion =
    std::function<void(TCommunicationIp* aSender, int32_t aIdentConnexion, int32_t aIdentConnexionServeur)>;
using TSurCommunicationPrete = std::function<void(TCommunicationIp* aSender, int32_t aIdent)>;
using TOnExecutionRequete = std::function<void(TCommunicationIp* aSender, int32_t aIdentConnexion, uint32_t aRequete,
                                               uint32_t aValeur, const uint8_t* aParametre, uint32_t aTaille)>;
using TOnReceptionReponseRequete =
    std::function<void(int32_t aIdentConnexion, const uint8_t* aParametre, uint32_t aTailleParametre)>;
using TSurDeconnexionApplicatif = std::function<void(TCommunicationIp* aSender, int32_t aIdentConnexion,
                                                     TypeModeDeconnexionApplicatif aCause, TDateTime aParam)>;
using TOnChangementModeExclusif = std::function<void(
    TCommunicationIp* aSender, bool aModeExclusif, TypeGenreProcess aGenreProc, int32_t aIdentConnexion, bool aValider,
    TypeActionExclusive aAction, int32_t aIdentDemandeur, const TypeInfosDemandeur& aInfosDemandeur)>;
using TOnChangementVerrouModeExclusif =
    std::function<void(TCommunicationIp* aSender, bool aVerrou, TypeGenreProcess aGenreProc, int32_t aIdentConnexion)>;
// Socket error (code = Qt's socket error); answer true when handled.
using TSocketErrorEvent = std::function<bool(TCommunicationIp* aSender, int aEvenement, int& aCodeErreur)>;

// The kernel's queue of connections not yet taken (it caps it by net.core.somaxconn), and the most
// taken in one turn of the loop: under a flood of newcomers the loop still serves the logged-in
// connections between two batches, and the rest wait in the kernel's queue.
inline constexpr int FileEcouteTcp = 4096;
inline constexpr int NouveauxParTour = 64;

// A relay's own request notices wait for the next frame to the same client (the
// main server's answer, usually), so that the client wakes once per request; at
// most this long (ms).
inline constexpr int VclCommTcpDelaiRetenueMs = 50;

// What a server end grants a peer before its login, beside TLimitesServeur.
// The socket reads ahead this much at most (a handshake frame fits).
inline constexpr int TamponLectureAvantLogin = 4096;
// A connection is not read while this much that it was sent waits unread (in
// the socket and the kernel), before its login and after; it is read again
// once that is below half.
inline constexpr int64_t SeuilNonLusAvantLogin = 16384;
inline constexpr int64_t SeuilNonLus = 1048576;
// While the pre-login table is full, newcomers take the place of older
// connections at most this often (per second, overall and per address): on a
// relay each costs the main server a sub-connection opened and given back.
inline constexpr int PlacesParSecondeAvantLogin = 20;
inline constexpr int PlacesParSecondeParAdresse = 2;
// The link of a relay to its main server (a client end): frames wait in one queue per post they
// come from and enter the socket in turn, one frame of each, so that a small request of one post
// does not wait behind another's megabytes; a post whose queue was empty has its frame go before
// the turns. What stands ahead of a frame once it is in the socket
// (its buffer, the kernel's bytes unsent and in flight, and what the server's end holds unread,
// seen as the part of its window it has not offered again) is kept to what the line carries in
// the path's shortest round trip plus DelaiLigneAmontMs (or half the usual time between two reads
// seen, for a server that reads in bursts), measured from how fast the server's window moves while
// frames wait (FileSocketAmontMin..FileSocketAmontMax; FileSocketAmont until then, small: a fresh
// connection's window grows as data comes, read or not, and hides what the server holds unread
// until it stops growing). The server never holds unread more than it received since its window
// was last offered whole. Between two acknowledgements it is taken as reading at GainLectureAmont
// times that rate, for at least HorizonLectureAmontMinUs (or two frames' time, or one and a half
// times the usual time between two reads seen: a jump of the window's edge of SautLectureAmont or
// more) and at most HorizonLectureAmontMaxUs after its window last moved. Above HautNiveauAmont
// queued, the posts holding more than PartPosteAmont are not read; under BasNiveauAmont every post
// is read again. Above PlafondAmont queued no post is read at all.
inline constexpr int64_t FileSocketAmont = 8192;
inline constexpr int64_t FileSocketAmontMin = 2048;
inline constexpr int64_t FileSocketAmontMax = 1048576;
inline constexpr int DelaiLigneAmontMs = 10;
inline constexpr double GainLectureAmont = 1.25;
inline constexpr int64_t HorizonLectureAmontMinUs = 20000;
inline constexpr int64_t HorizonLectureAmontMaxUs = 200000;
inline constexpr uint64_t SautLectureAmont = 2048;
inline constexpr int64_t HautNiveauAmont = 1048576;
inline constexpr int64_t BasNiveauAmont = 262144;
inline constexpr int64_t PartPosteAmont = 65536;
inline constexpr int64_t PlafondAmont = 4194304;
// Connections let in from one privileged address (a school behind its router),
// table full or not: this many a second, and this many at once.
inline constexpr int PlacesParSecondePrivilegiee = 50;
inline constexpr int RafalePrivilegiee = 250;
// While every place waits upstream, newcomers wait for one that frees: at most
// this many at once, each at most this long (ms).
inline constexpr int AttentesAvantLoginMax = 128;
inline constexpr int DelaiAttenteAvantLoginMs = 5000;
// A sub-connection that the main server has not given within this delay (ms)
// frees its place; its connection is closed.
inline constexpr int DelaiSousConnexionParDefaut = 10000;

class TCommunicationTcp : public TCommunicationIp {
 public:
  TCommunicationTcp();
  ~TCommunicationTcp() override;

  TSurConnexionDeconnexion SurConnexion, SurDeconnexion;
  TSurCommunicationPrete SurCommunicationPrete;
  TOnExecutionRequete ExecuterRequete;
  TOnReceptionReponseRequete OnReceptionReponseRequete;
  TSurDeconnexionApplicatif OnDeconnexionApplicatif;
  TOnChangementModeExclusif OnChangementModeExclusif;
  TOnChangementVerrouModeExclusif OnChangementVerrouModeExclusif;
  TSocketErrorEvent SurErreurSocket;
  std::function<void(TCommunicationIp* aSender, const uint8_t* aEtat)> OnTraitementLongChange;

  bool modeExclusif = false;
  bool verrouModeExclusif = false;
  // Last exclusive-mode request, passed to the notifications.
  int32_t identDemandeur = 0;
  TypeActionExclusive actionDemandeur = AE_ChangementManuelMode;
  uint8_t validationDemandeur = 0;
  TypeInfosDemandeur infosDemandeur;
  bool maintenirConnexion = false;
  uint8_t modeConnexion = 0;
  int CodeErreur = 0;
  int ErreurEvenement = 0;
  std::string IpServeur;
  // Keep-alive interval (60 s; tests shorten it).
  int intervalleMaintien = 60000;
  // Monotonic clock (ms) of the keep-alive and of the link's rate-limited logs; injectable, like the
  // server's HorlogeMonotone, so that a test drives it. A driven clock moves without the timer: the
  // timer then looks at it every pasMaintien ms of real time (0: no more often than the interval).
  std::function<uint64_t()> HorlogeLien;
  int pasMaintien = 0;
  uint64_t MaintenantLienMs() const { return HorlogeLien ? HorlogeLien() : TickCountMs(); }
  // Refused and malformed requests and orders of this end, logged on the link's clock.
  TJournalRefus journalRefus;
  // Longest time a closing socket may take to drain its queued bytes.
  int delaiFermeture = 5000;
  // Work done for one connection in one loop turn (frames, fresh bytes read).
  int budgetTramesTour = 64;
  int budgetOctetsTour = 65536;
  // Unsent bytes a connection may have before another frame for it cuts it.
  int64_t plafondFileEnvoi = 10485760;

  void SetMaintenirConnexion(bool aValeur);

  // Exclusive mode.
  virtual bool DefinirModeExclusifConnexion(bool aActif, int32_t aIdent) = 0;
  virtual bool DefinirModeExclusif(bool aActif) = 0;
  virtual void NotifierModeExclusif(bool aActif, int32_t aIdent);
  virtual void DiffuserModeExclusif(const AdresseMessage& aAdresse, uint8_t aPortee, bool aActif) {}
  virtual bool DefinirVerrou(bool aActif, int32_t aIdent) = 0;
  virtual bool DefinirVerrouGlobal(bool aActif) = 0;
  virtual void NotifierVerrou(bool aActif, int32_t aIdent);
  virtual void DiffuserVerrou(const AdresseMessage& aAdresse, uint8_t aPortee, bool aActif) {}
  bool ChangerModeExclusif(bool aActif, uint8_t aPortee, int32_t aIdent);
  bool ChangerVerrouModeExclusif(bool aActif, uint8_t aPortee, int32_t aIdent);

  virtual bool AutoriserRequete(int32_t aIdentConnexion, uint32_t aCodeRequete) { return false; }
  virtual bool AutoriserAdresse(const sockaddr_in& aAdresse) = 0;
  virtual void FermerConnexion(int32_t aIdent, TypeModeDeconnexionApplicatif aCause) {}
  virtual void MaintenirConnexion() {}
  virtual AdresseMessage AdresseRetour(int32_t aIdent) = 0;
  virtual AdresseMessage AdresseConnexion(int32_t aIdent) = 0;
  virtual bool LireChiffrements(int32_t aIdent, TypeChiffrementConnexion& aEnvoi,
                                TypeChiffrementConnexion& aReception) {
    return false;
  }
  virtual bool EcrireChiffrements(int32_t aIdent, const TypeChiffrementConnexion& aEnvoi,
                                  const TypeChiffrementConnexion& aReception) {
    return false;
  }
  // Stream records of a connection (null when absent).
  virtual TFluxTransfert* FluxReception(int32_t aIdent, bool aCreer) { return nullptr; }
  virtual TFluxTransfert* FluxEnvoi(int32_t aIdent, bool aCreer) { return nullptr; }
  virtual void LibererFluxReception(int32_t aIdent) {}
  virtual void LibererFluxEnvoi(int32_t aIdent) {}
  virtual void DebutTransfert() {}
  virtual void FinTransfert() {}

  bool Fermer(TypeModeDeconnexionApplicatif aCause) override;
  void AttendreDepartDeconnexion() override {}

  // Senders.
  void RepondreRequete(const AdresseMessage& aAdresse, const void* aDonnees, uint32_t aTaille);
  void EnvoyerEntetevide(int32_t aIdent);
  void EnvoyerProfilServeur(const AdresseMessage& aAdresse, const uint8_t* aProfil632);
  void EnvoyerProfilUtilisateur(const AdresseMessage& aAdresse, const std::vector<uint8_t>& aGroupeCode);
  void RepondreOrdreUtilisateur(int32_t aIdent, uint8_t aResultat, int32_t aValeur);
  void EnvoyerUtilisateur(const AdresseMessage& aAdresse, const std::vector<uint8_t>& aUtilisateurCode);
  void EnvoyerAffectationUtilisateur(const AdresseMessage& aAdresse, const uint8_t* aAffectation16);
  void EnvoyerFinProfilsServeur(const AdresseMessage& aAdresse);
  void EnvoyerFinInfosUtilisateurs(const AdresseMessage& aAdresse);
  virtual void DemanderStream(const AdresseMessage& aAdresse, TypeGenreStream aGenre);
  void SignalerStreamPret(const AdresseMessage& aAdresse, uint8_t aGenre, int32_t aTaille);
  void SignalerStreamRefuse(const AdresseMessage& aAdresse, uint8_t aGenre);
  void DemanderStreamSuivant(const AdresseMessage& aAdresse, uint8_t aGenre, int32_t aPosition);
  void EnvoyerMorceauStream(const AdresseMessage& aAdresse, uint8_t aGenre, int32_t aTaille, int32_t aPosition,
                            const TFluxTransfert& aFlux);
  void TransmettreMorceauStream(const AdresseMessage& aAdresse, const uint8_t* aBloc4108);
  void SignalerStreamRecu(const AdresseMessage& aAdresse, uint8_t aGenre);

  // Socket side, shared by the kinds.
  void EnvoyerOctets(QTcpSocket* aSocket, const uint8_t* aDonnees, uint32_t aTaille);
  // Appends what the socket holds to the queue and dispatches whole frames, as from aAdresse (by
  // default the socket's peer, which a socket forgets once it is reset).
  // Returns true when the loop was stopped by a handler and frames may remain.
  bool LireSocket(QTcpSocket* aSocket, TBufferDynamique& aFile, const TypeChiffrementConnexion& aReception,
                  const sockaddr_in* aAdresse = nullptr);
  static sockaddr_in AdresseSocket(QTcpSocket* aSocket);
  // Closes gracefully: pending bytes leave first; the object is freed afterwards.
  void FermerSocket(QTcpSocket* aSocket);
  // The post whose frames are being read (its direct connection's ident; 0: none): what the
  // relay sends upstream meanwhile is queued as that post's.
  static int32_t origineEnvoi;
  struct OrigineEnvoi {
    explicit OrigineEnvoi(int32_t aOrigine) : garde(origineEnvoi) { origineEnvoi = aOrigine; }
    ~OrigineEnvoi() { origineEnvoi = garde; }
    OrigineEnvoi(const OrigineEnvoi&) = delete;
    OrigineEnvoi& operator=(const OrigineEnvoi&) = delete;
    int32_t garde;
  };
  // While one lives (on the main thread), sockets written to are flushed once when the outermost goes.
  struct LotEcriture {
    LotEcriture() { ++profondeur; }
    ~LotEcriture();
    LotEcriture(const LotEcriture&) = delete;
    LotEcriture& operator=(const LotEcriture&) = delete;
    static int profondeur;
    static std::vector<QPointer<QTcpSocket>> aVider;
  };

 protected:
  void ArreterMaintien();
  void RelancerMaintien();
  virtual void ErreurSocket(QTcpSocket* aSocket, int aErreur);
  // The peer of aSocket lets its queue pass the cap: it is cut.
  virtual void FileEnvoiDepassee(QTcpSocket* aSocket);
  bool TraiterEnvoyerRequete(const sockaddr_in& aAdresseDistante, const AdresseMessage& aAdresse,
                             const uint8_t* aDonnees, uint32_t aTaille);
  void MessageHorsBornes(const AdresseMessage& aAdresse, uint32_t aCode, uint32_t aTaille, uint32_t aMinimum,
                         uint32_t aMaximum) override;
  QObject* contexte = nullptr;
  // Set by a handler that stopped the receive loop (CM_DECONNEXION): what
  // follows in the queue is dispatched on the next loop turn, not left waiting
  // for the next delivery (other sub-connections share the queue).
  bool distributionArretee = false;

 private:
  void EcheanceMaintien();
  QTimer* timerMaintien = nullptr;
  // Last frame sent or read (MaintenantLienMs): the timer runs on and, when it falls due early,
  // waits out the rest instead of being restarted at every frame.
  uint64_t derniereActivite = 0;
  // The timer's real wait for a keep-alive due in aReste ms.
  int AttenteMaintien(int64_t aReste) const;
};

class TCommunicationTcpClient : public TCommunicationTcp {
 public:
  TCommunicationTcpClient();
  ~TCommunicationTcpClient() override;

  int32_t identConnexion = 0;
  TypeChiffrementConnexion chiffrementEnvoi, chiffrementReception;
  std::array<uint8_t, 16> positionsIdentification{};
  std::array<uint8_t, 16> aleaAuthentification{};
  bool reponseRecue = true;
  bool reponseOk = false;
  int32_t valeurReponse = 0;
  uint8_t etatTraitementLong = 0;
  TVersionHost versionServeur;
  bool modeExclusifConnexion = false, verrouConnexion = false;
  std::unique_ptr<TFluxTransfert> fluxReception, fluxEnvoi;
  bool transfertEnCours = false, finTransfertEnCours = false;
  // Longest wait of a synchronous exchange that the caller does not bound (ms).
  int delaiAttenteParDefaut = DelaiAttenteLongue();

  // Events set by the client end.
  std::function<bool(TCommunicationIp*, const TVersionHost&)> OnVerifierVersionServeur;
  std::function<void(int32_t aIdentLocal, int32_t aIdentServeur)> SurIdentConnexion;
  std::function<void(int32_t aIdent, uint8_t aResultat, int32_t aValeur)> SurReponseOrdre;
  std::function<void(TCommunicationIp*, int32_t aIdent)> SurDebutRequete, SurFinRequete;
  std::function<void(TCommunicationIp*, const uint8_t* aEtat)> SurTraitementLong;
  std::function<void()> SurDebutTransfert, SurFinTransfert;

  std::string Port() override { return portDistant; }
  bool Ouvrir() override;
  bool Fermer(TypeModeDeconnexionApplicatif aCause) override;
  AdresseMessage AdresseParDefaut() override { return {identConnexion, 2}; }
  void EnvoyerPaquet(const AdresseMessage& aAdresse, const uint8_t* aPaquet, uint32_t aTaille) override;
  bool TraiterEnvoyerHost(const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*, uint32_t) override;
  bool TraiterDemanderHost(const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*, uint32_t) override;
  bool TraiterDeconnexion(const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*, uint32_t) override;

  bool DefinirModeExclusifConnexion(bool aActif, int32_t aIdent) override;
  bool DefinirModeExclusif(bool aActif) override;
  bool DefinirVerrou(bool aActif, int32_t aIdent) override;
  bool DefinirVerrouGlobal(bool aActif) override;
  bool AutoriserRequete(int32_t, uint32_t) override { return true; }
  bool AutoriserAdresse(const sockaddr_in&) override { return true; }
  void FermerConnexion(int32_t aIdent, TypeModeDeconnexionApplicatif aCause) override { Desactiver(aCause, false); }
  void MaintenirConnexion() override;
  AdresseMessage AdresseRetour(int32_t aIdent) override { return {aIdent ? aIdent : identConnexion, 2}; }
  AdresseMessage AdresseConnexion(int32_t aIdent) override { return {aIdent ? aIdent : identConnexion, 2}; }
  bool LireChiffrements(int32_t aIdent, TypeChiffrementConnexion& aEnvoi,
                        TypeChiffrementConnexion& aReception) override;
  bool EcrireChiffrements(int32_t aIdent, const TypeChiffrementConnexion& aEnvoi,
                          const TypeChiffrementConnexion& aReception) override;
  TFluxTransfert* FluxReception(int32_t aIdent, bool aCreer) override;
  TFluxTransfert* FluxEnvoi(int32_t aIdent, bool aCreer) override;
  void LibererFluxReception(int32_t aIdent) override;
  void LibererFluxEnvoi(int32_t aIdent) override;
  void DebutTransfert() override;
  void FinTransfert() override;
  void DemanderStream(const AdresseMessage& aAdresse, TypeGenreStream aGenre) override;

  bool Connecte() const;

  // Why the link last went (socket error, closed by the server, send cap), for the log; empty
  // while it holds.
  std::string causePerte;

  // Posts' queues toward the server (see FileSocketAmont).
  int64_t OctetsEnFile() const { return octetsEnFile; }
  int64_t OctetsEnFile(int32_t aOrigine) const;
  size_t TramesEnFile(int32_t aOrigine) const;
  // The post aOrigine is not read now: the queue is over its high-water mark and the post holds a
  // large share of it, or the queue is at its ceiling.
  bool LectureRetenue(int32_t aOrigine) const;
  int64_t hautNiveau = HautNiveauAmont;
  int64_t basNiveau = BasNiveauAmont;
  int64_t partPoste = PartPosteAmont;
  int64_t plafondAmont = PlafondAmont;
  // What the socket may hold unsent now (see FileSocketAmont).
  int64_t fileSocket = FileSocketAmont;

  // Synchronous exchanges: false at once when one is pending. aCodeReponse is
  // the answer that ends the wait; a late answer after a time-out is dropped.
  bool EnvoyerEnteteEtAttendre(const AdresseMessage& aAdresse, uint32_t aCode, uint32_t aCodeReponse, int aDelai);
  bool EnvoyerMessageEtAttendre(const AdresseMessage& aAdresse, uint32_t aCode, uint32_t aCodeReponse, int aDelai,
                                const void* aDonnees, uint32_t aTaille);
  bool Attendre(int aDelai);
  // Called by answer handlers: true when the answer belongs to the pending wait.
  bool AccepterReponse(uint32_t aCodeReponse);
  void ReponseOk();
  void ReponseEchec();

  bool RecupererVersionServeur(TVersionHost& aVersion);

  // Senders.
  void EnvoyerInfoClientConnecte(int32_t aIdent, const std::string& aTexte);
  void DemanderIdentConnexion(int32_t aIdentLocal);
  bool DemanderProfilsServeur();
  bool DemanderInfosUtilisateurs();
  bool CreerUtilisateur(const std::string& aCode, int32_t& aIdent, bool aSync);
  bool ModifierUtilisateur(const std::vector<uint8_t>& aUtilisateurCode, bool aSync);
  bool SupprimerUtilisateur(int32_t aIdent, bool aSync);
  bool CreerProfilUtilisateur(const uint8_t aDonnees[33], int32_t& aIdent, bool aSync);
  bool ModifierProfilUtilisateur(const std::vector<uint8_t>& aGroupeCode, bool aSync);
  bool SupprimerProfilUtilisateur(int32_t aIdent, bool aSync);
  bool CreerProfilServeur(const uint8_t* aProfil632, int32_t& aIdent, bool aSync);
  bool ModifierProfilServeur(const uint8_t* aProfil632, bool aSync);
  bool SupprimerProfilServeur(int32_t aIdent, bool aSync);
  bool CreerAffectation(const uint8_t* aAffectation16, int32_t& aIdent, bool aSync);
  bool ModifierAffectation(const uint8_t* aAffectation16, bool aSync);
  bool SupprimerAffectation(int32_t aIdent, bool aSync);
  bool SauverStream(const AdresseMessage& aAdresse, TypeGenreStream aGenre);
  void DemanderLogin(int32_t aIdent, int32_t aValeur1, int32_t aValeur2);
  void AnnulerLogin(int32_t aIdent);
  void TransmettreDemandeIdentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille);
  void EnvoyerDemandeIdentification(int32_t aIdent, const TIdentiteLien& aIdentite);
  void TransmettreDemandeAuthentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille);
  void EnvoyerDemandeAuthentification(int32_t aIdent, const uint8_t aDefi[16], const TIdentiteLien& aIdentite);
  void DemanderModeExclusif(const AdresseMessage& aAdresse, uint8_t aOctet, const std::string& aTexte);
  bool QuitterModeExclusif(const AdresseMessage& aAdresse, uint8_t aOctet1, uint8_t aOctet2, bool aSync);
  bool EnvoyerTraitementLong(const AdresseMessage& aAdresse, uint8_t aEtat, const std::string& aTexte, bool aSync);

  void Disperser(const uint8_t aSource[16], uint8_t aBloc[32]) const;

  QTcpSocket* SocketActive() const;

 private:
  void Connecte(QTcpSocket* aSocket);
  void BrancherLecture(QTcpSocket* aSocket);
  void Lire(QPointer<QTcpSocket> aSocket);
  void Perdu(QTcpSocket* aSocket);
  bool EnvoyerOrdre(uint32_t aCode, const void* aDonnees, uint32_t aTaille, bool aSync, int32_t* aIdent = nullptr);
  bool EnvoyerOrdreIdent(uint32_t aCode, int32_t aIdent, bool aSync);

  void FileEnvoiDepassee(QTcpSocket* aSocket) override;
  // What the server sends that cannot be read or was never registered is counted in the refusal lines.
  void MessageRefuse(const AdresseMessage& aAdresse, uint32_t aCode, const std::string& aPourquoi) override {
    journalRefus.Signaler(TJournalRefus::RequeteMalformee, aCode, aAdresse.identConnexion, aPourquoi);
  }
  // Moves queued frames into the socket, one per post in turn, while it holds less than fileSocket.
  void Pomper();
  void ViderFiles();
  // What stands ahead of a frame entering the socket now (see FileSocketAmont); also follows the
  // server's window and when it last moved. Asks the kernel (DemanderEnAvance) and sets enAvanceBorne.
  int64_t EnAvance(QTcpSocket* aSocket);
  int64_t DemanderEnAvance(QTcpSocket* aSocket);
  // At most what stands ahead: the kernel's last figure plus what was written since (it only
  // shrinks on its own), so that the kernel is asked only when a frame could reach the bound.
  int64_t enAvanceBorne = 0;
  // True when the figure EnAvance gave may be stale and one frame may go to refresh it.
  bool Relancer(int64_t aEnAvance) const;
  bool noyauVide = true;
  // Sets fileSocket from how far the server's window moved over the last 100 ms or more in which
  // frames waited throughout.
  void MesurerLigne();
  // The largest window the server offered lately (what it holds unread is what it offers less),
  // the window's right edge (bytes acknowledged + window), when that edge last moved, and the
  // path's shortest round trip (us).
  int64_t fenetreMax = -1;
  uint64_t fenetreMaxMs = 0;
  uint64_t bordFenetre = 0, bordFenetreMs = 0;
  bool bordConnu = false;
  int64_t bordFenetreUs = 0;
  // The usual time between two reads seen while frames wait, and when the last was seen (us).
  int64_t intervalleBordUs = 0, lectureVueUs = 0;
  // The last acknowledgement that said anything (what it acknowledged or the window changed), and
  // when (us).
  uint64_t ackVu = 0;
  int64_t fenetreVue = -1, vuUs = 0;
  uint32_t rttMinUs = 0;
  // What the server had received when its window was last offered whole.
  uint64_t ackToutLu = 0;
  // The widest window the server ever offered on this connection, and by how much it widened in
  // all: a window that grows (a fresh connection's does, as data comes) moves its edge with nothing
  // read, and is not taken for a fast reader.
  int64_t fenetrePlusLarge = -1;
  uint64_t elargissement = 0;
  uint64_t mesureDebutMs = 0, mesureBord = 0, mesureElargissement = 0;
  int64_t debitLigne = 0;
  bool mesureSaturee = false;
  struct TFileOrigine {
    std::deque<std::vector<uint8_t>> trames;
    std::deque<int32_t> destinations;
    int64_t octets = 0;
  };
  // 0: the relay's own frames, which go first.
  std::map<int32_t, TFileOrigine> files;
  // Frames queued per destination ident, with the post they were queued under: a later frame to
  // the same ident joins that queue, so that it does not overtake them.
  std::map<int32_t, std::pair<int32_t, int>> destinations;
  int32_t derniereOrigine = 0;
  // Posts whose queue was empty when a frame came: each has its next frame go before the turns.
  std::deque<int32_t> nouvelles;
  int64_t octetsEnFile = 0;
  bool saturee = false;
  QTimer* timerPompe = nullptr;

  QTcpSocket* socketClient = nullptr;
  QTcpServer* socketEcoute = nullptr;
  QTcpSocket* socketAccepte = nullptr;
  TBufferDynamique fileEnvoi, fileReception;
  uint32_t codeAttendu = 0;
  TReponsesDues reponsesPerimees;
};

// Entry of the clients that the server connects to (clients listening in mode 1).
struct TypeClientAContacter {
  std::string adresse;
  std::string port;
  std::string description;
  int32_t identConnexion = 0;
  bool enCours = false;
  QTcpSocket* socket = nullptr;
};

class TCommunicationTcpServeur : public TCommunicationTcp {
 public:
  TCommunicationTcpServeur();
  ~TCommunicationTcpServeur() override;

  int32_t prochainIdent = 1;
  uint8_t etatTraitementLong = 0;
  int intervalleContacts = 10000;
  // Server-wide exclusive mode and lock imposed by the server above (a relay's
  // main server): kept whatever this server's own connections do.
  bool modeExclusifAmont = false;
  bool verrouAmont = false;

  std::function<void(int32_t aIdentProfil)> SurChangementClientsConnectes;
  std::function<void()> SurChangementClientsAContacter;
  std::function<bool(int32_t aIdentConnexion, uint32_t aRequeteId)> SurTraitementRequeteAutorise;
  // A relay: true while what the direct connection aIdent sent waits upstream in too large a share
  // (it is not read meanwhile; the suspended connections are looked at again every 20 ms).
  std::function<bool(int32_t aIdent)> LectureRetenueAmont;
  std::function<void(int32_t aIdent, const std::string& aInfo)> SurInfoClientConnecte;
  // A carrier asked a sub-connection (the new record exists): true when its owner answers later
  // (`RepondreSousConnexion`), as a relay does once its own main server gave it one; otherwise the
  // carrier is answered at once.
  std::function<bool(int32_t aIdent)> SurSousConnexionDemandee;
  // A relay: every connection is let in without a token and told its ident at once; once it has
  // sent a whole frame and holds a token (of the door's rates whatever place it took, or of its
  // privileged address's), this asks its sub-connection upstream (false: no link above, nothing
  // asked). What it sends meanwhile is held, and dispatched in order once AmontDonne says the
  // sub-connection exists. Unset: the rates are spent at the door.
  std::function<bool(int32_t aIdent)> DemanderAmontDiffere;
  void AmontDonne(int32_t aIdent);
  // Version answered to CM_DEMANDER_INFOS_VERSION (the program's by default).
  std::function<TVersionHost()> VersionApplication;
  // Limits on peers that have not logged in, and the send cap (applied at Ouvrir).
  TLimitesServeur limites;
  // Relay: sub-connections asked upstream for local idents, not answered yet
  // (ident -> when asked). Those whose client already left count towards the
  // pre-login total: the main server holds them until they are given back.
  std::map<int32_t, uint64_t> sousConnexionsDemandees;
  // Period of the login and sub-connection time-out checks (ms; tests shorten it).
  int intervalleControleLogin = 1000;
  int delaiSousConnexion = DelaiSousConnexionParDefaut;
  int placesParSeconde = PlacesParSecondeAvantLogin;
  int placesParSecondeParAdresse = PlacesParSecondeParAdresse;
  int placesParSecondePrivilegiee = PlacesParSecondePrivilegiee;
  int rafalePrivilegiee = RafalePrivilegiee;
  // Over the pre-login limits, a newcomer from an address that already waits makes
  // room only by closing a connection this old (ms).
  int ageAvantPlace = 1000;
  int attentesAvantLogin = AttentesAvantLoginMax;
  int delaiAttenteAvantLogin = DelaiAttenteAvantLoginMs;
  // Longest wait of a held request notice (ms; applied when one is held).
  int delaiRetenue = VclCommTcpDelaiRetenueMs;
  // Monotonic clock of the login delay, the ages and the rates (ms; injectable like
  // the black list's, so that a test does not depend on how fast a loaded machine runs).
  std::function<uint64_t()> HorlogeMonotone;
  uint64_t MaintenantMs() const { return HorlogeMonotone ? HorlogeMonotone() : TickCountMs(); }

  std::string Port() override { return portLocal; }
  bool Ouvrir() override;
  bool Fermer(TypeModeDeconnexionApplicatif aCause) override;
  void EnvoyerPaquet(const AdresseMessage& aAdresse, const uint8_t* aPaquet, uint32_t aTaille) override;
  bool TraiterEnvoyerHost(const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*, uint32_t) override;
  bool TraiterDemanderHost(const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*, uint32_t) override;
  bool TraiterDeconnexion(const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*, uint32_t) override;

  bool DefinirModeExclusifConnexion(bool aActif, int32_t aIdent) override;
  bool DefinirModeExclusif(bool aActif) override;
  void NotifierModeExclusif(bool aActif, int32_t aIdent) override;
  void DiffuserModeExclusif(const AdresseMessage& aAdresse, uint8_t aPortee, bool aActif) override;
  bool DefinirVerrou(bool aActif, int32_t aIdent) override;
  bool DefinirVerrouGlobal(bool aActif) override;
  void DiffuserVerrou(const AdresseMessage& aAdresse, uint8_t aPortee, bool aActif) override;
  bool AutoriserRequete(int32_t aIdent, uint32_t aCode) override;
  bool AutoriserAdresse(const sockaddr_in& aAdresse) override;
  void FermerConnexion(int32_t aIdent, TypeModeDeconnexionApplicatif aCause) override;
  AdresseMessage AdresseRetour(int32_t) override { return {0, 1}; }
  AdresseMessage AdresseConnexion(int32_t aIdent) override { return {aIdent, 2}; }
  bool LireChiffrements(int32_t aIdent, TypeChiffrementConnexion& aEnvoi,
                        TypeChiffrementConnexion& aReception) override;
  bool EcrireChiffrements(int32_t aIdent, const TypeChiffrementConnexion& aEnvoi,
                          const TypeChiffrementConnexion& aReception) override;
  TFluxTransfert* FluxReception(int32_t aIdent, bool aCreer) override;
  TFluxTransfert* FluxEnvoi(int32_t aIdent, bool aCreer) override;
  void LibererFluxReception(int32_t aIdent) override;
  void LibererFluxEnvoi(int32_t aIdent) override;

  // Connection table. Lookups make the found record current.
  bool TrouverIdent(int32_t aIdent);
  bool TrouverAdresse(const sockaddr_in& aAdresse);
  bool TrouverSocket(QTcpSocket* aSocket);
  bool TrouverIdentServeur(int32_t aIdentServeur);
  bool ConnexionRacine(int32_t aIdent);
  TypeConnexion* ConnexionCourante() const { return courante.get(); }
  PConnexion Connexion(int32_t aIdent) const;
  void ModifierConnexionCourante();
  void NotifierChangementConnexions(int32_t aProfil);
  // Server-wide exclusive mode := imposed from above, or held by an authorised connection.
  void RecalculerModeExclusif();
  // Server-wide lock := imposed from above, or held by a connection.
  void RecalculerVerrou();
  void FermerConnexionCourante(TypeModeDeconnexionApplicatif aCause, TDateTime aParametre);
  // Removes a sub-connection record (and its own sub-connections).
  void SupprimerSousConnexion(int32_t aIdent);
  const std::map<int32_t, PConnexion>& Connexions() const { return connexions; }
  uint16_t PortEcoute() const;

  std::vector<TypeClientAContacter>& TableClientsAContacter() { return clientsAContacter; }
  void AjouterClientAContacter(const std::string& aAdresse, const std::string& aPort, const std::string& aDescription);
  // Adds an entry from the relay's 143-byte parameter-file record.
  void AjouterClientAContacter(const uint8_t aEntree[143]);
  void ContacterClients();

  // Senders.
  void RepondreLogin(int32_t aIdent, int16_t aValeur);
  void RepondreIdentification(int32_t aIdent, bool aSousConnexion, const uint8_t* aDonnees, uint32_t aTaille);
  void RepondreAuthentification(int32_t aIdent, const uint8_t* aDonnees, bool aAvecCle, uint32_t aTaille);
  void EnvoyerIdentConnexion(int32_t aIdent, int32_t aIdentLocal, int32_t aIdentNouveau);
  // Tells a sub-connection's carrier its ident (with the number the carrier asked under).
  void RepondreSousConnexion(int32_t aIdent);
  // aRetenir: the notice may wait for the connection's next frame (see EnvoyerPaquet).
  void SignalerDebutRequete(bool aRetenir = false);
  void SignalerFinRequete(bool aRetenir = false);
  void EnvoyerOrdreModification(const uint8_t* aDonnees, uint32_t aTaille);
  void EnvoyerOrdreModificationUtilisateur(const uint8_t* aDonnees, uint32_t aTaille, bool aTous);
  void RepondreTraitementLong(const AdresseMessage& aAdresse, uint8_t aOctet);
  void SignalerTraitementLong(const AdresseMessage& aAdresse, const std::string& aTexte);
  void RepondreDemandeModeExclusif(const AdresseMessage& aAdresse, uint8_t aOctet);
  void RepondreLiberationModeExclusif(const AdresseMessage& aAdresse, uint8_t aOctet);
  void RepondreRequeteHttpVide(int32_t aIdent);

  bool AutoriserMessage(const AdresseMessage& aAdresse, uint32_t aCode) override;
  // Connections of aAdresse (all when null) not logged in yet.
  int CompterAvantLogin(const sockaddr_in* aAdresse) const;
  // Closes the direct connections that did not log in within the delay.
  void ControlerDelaiLogin();
  // Forgets the sub-connections asked upstream and not given within their delay,
  // closing the connections that waited for them.
  void ControlerSousConnexions();
  // Bytes held for the connections not logged in (their queues and read-ahead).
  int64_t OctetsAvantLogin() const { return octetsAvantLogin; }
  // Connections not logged in closed to make room for new ones, since the server opened.
  int PlacesFaitesAvantLogin() const { return admission.PlacesFaites(); }
  // Newcomers refused under the pre-login limits, and held for a place now.
  int RefusAvantLogin() const { return admission.Refus(); }
  size_t AttentesAvantLogin() const { return enAttente.size(); }
  // Privileged connections that spoke and wait for their address's rate.
  size_t IdentificationsEnAttente() const { return identificationsEnAttente.size(); }
  // Sets a connection's access status; its login delay and its age before login
  // count again from when it stops being logged in.
  void DefinirStatut(TypeConnexion& aConnexion, TypeStatutConnection aStatut);

 protected:
  void FileEnvoiDepassee(QTcpSocket* aSocket) override;

 private:
  void Accepter();
  // Opens the connection of an accepted socket (aRefusee: its address is refused;
  // it is told so and takes no place).
  // aPlaceFaite: another's place was cut for it.
  void Entrer(QTcpSocket* aSocket, const sockaddr_in& aAdresse, bool aRefusee, bool aPlaceFaite = false);
  // Carries out the door's decision for a newcomer; false when it is not let in now.
  void Appliquer(const TAdmission& aAdmission, uint64_t aTicket, QTcpSocket* aSocket, const sockaddr_in& aAdresse);
  // Lets in the held newcomers for whom a place has freed.
  void ReprendreAttentes();
  const std::vector<TPlaceTenue>& PlacesTenues() const;
  mutable std::vector<TPlaceTenue> placesTenues;
  // Bytes from the peer wait to be read (in the socket's buffer or the kernel's).
  bool EnAttenteDeLecture(QTcpSocket* aSocket) const;
  void JournaliserAdmission(const TAdmission& aAdmission, const sockaddr_in& aAdresse);
  // Direct and not logged in, under the pre-login rules.
  bool AvantLogin(const TypeConnexion& aConnexion) const;
  // It stops counting against the pre-login limits; its sub-connection upstream is given back now.
  void Ecarter(const PConnexion& aConnexion);
  // Cut at once (nothing to flush before login); the record goes with the notification.
  void Couper(const PConnexion& aConnexion);
  void CompterOctetsTenus(TypeConnexion& aConnexion, int64_t aOctets);
  void TenirBudgetAvantLogin();
  int64_t NonLus(QTcpSocket* aSocket) const;
  // What aConnexion was sent and has not read reaches aSeuil; the kernel is asked only when what
  // was written since its last figure could make it so.
  bool NonLusAuMoins(TypeConnexion& aConnexion, int64_t aSeuil) const;
  int64_t SeuilLecture(const TypeConnexion& aConnexion) const;
  bool RetenuAmont(const TypeConnexion& aConnexion) const;
  void RelireSuspendues();
  int CompterSousConnexionsOrphelines();
  PConnexion NouvelleConnexion(QTcpSocket* aSocket, const sockaddr_in& aAdresse);
  bool AdmettreConnexion(const PConnexion& aConnexion, bool aDiffuserExclusif);
  void SurLectureSocket(QTcpSocket* aSocket);
  void SurDeconnexionSocket(QTcpSocket* aSocket);
  void SupprimerConnexion(const PConnexion& aConnexion, bool aNotifier);
  void ViderConnexions();

  QTcpServer* serveur = nullptr;
  QTimer* timerContacts = nullptr;
  QTimer* timerLogin = nullptr;
  // Held frames: EnvoyerPaquet holds while set; the timer sends what is still held.
  bool retenirEnvoi = false;
  QTimer* timerRetenus = nullptr;
  void SignalerRequete(uint32_t aCode, bool aRetenir);
  void EnvoyerRetenu(TypeConnexion& aConnexion);
  void EnvoyerTousRetenus();
  // The connection whose socket is being read (null outside a read).
  PConnexion connexionLue;
  // The door, the newcomers it holds (ticket -> socket), and what it did since its last log line.
  TAdmissionConnexions admission;
  struct TSocketEnAttente {
    QPointer<QTcpSocket> socket;
    sockaddr_in adresse{};
  };
  std::map<uint64_t, TSocketEnAttente> enAttente;
  uint64_t prochainTicket = 1;
  QTimer* timerAttentes = nullptr;
  int fermeturesJournal = 0;
  int refusJournal = 0;
  uint64_t refusJournalisesMs = 0;
  int64_t octetsAvantLogin = 0;
  QTimer* timerSuspendues = nullptr;
  int sousConnexionsExpirees = 0;
  uint64_t expirationsJournaliseesMs = 0;
  // A relay's connection waiting for its sub-connection: what it sends is kept in its queue
  // (a read-ahead's worth, the rest in the kernel). False: its first frame is malformed or too
  // long, for the ordinary read to refuse.
  bool RetenirAvantAmont(const PConnexion& aConnexion, QTcpSocket* aSocket);
  // Asks the sub-connections of the connections that spoke, the higher ranks first, as the tokens
  // they owe allow; those that waited too long are closed.
  void ReprendreIdentifications();
  std::deque<std::pair<int32_t, uint64_t>> identificationsEnAttente;  // ident, since
  QTimer* timerIdentifications = nullptr;
  // When each privileged address last found its rate spent: a burst is logged once.
  std::map<uint32_t, uint64_t> rythmesEpuises;
  // Takes the connections waiting on the listening socket.
  void Prendre();
  QSocketNotifier* notificateurEcoute = nullptr;
  std::deque<QTcpSocket*> acceptees;
  // Out of descriptors: one kept in reserve to take a newcomer and close it, and the last such
  // refusal (a burst is logged once).
  void RefuserFauteDeDescripteurs();
  int reserveDescripteur = -1;
  uint64_t refusDescripteursMs = 0;
  std::map<int32_t, PConnexion> connexions;
  std::map<QTcpSocket*, int32_t> parSocket;
  PConnexion courante;
  std::vector<TypeClientAContacter> clientsAContacter;
};
