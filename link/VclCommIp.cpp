/*
 * Turns messages into packets and received bytes back into handler calls for the transports built
 * on it. Outgoing messages go through the codec and then EnvoyerPaquet. Incoming bytes wait in a
 * queue from which TraiterReception takes frames, checks that each is allowed and passes it to
 * DistribuerMessage, which finds the handler in the registry. Handlers return true to go on
 * reading and false to stop the current pass. Activation and deactivation ask for consent, change
 * the state, then notify.
 */
#include "link/VclCommIp.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "link/VersionProduit.h"
#include "platform/Format.h"
#include "store/Traduction.h"

VESTRAL_CLASSE_IMPL(TCommunicationIp, TObject)

namespace VclCommIp_detail {

void EcrireVersion(uint8_t* p, const TVersionHost& v) {
  std::memset(p, 0, 4);
  EcrireUInt32LE(p + 4, v.majeure);
  EcrireUInt32LE(p + 8, v.mineure);
  EcrireUInt32LE(p + 12, v.release);
  EcrireUInt32LE(p + 16, v.build);
}

// Skips the four leading bytes that EcrireVersion zeroes. The caller must supply 20 readable
// bytes.
TVersionHost LireVersion(const uint8_t* p) {
  return {LireUInt32LE(p + 4), LireUInt32LE(p + 8), LireUInt32LE(p + 12), LireUInt32LE(p + 16)};
}

}  // namespace VclCommIp_detail

// Kind at 0, name from 1, version from 33 to 52. The buffer must hold Taille bytes and is zeroed
// first, so no leftover memory is sent in bytes the fields leave untouched.
void TypeEnvoiHostClient::Ecrire(uint8_t* aOctets) const {
  std::memset(aOctets, 0, Taille);
  aOctets[0] = genre;
  nom.Ecrire(aOctets + 1);
  VclCommIp_detail::EcrireVersion(aOctets + 33, version);
}

// Uses the same offsets as Ecrire, so both must change together. It checks no length and reads up
// to byte 52.
void TypeEnvoiHostClient::Lire(const uint8_t* aOctets) {
  genre = aOctets[0];
  nom.Lire(aOctets + 1);
  version = VclCommIp_detail::LireVersion(aOctets + 33);
}

// The last field ends at byte 109, the upper bound registered for CM_ENVOYER_HOST. The port is
// stored low byte first: 8080 is 0x1F90 and is written as 0x90, 0x1F.
void TypeEnvoiHostServeur::Ecrire(uint8_t* aOctets) const {
  std::memset(aOctets, 0, Taille);
  nomServeur.Ecrire(aOctets);
  nomMachine.Ecrire(aOctets + 51);
  aOctets[83] = uint8_t(port);
  aOctets[84] = uint8_t(port >> 8);
  VclCommIp_detail::EcrireVersion(aOctets + 85, version);
  EcrireUInt32LE(aOctets + 105, static_cast<uint32_t>(identProfil));
}

// Mirrors Ecrire: 0x90 | 0x1F << 8 gives 8080 again. The cast back to signed restores a negative
// ident, so -1 survives the round trip.
void TypeEnvoiHostServeur::Lire(const uint8_t* aOctets) {
  nomServeur.Lire(aOctets);
  nomMachine.Lire(aOctets + 51);
  port = static_cast<uint16_t>(aOctets[83] | aOctets[84] << 8);
  version = VclCommIp_detail::LireVersion(aOctets + 85);
  identProfil = static_cast<int32_t>(LireUInt32LE(aOctets + 105));
}

// Fields follow one another without padding, and bytes 0 and 1 stay zero. The size is added as
// size_t so that a large aTaille does not wrap in 32 bits.
std::vector<uint8_t> ConstruireRequeteServeur(uint32_t aCodeRequete, const AdresseMessage& aAdresse, uint32_t aValeur,
                                              const uint8_t* aDonnees, uint32_t aTaille) {
  std::vector<uint8_t> corps(TailleEnteteRequete + size_t(aTaille), 0);
  EcrireUInt32LE(corps.data() + 2, aCodeRequete);
  EcrireUInt32LE(corps.data() + 6, static_cast<uint32_t>(aAdresse.identConnexion));
  corps[10] = aAdresse.mode;
  EcrireUInt32LE(corps.data() + 11, aValeur);
  EcrireUInt32LE(corps.data() + 15, aTaille);
  // With a size but no data pointer, the body keeps its declared length and is filled with zeros.
  if (aTaille && aDonnees) std::memcpy(corps.data() + TailleEnteteRequete, aDonnees, aTaille);
  return corps;
}

// gethostname need not terminate a truncated name; the zeroed buffer and the one byte held back
// guarantee a terminator. The result is cut to 30 bytes and is empty on failure.
std::string NomMachineLocale() {
  char nom[256] = {};
  if (gethostname(nom, sizeof nom - 1) != 0) return {};
  return std::string(nom).substr(0, 30);
}

// The registry must exist before handlers are added. The lambdas keep a raw this, so the registry
// must not outlive the object; the destructor releases it.
TCommunicationIp::TCommunicationIp() {
  nomMachine = NomMachineLocale();
  CreerRegistreMessages(registre);
  EnregistrerMessage(CM_DEMANDER_HOST, "CM_DEMANDER_HOST", 0, 0,
                     [this](const sockaddr_in& a, const AdresseMessage& m, uint32_t c, const uint8_t* d, uint32_t t) {
                       return TraiterDemanderHost(a, m, c, d, t);
                     });
  // One code carries both host images, client and server, so the bounds are a range and the
  // handler has to tell them apart.
  EnregistrerMessage(CM_ENVOYER_HOST, "CM_ENVOYER_HOST", 33, 109,
                     [this](const sockaddr_in& a, const AdresseMessage& m, uint32_t c, const uint8_t* d, uint32_t t) {
                       return TraiterEnvoyerHost(a, m, c, d, t);
                     });
  // Exactly 16 bytes, the size EnvoyerDeconnexion builds; other lengths are turned away before the
  // handler runs.
  EnregistrerMessage(CM_DECONNEXION, "CM_DECONNEXION", 16, 16,
                     [this](const sockaddr_in& a, const AdresseMessage& m, uint32_t c, const uint8_t* d, uint32_t t) {
                       return TraiterDeconnexion(a, m, c, d, t);
                     });
}

TCommunicationIp::~TCommunicationIp() { LibererRegistreMessages(registre); }

bool TCommunicationIp::TraiterEnvoyerHost(const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*,
                                          uint32_t) {
  return true;
}

// Returning false ends the current pass of TraiterReception, so frames queued behind a
// disconnection are not handled in that pass. The two other default handlers return true and let
// reading go on.
bool TCommunicationIp::TraiterDeconnexion(const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*,
                                          uint32_t) {
  return false;
}

bool TCommunicationIp::TraiterDemanderHost(const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*,
                                           uint32_t) {
  return true;
}

// Opens no socket: the base version only marks the transport active.
bool TCommunicationIp::Ouvrir() {
  actif = true;
  return true;
}

// The message goes out while the transport is still marked active. MDA_Aucun closes without
// telling the peer and so also avoids the wait in EnvoyerDeconnexion.
bool TCommunicationIp::Fermer(TypeModeDeconnexionApplicatif aCause) {
  if (aCause != MDA_Aucun) EnvoyerDeconnexion(AdresseParDefaut(), aCause, 0);
  actif = false;
  return true;
}

AdresseMessage TCommunicationIp::AdresseParDefaut() { return {0, 0}; }

// Without a blacklist installed the event is not recorded.
void TCommunicationIp::SignalerEchangeDonnees(const sockaddr_in& aAdresseDistante) {
  if (listeNoire) listeNoire->SignalerSuspect(EvenementEchangeDonnees, TexteAdresse(aAdresseDistante), true, "");
}

// Blocks the calling thread for 100 ms, giving the disconnection message time to leave before the
// caller closes the link.
void TCommunicationIp::AttendreDepartDeconnexion() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

// Returns false when already active, so callers that accept that state must test actif first, as
// TKoClientServeur does. SurActivation runs only after Ouvrir has succeeded.
bool TCommunicationIp::Activer() {
  if (actif) return false;
  if (!SurRequeteActivation || SurRequeteActivation(this)) {
    actif = Ouvrir();
    if (actif && SurActivation) SurActivation(this);
  }
  return actif;
}

// Returns false when already inactive. aForcer skips the consent callback, but SurDesactivation
// still runs once the transport is closed.
bool TCommunicationIp::Desactiver(TypeModeDeconnexionApplicatif aCause, bool aForcer) {
  if (!actif) return false;
  if (aForcer || !SurRequeteDesactivation || SurRequeteDesactivation(this)) {
    actif = !Fermer(aCause);
    if (!actif && SurDesactivation) SurDesactivation(this);
  }
  return !actif;
}

// The leading :: reaches the free function; the plain name would find this member instead.
bool TCommunicationIp::EnregistrerMessage(uint32_t aCode, const std::string& aNom, uint32_t aTailleMin,
                                          uint32_t aTailleMax, TTraitementMessage aTraitement) {
  return ::EnregistrerMessage(registre.get(), aCode, aNom, aTailleMin, aTailleMax, std::move(aTraitement));
}

void TCommunicationIp::EnvoyerMessage(const AdresseMessage& aAdresse, uint32_t aCode, const void* aDonnees,
                                      uint32_t aTaille, uint8_t aGenre) {
  // A failed compression sends nothing and reports nothing.
  std::vector<uint8_t> p;
  if (!codec.ConstruireMessage(aCode, aAdresse, static_cast<const uint8_t*>(aDonnees), aTaille, aGenre, p)) return;
  EnvoyerPaquet(aAdresse, p.data(), static_cast<uint32_t>(p.size()));
}

void TCommunicationIp::EnvoyerEntete(const AdresseMessage& aAdresse, uint32_t aCode, uint8_t aGenre) {
  EnvoyerMessage(aAdresse, aCode, nullptr, 0, aGenre);
}

void TCommunicationIp::EnvoyerBloc(const AdresseMessage& aAdresse, const uint8_t* aBloc, uint32_t aTaille) {
  std::vector<uint8_t> p;
  if (!ConstruirePaquet(aBloc, aTaille, p)) return;
  EnvoyerPaquet(aAdresse, p.data(), static_cast<uint32_t>(p.size()));
}

bool TCommunicationIp::ConstruirePaquet(const uint8_t* aBloc, uint32_t aTaille, std::vector<uint8_t>& aPaquet) {
  return codec.ConstruirePaquet(aBloc, aTaille, aPaquet);
}

bool TCommunicationIp::ChiffrerPaquet(const uint8_t* aPaquet, uint32_t aTaille, const uint8_t*& aEnvoye,
                                      uint32_t& aTailleEnvoyee, const TypeChiffrementConnexion& aDescripteur) {
  return codec.ChiffrerPaquet(aPaquet, aTaille, aEnvoye, aTailleEnvoyee, aDescripteur);
}

// True means that the caller may go on reading, not that a message was found. An ignored frame
// returns true with code 0 and an empty body, which DistribuerMessage accepts without action; the
// outputs are reset first for that reason.
bool TCommunicationIp::LirePaquet(TBufferDynamique& aFile, const sockaddr_in& aAdresseDistante, uint32_t& aCode,
                                  AdresseMessage& aAdresse, std::vector<uint8_t>& aDonnees,
                                  const TypeChiffrementConnexion& aReception) {
  aCode = 0;
  aAdresse = {};
  aDonnees.clear();
  switch (codec.LireTrame(aFile, aReception, lu)) {
    case TypeResultatLecture::Incomplet:
      return false;
    case TypeResultatLecture::Ignore:
      return true;
    case TypeResultatLecture::Malforme:
      // A malformed frame is reported and ends the pass, whereas a refused message further on is
      // only skipped.
      SignalerEchangeDonnees(aAdresseDistante);
      MessageRefuse({}, 0, Format(TraduireCle("LienTrameMalformee"), {lu.erreur}));
      return false;
    case TypeResultatLecture::Message:
      aCode = lu.code;
      aAdresse = lu.adresse;
      // Swapping hands over the body without a copy and leaves the caller's emptied buffer in lu,
      // where its memory can be reused.
      aDonnees.swap(lu.corps);
      return true;
  }
  return false;
}

// Returns true only when the frame limit stopped it, so the queue may still hold work. It returns
// false on an incomplete or malformed frame, or when a handler asks to stop. A limit of 0 or less
// means no limit.
bool TCommunicationIp::TraiterReception(TBufferDynamique& aFile, const sockaddr_in& aAdresseDistante,
                                        const TypeChiffrementConnexion& aReception, int aMaxTrames) {
  uint32_t code;
  AdresseMessage adresse;
  std::vector<uint8_t> corps;
  int n = 0;
  while (LirePaquet(aFile, aAdresseDistante, code, adresse, corps, aReception)) {
    // Permission is checked before the registry is searched, so a handler never runs for a message
    // that is not allowed. The refusal is reported and the loop continues.
    if (!AutoriserMessage(adresse, code)) {
      SignalerEchangeDonnees(aAdresseDistante);
      MessageRefuse(adresse, code, TraduireCle("LienMessageNonAutorise"));
    } else if (!DistribuerMessage(this, aAdresseDistante, adresse, code, corps.data(),
                                  static_cast<uint32_t>(corps.size()))) {
      break;
    }
    // Refused and ignored frames count too. With a limit of 3 and five frames queued, three are
    // taken and two remain for the next call.
    if (aMaxTrames > 0 && ++n >= aMaxTrames) return true;
  }
  return false;
}

// An oversized request is dropped without notice. The header is subtracted from the limit rather
// than added to aTaille, which could wrap.
void TCommunicationIp::EnvoyerRequete(const AdresseMessage& aAdresse, uint32_t aCodeRequete, uint32_t aValeur,
                                      const void* aDonnees, uint32_t aTaille) {
  if (aTaille > TailleMaxPaquet - TailleEnteteRequete) return;
  const std::vector<uint8_t> corps =
      ConstruireRequeteServeur(aCodeRequete, aAdresse, aValeur, static_cast<const uint8_t*>(aDonnees), aTaille);
  EnvoyerMessage(aAdresse, CM_ENVOYER_REQUETE, corps.data(), static_cast<uint32_t>(corps.size()));
}

// The cause is at byte 0, bytes 1 to 7 are zero and the parameter fills bytes 8 to 15. The call
// also blocks for the departure wait, so notifying several peers in turn adds up.
void TCommunicationIp::EnvoyerDeconnexion(const AdresseMessage& aAdresse, TypeModeDeconnexionApplicatif aCause,
                                          TDateTime aParametre) {
  uint8_t corps[16] = {};
  corps[0] = aCause;
  uint64_t bits;
  static_assert(sizeof bits == sizeof aParametre);
  std::memcpy(&bits, &aParametre, sizeof bits);
  // Writes the low byte first by shifting, so the layout does not depend on the machine's byte
  // order.
  for (int i = 0; i < 8; ++i) corps[8 + i] = uint8_t(bits >> (8 * i));
  EnvoyerMessage(aAdresse, CM_DECONNEXION, corps, sizeof corps);
  AttendreDepartDeconnexion();
}

void TCommunicationIp::EnvoyerDemandeHost(const AdresseMessage& aAdresse) { EnvoyerEntete(aAdresse, CM_DEMANDER_HOST); }

void TCommunicationIp::TransmettreHostClient(const AdresseMessage& aAdresse, const TypeEnvoiHostClient& aHost) {
  uint8_t corps[TypeEnvoiHostClient::Taille];
  aHost.Ecrire(corps);
  EnvoyerMessage(aAdresse, CM_ENVOYER_HOST, corps, sizeof corps);
}

void TCommunicationIp::TransmettreHostServeur(const AdresseMessage& aAdresse, const TypeEnvoiHostServeur& aHost) {
  uint8_t corps[TypeEnvoiHostServeur::Taille];
  aHost.Ecrire(corps);
  EnvoyerMessage(aAdresse, CM_ENVOYER_HOST, corps, sizeof corps);
}

// Without a callback a default-constructed host is still sent, so the peer gets an answer.
void TCommunicationIp::EnvoyerHostClient(const AdresseMessage& aAdresse) {
  TypeEnvoiHostClient host;
  if (RemplirHostClient) RemplirHostClient(this, aAdresse.identConnexion, host);
  TransmettreHostClient(aAdresse, host);
}

// SurEnvoiHostServeur can veto the sending. The machine name is set after RemplirHostServeur and
// replaces whatever that callback wrote, unless gethostname fails.
void TCommunicationIp::EnvoyerHostServeur(const AdresseMessage& aAdresse) {
  if (SurEnvoiHostServeur && !SurEnvoiHostServeur(aAdresse.identConnexion)) return;
  TypeEnvoiHostServeur host;
  if (RemplirHostServeur) RemplirHostServeur(this, aAdresse.identConnexion, host);
  char nom[256] = {};
  if (gethostname(nom, sizeof nom - 1) == 0) host.nomMachine = std::string(nom).substr(0, 31);
  TransmettreHostServeur(aAdresse, host);
}

// An unset callback accepts the host; the same holds for the server version below.
bool TCommunicationIp::RecevoirHostClient(int32_t aIdentConnexion, const TypeEnvoiHostClient& aHost) {
  return !SurReceptionHostClient || SurReceptionHostClient(this, aIdentConnexion, aHost);
}

bool TCommunicationIp::RecevoirHostServeur(int32_t aIdentConnexion, const TypeEnvoiHostServeur& aHost) {
  return !SurReceptionHostServeur || SurReceptionHostServeur(this, aIdentConnexion, aHost);
}

// MessageRecu is called first, even for messages refused afterwards. Refusals return true so that
// reading continues; only the handler's own result can stop the loop.
bool DistribuerMessage(TCommunicationIp* aComposant, const sockaddr_in& aAdresseDistante,
                       const AdresseMessage& aAdresse, uint32_t aCode, const uint8_t* aDonnees, uint32_t aTaille) {
  aComposant->MessageRecu(aAdresseDistante, aAdresse, aCode);
  // Code 0 is never looked up in the registry. Empty it passes silently, and with a body it is
  // reported.
  if (aCode == 0) {
    if (aTaille != 0) {
      aComposant->SignalerEchangeDonnees(aAdresseDistante);
      aComposant->MessageRefuse(
          aAdresse, aCode, Format(TraduireCle("LienRequeteTropLongue"), {std::to_string(aTaille), std::string("0")}));
    }
    return true;
  }
  const TypeEnregistrementMessage* e = aComposant->Registre() ? aComposant->Registre()->Chercher(aCode) : nullptr;
  // The bounds are inclusive: a CM_DECONNEXION of 15 bytes is refused and one of 16 passes.
  // Handlers rely on this test before reading at fixed offsets.
  if (!e || aTaille < e->tailleMin || aTaille > e->tailleMax) {
    aComposant->SignalerEchangeDonnees(aAdresseDistante);
    if (e)
      aComposant->MessageHorsBornes(aAdresse, aCode, aTaille, e->tailleMin, e->tailleMax);
    else
      aComposant->MessageRefuse(aAdresse, aCode, Format(TraduireCle("LienMessageInconnu"), {std::to_string(aTaille)}));
    return true;
  }
  return AppelerTraitement(aComposant->Registre(), aAdresseDistante, aAdresse, aCode, aDonnees, aTaille);
}

TVersionHost VersionHostProduit() {
  return {VersionProduitMajeure, VersionProduitMineure, VersionProduitRelease, VersionProduitBuild};
}
