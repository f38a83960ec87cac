// Message codec (zlib level 9 + AES-128-CTR + MD5) against the raw libraries
// doing the same work on the same data: compress2/uncompress and one-shot EVP
// calls. The codec's overhead is Codec / Brut for the same size.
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

const std::string Cle = std::string("0123456789ABCDEF");

void Encoder(benchmark::State& aEtat) {
  const auto corps = Donnees(static_cast<size_t>(aEtat.range(0)));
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
  const auto corps = Donnees(static_cast<size_t>(aEtat.range(0)));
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
  uint8_t cle[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  uint8_t iv[16] = {};
  ~Brut() { EVP_CIPHER_CTX_free(aes); }
  void Ctr(const uint8_t* e, uint8_t* s, size_t n) {
    int l = 0;
    EVP_EncryptInit_ex(aes, EVP_aes_128_ctr(), nullptr, cle, iv);
    EVP_EncryptUpdate(aes, s, &l, e, static_cast<int>(n));
  }
  void Md5(const uint8_t* e, size_t n, uint8_t* s) {
    unsigned int l = 0;
    EVP_Digest(e, n, s, &l, EVP_md5(), nullptr);
  }
};

void EncoderBrut(benchmark::State& aEtat) {
  const auto corps = Donnees(static_cast<size_t>(aEtat.range(0)));
  Brut brut;
  std::vector<uint8_t> z(compressBound(corps.size())), chiffre(z.size() + 16);
  uint8_t empreinte[16];
  for (auto _ : aEtat) {
    uLongf n = z.size();
    compress2(z.data(), &n, corps.data(), corps.size(), 9);
    brut.Md5(z.data(), n, empreinte);
    brut.Ctr(z.data(), chiffre.data(), n - n % 16 + 16);
    benchmark::DoNotOptimize(chiffre.data());
  }
  aEtat.SetBytesProcessed(int64_t(aEtat.iterations()) * aEtat.range(0));
}

void DecoderBrut(benchmark::State& aEtat) {
  const auto corps = Donnees(static_cast<size_t>(aEtat.range(0)));
  Brut brut;
  std::vector<uint8_t> z(compressBound(corps.size())), chiffre(z.size() + 16), clair(z.size() + 16),
      sortie(corps.size());
  uLongf n = z.size();
  compress2(z.data(), &n, corps.data(), corps.size(), 9);
  const size_t bloc = n - n % 16 + 16;
  brut.Ctr(z.data(), chiffre.data(), bloc);
  uint8_t empreinte[16];
  for (auto _ : aEtat) {
    brut.Ctr(chiffre.data(), clair.data(), bloc);
    brut.Md5(clair.data(), n, empreinte);
    uLongf m = sortie.size();
    uncompress(sortie.data(), &m, clair.data(), n);
    benchmark::DoNotOptimize(sortie.data());
  }
  aEtat.SetBytesProcessed(int64_t(aEtat.iterations()) * aEtat.range(0));
}

}  // namespace link_codec_bench_detail

BENCHMARK(link_codec_bench_detail::Encoder)->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(link_codec_bench_detail::EncoderBrut)->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(link_codec_bench_detail::Decoder)->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(link_codec_bench_detail::DecoderBrut)->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
