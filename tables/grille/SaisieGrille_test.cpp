// The absence grid screen driven by the mouse: press, drag and release fed
// into the window offscreen reach the entry logic through the header grid,
// send their orders to a capture of the server road and repaint the places.
// With VESTRAL_SAVE_PNG set, the screen is saved there for review.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <cstring>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "tables/grille/FicheGrilleAbsRet.h"
#include "tables/grille/GrilleAbsRet.h"
#include "tables/grille/JourneesGrille.h"
#include "tables/grille/ListeAbsRet.h"
#include "tables/grille/testsupport/EssaiGrille.h"
#include "ui/EcnKalJourEleve.h"
#include "ui/Grille.h"

namespace SaisieGrille_test_detail {
class TSaisieGrilleTest : public TEssaiGrille {
 protected:
  void SetUp() override {
    AssurerApplicationGraphique();
    TEssaiGrille::SetUp();
    InitialiserGrilleAbsRet();
    ReinitialiserProceduresEcranGrille();
    ReinitialiserProceduresGrilleAbsRet();
    ProceduresGrilleAbsRet().DroitSaisieAbsences = [] { return true; };
    RelierJourneesCours();
    UniteMotifAbsence.AllerA(Motif);
    const uint32_t lVert = 0x00C000;
    std::memcpy(UniteMotifAbsence.Enregistrement() + DispositionMotifAbsence::Couleur, &lVert, 4);
    XiModifier(UniteMotifAbsence.Handle());
  }
  void TearDown() override {
    DelierJourneesCours();
    InitialiserGrilleAbsRet();
    ReinitialiserProceduresEcranGrille();
    ReinitialiserProceduresGrilleAbsRet();
    TailleAffichageGrille = 3;
    TEssaiGrille::TearDown();
  }
  void Preparer(uint8_t aGenre, std::initializer_list<uint32_t> aEleves) {
    GenreSaisieGrille = aGenre;
    Semaines({4});
    Eleves(aEleves);
    ElevesGrille.assign(aEleves.begin(), aEleves.end());
    MotifAbsenceCourant = Motif;
    GrilleActive = 1;
    Lien.Connecte = true;
    Lien.OctetsReponse = {90, 0, 0, 0};
    Lien.Requetes.clear();
  }
  // Centre of a cell in the window's client coordinates.
  static TPoint Centre(TFicheGrilleAbsRet& f, int c, int r) {
    const TRect R = f.Grille->RectangleCellule(c, r);
    const TPoint o = f.Grille->Surface()->OrigineDansFiche();
    return {o.X + (R.Left + R.Right) / 2, o.Y + (R.Top + R.Bottom) / 2};
  }
  static TColor Pixel(const QImage& aImage, TFicheGrilleAbsRet& f, int c, int r) {
    const TPoint p = Centre(f, c, r);
    return QRgbVersCouleur(aImage.pixel(p.X, p.Y));
  }
};
}  // namespace SaisieGrille_test_detail

using namespace SaisieGrille_test_detail;

// Every display size: a drag down Monday morning colours the range while the
// button is held, and the release sends the absence of the range.
TEST_F(TSaisieGrilleTest, DragOnTheDrawnGridCreatesTheAbsenceAtEveryDisplaySize) {
  for (int32_t t = 1; t <= 7; ++t) {
    SCOPED_TRACE(t);
    TailleAffichageGrille = t;
    Preparer(0, {Eleve});
    TFicheGrilleAbsRet f;
    f.SetBounds(0, 0, 1000, 640);
    f.SetVisible(true);
    f.Rafraichir();
    ASSERT_NE(f.Grille, nullptr);
    ASSERT_EQ(f.Grille->NombreLignes(), 4);
    ASSERT_EQ(f.Grille->NombreColonnes(), 5);
    const TPoint a = Centre(f, 0, 0), b = Centre(f, 0, 1);
    f.InjecterSourisEnfoncee(mbLeft, 0, a.X, a.Y);
    f.InjecterSourisDeplacee(0, b.X, b.Y);
    EXPECT_TRUE(GlissementEnCours);
    EXPECT_EQ(PlaceCourante, 1);
    QImage img = CaptureControle(&f);
    EXPECT_EQ(Pixel(img, f, 0, 1), 0x00C000u) << "the range shows the reason about to be entered";
    EXPECT_EQ(Pixel(img, f, 0, 2), CouleurFondGrille);
    f.InjecterSourisRelachee(mbLeft, 0, b.X, b.Y);
    EXPECT_FALSE(GlissementEnCours);
    ASSERT_EQ(Lien.Requetes.size(), 1u);
    EXPECT_EQ(Lien.Requetes[0].Code, 0x80410100u) << "an absence is created";
    // The record sent holds the dragged range (Monday's first two places of week 4).
    const std::vector<uint8_t>& d = Lien.Requetes[0].Donnees;
    ASSERT_EQ(d.size(), size_t{DispositionAbsence::Taille} - 4) << "the record after its link";
    int32_t lDebut = 0, lFin = 0;
    std::memcpy(&lDebut, d.data() + DispositionAbsence::Debut - 4, 4);
    std::memcpy(&lFin, d.data() + DispositionAbsence::Fin - 4, 4);
    EXPECT_EQ(lDebut, PlaceAn(4, 0, 0));
    EXPECT_EQ(lFin, PlaceAn(4, 0, 1));
    // Until the server's record comes back the grid shows the stored state again.
    img = CaptureControle(&f);
    EXPECT_EQ(Pixel(img, f, 0, 1), CouleurFondGrille);
    EXPECT_EQ(Pixel(img, f, 2, 2), CouleurGrisGrille) << "Wednesday afternoon is closed";
  }
}

TEST_F(TSaisieGrilleTest, DragPastTheGridEndsOnItsLastPlaceAndLatenessTogglesAtTheRelease) {
  Preparer(0, {Eleve});
  TFicheGrilleAbsRet f;
  f.SetBounds(0, 0, 1000, 640);
  f.SetVisible(true);
  f.Rafraichir();
  const TPoint a = Centre(f, 1, 1);
  f.InjecterSourisEnfoncee(mbLeft, 0, a.X, a.Y);
  f.InjecterSourisDeplacee(0, a.X, a.Y + 2000);
  EXPECT_EQ(PlaceCourante, 4 + 3) << "Tuesday's last place";
  f.InjecterSourisRelachee(mbLeft, 0, a.X, a.Y + 2000);
  ASSERT_EQ(Lien.Requetes.size(), 1u);

  Preparer(1, {Eleve});
  f.Rafraichir();
  const TPoint l = Centre(f, 3, 0);
  f.InjecterSourisEnfoncee(mbLeft, 0, l.X, l.Y);
  EXPECT_TRUE(GlissementEnCours);
  f.InjecterSourisRelachee(mbLeft, 0, l.X, l.Y);
  EXPECT_FALSE(GlissementEnCours);
  EXPECT_FALSE(Lien.Requetes.empty()) << "a lateness is toggled at the place";
}
