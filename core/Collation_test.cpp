#include "core/Collation.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ArrayOfString.h"
#include "core/ArrayOfWideString.h"

namespace {

struct CasMots {
  const char* A;  // Windows-1252
  const char* B;
  int Attendu;
};

// Word sort, case ignored (the containers' order).
constexpr CasMots kCasMots[] = {
    {"co-op", "coa", 1},          // hyphen left out: "coop" after "coa"
    {"co-op", "cop", -1},
    {"Jean-Marc", "Jeanne", -1},
    {"O'Neil", "Ona", 1},         // apostrophe left out: "ONeil" after "Ona"
    {"l'arbre", "lapin", 1},
    {"O'Neil", "Onf", -1},
    {"\xE9l\xE8ve", "eleve", 1},  // accents count, after the plain form
    {"\xE9l\xE8ve", "elevez", -1},
    {"c\xF4te", "cote", 1},
    {"ABC", "abc", 0},            // case ignored
    {"\xC9L\xC8VE", "\xE9l\xE8ve", 0},
    {"co-op", "co-op", 0},
};

TEST(Collation, TriParMotsHyphensApostrophesAccentsCasse) {
  for (const auto& c : kCasMots) {
    EXPECT_EQ(ComparerMotsLocale(c.A, c.B, true), c.Attendu) << c.A << " / " << c.B;
    EXPECT_EQ(ComparerMotsLocale(c.B, c.A, true), -c.Attendu) << c.B << " / " << c.A;
  }
}

TEST(Collation, PonctuationDepartageSeulement) {
  // Equal once hyphens and apostrophes are left out, yet never equal: the
  // full texts break the tie, the same way both ways round.
  for (auto [a, b] : {std::pair{"co-op", "coop"}, std::pair{"O'Neil", "ONeil"}, std::pair{"O'Neil", "oneil"}}) {
    const int r = ComparerMotsLocale(a, b, true);
    EXPECT_NE(r, 0) << a << " / " << b;
    EXPECT_EQ(ComparerMotsLocale(b, a, true), -r) << a << " / " << b;
  }
  EXPECT_NE(ComparerMotsLocale("ONeil", "oneil", false), 0) << "case counts when asked";
  EXPECT_EQ(ComparerMotsLocale(u"co-op", u"coa", true), 1);
}

TEST(Collation, TriDeChainesInchange) {
  // The string sort of the store's keys keeps the hyphen as a symbol.
  EXPECT_EQ(ComparerTexteLocale("co-op", "coa", false), -1);
  EXPECT_EQ(ComparerTexteLocale("O'Neil", "Ona", true), -1);
}

TEST(Collation, ConteneursTriesParMots) {
  TArrayOfString s(32, true);
  s.SetToujoursTrie(true);
  for (const char* v : {"cop", "co-op", "coa", "Ona", "O'Neil", "Onf"}) s.Ajouter(v);
  const char* lAttendu[] = {"coa", "co-op", "cop", "Ona", "O'Neil", "Onf"};
  ASSERT_EQ(s.NombreElements, 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s.GetElement(i), lAttendu[i]) << i;

  TArrayOfWideString w(32, true);
  w.SetToujoursTrie(true);
  for (const char16_t* v : {u"cop", u"co-op", u"coa"}) w.Ajouter(v);
  EXPECT_EQ(w.GetElement(1), u"co-op");
}

}  // namespace
