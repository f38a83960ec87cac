// Fixed-capacity string as records store it: one length byte, then N bytes.
// The image is exactly N+1 bytes; unused bytes are kept zero so that written
// records are reproducible. A length byte read from outside is clamped to N.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <std::size_t N>
class ShortString {
  static_assert(N >= 1 && N <= 255, "a short string holds 1 to 255 bytes");

public:
  static constexpr std::size_t Capacite = N;
  static constexpr std::size_t TailleImage = N + 1;

  ShortString() { mOctets.fill(0); }
  ShortString(std::string_view aTexte) { Affecter(aTexte); }  // NOLINT: implicit like the original
  ShortString(const char* aTexte) { Affecter(aTexte ? std::string_view(aTexte) : std::string_view()); }
  ShortString(const std::string& aTexte) { Affecter(aTexte); }

  ShortString(const ShortString&) = default;
  ShortString& operator=(const ShortString&) = default;
  ShortString& operator=(std::string_view aTexte) {
    Affecter(aTexte);
    return *this;
  }
  ShortString& operator=(const std::string& aTexte) {
    Affecter(aTexte);
    return *this;
  }
  ShortString& operator=(const char* aTexte) {
    Affecter(aTexte ? std::string_view(aTexte) : std::string_view());
    return *this;
  }

  // Truncates at N bytes.
  void Affecter(std::string_view aTexte) {
    mOctets.fill(0);
    const std::size_t n = std::min(aTexte.size(), N);
    mOctets[0] = static_cast<std::uint8_t>(n);
    if (n) std::memcpy(mOctets.data() + 1, aTexte.data(), n);
  }

  std::size_t Longueur() const { return mOctets[0]; }
  bool Vide() const { return mOctets[0] == 0; }
  std::string Texte() const { return std::string(reinterpret_cast<const char*>(mOctets.data() + 1), mOctets[0]); }
  std::string_view Vue() const { return {reinterpret_cast<const char*>(mOctets.data() + 1), mOctets[0]}; }
  operator std::string() const { return Texte(); }  // NOLINT

  // Writes the N+1-byte image.
  void Ecrire(void* aDestination) const { std::memcpy(aDestination, mOctets.data(), TailleImage); }
  // Reads an N+1-byte image; the length byte is clamped to N and the bytes
  // beyond the length are zeroed.
  void Lire(const void* aSource) {
    std::memcpy(mOctets.data(), aSource, TailleImage);
    if (mOctets[0] > N) mOctets[0] = static_cast<std::uint8_t>(N);
    std::fill(mOctets.begin() + 1 + mOctets[0], mOctets.end(), 0);
  }
  static ShortString DepuisImage(const void* aSource) {
    ShortString s;
    s.Lire(aSource);
    return s;
  }

  const std::uint8_t* Image() const { return mOctets.data(); }

  friend bool operator==(const ShortString& a, const ShortString& b) { return a.Vue() == b.Vue(); }
  friend bool operator==(const ShortString& a, std::string_view b) { return a.Vue() == b; }

private:
  std::array<std::uint8_t, N + 1> mOctets;
};

static_assert(sizeof(ShortString<3>) == 4);
static_assert(sizeof(ShortString<255>) == 256);
