// The popup selection list driven through its form (offscreen, injected
// mouse and keys): rows filled by the caller, sizing, validation of the empty
// choice, the group headers, the selection rules and the cancelling cases.
#include "ui/EcnSelection.h"

#include <gtest/gtest.h>

#include "testsupport/EnvironnementUi.h"
#include "ui/VclDialogue.h"

namespace EcnSelection_test_detail {
// Fixture that runs the real popup without a user: the tests fill the row table, hand over a
// script of injected clicks and keys, then check the modal result and the rows left in
// TableSelection. The form and the row table are process-wide, so both are released after each
// test to keep one test's columns, options and rows out of the next.
class PopupSelection : public EnvironnementUi {
 protected:
  void SetUp() override {
    EnvironnementUi::SetUp();
    messages.clear();
    ancienCrochet = CrochetMessageKal;
    // Collects each message's text and kind for later checks and answers 0. The previous hook is
    // kept so that TearDown can put it back.
    CrochetMessageKal = [](bool, const std::string& t, const std::string&, uint8_t g, uint8_t, TControl*, int, int, int,
                           bool) {
      messages.push_back({t, g});
      return 0;
    };
  }
  // The link procedure may hold a reference to a local of the finished test body, so it is dropped
  // here. The form is freed before the base environment is torn down.
  void TearDown() override {
    CrochetSelectionAffichee = nullptr;
    ProcedureLienActifSelection = nullptr;
    CrochetMessageKal = ancienCrochet;
    LibererSelection();
    EnvironnementUi::TearDown();
  }
  // Runs the popup with the given actions once it is shown.
  int32_t Executer(std::function<void(TFicheSelection*)> action, const std::string& png = {}) {
    // The script runs inside ExecuterSelection, once the popup is shown and before it waits, so it
    // must leave something that ends the wait: a validation, an Escape or a lost link. The PNG
    // name is captured by reference, which holds because the hook is cleared before returning.
    CrochetSelectionAffichee = [&, action](TFicheSelection* f) {
      if (!png.empty()) SauverPngSiDemande(f, png);
      action(f);
    };
    // The row count is taken now, so rows must be inserted before calling Executer. The null
    // search leaves typed text without a caller's function.
    const int32_t r = ExecuterSelection({}, NombreLignesVisibles(), 0, nullptr, false, false);
    CrochetSelectionAffichee = nullptr;
    return r;
  }
  // Existing columns are removed first because the form is shared and a test may prepare it more
  // than once. A second width of 0 gives a single-column list.
  static void Colonnes(TFicheSelection* f, int l1, int l2) {
    f->ListeSelection->SupprimerColonnes();
    auto texte = [](TKalCustomList*, int, int Row, TRect& R, TListKalDrawState) {
      // Grid rows count from 0 and table positions from 1. Painting therefore moves
      // TableSelection, and code that reads a row must position it again first.
      if (!PositionnerLigneSelection(Row + 1)) return;
      // Libelle1 is a length-prefixed string: byte 0 holds the length, the text starts at byte 1
      // and no terminator is relied on.
      const std::string t(reinterpret_cast<const char*>(TableSelection->Libelle1 + 1), TableSelection->Libelle1[0]);
      TCanvas& C = FicheSelection()->ListeSelection->Liste()->Canvas();
      C.TextRect(R, R.Left + 2, R.Top + 2, t);
    };
    f->ListeSelection->AjouterColonne("1", l1, nullptr, nullptr, texte, nullptr, "");
    if (l2 > 0) f->ListeSelection->AjouterColonne("2", l2, nullptr, nullptr, nullptr, nullptr, "");
  }
  // aLigne is the 0-based grid row as displayed at that moment, so opening or closing a group
  // changes which record a number hits. The point lies 3 pixels inside the cell of column 0,
  // converted to form coordinates.
  static void CliquerLigne(TFicheSelection* f, int aLigne, TShiftState s = 0) {
    TKalStringList* l = f->ListeSelection->Liste();
    const TRect r = l->RectangleCellule(0, aLigne);
    const TPoint o = l->OrigineDansFiche();
    f->InjecterSourisEnfoncee(mbLeft, s, o.X + r.Left + 3, o.Y + r.Top + 3);
    f->InjecterSourisRelachee(mbLeft, s, o.X + r.Left + 3, o.Y + r.Top + 3);
  }
  static void Cliquer(TFicheSelection* f, TControl* c) {
    const TPoint o = c->OrigineDansFiche();
    f->InjecterClic(o.X + c->Width() / 2, o.Y + c->Height() / 2);
  }
  // Returns the Numero of the n-th selected row, counting from 1, and leaves TableSelection on it.
  // -1 means no such row, which keeps it distinct from 0, the number of the empty choice.
  static int32_t NumeroSelectionne(int n = 1) {
    TFicheSelection* f = FicheSelection();
    if (!PositionnerLigneSelection(f->ListeSelection->GetLigneSelectionnee(n))) return -1;
    return TableSelection->Numero;
  }
  struct Message {
    std::string Texte;
    uint8_t Genre;
  };
  // Static because the message hook is a lambda without captures and could not reach an instance
  // member. It outlives each test, hence the clear in SetUp.
  static inline std::vector<Message> messages;
  TProcMessageKal ancienCrochet = nullptr;
};
}  // namespace EcnSelection_test_detail

using namespace EcnSelection_test_detail;

TEST_F(PopupSelection, RowTableLayoutAndVisibleOrder) {
  PreparerSelection(0, 0, true, false);
  InsererLigneSelection({.Choix = true, .Element = true, .Ordre = 0, .Libelle1 = "Aucune"});
  InsererLigneSelection({.Element = true, .Numero = 7, .Ordre = 20, .Libelle1 = "B"});
  InsererLigneSelection({.Element = true, .Visible = false, .Numero = 8, .Ordre = 5, .Libelle1 = "hidden"});
  InsererLigneSelection({.Element = true, .Numero = 9, .Ordre = 10, .Libelle1 = std::string(60, 'x')});
  // Eight flag bytes put Numero at 8; Genre and 7 reserved bytes lead to Ordre at 20; Libelle1
  // takes 24 to 64, so Libelle2 starts at 65 and ends at 105, and 2 reserved bytes lead to Hauteur
  // at 108.
  EXPECT_EQ(offsetof(TypeLigneSelection, Numero), 8u);
  EXPECT_EQ(offsetof(TypeLigneSelection, Ordre), 20u);
  EXPECT_EQ(offsetof(TypeLigneSelection, Libelle2), 65u);
  EXPECT_EQ(offsetof(TypeLigneSelection, Hauteur), 108u);
  EXPECT_EQ(NombreLignesVisibles(), 3);
  std::vector<int32_t> numeros;
  for (int r = 1; r <= 4; ++r) {
    ASSERT_TRUE(PositionnerLigneSelection(r));
    numeros.push_back(TableSelection->Numero);
  }
  // Visible rows come first, by Ordre 0, 10, 20. Row 8 is hidden and comes last although its Ordre
  // is 5.
  EXPECT_EQ(numeros, (std::vector<int32_t>{0, 9, 7, 8}));
  PositionnerLigneSelection(2);
  EXPECT_EQ(TableSelection->Libelle1[0], 40);  // cut to 40 characters
  EXPECT_EQ(LigneDeNumeroSelection(7), 3);
  EXPECT_EQ(LigneDeNumeroSelection(99), 0);
}

TEST_F(PopupSelection, ValidatingTheEmptyChoiceGivesNumberZero) {
  PreparerSelection(0, 0, true, false);
  TFicheSelection* f = FicheSelection();
  Colonnes(f, 140, 0);
  InsererLigneSelection({.Choix = true, .Element = true, .Libelle1 = "Aucune"});
  for (int i = 1; i <= 3; ++i)
    InsererLigneSelection({.Choix = true, .Element = true, .Numero = 10 + i, .Ordre = i, .Libelle1 = "Lettre " + std::to_string(i)});
  bool actifAvant = true;
  const int32_t r = Executer([&](TFicheSelection* g) {
    actifAvant = g->BoutonValider->Enabled();
    CliquerLigne(g, 0);
    Cliquer(g, g->BoutonValider);
  }, "selection_vide");
  // Nothing is selected when the popup opens, so validation is refused until a row is clicked.
  EXPECT_FALSE(actifAvant);
  EXPECT_EQ(r, mrOk);
  EXPECT_EQ(NumeroSelectionne(), 0);
  EXPECT_FALSE(f->Visible());
  // Cancel answers 2.
  EXPECT_EQ(Executer([](TFicheSelection* g) { g->InjecterTouche(VK_ESCAPE); }), mrCancel);
}

TEST_F(PopupSelection, SizingKeepsEightRowsAndWidensOptionKindsTo200) {
  // 3 rows: the list is still 8 rows high; kind 13 shows an option line, so its 120 pixels of columns grow to 200.
  PreparerSelection(13, 0, false, false);
  TFicheSelection* f = FicheSelection();
  Colonnes(f, 60, 60);
  for (int i = 1; i <= 3; ++i) InsererLigneSelection({.Choix = true, .Numero = i, .Ordre = i, .Libelle1 = "6E" + std::to_string(i)});
  int hauteurListe = 0, largeurListe = 0, derniere = 0;
  bool extrait = false;
  Executer([&](TFicheSelection* g) {
    hauteurListe = g->ListeSelection->Height();
    largeurListe = g->ListeSelection->Width();
    derniere = g->ListeSelection->Liste()->GetColWidths(1);
    extrait = g->CheckBoxExtrait->Visible();
    g->InjecterTouche(VK_ESCAPE);
  }, "selection_classes");
  const TKalStringList* l = f->ListeSelection->Liste();
  EXPECT_EQ(hauteurListe, 8 * (l->DefaultRowHeight() + l->ListLineWidth()) + 4);
  EXPECT_EQ(largeurListe, 200);
  // The first column keeps its 60 pixels and the last one absorbs the missing 80: 60 + 140 = 200.
  EXPECT_EQ(derniere, 140);
  EXPECT_TRUE(extrait);
  EXPECT_EQ(f->CheckBoxExtrait->Caption(), "Uniquement extraites");
}

TEST_F(PopupSelection, GroupHeadersOpenOnClickAndCtrlSelectsThem) {
  PreparerSelection(15, 0, false, false);
  TFicheSelection* f = FicheSelection();
  Colonnes(f, 200, 0);
  InsererLigneSelection({.Element = true, .Numero = 1, .Ordre = 1, .Libelle1 = "Sans classe"});
  // Ordre places the pupils 10001 and 10002 between the headers 10000 and 20000. They start
  // hidden, so the list opens on 3 rows.
  InsererLigneSelection({.EnTete = true, .Genre = 13, .Numero = 5, .Ordre = 10000, .Libelle1 = "6A"});
  InsererLigneSelection({.Element = true, .Visible = false, .Numero = 2, .Ordre = 10001, .Libelle1 = "ALBERT"});
  InsererLigneSelection({.Element = true, .Visible = false, .Numero = 3, .Ordre = 10002, .Libelle1 = "BRUNO"});
  InsererLigneSelection({.EnTete = true, .Genre = 13, .Numero = 6, .Ordre = 20000, .Libelle1 = "6B"});
  EXPECT_EQ(f->BoutonAnnuler->Caption(), "Fermer");
  std::vector<int> visibles;
  int32_t choisi = -1;
  const int32_t r = Executer([&](TFicheSelection* g) {
    visibles.push_back(NombreLignesVisibles());
    CliquerLigne(g, 1);  // opens 6A
    visibles.push_back(NombreLignesVisibles());
    CliquerLigne(g, 1);  // closes it again
    visibles.push_back(NombreLignesVisibles());
    CliquerLigne(g, 2, ssCtrl);  // 6B selected, not opened
    visibles.push_back(NombreLignesVisibles());
    choisi = NumeroSelectionne();
    CliquerLigne(g, 1);
    // With 6A open again the rows are Sans classe, 6A, ALBERT, BRUNO, 6B, so grid row 3 is BRUNO.
    // This plain click also replaces the earlier selection of 6B.
    CliquerLigne(g, 3);  // BRUNO
    Cliquer(g, g->BoutonValider);
  });
  EXPECT_EQ(visibles, (std::vector<int>{3, 5, 3, 3}));
  EXPECT_EQ(choisi, 6);
  EXPECT_EQ(r, mrOk);
  EXPECT_EQ(NumeroSelectionne(), 3);
}

TEST_F(PopupSelection, CoTeachingAndPrincipalMarksAreCapped) {
  // Kind 9 with the co-teaching box: a third teacher is refused with a message.
  PreparerSelection(9, 0, false, false);
  TFicheSelection* f = FicheSelection();
  Colonnes(f, 200, 0);
  for (int i = 1; i <= 4; ++i) InsererLigneSelection({.Choix = true, .Element = true, .Numero = i, .Ordre = i});
  f->CheckBoxTousLesProfs->SetChecked(true);
  // Multiple selection is needed for the Ctrl clicks to add up to the limit of two. It is switched
  // off again below because kind 10 uses the same list.
  f->ListeSelection->Liste()->SetKalOptions(AvecModification | AvecMultiSelec);
  Executer([&](TFicheSelection* g) {
    CliquerLigne(g, 0);
    CliquerLigne(g, 1, ssCtrl);
    CliquerLigne(g, 2, ssCtrl);
    g->InjecterTouche(VK_ESCAPE);
  });
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Texte, "2 professeurs en co-enseignement");
  EXPECT_EQ(f->ListeSelection->GetNombreSelectionnes(), 2);
  f->ListeSelection->Liste()->SetKalOptions(AvecModification);
  // Kind 10: at most two marked rows.
  PreparerSelection(10, 0, false, false);
  for (int i = 1; i <= 3; ++i) InsererLigneSelection({.Choix = true, .Element = true, .Numero = i, .Ordre = i});
  Executer([&](TFicheSelection* g) {
    // Plain clicks set Marque here. The third row stays unmarked, and the first two marks are
    // still in the table after Escape.
    for (int i = 0; i < 3; ++i) CliquerLigne(g, i);
    g->InjecterTouche(VK_ESCAPE);
  });
  std::vector<int> marques;
  for (int r = 1; r <= 3; ++r) {
    PositionnerLigneSelection(r);
    marques.push_back(TableSelection->Marque);
  }
  EXPECT_EQ(marques, (std::vector<int>{1, 1, 0}));
}

TEST_F(PopupSelection, SearchOfTheKindOrNoneAndCancellingCases) {
  // A caller's search serves its own popup only: a kind without a search of its own types nothing.
  PreparerSelection(0, 0, false, false);
  Colonnes(FicheSelection(), 200, 0);
  for (int i = 1; i <= 5; ++i) InsererLigneSelection({.Choix = true, .Element = true, .Numero = i, .Ordre = i});
  std::vector<std::string> cherches;
  auto recherche = [&](const std::string& t) {
    cherches.push_back(t);
    return 4;
  };
  // Set directly rather than through Executer, which would pass a null search. The search answers
  // 4, a 1-based row, so Return validates the row numbered 4.
  CrochetSelectionAffichee = [](TFicheSelection* g) {
    g->InjecterCaractere('b');
    g->InjecterTouche(VK_RETURN);
  };
  EXPECT_EQ(ExecuterSelection({}, NombreLignesVisibles(), 0, recherche, false, false), mrOk);
  EXPECT_EQ(cherches, std::vector<std::string>{"b"});
  EXPECT_EQ(NumeroSelectionne(), 4);
  PreparerSelection(26, 0, true, false);
  EXPECT_FALSE(FicheSelection()->Recherche);
  for (int i = 1; i <= 5; ++i) InsererLigneSelection({.Choix = true, .Element = true, .Numero = i, .Ordre = i});
  Executer([](TFicheSelection* g) {
    g->InjecterCaractere('b');
    g->InjecterTouche(VK_ESCAPE);
  });
  EXPECT_EQ(cherches.size(), 1u);
  EXPECT_EQ(FicheSelection()->ListeSelection->GetNombreSelectionnes(), 0);
  // An empty kind-0 list: the information message and 0.
  PreparerSelection(0, 0, false, false);
  // The answer is 0, not a modal result, and the message comes from the empty check that
  // aSansControleVide = false leaves on.
  EXPECT_EQ(ExecuterSelection({}, 0, 0, nullptr, false, false), 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Texte, "Aucun \xE9l\xE9ment \xE0 s\xE9lectionner.");
  EXPECT_EQ(messages[0].Genre, gmkInformation);
  // A lost upstream link cancels a running popup.
  InsererLigneSelection({.Choix = true, .Element = true, .Numero = 1, .Ordre = 1});
  bool lien = true;
  ProcedureLienActifSelection = [&] { return lien; };
  // The link is up when the popup opens and drops once it is shown. No input is injected, so the
  // lost link alone ends the wait.
  EXPECT_EQ(Executer([&](TFicheSelection*) { lien = false; }), mrCancel);
}

TEST_F(PopupSelection, DoubleClickOnARowClosesThePopupWithIt) {
  PreparerSelection(0, 0, true, false);
  TFicheSelection* f = FicheSelection();
  f->ListeSelection->SupprimerColonnes();
  f->ListeSelection->AjouterColonne("1", 200, nullptr, nullptr, nullptr, &EditionFermerSelection, "");
  for (int i = 1; i <= 3; ++i) InsererLigneSelection({.Choix = true, .Element = true, .Numero = i, .Ordre = i});
  const int32_t r = Executer([](TFicheSelection* g) {
    TKalStringList* l = g->ListeSelection->Liste();
    const TRect c = l->RectangleCellule(0, 1);
    const TPoint o = l->OrigineDansFiche();
    g->InjecterSourisEnfoncee(mbLeft, 0, o.X + c.Left + 3, o.Y + c.Top + 3);
    g->InjecterSourisRelachee(mbLeft, 0, o.X + c.Left + 3, o.Y + c.Top + 3);
    // A double click arrives as a full click followed by a second press carrying ssDouble. That
    // press reaches the column's edit procedure, which closes the popup without the Valider
    // button.
    g->InjecterSourisEnfoncee(mbLeft, ssDouble, o.X + c.Left + 3, o.Y + c.Top + 3);
    g->InjecterSourisRelachee(mbLeft, 0, o.X + c.Left + 3, o.Y + c.Top + 3);
    // If the double click did not close the popup, Escape ends the wait, so the test fails on
    // mrCancel rather than hanging.
    if (g->ModalResult() == mrNone) g->InjecterTouche(VK_ESCAPE);
  });
  EXPECT_EQ(r, mrOk);
  EXPECT_EQ(NumeroSelectionne(), 2);
}
