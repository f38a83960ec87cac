// Formatters: values, objects and whole streams written to and read from a
// byte stream. The binary formatter writes every value raw, little-endian;
// its variant with sizes puts an int32 length before each raw block and each
// embedded stream. These byte forms travel on the link and live in files.
//
// Lengths read from the stream are never trusted beyond the bytes left in it:
// a larger one is a short read, a negative size an error; nothing is allocated
// for a declared length before the bytes are there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/ObjetInterfacable.h"
#include "platform/Streams.h"

class IFormatter : public virtual IInterface {
public:
  virtual std::int32_t GetPosition() = 0;
  virtual void SetPosition(std::int32_t aPosition) = 0;
  virtual std::int32_t EcrireBooleen(bool aValeur) = 0;
  virtual std::int32_t EcrireCaractere(char aValeur) = 0;
  virtual std::int32_t EcrireOctet(std::uint8_t aValeur) = 0;
  virtual std::int32_t EcrireInt64(std::int64_t aValeur) = 0;
  virtual std::int32_t EcrireSmallInt(std::int16_t aValeur) = 0;
  virtual std::int32_t EcrireEntier(std::int32_t aValeur) = 0;
  virtual std::int32_t EcrireDouble(double aValeur) = 0;
  virtual std::int32_t EcrireWord(std::uint16_t aValeur) = 0;
  virtual std::int32_t EcrireCardinal(std::uint32_t aValeur) = 0;
  virtual std::int32_t EcrireChaine(const std::string& aValeur) = 0;
  virtual std::int32_t EcrireFlux(TStream* aFlux) = 0;
  virtual std::int32_t LireBooleen(bool& aValeur) = 0;
  virtual std::int32_t LireCaractere(char& aValeur) = 0;
  virtual std::int32_t LireOctet(std::uint8_t& aValeur) = 0;
  virtual std::int32_t LireInt64(std::int64_t& aValeur) = 0;
  virtual std::int32_t LireSmallInt(std::int16_t& aValeur) = 0;
  virtual std::int32_t LireEntier(std::int32_t& aValeur) = 0;
  virtual std::int32_t LireDouble(double& aValeur) = 0;
  virtual std::int32_t LireWord(std::uint16_t& aValeur) = 0;
  virtual std::int32_t LireCardinal(std::uint32_t& aValeur) = 0;
  virtual std::int32_t LireChaine(std::string& aValeur) = 0;
  virtual std::int32_t LireFlux(TStream* aFlux) = 0;
  virtual bool FormatTexte() = 0;
  virtual bool FormatBalise() = 0;
  virtual bool FormatNomme() = 0;
};

class TCustomFormatter : public TObjetInterfacable, public IFormatter {
  VESTRAL_CLASSE(TCustomFormatter)
public:
  // On the given stream (not owned), or on an own memory stream when null.
  explicit TCustomFormatter(TStream* aFlux = nullptr);
  ~TCustomFormatter() override;

  TStream* Flux() const { return mFlux; }
  bool Strict = false;

  // Raw transfers every operation goes through. When Strict, a short write
  // raises EReadError "Erreur d'écriture dans le flux" and a short read
  // EReadError "Erreur de lecture du flux".
  std::int32_t EcrireOctets(const void* aBuffer, std::int32_t aCount);
  std::int32_t LireOctets(void* aBuffer, std::int32_t aCount);
  // Bytes between the position and the end of the stream.
  std::int64_t OctetsRestants();

  std::int32_t GetPosition() override { return static_cast<std::int32_t>(mFlux->Position()); }
  void SetPosition(std::int32_t aPosition) override { mFlux->SetPosition(aPosition); }

  virtual std::int32_t EcrireBloc(const void* aBuffer, std::int32_t aCount) = 0;
  virtual std::int32_t LireBloc(void* aBuffer, std::int32_t aCount) = 0;

protected:
  [[noreturn]] void ErreurLecture();
  [[noreturn]] void ErreurEcriture();

private:
  TStream* mFlux;
  bool mProprietaire;
};

class TBinaryFormatter : public TCustomFormatter {
  VESTRAL_CLASSE(TBinaryFormatter)
public:
  explicit TBinaryFormatter(TStream* aFlux = nullptr) : TCustomFormatter(aFlux) {}

  std::int32_t EcrireBloc(const void* aBuffer, std::int32_t aCount) override;
  std::int32_t EcrireBooleen(bool aValeur) override;
  std::int32_t EcrireCaractere(char aValeur) override;
  std::int32_t EcrireOctet(std::uint8_t aValeur) override;
  std::int32_t EcrireInt64(std::int64_t aValeur) override;
  std::int32_t EcrireSmallInt(std::int16_t aValeur) override;
  std::int32_t EcrireEntier(std::int32_t aValeur) override;
  std::int32_t EcrireDouble(double aValeur) override;
  std::int32_t EcrireWord(std::uint16_t aValeur) override;
  std::int32_t EcrireCardinal(std::uint32_t aValeur) override;
  // Int32 length, then the bytes (nothing more when empty).
  std::int32_t EcrireChaine(const std::string& aValeur) override;
  // The whole content of the stream from its start, without a length.
  std::int32_t EcrireFlux(TStream* aFlux) override;

  std::int32_t LireBloc(void* aBuffer, std::int32_t aCount) override;
  std::int32_t LireBooleen(bool& aValeur) override;
  std::int32_t LireCaractere(char& aValeur) override;
  std::int32_t LireOctet(std::uint8_t& aValeur) override;
  std::int32_t LireInt64(std::int64_t& aValeur) override;
  std::int32_t LireSmallInt(std::int16_t& aValeur) override;
  std::int32_t LireEntier(std::int32_t& aValeur) override;
  std::int32_t LireDouble(double& aValeur) override;
  std::int32_t LireWord(std::uint16_t& aValeur) override;
  std::int32_t LireCardinal(std::uint32_t& aValeur) override;
  // A stored length of zero or less gives an empty text; a length beyond the
  // bytes left reads what is there (a short count).
  std::int32_t LireChaine(std::string& aValeur) override;
  // Copies the whole content of the formatter's own stream, from its start,
  // into the given stream.
  std::int32_t LireFlux(TStream* aFlux) override;

  bool FormatTexte() override { return false; }
  bool FormatBalise() override { return false; }
  bool FormatNomme() override { return false; }

protected:
  // Copies aTotal bytes; answers the count copied.
  std::int64_t Copier(TStream& aSource, TStream& aDestination, std::int64_t aTotal);
};

class TBinaryFormatterWithSize : public TBinaryFormatter {
  VESTRAL_CLASSE(TBinaryFormatterWithSize)
public:
  explicit TBinaryFormatterWithSize(TStream* aFlux = nullptr) : TBinaryFormatter(aFlux) {}

  // Int32 n, then n bytes; -1 when the length could not be written.
  std::int32_t EcrireBloc(const void* aBuffer, std::int32_t aCount) override;
  // Int32 stored size S; with S = n, reads n; otherwise reads min(n, S), skips
  // the surplus of a longer block and answers S (EReadError when Strict).
  // -1 when S could not be read or is negative.
  std::int32_t LireBloc(void* aBuffer, std::int32_t aCount) override;
  // Int32 size, then the whole content from the start.
  std::int32_t EcrireFlux(TStream* aFlux) override;
  // Int32 size S, then exactly S bytes copied into the given stream;
  // EReadError when they are not all there.
  std::int32_t LireFlux(TStream* aFlux) override;
};

class ISerializable : public virtual IInterface {
public:
  virtual void EcrireClasse(TCustomFormatter* aFormatter, void* aContexte) = 0;
  virtual void EcrireProprietes(TCustomFormatter* aFormatter, void* aContexte) = 0;
  virtual void EcrireContenu(TCustomFormatter* aFormatter, void* aContexte) = 0;
  virtual void EcrireFin(TCustomFormatter* aFormatter, void* aContexte) = 0;
  virtual void Ecrire(TCustomFormatter* aFormatter, void* aContexte) = 0;
  virtual void LireClasse(TCustomFormatter* aFormatter, void* aContexte) = 0;
  virtual void LireProprietes(TCustomFormatter* aFormatter, void* aContexte) = 0;
  virtual void LireContenu(TCustomFormatter* aFormatter, void* aContexte) = 0;
  virtual void LireFin(TCustomFormatter* aFormatter, void* aContexte) = 0;
  virtual void Lire(TCustomFormatter* aFormatter, void* aContexte) = 0;
};

// A serialised object is its class name (as a string), then what its
// EcrireProprietes, EcrireContenu and EcrireFin write. Subclasses declare
// their metaclass (VESTRAL_CLASSE) so that the name written is their own.
class TCustomSerializable : public TObjetInterfacable, public ISerializable {
  VESTRAL_CLASSE(TCustomSerializable)
public:
  void EcrireClasse(TCustomFormatter* aFormatter, void* aContexte) override;
  void EcrireProprietes(TCustomFormatter*, void*) override {}
  void EcrireContenu(TCustomFormatter*, void*) override {}
  void EcrireFin(TCustomFormatter*, void*) override {}
  void Ecrire(TCustomFormatter* aFormatter, void* aContexte) override;
  // Reads the class name and drops it (not compared).
  void LireClasse(TCustomFormatter* aFormatter, void* aContexte) override;
  void LireProprietes(TCustomFormatter*, void*) override {}
  void LireContenu(TCustomFormatter*, void*) override {}
  void LireFin(TCustomFormatter*, void*) override {}
  void Lire(TCustomFormatter* aFormatter, void* aContexte) override;
};
