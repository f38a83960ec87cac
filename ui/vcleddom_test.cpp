/*
 * Checks the week selector through its layout numbers, marker positions, label texts, dates,
 * repaint counts and mouse input. Each test starts from a selector of 712 by 120 with 44 weeks
 * inside a form, which gives columns of 14 pixels, and most expected values follow from that
 * width. Values are set through the Affecter functions, then the parts are read back; the mouse
 * test injects events into the form and also samples pixels of the grid.
 */
#include <gtest/gtest.h>

#include "testsupport/EnvironnementUi.h"
#include "ui/vcleddom.h"

namespace vcleddom_test_detail {
TypeDomaine Semaines(std::initializer_list<int> l) {
  TypeDomaine d;
  for (int s : l) d.Inclure(s);
  return d;
}

class SelecteurSemaines : public EnvironnementUi {
 protected:
  void SetUp() override {
    EnvironnementUi::SetUp();
    fiche = new TForm();
    fiche->SetBounds(0, 0, 720, 140);
    fiche->SetColor(clWhite);
    dom = new TKalDomaine(fiche);
    dom->SetParent(fiche);
    // These two are plain fields that trigger no layout, so they are set before the bounds whose
    // layout reads them.
    dom->NombreSemaines = 44;
    dom->PiedHauteurPolice = true;
    dom->SetBounds(4, 4, 712, 120);
  }
  void TearDown() override {
    // The form owns the selector, and the selector owns its parts, so this one delete frees them
    // all.
    delete fiche;
    EnvironnementUi::TearDown();
  }
  std::vector<int> SemainesMarqueurs() const {
    std::vector<int> v;
    for (auto* m : dom->Marqueurs) v.push_back(m->Semaine());
    return v;
  }
  TForm* fiche = nullptr;
  TKalDomaine* dom = nullptr;
};
}  // namespace vcleddom_test_detail

using namespace vcleddom_test_detail;

TEST_F(SelecteurSemaines, PeriodStartsGiveMarkersAndLabelsLaidOnTheColumns) {
  AffecterModeDomaine(dom, 3);
  AffecterDebutsPeriodes(dom, Semaines({10, 20}));
  EXPECT_EQ(SemainesMarqueurs(), (std::vector<int>{1, 10, 20}));
  EXPECT_FALSE(dom->Marqueurs[0]->Visible());
  EXPECT_EQ(dom->Marqueurs[0]->Width(), 0);
  EXPECT_TRUE(dom->Marqueurs[1]->Visible());
  ASSERT_EQ(dom->Libelles.size(), 3u);

  // Title column 712/8 = 89 wide; grid from 89, 623 wide; columns of 622/44 = 14.
  const int c = dom->LargeurColonne;
  EXPECT_EQ(c, 14);
  EXPECT_EQ(dom->Grille()->Left(), 89);
  EXPECT_EQ(dom->BandePeriodes()->Left(), 89);
  EXPECT_EQ(dom->Marqueurs[1]->LargeurTriangle(), c - 2);
  // With c = 14 the triangle is 12 wide: week 10 starts at 126 - 6 = 120 and week 20 at 266 - 6 =
  // 260. Label 1 therefore covers 132 to 260.
  EXPECT_EQ(dom->Marqueurs[1]->Left(), 9 * c - (c - 2) / 2);
  EXPECT_EQ(dom->Marqueurs[2]->Left(), 19 * c - (c - 2) / 2);
  // Label k spans from marker k's right end to marker k + 1; the last one to the last column.
  EXPECT_EQ(dom->Libelles[1]->Left(), dom->Marqueurs[1]->Left() + dom->Marqueurs[1]->Width());
  EXPECT_EQ(dom->Libelles[1]->Left() + dom->Libelles[1]->Width(), dom->Marqueurs[2]->Left());
  EXPECT_EQ(dom->Libelles[2]->Left() + dom->Libelles[2]->Width(), 44 * c);

  // Week 1 in the set adds a visible marker there, clamped to left 1.
  AffecterDebutsPeriodes(dom, Semaines({1, 10, 20}));
  EXPECT_EQ(SemainesMarqueurs(), (std::vector<int>{1, 1, 10, 20}));
  EXPECT_TRUE(dom->Marqueurs[1]->Visible());
  EXPECT_EQ(dom->Marqueurs[1]->Left(), 1);

  // Mode 0 hides the strip; footer at H - fh - 5 with the font's height.
  AffecterModeDomaine(dom, 0);
  EXPECT_FALSE(dom->BandePeriodes()->Visible());
  // The 14 is the height of the footer's font: top 101, height 16, and 102 left for the grid.
  EXPECT_EQ(dom->Pied()->BoundsRect(), Bounds(1, 120 - 14 - 5, 710, 16));
  EXPECT_EQ(dom->Grille()->Top(), 1);
  EXPECT_EQ(dom->Grille()->Height(), 120 - 16 - 2);
}

TEST_F(SelecteurSemaines, MarkerPlacementRule) {
  auto* bande = dom->BandePeriodes();
  // Gives the strip a size by hand; nothing after this runs a layout that would replace it.
  bande->SetBounds(0, 0, 200, 12);
  TPeriodeDomaine m(dom, bande, 1, false);
  m.AffecterLargeurColonne(16);  // triangle 14
  m.Placer(1);
  // Half of 14 to the left of week 1 would be -7, so the marker goes to 1.
  EXPECT_EQ(m.BoundsRect(), Bounds(1, 0, 14, 12));
  m.Placer(44);  // beyond the strip: kept inside
  // Week 44 would put it at 43 * 16 - 7 = 681, far past the strip, so it stops at 185.
  EXPECT_EQ(m.Left(), 200 - 14 - 1);
  // Both 0 and 45 are outside the 44 weeks, so the marker must not move.
  m.Placer(0);
  m.Placer(45);
  EXPECT_EQ(m.Left(), 200 - 14 - 1);
}

TEST_F(SelecteurSemaines, LabelTextsFromCaptionEvents) {
  AffecterModeDomaine(dom, 3);
  dom->OnLibelleLong = [](TKalDomaine*, int s, std::string& t) {
    // The literal is split after \xE9 because the following e is a hexadecimal digit and would be
    // read as part of the escape.
    t = s == 1 ? "Premier trimestre de l'ann\xE9" "e scolaire" : "Deuxi\xE8me";
  };
  dom->OnLibelleCourt = [](TKalDomaine*, int, std::string& t) { t = "T1"; };
  AffecterDebutsPeriodes(dom, Semaines({10}));
  EXPECT_EQ(dom->Libelles[0]->TexteAffiche(), "T1");  // long text too wide for 9 columns
  // Label 1 has 484 pixels, from 132 to 616, so its long text fits and the short one is not used.
  EXPECT_EQ(dom->Libelles[1]->TexteAffiche(), "Deuxi\xE8me");
  dom->OnLibelleLong = nullptr;
  // The short-text handler is still set, but it is consulted only after a long text, so a single
  // space remains.
  EXPECT_EQ(dom->Libelles[1]->TexteAffiche(), " ");
}

TEST_F(SelecteurSemaines, DatesAndRepaintsOnlyOnChange) {
  // The clock is set to noon to show that an empty date yields the day without its time.
  DefinirHorloge([] { return EncodeDate(2026, 9, 1) + 0.5; });
  AffecterDateDebut(dom, "");
  DefinirHorloge(nullptr);
  EXPECT_EQ(dom->DateDebut, EncodeDate(2026, 9, 1));
  // 44 weeks less one day: the end is 307 days after the start.
  EXPECT_EQ(dom->DateFin, EncodeDate(2026, 9, 1) + 44 * 7 - 1);
  EXPECT_EQ(dom->JourDebut, DayOfWeek(EncodeDate(2026, 9, 1)));
  // The text is read as day, then month: 7 September.
  AffecterDateDebut(dom, "07/09/2026");
  EXPECT_EQ(dom->DateDebut, EncodeDate(2026, 9, 7));

  const int avant = dom->Rafraichissements;
  AffecterDomaineSelectionne(dom, Semaines({3, 4}));
  // The same set again stops at the comparison, so the counter rises by one and not two.
  AffecterDomaineSelectionne(dom, Semaines({3, 4}));
  EXPECT_EQ(dom->Rafraichissements, avant + 1);

  auto* groupe = new TKalGroupeDomaines(fiche);
  groupe->SetParent(fiche);
  auto* d2 = new TKalDomaine(fiche);
  // The container finds its selectors among its child controls, so the parent counts here, not the
  // owner, which is the form.
  d2->SetParent(groupe);
  AffecterDateDebutGroupe(groupe, "14/09/2026");
  EXPECT_EQ(groupe->DateDebut, EncodeDate(2026, 9, 14));
  EXPECT_EQ(d2->DateDebut, EncodeDate(2026, 9, 14));
}

TEST_F(SelecteurSemaines, MouseSelectsWeeksAndCellsShowIt) {
  int changements = 0;
  dom->OnSelectionChange = [&](TObject*) { ++changements; };
  AffecterDomaineMarque(dom, Semaines({2, 30}));
  const TPoint g = dom->Grille()->OrigineDansFiche();
  const int c = dom->LargeurColonne;
  // The abscissa is 4 * 14 + 3 = 59 within the grid, and 59 / 14 + 1 = 5.
  fiche->InjecterSourisEnfoncee(mbLeft, ssLeft, g.X + 4 * c + 3, g.Y + 5);   // week 5
  fiche->InjecterSourisDeplacee(ssLeft, g.X + 7 * c + 3, g.Y + 5);           // to week 8
  fiche->InjecterSourisRelachee(mbLeft, 0, g.X + 7 * c + 3, g.Y + 5);
  EXPECT_EQ(dom->DomaineSelectionne, Semaines({5, 6, 7, 8}));
  fiche->InjecterSourisEnfoncee(mbLeft, ssLeft | ssCtrl, g.X + 5 * c + 3, g.Y + 5);  // Ctrl removes week 6
  fiche->InjecterSourisRelachee(mbLeft, ssCtrl, g.X + 5 * c + 3, g.Y + 5);
  EXPECT_EQ(dom->DomaineSelectionne, Semaines({5, 7, 8}));
  // One change each for the press, the drag and the Ctrl press; the releases raise none.
  EXPECT_EQ(changements, 3);

  QImage img = CaptureControle(dom->Grille());
  // Samples the middle of weeks 7 and 6 near the top, away from the marks at the bottom of the
  // cells: 7 is still selected, 6 was removed.
  EXPECT_EQ(PixelDe(img, 6 * c + c / 2, 3), ColorToRGB(clHighlight));
  EXPECT_EQ(PixelDe(img, 5 * c + c / 2, 3), ColorToRGB(clWindow));
  AffecterModeDomaine(dom, 4);
  AffecterDebutsPeriodes(dom, Semaines({12, 25}));
  SauverPngSiDemande(dom, "selecteur_semaines");
}
