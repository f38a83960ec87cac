/*
 * Implements byte streams over two kinds of storage: a growable byte vector with its own position,
 * and a POSIX descriptor whose offset the kernel keeps. The base class builds size queries, exact
 * transfers and copying on the virtual Read, Write and Seek. Read and Write report a shortage
 * through their count, and ReadBuffer and WriteBuffer turn that into an exception. Memory streams
 * reach files through a local TFileStream, which closes its descriptor when it goes out of scope.
 */
#include "platform/Streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

VESTRAL_CLASSE_IMPL(TStream, TObject)
VESTRAL_CLASSE_IMPL(TCustomMemoryStream, TStream)
VESTRAL_CLASSE_IMPL(TMemoryStream, TCustomMemoryStream)
VESTRAL_CLASSE_IMPL(TStringStream, TMemoryStream)
VESTRAL_CLASSE_IMPL(THandleStream, TStream)
VESTRAL_CLASSE_IMPL_FABRIQUE(TFileStream, THandleStream, nullptr)

std::int64_t TStream::Size() {
  // Measures by moving: at position 4 of 10 bytes the seeks go to 10 and then back to 4, so the
  // caller's position survives.
  const std::int64_t pos = Seek(0, soCurrent);
  const std::int64_t taille = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return taille;
}

void TStream::SetSize(std::int64_t) {}

std::int64_t TStream::Restant() {
  // A position past the end gives a negative difference: position 10 in 6 bytes is -4, answered as
  // 0.
  const std::int64_t r = Size() - Position();
  return r > 0 ? r : 0;
}

void TStream::ReadBuffer(void* aBuffer, std::int32_t aCount) {
  // A zero count returns before Read is called. After a short read the bytes obtained have already
  // been consumed, because the position is not put back.
  if (aCount < 0 || (aCount != 0 && Read(aBuffer, aCount) != aCount)) throw EReadError();
}

void TStream::WriteBuffer(const void* aBuffer, std::int32_t aCount) {
  if (aCount < 0 || (aCount != 0 && Write(aBuffer, aCount) != aCount)) throw EWriteError();
}

std::int64_t TStream::CopyFrom(TStream& aSource, std::int64_t aCount) {
  // Only a zero count rewinds the source; a positive count copies from the source's current
  // position.
  if (aCount == 0) {
    aSource.SetPosition(0);
    aCount = aSource.Size();
  }
  if (aCount < 0) throw EReadError();
  constexpr std::int32_t kTampon = 61440;
  // The buffer never exceeds one block: 100000 bytes travel as 61440 and then 38560.
  std::vector<std::uint8_t> tampon(static_cast<std::size_t>(std::min<std::int64_t>(aCount, kTampon)));
  std::int64_t reste = aCount;
  while (reste > 0) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(reste, kTampon));
    // A shortage raises before this block is written, but earlier blocks stay in the destination.
    aSource.ReadBuffer(tampon.data(), n);
    WriteBuffer(tampon.data(), n);
    reste -= n;
  }
  return aCount;
}

// --- memory streams --------------------------------------------------------

std::int32_t TCustomMemoryStream::Read(void* aBuffer, std::int32_t aCount) {
  // Seek stores positions unchecked, so a negative one is refused here and one past the end by the
  // dispo test below.
  if (aCount <= 0 || mPosition < 0) return 0;
  const std::int64_t dispo = Size() - mPosition;
  if (dispo <= 0) return 0;
  const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(dispo, aCount));
  std::memcpy(aBuffer, mDonnees.data() + mPosition, static_cast<std::size_t>(n));
  mPosition += n;
  return n;
}

std::int64_t TCustomMemoryStream::Seek(std::int64_t aOffset, int aOrigin) {
  switch (aOrigin) {
    case soBeginning: mPosition = aOffset; break;
    case soCurrent: mPosition += aOffset; break;
    case soEnd: mPosition = Size() + aOffset; break;
    default: break;
  }
  return mPosition;
}

void TCustomMemoryStream::SaveToStream(TStream& aDestination) {
  if (!mDonnees.empty()) aDestination.WriteBuffer(mDonnees.data(), static_cast<std::int32_t>(mDonnees.size()));
}

void TCustomMemoryStream::SaveToFile(const std::string& aNomFichier) {
  TFileStream f(aNomFichier, fmCreate);
  SaveToStream(f);
}

std::int32_t TMemoryStream::Write(const void* aBuffer, std::int32_t aCount) {
  if (aCount <= 0 || mPosition < 0) return 0;
  const std::int64_t fin = mPosition + aCount;
  // Content may not grow past the int32 range; the 0 answered here becomes EWriteError in
  // WriteBuffer.
  if (fin > std::numeric_limits<std::int32_t>::max()) return 0;
  // resize zero-fills any gap: writing 1 byte at position 10 of 6 bytes gives size 11, with bytes
  // 6 to 9 zero.
  if (fin > Size()) mDonnees.resize(static_cast<std::size_t>(fin));
  std::memcpy(mDonnees.data() + mPosition, aBuffer, static_cast<std::size_t>(aCount));
  mPosition = fin;
  return aCount;
}

void TMemoryStream::SetSize(std::int64_t aSize) {
  if (aSize < 0) aSize = 0;
  mDonnees.resize(static_cast<std::size_t>(aSize));
  if (mPosition > aSize) mPosition = aSize;
}

void TMemoryStream::Clear() {
  mDonnees.clear();
  mDonnees.shrink_to_fit();
  mPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& aSource) {
  aSource.SetPosition(0);
  const std::int64_t n = aSource.Size();
  // The vector must have its full length first, since ReadBuffer writes straight into its memory.
  SetSize(n);
  if (n) aSource.ReadBuffer(mDonnees.data(), static_cast<std::int32_t>(n));
  mPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& aNomFichier) {
  TFileStream f(aNomFichier, fmOpenRead);
  LoadFromStream(f);
}

TStringStream::TStringStream(std::string_view aTexte) {
  // Filled directly rather than through Write, so the position stays 0 and reading starts at the
  // first character.
  mDonnees.assign(aTexte.begin(), aTexte.end());
}

std::string TStringStream::ReadString(std::int32_t aCount) {
  if (aCount <= 0) return {};
  const std::int64_t dispo = std::max<std::int64_t>(0, Size() - mPosition);
  std::string r(static_cast<std::size_t>(std::min<std::int64_t>(dispo, aCount)), '\0');
  Read(r.data(), static_cast<std::int32_t>(r.size()));
  return r;
}

void TStringStream::WriteString(std::string_view aTexte) {
  Write(aTexte.data(), static_cast<std::int32_t>(aTexte.size()));
}

// --- descriptor streams ----------------------------------------------------

std::int32_t THandleStream::Read(void* aBuffer, std::int32_t aCount) {
  if (aCount <= 0 || mHandle < 0) return 0;
  std::int32_t total = 0;
  auto* p = static_cast<char*>(aBuffer);
  // One read call may deliver less than asked, so the loop continues until the count is met, the
  // end is reached or an error occurs; an interrupted call is retried.
  while (total < aCount) {
    const ssize_t n = ::read(mHandle, p + total, static_cast<std::size_t>(aCount - total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<std::int32_t>(n);
  }
  return total;
}

std::int32_t THandleStream::Write(const void* aBuffer, std::int32_t aCount) {
  if (aCount <= 0 || mHandle < 0) return 0;
  std::int32_t total = 0;
  const auto* p = static_cast<const char*>(aBuffer);
  while (total < aCount) {
    const ssize_t n = ::write(mHandle, p + total, static_cast<std::size_t>(aCount - total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<std::int32_t>(n);
  }
  return total;
}

std::int64_t THandleStream::Seek(std::int64_t aOffset, int aOrigin) {
  const int quoi = aOrigin == soEnd ? SEEK_END : aOrigin == soCurrent ? SEEK_CUR : SEEK_SET;
  const off_t r = ::lseek(mHandle, static_cast<off_t>(aOffset), quoi);
  return r < 0 ? -1 : static_cast<std::int64_t>(r);
}

void THandleStream::SetSize(std::int64_t aSize) {
  if (aSize < 0 || ::ftruncate(mHandle, static_cast<off_t>(aSize)) != 0) throw EStreamError("Erreur de taille du flux");
  // ftruncate leaves the file offset alone, so after shrinking it is pulled back to the new end.
  if (Position() > aSize) SetPosition(aSize);
}

TFileStream::TFileStream(const std::string& aNomFichier, std::uint16_t aMode, unsigned aDroits)
    : THandleStream(-1), mNomFichier(aNomFichier) {
  // The high byte selects creation and the low two bits the access, so share flags do not
  // interfere: 0x0042 & 3 gives 2, read and write.
  if ((aMode & 0xFF00) == fmCreate) {
    mHandle = ::open(aNomFichier.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, aDroits);
    if (mHandle < 0)
      throw EFCreateError("Impossible de cr\xE9" "er le fichier " + aNomFichier);
  } else {
    int drapeaux = O_RDONLY;
    if ((aMode & 3) == fmOpenWrite) drapeaux = O_WRONLY;
    if ((aMode & 3) == fmOpenReadWrite) drapeaux = O_RDWR;
    mHandle = ::open(aNomFichier.c_str(), drapeaux | O_CLOEXEC);
    if (mHandle < 0) throw EFOpenError("Impossible d'ouvrir le fichier " + aNomFichier);
  }
}

TFileStream::~TFileStream() {
  // Closing happens here and not in THandleStream, which leaves its descriptor to whoever opened
  // it.
  if (mHandle >= 0) ::close(mHandle);
}

bool TFileStream::Synchroniser() { return mHandle >= 0 && ::fsync(mHandle) == 0; }
