/*
 * Exercises the byte queue alone: transactions over several chunks, slicing, partial and refused
 * sends, and reception. A socket held in memory stands in for the transport and limits what it
 * accepts. The data are counting sequences, so a lost, repeated or misplaced byte shows up in the
 * comparisons.
 */
#include "link/Protocole.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace Protocole_test_detail {
// Socket that takes at most `accepte` bytes per call and records each offer.
struct SocketEssai : TSocketOctets {
  std::vector<uint8_t> enAttente;
  std::vector<int64_t> tranches;
  std::vector<uint8_t> envoyes;
  // Large enough to take any slice whole; tests lower it for a partial send or make it negative
  // for an error.
  int64_t accepte = 1 << 30;
  int64_t OctetsEnAttente() override { return static_cast<int64_t>(enAttente.size()); }
  int64_t Recevoir(void* d, int64_t n) override {
    const int64_t k = std::min<int64_t>(n, static_cast<int64_t>(enAttente.size()));
    std::copy_n(enAttente.begin(), k, static_cast<uint8_t*>(d));
    enAttente.erase(enAttente.begin(), enAttente.begin() + k);
    return k;
  }
  int64_t Envoyer(const void* s, int64_t n) override {
    // Records the size offered, not the size taken, so the slicing stays visible when little is
    // accepted.
    tranches.push_back(n);
    const int64_t k = std::min(n, accepte);
    const auto* p = static_cast<const uint8_t*>(s);
    // A negative result must copy nothing, hence the floor at 0.
    envoyes.insert(envoyes.end(), p, p + std::max<int64_t>(k, 0));
    return k;
  }
};
std::vector<uint8_t> Suite(size_t n, uint8_t depart = 0) {
  std::vector<uint8_t> v(n);
  // Values wrap to 0 after 255.
  std::iota(v.begin(), v.end(), depart);
  return v;
}
}  // namespace Protocole_test_detail

using namespace Protocole_test_detail;

TEST(BufferDynamique, LectureIncompletePuisComplete) {
  TBufferDynamique b;
  const auto d = Suite(10);
  // One byte short: the first read must consume nothing, and the second then crosses into the
  // chunk holding the tenth byte.
  b.Ajouter(d.data(), 9);
  uint8_t lu[10] = {};
  b.DebuterLecture();
  EXPECT_FALSE(b.Lire(lu, 10));
  b.AnnulerLecture();
  b.Ajouter(d.data() + 9, 1);
  b.DebuterLecture();
  ASSERT_TRUE(b.Lire(lu, 10));
  b.ValiderLecture();
  EXPECT_EQ(std::vector<uint8_t>(lu, lu + 10), d);
  EXPECT_TRUE(b.EstVide());
  EXPECT_EQ(b.NombreMorceaux(), 0u);
}

TEST(BufferDynamique, TroisMorceauxEtAnnulation) {
  TBufferDynamique b;
  const auto d = Suite(12);
  b.Ajouter(d.data(), 4);
  b.Ajouter(d.data() + 4, 4);
  b.Ajouter(d.data() + 8, 4);
  // An empty append must not add a chunk, so the count stays at three.
  b.Ajouter(d.data(), 0);
  EXPECT_EQ(b.NombreMorceaux(), 3u);
  uint8_t lu[10];
  b.DebuterLecture();
  ASSERT_TRUE(b.Lire(lu, 3));
  // The second read crosses from the first chunk into the next, so the cancel has to give back six
  // bytes over two chunks.
  ASSERT_TRUE(b.Lire(lu + 3, 3));
  b.AnnulerLecture();
  EXPECT_EQ(b.Disponible(), 12u);
  b.DebuterLecture();
  ASSERT_TRUE(b.Lire(lu, 10));
  EXPECT_EQ(std::vector<uint8_t>(lu, lu + 10), Suite(10));
  b.ValiderLecture();
  // Ten bytes use up two chunks and half of the third, which stays with its last 2 bytes.
  EXPECT_EQ(b.NombreMorceaux(), 1u);
  EXPECT_EQ(b.Disponible(), 2u);
  b.Vider();
  EXPECT_TRUE(b.EstVide());
}

TEST(BufferDynamique, EnvoiParTranches) {
  TBufferDynamique b;
  const auto d = Suite(3000, 1);
  b.Ajouter(d.data(), 3000);
  SocketEssai s;
  b.EnvoyerVers(s);
  // 3000 = 1024 + 1024 + 952.
  EXPECT_EQ(s.tranches, (std::vector<int64_t>{1024, 1024, 952}));
  EXPECT_EQ(s.envoyes, d);
  EXPECT_TRUE(b.EstVide());
}

TEST(BufferDynamique, EnvoiPartielGardeLeReste) {
  TBufferDynamique b;
  const auto d = Suite(2000);
  b.Ajouter(d.data(), 2000);
  SocketEssai s;
  s.accepte = 300;
  b.EnvoyerVers(s);
  // A single offer: sending stops at the first slice not fully taken, leaving 2000 - 300 = 1700
  // bytes.
  EXPECT_EQ(s.tranches, (std::vector<int64_t>{1024}));
  EXPECT_EQ(b.Disponible(), 1700u);
  uint8_t premier;
  b.Lire(&premier, 1);
  EXPECT_EQ(premier, d[300]);
  // A refusing socket leaves the queue as it was.
  TBufferDynamique c;
  c.Ajouter(d.data(), 10);
  s.accepte = -1;
  c.EnvoyerVers(s);
  EXPECT_EQ(c.Disponible(), 10u);
}

TEST(BufferDynamique, ReceptionDepuisSocket) {
  TBufferDynamique b;
  SocketEssai s;
  // Nothing is waiting, so no chunk may appear.
  b.RecevoirDe(s);
  EXPECT_EQ(b.NombreMorceaux(), 0u);
  s.enAttente = Suite(5);
  b.RecevoirDe(s);
  EXPECT_EQ(b.NombreMorceaux(), 1u);
  EXPECT_EQ(b.Disponible(), 5u);
}
