// The program's version is written in one place (the build's project version):
// the windows show it, the user-information block carries its words.
#include <gtest/gtest.h>

#include <string>

#include "documents/InfosUtilisateur.h"
#include "link/VersionProduit.h"
#include "platform/BoucleEvenements.h"
#include "relay/fenetre/EcnAPropos.h"

TEST(Versions, WindowsAndFilesCarryTheBuildsVersion) {
  TBoucleEvenements::Instance();
  const std::string texte = std::to_string(VersionProduitMajeure) + "." + std::to_string(VersionProduitMineure) + "." +
                            std::to_string(VersionProduitRelease) + "." + std::to_string(VersionProduitBuild);
  EXPECT_EQ(texte, VersionProduitTexte);
  {
    TFicheAPropos f(nullptr);
    EXPECT_EQ(f.LabelNumero->Caption().rfind("VESTRAL " + texte + " - ", 0), 0u) << f.LabelNumero->Caption();
  }
  const int32_t mots[4] = {int32_t(VersionProduitMajeure), int32_t(VersionProduitMineure),
                           int32_t(VersionProduitRelease), int32_t(VersionProduitBuild)};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(VersionInfosUtilisateur[k], mots[k]) << k;
}
