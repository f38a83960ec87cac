// Client ends of the link.
//
// TKoClient: finds servers by UDP presence, connects over TCP, runs the
// handshake (identification, authentication, enciphered login) with the
// identity it is given, keeps the server profiles, user groups, users and
// assignments the server sends, and runs synchronous requests (bounded by a
// time-out and by the loss of the link; a late answer is never taken for a
// later request; an answer larger than the caller's buffer is cut to it).
// TKoClientDonnees: the plain data client (buffers orders during a base
// download, stricter version check). TKoClientRelais: the relay's upstream
// half, forwarding every relayed client's traffic to and from its partner
// TKoServeurRelais under translated idents. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/PartenaireRelais.h"
#include "link/Utilisateurs.h"
#include "link/VclClientServeur.h"

using TTraitementReponseLogin = std::function<void(int32_t aIdentConnexion, uint32_t aIdentEtendu, TypeStatutConnection aStatut,
                                                   uint8_t aResultat)>;
using TOnReceptionOrdreModif = std::function<void(TKoClientServeur* aSender, const uint8_t* aParametre, uint32_t aTailleParametre)>;

class TKoClient : public TKoClientServeur {
public:
  TKoClient();
  ~TKoClient() override;

  // Identity of the login (cut to the field sizes, empty passwords replaced by the no-password value).
  TIdentiteLien Identite;
  int32_t StatutDemande = DemandeModif;
  uint32_t IdentEtendu = 0;
  bool ConnexionTcpAutomatique = true;
  // Longest wait of a synchronous request (ms).
  int DelaiRequete = DelaiAttenteLongue();

  std::function<bool(const TVersionHost&)> OnVerifierVersionServeur;
  std::function<void()> SurChangementServeursPresents;
  TTraitementReponseLogin SurReponseLogin;
  std::function<void(TKoClientServeur*, int32_t, TypeEnvoiHostClient&)> RemplirHost;
  std::function<bool(TKoClientServeur*, int32_t, const TypeEnvoiHostServeur&)> SurReceptionHostServeur;
  TOnReceptionOrdreModif TraiterOrdreModif, TraiterOrdreModifUtilisateur;
  std::function<void(TKoClientServeur*)> TraiterDebutRequete, TraiterFinRequete;
  std::function<void(TKoClientServeur*, uint8_t aRetour)> SurReponseDemandeModeExclusif, SurReponseLiberationModeExclusif;
  std::function<void(TKoClientServeur*, const uint8_t* aDemande202)> SurModificationTraitementLong;
  std::function<void(TKoClientServeur*)> OnChangementUtilisateur, OnChangementGroupeUtilisateurs;
  std::function<void(TKoClientServeur*, bool aAfficherAttente)> OnPreRequeteAuServeur, OnPostRequeteAuServeur;

  TCommunicationUdpClient* GetCommunicationUdp() const { return static_cast<TCommunicationUdpClient*>(TKoClientServeur::GetCommunicationUdp()); }
  TCommunicationTcpClient* GetCommunicationTcp() const { return static_cast<TCommunicationTcpClient*>(TKoClientServeur::GetCommunicationTcp()); }
  int32_t GetIdentConnexion() const { return GetCommunicationTcp()->identConnexion; }
  // True while SurReceptionHostServeur handles a description heard over UDP (not the connected server's).
  bool DescriptionParUdp() const { return viaUdp; }

  void Identifier(int32_t aIdent, const TIdentiteLien& aIdentite);
  void DemanderLogin(int32_t aIdent, int32_t aStatut);
  bool Connecter(const std::string& aAdresse, const std::string& aPort, const TVersionHost& aVersion);
  // Address and TCP port of the server to connect to (taken at the next activation).
  void DefinirServeur(const std::string& aAdresse, const std::string& aPort);
  bool VerifierVersionServeur(const TVersionHost& aVersionServeur);
  bool DemanderProfilsServeurs();
  bool DemanderInfosUtilisateurs();
  void DemanderStream(TypeGenreStream aGenre);
  bool SauverStream(TypeGenreStream aGenre);
  void DemanderIdentConnexion(int32_t aIdentLocal);
  bool EstHorsModeExclusif() const;
  bool DemanderModeExclusif(uint8_t aOctet, const std::string& aTexte);
  bool QuitterModeExclusif(uint8_t aOctet1, uint8_t aOctet2, bool aSync);
  bool EnvoyerTraitementLong(uint8_t aEtat, const std::string& aTexte, bool aSync);

  // Synchronous request: the answer's first byte (0 when refused, lost, timed
  // out or when another request is pending); at most aCapacite answer bytes
  // are copied into aReponse, their count into aTailleReponse.
  uint8_t RequeteAuServeur(uint32_t aRequete, uint32_t aValeur, uint32_t aTailleParametre, const void* aParametre,
                           bool aAfficherAttente, void* aReponse, uint32_t aCapacite, uint32_t* aTailleReponse = nullptr);
  uint8_t RequeteAuServeurReponseAllouee(uint32_t aRequete, uint32_t aValeur, uint32_t aTailleParametre, const void* aParametre,
                                         bool aAfficherAttente, std::vector<uint8_t>& aReponse);

  // User administration (answers through CM_REPONDRE_ORDRE_UTIL when aSync).
  bool CreerUtilisateur(const std::string& aCode, int32_t& aIdent, bool aSync = true);
  bool ModifierUtilisateur(const TypeEnregistrementUtilisateur& aUtilisateur, bool aSync = true);
  bool SupprimerUtilisateur(int32_t aIdent, bool aSync = true);
  bool CreerGroupeUtilisateurs(const uint8_t aDonnees[33], int32_t& aIdent, bool aSync = true);
  bool ModifierGroupeUtilisateurs(const TypeEnregistrementGroupeUtilisateurs& aGroupe, bool aSync = true);
  bool SupprimerGroupeUtilisateurs(int32_t aIdent, bool aSync = true);
  bool CreerProfilServeur(const uint8_t* aProfil632, int32_t& aIdent, bool aSync = true);
  bool ModifierProfilServeur(const uint8_t* aProfil632, bool aSync = true);
  bool SupprimerProfilServeur(int32_t aIdent, bool aSync = true);
  bool CreerAffectation(const TypeEnregistrementAffectation& aAffectation, int32_t& aIdent, bool aSync = true);
  bool ModifierAffectation(const TypeEnregistrementAffectation& aAffectation, bool aSync = true);
  bool SupprimerAffectation(int32_t aIdent, bool aSync = true);

  virtual void DefinirIdentite(int32_t aIdent, const TIdentiteLien& aIdentite);
  virtual void AnnulerLogin(int32_t aIdent);

  bool PeutEnvoyerStream(const AdresseMessage& aAdresse, TypeGenreStream aGenre) override;
  int32_t TraduireIdentConnexion(int32_t aIdent) override;
  void InitialiserPorts() override;
  bool EstLocal(int32_t aIdent) const override;

protected:
  // The one road of both synchronous requests: aPrendre gets the answer's bytes when it came.
  uint8_t RequeteSynchrone(uint32_t aRequete, uint32_t aValeur, uint32_t aTailleParametre, const void* aParametre,
                           bool aAfficherAttente, const std::function<void(std::vector<uint8_t>&)>& aPrendre);
  void AttacherCommunicationUdp() override;
  void AttacherCommunicationTcp() override;
  virtual bool ReceptionHostServeur(TCommunicationIp* aSender, int32_t aIdent, const TypeEnvoiHostServeur& aHost);
  virtual void RemplirHostClient(TCommunicationIp* aSender, int32_t aIdent, TypeEnvoiHostClient& aHost);
  virtual bool TraiterReponseIdentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille);
  virtual bool TraiterReponseAuthentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille);
  virtual bool TraiterReponseLogin(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille);
  virtual bool TraiterReponseDemModeExclusif(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) { return true; }
  virtual bool TraiterReponseLibModeExclusif(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) { return true; }
  virtual bool TraiterModeExclusifModifie(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) { return true; }
  virtual bool TraiterVerrouModeExclusifModifie(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) { return true; }
  virtual void DebutRequete(int32_t aIdent);
  virtual void FinRequete(int32_t aIdent);
  virtual void IdentConnexionRecue(int32_t aIdentLocal, int32_t aIdentServeur) {}
  virtual void ReponseOrdreUtilisateurRecue(int32_t aIdent, uint8_t aResultat, int32_t aValeur) {}
  virtual bool TraiterOrdreModifRecu(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille);
  virtual bool OrdreUtilisateurApplique(const uint8_t* aDonnees, uint32_t aTaille) { return true; }
  virtual void DebutReceptionBase() {}
  virtual void FinReceptionBase() {}
  // Takes a CM_MODE_EXCLUSIF_MODIFIE body into this end's own TCP state.
  void PrendreModeExclusif(int32_t aIdent, const uint8_t* aDonnees);
  bool TraiterFinEnvoiProfilsServeurs() override;
  bool TraiterFinEnvoiInfosUtilisateurs() override;
  // Starts the download of the user base that ends a successful login.
  void FinirLogin(int32_t aIdent, TypeStatutConnection aStatut, uint8_t aResultat);

  bool loginEnAttente = false;
  int32_t loginIdent = 0;
  TypeStatutConnection loginStatut = NonAutorise;
  uint8_t loginResultat = 0;
  bool viaUdp = false;
};

class TKoClientDonnees : public TKoClient {
public:
  TKoClientDonnees();
  void DefinirIdentite(int32_t aIdent, const TIdentiteLien& aIdentite) override;
  void AnnulerLogin(int32_t aIdent) override;
  void DeconnexionApplicatifRecue(int32_t aIdentConnexion, TypeModeDeconnexionApplicatif aCause, TDateTime aParam) override;

protected:
  bool ReceptionHostServeur(TCommunicationIp* aSender, int32_t aIdent, const TypeEnvoiHostServeur& aHost) override;
  void RemplirHostClient(TCommunicationIp* aSender, int32_t aIdent, TypeEnvoiHostClient& aHost) override;
  bool TraiterReponseDemModeExclusif(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) override;
  bool TraiterReponseLibModeExclusif(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) override;
  bool TraiterModeExclusifModifie(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) override;
  bool TraiterVerrouModeExclusifModifie(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) override;
  bool TraiterOrdreModifRecu(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) override;
  void DebutReceptionBase() override;
  void FinReceptionBase() override;

private:
  std::vector<std::vector<uint8_t>> ordresEnAttente;
};

class TKoClientRelais : public TKoClient, public TRelaisAmont {
public:
  TKoClientRelais();
  TRelaisAval* ServeurRelais() const;

  void ConnexionServeur(int32_t aIdentConnexion, int32_t aIdentConnexionServeur) override;
  void DeconnexionServeur(int32_t aIdentConnexion, int32_t aIdentConnexionServeur) override;
  void DeconnexionApplicatifRecue(int32_t aIdentConnexion, TypeModeDeconnexionApplicatif aCause, TDateTime aParam) override;
  void CommunicationPrete(int32_t aIdent) override;
  void DesactivationTcp(TCommunicationIp* aSender) override;

  // TRelaisAmont
  bool AmontActif() const override;
  void DemanderSousConnexion(int32_t aIdentLocal) override;
  void TransmettreHostClient(int32_t aIdentServeur, const TypeEnvoiHostClient& aHost) override;
  void TransmettreInfoClient(int32_t aIdentServeur, const std::string& aInfo) override;
  void TransmettreIdentification(int32_t aIdentServeur, const uint8_t* aDonnees, uint32_t aTaille) override;
  void TransmettreAuthentification(int32_t aIdentServeur, const uint8_t* aDonnees, uint32_t aTaille) override;
  void TransmettreDemandeLogin(int32_t aIdentServeur, int32_t aIdentProfil, int32_t aStatut) override;
  void TransmettreAnnulationLogin(int32_t aIdentServeur) override;
  bool LectureRetenue(int32_t aIdentLocal) const override;

protected:
  bool ReceptionHostServeur(TCommunicationIp* aSender, int32_t aIdent, const TypeEnvoiHostServeur& aHost) override;
  void RemplirHostClient(TCommunicationIp* aSender, int32_t aIdent, TypeEnvoiHostClient& aHost) override;
  bool TraiterReponseIdentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) override;
  bool TraiterReponseAuthentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) override;
  bool TraiterReponseLogin(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) override;
  bool TraiterReponseDemModeExclusif(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) override;
  bool TraiterReponseLibModeExclusif(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) override;
  bool TraiterModeExclusifModifie(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) override;
  bool TraiterVerrouModeExclusifModifie(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) override;
  void DebutRequete(int32_t aIdent) override;
  void FinRequete(int32_t aIdent) override;
  void IdentConnexionRecue(int32_t aIdentLocal, int32_t aIdentServeur) override;
  void ReponseOrdreUtilisateurRecue(int32_t aIdent, uint8_t aResultat, int32_t aValeur) override;
  bool TraiterOrdreModifRecu(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) override;
  bool OrdreUtilisateurApplique(const uint8_t* aDonnees, uint32_t aTaille) override;
  void DebutReceptionBase() override;

private:
  void ArreterServeur(bool aForcer);
  // Set while the main server's own disconnection closes the link: the server half then
  // stops unasked, as that disconnection wants, not as a lost link would.
  bool arretDemandeParLeServeur = false;
  // The partner when its TCP side is active, else null.
  TRelaisAval* AvalActif() const;
};

// Applies one CM_ENVOYER_ORDRE_MODIF_UTIL body to the local tables; false when
// it changed nothing (unknown record, malformed image).
bool AppliquerOrdreUtilisateur(const uint8_t* aOrdre, uint32_t aTaille);
// A data order as the 2080-byte OrdreModification record (false: image over 2048 bytes or body under 9).
bool ConstruireOrdreModification(const uint8_t* aOrdre, uint32_t aTaille, std::array<uint8_t, 2080>& aRecord);
// Process-wide hook called with each data order record (none by default).
extern std::function<void(const std::array<uint8_t, 2080>&)> ProcedureOrdreModification;
bool TraiterOrdreModification(const uint8_t* aOrdre, uint32_t aTaille);

// Process-wide client link of the application and its request hooks.
void DefinirClientLien(TKoClient* aClient);
TKoClient* ClientLien();
uint8_t RequeteAuServeur(uint32_t aRequete, uint32_t aValeur, uint32_t aTailleParametre, const void* aParametre, bool aAfficherAttente,
                         void* aReponse, uint32_t aCapacite);
uint8_t RequeteAuServeurReponseAllouee(uint32_t aRequete, uint32_t aValeur, uint32_t aTailleParametre, const void* aParametre,
                                       bool aAfficherAttente, std::vector<uint8_t>& aReponse);
extern std::function<void()> ProcedureDebutRequeteServeur, ProcedureFinRequeteServeur;
void DebutRequeteServeur();
void FinRequeteServeur();
// "Connexion" etc. texts of a connection state (translation keys).
std::string CleTexteStatutConnexion(uint8_t aStatut);
