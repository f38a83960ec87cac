// HTML character entities: the 252 named entities of HTML 4.01 and the
// conversions between named ("&eacute;") and numeric ("&#233;") forms.
// Malformed entities raise EConvertError with a translated message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/AssociationCardinalString.h"
#include "core/ClasseFinalisable.h"

class TEntitesHtml : public TAssociationCardinalString {
  VESTRAL_CLASSE(TEntitesHtml)
public:
  // An empty table; the default one is filled with the HTML 4.01 entities.
  TEntitesHtml();

  // The entity of a code: its name; "&#N;" for codes of 128 and above
  // without a name; the character itself below 128.
  std::string EntiteDeCode(std::uint16_t aCode) const;
  std::string NommeesVersNumeriques(std::string_view aTexte) const;
  std::string NumeriquesVersNommees(std::string_view aTexte) const;
  std::u16string NumeriquesVersNommeesUnicode(std::u16string_view aTexte) const;

  void RemplirEntitesHtml401();
};

// The process-wide default table: created on first use, freed with the
// finalisable classes (core/ClasseFinalisable.h) or by LibererEntitesHtmlParDefaut.
TEntitesHtml* EntitesHtmlParDefaut();
void LibererEntitesHtmlParDefaut();

class TEntitesHTMLParDefaut : public TClasseFinalisable {
  VESTRAL_CLASSE(TEntitesHTMLParDefaut)
public:
  static void Finaliser();
};
