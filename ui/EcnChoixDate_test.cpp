/*
 * Drives the real dialog through injected clicks and keys while it is modal. The fixture installs
 * a hook that ShowModal triggers, takes a snapshot of the form into vue, then runs the test's
 * action, which has to close the dialog. The tests check the returned answer, the snapshot, or
 * both, since the form itself no longer exists once ChoisirDate returns.
 */
#include <gtest/gtest.h>

#include "testsupport/EnvironnementUi.h"
#include "ui/EcnChoixDate.h"

namespace EcnChoixDate_test_detail {
class DialogueDate : public EnvironnementUi {
 protected:
  // Runs the dialog with an action done on it once it is shown.
  bool Choisir(TDateTime& date, int variante, std::function<void(TFicheChoixDate*)> action,
               TDateTime min = 0, TDateTime max = 0, TPoint pos = {}, int* coche = nullptr,
               const std::string& png = {}) {
    // ASSERT_NE leaves just this lambda, so with an unexpected form the action does not run.
    DefinirCrochetFicheModale([&](TCustomForm* f) {
      auto* d = dynamic_cast<TFicheChoixDate*>(f);
      ASSERT_NE(d, nullptr);
      // Taken before the action, so vue describes the dialog as it opened and not after the
      // clicks.
      vue = *d;
      if (!png.empty()) SauverPngSiDemande(d, png);
      action(d);
    });
    bool r = ChoisirDate("", pos, date, min, max, variante, "Lettre de relance", "\xC0 envoyer aux familles", coche);
    // The hook captures this call's parameters by reference and must not outlive it.
    DefinirCrochetFicheModale(nullptr);
    return r;
  }
  // Plain values copied from the form. A hidden PanelAucune gives an empty rectangle, so one field
  // covers both its visibility and its place.
  struct Vue {
    Vue& operator=(TFicheChoixDate& d) {
      hauteur = d.ClientHeight();
      calendrier = d.Calendrier->BoundsRect();
      ok = d.BtnOk->BoundsRect();
      aucune = d.PanelAucune->Affiche() ? d.PanelAucune->BoundsRect() : TRect{};
      immediate = d.Bouton1->Affiche();
      coches = d.PanelCoches->Affiche();
      comment = d.PanelComment->Affiche();
      dateCalendrier = d.Calendrier->Date();
      gauche = d.Left();
      haut = d.Top();
      titre = d.Caption();
      return *this;
    }
    int hauteur = 0, gauche = 0, haut = 0;
    TRect calendrier{}, ok{}, aucune{};
    bool immediate = false, coches = false, comment = false;
    TDateTime dateCalendrier = 0;
    std::string titre;
  } vue;
  // Clicks in the middle of a control, through the form.
  static void Cliquer(TFicheChoixDate* f, TControl* c) {
    // The point is in form coordinates, so the click reaches whichever control the form finds
    // there; a covered or hidden target would make the test fail.
    TPoint o = c->OrigineDansFiche();
    f->InjecterClic(o.X + c->Width() / 2, o.Y + c->Height() / 2);
  }
};
}  // namespace EcnChoixDate_test_detail

using namespace EcnChoixDate_test_detail;

TEST_F(DialogueDate, AnswersOfVariantTwoAndCancel) {
  const TDateTime depart = EncodeDate(2026, 10, 5);
  TDateTime d = depart;
  EXPECT_TRUE(Choisir(d, 2, [](TFicheChoixDate* f) { Cliquer(f, f->Bouton1); }, 0, 0, {}, nullptr, "choix_date"));
  EXPECT_EQ(d, 1.0);
  EXPECT_EQ(vue.titre, "Choix de la date");
  EXPECT_TRUE(vue.immediate);
  EXPECT_EQ(vue.hauteur, 256);
  d = depart;
  EXPECT_TRUE(Choisir(d, 2, [](TFicheChoixDate* f) { Cliquer(f, f->PanelAucune); }));
  EXPECT_EQ(d, 0.0);
  d = depart;
  EXPECT_FALSE(Choisir(d, 2, [](TFicheChoixDate* f) { f->InjecterTouche(VK_ESCAPE); }));
  EXPECT_EQ(d, depart);
  // A day clicked on the calendar, then OK.
  EXPECT_TRUE(Choisir(d, 0, [](TFicheChoixDate* f) {
    // The day's rectangle is relative to the calendar, hence the added origin. The calendar opened
    // on 5 October, as the cancelled call left d unchanged, so the 14th is in the month on view.
    TPoint o = f->Calendrier->OrigineDansFiche();
    TRect r = f->Calendrier->RectangleJour(EncodeDate(2026, 10, 14));
    f->InjecterClic(o.X + r.Left + 3, o.Y + r.Top + 3);
    Cliquer(f, f->BtnOk);
  }));
  EXPECT_EQ(d, EncodeDate(2026, 10, 14));
  EXPECT_EQ(vue.aucune, Bounds(55, 8, 100, 25));
  EXPECT_FALSE(vue.immediate);
}

TEST_F(DialogueDate, LayoutOfEachVariant) {
  struct Cas {
    int variante, hauteur, hautCalendrier, hautBoutons;
    bool coches, comment;
  };
  // Variant 4 shows the sums: a comment panel 45 high gives a calendar at 45, buttons at 45 + 184
  // = 229 and a height of 45 + 212 = 257.
  for (const Cas& c : {Cas{0, 256, 40, 224, false, false}, Cas{1, 212, 0, 184, false, false},
                       Cas{2, 256, 40, 224, false, false}, Cas{3, 302, 80, 264, true, false},
                       Cas{4, 257, 45, 229, false, true}}) {
    TDateTime d = EncodeDate(2026, 10, 5);
    const std::string png = c.variante >= 3 ? "choix_date_variante" + std::to_string(c.variante) : "";
    Choisir(d, c.variante, [](TFicheChoixDate* f) { f->InjecterTouche(VK_ESCAPE); }, 0, 0, {}, nullptr, png);
    EXPECT_EQ(vue.hauteur, c.hauteur) << c.variante;
    EXPECT_EQ(vue.calendrier.Top, c.hautCalendrier) << c.variante;
    EXPECT_EQ(vue.ok.Top, c.hautBoutons) << c.variante;
    EXPECT_EQ(vue.coches, c.coches) << c.variante;
    EXPECT_EQ(vue.comment, c.comment) << c.variante;
  }
}

TEST_F(DialogueDate, RadioChoiceIsReturned) {
  TDateTime d = EncodeDate(2026, 10, 5);
  // Starts at a value no radio button has, so the 2 read later must come from Coche2's Tag.
  int coche = -1;
  EXPECT_TRUE(Choisir(d, 3, [](TFicheChoixDate* f) {
    Cliquer(f, f->Coche2);
    Cliquer(f, f->BtnOk);
  }, 0, 0, {}, &coche));
  EXPECT_EQ(coche, 2);
  EXPECT_EQ(d, EncodeDate(2026, 10, 5));
}

TEST_F(DialogueDate, ProposedDateOutsideTheBoundsOpensOnTheNearerOne) {
  const TDateTime min = EncodeDate(2026, 9, 1), max = EncodeDate(2027, 7, 4);
  TDateTime d = EncodeDate(2026, 8, 20);
  Choisir(d, 1, [](TFicheChoixDate* f) { f->InjecterTouche(VK_ESCAPE); }, min, max);
  EXPECT_EQ(vue.dateCalendrier, min);
  d = EncodeDate(2027, 8, 1);
  Choisir(d, 1, [](TFicheChoixDate* f) { f->InjecterTouche(VK_ESCAPE); }, min, max);
  EXPECT_EQ(vue.dateCalendrier, max);
  // With no lower bound, the fallback must still pick the maximum.
  d = EncodeDate(2027, 8, 1);
  Choisir(d, 1, [](TFicheChoixDate* f) { f->InjecterTouche(VK_ESCAPE); }, 0, max);
  EXPECT_EQ(vue.dateCalendrier, max);
  // A day outside the bounds cannot be clicked.
  d = min;
  // 31 August is the day before the minimum and in the same week. Return presses the default OK
  // button, so getting the minimum back proves that the click selected nothing.
  EXPECT_TRUE(Choisir(d, 1, [](TFicheChoixDate* f) {
    TPoint o = f->Calendrier->OrigineDansFiche();
    TRect r = f->Calendrier->RectangleJour(EncodeDate(2026, 8, 31));
    f->InjecterClic(o.X + r.Left + 3, o.Y + r.Top + 3);
    f->InjecterTouche(VK_RETURN);
  }, min, max));
  EXPECT_EQ(d, min);
}

// The form is 212 by 256 and the main form ends at (900, 650), so the requested (880, 600) becomes
// (688, 394).
TEST_F(DialogueDate, PositionIsPulledBackInsideTheMainForm) {
  TForm principale;
  principale.SetBounds(100, 50, 800, 600);
  TCustomForm* ancienne = Application().MainForm;
  Application().MainForm = &principale;
  TDateTime d = EncodeDate(2026, 10, 5);
  Choisir(d, 2, [](TFicheChoixDate* f) { f->InjecterTouche(VK_ESCAPE); }, 0, 0, Point(880, 600));
  // Restored before the checks because principale is a local that dies with the test.
  Application().MainForm = ancienne;
  EXPECT_EQ(vue.gauche, 100 + 800 - 212);
  EXPECT_EQ(vue.haut, 50 + 600 - 256);
}
