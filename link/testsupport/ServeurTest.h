// Stand-in main server for tests: the system's own server end plus a
// handshake responder (identification and authentication checking with the
// project's key strings), a small user base, and request codes that make it
// push traffic so that tests can drive it from a client:
//   CodeEcho            answer 1 + the parameter bytes
//   CodeOrdre           push the parameter as a data order to every authorised connection
//   CodeDeconnecter     disconnect the requester's carrying connection (cause 3)
//   CodeLent            answer after the value in milliseconds
//   CodeStreamRecu      answer 1 + int32 size + uint32 sum of the last stream received, then its
//                       first bytes (as many as the value asks, at most 4000)
//   CodeDemanderStream  ask the requester's carrying connection for the stream of kind value & 1
//                       (value & 2: put it in server-wide exclusive mode first)
//   CodeTraitementLong  announce a long operation (value = state) to every authorised connection
//   CodeIdent           answer 1 + int32 the requester's ident
//   CodeConnexions      answer 1 + int32 the number of connection records
//   CodeMessage         send the message of the parameter: uint32 code, int32 ident and byte mode of its address, body
//   CodeFixerReponse    parameter uint32 code + bytes: later requests with that code answer 1 + those bytes
//   CodeDerniereRequete answer 1 + uint32 code, uint32 value, uint32 size and the bytes of the last other request
//   CodeSousConnexions  answer 1 + uint32 sub-connections now + uint32 the most at once (value 1: the most restarts
//   from now)
//                       + uint32 sub-connections opened since the start
//   CodeStreamContient  answer 1 + byte 1 when the last stream received holds the parameter bytes, else 0
//   CodeMaintiens       answer 1 + uint32 the keep-alives (header-only code 0 frames) received so far
// User, group and assignment orders of an administrator are applied and pushed back.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/VclServeur.h"

using TIdentiteTest = TIdentiteLien;

class TServeurTest : public TKoServeur {
 public:
  static constexpr uint32_t CodeEcho = 0x7E000001;
  static constexpr uint32_t CodeOrdre = 0x7E000002;
  static constexpr uint32_t CodeDeconnecter = 0x7E000003;
  static constexpr uint32_t CodeLent = 0x7E000004;
  static constexpr uint32_t CodeStreamRecu = 0x7E000005;
  static constexpr uint32_t CodeTraitementLong = 0x7E000006;
  static constexpr uint32_t CodeIdent = 0x7E000007;
  static constexpr uint32_t CodeConnexions = 0x7E000008;
  static constexpr uint32_t CodeMessage = 0x7E000009;
  // Value 0: asks the caller's host description again; 1: answers its kind then its name.
  static constexpr uint32_t CodeHostClient = 0x7E00000A;
  static constexpr uint32_t CodeFixerReponse = 0x7E00000B;
  static constexpr uint32_t CodeDerniereRequete = 0x7E00000C;
  static constexpr uint32_t CodeDemanderStream = 0x7E00000D;
  static constexpr uint32_t CodeSousConnexions = 0x7E00000E;
  static constexpr uint32_t CodeStreamContient = 0x7E00000F;
  static constexpr uint32_t CodeMaintiens = 0x7E000010;

  void DeconnexionApplicatifRecue(int32_t aIdentConnexion, TypeModeDeconnexionApplicatif aCause,
                                  TDateTime aParam) override;

  // aMotDePasseSpr: password of "SPR" (the relay identifies as guest "INV" with it).
  TServeurTest(const std::vector<TIdentiteTest>& aIdentites, const std::string& aMotDePasseSpr, int aNiveauSecurite = 1,
               int32_t aProfil = 0);

  int32_t tailleStream = 20000;                     // bytes of the stream served
  TVersionHost versionHost = VersionHostProduit();  // announced in the host description
  std::string nomBase = "Serveur de test";          // base name of the host description
  int retardHostMs = 0;  // the host description goes this late after the client's (0: at once)
  // Told of every disconnection a peer announces (ident, cause).
  std::function<void(int32_t, TypeModeDeconnexionApplicatif)> SurDeconnexionAnnoncee;
  std::vector<uint8_t> dernierStreamRecu;
  int requetesExecutees = 0;

  // Sub-connection idents the server handed out (in order).
  std::vector<int32_t> sousConnexions;
  // Sub-connections open now, and the most open at once.
  int sousConnexionsOuvertes = 0;
  int sousConnexionsMax = 0;
  // Keep-alives received (counted by the transport).
  std::shared_ptr<uint32_t> maintiensRecus = std::make_shared<uint32_t>(0);

 protected:
  bool TraiterDemandeIdentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) override;
  bool TraiterDemandeAuthentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) override;
  bool TraiterDemandeExclusive(int32_t aIdent, uint32_t aCode, const uint8_t* aDonnees, uint32_t aTaille) override;
  // User administration from an administrator: applied to the stand-in's own
  // tables, pushed to every authorised connection as a user order, then answered.
  // From another user, a user creation is answered but not applied: failed (0)
  // for a code already in use, else 1 and a new ident; any other order is refused.
  bool TraiterAdministration(int32_t aIdent, uint32_t aCode, const uint8_t* aDonnees, uint32_t aTaille) override;
  void ClientsConnectesChanges(int32_t aIdentProfilServeur) override;

 private:
  void Executer(int32_t aIdent, uint32_t aRequete, uint32_t aValeur, const uint8_t* aParametre, uint32_t aTaille);
  std::vector<TIdentiteTest> identites;
  std::map<uint32_t, std::vector<uint8_t>> reponsesFixees;
  std::vector<uint8_t> derniereRequete;
  int32_t prochainIdent = 5000;
  int32_t prochainUtilisateur = 1000;
};

// Fills the process-wide user tables of the stand-in (groups, users, assignments).
// aProfil: the server profile the users are assigned to.
void RemplirBaseUtilisateursTest(const std::vector<TIdentiteTest>& aIdentites, const std::string& aMotDePasseSpr,
                                 int32_t aProfil = 0);
// Content of the stream served: aTaille pseudo-random (hardly compressible) bytes.
std::vector<uint8_t> ContenuStreamTest(int32_t aTaille);
uint32_t SommeOctets(const std::vector<uint8_t>& aDonnees);
