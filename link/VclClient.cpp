/*
 * Client end of a link to a server: it opens the TCP connection, logs in, updates account tables
 * from incoming messages and offers blocking requests on top of an event loop. TKoClient binds
 * message codes to handlers; a login goes through identification, authentication, the login reply
 * and the user base download before success is reported. TKoClientDonnees holds modification
 * orders back while a base is being downloaded. TKoClientRelais sits between a main server and its
 * own clients, translating connection idents through its partner. The free request functions use
 * one process-wide link, which DefinirClientLien must set first.
 */
#include "link/VclClient.h"

#include <QHostInfo>
#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "link/ProfilServeur.h"
#include "link/TypesMessages.h"
#include "link/Utilisateurs.h"
#include "link/PartenaireRelais.h"
#include "platform/BoucleEvenements.h"

// Receives the 2080-byte record that TraiterOrdreModification builds. While it is empty, valid
// orders are still accepted but go nowhere.
std::function<void(const std::array<uint8_t, 2080>&)> ProcedureOrdreModification;
// Optional hooks around a server request. DebutRequeteServeur and FinRequeteServeur skip whichever
// is not set.
std::function<void()> ProcedureDebutRequeteServeur, ProcedureFinRequeteServeur;

namespace VclClient_detail {
// Borrowed pointer, not owned: DefinirClientLien sets it and the TKoClient destructor clears it if
// it still points to the dying object.
TKoClient* clientLien = nullptr;

// Same four little-endian bytes as LireUInt32LE, read as signed: FF FF FF FF gives -1. This is
// what lets callers test for a negative length.
int32_t LireEntierC(const uint8_t* p) { return static_cast<int32_t>(LireUInt32LE(p)); }

// Cuts the machine name at 31 characters; a shorter name comes back whole.
std::string NomHote31() { return NomMachineLocale().substr(0, 31); }

// One insert (0), modify (1) or delete-by-ident (2) order on an account table. aLire fills a
// record from the order's image and says whether it could. The current position is kept,
// or moved to the last record when the order left fewer.
template <class TEnreg, class FInserer, class FLire>
bool AppliquerOrdreTable(TTableEnregistrements<TEnreg>& aTable, uint8_t aAction, int32_t aIdent,
                         bool (*aChercher)(int32_t), FInserer aInserer, FLire aLire) {
  // Searching moves the table's current record, so the position is noted before anything else and
  // put back at the end, whether or not the order succeeded.
  int pos = aTable.Position();
  bool fait = false;
  // The record is decoded into a local first, so an image that cannot be read never reaches the
  // insert function.
  if (aAction == 0) {
    TEnreg e;
    fait = aLire(e) && aInserer(std::move(e));
  } else if (aChercher(aIdent)) {
    // A successful aChercher has made the matching record the current one, which is why both
    // branches work on the current record. An unknown ident, or an action above 2, leaves the
    // table unchanged and returns false.
    if (aAction == 1) {
      fait = aLire(aTable.Courant());
    } else if (aAction == 2) {
      aTable.SupprimerCourant();
      fait = true;
    }
  }
  // With 5 records and position 4, deleting one leaves 4 records, so the position becomes min(4,
  // 3) = 3. An emptied table gives -1, meaning no current record.
  aTable.Restaurer(std::min<int>(pos, static_cast<int>(aTable.Nombre()) - 1));
  return fait;
}

// Reader of a fixed-layout image of at least aTailleMin bytes.
template <class TEnreg>
auto LecteurImage(const uint8_t* aImage, uint32_t aTaille, uint32_t aTailleMin) {
  // The lambda copies the pointer and the sizes, not the bytes, so the image must stay valid until
  // it is called. The size test comes before the assignment: a short image leaves the target
  // record as it was, while extra bytes are ignored.
  return [=](TEnreg& aCible) {
    if (aTaille < aTailleMin) return false;
    aCible = TEnreg::Lire(aImage);
    return true;
  };
}
}  // namespace VclClient_detail

using namespace VclClient_detail;

// Maps a connection status to a text key by ranges: 0 and 1 share one key, 2 has its own, 3 to 5
// share another, and 6 or more falls to the last. Status 4, for example, gives "AutorisationE".
std::string CleTexteStatutConnexion(uint8_t aStatut) {
  if (aStatut <= 1) return "AutorisationC";
  if (aStatut == 2) return "AutorisationCo";
  if (aStatut <= 5) return "AutorisationE";
  return "AutorisationCon";
}

// ---------------------------------------------------------------------------
// Orders

bool ConstruireOrdreModification(const uint8_t* aOrdre, uint32_t aTaille, std::array<uint8_t, 2080>& aRecord) {
  // The record holds a 2048-byte image: a longer one would not fit.
  if (aTaille < 9 || aTaille - 9 > 2048) return false;
  // Zeroing first makes the bytes before offset 20, the three after the action and whatever
  // follows a short image read as zero instead of leftovers.
  aRecord.fill(0);
  // The order is packed (action at 0, two 4-byte fields at 1 and 5, image from 9), while the
  // record puts the same parts at 20, 24, 28 and 32.
  aRecord[20] = aOrdre[0];
  std::memcpy(aRecord.data() + 24, aOrdre + 1, 4);
  std::memcpy(aRecord.data() + 28, aOrdre + 5, 4);
  // A 12-byte order has a 3-byte image, which lands at offsets 32 to 34. The largest accepted
  // image, 2048 bytes, ends exactly at the record's 2080 bytes.
  std::memcpy(aRecord.data() + 32, aOrdre + 9, aTaille - 9);
  return true;
}

// Returns false only for an order whose size ConstruireOrdreModification refuses. True means well
// formed, not that a procedure was there to take it.
bool TraiterOrdreModification(const uint8_t* aOrdre, uint32_t aTaille) {
  std::array<uint8_t, 2080> r;
  if (!ConstruireOrdreModification(aOrdre, aTaille, r)) return false;
  if (ProcedureOrdreModification) ProcedureOrdreModification(r);
  return true;
}

// Applies one account order to the local tables. The 9-byte header gives the action (byte 0), the
// table number (bytes 1 to 4) and the record ident (bytes 5 to 8); the rest is the record image. A
// missing table is created on first use, and an unknown table number returns false.
bool AppliquerOrdreUtilisateur(const uint8_t* aOrdre, uint32_t aTaille) {
  if (aTaille < 9) return false;
  uint8_t action = aOrdre[0];
  uint32_t table = LireUInt32LE(aOrdre + 1);
  int32_t ident = LireEntierC(aOrdre + 5);
  const uint8_t* image = aOrdre + 9;
  uint32_t tailleImage = aTaille - 9;
  switch (table) {
    // Server profiles have their own table class, so the steps of AppliquerOrdreTable are repeated
    // here by hand. The image size must match exactly, unlike the groups and assignments below,
    // where it is a minimum.
    case 1: {
      if (!TableProfilsServeurs()) CreerTableProfilsServeurs();
      TTableProfilsServeurs* t = TableProfilsServeurs();
      int32_t pos = t->PositionCourante();
      bool fait = false;
      // A delete needs no image, so its size is not tested. A wrong size or an ident that is not
      // found falls through every branch and leaves fait false.
      if (action == 0 && tailleImage == TypeProfilServeur::Taille)
        fait = t->Inserer(TypeProfilServeur::DepuisImage(image));
      else if (action == 1 && tailleImage == TypeProfilServeur::Taille && t->ChercherParIdent(ident))
        fait = t->Modifier(TypeProfilServeur::DepuisImage(image));
      else if (action == 2 && t->ChercherParIdent(ident))
        fait = t->Supprimer(ident);
      // Same rule as in AppliquerOrdreTable: go back to the former position, or to the last record
      // if the table became shorter.
      t->DefinirPositionCourante(std::min<int32_t>(pos, static_cast<int32_t>(t->Nombre()) - 1));
      return fait;
    }
    case 2:
      if (!TableUtilisateurs) CreerTableUtilisateurs();
      return AppliquerOrdreTable(*TableUtilisateurs, action, ident, ChercherUtilisateurParIdent, InsererUtilisateur,
                                 [&](TypeEnregistrementUtilisateur& aCible) {
                                   // User records are serialized, not fixed in layout, so bad data
                                   // shows up as an exception. It is turned into false here, and
                                   // because the copy comes after the decoding, a failed decode
                                   // leaves the target record untouched.
                                   try {
                                     TSerializationTypeUtilisateur s;
                                     s.Deserialiser(image, tailleImage);
                                     s.CopierVers(aCible);
                                     return true;
                                   } catch (const std::exception&) {
                                     return false;
                                   }
                                 });
    case 3:
      if (!TableGroupesUtilisateurs) CreerTableGroupesUtilisateurs();
      // A group image needs at least 72 bytes. A delete never calls the reader, so it works with
      // no image at all.
      return AppliquerOrdreTable(*TableGroupesUtilisateurs, action, ident, ChercherGroupeParIdent, InsererGroupe,
                                 LecteurImage<TypeEnregistrementGroupeUtilisateurs>(image, tailleImage, 72));
    case 4:
      if (!TableAffectations) CreerTableAffectations();
      return AppliquerOrdreTable(*TableAffectations, action, ident, ChercherAffectationParIdent, InsererAffectation,
                                 LecteurImage<TypeEnregistrementAffectation>(image, tailleImage, 16));
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Process-wide link

namespace VclClient_detail {
// User-administration requests of the accounts module, through the client link.
struct TDemandesParClientLien : TDemandesUtilisateurs {
  // The methods of this type look up clientLien at call time and ask for a synchronous call (last
  // argument true). With no link set they return false without sending anything.
  bool CreerUtilisateur(const std::string& aCode, int32_t& aIdent) override {
    return clientLien && clientLien->CreerUtilisateur(aCode, aIdent, true);
  }
  bool ModifierUtilisateur(const TypeEnregistrementUtilisateur& aU) override { return clientLien && clientLien->ModifierUtilisateur(aU, true); }
  bool SupprimerUtilisateur(int32_t aIdent) override { return clientLien && clientLien->SupprimerUtilisateur(aIdent, true); }
  bool CreerGroupe(const uint8_t aDonnees[33], int32_t& aIdent) override {
    return clientLien && clientLien->CreerGroupeUtilisateurs(aDonnees, aIdent, true);
  }
  bool ModifierGroupe(const TypeEnregistrementGroupeUtilisateurs& aG) override {
    return clientLien && clientLien->ModifierGroupeUtilisateurs(aG, true);
  }
  bool SupprimerGroupe(int32_t aIdent) override { return clientLien && clientLien->SupprimerGroupeUtilisateurs(aIdent, true); }
  bool CreerAffectation(const TypeEnregistrementAffectation& aA, int32_t& aIdent) override {
    return clientLien && clientLien->CreerAffectation(aA, aIdent, true);
  }
  bool ModifierAffectation(const TypeEnregistrementAffectation& aA) override { return clientLien && clientLien->ModifierAffectation(aA, true); }
};
// One shared instance is enough because it has no state of its own. It must outlive its
// registration in DefinirClientLien, hence the static storage.
TDemandesParClientLien demandesParClientLien;
}  // namespace VclClient_detail

// Sets the link used by the free functions and registers or withdraws the account request handler
// with it, so both change together. Passing null withdraws both; ownership of the client stays
// with the caller.
void DefinirClientLien(TKoClient* aClient) {
  clientLien = aClient;
  DefinirDemandesUtilisateurs(aClient ? &demandesParClientLien : nullptr);
}
TKoClient* ClientLien() { return clientLien; }

// Returns 0 when no link is set, the same value TKoClient::RequeteSynchrone gives when it cannot
// get an answer.
uint8_t RequeteAuServeur(uint32_t aRequete, uint32_t aValeur, uint32_t aTailleParametre, const void* aParametre, bool aAfficherAttente,
                         void* aReponse, uint32_t aCapacite) {
  if (!clientLien) return 0;
  return clientLien->RequeteAuServeur(aRequete, aValeur, aTailleParametre, aParametre, aAfficherAttente, aReponse, aCapacite);
}

uint8_t RequeteAuServeurReponseAllouee(uint32_t aRequete, uint32_t aValeur, uint32_t aTailleParametre, const void* aParametre,
                                       bool aAfficherAttente, std::vector<uint8_t>& aReponse) {
  // Cleared before the link test, so the caller never finds an earlier answer in it when 0 comes
  // back.
  aReponse.clear();
  if (!clientLien) return 0;
  return clientLien->RequeteAuServeurReponseAllouee(aRequete, aValeur, aTailleParametre, aParametre, aAfficherAttente, aReponse);
}

void DebutRequeteServeur() {
  if (ProcedureDebutRequeteServeur) ProcedureDebutRequeteServeur();
}
void FinRequeteServeur() {
  if (ProcedureFinRequeteServeur) ProcedureFinRequeteServeur();
}

// ---------------------------------------------------------------------------
// TKoClient

TKoClient::TKoClient() {
  SetCommunicationUdp(std::make_unique<TCommunicationUdpClient>());
  SetCommunicationTcp(std::make_unique<TCommunicationTcpClient>());
  // During construction a virtual call stops at this class, so a subclass's own version would not
  // run here.
  InitialiserPorts();
}

// Forgets the process-wide pointer only if it is this client; another client installed since then
// stays in place. The account request handler remains registered, but its methods return false
// once the pointer is null.
TKoClient::~TKoClient() {
  if (clientLien == this) clientLien = nullptr;
}

void TKoClient::InitialiserPorts() {
  TKoClientServeur::InitialiserPorts();
  // Port 0 is the sockets convention for letting the system pick a free port. Only the distant
  // ports have fixed defaults, and DefinirServeur or a server description heard over UDP can
  // replace the TCP one.
  SetPortUdpLocal("0");
  SetPortUdpDistant("55000");
  SetPortTcpLocal("0");
  SetPortTcpDistant("49300");
  SetModeConnexionTcp(0);
}

// Tells whether a message concerns this link itself. With ModeRelais at 0 there is nobody else, so
// every ident is local; otherwise only 0 and the ident of the TCP connection are, and the rest
// belongs to relayed clients.
bool TKoClient::EstLocal(int32_t aIdent) const {
  return ModeRelais == 0 || aIdent == 0 || aIdent == GetCommunicationTcp()->identConnexion;
}

void TKoClient::AttacherCommunicationUdp() {
  TKoClientServeur::AttacherCommunicationUdp();
  TCommunicationUdpClient* u = GetCommunicationUdp();
  u->SurChangementServeursPresents = [this] {
    if (SurChangementServeursPresents) SurChangementServeursPresents();
  };
  u->RemplirHostClient = [this](TCommunicationIp* s, int32_t i, TypeEnvoiHostClient& h) { RemplirHostClient(s, i, h); };
  u->SurReceptionHostServeur = [this](TCommunicationIp* s, int32_t i, const TypeEnvoiHostServeur& h) {
    // UDP and TCP descriptions end in the same method, and this flag is how it tells them apart.
    // It is raised just for the length of the call, so a TCP description is never taken for a UDP
    // one.
    viaUdp = true;
    bool r = ReceptionHostServeur(s, i, h);
    viaUdp = false;
    return r;
  };
}

// Connects the TCP layer's callbacks to this object and registers one handler per message code.
// The base class is attached first.
void TKoClient::AttacherCommunicationTcp() {
  TKoClientServeur::AttacherCommunicationTcp();
  TCommunicationTcpClient* t = GetCommunicationTcp();
  t->SurIdentConnexion = [this](int32_t l, int32_t s) { IdentConnexionRecue(l, s); };
  t->SurReponseOrdre = [this](int32_t i, uint8_t r, int32_t v) { ReponseOrdreUtilisateurRecue(i, r, v); };
  t->RemplirHostClient = [this](TCommunicationIp* s, int32_t i, TypeEnvoiHostClient& h) { RemplirHostClient(s, i, h); };
  t->SurReceptionHostServeur = [this](TCommunicationIp* s, int32_t i, const TypeEnvoiHostServeur& h) {
    return ReceptionHostServeur(s, i, h);
  };
  t->SurDebutRequete = [this](TCommunicationIp*, int32_t i) { DebutRequete(i); };
  t->SurFinRequete = [this](TCommunicationIp*, int32_t i) { FinRequete(i); };
  t->SurDebutTransfert = [this] { DebutReceptionBase(); };
  t->SurFinTransfert = [this] { FinReceptionBase(); };
  t->SurTraitementLong = [this](TCommunicationIp*, const uint8_t* d) {
    if (SurModificationTraitementLong) SurModificationTraitementLong(this, d);
  };
  // Adapts a member function to the handler signature, keeping the connection ident, the data and
  // the size. A call through a member pointer follows virtual dispatch, so an override in a
  // derived class runs even though the TKoClient name is given.
  auto h = [this](auto f) {
    return [this, f](const sockaddr_in&, const AdresseMessage& m, uint32_t, const uint8_t* d, uint32_t n) { return (this->*f)(m.identConnexion, d, n); };
  };
  Enregistrer(ER_CLI, CM_REPONDRE_IDENTIFICATION, h(&TKoClient::TraiterReponseIdentification));
  Enregistrer(ER_CLI, CM_REPONDRE_AUTHENTIFICATION, h(&TKoClient::TraiterReponseAuthentification));
  Enregistrer(ER_CLI, CM_REPONDRE_LOGIN, h(&TKoClient::TraiterReponseLogin));
  Enregistrer(ER_CLI, CM_REPONDRE_DEM_MODE_EXCLUSIF, h(&TKoClient::TraiterReponseDemModeExclusif));
  Enregistrer(ER_CLI, CM_REPONDRE_LIB_MODE_EXCLUSIF, h(&TKoClient::TraiterReponseLibModeExclusif));
  Enregistrer(ER_CLI, CM_MODE_EXCLUSIF_MODIFIE, h(&TKoClient::TraiterModeExclusifModifie));
  Enregistrer(ER_CLI, CM_VERROU_MODE_EXCLUSIF_MODIFIE, h(&TKoClient::TraiterVerrouModeExclusifModifie));
  Enregistrer(ER_CLI, CM_ENVOYER_ORDRE_MODIF, h(&TKoClient::TraiterOrdreModifRecu));
  // Several orders in one message, each preceded by its 4-byte length. In an 11-byte message,
  // length 3 and its 3 bytes take the position to 7, then a length of 0 takes it to 11 and the
  // loop ends.
  Enregistrer(ER_CLI, CM_ENVOYER_ORDRES_MODIFS, [this](const sockaddr_in&, const AdresseMessage& m, uint32_t, const uint8_t* d, uint32_t n) {
    uint32_t pos = 0;
    while (n - pos >= 4) {
      int32_t longueur = LireEntierC(d + pos);
      pos += 4;
      // A negative length, or one beyond the bytes left, stops the reading. Orders already handed
      // on stay applied, and the message still counts as handled.
      if (longueur < 0 || static_cast<uint32_t>(longueur) > n - pos) break;
      TraiterOrdreModifRecu(m.identConnexion, d + pos, static_cast<uint32_t>(longueur));
      pos += static_cast<uint32_t>(longueur);
    }
    return true;
  });
  Enregistrer(ER_CLI, CM_ENVOYER_ORDRE_MODIF_UTIL, [this](const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t* d, uint32_t n) {
    // The local tables change first, then the subclass hook, then the application, so both of them
    // see the tables after the order. They are told even when the order could not be applied,
    // since the result is not used.
    AppliquerOrdreUtilisateur(d, n);
    OrdreUtilisateurApplique(d, n);
    if (TraiterOrdreModifUtilisateur) TraiterOrdreModifUtilisateur(this, d, n);
    return true;
  });
  Enregistrer(ER_CLI, CM_ENVOYER_PROFIL_SRV, [this](const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t* d, uint32_t n) {
    // A profile of another size is dropped without a notification, yet the message is still
    // reported as handled.
    if (n == TypeProfilServeur::Taille) {
      if (!TableProfilsServeurs()) CreerTableProfilsServeurs();
      TableProfilsServeurs()->Inserer(TypeProfilServeur::DepuisImage(d));
      if (OnChangementUtilisateur) OnChangementUtilisateur(this);
    }
    return true;
  });
  Enregistrer(ER_CLI, CM_FIN_ENVOI_PROFILS_SRV, [this](const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*, uint32_t) {
    return TraiterFinEnvoiProfilsServeurs();
  });
  Enregistrer(ER_CLI, CM_ENVOYER_UTILISATEUR, [this](const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t* d, uint32_t n) {
    TypeEnregistrementUtilisateur u;
    // Users travel encrypted. A record that does not decode is skipped and the rest of the
    // download goes on.
    if (DeserialiserUtilisateurCrypte(d, n, u)) {
      InsererUtilisateur(std::move(u));
      if (OnChangementUtilisateur) OnChangementUtilisateur(this);
    }
    return true;
  });
  Enregistrer(ER_CLI, CM_ENVOYER_PROFIL_UTIL, [this](const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t* d, uint32_t n) {
    TypeEnregistrementGroupeUtilisateurs g;
    if (DeserialiserGroupeCrypte(d, n, g)) {
      InsererGroupe(g);
      if (OnChangementGroupeUtilisateurs) OnChangementGroupeUtilisateurs(this);
    }
    return true;
  });
  Enregistrer(ER_CLI, CM_ENVOYER_AFFECTATION_UTIL, [this](const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t* d, uint32_t n) {
    // 16 bytes is also the size of the image that CreerAffectation and ModifierAffectation send;
    // another size is ignored.
    if (n == 16) {
      InsererAffectation(TypeEnregistrementAffectation::Lire(d));
      if (OnChangementUtilisateur) OnChangementUtilisateur(this);
    }
    return true;
  });
  Enregistrer(ER_CLI, CM_FIN_ENVOI_INFOS_UTILISATEURS, [this](const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*, uint32_t) {
    return TraiterFinEnvoiInfosUtilisateurs();
  });
}

// User information may be sent at any time; other kinds of stream need the exclusive mode to be
// on.
bool TKoClient::PeutEnvoyerStream(const AdresseMessage&, TypeGenreStream aGenre) {
  return aGenre == StreamInfosUtilisateur || GetCommunicationTcp()->modeExclusif;
}

// Turns a main server ident into the relay's own ident for the same client. 0 means none: ident 0
// itself, no relay partner, or whatever the partner answers 0 for. Callers must test for it before
// relaying.
int32_t TKoClient::TraduireIdentConnexion(int32_t aIdent) {
  if (aIdent == 0) return 0;
  auto* s = dynamic_cast<TRelaisAval*>(Partenaire);
  return s ? s->IdentLocal(aIdent) : 0;
}

bool TKoClient::ReceptionHostServeur(TCommunicationIp* aSender, int32_t aIdent, const TypeEnvoiHostServeur& aHost) {
  // Only the server this link is connected to sets the server profile: a description heard
  // over UDP is another main server's, and one for another connection is not this link's.
  if (!viaUdp && aSender == GetCommunicationTcp() && EstLocal(aIdent)) DefinirIdentProfilServeur(aHost.identProfil);
  // Without automatic connection, or for a description received over TCP, the application decides
  // through its callback; with no callback set the answer is true.
  if (!ConnexionTcpAutomatique || !viaUdp) return !SurReceptionHostServeur || SurReceptionHostServeur(this, aIdent, aHost);
  sockaddr_in adresse{};
  // A server that is no longer in the list of present servers has no known address, so no
  // connection is tried.
  if (!GetCommunicationUdp()->ServeursPresents().count(aIdent)) return true;
  adresse = GetCommunicationUdp()->ServeursPresents().at(aIdent)->adresseDistante;
  char texte[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &adresse.sin_addr, texte, sizeof texte);
  // The address comes from where the server was heard, but the port comes from its description,
  // because the UDP port it was heard on is not the one to connect to.
  SetPortTcpDistant(std::to_string(aHost.port));
  GetCommunicationTcp()->adresseDistante = texte;
  // Closing the UDP side from inside its own delivery is deferred to the loop.
  TBoucleEvenements::Instance().Poster([this] {
    Activer(CommunicationTcp);
    Desactiver(MDA_Aucun, CommunicationUdp, false);
  });
  return false;
}

// Identifies this client by application kind and machine name. TKoClientDonnees calls it after the
// application's own filling, so these two fields have the last word.
void TKoClient::RemplirHostClient(TCommunicationIp*, int32_t, TypeEnvoiHostClient& aHost) {
  aHost.genre = genreApplication;
  aHost.nom = NomHote31();
}

// Stores the identity that the later login steps use to build their key. An ident other than 0 or
// this connection's is ignored. The code is cut to 3 characters and the login to 30, and an empty
// password becomes the agreed "no password" value.
void TKoClient::DefinirIdentite(int32_t aIdent, const TIdentiteLien& aIdentite) {
  if (aIdent != 0 && aIdent != GetIdentConnexion()) return;
  Identite.code = aIdentite.code.substr(0, 3);
  Identite.motDePasse = aIdentite.motDePasse.empty() ? SansMotDePasse() : aIdentite.motDePasse;
  Identite.login = aIdentite.login.substr(0, 30);
  Identite.motDePasse2 = aIdentite.motDePasse2.empty() ? SansMotDePasse() : aIdentite.motDePasse2;
}

// First step of the login. The identity is stored before the request goes out because the handlers
// of the two following replies build the decryption key from it.
void TKoClient::Identifier(int32_t aIdent, const TIdentiteLien& aIdentite) {
  DefinirIdentite(aIdent, aIdentite);
  GetCommunicationTcp()->EnvoyerDemandeIdentification(aIdent, Identite);
}

void TKoClient::DemanderLogin(int32_t aIdent, int32_t aStatut) {
  GetCommunicationTcp()->DemanderLogin(aIdent, IdentProfilServeur, aStatut);
}

void TKoClient::AnnulerLogin(int32_t aIdent) { GetCommunicationTcp()->AnnulerLogin(aIdent); }

// Second step: decrypts the server's challenge and sends it on in the authentication request.
// Replies of 40 bytes or less, or for another connection, are dropped. Status 4 ends the login as
// unknown; other non-zero values do nothing.
bool TKoClient::TraiterReponseIdentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  if (!EstLocal(aIdent) || aTaille <= 40) return true;
  uint8_t statut = aDonnees[36];
  if (statut == 0) {
    // Kept from this reply because FinirLogin and the end of the user download pass it to the
    // application.
    IdentEtendu = LireUInt32LE(aDonnees + 32);
    std::vector<uint8_t> defi;
    // The encrypted part starts at offset 37 and stops 2 bytes before the end: a 63-byte reply
    // gives 63 - 39 = 24 bytes, offsets 37 to 60. It must decrypt to exactly 16 bytes.
    std::string cle = ConstruireCleAuthentification(Identite);
    // The digest is not compared at this step: only the length counts.
    GetCommunicationTcp()->Cryptage().Dechiffrer(cle, aDonnees + 37, aTaille - 39, defi);
    if (defi.size() != 16) return true;
    GetCommunicationTcp()->EnvoyerDemandeAuthentification(aIdent, defi.data(), Identite);
  } else if (statut == 4) {
    if (SurReponseLogin) SurReponseLogin(aIdent, 0, NonAutorise, LoginInconnu);
  }
  return true;
}

// Third step: takes the session key out of the reply, installs it, then asks for the login. Status
// 3 is reported as a wrong password.
bool TKoClient::TraiterReponseAuthentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  if (!EstLocal(aIdent)) return true;
  uint8_t statut = aDonnees[0];
  if (statut == 0) {
    uint32_t longueur = LireUInt32LE(aDonnees + 52);
    if (longueur > aTaille - 56) return true;
    std::vector<uint8_t> cle;
    std::string cleAuth = ConstruireCleAuthentification(Identite);
    // Here a failed decryption does stop the login, unlike at the identification step, because
    // these 16 bytes become the connection's key.
    if (!GetCommunicationTcp()->Cryptage().Dechiffrer(cleAuth, aDonnees + 56, longueur, cle) || cle.size() != 16) return true;
    TypeChiffrementConnexion d;
    d.mode = 2;
    d.cle.assign(reinterpret_cast<const char*>(cle.data()), 16);
    // The same key and mode are given for both ciphers, and before DemanderLogin, so the login
    // request is made with them already in place.
    GetCommunicationTcp()->EcrireChiffrements(aIdent, d, d);
    DemanderLogin(aIdent, StatutDemande);
  } else if (statut == 3) {
    if (SurReponseLogin) SurReponseLogin(aIdent, 0, NonAutorise, MotDePasseIncorrect);
  }
  return true;
}

bool TKoClient::TraiterReponseLogin(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  // The reply is exactly two bytes: the connection status, then the result code.
  if (!EstLocal(aIdent) || aTaille != 2) return true;
  FinirLogin(aIdent, static_cast<TypeStatutConnection>(aDonnees[0]), aDonnees[1]);
  return true;
}

// Ends a refused login at once. An accepted one is only noted here, and the user base is
// requested; TraiterFinEnvoiInfosUtilisateurs reports it later.
void TKoClient::FinirLogin(int32_t aIdent, TypeStatutConnection aStatut, uint8_t aResultat) {
  if (aResultat != LoginOk) {
    if (SurReponseLogin) SurReponseLogin(aIdent, IdentEtendu, aStatut, aResultat);
    return;
  }
  // The login ends once the user base has come (CM_FIN_ENVOI_INFOS_UTILISATEURS).
  CreerTableAffectations();
  CreerTableGroupesUtilisateurs();
  CreerTableUtilisateurs();
  loginEnAttente = true;
  loginIdent = aIdent;
  loginStatut = aStatut;
  loginResultat = aResultat;
  GetCommunicationTcp()->EnvoyerEntete(GetCommunicationTcp()->AdresseConnexion(0), CM_DEMANDER_INFOS_UTILISATEURS);
}

bool TKoClient::TraiterFinEnvoiProfilsServeurs() {
  if (GetCommunicationTcp()->AccepterReponse(CM_FIN_ENVOI_PROFILS_SRV)) GetCommunicationTcp()->ReponseOk();
  return true;
}

bool TKoClient::TraiterFinEnvoiInfosUtilisateurs() {
  // The same end message closes two kinds of wait: a DemanderInfosUtilisateurs call, answered here
  // if one is expected, and a pending login, handled below.
  if (GetCommunicationTcp()->AccepterReponse(CM_FIN_ENVOI_INFOS_UTILISATEURS)) GetCommunicationTcp()->ReponseOk();
  if (loginEnAttente) {
    // Lowered before the callback, so that a second end message, even one arriving while the
    // callback runs, does not report the same login twice.
    loginEnAttente = false;
    if (SurReponseLogin) SurReponseLogin(loginIdent, IdentEtendu, loginStatut, loginResultat);
  }
  return true;
}

void TKoClient::DebutRequete(int32_t) {
  if (TraiterDebutRequete) TraiterDebutRequete(this);
}

void TKoClient::FinRequete(int32_t) {
  if (TraiterFinRequete) TraiterFinRequete(this);
}

// Plain hand-over to the application. TKoClientDonnees may queue the order instead, and
// TKoClientRelais first passes it down.
bool TKoClient::TraiterOrdreModifRecu(int32_t, const uint8_t* aDonnees, uint32_t aTaille) {
  if (TraiterOrdreModif) TraiterOrdreModif(this, aDonnees, aTaille);
  return true;
}

// Unpacks an exclusive mode message: scope in byte 0, on or off in byte 1, validation in 2, action
// in 3, requester ident in 4 to 7, requester details from 8. The requester fields are filled first
// so that they already match when ChangerModeExclusif runs.
void TKoClient::PrendreModeExclusif(int32_t aIdent, const uint8_t* aDonnees) {
  TCommunicationTcpClient* t = GetCommunicationTcp();
  t->validationDemandeur = aDonnees[2];
  t->actionDemandeur = static_cast<TypeActionExclusive>(aDonnees[3]);
  t->identDemandeur = LireEntierC(aDonnees + 4);
  t->infosDemandeur = TypeInfosDemandeur::DepuisImage(aDonnees + 8);
  t->ChangerModeExclusif(aDonnees[1] != 0, aDonnees[0], aIdent);
}

// An application callback replaces the built-in rule completely. Otherwise major, minor and
// release must all be equal: 3.2.1 against 3.2.4 is refused.
bool TKoClient::VerifierVersionServeur(const TVersionHost& aVersionServeur) {
  if (OnVerifierVersionServeur) return OnVerifierVersionServeur(aVersionServeur);
  const TVersionHost propre = VersionHostProduit();
  return propre.majeure == aVersionServeur.majeure && propre.mineure == aVersionServeur.mineure &&
         propre.release == aVersionServeur.release;
}

bool TKoClient::Connecter(const std::string& aAdresse, const std::string& aPort, const TVersionHost& aVersion) {
  // A major number of 0 means the server's version is not known, so the check is skipped.
  // Otherwise the check comes first, and a refusal leaves UDP and the current server settings as
  // they were.
  if (aVersion.majeure != 0 && !VerifierVersionServeur(aVersion)) {
    // The literal is split after \xE9 because a hexadecimal escape takes in every hex digit that
    // follows; the "de" of the next part would be read as part of the character code.
    AfficherMessageLien("Vous devez installer la version " + std::to_string(aVersion.majeure) + "." + std::to_string(aVersion.mineure) +
                        "." + std::to_string(aVersion.release) + " de l'application cliente pour acc\xE9" "der \xE0 ce serveur !");
    return false;
  }
  // UDP is shut down before the TCP side is set up. The address and port must be in place before
  // Activer, which starts the connection.
  Desactiver(MDA_Silencieux, CommunicationUdp, false);
  DefinirServeur(aAdresse, aPort);
  return Activer(CommunicationTcp);
}

void TKoClient::DefinirServeur(const std::string& aAdresse, const std::string& aPort) {
  GetCommunicationTcp()->adresseDistante = aAdresse;
  SetPortTcpDistant(aPort);
}

bool TKoClient::DemanderProfilsServeurs() {
  // Created before asking, so that arriving profiles find a table to go into.
  CreerTableProfilsServeurs();
  return GetCommunicationTcp()->DemanderProfilsServeur();
}

bool TKoClient::DemanderInfosUtilisateurs() {
  CreerTableAffectations();
  CreerTableGroupesUtilisateurs();
  CreerTableUtilisateurs();
  return GetCommunicationTcp()->DemanderInfosUtilisateurs();
}

void TKoClient::DemanderStream(TypeGenreStream aGenre) {
  GetCommunicationTcp()->DemanderStream(GetCommunicationTcp()->AdresseConnexion(0), aGenre);
}

bool TKoClient::SauverStream(TypeGenreStream aGenre) {
  return GetCommunicationTcp()->SauverStream(GetCommunicationTcp()->AdresseConnexion(0), aGenre);
}

void TKoClient::DemanderIdentConnexion(int32_t aIdentLocal) { GetCommunicationTcp()->DemanderIdentConnexion(aIdentLocal); }

// Looks at modeExclusifConnexion, a different flag from the modeExclusif that PeutEnvoyerStream
// tests.
bool TKoClient::EstHorsModeExclusif() const { return !GetCommunicationTcp()->modeExclusifConnexion; }

// True only says that the request was sent. The server's decision comes later, through
// SurReponseDemandeModeExclusif.
bool TKoClient::DemanderModeExclusif(uint8_t aOctet, const std::string& aTexte) {
  GetCommunicationTcp()->DemanderModeExclusif(GetCommunicationTcp()->AdresseConnexion(0), aOctet, aTexte);
  return true;
}

bool TKoClient::QuitterModeExclusif(uint8_t aOctet1, uint8_t aOctet2, bool aSync) {
  return GetCommunicationTcp()->QuitterModeExclusif(GetCommunicationTcp()->AdresseConnexion(0), aOctet1, aOctet2, aSync);
}

bool TKoClient::EnvoyerTraitementLong(uint8_t aEtat, const std::string& aTexte, bool aSync) {
  return GetCommunicationTcp()->EnvoyerTraitementLong(GetCommunicationTcp()->AdresseConnexion(0), aEtat, aTexte, aSync);
}

// Sends a request and waits for its answer while the event loop keeps running, so other messages
// and callbacks are served in the meantime. Returns the answer's code, or 0 if a request is
// already running, the link is down or drops, or the delay runs out. aPrendre is called only when
// an answer came, and may take the data away.
uint8_t TKoClient::RequeteSynchrone(uint32_t aRequete, uint32_t aValeur, uint32_t aTailleParametre, const void* aParametre,
                                    bool aAfficherAttente, const std::function<void(std::vector<uint8_t>&)>& aPrendre) {
  // The wait runs the event loop, so a callback could call back into this method. The single set
  // of answer fields cannot serve two requests, so the inner one is refused.
  if (RequeteEnCours) return 0;
  TCommunicationTcpClient* t = GetCommunicationTcp();
  if (!t->actif) return 0;
  RequeteEnCours = true;
  if (OnPreRequeteAuServeur) OnPreRequeteAuServeur(this, aAfficherAttente);
  // Reset before sending, so that the wait cannot end on the previous answer.
  ReponseRecue = false;
  CodeReponse = 0;
  DonneesReponse.clear();
  t->EnvoyerRequete(t->AdresseConnexion(0), aRequete, aValeur, aParametre, aTailleParametre);
  // Three ways out: the answer has come, the delay has passed, or the link has gone inactive, in
  // which case waiting longer would be useless.
  auto r = TBoucleEvenements::Instance().AttendreQue([this] { return ReponseRecue; }, DelaiRequete, [t] { return !t->actif; });
  // After a timeout on a live link the answer can still turn up. The reply code is put on record,
  // for the longer of the two delays, because such a late answer does not belong to the next
  // request.
  if (!ReponseRecue && r == TBoucleEvenements::TResultatAttente::DelaiEcoule && t->actif)
    ReponsesPerimees.Ajouter(CM_REPONDRE_REQUETE, std::max(DelaiRequete, DelaiAttenteLongue()));
  const uint8_t resultat = ReponseRecue ? CodeReponse : 0;
  if (ReponseRecue) aPrendre(DonneesReponse);
  DonneesReponse.clear();
  // RequeteEnCours is still true here, as it is in the pre-request callback, so a request started
  // from either of them returns 0.
  if (OnPostRequeteAuServeur) OnPostRequeteAuServeur(this, aAfficherAttente);
  RequeteEnCours = false;
  return resultat;
}

// Copies the answer into the caller's buffer and cuts it at aCapacite: a 10-byte answer with a
// capacity of 4 copies 4 bytes and reports 4, not 10. The reported size stays 0 on failure, for an
// empty answer or when aReponse is null.
uint8_t TKoClient::RequeteAuServeur(uint32_t aRequete, uint32_t aValeur, uint32_t aTailleParametre, const void* aParametre,
                                    bool aAfficherAttente, void* aReponse, uint32_t aCapacite, uint32_t* aTailleReponse) {
  if (aTailleReponse) *aTailleReponse = 0;
  return RequeteSynchrone(aRequete, aValeur, aTailleParametre, aParametre, aAfficherAttente, [&](std::vector<uint8_t>& aDonnees) {
    if (!aReponse || aDonnees.empty()) return;
    const uint32_t n = std::min<uint32_t>(aCapacite, static_cast<uint32_t>(aDonnees.size()));
    std::memcpy(aReponse, aDonnees.data(), n);
    if (aTailleReponse) *aTailleReponse = n;
  });
}

// For answers of unknown size: the data is moved out whole, with no cut. aReponse is empty if no
// answer came.
uint8_t TKoClient::RequeteAuServeurReponseAllouee(uint32_t aRequete, uint32_t aValeur, uint32_t aTailleParametre, const void* aParametre,
                                                  bool aAfficherAttente, std::vector<uint8_t>& aReponse) {
  aReponse.clear();
  return RequeteSynchrone(aRequete, aValeur, aTailleParametre, aParametre, aAfficherAttente,
                          [&](std::vector<uint8_t>& aDonnees) { aReponse = std::move(aDonnees); });
}

bool TKoClient::CreerUtilisateur(const std::string& aCode, int32_t& aIdent, bool aSync) {
  return GetCommunicationTcp()->CreerUtilisateur(aCode, aIdent, aSync);
}
// The record goes out encrypted, in the counterpart of the form that the CM_ENVOYER_UTILISATEUR
// handler decodes.
bool TKoClient::ModifierUtilisateur(const TypeEnregistrementUtilisateur& aUtilisateur, bool aSync) {
  return GetCommunicationTcp()->ModifierUtilisateur(SerialiserUtilisateurCrypte(aUtilisateur), aSync);
}
bool TKoClient::SupprimerUtilisateur(int32_t aIdent, bool aSync) { return GetCommunicationTcp()->SupprimerUtilisateur(aIdent, aSync); }
bool TKoClient::CreerGroupeUtilisateurs(const uint8_t aDonnees[33], int32_t& aIdent, bool aSync) {
  return GetCommunicationTcp()->CreerProfilUtilisateur(aDonnees, aIdent, aSync);
}
bool TKoClient::ModifierGroupeUtilisateurs(const TypeEnregistrementGroupeUtilisateurs& aGroupe, bool aSync) {
  return GetCommunicationTcp()->ModifierProfilUtilisateur(SerialiserGroupeCrypte(aGroupe), aSync);
}
bool TKoClient::SupprimerGroupeUtilisateurs(int32_t aIdent, bool aSync) {
  return GetCommunicationTcp()->SupprimerProfilUtilisateur(aIdent, aSync);
}
bool TKoClient::CreerProfilServeur(const uint8_t* aProfil632, int32_t& aIdent, bool aSync) {
  return GetCommunicationTcp()->CreerProfilServeur(aProfil632, aIdent, aSync);
}
bool TKoClient::ModifierProfilServeur(const uint8_t* aProfil632, bool aSync) {
  return GetCommunicationTcp()->ModifierProfilServeur(aProfil632, aSync);
}
bool TKoClient::SupprimerProfilServeur(int32_t aIdent, bool aSync) { return GetCommunicationTcp()->SupprimerProfilServeur(aIdent, aSync); }
// Assignments are sent as a plain 16-byte image, without the encryption used for users and groups.
bool TKoClient::CreerAffectation(const TypeEnregistrementAffectation& aAffectation, int32_t& aIdent, bool aSync) {
  uint8_t image[16];
  aAffectation.Ecrire(image);
  return GetCommunicationTcp()->CreerAffectation(image, aIdent, aSync);
}
bool TKoClient::ModifierAffectation(const TypeEnregistrementAffectation& aAffectation, bool aSync) {
  uint8_t image[16];
  aAffectation.Ecrire(image);
  return GetCommunicationTcp()->ModifierAffectation(image, aSync);
}
bool TKoClient::SupprimerAffectation(int32_t aIdent, bool aSync) { return GetCommunicationTcp()->SupprimerAffectation(aIdent, aSync); }

// ---------------------------------------------------------------------------
// TKoClientDonnees

TKoClientDonnees::TKoClientDonnees() = default;

// The ident is replaced by 0, so the base class never turns the identity away for belonging to
// another connection.
void TKoClientDonnees::DefinirIdentite(int32_t, const TIdentiteLien& aIdentite) {
  TKoClient::DefinirIdentite(0, aIdentite);
}

// The cancellation is issued first, then the ciphers installed by the authentication are put back
// to their default, since a new login starts again without a session key.
void TKoClientDonnees::AnnulerLogin(int32_t aIdent) {
  TKoClient::AnnulerLogin(aIdent);
  GetCommunicationTcp()->EcrireChiffrements(0, {}, {});
}

void TKoClientDonnees::DeconnexionApplicatifRecue(int32_t aIdentConnexion, TypeModeDeconnexionApplicatif aCause, TDateTime aParam) {
  // The link is closed before the base class handles the disconnection, so whatever it triggers
  // finds TCP already shut.
  Desactiver(MDA_Aucun, CommunicationTcp, false);
  TKoClient::DeconnexionApplicatifRecue(aIdentConnexion, aCause, aParam);
}

bool TKoClientDonnees::ReceptionHostServeur(TCommunicationIp* aSender, int32_t aIdent, const TypeEnvoiHostServeur& aHost) {
  // A TCP server of another version stops here: its profile ident is not recorded and the
  // application's callback is not called.
  if (aSender == GetCommunicationTcp() && !VerifierVersionServeur(aHost.version)) return true;
  return TKoClient::ReceptionHostServeur(aSender, aIdent, aHost);
}

void TKoClientDonnees::RemplirHostClient(TCommunicationIp* aSender, int32_t aIdent, TypeEnvoiHostClient& aHost) {
  if (RemplirHost) RemplirHost(this, aIdent, aHost);
  TKoClient::RemplirHostClient(aSender, aIdent, aHost);
}

bool TKoClientDonnees::TraiterReponseDemModeExclusif(int32_t, const uint8_t* aDonnees, uint32_t) {
  if (SurReponseDemandeModeExclusif) SurReponseDemandeModeExclusif(this, aDonnees[0]);
  return true;
}

// The application is told first; then, if a synchronous QuitterModeExclusif is waiting, byte 0
// decides whether it succeeds (non-zero) or fails.
bool TKoClientDonnees::TraiterReponseLibModeExclusif(int32_t, const uint8_t* aDonnees, uint32_t) {
  if (SurReponseLiberationModeExclusif) SurReponseLiberationModeExclusif(this, aDonnees[0]);
  TCommunicationTcpClient* t = GetCommunicationTcp();
  if (t->AccepterReponse(CM_REPONDRE_LIB_MODE_EXCLUSIF)) {
    if (aDonnees[0])
      t->ReponseOk();
    else
      t->ReponseEchec();
  }
  return true;
}

bool TKoClientDonnees::TraiterModeExclusifModifie(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  PrendreModeExclusif(aIdent, aDonnees);
  return true;
}

bool TKoClientDonnees::TraiterVerrouModeExclusifModifie(int32_t aIdent, const uint8_t* aDonnees, uint32_t) {
  GetCommunicationTcp()->ChangerVerrouModeExclusif(aDonnees[1] != 0, aDonnees[0], aIdent);
  return true;
}

// While a base is being downloaded, orders are copied and queued, because the data they modify is
// not complete yet. FinReceptionBase replays them in the order they came.
bool TKoClientDonnees::TraiterOrdreModifRecu(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  if (GetCommunicationTcp()->transfertEnCours) {
    ordresEnAttente.emplace_back(aDonnees, aDonnees + aTaille);
    return true;
  }
  return TKoClient::TraiterOrdreModifRecu(aIdent, aDonnees, aTaille);
}

// Drops orders left from a download that never finished; they concern a base that is about to be
// replaced.
void TKoClientDonnees::DebutReceptionBase() { ordresEnAttente.clear(); }

void TKoClientDonnees::FinReceptionBase() {
  // The queue is moved to a local list first, so a callback that causes new orders to be queued
  // does not disturb the loop.
  std::vector<std::vector<uint8_t>> ordres = std::move(ordresEnAttente);
  ordresEnAttente.clear();
  // The callback is called directly: going through TraiterOrdreModifRecu would queue the orders
  // again if transfertEnCours were still set.
  for (auto& o : ordres)
    if (TraiterOrdreModif) TraiterOrdreModif(this, o.data(), static_cast<uint32_t>(o.size()));
}

// ---------------------------------------------------------------------------
// TKoClientRelais

TKoClientRelais::TKoClientRelais() {
  // A non-zero mode is what makes EstLocal tell the relay's own connection from those of its
  // clients.
  ModeRelais = 2;
  SetGenreApplication(GP_Relais);
}

TRelaisAval* TKoClientRelais::ServeurRelais() const { return dynamic_cast<TRelaisAval*>(Partenaire); }

// Null unless the partner exists and its downstream side is running. Used where a message only
// makes sense for clients already connected; ServeurRelais is used where the partner must be
// reached even when stopped.
TRelaisAval* TKoClientRelais::AvalActif() const {
  TRelaisAval* s = ServeurRelais();
  return s && s->AvalActif() ? s : nullptr;
}

void TKoClientRelais::ArreterServeur(bool aForcer) {
  if (TRelaisAval* s = ServeurRelais()) s->ArreterAval(aForcer);
}

void TKoClientRelais::ConnexionServeur(int32_t aIdentConnexion, int32_t aIdentConnexionServeur) {
  TKoClient::ConnexionServeur(aIdentConnexion, aIdentConnexionServeur);
}

void TKoClientRelais::DeconnexionServeur(int32_t aIdentConnexion, int32_t aIdentConnexionServeur) {
  // The relay's clients depend on the upstream link, so the downstream side is stopped before the
  // base class handles the loss.
  ArreterServeur(false);
  TKoClient::DeconnexionServeur(aIdentConnexion, aIdentConnexionServeur);
}

void TKoClientRelais::DesactivationTcp(TCommunicationIp* aSender) {
  // Forced only when the main server itself asked for the disconnection, as flagged by
  // DeconnexionApplicatifRecue.
  ArreterServeur(arretDemandeParLeServeur);
  // The main server's exclusive mode and lock go with the link: the next link is told them again
  // if they still hold, and the posts' requests must not stay refused meanwhile.
  if (TRelaisAval* s = ServeurRelais()) {
    s->AppliquerModeExclusif(false, 0, 0, 0, TypeActionExclusive{}, 0, TypeInfosDemandeur{});
    s->AppliquerVerrouModeExclusif(false, 0, 0);
  }
  TKoClient::DesactivationTcp(aSender);
}

void TKoClientRelais::DeconnexionApplicatifRecue(int32_t aIdentConnexion, TypeModeDeconnexionApplicatif aCause, TDateTime aParam) {
  // Two cases: a disconnection aimed at the relay brings down everything, while one aimed at a
  // relayed client is passed to that client alone, if its ident can be translated.
  if (aIdentConnexion == 0 || aIdentConnexion == GetIdentConnexion()) {
    // Raised just around Desactiver, so that DesactivationTcp, if it runs from there, stops the
    // downstream side by force. Lowered straight after, so a later ordinary loss is not forced.
    arretDemandeParLeServeur = true;
    Desactiver(MDA_Aucun, CommunicationTcp, true);
    arretDemandeParLeServeur = false;
    ArreterServeur(true);
  } else if (TRelaisAval* s = AvalActif()) {
    int32_t l = TraduireIdentConnexion(aIdentConnexion);
    if (l != 0) s->RelayerDeconnexion(l, aCause, aParam);
  }
  TKoClient::DeconnexionApplicatifRecue(aIdentConnexion, aCause, aParam);
}

void TKoClientRelais::CommunicationPrete(int32_t aIdent) {
  // Ready for a connection other than the relay's own means a relayed client can now be told its
  // ident; one that does not translate is skipped.
  if (aIdent != GetIdentConnexion()) {
    if (TRelaisAval* s = AvalActif()) {
      int32_t l = TraduireIdentConnexion(aIdent);
      if (l != 0) s->RelayerIdentConnexion(l);
    }
  }
  TKoClient::CommunicationPrete(aIdent);
}

// Pairs a relayed client's local ident with the one the main server gave it, in answer to
// DemanderSousConnexion. Ident 0 is not a relayed client and is left out.
void TKoClientRelais::IdentConnexionRecue(int32_t aIdentLocal, int32_t aIdentServeur) {
  TRelaisAval* s = ServeurRelais();
  if (aIdentLocal == 0 || !s) return;
  s->AssocierIdentServeur(aIdentLocal, aIdentServeur);
}

bool TKoClientRelais::ReceptionHostServeur(TCommunicationIp* aSender, int32_t aIdent, const TypeEnvoiHostServeur& aHost) {
  TRelaisAval* s = ServeurRelais();
  // A description for another connection is a relayed client's (passed down) or no one's:
  // only the one for the relay's own connection describes its main server.
  if (aSender == GetCommunicationTcp() && aIdent != GetIdentConnexion()) {
    int32_t l = TraduireIdentConnexion(aIdent);
    if (s && l != 0 && GetTcpActif()) s->RelayerHostServeur(l, aHost);
    return true;
  }
  // The relay's own clients need the main server's profile too, so the partner is told before the
  // base class goes on.
  if (aSender == GetCommunicationTcp() && s) s->ProfilServeurRecu(aHost.identProfil);
  return TKoClient::ReceptionHostServeur(aSender, aIdent, aHost);
}

void TKoClientRelais::RemplirHostClient(TCommunicationIp* aSender, int32_t aIdent, TypeEnvoiHostClient& aHost) {
  // A relayed client is described as itself (filled by the application), never as the relay.
  if (aIdent != 0 && aIdent != GetIdentConnexion()) {
    if (RemplirHost) RemplirHost(this, aIdent, aHost);
    return;
  }
  TKoClient::RemplirHostClient(aSender, aIdent, aHost);
}

bool TKoClientRelais::TraiterReponseIdentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  if (EstLocal(aIdent)) return TKoClient::TraiterReponseIdentification(aIdent, aDonnees, aTaille);
  // The partner gets the main server's ident untranslated here, as in the two methods that follow,
  // whereas RelayerHostServeur takes the local one.
  if (TRelaisAval* s = ServeurRelais()) s->RelayerReponseIdentification(aIdent, aDonnees, aTaille);
  return true;
}

bool TKoClientRelais::TraiterReponseAuthentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  if (EstLocal(aIdent)) return TKoClient::TraiterReponseAuthentification(aIdent, aDonnees, aTaille);
  if (TRelaisAval* s = ServeurRelais()) s->RelayerReponseAuthentification(aIdent, aDonnees, aTaille);
  return true;
}

bool TKoClientRelais::TraiterReponseLogin(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  if (EstLocal(aIdent)) return TKoClient::TraiterReponseLogin(aIdent, aDonnees, aTaille);
  // The same 2-byte rule as for a local login reply; another size is dropped and not relayed.
  if (TRelaisAval* s = ServeurRelais(); s && aTaille == 2) s->RelayerReponseLogin(aIdent, aDonnees, aTaille);
  return true;
}

bool TKoClientRelais::TraiterReponseDemModeExclusif(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  if (!EstLocal(aIdent)) {
    // Passed down unchanged, and only while the downstream side is running. The relay's own
    // callback is not called for a client's answer.
    if (AvalActif()) Relayer(aIdent, CM_REPONDRE_DEM_MODE_EXCLUSIF, aDonnees, aTaille);
    return true;
  }
  if (SurReponseDemandeModeExclusif) SurReponseDemandeModeExclusif(this, aDonnees[0]);
  return true;
}

bool TKoClientRelais::TraiterReponseLibModeExclusif(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  if (!EstLocal(aIdent)) {
    if (AvalActif()) Relayer(aIdent, CM_REPONDRE_LIB_MODE_EXCLUSIF, aDonnees, aTaille);
    return true;
  }
  if (SurReponseLiberationModeExclusif) SurReponseLiberationModeExclusif(this, aDonnees[0]);
  return true;
}

// May act twice: on the relay's own state, then on its clients'. Scope 1 aims at one connection,
// so its ident is translated: if 57 translates to 3, the partner is given scope 1 and ident 3.
bool TKoClientRelais::TraiterModeExclusifModifie(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  // The main server's own state, and one about the relay itself, are the relay's as for a data client.
  if (aDonnees[0] == 0 || aIdent == GetIdentConnexion()) PrendreModeExclusif(aIdent, aDonnees);
  TRelaisAval* s = AvalActif();
  if (!s) return true;
  // The requester may well be a client of another server, in which case the translation gives 0
  // and the change is still applied.
  int32_t demandeur = TraduireIdentConnexion(LireEntierC(aDonnees + 4));
  uint8_t portee = aDonnees[0];
  int32_t ident = portee == 1 ? TraduireIdentConnexion(aIdent) : 0;
  // A change aimed at a connection the relay does not know is dropped; passing ident 0 on would
  // not name any one client.
  if (portee == 1 && ident == 0) return true;
  s->AppliquerModeExclusif(aDonnees[1] != 0, portee, ident, aDonnees[2], static_cast<TypeActionExclusive>(aDonnees[3]), demandeur,
                           TypeInfosDemandeur::DepuisImage(aDonnees + 8));
  return true;
}

// Like TraiterModeExclusifModifie, except that ident 0 is accepted with scope 1. So 0 from the
// message is passed on, while 0 from a failed translation of a non-zero ident stops the relaying.
bool TKoClientRelais::TraiterVerrouModeExclusifModifie(int32_t aIdent, const uint8_t* aDonnees, uint32_t) {
  if (aDonnees[0] == 0 || aIdent == GetIdentConnexion()) GetCommunicationTcp()->ChangerVerrouModeExclusif(aDonnees[1] != 0, aDonnees[0], aIdent);
  TRelaisAval* s = AvalActif();
  if (!s) return true;
  uint8_t portee = aDonnees[0];
  // Ident 0: the main server locks every client at once.
  int32_t ident = portee == 1 && aIdent != 0 ? TraduireIdentConnexion(aIdent) : 0;
  if (portee == 1 && aIdent != 0 && ident == 0) return true;
  s->AppliquerVerrouModeExclusif(aDonnees[1] != 0, portee, ident);
  return true;
}

// The relay signals the start to its own application first, then to its clients; FinRequete keeps
// the same order.
void TKoClientRelais::DebutRequete(int32_t aIdent) {
  TKoClient::DebutRequete(aIdent);
  if (TRelaisAval* s = AvalActif()) s->RelayerDebutRequete();
}

void TKoClientRelais::FinRequete(int32_t aIdent) {
  TKoClient::FinRequete(aIdent);
  if (TRelaisAval* s = AvalActif()) s->RelayerFinRequete();
}

// Only answers to orders from relayed clients matter here; one for the relay's own connection is
// left alone. The local ident must be found for the answer to reach its sender.
void TKoClientRelais::ReponseOrdreUtilisateurRecue(int32_t aIdent, uint8_t aResultat, int32_t aValeur) {
  if (EstLocal(aIdent)) return;
  int32_t l = TraduireIdentConnexion(aIdent);
  if (TRelaisAval* s = AvalActif(); s && l != 0) s->RelayerReponseOrdreUtilisateur(l, aResultat, aValeur);
}

bool TKoClientRelais::TraiterOrdreModifRecu(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  // Clients receive the order before the relay's application does, and nothing is queued as it is
  // in TKoClientDonnees.
  if (TRelaisAval* s = AvalActif()) s->RelayerOrdreModification(aDonnees, aTaille);
  return TKoClient::TraiterOrdreModifRecu(aIdent, aDonnees, aTaille);
}

bool TKoClientRelais::OrdreUtilisateurApplique(const uint8_t* aDonnees, uint32_t aTaille) {
  if (TRelaisAval* s = AvalActif()) {
    // Bytes 1 to 4 hold the table number, hence the minimum of 5 bytes. Table 1, the server
    // profiles, sets the flag; an order on table 3, for example, is relayed with it false.
    bool tous = aTaille >= 5 && LireUInt32LE(aDonnees + 1) == 1;
    s->RelayerOrdreModificationUtilisateur(aDonnees, aTaille, tous);
  }
  return true;
}

bool TKoClientRelais::AmontActif() const { return GetTcpActif(); }

bool TKoClientRelais::LectureRetenue(int32_t aIdentLocal) const {
  return GetCommunicationTcp()->LectureRetenue(aIdentLocal);
}

// Only sends the request. The main server's ident arrives later in IdentConnexionRecue, and the
// Transmettre methods below need it.
void TKoClientRelais::DemanderSousConnexion(int32_t aIdentLocal) { DemanderIdentConnexion(aIdentLocal); }

void TKoClientRelais::TransmettreHostClient(int32_t aIdentServeur, const TypeEnvoiHostClient& aHost) {
  GetCommunicationTcp()->TransmettreHostClient({aIdentServeur, 2}, aHost);
}

void TKoClientRelais::TransmettreInfoClient(int32_t aIdentServeur, const std::string& aInfo) {
  GetCommunicationTcp()->EnvoyerInfoClientConnecte(aIdentServeur, aInfo);
}

// The client's request goes up with its bytes unchanged; the relay neither decrypts it nor uses
// its own Identite. TransmettreAuthentification does the same for the next step.
void TKoClientRelais::TransmettreIdentification(int32_t aIdentServeur, const uint8_t* aDonnees, uint32_t aTaille) {
  GetCommunicationTcp()->TransmettreDemandeIdentification(aIdentServeur, aDonnees, aTaille);
}

void TKoClientRelais::TransmettreAuthentification(int32_t aIdentServeur, const uint8_t* aDonnees, uint32_t aTaille) {
  GetCommunicationTcp()->TransmettreDemandeAuthentification(aIdentServeur, aDonnees, aTaille);
}

void TKoClientRelais::TransmettreDemandeLogin(int32_t aIdentServeur, int32_t aIdentProfil, int32_t aStatut) {
  GetCommunicationTcp()->DemanderLogin(aIdentServeur, aIdentProfil, aStatut);
}

void TKoClientRelais::TransmettreAnnulationLogin(int32_t aIdentServeur) { GetCommunicationTcp()->AnnulerLogin(aIdentServeur); }

void TKoClientRelais::DebutReceptionBase() {
  // The relay keeps no base: the download counts as ended at once.
  GetCommunicationTcp()->transfertEnCours = false;
}
