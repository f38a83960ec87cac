/*
 * Checks the profile table through its own methods and the free functions, then the clamping of
 * images from outside, then the notifications and modification orders of NetXi. The profile table
 * and the notification settings outlive a test, so each test puts back what it changed.
 */
#include "link/ProfilServeur.h"

#include <gtest/gtest.h>

#include "link/NetXi.h"

namespace ProfilServeur_test_detail {
TypeProfilServeur Profil(int32_t ident, const std::string& nom, const std::string& second) {
  TypeProfilServeur p;
  p.DefinirIdent(ident);
  p.DefinirNom(nom);
  p.DefinirSecondNom(second);
  // A byte with no accessor, used to show that storage keeps the whole record.
  p.octets[500] = 0xAB;
  return p;
}
}  // namespace ProfilServeur_test_detail

using namespace ProfilServeur_test_detail;

TEST(ProfilServeur, ClesUniquesEtRecherches) {
  CreerTableProfilsServeurs();
  TTableProfilsServeurs* t = TableProfilsServeurs();
  ASSERT_NE(t, nullptr);
  // Fills the name field exactly, so that the 40-character search below differs only in what is
  // cut off.
  const std::string nom32 = std::string(32, 'P');
  EXPECT_TRUE(t->Inserer(Profil(1, nom32, "second A")));
  EXPECT_TRUE(t->Inserer(Profil(2, "Administration", "second B")));
  EXPECT_FALSE(t->Inserer(Profil(3, "Administration", "second C")));  // same name
  EXPECT_FALSE(t->Inserer(Profil(2, "Autre", "second D")));           // same ident
  EXPECT_FALSE(t->Inserer(Profil(4, "Autre", "second A")));           // same second name
  EXPECT_EQ(t->Nombre(), 2u);

  // A name of 40 characters is compared on its first 32.
  EXPECT_EQ(ChercherIdentProfilServeur(nom32 + "12345678"), 1);
  // Makes record 2 current; the searches by name that follow, found or not, must leave it so.
  ASSERT_TRUE(ChercherProfilServeur(2));
  EXPECT_EQ(ChercherIdentProfilServeur("Administration"), 2);
  EXPECT_EQ(ChercherIdentProfilServeur("inconnu"), 0);
  ASSERT_NE(t->Courant(), nullptr);
  EXPECT_EQ(t->Courant()->Ident(), 2);  // position kept
  EXPECT_EQ(t->Courant()->octets[500], 0xAB);

  EXPECT_TRUE(t->Supprimer(1));
  EXPECT_FALSE(ChercherProfilServeurParNom(nom32));
  LibererTableProfilsServeurs();
  // With the table freed, the free functions answer false and 0 rather than fail.
  EXPECT_FALSE(ChercherProfilServeur(2));
  EXPECT_EQ(ChercherIdentProfilServeur("Administration"), 0);
  CreerTableProfilsServeurs();
}

TEST(ProfilServeur, ImageVenueDeLExterieur) {
  uint8_t image[TypeProfilServeur::Taille] = {};
  image[0] = 7;
  image[4] = 250;  // length byte beyond string[32]
  // One above the limit of 30, where the name's 250 is far above its own.
  image[37] = 31;
  const TypeProfilServeur p = TypeProfilServeur::DepuisImage(image);
  EXPECT_EQ(p.Ident(), 7);
  EXPECT_EQ(p.Nom().Longueur(), 32u);
  EXPECT_EQ(p.SecondNom().Longueur(), 30u);
}

TEST(NetXi, NotificationsEtOrdres) {
  SignalerModification(1, 42, 3);  // no descriptor: nothing, no failure
  int appels = 0;
  TDescripteurNotifications d;
  // A right call adds 1 and a wrong one 100, so a total of 2 means two right calls: two observers,
  // one signal not suspended.
  d.Observateur1 = [&](int32_t g, int32_t t, uint32_t e) { appels += (g == 1 && t == 42 && e == 3) ? 1 : 100; };
  d.Observateur2 = d.Observateur1;
  DefinirDescripteurNotifications(42, &d);
  SignalerModification(1, 42, 3);
  NotificationsSuspendues() = true;
  SignalerModification(1, 42, 3);
  NotificationsSuspendues() = false;
  // Detached before d goes out of scope, since it was registered by address.
  DefinirDescripteurNotifications(42, nullptr);
  EXPECT_EQ(appels, 2);

  const uint8_t image[3] = {9, 8, 7};
  auto o = ConstruireOrdreModification(2, 0x01020304, 640, image, 3);
  ASSERT_TRUE(o);
  // Bytes 24 to 27 hold 0x01020304 lowest byte first, and 640 is 0x0280, hence 0x80 then 2. The
  // third image byte lands at 34.
  EXPECT_EQ(o->octets[20], 2);
  EXPECT_EQ(o->octets[24], 4);
  EXPECT_EQ(o->octets[27], 1);
  EXPECT_EQ(o->octets[28], 0x80);
  EXPECT_EQ(o->octets[29], 2);
  EXPECT_EQ(o->octets[34], 7);
  EXPECT_EQ(o->octets[35], 0);
  std::vector<uint8_t> grande(2049);
  EXPECT_FALSE(ConstruireOrdreModification(0, 1, 0, grande.data(), 2049));
  // 2048 bytes is the largest image accepted; one more gives no order.
  EXPECT_TRUE(ConstruireOrdreModification(0, 1, 0, grande.data(), 2048));
}
