// The link across real loopback sockets: a client end against the stand-in
// main server (a child process), the relay pair between them, UDP presence.
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <zlib.h>

#include <QHostAddress>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/CodeTraitement.h"
#include "link/ConnexionLien.h"
#include "link/PaquetTransport.h"
#include "link/TypesMessages.h"
#include "link/testsupport/PairesTest.h"
#include "link/testsupport/ServeurTest.h"
#include "platform/BoucleEvenements.h"
#include "platform/Format.h"
#include "store/Traduction.h"

namespace LienReseau_test_detail {

const std::string MotDePasseSpr = "Sup3rSecret";

std::vector<std::string> ArgumentsServeur(std::vector<std::string> aAutres = {}) {
  std::vector<std::string> a = {"--spr",  MotDePasseSpr,        "--user",          "DUP:dupont:secret1",
                                "--user", "MAR:martin:secret2", "--taille-stream", "20000"};
  a.insert(a.end(), aAutres.begin(), aAutres.end());
  return a;
}

// A non-loopback IPv4 address of this machine (empty when it has none): Qt exempts
// loopback peers from the system's proxy, so only such an address shows whether the link uses it.
std::string AdresseHorsBoucle() {
  ifaddrs* liste = nullptr;
  if (getifaddrs(&liste) != 0) return {};
  std::string trouvee;
  for (ifaddrs* i = liste; i && trouvee.empty(); i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
    const QHostAddress a(i->ifa_addr);
    if (!a.isLoopback()) trouvee = a.toString().toStdString();
  }
  freeifaddrs(liste);
  return trouvee;
}

// The proxy variables of a managed workstation, pointing to a dead proxy, for the
// guard's life; the environment is given back as it was.
class TProxyEnvironnement {
 public:
  explicit TProxyEnvironnement(const std::string& aProxy) {
    for (const char* n : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
      const char* v = std::getenv(n);
      gardees.push_back({n, v ? std::optional<std::string>(v) : std::nullopt});
      if (std::strstr(n, "no_") || std::strstr(n, "NO_"))
        unsetenv(n);
      else
        setenv(n, aProxy.c_str(), 1);
    }
  }
  ~TProxyEnvironnement() {
    for (const auto& [n, v] : gardees)
      if (v)
        setenv(n.c_str(), v->c_str(), 1);
      else
        unsetenv(n.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> gardees;
};

// A discovery client of "VESTRAL" on the loopback, asking the given port for presence.
void PreparerDecouverte(TCommunicationUdpClient& aClient, uint16_t aPort, int aIntervalle) {
  aClient.nomApplication = "VESTRAL";
  aClient.adresseLocale = "127.0.0.1";
  aClient.portDistant = std::to_string(aPort);
  aClient.intervallePresence = aIntervalle;
}

}  // namespace LienReseau_test_detail

using namespace LienReseau_test_detail;

TEST(LienDirect, HandshakeLoginRequestsStreamsAndNotices) {
  TProcessusServeurTest serveur(VESTRAL_SERVEUR_TEST, ArgumentsServeur());
  ASSERT_TRUE(serveur.Pret());
  TClientTest client;
  ASSERT_TRUE(client.Connecter(serveur.portTcp, "DUP", "dupont", "secret1"));
  EXPECT_EQ(client.resultatLogin, LoginOk);
  EXPECT_EQ(client.statutLogin, AutoriseModif);
  // The connection is enciphered from the login on, with a key never seen in clear.
  TypeChiffrementConnexion envoi, reception;
  client.GetCommunicationTcp()->LireChiffrements(0, envoi, reception);
  EXPECT_EQ(envoi.mode, 2);
  ASSERT_EQ(envoi.cle.size(), 16u);
  EXPECT_NE(std::memcmp(envoi.cle.data(), client.cleVue.data(), 16), 0);
  // The user base came with the login; a client that is not an administrator gets no password codes.
  ASSERT_TRUE(TableUtilisateurs);
  ASSERT_TRUE(ChercherUtilisateurParCode("DUP"));
  EXPECT_TRUE(ChercherUtilisateurParCode("SPR"));
  EXPECT_TRUE(CodeSansMotDePasse(TableUtilisateurs->Courant().MotDePasse->GetCode()));
  EXPECT_TRUE(ChercherGroupeParIdent(2));

  std::string reponse;
  EXPECT_EQ(Echo(client, "bonjour", reponse), 1);
  EXPECT_EQ(reponse, "bonjour");
  // An answer larger than the caller's buffer is cut to it.
  char petit[3] = {};
  uint32_t taille = 0;
  EXPECT_EQ(client.RequeteAuServeur(TServeurTest::CodeEcho, 0, 7, "abcdefg", false, petit, 3, &taille), 1);
  EXPECT_EQ(taille, 3u);
  EXPECT_EQ(std::string(petit, 3), "abc");

  // A base download in several chunks, orders buffered meanwhile.
  std::vector<uint8_t> recu;
  int progressions = 0;
  client.SurLireStream = [&](TKoClientServeur*, const std::vector<uint8_t>& s, TypeGenreStream) { recu = s; };
  client.SurProgressionStream = [&](TKoClientServeur*, TypeGenreStream, int32_t, int32_t) { ++progressions; };
  client.DemanderStream(StreamBase);
  ASSERT_TRUE(AttendreCondition([&] { return !recu.empty(); }));
  EXPECT_EQ(recu, ContenuStreamTest(20000));
  EXPECT_GE(progressions, 6);  // 20000 hardly compressible bytes: 5 chunks and the start

  // The other way: the server asks the client for its stream.
  std::vector<uint8_t> envoye = ContenuStreamTest(9000);
  client.SurPreparerStream = [&](TKoClientServeur*, std::vector<uint8_t>& s, const std::string&, TypeGenreStream) {
    s = envoye;
    return true;
  };
  client.GetCommunicationTcp()->DemanderStream({0, 2}, StreamInfosUtilisateur);  // completes the buffered base download
  EXPECT_TRUE(client.SauverStream(StreamInfosUtilisateur));
  uint8_t etat[8] = {};
  ASSERT_TRUE(AttendreCondition([&] {
    return client.RequeteAuServeur(TServeurTest::CodeStreamRecu, 0, 0, nullptr, false, etat, 8) == 1 &&
           LireUInt32LE(etat) == 9000;
  }));
  EXPECT_EQ(LireUInt32LE(etat + 4), SommeOctets(envoye));

  // Exclusive mode and long-operation notices.
  uint8_t retour = 0xFF;
  bool change = false;
  client.SurReponseDemandeModeExclusif = [&](TKoClientServeur*, uint8_t r) { retour = r; };
  client.SurChangementModeExclusif = [&](TCommunicationIp*, bool, TypeGenreProcess, int32_t, bool, TypeActionExclusive,
                                         int32_t, const TypeInfosDemandeur&) { change = true; };
  EXPECT_TRUE(client.EstHorsModeExclusif());
  client.DemanderModeExclusif(1, "copie de base");
  ASSERT_TRUE(AttendreCondition([&] { return retour == 1 && !client.EstHorsModeExclusif(); }));
  EXPECT_TRUE(change);
  EXPECT_TRUE(client.QuitterModeExclusif(0, 0, true));
  EXPECT_TRUE(AttendreCondition([&] { return client.EstHorsModeExclusif(); }));

  TClientTest autre;
  ASSERT_TRUE(autre.Connecter(serveur.portTcp, "MAR", "martin", "secret2"));
  std::string texteLong;
  client.SurModificationTraitementLong = [&](TKoClientServeur*, const uint8_t* d) {
    texteLong = ShortString<200>::DepuisImage(d + 1).Texte();
  };
  EXPECT_TRUE(autre.EnvoyerTraitementLong(3, "Calcul des moyennes", true));
  EXPECT_EQ(autre.GetCommunicationTcp()->etatTraitementLong, 3);
  EXPECT_TRUE(AttendreCondition([&] { return texteLong == "Calcul des moyennes"; }));
}

TEST(LienDirect, WrongPasswordAndUnknownLogin) {
  TProcessusServeurTest serveur(VESTRAL_SERVEUR_TEST, ArgumentsServeur());
  ASSERT_TRUE(serveur.Pret());
  struct Cas {
    const char* code;
    const char* login;
    const char* motDePasse;
    uint8_t resultat;
  } cas[] = {{"DUP", "dupont", "mauvais", MotDePasseIncorrect}, {"ZZZ", "inconnu", "x", LoginInconnu}};
  for (const Cas& c : cas) {
    TClientTest client;
    ASSERT_TRUE(client.Connecter(serveur.portTcp, c.code, c.login, c.motDePasse)) << c.code;
    EXPECT_EQ(client.resultatLogin, c.resultat) << c.code;
    EXPECT_EQ(client.statutLogin, NonAutorise) << c.code;
    // Not logged in: a request is refused with the byte 0, never executed.
    std::string r;
    EXPECT_EQ(Echo(client, "x", r), 0) << c.code;
  }
}

TEST(LienDirect, LateAnswerNeverCompletesTheNextRequest) {
  TProcessusServeurTest serveur(VESTRAL_SERVEUR_TEST, ArgumentsServeur());
  ASSERT_TRUE(serveur.Pret());
  TClientTest client;
  ASSERT_TRUE(client.Connecter(serveur.portTcp, "DUP", "dupont", "secret1"));
  client.DelaiRequete = 200;
  uint8_t r[8] = {};
  EXPECT_EQ(client.RequeteAuServeur(TServeurTest::CodeLent, 800, 4, "LENT", false, r, 8), 0);
  client.DelaiRequete = 5000;
  std::string reponse;
  EXPECT_EQ(Echo(client, "suivante", reponse), 1);
  EXPECT_EQ(reponse, "suivante");
  // An answer owed when the link goes never comes: the link made again serves every request.
  client.DelaiRequete = 200;
  EXPECT_EQ(client.RequeteAuServeur(TServeurTest::CodeLent, 600, 4, "LENT", false, r, 8), 0);
  client.Desactiver(MDA_Silencieux, CommunicationTcp, true);
  ASSERT_TRUE(client.Connecter(serveur.portTcp, "DUP", "dupont", "secret1"));
  EXPECT_EQ(client.resultatLogin, LoginOk);
  client.DelaiRequete = 5000;
  for (const char* texte : {"premiere", "seconde"}) {
    EXPECT_EQ(Echo(client, texte, reponse), 1) << texte;
    EXPECT_EQ(reponse, texte);
  }
}

TEST(Relais, IdentsRequestsOrdersKeysAndDisconnections) {
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, ArgumentsServeur());
  ASSERT_TRUE(principal.Pret());
  TRelaisTest relais;
  ASSERT_TRUE(relais.Demarrer(principal.portTcp, MotDePasseSpr));

  TClientTest a, b;
  ASSERT_TRUE(a.Connecter(relais.Port(), "DUP", "dupont", "secret1"));
  ASSERT_TRUE(b.Connecter(relais.Port(), "MAR", "martin", "secret2"));
  EXPECT_EQ(a.resultatLogin, LoginOk);
  EXPECT_EQ(b.resultatLogin, LoginOk);
  // Relay-local idents, distinct sub-connections upstream.
  EXPECT_EQ(a.GetIdentConnexion(), 1);
  EXPECT_EQ(b.GetIdentConnexion(), 2);
  int32_t ua = IdentVuParServeur(a), ub = IdentVuParServeur(b);
  EXPECT_GT(ua, 0);
  EXPECT_GT(ub, 0);
  EXPECT_NE(ua, ub);
  EXPECT_NE(ua, relais.client.GetIdentConnexion());
  EXPECT_EQ(relais.serveur.TraduireIdentConnexion(1), ua);
  // A direct client never sees its connection key in clear.
  TypeChiffrementConnexion envoi, reception;
  a.GetCommunicationTcp()->LireChiffrements(0, envoi, reception);
  ASSERT_EQ(envoi.mode, 2);
  EXPECT_NE(std::memcmp(envoi.cle.data(), a.cleVue.data(), 16), 0);

  // Answers go to the right client only.
  std::string ra, rb;
  EXPECT_EQ(Echo(a, "pour A", ra), 1);
  EXPECT_EQ(Echo(b, "pour B", rb), 1);
  EXPECT_EQ(ra, "pour A");
  EXPECT_EQ(rb, "pour B");

  // An order pushed by the server reaches each client once.
  const std::string ordre = std::string("\x01\x05\x00\x00\x00\x00\x00\x00\x00", 9) + "image";
  EXPECT_EQ(a.RequeteAuServeur(TServeurTest::CodeOrdre, 0, static_cast<uint32_t>(ordre.size()), ordre.data(), false,
                               nullptr, 0),
            1);
  ASSERT_TRUE(AttendreCondition([&] { return a.ordresRecus >= 1 && b.ordresRecus >= 1; }));
  TBoucleEvenements::Instance().AttendreQue([] { return false; }, 200);
  EXPECT_EQ(a.ordresRecus, 1);
  EXPECT_EQ(b.ordresRecus, 1);
  EXPECT_EQ(std::string(b.dernierOrdre.begin(), b.dernierOrdre.end()), ordre);

  // A client closing: the main server learns it (its sub-connection goes).
  uint8_t n[4] = {};
  ASSERT_EQ(b.RequeteAuServeur(TServeurTest::CodeConnexions, 0, 0, nullptr, false, n, 4), 1);
  const uint32_t avant = LireUInt32LE(n);
  a.Desactiver(MDA_Aucun, 0, false);
  EXPECT_TRUE(AttendreCondition([&] {
    return b.RequeteAuServeur(TServeurTest::CodeConnexions, 0, 0, nullptr, false, n, 4) == 1 &&
           LireUInt32LE(n) == avant - 1;
  }));

  // The server disconnecting the relay cuts every relayed client with cause 3.
  b.RequeteAuServeur(TServeurTest::CodeDeconnecter, 0, 0, nullptr, false, nullptr, 0);
  ASSERT_TRUE(AttendreCondition([&] { return b.deconnexions > 0; }));
  EXPECT_EQ(b.derniereCause, MDA_ArretFonctionServeur);
  EXPECT_TRUE(AttendreCondition([&] { return !relais.serveur.GetTcpActif() && !b.GetTcpActif(); }));
}

TEST(Presence, DiscoveryBetweenProcessesConnectsTcp) {
  TProcessusServeurTest serveur(VESTRAL_SERVEUR_TEST, ArgumentsServeur({"--port-udp", "0"}));
  ASSERT_TRUE(serveur.Pret());
  ASSERT_NE(serveur.portUdp, 0);
  DefinirAdresseDiffusionPresence("127.255.255.255");
  TClientTest client;
  client.SetPortUdpDistant(std::to_string(serveur.portUdp));
  bool pret = false;
  client.SurCommunicationPrete = [&](TKoClientServeur*, int32_t) { pret = true; };
  ASSERT_TRUE(client.Activer(CommunicationUdp));
  ASSERT_TRUE(AttendreCondition([&] { return pret; }, 15000));
  EXPECT_EQ(client.GetCommunicationTcp()->portDistant, std::to_string(serveur.portTcp));
  EXPECT_FALSE(client.GetUdpActif());
}

// A whole UDP frame carrying CM_DEMANDER_PRESENCE for "VESTRAL" (as a peer builds it).
static uint32_t ConstruireDemandePresencePourEssai(uint8_t aTrame[64]) {
  uint8_t message[27] = {1, 0, 1, 0, 0, 0};
  message[10] = 5;
  message[11] = 12;
  message[15] = GP_Client;
  message[16] = 7;
  std::memcpy(message + 17, "VESTRAL", 7);
  uLongf n = 58;
  compress2(aTrame + 6, &n, message, sizeof message, 9);
  aTrame[0] = 1;
  aTrame[1] = 1;
  for (int i = 0; i < 4; ++i) aTrame[2 + i] = uint8_t(n >> (8 * i));
  return uint32_t(n + 6);
}

TEST(Presence, LimiterBlocksTheFloodingSenderOnly) {
  DefinirAdresseDiffusionPresence("127.255.255.255");
  TCommunicationUdpServeur serveur;
  serveur.nomApplication = "VESTRAL";
  serveur.portLocal = "0";
  serveur.LimiteurPresence().Limite = 5;
  serveur.LimiteurPresence().DureeBlocage = 10;
  ASSERT_TRUE(serveur.Activer());
  TCommunicationUdpClient premier;
  PreparerDecouverte(premier, serveur.PortLie(), 3600000);
  ASSERT_TRUE(premier.Activer());
  ASSERT_TRUE(AttendreCondition([&] { return !premier.ServeursPresents().empty(); }));
  // A flood of valid presence requests from one host (127.0.0.2) ...
  QUdpSocket inondation;
  ASSERT_TRUE(inondation.bind(QHostAddress("127.0.0.2"), 0));
  uint8_t trame[64];
  const uint32_t n = ConstruireDemandePresencePourEssai(trame);
  for (int i = 0; i < 50; ++i)
    inondation.writeDatagram(reinterpret_cast<const char*>(trame), n, QHostAddress::LocalHost, serveur.PortLie());
  TBoucleEvenements::Instance().AttendreQue([] { return false; }, 300);
  // ... is answered up to the limit, then blocked ...
  int reponses = 0;
  while (inondation.hasPendingDatagrams()) {
    char tampon[2048];
    inondation.readDatagram(tampon, sizeof tampon);
    ++reponses;
  }
  EXPECT_GT(reponses, 0);
  EXPECT_LT(reponses, 20);
  EXPECT_EQ(serveur.LimiteurPresence().Blocages.size(), 1u);
  // ... while another sender is still answered at once.
  TCommunicationUdpClient second;
  PreparerDecouverte(second, serveur.PortLie(), 3600000);
  ASSERT_TRUE(second.Activer());
  EXPECT_TRUE(AttendreCondition([&] { return !second.ServeursPresents().empty(); }));
}

TEST(Presence, EachClientIsForgottenAfterItsOwnSilence) {
  // Clients heard at different times go at their own time, oldest first; one that
  // keeps sending stays until it stops.
  constexpr int Delai = 600;
  TCommunicationUdpServeur serveur;
  serveur.nomApplication = "VESTRAL";
  serveur.portLocal = "0";
  serveur.adresseLocale = "127.0.0.1";
  serveur.delaiOubli = Delai;
  serveur.LimiteurPresence().Limite = 1000;
  using Horloge = std::chrono::steady_clock;
  std::vector<std::pair<int32_t, Horloge::time_point>> oublis;
  serveur.SurFinConnexion = [&](int32_t aIdent, int32_t) { oublis.push_back({aIdent, Horloge::now()}); };
  ASSERT_TRUE(serveur.Activer());
  uint8_t trame[64];
  const uint32_t n = ConstruireDemandePresencePourEssai(trame);
  QUdpSocket premier, second, fidele;
  auto envoyer = [&](QUdpSocket& aSocket) {
    aSocket.writeDatagram(reinterpret_cast<const char*>(trame), n, QHostAddress::LocalHost, serveur.PortLie());
    return Horloge::now();
  };
  for (QUdpSocket* s : {&premier, &second, &fidele}) ASSERT_TRUE(s->bind(QHostAddress::LocalHost, 0));
  auto dernierPremier = envoyer(premier);
  auto dernierFidele = envoyer(fidele);
  ASSERT_TRUE(AttendreCondition([&] { return serveur.ClientsPresents().size() == 2; }));
  const int32_t identPremier = serveur.ClientsPresents().begin()->first;
  const int32_t identFidele = std::prev(serveur.ClientsPresents().end())->first;
  AttendreCondition([] { return false; }, Delai / 2);
  auto dernierSecond = envoyer(second);
  ASSERT_TRUE(AttendreCondition([&] { return serveur.ClientsPresents().size() == 3; }));
  const int32_t identSecond = std::prev(serveur.ClientsPresents().end())->first;
  // The first is heard again once: its silence counts from then.
  dernierPremier = envoyer(premier);
  QTimer battement;
  QObject::connect(&battement, &QTimer::timeout, [&] { dernierFidele = envoyer(fidele); });
  battement.start(Delai / 6);
  ASSERT_TRUE(AttendreCondition([&] { return oublis.size() == 2; }));
  battement.stop();
  ASSERT_TRUE(AttendreCondition([&] { return oublis.size() == 3; }));
  ASSERT_EQ(oublis.size(), 3u);
  EXPECT_EQ(oublis[0].first, identSecond);
  EXPECT_EQ(oublis[1].first, identPremier);
  EXPECT_EQ(oublis[2].first, identFidele);
  const auto delai = std::chrono::milliseconds(Delai);
  EXPECT_GE(oublis[0].second - dernierSecond, delai);
  EXPECT_GE(oublis[1].second - dernierPremier, delai);
  EXPECT_GE(oublis[2].second - dernierFidele, delai);
  EXPECT_TRUE(serveur.ClientsPresents().empty());
  serveur.Desactiver(MDA_Aucun, false);
}

// A go-between on a discovery client's port: it passes datagrams both ways, those
// from the client only when aPasser says so.
struct TIntermediaireUdp {
  TIntermediaireUdp(quint16 aPortServeur, std::function<bool()> aPasser) {
    EXPECT_TRUE(cote.bind(QHostAddress::AnyIPv4, 0));
    EXPECT_TRUE(amont.bind(QHostAddress::LocalHost, 0));
    QObject::connect(&cote, &QUdpSocket::readyRead, [this, aPortServeur, aPasser] {
      while (cote.hasPendingDatagrams()) {
        QByteArray d(int(cote.pendingDatagramSize()), 0);
        cote.readDatagram(d.data(), d.size(), &client, &portClient);
        if (aPasser()) amont.writeDatagram(d, QHostAddress::LocalHost, aPortServeur);
      }
    });
    QObject::connect(&amont, &QUdpSocket::readyRead, [this] {
      while (amont.hasPendingDatagrams()) {
        QByteArray d(int(amont.pendingDatagramSize()), 0);
        amont.readDatagram(d.data(), d.size());
        cote.writeDatagram(d, client, portClient);
      }
    });
  }
  QUdpSocket cote, amont;
  QHostAddress client;
  quint16 portClient = 0;
};

TEST(Presence, ALostDescriptionIsAskedAgainAtTheNextPresence) {
  // A go-between on the client's discovery port passes datagrams both ways and loses
  // the first request for the server's description, as a busy network may.
  DefinirAdresseDiffusionPresence("127.255.255.255");
  TCommunicationUdpServeur serveur;
  serveur.nomApplication = "VESTRAL";
  serveur.portLocal = "0";
  serveur.adresseLocale = "127.0.0.1";
  ASSERT_TRUE(serveur.Activer());
  int venus = 0, perdus = 0;
  // The first is the presence request, the second the description request.
  TIntermediaireUdp entre(serveur.PortLie(), [&] {
    if (++venus != 2) return true;
    ++perdus;
    return false;
  });
  TCommunicationUdpClient decouverte;
  PreparerDecouverte(decouverte, entre.cote.localPort(), 200);
  ASSERT_TRUE(decouverte.Activer());
  auto decrit = [&] {
    for (const auto& [id, p] : decouverte.ServeursPresents())
      if (p->hostRecu) return true;
    return false;
  };
  EXPECT_TRUE(AttendreCondition(decrit, 5000));
  EXPECT_EQ(perdus, 1);
  EXPECT_EQ(decouverte.ServeursPresents().size(), 1u);
  decouverte.Desactiver(MDA_Aucun, false);
  serveur.Desactiver(MDA_Aucun, false);
}

TEST(Presence, AServerHeardOnceIsAskedForItsDescriptionOnce) {
  // Each datagram counts against the server's presence limiter for our address: a first
  // signal that asked twice for the description brought a busy start near its limit.
  DefinirAdresseDiffusionPresence("127.255.255.255");
  TCommunicationUdpServeur serveur;
  serveur.nomApplication = "VESTRAL";
  serveur.portLocal = "0";
  serveur.adresseLocale = "127.0.0.1";
  ASSERT_TRUE(serveur.Activer());
  int venus = 0;
  TIntermediaireUdp entre(serveur.PortLie(), [&] { return ++venus > 0; });
  TCommunicationUdpClient decouverte;
  PreparerDecouverte(decouverte, entre.cote.localPort(), 3600000);
  ASSERT_TRUE(decouverte.Activer());
  auto decrit = [&] {
    for (const auto& [id, p] : decouverte.ServeursPresents())
      if (p->hostRecu) return true;
    return false;
  };
  ASSERT_TRUE(AttendreCondition(decrit, 5000));
  AttendreCondition([] { return false; }, 200);
  // The presence request, one request for the server's description, and ours, which the
  // server asks for when it first hears us.
  EXPECT_EQ(venus, 3);
  decouverte.Desactiver(MDA_Aucun, false);
  serveur.Desactiver(MDA_Aucun, false);
}

TEST(TransportTcp, SubConnectionIdentsAndFanOut) {
  TCommunicationTcpServeur serveur;
  serveur.portLocal = "0";
  serveur.SurCommunicationPrete = [&](TCommunicationIp*, int32_t i) { serveur.EnvoyerIdentConnexion(i, 0, i); };
  ASSERT_TRUE(serveur.Activer());
  const std::string port = std::to_string(serveur.PortEcoute());
  TCommunicationTcpClient c1, c2;
  int ordres1 = 0, ordres2 = 0;
  for (auto* c : {&c1, &c2}) {
    c->adresseDistante = "127.0.0.1 ";
    c->portDistant = port;
    c->RemplirHostClient = [](TCommunicationIp*, int32_t, TypeEnvoiHostClient& h) { h.genre = GP_Client; };
    ASSERT_TRUE(c->Activer());
  }
  c1.EnregistrerMessage(
      CM_ENVOYER_ORDRE_MODIF, "CM_ENVOYER_ORDRE_MODIF", 0, 100,
      [&](const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*, uint32_t) { return ++ordres1, true; });
  c2.EnregistrerMessage(
      CM_ENVOYER_ORDRE_MODIF, "CM_ENVOYER_ORDRE_MODIF", 0, 100,
      [&](const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*, uint32_t) { return ++ordres2, true; });
  ASSERT_TRUE(AttendreCondition([&] { return c1.identConnexion == 1 && c2.identConnexion == 2; }));
  // A sub-connection asked by connection 1 gets the next ident.
  int32_t donne = 0;
  c1.SurIdentConnexion = [&](int32_t l, int32_t s) {
    if (l == 77) donne = s;
  };
  c1.DemanderIdentConnexion(77);
  ASSERT_TRUE(AttendreCondition([&] { return donne != 0; }));
  EXPECT_EQ(donne, 3);
  EXPECT_EQ(c1.identConnexion, 1);  // a non-zero requester ident leaves the own ident alone
  // The sub-connection is not direct and has no kind of its own yet (its carrier described itself as a client).
  EXPECT_EQ(serveur.Connexion(1)->genreClient, GP_Client);
  PConnexion sous = serveur.Connexion(3);
  ASSERT_TRUE(sous);
  EXPECT_EQ(sous->identParent, 1);
  EXPECT_FALSE(sous->directe);
  EXPECT_EQ(sous->genreClient, GP_Serveur);
  // Mode 0 reaches every direct connection but the addressed one; mode 1 only authorised ones.
  serveur.EnvoyerMessage({1, 0}, CM_ENVOYER_ORDRE_MODIF, "x", 1);
  serveur.EnvoyerMessage({0, 1}, CM_ENVOYER_ORDRE_MODIF, "y", 1);
  ASSERT_TRUE(AttendreCondition([&] { return ordres2 >= 1; })) << ordres1 << " " << ordres2;
  TBoucleEvenements::Instance().AttendreQue([] { return false; }, 200);
  EXPECT_EQ(ordres1, 0);
  EXPECT_EQ(ordres2, 1);
  // Closing connection 1 removes its sub-connection with it.
  c1.Desactiver(MDA_Aucun, true);
  EXPECT_TRUE(AttendreCondition([&] { return serveur.Connexions().size() == 1; }));
}

// Sub-connection requests naming idents not given yet can leave two records
// each the other's carrier; removing one must still end, and take both.
TEST(TransportTcp, SubConnectionsCarryingEachOtherAreRemovedTogether) {
  TCommunicationTcpServeur serveur;
  serveur.actif = true;  // no socket: frames are fed to the receive loop
  TCodecPaquets codec;
  TBufferDynamique file;
  int finies = 0;
  serveur.SurFinConnexion = [&](int32_t, int32_t) { ++finies; };
  for (int32_t porteur : {2, 1}) {
    const uint8_t corps[4] = {9, 0, 0, 0};
    std::vector<uint8_t> paquet;
    ASSERT_TRUE(codec.ConstruireMessage(CM_DEMANDER_IDENT_CONNEXION, {porteur, 2}, corps, 4, 0, paquet));
    file.Ajouter(paquet.data(), static_cast<uint32_t>(paquet.size()));
    serveur.TraiterReception(file, {}, {});
  }
  ASSERT_EQ(serveur.Connexions().size(), 2u);
  ASSERT_EQ(serveur.Connexion(1)->identParent, 2);
  ASSERT_EQ(serveur.Connexion(2)->identParent, 1);
  serveur.SupprimerSousConnexion(1);
  EXPECT_TRUE(serveur.Connexions().empty());
  EXPECT_EQ(finies, 2);
}

// A server and two authorised clients on loopback; each client writes down the
// request notices ('D', 'F') and modification orders ('O') it receives.
struct TNoticesDeuxClients {
  std::string vu1, vu2;  // first, so that they outlive the clients writing to them
  TCommunicationTcpServeur serveur;
  TCommunicationTcpClient c1, c2;

  bool Demarrer() {
    serveur.portLocal = "0";
    serveur.SurCommunicationPrete = [this](TCommunicationIp*, int32_t i) { serveur.EnvoyerIdentConnexion(i, 0, i); };
    if (!serveur.Activer()) return false;
    for (auto [c, vu] : {std::pair{&c1, &vu1}, std::pair{&c2, &vu2}}) {
      c->adresseDistante = "127.0.0.1 ";
      c->portDistant = std::to_string(serveur.PortEcoute());
      c->SurDebutRequete = [vu](TCommunicationIp*, int32_t) { *vu += 'D'; };
      c->SurFinRequete = [vu](TCommunicationIp*, int32_t) { *vu += 'F'; };
      c->EnregistrerMessage(CM_ENVOYER_ORDRE_MODIF, "CM_ENVOYER_ORDRE_MODIF", 0, 100,
                            [vu](const sockaddr_in&, const AdresseMessage&, uint32_t, const uint8_t*, uint32_t) {
                              *vu += 'O';
                              return true;
                            });
      c->RemplirHostClient = [](TCommunicationIp*, int32_t, TypeEnvoiHostClient& h) { h.genre = GP_Client; };
      if (!c->Activer()) return false;
    }
    // Once the host exchange is over, nothing else is on its way to the clients.
    if (!AttendreCondition([&] {
          if (c1.identConnexion != 1 || c2.identConnexion != 2 || serveur.Connexions().size() != 2) return false;
          for (auto& [i, c] : serveur.Connexions())
            if (c->genreClient != GP_Client) return false;
          return true;
        }))
      return false;
    for (auto& [i, c] : serveur.Connexions()) c->statut = AutoriseModif;
    return true;
  }
};

// The request notices go to every authorised client, in order with the
// frames sent between them.
TEST(TransportTcp, RequestNoticesReachEveryAuthorisedClientInOrder) {
  TNoticesDeuxClients n;
  ASSERT_TRUE(n.Demarrer());
  n.serveur.SignalerDebutRequete();
  n.serveur.EnvoyerMessage({1, 2}, CM_ENVOYER_ORDRE_MODIF, "z", 1);
  n.serveur.SignalerFinRequete();
  EXPECT_TRUE(AttendreCondition([&] { return n.vu1.size() == 3 && n.vu2.size() == 2; }, 3000)) << n.vu1 << " " << n.vu2;
  EXPECT_EQ(n.vu1, "DOF");
  EXPECT_EQ(n.vu2, "DF");
}

// Held notices (a relay's own) leave with the next frame to the same client, in
// their place before it; a client that gets no frame has them after the delay.
TEST(TransportTcp, HeldRequestNoticesLeaveWithTheNextFrameOrAfterTheDelay) {
  TNoticesDeuxClients n;
  ASSERT_TRUE(n.Demarrer());
  // Nothing else to send: the timer lets them go.
  n.serveur.delaiRetenue = 20;
  n.serveur.SignalerFinRequete(true);
  EXPECT_TRUE(AttendreCondition([&] { return n.vu1 == "F" && n.vu2 == "F"; }, 3000)) << n.vu1 << " " << n.vu2;
  n.vu1.clear();
  n.vu2.clear();

  n.serveur.delaiRetenue = 60000;
  n.serveur.SignalerDebutRequete(true);
  n.serveur.SignalerFinRequete(true);
  TBoucleEvenements::Instance().AttendreQue([] { return false; }, 200);
  EXPECT_EQ(n.vu1 + "|" + n.vu2, "|");
  n.serveur.EnvoyerMessage({1, 2}, CM_ENVOYER_ORDRE_MODIF, "z", 1);
  n.serveur.SignalerDebutRequete();
  EXPECT_TRUE(AttendreCondition([&] { return n.vu1.size() == 4 && n.vu2.size() == 3; }, 3000)) << n.vu1 << " " << n.vu2;
  EXPECT_EQ(n.vu1, "DFOD");
  EXPECT_EQ(n.vu2, "DFD");
}

TEST(TransportTcp, MalformedTrafficBlackListsThePeer) {
  TCommunicationTcpServeur serveur;
  TClassBlackListageClientServeur liste;
  AppliquerNiveauSecurite(liste, 3, true, false, false);
  liste.DefinirEvenement(EvenementEchangeDonnees, 0, 0, 500, 0);
  liste.DefinirEvenement(EvenementConnexion, 0, 0, 20, 0);
  serveur.listeNoire = &liste;
  serveur.portLocal = "0";
  ASSERT_TRUE(serveur.Activer());
  QTcpSocket brut;
  brut.connectToHost(QHostAddress::LocalHost, serveur.PortEcoute());
  ASSERT_TRUE(AttendreCondition([&] { return serveur.Connexions().size() == 1; }));
  const char mauvais[] = {2, 1, 0, 0, 0, 0};  // version 2
  brut.write(mauvais, sizeof mauvais);
  ASSERT_TRUE(AttendreCondition([&] { return liste.Adresse("127.0.0.1") && liste.Adresse("127.0.0.1")->Blackliste; }));
  EXPECT_EQ(serveur.Connexions().size(), 1u);  // still open
  // The next frame from that address is refused with cause 7 and the socket closed.
  QByteArray recu;
  QObject::connect(&brut, &QTcpSocket::readyRead, [&] { recu += brut.readAll(); });
  brut.write(mauvais, sizeof mauvais);
  EXPECT_TRUE(AttendreCondition([&] { return brut.state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_TRUE(serveur.Connexions().empty());
  EXPECT_GE(recu.size(), 6);
}

TEST(Relais, UserOrderResultReachesTheClientAsItCame) {
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, ArgumentsServeur());
  ASSERT_TRUE(principal.Pret());
  // The same orders from a client of the main server and from one behind the relay.
  TClientTest direct;
  ASSERT_TRUE(direct.Connecter(principal.portTcp, "DUP", "dupont", "secret1"));
  TRelaisTest relais;
  ASSERT_TRUE(relais.Demarrer(principal.portTcp, MotDePasseSpr));
  TClientTest relaye;
  ASSERT_TRUE(relaye.Connecter(relais.Port(), "MAR", "martin", "secret2"));
  for (TClientTest* c : {&direct, &relaye}) {
    // A refused order fails the wait (its result byte 0 passed on), an accepted one gives the new ident.
    int32_t ident = -1;
    EXPECT_FALSE(c->CreerUtilisateur("DUP", ident, true));
    EXPECT_EQ(ident, -1);
    EXPECT_TRUE(c->CreerUtilisateur("NEW", ident, true));
    EXPECT_GE(ident, 1000);
  }
}

TEST(LienDirect, RefusedKindGetsTheCauseAndNoServerDescription) {
  TProcessusServeurTest serveur(VESTRAL_SERVEUR_TEST, ArgumentsServeur());
  ASSERT_TRUE(serveur.Pret());
  TClientTest client;
  client.SetGenreApplication(GP_Serveur);
  bool descriptionRecue = false;
  client.SurReceptionHostServeur = [&](TKoClientServeur*, int32_t, const TypeEnvoiHostServeur&) {
    return descriptionRecue = true;
  };
  client.DefinirServeur("127.0.0.1", std::to_string(serveur.portTcp));
  ASSERT_TRUE(client.Activer(CommunicationTcp));
  ASSERT_TRUE(AttendreCondition([&] { return client.deconnexions > 0; }));
  EXPECT_EQ(client.derniereCause, MDA_AdresseIpInterditeACeTypeDeClient);
  AttendreCondition([&] { return !client.GetTcpActif(); }, 2000);
  EXPECT_FALSE(descriptionRecue);
}

TEST(TransportTcp, SocketErrorWithoutHandlerIsTold) {
  // A port nobody listens on: the refused connection is told once through the link's message hook.
  uint16_t port = 0;
  {
    QTcpServer libre;
    ASSERT_TRUE(libre.listen(QHostAddress::LocalHost, 0));
    port = libre.serverPort();
  }
  std::vector<std::pair<std::string, int>> messages;
  MessageLien = [&](const std::string& t, int d) { messages.emplace_back(t, d); };
  TCommunicationTcpClient client;
  client.adresseDistante = "127.0.0.1";
  client.portDistant = std::to_string(port);
  ASSERT_TRUE(client.Activer());
  EXPECT_TRUE(AttendreCondition([&] { return !messages.empty(); }, 5000));
  AttendreCondition([&] { return !client.actif; }, 2000);
  MessageLien = nullptr;
  ASSERT_EQ(messages.size(), 1u);
  // Both texts filled in: the kind of error, then the peer.
  EXPECT_EQ(messages[0].first, Format(TraduireCle("VclTcpIpUne") + "\r\n" + TraduireCle("VclTcpIpV"),
                                      {TraduireCle("VclTcpIpCo"), "127.0.0.1"}))
      << messages[0].first;
  EXPECT_EQ(messages[0].first.find('%'), std::string::npos) << messages[0].first;
  EXPECT_EQ(messages[0].second, 5000);
  // With a handler that takes it, nothing is told.
  TCommunicationTcpClient autre;
  autre.adresseDistante = "127.0.0.1";
  autre.portDistant = std::to_string(port);
  bool traite = false;
  autre.SurErreurSocket = [&](TCommunicationIp*, int, int&) { return traite = true; };
  MessageLien = [&](const std::string& t, int d) { messages.emplace_back(t, d); };
  ASSERT_TRUE(autre.Activer());
  EXPECT_TRUE(AttendreCondition([&] { return traite; }, 5000));
  AttendreCondition([&] { return !autre.actif; }, 2000);
  MessageLien = nullptr;
  EXPECT_EQ(messages.size(), 1u);
}

TEST(TransportTcp, ContactedClientPostGoneLeavesNoSocketBehind) {
  // The server end contacts a client post; the connection it made is closed, by the
  // post leaving, then by the server closing: the entry keeps no socket that is freed.
  for (const bool parLePoste : {true, false}) {
    SCOPED_TRACE(parLePoste ? "the post leaves" : "the server closes");
    auto serveur = std::make_unique<TCommunicationTcpServeur>();
    serveur->portLocal = "0";
    ASSERT_TRUE(serveur->Activer());
    QTcpServer poste;  // after the link's loop exists
    ASSERT_TRUE(poste.listen(QHostAddress::LocalHost, 0));
    serveur->AjouterClientAContacter("127.0.0.1", std::to_string(poste.serverPort()), "poste");
    serveur->ContacterClients();
    const auto& entree = serveur->TableClientsAContacter()[0];
    ASSERT_TRUE(AttendreCondition([&] { return entree.identConnexion != 0 && poste.hasPendingConnections(); }));
    QPointer<QTcpSocket> socket(entree.socket);
    ASSERT_TRUE(socket);
    std::unique_ptr<QTcpSocket> cote(poste.nextPendingConnection());
    if (parLePoste) {
      cote->abort();
      ASSERT_TRUE(AttendreCondition([&] { return entree.identConnexion == 0; }));
    } else {
      serveur->Desactiver(MDA_Aucun, true);
    }
    ASSERT_TRUE(AttendreCondition([&] { return socket.isNull(); }));
    EXPECT_EQ(entree.socket, nullptr);
    serveur.reset();
  }
}

TEST(TransportTcp, KeepAliveAfterIdleOnlyAndDeferredByTraffic) {
  // A raw peer decodes what the client sends: an empty header (code 0) once the
  // line has been idle for the interval, none while frames keep going out.
  TBoucleEvenements::Instance();
  QTcpServer ecoute;
  ASSERT_TRUE(ecoute.listen(QHostAddress::LocalHost, 0));
  QTcpSocket* pair = nullptr;
  QObject::connect(&ecoute, &QTcpServer::newConnection, [&] { pair = ecoute.nextPendingConnection(); });
  TCommunicationTcpClient client;
  client.adresseDistante = "127.0.0.1";
  client.portDistant = std::to_string(ecoute.serverPort());
  client.maintenirConnexion = true;
  client.intervalleMaintien = 600;
  ASSERT_TRUE(client.Activer());
  ASSERT_TRUE(AttendreCondition([&] { return pair != nullptr; }));
  TCodecPaquets codec;
  TBufferDynamique file;
  std::vector<uint32_t> codes;
  auto lire = [&] {
    const QByteArray b = pair->readAll();
    file.Ajouter(b.constData(), static_cast<uint32_t>(b.size()));
    TMessageLu lu;
    while (codec.LireTrame(file, {}, lu) == TypeResultatLecture::Message) codes.push_back(lu.code);
  };
  QObject::connect(pair, &QTcpSocket::readyRead, lire);
  auto veilles = [&] { return std::count(codes.begin(), codes.end(), 0u); };
  ASSERT_TRUE(AttendreCondition([&] { return veilles() == 1; }, 5000));
  // Traffic every 50 ms for 1.5 s: the keep-alive waits.
  for (int i = 0; i < 30; ++i) {
    client.EnvoyerMessage(client.AdresseConnexion(0), 77, "x", 1);
    TBoucleEvenements::Instance().AttendreQue([] { return false; }, 50);
  }
  ASSERT_TRUE(AttendreCondition([&] { return std::count(codes.begin(), codes.end(), 77u) == 30; })) << codes.size();
  EXPECT_EQ(veilles(), 1);
  // Idle again: it comes back.
  EXPECT_TRUE(AttendreCondition([&] { return veilles() == 2; }, 5000));
  client.Desactiver(MDA_Aucun, true);
}

// A request whose declared size runs past its frame is not run (cut to the bytes present, an empty
// logo would erase the logo): it is counted against its sender and logged once its burst's 10 s
// are over on the link's clock; a whole request behind it runs.
TEST(TransportTcp, RequestLongerThanItsFrameIsRefusedAndLogged) {
  TBoucleEvenements::Instance();
  QTcpServer ecoute;
  ASSERT_TRUE(ecoute.listen(QHostAddress::LocalHost, 0));
  QTcpSocket* pair = nullptr;
  QObject::connect(&ecoute, &QTcpServer::newConnection, [&] { pair = ecoute.nextPendingConnection(); });
  TCommunicationTcpClient client;
  client.adresseDistante = "127.0.0.1";
  client.portDistant = std::to_string(ecoute.serverPort());
  uint64_t horloge = 1000000;
  client.HorlogeLien = [&horloge] { return horloge; };
  client.pasMaintien = 10;
  std::vector<std::vector<uint8_t>> executees;
  client.ExecuterRequete = [&](TCommunicationIp*, int32_t, uint32_t, uint32_t, const uint8_t* p, uint32_t n) {
    executees.emplace_back(p, p + n);
  };
  std::vector<std::string> journal;
  const auto ancienJournal = JournalLien;
  JournalLien = [&](const std::string& t) { journal.push_back(t); };
  ASSERT_TRUE(client.Activer());
  ASSERT_TRUE(AttendreCondition([&] { return pair != nullptr; }));
  TCodecPaquets codec;
  auto envoyer = [&](const std::vector<uint8_t>& aParametre, uint32_t aAnnoncee) {
    std::vector<uint8_t> corps = ConstruireRequeteServeur(CM_CHANGER_BITMAP_LOGO, {0, 2}, 0, aParametre.data(),
                                                          static_cast<uint32_t>(aParametre.size()));
    EcrireUInt32LE(corps.data() + 15, aAnnoncee);
    std::vector<uint8_t> trame;
    ASSERT_TRUE(codec.ConstruireMessage(CM_ENVOYER_REQUETE, {0, 2}, corps.data(), static_cast<uint32_t>(corps.size()),
                                        0, trame));
    pair->write(reinterpret_cast<const char*>(trame.data()), static_cast<qint64>(trame.size()));
  };
  envoyer({}, 1000);
  envoyer({'B', 'M', 3}, 4);
  envoyer({'B', 'M', 3}, 3);
  ASSERT_TRUE(AttendreCondition([&] { return !executees.empty(); }));
  TBoucleEvenements::Instance().AttendreQue([] { return false; }, 50);
  ASSERT_EQ(executees.size(), 1u);
  EXPECT_EQ(executees[0], (std::vector<uint8_t>{'B', 'M', 3}));
  EXPECT_TRUE(journal.empty());
  horloge += 10000;
  ASSERT_TRUE(AttendreCondition([&] { return !journal.empty(); }, 5000));
  ASSERT_EQ(journal.size(), 1u);
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<uint32_t>(CM_CHANGER_BITMAP_LOGO));
  EXPECT_NE(journal[0].find("es : 2 (code " + std::string(code) + ", connexion 0 : taille annonc\xE9" "e de 1000 octets, la trame en porte 0; code " +
                            std::string(code) + ", connexion 0 : taille annonc\xE9" "e de 4 octets, la trame en porte 3)"),
            std::string::npos)
      << journal[0];
  client.Desactiver(MDA_Aucun, true);
  JournalLien = ancienJournal;
}

// The same from a peer of the server end: scored against its address and not run; a whole
// request of that peer (refused: not authenticated) is not scored.
TEST(TransportTcp, RequestLongerThanItsFrameIsScoredAgainstTheSender) {
  TCommunicationTcpServeur serveur;
  TClassBlackListageClientServeur liste;
  AppliquerNiveauSecurite(liste, 3, true, false, false);
  liste.DefinirEvenement(EvenementEchangeDonnees, 0, 0, 7, 0);
  liste.DefinirEvenement(EvenementConnexion, 0, 0, 0, 0);
  serveur.listeNoire = &liste;
  serveur.portLocal = "0";
  auto score = [&] { return liste.Adresse("127.0.0.1") ? liste.Adresse("127.0.0.1")->Score : 0u; };
  int executees = 0;
  serveur.ExecuterRequete = [&](TCommunicationIp*, int32_t, uint32_t, uint32_t, const uint8_t*, uint32_t) {
    ++executees;
  };
  ASSERT_TRUE(serveur.Activer());
  QTcpSocket brut;
  brut.connectToHost(QHostAddress::LocalHost, serveur.PortEcoute());
  ASSERT_TRUE(AttendreCondition([&] { return serveur.Connexions().size() == 1; }));
  TCodecPaquets codec;
  auto envoyer = [&](uint32_t aAnnoncee) {
    const uint8_t p[3] = {'B', 'M', 3};
    std::vector<uint8_t> corps = ConstruireRequeteServeur(CM_CHANGER_BITMAP_LOGO, {0, 2}, 0, p, 3);
    EcrireUInt32LE(corps.data() + 15, aAnnoncee);
    std::vector<uint8_t> trame;
    ASSERT_TRUE(codec.ConstruireMessage(CM_ENVOYER_REQUETE, {0, 2}, corps.data(), static_cast<uint32_t>(corps.size()),
                                        0, trame));
    brut.write(reinterpret_cast<const char*>(trame.data()), static_cast<qint64>(trame.size()));
  };
  envoyer(3);
  envoyer(4);
  ASSERT_TRUE(AttendreCondition([&] { return score() != 0u; }));
  TBoucleEvenements::Instance().AttendreQue([] { return false; }, 50);
  EXPECT_EQ(score(), 7u);
  EXPECT_EQ(executees, 0);
  serveur.Desactiver(MDA_Aucun, true);
}

TEST(LienSansProxy, SocketsOfTheLinkGoStraightToTheirPeer) {
  // Qt follows the system's proxy (libproxy reads http_proxy and the like at each
  // connection): the link must reach the address it was given, never the proxy.
  const std::string ip = AdresseHorsBoucle();
  if (ip.empty()) GTEST_SKIP() << "no non-loopback IPv4 address on this machine: loopback peers never use a proxy";
  uint8_t trame[64];
  const uint32_t tailleTrame = ConstruireDemandePresencePourEssai(trame);
  for (const std::string proxy : {"http://127.0.0.1:1", "socks5://127.0.0.1:1"}) {
    SCOPED_TRACE(proxy + " towards " + ip);
    TProxyEnvironnement environnement(proxy);
    // A client end to the server end's address.
    TCommunicationTcpServeur serveur;
    serveur.portLocal = "0";
    serveur.SurCommunicationPrete = [&](TCommunicationIp*, int32_t i) { serveur.EnvoyerIdentConnexion(i, 0, i); };
    ASSERT_TRUE(serveur.Activer());
    TCommunicationTcpClient client;
    client.adresseDistante = ip;
    client.portDistant = std::to_string(serveur.PortEcoute());
    client.RemplirHostClient = [](TCommunicationIp*, int32_t, TypeEnvoiHostClient& h) { h.genre = GP_Client; };
    int erreur = -1;
    client.SurErreurSocket = [&](TCommunicationIp*, int e, int&) { return erreur = e, true; };
    ASSERT_TRUE(client.Activer());
    EXPECT_TRUE(AttendreCondition([&] { return client.identConnexion == 1 || erreur >= 0; }));
    EXPECT_EQ(client.identConnexion, 1) << "socket error " << erreur;
    // The server end contacting a client post that listens.
    QTcpServer poste;
    ASSERT_TRUE(poste.listen(QHostAddress(QString::fromStdString(ip)), 0));
    serveur.AjouterClientAContacter(ip, std::to_string(poste.serverPort()), "poste");
    serveur.ContacterClients();
    EXPECT_TRUE(AttendreCondition([&] {
      const auto& c = serveur.TableClientsAContacter()[0];
      return c.identConnexion != 0 || (!c.enCours && !c.socket);
    }));
    if (serveur.TableClientsAContacter()[0].identConnexion != 0)
      EXPECT_TRUE(AttendreCondition([&] { return poste.hasPendingConnections(); }));
    else
      ADD_FAILURE() << "the client post was not reached";
    client.Desactiver(MDA_Aucun, true);
    serveur.Desactiver(MDA_Aucun, true);
    // Presence: the UDP server end binds and answers a peer at that address.
    TCommunicationUdpServeur presence;
    presence.nomApplication = "VESTRAL";
    presence.portLocal = "0";
    if (!presence.Activer()) {
      ADD_FAILURE() << "the presence socket did not bind: error " << presence.derniereErreur;
      continue;
    }
    QUdpSocket pair;
    pair.setProxy(QNetworkProxy::NoProxy);
    ASSERT_TRUE(pair.bind(QHostAddress(QString::fromStdString(ip)), 0));
    pair.writeDatagram(reinterpret_cast<const char*>(trame), tailleTrame, QHostAddress(QString::fromStdString(ip)),
                       presence.PortLie());
    EXPECT_TRUE(AttendreCondition([&] { return pair.hasPendingDatagrams(); }));
    presence.Desactiver(MDA_Aucun, true);
  }
}
