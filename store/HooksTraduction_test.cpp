/*
 * Tests the loader replacements on the real runtime table, first with resources swapped in memory,
 * then with a language pack on disk. Both tests change process-wide state (loader table,
 * dictionary, UNatureExecutable, program resources), so each ends by putting these back for the
 * tests that follow.
 */
#include "store/HooksTraduction.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/EntiteHtml.h"
#include "platform/Exceptions.h"
#include "store/ChangementDeLangue.h"
#include "store/Traduction.h"

namespace HooksTraduction_test {

TEST(HooksTraduction, ChainesDeRessourcesTraduitesParLeDictionnaire) {
  // The program's own map, with texts that translate one resource string.
  std::string_view drc;
  ASSERT_TRUE(TrouverRessource(ModulePrincipal(), "RCDATA", "DRC", drc));
  // The bytes are copied because the table built below stands in for the program's resources; map
  // and chaines must outlive it, as its entries only point into them.
  const std::string map(drc);
  const std::string chaines =
      "<chaine cle=\"EntiteHtml_RS_EntiteHtmlInconnue_S\">Entit\xC3\xA9 inconnue : %s</chaine>"
      "<chaine cle=\"Libre\">l</chaine>";
  const TRessourceEmbarquee entrees[] = {
      {"RCDATA", "CHAINES", reinterpret_cast<const unsigned char*>(chaines.data()),
       static_cast<std::uint32_t>(chaines.size())},
      {"RCDATA", "DRC", reinterpret_cast<const unsigned char*>(map.data()), static_cast<std::uint32_t>(map.size())}};
  const TTableRessources table{entrees, 2};
  RemplacerRessourcesProgrammePourTests(&table);
  // The dictionary is dropped and rebuilt so that it reads the replaced resources.
  FinaliserDictionnaire();
  InitialiserTraduction();

  RetablirFonctionsRessources();
  // With the system loader in the table, the dictionary is bypassed and the built-in text comes
  // back.
  EXPECT_EQ(LoadResString(EntiteHtml_RS_EntiteHtmlInconnue_S), "L'entit\xE9 HTML '%s' est inconnue");
  InstallerFonctionsTraduction();
  // The dictionary text is UTF-8 (C3 A9) and the answer is in the code page (E9).
  EXPECT_EQ(LoadResString(EntiteHtml_RS_EntiteHtmlInconnue_S), "Entit\xE9 inconnue : %s");
  // This string has no entry in CHAINES, so its built-in text is expected. The literal is cut
  // after \xE9 because the following "e" would be read as another hexadecimal digit.
  EXPECT_EQ(LoadResString(EntiteHtml_RS_EntiteHtmlNonTerminee_SD),
            "Une entit\xE9 html n'est pas termin\xE9" "e dans la cha\xEEne '%0:s' \xE0 la position %1:d");
  try {
    EntitesHtmlParDefaut()->NommeesVersNumeriques("&nimporte;");
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    // The translated text also serves as the format of the exception message.
    EXPECT_EQ(e.Message, "Entit\xE9 inconnue : &nimporte;");
  }
  // String-table strings come from the program's own table, untranslated.
  EXPECT_EQ(LoadStr(EntiteHtml_RS_EntiteHtmlInconnue_S.Identifiant), "L'entit\xE9 HTML '%s' est inconnue");
  EXPECT_EQ(LoadStr(12), "");

  RetablirFonctionsRessources();
  // Must come before map and chaines go out of scope.
  RemplacerRessourcesProgrammePourTests(nullptr);
  FinaliserDictionnaire();
  InitialiserTraduction();
}

TEST(HooksTraduction, ProgrammeNonTraiteSelonLaPresenceDUnModuleDeLangue) {
  // The process number keeps parallel runs out of each other's folder.
  auto dossier = std::filesystem::temp_directory_path() / ("hooks" + std::to_string(::getpid()));
  std::filesystem::create_directories(dossier);
  ::setenv("VESTRAL_DATA_DIR", dossier.c_str(), 1);
  ::setenv("LANG", "fr_FR.UTF-8", 1);
  FinaliserDictionnaire();

  FinaliserChangementDeLangue();  // no "Config.lng": nothing installed
  RetablirFonctionsRessources();
  UNatureExecutable = 0;
  InstallerHooksTraduction();
  EXPECT_EQ(UNatureExecutable, 5);
  EXPECT_EQ(FonctionsRessources().ChargerChaineRessource, &ChargerChaineRessourceSysteme);

  // Each temporary stream closes at the end of its statement, so both files are complete before
  // the language is chosen.
  std::ofstream(dossier / "Config.lng", std::ios::binary) << "fr=fr.pack\r\n";
  std::ofstream(dossier / "fr.pack", std::ios::binary)
      << ConstruirePaquetRessources({{"RCDATA", "CHAINES", "<chaine cle=\"K\">v</chaine>"}});
  // Clears the outcome of the first attempt, made without the file, before trying again from state
  // 0.
  FinaliserChangementDeLangue();
  UNatureExecutable = 0;
  InstallerHooksTraduction();
  EXPECT_EQ(UNatureExecutable, 2);
  EXPECT_EQ(FonctionsRessources().ChargerChaineRessource, &LoadResStringModifiee);
  InstallerHooksTraduction();  // once only
  EXPECT_EQ(UNatureExecutable, 2);

  // Back to the delivered state; the dictionary dropped at the start is rebuilt last, once the
  // language module and its folder are gone.
  UNatureExecutable = 1;
  RetablirFonctionsRessources();
  LibererModule(ModuleDeRessourcesDe(ModulePrincipal()));
  FinaliserChangementDeLangue();
  ::unsetenv("VESTRAL_DATA_DIR");
  std::filesystem::remove_all(dossier);
  InitialiserTraduction();
}

}  // namespace HooksTraduction_test
