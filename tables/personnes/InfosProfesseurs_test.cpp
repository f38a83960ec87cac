// Teacher identities: coded login and password orders on both roads, decoding and the masked display.
#include <gtest/gtest.h>

#include "link/MotDePasse.h"
#include "tables/personnes/InfosProfesseurs.h"
#include "tables/personnes/Professeurs.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"

namespace InfosProfesseurs_test_detail {
// Gives each test an identity table with one record, reference 12, whose town and SMS flag are set
// and whose other fields are zero.
class InfosProfesseurs : public ::testing::Test {
protected:
  void SetUp() override
  {
    UniteInfosProfesseur.CreerTable();
    std::vector<uint8_t> e(DispositionInfosProfesseur::Taille, 0);
    EcrireTexte(e, DispositionInfosProfesseur::Ville, "Lyon");
    e[DispositionInfosProfesseur::AccepteSMS] = 1;
    // Numero is the record number used to move in the table, whereas 12 is the reference that
    // server requests carry.
    Numero = InsererEnregistrement(UniteInfosProfesseur, 12, e);
  }
  void TearDown() override
  {
    // Frees the tables of all units, not just the identity table, because one test also creates
    // the teacher table.
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
  }
  uint32_t Numero = 0;
};
}  // namespace InfosProfesseurs_test_detail
using InfosProfesseurs_test_detail::InfosProfesseurs;

TEST_F(InfosProfesseurs, LocalChangesAreStoredCodedAndReadDecoded)
{
  // With false the link capture selects the local road, so the orders write straight into the
  // record.
  TCaptureLien lien(false);
  const std::string lLogin = TLogin("DUPONT").GetCode();
  const std::string lMotDePasse = TMotDePasse("secret").GetCode();
  ASSERT_EQ(lLogin.size(), 36u);
  ASSERT_EQ(lMotDePasse.size(), 16u);
  EXPECT_TRUE(ModifierLoginCrypteInfosProfesseur(lLogin));
  // The nine extra characters fall beyond the 16 kept, so the stored code still decodes to
  // "secret".
  EXPECT_TRUE(ModifierMDPInfosProfesseur(lMotDePasse + "trop long", false));
  // One mark for each of the two successful writes.
  EXPECT_EQ(lien.Marques, 2);
  UniteInfosProfesseur.AllerA(0);
  EXPECT_EQ(LoginInfosProfesseur(Numero), "DUPONT");
  EXPECT_EQ(VilleInfosProfesseur(Numero), "Lyon");
  EXPECT_TRUE(AccepteSMSInfosProfesseur(Numero));
  EXPECT_EQ(MotDePasseAffichableInfosProfesseur(Numero), "*****");
  EXPECT_EQ(MotDePasseAffichableInfosProfesseur(Numero, true), "secret");
  // The reads above name their record; the Courant form below depends on the position, so it is
  // set again here.
  ASSERT_TRUE(UniteInfosProfesseur.AllerA(Numero));
  EXPECT_EQ(MotDePasseInfosProfesseurCourant(), "secret");
  // Hidden: masked even when asked.
  EXPECT_TRUE(ModifierMDPInfosProfesseur(lMotDePasse, true));
  EXPECT_EQ(MotDePasseAffichableInfosProfesseurCourant(true), "*****");
}

TEST_F(InfosProfesseurs, ServerRoadSendsTheCodedCharacters)
{
  TCaptureLien lien(true);
  ASSERT_TRUE(UniteInfosProfesseur.AllerA(Numero));
  EXPECT_TRUE(ModifierLoginCrypteInfosProfesseur("ABC"));
  EXPECT_TRUE(ModifierMDPInfosProfesseur(std::string(20, 'p'), true));
  // Each order gives exactly one request, even when its text is shorter or longer than the field.
  ASSERT_EQ(lien.Requetes.size(), 2u);
  EXPECT_EQ(lien.Requetes[0].Code, CM_MODIFIER_LOGIN_CRYPTE_INFOSPROFESSEUR);
  EXPECT_EQ(lien.Requetes[0].Valeur, 12u);
  EXPECT_EQ(lien.Requetes[0].Donnees, TImageEssai(36).U8(0, 'A').U8(1, 'B').U8(2, 'C').Octets);
  EXPECT_FALSE(lien.Requetes[0].Attente);
  EXPECT_EQ(lien.Requetes[1].Code, CM_MODIFIER_MDP_INFOSPROFESSEUR);
  // Twenty letters are cut to 16 and the hide flag follows, which makes 17 bytes.
  EXPECT_EQ(lien.Requetes[1].Donnees, TImageEssai(17).Remplir(0, 16, 'p').U8(16, 1).Octets);
  EXPECT_TRUE(lien.Requetes[1].Attente);
  EXPECT_EQ(UniteInfosProfesseur.Texte(DispositionInfosProfesseur::Login, 36), "");  // the server's notice brings it
}

TEST(InfosProfesseursSansTable, EveryRoutineIsSafe)
{
  // No fixture here, so the identity table does not exist: orders return false and reads return
  // their fallback values, even when revealing is asked for.
  TCaptureLien lien(false);
  EXPECT_FALSE(ModifierLoginCrypteInfosProfesseur("x"));
  EXPECT_FALSE(ModifierMDPInfosProfesseur("x", false));
  EXPECT_EQ(LoginInfosProfesseur(1), "");
  EXPECT_EQ(MotDePasseAffichableInfosProfesseur(1, true), "");
  EXPECT_FALSE(AccepteSMSInfosProfesseur(1));
}

TEST_F(InfosProfesseurs, TeacherLoginSearchAndChangesGoThroughItsIdentity)
{
  TCaptureLien lien(false);
  UniteProfesseur.CreerTable();
  std::vector<uint8_t> p(DispositionProfesseur::Taille, 0);
  // Its identity link stays zero, which makes it the teacher without identity for the second half
  // of the test.
  InsererEnregistrement(UniteProfesseur, 1, p);  // no identity record
  EcrireU32(p, DispositionProfesseur::Infos, Numero);
  const uint32_t lProf = InsererEnregistrement(UniteProfesseur, 2, p);
  ASSERT_TRUE(UniteProfesseur.AllerA(lProf));
  // Spaces are trimmed and letters raised before coding, hence "MARTIN" below.
  EXPECT_TRUE(ModifierLoginProfesseur("  martin "));
  EXPECT_EQ(IdentifiantProfesseur(), "MARTIN");
  const std::string lCode = TMotDePasse("pw").GetCode();
  EXPECT_TRUE(ModifierMotDePasseProfesseur(lCode, true));
  // This getter gives the coded form, so it is compared with lCode and not with "pw".
  EXPECT_EQ(MotDePasseProfesseur(), lCode);

  ASSERT_TRUE(TrouverProfesseur(1));
  EXPECT_EQ(IdentifiantProfesseur(), "");
  EXPECT_FALSE(ModifierMotDePasseProfesseur("x", false));
  // Without an identity the getter still returns a valid code, which decodes to the SansMotDePasse
  // text.
  TMotDePasse lSans;
  lSans.SetCode(MotDePasseProfesseur());
  EXPECT_EQ(lSans.GetTexte(), SansMotDePasse());
  // The search raises its argument too, so mixed case matches the stored "MARTIN" and makes
  // teacher 2 current.
  EXPECT_TRUE(TrouverProfesseurParLogin("Martin"));
  EXPECT_EQ(UniteProfesseur.Ident(), 2u);
  EXPECT_FALSE(TrouverProfesseurParLogin("durand"));
}
