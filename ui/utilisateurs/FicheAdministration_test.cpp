#include "ui/utilisateurs/FicheAdministration.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <deque>
#include <string>
#include <vector>

#include "link/Utilisateurs.h"
#include "link/testsupport/PairesTest.h"
#include "platform/Cp1252.h"
#include "store/Traduction.h"
#include "testsupport/EnvironnementUi.h"
#include "ui/Saisies.h"
#include "ui/VclFanto.h"
#include "ui/utilisateurs/DialogueConnexion.h"
#include "ui/utilisateurs/UnitesUtilisateurs.h"
#include "ui/utilisateurs/VuePanneauDroits.h"
#include "users/PanneauDroits.h"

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
  // Centre of a row's cell of a list, in the form's coordinates.
  static TPoint Centre(TKalStringList *l, int aCol, int aLigne) {
    const TRect r = l->RectangleCellule(aCol, aLigne + l->FixedRows());
    const TPoint o = l->OrigineDansFiche();
    return Point(o.X + 2 + (r.Left + r.Right) / 2, o.Y + 2 + (r.Top + r.Bottom) / 2);
  }
  // Index of the row of a user (by code) or a group (by name) in a list, -1 when absent.
  static int Rang(int aListe, const std::string &aTexte, uint8_t aType) {
    const auto &lignes = ListesAdministration()[static_cast<size_t>(aListe - 1)];
    for (size_t i = 0; i < lignes.size(); ++i)
      if (lignes[i].TypeLigne == aType && (aType == 1 ? CodeUtilisateurAdmin(lignes[i].Enregistrement)
                                                      : NomGroupeAdmin(lignes[i].Enregistrement)) == aTexte)
        return static_cast<int>(i);
    return -1;
  }
  // Press on a point, move past the drag threshold, then to the target, and release there.
  static void Glisser(TCustomForm &f, TPoint aDe, TPoint aVers, const std::function<void()> &aPendant = nullptr) {
    f.InjecterSourisEnfoncee(mbLeft, 0, aDe.X, aDe.Y);
    f.InjecterSourisDeplacee(ssLeft, aDe.X + 8, aDe.Y);
    f.InjecterSourisDeplacee(ssLeft, aVers.X, aVers.Y);
    if (aPendant) aPendant();
    f.InjecterSourisRelachee(mbLeft, 0, aVers.X, aVers.Y);
  }
  static int32_t NumeroGroupeNomme(const char *aNom) {
    for (size_t i = 0; i < TableGroupesUtilisateurs->Nombre(); ++i)
      if (TableGroupesUtilisateurs->enregistrements[i].Nom.Vue() == aNom) return static_cast<int32_t>(i + 1);
    return 0;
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

// With the real font, every caption of the screen shows whole: the three
// list titles clear their "create a group" buttons, and the categories
// list is wide enough for its longest name.
TEST_F(FicheAdministrationTest, EveryCaptionShowsWhole) {
  DefinirMetriquesPolice(nullptr);
  TFicheAdministrationUtilisateurs f;
  f.Show();
  f.Listes[0]->SelectionnerUnique({1, 3 + f.Listes[0]->FixedRows() - 1});
  f.SelectionListe(f.Listes[0]);
  SauverPngSiDemande(&f, "administration_utilisateurs_legendes");
  auto largeurTexte = [](const TFont &aPolice, const std::string &aTexte) {
    TCanvas c;
    QImage i(1, 1, QImage::Format_RGB32);
    c.DefinirCible(&i, {0, 0}, {0, 0, 1, 1});
    c.Font = aPolice;
    return c.TextWidth(aTexte);
  };
  for (int i = 0; i < 3; ++i) {
    TPanel *p = f.PanelsListes[static_cast<size_t>(i)];
    TButton *b = f.BoutonsCreer[static_cast<size_t>(i)];
    EXPECT_LE(b->Left() + b->Width(), p->Width());
    EXPECT_GE(b->Width(), largeurTexte(b->Font(), b->Caption()) + 8) << b->Caption();
    int titres = 0;
    for (TControl *c : p->Controls())
      if (auto *l = dynamic_cast<TLabel *>(c)) {
        ++titres;
        const int fin = l->Left() + largeurTexte(l->Font(), l->Caption());
        EXPECT_LE(fin, l->Left() + l->Width()) << l->Caption();
        EXPECT_LE(fin, b->Left()) << l->Caption() << ": covered by its button";
      }
    EXPECT_EQ(titres, 1);
  }
  TKalStringList *l = f.ListeCategories;
  TFont police = l->Font();
  for (const TCategorieDroits &c : CategoriesDroits()) {
    EXPECT_LE(2 + largeurTexte(police, c.nom), l->GetColWidths(0)) << c.nom;
  }
  EXPECT_LE(l->GetColWidths(0), l->ClientWidth());
  EXPECT_LE(l->Left() + l->Width(), f.PanneauDroits->PanelCategories->Width());
  EXPECT_LE(f.PanneauDroits->PanelCategories->Left() + f.PanneauDroits->PanelCategories->Width(),
            f.PanneauDroits->PanelDroits->Left());
  EXPECT_LE(f.PanneauDroits->PanelDroits->Left() + f.PanneauDroits->PanelDroits->Width(), f.PanneauDroits->Width());
  EXPECT_LE(f.PanneauDroits->Left() + f.PanneauDroits->Width(), f.ClientWidth());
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

namespace FicheAdministration_test_detail {

TEST_F(FicheAdministrationTest, DroppingRowsMovesUsersAndGroupsAndTheServerKeepsTheMove) {
  DefinirModeSansOperateur(true);  // questions answer Yes, refusals are logged
  std::vector<std::string> journal;
  DefinirJournalSansOperateur([&](const std::string &l) { journal.push_back(l); });
  const int32_t parents = CreerGroupeAdmin(ListeConsultation);
  ASSERT_TRUE(ModifierNomGroupeAdmin(parents, "Parents").ok);
  {
    TFicheAdministrationUtilisateurs f;
    f.Show();
    TKalStringList *modif = f.Listes[0], *consult = f.Listes[1];
    const TPoint dup = Centre(modif, 1, Rang(1, "DUP", 1));
    const TPoint dehors = Point(f.PanneauDroits->OrigineDansFiche().X + 40, f.PanneauDroits->OrigineDansFiche().Y + 40);

    // Onto its own group: nothing asked, nothing changed.
    Glisser(f, dup, Centre(modif, 1, Rang(1, "Modification", 0)));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(Rang(1, "DUP", 1), 3);

    // Onto the Consultation group: the ghost shows the code in green over the
    // lists, in red elsewhere; the question, then the move.
    Glisser(f, dup, Centre(consult, 1, Rang(2, "Parents", 0)), [&] {
      ASSERT_NE(FantomeCourant, nullptr);
      EXPECT_EQ(FantomeCourant->Caption(), "DUP");
      EXPECT_EQ(FantomeCourant->Color(), clWhite);
      EXPECT_EQ(FantomeCourant->Font().Color, TColor(0x8000));
      f.InjecterSourisDeplacee(ssLeft, dehors.X, dehors.Y);
      EXPECT_EQ(FantomeCourant->Font().Color, TColor(255));
      const TPoint retour = Centre(consult, 1, Rang(2, "Parents", 0));
      f.InjecterSourisDeplacee(ssLeft, retour.X, retour.Y);
    });
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_NE(journal[0].find(TraduireCle("EcnAdminVoulezVousDeplacerUtilisateurVersLeGroupe") + " 'Parents' ?"),
              std::string::npos);
    EXPECT_EQ(Rang(1, "DUP", 1), -1);
    EXPECT_EQ(Rang(2, "DUP", 1), 1);
    EXPECT_EQ(f.LigneSelectionnee.TypeLigne, 1) << "the moved user is selected again";
    EXPECT_EQ(CodeUtilisateurAdmin(f.LigneSelectionnee.Enregistrement), "DUP");
    EXPECT_EQ(consult->GetNombreSelectionnes(), 1);
    EXPECT_EQ(modif->GetNombreSelectionnes(), 0);

    // A modification group dropped on the absence-entry list: nothing.
    journal.clear();
    Glisser(f, Centre(modif, 1, Rang(1, "Modification", 0)), Centre(f.Listes[2], 1, 0));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(GenreGroupeAdmin(NumeroGroupeNomme("Modification")), 1);

    // "SPR" dropped outside the lists is not deleted; the Delete key deletes the selected user.
    Glisser(f, Centre(modif, 1, Rang(1, "SPR", 1)), dehors);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_NE(journal[0].find(TraduireCle("EcnAdminImpossibleSupprimerUtilisateur")), std::string::npos);
    EXPECT_GE(Rang(1, "SPR", 1), 0);
    f.InjecterClic(Centre(modif, 1, Rang(1, "MAR", 1)).X, Centre(modif, 1, Rang(1, "MAR", 1)).Y);
    f.InjecterTouche(VK_DELETE);
    EXPECT_EQ(Rang(1, "MAR", 1), -1);
  }

  // A fresh download from the server shows the user in its new group.
  DefinirClientLien(nullptr);
  client.Desactiver(MDA_Aucun, 0, true);
  LibererTableUtilisateurs();
  LibererTableGroupesUtilisateurs();
  TClientTest autre;
  ASSERT_TRUE(autre.Connecter(serveur->portTcp, "SPR", "SPR", kSpr));
  DefinirClientLien(&autre);
  ConstruireListesAdministration();
  EXPECT_EQ(Rang(2, "DUP", 1), 1);
  EXPECT_EQ(Rang(1, "MAR", 1), -1);
  LibererListesAdministration();
  DefinirClientLien(&client);
  autre.Desactiver(MDA_Aucun, 0, true);
}

TEST_F(FicheAdministrationTest, AReleaseInTheCodeColumnOfAGroupRowCreatesAUserThere) {
  TFicheAdministrationUtilisateurs f;
  f.Show();
  TKalStringList *modif = f.Listes[0];
  const int groupe = Rang(1, "Modification", 0);
  // The group row shows its picture in the code cell (blue of the group's second person).
  {
    f.PeindreTout();
    const QImage img = f.ImageFond()->copy();
    const TPoint c = Centre(modif, 0, groupe);
    bool image = false;
    for (int y = c.Y - 8; y <= c.Y + 8; ++y)
      for (int x = c.X - 21; x <= c.X + 21; ++x) image = image || img.pixelColor(x, y) == QColor(0, 70, 180);
    EXPECT_TRUE(image);
  }
  SauverPngSiDemande(&f, "administration_ligne_groupe");

  int saisies = 0;
  std::deque<std::string> mots = {"be", "Bernard"};
  DefinirCrochetSaisieOuverte([&](TCustomEdit *champ) {
    ++saisies;
    TCustomForm *fiche = champ->GetParentForm();
    if (mots.empty()) {
      fiche->InjecterTouche(VK_ESCAPE);
      return;
    }
    for (char ch : mots.front()) fiche->InjecterCaractere(ch);
    mots.pop_front();
    fiche->InjecterTouche(VK_RETURN);
  });
  // A click on the group's name opens nothing.
  const TPoint nom = Centre(modif, 1, groupe);
  f.InjecterClic(nom.X, nom.Y);
  EXPECT_EQ(saisies, 0);
  EXPECT_EQ(f.LigneSelectionnee.TypeLigne, 0);
  // In its code cell: the code entry of a new user of that group, then its name.
  const TPoint code = Centre(modif, 0, groupe);
  f.InjecterClic(code.X, code.Y);
  EXPECT_GE(saisies, 2);
  const int ber = Rang(1, "BE", 1);
  ASSERT_GT(ber, groupe);
  const auto &ligne = ListesAdministration()[0][static_cast<size_t>(ber)];
  EXPECT_EQ(NomGroupeAdmin(ligne.Groupe), "Modification");
  EXPECT_EQ(NomUtilisateurAdmin(ligne.Enregistrement), "Bernard");
  EXPECT_FALSE(TestSaisieEnCours());
  // A click on a user's code cell is no group row: no entry.
  saisies = 0;
  f.InjecterClic(Centre(modif, 0, ber).X, Centre(modif, 0, ber).Y);
  EXPECT_EQ(saisies, 0);
}

}  // namespace FicheAdministration_test_detail
