/*
 * Checks digests, counter mode, frames and the block helper against fixed vectors and against the
 * crypto library's own counter mode. The frame tests fix or count the filler through TirerOctet
 * where the exact bytes matter, then read the digest, F and L straight from the frame, since those
 * first 24 bytes are not enciphered. Each enciphered frame that should be accepted is deciphered
 * back, and damaged sizes, cut frames or another key must give false.
 */
#include "link/Cryptageclientserveur.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "platform/Exceptions.h"

#include <string>
#include <vector>

namespace Cryptageclientserveur_test_detail {
// Takes two digits per byte, so an odd last digit is dropped without error: "abc" gives the single
// byte 0xAB.
std::vector<uint8_t> HexOctets(const std::string& h) {
  std::vector<uint8_t> v;
  for (size_t i = 0; i + 1 < h.size(); i += 2) v.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return v;
}
// High half of the byte first, in lower case, because the expected strings are compared as text.
std::string EnHexOctets(const uint8_t* p, size_t n) {
  static const char* c = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += c[p[i] >> 4];
    s += c[p[i] & 15];
  }
  return s;
}
std::string EnHexOctets(const std::vector<uint8_t>& v) { return EnHexOctets(v.data(), v.size()); }
}  // namespace Cryptageclientserveur_test_detail

using namespace Cryptageclientserveur_test_detail;

TEST(Cryptage, VecteursMD5) {
  // The 62-byte text leaves no room in its 64-byte MD5 block for the padding and length, and the
  // 80-byte one is longer than a block, so both need a second block.
  const std::pair<std::string, std::string> vecteurs[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [texte, empreinte] : vecteurs) {
    const TEmpreinteMD5 e = EmpreinteMD5(texte);
    EXPECT_EQ(EnHexOctets(e.data(), e.size()), empreinte) << texte;
  }
}

TEST(Cryptage, VecteursCTRNist) {
  // SP 800-38A F.5.1: the counter carries across the last bytes of the block.
  const auto cle = HexOctets("2b7e151628aed2a6abf7158809cf4f3c");
  // The last byte is already ff, so the second block's counter must end in ff00.
  const auto compteur = HexOctets("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
  const auto clair = HexOctets(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const std::string attendu =
      "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
      "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee";
  TFluxAESCTR flux;
  flux.Initialiser(cle.data(), compteur.data());
  std::vector<uint8_t> sortie(clair.size());
  flux.Appliquer(clair.data(), sortie.data(), static_cast<uint32_t>(clair.size()));
  EXPECT_EQ(EnHexOctets(sortie), attendu);
  // Each call restarts from the initial counter.
  flux.Appliquer(clair.data(), sortie.data(), static_cast<uint32_t>(clair.size()));
  EXPECT_EQ(EnHexOctets(sortie), attendu);
}

TEST(Cryptage, CTRLongEtCompteurQuiBoucle) {
  // Lengths across the cipher's internal batches, and a counter that wraps
  // through all 128 bits: the library's own counter mode is the reference.
  const auto cle = HexOctets("000102030405060708090a0b0c0d0e0f");
  // The first counter reaches all ones in the third block and is zero in the fourth. The second
  // leaves its low three bytes in the third block, which uses 01000000 at the end.
  for (const std::string compteurHex : {"fffffffffffffffffffffffffffffffd", "00000000000000000000000000fffffe"}) {
    const auto compteur = HexOctets(compteurHex);
    TFluxAESCTR flux;
    flux.Initialiser(cle.data(), compteur.data());
    // 1 and 15 stop inside the first block; 2047 to 2049 lie around 128 whole blocks.
    for (uint32_t n : {1u, 15u, 2047u, 2048u, 2049u, 10000u}) {
      std::vector<uint8_t> clair(n), sortie(n), attendu(n);
      for (uint32_t i = 0; i < n; ++i) clair[i] = uint8_t(i * 7 + 3);
      EVP_CIPHER_CTX* ref = EVP_CIPHER_CTX_new();
      int lus = 0;
      ASSERT_EQ(EVP_EncryptInit_ex(ref, EVP_aes_128_ctr(), nullptr, cle.data(), compteur.data()), 1);
      // Counter mode is a stream with no padding, so this one update yields all n bytes and no
      // final call is needed.
      ASSERT_EQ(EVP_EncryptUpdate(ref, attendu.data(), &lus, clair.data(), int(n)), 1);
      EVP_CIPHER_CTX_free(ref);
      // The separate output comes first, because the in-place call below overwrites clair, which
      // is rebuilt for the next length.
      flux.Appliquer(clair.data(), sortie.data(), n);
      EXPECT_EQ(sortie, attendu) << compteurHex << " " << n;
      // In place gives the same.
      flux.Appliquer(clair.data(), clair.data(), n);
      EXPECT_EQ(clair, attendu) << compteurHex << " " << n;
    }
  }
}

TEST(Cryptage, TrameSousCleConnue) {
  TClassCryptageClientServeur c;
  c.TirerOctet = [] { return uint8_t(0); };
  std::vector<uint8_t> clair(32);
  for (int i = 0; i < 32; ++i) clair[i] = uint8_t(i);
  std::vector<uint8_t> trame;
  c.Chiffrer("ABC", clair.data(), 32, trame);
  // 32 is a multiple of 16, so a whole block of filler follows: 24 + 32 + 16 = 72.
  ASSERT_EQ(trame.size(), 72u);
  // Key MD5("ABC"), counter AES_k(0): the first 32 enciphered bytes.
  EXPECT_EQ(EnHexOctets(trame.data() + 24, 32), "6c9610839f9d738f6a1e67a157f7ea0c1c53b8110edb9cbd51c918e67dbb6ceb");
  EXPECT_EQ(EnHexOctets(trame.data(), 16), EnHexOctets(EmpreinteMD5(clair.data(), 32).data(), 16));
  std::vector<uint8_t> retour;
  EXPECT_TRUE(c.Dechiffrer("ABC", trame.data(), 72, retour));
  EXPECT_EQ(retour, clair);
  // The sizes are readable under any key, so it is the digest of the wrongly deciphered text that
  // fails here.
  EXPECT_FALSE(c.Dechiffrer("ABD", trame.data(), 72, retour));
}

// Short frames take a kept keystream, long ones the library: on both sides of
// the switch, and with the digest given from outside, the frame is the
// standard counter mode of the key's MD5 from AES_k(0), and deciphers back.
TEST(Cryptage, TramesCourtesEtLonguesSelonLeModeCompteur) {
  const std::string cleTexte = "connexion";
  const TEmpreinteMD5 cle = EmpreinteMD5(cleTexte);
  uint8_t compteur[16];
  {
    TChiffreBlocAES ecb;
    ecb.InitialiserCle(cle.data());
    const uint8_t zero[16] = {};
    // Rebuilds the frames' starting counter outside the frame class, so that the reference does
    // not depend on it.
    ecb.ChiffrerBloc(zero, compteur);
  }
  TClassCryptageClientServeur c;
  c.TirerOctet = [] { return uint8_t(0x5A); };
  // The enciphered part is L - L%16 + 16 bytes. 239 gives 240, 240 to 255 give exactly the 256 of
  // TaillePrefixe, and 256 gives 272, the first to go past it.
  for (uint32_t l : {0u, 1u, 200u, 239u, 240u, 241u, 255u, 256u, 257u, 1000u}) {
    std::vector<uint8_t> clair(l), trame, retour;
    for (uint32_t i = 0; i < l; ++i) clair[i] = uint8_t(i * 13 + 1);
    const uint32_t f = TailleTrameChiffree(l);
    // Filled with the fixed filler first, so whatever the plain text does not cover is already
    // right: for l = 1, one text byte and 15 of 0x5A.
    std::vector<uint8_t> attendu(f - 24, 0x5A), chiffre(f - 24);
    std::copy(clair.begin(), clair.end(), attendu.begin());
    EVP_CIPHER_CTX* ref = EVP_CIPHER_CTX_new();
    int n = 0;
    ASSERT_EQ(EVP_EncryptInit_ex(ref, EVP_aes_128_ctr(), nullptr, cle.data(), compteur), 1);
    ASSERT_EQ(EVP_EncryptUpdate(ref, chiffre.data(), &n, attendu.data(), int(attendu.size())), 1);
    EVP_CIPHER_CTX_free(ref);
    // The digest given is that of the same text, so both passes must produce the same frame.
    for (bool donnee : {false, true}) {
      const TEmpreinteMD5 e = EmpreinteMD5(clair.data(), l);
      // Key, kind and action are set again on each pass because the same object also deciphers
      // below.
      c.cle = cleTexte;
      c.genre = Genre_Cryptage_AES;
      c.action = Action_Cryptage;
      c.DefinirEntree(clair.data(), l);
      // The size is asked after DefinirEntree and before enciphering, since ChiffrerTrameVers
      // writes into this buffer without growing it.
      trame.resize(c.TailleResultat());
      ASSERT_TRUE(c.ChiffrerTrameVers(trame.data(), donnee ? &e : nullptr));
      EXPECT_EQ(std::vector<uint8_t>(trame.begin() + 24, trame.end()), chiffre) << l;
      EXPECT_TRUE(std::equal(e.begin(), e.end(), trame.begin())) << l;
      EXPECT_TRUE(c.Dechiffrer(cleTexte, trame.data(), f, retour)) << l;
      EXPECT_EQ(retour, clair) << l;
    }
  }
}

TEST(Cryptage, TaillesDeTrame) {
  TClassCryptageClientServeur c;
  // A text of 0 or 15 bytes gives 40, with 16 or 1 filler bytes. At 16 the filler is a whole block
  // again, hence 56.
  for (auto [l, f] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 40}, {15, 40}, {16, 56}, {17, 56}, {48, 88}}) {
    std::vector<uint8_t> clair(l, 0x41), trame, retour;
    c.Chiffrer("k", clair.data(), l, trame);
    ASSERT_EQ(trame.size(), f) << l;
    // The two low bytes of each little-endian size are enough, as no value here exceeds 88.
    EXPECT_EQ(trame[16] | trame[17] << 8, int(f));
    EXPECT_EQ(trame[20] | trame[21] << 8, int(l));
    EXPECT_TRUE(c.Dechiffrer("k", trame.data(), f, retour));
    EXPECT_EQ(retour, clair);
  }
}

TEST(Cryptage, MemeTexteMemeDebutAutreRemplissage) {
  TClassCryptageClientServeur c;
  uint8_t n = 0;
  // The count runs on from one frame to the next, so the second frame gets other filler.
  c.TirerOctet = [&n] { return n++; };
  std::vector<uint8_t> clair(20, 7), t1, t2;
  c.Chiffrer("cle", clair.data(), 20, t1);
  c.Chiffrer("cle", clair.data(), 20, t2);
  // Digest, F, L and the 20 enciphered text bytes agree because the keystream restarts for each
  // frame. Of the 56 bytes only the last 12, the filler, can differ.
  EXPECT_TRUE(std::equal(t1.begin(), t1.begin() + 24 + 20, t2.begin()));
  EXPECT_NE(t1, t2);
}

TEST(Cryptage, TrameIncoherenteRefusee) {
  TClassCryptageClientServeur c;
  std::vector<uint8_t> clair(16, 1), trame, retour;
  c.Chiffrer("k", clair.data(), 16, trame);
  // Overwrites one little-endian size in a copy of the good frame: offset 16 is F, 20 is L, here
  // 56 and 16. An F of 40 is a possible frame size, but only for texts of 0 to 15 bytes.
  auto modifier = [&](int offset, uint32_t v) {
    std::vector<uint8_t> t = trame;
    for (int i = 0; i < 4; ++i) t[offset + i] = uint8_t(v >> (8 * i));
    return t;
  };
  // F beyond the data, L beyond F, negative L, F not matching L.
  for (const auto& t : {modifier(16, 1000), modifier(20, 100), modifier(20, 0xFFFFFFFFu), modifier(16, 40)}) {
    EXPECT_FALSE(c.Dechiffrer("k", t.data(), static_cast<uint32_t>(t.size()), retour));
  }
  EXPECT_FALSE(c.Dechiffrer("k", trame.data(), 39, retour));  // shorter than a frame
  EXPECT_FALSE(c.Dechiffrer("k", trame.data(), 55, retour));  // one byte missing
}

TEST(Cryptage, BlocAES) {
  // FIPS-197 C.1 key and block.
  const auto cle = HexOctets("000102030405060708090a0b0c0d0e0f");
  const auto bloc = HexOctets("00112233445566778899aabbccddeeff");
  TChiffreBlocAES aes;
  aes.InitialiserCle(cle.data());
  const std::string r = ChiffrerBlocAES(aes, std::string(bloc.begin(), bloc.end()));
  EXPECT_EQ(EnHexOctets(reinterpret_cast<const uint8_t*>(r.data()), r.size()), "69c4e0d86a7b0430d8cdb78070b4c55a");
  // The cipher is keyed by now, so the length of 5 alone causes the throw.
  EXPECT_THROW(ChiffrerBlocAES(aes, "court"), Exception);
}
