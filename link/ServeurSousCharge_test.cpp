// The server end under hostile peers, over loopback sockets: a peer that never
// reads is no longer read (and cut at its queue cap when pushed to) while
// others stay served; peers that never log in are timed out and bounded per
// address, in total, in the rate at which they make room and in the bytes they
// hold, and a frame longer than the handshake's closes them; requests before
// login are refused and scored; the port is IPv4 only; the relay gives back a
// sub-connection whose client left before the main server answered, holds
// upstream no more than its pre-login total, times out unanswered ones, and
// sends a handshake up one step at a time, answers a relay behind it only with a
// sub-connection of the main server (or never); a peer cannot speak for another
// peer's connection. The door: a newcomer held while every place waits upstream,
// a refused address making no room, its log line, a cancelled login's delay, good
// posts from fresh addresses beside churners, a school behind a privileged address.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "link/BlackListageClientServeur.h"
#include "link/ConnexionLien.h"
#include "link/PaquetTransport.h"
#include "link/TypesMessages.h"
#include "link/VclCommTcp.h"
#include "link/VclServeur.h"
#include "link/testsupport/PairesTest.h"
#include "link/testsupport/ServeurTest.h"
#include "platform/BoucleEvenements.h"

namespace ServeurSousCharge_test_detail {

// One plain frame of a message, addressed (aIdent, 2): a plain server end
// gives its direct connections idents 1, 2, ... in order.
std::vector<uint8_t> TrameVide(uint32_t aCode, int32_t aIdent, const std::vector<uint8_t>& aCorps = {}) {
  std::vector<uint8_t> message(15 + aCorps.size());
  message[0] = 1;
  for (int i = 0; i < 4; ++i) message[2 + i] = uint8_t(aCode >> (8 * i));
  for (int i = 0; i < 4; ++i) message[6 + i] = uint8_t(uint32_t(aIdent) >> (8 * i));
  message[10] = 2;
  for (int i = 0; i < 4; ++i) message[11 + i] = uint8_t(uint32_t(aCorps.size()) >> (8 * i));
  std::copy(aCorps.begin(), aCorps.end(), message.begin() + 15);
  std::vector<uint8_t> t(6 + compressBound(message.size()));
  uLongf n = t.size() - 6;
  compress2(t.data() + 6, &n, message.data(), message.size(), 9);
  t.resize(6 + n);
  t[0] = 1;
  t[1] = 1;
  for (int i = 0; i < 4; ++i) t[2 + i] = uint8_t(n >> (8 * i));
  return t;
}

// A raw non-blocking loopback socket from aSource, with a small receive buffer.
struct TSocketBrute {
  int fd = -1;
  TSocketBrute(const char* aSource, uint16_t aPort) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int petit = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &petit, sizeof petit);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, aSource, &a.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_port = htons(aPort);
    ::inet_pton(AF_INET, "127.0.0.1", &s.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&s), sizeof s) != 0) {
      ::close(fd);
      fd = -1;
      return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  ~TSocketBrute() {
    if (fd >= 0) ::close(fd);
  }
  // Sends the bytes once (small: the kernel takes them whole); false on failure.
  bool Ecrire(const std::vector<uint8_t>& aOctets) {
    return ::send(fd, aOctets.data(), aOctets.size(), MSG_NOSIGNAL) == ssize_t(aOctets.size());
  }
  // Sends the bytes again and again while the kernel takes them; false once the peer has cut.
  // A partial send is resumed where it stopped, so that the peer only ever sees whole frames.
  size_t envoyes = 0;
  bool Inonder(const std::vector<uint8_t>& aOctets) {
    for (;;) {
      ssize_t n = ::send(fd, aOctets.data() + envoyes, aOctets.size() - envoyes, MSG_NOSIGNAL);
      if (n > 0) {
        envoyes = (envoyes + size_t(n)) % aOctets.size();
        continue;
      }
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
  // True when the peer closed (end of stream or reset); reads what waits (kept in recu).
  std::vector<uint8_t> recu;
  bool Fermee(size_t* aLus = nullptr) {
    if (fd < 0) return true;
    char b[4096];
    for (;;) {
      ssize_t n = ::recv(fd, b, sizeof b, 0);
      if (n > 0) {
        if (aLus) *aLus += size_t(n);
        recu.insert(recu.end(), b, b + n);
        continue;
      }
      return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
  }
  // The plain messages received so far: (code, body).
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> Messages() {
    Fermee();
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> m;
    for (size_t p = 0; p + 6 <= recu.size();) {
      const uint32_t l = LireUInt32LE(recu.data() + p + 2);
      if (p + 6 + l > recu.size()) break;
      std::vector<uint8_t> clair(16384);
      uLongf n = clair.size();
      if (recu[p + 1] == 1 && uncompress(clair.data(), &n, recu.data() + p + 6, l) == Z_OK && n >= 15)
        m.emplace_back(LireUInt32LE(clair.data() + 2),
                       std::vector<uint8_t>(clair.begin() + 15, clair.begin() + long(n)));
      p += 6 + l;
    }
    return m;
  }
  // The ident the relay gave it (CM_ENVOYER_IDENT_CONNEXION (0, L)), 0 until then.
  int32_t Ident() {
    for (auto& [code, corps] : Messages())
      if (code == CM_ENVOYER_IDENT_CONNEXION && corps.size() == 8) return int32_t(LireUInt32LE(corps.data() + 4));
    return 0;
  }
  // Once told its ident, sends a first frame as a post does (a relay asks its sub-connection only
  // then); true once sent.
  bool parle = false;
  bool Parler() {
    if (!parle) {
      const int32_t ident = Ident();
      parle = ident != 0 && Ecrire(TrameVide(CM_DEMANDER_INFOS_VERSION, ident));
    }
    return parle;
  }
};

// The stand-in paused (a main server that does not answer) while it lives.
struct TServeurEnPause {
  int64_t pid;
  explicit TServeurEnPause(int64_t aPid) : pid(aPid) { ::kill(pid_t(pid), SIGSTOP); }
  ~TServeurEnPause() { Reprendre(); }
  void Reprendre() {
    if (pid > 0) ::kill(pid_t(pid), SIGCONT);
    pid = 0;
  }
};

// Counts the stand-in keeps of sub-connections: now, the most at once since the
// last reset (aRemettre 1), opened since it started; false on failure.
bool SousConnexions(TClientTest& aTemoin, uint32_t aRemettre, uint32_t& aOuvertes, uint32_t& aMax, uint32_t& aTotal) {
  uint8_t n[12] = {};
  if (aTemoin.RequeteAuServeur(TServeurTest::CodeSousConnexions, aRemettre, 0, nullptr, false, n, 12) != 1)
    return false;
  aOuvertes = LireUInt32LE(n);
  aMax = LireUInt32LE(n + 4);
  aTotal = LireUInt32LE(n + 8);
  return true;
}

// The limits the relay runs with (the defaults of its settings).
TLimitesServeur LimitesRelais() {
  TLimitesServeur l;
  l.delaiLoginMs = DelaiLoginParDefaut;
  l.avantLoginParAdresse = AvantLoginParAdresseParDefaut;
  l.avantLoginTotal = AvantLoginTotalParDefaut;
  l.plafondEnvoi = PlafondEnvoiParDefaut;
  l.handshakeSeulAvantLogin = true;
  l.tamponAvantLoginTotal = TamponAvantLoginTotalParDefaut;
  return l;
}

void Patienter(int aMs) {
  TBoucleEvenements::Instance().AttendreQue([] { return false; }, aMs);
}

struct TJournalCapture {
  std::vector<std::string> lignes;
  TJournalCapture() {
    JournalLien = [this](const std::string& t) { lignes.push_back(t); };
  }
  ~TJournalCapture() { JournalLien = nullptr; }
  bool Contient(const std::string& aMorceau) const {
    for (auto& l : lignes)
      if (l.find(aMorceau) != std::string::npos) return true;
    return false;
  }
};

}  // namespace ServeurSousCharge_test_detail

namespace ssc = ServeurSousCharge_test_detail;

TEST(ServeurSousCharge, PeerThatNeverReadsIsNoLongerReadThenCutWhenPushedTo) {
  ssc::TJournalCapture journal;
  TClassBlackListageClientServeur liste;
  AppliquerNiveauSecurite(liste, 3, true, false, false);
  liste.AjouterPlage("127.0.0.1", "127.0.0.1", LA_Privilegiees);
  TCommunicationTcpServeur serveur;
  serveur.listeNoire = &liste;
  serveur.portLocal = "0";
  serveur.limites = ssc::LimitesRelais();
  serveur.limites.plafondEnvoi = 65536;
  // Time stands still for the server: however long a loaded machine takes, the
  // login delay closes neither peer.
  serveur.HorlogeMonotone = [] { return uint64_t(1000000); };
  ASSERT_TRUE(serveur.Activer());
  // The flooder asks the version without end and reads nothing.
  ssc::TSocketBrute inondation("127.0.0.2", serveur.PortEcoute());
  ASSERT_GE(inondation.fd, 0);
  std::vector<uint8_t> lot;
  const std::vector<uint8_t> trame = ssc::TrameVide(CM_DEMANDER_INFOS_VERSION, 1);
  for (int i = 0; i < 2000; ++i) lot.insert(lot.end(), trame.begin(), trame.end());
  const std::vector<uint8_t> trameSage = ssc::TrameVide(CM_DEMANDER_INFOS_VERSION, 2);
  // A well-behaved peer beside it keeps getting its answers.
  ssc::TSocketBrute sage("127.0.0.1", serveur.PortEcoute());
  ASSERT_GE(sage.fd, 0);
  auto demanderVersion = [&] {
    size_t lus = 0;
    if (!sage.Ecrire(trameSage)) return false;
    return AttendreCondition([&] { return !sage.Fermee(&lus) && lus > 0; }, 2000);
  };
  // Its answers pile up unread: the server stops reading it, so that it soon
  // cannot send any more (for good: a server that still read would make room),
  // and is not cut for what it asked.
  using Horloge = std::chrono::steady_clock;
  int reponses = 0;
  bool coupe = false, bloque = false;
  auto progres = Horloge::now();
  for (const auto fin = progres + std::chrono::seconds(30); !coupe && !bloque && Horloge::now() < fin;) {
    const size_t avant = inondation.envoyes;
    coupe = !inondation.Inonder(lot);
    if (inondation.envoyes != avant) progres = Horloge::now();
    bloque = Horloge::now() - progres > std::chrono::milliseconds(1500);
    if (demanderVersion()) ++reponses;
  }
  EXPECT_FALSE(coupe);
  EXPECT_TRUE(bloque);
  EXPECT_GE(reponses, 20);
  ASSERT_EQ(serveur.Connexions().size(), 2u);
  for (auto& [i, c] : serveur.Connexions()) EXPECT_LE(c->socket->bytesToWrite(), serveur.limites.plafondEnvoi);
  // Pushed to once logged in (orders go to every authorised peer), it is cut at its cap,
  // logged and scored; the other is still answered.
  for (auto& [i, c] : serveur.Connexions()) c->statut = AutoriseModif;
  std::vector<uint8_t> ordre(2080);
  for (size_t i = 0; i < ordre.size(); ++i) ordre[i] = uint8_t((i * 2654435761u) >> 11);  // hardly compressible
  for (int i = 0; i < 20000 && serveur.Connexions().size() == 2; ++i) {
    ordre[0] = uint8_t(i);
    serveur.EnvoyerOrdreModification(ordre.data(), uint32_t(ordre.size()));
    if (i % 20 == 0) {
      ssc::Patienter(1);
      sage.Fermee();
    }
  }
  EXPECT_TRUE(AttendreCondition([&] { return serveur.Connexions().size() == 1; }, 5000));
  EXPECT_TRUE(journal.Contient("127.0.0.2"));
  const TAdresseSuivie* suivie = liste.Adresse("127.0.0.2");
  ASSERT_NE(suivie, nullptr);
  EXPECT_TRUE(suivie->Blackliste);
  EXPECT_TRUE(demanderVersion());
}

TEST(ServeurSousCharge, FramesLongerThanTheHandshakeAreRefusedBeforeLogin) {
  ssc::TJournalCapture journal;
  TClassBlackListageClientServeur liste;
  AppliquerNiveauSecurite(liste, 2, true, false, false);
  liste.SeuilAdresse = 1000000;  // scored, not black-listed
  TCommunicationTcpServeur serveur;
  serveur.listeNoire = &liste;
  serveur.portLocal = "0";
  serveur.limites = ssc::LimitesRelais();
  ASSERT_TRUE(serveur.Activer());
  // The largest handshake message fits, whatever the compression made of it.
  std::vector<uint8_t> alea(TailleMaxMessageAvantLogin());
  for (size_t i = 0; i < alea.size(); ++i) alea[i] = uint8_t((i * 2654435761u) >> 13);
  const std::vector<uint8_t> plusGrand = ssc::TrameVide(CM_DEMANDER_AUTHENTIFICATION, 1, alea);
  ASSERT_LE(plusGrand.size() - 6, PlafondTrameAvantLogin());
  // The header of a 10 MiB frame and all of it but the last byte, as an attacker sends it.
  auto enteteLongue = [](uint32_t aLongueur) {
    std::vector<uint8_t> t{1, 1, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) t[2 + i] = uint8_t(aLongueur >> (8 * i));
    t.resize(6 + 65536, 0x55);
    return t;
  };
  struct TCas {
    const char* source;
    bool loge;
    std::vector<uint8_t> octets;
    bool coupee;
  };
  const TCas cas[] = {
      {"127.0.0.2", false, enteteLongue(10485760 - 1), true},
      {"127.0.0.3", false, enteteLongue(PlafondTrameAvantLogin() + 1), true},
      {"127.0.0.4", false, plusGrand, false},
      {"127.0.0.5", true, enteteLongue(10485760 - 1), false},  // logged in: any frame up to the link's cap
  };
  for (const TCas& c : cas) {
    SCOPED_TRACE(c.source);
    ssc::TSocketBrute pair(c.source, serveur.PortEcoute());
    ASSERT_TRUE(AttendreCondition([&] { return serveur.CompterAvantLogin(nullptr) == 1; }, 3000));
    if (c.loge)
      for (auto& [i, k] : serveur.Connexions()) k->statut = AutoriseModif;
    const TAdresseSuivie* avant = liste.Adresse(c.source);
    const uint32_t scoreAvant = avant ? avant->Score : 0;
    ::send(pair.fd, c.octets.data(), c.octets.size(), MSG_NOSIGNAL);
    EXPECT_EQ(AttendreCondition([&] { return pair.Fermee(); }, c.coupee ? 3000 : 500), c.coupee);
    const TAdresseSuivie* apres = liste.Adresse(c.source);
    if (c.coupee) {
      EXPECT_TRUE(apres && apres->Score > scoreAvant);
    }
    EXPECT_EQ(journal.Contient(c.source), c.coupee);
    ::close(pair.fd);
    pair.fd = -1;
    ASSERT_TRUE(AttendreCondition([&] { return serveur.Connexions().empty(); }, 3000));
  }
  EXPECT_EQ(serveur.OctetsAvantLogin(), 0);
}

TEST(ServeurSousCharge, BytesHeldBeforeLoginShareOneBudget) {
  ssc::TJournalCapture journal;
  TCommunicationTcpServeur serveur;
  serveur.portLocal = "0";
  serveur.limites = ssc::LimitesRelais();
  serveur.limites.tamponAvantLoginTotal = 8192;
  ASSERT_TRUE(serveur.Activer());
  // Ten peers each keep most of a frame the handshake allows: the budget holds
  // about five; those holding the most give way.
  const uint32_t longueur = PlafondTrameAvantLogin();
  std::vector<uint8_t> partielle{1, 1, 0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) partielle[2 + i] = uint8_t(longueur >> (8 * i));
  partielle.resize(6 + longueur - 1, 0x55);
  std::vector<std::unique_ptr<ssc::TSocketBrute>> pairs;
  for (int i = 0; i < 10; ++i) {
    pairs.push_back(
        std::make_unique<ssc::TSocketBrute>(("127.0.1." + std::to_string(i + 1)).c_str(), serveur.PortEcoute()));
    ASSERT_TRUE(pairs.back()->Ecrire(partielle));
    ssc::Patienter(50);
    EXPECT_LE(serveur.OctetsAvantLogin(), 8192);
  }
  auto fermees = [&] {
    int n = 0;
    for (auto& p : pairs) n += p->Fermee();
    return n;
  };
  EXPECT_TRUE(AttendreCondition([&] { return fermees() >= 4 && serveur.OctetsAvantLogin() > 4096; }, 3000))
      << fermees() << " " << serveur.OctetsAvantLogin();
  EXPECT_LE(serveur.OctetsAvantLogin(), 8192);
  EXPECT_TRUE(journal.Contient("octets"));
  // A peer whose frames come whole holds nothing and is still answered.
  ssc::TSocketBrute sage("127.0.2.1", serveur.PortEcoute());
  ASSERT_TRUE(AttendreCondition([&] { return serveur.Connexions().size() == size_t(10 - fermees() + 1); }, 3000));
  const int32_t ident = serveur.Connexions().rbegin()->first;
  ASSERT_TRUE(sage.Ecrire(ssc::TrameVide(CM_DEMANDER_INFOS_VERSION, ident)));
  size_t lus = 0;
  EXPECT_TRUE(AttendreCondition([&] { return !sage.Fermee(&lus) && lus > 0; }, 3000));
}

TEST(ServeurSousCharge, ThePortListensOnIPv4Only) {
  TCommunicationTcpServeur serveur;
  serveur.portLocal = "0";
  ASSERT_TRUE(serveur.Activer());
  // The black list and its ranges hold 32-bit addresses: an IPv6 peer would share one.
  int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_port = htons(serveur.PortEcoute());
  a.sin6_addr = in6addr_loopback;
  EXPECT_NE(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(fd);
  ssc::TSocketBrute quatre("127.0.0.8", serveur.PortEcoute());
  EXPECT_GE(quatre.fd, 0);
  EXPECT_TRUE(AttendreCondition([&] { return serveur.Connexions().size() == 1; }, 3000));
}

TEST(ServeurSousCharge, ConnectionsThatNeverLogInAreBoundedThenTimedOut) {
  // The server's clock is the test's: however slowly a loaded machine accepts,
  // no connection ages before the counts are read.
  ssc::TJournalCapture journal;
  TCommunicationTcpServeur serveur;
  uint64_t horloge = 1000000;
  serveur.HorlogeMonotone = [&] { return horloge; };
  serveur.portLocal = "0";
  serveur.limites.delaiLoginMs = 3000;
  serveur.limites.avantLoginParAdresse = 3;
  serveur.limites.avantLoginTotal = 5;
  serveur.intervalleControleLogin = 100;
  serveur.ageAvantPlace = 0;  // any connection not logged in makes room at once
  ASSERT_TRUE(serveur.Activer());
  const uint16_t port = serveur.PortEcoute();
  std::vector<std::unique_ptr<ssc::TSocketBrute>> a, b;
  auto Fermees = [](std::vector<std::unique_ptr<ssc::TSocketBrute>>& l) {
    int n = 0;
    for (auto& s : l) n += s->Fermee();
    return n;
  };
  // Per address: 3 of the 5 from 127.0.0.2 stay, the newest (the oldest make room).
  for (int i = 0; i < 5; ++i) a.push_back(std::make_unique<ssc::TSocketBrute>("127.0.0.2", port));
  EXPECT_TRUE(AttendreCondition([&] { return Fermees(a) == 2 && serveur.CompterAvantLogin(nullptr) == 3; }, 5000));
  EXPECT_TRUE(a[0]->Fermee() && a[1]->Fermee());
  // In total 5: with the third from 127.0.0.3 both addresses hold as many; the newcomer's own gives way.
  for (int i = 0; i < 3; ++i) b.push_back(std::make_unique<ssc::TSocketBrute>("127.0.0.3", port));
  EXPECT_TRUE(AttendreCondition([&] { return Fermees(b) == 1 && serveur.CompterAvantLogin(nullptr) == 5; }, 5000));
  EXPECT_TRUE(b[0]->Fermee());
  EXPECT_EQ(Fermees(a), 2);
  EXPECT_EQ(serveur.PlacesFaitesAvantLogin(), 3);
  EXPECT_TRUE(journal.Contient("127.0.0.2"));
  // Bytes trickling in do not extend the login delay: short of it all stay, past it all are closed.
  const std::vector<uint8_t> octet{1};
  for (int i = 0; i < 10; ++i) {
    ::send(a[4]->fd, octet.data(), 1, MSG_NOSIGNAL);
    horloge += 299;
    ssc::Patienter(30);
  }
  ssc::Patienter(300);
  EXPECT_EQ(serveur.CompterAvantLogin(nullptr), 5);
  horloge += 10;
  EXPECT_TRUE(AttendreCondition([&] { return serveur.Connexions().empty(); }, 10000));
  for (auto& s : a) EXPECT_TRUE(s->Fermee());
  for (auto& s : b) EXPECT_TRUE(s->Fermee());
  EXPECT_TRUE(journal.Contient("aucune connexion d'utilisateur"));
  // Room again for a new peer.
  ssc::TSocketBrute nouveau("127.0.0.2", port);
  EXPECT_TRUE(AttendreCondition([&] { return serveur.CompterAvantLogin(nullptr) == 1; }, 5000));
  EXPECT_FALSE(nouveau.Fermee());
}

TEST(ServeurSousCharge, AFullPreLoginTableMakesRoomForEveryNewPeer) {
  // The table is full of connections that never log in; a new peer is still
  // taken (the oldest of the address holding the most makes room, once it has
  // had its time), and every one of them is closed by the login delay.
  ssc::TJournalCapture journal;
  TCommunicationTcpServeur serveur;
  uint64_t horloge = 1000000;
  serveur.HorlogeMonotone = [&] { return horloge; };
  serveur.portLocal = "0";
  serveur.limites.delaiLoginMs = 8000;
  serveur.limites.avantLoginParAdresse = 16;
  serveur.limites.avantLoginTotal = 4;
  serveur.intervalleControleLogin = 100;
  serveur.ageAvantPlace = 3000;
  ASSERT_TRUE(serveur.Activer());
  const uint16_t port = serveur.PortEcoute();
  std::vector<std::unique_ptr<ssc::TSocketBrute>> muets, rafale;
  for (const char* source : {"127.0.0.2", "127.0.0.2", "127.0.0.3"})
    muets.push_back(std::make_unique<ssc::TSocketBrute>(source, port));
  ASSERT_TRUE(AttendreCondition([&] { return serveur.CompterAvantLogin(nullptr) == 3; }, 5000));
  horloge += 3200;
  ssc::TSocketBrute nouveau("127.0.0.9", port), autre("127.0.0.10", port);
  EXPECT_TRUE(AttendreCondition([&] { return muets[0]->Fermee(); }, 5000));
  EXPECT_FALSE(nouveau.Fermee());
  EXPECT_FALSE(autre.Fermee());
  EXPECT_EQ(serveur.PlacesFaitesAvantLogin(), 1);
  // A burst from one source pushes out that source's old one, then is refused
  // while its own are new: the others stay.
  for (int i = 0; i < 30; ++i) rafale.push_back(std::make_unique<ssc::TSocketBrute>("127.0.0.2", port));
  auto fermees = [&] {
    int n = 0;
    for (auto& r : rafale) n += r->Fermee();
    return n;
  };
  EXPECT_TRUE(AttendreCondition([&] { return fermees() == 29; }, 5000)) << fermees();
  EXPECT_TRUE(muets[1]->Fermee());
  EXPECT_FALSE(muets[2]->Fermee());
  EXPECT_FALSE(nouveau.Fermee());
  EXPECT_FALSE(autre.Fermee());
  EXPECT_EQ(serveur.PlacesFaitesAvantLogin(), 2);
  EXPECT_EQ(serveur.CompterAvantLogin(nullptr), 4);
  EXPECT_TRUE(journal.Contient("127.0.0.2"));
  // A newcomer from an address that holds none gets in at once, whatever their age.
  ssc::TSocketBrute client("127.0.0.11", port);
  EXPECT_TRUE(AttendreCondition([&] { return serveur.PlacesFaitesAvantLogin() == 3; }, 5000));
  EXPECT_FALSE(client.Fermee());
  // Past the delay none is left open, and nothing waits unaccepted.
  horloge += 8000;
  EXPECT_TRUE(AttendreCondition([&] { return serveur.Connexions().empty(); }, 5000));
  EXPECT_TRUE(nouveau.Fermee());
  EXPECT_TRUE(autre.Fermee());
  EXPECT_TRUE(client.Fermee());
  for (auto* l : {&muets, &rafale})
    for (auto& s : *l) EXPECT_TRUE(s->Fermee());
}

TEST(ServeurSousCharge, APeerIsAnsweredWhileAFloodOfNewcomersWaitsInTheKernel) {
  // A flood of newcomers already in the kernel's queue is taken a batch at each turn of the loop,
  // so that a peer's request that came before them is answered long before the last is taken.
  TCommunicationTcpServeur serveur;
  serveur.portLocal = "0";
  serveur.limites.avantLoginParAdresse = 4000;
  serveur.limites.avantLoginTotal = 4000;
  serveur.HorlogeMonotone = [] { return uint64_t(1000000); };
  ASSERT_TRUE(serveur.Activer());
  const uint16_t port = serveur.PortEcoute();
  ssc::TSocketBrute sage("127.0.0.1", port);
  ASSERT_GE(sage.fd, 0);
  size_t lus = 0;
  ASSERT_TRUE(sage.Ecrire(ssc::TrameVide(CM_DEMANDER_INFOS_VERSION, 1)));
  ASSERT_TRUE(AttendreCondition([&] { return !sage.Fermee(&lus) && lus > 0; }, 5000));
  // Its next request, then the flood, both before the loop turns again.
  ASSERT_TRUE(sage.Ecrire(ssc::TrameVide(CM_DEMANDER_INFOS_VERSION, 1)));
  constexpr int Flot = 1000;
  std::vector<std::unique_ptr<ssc::TSocketBrute>> flot;
  for (int i = 0; i < Flot; ++i) {
    const std::string source = "127.0." + std::to_string(10 + i / 200) + "." + std::to_string(1 + i % 200);
    flot.push_back(std::make_unique<ssc::TSocketBrute>(source.c_str(), port));
    ASSERT_GE(flot.back()->fd, 0) << i;
  }
  // One pass of the loop at a time: how many newcomers the server holds when the answer is there.
  lus = 0;
  int tenusALaReponse = -1;
  for (int tour = 0; tour < 1000 && tenusALaReponse < 0; ++tour) {
    QCoreApplication::processEvents();
    if (!sage.Fermee(&lus) && lus > 0) tenusALaReponse = serveur.CompterAvantLogin(nullptr) - 1;
    if (tenusALaReponse < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_GE(tenusALaReponse, 0);
  EXPECT_LE(tenusALaReponse, 3 * NouveauxParTour) << "of " << Flot;
  // And every newcomer is taken in the end.
  EXPECT_TRUE(AttendreCondition([&] { return serveur.CompterAvantLogin(nullptr) == Flot + 1; }, 20000))
      << serveur.CompterAvantLogin(nullptr);
}

TEST(ServeurSousCharge, RequestsBeforeLoginAreRefusedAndScored) {
  TClassBlackListageClientServeur liste;
  AppliquerNiveauSecurite(liste, 2, true, false, false);
  TCommunicationTcpServeur serveur;
  serveur.listeNoire = &liste;
  serveur.portLocal = "0";
  serveur.limites.handshakeSeulAvantLogin = true;
  ASSERT_TRUE(serveur.Activer());
  // The handshake's version request is answered ...
  ssc::TSocketBrute pair("127.0.0.4", serveur.PortEcoute());
  ASSERT_TRUE(pair.Ecrire(ssc::TrameVide(CM_DEMANDER_INFOS_VERSION, 1)));
  size_t lus = 0;
  EXPECT_TRUE(AttendreCondition(
      [&] {
        pair.Fermee(&lus);
        return lus > 0;
      },
      3000));
  const TAdresseSuivie* avant = liste.Adresse("127.0.0.4");
  const uint32_t scoreAvant = avant ? avant->Score : 0;
  // ... a sub-connection is not given before login: refused, scored.
  const std::vector<uint8_t> identLocal{7, 0, 0, 0};
  ASSERT_TRUE(pair.Ecrire(ssc::TrameVide(CM_DEMANDER_IDENT_CONNEXION, 1, identLocal)));
  EXPECT_TRUE(AttendreCondition(
      [&] {
        const TAdresseSuivie* s = liste.Adresse("127.0.0.4");
        return s && s->Score > scoreAvant;
      },
      3000));
  EXPECT_EQ(serveur.Connexions().size(), 1u);
  // Once logged in, the same request goes through.
  ssc::TSocketBrute loge("127.0.0.5", serveur.PortEcoute());
  EXPECT_TRUE(AttendreCondition([&] { return serveur.Connexions().size() == 2; }, 3000));
  for (auto& [i, c] : serveur.Connexions()) c->statut = AutoriseModif;
  ASSERT_TRUE(loge.Ecrire(ssc::TrameVide(CM_DEMANDER_IDENT_CONNEXION, 2, identLocal)));
  EXPECT_TRUE(AttendreCondition([&] { return serveur.Connexions().size() == 3; }, 3000));
}

TEST(ServeurSousCharge, RelayGivesBackSubConnectionsOfClientsThatLeftEarly) {
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, {"--spr", "Sup3rSecret", "--user", "DUP:dupont:secret1"});
  ASSERT_TRUE(principal.Pret());
  TRelaisTest relais;
  // A low total: the sub-connections asked for clients already gone count in it.
  relais.serveur.GetCommunicationTcp()->limites.avantLoginTotal = 20;
  // However slow the machine, the burst is refused beyond it rather than making room.
  relais.serveur.GetCommunicationTcp()->ageAvantPlace = 60000;
  ASSERT_TRUE(relais.Demarrer(principal.portTcp, "Sup3rSecret"));
  TClientTest temoin;
  ASSERT_TRUE(temoin.Connecter(relais.Port(), "DUP", "dupont", "secret1"));
  // The most sub-connections the main server held at once since the last ask (-1 on failure).
  auto plusDeSousConnexions = [&](uint32_t aRemettre) -> int64_t {
    uint8_t n[8] = {};
    if (temoin.RequeteAuServeur(TServeurTest::CodeSousConnexions, aRemettre, 0, nullptr, false, n, 8) != 1) return -1;
    return LireUInt32LE(n + 4);
  };
  ASSERT_EQ(plusDeSousConnexions(1), 1);  // the witness's own
  auto connexionsPrincipal = [&]() -> int64_t {
    uint8_t n[4] = {};
    if (temoin.RequeteAuServeur(TServeurTest::CodeConnexions, 0, 0, nullptr, false, n, 4) != 1) return -1;
    return LireUInt32LE(n);
  };
  const int64_t base = connexionsPrincipal();
  ASSERT_GT(base, 0);
  // Bare connections opened and dropped at once, many before the main server answers.
  for (int i = 0; i < 200; ++i) {
    ssc::TSocketBrute s("127.0.0.6", relais.Port());
    if (i % 20 == 0) ssc::Patienter(1);
  }
  // The main server ends with no more sub-connections than before, and never held more than the limit.
  EXPECT_TRUE(AttendreCondition([&] { return connexionsPrincipal() == base; }, 10000)) << connexionsPrincipal();
  EXPECT_LE(plusDeSousConnexions(0), 1 + 20);
  // And service goes on: a new client logs in.
  TClientTest nouveau;
  EXPECT_TRUE(nouveau.Connecter(relais.Port(), "DUP", "dupont", "secret1"));
  EXPECT_EQ(nouveau.resultatLogin, LoginOk);
  temoin.Desactiver(MDA_Aucun, 0, true);
  nouveau.Desactiver(MDA_Aucun, 0, true);
}

TEST(ServeurSousCharge, APeerSpeaksOnlyForItsOwnConnectionAndItsSubConnections) {
  TClassBlackListageClientServeur liste;
  AppliquerNiveauSecurite(liste, 2, true, false, false);
  liste.SeuilAdresse = 1000000;  // scored, not black-listed: the same peer goes on
  TCommunicationTcpServeur serveur;
  serveur.listeNoire = &liste;
  serveur.portLocal = "0";
  std::vector<int32_t> deconnexions;
  serveur.OnDeconnexionApplicatif = [&](TCommunicationIp*, int32_t aIdent, TypeModeDeconnexionApplicatif, TDateTime) {
    deconnexions.push_back(aIdent);
  };
  ASSERT_TRUE(serveur.Activer());
  ssc::TSocketBrute victime("127.0.0.6", serveur.PortEcoute());
  ASSERT_TRUE(AttendreCondition([&] { return serveur.Connexions().size() == 1; }, 3000));
  ssc::TSocketBrute pair("127.0.0.7", serveur.PortEcoute());
  ASSERT_TRUE(AttendreCondition([&] { return serveur.Connexions().size() == 2; }, 3000));
  for (auto& [i, c] : serveur.Connexions()) c->statut = AutoriseModif;
  const std::vector<uint8_t> deconnexion(16, 0), identLocal{7, 0, 0, 0};

  // Connection 2 names connection 1: neither a sub-connection under it nor its
  // disconnection goes through, and the sender's address is scored.
  const TAdresseSuivie* avant = liste.Adresse("127.0.0.7");
  const uint32_t scoreAvant = avant ? avant->Score : 0;
  ASSERT_TRUE(pair.Ecrire(ssc::TrameVide(CM_DEMANDER_IDENT_CONNEXION, 1, identLocal)));
  ASSERT_TRUE(pair.Ecrire(ssc::TrameVide(CM_DECONNEXION, 1, deconnexion)));
  EXPECT_TRUE(AttendreCondition(
      [&] {
        const TAdresseSuivie* s = liste.Adresse("127.0.0.7");
        return s && s->Score >= scoreAvant + 2 * 500;  // two refused frames
      },
      3000));
  EXPECT_EQ(serveur.Connexions().size(), 2u);
  EXPECT_TRUE(deconnexions.empty());

  // Under its own ident it gets a sub-connection (3), and speaks for it.
  ASSERT_TRUE(pair.Ecrire(ssc::TrameVide(CM_DEMANDER_IDENT_CONNEXION, 2, identLocal)));
  ASSERT_TRUE(AttendreCondition([&] { return serveur.Connexions().size() == 3; }, 3000));
  ASSERT_TRUE(pair.Ecrire(ssc::TrameVide(CM_DECONNEXION, 3, deconnexion)));
  EXPECT_TRUE(AttendreCondition([&] { return !deconnexions.empty(); }, 3000));
  EXPECT_EQ(deconnexions, std::vector<int32_t>{3});
  // The victim is never touched, and cannot be named by the sub-connection's carrier either.
  ASSERT_TRUE(victime.Ecrire(ssc::TrameVide(CM_DECONNEXION, 3, deconnexion)));
  ssc::Patienter(200);
  EXPECT_EQ(deconnexions, std::vector<int32_t>{3});
}

TEST(ServeurSousCharge, NewcomersMakeRoomAtABoundedRatePerAddressAndOverall) {
  TClassBlackListageClientServeur liste;
  AppliquerNiveauSecurite(liste, 1, true, false, false);
  liste.AjouterPlage("127.0.5.9", "127.0.5.9", LA_Privilegiees);
  TCommunicationTcpServeur serveur;
  serveur.listeNoire = &liste;
  serveur.portLocal = "0";
  serveur.limites.delaiLoginMs = 20000;
  serveur.limites.avantLoginParAdresse = 2;
  serveur.limites.avantLoginTotal = 6;
  serveur.ageAvantPlace = 0;
  ASSERT_TRUE(serveur.Activer());
  const uint16_t port = serveur.PortEcoute();
  std::vector<std::unique_ptr<ssc::TSocketBrute>> pairs;
  const auto debut = std::chrono::steady_clock::now();
  auto bornes = [&](int aParSeconde) {
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    return aParSeconde + int(s * aParSeconde) + 1;
  };
  // One address, over its share: it pushes out its own at most 2 a second.
  for (int i = 0; i < 30; ++i) pairs.push_back(std::make_unique<ssc::TSocketBrute>("127.0.3.1", port));
  ASSERT_TRUE(AttendreCondition(
      [&] {
        int n = 0;
        for (auto& p : pairs) n += p->Fermee();
        return n >= 28;
      },
      5000));
  EXPECT_LE(serveur.PlacesFaitesAvantLogin(), bornes(PlacesParSecondeParAdresse));
  // Many addresses over the total: at most 20 a second overall.
  const int avant = serveur.PlacesFaitesAvantLogin();
  for (int i = 0; i < 100; ++i)
    pairs.push_back(std::make_unique<ssc::TSocketBrute>(("127.0.4." + std::to_string(i + 1)).c_str(), port));
  ASSERT_TRUE(AttendreCondition([&] { return serveur.CompterAvantLogin(nullptr) == 6; }, 5000));
  ssc::Patienter(300);
  EXPECT_GE(serveur.PlacesFaitesAvantLogin() - avant, 1);
  EXPECT_LE(serveur.PlacesFaitesAvantLogin() - avant, bornes(PlacesParSecondeAvantLogin));
  // Those fresh addresses that found the rate spent wait for it in the line, then make room in turn.
  ASSERT_TRUE(AttendreCondition([&] { return serveur.AttentesAvantLogin() == 0; }, 10000));
  EXPECT_GT(serveur.PlacesFaitesAvantLogin() - avant, PlacesParSecondeAvantLogin + 1);
  EXPECT_LE(serveur.PlacesFaitesAvantLogin() - avant, bornes(PlacesParSecondeAvantLogin));
  // The rate spent, a privileged address still gets in.
  const int apres = serveur.PlacesFaitesAvantLogin();
  ssc::TSocketBrute privilegie("127.0.5.9", port);
  EXPECT_TRUE(AttendreCondition([&] { return serveur.PlacesFaitesAvantLogin() == apres + 1; }, 3000));
  EXPECT_FALSE(privilegie.Fermee());
  // A second later any newcomer gets in again.
  ssc::Patienter(1100);
  const int places = serveur.PlacesFaitesAvantLogin();
  ssc::TSocketBrute client("127.0.5.1", port);
  EXPECT_TRUE(AttendreCondition([&] { return serveur.PlacesFaitesAvantLogin() == places + 1; }, 3000));
  EXPECT_FALSE(client.Fermee());
}

TEST(ServeurSousCharge, RelayHoldsUpstreamNoMoreThanItsPreLoginTotal) {
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, {"--spr", "Sup3rSecret", "--user", "DUP:dupont:secret1"});
  ASSERT_TRUE(principal.Pret());
  TRelaisTest relais;
  TCommunicationTcpServeur* t = relais.serveur.GetCommunicationTcp();
  t->limites = ssc::LimitesRelais();
  t->limites.avantLoginTotal = 20;
  // The rate bound aside: each newcomer may make room, so that only the count decides.
  t->placesParSeconde = 0;
  t->placesParSecondeParAdresse = 0;
  ASSERT_TRUE(relais.Demarrer(principal.portTcp, "Sup3rSecret"));
  TClientTest temoin;
  ASSERT_TRUE(temoin.Connecter(principal.portTcp, "DUP", "dupont", "secret1"));
  uint32_t ouvertes = 0, maxi = 0, total = 0;
  // The table full of connections that have their sub-connection.
  std::vector<std::unique_ptr<ssc::TSocketBrute>> pleins, nouveaux;
  for (int i = 0; i < 20; ++i)
    pleins.push_back(std::make_unique<ssc::TSocketBrute>(("127.0.6." + std::to_string(i + 1)).c_str(), relais.Port()));
  ASSERT_TRUE(AttendreCondition(
      [&] {
        for (auto& p : pleins)
          if (!p->Parler()) return false;
        return true;
      },
      10000));
  EXPECT_TRUE(AttendreCondition(
      [&] { return ssc::SousConnexions(temoin, 1, ouvertes, maxi, total) && ouvertes == 20u; }, 10000))
      << ouvertes;
  // New addresses, each speaking: each pushes out an old one, whose sub-connection is given
  // back before the newcomer's is asked.
  for (int i = 0; i < 40; ++i) {
    nouveaux.push_back(
        std::make_unique<ssc::TSocketBrute>(("127.0.7." + std::to_string(i + 1)).c_str(), relais.Port()));
    ASSERT_TRUE(AttendreCondition(
        [&] {
          PConnexion c = nouveaux.back()->Parler() ? t->Connexion(nouveaux.back()->Ident()) : nullptr;
          return c && (c->amontDiffere == TAmontDiffere::Demandee || c->amontDiffere == TAmontDiffere::Donnee);
        },
        5000))
        << i;
  }
  ASSERT_TRUE(AttendreCondition(
      [&] {
        int n = 0;
        for (auto& p : nouveaux) n += p->Fermee() ? 0 : p->Ident() != 0;
        return n >= 20;
      },
      10000));
  ssc::Patienter(500);
  ASSERT_TRUE(ssc::SousConnexions(temoin, 0, ouvertes, maxi, total));
  EXPECT_LE(maxi, 20u);
  EXPECT_LE(ouvertes, 20u);
  temoin.Desactiver(MDA_Aucun, 0, true);
}

TEST(ServeurSousCharge, RelaySendsAHandshakeUpOneStepAtATime) {
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, {"--spr", "Sup3rSecret", "--user", "DUP:dupont:secret1"});
  ASSERT_TRUE(principal.Pret());
  TRelaisTest relais;
  relais.serveur.GetCommunicationTcp()->limites = ssc::LimitesRelais();
  ASSERT_TRUE(relais.Demarrer(principal.portTcp, "Sup3rSecret"));
  ssc::TSocketBrute pair("127.0.8.1", relais.Port());
  int32_t ident = 0;
  ASSERT_TRUE(AttendreCondition([&] { return (ident = pair.Ident()) != 0; }, 10000));
  // While the main server does not answer, the peer sends identification after identification.
  const std::vector<uint8_t> demande(48, 0x33);
  {
    ssc::TServeurEnPause pause(principal.Pid());
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(pair.Ecrire(ssc::TrameVide(CM_DEMANDER_IDENTIFICATION, ident, demande)));
    ssc::Patienter(500);
  }
  // At most two went up, so at most two come back.
  ssc::Patienter(1500);
  int reponses = 0;
  for (auto& [code, corps] : pair.Messages()) reponses += code == CM_REPONDRE_IDENTIFICATION;
  EXPECT_GE(reponses, 1);
  EXPECT_LE(reponses, EnVolAmontAvantLogin);
  // Answered, it may go on.
  ASSERT_TRUE(pair.Ecrire(ssc::TrameVide(CM_DEMANDER_IDENTIFICATION, ident, demande)));
  EXPECT_TRUE(AttendreCondition(
      [&] {
        int n = 0;
        for (auto& [code, corps] : pair.Messages()) n += code == CM_REPONDRE_IDENTIFICATION;
        return n == reponses + 1;
      },
      5000));
}

TEST(ServeurSousCharge, UnansweredSubConnectionsTimeOutAndFreeTheirPlaces) {
  ssc::TJournalCapture journal;
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, {"--spr", "Sup3rSecret", "--user", "DUP:dupont:secret1"});
  ASSERT_TRUE(principal.Pret());
  TRelaisTest relais;
  TCommunicationTcpServeur* t = relais.serveur.GetCommunicationTcp();
  uint64_t horloge = 1000000;
  t->HorlogeMonotone = [&] { return horloge; };
  t->limites = ssc::LimitesRelais();
  t->limites.avantLoginTotal = 4;
  t->intervalleControleLogin = 100;
  t->delaiSousConnexion = 1500;
  ASSERT_TRUE(relais.Demarrer(principal.portTcp, "Sup3rSecret"));
  TClientTest temoin;
  ASSERT_TRUE(temoin.Connecter(principal.portTcp, "DUP", "dupont", "secret1"));
  uint32_t base = 0, maxi = 0, total = 0;
  ASSERT_TRUE(ssc::SousConnexions(temoin, 1, base, maxi, total));
  {
    ssc::TServeurEnPause pause(principal.Pid());
    // Four connections ask, then leave before any answer: their places stay held upstream.
    {
      std::vector<std::unique_ptr<ssc::TSocketBrute>> partis;
      for (int i = 0; i < 4; ++i)
        partis.push_back(
            std::make_unique<ssc::TSocketBrute>(("127.0.9." + std::to_string(i + 1)).c_str(), relais.Port()));
      ASSERT_TRUE(AttendreCondition(
          [&] {
            return std::all_of(partis.begin(), partis.end(), [](auto& p) { return p->Parler(); }) &&
                   t->sousConnexionsDemandees.size() == 4;
          },
          5000));
    }
    ASSERT_TRUE(AttendreCondition([&] { return t->Connexions().empty(); }, 5000));
    // A newcomer waits while they are held (not reset) ...
    ssc::TSocketBrute attend("127.0.9.10", relais.Port());
    ASSERT_TRUE(AttendreCondition([&] { return t->AttentesAvantLogin() == 1; }, 5000));
    ssc::Patienter(100);
    EXPECT_FALSE(attend.Fermee());
    EXPECT_TRUE(t->sousConnexionsDemandees.size() == 4 && t->Connexions().empty());
    // ... and gets the first place that frees: theirs free after the delay, well before a minute.
    horloge += 1500;
    ASSERT_TRUE(AttendreCondition(
        [&] { return t->AttentesAvantLogin() == 0 && attend.Parler() && t->sousConnexionsDemandees.size() == 1; },
        5000));
    EXPECT_FALSE(attend.Fermee());
    // A connection whose own sub-connection never comes is closed after the delay.
    horloge += 1500;
    EXPECT_TRUE(AttendreCondition([&] { return attend.Fermee(); }, 5000));
    EXPECT_TRUE(journal.Contient("sans r\xC3\xA9ponse") || journal.Contient("sans r\xE9ponse"));
  }
  // The late answers are given back: the main server ends as it was.
  EXPECT_TRUE(AttendreCondition(
      [&] {
        uint32_t n = 0;
        return ssc::SousConnexions(temoin, 0, n, maxi, total) && n == base;
      },
      10000));
  TClientTest client;
  EXPECT_TRUE(client.Connecter(relais.Port(), "DUP", "dupont", "secret1"));
  EXPECT_EQ(client.resultatLogin, LoginOk);
  client.Desactiver(MDA_Aucun, 0, true);
  temoin.Desactiver(MDA_Aucun, 0, true);
}

TEST(ServeurSousCharge, ARelayBehindIsAnsweredOnlyWithTheMainServersSubConnection) {
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, {"--spr", "Sup3rSecret", "--user", "DUP:dupont:secret1"});
  ASSERT_TRUE(principal.Pret());
  TRelaisTest amont, aval;
  TCommunicationTcpServeur* t = amont.serveur.GetCommunicationTcp();
  uint64_t horloge = 1000000;
  t->HorlogeMonotone = [&] { return horloge; };
  t->intervalleControleLogin = 100;
  t->delaiSousConnexion = 1500;
  ASSERT_TRUE(amont.Demarrer(principal.portTcp, "Sup3rSecret"));
  ASSERT_TRUE(aval.Demarrer(amont.Port(), "Sup3rSecret"));
  TClientTest temoin;
  ASSERT_TRUE(temoin.Connecter(principal.portTcp, "DUP", "dupont", "secret1"));
  uint32_t base = 0, maxi = 0, total = 0;
  ASSERT_TRUE(ssc::SousConnexions(temoin, 1, base, maxi, total));
  TCommunicationTcpServeur* b = aval.serveur.GetCommunicationTcp();
  // The sub-connections upstream carries for the relay below, and their upstream idents.
  auto sousConnexionsAmont = [&] {
    std::vector<int32_t> u;
    for (auto& [i, c] : t->Connexions())
      if (!c->directe) u.push_back(c->identConnexionServeur);
    return u;
  };
  // The ident the relay below got for its post (0: none yet).
  auto identAval = [&]() -> int32_t {
    for (auto& [i, c] : b->Connexions())
      if (c->directe && c->socket) return c->identConnexionServeur;
    return -1;
  };
  {
    // The main server silent: the relay below is not answered, and the record goes after the delay.
    ssc::TServeurEnPause pause(principal.Pid());
    ssc::TSocketBrute poste("127.0.0.9", aval.Port());
    ASSERT_TRUE(AttendreCondition([&] { return poste.Parler() && sousConnexionsAmont().size() == 1; }, 5000));
    ssc::Patienter(200);
    EXPECT_EQ(identAval(), 0);
    EXPECT_EQ(sousConnexionsAmont(), std::vector<int32_t>{0});
    horloge += 1500;
    EXPECT_TRUE(AttendreCondition([&] { return sousConnexionsAmont().empty(); }, 5000));
    EXPECT_EQ(identAval(), 0);
  }
  // The late answer is given back: the main server ends as it was.
  EXPECT_TRUE(AttendreCondition(
      [&] {
        uint32_t n = 0;
        return ssc::SousConnexions(temoin, 0, n, maxi, total) && n == base;
      },
      10000));
  // Answered: the relay below holds the ident of a record that holds the main server's.
  ssc::TSocketBrute poste("127.0.0.10", aval.Port());
  ASSERT_TRUE(AttendreCondition([&] { return poste.Parler() && identAval() > 0; }, 5000));
  const std::vector<int32_t> u = sousConnexionsAmont();
  ASSERT_EQ(u.size(), 1u);
  EXPECT_NE(u[0], 0);
  EXPECT_TRUE(t->Connexion(identAval()) && t->Connexion(identAval())->identConnexionServeur == u[0]);
  temoin.Desactiver(MDA_Aucun, 0, true);
}

TEST(ServeurSousCharge, ANewcomerHeldForAPlaceIsRefusedOnlyAfterItsWait) {
  // The total held upstream by connections already gone, and the main server silent.
  TCommunicationTcpServeur serveur;
  uint64_t horloge = 1000000;
  serveur.HorlogeMonotone = [&] { return horloge; };
  serveur.portLocal = "0";
  serveur.limites.avantLoginTotal = 2;
  serveur.delaiSousConnexion = 0;
  serveur.delaiAttenteAvantLogin = 3000;
  serveur.attentesAvantLogin = 1;
  ASSERT_TRUE(serveur.Activer());
  serveur.sousConnexionsDemandees = {{901, horloge}, {902, horloge}};
  ssc::TSocketBrute attend("127.0.15.1", serveur.PortEcoute());
  ASSERT_TRUE(AttendreCondition([&] { return serveur.AttentesAvantLogin() == 1; }, 5000));
  // Beyond the line's bound, refused at once.
  ssc::TSocketBrute refuse("127.0.15.2", serveur.PortEcoute());
  EXPECT_TRUE(AttendreCondition([&] { return refuse.Fermee(); }, 5000));
  horloge += 2999;
  ssc::Patienter(100);
  EXPECT_FALSE(attend.Fermee());
  horloge += 1;
  EXPECT_TRUE(AttendreCondition([&] { return attend.Fermee(); }, 5000));
  EXPECT_EQ(serveur.AttentesAvantLogin(), 0u);
  EXPECT_TRUE(serveur.Connexions().empty());
  EXPECT_EQ(serveur.RefusAvantLogin(), 2);
}

TEST(ServeurSousCharge, ARefusedAddressMakesNoRoom) {
  // The pre-login table is full; forbidden and black-listed addresses try again and again.
  TClassBlackListageClientServeur liste;
  AppliquerNiveauSecurite(liste, 2, true, false, false);
  liste.AjouterPlage("127.0.16.1", "127.0.16.1", LA_Interdites);
  while (liste.EstAutorise("127.0.16.2")) liste.SignalerSuspect(EvenementConnexion, "127.0.16.2", true);
  TCommunicationTcpServeur serveur;
  serveur.listeNoire = &liste;
  serveur.HorlogeMonotone = [] { return uint64_t(1000000); };
  serveur.portLocal = "0";
  serveur.limites.avantLoginTotal = 2;
  serveur.ageAvantPlace = 0;
  serveur.placesParSeconde = 0;
  serveur.placesParSecondeParAdresse = 0;
  ASSERT_TRUE(serveur.Activer());
  ssc::TSocketBrute a("127.0.16.3", serveur.PortEcoute()), b("127.0.16.4", serveur.PortEcoute());
  ASSERT_TRUE(AttendreCondition([&] { return serveur.CompterAvantLogin(nullptr) == 2; }, 5000));
  for (const char* source : {"127.0.16.1", "127.0.16.2"}) {
    SCOPED_TRACE(source);
    for (int i = 0; i < 5; ++i) {
      ssc::TSocketBrute refuse(source, serveur.PortEcoute());
      EXPECT_TRUE(AttendreCondition([&] { return refuse.Fermee(); }, 5000));
    }
  }
  ssc::Patienter(100);
  EXPECT_FALSE(a.Fermee());
  EXPECT_FALSE(b.Fermee());
  EXPECT_EQ(serveur.PlacesFaitesAvantLogin(), 0);
  EXPECT_EQ(serveur.CompterAvantLogin(nullptr), 2);
}

TEST(ServeurSousCharge, TheDoorLogsClosingsAndRefusalsApartNamingWhoseWasWhich) {
  ssc::TJournalCapture journal;
  TCommunicationTcpServeur serveur;
  uint64_t horloge = 1000000;
  serveur.HorlogeMonotone = [&] { return horloge; };
  serveur.portLocal = "0";
  serveur.limites.avantLoginTotal = 1;
  ASSERT_TRUE(serveur.Activer());
  const uint16_t port = serveur.PortEcoute();
  auto lignes = [&] { return journal.lignes.size(); };
  ssc::TSocketBrute a("127.0.17.1", port);
  ASSERT_TRUE(AttendreCondition([&] { return serveur.CompterAvantLogin(nullptr) == 1; }, 5000));
  // Its own address again, the one there still young: the newcomer is refused, and named so.
  ssc::TSocketBrute b("127.0.17.1", port);
  ASSERT_TRUE(AttendreCondition([&] { return b.Fermee(); }, 5000));
  ASSERT_EQ(lignes(), 1u);
  EXPECT_NE(journal.lignes[0].find("Nouvelle connexion de 127.0.17.1 refus"), std::string::npos) << journal.lignes[0];
  EXPECT_NE(journal.lignes[0].find(": 0 ferm"), std::string::npos) << journal.lignes[0];
  EXPECT_NE(journal.lignes[0].find(", 1 nouvelles"), std::string::npos) << journal.lignes[0];
  // A newcomer from elsewhere pushes the old one out, then one more is refused: counted, not logged yet.
  horloge += 2000;
  ssc::TSocketBrute c("127.0.17.2", port);
  ASSERT_TRUE(AttendreCondition([&] { return a.Fermee(); }, 5000));
  ssc::TSocketBrute d("127.0.17.2", port);
  ASSERT_TRUE(AttendreCondition([&] { return d.Fermee(); }, 5000));
  EXPECT_EQ(lignes(), 1u);
  // Ten seconds on, the next closing is logged with the counts since the last line.
  horloge += 10000;
  ssc::TSocketBrute e("127.0.17.3", port);
  ASSERT_TRUE(AttendreCondition([&] { return c.Fermee(); }, 5000));
  ASSERT_EQ(lignes(), 2u);
  EXPECT_NE(journal.lignes[1].find("e de 127.0.17.2 ferm"), std::string::npos) << journal.lignes[1];
  EXPECT_NE(journal.lignes[1].find(": 2 ferm"), std::string::npos) << journal.lignes[1];
  EXPECT_NE(journal.lignes[1].find(", 1 nouvelles"), std::string::npos) << journal.lignes[1];
  EXPECT_FALSE(e.Fermee());
}

TEST(ServeurSousCharge, ACancelledLoginWaitsItsLoginDelayAgainFromTheCancel) {
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, {"--spr", "Sup3rSecret", "--user", "DUP:dupont:secret1"});
  ASSERT_TRUE(principal.Pret());
  TRelaisTest relais;
  TCommunicationTcpServeur* t = relais.serveur.GetCommunicationTcp();
  uint64_t horloge = 1000000;
  t->HorlogeMonotone = [&] { return horloge; };
  t->limites = ssc::LimitesRelais();
  t->intervalleControleLogin = 100;
  ASSERT_TRUE(relais.Demarrer(principal.portTcp, "Sup3rSecret"));
  TClientTest poste;
  ASSERT_TRUE(poste.Connecter(relais.Port(), "DUP", "dupont", "secret1"));
  ASSERT_EQ(poste.resultatLogin, LoginOk);
  // Logged in for a minute, then it cancels its login.
  horloge += 60000;
  ssc::Patienter(200);
  ASSERT_EQ(t->CompterAvantLogin(nullptr), 0);
  poste.AnnulerLogin(0);
  ASSERT_TRUE(AttendreCondition([&] { return t->CompterAvantLogin(nullptr) == 1; }, 5000));
  // Its delay counts from the cancel: not closed now, ...
  ssc::Patienter(400);
  EXPECT_TRUE(poste.GetTcpActif());
  EXPECT_EQ(t->CompterAvantLogin(nullptr), 1);
  // ... but once the delay has passed since the cancel.
  horloge += 29000;
  ssc::Patienter(300);
  EXPECT_TRUE(poste.GetTcpActif());
  horloge += 1000;
  EXPECT_TRUE(AttendreCondition([&] { return !poste.GetTcpActif(); }, 5000));
}

TEST(ServeurSousCharge, GoodPostsFromFreshAddressesGetInWhileChurnersDrainTheRate) {
  // The table full of silent connections from 8 addresses; a churner comes back
  // from those addresses, each under its own rate but above the overall one, as
  // good posts from addresses that hold no place log in one after the other.
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, {"--spr", "Sup3rSecret", "--user", "DUP:dupont:secret1"});
  ASSERT_TRUE(principal.Pret());
  TRelaisTest relais;
  TCommunicationTcpServeur* t = relais.serveur.GetCommunicationTcp();
  t->limites = ssc::LimitesRelais();
  t->limites.avantLoginTotal = 20;
  t->placesParSeconde = 4;
  ASSERT_TRUE(relais.Demarrer(principal.portTcp, "Sup3rSecret"));
  auto source = [](int aReseau, int aHote) { return "127.0." + std::to_string(aReseau) + "." + std::to_string(aHote); };
  std::vector<std::unique_ptr<ssc::TSocketBrute>> silencieux;
  for (int i = 0; i < 20; ++i)
    silencieux.push_back(std::make_unique<ssc::TSocketBrute>(source(18, 1 + i % 8).c_str(), relais.Port()));
  ASSERT_TRUE(AttendreCondition([&] { return t->CompterAvantLogin(nullptr) == 20; }, 10000));
  ssc::Patienter(1100);
  // 16 a second in all, 2 per address, while the overall rate is 4.
  int prochain = 0;
  QTimer churn;
  QObject::connect(&churn, &QTimer::timeout, [&] {
    silencieux.push_back(std::make_unique<ssc::TSocketBrute>(source(18, 1 + prochain++ % 8).c_str(), relais.Port()));
    std::erase_if(silencieux, [](auto& s) { return s->Fermee(); });
  });
  churn.start(62);
  ssc::Patienter(1500);
  const int placesAvant = t->PlacesFaitesAvantLogin();
  int entres = 0;
  for (int i = 0; i < 8; ++i) {
    TClientTest poste;
    poste.GetCommunicationTcp()->adresseLocale = source(19, i + 1);
    entres += poste.Connecter(relais.Port(), "DUP", "dupont", "secret1") && poste.resultatLogin == LoginOk;
    poste.Desactiver(MDA_Aucun, 0, true);
    ssc::Patienter(400);
  }
  churn.stop();
  EXPECT_GE(entres, 7);
  EXPECT_GT(t->PlacesFaitesAvantLogin() - placesAvant, 8);  // the churn went on
}

TEST(ServeurSousCharge, ASchoolBehindOnePrivilegedAddressLogsInAtTheFirstTry) {
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, {"--spr", "Sup3rSecret", "--user", "DUP:dupont:secret1"});
  ASSERT_TRUE(principal.Pret());
  TRelaisTest relais;
  relais.serveur.GetCommunicationTcp()->limites = ssc::LimitesRelais();
  ASSERT_TRUE(relais.Demarrer(principal.portTcp, "Sup3rSecret"));
  AppliquerNiveauSecurite(relais.serveur.ListeNoire, 3, true, false, false);
  relais.serveur.ListeNoire.AjouterPlage("127.0.20.1", "127.0.20.1", LA_Privilegiees);
  // 40 posts behind it, all at once, while the main server is slow to answer: more
  // than an address's share of connections not logged in at the same time.
  constexpr int Postes = 40;
  static_assert(Postes > AvantLoginParAdresseParDefaut);
  std::vector<std::unique_ptr<TClientTest>> postes;
  ssc::TServeurEnPause pause(principal.Pid());
  for (int i = 0; i < Postes; ++i) {
    auto p = std::make_unique<TClientTest>();
    TClientTest* c = p.get();
    c->GetCommunicationTcp()->adresseLocale = "127.0.20.1";
    c->StatutDemande = DemandeModif;
    c->DefinirServeur("127.0.0.1", std::to_string(relais.Port()));
    c->SurCommunicationPrete = [c](TKoClientServeur*, int32_t) { c->Identifier(0, {"DUP", "dupont", "secret1", ""}); };
    ASSERT_TRUE(c->Activer(CommunicationTcp));
    postes.push_back(std::move(p));
  }
  AttendreCondition([&] { return relais.serveur.GetCommunicationTcp()->Connexions().size() >= size_t(Postes); }, 5000);
  ssc::Patienter(200);
  pause.Reprendre();
  auto finis = [&] {
    int n = 0;
    for (auto& p : postes) n += p->loginRecu || !p->GetTcpActif();
    return n;
  };
  EXPECT_TRUE(AttendreCondition([&] { return finis() == Postes; }, 60000)) << finis();
  int entres = 0;
  for (auto& p : postes) entres += p->loginRecu && p->resultatLogin == LoginOk;
  EXPECT_EQ(entres, Postes);
  for (auto& p : postes) p->Desactiver(MDA_Aucun, 0, true);
}

// A relay spends a privileged address's rate on the connections that speak: hosts that only
// connect are told their ident and cost the main server nothing; posts beyond the rate wait for
// it, their frames held and sent up in order once their sub-connection exists; the log says once
// that the rate is spent.
TEST(ServeurSousCharge, APrivilegedAddressSpendsItsRateOnPostsThatSpeak) {
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, {"--spr", "Sup3rSecret", "--user", "DUP:dupont:secret1"});
  ASSERT_TRUE(principal.Pret());
  ssc::TJournalCapture journal;
  TRelaisTest relais;
  TCommunicationTcpServeur* t = relais.serveur.GetCommunicationTcp();
  t->limites = ssc::LimitesRelais();
  uint64_t horloge = 1000000;
  t->HorlogeMonotone = [&horloge] { return horloge; };
  t->placesParSecondePrivilegiee = 1;
  t->rafalePrivilegiee = 2;
  ASSERT_TRUE(relais.Demarrer(principal.portTcp, "Sup3rSecret"));
  AppliquerNiveauSecurite(relais.serveur.ListeNoire, 3, true, false, false);
  relais.serveur.ListeNoire.AjouterPlage("127.0.21.1", "127.0.21.1", LA_Privilegiees);
  std::vector<std::unique_ptr<ssc::TSocketBrute>> muets;
  for (int i = 0; i < 6; ++i) {
    muets.push_back(std::make_unique<ssc::TSocketBrute>("127.0.21.1", relais.Port()));
    // Half of them send part of a frame.
    if (i % 2) muets.back()->Ecrire({1, 1, 40, 0, 0, 0, 0x78});
  }
  ASSERT_TRUE(AttendreCondition([&] { return t->CompterAvantLogin(nullptr) == 6; }, 5000));
  ASSERT_TRUE(AttendreCondition(
      [&] { return std::all_of(muets.begin(), muets.end(), [](auto& m) { return !m->Fermee() && !m->recu.empty(); }); },
      5000));
  ssc::Patienter(200);
  EXPECT_TRUE(t->sousConnexionsDemandees.empty());
  for (auto& [i, c] : t->Connexions()) EXPECT_EQ(c->identConnexionServeur, 0) << i;
  // Four posts at once: two tokens, then one a second.
  std::vector<std::unique_ptr<TClientTest>> postes;
  for (int i = 0; i < 4; ++i) {
    auto p = std::make_unique<TClientTest>();
    TClientTest* c = p.get();
    c->GetCommunicationTcp()->adresseLocale = "127.0.21.1";
    c->StatutDemande = DemandeModif;
    c->DefinirServeur("127.0.0.1", std::to_string(relais.Port()));
    c->SurCommunicationPrete = [c](TKoClientServeur*, int32_t) { c->Identifier(0, {"DUP", "dupont", "secret1", ""}); };
    ASSERT_TRUE(c->Activer(CommunicationTcp));
    postes.push_back(std::move(p));
  }
  auto entres = [&] {
    int n = 0;
    for (auto& p : postes) n += p->loginRecu && p->resultatLogin == LoginOk;
    return n;
  };
  auto lignesRythme = [&] {
    return std::count_if(journal.lignes.begin(), journal.lignes.end(),
                         [](auto& l) { return l.find("127.0.21.1 : plus de 1 connexions par seconde") != std::string::npos; });
  };
  EXPECT_TRUE(AttendreCondition([&] { return entres() == 2 && t->IdentificationsEnAttente() == 2; }, 10000))
      << entres() << " " << t->IdentificationsEnAttente();
  ssc::Patienter(300);
  EXPECT_EQ(entres(), 2);
  EXPECT_EQ(lignesRythme(), 1);
  for (int attendus : {3, 4}) {
    horloge += 1000;
    EXPECT_TRUE(AttendreCondition([&] { return entres() == attendus; }, 10000)) << attendus;
  }
  for (auto& p : postes) EXPECT_TRUE(p->GetTcpActif());
  EXPECT_EQ(lignesRythme(), 1);
  // The hosts that never spoke still cost nothing upstream, and go at the login delay.
  for (auto& [i, c] : t->Connexions())
    if (c->directe && c->statut > AutoriseConsult) {
      EXPECT_EQ(c->identConnexionServeur, 0) << i;
    }
  horloge += uint64_t(DelaiLoginParDefaut);
  EXPECT_TRUE(AttendreCondition(
      [&] { return std::all_of(muets.begin(), muets.end(), [](auto& m) { return m->Fermee(); }); }, 10000));
  for (auto& p : postes) p->Desactiver(MDA_Aucun, 0, true);
}

TEST(ServeurSousCharge, ASchoolBehindOneOrdinaryAddressIsBlackListedWithAHint) {
  // At the medium level each connection counts 20 until its login: the 15th of
  // posts logging in at once from one address black-lists it, and the line says
  // that 14 others from there were still logging in.
  ssc::TJournalCapture journal;
  TKoServeur serveur;
  AppliquerNiveauSecurite(serveur.ListeNoire, 3, true, false, false);
  TCommunicationTcpServeur* tcp = serveur.GetCommunicationTcp();
  tcp->portLocal = "0";
  tcp->limites = ssc::LimitesRelais();
  tcp->HorlogeMonotone = [] { return uint64_t(1000000); };
  ASSERT_TRUE(tcp->Activer());
  std::vector<std::unique_ptr<ssc::TSocketBrute>> postes;
  for (int i = 0; i < 15; ++i) postes.push_back(std::make_unique<ssc::TSocketBrute>("127.0.0.9", tcp->PortEcoute()));
  ASSERT_TRUE(AttendreCondition([&] { return journal.Contient("127.0.0.9 mise en liste noire"); }, 5000));
  EXPECT_TRUE(journal.Contient("14 autres connexions de cette adresse")) << journal.lignes.back();
  EXPECT_FALSE(serveur.ListeNoire.EstAutorise("127.0.0.9"));
}

// On a relay a silent connection gives its place up first; one whose first frame came while the
// relay was busy has spoken all the same, and keeps its place.
TEST(ServeurSousCharge, ARelayDoesNotCutAConnectionWhoseFirstFrameWaitsUnread) {
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, {"--spr", "Sup3rSecret", "--user", "DUP:dupont:secret1"});
  ASSERT_TRUE(principal.Pret());
  TRelaisTest relais;
  TCommunicationTcpServeur* t = relais.serveur.GetCommunicationTcp();
  t->limites = ssc::LimitesRelais();
  t->limites.avantLoginTotal = 2;
  ASSERT_TRUE(relais.Demarrer(principal.portTcp, "Sup3rSecret"));
  // The post is the older.
  ssc::TSocketBrute poste("127.0.12.2", relais.Port());
  ASSERT_TRUE(AttendreCondition([&] { return poste.Ident() != 0; }, 5000));
  ssc::TSocketBrute muet("127.0.12.1", relais.Port());
  ASSERT_TRUE(AttendreCondition([&] { return muet.Ident() != 0; }, 5000));
  ssc::Patienter(50);
  // The post speaks, and a newcomer comes, before the relay's loop turns again: the newcomer takes
  // the silent one's place, not the post's.
  ASSERT_TRUE(poste.Parler());
  ssc::TSocketBrute nouveau("127.0.12.3", relais.Port());
  ASSERT_TRUE(AttendreCondition([&] { return muet.Fermee(); }, 5000));
  ssc::Patienter(200);
  EXPECT_FALSE(poste.Fermee());
  EXPECT_FALSE(nouveau.Fermee());
  EXPECT_NE(nouveau.Ident(), 0);
}

TEST(ServeurSousCharge, ARelayHoldsTheSubConnectionsOfAChurnThatSpeaksOnceToTheRates) {
  // Twice: 200 connections from fresh addresses over 50 networks each take a free place, read
  // their ident, speak once and leave, as fast as the relay answers; then a post from a /24 of
  // its own logs in. What the churn asks the main server is held to the overall rate (20 a
  // second, 15 at once for clean newcomers), and the post still gets in.
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, {"--spr", "Sup3rSecret", "--user", "DUP:dupont:secret1"});
  ASSERT_TRUE(principal.Pret());
  TRelaisTest relais;
  TCommunicationTcpServeur* t = relais.serveur.GetCommunicationTcp();
  t->limites = ssc::LimitesRelais();
  ASSERT_TRUE(relais.Demarrer(principal.portTcp, "Sup3rSecret"));
  TClientTest temoin;
  ASSERT_TRUE(temoin.Connecter(principal.portTcp, "DUP", "dupont", "secret1"));
  int n = 0;
  for (int manche = 0; manche < 2; ++manche) {
    SCOPED_TRACE(manche);
    uint32_t ouvertes = 0, maxi = 0, avant = 0, apres = 0;
    ASSERT_TRUE(ssc::SousConnexions(temoin, 0, ouvertes, maxi, avant));
    const auto debut = std::chrono::steady_clock::now();
    for (int lot = 0; lot < 10; ++lot) {
      std::vector<std::unique_ptr<ssc::TSocketBrute>> baratte;
      for (int i = 0; i < 20; ++i, ++n) {
        const std::string source =
            "127." + std::to_string(60 + n % 50) + "." + std::to_string(n / 50 % 250) + "." + std::to_string(1 + n / 12500);
        baratte.push_back(std::make_unique<ssc::TSocketBrute>(source.c_str(), relais.Port()));
      }
      ASSERT_TRUE(AttendreCondition(
          [&] {
            for (auto& b : baratte)
              if (!b->Parler()) return false;
            return true;
          },
          5000));
      ssc::Patienter(20);
    }
    const double secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    ssc::Patienter(300);
    ASSERT_TRUE(ssc::SousConnexions(temoin, 0, ouvertes, maxi, apres));
    EXPECT_LE(double(apres - avant), 15 + 20 * (secondes + 0.3) + 1) << secondes;
    TClientTest poste;
    poste.GetCommunicationTcp()->adresseLocale = "127.0.21." + std::to_string(1 + manche);
    EXPECT_TRUE(poste.Connecter(relais.Port(), "DUP", "dupont", "secret1") && poste.resultatLogin == LoginOk);
    poste.Desactiver(MDA_Aucun, 0, true);
  }
  temoin.Desactiver(MDA_Aucun, 0, true);
}

TEST(ServeurSousCharge, ARelayTellsEveryNewcomerItsIdentAndCutsTheLongestSilentFirst) {
  // The table (20 places) full of silent connections; twice, a burst of 26 newcomers comes while
  // the relay's loop is busy, so that it takes them all at once: the 20 that were silent longest
  // go, then the first 6 of the burst, but every newcomer has been told its ident before.
  TProcessusServeurTest principal(VESTRAL_SERVEUR_TEST, {"--spr", "Sup3rSecret", "--user", "DUP:dupont:secret1"});
  ASSERT_TRUE(principal.Pret());
  TRelaisTest relais;
  TCommunicationTcpServeur* t = relais.serveur.GetCommunicationTcp();
  t->limites = ssc::LimitesRelais();
  t->limites.avantLoginTotal = 20;
  ASSERT_TRUE(relais.Demarrer(principal.portTcp, "Sup3rSecret"));
  std::vector<std::unique_ptr<ssc::TSocketBrute>> tenues;
  for (int i = 0; i < 20; ++i)
    tenues.push_back(std::make_unique<ssc::TSocketBrute>(("127.0.25." + std::to_string(1 + i)).c_str(), relais.Port()));
  ASSERT_TRUE(AttendreCondition(
      [&] {
        for (auto& s : tenues)
          if (s->Ident() == 0) return false;
        return true;
      },
      5000));
  for (int manche = 0; manche < 2; ++manche) {
    SCOPED_TRACE(manche);
    ssc::Patienter(50);
    std::vector<std::unique_ptr<ssc::TSocketBrute>> rafale;
    for (int i = 0; i < 26; ++i)
      rafale.push_back(std::make_unique<ssc::TSocketBrute>(
          ("127.0." + std::to_string(26 + manche) + "." + std::to_string(1 + i)).c_str(), relais.Port()));
    ASSERT_TRUE(AttendreCondition(
        [&] {
          for (auto& s : tenues)
            if (!s->Fermee()) return false;
          for (int i = 0; i < 6; ++i)
            if (!rafale[size_t(i)]->Fermee()) return false;
          return true;
        },
        5000));
    ssc::Patienter(100);
    for (int i = 0; i < 26; ++i) {
      EXPECT_NE(rafale[size_t(i)]->Ident(), 0) << i;
      EXPECT_EQ(rafale[size_t(i)]->Fermee(), i < 6) << i;
    }
    rafale.erase(rafale.begin(), rafale.begin() + 6);
    tenues = std::move(rafale);
  }
}
