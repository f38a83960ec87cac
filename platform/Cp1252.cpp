/*
 * Converts text between Windows-1252 bytes, code points and UTF-8, and folds, compares and trims
 * 1252 strings. Both string converters pass through one code point at a time, and a single table
 * serves both directions, so the mapping and its inverse cannot drift apart. The comparison
 * functions share one template and differ in the folding function they hand to it. No mutable
 * state is kept and the process locale plays no part, so results depend on the arguments alone.
 */
#include "platform/Cp1252.h"

#include <algorithm>

namespace Cp1252_detail {

// 0x80..0x9F; the undefined bytes keep their own value (C1 control).
constexpr char16_t kHaut[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace Cp1252_detail

char32_t Cp1252VersUnicode(unsigned char aOctet) {
  // Byte 0x80 reads entry 0 and gives 0x20AC. Outside this block the byte value already is the
  // code point.
  if (aOctet >= 0x80 && aOctet <= 0x9F) return Cp1252_detail::kHaut[aOctet - 0x80];
  return aOctet;
}

bool UnicodeVersCp1252(char32_t aCode, unsigned char& aOctet) {
  // Codes 0x80..0x9F must not take this shortcut: 0x81 is found in the table, but 0x80 has no
  // entry and is refused.
  if (aCode < 0x80 || (aCode >= 0xA0 && aCode <= 0xFF)) {
    aOctet = static_cast<unsigned char>(aCode);
    return true;
  }
  // Inverse lookup by index: 0x20AC at 0 gives byte 0x80, 0x0178 at 31 gives 0x9F. aOctet stays
  // untouched when nothing matches.
  for (int i = 0; i < 32; ++i) {
    if (Cp1252_detail::kHaut[i] == aCode) {
      aOctet = static_cast<unsigned char>(0x80 + i);
      return true;
    }
  }
  return false;
}

void AjouterUtf8(std::string& s, char32_t c) {
  // Surrogates and values past the Unicode range have no valid UTF-8 form, so U+FFFD is written in
  // their place.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    s.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (c >> 6)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // For 0x20AC the three pieces are 0x2, 0x02 and 0x2C, giving the bytes E2 82 AC.
    s.push_back(static_cast<char>(0xE0 | (c >> 12)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (c >> 18)));
    s.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The caller must ensure pos < t.size(), since the first byte is read unchecked. code is written
// only on success.
bool LireUtf8(std::string_view t, std::size_t& pos, char32_t& code) {
  const auto b0 = static_cast<unsigned char>(t[pos]);
  int suite;
  char32_t c;
  // Smallest code point that needs this length. C0 AF decodes to 0x2F, below 0x80, and is refused
  // as overlong.
  char32_t minimum;
  if (b0 < 0x80) {
    code = b0;
    ++pos;
    return true;
  } else if ((b0 & 0xE0) == 0xC0) {
    suite = 1; c = b0 & 0x1F; minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    suite = 2; c = b0 & 0x0F; minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    suite = 3; c = b0 & 0x07; minimum = 0x10000;
  } else {
    ++pos;
    return false;
  }
  // The last continuation byte sits at pos + suite, which must be a valid index. A lone C3 at the
  // end of the text fails here.
  if (pos + suite >= t.size()) {
    ++pos;
    return false;
  }
  for (int i = 1; i <= suite; ++i) {
    const auto b = static_cast<unsigned char>(t[pos + i]);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return false;
    }
    c = (c << 6) | (b & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++pos;
    return false;
  }
  pos += suite + 1;
  code = c;
  return true;
}

std::string Cp1252VersUtf8(std::string_view aTexte) {
  std::string r;
  r.reserve(aTexte.size() + aTexte.size() / 4);
  for (char ch : aTexte) AjouterUtf8(r, Cp1252VersUnicode(static_cast<unsigned char>(ch)));
  return r;
}

std::string Utf8VersCp1252(std::string_view aTexte) {
  std::string r;
  r.reserve(aTexte.size());
  std::size_t pos = 0;
  while (pos < aTexte.size()) {
    char32_t c;
    unsigned char o;
    // The order matters: c is read only once LireUtf8 has set it. A malformed sequence costs one
    // '?' per skipped byte, an unmapped character one in total.
    if (LireUtf8(aTexte, pos, c) && UnicodeVersCp1252(c, o))
      r.push_back(static_cast<char>(o));
    else
      r.push_back('?');
  }
  return r;
}

char MajusculeCp1252(char aCar) {
  const auto c = static_cast<unsigned char>(aCar);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<char>(c - 16);  // š œ ž
  // This pair breaks the offset of 32: 0xFF - 32 would be 0xDF, the sharp s.
  if (c == 0xFF) return static_cast<char>(0x9F);                               // ÿ
  // 0xF7 is the division sign; subtracting 32 would turn it into the multiplication sign 0xD7.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 32);
  return aCar;
}

char MinusculeCp1252(char aCar) {
  const auto c = static_cast<unsigned char>(aCar);
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<char>(c + 16);
  if (c == 0x9F) return static_cast<char>(0xFF);
  // The range stops at 0xDE because 0xDF, the sharp s, is already lower case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char>(c + 32);
  return aCar;
}

std::string MajusculesCp1252(std::string_view aTexte) {
  std::string r(aTexte);
  for (char& c : r) c = MajusculeCp1252(c);
  return r;
}

std::string MinusculesCp1252(std::string_view aTexte) {
  std::string r(aTexte);
  for (char& c : r) c = MinusculeCp1252(c);
  return r;
}

std::string UpperCase(std::string_view aTexte) {
  std::string r(aTexte);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

std::string LowerCase(std::string_view aTexte) {
  std::string r(aTexte);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

namespace Cp1252_detail {

// Compares folded bytes as unsigned values, then lets the shorter string sort first. Only the sign
// of the result has a meaning, as its size may be a byte difference.
template <class F>
int ComparerAvec(std::string_view a, std::string_view b, F aPlier) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = static_cast<unsigned char>(aPlier(a[i]));
    const int cb = static_cast<unsigned char>(aPlier(b[i]));
    if (ca != cb) return ca - cb;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Folding goes upwards, which affects order: '_' (0x5F) sorts after every letter.
inline char PlierAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char Identite(char c) { return c; }

}  // namespace Cp1252_detail

int CompareText(std::string_view a, std::string_view b) {
  return Cp1252_detail::ComparerAvec(a, b, Cp1252_detail::PlierAscii);
}

bool SameText(std::string_view a, std::string_view b) {
  // Folding keeps lengths, so strings of different sizes cannot match and need no scan.
  return a.size() == b.size() && CompareText(a, b) == 0;
}

int CompareStr(std::string_view a, std::string_view b) {
  return Cp1252_detail::ComparerAvec(a, b, Cp1252_detail::Identite);
}

int AnsiCompareText(std::string_view a, std::string_view b) {
  // The order follows upper-case byte values, not a dictionary: 0xC9 sorts after 'Z'.
  return Cp1252_detail::ComparerAvec(a, b, MajusculeCp1252);
}

bool AnsiSameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

std::string TrimLeft(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && static_cast<unsigned char>(t[i]) <= ' ') ++i;
  return std::string(t.substr(i));
}

// Removes spaces and control characters. Without the unsigned cast, accented bytes could be
// negative where char is signed and be trimmed too.
std::string TrimRight(std::string_view t) {
  std::size_t n = t.size();
  while (n > 0 && static_cast<unsigned char>(t[n - 1]) <= ' ') --n;
  return std::string(t.substr(0, n));
}

// The temporary from TrimLeft lives until the end of the full expression, so the view on it is
// still valid while TrimRight copies.
std::string Trim(std::string_view t) { return TrimRight(TrimLeft(t)); }
