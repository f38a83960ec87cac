/*
 * Turns integers, reals, text and pointers into strings under fixed rules, and parses integers and
 * reals back. Format walks the pattern once and hands each argument to the code for its type
 * letter. Reals go through Decomposer, which yields decimal digits and an exponent, then Arrondir,
 * which rounds those digits, then Fixe, Scientifique or General, which lay them out. Those three
 * return a finite value without its sign and report the sign through aNegatif, so the caller must
 * add the '-'. The Try functions write their result only on success; the functions built on them
 * throw or return a default instead.
 */
#include "platform/Format.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/Exceptions.h"

namespace Format_detail {

constexpr char kDecimal = ',';
constexpr char kMilliers = ' ';
constexpr const char* kMonnaie = "\x80";  // euro sign in 1252

// Being noreturn, this lets callers end a branch with it and leave a variable unassigned there, as
// Format does for absolu and p.
[[noreturn]] void Incorrect(std::string_view f) {
  throw EConvertError("Format '" + std::string(f) + "' incorrect ou incompatible avec l'argument");
}
[[noreturn]] void Manquant(std::string_view f) {
  throw EConvertError("Aucun argument pour le format '" + std::string(f) + "'");
}

// Decimal digits of |v| rounded to 18 significant digits (as the original's
// extended conversion does), then rounding half away from zero at the place
// asked. Digits "d1d2...", value = 0.d1d2... * 10^exposant.
struct Decimal {
  // Holds no trailing zeros, and an empty string means zero. Code that needs a digit past the end
  // goes through Chiffre.
  std::string Chiffres;
  int Exposant = 0;
  bool Negatif = false;
  bool Special = false;  // NaN or infinity
  std::string TexteSpecial;
};

// Splits v into sign, digits and exponent: 1234.5 gives Chiffres "12345" and Exposant 4, because
// 0.12345 * 10^4 is the value.
Decimal Decomposer(double v) {
  Decimal d;
  if (std::isnan(v)) {
    d.Special = true;
    d.TexteSpecial = "NAN";
    return d;
  }
  if (std::isinf(v)) {
    d.Special = true;
    // The sign is part of the text here, so callers set aNegatif to false for special values to
    // avoid a second '-'.
    d.TexteSpecial = v < 0 ? "-INF" : "INF";
    return d;
  }
  // Negative zero counts as positive, so it prints without a sign.
  d.Negatif = std::signbit(v) && v != 0;
  if (v == 0) {
    d.Chiffres = "";
    d.Exposant = 0;
    return d;
  }
  char tampon[64];
  // One digit before the point and 17 after it make the 18 significant digits. Even with a
  // three-digit exponent the text is far shorter than the buffer.
  std::snprintf(tampon, sizeof tampon, "%.17e", std::fabs(v));
  // "d.ddddddddddddddddde[+-]xx"
  std::string chiffres;
  const char* p = tampon;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') chiffres.push_back(*p);
  // The loop stopped on 'e', so p + 1 is the signed exponent. It belongs to the form d.ddd, hence
  // the + 1 below for the form 0.ddd.
  const int e = std::atoi(p + 1);
  while (!chiffres.empty() && chiffres.back() == '0') chiffres.pop_back();
  d.Chiffres = chiffres;
  d.Exposant = e + 1;
  return d;
}

// Keeps aGarder digits (aGarder may be <= 0), rounding half away from zero.
void Arrondir(Decimal& d, int aGarder) {
  // With no digit beyond the place asked there is nothing to round, and Chiffre supplies the
  // missing zeros.
  if (static_cast<int>(d.Chiffres.size()) <= aGarder) return;
  // The first digit lies more than one place below the last one kept, so the value cannot reach
  // half a unit. For 0.001 with one decimal, Exposant is -2, aGarder is -1 and the result is zero.
  if (aGarder < 0) {
    d.Chiffres.clear();
    return;
  }
  // The first dropped digit alone decides. With aGarder at 0 it is the leading digit: 0.05 with
  // one decimal leaves no digit, then the carry below inserts '1' and the result is 0.1.
  const bool haut = d.Chiffres[static_cast<std::size_t>(aGarder)] >= '5';
  d.Chiffres.resize(static_cast<std::size_t>(aGarder));
  if (haut) {
    int i = aGarder - 1;
    while (i >= 0 && d.Chiffres[static_cast<std::size_t>(i)] == '9') {
      d.Chiffres[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    // The carry ran through all the kept digits. 9.99 with one decimal keeps "99", which becomes
    // "00", then "100" with Exposant raised from 1 to 2, so it prints as 10,0.
    if (i < 0) {
      d.Chiffres.insert(d.Chiffres.begin(), '1');
      ++d.Exposant;
    } else {
      ++d.Chiffres[static_cast<std::size_t>(i)];
    }
  }
  while (!d.Chiffres.empty() && d.Chiffres.back() == '0') d.Chiffres.pop_back();
  // A value rounded away gets the same form as a true zero from Decomposer.
  if (d.Chiffres.empty()) d.Exposant = 0;
}

// Reads '0' outside the stored digits on both sides. A negative i gives the zeros between the
// decimal separator and the first digit, a large i the zeros that were trimmed.
char Chiffre(const Decimal& d, int i) {
  return (i >= 0 && i < static_cast<int>(d.Chiffres.size())) ? d.Chiffres[static_cast<std::size_t>(i)] : '0';
}

// Fixed notation; thousands separators when aMilliers.
std::string Fixe(double v, int aDecimales, bool aMilliers, bool& aNegatif) {
  Decimal d = Decomposer(v);
  if (d.Special) {
    aNegatif = false;
    return d.TexteSpecial;
  }
  if (aDecimales > 18) aDecimales = 18;
  // Digits to keep are those before the separator plus the decimals: 1234.5 with 2 decimals keeps
  // 4 + 2 = 6.
  Arrondir(d, d.Exposant + aDecimales);
  // The sign is decided after rounding, so -0.001 with two decimals gives 0,00 and not -0,00.
  aNegatif = d.Negatif && !d.Chiffres.empty();
  std::string entier;
  if (d.Exposant <= 0) {
    entier = "0";
  } else {
    // Integer digits beyond those stored are filled with zeros, so 1e20 is written as a 1 and
    // twenty zeros.
    for (int i = 0; i < d.Exposant; ++i) entier.push_back(Chiffre(d, i));
  }
  std::string r;
  if (aMilliers) {
    const int n = static_cast<int>(entier.size());
    for (int i = 0; i < n; ++i) {
      // A separator goes wherever a multiple of three digits remains: for "1234567" that is before
      // positions 1 and 4, giving 1 234 567.
      if (i > 0 && (n - i) % 3 == 0) r.push_back(kMilliers);
      r.push_back(entier[static_cast<std::size_t>(i)]);
    }
  } else {
    r = entier;
  }
  if (aDecimales > 0) {
    r.push_back(kDecimal);
    // For small values the index starts below zero: 0.001 has Exposant -2, so three decimals read
    // positions -2, -1 and 0, giving 001.
    for (int i = 0; i < aDecimales; ++i) r.push_back(Chiffre(d, d.Exposant + i));
  }
  return r;
}

// aMin is a minimum count of exponent digits: (3, true, 3) gives E+003 and (20, false, 0) gives
// E20.
std::string ExposantTexte(int e, bool aPlus, int aMin) {
  std::string r = "E";
  if (e < 0) r.push_back('-');
  else if (aPlus) r.push_back('+');
  std::string n = std::to_string(e < 0 ? -e : e);
  while (static_cast<int>(n.size()) < aMin) n.insert(n.begin(), '0');
  return r + n;
}

// Scientific notation with aPrecision significant digits, all kept.
std::string Scientifique(double v, int aPrecision, bool& aNegatif) {
  Decimal d = Decomposer(v);
  if (d.Special) {
    aNegatif = false;
    return d.TexteSpecial;
  }
  if (aPrecision < 1) aPrecision = 1;
  if (aPrecision > 18) aPrecision = 18;
  Arrondir(d, aPrecision);
  aNegatif = d.Negatif && !d.Chiffres.empty();
  std::string r;
  r.push_back(Chiffre(d, 0));
  if (aPrecision > 1) {
    r.push_back(kDecimal);
    for (int i = 1; i < aPrecision; ++i) r.push_back(Chiffre(d, i));
  }
  // The written exponent is one less than Exposant because one digit stands before the separator.
  // Zero has no leading digit and is given exponent 0.
  return r + ExposantTexte(d.Chiffres.empty() ? 0 : d.Exposant - 1, true, 3);
}

// Shortest of fixed and scientific with aPrecision significant digits.
std::string General(double v, int aPrecision, int aChiffresExposant, bool& aNegatif) {
  Decimal d = Decomposer(v);
  if (d.Special) {
    aNegatif = false;
    return d.TexteSpecial;
  }
  // A precision outside 1 to 18 falls back to 15 here, whereas Scientifique clamps it to the
  // nearest bound.
  if (aPrecision < 1 || aPrecision > 18) aPrecision = 15;
  Arrondir(d, aPrecision);
  aNegatif = d.Negatif && !d.Chiffres.empty();
  if (d.Chiffres.empty()) return "0";
  const int n = static_cast<int>(d.Chiffres.size());
  std::string r;
  // Fixed notation is kept while Exposant is between -3 and aPrecision. 0.0001 has Exposant -3 and
  // stays 0,0001; 0.00001 has -4 and becomes 1E-005 when three exponent digits are asked for.
  if (d.Exposant > aPrecision || d.Exposant < -3) {
    r.push_back(d.Chiffres[0]);
    if (n > 1) {
      r.push_back(kDecimal);
      r += d.Chiffres.substr(1);
    }
    return r + ExposantTexte(d.Exposant - 1, false, aChiffresExposant);
  }
  if (d.Exposant <= 0) {
    r = "0";
    r.push_back(kDecimal);
    // Exposant at or below zero counts the zeros after the separator: -3 gives three of them
    // before the digits.
    r.append(static_cast<std::size_t>(-d.Exposant), '0');
    r += d.Chiffres;
    return r;
  }
  // Restores trimmed zeros: 1200 is stored as "12" with Exposant 4 and is written 1200.
  for (int i = 0; i < d.Exposant; ++i) r.push_back(Chiffre(d, i));
  if (n > d.Exposant) {
    r.push_back(kDecimal);
    r += d.Chiffres.substr(static_cast<std::size_t>(d.Exposant));
  }
  return r;
}

// Gives no leading zeros; padding to a width is left to the callers.
std::string Hexa(std::uint64_t v) {
  static const char kHex[] = "0123456789ABCDEF";
  if (v == 0) return "0";
  std::string r;
  while (v) {
    r.insert(r.begin(), kHex[v & 15]);
    v >>= 4;
  }
  return r;
}

// Lets the real formats take integers as well. Integers beyond 2^53 may lose their low digits in
// the conversion to double.
double EnReel(const FormatArg& a, std::string_view f) {
  switch (a.genre()) {
    case FormatArg::Genre::Reel: return a.reel();
    case FormatArg::Genre::Entier: return static_cast<double>(a.entier());
    case FormatArg::Genre::NonSigne: return static_cast<double>(a.nonSigne());
    default: Incorrect(f);
  }
}

}  // namespace Format_detail

std::string Format(std::string_view f, std::initializer_list<FormatArg> aArgs) {
  using namespace Format_detail;
  const FormatArg* args = aArgs.begin();
  const int nArgs = static_cast<int>(aArgs.size());
  std::string r;
  r.reserve(f.size() + 16);
  // Index of the next argument to use. Values and '*' both advance it, and an explicit index moves
  // it.
  int suivant = 0;
  std::size_t i = 0;
  // Reads a literal number or, for '*', takes the next integer argument, which therefore comes
  // before the value it applies to. With neither present it returns false and leaves i and v as
  // they were.
  auto lireNombre = [&](int& v) -> bool {
    if (i < f.size() && f[i] == '*') {
      ++i;
      if (suivant >= nArgs) Manquant(f);
      const FormatArg& a = args[suivant++];
      if (a.genre() == FormatArg::Genre::Entier) v = static_cast<int>(a.entier());
      else if (a.genre() == FormatArg::Genre::NonSigne) v = static_cast<int>(a.nonSigne());
      else Incorrect(f);
      return true;
    }
    if (i >= f.size() || f[i] < '0' || f[i] > '9') return false;
    v = 0;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
      // Later digits are skipped over but no longer added once v reaches 100000, so v stays at or
      // below 999999 and cannot overflow.
      if (v < 100000) v = v * 10 + (f[i] - '0');
      ++i;
    }
    return true;
  };
  while (i < f.size()) {
    const char c = f[i];
    if (c != '%') {
      r.push_back(c);
      ++i;
      continue;
    }
    ++i;
    if (i >= f.size()) Incorrect(f);
    if (f[i] == '%') {
      r.push_back('%');
      ++i;
      continue;
    }
    int nombre = -1;
    bool gauche = false;
    int largeur = -1;
    int precision = -1;
    // [index:]
    {
      // A leading number is an index only if ':' follows; otherwise it is already the width.
      // "%1:s" picks argument 1, "%5d" sets a width of 5.
      const std::size_t sauve = i;
      int v;
      if (lireNombre(v)) {
        if (i < f.size() && f[i] == ':') {
          nombre = v;
          ++i;
        } else {
          largeur = v;
        }
      } else {
        i = sauve;
      }
      // Specifiers that follow without an index carry on from here, so after "%0:s" the next one
      // uses argument 1.
      if (nombre >= 0) suivant = nombre;
    }
    // Reached with no width yet, as in "%-5d", where the '-' stopped the first read, or after an
    // index. A negative width from '*' also lands here and, if nothing replaces it, pads nothing.
    if (largeur < 0) {
      if (i < f.size() && f[i] == '-') {
        gauche = true;
        ++i;
      }
      int v;
      if (lireNombre(v)) largeur = v;
    }
    // A lone '.' means precision 0, while no '.' leaves -1, which selects each type's default. A
    // negative precision given by '*' acts like an absent one.
    if (i < f.size() && f[i] == '.') {
      ++i;
      int v;
      if (lireNombre(v)) precision = v;
      else precision = 0;
    }
    if (i >= f.size()) Incorrect(f);
    const char type = static_cast<char>(f[i] >= 'a' && f[i] <= 'z' ? f[i] - 32 : f[i]);
    ++i;
    // Checked only now, because an index or '*' may have moved suivant past the end.
    if (suivant < 0 || suivant >= nArgs) Manquant(f);
    const FormatArg& a = args[suivant++];
    std::string corps;
    bool negatif = false;
    switch (type) {
      case 'D':
      case 'U':
      case 'X': {
        std::uint64_t absolu;
        if (a.genre() == FormatArg::Genre::Entier) {
          const std::int64_t v = a.entier();
          if (type == 'D') {
            negatif = v < 0;
            // Negating in unsigned arithmetic also gives the right magnitude for the smallest
            // 64-bit value, which has no positive counterpart.
            absolu = negatif ? (0 - static_cast<std::uint64_t>(v)) : static_cast<std::uint64_t>(v);
          } else if (v < 0 && v >= std::numeric_limits<std::int32_t>::min()) {
            absolu = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));  // 32-bit two's complement
          } else {
            absolu = static_cast<std::uint64_t>(v);
          }
        } else if (a.genre() == FormatArg::Genre::NonSigne) {
          absolu = a.nonSigne();
        } else {
          Incorrect(f);
        }
        corps = type == 'X' ? Hexa(absolu) : std::to_string(absolu);
        // Precision is a minimum digit count. The sign is added later and is not counted: -7 with
        // precision 3 gives -007.
        if (precision > 0 && static_cast<int>(corps.size()) < precision)
          corps.insert(0, static_cast<std::size_t>(precision) - corps.size(), '0');
        break;
      }
      case 'E':
        corps = Scientifique(EnReel(a, f), precision < 0 ? 15 : precision, negatif);
        break;
      case 'F':
        corps = Fixe(EnReel(a, f), precision < 0 ? 2 : precision, false, negatif);
        break;
      case 'N':
        corps = Fixe(EnReel(a, f), precision < 0 ? 2 : precision, true, negatif);
        break;
      case 'G':
        corps = General(EnReel(a, f), precision < 0 ? 15 : precision, 3, negatif);
        break;
      case 'M':
        corps = Fixe(EnReel(a, f), precision < 0 ? 2 : precision, true, negatif) + " " + kMonnaie;
        break;
      case 'P': {
        std::uintptr_t p;
        if (a.genre() == FormatArg::Genre::Pointeur) p = a.pointeur();
        else if (a.genre() == FormatArg::Genre::NonSigne) p = static_cast<std::uintptr_t>(a.nonSigne());
        else if (a.genre() == FormatArg::Genre::Entier) p = static_cast<std::uintptr_t>(a.entier());
        else Incorrect(f);
        corps = Hexa(p);
        // Pads to the full pointer width, 16 digits on a 64-bit build. Hexa cannot return more
        // than that for a uintptr_t, so the subtraction does not wrap.
        corps.insert(0, sizeof(void*) * 2 - corps.size(), '0');
        break;
      }
      case 'S':
        if (a.genre() != FormatArg::Genre::Texte) Incorrect(f);
        corps = std::string(a.texte());
        // Precision is a maximum here, counted in bytes, and shorter text is left alone.
        if (precision >= 0 && static_cast<int>(corps.size()) > precision) corps.resize(static_cast<std::size_t>(precision));
        break;
      default:
        Incorrect(f);
    }
    // The sign must go in before the padding so that it counts in the width and touches the
    // digits.
    if (negatif) corps.insert(corps.begin(), '-');
    if (largeur > static_cast<int>(corps.size())) {
      const std::size_t pad = static_cast<std::size_t>(largeur) - corps.size();
      if (gauche) corps.append(pad, ' ');
      else corps.insert(0, pad, ' ');
    }
    r += corps;
  }
  return r;
}

std::string IntToStr(std::int64_t v) { return std::to_string(v); }

// aChiffres is a minimum: 0xAB with 4 gives 00AB, and longer values are not cut.
std::string IntToHex(std::uint64_t v, int aChiffres) {
  std::string r = Format_detail::Hexa(v);
  if (static_cast<int>(r.size()) < aChiffres) r.insert(0, static_cast<std::size_t>(aChiffres) - r.size(), '0');
  return r;
}

bool TryStrToInt64(std::string_view t, std::int64_t& aValeur) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negatif = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    negatif = t[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < t.size() && t[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A sign or a prefix with no digit after it is refused, as is empty text.
  if (i >= t.size()) return false;
  std::uint64_t v = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    // Tests before multiplying whether v * base + d would exceed 64 bits, since unsigned overflow
    // would wrap unnoticed.
    if (v > (std::numeric_limits<std::uint64_t>::max() - static_cast<unsigned>(d)) / static_cast<unsigned>(base)) return false;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  if (base == 16 && !negatif) {
    aValeur = static_cast<std::int64_t>(v);  // hexadecimal spells the bit pattern
    return true;
  }
  if (negatif) {
    // The negative side reaches one further than the positive one, so a magnitude of 2^63 is
    // accepted and becomes the minimum value.
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) return false;
    aValeur = static_cast<std::int64_t>(0 - v);
  } else {
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    aValeur = static_cast<std::int64_t>(v);
  }
  return true;
}

bool TryStrToInt(std::string_view t, std::int32_t& aValeur) {
  std::int64_t v;
  if (!TryStrToInt64(t, v)) return false;
  // TryStrToInt64 does not report the base. In text it has accepted, '$' or 'x' can only be the
  // prefix, so finding one is enough.
  const bool hexa = t.find('$') != std::string_view::npos || t.find('x') != std::string_view::npos ||
                    t.find('X') != std::string_view::npos;
  // Hexadecimal spells a 32-bit pattern here: $FFFFFFFF parses as 4294967295 and is stored as -1,
  // while the same number in decimal fails the range test below.
  if (hexa && v >= 0 && v <= 0xFFFFFFFFLL) {
    aValeur = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return true;
  }
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return false;
  aValeur = static_cast<std::int32_t>(v);
  return true;
}

std::int32_t StrToInt(std::string_view t) {
  std::int32_t v;
  if (!TryStrToInt(t, v))
    throw EConvertError("'" + std::string(t) + "' n'est pas une valeur enti\xE8re correcte");
  return v;
}

std::int32_t StrToIntDef(std::string_view t, std::int32_t aDefaut) {
  std::int32_t v;
  // v is read only when parsing succeeded; it is unset otherwise.
  return TryStrToInt(t, v) ? v : aDefaut;
}

std::int64_t StrToInt64Def(std::string_view t, std::int64_t aDefaut) {
  std::int64_t v;
  return TryStrToInt64(t, v) ? v : aDefaut;
}

std::string FloatToStr(double v) {
  bool negatif = false;
  // Fifteen digits hide the binary tail, so 0.1 gives 0,1. A minimum of 0 exponent digits gives
  // 1E20 where "%g" would write 1E020.
  std::string r = Format_detail::General(v, 15, 0, negatif);
  return negatif ? "-" + r : r;
}

std::string FormatFloatFixe(double v, int aDecimales) {
  bool negatif = false;
  std::string r = Format_detail::Fixe(v, aDecimales < 0 ? 0 : aDecimales, false, negatif);
  return negatif ? "-" + r : r;
}

bool TryStrToFloat(std::string_view t, double& aValeur) {
  std::string s;
  // Both separators become '.', so text holding one of each, such as "1.234,5", ends up with two
  // and is refused.
  for (char c : t) s.push_back(c == ',' ? '.' : c);
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (s.empty()) return false;
  // Keeps out forms that strtod would accept by itself, such as "inf", "nan" and hexadecimal
  // reals.
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  char* fin = nullptr;
  const double v = std::strtod(s.c_str(), &fin);
  // The whole text must have been consumed; a valid beginning such as "1-2" is not enough.
  if (fin != s.c_str() + s.size()) return false;
  aValeur = v;
  return true;
}

double StrToFloat(std::string_view t) {
  double v;
  if (!TryStrToFloat(t, v))
    throw EConvertError("'" + std::string(t) + "' n'est pas une valeur en virgule flottante correcte");
  return v;
}
