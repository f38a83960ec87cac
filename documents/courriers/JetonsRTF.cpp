/*
 * Splits RTF bytes into tokens and turns Unicode text into RTF bytes. A token holds offsets into
 * the input, so a loop can restart LireJeton at Fin and copy any token unchanged, or stop at
 * FinMot to leave its delimiter behind. Joindre guards the seam when pieces are put together,
 * looking back at the output's tail through FinitParMotSansDelimiteur. Nothing is remembered
 * between calls.
 */
#include "documents/courriers/JetonsRTF.h"

#include <algorithm>
#include <set>

#include "platform/Cp1252.h"

namespace TexteRiche_detail {
int Hexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Mot is a view into s, so the token must not outlive those bytes.
TJeton LireJeton(std::string_view s, size_t i) {
  TJeton j;
  j.Debut = i;
  const char c = s[i];
  if (c == '{' || c == '}') {
    j.Genre = c == '{' ? GenreJeton::Ouvre : GenreJeton::Ferme;
    j.FinMot = j.Fin = i + 1;
    return j;
  }
  if (c != '\\') {
    j.FinMot = j.Fin = i + 1;
    return j;
  }
  // A lone backslash at the very end gives a symbol token whose Symbole stays 0.
  if (i + 1 >= s.size()) {
    j.Genre = GenreJeton::Symbole;
    j.FinMot = j.Fin = s.size();
    return j;
  }
  const char d = s[i + 1];
  if (!EstLettre(d)) {
    j.Genre = GenreJeton::Symbole;
    j.Symbole = d;
    // \'hh takes four bytes, clipped at the end of the input, so both digits may not be there.
    j.FinMot = j.Fin = d == '\'' ? std::min(i + 4, s.size()) : i + 2;
    return j;
  }
  j.Genre = GenreJeton::Mot;
  size_t k = i + 1;
  while (k < s.size() && EstLettre(s[k])) ++k;
  j.Mot = s.substr(i + 1, k - i - 1);
  bool lNeg = false;
  // A hyphen is a sign only when a digit follows: \li-20 has parameter -20, while in \par-x the
  // hyphen stays text.
  if (k < s.size() && s[k] == '-' && k + 1 < s.size() && EstChiffre(s[k + 1])) {
    lNeg = true;
    ++k;
  }
  while (k < s.size() && EstChiffre(s[k])) {
    j.AParam = true;
    // Past eight digits at most one more is added, so Param cannot exceed 999999999 and fits a
    // 32-bit long; further digits are still consumed.
    if (j.Param < 100000000) j.Param = j.Param * 10 + (s[k] - '0');
    ++k;
  }
  if (lNeg) j.Param = -j.Param;
  j.FinMot = k;
  if (k < s.size() && s[k] == ' ') ++k;
  j.Fin = k;
  // The data starts after the delimiter, and its length is clipped to the bytes left.
  if (j.Mot == "bin" && j.Param > 0) {
    // Binary data: bytes, never text nor markup.
    j.DebutBinaire = k;
    j.FinBinaire = k + std::min(static_cast<size_t>(j.Param), s.size() - k);
    j.Fin = j.FinBinaire;
  }
  return j;
}

// Scans backwards over digits, sign, letters and backslashes. An odd run of backslashes means the
// last one opens the word: \fs24 gives true, \\fs24 gives false because it is an escaped backslash
// followed by text.
bool FinitParMotSansDelimiteur(std::string_view s) {
  size_t k = s.size();
  while (k > 0 && EstChiffre(s[k - 1])) --k;
  if (k > 0 && s[k - 1] == '-' && k < s.size()) --k;
  const size_t lFinLettres = k;
  while (k > 0 && EstLettre(s[k - 1])) --k;
  if (k == lFinLettres || k == 0 || s[k - 1] != '\\') return false;
  size_t n = 0;
  while (k > 0 && s[k - 1] == '\\') --k, ++n;
  return n % 2 == 1;
}

bool EtendraitUnMot(char c) { return EstLettre(c) || EstChiffre(c) || c == ' ' || c == '-'; }

void Joindre(std::string& aSortie, std::string_view aMorceau, bool aDelimiteur) {
  // After \b, the piece "x" becomes "\b x". A leading space that is text gets a second one, since
  // the first is swallowed as delimiter.
  if (!aMorceau.empty() && EtendraitUnMot(aMorceau[0]) && !(aDelimiteur && aMorceau[0] == ' ') &&
      FinitParMotSansDelimiteur(aSortie))
    aSortie += ' ';
  aSortie.append(aMorceau);
}

void EchapperCaractere(char16_t u, std::string& r) {
  static const char* const lHexa = "0123456789abcdef";
  if (u == '\\' || u == '{' || u == '}') {
    r += '\\';
    r += static_cast<char>(u);
  } else if (u == '\t') {
    r += "\\tab ";
  } else if (u == QChar::LineSeparator) {
    r += "\\line ";
  } else if (u == QChar::ParagraphSeparator) {
    r += "\\par ";
  } else if (u < 0x20) {
  } else if (u < 0x80) {
    r += static_cast<char>(u);
  } else {
    unsigned char o;
    if (UnicodeVersCp1252(u, o)) {
      r += "\\'";
      r += lHexa[o >> 4];
      r += lHexa[o & 15];
    } else {
      // In a group of its own that skips one byte, whatever count the letter skips.
      r += "{\\uc1\\u" + std::to_string(static_cast<int16_t>(u)) + "?}";
    }
  }
}

void EchapperTexte(const QString& t, std::string& r) {
  for (QChar q : t) EchapperCaractere(q.unicode(), r);
}

// Two-character breaks are replaced first; otherwise each would give two separators.
QString Paragraphes(QString t) {
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  t.replace(QChar('\r'), QChar('\n'));
  t.replace(QChar('\n'), QChar(QChar::ParagraphSeparator));
  return t;
}

bool MotDeCaractere(std::string_view m) {
  static const std::set<std::string_view> l = {"par",       "line",      "tab",     "cell",   "row",    "sect",
                                               "page",      "emdash",    "endash",  "bullet", "lquote", "rquote",
                                               "ldblquote", "rdblquote", "u",       "bin",    "column", "nestcell",
                                               "nestrow",   "chpgn",     "emspace", "enspace"};
  return l.count(m) != 0;
}
}  // namespace TexteRiche_detail
