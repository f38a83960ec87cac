// The stream transfer as a peer drives it, through the receive loop of a data
// end (frames built by the link's own codec, read as a socket's bytes are).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "link/CodesLien.h"
#include "link/PaquetTransport.h"
#include "link/TypesMessages.h"
#include "link/VclClient.h"

namespace VclClientServeur_test_detail {

class TransfertStream : public ::testing::Test {
 protected:
  void SetUp() override {
    client.SurPreparerStream = [](TKoClientServeur*, std::vector<uint8_t>& aStream, const std::string&,
                                  TypeGenreStream) {
      // Bytes that hardly compress: the stream spans more than one chunk.
      uint32_t x = 12345;
      aStream.resize(6000);
      for (uint8_t& b : aStream) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
      return true;
    };
    // No socket: what the end answers goes nowhere.
    Tcp()->actif = true;
  }
  TCommunicationTcpClient* Tcp() { return client.GetCommunicationTcp(); }
  void Recevoir(uint32_t aCode, const std::vector<uint8_t>& aCorps) {
    std::vector<uint8_t> lPaquet;
    ASSERT_TRUE(
        codec.ConstruireMessage(aCode, {0, 2}, aCorps.data(), static_cast<uint32_t>(aCorps.size()), 0, lPaquet));
    file.Ajouter(lPaquet.data(), static_cast<uint32_t>(lPaquet.size()));
    Tcp()->TraiterReception(file, {}, Tcp()->chiffrementReception);
  }
  static std::vector<uint8_t> Suivant(int32_t aPosition, int32_t aTaille) {
    std::vector<uint8_t> b(12, 0);
    b[0] = StreamInfosUtilisateur;
    EcrireUInt32LE(b.data() + 4, static_cast<uint32_t>(aPosition));
    EcrireUInt32LE(b.data() + 8, static_cast<uint32_t>(aTaille));
    return b;
  }
  TKoClientDonnees client;
  TCodecPaquets codec;
  TBufferDynamique file;
};

}  // namespace VclClientServeur_test_detail

using VclClientServeur_test_detail::TransfertStream;

// A chunk asked at any position, the top of the range included, leaves the
// next position within the stream.
TEST_F(TransfertStream, PositionDemandeeParLePairBorneeAuStream) {
  Recevoir(CM_DEMANDER_STREAM, {StreamInfosUtilisateur});
  TFluxTransfert* f = Tcp()->FluxEnvoi(0, false);
  ASSERT_NE(f, nullptr);
  ASSERT_GT(f->total, static_cast<int32_t>(TailleMorceauStream));
  struct Cas {
    int32_t position, taille, suivante;
  };
  const Cas cas[] = {
      {0, 10, 10},
      {INT32_MAX - 15, static_cast<int32_t>(TailleMorceauStream), f->total},
      {-20, 10, 0},
      {3, 1 << 30, 3 + static_cast<int32_t>(TailleMorceauStream)},
      {f->total - 5, 10, f->total},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.position);
    Recevoir(CM_DEMANDER_STREAM_SUIVANT, Suivant(c.position, c.taille));
    ASSERT_EQ(Tcp()->FluxEnvoi(0, false), f);
    EXPECT_EQ(f->position, c.suivante);
  }
  Recevoir(CM_STREAM_BIEN_RECU, {StreamInfosUtilisateur});
  EXPECT_EQ(Tcp()->FluxEnvoi(0, false), nullptr);
}
