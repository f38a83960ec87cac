/*
 * Converts HTML entities between named and numeric form, using a table that links each character
 * code to its full entity text. RemplirEntitesHtml401 must have filled the table before names can
 * be found; the shared default table does so when it is first asked for. The two narrow-text
 * conversions copy plain text across, handle one entity at a time and throw EConvertError on an
 * unterminated entity or a number out of range. The UTF-16 conversion passes through UTF-8 to
 * reuse the narrow one. A mutex guards the creation and release of the shared table.
 */
#include "core/EntiteHtml.h"

#include <memory>
#include <mutex>

#include "core/ChainesRessources.h"
#include "core/ClasseFinalisable.h"
#include "platform/Cp1252.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"

VESTRAL_CLASSE_IMPL(TEntitesHtml, TAssociationCardinalString)

namespace EntiteHtml_detail {

struct TEntite {
  // 16 bits are enough for the table, whose highest code is 9830, and match the 0 to 65535 range
  // of CodeNumerique.
  std::uint16_t Code;
  // Bare name; the "&" and ";" are added when the table is filled.
  const char* Nom;
};

// HTML 4.01: Latin-1, symbols and Greek letters, special characters.
constexpr TEntite kEntites[] = {
    {160, "nbsp"},    {161, "iexcl"},   {162, "cent"},     {163, "pound"},   {164, "curren"},  {165, "yen"},
    {166, "brvbar"},  {167, "sect"},    {168, "uml"},      {169, "copy"},    {170, "ordf"},    {171, "laquo"},
    {172, "not"},     {173, "shy"},     {174, "reg"},      {175, "macr"},    {176, "deg"},     {177, "plusmn"},
    {178, "sup2"},    {179, "sup3"},    {180, "acute"},    {181, "micro"},   {182, "para"},    {183, "middot"},
    {184, "cedil"},   {185, "sup1"},    {186, "ordm"},     {187, "raquo"},   {188, "frac14"},  {189, "frac12"},
    {190, "frac34"},  {191, "iquest"},  {192, "Agrave"},   {193, "Aacute"},  {194, "Acirc"},   {195, "Atilde"},
    {196, "Auml"},    {197, "Aring"},   {198, "AElig"},    {199, "Ccedil"},  {200, "Egrave"},  {201, "Eacute"},
    {202, "Ecirc"},   {203, "Euml"},    {204, "Igrave"},   {205, "Iacute"},  {206, "Icirc"},   {207, "Iuml"},
    {208, "ETH"},     {209, "Ntilde"},  {210, "Ograve"},   {211, "Oacute"},  {212, "Ocirc"},   {213, "Otilde"},
    {214, "Ouml"},    {215, "times"},   {216, "Oslash"},   {217, "Ugrave"},  {218, "Uacute"},  {219, "Ucirc"},
    {220, "Uuml"},    {221, "Yacute"},  {222, "THORN"},    {223, "szlig"},   {224, "agrave"},  {225, "aacute"},
    {226, "acirc"},   {227, "atilde"},  {228, "auml"},     {229, "aring"},   {230, "aelig"},   {231, "ccedil"},
    {232, "egrave"},  {233, "eacute"},  {234, "ecirc"},    {235, "euml"},    {236, "igrave"},  {237, "iacute"},
    {238, "icirc"},   {239, "iuml"},    {240, "eth"},      {241, "ntilde"},  {242, "ograve"},  {243, "oacute"},
    {244, "ocirc"},   {245, "otilde"},  {246, "ouml"},     {247, "divide"},  {248, "oslash"},  {249, "ugrave"},
    {250, "uacute"},  {251, "ucirc"},   {252, "uuml"},     {253, "yacute"},  {254, "thorn"},   {255, "yuml"},
    {402, "fnof"},    {913, "Alpha"},   {914, "Beta"},     {915, "Gamma"},   {916, "Delta"},   {917, "Epsilon"},
    {918, "Zeta"},    {919, "Eta"},     {920, "Theta"},    {921, "Iota"},    {922, "Kappa"},   {923, "Lambda"},
    {924, "Mu"},      {925, "Nu"},      {926, "Xi"},       {927, "Omicron"}, {928, "Pi"},      {929, "Rho"},
    {931, "Sigma"},   {932, "Tau"},     {933, "Upsilon"},  {934, "Phi"},     {935, "Chi"},     {936, "Psi"},
    {937, "Omega"},   {945, "alpha"},   {946, "beta"},     {947, "gamma"},   {948, "delta"},   {949, "epsilon"},
    {950, "zeta"},    {951, "eta"},     {952, "theta"},    {953, "iota"},    {954, "kappa"},   {955, "lambda"},
    {956, "mu"},      {957, "nu"},      {958, "xi"},       {959, "omicron"}, {960, "pi"},      {961, "rho"},
    {962, "sigmaf"},  {963, "sigma"},   {964, "tau"},      {965, "upsilon"}, {966, "phi"},     {967, "chi"},
    {968, "psi"},     {969, "omega"},   {977, "thetasym"}, {978, "upsih"},   {982, "piv"},     {8226, "bull"},
    {8230, "hellip"}, {8242, "prime"},  {8243, "Prime"},   {8254, "oline"},  {8260, "frasl"},  {8472, "weierp"},
    {8465, "image"},  {8476, "real"},   {8482, "trade"},   {8501, "alefsym"}, {8592, "larr"},  {8593, "uarr"},
    {8594, "rarr"},   {8595, "darr"},   {8596, "harr"},    {8629, "crarr"},  {8656, "lArr"},   {8657, "uArr"},
    {8658, "rArr"},   {8659, "dArr"},   {8660, "hArr"},    {8704, "forall"}, {8706, "part"},   {8707, "exist"},
    {8709, "empty"},  {8711, "nabla"},  {8712, "isin"},    {8713, "notin"},  {8715, "ni"},     {8719, "prod"},
    {8721, "sum"},    {8722, "minus"},  {8727, "lowast"},  {8730, "radic"},  {8733, "prop"},   {8734, "infin"},
    {8736, "ang"},    {8743, "and"},    {8744, "or"},      {8745, "cap"},    {8746, "cup"},    {8747, "int"},
    {8756, "there4"}, {8764, "sim"},    {8773, "cong"},    {8776, "asymp"},  {8800, "ne"},     {8801, "equiv"},
    {8804, "le"},     {8805, "ge"},     {8834, "sub"},     {8835, "sup"},    {8836, "nsub"},   {8838, "sube"},
    {8839, "supe"},   {8853, "oplus"},  {8855, "otimes"},  {8869, "perp"},   {8901, "sdot"},   {8968, "lceil"},
    {8969, "rceil"},  {8970, "lfloor"}, {8971, "rfloor"},  {9001, "lang"},   {9002, "rang"},   {9674, "loz"},
    {9824, "spades"}, {9827, "clubs"},  {9829, "hearts"},  {9830, "diams"},  {34, "quot"},     {38, "amp"},
    {60, "lt"},       {62, "gt"},       {338, "OElig"},    {339, "oelig"},   {352, "Scaron"},  {353, "scaron"},
    {376, "Yuml"},    {710, "circ"},    {732, "tilde"},    {8194, "ensp"},   {8195, "emsp"},   {8201, "thinsp"},
    {8204, "zwnj"},   {8205, "zwj"},    {8206, "lrm"},     {8207, "rlm"},    {8211, "ndash"},  {8212, "mdash"},
    {8216, "lsquo"},  {8217, "rsquo"},  {8218, "sbquo"},   {8220, "ldquo"},  {8221, "rdquo"},  {8222, "bdquo"},
    {8224, "dagger"}, {8225, "Dagger"}, {8240, "permil"},  {8249, "lsaquo"}, {8250, "rsaquo"}, {8364, "euro"},
};
// Catches a lost or doubled line in the table at compile time; the count has to follow any change
// to the entries.
static_assert(sizeof kEntites / sizeof kEntites[0] == 252);

// The runtime's integer reading: optional sign, decimal digits, or
// hexadecimal ones after "$", "x", "X", "0x" or "0X".
bool LireEntier(std::string_view aTexte, std::int64_t& aValeur) {
  std::size_t i = 0;
  bool negatif = false;
  if (i < aTexte.size() && (aTexte[i] == '-' || aTexte[i] == '+')) negatif = aTexte[i++] == '-';
  int base = 10;
  if (i < aTexte.size() && (aTexte[i] == '$' || aTexte[i] == 'x' || aTexte[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < aTexte.size() && aTexte[i] == '0' && (aTexte[i + 1] == 'x' || aTexte[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A sign or a prefix with no digit after it is not a number, and neither is an empty text.
  if (i >= aTexte.size()) return false;
  std::int64_t v = 0;
  for (; i < aTexte.size(); ++i) {
    char c = aTexte[i];
    int chiffre;
    if (c >= '0' && c <= '9') chiffre = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') chiffre = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') chiffre = c - 'A' + 10;
    else return false;
    v = v * base + chiffre;
    // Checked at each digit, so v never goes beyond 32 bits before the next multiplication and a
    // long run of digits cannot overflow the 64-bit value.
    if (v > 0xFFFFFFFFLL) return false;
  }
  aValeur = negatif ? -v : v;
  return true;
}

[[noreturn]] void NonTerminee(std::string_view aTexte, std::size_t aPosition) {
  // Positions are counted from 0 in the code and from 1 in the message.
  throw EConvertError(Format(LoadResString(EntiteHtml_RS_EntiteHtmlNonTerminee_SD),
                             {aTexte, static_cast<std::int64_t>(aPosition + 1)}));
}

// The code of a numeric entity "&#digits;" (aChiffres without "&#" and ";").
std::uint16_t CodeNumerique(std::string_view aChiffres, std::string_view aTexte, std::size_t aPosition) {
  std::int64_t v = 0;
  // A sign gets through LireEntier, so negative values are turned away here. "xE9" reads as 14 *
  // 16 + 9 = 233 and is accepted, while 65536 is not.
  if (!LireEntier(aChiffres, v) || v < 0 || v > 65535)
    throw EConvertError(Format(LoadResString(EntiteHtml_RS_EntiteHtmlHorsBorne_SSD),
                               {aChiffres, aTexte, static_cast<std::int64_t>(aPosition + 1)}));
  return static_cast<std::uint16_t>(v);
}

// Taken both to create and to free Defaut. It does not cover the use of the pointer handed out,
// which is valid only until Finaliser runs.
std::mutex VerrouDefaut;
std::unique_ptr<TEntitesHtml> Defaut;

}  // namespace EntiteHtml_detail

using namespace EntiteHtml_detail;

TEntitesHtml::TEntitesHtml() : TAssociationCardinalString("", true, false, true) {}

void TEntitesHtml::RemplirEntitesHtml401() {
  // Stored with its delimiters, 233 as "&eacute;", so that ChercherCle can be given an entity just
  // as it was cut from the text.
  for (const auto& e : kEntites) Definir(e.Code, "&" + std::string(e.Nom) + ";");
}

// Uses the name when the table has one, the number for other codes from 128 up, and the character
// itself below that. With the HTML 4.01 table, 233 gives "&eacute;", 300 gives "&#300;" and 65
// gives "A".
std::string TEntitesHtml::EntiteDeCode(std::uint16_t aCode) const {
  std::string v = Valeur(aCode);
  if (!v.empty()) return v;
  if (aCode >= 128) return "&#" + std::to_string(aCode) + ";";
  return std::string(1, static_cast<char>(aCode));
}

// Rewrites "a&eacute;b" as "a&#233;b". Each "&" is taken as the start of an entity, so a bare one
// throws: as unterminated when no ";" follows, otherwise as an unknown name reaching up to that
// ";".
std::string TEntitesHtml::NommeesVersNumeriques(std::string_view aTexte) const {
  std::string sortie;
  std::size_t pos = 0;
  while (pos < aTexte.size()) {
    std::size_t et = aTexte.find('&', pos);
    if (et == std::string_view::npos) break;
    sortie.append(aTexte.substr(pos, et - pos));
    std::size_t fin = aTexte.find(';', et + 1);
    if (fin == std::string_view::npos) NonTerminee(aTexte, et);
    std::string_view entite = aTexte.substr(et, fin - et + 1);
    if (entite.size() >= 2 && entite[1] == '#') {
      // Called only for its check, which throws on a bad number. The entity is then copied as
      // written, so a hexadecimal one stays hexadecimal. The length less 3 removes "&#" and ";",
      // and "&#;" leaves no digits and is refused.
      CodeNumerique(entite.substr(2, entite.size() - 3), aTexte, et);
      sortie.append(entite);
    } else {
      std::uint32_t code = 0;
      if (!ChercherCle(entite, code))
        throw EConvertError(Format(LoadResString(EntiteHtml_RS_EntiteHtmlInconnue_S), {entite}));
      sortie += "&#" + std::to_string(code) + ";";
    }
    pos = fin + 1;
  }
  // Adds what follows the last entity, or the whole text when there was none.
  sortie.append(aTexte.substr(std::min(pos, aTexte.size())));
  return sortie;
}

// Looks for "&#" only, so named entities and bare ampersands pass through untouched, unlike in
// NommeesVersNumeriques. "&#233;" and "&#xE9;" both become "&eacute;".
std::string TEntitesHtml::NumeriquesVersNommees(std::string_view aTexte) const {
  std::string sortie;
  std::size_t pos = 0;
  while (pos < aTexte.size()) {
    std::size_t debut = aTexte.find("&#", pos);
    if (debut == std::string_view::npos) break;
    sortie.append(aTexte.substr(pos, debut - pos));
    std::size_t fin = aTexte.find(';', debut + 2);
    if (fin == std::string_view::npos) NonTerminee(aTexte, debut);
    std::uint16_t code = CodeNumerique(aTexte.substr(debut + 2, fin - debut - 2), aTexte, debut);
    std::string nom = Valeur(code);
    // A valid code without a name keeps its original spelling.
    if (nom.empty()) sortie.append(aTexte.substr(debut, fin - debut + 1));
    else sortie += nom;
    pos = fin + 1;
  }
  sortie.append(aTexte.substr(std::min(pos, aTexte.size())));
  return sortie;
}

// The detour through UTF-8 works because "&", "#", ";" and the digits are ASCII, and an ASCII byte
// never occurs inside a multi-byte UTF-8 sequence.
std::u16string TEntitesHtml::NumeriquesVersNommeesUnicode(std::u16string_view aTexte) const {
  std::string utf8;
  for (std::size_t i = 0; i < aTexte.size(); ++i) {
    char32_t c = aTexte[i];
    // Joins a surrogate pair into one code point: D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600
    // in hexadecimal. The second unit is consumed here by ++i. A surrogate without its partner
    // goes on as it is.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < aTexte.size() && aTexte[i + 1] >= 0xDC00 && aTexte[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (aTexte[++i] - 0xDC00);
    AjouterUtf8(utf8, c);
  }
  std::string converti = NumeriquesVersNommees(utf8);
  std::u16string sortie;
  for (std::size_t p = 0; p < converti.size();) {
    char32_t c = 0;
    // The loop has no step of its own and relies on LireUtf8 to move p forward. What cannot be
    // decoded becomes U+FFFD, the replacement character.
    if (!LireUtf8(converti, p, c)) c = 0xFFFD;
    if (c >= 0x10000) {
      // Splits the code point back into a pair: 1F600 less 10000 is F600, whose upper bits 3D give
      // D83D and whose lower ten bits 200 give DE00.
      c -= 0x10000;
      sortie.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      sortie.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      sortie.push_back(static_cast<char16_t>(c));
    }
  }
  return sortie;
}

// Builds the shared table on the first call, under the lock so that two threads cannot both create
// it. The module keeps ownership, so the caller must not delete the result.
TEntitesHtml* EntitesHtmlParDefaut() {
  std::lock_guard verrou(VerrouDefaut);
  if (!Defaut) {
    Defaut = std::make_unique<TEntitesHtml>();
    Defaut->RemplirEntitesHtml401();
    // Registered only when a table is created, so that finalisation has something to free.
    TClasseFinalisable::Enregistrer(TEntitesHTMLParDefaut::StaticClass(), &TEntitesHTMLParDefaut::Finaliser);
  }
  return Defaut.get();
}

void LibererEntitesHtmlParDefaut() { TEntitesHTMLParDefaut::Finaliser(); }

VESTRAL_CLASSE_IMPL(TEntitesHTMLParDefaut, TClasseFinalisable)

void TEntitesHTMLParDefaut::Finaliser() {
  // Withdraws the registration before the table goes. Defaut is null afterwards, so a later
  // EntitesHtmlParDefaut builds a new table and registers again. Calling this twice is harmless to
  // Defaut, as resetting an empty pointer does nothing.
  TClasseFinalisable::Retirer(StaticClass());
  std::lock_guard verrou(VerrouDefaut);
  Defaut.reset();
}
