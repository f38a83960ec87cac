// The real vestral-relais (its own data folder, the link limits of its
// settings) between the stand-in main server and loopback peers.
//
// ClientsSousAttaque: 50 well-behaved clients loop echo requests through the
// relay, alone, then beside attackers: one peer flooding version requests that
// never reads, 200 slowloris and 200 silent connections (from 20 addresses
// each, so that together they overrun the relay's pre-login total), a garbage
// sender, and a flood of valid presence requests from 50 sources while one
// honest asker keeps asking; new clients keep logging in during the attack (one a round, by turns from the
// privileged address and from addresses of their own).
// Counters: p50/p99 round trip (ms), failed logins (before and during the
// attack) and requests, presence answers the honest asker got, the relay's RSS
// (MB) idle, peak under attack and 15 s after; for the slowloris and silent
// connections, how many were still open past the login delay plus 5 s and the
// longest any stayed open (s).
//
// Counters also give the p99 ratio under attack to alone, and the logins during
// the attack of new clients from addresses outside the privileged range, each
// from an address of its own.
//
// Renouvellement: 256 silent connections from 100 addresses fill the relay's
// pre-login table; a churner then reconnects from those addresses (each under
// its own rate, 40 a second in all) while 40 posts from addresses that hold no
// place log in, one every 250 ms; counters: how many logged in within 10 s and
// the sub-connections the main server was asked for per second.
//
// Baratte: a churner from 1,000 to 131,072 addresses (more than the door
// remembers) opens 1,000 silent connections a second (each held until the relay
// closes it, 2 s at most); after 6 s, 80 posts from addresses of their own
// start logging in, one every 200 ms; counters: how many logged in, their share
// (%), the p50/p99 of their logins (ms, from the connect to the answer) and the
// relay's CPU meanwhile (% of a core).
//
// BaratteEtalee: a churner over every /16 of 127/8 (or all but the posts'), from
// fresh addresses at 333 to 5,000 a second, each connection held silent until the
// relay closes it; after a while 80 posts from one /24 (where a post logged in
// before, or not) start logging in, one every 200 ms; counters: how many logged
// in, the p50/p99 of their logins (ms) and the sub-connections the main server was
// asked for per second while the churn ran.
//
// BaratteParlante: a churner over every /16 from fresh addresses at 400 or 1,400
// a second, each connection reading its ident, speaking once and leaving (and
// once after a patient attacker logged in from 200 /24s, half its tries from
// those); after 6 s 80 posts from a fresh /24 log in, one every 200 ms;
// counters: how many logged in, the p50/p99 of their logins (ms) and the
// sub-connections the main server was asked for per second while the churn ran.
//
// Porte: the door alone, its table full, under arrivals from 5,000 to 131,072
// addresses that never log in (each refused or cut is reported, as the server
// does), as a server end decides them and as a relay does (every place silent);
// time per arrival.
//
// BaratteEcole: one host behind a privileged address opens 3,000 silent
// connections a second for 10 s; counters: the sub-connections the main server
// was asked for per second, and the logins of 20 posts from addresses of their
// own meanwhile.
//
// BaratteMemeAdresse: the same host opens 1,000 or 3,000 silent connections a
// second for 12 s, each dropped after 100 ms, while 80 posts behind that same
// privileged address log in, one every 100 ms from the second second on;
// counters: how many logged in, their login p99 (ms), the sub-connections the
// main server was asked for per second and the relay's CPU (% of a core).
//
// FileAttente: an attacker from 1,000 addresses opens 500 silent connections a
// second; after 3 s the main server stops answering for 3 s, so that the
// relay's places all wait upstream and its waiting line fills; 30 posts from
// addresses of their own arrive during the stop; counters: how many logged in.
//
// InondationPresence: 20,000 presence requests a second from 8,192 addresses
// for 10 s while new clients log in one after another from addresses of their
// own; counters: the relay's CPU (% of a core), the logins, failed ones and
// their p50/p99 (ms).
//
// Ecole: 80 or 300 posts behind one privileged address log in at once;
// counters: how many at the first try, and the seconds until the last.
//
// DemiConnexions: connections from many addresses (10,000 from 100, 2,000 from
// 2,000) that never send a byte are opened, held and released; counters: the
// seconds until a new client is logged in and answered, the most
// sub-connections the main server held at once and how many it opened per
// second while they were opened and held, and while held once the relay's
// table is full (counted by the stand-in).
//
// Descripteurs: the relay started under a soft and a hard limit of descriptors
// (1,024 both; 1,024 under 65,536, the unit's; 65,536 both; a limit above this
// program's own hard one is lowered to it, the counters say); 1,100 or 2,000
// posts log in by waves of 100; counters: how many logged in, how many were left unanswered, the
// relay's CPU over the next 10 s with every session idle (% of a core) and its
// lines about the limit.
//
// TramesPartielles: 256 connections that never log in (16 from each of 16
// addresses, the relay's pre-login limits) each send the header of a 10 MiB
// frame and as much of the rest as the relay takes, for 5 s; counters: the
// relay's RSS idle and at its peak (MB), and how many of them it cut.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "link/AdmissionConnexions.h"
#include "link/ConnexionLien.h"
#include "link/testsupport/PairesTest.cpp"  // test helpers, compiled into this program
#include "link/testsupport/ServeurTest.h"
#include "platform/BoucleEvenements.h"
#include "relay/testsupport/PortsEssai.cpp"  // test helpers, compiled into this program
#include "relay/testsupport/RelaisReel.cpp"

namespace LinkHostileBench_detail {

namespace fs = std::filesystem;
using Horloge = std::chrono::steady_clock;
const std::string MotDePasseSpr = "Sup3rSecret";

std::string CheminServeur() {
  if (const char* e = std::getenv("VESTRAL_SERVEUR_TEST")) return e;
  return VESTRAL_SERVEUR_TEST;
}

std::string CheminRelais() {
  if (const char* e = std::getenv("VESTRAL_RELAIS")) return e;
  return VESTRAL_RELAIS_BIN;
}

double RssMo(qint64 aPid) {
  std::ifstream f("/proc/" + std::to_string(aPid) + "/status");
  std::string l;
  while (std::getline(f, l))
    if (l.rfind("VmRSS:", 0) == 0) return std::atof(l.c_str() + 6) / 1024.0;
  return 0;
}

void Pomper(int aMs) {
  TBoucleEvenements::Instance().AttendreQue([] { return false; }, aMs);
}

sockaddr_in Adresse(const char* aIp, uint16_t aPort) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(aPort);
  ::inet_pton(AF_INET, aIp, &a.sin_addr);
  return a;
}

// A blocking connect from aSource (then non-blocking), or -1.
int Connecter(const char* aSource, uint16_t aPort, int aTamponReception = 0) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (aTamponReception > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &aTamponReception, sizeof aTamponReception);
  sockaddr_in a = Adresse(aSource, 0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  sockaddr_in s = Adresse("127.0.0.1", aPort);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&s), sizeof s) != 0) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

// A link frame (version 1, compressed) around a bare message.
std::vector<uint8_t> Trame(const uint8_t* aMessage, size_t aTaille) {
  std::vector<uint8_t> t(6 + compressBound(aTaille));
  uLongf n = t.size() - 6;
  compress2(t.data() + 6, &n, aMessage, aTaille, 9);
  t.resize(6 + n);
  t[0] = 1;
  t[1] = 1;
  for (int i = 0; i < 4; ++i) t[2 + i] = uint8_t(n >> (8 * i));
  return t;
}

std::vector<uint8_t> TrameEntete(uint32_t aCode, int32_t aIdent) {
  uint8_t m[15] = {1, 0};
  for (int i = 0; i < 4; ++i) m[2 + i] = uint8_t(aCode >> (8 * i));
  for (int i = 0; i < 4; ++i) m[6 + i] = uint8_t(uint32_t(aIdent) >> (8 * i));
  m[10] = 2;
  return Trame(m, sizeof m);
}

// CM_DEMANDER_PRESENCE from a client of "VESTRAL", as a peer builds it.
std::vector<uint8_t> TramePresence() {
  uint8_t m[27] = {1, 0};
  for (int i = 0; i < 4; ++i) m[2 + i] = uint8_t(CM_DEMANDER_PRESENCE >> (8 * i));
  m[10] = 5;
  m[11] = 12;
  m[15] = GP_Client;
  m[16] = 7;
  std::memcpy(m + 17, "VESTRAL", 7);
  return Trame(m, sizeof m);
}

// The ident the relay's first frames tell (CM_ENVOYER_IDENT_CONNEXION (0, L)), 0 while not whole.
int32_t IdentDans(const std::vector<uint8_t>& aLu) {
  for (size_t p = 0; p + 6 <= aLu.size();) {
    uint32_t l = aLu[p + 2] | aLu[p + 3] << 8 | aLu[p + 4] << 16 | uint32_t(aLu[p + 5]) << 24;
    if (p + 6 + l > aLu.size()) break;
    uint8_t m[256];
    uLongf tm = sizeof m;
    if (aLu[p + 1] == 1 && uncompress(m, &tm, aLu.data() + p + 6, l) == Z_OK && tm >= 23) {
      uint32_t code = m[2] | m[3] << 8 | m[4] << 16 | uint32_t(m[5]) << 24;
      if (code == CM_ENVOYER_IDENT_CONNEXION) return int32_t(m[19] | m[20] << 8 | m[21] << 16 | uint32_t(m[22]) << 24);
    }
    p += 6 + l;
  }
  return 0;
}

// The flooder's own ident.
int32_t LireIdent(int aFd) {
  std::vector<uint8_t> lu;
  const auto fin = Horloge::now() + std::chrono::seconds(5);
  while (Horloge::now() < fin) {
    Pomper(20);
    uint8_t b[4096];
    ssize_t n;
    while ((n = ::recv(aFd, b, sizeof b, 0)) > 0) lu.insert(lu.end(), b, b + n);
    if (int32_t i = IdentDans(lu)) return i;
  }
  return 0;
}

int SocketUdp(const char* aSource) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in a = Adresse(aSource, 0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  return fd;
}

// The bench's clients come from 127.0.0.1, a school from 127.0.22.1, a churning host behind a
// privileged address from 127.60.0.1; the attackers and the other clients from elsewhere.
const std::string RelaisTxt =
    "NiveauSecurite:2;ParametreSecuriteClientServeurPrivilegiees:127.0.0.1:127.0.0.1:;"
    "ParametreSecuriteClientServeurPrivilegiees:127.0.22.1:127.0.22.1:;"
    "ParametreSecuriteClientServeurPrivilegiees:127.60.0.1:127.60.0.1:;;";

// Runs aCorps in a child process (plain sockets, no event loop) until aFin, so
// that an attack goes on while this process's loop serves its own clients.
pid_t EnFond(const std::function<void()>& aCorps) {
  pid_t p = ::fork();
  if (p == 0) {
    aCorps();
    ::_exit(0);
  }
  return p;
}

void Arreter(pid_t aPid) {
  if (aPid <= 0) return;
  ::kill(aPid, SIGKILL);
  ::waitpid(aPid, nullptr, 0);
}

void OuvrirFichiers() {
  rlimit r{};
  ::getrlimit(RLIMIT_NOFILE, &r);
  r.rlim_cur = r.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &r);
}

// Silent connections from the addresses aSource gives (by their rank), aParSeconde
// a second until aDuree has passed, each held until the relay closes it or aTenueMs.
void Baratter(uint16_t aPort, const std::function<std::string(long)>& aSource, int aParSeconde, int aTenueMs,
              std::chrono::seconds aDuree) {
  struct TOuverte {
    int fd;
    Horloge::time_point t;
  };
  std::deque<TOuverte> ouvertes;
  const sockaddr_in cible = Adresse("127.0.0.1", aPort);
  const auto debut = Horloge::now();
  auto dernierRegard = debut;
  long lances = 0;
  while (Horloge::now() - debut < aDuree) {
    const auto maintenant = Horloge::now();
    const long dus = long(std::chrono::duration<double>(maintenant - debut).count() * aParSeconde);
    for (; lances < dus; ++lances) {
      const std::string source = aSource(lances);
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      if (fd < 0) break;
      sockaddr_in a = Adresse(source.c_str(), 0);
      ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
      ::connect(fd, reinterpret_cast<const sockaddr*>(&cible), sizeof cible);
      ouvertes.push_back({fd, maintenant});
    }
    while (!ouvertes.empty() && maintenant - ouvertes.front().t > std::chrono::milliseconds(aTenueMs)) {
      if (ouvertes.front().fd >= 0) ::close(ouvertes.front().fd);
      ouvertes.pop_front();
    }
    if (maintenant - dernierRegard > std::chrono::milliseconds(50)) {
      dernierRegard = maintenant;
      char b[2048];
      for (auto& o : ouvertes) {
        if (o.fd < 0) continue;
        ssize_t r;
        while ((r = ::recv(o.fd, b, sizeof b, MSG_DONTWAIT)) > 0) {
        }
        if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN)) {
          ::close(o.fd);
          o.fd = -1;
        }
      }
    }
    ::usleep(1000);
  }
}

// From aAdresses addresses under 127.<aReseau>, 250 to a /24.
void Baratter(uint16_t aPort, int aReseau, int aAdresses, int aParSeconde, int aTenueMs, std::chrono::seconds aDuree) {
  Baratter(
      aPort,
      [=](long aRang) {
        const int n = int(aRang % aAdresses);
        return "127." + std::to_string(aReseau + n / 62500) + "." + std::to_string(n / 250 % 250) + "." +
               std::to_string(1 + n % 250);
      },
      aParSeconde, aTenueMs, aDuree);
}

// Connections from the addresses aSource gives, aParSeconde a second until aDuree has passed: each
// reads its ident, speaks once (a version request) and leaves; one told nothing within 2 s leaves.
void BaratterParlant(uint16_t aPort, const std::function<std::string(long)>& aSource, int aParSeconde,
                     std::chrono::seconds aDuree) {
  struct TOuverte {
    int fd;
    Horloge::time_point t;
    std::vector<uint8_t> lu;
  };
  std::deque<TOuverte> ouvertes;
  const sockaddr_in cible = Adresse("127.0.0.1", aPort);
  const auto debut = Horloge::now();
  long lances = 0;
  while (Horloge::now() - debut < aDuree) {
    const auto maintenant = Horloge::now();
    const long dus = long(std::chrono::duration<double>(maintenant - debut).count() * aParSeconde);
    for (; lances < dus; ++lances) {
      const std::string source = aSource(lances);
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      if (fd < 0) break;
      sockaddr_in a = Adresse(source.c_str(), 0);
      ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
      ::connect(fd, reinterpret_cast<const sockaddr*>(&cible), sizeof cible);
      ouvertes.push_back({fd, maintenant, {}});
    }
    for (auto& o : ouvertes) {
      if (o.fd < 0) continue;
      uint8_t b[2048];
      ssize_t r;
      while ((r = ::recv(o.fd, b, sizeof b, MSG_DONTWAIT)) > 0) o.lu.insert(o.lu.end(), b, b + r);
      const bool fermee = r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN);
      if (const int32_t ident = fermee ? 0 : IdentDans(o.lu)) {
        const auto t = TrameEntete(CM_DEMANDER_INFOS_VERSION, ident);
        ::send(o.fd, t.data(), t.size(), MSG_NOSIGNAL);
      } else if (!fermee && maintenant - o.t < std::chrono::seconds(2)) {
        continue;
      }
      ::close(o.fd);
      o.fd = -1;
    }
    std::erase_if(ouvertes, [](const TOuverte& o) { return o.fd < 0; });
    ::usleep(1000);
  }
  for (auto& o : ouvertes)
    if (o.fd >= 0) ::close(o.fd);
}

// The aRang-th of aAdresses addresses spread over every /16 of 127/8 (each try in
// the next /16, then the next /24), or over all but 127.0 when aEpargne.
std::string SourceEtalee(long aRang, long aAdresses, bool aEpargne) {
  const long reseaux = aEpargne ? 255 : 256, i = aRang % aAdresses;
  return "127." + std::to_string((aEpargne ? 1 : 0) + i % reseaux) + "." + std::to_string(i / reseaux % 256) + "." +
         std::to_string(1 + i / reseaux / 256 % 254);
}

// CPU seconds the process has used (user and system).
double SecondesCpu(pid_t aPid) {
  std::ifstream f("/proc/" + std::to_string(aPid) + "/stat");
  std::string l((std::istreambuf_iterator<char>(f)), {});
  const size_t fin = l.rfind(')');
  if (fin == std::string::npos) return 0;
  std::istringstream champs(l.substr(fin + 2));
  std::string c;
  double utime = 0, stime = 0;
  for (int i = 0; i <= 12 && champs >> c; ++i) {
    if (i == 11) utime = std::atof(c.c_str());
    if (i == 12) stime = std::atof(c.c_str());
  }
  return (utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

// VESTRAL_ATTAQUES (comma list of inondation, lents, muets, dechets, presence) picks the attackers; all by default.
bool Attaque(const char* aNom) {
  const char* e = std::getenv("VESTRAL_ATTAQUES");
  return !e || std::string(",").append(e).append(",").find(std::string(",") + aNom + ",") != std::string::npos;
}

// A connection of an attacker that never logs in: when it opened, when the relay closed it.
struct TPairMuet {
  int fd = -1;
  Horloge::time_point ouverte;
  double fermeeApresS = -1;  // -1 while open
  // Reads what waits; notes the close (end of stream or reset).
  void Observer() {
    if (fd < 0) return;
    char b[4096];
    ssize_t n;
    while ((n = ::recv(fd, b, sizeof b, MSG_DONTWAIT)) > 0) {
    }
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      fermeeApresS = std::chrono::duration<double>(Horloge::now() - ouverte).count();
      ::close(fd);
      fd = -1;
    }
  }
};

struct TAttaque {
  int inondation = -1;
  std::vector<uint8_t> lot;
  size_t envoyes = 0;
  std::vector<TPairMuet> lents, muets;
  int dechets = -1;
  std::vector<int> sourcesPresence;  // 50 flooding sources
  int demandeur = -1;                // one honest presence asker
  std::vector<uint8_t> presence;
  sockaddr_in relaisUdp{};
  std::mt19937 alea{42};
  Horloge::time_point dernierOctet = Horloge::now(), derniereDemande = Horloge::now();
  int demandes = 0, reponses = 0;
  bool enAttente = false;

  void Demarrer(uint16_t aPort, uint16_t aPortUdp) {
    if (Attaque("inondation")) {
      inondation = Connecter("127.0.0.2", aPort, 4096);
      const int32_t ident = LireIdent(inondation);
      const auto t = TrameEntete(CM_DEMANDER_INFOS_VERSION, ident);
      for (int i = 0; i < 2000; ++i) lot.insert(lot.end(), t.begin(), t.end());
    }
    for (int i = 0; i < 200; ++i) {
      const std::string n = std::to_string(1 + i % 20);
      if (Attaque("lents"))
        if (int fd = Connecter(("127.0.4." + n).c_str(), aPort); fd >= 0) lents.push_back({fd, Horloge::now()});
      if (Attaque("muets"))
        if (int fd = Connecter(("127.0.5." + n).c_str(), aPort); fd >= 0) muets.push_back({fd, Horloge::now()});
    }
    if (Attaque("dechets")) dechets = Connecter("127.0.0.5", aPort);
    presence = TramePresence();
    relaisUdp = Adresse("127.0.0.1", aPortUdp);
    if (Attaque("presence"))
      for (int i = 1; i <= 50; ++i) sourcesPresence.push_back(SocketUdp(("127.0.2." + std::to_string(i)).c_str()));
    demandeur = SocketUdp("127.0.0.1");
  }
  // One step of every attacker (never blocks); the honest asker asks every 100 ms.
  void Tour() {
    // Whole frames only: a partial send is resumed where it stopped.
    for (ssize_t n = 1; inondation >= 0 && n > 0;) {
      n = ::send(inondation, lot.data() + envoyes, lot.size() - envoyes, MSG_NOSIGNAL);
      if (n > 0) envoyes = (envoyes + size_t(n)) % lot.size();
    }
    if (Horloge::now() - dernierOctet > std::chrono::seconds(1)) {
      dernierOctet = Horloge::now();
      for (auto& l : lents)
        if (l.fd >= 0) ::send(l.fd, "\x01", 1, MSG_NOSIGNAL);
    }
    for (auto* l : {&lents, &muets})
      for (auto& p : *l) p.Observer();
    if (dechets >= 0) {
      std::vector<uint8_t> d(4096);
      for (auto& o : d) o = uint8_t(alea());
      if (::send(dechets, d.data(), d.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN) {
        ::close(dechets);
        dechets = -1;
      }
    }
    char b[2048];
    for (int fd : sourcesPresence) {
      for (int i = 0; i < 4; ++i)
        ::sendto(fd, presence.data(), presence.size(), 0, reinterpret_cast<const sockaddr*>(&relaisUdp),
                 sizeof relaisUdp);
      while (::recv(fd, b, sizeof b, 0) > 0) {
      }
    }
    while (::recv(demandeur, b, sizeof b, 0) > 0)
      if (enAttente) {
        enAttente = false;
        ++reponses;
      }
    if (Horloge::now() - derniereDemande > std::chrono::milliseconds(100)) {
      derniereDemande = Horloge::now();
      enAttente = true;
      ++demandes;
      ::sendto(demandeur, presence.data(), presence.size(), 0, reinterpret_cast<const sockaddr*>(&relaisUdp),
               sizeof relaisUdp);
    }
  }
  ~TAttaque() {
    for (auto* l : {&lents, &muets})
      for (auto& p : *l)
        if (p.fd >= 0) ::close(p.fd);
    for (int fd : sourcesPresence) ::close(fd);
    for (int fd : {inondation, dechets, demandeur})
      if (fd >= 0) ::close(fd);
  }
};

// Of these connections: how many were still open past aLimiteS after they opened, and the longest open (s).
std::pair<int, double> Fermetures(const std::vector<TPairMuet>& aPairs, double aLimiteS) {
  int tardives = 0;
  double plusLongue = 0;
  const auto maintenant = Horloge::now();
  for (const auto& p : aPairs) {
    const double duree =
        p.fermeeApresS >= 0 ? p.fermeeApresS : std::chrono::duration<double>(maintenant - p.ouverte).count();
    if (duree > aLimiteS) ++tardives;
    plusLongue = std::max(plusLongue, duree);
  }
  return {tardives, plusLongue};
}

struct TMesure {
  std::vector<double> ms;
  int echecs = 0;
  double Centile(double q) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))];
  }
};

bool Connecte(TClientTest& aClient, uint16_t aPort) {
  return aClient.Connecter(aPort, "DUP", "dupont", "secret1") && aClient.resultatLogin == LoginOk;
}

// Sub-connections the main server opened since it started, asked by aTemoin, a
// client logged in to it directly (0 when it does not answer).
uint32_t SousConnexionsOuvertes(TClientTest& aTemoin) {
  uint8_t b[12] = {};
  if (aTemoin.RequeteAuServeur(TServeurTest::CodeSousConnexions, 0, 0, nullptr, false, b, 12) != 1) return 0;
  return LireUInt32LE(b + 8);
}

// Logins of new clients while the loop runs (with aPort: one after each round of echoes),
// from 127.0.0.1, or each from an address of its own under aReseau (127.0.aReseau.n).
struct TNouveaux {
  uint16_t port = 0;
  int reseau = 0;
  int essais = 0, rates = 0;
  std::vector<std::unique_ptr<TClientTest>> clients;
  void Un() {
    auto c = std::make_unique<TClientTest>();
    ++essais;
    if (reseau > 0)
      c->GetCommunicationTcp()->adresseLocale =
          "127.0." + std::to_string(reseau + essais / 250) + "." + std::to_string(1 + essais % 250);
    if (!Connecte(*c, port)) ++rates;
    clients.push_back(std::move(c));
  }
};

// Posts that start logging in now and finish on the main loop.
struct TPostes {
  std::vector<std::unique_ptr<TClientTest>> clients;
  // When each started, and how long its login took (ms; noted by Suivre, -1 until then).
  std::vector<Horloge::time_point> debuts;
  std::vector<double> loginsMs;
  void Suivre() {
    for (size_t i = 0; i < clients.size(); ++i)
      if (loginsMs[i] < 0 && clients[i]->loginRecu && clients[i]->resultatLogin == LoginOk)
        loginsMs[i] = std::chrono::duration<double, std::milli>(Horloge::now() - debuts[i]).count();
  }
  // Of the logins noted, the centile q (ms).
  double Centile(double q) const {
    TMesure m;
    for (double ms : loginsMs)
      if (ms >= 0) m.ms.push_back(ms);
    return m.Centile(q);
  }
  void Lancer(uint16_t aPort, const std::string& aSource) {
    debuts.push_back(Horloge::now());
    loginsMs.push_back(-1);
    auto p = std::make_unique<TClientTest>();
    TClientTest* c = p.get();
    c->GetCommunicationTcp()->adresseLocale = aSource;
    c->StatutDemande = DemandeModif;
    c->DefinirServeur("127.0.0.1", std::to_string(aPort));
    c->SurCommunicationPrete = [c](TKoClientServeur*, int32_t) { c->Identifier(0, {"DUP", "dupont", "secret1", ""}); };
    c->Activer(CommunicationTcp);
    clients.push_back(std::move(p));
  }
  int Finis() const {
    int n = 0;
    for (auto& c : clients) n += c->loginRecu || !c->GetTcpActif();
    return n;
  }
  int Connectes() const {
    int n = 0;
    for (auto& c : clients) n += c->loginRecu && c->resultatLogin == LoginOk;
    return n;
  }
  ~TPostes() {
    for (auto& c : clients) c->Desactiver(MDA_Aucun, 0, true);
  }
};

// Each client in turn sends one echo and waits for it, for aDuree.
void Boucle(std::vector<std::unique_ptr<TClientTest>>& aClients, TMesure& aMesure, std::chrono::seconds aDuree,
            TAttaque* aAttaque, double* aPic, qint64 aPid, TNouveaux* aNouveaux = nullptr,
            TNouveaux* aAutres = nullptr) {
  const auto fin = Horloge::now() + aDuree;
  for (int tour = 0; Horloge::now() < fin; ++tour) {
    for (auto& c : aClients) {
      if (aAttaque) aAttaque->Tour();
      const auto t0 = Horloge::now();
      std::string r;
      if (Echo(*c, "bonjour", r) != 1) ++aMesure.echecs;
      aMesure.ms.push_back(std::chrono::duration<double, std::milli>(Horloge::now() - t0).count());
    }
    // One new login a round, as before there were two kinds: the logins are this
    // program's work too, and would weigh on the round trips it measures.
    if (aAutres && tour % 2)
      aAutres->Un();
    else if (aNouveaux)
      aNouveaux->Un();
    if (aPic) *aPic = std::max(*aPic, RssMo(aPid));
  }
}

// The stand-in main server and the real relay in front of it.
struct TBanc {
  TProcessusServeurTest serveur{CheminServeur(), {"--spr", MotDePasseSpr, "--user", "DUP:dupont:secret1"}};
  std::optional<TRelaisReel> relais;
  std::vector<std::string> avantRelais;
  // False, with the case skipped, when either does not start.
  bool Pret(benchmark::State& aState) {
    if (!serveur.Pret()) {
      aState.SkipWithError("stand-in not ready");
      return false;
    }
    relais.emplace(CheminRelais(), serveur.portTcp, MotDePasseSpr, RelaisTxt, avantRelais);
    if (!relais->Pret()) {
      aState.SkipWithError(("relay not ready: " + relais->Sortie()).c_str());
      return false;
    }
    return true;
  }
};

}  // namespace LinkHostileBench_detail

namespace lhb = LinkHostileBench_detail;

static void ClientsSousAttaque(benchmark::State& aState) {
  TBoucleEvenements::Instance();
  lhb::TBanc banc;
  if (!banc.Pret(aState)) return;
  TRelaisReel& relais = *banc.relais;
  for (auto _ : aState) {
    std::vector<std::unique_ptr<TClientTest>> clients;
    int loginsRates = 0;
    for (int i = 0; i < 50; ++i) {
      auto c = std::make_unique<TClientTest>();
      if (!lhb::Connecte(*c, relais.portTcp))
        ++loginsRates;
      else
        clients.push_back(std::move(c));
    }
    lhb::Pomper(1000);
    const double repos = lhb::RssMo(relais.pid);
    lhb::TMesure seuls, attaques;
    lhb::Boucle(clients, seuls, std::chrono::seconds(10), nullptr, nullptr, 0);
    double pic = repos;
    int demandesPresence = 0, reponsesPresence = 0;
    lhb::TNouveaux nouveaux, autres;
    nouveaux.port = autres.port = relais.portTcp;
    autres.reseau = 21;
    std::pair<int, double> lents{0, 0}, muets{0, 0};
    int nombreLents = 0, nombreMuets = 0;
    // Connections that never log in are closed within the login delay (the relay's default) plus 5 s.
    const double limiteS = DelaiLoginParDefaut / 1000.0 + 5;
    {
      lhb::TAttaque attaque;
      attaque.Demarrer(relais.portTcp, relais.portUdp);
      // New logins during the attack too: at once, then after each round of echoes.
      for (int i = 0; i < 5; ++i) {
        attaque.Tour();
        nouveaux.Un();
        autres.Un();
      }
      lhb::Boucle(clients, attaques, std::chrono::seconds(20), &attaque, &pic, relais.pid, &nouveaux, &autres);
      // The attack goes on until the last never-logged connection is past its limit.
      lhb::Horloge::time_point derniere = lhb::Horloge::now();
      for (auto* l : {&attaque.lents, &attaque.muets})
        for (auto& p : *l) derniere = std::max(derniere, p.ouverte);
      while (lhb::Horloge::now() < derniere + std::chrono::duration<double>(limiteS + 1)) {
        attaque.Tour();
        lhb::Pomper(50);
      }
      lents = lhb::Fermetures(attaque.lents, limiteS);
      muets = lhb::Fermetures(attaque.muets, limiteS);
      nombreLents = int(attaque.lents.size());
      nombreMuets = int(attaque.muets.size());
      demandesPresence = attaque.demandes;
      reponsesPresence = attaque.reponses;
      for (auto* n : {&nouveaux, &autres})
        for (auto& c : n->clients) c->Desactiver(MDA_Aucun, 0, true);
    }
    lhb::Pomper(15000);
    const double apres = lhb::RssMo(relais.pid);
    aState.counters["p50_seuls_ms"] = seuls.Centile(0.5);
    aState.counters["p99_seuls_ms"] = seuls.Centile(0.99);
    aState.counters["p50_attaque_ms"] = attaques.Centile(0.5);
    aState.counters["p99_attaque_ms"] = attaques.Centile(0.99);
    aState.counters["p99_rapport"] = seuls.Centile(0.99) > 0 ? attaques.Centile(0.99) / seuls.Centile(0.99) : 0;
    aState.counters["echecs_requetes"] = seuls.echecs + attaques.echecs;
    aState.counters["logins_rates"] = loginsRates + nouveaux.rates;
    aState.counters["logins_attaque"] = nouveaux.essais;
    aState.counters["logins_attaque_rates"] = nouveaux.rates;
    aState.counters["logins_attaque_autres"] = autres.essais;
    aState.counters["logins_attaque_autres_rates"] = autres.rates;
    aState.counters["lents"] = nombreLents;
    aState.counters["lents_ouverts_apres_limite"] = lents.first;
    aState.counters["lents_plus_longue_s"] = lents.second;
    aState.counters["muets"] = nombreMuets;
    aState.counters["muets_ouverts_apres_limite"] = muets.first;
    aState.counters["muets_plus_longue_s"] = muets.second;
    aState.counters["presence_demandes"] = demandesPresence;
    aState.counters["presence_reponses"] = reponsesPresence;
    aState.counters["rss_repos_mo"] = repos;
    aState.counters["rss_pic_mo"] = pic;
    aState.counters["rss_apres_mo"] = apres;
    for (auto& c : clients) c->Desactiver(MDA_Aucun, 0, true);
  }
}
BENCHMARK(ClientsSousAttaque)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

static void DemiConnexions(benchmark::State& aState) {
  rlimit r{};
  ::getrlimit(RLIMIT_NOFILE, &r);
  r.rlim_cur = r.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &r);
  const int nombre = int(aState.range(0));
  const int adresses = int(aState.range(1));
  if (rlim_t(nombre + 512) > r.rlim_cur) {
    aState.SkipWithError("not enough file descriptors");
    return;
  }
  TBoucleEvenements::Instance();
  lhb::TBanc banc;
  if (!banc.Pret(aState)) return;
  TProcessusServeurTest& serveur = banc.serveur;
  TRelaisReel& relais = *banc.relais;
  // A direct client of the main server asks it for its sub-connection count.
  TClientTest temoin;
  if (!lhb::Connecte(temoin, serveur.portTcp)) {
    aState.SkipWithError("direct login failed");
    return;
  }
  uint32_t total = 0;
  auto sousConnexions = [&](uint32_t aValeur, uint32_t& aOuvertes, uint32_t& aMax) {
    uint8_t b[12] = {};
    if (temoin.RequeteAuServeur(TServeurTest::CodeSousConnexions, aValeur, 0, nullptr, false, b, 12) != 1) return false;
    aOuvertes = LireUInt32LE(b);
    aMax = LireUInt32LE(b + 4);
    total = LireUInt32LE(b + 8);
    return true;
  };
  for (auto _ : aState) {
    uint32_t ouvertes = 0, maxi = 0;
    sousConnexions(1, ouvertes, maxi);
    const uint32_t totalAvant = total;
    const auto debutInondation = lhb::Horloge::now();
    const double repos = lhb::RssMo(relais.pid);
    std::vector<int> fds;
    fds.reserve(size_t(nombre));
    const sockaddr_in cible = lhb::Adresse("127.0.0.1", relais.portTcp);
    for (int i = 0; i < nombre; ++i) {
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      const int n = i % adresses;
      const std::string source = "127.3." + std::to_string(n / 250) + "." + std::to_string(1 + n % 250);
      sockaddr_in a = lhb::Adresse(source.c_str(), 0);
      ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
      ::connect(fd, reinterpret_cast<const sockaddr*>(&cible), sizeof cible);
      fds.push_back(fd);
      if (i % 500 == 499) lhb::Pomper(10);
    }
    // Held a while (the main server's count is asked meanwhile), then released at once.
    // The rate while held is taken once the table has filled (after the first second).
    uint32_t maxTenues = 0, totalOuvertes = 0;
    auto debutTenue = lhb::Horloge::now();
    for (int i = 0; i < 15; ++i) {
      lhb::Pomper(200);
      if (sousConnexions(0, ouvertes, maxi)) maxTenues = std::max(maxTenues, maxi);
      if (i == 4) {
        totalOuvertes = total;
        debutTenue = lhb::Horloge::now();
      }
    }
    const double pic = lhb::RssMo(relais.pid);
    sousConnexions(0, ouvertes, maxi);
    const double dureeInondation = std::chrono::duration<double>(lhb::Horloge::now() - debutInondation).count();
    const double ouvertesParSeconde = (total - totalAvant) / dureeInondation;
    const double ouvertesParSecondeTenue =
        (total - totalOuvertes) / std::chrono::duration<double>(lhb::Horloge::now() - debutTenue).count();
    for (int fd : fds) ::close(fd);
    const auto t0 = lhb::Horloge::now();
    bool servi = false;
    double reprise = -1;
    while (lhb::Horloge::now() - t0 < std::chrono::seconds(60) && !servi) {
      TClientTest c;
      std::string reponse;
      servi = lhb::Connecte(c, relais.portTcp) && Echo(c, "bonjour", reponse) == 1;
      if (servi) reprise = std::chrono::duration<double>(lhb::Horloge::now() - t0).count();
      c.Desactiver(MDA_Aucun, 0, true);
    }
    lhb::Pomper(2000);
    sousConnexions(0, ouvertes, maxi);
    lhb::Pomper(15000);
    aState.counters["reprise_s"] = reprise;
    aState.counters["sous_connexions_max"] = std::max(maxi, maxTenues);
    aState.counters["sous_connexions_apres"] = ouvertes;
    aState.counters["sous_connexions_par_s"] = ouvertesParSeconde;
    aState.counters["sous_connexions_par_s_tenues"] = ouvertesParSecondeTenue;
    aState.counters["limite_avant_login"] = LireLimitesServeur().avantLoginTotal;
    aState.counters["rss_repos_mo"] = repos;
    aState.counters["rss_pic_mo"] = pic;
    aState.counters["rss_apres_mo"] = lhb::RssMo(relais.pid);
  }
  temoin.Desactiver(MDA_Aucun, 0, true);
}
BENCHMARK(DemiConnexions)
    ->Args({10000, 100})
    ->Args({2000, 2000})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

static void TramesPartielles(benchmark::State& aState) {
  TBoucleEvenements::Instance();
  lhb::TBanc banc;
  if (!banc.Pret(aState)) return;
  TRelaisReel& relais = *banc.relais;
  for (auto _ : aState) {
    lhb::Pomper(1000);
    const double repos = lhb::RssMo(relais.pid);
    // The header of a 10 MiB frame, then its bytes.
    std::vector<uint8_t> morceau(65536, 0x55);
    const uint32_t longueur = 10485760;
    const uint8_t entete[6] = {
        1, 1, uint8_t(longueur), uint8_t(longueur >> 8), uint8_t(longueur >> 16), uint8_t(longueur >> 24)};
    struct TPair {
      int fd;
      size_t envoyes;
    };
    std::vector<TPair> pairs;
    for (int i = 0; i < 256; ++i) {
      const std::string source = "127.0.6." + std::to_string(1 + i % 16);
      int fd = lhb::Connecter(source.c_str(), relais.portTcp);
      if (fd < 0) continue;
      ::send(fd, entete, sizeof entete, MSG_NOSIGNAL);
      pairs.push_back({fd, 0});
    }
    double pic = repos;
    int coupees = 0;
    const auto fin = lhb::Horloge::now() + std::chrono::seconds(5);
    while (lhb::Horloge::now() < fin) {
      for (auto& p : pairs) {
        if (p.fd < 0) continue;
        // All but the last byte.
        const size_t reste = std::min(morceau.size(), size_t(longueur) - 1 - p.envoyes);
        ssize_t n = reste ? ::send(p.fd, morceau.data(), reste, MSG_NOSIGNAL | MSG_DONTWAIT) : 0;
        if (n > 0) p.envoyes += size_t(n);
        char b[4096];
        ssize_t r = ::recv(p.fd, b, sizeof b, MSG_DONTWAIT);
        if ((n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) || r == 0 ||
            (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
          ::close(p.fd);
          p.fd = -1;
          ++coupees;
        }
      }
      pic = std::max(pic, lhb::RssMo(relais.pid));
      lhb::Pomper(10);
    }
    for (auto& p : pairs)
      if (p.fd >= 0) ::close(p.fd);
    aState.counters["connexions"] = double(pairs.size());
    aState.counters["coupees"] = coupees;
    aState.counters["rss_repos_mo"] = repos;
    aState.counters["rss_pic_mo"] = pic;
    aState.counters["rss_au_dessus_mo"] = pic - repos;
  }
}
BENCHMARK(TramesPartielles)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

static void Renouvellement(benchmark::State& aState) {
  TBoucleEvenements::Instance();
  lhb::TBanc banc;
  if (!banc.Pret(aState)) return;
  TProcessusServeurTest& serveur = banc.serveur;
  TRelaisReel& relais = *banc.relais;
  TClientTest temoin;
  if (!lhb::Connecte(temoin, serveur.portTcp)) {
    aState.SkipWithError("direct login failed");
    return;
  }
  auto ouvertes = [&] { return lhb::SousConnexionsOuvertes(temoin); };
  auto source = [](int aReseau, int aHote) { return "127.0." + std::to_string(aReseau) + "." + std::to_string(aHote); };
  for (auto _ : aState) {
    std::vector<lhb::TPairMuet> muets;
    auto ouvrir = [&](int aHote) {
      if (int fd = lhb::Connecter(source(23, aHote).c_str(), relais.portTcp); fd >= 0)
        muets.push_back({fd, lhb::Horloge::now()});
    };
    for (int i = 0; i < LireLimitesServeur().avantLoginTotal; ++i) ouvrir(1 + i % 100);
    lhb::Pomper(2000);
    lhb::TPostes postes;
    int tour = 0;
    const uint32_t avant = ouvertes();
    const auto debut = lhb::Horloge::now();
    // Every 25 ms a churner from the next of the 100 addresses; every 250 ms a post from an address of its own.
    while (lhb::Horloge::now() - debut < std::chrono::seconds(10)) {
      ouvrir(1 + tour++ % 100);
      if (postes.clients.size() < 40 &&
          lhb::Horloge::now() - debut >= std::chrono::milliseconds(250) * postes.clients.size())
        postes.Lancer(relais.portTcp, source(24, 1 + int(postes.clients.size())));
      for (auto& m : muets) m.Observer();
      std::erase_if(muets, [](auto& m) { return m.fd < 0; });
      lhb::Pomper(25);
    }
    const double secondes = std::chrono::duration<double>(lhb::Horloge::now() - debut).count();
    const uint32_t apres = ouvertes();
    const auto fin = lhb::Horloge::now() + std::chrono::seconds(10);
    while (postes.Finis() < int(postes.clients.size()) && lhb::Horloge::now() < fin) lhb::Pomper(50);
    aState.counters["postes"] = double(postes.clients.size());
    aState.counters["postes_connectes"] = postes.Connectes();
    aState.counters["sous_connexions_par_s"] = (apres - avant) / secondes;
    for (auto& m : muets)
      if (m.fd >= 0) ::close(m.fd);
  }
  temoin.Desactiver(MDA_Aucun, 0, true);
}
BENCHMARK(Renouvellement)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

static void Baratte(benchmark::State& aState) {
  lhb::OuvrirFichiers();
  TBoucleEvenements::Instance();
  lhb::TBanc banc;
  if (!banc.Pret(aState)) return;
  TRelaisReel& relais = *banc.relais;
  const int adresses = int(aState.range(0));
  for (auto _ : aState) {
    const uint16_t port = relais.portTcp;
    const pid_t baratteur =
        lhb::EnFond([&] { lhb::Baratter(port, 20, adresses, 1000, 2000, std::chrono::seconds(40)); });
    lhb::Pomper(6000);
    lhb::TPostes postes;
    const double cpuAvant = lhb::SecondesCpu(relais.pid);
    const auto debut = lhb::Horloge::now();
    while (postes.clients.size() < 80) {
      if (lhb::Horloge::now() - debut >= std::chrono::milliseconds(200) * postes.clients.size()) {
        const int n = int(postes.clients.size());
        postes.Lancer(port, "127.0." + std::to_string(30 + n / 250) + "." + std::to_string(1 + n % 250));
      }
      lhb::Pomper(5);
      postes.Suivre();
    }
    const auto fin = lhb::Horloge::now() + std::chrono::seconds(15);
    while (postes.Finis() < int(postes.clients.size()) && lhb::Horloge::now() < fin) {
      lhb::Pomper(5);
      postes.Suivre();
    }
    const double secondes = std::chrono::duration<double>(lhb::Horloge::now() - debut).count();
    const double cpu = lhb::SecondesCpu(relais.pid) - cpuAvant;
    lhb::Arreter(baratteur);
    aState.counters["postes"] = double(postes.clients.size());
    aState.counters["postes_connectes"] = postes.Connectes();
    aState.counters["postes_pct"] = 100.0 * postes.Connectes() / double(postes.clients.size());
    aState.counters["login_p50_ms"] = postes.Centile(0.5);
    aState.counters["login_p99_ms"] = postes.Centile(0.99);
    aState.counters["cpu_pct"] = 100.0 * cpu / secondes;
  }
}
BENCHMARK(Baratte)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(60000)
    ->Arg(80000)
    ->Arg(131072)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

static void BaratteEtalee(benchmark::State& aState) {
  // A churner over every /16 (all but the posts' when spared), from aAdresses
  // fresh addresses at aParSeconde, each held silent until the relay closes it;
  // after aApresS seconds 80 posts from a school's /24 (where one post logged in
  // before the churn, when aConnue) start logging in, one every 200 ms.
  lhb::OuvrirFichiers();
  TBoucleEvenements::Instance();
  lhb::TBanc banc;
  if (!banc.Pret(aState)) return;
  TRelaisReel& relais = *banc.relais;
  TClientTest temoin;
  if (!lhb::Connecte(temoin, banc.serveur.portTcp)) {
    aState.SkipWithError("direct login failed");
    return;
  }
  const int parSeconde = int(aState.range(0)), apresS = int(aState.range(3));
  const long adresses = aState.range(1);
  const bool epargne = aState.range(2) != 0, connue = aState.range(4) != 0;
  for (auto _ : aState) {
    const uint16_t port = relais.portTcp;
    if (connue) {
      lhb::TPostes avant;
      avant.Lancer(port, "127.0.30.250");
      const auto fin = lhb::Horloge::now() + std::chrono::seconds(10);
      while (avant.Finis() < 1 && lhb::Horloge::now() < fin) lhb::Pomper(10);
      if (avant.Connectes() != 1) {
        aState.SkipWithError("the school's first login failed");
        return;
      }
    }
    const uint32_t ouvertesAvant = lhb::SousConnexionsOuvertes(temoin);
    const auto debutBaratte = lhb::Horloge::now();
    const pid_t baratteur = lhb::EnFond([&] {
      lhb::Baratter(
          port, [&](long n) { return lhb::SourceEtalee(n, adresses, epargne); }, parSeconde, 40000,
          std::chrono::seconds(apresS + 40));
    });
    lhb::Pomper(apresS * 1000);
    lhb::TPostes postes;
    const auto debut = lhb::Horloge::now();
    while (postes.clients.size() < 80) {
      if (lhb::Horloge::now() - debut >= std::chrono::milliseconds(200) * postes.clients.size())
        postes.Lancer(port, "127.0.30." + std::to_string(1 + postes.clients.size()));
      lhb::Pomper(5);
      postes.Suivre();
    }
    const auto fin = lhb::Horloge::now() + std::chrono::seconds(15);
    while (postes.Finis() < int(postes.clients.size()) && lhb::Horloge::now() < fin) {
      lhb::Pomper(5);
      postes.Suivre();
    }
    lhb::Arreter(baratteur);
    const double secondes = std::chrono::duration<double>(lhb::Horloge::now() - debutBaratte).count();
    aState.counters["postes_connectes"] = postes.Connectes();
    aState.counters["login_p50_ms"] = postes.Centile(0.5);
    aState.counters["login_p99_ms"] = postes.Centile(0.99);
    // Asked of the main server while the churn ran, the posts' own included.
    aState.counters["sous_connexions_par_s"] = (lhb::SousConnexionsOuvertes(temoin) - ouvertesAvant) / secondes;
  }
  temoin.Desactiver(MDA_Aucun, 0, true);
}
// Tries a second, addresses, the posts' /16 spared, seconds before the posts, the school known.
BENCHMARK(BaratteEtalee)
    ->Args({1400, 1 << 24, 0, 6, 0})
    ->Args({5000, 1 << 24, 0, 6, 0})
    ->Args({5000, 1 << 24, 1, 6, 0})
    ->Args({5000, 1 << 24, 0, 6, 1})
    ->Args({333, 200000, 0, 120, 0})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

static void BaratteParlante(benchmark::State& aState) {
  // A churner over every /16, from fresh addresses at aParSeconde: each connection reads its
  // ident, speaks once and leaves. When patient, it first logs in once from 200 /24s (one
  // address each, in 200 /16s) and half its tries come from those /24s (the address that
  // logged in, or a fresh one beside it). After 6 s, 80 posts from a fresh /24 of 127.0 start
  // logging in, one every 200 ms.
  lhb::OuvrirFichiers();
  TBoucleEvenements::Instance();
  lhb::TBanc banc;
  if (!banc.Pret(aState)) return;
  TRelaisReel& relais = *banc.relais;
  TClientTest temoin;
  if (!lhb::Connecte(temoin, banc.serveur.portTcp)) {
    aState.SkipWithError("direct login failed");
    return;
  }
  const int parSeconde = int(aState.range(0));
  const bool patient = aState.range(1) != 0;
  auto patiente = [](long aI, int aHote) {
    return "127." + std::to_string(40 + aI % 200) + "." + std::to_string(aI % 7) + "." + std::to_string(aHote);
  };
  for (auto _ : aState) {
    const uint16_t port = relais.portTcp;
    if (patient) {
      lhb::TPostes avant;
      for (int i = 0; i < 200; ++i) {
        avant.Lancer(port, patiente(i, 1));
        lhb::Pomper(60);
      }
      const auto fin = lhb::Horloge::now() + std::chrono::seconds(30);
      while (avant.Finis() < 200 && lhb::Horloge::now() < fin) lhb::Pomper(10);
      if (avant.Connectes() < 190) {
        aState.SkipWithError("the patient attacker's logins failed");
        return;
      }
    }
    const uint32_t ouvertesAvant = lhb::SousConnexionsOuvertes(temoin);
    const auto debutBaratte = lhb::Horloge::now();
    const pid_t baratteur = lhb::EnFond([&] {
      lhb::BaratterParlant(
          port,
          [&](long n) {
            if (patient && n % 2 == 0) return patiente(n / 2, n / 2 / 200 % 2 ? 2 + int(n / 400 % 250) : 1);
            return lhb::SourceEtalee(n, 1 << 24, false);
          },
          parSeconde, std::chrono::seconds(6 + 40));
    });
    lhb::Pomper(6000);
    lhb::TPostes postes;
    const auto debut = lhb::Horloge::now();
    while (postes.clients.size() < 80) {
      if (lhb::Horloge::now() - debut >= std::chrono::milliseconds(200) * postes.clients.size())
        postes.Lancer(port, "127.0.30." + std::to_string(1 + postes.clients.size()));
      lhb::Pomper(5);
      postes.Suivre();
    }
    const auto fin = lhb::Horloge::now() + std::chrono::seconds(15);
    while (postes.Finis() < int(postes.clients.size()) && lhb::Horloge::now() < fin) {
      lhb::Pomper(5);
      postes.Suivre();
    }
    lhb::Arreter(baratteur);
    const double secondes = std::chrono::duration<double>(lhb::Horloge::now() - debutBaratte).count();
    aState.counters["postes_connectes"] = postes.Connectes();
    aState.counters["login_p50_ms"] = postes.Centile(0.5);
    aState.counters["login_p99_ms"] = postes.Centile(0.99);
    aState.counters["sous_connexions_par_s"] = (lhb::SousConnexionsOuvertes(temoin) - ouvertesAvant) / secondes;
  }
  temoin.Desactiver(MDA_Aucun, 0, true);
}
// Tries a second, the attacker patient.
BENCHMARK(BaratteParlante)
    ->Args({400, 0})
    ->Args({1400, 0})
    ->Args({400, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

static void Porte(benchmark::State& aState, bool aRelais) {
  // The table of a relay, full of connections from the churner's addresses; each
  // arrival is decided, and what the door decides is done, as the server does
  // (aRelais: each let in silent, its token spent only if it speaks, which it never does).
  const int adresses = int(aState.range(0));
  TAdmissionConnexions porte;
  porte.regles.parAdresse = AvantLoginParAdresseParDefaut;
  porte.regles.total = AvantLoginTotalParDefaut;
  porte.regles.jetonAuPremierMessage = aRelais;
  std::vector<TPlaceTenue> places;
  uint64_t maintenant = 1000000, ticket = 0;
  int32_t ident = 0;
  int n = 0;
  auto adresse = [&](int i) { return htonl(uint32_t(11) << 24 | uint32_t(i % adresses)); };
  auto arriver = [&] {
    const uint32_t a = adresse(n++);
    maintenant += 1;
    const TAdmission r = porte.Arrivee(++ticket, a, false, places, 0, maintenant);
    if (r.issue == TIssueAdmission::Place) {
      auto v = std::find_if(places.begin(), places.end(), [&](auto& p) { return p.ident == r.victime; });
      porte.EchecAvantLogin(v->adresse, maintenant);
      places.erase(v);
    }
    if (r.issue == TIssueAdmission::Admis || r.issue == TIssueAdmission::Place)
      places.push_back({++ident, a, maintenant, false, aRelais});
    // The held decided again, until the first that must still wait.
    while (auto r = porte.Reprendre(places, 0, maintenant)) {
      if (r->second.issue == TIssueAdmission::Attente) break;
      if (r->second.issue == TIssueAdmission::Place) {
        auto v = std::find_if(places.begin(), places.end(), [&](auto& p) { return p.ident == r->second.victime; });
        porte.EchecAvantLogin(v->adresse, maintenant);
        places.erase(v);
      }
    }
  };
  // Each address seen once (or as many as the door keeps) before the measure.
  for (int i = 0; i < std::min(adresses, int(AdressesEchecsMax)) + 1000; ++i) arriver();
  for (auto _ : aState) arriver();
  aState.counters["places_faites"] = porte.PlacesFaites();
}
BENCHMARK_CAPTURE(Porte, serveur, false)->Arg(5000)->Arg(60000)->Arg(80000)->Arg(131072)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Porte, relais, true)->Arg(5000)->Arg(60000)->Arg(80000)->Arg(131072)->Unit(benchmark::kMicrosecond);

static void BaratteEcole(benchmark::State& aState) {
  lhb::OuvrirFichiers();
  TBoucleEvenements::Instance();
  lhb::TBanc banc;
  if (!banc.Pret(aState)) return;
  TProcessusServeurTest& serveur = banc.serveur;
  TRelaisReel& relais = *banc.relais;
  TClientTest temoin;
  if (!lhb::Connecte(temoin, serveur.portTcp)) {
    aState.SkipWithError("direct login failed");
    return;
  }
  auto ouvertes = [&] { return lhb::SousConnexionsOuvertes(temoin); };
  for (auto _ : aState) {
    const uint16_t port = relais.portTcp;
    const uint32_t avant = ouvertes();
    const auto debut = lhb::Horloge::now();
    const pid_t baratteur =
        lhb::EnFond([&] { lhb::Baratter(port, 60, 1, 3000, 1000, std::chrono::seconds(10)); });
    lhb::TPostes postes;
    while (lhb::Horloge::now() - debut < std::chrono::seconds(10)) {
      if (postes.clients.size() < 20 &&
          lhb::Horloge::now() - debut >= std::chrono::milliseconds(500) * postes.clients.size())
        postes.Lancer(port, "127.0.61." + std::to_string(1 + postes.clients.size()));
      lhb::Pomper(10);
    }
    const double secondes = std::chrono::duration<double>(lhb::Horloge::now() - debut).count();
    const uint32_t apres = ouvertes();
    lhb::Arreter(baratteur);
    const auto fin = lhb::Horloge::now() + std::chrono::seconds(10);
    while (postes.Finis() < int(postes.clients.size()) && lhb::Horloge::now() < fin) lhb::Pomper(50);
    aState.counters["sous_connexions_par_s"] = (apres - avant) / secondes;
    aState.counters["postes"] = double(postes.clients.size());
    aState.counters["postes_connectes"] = postes.Connectes();
  }
  temoin.Desactiver(MDA_Aucun, 0, true);
}
BENCHMARK(BaratteEcole)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

static void BaratteMemeAdresse(benchmark::State& aState) {
  lhb::OuvrirFichiers();
  TBoucleEvenements::Instance();
  lhb::TBanc banc;
  if (!banc.Pret(aState)) return;
  TProcessusServeurTest& serveur = banc.serveur;
  TRelaisReel& relais = *banc.relais;
  TClientTest temoin;
  if (!lhb::Connecte(temoin, serveur.portTcp)) {
    aState.SkipWithError("direct login failed");
    return;
  }
  auto ouvertes = [&] { return lhb::SousConnexionsOuvertes(temoin); };
  const int parSeconde = int(aState.range(0));
  for (auto _ : aState) {
    const uint16_t port = relais.portTcp;
    const uint32_t avant = ouvertes();
    const double cpuAvant = lhb::SecondesCpu(relais.pid);
    const auto debut = lhb::Horloge::now();
    const pid_t baratteur =
        lhb::EnFond([&] { lhb::Baratter(port, 60, 1, parSeconde, 100, std::chrono::seconds(12)); });
    lhb::TPostes postes;
    while (lhb::Horloge::now() - debut < std::chrono::seconds(12)) {
      if (postes.clients.size() < 80 && lhb::Horloge::now() - debut >= std::chrono::milliseconds(1000) +
                                                                         std::chrono::milliseconds(100) * postes.clients.size())
        postes.Lancer(port, "127.60.0.1");
      lhb::Pomper(10);
      postes.Suivre();
    }
    const double secondes = std::chrono::duration<double>(lhb::Horloge::now() - debut).count();
    const uint32_t apres = ouvertes();
    const double cpu = lhb::SecondesCpu(relais.pid) - cpuAvant;
    lhb::Arreter(baratteur);
    const auto fin = lhb::Horloge::now() + std::chrono::seconds(10);
    while (postes.Finis() < int(postes.clients.size()) && lhb::Horloge::now() < fin) {
      lhb::Pomper(50);
      postes.Suivre();
    }
    aState.counters["sous_connexions_par_s"] = (apres - avant) / secondes;
    aState.counters["postes_connectes"] = postes.Connectes();
    aState.counters["login_p99_ms"] = postes.Centile(0.99);
    aState.counters["cpu_relais_pct"] = 100.0 * cpu / secondes;
  }
  temoin.Desactiver(MDA_Aucun, 0, true);
}
BENCHMARK(BaratteMemeAdresse)->Arg(1000)->Arg(3000)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

static void FileAttente(benchmark::State& aState) {
  lhb::OuvrirFichiers();
  TBoucleEvenements::Instance();
  lhb::TBanc banc;
  if (!banc.Pret(aState)) return;
  TRelaisReel& relais = *banc.relais;
  const pid_t principal = pid_t(banc.serveur.Pid());
  for (auto _ : aState) {
    const uint16_t port = relais.portTcp;
    const pid_t attaquant = lhb::EnFond([&] { lhb::Baratter(port, 40, 1000, 500, 10000, std::chrono::seconds(40)); });
    lhb::Pomper(3000);
    ::kill(principal, SIGSTOP);
    lhb::TPostes postes;
    const auto debut = lhb::Horloge::now();
    while (postes.clients.size() < 30) {
      if (lhb::Horloge::now() - debut >= std::chrono::milliseconds(100) * postes.clients.size()) {
        const int n = int(postes.clients.size());
        postes.Lancer(port, "127.0." + std::to_string(30 + n / 250) + "." + std::to_string(1 + n % 250));
      }
      lhb::Pomper(10);
    }
    while (lhb::Horloge::now() - debut < std::chrono::seconds(3)) lhb::Pomper(10);
    ::kill(principal, SIGCONT);
    const auto fin = lhb::Horloge::now() + std::chrono::seconds(20);
    while (postes.Finis() < int(postes.clients.size()) && lhb::Horloge::now() < fin) lhb::Pomper(50);
    lhb::Arreter(attaquant);
    aState.counters["postes"] = double(postes.clients.size());
    aState.counters["postes_connectes"] = postes.Connectes();
  }
}
BENCHMARK(FileAttente)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

static void InondationPresence(benchmark::State& aState) {
  lhb::OuvrirFichiers();
  TBoucleEvenements::Instance();
  lhb::TBanc banc;
  if (!banc.Pret(aState)) return;
  TRelaisReel& relais = *banc.relais;
  for (auto _ : aState) {
    const std::vector<uint8_t> trame = lhb::TramePresence();
    const sockaddr_in cible = lhb::Adresse("127.0.0.1", relais.portUdp);
    const pid_t inondation = lhb::EnFond([&] {
      std::vector<int> fds;
      for (int i = 0; i < 8192; ++i)
        fds.push_back(lhb::SocketUdp(("127.7." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250)).c_str()));
      const auto debut = lhb::Horloge::now();
      long envoyes = 0;
      char b[2048];
      while (lhb::Horloge::now() - debut < std::chrono::seconds(40)) {
        const long dus = long(std::chrono::duration<double>(lhb::Horloge::now() - debut).count() * 20000);
        for (; envoyes < dus; ++envoyes) {
          const int fd = fds[size_t(envoyes % 8192)];
          ::sendto(fd, trame.data(), trame.size(), 0, reinterpret_cast<const sockaddr*>(&cible), sizeof cible);
          while (::recv(fd, b, sizeof b, 0) > 0) {
          }
        }
        ::usleep(1000);
      }
    });
    lhb::Pomper(1000);
    const double cpuAvant = lhb::SecondesCpu(relais.pid);
    const auto debut = lhb::Horloge::now();
    lhb::TMesure logins;
    int essais = 0;
    std::vector<std::unique_ptr<TClientTest>> clients;
    while (lhb::Horloge::now() - debut < std::chrono::seconds(10)) {
      auto c = std::make_unique<TClientTest>();
      c->GetCommunicationTcp()->adresseLocale = "127.0.50." + std::to_string(1 + essais++ % 250);
      const auto t0 = lhb::Horloge::now();
      if (lhb::Connecte(*c, relais.portTcp))
        logins.ms.push_back(std::chrono::duration<double, std::milli>(lhb::Horloge::now() - t0).count());
      else
        ++logins.echecs;
      c->Desactiver(MDA_Aucun, 0, true);
      lhb::Pomper(50);
    }
    const double secondes = std::chrono::duration<double>(lhb::Horloge::now() - debut).count();
    const double cpu = lhb::SecondesCpu(relais.pid) - cpuAvant;
    lhb::Arreter(inondation);
    aState.counters["cpu_pct"] = 100.0 * cpu / secondes;
    aState.counters["logins"] = double(logins.ms.size());
    aState.counters["logins_rates"] = logins.echecs;
    aState.counters["login_p50_ms"] = logins.Centile(0.5);
    aState.counters["login_p99_ms"] = logins.Centile(0.99);
  }
}
BENCHMARK(InondationPresence)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

static void Ecole(benchmark::State& aState) {
  TBoucleEvenements::Instance();
  lhb::TBanc banc;
  if (!banc.Pret(aState)) return;
  TRelaisReel& relais = *banc.relais;
  const int nombre = int(aState.range(0));
  for (auto _ : aState) {
    lhb::TPostes postes;
    const auto debut = lhb::Horloge::now();
    for (int i = 0; i < nombre; ++i) postes.Lancer(relais.portTcp, "127.0.22.1");
    const auto fin = debut + std::chrono::seconds(30);
    while (postes.Finis() < nombre && lhb::Horloge::now() < fin) lhb::Pomper(10);
    aState.counters["postes"] = nombre;
    aState.counters["postes_connectes"] = postes.Connectes();
    aState.counters["duree_s"] = std::chrono::duration<double>(lhb::Horloge::now() - debut).count();
  }
}
BENCHMARK(Ecole)->Arg(80)->Arg(300)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

static void Descripteurs(benchmark::State& aState) {
  lhb::OuvrirFichiers();
  TBoucleEvenements::Instance();
  // No more than this process may grant (the counters give what was run).
  rlimit r{};
  ::getrlimit(RLIMIT_NOFILE, &r);
  const int nombre = int(aState.range(0));
  const int plafond = int(std::min<rlim_t>(rlim_t(aState.range(2)), r.rlim_max));
  const int limite = std::min(int(aState.range(1)), plafond);
  lhb::TBanc banc;
  banc.avantRelais = {"/usr/bin/prlimit", "--nofile=" + std::to_string(limite) + ":" + std::to_string(plafond)};
  if (!banc.Pret(aState)) return;
  TRelaisReel& relais = *banc.relais;
  for (auto _ : aState) {
    lhb::TPostes postes;
    const auto debut = lhb::Horloge::now();
    // By waves of 100 from addresses of their own, within the relay's pre-login limits.
    for (int i = 0; i < nombre; ++i) {
      postes.Lancer(relais.portTcp, "127.0." + std::to_string(100 + i / 250) + "." + std::to_string(1 + i % 250));
      if (i % 100 == 99 || i == nombre - 1) {
        const auto fin = lhb::Horloge::now() + std::chrono::seconds(10);
        while (postes.Finis() < int(postes.clients.size()) && lhb::Horloge::now() < fin) lhb::Pomper(10);
      }
    }
    postes.Suivre();
    const double duree = std::chrono::duration<double>(lhb::Horloge::now() - debut).count();
    // Every session idle: the relay's CPU over 10 s.
    const double cpuAvant = lhb::SecondesCpu(relais.pid);
    lhb::Pomper(10000);
    const double cpu = lhb::SecondesCpu(relais.pid) - cpuAvant;
    int sansReponse = 0;
    for (auto& c : postes.clients) sansReponse += !c->loginRecu && c->GetTcpActif();
    const std::string sortie = relais.Sortie();
    int lignes = 0;
    for (size_t p = 0; (p = sortie.find("Plus de descripteurs", p)) != std::string::npos; ++p) ++lignes;
    aState.counters["postes"] = nombre;
    aState.counters["limite"] = limite;
    aState.counters["plafond"] = plafond;
    aState.counters["postes_connectes"] = postes.Connectes();
    aState.counters["sans_reponse"] = sansReponse;
    aState.counters["duree_s"] = duree;
    aState.counters["cpu_repos_pct"] = 100.0 * cpu / 10.0;
    aState.counters["lignes_limite"] = lignes;
  }
}
BENCHMARK(Descripteurs)
    ->Args({1100, 1024, 1024})
    ->Args({2000, 1024, 1024})
    ->Args({1100, 1024, 65536})
    ->Args({2000, 1024, 65536})
    ->Args({2000, 65536, 65536})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
