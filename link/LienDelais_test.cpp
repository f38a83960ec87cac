// Time limits of the synchronous exchanges: answers owed after a time-out,
// and the limit of the waits that have none of their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "link/ReponsesDues.h"
#include "link/testsupport/PairesTest.h"
#include "link/testsupport/ServeurTest.h"
#include "platform/RegistreFichier.h"

namespace LienDelais_test_detail {

const std::string MotDePasseSpr = "Sup3rSecret";

std::vector<std::string> ArgumentsServeur() { return {"--spr", MotDePasseSpr, "--user", "DUP:dupont:secret1"}; }

// A settings store of its own for the test.
struct TReglagesTest {
  std::filesystem::path dossier = std::filesystem::temp_directory_path() / ("vestral_delais_" + std::to_string(::getpid()));
  TReglagesTest() { ::setenv("VESTRAL_CONFIG_DIR", dossier.c_str(), 1); }
  ~TReglagesTest() {
    ::unsetenv("VESTRAL_CONFIG_DIR");
    std::error_code e;
    std::filesystem::remove_all(dossier, e);
  }
};

}  // namespace LienDelais_test_detail

namespace ld = LienDelais_test_detail;

TEST(ReponsesDues, OwedAnswerIsDroppedOnceThenExpires) {
  TReponsesDues dues;
  dues.Ajouter(7, 60000);
  EXPECT_FALSE(dues.Consommer(8));
  EXPECT_TRUE(dues.Consommer(7));
  EXPECT_FALSE(dues.Consommer(7));
  // One that never comes is forgotten at its expiry.
  dues.Ajouter(7, 30);
  AttendreCondition([] { return false; }, 80);
  EXPECT_EQ(dues.Nombre(7), 0);
  EXPECT_FALSE(dues.Consommer(7));
}

TEST(LienDelais, WaitsWithoutLimitOfTheirOwnTakeTheSetting) {
  ld::TReglagesTest reglages;
  EXPECT_EQ(DelaiAttenteLongue(), DelaiAttenteLongueParDefaut);
  EXPECT_GE(DelaiAttenteLongueParDefaut, 30 * 60 * 1000);
  {
    TKoClientDonnees client;
    EXPECT_EQ(client.DelaiRequete, DelaiAttenteLongueParDefaut);
    EXPECT_EQ(client.GetCommunicationTcp()->delaiAttenteParDefaut, DelaiAttenteLongueParDefaut);
  }
  ASSERT_EQ(TRegistreFichier::Ecrire(SectionReglagesLien, "DelaiAttenteLongue", TValeurRegistre::DEntier(300)),
            TRegistreFichier::TResultat::Ok);
  EXPECT_EQ(DelaiAttenteLongue(), 300);
  // The setting bounds a real wait: a request slower than it fails, the link stays.
  TProcessusServeurTest serveur(VESTRAL_SERVEUR_TEST, ld::ArgumentsServeur());
  ASSERT_TRUE(serveur.Pret());
  TClientTest client;
  EXPECT_EQ(client.DelaiRequete, 300);
  ASSERT_TRUE(client.Connecter(serveur.portTcp, "DUP", "dupont", "secret1"));
  uint8_t r[8] = {};
  EXPECT_EQ(client.RequeteAuServeur(TServeurTest::CodeLent, 900, 4, "LENT", false, r, 8), 0);
  EXPECT_TRUE(client.GetTcpActif());
  // A value out of range falls back to the default.
  ASSERT_EQ(TRegistreFichier::Ecrire(SectionReglagesLien, "DelaiAttenteLongue", TValeurRegistre::DEntier(0)),
            TRegistreFichier::TResultat::Ok);
  EXPECT_EQ(DelaiAttenteLongue(), DelaiAttenteLongueParDefaut);
}
