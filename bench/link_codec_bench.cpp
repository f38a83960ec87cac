// Message codec (zlib level 9 + AES-128-CTR + MD5) against the raw libraries
// building the same frames from the same data (see Brut). The codec's overhead
// is Codec / Brut for the same case. Cases: text-like data of 64 B to 1 MiB,
// and incompressible (random) data of 64 B, 4 KiB and 64 KiB. DecoderConnexions: the frames of 1, 10
// and 100 connections under keys of their own, read in turn.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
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

// Frames of aEtat.range(0) connections, each under its own key, read in turn as a server end reads
// its posts (one codec, each connection's own descriptor): a 64-byte request each.
void DecoderConnexions(benchmark::State& aEtat) {
  const auto corps = Donnees(64);
  TCodecPaquets codec;
  std::vector<TypeChiffrementConnexion> cles;
  std::vector<std::vector<uint8_t>> trames;
  for (int64_t i = 0; i < aEtat.range(0); ++i) {
    cles.push_back({2, Cle + std::to_string(i)});
    std::vector<uint8_t> paquet;
    codec.ConstruireMessage(CM_ENVOYER_REQUETE, {1, 2}, corps.data(), static_cast<uint32_t>(corps.size()), 0, paquet);
    const uint8_t* envoye;
    uint32_t taille;
    TypeChiffrementConnexion envoi{2, cles.back().cle};
    codec.ChiffrerPaquet(paquet.data(), static_cast<uint32_t>(paquet.size()), envoye, taille, envoi);
    trames.emplace_back(envoye, envoye + taille);
  }
  TBufferDynamique file;
  TMessageLu message;
  for (auto _ : aEtat) {
    for (size_t i = 0; i < trames.size(); ++i) {
      file.Ajouter(trames[i].data(), static_cast<uint32_t>(trames[i].size()));
      if (codec.LireTrame(file, cles[i], message) != TypeResultatLecture::Message) aEtat.SkipWithError("decodage");
    }
  }
  aEtat.SetItemsProcessed(int64_t(aEtat.iterations()) * aEtat.range(0));
}

// The reference: the same frames, byte for byte, built straight on the
// libraries as cheaply as they allow: zlib streams reset rather than
// re-created, a counter-mode context keyed once (only the counter is set back
// per frame), a fetched digest with a reused context, buffers kept between
// frames. Same work: the 15-byte message header is compressed with the body,
// the digest covers the packet, the filler is drawn and enciphered.
struct Brut {
  EVP_CIPHER_CTX* aes = EVP_CIPHER_CTX_new();
  EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
  EVP_MD_CTX* md5ctx = EVP_MD_CTX_new();
  z_stream deflation{};
  z_stream inflation{};
  uint8_t compteur[16] = {};
  std::mt19937 generateur{std::random_device{}()};
  std::uniform_int_distribution<int> repartition{0, 254};
  bool fillerNul = false;
  std::vector<uint8_t> bloc, paquet, trame, recu, clair, sortie;

  explicit Brut(const std::string& aCleTexte) {
    uint8_t cle[16];
    Md5(reinterpret_cast<const uint8_t*>(aCleTexte.data()), aCleTexte.size(), cle);
    EVP_CIPHER_CTX* ecb = EVP_CIPHER_CTX_new();
    const uint8_t zero[16] = {};
    int l = 0;
    EVP_EncryptInit_ex(ecb, EVP_aes_128_ecb(), nullptr, cle, nullptr);
    EVP_EncryptUpdate(ecb, compteur, &l, zero, 16);
    EVP_CIPHER_CTX_free(ecb);
    EVP_EncryptInit_ex(aes, EVP_aes_128_ctr(), nullptr, cle, compteur);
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
  static void Ecrire32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
  static uint32_t Lire32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  void Md5(const uint8_t* e, size_t n, uint8_t* s) {
    unsigned int l = 0;
    EVP_DigestInit_ex(md5ctx, md5, nullptr);
    EVP_DigestUpdate(md5ctx, e, n);
    EVP_DigestFinal_ex(md5ctx, s, &l);
  }
  void Ctr(const uint8_t* e, uint8_t* s, size_t n) {
    int l = 0;
    EVP_EncryptUpdate(aes, s, &l, e, static_cast<int>(n));
  }
  // The enciphered frame of the message (code, ident 1, mode 2, body).
  const std::vector<uint8_t>& Encoder(const std::vector<uint8_t>& aCorps) {
    const size_t n = aCorps.size();
    bloc.resize(15 + n);
    bloc[0] = 1;
    bloc[1] = 0;
    Ecrire32(bloc.data() + 2, CM_ENVOYER_REQUETE);
    Ecrire32(bloc.data() + 6, 1);
    bloc[10] = 2;
    Ecrire32(bloc.data() + 11, static_cast<uint32_t>(n));
    std::memcpy(bloc.data() + 15, aCorps.data(), n);
    paquet.resize(6 + compressBound(bloc.size()));
    deflateReset(&deflation);
    deflation.next_in = bloc.data();
    deflation.avail_in = static_cast<uInt>(bloc.size());
    deflation.next_out = paquet.data() + 6;
    deflation.avail_out = static_cast<uInt>(paquet.size() - 6);
    deflate(&deflation, Z_FINISH);
    const uint32_t z = static_cast<uint32_t>(deflation.total_out);
    paquet[0] = 1;
    paquet[1] = 1;
    Ecrire32(paquet.data() + 2, z);
    const uint32_t l = 6 + z, f = l - l % 16 + 40, entiers = l - l % 16;
    trame.resize(6 + f);
    trame[0] = 1;
    trame[1] = 2;
    Ecrire32(trame.data() + 2, f);
    Md5(paquet.data(), l, trame.data() + 6);
    Ecrire32(trame.data() + 22, f);
    Ecrire32(trame.data() + 26, l);
    uint8_t dernier[16];
    for (auto& o : dernier) o = fillerNul ? 0 : static_cast<uint8_t>(repartition(generateur));
    std::memcpy(dernier, paquet.data() + entiers, l % 16);
    EVP_EncryptInit_ex(aes, nullptr, nullptr, nullptr, compteur);
    Ctr(paquet.data(), trame.data() + 30, entiers);
    Ctr(dernier, trame.data() + 30 + entiers, 16);
    return trame;
  }
  // The body of an enciphered frame, after its digest and both headers are checked.
  const uint8_t* Decoder(const std::vector<uint8_t>& aTrame) {
    recu.assign(aTrame.begin(), aTrame.end());  // what the socket delivered
    const uint32_t f = Lire32(recu.data() + 2), l = Lire32(recu.data() + 26);
    if (recu[0] != 1 || recu[1] != 2 || f != recu.size() - 6 || f != l - l % 16 + 40) return nullptr;
    clair.resize(l);
    EVP_EncryptInit_ex(aes, nullptr, nullptr, nullptr, compteur);
    Ctr(recu.data() + 30, clair.data(), l);
    uint8_t empreinte[16];
    Md5(clair.data(), l, empreinte);
    if (std::memcmp(empreinte, recu.data() + 6, 16) != 0) return nullptr;
    const uint32_t z = Lire32(clair.data() + 2);
    if (clair[0] != 1 || clair[1] != 1 || z > l - 6) return nullptr;
    if (sortie.size() < 15) sortie.resize(15);
    inflateReset(&inflation);
    inflation.next_in = clair.data() + 6;
    inflation.avail_in = z;
    inflation.next_out = sortie.data();
    inflation.avail_out = static_cast<uInt>(sortie.size());
    for (int r; (r = inflate(&inflation, Z_FINISH)) != Z_STREAM_END;) {
      if (r != Z_BUF_ERROR && r != Z_OK) return nullptr;
      const size_t fait = inflation.total_out;
      sortie.resize(std::max<size_t>(15 + Lire32(sortie.data() + 11), 2 * sortie.size()));
      inflation.next_out = sortie.data() + fait;
      inflation.avail_out = static_cast<uInt>(sortie.size() - fait);
    }
    return inflation.total_out >= 15 + Lire32(sortie.data() + 11) ? sortie.data() + 15 : nullptr;
  }
};

// The reference must build the codec's frame: with the filler fixed, the same bytes.
bool MemesOctets(const std::vector<uint8_t>& aCorps) {
  TCodecPaquets codec;
  codec.Cryptage().TirerOctet = [] { return uint8_t(0); };
  std::vector<uint8_t> paquet;
  codec.ConstruireMessage(CM_ENVOYER_REQUETE, {1, 2}, aCorps.data(), static_cast<uint32_t>(aCorps.size()), 0, paquet);
  const uint8_t* envoye;
  uint32_t taille;
  codec.ChiffrerPaquet(paquet.data(), static_cast<uint32_t>(paquet.size()), envoye, taille, {2, Cle});
  Brut brut(Cle);
  brut.fillerNul = true;
  return brut.Encoder(aCorps) == std::vector<uint8_t>(envoye, envoye + taille);
}

void EncoderBrut(benchmark::State& aEtat) {
  const auto corps = Cas(aEtat);
  if (!MemesOctets(corps)) {
    aEtat.SkipWithError("the reference does not build the codec's frame");
    return;
  }
  Brut brut(Cle);
  for (auto _ : aEtat) benchmark::DoNotOptimize(brut.Encoder(corps).data());
  aEtat.SetBytesProcessed(int64_t(aEtat.iterations()) * aEtat.range(0));
}

void DecoderBrut(benchmark::State& aEtat) {
  const auto corps = Cas(aEtat);
  Brut brut(Cle);
  const std::vector<uint8_t> trame = brut.Encoder(corps);
  for (auto _ : aEtat) {
    const uint8_t* c = brut.Decoder(trame);
    if (!c || std::memcmp(c, corps.data(), corps.size()) != 0) aEtat.SkipWithError("decodage");
    benchmark::DoNotOptimize(c);
  }
  aEtat.SetBytesProcessed(int64_t(aEtat.iterations()) * aEtat.range(0));
}

}  // namespace link_codec_bench_detail

// The same cases for the codec and its reference: the overhead is their ratio, case by case.
#define CAS_CODEC                                                                                               \
  ->Args({64, 0})->Args({1024, 0})->Args({4096, 0})->Args({64 * 1024, 0})->Args({1024 * 1024, 0})->Args({64, 1}) \
      ->Args({4096, 1}) \
      ->Args({64 * 1024, 1})
BENCHMARK(link_codec_bench_detail::Encoder) CAS_CODEC;
BENCHMARK(link_codec_bench_detail::EncoderBrut) CAS_CODEC;
BENCHMARK(link_codec_bench_detail::Decoder) CAS_CODEC;
BENCHMARK(link_codec_bench_detail::DecoderBrut) CAS_CODEC;
BENCHMARK(link_codec_bench_detail::DecoderConnexions)->Arg(1)->Arg(10)->Arg(100);
