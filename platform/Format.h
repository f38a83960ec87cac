// Format and number conversions with the original runtime's rules, whatever
// the process locale: "%f" has 2 decimals by default, the decimal separator is
// ",", the thousands separator of "%n" and "%m" is a space, "%x" is upper case.
//
//   Format("%s a %d ans", {nom, 12});   Format("%1:s %0:s", {a, b});
//   specifier: % [index:] [-] [width] [.precision] type, width/precision may
//   be '*'; types d u x e f g n m p s, "%%" for a percent sign.
// A missing argument or a type that does not match raises EConvertError
// "Format '<fmt>' incorrect ou incompatible avec l'argument".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/ShortString.h"

class FormatArg {
public:
  enum class Genre { Entier, NonSigne, Reel, Texte, Pointeur };

  template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
  FormatArg(T v) : mGenre(Genre::Entier), mEntier(v) {}  // NOLINT
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_signed_v<T> && !std::is_same_v<T, bool>, int> = 0>
  FormatArg(T v) : mGenre(Genre::NonSigne), mNonSigne(v) {}  // NOLINT
  FormatArg(bool v) : mGenre(Genre::Entier), mEntier(v ? 1 : 0) {}  // NOLINT
  template <class T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
  FormatArg(T v) : mGenre(Genre::Entier), mEntier(static_cast<std::int64_t>(v)) {}  // NOLINT
  FormatArg(double v) : mGenre(Genre::Reel), mReel(v) {}  // NOLINT
  FormatArg(float v) : mGenre(Genre::Reel), mReel(v) {}  // NOLINT
  FormatArg(long double v) : mGenre(Genre::Reel), mReel(static_cast<double>(v)) {}  // NOLINT
  FormatArg(const std::string& v) : mGenre(Genre::Texte), mTexte(v) {}  // NOLINT
  FormatArg(std::string_view v) : mGenre(Genre::Texte), mTexte(v) {}  // NOLINT
  FormatArg(const char* v) : mGenre(Genre::Texte), mTexte(v ? std::string_view(v) : std::string_view()) {}  // NOLINT
  template <std::size_t N>
  FormatArg(const ShortString<N>& v) : mGenre(Genre::Texte), mTexte(v.Vue()) {}  // NOLINT
  FormatArg(char v) : mGenre(Genre::Texte), mTexte(&mCar, 1), mCar(v) {}  // NOLINT
  FormatArg(const void* v) : mGenre(Genre::Pointeur), mPointeur(reinterpret_cast<std::uintptr_t>(v)) {}  // NOLINT
  FormatArg(const FormatArg& o) : mGenre(o.mGenre), mEntier(o.mEntier), mNonSigne(o.mNonSigne), mReel(o.mReel),
        mTexte(o.mGenre == Genre::Texte && o.mTexte.data() == &o.mCar ? std::string_view(&mCar, 1) : o.mTexte),
        mCar(o.mCar), mPointeur(o.mPointeur) {}
  FormatArg& operator=(const FormatArg&) = delete;

  Genre genre() const { return mGenre; }
  std::int64_t entier() const { return mEntier; }
  std::uint64_t nonSigne() const { return mNonSigne; }
  double reel() const { return mReel; }
  std::string_view texte() const { return mTexte; }
  std::uintptr_t pointeur() const { return mPointeur; }

private:
  Genre mGenre;
  std::int64_t mEntier = 0;
  std::uint64_t mNonSigne = 0;
  double mReel = 0;
  std::string_view mTexte;
  char mCar = 0;
  std::uintptr_t mPointeur = 0;
};

std::string Format(std::string_view aFormat, std::initializer_list<FormatArg> aArgs);
inline std::string Format(std::string_view aFormat) { return Format(aFormat, {}); }

std::string IntToStr(std::int64_t aValeur);
std::string IntToHex(std::uint64_t aValeur, int aChiffres);
// Accepts blanks before, a sign, decimal digits or a '$'/"0x" hexadecimal
// form; the value must fit in 32 bits. StrToInt raises EConvertError
// "'<s>' n'est pas une valeur entière correcte".
bool TryStrToInt(std::string_view aTexte, std::int32_t& aValeur);
std::int32_t StrToInt(std::string_view aTexte);
std::int32_t StrToIntDef(std::string_view aTexte, std::int32_t aDefaut);
bool TryStrToInt64(std::string_view aTexte, std::int64_t& aValeur);
std::int64_t StrToInt64Def(std::string_view aTexte, std::int64_t aDefaut);

// General format with 15 significant digits and "," as decimal separator.
std::string FloatToStr(double aValeur);
// Accepts "," or "." as decimal separator.
bool TryStrToFloat(std::string_view aTexte, double& aValeur);
double StrToFloat(std::string_view aTexte);  // EConvertError on failure
// Fixed format with aDecimales decimals ("%.*f").
std::string FormatFloatFixe(double aValeur, int aDecimales);
