/*
 * Connects two owned transports to application callbacks and carries compressed streams between
 * peers. Transport events arrive through lambdas set when a transport is installed, pass through
 * overridable methods and end in optional callbacks. Streams are pulled: the receiver asks, the
 * sender compresses and announces a size, then chunks travel one request at a time until the
 * receipt. When the relay mode is 2, stream messages, requests and answers that are not local go
 * to the partner's TCP transport under a translated ident. The TCP transport must be installed
 * before handlers are registered or profiles and user records are sent.
 */
#include "link/VclClientServeur.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "link/ConnexionLien.h"
#include "link/ProfilServeur.h"
#include "link/TypesMessages.h"
#include "link/Utilisateurs.h"

// compressBound gives the worst-case size, so one compress2 call is enough. taille is the capacity
// on entry and the real length on return, hence the second resize. Empty input still yields a
// short valid zlib stream, and a failure leaves the output empty.
bool CompresserStream(const std::vector<uint8_t>& aClair, std::vector<uint8_t>& aCompresse) {
  uLongf taille = compressBound(static_cast<uLong>(aClair.size()));
  aCompresse.resize(taille);
  if (compress2(aCompresse.data(), &taille, aClair.data(), static_cast<uLong>(aClair.size()), Z_DEFAULT_COMPRESSION) !=
      Z_OK) {
    aCompresse.clear();
    return false;
  }
  aCompresse.resize(taille);
  return true;
}

// Inflates in 64 KiB blocks and is all or nothing: aClair holds the whole content on true and is
// empty on false. The cap is tested before each append, so with a cap of 100000 a first full block
// of 65536 is kept and a second, making 131072, is refused.
bool DecompresserStream(const std::vector<uint8_t>& aCompresse, std::vector<uint8_t>& aClair, size_t aPlafond) {
  aClair.clear();
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  // zlib declares next_in without const by default; inflate only reads through it, so the source
  // vector stays unchanged.
  z.next_in = const_cast<Bytef*>(aCompresse.data());
  z.avail_in = static_cast<uInt>(aCompresse.size());
  uint8_t tampon[65536];
  int r = Z_OK;
  while (r == Z_OK) {
    z.next_out = tampon;
    z.avail_out = sizeof tampon;
    r = inflate(&z, Z_NO_FLUSH);
    // Z_BUF_ERROR also leaves here: zlib returns it when the input has run out and no progress is
    // possible. Only Z_OK and Z_STREAM_END can have produced bytes to keep.
    if (r != Z_OK && r != Z_STREAM_END) break;
    size_t produit = sizeof tampon - z.avail_out;
    if (aClair.size() + produit > aPlafond) {
      // Replaces the result even if inflate has just reported Z_STREAM_END; otherwise the tests
      // after the loop would report a stream over the cap as a success.
      r = Z_MEM_ERROR;
      break;
    }
    aClair.insert(aClair.end(), tampon, tampon + produit);
    if (r == Z_OK && produit == 0 && z.avail_in == 0) {
      r = Z_DATA_ERROR;  // truncated stream
      break;
    }
  }
  inflateEnd(&z);
  if (r != Z_STREAM_END) aClair.clear();
  return r == Z_STREAM_END;
}

namespace VclClientServeur_detail {
// Largest decompressed stream accepted.
constexpr size_t PlafondStreamClair = size_t(1) << 31;
}  // namespace VclClientServeur_detail

TKoClientServeur::TKoClientServeur() = default;

// Deactivation comes before the resets because its callbacks still use this object and its
// transports. MDA_Aucun makes the base Fermer send no disconnection message. Inside a destructor
// virtual calls stop at this class, so a subclass's DesactivationTcp is not reached from here.
TKoClientServeur::~TKoClientServeur() {
  if (communicationUdp && communicationUdp->actif) communicationUdp->Desactiver(MDA_Aucun, false);
  if (communicationTcp && communicationTcp->actif) communicationTcp->Desactiver(MDA_Aucun, false);
  communicationUdp.reset();
  communicationTcp.reset();
}

// The value is kept here as well as in the transports, so one installed later receives it from
// SetCommunicationUdp or SetCommunicationTcp.
void TKoClientServeur::SetGenreApplication(TypeGenreProcess aGenre) {
  genreApplication = aGenre;
  if (communicationUdp) communicationUdp->genreApplication = aGenre;
  if (communicationTcp) communicationTcp->genreApplication = aGenre;
}

// Keeps the first 10 bytes: "ServeurPrincipal" becomes "ServeurPri". The transports are given the
// stored value, not the argument, so they announce the same shortened name.
void TKoClientServeur::SetNomApplication(const std::string& aNom) {
  nomApplication = aNom.substr(0, 10);
  if (communicationUdp) communicationUdp->nomApplication = nomApplication;
  if (communicationTcp) communicationTcp->nomApplication = nomApplication;
}

// Unlike the kind and the name, this value is not stored: without a TCP transport the call has no
// effect.
void TKoClientServeur::SetKeepSocketTcpAlive(bool aValeur) {
  if (communicationTcp) communicationTcp->SetMaintenirConnexion(aValeur);
}

// Takes ownership and destroys the transport it replaces. The argument must not be null, as it is
// used at once. Kind and name are copied before the callbacks are attached.
void TKoClientServeur::SetCommunicationUdp(std::unique_ptr<TCommunicationUdp> aCommunication) {
  communicationUdp = std::move(aCommunication);
  communicationUdp->genreApplication = genreApplication;
  communicationUdp->nomApplication = nomApplication;
  AttacherCommunicationUdp();
}

void TKoClientServeur::SetCommunicationTcp(std::unique_ptr<TCommunicationTcp> aCommunication) {
  communicationTcp = std::move(aCommunication);
  communicationTcp->genreApplication = genreApplication;
  communicationTcp->nomApplication = nomApplication;
  AttacherCommunicationTcp();
}

// The lambdas keep a raw this, which holds because this object owns the transport. They look up
// the application's callbacks when the event occurs, so those may be set or changed after
// attachment. An unset request callback counts as consent.
void TKoClientServeur::AttacherCommunicationUdp() {
  TCommunicationUdp* c = communicationUdp.get();
  c->SurRequeteActivation = [this](TCommunicationIp*) {
    return !SurRequeteActivationUdp || SurRequeteActivationUdp(this);
  };
  c->SurRequeteDesactivation = [this](TCommunicationIp*) {
    return !SurRequeteDesactivationUdp || SurRequeteDesactivationUdp(this);
  };
  c->SurActivation = [this](TCommunicationIp*) {
    if (SurActivationUdp) SurActivationUdp(this);
  };
  c->SurDesactivation = [this](TCommunicationIp*) {
    if (SurDesactivationUdp) SurDesactivationUdp(this);
  };
}

// Name and size bounds come from the shared table, so the dispatcher can check sizes before the
// handler runs. A code missing from the table for that kind registers nothing and reports nothing.
void TKoClientServeur::Enregistrer(TypeEnregistreurMessage aPar, uint32_t aCode, TTraitementMessage aTraitement) {
  PourMessagesDe(aPar, [&](const TDescriptionMessage& d) {
    if (d.code == aCode) communicationTcp->EnregistrerMessage(d.code, d.nom, d.tailleMin, d.tailleMax, aTraitement);
  });
}

void TKoClientServeur::AttacherCommunicationTcp() {
  TCommunicationTcp* c = communicationTcp.get();
  c->SurRequeteActivation = [this](TCommunicationIp*) {
    return !SurRequeteActivationTcp || SurRequeteActivationTcp(this);
  };
  c->SurRequeteDesactivation = [this](TCommunicationIp*) {
    return !SurRequeteDesactivationTcp || SurRequeteDesactivationTcp(this);
  };
  c->SurActivation = [this](TCommunicationIp*) {
    // Answers owed on an earlier link cannot arrive on this one. The list is emptied before the
    // application is told, so a request sent from its callback is not mistaken for an old one.
    ReponsesPerimees.Vider();
    if (SurActivationTcp) SurActivationTcp(this);
  };
  // From here several events go through virtual methods instead of straight to the callbacks,
  // which lets a subclass act on them first or replace the handling.
  c->SurDesactivation = [this](TCommunicationIp* s) { DesactivationTcp(s); };
  c->SurConnexion = [this](TCommunicationIp*, int32_t i, int32_t s) { ConnexionServeur(i, s); };
  c->SurDeconnexion = [this](TCommunicationIp*, int32_t i, int32_t s) { DeconnexionServeur(i, s); };
  c->OnDeconnexionApplicatif = [this](TCommunicationIp*, int32_t i, TypeModeDeconnexionApplicatif cause, TDateTime p) {
    DeconnexionApplicatifRecue(i, cause, p);
  };
  c->SurCommunicationPrete = [this](TCommunicationIp*, int32_t i) { CommunicationPrete(i); };
  c->SurFinConnexion = [this](int32_t, int32_t s) { ConnexionRetiree(s); };
  c->OnChangementModeExclusif = [this](TCommunicationIp* s, bool m, TypeGenreProcess g, int32_t i, bool v,
                                       TypeActionExclusive a, int32_t d, const TypeInfosDemandeur& t) {
    if (SurChangementModeExclusif) SurChangementModeExclusif(s, m, g, i, v, a, d, t);
  };
  c->OnChangementVerrouModeExclusif = [this](TCommunicationIp* s, bool v, TypeGenreProcess g, int32_t i) {
    if (SurChangementVerrouModeExclusif) SurChangementVerrouModeExclusif(s, v, g, i);
  };
  c->ExecuterRequete = [this](TCommunicationIp*, int32_t i, uint32_t r, uint32_t v, const uint8_t* p, uint32_t t) {
    TraiterRequete(i, r, v, p, t);
  };
  c->OnReceptionReponseRequete = [this](int32_t i, const uint8_t* d, uint32_t t) { TraiterReponse(i, d, t); };
  // One handler serves the sending and receiving sides of a transfer. It returns true even for a
  // refused stream, because false would stop the receive loop with frames still queued.
  for (uint32_t code : {CM_DEMANDER_STREAM, CM_STREAM_PRET, CM_STREAM_REFUSE, CM_DEMANDER_STREAM_SUIVANT,
                        CM_ENVOYER_STREAM, CM_STREAM_BIEN_RECU})
    Enregistrer(ER_END, code,
                [this](const sockaddr_in&, const AdresseMessage& m, uint32_t code, const uint8_t* d, uint32_t t) {
                  TraiterMessageStream(m, code, d, t);
                  return true;
                });
}

bool TKoClientServeur::PartenaireTcpActif() const {
  return Partenaire && Partenaire->communicationTcp && Partenaire->communicationTcp->actif;
}

// Changes only the ident. A translation of 0 means there is no counterpart, and the default
// TraduireIdentConnexion returns 0, so a subclass must override it for anything to be relayed.
bool TKoClientServeur::Relayer(int32_t aIdent, uint32_t aCode, const uint8_t* aDonnees, uint32_t aTaille) {
  if (!PartenaireTcpActif()) return false;
  int32_t ident = TraduireIdentConnexion(aIdent);
  if (ident == 0) return false;
  Partenaire->communicationTcp->EnvoyerMessage({ident, 2}, aCode, aDonnees, aTaille);
  return true;
}

// The sending side answers CM_DEMANDER_STREAM, CM_DEMANDER_STREAM_SUIVANT and CM_STREAM_BIEN_RECU;
// the receiving side answers the other three. No length is tested here: the reads at offsets 0, 4
// and 8 rely on the minimum sizes registered for these codes.
void TKoClientServeur::TraiterMessageStream(const AdresseMessage& aAdresse, uint32_t aCode, const uint8_t* aDonnees,
                                            uint32_t aTaille) {
  int32_t ident = aAdresse.identConnexion;
  // Outside relay mode 2 a message that is not local is dropped. In mode 2 the result of Relayer
  // is ignored, so one without a counterpart disappears silently.
  if (!EstLocal(ident)) {
    if (ModeRelais == 2) Relayer(ident, aCode, aDonnees, aTaille);
    return;
  }
  TCommunicationTcp* c = communicationTcp.get();
  AdresseMessage adresse = c->AdresseConnexion(ident);
  TypeGenreStream genre = static_cast<TypeGenreStream>(aDonnees[0]);
  switch (aCode) {
    case CM_DEMANDER_STREAM: {
      // PeutEnvoyerStream returns false unless overridden, so an end that does not opt in refuses
      // each request and prepares nothing.
      if (!PeutEnvoyerStream(adresse, genre)) {
        c->SignalerStreamRefuse(adresse, genre);
        return;
      }
      TFluxTransfert* f = c->FluxEnvoi(ident, true);
      if (!f) return;
      std::vector<uint8_t> contenu;
      std::string code;
      // Only a server transport knows a user code, and ConnexionCourante is read only once
      // TrouverIdent has succeeded. Otherwise the callback gets an empty code.
      if (auto* s = dynamic_cast<TCommunicationTcpServeur*>(c); s && s->TrouverIdent(ident))
        code = s->ConnexionCourante()->codeUtilisateur.Texte();
      bool ok = SurPreparerStream && SurPreparerStream(this, contenu, code, genre);
      if (!CompresserStream(contenu, f->donnees)) ok = false;
      f->genre = genre;
      f->position = 0;
      // Total and positions count compressed bytes, not plain ones. The peer is told this size and
      // asks for chunks by offset within it.
      f->total = static_cast<int32_t>(f->donnees.size());
      if (ok) c->SignalerStreamPret(adresse, genre, f->total);
      break;
    }
    case CM_STREAM_PRET: {
      // The unsigned field is read as signed, so a value with the top bit set turns negative:
      // 0xFFFFFFFF becomes -1 and fails the range test.
      int32_t total = static_cast<int32_t>(LireUInt32LE(aDonnees + 4));
      if (total < 0 || total > TailleMaxStream) {
        // Refused here: nothing is allocated for an impossible size.
        if (SurStreamRefuse) SurStreamRefuse(this, genre);
        return;
      }
      TFluxTransfert* f = c->FluxReception(ident, true);
      if (!f) return;
      f->total = total;
      f->position = 0;
      f->genre = genre;
      // Progress is reported at 0 before the first request goes out. From then on the receiver
      // sets the pace: a chunk is asked for once the previous one has been stored.
      if (SurProgressionStream) SurProgressionStream(this, genre, 0, total);
      c->DemanderStreamSuivant(adresse, genre, 0);
      break;
    }
    case CM_DEMANDER_STREAM_SUIVANT: {
      TFluxTransfert* f = c->FluxEnvoi(ident, false);
      if (!f) return;
      int32_t position = static_cast<int32_t>(LireUInt32LE(aDonnees + 4));
      int32_t taille = static_cast<int32_t>(LireUInt32LE(aDonnees + 8));
      // The chunk's data area holds 4096 bytes: larger asks are cut to it.
      if (taille < 0) taille = 0;
      if (taille > static_cast<int32_t>(TailleMorceauStream)) taille = TailleMorceauStream;
      // taille is now within 0 to 4096, while position is still the peer's value. The advance
      // below is computed in 64 bits: 2147483632 + 4096 would overflow an int32_t, whereas here it
      // is clamped to the total.
      c->EnvoyerMorceauStream(adresse, genre, taille, position, *f);
      // The peer's position may be anything: the next one stays within the stream.
      f->position = static_cast<int32_t>(std::clamp<int64_t>(int64_t(position) + taille, 0, f->total));
      break;
    }
    case CM_ENVOYER_STREAM: {
      TFluxTransfert* f = c->FluxReception(ident, false);
      if (!f) return;
      int32_t nombre = static_cast<int32_t>(LireUInt32LE(aDonnees + 4));
      // Bounds the number of chunks so that empty ones cannot keep a transfer going forever. A
      // total of 10000 gives 10000 / 4096 + 2 = 4, where three full-size chunks suffice.
      int32_t maxMorceaux = f->total / static_cast<int32_t>(TailleMorceauStream) + 2;
      // The tests run in order: the count's range first, then the sum in 64 bits, and the chunk
      // counter advances only for a chunk that passed both.
      if (nombre < 0 || nombre > static_cast<int32_t>(TailleMorceauStream) ||
          int64_t(f->position) + nombre > f->total || ++f->morceaux > maxMorceaux) {
        // Inconsistent chunk: the transfer is abandoned.
        c->LibererFluxReception(ident);
        if (SurStreamRefuse) SurStreamRefuse(this, genre);
        return;
      }
      // No position is read from the chunk. Appending in arrival order is right because the next
      // one is requested only after this one is stored.
      f->donnees.insert(f->donnees.end(), aDonnees + 8, aDonnees + 8 + nombre);
      f->position += nombre;
      if (SurProgressionStream) SurProgressionStream(this, genre, f->position, f->total);
      if (f->position < f->total) {
        c->DemanderStreamSuivant(adresse, genre, f->position);
        return;
      }
      // The receipt lets the sender free its copy. It goes out before decompression, so it
      // confirms that the bytes arrived, not that the content could be read.
      c->SignalerStreamRecu(adresse, genre);
      // The data is moved out first because f must not be used once its flow is released.
      // Releasing it before LireStream also means the application's callback runs with this
      // transfer already closed.
      std::vector<uint8_t> compresse = std::move(f->donnees);
      c->LibererFluxReception(ident);
      std::vector<uint8_t> clair;
      if (DecompresserStream(compresse, clair, VclClientServeur_detail::PlafondStreamClair))
        LireStream(clair, genre);
      else if (SurStreamRefuse)
        SurStreamRefuse(this, genre);
      // Runs for this kind of stream whether decompression succeeded or failed.
      if (genre == StreamInfosUtilisateur) c->FinTransfert();
      break;
    }
    case CM_STREAM_BIEN_RECU:
      c->LibererFluxEnvoi(ident);
      break;
    case CM_STREAM_REFUSE:
      c->LibererFluxReception(ident);
      if (SurStreamRefuse) SurStreamRefuse(this, genre);
      break;
  }
}

// A transport that is absent or already active is skipped and counts as success. If TCP fails to
// open, UDP is forced closed when it was requested too, including a UDP that was active before
// this call.
bool TKoClientServeur::Activer(TEnsembleCommunications aCommunications) {
  if ((aCommunications & CommunicationUdp) && communicationUdp && !communicationUdp->actif) {
    if (!communicationUdp->Activer()) return false;
  }
  if ((aCommunications & CommunicationTcp) && communicationTcp && !communicationTcp->actif) {
    if (!communicationTcp->Activer()) {
      if ((aCommunications & CommunicationUdp) && communicationUdp && communicationUdp->actif)
        communicationUdp->Desactiver(MDA_Aucun, true);
      return false;
    }
  }
  return true;
}

// A set of 0 means both transports. Each call stands to the left of && ok, so TCP is still closed
// after UDP has refused. With nothing active the result is true.
bool TKoClientServeur::Desactiver(TypeModeDeconnexionApplicatif aCause, TEnsembleCommunications aCommunications,
                                  bool aForcer) {
  if (aCommunications == 0) aCommunications = CommunicationUdp | CommunicationTcp;
  bool ok = true;
  if ((aCommunications & CommunicationUdp) && communicationUdp && communicationUdp->actif)
    ok = communicationUdp->Desactiver(aCause, aForcer) && ok;
  if ((aCommunications & CommunicationTcp) && communicationTcp && communicationTcp->actif)
    ok = communicationTcp->Desactiver(aCause, aForcer) && ok;
  return ok;
}

// These accessors accept a missing transport: readers return false, 0 or an empty string, and
// writers drop the value.
bool TKoClientServeur::GetUdpActif() const { return communicationUdp && communicationUdp->actif; }
bool TKoClientServeur::GetTcpActif() const { return communicationTcp && communicationTcp->actif; }
uint8_t TKoClientServeur::GetModeConnexionTcp() const { return communicationTcp ? communicationTcp->modeConnexion : 0; }
void TKoClientServeur::SetModeConnexionTcp(uint8_t aMode) {
  if (communicationTcp) communicationTcp->modeConnexion = aMode;
}
bool TKoClientServeur::GetModeExclusif() const { return communicationTcp && communicationTcp->modeExclusif; }
std::string TKoClientServeur::GetPortUdpLocal() const {
  return communicationUdp ? communicationUdp->portLocal : std::string();
}
void TKoClientServeur::SetPortUdpLocal(const std::string& aPort) {
  if (communicationUdp) communicationUdp->portLocal = aPort;
}
void TKoClientServeur::SetPortUdpDistant(const std::string& aPort) {
  if (communicationUdp) communicationUdp->portDistant = aPort;
}
std::string TKoClientServeur::GetPortTcpLocal() const {
  return communicationTcp ? communicationTcp->portLocal : std::string();
}
void TKoClientServeur::SetPortTcpLocal(const std::string& aPort) {
  if (communicationTcp) communicationTcp->portLocal = aPort;
}
void TKoClientServeur::SetPortTcpDistant(const std::string& aPort) {
  if (communicationTcp) communicationTcp->portDistant = aPort;
}

// The setters only reach transports that exist, so this has an effect only after they are
// installed.
void TKoClientServeur::InitialiserPorts() {
  SetPortUdpLocal("0");
  SetPortUdpDistant("0");
  SetPortTcpLocal("0");
  SetPortTcpDistant("0");
}

// The member and the shared current value are both set before the hook, so an override of
// ProfilServeurDefini can read either.
void TKoClientServeur::DefinirIdentProfilServeur(int32_t aIdent) {
  IdentProfilServeur = aIdent;
  IdentProfilServeurCourant() = aIdent;
  ProfilServeurDefini(aIdent);
}

void TKoClientServeur::EnvoyerDeconnexion(const AdresseMessage& aAdresse, TypeModeDeconnexionApplicatif aCause) {
  if (communicationTcp) communicationTcp->EnvoyerDeconnexion(aAdresse, aCause, 0);
}

// The end marker is sent even without a table, so the receiver learns that the list is finished
// when it is empty.
void TKoClientServeur::EnvoyerProfilsServeurs(const AdresseMessage& aAdresse) {
  if (TTableProfilsServeurs* t = TableProfilsServeurs())
    for (const auto& p : t->Profils()) communicationTcp->EnvoyerProfilServeur(aAdresse, p.octets.data());
  communicationTcp->EnvoyerFinProfilsServeur(aAdresse);
}

// Records go in the order the tables hold them: the receiver files each one in its own
// indexed tables, so the order changes nothing it keeps.
void TKoClientServeur::EnvoyerInfosUtilisateurs(const AdresseMessage& aAdresse, bool aSansMotsDePasse) {
  TCommunicationTcp* c = communicationTcp.get();
  if (TableGroupesUtilisateurs)
    for (const auto& g : TableGroupesUtilisateurs->enregistrements)
      c->EnvoyerProfilUtilisateur(aAdresse, SerialiserGroupeCrypte(g));
  // The flag is inverted on the way: the serializer is given true when passwords are to be
  // included.
  if (TableUtilisateurs)
    for (const auto& u : TableUtilisateurs->enregistrements)
      c->EnvoyerUtilisateur(aAdresse, SerialiserUtilisateurCrypte(u, !aSansMotsDePasse));
  if (TableAffectations)
    for (const auto& a : TableAffectations->enregistrements) {
      uint8_t image[16];
      a.Ecrire(image);
      c->EnvoyerAffectationUtilisateur(aAdresse, image);
    }
  c->EnvoyerFinInfosUtilisateurs(aAdresse);
}

void TKoClientServeur::SignalerPostModificationUtilisateurs() {
  if (SurPostModificationUtilisateurs) SurPostModificationUtilisateurs(this);
}

// Marks an answer as received although none came, so that code waiting on the flag can stop.
// CodeReponse and DonneesReponse keep their earlier values.
void TKoClientServeur::DesactivationTcp(TCommunicationIp*) {
  ReponseRecue = true;
  // Answers owed on the link that went will never come.
  ReponsesPerimees.Vider();
  if (SurDesactivationTcp) SurDesactivationTcp(this);
}

bool TKoClientServeur::LireStream(const std::vector<uint8_t>& aStream, TypeGenreStream aGenre) {
  if (SurLireStream) SurLireStream(this, aStream, aGenre);
  return true;
}

// The first byte is the code and the rest is data: {5, 1, 2} gives code 5 and data {1, 2}.
// ReponseRecue is set last, once both are in place. An answer with no request pending is ignored.
void TKoClientServeur::EnregistrerReponse(const uint8_t* aDonnees, uint32_t aTaille) {
  // The late answer of a request that timed out: never taken for the next one.
  if (ReponsesPerimees.Consommer(CM_REPONDRE_REQUETE)) return;
  if (!RequeteEnCours) return;
  if (aTaille > 0) {
    CodeReponse = aDonnees[0];
    DonneesReponse.assign(aDonnees + 1, aDonnees + aTaille);
  } else {
    CodeReponse = 0;
    DonneesReponse.clear();
  }
  ReponseRecue = true;
}

// This and the similar methods below only forward to the application, so an override must call the
// base version if the callback is still to run.
void TKoClientServeur::ConnexionServeur(int32_t aIdentConnexion, int32_t aIdentConnexionServeur) {
  if (SurConnexionServeur) SurConnexionServeur(this, aIdentConnexion, aIdentConnexionServeur);
}

void TKoClientServeur::DeconnexionServeur(int32_t aIdentConnexion, int32_t aIdentConnexionServeur) {
  if (SurDeconnexionServeur) SurDeconnexionServeur(this, aIdentConnexion, aIdentConnexionServeur);
}

void TKoClientServeur::DeconnexionApplicatifRecue(int32_t aIdentConnexion, TypeModeDeconnexionApplicatif aCause,
                                                  TDateTime aParam) {
  if (DeconnexionApplicatif) DeconnexionApplicatif(this, aIdentConnexion, aCause, aParam);
}

void TKoClientServeur::CommunicationPrete(int32_t aIdent) {
  if (SurCommunicationPrete) SurCommunicationPrete(this, aIdent);
}

// Closes the matching connection on the partner's side when one is removed here. The ident is
// already the partner's and is used without translation; 0 means there is none.
void TKoClientServeur::ConnexionRetiree(int32_t aIdentConnexionServeur) {
  if ((ModeRelais == 0 || ModeRelais == 2) && PartenaireTcpActif() && aIdentConnexionServeur != 0)
    Partenaire->communicationTcp->EnvoyerDeconnexion({aIdentConnexionServeur, 2}, MDA_Silencieux, 0);
}

// Mode 0 executes, mode 2 executes or forwards, and other modes drop the request. An unset
// ExecuterRequete also drops it.
void TKoClientServeur::TraiterRequete(int32_t aIdentConnexion, uint32_t aRequete, uint32_t aValeur,
                                      const uint8_t* aParametre, uint32_t aTaille) {
  if (ModeRelais == 0) {
    if (ExecuterRequete)
      ExecuterRequete(communicationTcp.get(), aIdentConnexion, aRequete, aValeur, aParametre, aTaille);
  } else if (ModeRelais == 2) {
    // The relay's own ident (or 0): an order for the relay itself, never forwarded.
    if (EstLocal(aIdentConnexion)) {
      if (ExecuterRequete)
        ExecuterRequete(communicationTcp.get(), aIdentConnexion, aRequete, aValeur, aParametre, aTaille);
      return;
    }
    // An inactive partner and an ident without translation both give 0, so both cases end in the
    // same log entry.
    const int32_t ident = PartenaireTcpActif() ? TraduireIdentConnexion(aIdentConnexion) : 0;
    if (ident != 0)
      Partenaire->communicationTcp->EnvoyerRequete({ident, 2}, aRequete, aValeur, aParametre, aTaille);
    else
      SignalerRequetePerdue(aRequete, aIdentConnexion);
  }
}

void TKoClientServeur::SignalerRequetePerdue(uint32_t aRequete, int32_t aIdentConnexion) {
  communicationTcp->journalRefus.Signaler(TJournalRefus::ConnexionInconnue, aRequete, aIdentConnexion);
}

// A local answer is stored for the pending request; others are forwarded in mode 2. Unlike a lost
// request, an answer that cannot be forwarded is dropped without being logged.
void TKoClientServeur::TraiterReponse(int32_t aIdentConnexion, const uint8_t* aDonnees, uint32_t aTaille) {
  if (EstLocal(aIdentConnexion)) {
    EnregistrerReponse(aDonnees, aTaille);
  } else if (ModeRelais == 2) {
    if (!PartenaireTcpActif()) return;
    int32_t ident = TraduireIdentConnexion(aIdentConnexion);
    if (ident != 0) Partenaire->communicationTcp->RepondreRequete({ident, 2}, aDonnees, aTaille);
  }
}
