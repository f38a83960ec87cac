/*
 * Drives the rights panel with real clicks injected into a form and checks both the buttons and
 * the stored group records. The fixture fills a group table with three groups and installs a local
 * server. A click therefore travels from the panel through its model to ModifierGroupe, which
 * overwrites the table entry that Stocke then reads back. Each test selects a group, then a list,
 * then a category, before it looks up buttons and clicks them.
 */
#include "ui/utilisateurs/VuePanneauDroits.h"

#include <gtest/gtest.h>

#include "link/Utilisateurs.h"
#include "testsupport/EnvironnementUi.h"

namespace VuePanneauDroits_test_detail {

// The server's part: a modified group is stored as sent.
struct ServeurLocal : TDemandesUtilisateurs {
  bool CreerUtilisateur(const std::string&, int32_t&) override { return false; }
  bool ModifierUtilisateur(const TypeEnregistrementUtilisateur&) override { return false; }
  bool SupprimerUtilisateur(int32_t) override { return false; }
  bool CreerGroupe(const uint8_t[33], int32_t&) override { return false; }
  // Replaces the entry with the same number in place, so the order of the table holds. An entry
  // whose Genre is 0 is never matched, so a change to group 1 is refused with false.
  bool ModifierGroupe(const TypeEnregistrementGroupeUtilisateurs& g) override {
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

// Adds up Left and Top from the control through its parents until it reaches the form, which is
// left out of the sum. The result is in form coordinates, as the injected clicks need.
TPoint PositionDans(TControl* c, TCustomForm* f) {
  TPoint p{0, 0};
  for (TControl* x = c; x && x != f; x = x->Parent()) {
    p.X += x->Left();
    p.Y += x->Top();
  }
  return p;
}

class VuePanneauDroitsTest : public EnvironnementUi {
 protected:
  void SetUp() override {
    EnvironnementUi::SetUp();
    CreerTableGroupesUtilisateurs();
    TypeEnregistrementGroupeUtilisateurs g;
    g.Ident = 1;
    g.Nom = "Administration";
    g.Genre = 0;
    for (int b : {8, 65, 66}) g.DefinirDroit(b, true);
    InsererGroupe(g);
    // Starts from a blank record; without this the rights of the previous group would carry over
    // into the next.
    g = {};
    g.Ident = 2;
    g.Nom = "Vie scolaire";
    g.Genre = 1;
    for (int b : {65, 18, 19, 66}) g.DefinirDroit(b, true);
    InsererGroupe(g);
    g = {};
    g.Ident = 3;
    g.Nom = "Parents";
    g.Genre = 3;
    for (int b : {67, 68}) g.DefinirDroit(b, true);
    InsererGroupe(g);
    DefinirDemandesUtilisateurs(&serveur);
    fiche = std::make_unique<TForm>();
    fiche->SetBounds(0, 0, 500, 440);
    vue = new TVuePanneauDroits(fiche.get());
    vue->SetParent(fiche.get());
    vue->SetBounds(10, 10, 480, 420);
  }
  void TearDown() override {
    // The installed server is a member of this fixture, so its pointer is withdrawn before the
    // fixture goes.
    DefinirDemandesUtilisateurs(nullptr);
    fiche.reset();
    EnvironnementUi::TearDown();
  }
  // Clicks 60 pixels right of and 8 below the button's top left corner; at() throws when no button
  // has that name.
  void Clic(const char* nom) {
    TKalSpeedButton* b = vue->Boutons.at(nom);
    TPoint p = PositionDans(b, fiche.get());
    fiche->InjecterClic(p.X + 60, p.Y + 8);
  }
  // Takes the group number as a position, which works because SetUp inserts groups 1, 2 and 3 in
  // that order.
  const TypeEnregistrementGroupeUtilisateurs& Stocke(int n) { return TableGroupesUtilisateurs->enregistrements[n - 1]; }
  ServeurLocal serveur;
  std::unique_ptr<TForm> fiche;
  TVuePanneauDroits* vue = nullptr;
};

TEST_F(VuePanneauDroitsTest, ClicksOnTheReportCardRightsChangeTheStoredSet) {
  vue->Selectionner(2, false);
  vue->DefinirListe(1);
  vue->ChoisirCategorie(4);
  ASSERT_TRUE(vue->Visible());
  EXPECT_TRUE(vue->Boites.at("GBBulletins")->Visible());
  EXPECT_TRUE(vue->Boutons.at("SBAccesBulletin")->Down());
  EXPECT_TRUE(vue->Boutons.at("SBSaisieAppBull")->Down());
  SauverPngSiDemande(fiche.get(), "panneau_droits_bulletins");
  Clic("SBAutoriseVerifBull");
  EXPECT_TRUE(Stocke(2).Droit(23));
  Clic("SBAccesBulletin");  // off: its three children go too
  for (int bit : {65, 18, 19, 66}) EXPECT_FALSE(Stocke(2).Droit(bit)) << bit;
  EXPECT_TRUE(Stocke(2).Droit(23));
  EXPECT_FALSE(vue->Boutons.at("SBSaisieAppBull")->Enabled());
  // Switching the parent on again restores right 65 alone: the child button is enabled but stays
  // up.
  Clic("SBAccesBulletin");
  EXPECT_TRUE(Stocke(2).Droit(65));
  EXPECT_TRUE(vue->Boutons.at("SBSaisieAppBull")->Enabled());
  EXPECT_FALSE(vue->Boutons.at("SBSaisieAppBull")->Down());
}

TEST_F(VuePanneauDroitsTest, TheAdministrationGroupShowsIndicatorsOnly) {
  vue->Selectionner(1, false);
  vue->DefinirListe(1);
  vue->ChoisirCategorie(4);
  EXPECT_FALSE(vue->Boutons.at("SBAccesBulletin")->Enabled());
  EXPECT_TRUE(vue->Boutons.at("SBAccesBulletin2")->Visible());
  EXPECT_TRUE(vue->Boutons.at("SBImpBull2")->Visible());
  EXPECT_FALSE(vue->Boutons.at("SBSaisieAppBull2")->Visible());
  // The button is disabled, so the click must leave right 65 set.
  Clic("SBAccesBulletin");
  EXPECT_TRUE(Stocke(1).Droit(65));
  SauverPngSiDemande(fiche.get(), "panneau_droits_administration");
}

TEST_F(VuePanneauDroitsTest, ConsultationWeekAccessEnablesTheCounters) {
  vue->Selectionner(3, false);
  vue->DefinirListe(2);
  EXPECT_EQ(vue->CategoriesOffertes().front(), 13);
  vue->ChoisirCategorie(16);
  EXPECT_FALSE(vue->UpDownAvantHaut->Enabled());
  Clic("SBAccesAbsenceSemaineConsult");
  EXPECT_TRUE(Stocke(3).Droit(102));
  // Right 67 was set in SetUp; switching 102 on has to clear it.
  EXPECT_FALSE(Stocke(3).Droit(67));
  ASSERT_TRUE(vue->UpDownAvantHaut->Enabled());
  TPoint p = PositionDans(vue->UpDownAvantHaut, fiche.get());
  fiche->InjecterClic(p.X + 5, p.Y + 5);
  fiche->InjecterClic(p.X + 5, p.Y + 5);
  EXPECT_EQ(DecoderNombreSemainesAvant(Stocke(3).Droits), 2);
  EXPECT_EQ(vue->SESemainePrecedente->Caption(), "2");
  SauverPngSiDemande(fiche.get(), "panneau_droits_absences_consultation");
}

}  // namespace VuePanneauDroits_test_detail
