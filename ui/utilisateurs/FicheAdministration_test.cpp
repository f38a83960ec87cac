#include "ui/utilisateurs/FicheAdministration.h"

#include <gtest/gtest.h>

#include <deque>

#include "link/Utilisateurs.h"
#include "link/testsupport/PairesTest.h"
#include "testsupport/EnvironnementUi.h"
#include "ui/Saisies.h"
#include "ui/utilisateurs/DialogueConnexion.h"
#include "ui/utilisateurs/UnitesUtilisateurs.h"

namespace FicheAdministration_test_detail {

const char *const kSpr = "Admin2026";

class FicheAdministrationTest : public EnvironnementUi {
 protected:
  void SetUp() override {
    EnvironnementUi::SetUp();
    serveur = std::make_unique<TProcessusServeurTest>(
        VESTRAL_SERVEUR_TEST,
        std::vector<std::string>{"--spr", kSpr, "--user", "DUP:dupont:secret1", "--user", "MAR:martin:secret2"});
    ASSERT_TRUE(serveur->Pret());
    ASSERT_TRUE(client.Connecter(serveur->portTcp, "SPR", "SPR", kSpr));
    DefinirClientLien(&client);
    InitialiserUtilisateursUi();
  }
  void TearDown() override {
    DefinirCrochetSaisieOuverte(nullptr);
    FinaliserUtilisateursUi();
    DefinirClientLien(nullptr);
    client.Desactiver(MDA_Aucun, 0, true);
    EnvironnementUi::TearDown();
  }
  std::unique_ptr<TProcessusServeurTest> serveur;
  TClientTest client;
};

TEST_F(FicheAdministrationTest, ListsTheGroupsAndCreatesAConsultationGroupOnTheServer) {
  TFicheAdministrationUtilisateurs f;
  f.Show();
  EXPECT_EQ(f.Listes[0]->RowCount() - f.Listes[0]->FixedRows(), 5) << "two groups, three users";
  EXPECT_EQ(f.Listes[1]->RowCount() - f.Listes[1]->FixedRows(), 0);
  // Select the "Modification" group row: its rights show on the right.
  f.Listes[0]->SelectionnerUnique({1, 3 + f.Listes[0]->FixedRows() - 1});
  f.SelectionListe(f.Listes[0]);
  EXPECT_EQ(f.LigneSelectionnee.TypeLigne, 0);
  EXPECT_TRUE(f.PanneauDroits->Visible());
  SauverPngSiDemande(&f, "administration_utilisateurs");

  // The Consultation button: a new group, named in place, stored by the server.
  std::deque<std::string> mots = {"Parents"};
  DefinirCrochetSaisieOuverte([&](TCustomEdit *champ) {
    TCustomForm *fiche = champ->GetParentForm();
    if (mots.empty()) {
      fiche->InjecterTouche(VK_ESCAPE);
      return;
    }
    for (char c : mots.front()) fiche->InjecterCaractere(c);
    mots.pop_front();
    fiche->InjecterTouche(VK_RETURN);
  });
  f.BoutonsCreer[1]->Click();
  ASSERT_EQ(f.Listes[1]->RowCount() - f.Listes[1]->FixedRows(), 1);
  bool trouve = false;
  for (const auto &g : TableGroupesUtilisateurs->enregistrements)
    if (g.Nom.Vue() == "Parents") {
      trouve = true;
      EXPECT_EQ(g.Genre, 3);
    }
  EXPECT_TRUE(trouve);
  EXPECT_EQ(f.LigneSelectionnee.TypeLigne, 0);
  EXPECT_TRUE(f.PanneauDroits->Boites.at("GBElevesConsult")->Visible()) << "the first consultation category";
  SauverPngSiDemande(&f, "administration_utilisateurs_consultation");
}

}  // namespace FicheAdministration_test_detail

namespace FicheAdministration_test_detail {

TEST_F(FicheAdministrationTest, OpensOnlyAfterTheAdministratorLogin) {
  std::deque<std::string> mots = {"faux", "faux", "faux", "admin2026"};
  int ecrans = 0, messages = 0;
  DefinirCrochetSaisieOuverte([&](TCustomEdit *champ) {
    TCustomForm *fiche = champ->GetParentForm();
    if (mots.empty()) {
      fiche->InjecterTouche(VK_ESCAPE);
      fiche->SetModalResult(mrCancel);
      return;
    }
    for (char c : mots.front()) fiche->InjecterCaractere(c);
    mots.pop_front();
    fiche->InjecterTouche(VK_RETURN);
  });
  DefinirCrochetFicheModale([&](TCustomForm *f) {
    if (dynamic_cast<TFicheAdministrationUtilisateurs *>(f)) {
      ++ecrans;
      f->InjecterTouche(VK_ESCAPE);
    } else if (!dynamic_cast<TPasswordDlg *>(f)) {
      ++messages;
      f->InjecterTouche(VK_RETURN);
    }
  });
  OuvrirAdministrationUtilisateurs(false);
  EXPECT_EQ(ecrans, 0) << "three wrong passwords";
  EXPECT_EQ(messages, 3);
  OuvrirAdministrationUtilisateurs(false);
  EXPECT_EQ(ecrans, 1);
}

}  // namespace FicheAdministration_test_detail
