// Server ends of the link.
//
// TKoServeur: answers presence on UDP, accepts TCP connections under its
// black list, decides logins when it has no partner, sends the server
// profiles and the user base to the connections that ask (password codes only
// to a client that is an administrator, and to relays and web servers whose
// address lies in an explicitly configured range of their kind), and wraps
// every executed request between CM_DEBUT_REQUETE and CM_FIN_REQUETE.
// TKoServeurRelais: the relay's downstream half; every client gets a
// sub-connection upstream through the partner TKoClientRelais. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "link/PartenaireRelais.h"
#include "link/VclClientServeur.h"

// Logged-in connections of a server (access status below AutoriseConsult + 1),
// counted by kind; clients of the server's own profile by access and user code.
struct TCompteConnexions {
  int32_t ModifSpr = 0, ModifInvite = 0, ModifUtilisateurs = 0;
  int32_t ConsultSpr = 0, ConsultInvite = 0, ConsultUtilisateurs = 0;
  int32_t ServeursWeb = 0;  // GP_ServeurHttp and GP_ServiceWeb
  int32_t Relais = 0;
  int32_t Serveurs = 0;  // main servers of a known profile
  int32_t Clients() const {
    return ModifSpr + ModifInvite + ModifUtilisateurs + ConsultSpr + ConsultInvite + ConsultUtilisateurs;
  }
};

using TOnVerifierAccesInvite = std::function<bool(uint32_t aIdentEtendu, uint8_t& aResultCnx)>;

class TKoServeur : public TKoClientServeur {
 public:
  TKoServeur();
  ~TKoServeur() override;

  bool UdpVoulu = true;
  bool TcpVoulu = true;
  TClassBlackListageClientServeur ListeNoire;
  std::string NomBase;
  uint8_t Options = 0;
  std::string PortUdpCharge, PortTcpCharge;

  std::function<void(TKoClientServeur*)> OnNomBaseChange;
  std::function<void(TKoClientServeur*)> SurChangementClientsPresents;
  std::function<void(TKoClientServeur*, int32_t aIdentProfilServeur)> SurChangementClientsConnectes;
  std::function<void(TKoClientServeur*, int32_t, TypeEnvoiHostServeur&)> RemplirHost;
  std::function<bool(TKoClientServeur*, int32_t, const TypeEnvoiHostClient&)> SurReceptionHostClient;
  std::function<bool(int32_t aIdentConnexion, uint32_t aRequeteId)> SurTraitementRequeteAutorise;
  // Guest login decisions by process kind. An unassigned event refuses.
  TOnVerifierAccesInvite SurVerifierAccesServeur, SurVerifierAccesServeurHttp, SurVerifierAccesRelais,
      SurVerifierAccesEtendu;

  TCommunicationUdpServeur* GetCommunicationUdp() const {
    return static_cast<TCommunicationUdpServeur*>(TKoClientServeur::GetCommunicationUdp());
  }
  TCommunicationTcpServeur* GetCommunicationTcp() const {
    return static_cast<TCommunicationTcpServeur*>(TKoClientServeur::GetCommunicationTcp());
  }

  void SetNomBase(const std::string& aNom);
  bool ConnexionExiste(int32_t aIdent);
  bool ConnexionParIdentServeur(int32_t aIdentServeur);
  TypeConnexion* ConnexionCourante() const { return GetCommunicationTcp()->ConnexionCourante(); }
  void ConnexionModifiee();
  void EnvoyerReponseLogin(int32_t aIdent, uint8_t aStatut, uint8_t aResultat);
  void EnvoyerDebutRequete();
  void EnvoyerFinRequete();
  bool Redemarrer();
  void DeconnecterClient(int32_t aIdent, TypeModeDeconnexionApplicatif aCause);
  void CompterConnexions(TCompteConnexions& aCompte) const;
  TClassLimitationDemandeDePresence& GetLimitationPresence() { return GetCommunicationUdp()->LimiteurPresence(); }
  void Loaded();

  bool PeutEnvoyerStream(const AdresseMessage& aAdresse, TypeGenreStream aGenre) override;
  // A connection accepted by a server working alone learns its ident at once.
  void CommunicationPrete(int32_t aIdent) override;
  void TraiterRequete(int32_t aIdentConnexion, uint32_t aRequete, uint32_t aValeur, const uint8_t* aParametre,
                      uint32_t aTaille) override;
  int32_t TraduireIdentConnexion(int32_t aIdent) override;
  void InitialiserPorts() override;
  bool EstLocal(int32_t aIdent) const override { return ModeRelais == 0; }

 protected:
  void AttacherCommunicationUdp() override;
  void AttacherCommunicationTcp() override;
  virtual void RemplirHostServeur(TCommunicationIp* aSender, int32_t aIdent, TypeEnvoiHostServeur& aHost);
  virtual void ClientsConnectesChanges(int32_t aIdentProfilServeur);
  virtual bool ReceptionHostClient(int32_t aIdent, const TypeEnvoiHostClient& aHost);
  virtual void InfoClientRecue(int32_t aIdent, const std::string& aInfo) {}
  // Handshake requests: without partner they are dropped (the checking side is outside the system).
  virtual bool TraiterDemandeIdentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille);
  virtual bool TraiterDemandeAuthentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille);
  virtual bool TraiterDemandeLogin(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille);
  virtual bool TraiterAnnulerLogin(int32_t aIdent);
  // User administration messages: nothing here (the relay forwards them).
  virtual bool TraiterAdministration(int32_t aIdent, uint32_t aCode, const uint8_t* aDonnees, uint32_t aTaille) {
    return true;
  }
  // Exclusive-mode requests of a client: nothing here (the relay forwards them).
  virtual bool TraiterDemandeExclusive(int32_t aIdent, uint32_t aCode, const uint8_t* aDonnees, uint32_t aTaille) {
    return true;
  }
  // Whether the user base may go to that connection with its password codes.
  bool AvecMotsDePasse(const TypeConnexion& aConnexion);
};

// Before its login a relayed client may have this many handshake messages
// waiting upstream for their answer, and send up this many that get none.
inline constexpr int EnVolAmontAvantLogin = 2;
inline constexpr int SansReponseAmontAvantLogin = 4;

class TKoServeurRelais : public TKoServeur, public TRelaisAval {
 public:
  TKoServeurRelais();
  TRelaisAmont* ClientRelais() const;
  // The client learns its ident once the main server gave the sub-connection.
  void CommunicationPrete(int32_t aIdent) override { TKoClientServeur::CommunicationPrete(aIdent); }

  void ConnexionServeur(int32_t aIdentConnexion, int32_t aIdentConnexionServeur) override;
  void DeconnexionApplicatifRecue(int32_t aIdentConnexion, TypeModeDeconnexionApplicatif aCause,
                                  TDateTime aParam) override;
  // A relay behind this one asked a sub-connection (record aIdent): asked in turn of the main
  // server, its carrier is answered when the upstream ident comes. False: answered at once.
  bool SousConnexionDemandee(int32_t aIdent);

  // TRelaisAval
  bool AvalActif() const override;
  void ArreterAval(bool aForcer) override;
  int32_t IdentLocal(int32_t aIdentServeur) override;
  void AssocierIdentServeur(int32_t aIdentLocal, int32_t aIdentServeur) override;
  void ProfilServeurRecu(int32_t aIdentProfil) override;
  void RelayerReponseIdentification(int32_t aIdentServeur, const uint8_t* aDonnees, uint32_t aTaille) override;
  void RelayerReponseAuthentification(int32_t aIdentServeur, const uint8_t* aDonnees, uint32_t aTaille) override;
  void RelayerReponseLogin(int32_t aIdentServeur, const uint8_t* aDonnees, uint32_t aTaille) override;
  void RelayerDeconnexion(int32_t aIdentLocal, TypeModeDeconnexionApplicatif aCause, TDateTime aParam) override;
  void RelayerIdentConnexion(int32_t aIdentLocal) override;
  void RelayerHostServeur(int32_t aIdentLocal, const TypeEnvoiHostServeur& aHost) override;
  void RelayerReponseOrdreUtilisateur(int32_t aIdentLocal, uint8_t aResultat, int32_t aValeur) override;
  void RelayerDebutRequete() override;
  void RelayerFinRequete() override;
  void RelayerOrdreModification(const uint8_t* aDonnees, uint32_t aTaille) override;
  void RelayerOrdreModificationUtilisateur(const uint8_t* aDonnees, uint32_t aTaille, bool aTous) override;
  void AppliquerModeExclusif(bool aActif, uint8_t aPortee, int32_t aIdentLocal, uint8_t aValidation,
                             TypeActionExclusive aAction, int32_t aIdentDemandeurLocal,
                             const TypeInfosDemandeur& aInfosDemandeur) override;
  void AppliquerVerrouModeExclusif(bool aActif, uint8_t aPortee, int32_t aIdentLocal) override;

 protected:
  bool ReceptionHostClient(int32_t aIdent, const TypeEnvoiHostClient& aHost) override;
  void InfoClientRecue(int32_t aIdent, const std::string& aInfo) override;
  bool TraiterDemandeIdentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) override;
  bool TraiterDemandeAuthentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) override;
  bool TraiterDemandeLogin(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) override;
  bool TraiterAnnulerLogin(int32_t aIdent) override;
  bool TraiterAdministration(int32_t aIdent, uint32_t aCode, const uint8_t* aDonnees, uint32_t aTaille) override;
  bool TraiterDemandeExclusive(int32_t aIdent, uint32_t aCode, const uint8_t* aDonnees, uint32_t aTaille) override;

 private:
  // The partner when its TCP side is active, else null.
  TRelaisAmont* AmontActif() const;
  // Whether a handshake message of a connection not logged in may go up (and counts it).
  bool TransmissionAvantLogin(int32_t aIdent, bool aAvecReponse);
  void ReponseAmontRecue(TypeConnexion& aConnexion);
};
