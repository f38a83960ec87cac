#include "store/ApplicationZelt.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/ModulesRessources.h"
#include "store/Article.h"
#include "store/NoyauArticles.h"
#include "store/TableDeTransitoires.h"
#include "store/testsupport/ArticlesEssai.h"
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

TEST(ApplicationZelt, LeNoyauLibereParLaListeDeLApplication) {
  ClasseApplicationTarvelle = TApplicationZelt::StaticClass();
  TApplicationTarvelle* lApplication = ApplicationTarvelleCourante();
  ASSERT_NE(dynamic_cast<TApplicationZelt*>(lApplication), nullptr);

  // An article list made to be freed at the next turn waits in the application's list.
  auto* l = new TListeArticles(true);
  EXPECT_GE(lApplication->ObjetsALiberer.IndexOf(l), 0);
  l->NePlusLiberer();
  EXPECT_LT(lApplication->ObjetsALiberer.IndexOf(l), 0);
  l->LibererAuProchainTour();
  CollecterNoyauArticles();
  EXPECT_GE(lApplication->ObjetsALiberer.IndexOf(l), 0) << "the kernel's pass leaves it to the application";

  // An emptied transient table is handed over too, and taken back when used again.
  TArticle::RendreTransitoire(TArticle::ObtenirTransitoire<TEntreeEssai>());
  TTableDeTransitoires* t = TGestionnaireTablesTransitoires::TrouverTable(&TEntreeEssai::Classe());
  ASSERT_NE(t, nullptr);
  CollecterNoyauArticles();
  EXPECT_GE(lApplication->ObjetsALiberer.IndexOf(t), 0);
  TArticle* a = TArticle::ObtenirTransitoire<TEntreeEssai>();
  EXPECT_LT(lApplication->ObjetsALiberer.IndexOf(t), 0) << "in use again";
  TArticle::RendreTransitoire(a);
  CollecterNoyauArticles();
  EXPECT_GE(lApplication->ObjetsALiberer.IndexOf(t), 0);

  lApplication->LibererObjets();
  EXPECT_EQ(lApplication->ObjetsALiberer.Count(), 0);
  EXPECT_EQ(TGestionnaireTablesTransitoires::TrouverTable(&TEntreeEssai::Classe()), nullptr);

  TInstanceApplicationTarvelle::Finaliser();
  ClasseApplicationTarvelle = TApplicationTarvelle::StaticClass();
  // Without the application, the kernel keeps its own list again.
  auto* m = new TListeArticles(true);
  CollecterNoyauArticles();
  (void)m;  // freed by the kernel's pass (the sanitiser would report a leak otherwise)
}

}  // namespace ApplicationZelt_test
