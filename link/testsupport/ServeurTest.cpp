/*
 * Plays the main server for the link tests: it checks logins, answers numbered test requests and
 * edits the in-memory user tables. A login starts with two messages: identification finds whose
 * key opens the request and answers with a challenge, then authentication checks the challenge and
 * hands out a session key; what the second needs from the first is kept in the connection's
 * extension. Test requests all pass through Executer, which answers a result byte followed by
 * data. Administration messages change the global tables, which the constructor fills, and each
 * change that succeeds is sent out as an order before the requester gets its answer.
 */
#include "link/testsupport/ServeurTest.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

#include "link/TypesMessages.h"
#include "link/Utilisateurs.h"
#include "platform/BoucleEvenements.h"
#include "platform/Cp1252.h"

namespace ServeurTest_detail {

// What identification leaves for the authentication of the same connection. identite is an index
// into identites; -1 means no key matched, and authentication is then refused. positions comes
// from the client, defi is drawn here.
struct TEtatPoignee {
  int identite = -1;
  std::array<uint8_t, 16> positions{};
  std::array<uint8_t, 16> defi{};
};

std::mt19937& Alea() {
  static std::mt19937 gen{std::random_device{}()};
  return gen;
}

void Aleatoire(uint8_t* aDestination, size_t aTaille) {
  for (size_t i = 0; i < aTaille; ++i) aDestination[i] = static_cast<uint8_t>(Alea()() & 0xFF);
}

// Creates the state on first use. The cast holds only as long as nothing else stores another type
// in extension, and the pointer lasts no longer than that extension.
TEtatPoignee* Etat(TypeConnexion& aConnexion) {
  if (!aConnexion.extension) aConnexion.extension = std::make_shared<TEtatPoignee>();
  return static_cast<TEtatPoignee*>(aConnexion.extension.get());
}

// The server transport, counting the keep-alives it reads.
class TTransportCompteur : public TCommunicationTcpServeur {
 public:
  explicit TTransportCompteur(std::shared_ptr<uint32_t> aCompte) : compte(std::move(aCompte)) {}
  void MessageRecu(const sockaddr_in& aAdresseDistante, const AdresseMessage& aAdresse, uint32_t aCode) override {
    if (aCode == 0) ++*compte;
    TCommunicationTcpServeur::MessageRecu(aAdresseDistante, aAdresse, aCode);
  }

 private:
  // Shared with the server, which reads it for CodeMaintiens; it must not be null, as each
  // keep-alive increments it directly.
  std::shared_ptr<uint32_t> compte;
};

}  // namespace ServeurTest_detail

using namespace ServeurTest_detail;

// The same size gives the same bytes, so either end can rebuild the expected stream without
// exchanging it, and a shorter stream is the start of a longer one. The first byte is 117. A
// negative size gives an empty stream.
std::vector<uint8_t> ContenuStreamTest(int32_t aTaille) {
  std::vector<uint8_t> v(static_cast<size_t>(std::max(aTaille, 0)));
  uint32_t x = 0x12345678;
  for (auto& o : v) {
    x = x * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after a short cycle.
    o = static_cast<uint8_t>(x >> 24);
  }
  return v;
}

// Depends on the order of the bytes: {1, 2} gives 1 * 31 + 2 = 33, {2, 1} gives 63. Leading zeros
// do not change it ({0, 1} gives 1, as {1} does), so compare the size as well. Overflow wraps at
// 32 bits.
uint32_t SommeOctets(const std::vector<uint8_t>& aDonnees) {
  uint32_t s = 0;
  for (uint8_t o : aDonnees) s = s * 31 + o;
  return s;
}

void RemplirBaseUtilisateursTest(const std::vector<TIdentiteTest>& aIdentites, const std::string& aMotDePasseSpr,
                                 int32_t aProfil) {
  CreerTableGroupesUtilisateurs();
  CreerTableUtilisateurs();
  CreerTableAffectations();
  TypeEnregistrementGroupeUtilisateurs admin;
  admin.Ident = 1;
  admin.Nom = NomGroupeAdministration();
  admin.Genre = 0;
  InsererGroupe(admin);
  TypeEnregistrementGroupeUtilisateurs modif;
  modif.Ident = 2;
  modif.Nom = "Modification";
  modif.Genre = 1;
  modif.DefinirDroit(5, true);
  InsererGroupe(modif);
  // SPR is added first and takes 100; the next user takes 101 and its assignment 1101. A user
  // whose insertion is refused still uses up its number.
  int32_t ident = 100;
  auto ajouter = [&](const std::string& code, const std::string& login, const std::string& mdp, uint8_t indicateur) {
    TypeEnregistrementUtilisateur u;
    u.Ident = ident++;
    u.Nom = "Utilisateur " + code;
    u.Code = code;
    u.Login = login;
    u.MotDePasse = std::make_shared<TMotDePasse>(mdp.empty() ? SansMotDePasse() : mdp);
    u.Indicateur = indicateur;
    // Copied because u is moved from in the next statement.
    int32_t id = u.Ident;
    // SPR gets no assignment; the others are tied to group 2, created above, under the given
    // server profile.
    if (InsererUtilisateur(std::move(u)) && code != "SPR") InsererAffectation({1000 + id, aProfil, 2, id});
  };
  ajouter("SPR", "SPR", aMotDePasseSpr, 1);
  // SPR is already in the table, and INV exists only as a login identity, without a user record.
  for (const auto& i : aIdentites)
    if (i.code != "INV" && i.code != "SPR") ajouter(i.code, i.login, i.motDePasse, 0);
}

TServeurTest::TServeurTest(const std::vector<TIdentiteTest>& aIdentites, const std::string& aMotDePasseSpr,
                           int aNiveauSecurite, int32_t aProfil)
    : identites(aIdentites) {
  // The replacement comes before the black list and the ports are set, so that both reach the
  // transport that will be used.
  SetCommunicationTcp(std::make_unique<TTransportCompteur>(maintiensRecus));
  GetCommunicationTcp()->listeNoire = &ListeNoire;
  InitialiserPorts();
  // Added after the caller's identities: identification keeps the first key that fits, so the
  // caller's entries are tried before these two.
  identites.push_back({"INV", "SPR", aMotDePasseSpr, ""});
  identites.push_back({"SPR", "SPR", aMotDePasseSpr, ""});
  RemplirBaseUtilisateursTest(aIdentites, aMotDePasseSpr, aProfil);
  if (aProfil != 0) DefinirIdentProfilServeur(aProfil);
  AppliquerNiveauSecurite(ListeNoire, aNiveauSecurite, true, false, false);
  SetNomApplication("VESTRAL");
  // An event left unassigned refuses the guest, so relays need this one to log in as guests.
  SurVerifierAccesRelais = [](uint32_t, uint8_t&) { return true; };
  SurVerifierAccesEtendu = [](uint32_t, uint8_t&) { return true; };
  RemplirHost = [this](TKoClientServeur*, int32_t, TypeEnvoiHostServeur& h) {
    // Read when the description is built, so a test can change the name or the version after
    // construction.
    h.nomServeur = nomBase;
    h.version = versionHost;
  };
  ExecuterRequete = [this](TCommunicationIp*, int32_t i, uint32_t r, uint32_t v, const uint8_t* p, uint32_t t) {
    Executer(i, r, v, p, t);
  };
  SurPreparerStream = [this](TKoClientServeur*, std::vector<uint8_t>& aStream, const std::string&, TypeGenreStream) {
    aStream = ContenuStreamTest(tailleStream);
    return true;
  };
  SurLireStream = [this](TKoClientServeur*, const std::vector<uint8_t>& aStream, TypeGenreStream) {
    dernierStreamRecu = aStream;
  };
}

// The transport's hook is the base class's (set when the transport is attached): counted here.
void TServeurTest::ClientsConnectesChanges(int32_t aIdentProfilServeur) {
  int ouvertes = 0;
  for (auto& [i, c] : GetCommunicationTcp()->Connexions()) {
    if (c->identConnexion == c->identParent) continue;
    ++ouvertes;
    if (std::find(sousConnexions.begin(), sousConnexions.end(), i) == sousConnexions.end()) sousConnexions.push_back(i);
  }
  sousConnexionsOuvertes = ouvertes;
  sousConnexionsMax = std::max(sousConnexionsMax, ouvertes);
  TKoServeur::ClientsConnectesChanges(aIdentProfilServeur);
}

void TServeurTest::Executer(int32_t aIdent, uint32_t aRequete, uint32_t aValeur, const uint8_t* aParametre,
                            uint32_t aTaille) {
  ++requetesExecutees;
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  AdresseMessage adresse{aIdent, 2};
  // The first byte is the result, 1 for success; data is appended behind it.
  std::vector<uint8_t> reponse{1};
  // The query for the last request is not recorded, or it would overwrite what it is meant to
  // report. The record is code, value and size in 12 bytes, then the parameter: 3 parameter bytes
  // make 15.
  if (aRequete != CodeDerniereRequete) {
    derniereRequete.assign(12, 0);
    EcrireUInt32LE(derniereRequete.data(), aRequete);
    EcrireUInt32LE(derniereRequete.data() + 4, aValeur);
    EcrireUInt32LE(derniereRequete.data() + 8, aTaille);
    derniereRequete.insert(derniereRequete.end(), aParametre, aParametre + aTaille);
  }
  // Looked up before the switch, so a fixed answer replaces the built-in behaviour of that code,
  // CodeFixerReponse included.
  if (auto f = reponsesFixees.find(aRequete); f != reponsesFixees.end()) {
    reponse.insert(reponse.end(), f->second.begin(), f->second.end());
    t->RepondreRequete(adresse, reponse.data(), static_cast<uint32_t>(reponse.size()));
    return;
  }
  switch (aRequete) {
    case CodeFixerReponse:
      // Four bytes of request code, then the answer to give. With nothing after the code, that
      // request answers its result byte alone.
      if (aTaille >= 4) reponsesFixees[LireUInt32LE(aParametre)].assign(aParametre + 4, aParametre + aTaille);
      break;
    case CodeDerniereRequete:
      reponse.insert(reponse.end(), derniereRequete.begin(), derniereRequete.end());
      break;
    case CodeOrdre:
      t->EnvoyerOrdreModification(aParametre, aTaille);
      break;
    case CodeMessage:
      // Bytes 0 to 3 hold the message code, 4 to 7 the ident, byte 8 the rest of the address; nine
      // bytes exactly mean an empty body.
      if (aTaille >= 9)
        t->EnvoyerMessage({static_cast<int32_t>(LireUInt32LE(aParametre + 4)), aParametre[8]}, LireUInt32LE(aParametre),
                          aParametre + 9, aTaille - 9);
      break;
    case CodeDeconnecter: {
      t->RepondreRequete(adresse, reponse.data(), 1);
      int32_t ident = aIdent;
      // Answered first and closed from the loop later, so the connection is not removed while its
      // own request is being handled. It may be gone by then, hence the new lookup. For a relayed
      // client it is the carrying connection that closes.
      TBoucleEvenements::Instance().Poster([this, ident] {
        TCommunicationTcpServeur* tc = GetCommunicationTcp();
        if (tc->ConnexionRacine(ident)) {
          int32_t racine = tc->ConnexionCourante()->identConnexion;
          DeconnecterClient(racine, MDA_ArretFonctionServeur);
        }
      });
      return;
    }
    // aValeur is in milliseconds, capped at 10000, and the wait blocks this thread; the parameter
    // is then echoed.
    case CodeLent:
      // A slow server: it works on this request before reading the next one.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(aValeur, 10000)));
      reponse.insert(reponse.end(), aParametre, aParametre + aTaille);
      break;
    case CodeStreamRecu: {
      // Result, size and sum take nine bytes, then comes the start of the stream: aValeur 100 on a
      // 20000-byte stream answers 109 bytes. The 4000 cap bounds the answer.
      reponse.resize(9);
      EcrireUInt32LE(reponse.data() + 1, static_cast<uint32_t>(dernierStreamRecu.size()));
      EcrireUInt32LE(reponse.data() + 5, SommeOctets(dernierStreamRecu));
      const size_t n = std::min<size_t>({aValeur, 4000, dernierStreamRecu.size()});
      reponse.insert(reponse.end(), dernierStreamRecu.begin(),
                     dernierStreamRecu.begin() + static_cast<std::ptrdiff_t>(n));
      break;
    }
    case CodeDemanderStream: {
      t->RepondreRequete(adresse, reponse.data(), 1);
      if (t->ConnexionRacine(aIdent)) {
        // Emptied so that a later query cannot take the previous stream for the new one. In
        // aValeur, bit 0 is the kind of stream and bit 1 asks for the exclusive notice: 3 sends
        // the notice, then asks for kind 1.
        dernierStreamRecu.clear();
        const AdresseMessage lRacine = t->AdresseConnexion(t->ConnexionCourante()->identConnexion);
        if (aValeur & 2) {
          // Server-wide exclusive mode first, as a server does before it asks for a base.
          std::vector<uint8_t> lAvis(212, 0);
          lAvis[1] = 1;
          lAvis[2] = 1;
          t->EnvoyerMessage(lRacine, CM_MODE_EXCLUSIF_MODIFIE, lAvis.data(), static_cast<uint32_t>(lAvis.size()));
        }
        t->DemanderStream(lRacine, static_cast<TypeGenreStream>(aValeur & 1));
      }
      return;
    }
    case CodeStreamContient:
      // An empty pattern answers 0; std::search would report it as found in any stream that is not
      // empty.
      reponse.push_back(aTaille > 0 && std::search(dernierStreamRecu.begin(), dernierStreamRecu.end(), aParametre,
                                                   aParametre + aTaille) != dernierStreamRecu.end());
      break;
    case CodeMaintiens:
      reponse.resize(5);
      EcrireUInt32LE(reponse.data() + 1, *maintiensRecus);
      break;
    case CodeIdent:
      reponse.resize(5);
      EcrireUInt32LE(reponse.data() + 1, static_cast<uint32_t>(aIdent));
      break;
    // Takes two requests: value 0 asks the client for its description, and a later one with
    // another value reads the kind and name received. If the connection is not found, the result
    // byte stands alone.
    case CodeHostClient:
      if (aValeur == 0) {
        t->EnvoyerDemandeHost(t->AdresseConnexion(aIdent));
      } else if (auto c = t->Connexion(aIdent)) {
        reponse.push_back(c->genreClient);
        const std::string nom = c->nomClient.Texte();
        reponse.insert(reponse.end(), nom.begin(), nom.end());
      }
      break;
    case CodeConnexions:
      reponse.resize(5);
      EcrireUInt32LE(reponse.data() + 1, static_cast<uint32_t>(t->Connexions().size()));
      break;
    case CodeSousConnexions:
      reponse.resize(13);
      EcrireUInt32LE(reponse.data() + 1, static_cast<uint32_t>(sousConnexionsOuvertes));
      EcrireUInt32LE(reponse.data() + 5, static_cast<uint32_t>(sousConnexionsMax));
      EcrireUInt32LE(reponse.data() + 9, static_cast<uint32_t>(sousConnexions.size()));
      // The maximum is reset after it was written to the answer, and to the number open now rather
      // than to zero, so a new measure starts from the present state.
      if (aValeur == 1) sousConnexionsMax = sousConnexionsOuvertes;
      break;
    case CodeTraitementLong: {
      t->etatTraitementLong = static_cast<uint8_t>(aValeur);
      t->SignalerTraitementLong({0, 4}, "Traitement de test");
      break;
    }
    default:
      // CodeEcho has no case of its own: it is answered here, like any unknown code.
      reponse.insert(reponse.end(), aParametre, aParametre + aTaille);
      break;
  }
  t->RepondreRequete(adresse, reponse.data(), static_cast<uint32_t>(reponse.size()));
}

bool TServeurTest::TraiterDemandeIdentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  PConnexion c = t->Connexion(aIdent);
  if (!c) return true;
  TEtatPoignee* e = Etat(*c);
  std::vector<uint8_t> corps(95, 0);
  // Forgets an earlier identification, so that a failed new attempt cannot be authenticated under
  // the old identity.
  e->identite = -1;
  // The request does not say in clear who sends it: each identity's key is tried until one yields
  // exactly 16 bytes, which are the positions used later to check the challenge.
  for (size_t i = 0; i < identites.size(); ++i) {
    std::vector<uint8_t> clair;
    const auto& id = identites[i];
    if (GetCommunicationTcp()->Cryptage().Dechiffrer(ConstruireCleIdentification(id), aDonnees, aTaille, clair) &&
        clair.size() == 16) {
      e->identite = static_cast<int>(i);
      std::memcpy(e->positions.data(), clair.data(), 16);
      break;
    }
  }
  if (e->identite < 0) {
    // Byte 36 is the result: 4 when no key fitted, 0 when one did.
    corps[36] = 4;
  } else {
    const auto& id = identites[static_cast<size_t>(e->identite)];
    ShortString<3>(id.code).Ecrire(corps.data());
    EcrireUInt32LE(corps.data() + 32, 5000u + static_cast<uint32_t>(aIdent));
    corps[36] = 0;
    Aleatoire(e->defi.data(), 16);
    std::vector<uint8_t> trame;
    GetCommunicationTcp()->Cryptage().Chiffrer(ConstruireCleAuthentification(id), e->defi.data(), 16, trame);
    // The encrypted challenge starts at byte 37 of 95, so its frame must fit in 58 bytes.
    std::memcpy(corps.data() + 37, trame.data(), trame.size());
    // TraiterAdministration reads this code to decide whether the user is an administrator.
    c->codeUtilisateur = id.code;
    c->nomLogin = id.login;
  }
  t->RepondreIdentification(aIdent, true, corps.data(), static_cast<uint32_t>(corps.size()));
  return true;
}

bool TServeurTest::TraiterDemandeAuthentification(int32_t aIdent, const uint8_t* aDonnees, uint32_t aTaille) {
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  PConnexion c = t->Connexion(aIdent);
  if (!c) return true;
  TEtatPoignee* e = Etat(*c);
  std::vector<uint8_t> corps(112, 0);
  // Random filler, so the fields left unset do not stand out; byte 0 then starts as a refusal (3)
  // and becomes 0 only once the challenge is verified.
  Aleatoire(corps.data() + 1, 111);
  corps[0] = 3;
  std::array<uint8_t, 16> cle{};
  bool admis = false;
  if (e->identite >= 0) {
    const auto& id = identites[static_cast<size_t>(e->identite)];
    std::string cleAuth = ConstruireCleAuthentification(id);
    std::vector<uint8_t> clair;
    if (GetCommunicationTcp()->Cryptage().Dechiffrer(cleAuth, aDonnees, aTaille, clair) && clair.size() == 48) {
      admis = true;
      // The client must have put each challenge byte at the place it chose itself. The mask keeps
      // that place within 0 to 31: positions[0] = 37 means clair[5] must equal defi[0]. One
      // mismatch refuses the login.
      for (int i = 0; i < 16; ++i)
        if (clair[e->positions[i] & 0x1F] != e->defi[i]) admis = false;
    }
    if (admis) {
      Aleatoire(cle.data(), 16);
      corps[0] = 0;
      bool sousConnexion = c->identConnexion != c->identParent;
      // The key travels in clear only to a relay, for its sub-connections.
      if (sousConnexion) std::memcpy(corps.data() + 33, cle.data(), 16);
      std::vector<uint8_t> trame;
      GetCommunicationTcp()->Cryptage().Chiffrer(cleAuth, cle.data(), 16, trame);
      // The session key also goes encrypted under the identity's own key: frame length at 52,
      // frame from 56, which leaves it 56 bytes.
      EcrireUInt32LE(corps.data() + 52, static_cast<uint32_t>(trame.size()));
      std::memcpy(corps.data() + 56, trame.data(), trame.size());
    }
  }
  t->RepondreAuthentification(aIdent, corps.data(), true, static_cast<uint32_t>(corps.size()));
  if (admis) {
    // Set after the answer is sent, because that answer brings the key: the client could not read
    // it if it were already encrypted with it. Both directions use the same key.
    TypeChiffrementConnexion d;
    d.mode = 2;
    d.cle.assign(reinterpret_cast<const char*>(cle.data()), 16);
    t->EcrireChiffrements(aIdent, d, d);
  }
  return true;
}

bool TServeurTest::TraiterDemandeExclusive(int32_t aIdent, uint32_t aCode, const uint8_t* aDonnees, uint32_t aTaille) {
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  if (!t->Connexion(aIdent)) return true;
  // Any other code handled here counts as a release. Both are granted without condition, and the
  // requester is answered before the mode changes.
  bool entrer = aCode == CM_DEMANDER_MODE_EXCLUSIF;
  if (entrer) {
    t->identDemandeur = aIdent;
    t->infosDemandeur = TypeInfosDemandeur::DepuisImage(aDonnees + 1);
    t->actionDemandeur = AE_ChangementManuelMode;
    t->validationDemandeur = 1;
    t->RepondreDemandeModeExclusif({aIdent, 2}, 1);
  } else {
    t->RepondreLiberationModeExclusif({aIdent, 2}, 1);
  }
  t->ChangerModeExclusif(entrer, 1, aIdent);
  t->NotifierChangementConnexions(0);
  return true;
}

void TServeurTest::DeconnexionApplicatifRecue(int32_t aIdentConnexion, TypeModeDeconnexionApplicatif aCause,
                                              TDateTime aParam) {
  // Told first, while the connection still exists. Only a sub-connection is removed here; a direct
  // connection is left to the base class.
  if (SurDeconnexionAnnoncee) SurDeconnexionAnnoncee(aIdentConnexion, aCause);
  // A relayed client that left: its sub-connection goes.
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  if (PConnexion c = t->Connexion(aIdentConnexion); c && c->identConnexion != c->identParent)
    t->SupprimerSousConnexion(aIdentConnexion);
  TKoServeur::DeconnexionApplicatifRecue(aIdentConnexion, aCause, aParam);
}

bool TServeurTest::TraiterAdministration(int32_t aIdent, uint32_t aCode, const uint8_t* aDonnees, uint32_t aTaille) {
  TCommunicationTcpServeur* t = GetCommunicationTcp();
  PConnexion c = t->Connexion(aIdent);
  if (!c) return true;
  // Only an administrator may change the accounts.
  bool admin = false;
  if (TableUtilisateurs) {
    // The check may move the table's cursor, so its position is saved and put back.
    int pos = TableUtilisateurs->Position();
    admin = EstCodeAdministrateurPourProfil(c->codeUtilisateur.Vue(), 0);
    TableUtilisateurs->Restaurer(pos);
  }
  if (!admin) {
    // For others nothing is written to the tables: creating a code not yet in use is answered as a
    // success with a fresh number, and the rest is refused. The four bytes are the length and
    // three characters of the code.
    if (aCode == CM_CREER_UTILISATEUR && aTaille >= 4 &&
        !ChercherUtilisateurParCode(ShortString<3>::DepuisImage(aDonnees).Vue()))
      t->RepondreOrdreUtilisateur(aIdent, 1, prochainUtilisateur++);
    else
      t->RepondreOrdreUtilisateur(aIdent, 0, 0);
    return true;
  }
  std::vector<uint8_t> ordre;
  // An order is the action (0 create, 1 modify, 2 delete), the table (2 users, 3 groups, 4
  // assignments) and the record's ident, then the record unless it is a deletion. Deleting user
  // 105 gives 02, 02 00 00 00, 69 00 00 00.
  auto entete = [&](uint8_t aAction, uint32_t aTable, int32_t aIdentEnreg) {
    ordre.assign(9, 0);
    ordre[0] = aAction;
    EcrireUInt32LE(ordre.data() + 1, aTable);
    EcrireUInt32LE(ordre.data() + 5, static_cast<uint32_t>(aIdentEnreg));
  };
  auto imageUtilisateur = [&]() {
    // Takes the record under the cursor, so the caller must have placed it there; that is why a
    // creation looks the new user up again.
    std::vector<uint8_t> image = TSerializationTypeUtilisateur().Serialiser(TableUtilisateurs->Courant());
    ordre.insert(ordre.end(), image.begin(), image.end());
  };
  auto imageFixe = [&](auto& aEnreg, size_t aTailleImage) {
    size_t debut = ordre.size();
    ordre.resize(debut + aTailleImage);
    aEnreg.Ecrire(ordre.data() + debut);
  };
  bool ok = false;
  int32_t valeur = 0;
  switch (aCode) {
    case CM_CREER_UTILISATEUR: {
      if (aTaille < 4) break;
      TypeEnregistrementUtilisateur u;
      u.Ident = prochainIdent++;
      u.Code = ShortString<3>::DepuisImage(aDonnees);
      u.Login = u.Code.Vue();
      u.MotDePasse = std::make_shared<TMotDePasse>(SansMotDePasse());
      u.ModifMotDePasseAutorisee = 1;
      // Kept now, as u is moved from on the next line. Leaving the switch early keeps ok false,
      // which refuses the request and sends no order.
      valeur = u.Ident;
      if (!InsererUtilisateur(std::move(u)) || !ChercherUtilisateurParIdent(valeur)) break;
      entete(0, 2, valeur);
      imageUtilisateur();
      ok = true;
      break;
    }
    case CM_MODIFIER_UTILISATEUR: {
      TypeEnregistrementUtilisateur u;
      if (!DeserialiserUtilisateurCrypte(aDonnees, aTaille, u) || !ChercherUtilisateurParIdent(u.Ident)) break;
      // Unique code and login: refuse a clash with another user.
      int32_t ident = u.Ident;
      bool conflit = false;
      for (const auto& autre : TableUtilisateurs->enregistrements)
        if (autre.Ident != ident &&
            (AnsiSameText(autre.Code.Vue(), u.Code.Vue()) || AnsiSameText(autre.Login.Vue(), u.Login.Vue())))
          conflit = true;
      if (conflit) break;
      // The assignment writes at the cursor, so it is placed on this user just before.
      ChercherUtilisateurParIdent(ident);
      TableUtilisateurs->Courant() = u;
      entete(1, 2, ident);
      imageUtilisateur();
      ok = true;
      break;
    }
    case CM_SUPPRIMER_UTILISATEUR: {
      if (aTaille < 4) break;
      int32_t ident = static_cast<int32_t>(LireUInt32LE(aDonnees));
      // The SPR account cannot be deleted.
      if (!ChercherUtilisateurParIdent(ident) || TableUtilisateurs->Courant().Code.Vue() == "SPR") break;
      TableUtilisateurs->SupprimerCourant();
      entete(2, 2, ident);
      ok = true;
      break;
    }
    case CM_CREER_PROFIL_UTIL: {
      if (aTaille < 33) break;
      TypeEnregistrementGroupeUtilisateurs g;
      g.Ident = prochainIdent++;
      g.Nom = ShortString<32>::DepuisImage(aDonnees);
      g.Genre = 1;
      valeur = g.Ident;
      if (!InsererGroupe(g)) break;
      entete(0, 3, valeur);
      imageFixe(g, TypeEnregistrementGroupeUtilisateurs::Taille);
      ok = true;
      break;
    }
    case CM_MODIFIER_PROFIL_UTIL: {
      TypeEnregistrementGroupeUtilisateurs g;
      if (!DeserialiserGroupeCrypte(aDonnees, aTaille, g) || !ChercherGroupeParIdent(g.Ident)) break;
      bool conflit = false;
      for (const auto& autre : TableGroupesUtilisateurs->enregistrements)
        if (autre.Ident != g.Ident && AnsiSameText(autre.Nom.Vue(), g.Nom.Vue())) conflit = true;
      // Tests the stored group, on which the search above left the cursor, not the one received:
      // Genre 0 is the administration group, which can be neither changed nor deleted.
      if (conflit || TableGroupesUtilisateurs->Courant().Genre == 0) break;
      ChercherGroupeParIdent(g.Ident);
      TableGroupesUtilisateurs->Courant() = g;
      entete(1, 3, g.Ident);
      imageFixe(g, TypeEnregistrementGroupeUtilisateurs::Taille);
      ok = true;
      break;
    }
    case CM_SUPPRIMER_PROFIL_UTIL: {
      if (aTaille < 4) break;
      int32_t ident = static_cast<int32_t>(LireUInt32LE(aDonnees));
      if (!ChercherGroupeParIdent(ident) || TableGroupesUtilisateurs->Courant().Genre == 0) break;
      TableGroupesUtilisateurs->SupprimerCourant();
      entete(2, 3, ident);
      ok = true;
      break;
    }
    case CM_CREER_AFFECTATION_UTIL:
    case CM_MODIFIER_AFFECTATION_UTIL: {
      if (aTaille < 16) break;
      TypeEnregistrementAffectation a = TypeEnregistrementAffectation::Lire(aDonnees);
      if (aCode == CM_CREER_AFFECTATION_UTIL) {
        // A creation ignores the ident received and draws its own; a modification must name an
        // existing one.
        a.Ident = prochainIdent++;
        valeur = a.Ident;
        if (!InsererAffectation(a)) break;
        entete(0, 4, a.Ident);
      } else {
        if (!ChercherAffectationParIdent(a.Ident)) break;
        TableAffectations->Courant() = a;
        entete(1, 4, a.Ident);
      }
      imageFixe(a, TypeEnregistrementAffectation::Taille);
      ok = true;
      break;
    }
    default:
      break;
  }
  // The order leaves before the answer, so a client that receives both has the change when it
  // learns the result.
  if (ok) t->EnvoyerOrdreModificationUtilisateur(ordre.data(), static_cast<uint32_t>(ordre.size()), false);
  t->RepondreOrdreUtilisateur(aIdent, ok ? 1 : 0, valeur);
  return true;
}
