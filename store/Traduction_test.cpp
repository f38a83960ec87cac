/*
 * Checks the translation dictionary through its lookup functions, first against small made-up
 * resources, then against the program's own. All tests but the last build a ProgrammeFactice,
 * which swaps the program module's resource table, rebuilds the dictionary from it and puts both
 * back when it goes out of scope. Table and dictionary are shared by the whole process, so two
 * such objects must not overlap.
 */
#include "store/Traduction.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "core/ChainesRessources.h"
#include "platform/Cp1252.h"
#include "store/HooksTraduction.h"

namespace Traduction_test {

// The program module with the given "CHAINES" and "DRC" in place of its own.
class ProgrammeFactice {
public:
  // The entries point into mChaines and mDrc, and mTable points into mEntrees once both entries
  // are in. The object must therefore stay in place, unchanged, for its whole life.
  ProgrammeFactice(std::string aChaines, std::string aDrc) : mChaines(std::move(aChaines)), mDrc(std::move(aDrc)) {
    // An empty text leaves its entry out altogether, which is how a test asks for a module without
    // that resource.
    if (!mChaines.empty()) mEntrees.push_back(Entree("CHAINES", mChaines));
    if (!mDrc.empty()) mEntrees.push_back(Entree("DRC", mDrc));
    mTable = {mEntrees.data(), static_cast<std::uint32_t>(mEntrees.size())};
    RemplacerRessourcesProgrammePourTests(&mTable);
    Reconstruire();
  }
  ~ProgrammeFactice() {
    // The program's own table goes back and the dictionary is rebuilt before the members that hold
    // the fake data are destroyed.
    RemplacerRessourcesProgrammePourTests(nullptr);
    Reconstruire();
  }
  static void Reconstruire() {
    FinaliserDictionnaire();
    InitialiserTraduction();
  }

private:
  static TRessourceEmbarquee Entree(const char* aNom, const std::string& aDonnees) {
    return {"RCDATA", aNom, reinterpret_cast<const unsigned char*>(aDonnees.data()),
            static_cast<std::uint32_t>(aDonnees.size())};
  }
  std::string mChaines, mDrc;
  std::vector<TRessourceEmbarquee> mEntrees;
  TTableRessources mTable{};
};

// Three resource strings: one that tests translate by key, one kept on its built-in 1252 text, and
// one with escapes, where the unknown \x leaves only the x.
const std::string kDrc =
    "/* map */\r\n#define Unite_RS_Traduite 65535\r\n#define Unite_RS_Native 65534\r\n"
    "#define Unite_RS_Echappee 65533\r\nSTRINGTABLE\r\nBEGIN\r\n"
    "\tUnite_RS_Traduite,\t\"natif traduit\"\r\n\tUnite_RS_Native,\t\"texte natif \xE9t\xE9\"\r\n"
    "\tUnite_RS_Echappee,\t\"a\\\"b\\\\c\\r\\nd\\x\"\r\nEND\r\n";

TEST(Traduction, EchappementsDesClesEtDesTextes) {
  // The order of replacement shows here: "a&amp;lt;b" first becomes "a&lt;b" and then "a<b", while
  // "&amp;amp;" ends as "&amp;" because the result is not scanned for it again.
  ProgrammeFactice p(
      "<chaines>\r\n"
      "<chaine cle=\"Simple\">Arr\xC3\xAAt\xC3\xA9</chaine>\r\n"
      "<chaine cle=\"a&amp;lt;b\">x&amp;lt;y&amp;amp;z</chaine>\r\n"
      "<chaine cle=\"q&quot;uote\">dit &quot;oui&quot; &lt;b&gt;</chaine>\r\n"
      "<chaine cle=\" blancs \">ligne1\nligne2\rligne3\r\nligne4</chaine>\r\n"
      "<chaine cle=\"\xC3\xA9t\xC3\xA9\">\xE2\x82\xAC</chaine>\r\n"
      "</chaines>",
      "");
  struct Cas {
    std::string Cle;
    std::string Texte1252;
  };
  // Expected texts are in 1252: a lone LF or CR becomes CR LF, an existing CR LF is not doubled,
  // and the euro sign is the single byte 80 hex.
  for (const Cas& c : {Cas{"Simple", "Arr\xEAt\xE9"}, Cas{"a<b", "x<y&amp;z"}, Cas{"q\"uote", "dit &quot;oui&quot; <b>"},
                       Cas{" blancs ", "ligne1\r\nligne2\r\nligne3\r\nligne4"}, Cas{"\xE9t\xE9", "\x80"}}) {
    EXPECT_EQ(TraduireCle(c.Cle), c.Texte1252) << c.Cle;
    EXPECT_EQ(TraduireCle(c.Cle, 65001), Cp1252VersUtf8(c.Texte1252)) << c.Cle;
    EXPECT_EQ(TraduireCleAnsi(c.Cle), c.Texte1252) << c.Cle;
  }
  EXPECT_EQ(TraduireCle("blancs"), "");
  EXPECT_EQ(TraduireCle("Absente"), "");
  EXPECT_EQ(TraduireCle("Simple", 28591), "Arr\xEAt\xE9");  // ISO-8859-1 through iconv
  EXPECT_EQ(TraduireCleParDefaut("Simple", "autre"), "autre");
}

TEST(Traduction, ChainesDeRessourcesParIdentifiant) {
  ProgrammeFactice p("<chaine cle=\"Unite_RS_Traduite\">traduit</chaine><chaine cle=\"Libre\">l</chaine>", kDrc);
  HModule m = ModulePrincipal();
  EXPECT_EQ(TraduireIdRessourceEnPageDeCode(65535, m, 0), "traduit");
  EXPECT_EQ(TraduireIdRessourceEnPageDeCode(65534, m, 0), "texte natif \xE9t\xE9");
  EXPECT_EQ(TraduireIdRessource(65534, m), "texte natif \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(TraduireIdRessourceEnPageDeCode(65533, m, 0), "a\"b\\c\r\ndx");
  EXPECT_EQ(TraduireIdRessource(65532, m), "");
  // An identifier counts only together with its module, so 65535 in another module finds nothing.
  EXPECT_EQ(TraduireIdRessource(65535, m + 1000), "");
  // A key that names a resource string answers by key too; one that names
  // none answers only by key (identifier 0, module 0).
  EXPECT_EQ(TraduireCle("Unite_RS_Traduite"), "traduit");
  EXPECT_EQ(TraduireIdRessource(0, 0), "l");
  EXPECT_TRUE(ModuleDeRessourcesCharge());
}

TEST(Traduction, ModuleDeRessourcesInutilisable) {
  {
    // Without "CHAINES" there is no row with identifier 0 and module 0, so half of the condition
    // of ModuleDeRessourcesCharge fails although built-in texts still answer.
    ProgrammeFactice sansChaines("", kDrc);  // built-in texts only
    EXPECT_EQ(TraduireIdRessourceEnPageDeCode(65534, ModulePrincipal(), 0), "texte natif \xE9t\xE9");
    EXPECT_FALSE(ModuleDeRessourcesCharge());
  }
  {
    ProgrammeFactice sansDrc("<chaine cle=\"Libre\">l</chaine>", "");
    EXPECT_FALSE(ModuleDeRessourcesCharge());
  }
  {
    ProgrammeFactice seulementResources("<chaine cle=\"Unite_RS_Traduite\">t</chaine>", kDrc);
    EXPECT_FALSE(ModuleDeRessourcesCharge());  // no key outside the resource strings
  }
}

TEST(Traduction, RessourcesTronqueesGardentLesEntreesCompletes) {
  const std::string chaines =
      "<chaine cle=\"Un\">1</chaine><chaine cle=\"Deux\">2</chaine><chaine cle=\"Trois\">3</chaine>";
  // The entries end at lengths 27, 56 and 86, so n = 55 must find "Un" but not "Deux". The map is
  // longer than 86 characters, so the modulo never wraps.
  for (std::size_t n = 0; n <= chaines.size(); ++n) {
    ProgrammeFactice p(chaines.substr(0, n), kDrc.substr(0, n % kDrc.size()));
    std::size_t complets = 0;
    // 9 is the length of the closing tag: an entry counts only once its last character is inside
    // the prefix.
    for (std::size_t fin = chaines.find("</chaine>"); fin != std::string::npos && fin + 9 <= n;
         fin = chaines.find("</chaine>", fin + 1))
      ++complets;
    EXPECT_EQ(TraduireCle("Un") == "1", complets >= 1) << n;
    EXPECT_EQ(TraduireCle("Deux") == "2", complets >= 2) << n;
    EXPECT_EQ(TraduireCle("Trois") == "3", complets >= 3) << n;
  }
  std::size_t position = 0;
  EXPECT_EQ(TDictionnaire::LireTexteDRC("Unite_RS_Native", "\tUnite_RS_Native,\t\"sans fin", position), "");
}

TEST(Traduction, RessourcesDuProgrammeEtCatalogue) {
  ProgrammeFactice::Reconstruire();
  EXPECT_TRUE(ModuleDeRessourcesCharge());
  EXPECT_FALSE(TraduireCle("EcnPrincipalRelaisArrete").empty());
  // The resource strings answer their built-in texts by identifier.
  for (std::int32_t i = 0; i < NombreChainesRessources(); ++i) {
    const TChaineRessource* c = ToutesChainesRessources()[i];
    EXPECT_EQ(TraduireIdRessource(c->Identifiant, ModulePrincipal()), c->TexteUtf8) << c->Nom;
  }
  std::string_view bitmap;
  EXPECT_TRUE(TrouverRessource(ModulePrincipal(), "BITMAP", "CURSEURTRI1", bitmap));
  EXPECT_EQ(bitmap.substr(0, 2), "BM");
  EXPECT_TRUE(TrouverRessource(ModulePrincipal(), "BITMAP", "CURSEURTRI2", bitmap));

  // Every key of the checked-in catalogue answers a text.
  std::ifstream catalogue(std::string(VESTRAL_SOURCE_DIR) + "/resources/chaines_fr.txt");
  // Stops here when the file cannot be opened, since the loop below would then check no key at
  // all.
  ASSERT_TRUE(catalogue);
  std::set<std::string> cles;
  for (std::string ligne; std::getline(catalogue, ligne);) {
    if (ligne.empty() || ligne[0] == '#') continue;
    std::string cle = ligne.substr(0, ligne.find('\t'));
    EXPECT_TRUE(cles.insert(cle).second) << "twice in the catalogue: " << cle;
    EXPECT_FALSE(TraduireCle(Utf8VersCp1252(cle)).empty()) << cle;
  }
  EXPECT_GT(cles.size(), 1000u);

  // Every literal key the sources look up is in the catalogue.
  std::regex appel(R"re(TraduireCle(?:Ansi)?\s*\(\s*"([^"\\]+)")re");
  std::vector<std::string> manquantes;
  for (auto it = std::filesystem::recursive_directory_iterator(VESTRAL_SOURCE_DIR);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    const auto& chemin = it->path();
    std::string nom = chemin.filename().string();
    if (it->is_directory() && (nom == "build" || nom.starts_with("."))) {
      it.disable_recursion_pending();
      continue;
    }
    auto ext = chemin.extension().string();
    // This file is left out because it looks up keys that are absent on purpose, such as
    // "Absente".
    if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h") || nom == "Traduction_test.cpp") continue;
    std::ifstream f(chemin);
    std::stringstream s;
    s << f.rdbuf();
    std::string texte = s.str();
    // Group 1 is the text between the quotes; calls with a computed key or a backslash in the
    // literal do not match and are not compared.
    for (std::sregex_iterator m(texte.begin(), texte.end(), appel), fin; m != fin; ++m)
      if (!cles.count((*m)[1].str())) manquantes.push_back(chemin.string() + ": " + (*m)[1].str());
  }
  EXPECT_TRUE(manquantes.empty()) << ::testing::PrintToString(manquantes);
}

}  // namespace Traduction_test
