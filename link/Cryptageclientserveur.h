// Enciphered frames (TrameChiffree) and the one-block AES helper.
//
// TrameChiffree: MD5 of the L plain bytes (16) | int32 F = L - L%16 + 40 |
// int32 L | AES-128-CTR of (plain + 16 - L%16 filler bytes). Key = MD5 of the
// key string; the counter starts at AES_k(0^128) for every frame and is a
// 128-bit big-endian number. All integers little-endian.
//
// Use: set cle and action, DefinirEntree, size the output with TailleResultat,
// then ChiffrerTrame. Deciphering checks F and L against the input before
// touching it: a frame whose sizes do not add up fails like a wrong digest.
// The cipher contexts are kept from frame to frame (key schedule recomputed
// only when the key string changes). Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum TypeGenreCryptage : uint8_t { Genre_Cryptage_Aucun = 0, Genre_Cryptage_AES = 1 };
enum TypeActionCryptage : uint8_t { Action_Cryptage = 0, Action_Decryptage = 1 };

using TEmpreinteMD5 = std::array<uint8_t, 16>;

// MD5 (RFC 1321) of a block.
TEmpreinteMD5 EmpreinteMD5(const void* aDonnees, size_t aTaille);
inline TEmpreinteMD5 EmpreinteMD5(const std::string& aTexte) { return EmpreinteMD5(aTexte.data(), aTexte.size()); }

// Size of the TrameChiffree of a plain text of aTaille bytes.
constexpr uint32_t TailleTrameChiffree(uint32_t aTaille) { return aTaille - (aTaille % 16) + 40; }

// AES-128-CTR keystream with a 128-bit big-endian counter. Each Appliquer
// restarts from the initial counter block.
class TFluxAESCTR {
public:
  TFluxAESCTR();
  ~TFluxAESCTR();
  TFluxAESCTR(const TFluxAESCTR&) = delete;
  TFluxAESCTR& operator=(const TFluxAESCTR&) = delete;

  void Initialiser(const uint8_t aCle[16], const uint8_t aCompteur[16]);
  void Appliquer(const uint8_t* aEntree, uint8_t* aSortie, uint32_t aTaille);
  // The same in pieces: Debuter restarts from the initial counter, each
  // Continuer goes on where the previous one stopped.
  void Debuter();
  void Continuer(const uint8_t* aEntree, uint8_t* aSortie, uint32_t aTaille);
  // Every frame starts from the same counter: the first bytes of the
  // keystream are kept, and a short frame is a plain XOR with them.
  static constexpr uint32_t TaillePrefixe = 256;
  const uint8_t* Prefixe() const { return prefixe.data(); }

private:
  void* ctx;
  std::array<uint8_t, 16> compteur{};
  std::array<uint8_t, TaillePrefixe> prefixe{};
};

class TClassCryptageClientServeur {
public:
  TClassCryptageClientServeur();
  ~TClassCryptageClientServeur();
  TClassCryptageClientServeur(const TClassCryptageClientServeur&) = delete;
  TClassCryptageClientServeur& operator=(const TClassCryptageClientServeur&) = delete;

  std::string cle;  // key string (any bytes)
  TypeGenreCryptage genre = Genre_Cryptage_Aucun;
  TypeActionCryptage action = Action_Cryptage;

  // Draws one filler byte (0..254). Replaceable so that tests can fix the filler.
  std::function<uint8_t()> TirerOctet;

  void DefinirEntree(const uint8_t* aBloc, uint32_t aTaille);
  // Enciphering: F. Deciphering: L, or 0 when the frame's F/L do not fit the input.
  uint32_t TailleResultat();
  // Enciphering: always true. Deciphering: the digest matches (false for a frame
  // whose sizes are inconsistent). aSortie is resized to the result size.
  bool ChiffrerTrame(std::vector<uint8_t>& aSortie);
  // Enciphering into a caller's buffer of TailleResultat() bytes. The plain
  // text's digest may be given (one packet sent under several keys).
  bool ChiffrerTrameVers(uint8_t* aSortie, const TEmpreinteMD5* aEmpreinte = nullptr);

  // Whole operations in one call.
  void Chiffrer(const std::string& aCle, const uint8_t* aClair, uint32_t aTaille, std::vector<uint8_t>& aTrame);
  bool Dechiffrer(const std::string& aCle, const uint8_t* aTrame, uint32_t aTaille, std::vector<uint8_t>& aClair);

  const TEmpreinteMD5& Empreinte() const { return empreinte; }

private:
  void PreparerCle();

  TFluxAESCTR flux;
  std::string clePreparee;
  bool clePrete = false;
  TEmpreinteMD5 empreinte{};
  TEmpreinteMD5 empreinteCalculee{};
  std::array<uint8_t, 16> alea{};
  const uint8_t* entree = nullptr;
  uint32_t tailleEntree = 0;
  uint32_t tailleSortie = 0;
  bool trameValide = false;
};

// AES-128 in ECB mode on single 16-byte blocks, keyed once.
class TChiffreBlocAES {
public:
  TChiffreBlocAES();
  ~TChiffreBlocAES();
  TChiffreBlocAES(const TChiffreBlocAES&) = delete;
  TChiffreBlocAES& operator=(const TChiffreBlocAES&) = delete;

  void InitialiserCle(const uint8_t aCle[16]);
  // Key = MD5 of the key string.
  void InitialiserCleTexte(const std::string& aCleTexte);
  bool Initialise() const { return initialise; }
  void ChiffrerBloc(const uint8_t aEntree[16], uint8_t aSortie[16]);

private:
  void* ctx;
  bool initialise = false;
};

// The AES-ECB encryption of a 16-byte text (throws EConvertError for another length
// or an unkeyed cipher).
std::string ChiffrerBlocAES(TChiffreBlocAES& aChiffre, const std::string& aTexte);
