// Byte streams: the abstract TStream with memory, file and string streams.
// Counts are int32 as in the original; positions and sizes are int64.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Classes.h"
#include "platform/Exceptions.h"

enum TSeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };
constexpr int soFromBeginning = 0;
constexpr int soFromCurrent = 1;
constexpr int soFromEnd = 2;

class TStream : public TObject {
  VESTRAL_CLASSE(TStream)
public:
  // Transfer at most aCount bytes; answer the count transferred (0 at the end
  // or on failure, never negative).
  virtual std::int32_t Read(void* aBuffer, std::int32_t aCount) = 0;
  virtual std::int32_t Write(const void* aBuffer, std::int32_t aCount) = 0;
  // Answers the new position.
  virtual std::int64_t Seek(std::int64_t aOffset, int aOrigin) = 0;

  std::int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t aPos) { Seek(aPos, soBeginning); }
  virtual std::int64_t Size();
  virtual void SetSize(std::int64_t aSize);
  // Bytes between the position and the end (never negative).
  std::int64_t Restant();

  // Raise EReadError / EWriteError on a short transfer.
  void ReadBuffer(void* aBuffer, std::int32_t aCount);
  void WriteBuffer(const void* aBuffer, std::int32_t aCount);
  // Copies aCount bytes from aSource (all of it from its start when aCount is
  // 0); raises on a short read. Answers the count copied.
  std::int64_t CopyFrom(TStream& aSource, std::int64_t aCount);
  std::int64_t CopyFrom(TStream* aSource, std::int64_t aCount) { return CopyFrom(*aSource, aCount); }
};

class TCustomMemoryStream : public TStream {
  VESTRAL_CLASSE(TCustomMemoryStream)
public:
  std::int32_t Read(void* aBuffer, std::int32_t aCount) override;
  std::int64_t Seek(std::int64_t aOffset, int aOrigin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(mDonnees.size()); }

  std::uint8_t* Memory() { return mDonnees.data(); }
  const std::uint8_t* Memory() const { return mDonnees.data(); }
  void SaveToStream(TStream& aDestination);
  void SaveToFile(const std::string& aNomFichier);

protected:
  std::vector<std::uint8_t> mDonnees;
  std::int64_t mPosition = 0;
};

class TMemoryStream : public TCustomMemoryStream {
  VESTRAL_CLASSE(TMemoryStream)
public:
  TMemoryStream() = default;
  std::int32_t Write(const void* aBuffer, std::int32_t aCount) override;
  void SetSize(std::int64_t aSize) override;
  void Clear();
  void LoadFromStream(TStream& aSource);
  // Raises EFOpenError when the file cannot be opened.
  void LoadFromFile(const std::string& aNomFichier);
  // Content as bytes in a string (handy for tests and 8-bit text).
  std::string Texte() const { return std::string(reinterpret_cast<const char*>(mDonnees.data()), mDonnees.size()); }
};

class TStringStream : public TMemoryStream {
  VESTRAL_CLASSE(TStringStream)
public:
  TStringStream() = default;
  explicit TStringStream(std::string_view aTexte);
  std::string DataString() const { return Texte(); }
  std::string ReadString(std::int32_t aCount);
  void WriteString(std::string_view aTexte);
};

// Open modes (share flags are accepted and ignored).
constexpr std::uint16_t fmCreate = 0xFF00;
constexpr std::uint16_t fmOpenRead = 0x0000;
constexpr std::uint16_t fmOpenWrite = 0x0001;
constexpr std::uint16_t fmOpenReadWrite = 0x0002;
constexpr std::uint16_t fmShareCompat = 0x0000;
constexpr std::uint16_t fmShareExclusive = 0x0010;
constexpr std::uint16_t fmShareDenyWrite = 0x0020;
constexpr std::uint16_t fmShareDenyRead = 0x0030;
constexpr std::uint16_t fmShareDenyNone = 0x0040;

class THandleStream : public TStream {
  VESTRAL_CLASSE(THandleStream)
public:
  explicit THandleStream(int aHandle) : mHandle(aHandle) {}
  std::int32_t Read(void* aBuffer, std::int32_t aCount) override;
  std::int32_t Write(const void* aBuffer, std::int32_t aCount) override;
  std::int64_t Seek(std::int64_t aOffset, int aOrigin) override;
  void SetSize(std::int64_t aSize) override;
  int Handle() const { return mHandle; }

protected:
  int mHandle;
};

// A file on a POSIX descriptor. fmCreate creates or truncates the file (mode
// 0644 less the umask, or aDroits); raises EFCreateError / EFOpenError with
// the file name in the message.
class TFileStream : public THandleStream {
  VESTRAL_CLASSE(TFileStream)
public:
  TFileStream(const std::string& aNomFichier, std::uint16_t aMode, unsigned aDroits = 0644);
  ~TFileStream() override;
  const std::string& FileName() const { return mNomFichier; }
  // Flushes the file to disk.
  bool Synchroniser();

private:
  std::string mNomFichier;
};
