/*
 * Enciphers and deciphers the link's frames with AES-128 in counter mode, under a key made by MD5
 * from a text. A frame is the MD5 of the plain text (16 bytes), the frame size F, the text length
 * L, then from byte 24 the enciphered text and its filler. Chiffrer and Dechiffrer set the key,
 * the action and the input, TailleResultat checks the sizes, and ChiffrerTrame does the work.
 * TailleResultat must run before each frame, because its approval (trameValide) is used up by one.
 * The prepared key is kept from frame to frame.
 */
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

// Low byte first whatever the machine: 0x123 is written 23 01 00 00.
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
  // Both bounds are included, so the bytes drawn go from 0 to 254.
  thread_local std::uniform_int_distribution<int> repartition(0, 254);
  return static_cast<uint8_t>(repartition(generateur));
}

}  // namespace Cryptageclientserveur_detail

TEmpreinteMD5 EmpreinteMD5(const void* aDonnees, size_t aTaille) {
  // One context per thread lets threads hash at the same time without a lock; the init call below
  // resets it for each digest.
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

TFluxAESCTR::~TFluxAESCTR() {
  // The prefix is key stream, so it is wiped like a key.
  OPENSSL_cleanse(prefixe.data(), prefixe.size());
  EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(ctx));
}

void TFluxAESCTR::Initialiser(const uint8_t aCle[16], const uint8_t aCompteur[16]) {
  // Kept because the library advances its own counter; Debuter restores it from this copy.
  std::memcpy(compteur.data(), aCompteur, 16);
  if (EVP_EncryptInit_ex(static_cast<EVP_CIPHER_CTX*>(ctx), EVP_aes_128_ctr(), nullptr, aCle, aCompteur) != 1)
    throw Exception("AES: initialisation impossible");
  // Enciphering zeros yields the bare key stream, since 0 XOR k is k. This leaves the counter
  // advanced, so Debuter must come before the first Continuer.
  const std::array<uint8_t, TaillePrefixe> zeros{};
  int sortis = 0;
  if (EVP_EncryptUpdate(static_cast<EVP_CIPHER_CTX*>(ctx), prefixe.data(), &sortis, zeros.data(),
                        static_cast<int>(zeros.size())) != 1)
    throw Exception("AES: erreur interne");
}

void TFluxAESCTR::Debuter() {
  // Keyed once: each frame only sets the counter back to its first block.
  if (EVP_EncryptInit_ex(static_cast<EVP_CIPHER_CTX*>(ctx), nullptr, nullptr, nullptr, compteur.data()) != 1)
    throw Exception("AES: initialisation impossible");
}

// Successive calls go on along the same key stream, so a frame can be handled in pieces. A size of
// 0 leaves the stream where it is.
void TFluxAESCTR::Continuer(const uint8_t* aEntree, uint8_t* aSortie, uint32_t aTaille) {
  // The library's counter mode carries through all 128 bits, as the frames need.
  int sortis = 0;
  if (aTaille && (EVP_EncryptUpdate(static_cast<EVP_CIPHER_CTX*>(ctx), aSortie, &sortis, aEntree,
                                    static_cast<int>(aTaille)) != 1 ||
                  sortis != static_cast<int>(aTaille)))
    throw Exception("AES: erreur interne");
}

// Short data is XORed with the saved prefix, without a library call. Longer data starts again from
// the first block, so both paths give the same bytes. XOR undoes itself, so the same call
// enciphers and deciphers.
void TFluxAESCTR::Appliquer(const uint8_t* aEntree, uint8_t* aSortie, uint32_t aTaille) {
  if (aTaille <= TaillePrefixe) {
    for (uint32_t i = 0; i < aTaille; ++i) aSortie[i] = aEntree[i] ^ prefixe[i];
    return;
  }
  Debuter();
  Continuer(aEntree, aSortie, aTaille);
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

// MD5 brings a text of any length to the 16 bytes AES-128 needs; the local copy is wiped after
// use.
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
  // Nothing is padded or cut: 15 or 17 bytes throw.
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

// Derives the AES key from the text by MD5, then the starting counter by enciphering a zero block
// under that key. Both ends get the same counter from the key text alone, so the frame does not
// carry it.
void TClassCryptageClientServeur::PreparerCle() {
  // The same key frame after frame costs one comparison. The flag is tested as well because an
  // empty key would equal a clePreparee not yet filled.
  if (clePrete && clePreparee == cle) return;
  TEmpreinteMD5 k = EmpreinteMD5(cle);
  TChiffreBlocAES ecb;
  ecb.InitialiserCle(k.data());
  const uint8_t zero[16] = {};
  uint8_t compteur[16];
  ecb.ChiffrerBloc(zero, compteur);
  flux.Initialiser(k.data(), compteur);
  OPENSSL_cleanse(k.data(), k.size());
  // The old key text is wiped first, as the assignment may free or only partly overwrite its
  // buffer.
  if (!clePreparee.empty()) OPENSSL_cleanse(clePreparee.data(), clePreparee.size());
  clePreparee = cle;
  clePrete = true;
}

// Only the pointer is kept: the caller's buffer must stay in place until the frame is done.
void TClassCryptageClientServeur::DefinirEntree(const uint8_t* aBloc, uint32_t aTaille) {
  entree = aBloc;
  tailleEntree = aTaille;
}

uint32_t TClassCryptageClientServeur::TailleResultat() {
  using namespace Cryptageclientserveur_detail;
  if (action == Action_Cryptage) {
    // A frame adds at most 40 bytes, 24 of header and 16 of filler, so this bound keeps its size
    // within a signed 32-bit integer.
    trameValide = tailleEntree <= 0x7FFFFFFFu - 40;
    tailleSortie = trameValide ? TailleTrameChiffree(tailleEntree) : 0;
    return tailleSortie;
  }
  // F and L come from outside: F must be the frame's size and agree with L.
  trameValide = false;
  tailleSortie = 0;
  // 40 is the smallest frame: the header and one block, for an empty text.
  if (!entree || tailleEntree < 40) return 0;
  const uint32_t f = LireInt32(entree + 16);
  const uint32_t l = LireInt32(entree + 20);
  // L is bounded before the frame size is computed from it, so that the sum cannot overflow. For L
  // = 20, F must be 24 + 16 + 16 = 56.
  if (l > 0x7FFFFFFFu - 40 || f != tailleEntree || f != TailleTrameChiffree(l)) return 0;
  trameValide = true;
  // An accepted frame with an empty text also returns 0; the result of ChiffrerTrame tells it from
  // a refused one.
  tailleSortie = l;
  return l;
}

// When deciphering, false means refused sizes or a digest that does not match. In the second case
// aSortie still holds the deciphered bytes, so the result must be checked before they are used.
// aSortie must not be the vector holding the input, as resizing may move it.
bool TClassCryptageClientServeur::ChiffrerTrame(std::vector<uint8_t>& aSortie) {
  if (!trameValide) {
    aSortie.clear();
    return false;
  }
  if (action == Action_Cryptage) {
    aSortie.resize(tailleSortie);
    return ChiffrerTrameVers(aSortie.data());
  }
  PreparerCle();
  const uint32_t l = tailleSortie;
  std::memcpy(empreinte.data(), entree, 16);
  // Only the plain text is deciphered, straight into the output; the filler is left.
  aSortie.resize(l);
  flux.Appliquer(entree + 24, aSortie.data(), l);
  empreinteCalculee = EmpreinteMD5(aSortie.data(), l);
  trameValide = false;
  return empreinteCalculee == empreinte;
}

// aSortie must have room for the size given by TailleResultat. A digest passed in aEmpreinte is
// used as it is and must be the MD5 of this same plain text, or the receiver will reject the
// frame.
bool TClassCryptageClientServeur::ChiffrerTrameVers(uint8_t* aSortie, const TEmpreinteMD5* aEmpreinte) {
  using namespace Cryptageclientserveur_detail;
  if (!trameValide || action != Action_Cryptage) return false;
  PreparerCle();
  const uint32_t l = tailleEntree;
  const uint32_t f = tailleSortie;
  for (auto& o : alea) o = TirerOctet ? TirerOctet() : 0;
  empreinte = aEmpreinte ? *aEmpreinte : EmpreinteMD5(entree, l);
  std::memcpy(aSortie, empreinte.data(), 16);
  EcrireInt32(aSortie + 16, f);
  EcrireInt32(aSortie + 20, l);
  // The whole blocks of plain text go straight from the input; the last block
  // holds the rest of the plain text, then the filler.
  const uint32_t entiers = l - l % 16;
  uint8_t dernier[16];
  // The filler goes in first and the rest of the text over it. For 20 bytes the last block is 4 of
  // text and 12 of filler; for 16 it is all filler.
  std::memcpy(dernier, alea.data(), 16);
  if (l % 16) std::memcpy(dernier, entree + entiers, l % 16);
  // Both branches write the same bytes; this one avoids the library when the saved prefix covers
  // the whole enciphered part.
  if (f - 24 <= TFluxAESCTR::TaillePrefixe) {
    const uint8_t* k = flux.Prefixe();
    for (uint32_t i = 0; i < entiers; ++i) aSortie[24 + i] = entree[i] ^ k[i];
    // The key stream index goes on from entiers, as one continuous stream would.
    for (uint32_t i = 0; i < 16; ++i) aSortie[24 + entiers + i] = dernier[i] ^ k[entiers + i];
  } else {
    flux.Debuter();
    flux.Continuer(entree, aSortie + 24, entiers);
    flux.Continuer(dernier, aSortie + 24 + entiers, 16);
  }
  // This block can hold up to 15 bytes of plain text.
  OPENSSL_cleanse(dernier, sizeof dernier);
  trameValide = false;
  return true;
}

// A text over the size limit leaves aTrame empty; a real frame has at least 40 bytes.
void TClassCryptageClientServeur::Chiffrer(const std::string& aCle, const uint8_t* aClair, uint32_t aTaille,
                                           std::vector<uint8_t>& aTrame) {
  cle = aCle;
  genre = Genre_Cryptage_AES;
  action = Action_Cryptage;
  DefinirEntree(aClair, aTaille);
  TailleResultat();
  ChiffrerTrame(aTrame);
}

// A wrong key shows up as a digest mismatch and returns false, without an exception.
bool TClassCryptageClientServeur::Dechiffrer(const std::string& aCle, const uint8_t* aTrame, uint32_t aTaille,
                                             std::vector<uint8_t>& aClair) {
  if (cle != aCle) cle = aCle;  // the same key frame after frame: no copy
  genre = Genre_Cryptage_AES;
  action = Action_Decryptage;
  DefinirEntree(aTrame, aTaille);
  TailleResultat();
  return ChiffrerTrame(aClair);
}
