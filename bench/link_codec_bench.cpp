// Message codec (zlib level 9 + AES-128-CTR + MD5) against the raw libraries
// doing the same work on the same data, as cheaply as they can: zlib streams
// reset rather than re-created, a cipher context keyed once (only the counter
// is set per message), a fetched digest with a reused context. The codec's
// overhead is Codec / Brut for the same case. Cases: text-like data of 64 B to
// 1 MiB, and incompressible (random) data of 4 KiB and 64 KiB.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "link/PaquetTransport.h"
#include "link/TypesMessages.h"

namespace link_codec_bench_detail {

// Text-like data: words drawn from a small vocabulary, about 3:1 under zlib.
std::vector<uint8_t> Donnees(size_t aTaille) {
  static const char* mots[] = {"eleve ", "classe ", "note ", "absence ", "professeur ", "matiere ",
                               "groupe ", "periode ", "12,50 ", "15 ", "trimestre ", "appreciation "};
  std::mt19937 g(42);
  std::vector<uint8_t> d;
  d.reserve(aTaille);
  while (d.size() < aTaille) {
    const char* m = mots[g() % 12];
    d.insert(d.end(), m, m + std::strlen(m));
    if (g() % 7 == 0) d.push_back(static_cast<uint8_t>(g()));
  }
  d.resize(aTaille);
  return d;
}

// Random bytes: zlib stores them, the cipher and digest see more than text gives.
std::vector<uint8_t> DonneesAleatoires(size_t aTaille) {
  std::mt19937 g(7);
  std::vector<uint8_t> d(aTaille);
  for (auto& o : d) o = static_cast<uint8_t>(g());
  return d;
}

// range(0) = size, range(1) = 1 for incompressible data.
std::vector<uint8_t> Cas(const benchmark::State& aEtat) {
  const size_t n = static_cast<size_t>(aEtat.range(0));
  return aEtat.range(1) ? DonneesAleatoires(n) : Donnees(n);
}

const std::string Cle = std::string("0123456789ABCDEF");

void Encoder(benchmark::State& aEtat) {
  const auto corps = Cas(aEtat);
  TCodecPaquets codec;
  TypeChiffrementConnexion envoi{2, Cle};
  std::vector<uint8_t> paquet;
  for (auto _ : aEtat) {
    codec.ConstruireMessage(CM_ENVOYER_REQUETE, {1, 2}, corps.data(), static_cast<uint32_t>(corps.size()), 0, paquet);
    const uint8_t* envoye;
    uint32_t taille;
    codec.ChiffrerPaquet(paquet.data(), static_cast<uint32_t>(paquet.size()), envoye, taille, envoi);
    benchmark::DoNotOptimize(envoye);
  }
  aEtat.SetBytesProcessed(int64_t(aEtat.iterations()) * aEtat.range(0));
}

void Decoder(benchmark::State& aEtat) {
  const auto corps = Cas(aEtat);
  TCodecPaquets codec;
  TypeChiffrementConnexion cles{2, Cle};
  std::vector<uint8_t> paquet;
  codec.ConstruireMessage(CM_ENVOYER_REQUETE, {1, 2}, corps.data(), static_cast<uint32_t>(corps.size()), 0, paquet);
  const uint8_t* envoye;
  uint32_t taille;
  codec.ChiffrerPaquet(paquet.data(), static_cast<uint32_t>(paquet.size()), envoye, taille, cles);
  const std::vector<uint8_t> trame(envoye, envoye + taille);
  TBufferDynamique file;
  TMessageLu message;
  for (auto _ : aEtat) {
    file.Ajouter(trame.data(), static_cast<uint32_t>(trame.size()));
    if (codec.LireTrame(file, cles, message) != TypeResultatLecture::Message) aEtat.SkipWithError("decodage");
  }
  aEtat.SetBytesProcessed(int64_t(aEtat.iterations()) * aEtat.range(0));
}

struct Brut {
  EVP_CIPHER_CTX* aes = EVP_CIPHER_CTX_new();
  EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  EVP_MD_CTX* md5ctx = EVP_MD_CTX_new();
  z_stream deflation{};
  z_stream inflation{};
  uint8_t iv[16] = {};
  Brut() {
    static const uint8_t cle[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EVP_EncryptInit_ex(aes, EVP_aes_128_ctr(), nullptr, cle, iv);
    deflateInit(&deflation, 9);
    inflateInit(&inflation);
  }
  ~Brut() {
    deflateEnd(&deflation);
    inflateEnd(&inflation);
    EVP_MD_CTX_free(md5ctx);
    EVP_MD_free(md5);
    EVP_CIPHER_CTX_free(aes);
  }
  void Ctr(const uint8_t* e, uint8_t* s, size_t n) {
    int l = 0;
    EVP_EncryptInit_ex(aes, nullptr, nullptr, nullptr, iv);
    EVP_EncryptUpdate(aes, s, &l, e, static_cast<int>(n));
  }
  void Md5(const uint8_t* e, size_t n, uint8_t* s) {
    unsigned int l = 0;
    EVP_DigestInit_ex(md5ctx, md5, nullptr);
    EVP_DigestUpdate(md5ctx, e, n);
    EVP_DigestFinal_ex(md5ctx, s, &l);
  }
  size_t Compresser(const std::vector<uint8_t>& e, std::vector<uint8_t>& s) {
    deflateReset(&deflation);
    deflation.next_in = const_cast<uint8_t*>(e.data());
    deflation.avail_in = static_cast<uInt>(e.size());
    deflation.next_out = s.data();
    deflation.avail_out = static_cast<uInt>(s.size());
    deflate(&deflation, Z_FINISH);
    return s.size() - deflation.avail_out;
  }
  void Decompresser(const uint8_t* e, size_t n, std::vector<uint8_t>& s) {
    inflateReset(&inflation);
    inflation.next_in = const_cast<uint8_t*>(e);
    inflation.avail_in = static_cast<uInt>(n);
    inflation.next_out = s.data();
    inflation.avail_out = static_cast<uInt>(s.size());
    inflate(&inflation, Z_FINISH);
  }
};

void EncoderBrut(benchmark::State& aEtat) {
  const auto corps = Cas(aEtat);
  Brut brut;
  std::vector<uint8_t> z(compressBound(corps.size())), chiffre(z.size() + 16);
  uint8_t empreinte[16];
  for (auto _ : aEtat) {
    const size_t n = brut.Compresser(corps, z);
    brut.Md5(z.data(), n, empreinte);
    brut.Ctr(z.data(), chiffre.data(), n - n % 16 + 16);
    benchmark::DoNotOptimize(chiffre.data());
  }
  aEtat.SetBytesProcessed(int64_t(aEtat.iterations()) * aEtat.range(0));
}

void DecoderBrut(benchmark::State& aEtat) {
  const auto corps = Cas(aEtat);
  Brut brut;
  std::vector<uint8_t> z(compressBound(corps.size())), chiffre(z.size() + 16), clair(z.size() + 16),
      sortie(corps.size());
  const size_t n = brut.Compresser(corps, z);
  const size_t bloc = n - n % 16 + 16;
  brut.Ctr(z.data(), chiffre.data(), bloc);
  uint8_t empreinte[16];
  for (auto _ : aEtat) {
    brut.Ctr(chiffre.data(), clair.data(), bloc);
    brut.Md5(clair.data(), n, empreinte);
    brut.Decompresser(clair.data(), n, sortie);
    benchmark::DoNotOptimize(sortie.data());
  }
  aEtat.SetBytesProcessed(int64_t(aEtat.iterations()) * aEtat.range(0));
}

}  // namespace link_codec_bench_detail

// The same cases for the codec and its reference: the overhead is their ratio, case by case.
#define CAS_CODEC                                                                                               \
  ->Args({64, 0})->Args({1024, 0})->Args({4096, 0})->Args({64 * 1024, 0})->Args({1024 * 1024, 0})->Args({4096, 1}) \
      ->Args({64 * 1024, 1})
BENCHMARK(link_codec_bench_detail::Encoder) CAS_CODEC;
BENCHMARK(link_codec_bench_detail::EncoderBrut) CAS_CODEC;
BENCHMARK(link_codec_bench_detail::Decoder) CAS_CODEC;
BENCHMARK(link_codec_bench_detail::DecoderBrut) CAS_CODEC;
