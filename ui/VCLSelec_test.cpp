/*
 * Exercises the two-list panel mostly as a user would, by sending mouse events to a form that
 * holds it, and checks the vectors, the selections, the button states and the callbacks raised.
 * The fixture starts with elements 0 to 5 in the origin and an empty destination, so element e is
 * first found on row e + 1. Some tests also call Tous, Monter or Descendre directly, to reach the
 * methods' own checks where a button would be disabled.
 */
#include <gtest/gtest.h>

#include "testsupport/EnvironnementUi.h"
#include "ui/VCLSelec.h"

namespace VCLSelec_test_detail {
const char* const Colonnes[] = {"Nom", "Pr\xE9nom", "Classe", "Date de naissance", "Adresse", "T\xE9l\xE9phone",
                                "Responsable", "Options"};

class PanneauDeuxListes : public EnvironnementUi {
 protected:
  void SetUp() override {
    EnvironnementUi::SetUp();
    fiche = new TForm();
    fiche->SetBounds(0, 0, 420, 240);
    fiche->Font().Name = "Arial";
    fiche->Font().Height = -12;
    sel = new TKalSelection(fiche);
    sel->SetParent(fiche);
    sel->SetBounds(0, 0, 420, 240);
    sel->ListeOrigine->Titre = "Disponibles";
    // The literal is split because a hexadecimal escape takes in every hex digit that follows, and
    // the "e" would be one.
    sel->ListeDestination->Titre = "Imprim\xE9" "es";
    sel->SurDessinerElement = [](TObject*, TCanvas& c, uint32_t e, const TRect& r, bool) {
      TRect t = Rect(r.Left + 4, r.Top, r.Right, r.Bottom);
      c.DrawText(Colonnes[e % 8], t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    };
    sel->ElementsOrigine = {0, 1, 2, 3, 4, 5};
    // The vector was filled directly, so the lists learn their row count only through this call.
    sel->ActualiserBoutons();
  }
  void TearDown() override {
    delete fiche;
    EnvironnementUi::TearDown();
  }
  // Clicks row n (1-based) of a list through the form.
  void ClicLigne(TListeSelec* l, int n, TShiftState s = 0) {
    TPoint o = l->OrigineDansFiche();
    // Middle of row n below the border pixel and the title row: with 16-pixel rows, row 2 gives 1
    // + 32 + 8 = 41. It counts from the top of the view, so the list must not be scrolled.
    const int y = o.Y + 1 + l->DefaultRowHeight * n + l->DefaultRowHeight / 2;
    fiche->InjecterSourisEnfoncee(mbLeft, s, o.X + 20, y);
    fiche->InjecterSourisRelachee(mbLeft, s, o.X + 20, y);
  }
  void Clic(TControl* c) {
    TPoint o = c->OrigineDansFiche();
    fiche->InjecterClic(o.X + c->Width() / 2, o.Y + c->Height() / 2);
  }
  TForm* fiche = nullptr;
  TKalSelection* sel = nullptr;
};
}  // namespace VCLSelec_test_detail

using namespace VCLSelec_test_detail;

TEST_F(PanneauDeuxListes, RefusedElementStaysSelectedAndTransferIsAsked) {
  std::vector<std::pair<uint32_t, uint32_t>> transferts;
  TypeTableauIndices passes;
  int changements = 0;
  // Refuses element 3 alone, to get a transfer that is only partly accepted.
  sel->SurRequetePassage = [](TObject*, uint32_t e) { return e != 3; };
  sel->SurRequeteTransfert = [&](TObject*, uint32_t d, uint32_t a) {
    transferts.emplace_back(d, a);
    return true;
  };
  sel->SurPassageVersDestination = [&](TObject*, const TypeTableauIndices& v) { passes = v; };
  sel->OnListeChange = [&](TObject*) { ++changements; };
  // Selected in the order 5, 2, 4 (elements 4, 1, 3).
  ClicLigne(sel->ListeOrigine, 5);
  ClicLigne(sel->ListeOrigine, 2, ssCtrl);
  ClicLigne(sel->ListeOrigine, 4, ssCtrl);
  EXPECT_TRUE(sel->BoutonAjouter->Enabled());
  Clic(sel->BoutonAjouter);
  // Asked once for the whole transfer: three rows requested, two accepted.
  EXPECT_EQ(transferts, (std::vector<std::pair<uint32_t, uint32_t>>{{3, 2}}));
  EXPECT_EQ(passes, (TypeTableauIndices{1, 4}));
  EXPECT_EQ(sel->ElementsDestination, (TypeTableauIndices{1, 4}));  // ascending, whatever the click order
  EXPECT_EQ(sel->ElementsOrigine, (TypeTableauIndices{0, 2, 3, 5}));
  EXPECT_EQ(sel->ListeOrigine->Selection(), (std::set<int>{3}));  // element 3, refused
  EXPECT_EQ(sel->ListeDestination->Selection(), (std::set<int>{1, 2}));
  // One notification for the transfer, not one per element.
  EXPECT_EQ(changements, 1);

  // A refused transfer moves nothing and raises no passage, but the list change still comes.
  sel->SurRequeteTransfert = [](TObject*, uint32_t, uint32_t) { return false; };
  passes.clear();
  Clic(sel->BoutonTous);
  EXPECT_EQ(sel->ElementsOrigine, (TypeTableauIndices{0, 2, 3, 5}));
  EXPECT_TRUE(passes.empty());
  EXPECT_EQ(changements, 2);
}

TEST_F(PanneauDeuxListes, AllNoneAndBackAtTheirSortedPlace) {
  Clic(sel->BoutonTous);
  EXPECT_TRUE(sel->ElementsOrigine.empty());
  EXPECT_EQ(sel->ElementsDestination, (TypeTableauIndices{0, 1, 2, 3, 4, 5}));
  EXPECT_FALSE(sel->BoutonTous->Enabled());
  int changements = 0;
  sel->OnListeChange = [&](TObject*) { ++changements; };
  // Called directly, as the disabled button would not show what the method does with an empty
  // origin.
  sel->Tous();  // empty origin: nothing at all
  EXPECT_EQ(changements, 0);

  ClicLigne(sel->ListeDestination, 3);  // element 2
  // The click in the destination has cleared the rows selected in the origin.
  EXPECT_TRUE(sel->ListeOrigine->Selection().empty());
  Clic(sel->BoutonEnlever);
  EXPECT_EQ(sel->ElementsOrigine, (TypeTableauIndices{2}));
  // The returned element is selected at its place, row 1 of a list that holds only it.
  EXPECT_EQ(sel->ListeOrigine->Selection(), (std::set<int>{1}));
  // A double click in the origin moves its selection across.
  TPoint o = sel->ListeOrigine->OrigineDansFiche();
  // Plays a full double click on row 1: the plain press selects the row, and the press with
  // ssDouble leaves that selection alone and sets off the move.
  fiche->InjecterSourisEnfoncee(mbLeft, 0, o.X + 20, o.Y + 1 + 16 + 8);
  fiche->InjecterSourisRelachee(mbLeft, 0, o.X + 20, o.Y + 1 + 16 + 8);
  fiche->InjecterSourisEnfoncee(mbLeft, ssDouble, o.X + 20, o.Y + 1 + 16 + 8);
  fiche->InjecterSourisRelachee(mbLeft, 0, o.X + 20, o.Y + 1 + 16 + 8);
  // Element 2 comes back at the end, since the destination keeps the order of arrival.
  EXPECT_EQ(sel->ElementsDestination, (TypeTableauIndices{0, 1, 3, 4, 5, 2}));
  Clic(sel->BoutonAucun);
  // Arrival order is lost on the way back: each element is inserted at its sorted place.
  EXPECT_EQ(sel->ElementsOrigine, (TypeTableauIndices{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(sel->ElementsDestination.empty());
}

TEST_F(PanneauDeuxListes, NothingGoesBackWhenRemovalIsNotAllowed) {
  sel->Tous();
  sel->SetBtnEnleverAutorise(false);
  ClicLigne(sel->ListeDestination, 1);
  EXPECT_FALSE(sel->BoutonEnlever->Enabled());
  EXPECT_FALSE(sel->BoutonAucun->Enabled());
  TPoint o = sel->ListeDestination->OrigineDansFiche();
  // Row 1 is already selected by the click above. The double click reaches Enlever without passing
  // through the disabled button, so the method itself has to stop the move.
  fiche->InjecterSourisEnfoncee(mbLeft, ssDouble, o.X + 20, o.Y + 1 + 16 + 8);
  fiche->InjecterSourisRelachee(mbLeft, 0, o.X + 20, o.Y + 1 + 16 + 8);
  EXPECT_EQ(sel->ElementsDestination.size(), 6u);
}

TEST_F(PanneauDeuxListes, UpAndDownSwapOneRow) {
  sel->Tous();
  std::vector<std::pair<uint32_t, uint32_t>> haut, bas;
  sel->OnClicUp = [&](TObject*, uint32_t a, uint32_t b) { haut.emplace_back(a, b); };
  sel->OnClicDown = [&](TObject*, uint32_t a, uint32_t b) { bas.emplace_back(a, b); };
  ClicLigne(sel->ListeDestination, 1);
  EXPECT_FALSE(sel->BoutonHaut->Enabled());
  // Row 1 has nothing above it, so the method returns before the swap and the callback.
  sel->Monter();  // first row: nothing
  EXPECT_TRUE(haut.empty());
  Clic(sel->BoutonBas);
  EXPECT_EQ(sel->ElementsDestination, (TypeTableauIndices{1, 0, 2, 3, 4, 5}));
  // The pair is read after the swap, upper row first: 1 has moved above 0.
  EXPECT_EQ(bas, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}}));
  // The selection follows the moved element to row 2, so the next click on the up arrow takes it
  // back.
  EXPECT_EQ(sel->ListeDestination->Selection(), (std::set<int>{2}));
  Clic(sel->BoutonHaut);
  EXPECT_EQ(sel->ElementsDestination, (TypeTableauIndices{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(haut, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}}));
  ClicLigne(sel->ListeDestination, 6);
  sel->Descendre();  // last row: nothing
  // Ctrl adds row 5 to row 6; with two rows selected neither arrow applies.
  ClicLigne(sel->ListeDestination, 5, ssCtrl);
  EXPECT_FALSE(sel->BoutonHaut->Enabled());
  EXPECT_FALSE(sel->BoutonBas->Enabled());
  // The method makes the same check as the button and moves nothing.
  sel->Monter();
  EXPECT_EQ(haut.size(), 1u);
  EXPECT_EQ(bas.size(), 1u);
  // Row 3 could move both ways, so only this refusal can disable the up arrow. The click that
  // follows is what has the buttons computed again.
  sel->SurAutoriserBoutonHaut = [](TObject*) { return false; };
  ClicLigne(sel->ListeDestination, 3);
  EXPECT_FALSE(sel->BoutonHaut->Enabled());
  EXPECT_TRUE(sel->BoutonBas->Enabled());
}

TEST_F(PanneauDeuxListes, LayoutOnResize) {
  // First layout: the origin column takes half of what the buttons leave.
  {
    // A second panel at its default width of 314 shows the result of the first layout, (314 - 86)
    // / 2 = 114.
    TKalSelection s2(fiche);
    s2.SetParent(fiche);
    EXPECT_EQ(s2.FenetreOrigineWidth(), (314 - 86) / 2);
  }
  // 420 x 240: h = 120 (no bevel inside a bevel-less client? the panel's client height).
  const int h = sel->ClientHeight() / 2;
  EXPECT_EQ(sel->BoutonAjouter->BoundsRect(), Bounds(2, h - 53, 58, 25));
  // The fourth button lies three steps of 27 below the first.
  EXPECT_EQ(sel->BoutonAucun->Top(), h - 53 + 81);
  EXPECT_EQ(sel->BoutonHaut->BoundsRect(), Bounds(2, h - 23, 22, 22));
  // The down arrow starts 24 below the up arrow: h - 23 + 24.
  EXPECT_EQ(sel->BoutonBas->Top(), h + 1);
  const int avant = sel->FenetreOrigineWidth();
  // This is the first width refused: 420 less 60 for the buttons and 15 more is 345, and the limit
  // itself is excluded.
  sel->SetFenetreOrigineWidth(420 - 75);  // too wide: ignored
  EXPECT_EQ(sel->FenetreOrigineWidth(), avant);
  sel->SetFenetreOrigineWidth(150);
  EXPECT_EQ(sel->PanneauOrigine->Width(), 150);
  sel->SetFenetreOrigineWidth(avant);

  sel->ElementsOrigine = {0, 1, 2, 5, 6, 7};
  sel->ElementsDestination = {3, 4};
  // Row 2 is selected from code, which raises no selection event; the refresh after it passes on
  // the new row counts.
  sel->ListeOrigine->SelectionnerLigne(2);
  sel->ActualiserBoutons();
  QImage img = CaptureControle(sel->ListeOrigine);
  // Samples the middle of row 2, near its right end and away from the start of the text, so the
  // background colour is read.
  EXPECT_EQ(PixelDe(img, sel->ListeOrigine->Width() - 30, 1 + 16 * 2 + 8), ColorToRGB(clHighlight));
  // Comes after the capture because this click clears the origin's selection. Row 2 of two can
  // move up, so the up arrow is enabled.
  ClicLigne(sel->ListeDestination, 2);
  EXPECT_TRUE(sel->BoutonHaut->Enabled());
  SauverPngSiDemande(fiche, "panneau_deux_listes");
}
