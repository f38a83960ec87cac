// The relay's link to its main server shares the line between the posts it carries: a raw peer
// on loopback that reads nothing for a while, then decodes what the link sent.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <vector>

#include "link/PaquetTransport.h"
#include "link/VclCommTcp.h"
#include "link/testsupport/PairesTest.h"
#include "platform/BoucleEvenements.h"

namespace FileAmont_detail {

// A loopback listener with a small receive buffer (a line that fills at once).
struct PairMuet {
  int ecoute = -1, pair = -1;
  uint16_t port = 0;
  PairMuet() {
    ecoute = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    int petit = 16384;
    ::setsockopt(ecoute, SOL_SOCKET, SO_RCVBUF, &petit, sizeof petit);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    if (::bind(ecoute, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(ecoute, 1) == 0 &&
        ::getsockname(ecoute, reinterpret_cast<sockaddr*>(&a), &l) == 0)
      port = ntohs(a.sin_port);
  }
  ~PairMuet() {
    if (pair >= 0) ::close(pair);
    ::close(ecoute);
  }
  bool Accepter() { return (pair = ::accept4(ecoute, nullptr, nullptr, SOCK_NONBLOCK)) >= 0; }
  // Reads what is there and decodes the whole frames: (destination ident, request value) each.
  void Lire(std::vector<std::pair<int32_t, uint32_t>>& aTrames) {
    char b[65536];
    ssize_t n;
    while ((n = ::recv(pair, b, sizeof b, MSG_DONTWAIT)) > 0) file.Ajouter(b, static_cast<uint32_t>(n));
    TMessageLu lu;
    while (codec.LireTrame(file, {}, lu) == TypeResultatLecture::Message)
      aTrames.emplace_back(lu.adresse.identConnexion, lu.corps.size() >= 15 ? LireUInt32LE(lu.corps.data() + 11) : 0);
  }
  TCodecPaquets codec;
  TBufferDynamique file;
};

// A relay's link connected to a PairMuet, and a 4 KiB block that does not compress.
struct LienVersMuet {
  PairMuet serveur;
  TCommunicationTcpClient lien;
  std::vector<uint8_t> bloc = std::vector<uint8_t>(4096);
  explicit LienVersMuet(unsigned aGraine) {
    TBoucleEvenements::Instance();
    std::mt19937 alea(aGraine);
    for (auto& o : bloc) o = static_cast<uint8_t>(alea());
    lien.portDistant = std::to_string(serveur.port);
  }
  bool Connecter() {
    return serveur.port > 0 && lien.Activer() &&
           AttendreCondition([&] { return lien.Connecte() && (serveur.pair >= 0 || serveur.Accepter()); });
  }
};

}  // namespace FileAmont_detail

using namespace FileAmont_detail;

TEST(FileAmont, PostesServisChacunASonTourEtGrosPosteRetenu) {
  LienVersMuet banc(3);
  ASSERT_TRUE(banc.Connecter());
  auto& [serveur, lien, bloc] = banc;
  // Post 5 (upstream ident 50) sends 1.6 MiB the line does not take; post 6 then asks once.
  {
    TCommunicationTcp::OrigineEnvoi origine(5);
    for (uint32_t i = 0; i < 400; ++i) lien.EnvoyerRequete({50, 2}, 0x7E000001, i, bloc.data(), 4096);
  }
  // The relay's own word about ident 50 (its sub-connection given back) goes behind what 50 sent.
  lien.EnvoyerRequete({50, 2}, 0x7E000001, 9999, nullptr, 0);
  {
    TCommunicationTcp::OrigineEnvoi origine(6);
    lien.EnvoyerRequete({60, 2}, 0x7E000001, 1, "petit", 5);
  }
  EXPECT_GT(lien.OctetsEnFile(), HautNiveauAmont);
  EXPECT_TRUE(lien.LectureRetenue(5));
  EXPECT_FALSE(lien.LectureRetenue(6));
  EXPECT_FALSE(lien.LectureRetenue(7));

  std::vector<std::pair<int32_t, uint32_t>> trames;
  ASSERT_TRUE(AttendreCondition(
      [&] {
        serveur.Lire(trames);
        return trames.size() >= 402;
      },
      20000))
      << trames.size();
  EXPECT_EQ(lien.OctetsEnFile(), 0);
  EXPECT_FALSE(lien.LectureRetenue(5));
  EXPECT_TRUE(lien.actif);
  // Post 6's request went ahead of what waited of post 5, beyond what the socket already held.
  const auto petit = std::find(trames.begin(), trames.end(), std::pair<int32_t, uint32_t>{60, 1});
  ASSERT_NE(petit, trames.end());
  EXPECT_LT(petit - trames.begin(), 64) << "behind " << (petit - trames.begin()) << " frames";
  // Each ident's frames in the order they were sent, the relay's own word last.
  std::vector<uint32_t> de50;
  for (const auto& [i, v] : trames)
    if (i == 50) de50.push_back(v);
  ASSERT_EQ(de50.size(), 401u);
  for (uint32_t i = 0; i < 400; ++i) EXPECT_EQ(de50[i], i);
  EXPECT_EQ(de50[400], 9999u);
  lien.Desactiver(MDA_Aucun, true);
}

// Ten posts upload beside each other; a post that had nothing waiting asks once, twice over, as
// the server reads: no frame that waited in the queues goes ahead of its request, however many
// posts take turns.
TEST(FileAmont, DemandeSeuleAvantLesToursDesEnvois) {
  LienVersMuet banc(5);
  ASSERT_TRUE(banc.Connecter());
  auto& [serveur, lien, bloc] = banc;
  constexpr uint32_t parPoste = 30;
  auto envoyer = [&](int32_t aPoste, uint32_t aValeur, const void* aDonnees, uint32_t aTaille) {
    TCommunicationTcp::OrigineEnvoi origine(aPoste);
    lien.EnvoyerRequete({aPoste * 10, 2}, 0x7E000001, aValeur, aDonnees, aTaille);
  };
  // Posts 10, 20, ... 100 upload; posts 55 and 56 ask, whose turn would come half-way round.
  for (uint32_t i = 0; i < parPoste; ++i)
    for (int32_t p = 10; p <= 100; p += 10) envoyer(p, i, bloc.data(), 4096);
  std::vector<std::pair<int32_t, uint32_t>> trames;
  // The number of upload frames that had entered the socket when a post asks.
  auto passees = [&] {
    size_t n = 10 * parPoste;
    for (int32_t p = 10; p <= 100; p += 10) n -= lien.TramesEnFile(p);
    return n;
  };
  // Twice: the server reads part of the uploads, then a post asks.
  auto lireJusqua = [&](size_t aNombre) {
    return AttendreCondition(
        [&] {
          serveur.Lire(trames);
          return trames.size() >= aNombre;
        },
        20000);
  };
  ASSERT_TRUE(lireJusqua(20));
  const size_t avantPremiere = passees();
  envoyer(55, 1, "petit", 5);
  ASSERT_TRUE(lireJusqua(120));
  ASSERT_GT(lien.OctetsEnFile(), 0);
  const size_t avantSeconde = passees();
  envoyer(56, 1, "petit", 5);
  ASSERT_TRUE(lireJusqua(10 * parPoste + 2)) << trames.size();
  const auto position = [&](int32_t aIdent) {
    return std::find(trames.begin(), trames.end(), std::pair<int32_t, uint32_t>{aIdent, 1}) - trames.begin();
  };
  EXPECT_EQ(position(550), ptrdiff_t(avantPremiere));
  EXPECT_EQ(position(560), ptrdiff_t(avantSeconde) + 1);
  // The uploads kept their turns: each post's frames in order.
  for (int32_t p = 10; p <= 100; p += 10) {
    std::vector<uint32_t> valeurs;
    for (const auto& [i, v] : trames)
      if (i == p * 10) valeurs.push_back(v);
    ASSERT_EQ(valeurs.size(), parPoste);
    for (uint32_t i = 0; i < parPoste; ++i) EXPECT_EQ(valeurs[i], i);
  }
  lien.Desactiver(MDA_Aucun, true);
}
