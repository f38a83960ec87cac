/*
 * Converts text between code pages, UTF-16 and UTF-8. UTF-8, ASCII and code page 1252 are handled
 * directly; other pages go through iconv. TChaineUnicode holds one text in two forms, mTexte in
 * the page mPageDeCode and mUTF8, and converts only when the form asked for is out of date. mEtat
 * tells which form is current: 0 for mTexte, 1 for mUTF8, 2 for both. The setters invalidate the
 * other form and the getters rebuild it.
 */
#include "core/ChaineUnicode.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/Cp1252.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"

namespace ChaineUnicode_detail {

constexpr std::int32_t kUtf8 = 65001;
constexpr std::int32_t kAscii = 20127;

// Page 0 is treated as 1252, so neither value reaches iconv.
bool EstCp1252(std::int32_t cp) { return cp == 0 || cp == 1252; }

[[noreturn]] void NonInstallee(std::int32_t cp) {
  // The literal is split because a hexadecimal escape takes every hex digit that follows, and the
  // next letter, e, is one.
  throw EConvertError(Format("La page de code %d n'est pas install\xE9" "e", {cp}));
}

std::string NomIconv(std::int32_t cp) {
  // Pages 28591 to 28605 map to parts 1 to 15, so 28605 gives ISO-8859-15. A page without a
  // special case gets a plain name such as CP850, and iconv_open decides whether it exists.
  if (cp >= 28591 && cp <= 28605) return "ISO-8859-" + std::to_string(cp - 28590);
  if (cp == 20866) return "KOI8-R";
  if (cp == 21866) return "KOI8-U";
  if (cp == 1200) return "UTF-16LE";
  if (cp == 1201) return "UTF-16BE";
  if (cp == 12000) return "UTF-32LE";
  return "CP" + std::to_string(cp);
}

class Convertisseur {
public:
  // Throwing from the constructor means the destructor does not run, so iconv_close is not called
  // on the failed descriptor.
  Convertisseur(const std::string& vers, const std::string& depuis, std::int32_t cp)
      : mCd(iconv_open(vers.c_str(), depuis.c_str())) {
    if (mCd == reinterpret_cast<iconv_t>(-1)) NonInstallee(cp);
  }
  ~Convertisseur() { iconv_close(mCd); }
  // Two copies would close the same descriptor twice.
  Convertisseur(const Convertisseur&) = delete;
  Convertisseur& operator=(const Convertisseur&) = delete;
  // Converts one unit; false when the input cannot be converted.
  bool Un(const char* entree, std::size_t n, std::string& sortie) {
    char tampon[32];
    char* in = const_cast<char*>(entree);
    std::size_t reste = n;
    char* out = tampon;
    std::size_t place = sizeof tampon;
    // Calling iconv without input resets the descriptor, so a failed unit leaves no state behind
    // for the next one.
    iconv(mCd, nullptr, nullptr, nullptr, nullptr);
    // Nothing is appended unless the whole unit was consumed, so on failure the caller can write
    // its own replacement.
    if (iconv(mCd, &in, &reste, &out, &place) == static_cast<std::size_t>(-1) || reste != 0) return false;
    sortie.append(tampon, sizeof tampon - place);
    return true;
  }
  // Converts a whole buffer, skipping one input byte (and writing aRemplacement)
  // at each invalid place.
  void Tout(std::string_view entree, std::string& sortie, std::string_view remplacement) {
    char* in = const_cast<char*>(entree.data());
    std::size_t reste = entree.size();
    iconv(mCd, nullptr, nullptr, nullptr, nullptr);
    while (reste > 0) {
      char tampon[4096];
      char* out = tampon;
      std::size_t place = sizeof tampon;
      const std::size_t r = iconv(mCd, &in, &reste, &out, &place);
      sortie.append(tampon, sizeof tampon - place);
      if (r == static_cast<std::size_t>(-1)) {
        // The output buffer is full, which is not an input error: in and reste already point past
        // what was converted, and the loop goes on from there.
        if (errno == E2BIG) continue;
        // Invalid or incomplete sequence.
        ++in;
        --reste;
        sortie.append(remplacement);
        iconv(mCd, nullptr, nullptr, nullptr, nullptr);
      }
    }
  }

private:
  iconv_t mCd;
};

void AjouterUtf16(std::u16string& s, char32_t c) {
  if (c >= 0x10000) {
    // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200, give
    // DE00.
    c -= 0x10000;
    s.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    s.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    s.push_back(static_cast<char16_t>(c));
  }
}

// Base letters of U+0100..U+017F ('?' where none fits).
constexpr char kLatinEtenduA[] =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi??JjKkkLlLlLlLlLlNnNnNnnNnOoOoOo??RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
// One letter for each of the 128 code points plus the final zero; a missing letter would shift
// those after it.
static_assert(sizeof(kLatinEtenduA) == 0x80 + 1);

}  // namespace ChaineUnicode_detail


// Returns exactly one ASCII character for any UTF-16 unit, '?' when nothing fits, so the result
// has as many characters as the input has units.
char MeilleurAscii(char16_t c) {
  if (c < 0x80) return static_cast<char>(c);
  if (c >= 0xC0 && c <= 0xFF) {
    // Latin-1 letters to their base letter.
    static const char kLatin1[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
    static_assert(sizeof(kLatin1) == 0x40 + 1);
    // U+00E9 gives position 0x29, or 41, which holds 'e'.
    const char r = kLatin1[c - 0xC0];
    return r;
  }
  if (c >= 0x100 && c <= 0x17F) return ChaineUnicode_detail::kLatinEtenduA[c - 0x100];
  // Full-width forms lie 0xFEE0 above their ASCII characters: 0xFF21 becomes 0x41, 'A'.
  if (c >= 0xFF01 && c <= 0xFF5E) return static_cast<char>(c - 0xFEE0);  // full-width forms
  switch (c) {
    case 0x00A0: return ' ';
    case 0x00A1: return '!';
    case 0x00A2: return 'c';
    case 0x00A5: return 'Y';
    case 0x00A6: return '|';
    case 0x00A9: return 'C';
    case 0x00AA: return 'a';
    case 0x00AB: return '<';
    case 0x00AD: return '-';
    case 0x00AE: return 'R';
    case 0x00B2: return '2';
    case 0x00B3: return '3';
    case 0x00B4: return '\'';
    case 0x00B7: return '.';
    case 0x00B8: return ',';
    case 0x00B9: return '1';
    case 0x00BA: return 'o';
    case 0x00BB: return '>';
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: return '-';
    case 0x2018: case 0x2019: case 0x201A: return '\'';
    case 0x201C: case 0x201D: case 0x201E: return '"';
    case 0x2022: case 0x2026: return '.';
    case 0x02C6: case 0x2038: return '^';
    case 0x02DC: return '~';
    case 0x2032: return '\'';
    case 0x2039: return '<';
    case 0x203A: return '>';
    case 0x2122: return 'T';
    default: return '?';
  }
}

std::u16string Utf8VersUtf16(std::string_view t) {
  std::u16string r;
  r.reserve(t.size());
  std::size_t pos = 0;
  while (pos < t.size()) {
    char32_t c;
    // An unreadable sequence becomes U+FFFD. The loop relies on LireUtf8 moving pos forward in
    // this case too; otherwise it would not end.
    if (!LireUtf8(t, pos, c)) c = 0xFFFD;
    ChaineUnicode_detail::AjouterUtf16(r, c);
  }
  return r;
}

std::string Utf16VersUtf8(std::u16string_view t) {
  std::string r;
  r.reserve(t.size() * 2);
  for (std::size_t i = 0; i < t.size(); ++i) {
    char32_t c = t[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF) {
      // Reverses the split into surrogates: D83D and DE00 give 0x10000 + 0xF400 + 0x200, which is
      // U+1F600. The extra increment skips the second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (t[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // lone surrogate
    }
    AjouterUtf8(r, c);
  }
  return r;
}

std::u16string TChaineUnicode::VersUnicode(std::string_view t, std::int32_t cp) {
  if (cp == ChaineUnicode_detail::kUtf8) return Utf8VersUtf16(t);
  std::u16string r;
  if (cp == ChaineUnicode_detail::kAscii) {
    for (char c : t) r.push_back(static_cast<unsigned char>(c) >= 0x80 ? u'?' : static_cast<char16_t>(c));
    return r;
  }
  if (ChaineUnicode_detail::EstCp1252(cp)) {
    for (char c : t) r.push_back(static_cast<char16_t>(Cp1252VersUnicode(static_cast<unsigned char>(c))));
    return r;
  }
  // Empty text returns before a converter is opened, so an unknown page raises no error here.
  if (t.empty()) return r;
  ChaineUnicode_detail::Convertisseur conv("UTF-16LE", ChaineUnicode_detail::NomIconv(cp), cp);
  std::string brut;
  conv.Tout(t, brut, std::string_view("\xFD\xFF", 2));  // U+FFFD
  // Bytes are joined low byte first, matching UTF-16LE. The casts to unsigned char keep bytes from
  // 0x80 up from being sign-extended into the high half.
  for (std::size_t i = 0; i + 1 < brut.size(); i += 2)
    r.push_back(static_cast<char16_t>(static_cast<unsigned char>(brut[i]) | (static_cast<unsigned char>(brut[i + 1]) << 8)));
  return r;
}

std::string TChaineUnicode::DepuisUnicode(std::u16string_view t, std::int32_t cp) {
  if (cp == ChaineUnicode_detail::kUtf8) return Utf16VersUtf8(t);
  std::string r;
  if (cp == ChaineUnicode_detail::kAscii) {
    for (char16_t c : t) r.push_back(MeilleurAscii(c));
    return r;
  }
  if (ChaineUnicode_detail::EstCp1252(cp)) {
    for (char16_t c : t) {
      unsigned char o;
      r.push_back(UnicodeVersCp1252(c, o) ? static_cast<char>(o) : '?');
    }
    return r;
  }
  if (t.empty()) return r;
  ChaineUnicode_detail::Convertisseur conv(ChaineUnicode_detail::NomIconv(cp), "UTF-16LE", cp);
  // Each character is converted separately, so one that the page lacks costs a single '?' and the
  // rest still goes through.
  for (std::size_t i = 0; i < t.size(); ++i) {
    std::size_t n = 1;
    // A high surrogate is sent with the unit after it, since iconv cannot convert half a pair; i
    // then skips that second unit.
    if (t[i] >= 0xD800 && t[i] <= 0xDBFF && i + 1 < t.size()) n = 2;
    char unite[4];
    for (std::size_t k = 0; k < n; ++k) {
      unite[2 * k] = static_cast<char>(t[i + k] & 0xFF);
      unite[2 * k + 1] = static_cast<char>(t[i + k] >> 8);
    }
    if (!conv.Un(unite, 2 * n, r)) r.push_back('?');
    i += n - 1;
  }
  return r;
}

std::string TChaineUnicode::VersUTF8(std::string_view t, std::int32_t cp) {
  // The text is returned as it is, without checking that it is valid UTF-8.
  if (cp == ChaineUnicode_detail::kUtf8) return std::string(t);
  if (ChaineUnicode_detail::EstCp1252(cp)) return Cp1252VersUtf8(t);
  return Utf16VersUtf8(VersUnicode(t, cp));
}

std::string TChaineUnicode::DepuisUTF8(std::string_view t, std::int32_t cp) {
  if (cp == ChaineUnicode_detail::kUtf8) return std::string(t);
  return DepuisUnicode(Utf8VersUtf16(t), cp);
}

void TChaineUnicode::SetTexte(std::int32_t cp, const std::string& t) {
  // In state 1 mTexte is out of date, so comparing with it would prove nothing and the new text is
  // stored anyway. Otherwise an identical text and page keep mUTF8 if it is current.
  if (mEtat == 1 || cp != mPageDeCode || t != mTexte) {
    mTexte = t;
    mPageDeCode = cp;
    mEtat = 0;
  }
}

const std::string& TChaineUnicode::GetTexte(std::int32_t cp) {
  // A conversion that raises leaves every field as it was.
  const std::string utf8Avant = mUTF8;
  const std::int32_t pageAvant = mPageDeCode;
  const std::int32_t etatAvant = mEtat;
  try {
    SetPageDeCode(cp);
    if (mEtat == 1) {
      // The conversion goes into a local first, so mTexte keeps its old content if it throws; the
      // handler then restores the other fields.
      std::string t = DepuisUTF8(mUTF8, mPageDeCode);
      mTexte = std::move(t);
      mEtat = 2;
    }
  } catch (...) {
    mUTF8 = utf8Avant;
    mPageDeCode = pageAvant;
    mEtat = etatAvant;
    throw;
  }
  return mTexte;
}

void TChaineUnicode::SetUTF8(const std::string& t) {
  // In state 0 mUTF8 is out of date, so it is replaced without relying on the comparison.
  if (mEtat == 0 || t != mUTF8) {
    mUTF8 = t;
    mEtat = 1;
  }
}

const std::string& TChaineUnicode::GetUTF8() {
  if (mEtat == 0) {
    std::string u = VersUTF8(mTexte, mPageDeCode);
    mUTF8 = std::move(u);
    mEtat = 2;
  }
  return mUTF8;
}

void TChaineUnicode::SetPageDeCode(std::int32_t cp) {
  if (cp == mPageDeCode) return;
  // The bytes of mTexte can be read only with the old page, so they are saved as UTF-8 before
  // mPageDeCode changes. If this throws, no field has changed.
  if (mEtat == 0) {
    std::string u = VersUTF8(mTexte, mPageDeCode);
    mUTF8 = std::move(u);
  }
  // This applies from state 2 as well, because mTexte is still in the old page; GetTexte rebuilds
  // it on demand.
  mEtat = 1;
  mPageDeCode = cp;
}
