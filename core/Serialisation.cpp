/*
 * Writes and reads values, strings, blocks and whole streams as bytes in a fixed order, over a
 * TStream. Calls on a formatter go down to EcrireOctets and LireOctets or to the stream itself,
 * and advance one shared position, so reads must follow the order of the writes. Strict turns
 * short transfers into exceptions; otherwise callers must check the returned counts.
 * TBinaryFormatterWithSize puts a length before blocks and streams, so the two binary formats
 * cannot read each other's. Serialisable objects run their steps over a formatter in a fixed
 * order.
 */
#include "core/Serialisation.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Exceptions.h"

VESTRAL_CLASSE_IMPL_FABRIQUE(TCustomFormatter, TObjetInterfacable, nullptr)
VESTRAL_CLASSE_IMPL(TBinaryFormatter, TCustomFormatter)
VESTRAL_CLASSE_IMPL(TBinaryFormatterWithSize, TBinaryFormatter)
VESTRAL_CLASSE_IMPL(TCustomSerializable, TObjetInterfacable)

namespace Serialisation_detail {

template <class T>
void VersLE(T v, std::uint8_t* o) {
  using U = std::make_unsigned_t<T>;
  U u;
  std::memcpy(&u, &v, sizeof u);
  // Lowest byte first, whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
  for (std::size_t i = 0; i < sizeof u; ++i) o[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

template <class T>
T DepuisLE(const std::uint8_t* o) {
  using U = std::make_unsigned_t<T>;
  U u = 0;
  // Each byte is widened to U before the shift; otherwise, shifts of 32 and more would exceed the
  // width of int.
  for (std::size_t i = 0; i < sizeof u; ++i) u = static_cast<U>(u | (static_cast<U>(o[i]) << (8 * i)));
  T v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

template <class T>
std::int32_t EcrireEntierLE(TCustomFormatter& f, T v) {
  std::uint8_t o[sizeof(T)];
  VersLE(v, o);
  return f.EcrireOctets(o, sizeof o);
}

// The value is changed only when all its bytes were read.
template <class T>
std::int32_t LireEntierLE(TCustomFormatter& f, T& v) {
  std::uint8_t o[sizeof(T)];
  const std::int32_t n = f.LireOctets(o, sizeof o);
  if (n == static_cast<std::int32_t>(sizeof o)) v = DepuisLE<T>(o);
  return n;
}

constexpr std::int32_t kTamponCopie = 65536;

}  // namespace Serialisation_detail


// --- common ----------------------------------------------------------------

TCustomFormatter::TCustomFormatter(TStream* aFlux) : mFlux(aFlux), mProprietaire(aFlux == nullptr) {
  if (!mFlux) mFlux = new TMemoryStream();
}

TCustomFormatter::~TCustomFormatter() {
  if (mProprietaire) delete mFlux;
}

void TCustomFormatter::ErreurLecture() { throw EReadError("Erreur de lecture du flux"); }
void TCustomFormatter::ErreurEcriture() { throw EReadError("Erreur d'\xE9" "criture dans le flux"); }

std::int32_t TCustomFormatter::EcrireOctets(const void* aBuffer, std::int32_t aCount) {
  // A zero or negative count never reaches the stream and returns 0, without an error even when
  // Strict.
  const std::int32_t n = aCount > 0 ? mFlux->Write(aBuffer, aCount) : 0;
  if (Strict && n < aCount) ErreurEcriture();
  return n;
}

std::int32_t TCustomFormatter::LireOctets(void* aBuffer, std::int32_t aCount) {
  const std::int32_t n = aCount > 0 ? mFlux->Read(aBuffer, aCount) : 0;
  if (Strict && n < aCount) ErreurLecture();
  return n;
}

std::int64_t TCustomFormatter::OctetsRestants() { return mFlux->Restant(); }

// --- binary ----------------------------------------------------------------

std::int32_t TBinaryFormatter::EcrireBloc(const void* b, std::int32_t n) { return EcrireOctets(b, n); }
std::int32_t TBinaryFormatter::EcrireBooleen(bool v) {
  const std::uint8_t o = v ? 1 : 0;
  return EcrireOctets(&o, 1);
}
std::int32_t TBinaryFormatter::EcrireCaractere(char v) { return EcrireOctets(&v, 1); }
std::int32_t TBinaryFormatter::EcrireOctet(std::uint8_t v) { return EcrireOctets(&v, 1); }
std::int32_t TBinaryFormatter::EcrireInt64(std::int64_t v) { return Serialisation_detail::EcrireEntierLE(*this, v); }
std::int32_t TBinaryFormatter::EcrireSmallInt(std::int16_t v) { return Serialisation_detail::EcrireEntierLE(*this, v); }
std::int32_t TBinaryFormatter::EcrireEntier(std::int32_t v) { return Serialisation_detail::EcrireEntierLE(*this, v); }
std::int32_t TBinaryFormatter::EcrireDouble(double v) {
  // The bits go through an integer so that a double gets the same byte order as the other numbers.
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return Serialisation_detail::EcrireEntierLE(*this, bits);
}
std::int32_t TBinaryFormatter::EcrireWord(std::uint16_t v) { return Serialisation_detail::EcrireEntierLE(*this, v); }
std::int32_t TBinaryFormatter::EcrireCardinal(std::uint32_t v) { return Serialisation_detail::EcrireEntierLE(*this, v); }

std::int32_t TBinaryFormatter::EcrireChaine(const std::string& s) {
  // The prefix is a signed 32-bit count, so longer text is cut to what it can express.
  const auto l = static_cast<std::int32_t>(std::min<std::size_t>(s.size(), 0x7FFFFFFF));
  // -1 means that the length itself was not written. The result otherwise counts the text only:
  // "abc" takes 7 bytes in the stream and returns 3.
  if (Serialisation_detail::EcrireEntierLE(*this, l) != 4) return -1;
  if (l == 0) return 0;
  return EcrireOctets(s.data(), l);
}

std::int64_t TBinaryFormatter::Copier(TStream& aSource, TStream& aDestination, std::int64_t aTotal) {
  // A negative total gives an empty buffer and no copying; large totals go through in pieces of at
  // most 65,536 bytes.
  std::vector<std::uint8_t> tampon(static_cast<std::size_t>(std::min<std::int64_t>(std::max<std::int64_t>(aTotal, 0), Serialisation_detail::kTamponCopie)));
  std::int64_t copie = 0;
  while (copie < aTotal) {
    const auto voulu = static_cast<std::int32_t>(std::min<std::int64_t>(aTotal - copie, Serialisation_detail::kTamponCopie));
    const std::int32_t lu = aSource.Read(tampon.data(), voulu);
    if (lu <= 0) break;
    const std::int32_t ecrit = aDestination.Write(tampon.data(), lu);
    copie += ecrit;
    // A short write ends the copy. The source has then moved further than the count returned.
    if (ecrit < lu) break;
  }
  return copie;
}

std::int32_t TBinaryFormatter::EcrireFlux(TStream* aFlux) {
  if (!aFlux) return 0;
  const std::int64_t taille = aFlux->Size();
  // The source is copied from its start, wherever it stood, and is left after the last byte read.
  aFlux->SetPosition(0);
  const std::int64_t n = Copier(*aFlux, *Flux(), taille);
  if (Strict && n != taille) ErreurEcriture();
  return static_cast<std::int32_t>(n);
}

std::int32_t TBinaryFormatter::LireBloc(void* b, std::int32_t n) { return LireOctets(b, n); }
std::int32_t TBinaryFormatter::LireBooleen(bool& v) {
  std::uint8_t o;
  const std::int32_t n = LireOctets(&o, 1);
  // v changes only if the byte arrived, and any nonzero byte counts as true.
  if (n == 1) v = o != 0;
  return n;
}
std::int32_t TBinaryFormatter::LireCaractere(char& v) {
  char c;
  const std::int32_t n = LireOctets(&c, 1);
  if (n == 1) v = c;
  return n;
}
std::int32_t TBinaryFormatter::LireOctet(std::uint8_t& v) {
  std::uint8_t o;
  const std::int32_t n = LireOctets(&o, 1);
  if (n == 1) v = o;
  return n;
}
std::int32_t TBinaryFormatter::LireInt64(std::int64_t& v) { return Serialisation_detail::LireEntierLE(*this, v); }
std::int32_t TBinaryFormatter::LireSmallInt(std::int16_t& v) { return Serialisation_detail::LireEntierLE(*this, v); }
std::int32_t TBinaryFormatter::LireEntier(std::int32_t& v) { return Serialisation_detail::LireEntierLE(*this, v); }
std::int32_t TBinaryFormatter::LireDouble(double& v) {
  std::uint64_t bits = 0;
  const std::int32_t n = Serialisation_detail::LireEntierLE(*this, bits);
  // A partial read leaves v as it was.
  if (n == 8) std::memcpy(&v, &bits, sizeof v);
  return n;
}
std::int32_t TBinaryFormatter::LireWord(std::uint16_t& v) { return Serialisation_detail::LireEntierLE(*this, v); }
std::int32_t TBinaryFormatter::LireCardinal(std::uint32_t& v) { return Serialisation_detail::LireEntierLE(*this, v); }

std::int32_t TBinaryFormatter::LireChaine(std::string& s) {
  std::int32_t l = 0;
  if (Serialisation_detail::LireEntierLE(*this, l) != 4) {
    s.clear();
    return -1;
  }
  // A negative length is treated as an empty string, not as an error.
  if (l <= 0) {
    s.clear();
    return 0;
  }
  // Never allocate more than the stream can still give.
  const std::int64_t dispo = OctetsRestants();
  // If the prefix says 1000 but 10 bytes remain, 10 are allocated and read; the check below still
  // compares with 1000, so Strict raises.
  const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(l, dispo));
  s.assign(static_cast<std::size_t>(n), '\0');
  const std::int32_t lu = n > 0 ? Flux()->Read(s.data(), n) : 0;
  s.resize(static_cast<std::size_t>(std::max(lu, 0)));
  if (Strict && lu < l) ErreurLecture();
  return lu;
}

std::int32_t TBinaryFormatter::LireFlux(TStream* aFlux) {
  if (!aFlux) return 0;
  const std::int64_t taille = Flux()->Size();
  // No length is stored in this format, so the formatter's whole stream is taken from its
  // beginning, including anything written before the copied data.
  Flux()->SetPosition(0);
  const std::int64_t n = Copier(*Flux(), *aFlux, taille);
  if (Strict && n != taille) ErreurLecture();
  return static_cast<std::int32_t>(n);
}

// --- binary with sizes -----------------------------------------------------

std::int32_t TBinaryFormatterWithSize::EcrireBloc(const void* b, std::int32_t n) {
  // The stored length is never negative, which LireBloc relies on to recognise a damaged one.
  if (n < 0) n = 0;
  if (Serialisation_detail::EcrireEntierLE(*this, n) != 4) return -1;
  return EcrireOctets(b, n);
}

std::int32_t TBinaryFormatterWithSize::LireBloc(void* b, std::int32_t n) {
  std::int32_t s = 0;
  if (Serialisation_detail::LireEntierLE(*this, s) != 4 || s < 0) {
    if (Strict) ErreurLecture();
    return -1;
  }
  if (n < 0) n = 0;
  // Matching sizes are the normal case. Everything below handles a block stored with another size
  // than the caller's.
  if (s == n) return LireOctets(b, n);
  // Measured after the prefix and before the data, so it counts what the stream can still give for
  // this block.
  const std::int64_t dispo = OctetsRestants();
  // Never more than the caller's buffer holds, nor more than the block contains. If the block is
  // shorter, the end of the buffer is left untouched.
  const std::int32_t voulu = std::min(n, s);
  const std::int32_t lu = voulu > 0 ? Flux()->Read(b, voulu) : 0;
  if (lu < voulu) {
    if (Strict) ErreurLecture();
    return lu;
  }
  if (s > n) {
    // With n = 4 and s = 10, 4 bytes are read and 6 skipped, so the next value starts in the right
    // place. If only 7 bytes were left, 6 exceeds the remaining 3 and the result is 7.
    const std::int64_t surplus = s - n;
    if (surplus > dispo - lu) {
      // The block is cut short: the stream ends inside it.
      Flux()->Seek(0, soEnd);
      if (Strict) ErreurLecture();
      return static_cast<std::int32_t>(std::min<std::int64_t>(dispo, s));
    }
    Flux()->Seek(surplus, soCurrent);
  }
  // Reached only when the sizes differ, so Strict refuses even a block that was consumed whole.
  // Otherwise the stored size is returned, which may exceed n.
  if (Strict) ErreurLecture();
  return s;
}

std::int32_t TBinaryFormatterWithSize::EcrireFlux(TStream* aFlux) {
  // A null stream is written as length 0, which reads back the same as an empty one.
  const std::int64_t taille64 = aFlux ? aFlux->Size() : 0;
  const auto taille = static_cast<std::int32_t>(std::min<std::int64_t>(taille64, 0x7FFFFFFF));
  if (Serialisation_detail::EcrireEntierLE(*this, taille) != 4) return -1;
  if (taille == 0) return 0;
  aFlux->SetPosition(0);
  const std::int64_t n = Copier(*aFlux, *Flux(), taille);
  if (Strict && n != taille) ErreurEcriture();
  return static_cast<std::int32_t>(n);
}

std::int32_t TBinaryFormatterWithSize::LireFlux(TStream* aFlux) {
  std::int32_t s = 0;
  if (Serialisation_detail::LireEntierLE(*this, s) != 4) {
    if (Strict) ErreurLecture();
    return -1;
  }
  // An empty stream leaves the destination as it is, without clearing it.
  if (s == 0) return 0;
  // A negative size or one beyond the bytes left can never be copied whole.
  if (s < 0 || s > OctetsRestants()) throw EReadError("Erreur de lecture du flux");
  if (!aFlux) {
    // Without a destination the content is skipped, keeping the position right for the next value.
    Flux()->Seek(s, soCurrent);
    return s;
  }
  const std::int64_t n = Copier(*Flux(), *aFlux, s);
  // Raised whether or not Strict is set, also when the destination takes fewer bytes than offered.
  if (n != s) throw EReadError("Erreur de lecture du flux");
  return s;
}

// --- serialisable objects --------------------------------------------------

void TCustomSerializable::EcrireClasse(TCustomFormatter* f, void*) {
  if (f) f->EcrireChaine(ClassName());
}

void TCustomSerializable::Ecrire(TCustomFormatter* f, void* c) {
  if (!f) return;
  // The class name goes first, and Lire takes the steps in this same order. A change to one
  // sequence needs the same change in the other.
  EcrireClasse(f, c);
  EcrireProprietes(f, c);
  EcrireContenu(f, c);
  EcrireFin(f, c);
}

void TCustomSerializable::LireClasse(TCustomFormatter* f, void*) {
  if (!f) return;
  std::string nom;
  // The name is read only to move past it and is not compared with this object's class, so the
  // caller must already have the right type.
  f->LireChaine(nom);
}

void TCustomSerializable::Lire(TCustomFormatter* f, void* c) {
  if (!f) return;
  LireClasse(f, c);
  LireProprietes(f, c);
  LireContenu(f, c);
  LireFin(f, c);
}
