// The absence grid screen driven by the mouse: press, drag and release fed
// into the window offscreen reach the entry logic through the header grid,
// send their orders to a capture of the server road and repaint the places.
// With VESTRAL_SAVE_PNG set, the screen is saved there for review.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "link/testsupport/PairesTest.h"
#include "link/testsupport/ServeurTest.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "store/Traduction.h"
#include "tables/enseignement/Cours.h"
#include "tables/enseignement/Matieres.h"
#include "tables/grille/FenetrePhoto.h"
#include "tables/grille/FicheGrilleAbsRet.h"
#include "tables/grille/GrilleAbsRet.h"
#include "tables/grille/JourneesGrille.h"
#include "tables/grille/ListeAbsRet.h"
#include "tables/grille/PhotoEleve.h"
#include "tables/grille/RemplissagesSelection.h"
#include "tables/grille/VueElevesGrille.h"
#include "tables/grille/testsupport/EssaiGrille.h"
#include "tables/personnes/Responsables.h"
#include "tables/personnes/Telephones.h"
#include "tables/references/Discipline.h"
#include "ui/EcnChoixDate.h"
#include "ui/EcnKalJourEleve.h"
#include "ui/EcnSelection.h"
#include "ui/Grille.h"
#include "ui/Saisies.h"
#include "ui/ZelSaisie.h"
#include "ui/vcleddom.h"
#include "users/Droits.h"

namespace SaisieGrille_test_detail {
class TSaisieGrilleTest : public TEssaiGrille {
 protected:
  void SetUp() override {
    AssurerApplicationGraphique();
    TEssaiGrille::SetUp();
    InitialiserGrilleAbsRet();
    ReinitialiserProceduresEcranGrille();
    ReinitialiserProceduresGrilleAbsRet();
    UniteMotifAbsence.AllerA(Motif);
    const uint32_t lVert = 0x00C000;
    std::memcpy(UniteMotifAbsence.Enregistrement() + DispositionMotifAbsence::Couleur, &lVert, 4);
    XiModifier(UniteMotifAbsence.Handle());
  }
  // The window shown at that size, its rows built.
  static void Afficher(TFicheGrilleAbsRet& f, int aLargeur = 1000, int aHauteur = 640) {
    f.SetBounds(0, 0, aLargeur, aHauteur);
    f.SetVisible(true);
    f.Rafraichir();
  }
  void TearDown() override {
    InitialiserGrilleAbsRet();
    ReinitialiserProceduresEcranGrille();
    ReinitialiserProceduresGrilleAbsRet();
    TailleAffichageGrille = 3;
    // A test's photo window and server link are its locals: none stays behind a failed check.
    FenetrePhoto() = nullptr;
    PositionsPhoto = FPositionsPhoto;
    DefinirClientLien(nullptr);
    TEssaiGrille::TearDown();
  }
  std::array<TypePositionPhoto, NombreContextesPhoto> FPositionsPhoto = PositionsPhoto;
  // The pupil boards under a status with these meal flags (bit 0 midday, bit 1 evening).
  void DonnerRegime(uint8_t aDrapeaux) {
    UniteRegimeEleve.CreerTable();
    std::vector<uint8_t> r(DispositionRegimeEleve::Taille, 0);
    r[DispositionRegimeEleve::Drapeaux] = aDrapeaux;
    const uint32_t lRegime = InsererEnregistrement(UniteRegimeEleve, 71, r);
    UniteEleve.AllerA(Eleve);
    std::memcpy(UniteEleve.Enregistrement() + DispositionEleve::RegimeB, &lRegime, 4);
    XiModifier(UniteEleve.Handle());
  }
  // A meal absence of the pupil on that day, of that kind (0: no meal named).
  void AbsenceRepas(uint32_t aIdent, TDateTime aDate, uint8_t aGenre = 0) {
    std::vector<uint8_t> a(DispositionAbsenceRepas::Taille, 0);
    EcrireU32(a, DispositionAbsenceRepas::Eleve, Eleve);
    EcrireDouble(a, DispositionAbsenceRepas::Date, aDate);
    a[DispositionAbsenceRepas::Genre] = aGenre;
    InsererEnregistrement(UniteAbsenceRepas, aIdent, a);
  }

  void Preparer(uint8_t aGenre, std::initializer_list<uint32_t> aEleves) {
    GenreSaisieGrille = aGenre;
    Semaines({4});
    Eleves(aEleves);
    MotifAbsenceCourant = Motif;
    GrilleActive = 1;
    Lien.Connecte = true;
    Lien.OctetsReponse = {90, 0, 0, 0};
    Lien.Requetes.clear();
  }
  void NommerMotifs() {
    for (auto [m, code, nom] : {std::tuple{Motif, "\x02MA", "\x07MALADIE"},
                                std::tuple{MotifNonCompte, "\x02RF", "\x08" "FAMILIAL"}}) {
      UniteMotifAbsence.AllerA(m);
      std::memcpy(UniteMotifAbsence.Enregistrement() + DispositionMotifAbsence::Code, code, 3);
      std::memcpy(UniteMotifAbsence.Enregistrement() + DispositionMotifAbsence::Nom, nom, std::strlen(nom));
      XiModifier(UniteMotifAbsence.Handle());
    }
  }
  // Centre of a cell in the window's client coordinates.
  static TPoint Centre(TFicheGrilleAbsRet& f, int c, int r) {
    const TRect R = f.Grille->RectangleCellule(c, r);
    const TPoint o = f.Grille->Surface()->OrigineDansFiche();
    return {o.X + (R.Left + R.Right) / 2, o.Y + (R.Top + R.Bottom) / 2};
  }
  // Centre of week aSemaine's column in the week selector, in the window's coordinates.
  static TPoint CentreSemaine(TFicheGrilleAbsRet& f, int aSemaine) {
    const TPoint o = f.DomaineSemaines->Grille()->OrigineDansFiche();
    const int c = f.DomaineSemaines->LargeurColonne;
    return {o.X + (aSemaine - 1) * c + c / 2, o.Y + f.DomaineSemaines->Grille()->Height() / 2};
  }
  // Cell (column aNom, data row n from 1) of a list, in the list's client coordinates.
  static TRect CelluleListe(TKalStringList* l, const std::string& aNom, int n) {
    for (int i = 1; i <= l->GetNombreColonnes(); ++i)
      if (l->GetNomColonneAffichee(i) == aNom) return l->RectangleCellule(i - 1, l->FixedRows() + n - 1);
    ADD_FAILURE() << "no column " << aNom;
    return {};
  }
  // Double-click on that cell, as a user opens its action.
  static void DoubleClicListe(TFicheGrilleAbsRet& f, TKalStringList* l, const std::string& aNom, int n) {
    const TRect r = CelluleListe(l, aNom, n);
    const TPoint o = l->OrigineDansFiche();
    const int x = o.X + (r.Left + r.Right) / 2, y = o.Y + (r.Top + r.Bottom) / 2;
    f.InjecterSourisEnfoncee(mbLeft, ssDouble, x, y);
    f.InjecterSourisRelachee(mbLeft, 0, x, y);
  }
  // Pixels of a list cell that are not the white background, and whether one has that colour.
  static int Encre(const QImage& aImage, TKalStringList* l, const std::string& aNom, int n) {
    const TRect r = CelluleListe(l, aNom, n);
    const TPoint o = l->OrigineDansFiche();
    int k = 0;
    for (int x = r.Left + 1; x < r.Right - 1; ++x)
      for (int y = r.Top + 1; y < r.Bottom - 1; ++y) k += QRgbVersCouleur(aImage.pixel(o.X + x, o.Y + y)) != 0xFFFFFFu;
    return k;
  }
  static bool CouleurDansCellule(const QImage& aImage, TKalStringList* l, const std::string& aNom, int n, TColor c) {
    const TRect r = CelluleListe(l, aNom, n);
    const TPoint o = l->OrigineDansFiche();
    for (int x = r.Left; x < r.Right; ++x)
      for (int y = r.Top; y < r.Bottom; ++y)
        if (QRgbVersCouleur(aImage.pixel(o.X + x, o.Y + y)) == c) return true;
    return false;
  }
  static QImage Cellule(const QImage& aImage, TKalStringList* l, const std::string& aNom, int n) {
    const TRect r = CelluleListe(l, aNom, n);
    const TPoint o = l->OrigineDansFiche();
    return aImage.copy(o.X + r.Left, o.Y + r.Top, r.Width(), r.Height());
  }
  // The pupil follows class A, whose maths course sits on slot aCreneau of weekday aJour in week 4.
  uint32_t CoursDeMaths(int32_t aJour, int32_t aCreneau) {
    for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteCours), static_cast<TUniteTable*>(&UniteMatiere)})
      if (!u->Existe()) u->CreerTable();
    EXPECT_TRUE(CreerRelationClasseEleve(ClasseA, Eleve, Lundi, FinOuverteRelation));
    std::vector<uint8_t> m(DispositionMatiere::Taille, 0);
    EcrireTexte(m, DispositionMatiere::Code, "MATHS");
    EcrireTexte(m, DispositionMatiere::Libelle, "MATHEMATIQUES");
    const uint32_t lMatiere = InsererEnregistrement(UniteMatiere, 2, m);
    std::vector<uint8_t> c(DispositionCours::Taille, 0);
    EcrireU32(c, DispositionCours::Matiere, lMatiere);
    EcrireU32(c, DispositionCours::Classe, ClasseA);
    EcrireU32(c, DispositionCours::Place, PlaceSem(aJour, aCreneau));
    EcrireU32(c, DispositionCours::Duree, 2);
    c[DispositionCours::Semaines + 4 / 8] |= static_cast<uint8_t>(1 << (4 % 8));
    InsererEnregistrement(UniteCours, 701, c);
    return lMatiere;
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
    Afficher(f);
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
    EXPECT_EQ(Pixel(img, f, 0, 2), CouleurGrisGrille) << "nothing entered";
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
    EXPECT_EQ(Pixel(img, f, 0, 1), CouleurGrisGrille);
  }
}

TEST_F(TSaisieGrilleTest, DragPastTheGridEndsOnItsLastPlaceAndLatenessTogglesAtTheRelease) {
  Preparer(0, {Eleve});
  TFicheGrilleAbsRet f;
  Afficher(f);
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

// A week of one pupil with courses: absences with two reasons, a lateness and
// an exclusion drawn over the course blocks, the event list below, and the
// reason popup opened over the screen.
TEST_F(TSaisieGrilleTest, WeekWithAbsencesLatenessAndExclusionIsDrawnOverTheCourses) {
  for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteCours), static_cast<TUniteTable*>(&UniteMatiere)})
    u->CreerTable();
  ASSERT_TRUE(CreerRelationClasseEleve(ClasseA, Eleve, Lundi, FinOuverteRelation));
  auto matiere = [](uint32_t aIdent, const std::string& aCode, const std::string& aLibelle) {
    std::vector<uint8_t> m(DispositionMatiere::Taille, 0);
    EcrireTexte(m, DispositionMatiere::Code, aCode);
    EcrireTexte(m, DispositionMatiere::Libelle, aLibelle);
    return InsererEnregistrement(UniteMatiere, aIdent, m);
  };
  matiere(1, "", "");
  const uint32_t maths = matiere(2, "MATHS", "MATHEMATIQUES");
  const uint32_t anglais = matiere(3, "ANG", "ANGLAIS");
  const uint32_t francais = matiere(4, "FRANC", "FRANCAIS");
  auto cours = [this](uint32_t aIdent, uint32_t aMatiere, int32_t aJour, int32_t aCreneau, int32_t aDuree) {
    std::vector<uint8_t> c(DispositionCours::Taille, 0);
    EcrireU32(c, DispositionCours::Matiere, aMatiere);
    EcrireU32(c, DispositionCours::Classe, ClasseA);
    EcrireU32(c, DispositionCours::Place, PlaceSem(aJour, aCreneau));
    EcrireU32(c, DispositionCours::Duree, static_cast<uint32_t>(aDuree));
    c[DispositionCours::Semaines + 4 / 8] |= static_cast<uint8_t>(1 << (4 % 8));
    EcrireTexte(c, DispositionCours::Texte, "salle 12");
    InsererEnregistrement(UniteCours, aIdent, c);
  };
  uint32_t n = 700;
  for (int32_t j : {0, 1, 3, 4}) {
    cours(++n, maths, j, 0, 2);
    cours(++n, j % 2 ? anglais : francais, j, 2, 2);
  }
  cours(++n, anglais, 2, 0, 2);
  UniteMotifAbsence.AllerA(MotifNonCompte);
  const uint32_t lRouge = 0x3030E0;
  std::memcpy(UniteMotifAbsence.Enregistrement() + DispositionMotifAbsence::Couleur, &lRouge, 4);
  XiModifier(UniteMotifAbsence.Handle());
  Absence(1, Eleve, Motif, PlaceAn(4, 0, 0), PlaceAn(4, 0, 1), 100);
  Absence(2, Eleve, MotifNonCompte, PlaceAn(4, 1, 0), PlaceAn(4, 1, 3), 200);
  Retard(1, Eleve, PlaceAn(4, 3, 0));
  std::vector<uint8_t> nat(DispositionNature::Taille, 0);
  nat[DispositionNature::Genre] = GenrePunitionNature::Exclusion;
  const uint32_t lNature = InsererEnregistrement(UniteNaturePunition, 31, nat);
  std::vector<uint8_t> pu(DispositionPunition::Taille, 0);
  EcrireU32(pu, DispositionPunition::Eleve, Eleve);
  EcrireU32(pu, DispositionPunition::Nature, lNature);
  EcrireU32(pu, DispositionPunition::PlaceExclusion, static_cast<uint32_t>(PlaceAn(4, 4, 2)));
  EcrireDouble(pu, DispositionPunition::DateDemande, Lundi + 21);
  InsererEnregistrement(UnitePunition, 51, pu);
  UniteEleve.AllerA(Eleve);
  std::vector<uint8_t> e(UniteEleve.Enregistrement(), UniteEleve.Enregistrement() + DispositionEleve::Taille);
  EcrireTexte(e, DispositionEleve::Nom, "DURAND");
  EcrireTexte(e, DispositionEleve::Prenom, "Anne");
  std::memcpy(UniteEleve.Enregistrement(), e.data(), e.size());
  XiModifier(UniteEleve.Handle());
  NommerMotifs();
  for (auto& h : Parametres().LibellesHeuresDebut) h.VisibleEcran = 1;
  Preparer(0, {Eleve});
  GenreListeEleves = 3;
  TailleAffichageGrille = 5;

  TFicheGrilleAbsRet f;

  Afficher(f, 1100, 720);
  ASSERT_EQ(GrilleJours(f.Grille).size(), 5u);
  EXPECT_EQ(GrilleJours(f.Grille)[0]->Blocs().Nombre(), 2) << "Monday's two courses";
  QImage img = CaptureControle(&f);
  EXPECT_EQ(Pixel(img, f, 0, 3), CouleurGrisGrille) << "a course without absence";
  // The absent places are painted in their reason's colour by the blocks.
  auto couleurDans = [&](int c, int r, TColor aCouleur) {
    const TRect R = f.Grille->RectangleCellule(c, r);
    const TPoint o = f.Grille->Surface()->OrigineDansFiche();
    int k = 0;
    for (int x = R.Left + 1; x < R.Right - 1; ++x)
      for (int y = R.Top + 1; y < R.Bottom - 1; ++y) k += QRgbVersCouleur(img.pixel(o.X + x, o.Y + y)) == aCouleur;
    return k;
  };
  EXPECT_GT(couleurDans(0, 0, 0x00C000), 0);
  EXPECT_GT(couleurDans(1, 2, lRouge), 0);
  EXPECT_GT(couleurDans(4, 2, CouleurPlaceCourante()), 0) << "the exclusion mark";
  // Each day's arrow sits at the left of its column.
  for (size_t j = 0; j < 5; ++j) {
    ASSERT_TRUE(f.PanelFleche[j]->Visible());
    const int lColonne = f.Grille->Surface()->OrigineDansFiche().X + f.Grille->RectangleCellule(static_cast<int>(j), 0).Left;
    EXPECT_NEAR(f.PanelFleche[j]->OrigineDansFiche().X, lColonne, 6) << j;
  }

  // The reason popup open over the screen.
  QImage lPopup;
  TPoint lPosition;
  CrochetSelectionAffichee = [&](TFicheSelection* s) {
    lPopup = CaptureControle(s);
    lPosition = {s->Left(), s->Top()};
    s->InjecterTouche(VK_ESCAPE);
  };
  SelectionnerMotifAbsence();
  CrochetSelectionAffichee = nullptr;
  ASSERT_FALSE(lPopup.isNull());
  {
    QPainter p(&img);
    p.drawImage(std::clamp(lPosition.X, 0, 700), std::clamp(lPosition.Y, 0, 300), lPopup);
  }
  SauverPngSiDemande(img, "grille_absences_semaine");
  LibererSelection();
}

// The reason chooser: one item more than the reasons, owner-drawn with the
// reason's swatch; an item clicked in the open list becomes the current
// reason; Escape runs the main screen's escape operation.
TEST_F(TSaisieGrilleTest, ReasonChooserListsDrawsAndChoosesTheReasons) {
  NommerMotifs();
  Preparer(0, {Eleve});
  MotifAbsenceCourant = 0;
  int lEchappements = 0;
  ProceduresEcranGrille().EchappementEcranPrincipal = [&] { ++lEchappements; };
  TFicheGrilleAbsRet f;
  Afficher(f);
  TComboBox* c = f.ComboMotifsAbsence;
  ASSERT_EQ(c->Items.size(), 3u) << "not yet known, then the two reasons";
  EXPECT_EQ(c->ItemIndex(), 0);
  EXPECT_TRUE(c->Visible());
  const TPoint o = c->OrigineDansFiche();
  f.InjecterClic(o.X + c->Width() - 8, o.Y + c->Height() / 2);
  ASSERT_TRUE(c->DroppedDown());
  QImage img = CaptureControle(&f);
  SauverPngSiDemande(img, "grille_choix_motif");
  // Item 1 (the reason coloured green) in the open list: its swatch, then choose it.
  const TPoint l = c->Liste()->OrigineDansFiche();
  EXPECT_EQ(QRgbVersCouleur(img.pixel(l.X + 4, l.Y + 1 + 20 + 10)), 0x00C000u);
  f.InjecterClic(l.X + 60, l.Y + 1 + 20 + 10);
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(c->ItemIndex(), 1);
  EXPECT_EQ(MotifAbsenceCourant, Motif);
  // The keys step through the reasons; Escape goes to the main screen.
  c->SetFocus();
  f.InjecterToucheEnfoncee(VK_DOWN);
  EXPECT_EQ(MotifAbsenceCourant, MotifNonCompte);
  f.InjecterToucheEnfoncee(VK_ESCAPE);
  EXPECT_EQ(lEchappements, 1);
  // Consultation mode hides it.
  ModeAcces = 2;
  f.Rafraichir();
  EXPECT_FALSE(c->Visible());
}

// Meal boxes: one boarder over one week; midday only for a status with bit 0,
// a meal absence of the day ticks it; disabled in consultation mode; hidden
// with two pupils.
TEST_F(TSaisieGrilleTest, MealBoxesFollowTheBoardingStatusAndTheMealAbsences) {
  DonnerRegime(1);
  AbsenceRepas(81, Lundi + 22);  // Tuesday of week 4
  Preparer(0, {Eleve});
  TFicheGrilleAbsRet f;
  Afficher(f);
  ASSERT_TRUE(f.PanelRepas->Visible());
  EXPECT_TRUE(f.RepasMidi[0]->Visible());
  EXPECT_FALSE(f.RepasSoir[0]->Visible()) << "no evening meal";
  EXPECT_FALSE(f.RepasMidi[0]->Checked());
  EXPECT_TRUE(f.RepasMidi[1]->Checked());
  EXPECT_TRUE(f.RepasMidi[1]->Enabled());
  EXPECT_FALSE(f.PanelRepasJour[5]->Visible()) << "five days shown";
  ModeAcces = 2;
  f.Rafraichir();
  EXPECT_FALSE(f.RepasMidi[1]->Enabled());
  ModeAcces = 1;
  Preparer(0, {Eleve, Eleve2});
  f.Rafraichir();
  EXPECT_FALSE(f.PanelRepas->Visible());
  UniteRegimeEleve.LibererTable();
}

// Guardian blocks of one pupil: name, formatted mobile, SMS box shown only
// with a mobile and ticked from the consent, enabled by the user's rights;
// cleared with two pupils.
TEST_F(TSaisieGrilleTest, GuardianBlocksShowNamesNumbersAndSmsConsent) {
  UniteResponsable.CreerTable();
  namespace PR = DispositionPersonneResponsable;
  auto champ = [](int n, uint16_t o) { return DispositionResponsable::Champ(n, o); };
  std::vector<uint8_t> g(DispositionResponsable::Taille, 0);
  EcrireTexte(g, champ(1, PR::Nom), "DURAND");
  EcrireTexte(g, champ(1, PR::Prenom), "Paul");
  EcrireTexte(g, champ(1, PR::Portable), "0612345678");
  EcrireTexte(g, champ(1, PR::TelFixe), "0140000000");
  g[champ(1, PR::AutorisationSMS)] = 1;
  EcrireTexte(g, champ(2, PR::Nom), "MARTIN");
  EcrireTexte(g, champ(2, PR::Prenom), "Lea");
  const uint32_t lResponsable = InsererEnregistrement(UniteResponsable, 91, g);
  UniteEleve.AllerA(Eleve);
  std::memcpy(UniteEleve.Enregistrement() + DispositionEleve::Responsable, &lResponsable, 4);
  XiModifier(UniteEleve.Handle());
  // The photo is asked of the stand-in main server.
  TProcessusServeurTest lServeur(VESTRAL_SERVEUR_TEST, {"--spr", "Sup3rSecret", "--user", "DUP:dupont:secret1"});
  ASSERT_TRUE(lServeur.Pret());
  TClientTest lClient;
  ASSERT_TRUE(lClient.Connecter(lServeur.portTcp, "DUP", "dupont", "secret1"));
  DefinirClientLien(&lClient);
  TFenetrePhoto lPhoto;
  FenetrePhoto() = &lPhoto;
  PositionsPhoto[5] = {1, 0, 0};
  Preparer(0, {Eleve});
  TFicheGrilleAbsRet f;
  f.SetBounds(0, 0, 1000, 640);
  f.Rafraichir();
  uint8_t lVue[64] = {};
  ASSERT_EQ(lClient.RequeteAuServeur(TServeurTest::CodeDerniereRequete, 0, 0, nullptr, false, lVue, sizeof lVue), 1);
  uint32_t lCode = 0, lPhotoDemandee = 0;
  std::memcpy(&lCode, lVue, 4);
  std::memcpy(&lPhotoDemandee, lVue + 4, 4);
  EXPECT_EQ(lCode, static_cast<uint32_t>(CM_LIRE_PHOTO_ELEVE));
  EXPECT_EQ(lPhotoDemandee, 501u) << "the pupil's photo frame of the normal layout";
  std::string lMobile, lFixe;
  FormaterNumeroTelephone("0612345678", lMobile);
  FormaterNumeroTelephone("0140000000", lFixe);
  EXPECT_NE(f.NomResponsable[0]->Caption().find("DURAND"), std::string::npos);
  EXPECT_EQ(f.NomResponsable[0]->Caption().substr(f.NomResponsable[0]->Caption().size() - 2), " :");
  EXPECT_EQ(f.TelephoneResponsable[0]->Caption(), lMobile);
  EXPECT_EQ(f.AutreTelephoneResponsable[0]->Caption(), lFixe);
  EXPECT_TRUE(f.SMSResponsable[0]->Visible());
  EXPECT_TRUE(f.SMSResponsable[0]->Checked());
  EXPECT_TRUE(f.SMSResponsable[0]->Enabled());
  EXPECT_NE(f.NomResponsable[1]->Caption().find("MARTIN"), std::string::npos);
  EXPECT_FALSE(f.SMSResponsable[1]->Visible()) << "no mobile";
  // The consent may be changed only in modification mode, without a teacher
  // and with the right to change the pupils' files (a user whose rights are
  // unknown has only the consultation ones).
  ModeAcces = 2;
  f.Rafraichir();
  EXPECT_FALSE(f.SMSResponsable[0]->Enabled()) << "consultation mode";
  ModeAcces = 1;
  ProfesseurConnecte = 1;
  f.Rafraichir();
  EXPECT_FALSE(f.SMSResponsable[0]->Enabled()) << "a teacher";
  ProfesseurConnecte = 0;
  CodeUtilisateurCourant = "XYZ";
  f.Rafraichir();
  EXPECT_FALSE(f.SMSResponsable[0]->Enabled()) << "no right to the pupils' files";
  CodeUtilisateurCourant = "";
  f.Rafraichir();
  EXPECT_TRUE(f.SMSResponsable[0]->Enabled());
  Preparer(0, {Eleve, Eleve2});
  f.Rafraichir();
  EXPECT_EQ(f.NomResponsable[0]->Caption(), "");
  EXPECT_FALSE(f.SMSResponsable[0]->Visible());
  EXPECT_FALSE(lPhoto.Etiquette->Visible()) << "photo frame cleared";
  FenetrePhoto() = nullptr;
  PositionsPhoto[5] = {};
  DefinirClientLien(nullptr);
  UniteResponsable.LibererTable();
}

// Enlarged layout: the pupil chooser lists the view's pupils, with "the
// selection" first and chosen for several pupils, the pupil's own item for
// one; more rows are shown; the normal layout empties and hides it.
TEST_F(TSaisieGrilleTest, EnlargedLayoutFillsThePupilChooser) {
  for (auto [e, nom] : {std::pair{Eleve, "DURAND"}, std::pair{Eleve2, "MARTIN"}}) {
    UniteEleve.AllerA(e);
    std::vector<uint8_t> r(UniteEleve.Enregistrement(), UniteEleve.Enregistrement() + DispositionEleve::Taille);
    EcrireTexte(r, DispositionEleve::Nom, nom);
    std::memcpy(UniteEleve.Enregistrement(), r.data(), r.size());
    XiModifier(UniteEleve.Handle());
  }
  DefinirVueElevesGrille({Eleve, Eleve2});
  Preparer(1, {Eleve, Eleve2});
  PleinEcran = true;
  TFicheGrilleAbsRet f;
  f.SetBounds(0, 0, 1000, 640);
  f.Rafraichir();
  ASSERT_TRUE(f.ComboEleves->Visible());
  EXPECT_EQ(f.LabelEleves->Caption(), TraduireCle("EcnAffGrilleAbsRetEleveRetardDe") + " ");
  ASSERT_EQ(f.ComboEleves->Items.size(), 3u);
  EXPECT_EQ(f.ComboEleves->Items[0], TraduireCle("EcnAffGrilleAbsRetEleveLaSelection"));
  EXPECT_EQ(f.ComboEleves->ItemIndex(), 0);
  EXPECT_NE(f.ComboEleves->Items[2].find("MARTIN"), std::string::npos);
  Preparer(1, {Eleve2});
  f.Rafraichir();
  ASSERT_EQ(f.ComboEleves->Items.size(), 2u);
  EXPECT_EQ(f.ComboEleves->ItemIndex(), 1);
  PleinEcran = false;
  f.Rafraichir();
  EXPECT_FALSE(f.ComboEleves->Visible());
  EXPECT_TRUE(f.ComboEleves->Items.empty());
}

// The due date of an absence's letter, chosen in the screen's date dialog:
// "immediate" is sent for the row.
TEST_F(TSaisieGrilleTest, DueDateChosenInTheDateDialogIsSent) {
  Absence(7, Eleve, Motif, PlaceAn(4, 0, 0), PlaceAn(4, 0, 1));
  Preparer(0, {Eleve});
  TFicheGrilleAbsRet f;
  f.SetBounds(0, 0, 1000, 640);
  f.Rafraichir();
  DefinirCrochetFicheModale([](TCustomForm* d) {
    auto* c = static_cast<TFicheChoixDate*>(d)->Bouton1;
    const TPoint o = c->OrigineDansFiche();
    d->InjecterClic(o.X + c->Width() / 2, o.Y + c->Height() / 2);
  });
  Lien.Requetes.clear();
  EXPECT_TRUE(ActionCelluleListeAbsRet("14", 1, {}));
  DefinirCrochetFicheModale(nullptr);
  ASSERT_EQ(Lien.Requetes.size(), 1u);
  const std::vector<uint8_t>& d = Lien.Requetes[0].Donnees;
  ASSERT_GE(d.size(), 8u);
  double lEcheance = 0;
  std::memcpy(&lEcheance, d.data() + d.size() - 8, 8);
  EXPECT_EQ(lEcheance, 1.0) << "immediate";
}

// The week selector on the window: it shows the grid's one week and the
// calendar's first date; a click on another week moves the grid to it and the
// grid is drawn from that week's absences; with a teacher connected the weeks
// outside what the teacher may see are marked and cannot be chosen.
TEST_F(TSaisieGrilleTest, WeekSelectorClickMovesTheGridToTheChosenWeek) {
  Absence(1, Eleve, Motif, PlaceAn(5, 0, 0), PlaceAn(5, 0, 3));
  Preparer(0, {Eleve});
  Semaines({4, 6});
  TFicheGrilleAbsRet f;
  Afficher(f);
  TKalDomaine* d = f.DomaineSemaines;
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Mode, ModeChoixSemaineGrille);
  EXPECT_EQ(d->DateDebut, Lundi) << "the calendar's first date";
  TypeDomaine lQuatre;
  lQuatre.Inclure(4);
  EXPECT_EQ(DomaineDeLaGrille(), lQuatre) << "only the first of several weeks is kept";
  EXPECT_EQ(d->DomaineSelectionne, lQuatre);
  EXPECT_TRUE(d->DomaineMarque.Vide()) << "every week may be chosen";
  ASSERT_GT(d->LargeurColonne, 4);
  QImage img = CaptureControle(&f);
  EXPECT_EQ(Pixel(img, f, 0, 0), CouleurGrisGrille) << "nothing in week 4";

  const TPoint s5 = CentreSemaine(f, 5);
  f.InjecterSourisEnfoncee(mbLeft, 0, s5.X, s5.Y);
  f.InjecterSourisRelachee(mbLeft, 0, s5.X, s5.Y);
  TypeDomaine lCinq;
  lCinq.Inclure(5);
  EXPECT_EQ(DomaineDeLaGrille(), lCinq);
  EXPECT_EQ(d->DomaineSelectionne, lCinq);
  img = CaptureControle(&f);
  EXPECT_EQ(Pixel(img, f, 0, 0), 0x00C000u) << "week 5's Monday absence";
  EXPECT_EQ(f.ListeAbsRet->RowCount(), 3) << "the event list follows the week";

  // A teacher sees today's week (4) only: the others are marked and refused.
  ProfesseurConnecte = 1;
  f.Rafraichir();
  EXPECT_TRUE(d->DomaineMarque.Contient(5));
  EXPECT_TRUE(d->DomaineMarque.Contient(6));
  EXPECT_FALSE(d->DomaineMarque.Contient(4));
  const TPoint s6 = CentreSemaine(f, 6);
  f.InjecterSourisEnfoncee(mbLeft, 0, s6.X, s6.Y);
  f.InjecterSourisRelachee(mbLeft, 0, s6.X, s6.Y);
  EXPECT_EQ(DomaineDeLaGrille(), lCinq) << "a marked week is not chosen";
  EXPECT_EQ(d->DomaineSelectionne, lCinq);
  const TPoint s4 = CentreSemaine(f, 4);
  f.InjecterSourisEnfoncee(mbLeft, 0, s4.X, s4.Y);
  f.InjecterSourisRelachee(mbLeft, 0, s4.X, s4.Y);
  EXPECT_EQ(DomaineDeLaGrille(), lQuatre);
  ProfesseurConnecte = 0;
}

// The course blocks' text lines: 0 with the user's detailed course texts, else none (4).
TEST_F(TSaisieGrilleTest, TextModeFollowsTheDetailedCourseTextsPreference) {
  Preparer(0, {Eleve});
  TFicheGrilleAbsRet f;
  f.SetBounds(0, 0, 1000, 640);
  for (auto [lPreference, lMode] : {std::pair{uint8_t{1}, uint8_t{0}}, std::pair{uint8_t{0}, uint8_t{4}}}) {
    TextesCoursDetaillesGrille = lPreference;
    f.Rafraichir();
    EXPECT_EQ(GrilleModeTexte(f.Grille), lMode) << int{lPreference};
  }
  TextesCoursDetaillesGrille = 1;
}

// Meal boxes clicked: a tick records the meal's absence, an untick changes
// the day's meals or removes the absence when none is left; in consultation
// mode nothing is sent.
TEST_F(TSaisieGrilleTest, MealBoxClicksSendTheMealAbsenceOrders) {
  DonnerRegime(3);
  AbsenceRepas(81, Lundi + 22);     // Tuesday: both meals (no meal named)
  AbsenceRepas(82, Lundi + 24, 1);  // Thursday: midday
  Preparer(0, {Eleve});
  TFicheGrilleAbsRet f;
  Afficher(f);
  ASSERT_TRUE(f.PanelRepas->Visible());
  EXPECT_TRUE(f.RepasMidi[1]->Checked());
  EXPECT_TRUE(f.RepasSoir[1]->Checked());
  EXPECT_TRUE(f.RepasMidi[3]->Checked());
  EXPECT_FALSE(f.RepasSoir[3]->Checked());
  auto cliquer = [this, &f](TCheckBox* c) {
    const TPoint o = c->OrigineDansFiche();
    Lien.Requetes.clear();
    f.InjecterClic(o.X + 6, o.Y + c->Height() / 2);
  };
  // Monday evening ticked: a meal absence of that day, evening only.
  cliquer(f.RepasSoir[0]);
  ASSERT_EQ(Lien.Requetes.size(), 1u);
  EXPECT_EQ(Lien.Requetes[0].Code, 0x80490100u);
  const std::vector<uint8_t>& d = Lien.Requetes[0].Donnees;
  ASSERT_EQ(d.size(), 24u) << "the file image";
  TDateTime lDate = 0;
  std::memcpy(&lDate, d.data() + 8, 8);
  EXPECT_EQ(lDate, Lundi + 21);
  EXPECT_EQ(d[16], 2) << "evening";
  EXPECT_TRUE(f.RepasSoir[0]->Checked());
  // Tuesday midday unticked: the evening is left.
  cliquer(f.RepasMidi[1]);
  ASSERT_EQ(Lien.Requetes.size(), 1u);
  EXPECT_EQ(Lien.Requetes[0].Code, 0x80490201u);
  EXPECT_EQ(Lien.Requetes[0].Donnees, std::vector<uint8_t>{2});
  // Thursday midday unticked: no meal left, the absence goes.
  cliquer(f.RepasMidi[3]);
  ASSERT_EQ(Lien.Requetes.size(), 1u);
  EXPECT_EQ(Lien.Requetes[0].Code, 0x80490300u);
  // Consultation mode: the boxes are disabled and nothing is sent.
  ModeAcces = 2;
  f.Rafraichir();
  cliquer(f.RepasSoir[4]);
  EXPECT_TRUE(Lien.Requetes.empty());
  EXPECT_FALSE(ChangerRepasGrille(Eleve, Lundi + 25, BitRepasSoir, true));
  EXPECT_TRUE(Lien.Requetes.empty());
  UniteRegimeEleve.LibererTable();
}

// The grid opened from a pupil list view, with nothing of the tests between:
// its pupils are lines of the view, whose rows the unit list reads, so the
// event list shows the chosen pupil's absences; the day views get the
// per-base slots-per-hour mode.
TEST_F(TSaisieGrilleTest, GridOpenedFromThePupilListViewShowsThatPupilsRows) {
  Absence(1, Eleve, Motif, PlaceAn(4, 0, 0), PlaceAn(4, 0, 1));
  Absence(2, Eleve2, Motif, PlaceAn(4, 1, 0), PlaceAn(4, 1, 3));
  Absence(3, Eleve2, Motif, PlaceAn(4, 2, 0), PlaceAn(4, 2, 1));
  DefinirVueElevesGrille({Eleve2, Eleve});
  GenreSaisieGrille = 0;
  Semaines({4});
  ChoisirElevesGrille({Eleve2});
  EXPECT_EQ(ElevesGrille, std::vector<uint32_t>{PositionDansVue(Eleve2)});
  GrilleActive = 1;
  TFicheGrilleAbsRet f;
  Afficher(f);
  EXPECT_EQ(EnsembleElevesAbsences, std::vector<uint32_t>{Eleve2});
  EXPECT_EQ(f.ListeAbsRet->RowCount(), 2 + 2) << "the second pupil's two absences";
  TypeLigneAbsRet l;
  ASSERT_TRUE(LireLigneAbsRet(1, l));
  EXPECT_EQ(l.PlaceDebut, PlaceAn(4, 1, 0));
  // 12 places an hour: mode 6.
  Parametres().PlacesParHeure = 12;
  ASSERT_TRUE(ProceduresJourneeCours.ModePlacesHeure);
  EXPECT_EQ(ProceduresJourneeCours.ModePlacesHeure(), 6);
  Parametres().PlacesParHeure = 2;
  EXPECT_EQ(ProceduresJourneeCours.ModePlacesHeure(), 1);
}

// The side list in the absence kind: every row by its own index (the week's
// row first, then the others), each with its own dates, its reason's swatch
// and the settled tick.
TEST_F(TSaisieGrilleTest, SideListShowsEveryAbsenceWithItsSwatchAndTick) {
  NommerMotifs();
  UniteMotifAbsence.AllerA(MotifNonCompte);
  const uint32_t lRouge = 0x3030E0;
  std::memcpy(UniteMotifAbsence.Enregistrement() + DispositionMotifAbsence::Couleur, &lRouge, 4);
  XiModifier(UniteMotifAbsence.Handle());
  Absence(1, Eleve, MotifNonCompte, PlaceAn(2, 0, 0), PlaceAn(2, 0, 3), 200);
  Absence(2, Eleve, Motif, PlaceAn(4, 1, 0), PlaceAn(4, 1, 1), 100);
  const uint32_t lReglee = Absence(3, Eleve, MotifNonCompte, PlaceAn(6, 3, 0), PlaceAn(6, 3, 3), 200);
  UniteAbsence.AllerA(lReglee);
  UniteAbsence.Enregistrement()[DispositionAbsence::Reglee] = 1;
  XiModifier(UniteAbsence.Handle());
  Preparer(0, {Eleve});
  TFicheGrilleAbsRet f;
  Afficher(f, 1100, 640);
  TKalStringList* t = f.ListeTotaliteAbsRet;
  ASSERT_EQ(t->RowCount(), 1 + 3);
  EXPECT_EQ(t->GetLargeurColonneParNom("ColDate"), 107) << "display size 3";
  EXPECT_EQ(t->GetLargeurColonneParNom("ColMotif"), 35);
  const QImage img = CaptureControle(&f);
  SauverPngSiDemande(CaptureControle(t), "liste_totalite_absences");
  TypeLigneAbsRet l1, l2, l3;
  ASSERT_TRUE(LireLigneEvenement(1, l1) && LireLigneEvenement(2, l2) && LireLigneEvenement(3, l3));
  EXPECT_EQ(l1.PlaceDebut, PlaceAn(4, 1, 0)) << "the week's row first";
  // Each row draws its own dates.
  EXPECT_NE(Cellule(img, t, "ColDate", 1), Cellule(img, t, "ColDate", 2));
  EXPECT_NE(Cellule(img, t, "ColDate", 2), Cellule(img, t, "ColDate", 3));
  // Swatches: green for the week's absence, red for the others.
  EXPECT_TRUE(CouleurDansCellule(img, t, "ColMotif", 1, 0x00C000));
  EXPECT_TRUE(CouleurDansCellule(img, t, "ColMotif", 2, lRouge));
  EXPECT_FALSE(CouleurDansCellule(img, t, "ColMotif", 2, 0x00C000));
  // The settled absence has the tick (green), the others nothing.
  const int lLigneReglee = l2.Evenement == lReglee ? 2 : 3;
  EXPECT_TRUE(CouleurDansCellule(img, t, "03", lLigneReglee, 0x009600));
  EXPECT_FALSE(CouleurDansCellule(img, t, "03", 1, 0x009600));
}

// The exclusion kind: the chooser lists the topics of topic kind 0 in label
// order and the current topic survives a refresh; the side list (the only
// list of this kind) shows each exclusion's date, topic and subject.
TEST_F(TSaisieGrilleTest, ExclusionKindListsTopicsAndItsSideListShowsTopicAndSubject) {
  UniteObjetDossier.CreerTable();
  auto objet = [](uint32_t aIdent, uint8_t aGenre, const std::string& aLibelle) {
    std::vector<uint8_t> o(DispositionObjetDossier::Taille, 0);
    o[DispositionObjetDossier::Genre] = aGenre;
    EcrireTexte(o, DispositionObjetDossier::Libelle, aLibelle);
    return InsererEnregistrement(UniteObjetDossier, aIdent, o);
  };
  const uint32_t lInsolence = objet(11, 0, "INSOLENCE");
  const uint32_t lBavardage = objet(12, 0, "BAVARDAGE");
  objet(13, 1, "AUTRE GENRE");
  const uint32_t lMaths = CoursDeMaths(4, 2);
  std::vector<uint8_t> nat(DispositionNature::Taille, 0);
  nat[DispositionNature::Genre] = GenrePunitionNature::Exclusion;
  const uint32_t lNature = InsererEnregistrement(UniteNaturePunition, 31, nat);
  std::vector<uint8_t> pu(DispositionPunition::Taille, 0);
  EcrireU32(pu, DispositionPunition::Eleve, Eleve);
  EcrireU32(pu, DispositionPunition::Nature, lNature);
  EcrireU32(pu, DispositionPunition::Objet, lInsolence);
  EcrireU32(pu, DispositionPunition::PlaceExclusion, static_cast<uint32_t>(PlaceAn(4, 4, 2)));
  EcrireDouble(pu, DispositionPunition::DateDemande, Lundi + 21);
  InsererEnregistrement(UnitePunition, 51, pu);
  Preparer(2, {Eleve});
  ObjetDossierCourant = lInsolence;
  TFicheGrilleAbsRet f;
  Afficher(f, 1100, 640);
  TComboBox* c = f.ComboMotifsAbsence;
  ASSERT_EQ(c->Items.size(), 3u) << "not yet known, then the two topics of kind 0";
  EXPECT_EQ(c->Items[1], " BAVARDAGE");
  EXPECT_EQ(c->Items[2], " INSOLENCE");
  EXPECT_EQ(c->ItemIndex(), 2);
  EXPECT_EQ(ObjetDossierCourant, lInsolence) << "the current topic survives the refresh";
  f.Rafraichir();
  EXPECT_EQ(ObjetDossierCourant, lInsolence);
  // A click on the first topic in the open list.
  const TPoint o = c->OrigineDansFiche();
  f.InjecterClic(o.X + c->Width() - 8, o.Y + c->Height() / 2);
  ASSERT_TRUE(c->DroppedDown());
  const TPoint l = c->Liste()->OrigineDansFiche();
  f.InjecterClic(l.X + 60, l.Y + 1 + 20 + 10);
  EXPECT_EQ(ObjetDossierCourant, lBavardage);

  TKalStringList* t = f.ListeTotaliteAbsRet;
  ASSERT_EQ(t->RowCount(), 1 + 1);
  // The year's count is the side list's rows; the event list has no column of its own.
  EXPECT_EQ(f.ValeurTotaux->Caption(), "1");
  EXPECT_EQ(f.ListeAbsRet->ColCount(), 0);
  const QImage img = CaptureControle(&f);
  SauverPngSiDemande(CaptureControle(t), "liste_totalite_exclusions");
  TypeLigneAbsRet x;
  ASSERT_TRUE(LireLigneEvenement(1, x));
  EXPECT_EQ(x.Matiere, lMaths);
  for (const char* n : {"ColDate", "ColMotif", "ColMatiere"}) EXPECT_GT(Encre(img, t, n, 1), 10) << n;
  // A topic that is gone is forgotten.
  UniteObjetDossier.AllerA(lBavardage);
  XiSupprimer(UniteObjetDossier.Handle());
  f.Rafraichir();
  EXPECT_EQ(ObjetDossierCourant, 0u);
  EXPECT_EQ(c->ItemIndex(), 0);
}

// The lateness subject column names the course's subject, in bold.
TEST_F(TSaisieGrilleTest, LatenessSubjectColumnNamesTheCoursesSubject) {
  CoursDeMaths(1, 0);
  Retard(1, Eleve, PlaceAn(4, 1, 0));
  Preparer(1, {Eleve});
  TailleAffichageGrille = 5;
  TFicheGrilleAbsRet f;
  Afficher(f, 1200, 640);
  TypeLigneAbsRet l;
  ASSERT_TRUE(LireLigneAbsRet(1, l));
  const TypeTexteCellule t = TexteCelluleListeAbsRet("4", l, false);
  EXPECT_EQ(t.Texte, "MATHEMATIQUES");
  EXPECT_TRUE(t.Gras);
  EXPECT_GT(Encre(CaptureControle(&f), f.ListeAbsRet, "4", 1), 10);
}

// After a list action the totals are those of the records as they stand; the
// reopen button stays hidden and captionless, enabled for the week's latest
// absence in the absence kind only; reopening it from its column refreshes the
// whole grid (title included), not the list alone.
TEST_F(TSaisieGrilleTest, ListActionsRefreshTotalsReopenButtonAndTheWholeGrid) {
  Absence(1, Eleve, Motif, PlaceAn(4, 0, 0), PlaceAn(4, 0, 3), 200);
  Preparer(0, {Eleve});
  TFicheGrilleAbsRet f;
  Afficher(f, 1100, 640);
  const std::string lAvant = f.ValeurTotaux->Caption();
  ASSERT_NE(f.BtnRouvrir, nullptr);
  EXPECT_FALSE(f.BtnRouvrir->Visible());
  EXPECT_EQ(f.BtnRouvrir->Caption(), "");
  EXPECT_TRUE(f.BtnRouvrir->Enabled());
  // A second absence arrives (as the server pushes it), then the admissible flag is toggled.
  Absence(2, Eleve, Motif, PlaceAn(3, 1, 0), PlaceAn(3, 1, 3), 200);
  DoubleClicListe(f, f.ListeAbsRet, "10", 1);
  ASSERT_FALSE(Lien.Requetes.empty());
  EXPECT_EQ(Lien.Requetes.back().Code, 0x80410205u);
  EXPECT_NE(f.ValeurTotaux->Caption(), lAvant) << "the totals follow the records";
  // The pupil's name changes meanwhile; reopening the absence brings the title up to date.
  UniteEleve.AllerA(Eleve);
  std::vector<uint8_t> e(UniteEleve.Enregistrement(), UniteEleve.Enregistrement() + DispositionEleve::Taille);
  EcrireTexte(e, DispositionEleve::Nom, "NOUVEAUNOM");
  std::memcpy(UniteEleve.Enregistrement(), e.data(), e.size());
  XiModifier(UniteEleve.Handle());
  Lien.Requetes.clear();
  DoubleClicListe(f, f.ListeAbsRet, "5", 1);
  EXPECT_FALSE(Lien.Requetes.empty()) << "the end place -1 is sent";
  EXPECT_NE(f.LabelTitre->Caption().find("NOUVEAUNOM"), std::string::npos);
  // The lateness kind leaves the button disabled.
  Preparer(1, {Eleve});
  f.Rafraichir();
  EXPECT_FALSE(f.BtnRouvrir->Visible());
  EXPECT_FALSE(f.BtnRouvrir->Enabled());
  // Another week: disabled.
  Preparer(0, {Eleve});
  Semaines({5});
  f.Rafraichir();
  EXPECT_FALSE(f.BtnRouvrir->Visible());
  EXPECT_FALSE(f.BtnRouvrir->Enabled());
}

// Report half-days typed in the grade field over the cell: an out-of-range
// value is told once and ends the entry, sending nothing; the next entry's
// value is sent. A lateness duration in the in-place field: leaving the field
// sends nothing.
TEST_F(TSaisieGrilleTest, HalfDaysInTheGradeFieldAndDurationInThePlaceField) {
  Absence(1, Eleve, Motif, PlaceAn(4, 0, 0), PlaceAn(4, 0, 3), 100);
  Preparer(0, {Eleve});
  TFicheGrilleAbsRet f;
  Afficher(f, 1100, 640);
  std::vector<std::string> lOuverts;
  std::string lFrappe = "99,99";
  DefinirCrochetSaisieOuverte([&](TCustomEdit* aChamp) {
    lOuverts.push_back(aChamp->Text());
    if (lOuverts.size() > 3) {  // never endless
      f.InjecterTouche(VK_ESCAPE);
      return;
    }
    // Typed over the selected text.
    aChamp->SelectAll();
    for (char c : lFrappe) f.InjecterCaractere(c);
    f.InjecterTouche(VK_RETURN);
  });
  Messages().clear();
  DoubleClicListe(f, f.ListeAbsRet, "9", 1);
  ASSERT_EQ(lOuverts.size(), 1u) << "the entry ends with the message";
  EXPECT_EQ(TexteVersNote(lOuverts[0]), NoteDepuisParties(1, 0)) << "the current value";
  EXPECT_EQ(Messages().size(), 1u) << "the range told once";
  EXPECT_TRUE(Lien.Requetes.empty());
  lFrappe = "2,5";
  DoubleClicListe(f, f.ListeAbsRet, "9", 1);
  DefinirCrochetSaisieOuverte(nullptr);
  EXPECT_EQ(lOuverts.size(), 2u);
  EXPECT_EQ(Messages().size(), 1u);
  ASSERT_FALSE(Lien.Requetes.empty());
  EXPECT_EQ(Lien.Requetes.back().Code, 0x80410203u);
  int32_t lValeur = 0;
  std::memcpy(&lValeur, Lien.Requetes.back().Donnees.data(), 4);
  EXPECT_EQ(lValeur, 250);

  Retard(1, Eleve, PlaceAn(4, 1, 0));
  Preparer(1, {Eleve});
  f.Rafraichir();
  DefinirCrochetSaisieOuverte([&](TCustomEdit* aChamp) {
    aChamp->SetText("");
    for (char c : std::string("12")) f.InjecterCaractere(c);
    f.InjecterTouche(VK_RETURN);
  });
  DoubleClicListe(f, f.ListeAbsRet, "3", 1);
  ASSERT_EQ(Lien.Requetes.size(), 1u);
  std::memcpy(&lValeur, Lien.Requetes[0].Donnees.data(), 4);
  EXPECT_EQ(lValeur, 12);
  // Leaving the field (focus elsewhere) sends nothing.
  DefinirCrochetSaisieOuverte([&](TCustomEdit* aChamp) {
    aChamp->SetText("");
    for (char c : std::string("30")) f.InjecterCaractere(c);
    f.ComboMotifsAbsence->SetFocus();
  });
  Lien.Requetes.clear();
  DoubleClicListe(f, f.ListeAbsRet, "3", 1);
  DefinirCrochetSaisieOuverte(nullptr);
  EXPECT_TRUE(Lien.Requetes.empty());
}
