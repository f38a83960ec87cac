/*
 * Copies the text byte by byte, replacing each break with the chosen style's text. An unknown
 * style returns the input unchanged.
 */
#include "core/RetourChariot.h"

std::string ConvertirRetoursChariot(std::string_view aTexte, TypeRetourChariot aStyle) {
  // Every CR LF, lone CR and lone LF is one break.
  const char* remplacement;
  switch (aStyle) {
    case RC_CRLF: remplacement = "\r\n"; break;
    case RC_LF: remplacement = "\n"; break;
    case RC_CR: remplacement = "\r"; break;
    case RC_HTML: remplacement = "<BR/>"; break;
    case RC_Echappe: remplacement = "\\n"; break;
    default: return std::string(aTexte);
  }
  std::string r;
  r.reserve(aTexte.size() + aTexte.size() / 8);
  for (std::size_t i = 0; i < aTexte.size(); ++i) {
    const char c = aTexte[i];
    if (c == '\r') {
      // Skipping the LF makes the pair one break; "a\r\n\nb" therefore has two.
      if (i + 1 < aTexte.size() && aTexte[i + 1] == '\n') ++i;
      r += remplacement;
    } else if (c == '\n') {
      r += remplacement;
    } else {
      r.push_back(c);
    }
  }
  return r;
}
