/*
 * Tests the resource string table with its replaceable loaders, then the file helper. The string
 * test walks the whole table, reads one text by each route and swaps a loader for a moment. The
 * file tests work in a temporary folder named after the process id, so that parallel runs do not
 * collide, and remove it at the end. Names and texts handed to the helper are Windows-1252, while
 * the folders made directly through std::filesystem are named in UTF-8.
 */
#include "core/ChainesRessources.h"

#include <gtest/gtest.h>

#include "core/UtilitaireFichier.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace ChainesRessources_test {

TEST(ChainesRessources, IdentifiantsDepuis65535EtChargeurRemplacable) {
  ASSERT_GT(NombreChainesRessources(), 0);
  for (std::int32_t i = 0; i < NombreChainesRessources(); ++i) {
    const TChaineRessource* c = ToutesChainesRessources()[i];
    EXPECT_EQ(c->Identifiant, 65535 - i);
    // The lookup must return the very same object, not an equal copy.
    EXPECT_EQ(ChaineRessourceParId(c->Identifiant), c);
  }
  // The first identifier past the end: its rank equals the number of strings.
  EXPECT_EQ(ChaineRessourceParId(65535 - NombreChainesRessources()), nullptr);
  EXPECT_EQ(ChaineRessourceParId(0), nullptr);
  EXPECT_NE(std::string(ToutesChainesRessources()[0]->TexteUtf8), "");

  // Built-in text, in 1252, through the system loader.
  RetablirFonctionsRessources();
  // The built-in text is stored in UTF-8; é must come back as the single byte E9.
  EXPECT_EQ(LoadResString(EntiteHtml_RS_EntiteHtmlInconnue_S), "L'entit\xE9 HTML '%s' est inconnue");
  EXPECT_EQ(LoadStr(EntiteHtml_RS_EntiteHtmlInconnue_S.Identifiant), "L'entit\xE9 HTML '%s' est inconnue");
  EXPECT_EQ(FmtLoadStr(EntiteHtml_RS_EntiteHtmlInconnue_S.Identifiant, {"&x;"}), "L'entit\xE9 HTML '&x;' est inconnue");

  // A lambda without captures converts to the plain function pointer the table holds. The table is
  // shared by the whole process, hence the restore at the end of the test.
  FonctionsRessources().ChargerChaineRessource = [](const TChaineRessource& c) { return std::string(c.Nom); };
  EXPECT_EQ(LoadResString(EntiteHtml_RS_EntiteHtmlInconnue_S), "EntiteHtml_RS_EntiteHtmlInconnue_S");
  RetablirFonctionsRessources();
}

TEST(UtilitaireFichier, LectureEcritureEtMemeFichier) {
  auto dossier = std::filesystem::temp_directory_path() / ("utilfichier" + std::to_string(::getpid()));
  std::filesystem::create_directories(dossier / "sous");
  std::string nom = (dossier / "a.txt").string();
  // The explicit length keeps the zero byte, where a plain literal would stop: 5 letters, CR, LF,
  // 00 and FF make 9 bytes.
  std::string texte("ligne\r\n\0\xFF", 9);
  ASSERT_TRUE(TUtilitaireFichier::EcrireFichier(nom, texte));
  // Filled beforehand to show that reading replaces the content and does not append to it.
  std::string relu = "garbage";
  EXPECT_TRUE(TUtilitaireFichier::LireFichier(nom, relu));
  EXPECT_EQ(relu, texte);
  // Shorter than the first content, so any bytes left over from the old file would show up in the
  // next read.
  ASSERT_TRUE(TUtilitaireFichier::EcrireFichier(nom, "court"));
  EXPECT_TRUE(TUtilitaireFichier::LireFichier(nom, relu));
  EXPECT_EQ(relu, "court");
  EXPECT_FALSE(TUtilitaireFichier::LireFichier(nom + ".absent", relu));
  // A failed read empties the output, so the earlier "court" must be gone.
  EXPECT_EQ(relu, "");
  // Writing does not create the missing folder.
  EXPECT_FALSE(TUtilitaireFichier::EcrireFichier((dossier / "absent" / "b.txt").string(), "x"));
  // "sous" has to exist on disk for the detour through ".." to resolve.
  EXPECT_TRUE(TUtilitaireFichier::MemeFichier(nom, (dossier / "sous" / ".." / "a.txt").string()));
  EXPECT_FALSE(TUtilitaireFichier::MemeFichier(nom, (dossier / "sous" / "a.txt").string()));
  std::filesystem::remove_all(dossier);
}

TEST(UtilitaireFichier, NomsAccentuesEnUtf8SurLeDisque) {
  // The names given are 1252; the disk holds them in UTF-8, as the path units do.
  auto dossier = std::filesystem::temp_directory_path() / ("utilfichier_acc" + std::to_string(::getpid()));
  std::filesystem::create_directories(dossier / "caf\xC3\xA9");
  // Joins a path from the system with a 1252 name, which only works while the temporary path is
  // plain ASCII.
  const std::string base = dossier.string() + "/caf\xE9";  // ASCII temp folder
  const std::string nom = base + "/\xE9l\xE8ve.txt";
  ASSERT_TRUE(TUtilitaireFichier::EcrireFichier(nom, "note"));
  EXPECT_TRUE(std::filesystem::exists(dossier / "caf\xC3\xA9" / "\xC3\xA9l\xC3\xA8ve.txt"));
  std::string relu;
  EXPECT_TRUE(TUtilitaireFichier::LireFichier(nom, relu));
  EXPECT_EQ(relu, "note");

  // A link inside the accented folder resolves to its target.
  std::filesystem::create_symlink("\xC3\xA9l\xC3\xA8ve.txt", dossier / "caf\xC3\xA9" / "lien");
  EXPECT_TRUE(TUtilitaireFichier::MemeFichier(base + "/lien", nom));
  // The link and the upper-case spelling must give the same key, although only the lower-case file
  // was created.
  EXPECT_EQ(TUtilitaireFichier::CheminCourtMajuscule(base + "/lien"),
            TUtilitaireFichier::CheminCourtMajuscule(base + "/\xC9L\xC8VE.TXT"));
  const std::string court = TUtilitaireFichier::CheminCourtMajuscule(nom);
  // In 1252 the tail is 15 bytes: 5 for "/CAFÉ", 1 for the slash, 5 for "ÉLÈVE" and 4 for ".TXT".
  // In UTF-8 it would be 18.
  EXPECT_EQ(court.substr(court.size() - 15), "/CAF\xC9/\xC9L\xC8VE.TXT") << "1252, upper-cased";
  std::filesystem::remove_all(dossier);
}

}  // namespace ChainesRessources_test
