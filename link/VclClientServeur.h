// TKoClientServeur: one end of the link as the application sees it. It owns a
// UDP and a TCP communication (made by the subclass), holds the process kind
// and application name both announce, the relay mode (0 data end, 2 relay
// end) and the partner end, handles requests, answers and the stream
// transfer (zlib level 6, 4096-byte chunks, one in flight), and opens and
// closes its communications. A relay end forwards under translated idents
// through the partner's TCP communication. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/CodesLien.h"
#include "link/VclCommTcp.h"
#include "link/VclCommUdp.h"

enum : uint8_t { CommunicationUdp = 1, CommunicationTcp = 2 };
using TEnsembleCommunications = uint8_t;

class TKoClientServeur;

using TSurActivationEnd = std::function<void(TKoClientServeur* aSender)>;
using TSurRequeteActivationEnd = std::function<bool(TKoClientServeur* aSender)>;
using TSurConnexionDeconnexionEnd = std::function<void(TKoClientServeur* aSender, int32_t aIdentConnexion, int32_t aIdentConnexionServeur)>;
// Fills aStream with the uncompressed content asked; false sends nothing.
using TOnPreparerStream = std::function<bool(TKoClientServeur* aSender, std::vector<uint8_t>& aStream,
                                             const std::string& aCode, TypeGenreStream aGenre)>;
using TOnLireStream = std::function<void(TKoClientServeur* aSender, const std::vector<uint8_t>& aStream, TypeGenreStream aGenre)>;
using TOnProgressionStream = std::function<void(TKoClientServeur* aSender, TypeGenreStream aGenre, int32_t aPosition, int32_t aTaille)>;

class TKoClientServeur {
public:
  TKoClientServeur();
  virtual ~TKoClientServeur();
  TKoClientServeur(const TKoClientServeur&) = delete;
  TKoClientServeur& operator=(const TKoClientServeur&) = delete;

  TOnExecutionRequete ExecuterRequete;
  uint8_t ModeRelais = 0;
  TKoClientServeur* Partenaire = nullptr;
  int32_t IdentProfilServeur = 0;
  bool RequeteEnCours = false;
  bool ReponseRecue = false;
  uint8_t CodeReponse = 0;
  std::vector<uint8_t> DonneesReponse;
  // Answers still due for requests whose wait gave up (dropped when they come).
  TReponsesDues ReponsesPerimees;

  TSurRequeteActivationEnd SurRequeteActivationUdp, SurRequeteDesactivationUdp, SurRequeteActivationTcp, SurRequeteDesactivationTcp;
  TSurActivationEnd SurActivationUdp, SurDesactivationUdp, SurActivationTcp, SurDesactivationTcp;
  TSurConnexionDeconnexionEnd SurConnexionServeur, SurDeconnexionServeur;
  std::function<void(TKoClientServeur*, int32_t aIdent)> SurCommunicationPrete;
  TOnPreparerStream SurPreparerStream;
  TOnLireStream SurLireStream;
  TOnProgressionStream SurProgressionStream;
  std::function<void(TKoClientServeur*, TypeGenreStream aGenre)> SurStreamRefuse;
  std::function<void(TKoClientServeur*)> SurPostModificationUtilisateurs;
  std::function<void(TKoClientServeur*)> SurChangementProfilsServeurs;
  TOnChangementModeExclusif SurChangementModeExclusif;
  TOnChangementVerrouModeExclusif SurChangementVerrouModeExclusif;
  std::function<void(TKoClientServeur*, int32_t aIdentConnexion, TypeModeDeconnexionApplicatif aCause, TDateTime aParam)> DeconnexionApplicatif;

  TypeGenreProcess GenreApplication() const { return genreApplication; }
  void SetGenreApplication(TypeGenreProcess aGenre);
  std::string NomApplication() const { return nomApplication.Texte(); }
  void SetNomApplication(const std::string& aNom);
  void SetKeepSocketTcpAlive(bool aValeur);

  bool Activer(TEnsembleCommunications aCommunications);
  bool Desactiver(TypeModeDeconnexionApplicatif aCause, TEnsembleCommunications aCommunications, bool aForcer);
  bool GetUdpActif() const;
  bool GetTcpActif() const;
  bool GetActif() const { return GetUdpActif() || GetTcpActif(); }
  uint8_t GetModeConnexionTcp() const;
  void SetModeConnexionTcp(uint8_t aMode);
  bool GetModeExclusif() const;
  std::string GetPortUdpLocal() const;
  void SetPortUdpLocal(const std::string& aPort);
  void SetPortUdpDistant(const std::string& aPort);
  std::string GetPortTcpLocal() const;
  void SetPortTcpLocal(const std::string& aPort);
  void SetPortTcpDistant(const std::string& aPort);
  TCommunicationUdp* GetCommunicationUdp() const { return communicationUdp.get(); }
  TCommunicationTcp* GetCommunicationTcp() const { return communicationTcp.get(); }
  void DefinirIdentProfilServeur(int32_t aIdent);
  void EnvoyerDeconnexion(const AdresseMessage& aAdresse, TypeModeDeconnexionApplicatif aCause);
  void EnvoyerProfilsServeurs(const AdresseMessage& aAdresse);
  void EnvoyerInfosUtilisateurs(const AdresseMessage& aAdresse, bool aSansMotsDePasse);
  void SignalerPostModificationUtilisateurs();

  virtual void DesactivationTcp(TCommunicationIp* aSender);
  virtual bool LireStream(const std::vector<uint8_t>& aStream, TypeGenreStream aGenre);
  virtual void EnregistrerReponse(const uint8_t* aDonnees, uint32_t aTaille);
  virtual bool TraiterFinEnvoiProfilsServeurs() { return true; }
  virtual bool TraiterFinEnvoiInfosUtilisateurs() { return true; }
  virtual void ConnexionServeur(int32_t aIdentConnexion, int32_t aIdentConnexionServeur);
  virtual void DeconnexionServeur(int32_t aIdentConnexion, int32_t aIdentConnexionServeur);
  virtual void DeconnexionApplicatifRecue(int32_t aIdentConnexion, TypeModeDeconnexionApplicatif aCause, TDateTime aParam);
  virtual void CommunicationPrete(int32_t aIdent);
  virtual void ConnexionRetiree(int32_t aIdentConnexionServeur);
  virtual bool PeutEnvoyerStream(const AdresseMessage& aAdresse, TypeGenreStream aGenre) { return false; }
  virtual void ProfilServeurDefini(int32_t aIdent) {}
  virtual void TraiterRequete(int32_t aIdentConnexion, uint32_t aRequete, uint32_t aValeur, const uint8_t* aParametre, uint32_t aTaille);
  virtual void TraiterReponse(int32_t aIdentConnexion, const uint8_t* aDonnees, uint32_t aTaille);
  virtual int32_t TraduireIdentConnexion(int32_t aIdent) { return 0; }
  virtual void InitialiserPorts();
  // True when a message for that ident is this end's own business (not relayed).
  virtual bool EstLocal(int32_t aIdent) const { return ModeRelais == 0; }

protected:
  void SetCommunicationUdp(std::unique_ptr<TCommunicationUdp> aCommunication);
  void SetCommunicationTcp(std::unique_ptr<TCommunicationTcp> aCommunication);
  virtual void AttacherCommunicationUdp();
  virtual void AttacherCommunicationTcp();
  // Registers a handler for one code of the shared table for that kind.
  void Enregistrer(TypeEnregistreurMessage aPar, uint32_t aCode, TTraitementMessage aTraitement);
  // Re-sends a message unchanged through the partner's TCP communication to the translated ident.
  bool Relayer(int32_t aIdent, uint32_t aCode, const uint8_t* aDonnees, uint32_t aTaille);
  bool PartenaireTcpActif() const;

  TypeGenreProcess genreApplication = GP_Client;
  TypeNomApplication nomApplication;

private:
  void TraiterMessageStream(const AdresseMessage& aAdresse, uint32_t aCode, const uint8_t* aDonnees, uint32_t aTaille);
  // A request for an ident nobody here carries: dropped, and logged by bursts (TJournalRefus).
  void SignalerRequetePerdue(uint32_t aRequete, int32_t aIdentConnexion);
  std::unique_ptr<TCommunicationUdp> communicationUdp;
  std::unique_ptr<TCommunicationTcp> communicationTcp;
};

// zlib (RFC 1950) of a stream at the default level, and back (capped).
bool CompresserStream(const std::vector<uint8_t>& aClair, std::vector<uint8_t>& aCompresse);
bool DecompresserStream(const std::vector<uint8_t>& aCompresse, std::vector<uint8_t>& aClair, size_t aPlafond);
