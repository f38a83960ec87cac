/*
 * Checks entity conversions at three levels: the default entity table, the associative map beneath
 * it, and code-page fragments that convert through such a table. The table tests use the one
 * object returned by EntitesHtmlParDefaut and only read from it, so they do not depend on each
 * other's order. The map test builds its own instances, because it redefines and removes keys.
 * Expected texts are written as raw bytes: Windows-1252 in the table tests, and UTF-8 or the
 * case's own page in the fragment tests.
 */
#include "core/EntiteHtml.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Cp1252.h"
#include "platform/Exceptions.h"

namespace EntiteHtml_test {

std::string Cp(const char* aUtf8) { return Utf8VersCp1252(aUtf8); }

TEST(EntitesHtml, TableParDefautEtEntiteDeCode) {
  TEntitesHtml* t = EntitesHtmlParDefaut();
  EXPECT_EQ(t->Nombre(), 252);
  EXPECT_EQ(t->EntiteDeCode(233), "&eacute;");
  EXPECT_EQ(t->EntiteDeCode(8364), "&euro;");
  EXPECT_EQ(t->EntiteDeCode(38), "&amp;");
  EXPECT_EQ(t->EntiteDeCode(0x2603), "&#9731;");  // no name, 128 and above
  EXPECT_EQ(t->EntiteDeCode(128), "&#128;");
  EXPECT_EQ(t->EntiteDeCode('a'), "a");  // no name, below 128
}

TEST(EntitesHtml, ConversionsEntreNommeesEtNumeriques) {
  TEntitesHtml* t = EntitesHtmlParDefaut();
  struct Cas {
    const char* Nommees;
    const char* Numeriques;
  };
  // Each pair is checked in both directions, so it must survive a round trip. "&#60;" goes back to
  // "&lt;" although 60 is below 128, and the bare \xE9 byte is not turned into an entity.
  for (const Cas& c : {Cas{"&eacute;t&eacute;", "&#233;t&#233;"}, Cas{"a &lt; b &amp;&amp; c", "a &#60; b &#38;&#38; c"},
                       Cas{"sans entit\xE9", "sans entit\xE9"}, Cas{"&euro;", "&#8364;"}, Cas{"", ""}}) {
    EXPECT_EQ(t->NommeesVersNumeriques(c.Nommees), c.Numeriques) << c.Nommees;
    EXPECT_EQ(t->NumeriquesVersNommees(c.Numeriques), c.Nommees) << c.Numeriques;
  }
  // Numeric entities already there stay; one without a name stays numeric.
  EXPECT_EQ(t->NommeesVersNumeriques("&#65;&#9731;"), "&#65;&#9731;");
  // Hexadecimal input is understood too: 0x20AC is 8364, hence "&euro;". Code 65 has no name, so
  // its entity is left as written, whereas EntiteDeCode would give the bare character for such a
  // code.
  EXPECT_EQ(t->NumeriquesVersNommees("&#65;&#9731;&#x20AC;"), "&#65;&#9731;&euro;");
  EXPECT_EQ(t->NumeriquesVersNommeesUnicode(u"\u00e9&#233;&#8364;"), u"\u00e9&eacute;&euro;");
}

TEST(EntitesHtml, EntitesMalFormeesLevent) {
  TEntitesHtml* t = EntitesHtmlParDefaut();
  struct Cas {
    bool Nommees;
    const char* Texte;
    const char* Message;
  };
  // Positions count from 1: the '&' of "ab&eacute" has index 2 and is reported as 3. The literals
  // are split after \xE9 because a hexadecimal escape takes every hex digit that follows, and the
  // next letter, 'e', is one.
  const Cas cas[] = {
      {true, "ab&eacute", "Une entit\xE9 html n'est pas termin\xE9" "e dans la cha\xEEne 'ab&eacute' \xE0 la position 3"},
      {false, "x&#12", "Une entit\xE9 html n'est pas termin\xE9" "e dans la cha\xEEne 'x&#12' \xE0 la position 2"},
      {true, "&#70000;", "L'entit\xE9 HTML '&#70000;' est invalide, cha\xEEne '&#70000;', position 1"},
      {false, "a&#douze;", "L'entit\xE9 HTML '&#douze;' est invalide, cha\xEEne 'a&#douze;', position 2"},
      {true, "&inconnue;", "L'entit\xE9 HTML '&inconnue;' est inconnue"},
  };
  for (const Cas& c : cas) {
    try {
      c.Nommees ? t->NommeesVersNumeriques(c.Texte) : t->NumeriquesVersNommees(c.Texte);
      // Reached only when the conversion returned normally. ADD_FAILURE records the miss without
      // leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "no error for " << c.Texte;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message, c.Message);
    }
  }
}

// Records the values handed to LibererValeur instead of releasing anything, which lets the test
// see which ones are given up and how many times.
class AssociationPossedee : public TAssociationCardinalString {
public:
  AssociationPossedee() : TAssociationCardinalString("?", true, true, false) {}
  std::vector<std::string> Liberees;

protected:
  void LibererValeur(const std::string& aValeur) override { Liberees.push_back(aValeur); }
};

TEST(AssociationCardinalString, ValeurParDefautRetireLaCleEtValeursPossedees) {
  TAssociationCardinalString a("", true, false, true);
  a.Definir(7, "sept");
  a.Definir(4294967295u, "max");
  EXPECT_EQ(a.Valeur(7), "sept");
  EXPECT_EQ(a.Valeur(4294967295u), "max");  // keys compare unsigned
  a.Definir(7, "SEPT");
  EXPECT_EQ(a.Valeur(7), "SEPT");
  std::uint32_t cle = 0;
  EXPECT_TRUE(a.ChercherCle("SEPT", cle));
  EXPECT_EQ(cle, 7u);
  EXPECT_FALSE(a.ChercherCle("sept", cle));
  a.Definir(7, "");  // storing the default removes the key
  EXPECT_EQ(a.Valeur(7), "");
  EXPECT_EQ(a.Nombre(), 1);
  EXPECT_FALSE(a.ChercherCle("SEPT", cle));
  // A value longer than 255 characters is cut: 300 go in and 255 come back.
  a.Definir(8, std::string(300, 'x'));
  EXPECT_EQ(a.Valeur(8).size(), 255u);

  AssociationPossedee p;
  p.Definir(1, "a");
  p.Definir(1, "b");  // repeated keys: both pairs held
  p.Definir(2, "a");
  EXPECT_EQ(p.Nombre(), 3);
  EXPECT_EQ(p.Valeur(1), "a");
  p.Definir(2, "?");  // "a" is still held by key 1: not freed
  EXPECT_TRUE(p.Liberees.empty());
  // Emptying the map hands over the two values still held by key 1. The list is sorted first so
  // that the check does not depend on the order of release.
  p.Vider();
  std::sort(p.Liberees.begin(), p.Liberees.end());
  EXPECT_EQ(p.Liberees, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(p.Valeur(1), "?");
}

}  // namespace EntiteHtml_test

#include "core/FragmentHtml.h"

namespace FragmentHtml_test {

TEST(FragmentHtml, ConversionsParLesEntites) {
  struct Cas {
    std::int32_t Page;
    const char* Texte;
    const char* Utf8;
  };
  const Cas versUnicode[] = {
      {1252, "&eacute;t&eacute;", "\xC3\xA9t\xC3\xA9"},
      {1252, "&lt;b&gt; &amp; &#38;", "&lt;b&gt; &amp; &amp;"},  // codes below 128 stay entities
      {1252, "&#8364; \xE9", "\xE2\x82\xAC \xC3\xA9"},
      {65001, "&euro;", "\xE2\x82\xAC"},
  };
  for (const Cas& c : versUnicode) {
    TFragmentHtml f;
    f.SetTexte(c.Page, c.Texte);
    EXPECT_EQ(f.GetUTF8(), c.Utf8) << c.Texte;
  }
  // The opposite direction, from UTF-8 to the page. 28591 can hold \xE9 but not the euro sign, so
  // only the latter becomes an entity; 20127 is plain ASCII, so both accented letters do.
  const Cas depuisUnicode[] = {
      {28591, "&euro; \xE9", "\xE2\x82\xAC \xC3\xA9"},  // ISO-8859-1 lacks the euro sign
      {1252, "\x80", "\xE2\x82\xAC"},
      {1252, "&#9731;x", "\xE2\x98\x83x"},  // no name: numeric entity
      {20127, "&eacute;t&eacute;", "\xC3\xA9t\xC3\xA9"},
  };
  for (const Cas& c : depuisUnicode) {
    TFragmentHtml f;
    f.SetUTF8(c.Utf8);
    EXPECT_EQ(f.GetTexte(c.Page), c.Texte) << c.Utf8;
  }
  TFragmentHtml f;
  f.SetTexte(1252, "a&b");
  // The '&' opens an entity that is never closed. The error has to come from GetUTF8, since
  // SetTexte runs outside EXPECT_THROW.
  EXPECT_THROW(f.GetUTF8(), EConvertError);
}

}  // namespace FragmentHtml_test
