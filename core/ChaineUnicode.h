// A text with its code page and a UTF-8 copy, converted lazily: a conversion
// runs only when the other form is asked for.
//   Etat 0: only Texte is valid; 1: only UTF8 is valid; 2: both are.
// Code pages: 0 (the system's ANSI page, 1252 here) and 1252 use our own
// lossless table; 65001 is UTF-8; 20127 is US-ASCII with a best-fit mapping
// on the way out (an approximation: ASCII, Latin letters to their base letter,
// a few punctuation signs; everything else "?"); any other page goes through
// iconv, and one it does not know raises EConvertError
// "La page de code <n> n'est pas installée".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TChaineUnicode {
public:
  TChaineUnicode() = default;
  virtual ~TChaineUnicode() = default;

  void SetTexte(std::int32_t aPageDeCode, const std::string& aTexte);
  const std::string& GetTexte(std::int32_t aPageDeCode);
  void SetUTF8(const std::string& aTexte);
  const std::string& GetUTF8();
  void SetPageDeCode(std::int32_t aPageDeCode);

  std::int32_t PageDeCode() const { return mPageDeCode; }
  std::int32_t Etat() const { return mEtat; }

  // Conversions (subclasses may replace them).
  virtual std::u16string VersUnicode(std::string_view aTexte, std::int32_t aPageDeCode);
  virtual std::string DepuisUnicode(std::u16string_view aTexte, std::int32_t aPageDeCode);
  virtual std::string VersUTF8(std::string_view aTexte, std::int32_t aPageDeCode);
  virtual std::string DepuisUTF8(std::string_view aTexte, std::int32_t aPageDeCode);

protected:
  std::string mTexte;
  std::string mUTF8;
  std::int32_t mPageDeCode = 0;
  std::int32_t mEtat = 2;
};

// The best-fit US-ASCII byte of a UTF-16 code unit ("?" when none).
char MeilleurAscii(char16_t aCode);

// UTF-8 <-> UTF-16 (invalid input becomes U+FFFD / "?").
std::u16string Utf8VersUtf16(std::string_view aTexte);
std::string Utf16VersUtf8(std::u16string_view aTexte);
