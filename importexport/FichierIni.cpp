/*
 * Turns settings text into an ordered list of sections and lines, answers lookups from it and
 * writes it back. The constructor loads the file and hands it to Analyser; reads go through
 * TrouverSection, while parsing and writes go through SectionPourEcrire, which adds what is
 * missing. Changes stay in memory until Enregistrer replaces the file with the output of Texte.
 * Comments and lines that are not key=value are not kept, so a save drops them.
 */
#include "importexport/FichierIni.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/Cp1252.h"
#include "platform/FichierAtomique.h"
#include "platform/Format.h"

namespace FichierIni_detail {
// Folds A to Z only, whatever the locale; accented letters must match byte for byte.
bool MemeNom(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Narrows the range [d, f) from both ends; text made of blanks alone ends with d equal to f and
// gives an empty string. A CR is dropped at the end only.
std::string SansBlancs(const std::string& s) {
  size_t d = 0, f = s.size();
  while (d < f && (s[d] == ' ' || s[d] == '\t')) ++d;
  while (f > d && (s[f - 1] == ' ' || s[f - 1] == '\t' || s[f - 1] == '\r')) --f;
  return s.substr(d, f - d);
}

// The UTF-16 text after its byte-order mark as Windows-1252 (a character it lacks
// as '?'); false when a character is torn.
bool DepuisUtf16(const std::string& aTexte, bool aGrosBoutiste, std::string& aSortie) {
  size_t n = aTexte.size();
  if (n % 2 != 0 && aTexte[n - 1] == '\0') --n;  // a NUL left by an editor
  // Still odd: the last unit has lost half of its bytes.
  if (n % 2 != 0) return false;
  auto Unite = [&](size_t i) -> char32_t {
    // Going through uint8_t keeps bytes from 0x80 up from being sign-extended before the shift.
    // Little-endian E9 00 gives 0x00E9.
    const auto a = static_cast<uint8_t>(aTexte[i]), b = static_cast<uint8_t>(aTexte[i + 1]);
    return aGrosBoutiste ? char32_t(a << 8 | b) : char32_t(b << 8 | a);
  };
  aSortie.clear();
  // Starts after the two bytes of the mark; n is even here, so i + 1 stays inside the text.
  for (size_t i = 2; i < n; i += 2) {
    char32_t c = Unite(i);
    // A low surrogate with no high one before it.
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 2 >= n) return false;
      const char32_t d = Unite(i + 2);
      if (d < 0xDC00 || d > 0xDFFF) return false;
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step
      // of 2 below skips the second unit, so the pair yields one output character.
      c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
      i += 2;
    }
    unsigned char o;
    aSortie += UnicodeVersCp1252(c, o) ? static_cast<char>(o) : '?';
  }
  return true;
}
}  // namespace FichierIni_detail

TFichierIni::TFichierIni(std::string aChemin) : FChemin(std::move(aChemin)) {
  // Binary mode, so that line endings and byte-order marks reach Analyser unchanged.
  std::ifstream f(FChemin, std::ios::binary);
  if (!f) return;
  std::string lTexte;
  char lBloc[4096];
  // The last, partial block makes read fail but leaves gcount above 0, so it is still appended;
  // the next turn then ends the loop.
  while (f.read(lBloc, sizeof lBloc) || f.gcount() > 0) {
    lTexte.append(lBloc, static_cast<size_t>(f.gcount()));
    if (lTexte.size() > TailleMaximale) return;  // hostile size: read as empty
  }
  Analyser(lTexte);
}

void TFichierIni::Analyser(const std::string& aTexte) {
  using namespace FichierIni_detail;
  // Cleared before the conversion, so a refused text leaves the object empty instead of showing
  // the previous content.
  FSections.clear();
  FErreur.clear();
  // A file an editor saved as UTF-16 reads as the same text in Windows-1252.
  std::string lConverti;
  const bool lPetitBoutiste = aTexte.compare(0, 2, "\xFF\xFE") == 0;
  const bool lUtf16 = lPetitBoutiste || aTexte.compare(0, 2, "\xFE\xFF") == 0;
  if (lUtf16) {
    if (!DepuisUtf16(aTexte, !lPetitBoutiste, lConverti)) {
      FErreur = "texte UTF-16 incomplet";
      return;
    }
  }
  // Refers to one of the two strings without copying; lConverti is declared outside the if above
  // so that it lives as long as this reference.
  const std::string& lTexte = lUtf16 ? lConverti : aTexte;
  // Points into FSections, which may move when a section is added. It stays valid because the loop
  // adds sections only through the call that also reassigns it.
  TSection* lCourante = nullptr;
  // An editor's UTF-8 byte-order mark is no part of the first line.
  size_t p = lTexte.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (p < lTexte.size()) {
    // Lines end in LF, CR LF or CR alone.
    size_t e = lTexte.find_first_of("\r\n", p);
    if (e == std::string::npos) e = lTexte.size();
    const std::string l = SansBlancs(lTexte.substr(p, e - p));
    // On a last line without an ending, e is the text size: the comparison is still legal there
    // and p moves past the end, which stops the loop.
    p = e + (lTexte.compare(e, 2, "\r\n") == 0 ? 2 : 1);
    // A semicolon starts a comment only at the head of a line; "a=1;x" keeps the value "1;x".
    if (l.empty() || l[0] == ';') continue;
    if (l[0] == '[') {
      const size_t f = l.find(']');
      if (f == std::string::npos) continue;
      // A section name seen again returns to the existing section, so its lines are merged. Text
      // after the bracket is ignored.
      lCourante = &SectionPourEcrire(SansBlancs(l.substr(1, f - 1)));
      continue;
    }
    // Splits at the first equals sign: "a=b=c" gives key "a" and value "b=c". Lines before the
    // first section header are dropped.
    const size_t eg = l.find('=');
    if (!lCourante || eg == std::string::npos) continue;
    const std::string lCle = SansBlancs(l.substr(0, eg));
    if (lCle.empty()) continue;
    bool lDeja = false;
    for (const TLigne& x : lCourante->Lignes) lDeja = lDeja || MemeNom(x.Cle, lCle);
    if (!lDeja) lCourante->Lignes.push_back({lCle, SansBlancs(l.substr(eg + 1))});  // first one wins
  }
}

// Values are written as stored, including surrounding quotes, since LireTexte removes those only
// from the copy it returns.
std::string TFichierIni::Texte() const {
  std::string s;
  for (const TSection& x : FSections) {
    s += "[" + x.Nom + "]\r\n";
    for (const TLigne& l : x.Lignes) s += l.Cle + "=" + l.Valeur + "\r\n";
    s += "\r\n";
  }
  return s;
}

const TFichierIni::TSection* TFichierIni::TrouverSection(const std::string& aSection) const {
  for (const TSection& x : FSections)
    if (FichierIni_detail::MemeNom(x.Nom, aSection)) return &x;
  return nullptr;
}

// Finds the section or appends it, so file order is preserved. The reference holds only until
// another section is added.
TFichierIni::TSection& TFichierIni::SectionPourEcrire(const std::string& aSection) {
  for (TSection& x : FSections)
    if (FichierIni_detail::MemeNom(x.Nom, aSection)) return x;
  FSections.push_back({aSection, {}});
  return FSections.back();
}

bool TFichierIni::SectionExiste(const std::string& aSection) const { return TrouverSection(aSection) != nullptr; }

// A key with an empty value counts as present.
bool TFichierIni::CleExiste(const std::string& aSection, const std::string& aCle) const {
  const TSection* s = TrouverSection(aSection);
  if (!s) return false;
  for (const TLigne& l : s->Lignes)
    if (FichierIni_detail::MemeNom(l.Cle, aCle)) return true;
  return false;
}

std::string TFichierIni::LireTexte(const std::string& aSection, const std::string& aCle,
                                   const std::string& aDefaut) const {
  const TSection* s = TrouverSection(aSection);
  if (!s) return aDefaut;
  for (const TLigne& l : s->Lignes) {
    if (!FichierIni_detail::MemeNom(l.Cle, aCle)) continue;
    // A key that is present but empty returns empty text, not the default. Only one outer pair of
    // quotes goes, so blanks inside them survive; a lone quote character is kept.
    std::string v = l.Valeur;
    // A value written between quotes reads without them.
    if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
      v = v.substr(1, v.size() - 2);
    return v;
  }
  return aDefaut;
}

bool TFichierIni::EntierDepuisTexte(const std::string& aTexte, int32_t& aValeur) {
  // Decimal, or "$"/"0x" hexadecimal spelling the 32 bits (FFFFFFFF is -1).
  return TryStrToInt(FichierIni_detail::SansBlancs(aTexte), aValeur);
}

// Goes through LireTexte, so a number between quotes is read too. v is used only after a
// successful parse.
int32_t TFichierIni::LireEntier(const std::string& aSection, const std::string& aCle, int32_t aDefaut) const {
  int32_t v;
  return EntierDepuisTexte(LireTexte(aSection, aCle, ""), v) ? v : aDefaut;
}

// Any integer but 0 is true, so "2" and "-1" are as well. A word such as "true" is not an integer
// and gives the default.
bool TFichierIni::LireBooleen(const std::string& aSection, const std::string& aCle, bool aDefaut) const {
  return LireEntier(aSection, aCle, aDefaut ? 1 : 0) != 0;
}

void TFichierIni::EcrireTexte(const std::string& aSection, const std::string& aCle, const std::string& aValeur) {
  // Line breaks cannot be stored in a value: they would start a new line.
  std::string v;
  // Breaks are removed, not replaced by a blank: "a", CR LF, "b" is stored as "ab".
  for (char c : aValeur)
    if (c != '\r' && c != '\n') v += c;
  TSection& s = SectionPourEcrire(aSection);
  for (TLigne& l : s.Lignes)
    if (FichierIni_detail::MemeNom(l.Cle, aCle)) {
      // Only the value changes; the line keeps its place and the spelling its key already had.
      l.Valeur = v;
      return;
    }
  s.Lignes.push_back({aCle, v});
}

void TFichierIni::EcrireEntier(const std::string& aSection, const std::string& aCle, int32_t aValeur) {
  EcrireTexte(aSection, aCle, std::to_string(aValeur));
}

void TFichierIni::EcrireBooleen(const std::string& aSection, const std::string& aCle, bool aValeur) {
  // Written as integers because LireBooleen reads through LireEntier.
  EcrireTexte(aSection, aCle, aValeur ? "1" : "0");
}

bool TFichierIni::Enregistrer(std::string* aErreur, std::string* aAvertissement) const {
  return RemplacerFichierAtomique(FChemin, Texte(), ModeNouveauFichier, aErreur, aAvertissement,
                                  TDroitsRemplacement::Repris);
}
