#include "store/ApplicationZelt.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/ModulesRessources.h"
#include "platform/Unites.h"
#include "store/Traduction.h"

namespace ApplicationZelt_test {

struct Resultat {
  int Statut = -1;
  std::string Sortie;
};

// Runs the program, standard error merged into the output.
Resultat Executer(const std::string& aCommande) {
  Resultat r;
  std::FILE* p = ::popen((aCommande + " 2>&1").c_str(), "r");
  if (!p) return r;
  std::array<char, 512> tampon{};
  for (std::size_t n; (n = std::fread(tampon.data(), 1, tampon.size(), p)) > 0;) r.Sortie.append(tampon.data(), n);
  int statut = ::pclose(p);
  r.Statut = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
  return r;
}

TEST(ApplicationZelt, ProgrammeSansSesRessourcesSortAvec5040) {
  Resultat r = Executer(VESTRAL_SANS_RESSOURCES);
  EXPECT_EQ(r.Statut, 5040 % 256);
  EXPECT_EQ(r.Statut, 176);
  EXPECT_EQ(r.Sortie, "Installation incorrecte : impossible de charger le module de ressources.\n");
}

TEST(ApplicationZelt, ProgrammeAvecSesRessourcesDemarre) {
  // The same program, given "CHAINES" and "DRC" as its own resources.
  std::string_view chaines, drc;
  ASSERT_TRUE(TrouverRessource(ModulePrincipal(), "RCDATA", "CHAINES", chaines));
  ASSERT_TRUE(TrouverRessource(ModulePrincipal(), "RCDATA", "DRC", drc));
  auto chemin = std::filesystem::temp_directory_path() / ("ressources" + std::to_string(::getpid()) + ".pack");
  std::ofstream(chemin, std::ios::binary) << ConstruirePaquetRessources(
      {{"RCDATA", "CHAINES", std::string(chaines)}, {"RCDATA", "DRC", std::string(drc)}});
  Resultat r = Executer(std::string(VESTRAL_SANS_RESSOURCES) + " --avec-ressources " + chemin.string());
  EXPECT_EQ(r.Statut, 0) << r.Sortie;
  EXPECT_EQ(r.Sortie.find("Installation incorrecte"), std::string::npos);
  EXPECT_NE(r.Sortie, "\n");  // the program printed a translated text
  std::filesystem::remove(chemin);

  // Without "DRC" the resource string 65535 has no text: refused as well.
  std::ofstream(chemin, std::ios::binary) << ConstruirePaquetRessources({{"RCDATA", "CHAINES", std::string(chaines)}});
  EXPECT_EQ(Executer(std::string(VESTRAL_SANS_RESSOURCES) + " --avec-ressources " + chemin.string()).Statut, 176);
  std::filesystem::remove(chemin);
}

TEST(ApplicationZelt, ObjetApplicationDuProduitEtModuleUtilisable) {
  static int arrets = 0;
  static int messages = 0;
  DefinirArretProgramme([](int) { ++arrets; });
  DefinirMessageApplication([](const std::string&) { ++messages; });
  EnregistrerUniteApplicationZelt();
  InitialiserUnites();
  TApplicationTarvelle* application = ApplicationTarvelleCourante();
  ASSERT_NE(dynamic_cast<TApplicationZelt*>(application), nullptr);
  application->Initialize();  // this test program carries its resources
  EXPECT_EQ(arrets, 0);
  EXPECT_EQ(messages, 0);

  // Without a usable module: the message once, then the stop with 5040.
  static const TTableRessources kVide{nullptr, 0};
  static int code = 0;
  DefinirArretProgramme([](int aCode) { code = aCode; });
  RemplacerRessourcesProgrammePourTests(&kVide);
  FinaliserDictionnaire();
  InitialiserTraduction();
  application->Initialize();
  EXPECT_EQ(messages, 1);
  EXPECT_EQ(code, 5040);
  RemplacerRessourcesProgrammePourTests(nullptr);
  FinaliserDictionnaire();
  InitialiserTraduction();
  DefinirArretProgramme(nullptr);
  DefinirMessageApplication(nullptr);
  TInstanceApplicationTarvelle::Finaliser();
}

}  // namespace ApplicationZelt_test
