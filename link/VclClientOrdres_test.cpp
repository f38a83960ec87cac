/*
 * Builds binary user-administration orders by hand, feeds them to AppliquerOrdreUtilisateur and
 * checks both its result and the local tables afterwards. Ordre prepends the header to a record
 * image made by one of the image helpers, and Appliquer passes the bytes on. The tables are
 * process-wide, so the steps inside a test build on each other, while the fixture empties the
 * tables between tests.
 */
#include <gtest/gtest.h>

#include "link/Utilisateurs.h"
#include "link/VclClient.h"

namespace VclClientOrdres_test_detail {

// An order body: action, table, ident, then the record image.
std::vector<uint8_t> Ordre(uint8_t aAction, uint32_t aTable, int32_t aIdent, const std::vector<uint8_t>& aImage) {
  std::vector<uint8_t> o{aAction};
  // Both numbers go out low byte first, so table 3 becomes 03 00 00 00 and the header takes 9
  // bytes with the action. The cast keeps the shifts on an unsigned value.
  for (uint32_t v : {aTable, static_cast<uint32_t>(aIdent)})
    for (int k = 0; k < 4; ++k) o.push_back(static_cast<uint8_t>(v >> (8 * k)));
  o.insert(o.end(), aImage.begin(), aImage.end());
  return o;
}

bool Appliquer(const std::vector<uint8_t>& aOrdre) {
  return AppliquerOrdreUtilisateur(aOrdre.data(), static_cast<uint32_t>(aOrdre.size()));
}

std::vector<uint8_t> ImageGroupe(int32_t aIdent, const char* aNom) {
  TypeEnregistrementGroupeUtilisateurs g;
  g.Ident = aIdent;
  g.Nom = aNom;
  std::vector<uint8_t> i(TypeEnregistrementGroupeUtilisateurs::Taille);
  g.Ecrire(i.data());
  return i;
}

std::vector<uint8_t> ImageUtilisateur(int32_t aIdent, const char* aCode, const char* aLogin) {
  TypeEnregistrementUtilisateur u;
  u.Ident = aIdent;
  u.Nom = std::string("Nom ") + aCode;
  u.Code = aCode;
  u.Login = aLogin;
  u.MotDePasse = std::make_shared<TMotDePasse>();
  return TSerializationTypeUtilisateur().Serialiser(u);
}

class OrdresUtilisateursTest : public ::testing::Test {
protected:
  // Runs even when an ASSERT ends the test early, so leftover records cannot reach the next test.
  void TearDown() override {
    LibererTableUtilisateurs();
    LibererTableGroupesUtilisateurs();
    LibererTableAffectations();
  }
};

}  // namespace VclClientOrdres_test_detail

using namespace VclClientOrdres_test_detail;

// Action 0 inserts, 1 modifies and 2 deletes; table 3 holds the groups.
TEST_F(OrdresUtilisateursTest, GroupOrdersInsertModifyAndDeleteByIdent) {
  ASSERT_TRUE(Appliquer(Ordre(0, 3, 5, ImageGroupe(5, "Profs"))));
  ASSERT_TRUE(Appliquer(Ordre(0, 3, 6, ImageGroupe(6, "Vie scolaire"))));
  EXPECT_FALSE(Appliquer(Ordre(0, 3, 7, std::vector<uint8_t>(71))));  // short image
  ASSERT_EQ(TableGroupesUtilisateurs->Nombre(), 2u);

  EXPECT_TRUE(Appliquer(Ordre(1, 3, 5, ImageGroupe(5, "Enseignants"))));
  auto petite = ImageGroupe(5, "Autre");
  petite.pop_back();
  EXPECT_FALSE(Appliquer(Ordre(1, 3, 5, petite)));
  EXPECT_FALSE(Appliquer(Ordre(1, 3, 9, ImageGroupe(9, "Inconnu"))));
  // The search also moves the table's position, which Courant then reads. Finding "Enseignants"
  // shows the cut image changed nothing.
  ASSERT_TRUE(ChercherGroupeParIdent(5));
  EXPECT_EQ(TableGroupesUtilisateurs->Courant().Nom.Texte(), "Enseignants");

  EXPECT_FALSE(Appliquer(Ordre(2, 3, 9, {})));
  EXPECT_TRUE(Appliquer(Ordre(2, 3, 6, {})));
  EXPECT_EQ(TableGroupesUtilisateurs->Nombre(), 1u);
  EXPECT_FALSE(ChercherGroupeParIdent(6));
  // The position stays on a record that still exists.
  EXPECT_LT(TableGroupesUtilisateurs->Position(), 1);
}

TEST_F(OrdresUtilisateursTest, AssignmentAndUserOrders) {
  TypeEnregistrementAffectation a{40, 7, 5, 12};
  std::vector<uint8_t> image(TypeEnregistrementAffectation::Taille);
  a.Ecrire(image.data());
  EXPECT_FALSE(Appliquer(Ordre(0, 4, 40, std::vector<uint8_t>(image.begin(), image.end() - 1))));
  ASSERT_TRUE(Appliquer(Ordre(0, 4, 40, image)));
  // Ordre copies the image, so the buffer can be rewritten for the next order.
  a.Groupe = 6;
  a.Ecrire(image.data());
  EXPECT_TRUE(Appliquer(Ordre(1, 4, 40, image)));
  ASSERT_TRUE(ChercherAffectationParIdent(40));
  EXPECT_EQ(TableAffectations->Courant().Groupe, 6);
  EXPECT_TRUE(Appliquer(Ordre(2, 4, 40, {})));
  EXPECT_EQ(TableAffectations->Nombre(), 0u);

  auto u = ImageUtilisateur(12, "DUP", "dupont");
  EXPECT_FALSE(Appliquer(Ordre(0, 2, 12, std::vector<uint8_t>(u.begin(), u.begin() + 6))));  // truncated
  ASSERT_TRUE(Appliquer(Ordre(0, 2, 12, u)));
  EXPECT_FALSE(Appliquer(Ordre(0, 2, 12, u)));  // same ident twice
  EXPECT_TRUE(Appliquer(Ordre(1, 2, 12, ImageUtilisateur(12, "DUP", "durand"))));
  ASSERT_TRUE(ChercherUtilisateurParIdent(12));
  EXPECT_EQ(TableUtilisateurs->Courant().Login.Texte(), "durand");
  EXPECT_FALSE(Appliquer(Ordre(2, 2, 13, {})));
  EXPECT_TRUE(Appliquer(Ordre(2, 2, 12, {})));
  // Zero after a single deletion also proves that the repeated insertion added no second record.
  EXPECT_EQ(TableUtilisateurs->Nombre(), 0u);
  // The image is the complete one accepted earlier.
  EXPECT_FALSE(Appliquer(Ordre(0, 9, 1, u)));  // unknown table
}
