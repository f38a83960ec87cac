// What each half of the relay pair asks of the other. The upstream half
// (TKoClientRelais, logged in on the main server) and the downstream half
// (TKoServeurRelais, accepting the relayed clients) see each other only
// through these two interfaces. Idents: "local" is a relayed client's
// connection on the downstream half, "serveur" the sub-connection the main
// server gave it upstream.
#pragma once

#include <cstdint>
#include <string>

#include "link/CodesLien.h"
#include "link/VclCommIp.h"

// The downstream half, as the upstream half uses it.
class TRelaisAval {
 public:
  virtual ~TRelaisAval() = default;
  virtual bool AvalActif() const = 0;
  // Closes the relayed clients' side (the upstream link went).
  virtual void ArreterAval(bool aForcer) = 0;
  // Local ident of the connection holding that upstream ident; 0 when none.
  virtual int32_t IdentLocal(int32_t aIdentServeur) = 0;
  virtual void AssocierIdentServeur(int32_t aIdentLocal, int32_t aIdentServeur) = 0;
  virtual void ProfilServeurRecu(int32_t aIdentProfil) = 0;

  // Messages of the main server for one relayed client (aIdentServeur: its upstream ident).
  virtual void RelayerReponseIdentification(int32_t aIdentServeur, const uint8_t* aDonnees, uint32_t aTaille) = 0;
  virtual void RelayerReponseAuthentification(int32_t aIdentServeur, const uint8_t* aDonnees, uint32_t aTaille) = 0;
  virtual void RelayerReponseLogin(int32_t aIdentServeur, const uint8_t* aDonnees, uint32_t aTaille) = 0;
  virtual void RelayerDeconnexion(int32_t aIdentLocal, TypeModeDeconnexionApplicatif aCause, TDateTime aParam) = 0;
  virtual void RelayerIdentConnexion(int32_t aIdentLocal) = 0;
  virtual void RelayerHostServeur(int32_t aIdentLocal, const TypeEnvoiHostServeur& aHost) = 0;
  virtual void RelayerReponseOrdreUtilisateur(int32_t aIdentLocal, uint8_t aResultat, int32_t aValeur) = 0;

  // Traffic of the main server for every relayed client.
  virtual void RelayerDebutRequete() = 0;
  virtual void RelayerFinRequete() = 0;
  virtual void RelayerOrdreModification(const uint8_t* aDonnees, uint32_t aTaille) = 0;
  virtual void RelayerOrdreModificationUtilisateur(const uint8_t* aDonnees, uint32_t aTaille, bool aTous) = 0;
  // Exclusive mode of the main server, idents already local (0: server-wide).
  virtual void AppliquerModeExclusif(bool aActif, uint8_t aPortee, int32_t aIdentLocal, uint8_t aValidation,
                                     TypeActionExclusive aAction, int32_t aIdentDemandeurLocal,
                                     const TypeInfosDemandeur& aInfosDemandeur) = 0;
  virtual void AppliquerVerrouModeExclusif(bool aActif, uint8_t aPortee, int32_t aIdentLocal) = 0;
};

// The upstream half, as the downstream half uses it (aIdentServeur: the relayed client's upstream ident).
class TRelaisAmont {
 public:
  virtual ~TRelaisAmont() = default;
  virtual bool AmontActif() const = 0;
  virtual void DemanderSousConnexion(int32_t aIdentLocal) = 0;
  virtual void TransmettreHostClient(int32_t aIdentServeur, const TypeEnvoiHostClient& aHost) = 0;
  virtual void TransmettreInfoClient(int32_t aIdentServeur, const std::string& aInfo) = 0;
  virtual void TransmettreIdentification(int32_t aIdentServeur, const uint8_t* aDonnees, uint32_t aTaille) = 0;
  virtual void TransmettreAuthentification(int32_t aIdentServeur, const uint8_t* aDonnees, uint32_t aTaille) = 0;
  virtual void TransmettreDemandeLogin(int32_t aIdentServeur, int32_t aIdentProfil, int32_t aStatut) = 0;
  virtual void TransmettreAnnulationLogin(int32_t aIdentServeur) = 0;
  // The relayed client aIdentLocal (a direct connection) is not read now: what it sent fills the link.
  virtual bool LectureRetenue(int32_t aIdentLocal) const { return false; }
};
