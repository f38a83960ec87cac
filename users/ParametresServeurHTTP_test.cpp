/*
 * Checks the parameter table and the process-wide pair of parameters and entry buffer against a
 * Client.cfg written into a temporary folder. The fixture points the program's data folder there,
 * so a test writes its file first and then constructs the table or starts the pair. Start-up is
 * exercised both directly and through the unit list, and is followed by the matching shutdown
 * because the pair outlives a test body.
 */
#include "users/ParametresServeurHTTP.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/Unites.h"
#include "users/testsupport/DossierReglages.h"

namespace ParametresServeurHTTP_test_detail {

class ParametresHttp : public DossierReglages {
 protected:
  void SetUp() override {
    // The base class creates the folder and fills dossier, which the environment variable below
    // needs.
    DossierReglages::SetUp();
    ::setenv("VESTRAL_DATA_DIR", dossier.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VESTRAL_DATA_DIR");
    DossierReglages::TearDown();
  }
  // The temporary stream closes at the end of the statement, so the content is on disk before a
  // table reads it; a second call replaces the first content.
  void Ecrire(const std::string& aContenu) { std::ofstream(dossier / "Client.cfg", std::ios::binary) << aContenu; }
  // The name must exist in the table, since the result of Trouver is dereferenced directly.
  static std::string Valeur(const TParametresServeurHTTP& p, const char* n) {
    return std::string(p.Trouver(n)->Valeur.Vue());
  }
};

TEST_F(ParametresHttp, DefaultsWithoutAFile) {
  TParametresServeurHTTP p;
  ASSERT_EQ(p.Parametres().size(), 25u);
  EXPECT_EQ(p.Parametres().front().Nom.Vue(), "PublierProfesseur");
  EXPECT_EQ(p.Parametres().back().Nom.Vue(), "TypeIdentifiantEleve");
  EXPECT_EQ(Valeur(p, "Port"), "80");
  EXPECT_EQ(Valeur(p, "PortWS"), "8080");
  EXPECT_EQ(Valeur(p, "TypeIdentifiantResponsable"), "Nom + Pr\xE9nom + Code INE");
  EXPECT_EQ(std::string(p.Trouver("PortIPPublique")->Version.Vue()), "7.0.2.0");
  EXPECT_TRUE(p.EstVrai("PublierParent"));
  EXPECT_FALSE(p.EstVrai("publierparent")) << "exact name";
  EXPECT_FALSE(p.EstVrai("Port")) << "not a boolean";
  EXPECT_FALSE(p.AjouterParametre("PORT", TP_Chaine, "1", "1")) << "names are unique without case";
}

TEST_F(ParametresHttp, OverrideLinesApplyOnlyWithTheExactNameTypeAndVersion) {
  Ecrire(
      "Port\tstring\t7.0.0.0\t8000\r\n"
      "PortWS\tstring\t7.0.0.1\t9000\n"
      "\n"
      "PublierEleve\tBoolean\t8.0.0.0\tTRUE\n"
      "PublierEntreprise\tboolean\t8.0.0.0\t1\n"
      "IPPublique\tstring\t7.0.0.0\ta\tb\n"
      "AutoPublication\tstring\t7.0.0.0\ttrue\n"
      "Iconifier\tboolean\n"
      "Inconnu\tstring\t7.0.0.0\tx\n"
      "port\tstring\t7.0.0.0\t1\n");
  TParametresServeurHTTP p;
  EXPECT_EQ(Valeur(p, "Port"), "8000");
  EXPECT_EQ(Valeur(p, "PortWS"), "8080");
  EXPECT_EQ(Valeur(p, "PublierEleve"), "TRUE");
  EXPECT_FALSE(p.EstVrai("PublierEleve")) << "capitals are not true";
  EXPECT_TRUE(p.EstVrai("PublierEntreprise"));
  // The value is everything after the third tab, so later tabs belong to it.
  EXPECT_EQ(Valeur(p, "IPPublique"), "a\tb");
  EXPECT_EQ(Valeur(p, "AutoPublication"), "false");
  EXPECT_EQ(Valeur(p, "Iconifier"), "false");
  EXPECT_EQ(p.Parametres().size(), 25u);
}

TEST_F(ParametresHttp, ABinaryFileChangesNothingAndTheBufferTakesTheKeepFlag) {
  std::string binaire(200000, '\0');
  // 7919 is odd, so the low byte runs through all 256 values, tabs and line ends included; 200000
  // bytes also stay under the 1 MiB bound, so size is not what rejects the file.
  for (size_t i = 0; i < binaire.size(); ++i) binaire[i] = static_cast<char>((i * 7919) & 0xFF);
  Ecrire(binaire);
  TParametresServeurHTTP p;
  EXPECT_EQ(Valeur(p, "Port"), "80");
  EXPECT_FALSE(p.EstVrai("ConserverFichierSaisie"));

  Ecrire("ConserverFichierSaisie\tboolean\t7.0.0.0\ttrue\n");
  // The table p above was built from the binary file; the new content is seen by the table
  // constructed here.
  InitialiserServeurHTTP();
  ASSERT_NE(BufferRequetesVestral(), nullptr);
  EXPECT_TRUE(BufferRequetesVestral()->ConserverFichierSaisie);
  EXPECT_EQ(BufferRequetesVestral()->Journal.Nom, "Saisies");
  EXPECT_EQ(BufferRequetesVestral()->Journal.Code.size(), 14u);
  EXPECT_EQ(BufferRequetesVestral()->Zone1->size(), 80000u);
  EXPECT_EQ(BufferRequetesVestral()->Champ2, 1);
  FinaliserServeurHTTP();
  EXPECT_EQ(ParametresServeurHTTP(), nullptr);
}

// The program's unit list builds the pair at start-up and frees it at the end.
TEST_F(ParametresHttp, TheUnitListBuildsThemAtStartUp) {
  Ecrire("Port\tstring\t7.0.0.0\t8000\nConserverFichierSaisie\tboolean\t7.0.0.0\t1\n");
  // Registration comes before InitialiserUnites, which starts what the list holds.
  EnregistrerUniteServeurHTTP();
  InitialiserUnites();
  EXPECT_TRUE(UniteInitialisee("ServeurHTTP"));
  ASSERT_NE(ParametresServeurHTTP(), nullptr);
  EXPECT_EQ(Valeur(*ParametresServeurHTTP(), "Port"), "8000");
  ASSERT_NE(BufferRequetesVestral(), nullptr);
  EXPECT_TRUE(BufferRequetesVestral()->ConserverFichierSaisie);
  FinaliserUnites();
  EXPECT_EQ(ParametresServeurHTTP(), nullptr);
  EXPECT_EQ(BufferRequetesVestral(), nullptr);
}

}  // namespace ParametresServeurHTTP_test_detail
