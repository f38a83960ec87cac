/*
 * Drives the rights panel by clicks and checks both sides of each one: the button states the panel
 * reports and the rights bits that end up in the group table. SetUp fills that table with four
 * groups of different kinds and installs a local server object. A click goes through Cliquer to
 * that server's ModifierGroupe, which overwrites the table record, and the tests read the record
 * back through Stocke. Selectionner has to come before the clicks, since it decides which group
 * they act on.
 */
#include "users/PanneauDroits.h"

#include <gtest/gtest.h>

#include <set>

namespace PanneauDroits_test_detail {

// The server's part: a modified group is stored as sent (kind 0 refused).
struct ServeurLocal : TDemandesUtilisateurs {
  // Counts the calls that reach ModifierGroupe, refused ones included, so a zero proves that the
  // panel sent nothing at all.
  int envois = 0;
  bool CreerUtilisateur(const std::string&, int32_t&) override { return false; }
  bool ModifierUtilisateur(const TypeEnregistrementUtilisateur&) override { return false; }
  bool SupprimerUtilisateur(int32_t) override { return false; }
  bool CreerGroupe(const uint8_t[33], int32_t&) override { return false; }
  bool ModifierGroupe(const TypeEnregistrementGroupeUtilisateurs& g) override {
    ++envois;
    // The kind tested is that of the stored record, not of the one received, so sending another
    // kind does not lift the refusal. A number that matches no record ends in false.
    for (auto& e : TableGroupesUtilisateurs->enregistrements)
      if (e.Ident == g.Ident && e.Genre != 0) {
        e = g;
        return true;
      }
    return false;
  }
  bool SupprimerGroupe(int32_t) override { return false; }
  bool CreerAffectation(const TypeEnregistrementAffectation&, int32_t&) override { return false; }
  bool ModifierAffectation(const TypeEnregistrementAffectation&) override { return false; }
};

class PanneauDroitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreerTableGroupesUtilisateurs();
    auto groupe = [](int32_t id, const char* nom, uint8_t genre, std::initializer_list<int> bits) {
      TypeEnregistrementGroupeUtilisateurs g;
      g.Ident = id;
      g.Nom = nom;
      g.Genre = genre;
      for (int b : bits) g.DefinirDroit(b, true);
      InsererGroupe(g);
    };
    // Bit 8 is the right behind SBModifFicheEleve, which the read-only test looks for in this
    // group.
    groupe(1, "Administration", 0, {8, 55, 65});
    groupe(2, "Modif", 1, {65, 18, 19, 20});     // report cards: access and both remarks
    groupe(3, "Consult", 3, {67, 68, 69, 104});  // all absences, both statistics; 2 weeks before
    groupe(4, "Absences", 2, {24, 120});
    DefinirDemandesUtilisateurs(&serveur);
  }
  // serveur is a member of the fixture, so its address is withdrawn before the object goes away.
  void TearDown() override { DefinirDemandesUtilisateurs(nullptr); }
  // Relies on SetUp inserting the groups as 1, 2, 3, 4: group n is then at index n - 1.
  const TypeEnregistrementGroupeUtilisateurs& Stocke(int n) { return TableGroupesUtilisateurs->enregistrements[n - 1]; }
  void Clic(const char* nom, bool enfonce) { panneau.Cliquer(*BoutonDroit(nom), enfonce); }
  TEtatBoutonDroit Etat(const char* nom) { return panneau.Etat(*BoutonDroit(nom)); }
  ServeurLocal serveur;
  TPanneauDroits panneau;
};

TEST_F(PanneauDroitsTest, TheAdministrationGroupAndUserRowsAreReadOnly) {
  panneau.Selectionner(1, false);
  ASSERT_TRUE(panneau.Visible());
  EXPECT_TRUE(panneau.LectureSeule());
  TEtatBoutonDroit e = Etat("SBModifFicheEleve");
  EXPECT_FALSE(e.actif);
  EXPECT_FALSE(e.enfonce);
  EXPECT_TRUE(e.indicateur) << "a granted right shows through its indicator";
  EXPECT_FALSE(Etat("SBSaisieDeNotes").indicateur);
  // The click asks for a right that is on to be switched off; in a read-only panel it must neither
  // send anything nor touch bit 8.
  Clic("SBModifFicheEleve", false);
  EXPECT_EQ(serveur.envois, 0);
  EXPECT_TRUE(Stocke(1).Droit(8));

  panneau.Selectionner(2, true, "DUP");
  EXPECT_TRUE(panneau.LectureSeule());
  EXPECT_TRUE(Etat("SBAccesBulletin").indicateur);
  panneau.Selectionner(0, false);
  EXPECT_FALSE(panneau.Visible());
}

TEST_F(PanneauDroitsTest, SwitchingOffAParentClearsItsChildrenInTheStoredSet) {
  panneau.Selectionner(2, false);
  EXPECT_FALSE(panneau.LectureSeule());
  EXPECT_TRUE(Etat("SBSaisieAppBull").enfonce);
  EXPECT_FALSE(Etat("SBModifFicheEleve").actif) << "its parent (see pupil files) is off";
  // Adds a third child right, bit 66, so the cascade below has one set by a click as well as those
  // set by SetUp.
  Clic("SBImpBull", true);
  EXPECT_TRUE(Stocke(2).Droit(66));
  Clic("SBAccesBulletin", false);
  for (int bit : {65, 18, 19, 66}) EXPECT_FALSE(Stocke(2).Droit(bit)) << bit;
  EXPECT_FALSE(Etat("SBSaisieAppBull").actif);
  EXPECT_TRUE(panneau.BoiteVisible("GBBulletins"));
  EXPECT_FALSE(panneau.BoiteVisible("GBBulletinsConsult"));
  EXPECT_FALSE(panneau.ActivationServeurVisible());
}

TEST_F(PanneauDroitsTest, ConsultationAbsenceAccessesExcludeEachOtherAndDriveTheCounters) {
  panneau.Selectionner(3, false);
  EXPECT_TRUE(panneau.BoiteVisible("GBAbsenceConsult"));
  EXPECT_FALSE(panneau.BoiteVisible("GBAbsence"));
  EXPECT_TRUE(panneau.BoiteVisible("GBServices"));
  // Group 3 starts with the all-absences access (bit 67), and the week counters only become active
  // with the week access (bit 102).
  EXPECT_FALSE(panneau.CompteursActifs());
  EXPECT_EQ(panneau.Flags().SemainesAvant, 2);
  Clic("SBAccesAbsenceSemaineConsult", true);
  EXPECT_TRUE(Stocke(3).Droit(102));
  EXPECT_FALSE(Stocke(3).Droit(67)) << "all-absences access turned off";
  EXPECT_TRUE(Stocke(3).Droit(68)) << "statistics stay under the week access";
  EXPECT_TRUE(panneau.CompteursActifs());
  panneau.ChangerSemaines(false, 3);
  // Decodes the stored bytes rather than Flags(), which proves that the counter change was written
  // back and not just kept in the panel.
  EXPECT_EQ(DecoderNombreSemainesApres(Stocke(3).Droits), 3);
  Clic("SBAccesAbsenceSemaineConsult", false);
  EXPECT_FALSE(panneau.CompteursActifs());
  EXPECT_EQ(panneau.Flags().SemainesAvant, 2) << "counters keep their values, greyed";
  EXPECT_EQ(panneau.Flags().SemainesApres, 3);
  EXPECT_FALSE(Stocke(3).Droit(68)) << "both accesses off: statistics off";
  EXPECT_FALSE(Stocke(3).Droit(69));
}

TEST_F(PanneauDroitsTest, AnAbsenceEntryGroupOffersOneCategoryOfThreeRights) {
  panneau.Selectionner(4, false);
  // The argument is a list number, not a group kind: absence entry is list 3, while group 4 has
  // kind 2.
  EXPECT_EQ(CategoriesDeListe(3), std::vector<int>{20});
  EXPECT_TRUE(panneau.BoiteVisible("GBAutresAcces"));
  std::set<std::string> boutons;
  for (const auto& b : BoutonsDroits())
    if (std::string(b.boite) == "GBAutresAcces") boutons.insert(b.nom);
  EXPECT_EQ(boutons.size(), 3u);
  Clic("SBModifRestreinteEnvoiSMS", true);
  EXPECT_TRUE(Stocke(4).Droit(34));
  EXPECT_TRUE(Stocke(4).Droit(24));
  EXPECT_EQ(CategoriesDroits()[20].nom, std::string("Saisie des Absences et Retards"));
}

}  // namespace PanneauDroits_test_detail
