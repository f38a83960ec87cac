#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/EnvironnementUi.h"
#include "ui/VCLSelec.h"
#include "ui/VclFanto.h"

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
    Dessin(sel->ListeOrigine, "Disponibles", sel->ElementsOrigine);
    Dessin(sel->ListeDestination, "Imprim\xE9" "es", sel->ElementsDestination);
    sel->ElementsOrigine = {0, 1, 2, 3, 4, 5};
    sel->ActualiserBoutons();
    fiche->Show();  // the lists act on a press only once they have the focus
  }
  void TearDown() override {
    DetruireFantome();
    delete fiche;
    EnvironnementUi::TearDown();
  }
  // The owner draws the title and each row's element.
  static void Dessin(TKalStringList* l, std::string titre, const TypeTableauIndices& elements) {
    l->OnDrawCell = [l, titre, &elements](TObject*, int, int row, TRect& r, TListKalDrawState) {
      TCanvas& c = l->Canvas();
      c.SetBkMode(TRANSPARENT);
      TRect t = Rect(r.Left + 4, r.Top, r.Right, r.Bottom);
      if (row == 0) c.DrawText(titre, t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      else if (row <= static_cast<int>(elements.size()))
        c.DrawText(Colonnes[elements[static_cast<size_t>(row - 1)] % 8], t,
                   DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    };
  }
  static std::set<int> Selection(const TKalCustomList* l) {
    std::set<int> s;
    for (int i = 1; i <= l->GetNombreSelectionnes(); ++i) s.insert(l->GetLigneSelectionnee(i));
    return s;
  }
  // Centre of data row n (1-based) of a list, in the form's coordinates.
  TPoint PointLigne(TKalCustomList* l, int n) {
    TPoint o = l->OrigineDansFiche();
    TRect r = l->RectangleCellule(0, n);
    return Point(o.X + 2 + 20, o.Y + 2 + (r.Top + r.Bottom) / 2);
  }
  void ClicLigne(TKalCustomList* l, int n, TShiftState s = 0) {
    TPoint p = PointLigne(l, n);
    fiche->InjecterSourisEnfoncee(mbLeft, s, p.X, p.Y);
    fiche->InjecterSourisRelachee(mbLeft, s, p.X, p.Y);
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
  EXPECT_EQ(transferts, (std::vector<std::pair<uint32_t, uint32_t>>{{3, 2}}));
  EXPECT_EQ(passes, (TypeTableauIndices{1, 4}));
  EXPECT_EQ(sel->ElementsDestination, (TypeTableauIndices{1, 4}));  // ascending, whatever the click order
  EXPECT_EQ(sel->ElementsOrigine, (TypeTableauIndices{0, 2, 3, 5}));
  EXPECT_EQ(Selection(sel->ListeOrigine), (std::set<int>{3}));  // element 3, refused
  EXPECT_EQ(Selection(sel->ListeDestination), (std::set<int>{1, 2}));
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
  sel->Tous();  // empty origin: nothing at all
  EXPECT_EQ(changements, 0);

  ClicLigne(sel->ListeDestination, 3);  // element 2
  EXPECT_TRUE(Selection(sel->ListeOrigine).empty());
  Clic(sel->BoutonEnlever);
  EXPECT_EQ(sel->ElementsOrigine, (TypeTableauIndices{2}));
  EXPECT_EQ(Selection(sel->ListeOrigine), (std::set<int>{1}));
  // A double click in the origin moves its selection across.
  TPoint o = PointLigne(sel->ListeOrigine, 1);
  fiche->InjecterSourisEnfoncee(mbLeft, 0, o.X, o.Y);
  fiche->InjecterSourisRelachee(mbLeft, 0, o.X, o.Y);
  fiche->InjecterSourisEnfoncee(mbLeft, ssDouble, o.X, o.Y);
  fiche->InjecterSourisRelachee(mbLeft, 0, o.X, o.Y);
  EXPECT_EQ(sel->ElementsDestination, (TypeTableauIndices{0, 1, 3, 4, 5, 2}));
  Clic(sel->BoutonAucun);
  EXPECT_EQ(sel->ElementsOrigine, (TypeTableauIndices{0, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(sel->ElementsDestination.empty());
}

TEST_F(PanneauDeuxListes, NothingGoesBackWhenRemovalIsNotAllowed) {
  sel->Tous();
  sel->SetBtnEnleverAutorise(false);
  ClicLigne(sel->ListeDestination, 1);
  EXPECT_FALSE(sel->BoutonEnlever->Enabled());
  EXPECT_FALSE(sel->BoutonAucun->Enabled());
  TPoint o = PointLigne(sel->ListeDestination, 1);
  fiche->InjecterSourisEnfoncee(mbLeft, ssDouble, o.X, o.Y);
  fiche->InjecterSourisRelachee(mbLeft, 0, o.X, o.Y);
  EXPECT_EQ(sel->ElementsDestination.size(), 6u);
}

TEST_F(PanneauDeuxListes, UpAndDownSwapOneRow) {
  sel->Tous();
  std::vector<std::pair<uint32_t, uint32_t>> haut, bas;
  sel->OnClicUp = [&](TObject*, uint32_t a, uint32_t b) { haut.emplace_back(a, b); };
  sel->OnClicDown = [&](TObject*, uint32_t a, uint32_t b) { bas.emplace_back(a, b); };
  ClicLigne(sel->ListeDestination, 1);
  EXPECT_FALSE(sel->BoutonHaut->Enabled());
  sel->Monter();  // first row: nothing
  EXPECT_TRUE(haut.empty());
  Clic(sel->BoutonBas);
  EXPECT_EQ(sel->ElementsDestination, (TypeTableauIndices{1, 0, 2, 3, 4, 5}));
  EXPECT_EQ(bas, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}}));
  EXPECT_EQ(Selection(sel->ListeDestination), (std::set<int>{2}));
  Clic(sel->BoutonHaut);
  EXPECT_EQ(sel->ElementsDestination, (TypeTableauIndices{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(haut, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}}));
  ClicLigne(sel->ListeDestination, 6);
  sel->Descendre();  // last row: nothing
  ClicLigne(sel->ListeDestination, 5, ssCtrl);
  EXPECT_FALSE(sel->BoutonHaut->Enabled());
  EXPECT_FALSE(sel->BoutonBas->Enabled());
  sel->Monter();
  EXPECT_EQ(haut.size(), 1u);
  EXPECT_EQ(bas.size(), 1u);
  sel->SurAutoriserBoutonHaut = [](TObject*) { return false; };
  ClicLigne(sel->ListeDestination, 3);
  EXPECT_FALSE(sel->BoutonHaut->Enabled());
  EXPECT_TRUE(sel->BoutonBas->Enabled());
}

TEST_F(PanneauDeuxListes, LayoutOnResize) {
  // First layout: the origin column takes half of what the buttons leave.
  {
    TKalSelection s2(fiche);
    s2.SetParent(fiche);
    EXPECT_EQ(s2.FenetreOrigineWidth(), (314 - 86) / 2);
  }
  // 420 x 240: h = 120 (no bevel inside a bevel-less client? the panel's client height).
  const int h = sel->ClientHeight() / 2;
  EXPECT_EQ(sel->BoutonAjouter->BoundsRect(), Bounds(2, h - 53, 58, 25));
  EXPECT_EQ(sel->BoutonAucun->Top(), h - 53 + 81);
  EXPECT_EQ(sel->BoutonHaut->BoundsRect(), Bounds(2, h - 23, 22, 22));
  EXPECT_EQ(sel->BoutonBas->Top(), h + 1);
  const int avant = sel->FenetreOrigineWidth();
  sel->SetFenetreOrigineWidth(420 - 75);  // too wide: ignored
  EXPECT_EQ(sel->FenetreOrigineWidth(), avant);
  sel->SetFenetreOrigineWidth(150);
  EXPECT_EQ(sel->PanneauOrigine->Width(), 150);
  sel->SetFenetreOrigineWidth(avant);

  sel->ElementsOrigine = {0, 1, 2, 5, 6, 7};
  sel->ElementsDestination = {3, 4};
  sel->ListeOrigine->SelectionnerLigne(2);
  sel->ActualiserBoutons();
  QImage img = CaptureControle(sel->ListeOrigine);
  const TRect r2 = sel->ListeOrigine->RectangleCellule(0, 2);
  EXPECT_EQ(PixelDe(img, sel->ListeOrigine->Width() - 30, 2 + (r2.Top + r2.Bottom) / 2), ColorToRGB(clHighlight));
  ClicLigne(sel->ListeDestination, 2);
  EXPECT_TRUE(sel->BoutonHaut->Enabled());
  SauverPngSiDemande(fiche, "panneau_deux_listes");
}

// Painting walks the data rows through the positioning and save/restore events of
// each list; the owner gets them from the panel, each side on its own events.
TEST_F(PanneauDeuxListes, PaintingPassesOnRowPositioningAndSaveRestore) {
  sel->ElementsDestination = {6, 7};
  sel->ActualiserBoutons();
  struct Cas {
    TKalStringList* liste;
    TRequeteEvent TKalSelection::*premier;
    TRequeteEvent TKalSelection::*avancer;
    TNotifyEvent TKalSelection::*sauver;
    TNotifyEvent TKalSelection::*restaurer;
    int lignes;
  };
  const Cas cas[] = {
      {sel->ListeOrigine, &TKalSelection::SurAccederAuPremierOrigine, &TKalSelection::SurAvancerOrigine,
       &TKalSelection::SurSauverOrigine, &TKalSelection::SurRestaurerOrigine, 6},
      {sel->ListeDestination, &TKalSelection::SurAccederAuPremierDestination,
       &TKalSelection::SurAvancerDestination, &TKalSelection::SurSauverDestination,
       &TKalSelection::SurRestaurerDestination, 2},
  };
  for (const Cas& k : cas) {
    SCOPED_TRACE(k.lignes);
    std::vector<std::string> trace;
    std::vector<TObject*> emetteurs;
    auto note = [&](std::string quoi) {
      return [&, quoi](TObject* s, TListCoord c) {
        emetteurs.push_back(s);
        trace.push_back(quoi + std::to_string(c.X) + "," + std::to_string(c.Y));
        return true;
      };
    };
    auto noteSimple = [&](std::string quoi) {
      return [&, quoi](TObject* s) {
        emetteurs.push_back(s);
        trace.push_back(quoi);
      };
    };
    sel->*k.premier = note("premier ");
    sel->*k.avancer = note("avancer ");
    sel->*k.sauver = noteSimple("sauver");
    sel->*k.restaurer = noteSimple("restaurer");
    CaptureControle(k.liste);
    std::vector<std::string> attendu = {"sauver", "premier 0,1"};
    for (int r = 2; r <= k.lignes; ++r) attendu.push_back("avancer 0," + std::to_string(r));
    attendu.push_back("restaurer");
    // A paint may come more than once; each pass is the same walk.
    ASSERT_GE(trace.size(), attendu.size());
    EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + static_cast<long>(attendu.size())), attendu);
    EXPECT_EQ(trace.size() % attendu.size(), 0u);
    for (TObject* e : emetteurs) EXPECT_EQ(e, sel);
    sel->*k.premier = nullptr;
    sel->*k.avancer = nullptr;
    sel->*k.sauver = nullptr;
    sel->*k.restaurer = nullptr;
  }
}

// A row dragged out of a list with deletion allowed asks the owner for the ghost's
// text and then for the deletion, through the panel's events of that side only.
TEST_F(PanneauDeuxListes, DragOutPassesOnGhostTextAndDeletion) {
  sel->Tous();
  sel->ListeDestination->SetKalOptions(AvecMultiSelec | AvecSuppression);
  std::vector<std::pair<int, int>> fantomes;
  int suppressions = 0, autres = 0;
  sel->SurAccederInfoFantomeDestination = [&](TObject* s, int col, int row) {
    EXPECT_EQ(s, sel);
    fantomes.emplace_back(col, row);
    return std::string(Colonnes[sel->ElementsDestination[static_cast<size_t>(row - 1)]]);
  };
  sel->SurSuppressionDestination = [&](TObject* s) {
    EXPECT_EQ(s, sel);
    ++suppressions;
  };
  sel->SurSuppressionOrigine = [&](TObject*) { ++autres; };
  sel->SurAccederInfoFantomeOrigine = [&](TObject*, int, int) {
    ++autres;
    return std::string();
  };
  const TPoint p = PointLigne(sel->ListeDestination, 3);
  fiche->InjecterSourisEnfoncee(mbLeft, 0, p.X, p.Y);
  fiche->InjecterSourisDeplacee(ssLeft, p.X + 6, p.Y);  // past 5 pixels: the drag starts
  ASSERT_TRUE(sel->ListeDestination->GlissementEnCours());
  ASSERT_NE(FantomeCourant, nullptr);
  EXPECT_EQ(FantomeCourant->Caption(), "Classe");
  EXPECT_EQ(fantomes, (std::vector<std::pair<int, int>>{{0, 3}}));
  const TPoint dehors = sel->BoutonTous->OrigineDansFiche();
  fiche->InjecterSourisDeplacee(ssLeft, dehors.X + 5, dehors.Y + 5);
  fiche->InjecterSourisRelachee(mbLeft, 0, dehors.X + 5, dehors.Y + 5);
  EXPECT_EQ(suppressions, 1);
  EXPECT_EQ(autres, 0);
  // The deletion is the owner's to do: the panel itself moves nothing.
  EXPECT_EQ(sel->ElementsDestination.size(), 6u);
}
