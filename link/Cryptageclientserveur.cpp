#include "link/Cryptageclientserveur.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

#include "platform/Exceptions.h"

namespace Cryptageclientserveur_detail {

EVP_CIPHER_CTX* NouveauContexte() {
  EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
  if (!c) throw EOutOfMemory();
  return c;
}

void EcrireInt32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

uint32_t LireInt32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The MD5 digest object is fetched once per thread and its context reused.
struct ContexteMD5 {
  EVP_MD* md = nullptr;
  EVP_MD_CTX* ctx = nullptr;
  ContexteMD5() {
    md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    ctx = EVP_MD_CTX_new();
    if (!md || !ctx) throw EOutOfMemory("MD5 indisponible");
  }
  ~ContexteMD5() {
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
  }
};

uint8_t OctetAleatoire() {
  thread_local std::mt19937 generateur{std::random_device{}()};
  thread_local std::uniform_int_distribution<int> repartition(0, 254);
  return static_cast<uint8_t>(repartition(generateur));
}

}  // namespace Cryptageclientserveur_detail

TEmpreinteMD5 EmpreinteMD5(const void* aDonnees, size_t aTaille) {
  thread_local Cryptageclientserveur_detail::ContexteMD5 md5;
  TEmpreinteMD5 resultat{};
  unsigned int n = 0;
  if (EVP_DigestInit_ex(md5.ctx, md5.md, nullptr) != 1 || EVP_DigestUpdate(md5.ctx, aDonnees, aTaille) != 1 ||
      EVP_DigestFinal_ex(md5.ctx, resultat.data(), &n) != 1 || n != 16)
    throw Exception("MD5: erreur interne");
  return resultat;
}

// --- TFluxAESCTR ---

TFluxAESCTR::TFluxAESCTR() : ctx(Cryptageclientserveur_detail::NouveauContexte()) {}

TFluxAESCTR::~TFluxAESCTR() { EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(ctx)); }

void TFluxAESCTR::Initialiser(const uint8_t aCle[16], const uint8_t aCompteur[16]) {
  std::memcpy(compteur.data(), aCompteur, 16);
  auto* c = static_cast<EVP_CIPHER_CTX*>(ctx);
  if (EVP_EncryptInit_ex(c, EVP_aes_128_ecb(), nullptr, aCle, nullptr) != 1)
    throw Exception("AES: initialisation impossible");
  EVP_CIPHER_CTX_set_padding(c, 0);
}

void TFluxAESCTR::Appliquer(const uint8_t* aEntree, uint8_t* aSortie, uint32_t aTaille) {
  // Counter mode from the keyed block cipher: the counter blocks of a batch are
  // enciphered in one call, with no context set up again frame after frame.
  constexpr size_t BlocsParLot = 128;
  auto* c = static_cast<EVP_CIPHER_CTX*>(ctx);
  uint8_t blocs[BlocsParLot * 16];
  uint8_t cles[BlocsParLot * 16];
  std::array<uint8_t, 16> suivant = compteur;  // each call restarts from the initial counter
  for (size_t fait = 0; fait < aTaille;) {
    const size_t n = std::min<size_t>(aTaille - fait, sizeof blocs);
    const size_t nombre = (n + 15) / 16;
    for (size_t b = 0; b < nombre; ++b) {
      std::memcpy(blocs + 16 * b, suivant.data(), 16);
      // Big-endian increment of the whole block.
      for (int i = 15; i >= 0 && ++suivant[size_t(i)] == 0; --i) {
      }
    }
    int sortis = 0;
    if (EVP_EncryptUpdate(c, cles, &sortis, blocs, static_cast<int>(nombre * 16)) != 1 ||
        sortis != static_cast<int>(nombre * 16))
      throw Exception("AES: erreur interne");
    for (size_t i = 0; i < n; ++i) aSortie[fait + i] = aEntree[fait + i] ^ cles[i];
    fait += n;
  }
  if (aTaille) OPENSSL_cleanse(cles, sizeof cles);
}

// --- TChiffreBlocAES ---

TChiffreBlocAES::TChiffreBlocAES() : ctx(Cryptageclientserveur_detail::NouveauContexte()) {}

TChiffreBlocAES::~TChiffreBlocAES() { EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(ctx)); }

void TChiffreBlocAES::InitialiserCle(const uint8_t aCle[16]) {
  auto* c = static_cast<EVP_CIPHER_CTX*>(ctx);
  if (EVP_EncryptInit_ex(c, EVP_aes_128_ecb(), nullptr, aCle, nullptr) != 1)
    throw Exception("AES: initialisation impossible");
  EVP_CIPHER_CTX_set_padding(c, 0);
  initialise = true;
}

void TChiffreBlocAES::InitialiserCleTexte(const std::string& aCleTexte) {
  TEmpreinteMD5 cle = EmpreinteMD5(aCleTexte);
  InitialiserCle(cle.data());
  OPENSSL_cleanse(cle.data(), cle.size());
}

void TChiffreBlocAES::ChiffrerBloc(const uint8_t aEntree[16], uint8_t aSortie[16]) {
  if (!initialise) throw EInvalidOperation("AES: pas de cl\xE9");
  int n = 0;
  if (EVP_EncryptUpdate(static_cast<EVP_CIPHER_CTX*>(ctx), aSortie, &n, aEntree, 16) != 1 || n != 16)
    throw Exception("AES: erreur interne");
}

std::string ChiffrerBlocAES(TChiffreBlocAES& aChiffre, const std::string& aTexte) {
  if (aTexte.size() != 16) throw EConvertError("ChiffrerBlocAES: un bloc de 16 octets est attendu");
  std::string resultat(16, '\0');
  aChiffre.ChiffrerBloc(reinterpret_cast<const uint8_t*>(aTexte.data()), reinterpret_cast<uint8_t*>(resultat.data()));
  return resultat;
}

// --- TClassCryptageClientServeur ---

TClassCryptageClientServeur::TClassCryptageClientServeur() : TirerOctet(&Cryptageclientserveur_detail::OctetAleatoire) {}

TClassCryptageClientServeur::~TClassCryptageClientServeur() {
  if (!clePreparee.empty()) OPENSSL_cleanse(clePreparee.data(), clePreparee.size());
}

void TClassCryptageClientServeur::PreparerCle() {
  if (clePrete && clePreparee == cle) return;
  TEmpreinteMD5 k = EmpreinteMD5(cle);
  TChiffreBlocAES ecb;
  ecb.InitialiserCle(k.data());
  const uint8_t zero[16] = {};
  uint8_t compteur[16];
  ecb.ChiffrerBloc(zero, compteur);
  flux.Initialiser(k.data(), compteur);
  OPENSSL_cleanse(k.data(), k.size());
  if (!clePreparee.empty()) OPENSSL_cleanse(clePreparee.data(), clePreparee.size());
  clePreparee = cle;
  clePrete = true;
}

uint8_t* TClassCryptageClientServeur::Tampon(uint32_t aBesoin) {
  // The buffer is kept between frames; after more than limiteReutilisations
  // smaller frames in a row it is shrunk back to the need.
  if (aBesoin > tailleTampon) {
    tampon.assign(aBesoin, 0);
    tampon.shrink_to_fit();
    tailleTampon = aBesoin;
    reutilisations = 0;
  } else if (aBesoin == tailleTampon) {
    reutilisations = 0;
  } else if (reutilisations > limiteReutilisations) {
    tampon.assign(aBesoin, 0);
    tampon.shrink_to_fit();
    tailleTampon = aBesoin;
    reutilisations = 0;
  } else {
    ++reutilisations;
  }
  return tampon.data();
}

void TClassCryptageClientServeur::DefinirEntree(const uint8_t* aBloc, uint32_t aTaille) {
  entree = aBloc;
  tailleEntree = aTaille;
}

uint32_t TClassCryptageClientServeur::TailleResultat() {
  using namespace Cryptageclientserveur_detail;
  if (action == Action_Cryptage) {
    trameValide = tailleEntree <= 0x7FFFFFFFu - 40;
    tailleSortie = trameValide ? TailleTrameChiffree(tailleEntree) : 0;
    return tailleSortie;
  }
  // F and L come from outside: F must be the frame's size and agree with L.
  trameValide = false;
  tailleSortie = 0;
  if (!entree || tailleEntree < 40) return 0;
  const uint32_t f = LireInt32(entree + 16);
  const uint32_t l = LireInt32(entree + 20);
  if (l > 0x7FFFFFFFu - 40 || f != tailleEntree || f != TailleTrameChiffree(l)) return 0;
  trameValide = true;
  tailleSortie = l;
  return l;
}

bool TClassCryptageClientServeur::ChiffrerTrame(std::vector<uint8_t>& aSortie) {
  using namespace Cryptageclientserveur_detail;
  if (!trameValide) {
    aSortie.clear();
    return false;
  }
  PreparerCle();
  if (action == Action_Cryptage) {
    const uint32_t l = tailleEntree;
    const uint32_t f = tailleSortie;
    for (auto& o : alea) o = TirerOctet ? TirerOctet() : 0;
    empreinte = EmpreinteMD5(entree, l);
    aSortie.resize(f);
    std::memcpy(aSortie.data(), empreinte.data(), 16);
    EcrireInt32(aSortie.data() + 16, f);
    EcrireInt32(aSortie.data() + 20, l);
    uint8_t* t = Tampon(f - 24);
    std::memcpy(t + (f - 24 - 16), alea.data(), 16);
    if (l) std::memcpy(t, entree, l);
    flux.Appliquer(t, aSortie.data() + 24, f - 24);
    trameValide = false;
    return true;
  }
  const uint32_t f = tailleEntree;
  const uint32_t l = tailleSortie;
  std::memcpy(empreinte.data(), entree, 16);
  // Deciphered straight into the output; the filler is cut off afterwards.
  aSortie.resize(f - 24);
  flux.Appliquer(entree + 24, aSortie.data(), f - 24);
  aSortie.resize(l);
  empreinteCalculee = EmpreinteMD5(aSortie.data(), l);
  trameValide = false;
  return empreinteCalculee == empreinte;
}

void TClassCryptageClientServeur::Chiffrer(const std::string& aCle, const uint8_t* aClair, uint32_t aTaille,
                                           std::vector<uint8_t>& aTrame) {
  cle = aCle;
  genre = Genre_Cryptage_AES;
  action = Action_Cryptage;
  DefinirEntree(aClair, aTaille);
  TailleResultat();
  ChiffrerTrame(aTrame);
}

bool TClassCryptageClientServeur::Dechiffrer(const std::string& aCle, const uint8_t* aTrame, uint32_t aTaille,
                                             std::vector<uint8_t>& aClair) {
  if (cle != aCle) cle = aCle;  // the same key frame after frame: no copy
  genre = Genre_Cryptage_AES;
  action = Action_Decryptage;
  DefinirEntree(aTrame, aTaille);
  TailleResultat();
  return ChiffrerTrame(aClair);
}
