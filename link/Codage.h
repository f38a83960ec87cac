// Coded strings: a text kept as a scrambled code of fixed length.
//
// Code = 4-character prefix (in clear, the scrambling key of the rest) + the
// scrambled body. The scrambling is a 16-bit Fibonacci-style generator seeded
// from the key and XORed over the data as little-endian 16-bit words; anyone
// holding a code can decode it. Coding the same text twice gives different
// codes (the prefix depends on the time). Seeds and default keys are project
// settings shared by every reader of the codes. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/Serialisation.h"

// Seeds of the generator.
inline constexpr uint16_t GraineA = 0x5A17;
inline constexpr uint16_t GraineB = 0x2C93;
inline constexpr uint16_t GraineC = 0x71E4;
inline constexpr uint16_t GraineD = 0x3B58;

// The process-wide generator.
class TGraineFibonacci {
public:
  static constexpr int TailleTable = 146;
  void Semer(const std::string& aCle);
  uint16_t Suivant();
  bool Seme() const { return seme; }

private:
  static uint16_t Pas(uint16_t& x, uint16_t& y, uint16_t& z);
  uint16_t A = 0, B = 0, C = 0, D = 0, N = 0, I = 1;
  std::array<uint16_t, TailleTable> table{};
  bool seme = false;
};
TGraineFibonacci& GraineFibonacci();

// XOR of a zone under a key.
class TZoneEncryption {
public:
  explicit TZoneEncryption(std::string aCle) : cle(std::move(aCle)) {}
  void Traiter(std::string& aFlux) const;

private:
  std::string cle;
};

// The first aLongueurCle characters are the key and stay in clear; the rest is
// XORed under it. Applying it twice gives the data back.
std::string Brouiller(const std::string& aDonnees, size_t aLongueurCle = 4);

class TCustomCodage : public TCustomSerializable {
  VESTRAL_CLASSE(TCustomCodage)
public:
  TCustomCodage() = default;
  explicit TCustomCodage(const std::string& aTexte);

  virtual int32_t LongueurCode() const { return 12; }
  virtual std::string CleParDefaut() const;
  virtual void Coder(const std::string& aTexte, const std::string& aCle, std::string& aCode) const;
  virtual void Decoder(const std::string& aCode, std::string& aTexte) const;

  std::string GetTexte() const;
  void SetTexte(const std::string& aTexte);
  const std::string& GetCode() const { return Code; }
  void SetCode(const std::string& aCode);
  int32_t Comparer(const TCustomCodage& aAutre) const;

  // After the inherited properties: int32 length of the code, then its bytes.
  void EcrireProprietes(TCustomFormatter* aFormatter, void* aContexte) override;
  void LireProprietes(TCustomFormatter* aFormatter, void* aContexte) override;

protected:
  std::string Code;
};

// Settings section of the built-in keys; values "CleCodage" and "CleLogin".
inline constexpr const char* SectionClesCodage = "Software\\Tarvelle Soft\\Cles";
// Default key of TCustomCodage and TMotDePasse ("3817" unless set).
std::string CleCodageParDefaut();
namespace Codage_detail {
std::string CleReglee(const char* aNom, const char* aDefaut);
}
