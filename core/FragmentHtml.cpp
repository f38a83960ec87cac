/*
 * Converts between code-page text and Unicode by way of HTML entities. Towards Unicode, names are
 * first rewritten as numbers, so one scan for "&#" finds each entity. In the other direction, the
 * text is encoded, decoded again and compared to find the characters that the page lost. The UTF-8
 * methods wrap these two.
 */
#include "core/FragmentHtml.h"

#include <cstdint>

std::u16string TFragmentHtml::VersUnicode(std::string_view aTexte, std::int32_t aPageDeCode) {
  std::string numeriques = Entites()->NommeesVersNumeriques(aTexte);
  std::u16string unicode = TChaineUnicode::VersUnicode(numeriques, aPageDeCode);
  std::u16string sortie;
  bool resteDesEntites = false;
  for (std::size_t i = 0; i < unicode.size(); ++i) {
    if (unicode[i] == u'&' && i + 1 < unicode.size() && unicode[i + 1] == u'#') {
      std::size_t fin = unicode.find(u';', i + 2);
      std::uint32_t code = 0;
      bool chiffres = fin != std::u16string::npos && fin > i + 2;
      for (std::size_t k = i + 2; chiffres && k < fin; ++k) {
        // Testing code before multiplying keeps it at 655359 or less, so a long run of digits
        // cannot overflow it.
        if (unicode[k] < u'0' || unicode[k] > u'9' || code > 65535) chiffres = false;
        else code = code * 10 + (unicode[k] - u'0');
      }
      if (chiffres && code > 127 && code <= 65535) {
        sortie.push_back(static_cast<char16_t>(code));
        i = fin;
        continue;
      }
      if (chiffres) resteDesEntites = true;
    }
    sortie.push_back(unicode[i]);
  }
  // Entities kept in the text are numeric by now, so this pass gives them names again: "&lt;"
  // became "&#60;" and returns as "&lt;".
  return resteDesEntites ? Entites()->NumeriquesVersNommeesUnicode(sortie) : sortie;
}

std::string TFragmentHtml::DepuisUnicode(std::u16string_view aTexte, std::int32_t aPageDeCode) {
  std::u16string unicode(aTexte);
  std::string texte = TChaineUnicode::DepuisUnicode(unicode, aPageDeCode);
  // Each turn turns one character the page lacks into its entity (ASCII).
  for (std::size_t tours = 0; tours <= aTexte.size(); ++tours) {
    std::u16string retour = TChaineUnicode::VersUnicode(texte, aPageDeCode);
    if (retour == unicode) break;
    std::size_t i = 0;
    while (i < retour.size() && i < unicode.size() && retour[i] == unicode[i]) ++i;
    if (i >= unicode.size()) break;
    std::u16string entite = Utf8VersUtf16(Entites()->EntiteDeCode(static_cast<std::uint16_t>(unicode[i])));
    // EntiteDeCode gives back the character itself for an unnamed code below 128; replacing it
    // would change nothing and repeat the same turn.
    if (entite.size() == 1 && entite[0] == unicode[i]) break;  // nothing better to offer
    unicode.replace(i, 1, entite);
    texte = TChaineUnicode::DepuisUnicode(unicode, aPageDeCode);
  }
  return texte;
}

std::string TFragmentHtml::VersUTF8(std::string_view aTexte, std::int32_t aPageDeCode) {
  return Utf16VersUtf8(VersUnicode(aTexte, aPageDeCode));
}

std::string TFragmentHtml::DepuisUTF8(std::string_view aTexte, std::int32_t aPageDeCode) {
  return DepuisUnicode(Utf8VersUtf16(aTexte), aPageDeCode);
}
