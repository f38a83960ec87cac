/*
 * Turns bytes of text in a given code page into UTF-16 through iconv. PageDuJeu maps a charset
 * number to a page, DoubleOctet and OctetDeTete tell whether a byte opens a pair, then Caractere
 * converts a lone byte and Paire two together. Both get their converter from Convertisseur, which
 * opens it on first request and keeps it in FConvertisseurs; Caractere also keeps a 256-entry
 * table per page in FTables. In Caractere, page 1252 and pages without a converter go through
 * Cp1252VersUnicode.
 */
#include "documents/courriers/PagesDeCodeRTF.h"

#include <iconv.h>

#include <string>
#include <vector>

#include "platform/Cp1252.h"

namespace TexteRiche_detail {

namespace {
constexpr char16_t Remplacement = 0xFFFD;

// iconv's names for a Windows code page, the likeliest first.
std::vector<std::string> NomsIconv(int aPage) {
  switch (aPage) {
    case 932: return {"CP932", "SHIFT_JIS"};
    case 936: return {"CP936", "GBK"};
    case 949: return {"CP949", "UHC"};
    case 950: return {"CP950", "BIG5"};
    case 1361: return {"CP1361", "JOHAB"};
    case 10000: return {"MACINTOSH"};
    case 20866: return {"KOI8-R"};
    case 21866: return {"KOI8-U"};
    case 65001: return {"UTF-8"};
    default: break;
  }
  // The ISO pages are numbered in sequence from 28591: 28592 gives ISO-8859-2 and 28605 gives
  // ISO-8859-15.
  if (aPage >= 28591 && aPage <= 28605) return {"ISO-8859-" + std::to_string(aPage - 28590)};
  return {"CP" + std::to_string(aPage)};
}
}  // namespace

// Owns one open iconv descriptor and closes it on destruction, so it must only be built from a
// valid one.
struct TPagesDeCode::TConvertisseur {
  iconv_t Cd;
  explicit TConvertisseur(iconv_t c) : Cd(c) {}
  ~TConvertisseur() { iconv_close(Cd); }
  // The UTF-16 of n bytes making one character, empty when they make none.
  QString Un(const char* aOctets, size_t n) {
    char lSortie[16];
    char* in = const_cast<char*>(aOctets);
    char* out = lSortie;
    size_t lReste = n, lPlace = sizeof lSortie;
    // Back to the initial state, so that a failed or unfinished earlier call cannot colour this
    // one.
    iconv(Cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(Cd, &in, &lReste, &out, &lPlace) == static_cast<size_t>(-1) || lReste != 0) return {};
    // Pages with combining marks (1255, 1258) hold a letter back until the next: it is let out.
    if (iconv(Cd, nullptr, nullptr, &out, &lPlace) == static_cast<size_t>(-1)) return {};
    // Two bytes a unit: with 12 of the 16 places left, 4 bytes were written, so 2 units.
    const size_t lUnites = (sizeof lSortie - lPlace) / 2;
    QString r;
    for (size_t k = 0; k < lUnites; ++k)
      r += QChar(static_cast<char16_t>(static_cast<unsigned char>(lSortie[2 * k]) |
                                       static_cast<unsigned char>(lSortie[2 * k + 1]) << 8));
    return r;
  }
};

TPagesDeCode::TPagesDeCode() = default;
TPagesDeCode::~TPagesDeCode() = default;

// Gives 0 for charsets 0 and 1, which name no page of their own, and -1 for an unlisted charset;
// Caractere reads both as 1252.
int TPagesDeCode::PageDuJeu(int aJeu) {
  switch (aJeu) {
    case 0:
    case 1: return 0;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177:
    case 181: return 1255;
    case 178:
    case 179:
    case 180: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return -1;
  }
}

bool TPagesDeCode::DoubleOctet(int aPage) {
  return aPage == 932 || aPage == 936 || aPage == 949 || aPage == 950 || aPage == 1361;
}

bool TPagesDeCode::OctetDeTete(int aPage, unsigned char b) {
  switch (aPage) {
    // In 932 the gap between the ranges holds single-byte katakana: 0x82 opens a pair, 0xB1 stands
    // alone.
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    case 1361: return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xF9);
    default: return false;
  }
}

// The map keeps ownership; the pointer returned is null when iconv accepts none of the names.
TPagesDeCode::TConvertisseur* TPagesDeCode::Convertisseur(int aPage) {
  const auto it = FConvertisseurs.find(aPage);
  if (it != FConvertisseurs.end()) return it->second.get();
  std::unique_ptr<TConvertisseur> c;
  if (aPage > 0)
    for (const std::string& n : NomsIconv(aPage)) {
      const iconv_t d = iconv_open("UTF-16LE", n.c_str());
      if (d != reinterpret_cast<iconv_t>(-1)) {
        c = std::make_unique<TConvertisseur>(d);
        break;
      }
    }
  // A failure is stored too, as null, so iconv_open is not tried again for that page.
  return (FConvertisseurs[aPage] = std::move(c)).get();
}

bool TPagesDeCode::Connue(int aPage) { return aPage == 1252 || Convertisseur(aPage) != nullptr; }

QString TPagesDeCode::Caractere(int aPage, unsigned char b) {
  TConvertisseur* c = aPage > 0 && aPage != 1252 ? Convertisseur(aPage) : nullptr;
  if (!c) return QString(QChar(static_cast<char16_t>(Cp1252VersUnicode(b))));
  auto t = FTables.find(aPage);
  if (t == FTables.end()) {
    // A double-byte page's lead bytes make none alone.
    std::array<char16_t, 256> x{};
    for (int k = 0; k < 256; ++k) {
      const char o = static_cast<char>(k);
      const QString s = c->Un(&o, 1);
      // Anything but exactly one UTF-16 unit becomes U+FFFD, since a table entry holds just one.
      x[static_cast<size_t>(k)] = s.size() == 1 ? s.front().unicode() : Remplacement;
    }
    t = FTables.emplace(aPage, x).first;
  }
  return QString(QChar(t->second[b]));
}

QString TPagesDeCode::Paire(int aPage, unsigned char aTete, unsigned char aSuite) {
  TConvertisseur* c = Convertisseur(aPage);
  const char o[2] = {static_cast<char>(aTete), static_cast<char>(aSuite)};
  const QString s = c ? c->Un(o, 2) : QString();
  // A missing converter and an invalid pair end alike, in a single U+FFFD; there is no 1252
  // fallback here.
  return s.isEmpty() ? QString(QChar(Remplacement)) : s;
}

}  // namespace TexteRiche_detail
