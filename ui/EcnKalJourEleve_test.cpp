// The day of courses over a header grid, on courses held in memory: the
// rebuild (conflicts, day boundaries, alternation split), block geometry and
// hit test, and the blocks painted offscreen.
#include "ui/EcnKalJourEleve.h"

#include <gtest/gtest.h>

#include <map>

#include "testsupport/EnvironnementUi.h"
#include "ui/DetailsCours.h"
#include "ui/EcnBlocs.h"
#include "ui/Ressources.h"
#include "ui/VclCouleurs.h"

namespace EcnKalJourEleve_test_detail {
// Fixture holding a pupil's week in maps that the day's readers consult through lambdas. A test
// fills cours, couleurs and eleves first and then triggers a rebuild, since a course is handed
// over as a copy when LireCours is called.
class JourneeCours : public EnvironnementUi {
 protected:
  void SetUp() override {
    EnvironnementUi::SetUp();
    fiche = new TForm();
    fiche->SetBounds(0, 0, 620, 420);
    grille = new TCustomGrille(fiche);
    grille->SetParent(fiche);
    grille->SetBounds(5, 5, 610, 410);
    // Five columns of eight rows match the readers below: the cell in column c and row l is week
    // place c * 8 + l, so place 20 is column 2, row 4.
    grille->GrilleAffecterNombreColonnes(5);
    grille->GrilleAffecterColonnesVisibles(5);
    grille->GrilleAffecterNombreLignes(8);
    grille->GrilleAffecterLignesVisibles(8);
    grille->GrilleAffecterTitresColonnes({"lun.", "mar.", "mer.", "jeu.", "ven."});
    grille->GrilleAffecterTitresLignes({"08h00", "09h00", "10h00", "11h00", "13h00", "14h00", "15h00", "16h00"});
    // The day view's readers and state are put back as found after the test.
    FProceduresAvant = ProceduresJourneeCours;
    FSemaineAvant = SemaineAffichee;
    FConflitAvant = ConflitPlaces;
    FCoursSelectionneAvant = CoursSelectionneBlocs;
    ConflitPlaces = false;
    SemaineAffichee = 3;
    auto& p = ProceduresJourneeCours;
    // Emptying the structure first leaves every callback not assigned below unset, so a test that
    // needs lateness, exemptions or pictures has to add it itself.
    p = {};
    // A day with neither pupil nor teacher has no source. Setting the pupil to 0 is therefore how
    // a test empties a day.
    p.AllerSource = [](uint32_t e, uint32_t pr) { return e != 0 || pr != 0; };
    // The map hands out the numbers in ascending order, so when two courses compete for a place,
    // the lower number comes first.
    p.CollecterCours = [this](uint32_t, uint32_t, uint32_t, std::vector<uint32_t>& l) {
      for (auto& [n, c] : cours) l.push_back(n);
    };
    p.LireCours = [this](uint32_t n, uint32_t, TypeCoursJournee& d) {
      auto it = cours.find(n);
      if (it == cours.end()) return false;
      d = it->second;
      return true;
    };
    // The member is read at each call, so a test can switch between one and several pupils before
    // the next rebuild.
    p.NombreElevesChoisis = [this] { return eleves; };
    p.GrilleAbsencesActive = [] { return true; };
    p.PlacesParJour = [] { return 8; };
    p.PlacesParSemaine = [] { return 40; };
    p.CouleurPlace = [this](uint8_t, int32_t place) {
      auto it = couleurs.find(place);
      return it == couleurs.end() ? GrisPlaceBlocs : it->second;
    };
  }
  void TearDown() override {
    // The form goes first, taking the grid it owns with it while the readers still point at a
    // living fixture. The saved readers then replace the lambdas, which capture this and must not
    // outlive the test.
    delete fiche;
    ProceduresJourneeCours = FProceduresAvant;
    SemaineAffichee = FSemaineAvant;
    ConflitPlaces = FConflitAvant;
    CoursSelectionneBlocs = FCoursSelectionneAvant;
    EnvironnementUi::TearDown();
  }
  TypeProceduresJourneeCours FProceduresAvant;
  uint32_t FSemaineAvant = 0, FCoursSelectionneAvant = 0;
  bool FConflitAvant = false;
  // Stores one course under its number; using the same number again replaces the earlier course.
  // The teacher and comment texts are fixed because the band test expects exactly these strings.
  void Cours(uint32_t n, int32_t place, int32_t duree, uint8_t alternance, const char* matiere) {
    TypeCoursJournee d;
    d.Place = place;
    d.Duree = duree;
    d.Alternance = alternance;
    d.Matiere = matiere;
    d.Professeurs = "M. MARTIN";
    d.Commentaire = "salle 12";
    cours[n] = d;
  }
  // (start, length, courses) of the blocks of day i.
  std::vector<std::tuple<int32_t, int32_t, std::vector<uint32_t>>> Blocs(int i) {
    std::vector<std::tuple<int32_t, int32_t, std::vector<uint32_t>>> l;
    // Blocks are numbered from 1 to Nombre(), unlike the days, which are indexed from 0.
    TKalList& b = GrilleJours(grille)[static_cast<size_t>(i)]->Blocs();
    for (int32_t k = 1; k <= b.Nombre(); ++k) l.emplace_back(b.Element(k)->Debut, b.Element(k)->Longueur, b.Element(k)->Cours);
    return l;
  }
  using B = std::vector<std::tuple<int32_t, int32_t, std::vector<uint32_t>>>;
  TForm* fiche = nullptr;
  TCustomGrille* grille = nullptr;
  std::map<uint32_t, TypeCoursJournee> cours;
  std::map<int32_t, TColor> couleurs;
  int eleves = 1;
};
}  // namespace EcnKalJourEleve_test_detail

using namespace EcnKalJourEleve_test_detail;

// Places 16 and 17 belong to the first course and 19 to the second. Place 18 is free and breaks
// the run, so the third day gets two blocks instead of one of length 4.
TEST_F(JourneeCours, DaysTakeTheirPlacesAndRebuildOnlyOnChange) {
  GrilleAffecterPremierJour(grille, 1);
  GrilleCreerJours(grille, 5);
  ASSERT_EQ(GrilleNombreJours(grille), 5);
  // Day index 2 starts at 2 * 8 = 16.
  EXPECT_EQ(GrilleJours(grille)[2]->PremierePlace(), 16);
  EXPECT_EQ(GrilleJours(grille)[2]->NombrePlaces(), 8);
  Cours(1, 16, 2, 2, "MATHS");
  Cours(2, 19, 1, 2, "ANGLAIS");
  GrilleActualiserJours(grille, 7);
  EXPECT_EQ(Blocs(2), (B{{16, 2, {1}}, {19, 1, {2}}}));
  EXPECT_TRUE(Blocs(0).empty());
  // No source, or no places per day: the day is only cleared.
  TKalJourneeCours* j = GrilleJours(grille)[2];
  j->AffecterPlacesParJour(0);
  EXPECT_TRUE(Blocs(2).empty());
  j->AffecterPlacesParJour(8);
  EXPECT_EQ(Blocs(2).size(), 2u);
  j->AffecterModeAlternance(3);  // ignored
  EXPECT_EQ(j->ModeAlternance(), 2);
  // Pupil 0 makes AllerSource answer false, which clears the two blocks although the courses are
  // still in the map.
  GrilleActualiserJour(grille, 2, 0);
  EXPECT_TRUE(Blocs(2).empty());
}

// Each case builds a day that belongs to no grid, so its number of places can be chosen freely.
// Blocks are compared in order: by start, then alternation 0 before alternation 1 when a run is
// split.
TEST_F(JourneeCours, ConflictsRunsAndAlternationSplit) {
  struct TCas {
    const char* Nom;
    std::vector<std::tuple<uint32_t, int32_t, int32_t, uint8_t>> Cours;  // number, place, length, alternation
    int Eleves;
    int32_t Places;  // places shown by the day
    B Attendu;
    bool Conflit;
  };
  // In the wrapping case the course covers places 6 to 9 of an 8-place day. Places 8 and 9 come
  // back as 0 and 1, which gives the blocks (0, 2) and (6, 2) instead of a single run of 4.
  const std::vector<TCas> lCas = {
      {"a second course on a place of one pupil is left out",
       {{1, 1, 2, 2}, {2, 2, 1, 2}}, 1, 8, {{1, 2, {1}}}, true},
      {"several pupils keep both courses in one block", {{1, 1, 2, 2}, {2, 2, 1, 2}}, 2, 8, {{1, 2, {1, 2}}}, false},
      {"overlapping courses chain into one run", {{1, 0, 2, 2}, {2, 1, 2, 2}, {3, 5, 1, 2}}, 2, 8,
       {{0, 3, {1, 2}}, {5, 1, {3}}}, false},
      {"places past the day's end wrap, and no run joins them across", {{1, 6, 4, 2}}, 1, 16,
       {{0, 2, {1}}, {6, 2, {1}}}, false},
      {"alternations 0 and 1 split into one block each", {{1, 2, 2, 0}, {2, 2, 2, 1}}, 2, 8,
       {{2, 2, {1}}, {2, 2, {2}}}, false},
      {"a course of both alternations keeps the block whole", {{1, 2, 2, 0}, {2, 2, 2, 2}}, 2, 8,
       {{2, 2, {1, 2}}}, false},
  };
  for (const TCas& c : lCas) {
    SCOPED_TRACE(c.Nom);
    cours.clear();
    for (auto [n, place, duree, alt] : c.Cours) Cours(n, place, duree, alt, "X");
    eleves = c.Eleves;
    // The flag is module state that a conflict raises, so it is lowered before each case to keep
    // one case's conflict out of the next.
    ConflitPlaces = false;
    TKalJourneeCours j;
    // The pupil is set last: until then AllerSource refuses, and the blocks are built once both
    // sizes are known.
    j.AffecterNombrePlaces(c.Places);
    j.AffecterPlacesParJour(8);
    j.AffecterEleve(5);
    std::vector<std::tuple<int32_t, int32_t, std::vector<uint32_t>>> l;
    for (int32_t k = 1; k <= j.Blocs().Nombre(); ++k) {
      TBloc* b = j.Blocs().Element(k);
      l.emplace_back(b->Debut, b->Longueur, b->Cours);
    }
    EXPECT_EQ(l, c.Attendu);
    EXPECT_EQ(ConflitPlaces, c.Conflit);
  }
}

// Place 9 with length 3 is column 1, rows 1 to 3. The test checks the shape's rectangle over these
// cells, then which block kinds take the mouse, then that a click passes through to the grid.
TEST_F(JourneeCours, BlockShapesCoverTheirCellsAndLetTheMouseThrough) {
  GrilleCreerJours(grille, 5);
  Cours(1, 9, 3, 2, "HIST-GEO");
  Cours(2, 45, 1, 2, "HORS SEMAINE");  // beyond the week's places: never laid out
  GrilleActualiserJours(grille, 7);
  ASSERT_EQ(Blocs(1).size(), 1u);
  TBloc* b = GrilleJours(grille)[1]->Blocs().Element(1);
  const TRect r = grille->RectangleZoneCellules(Point(1, 1), Point(1, 3));
  // The shape is inset by 1 pixel at the left, top and right and by 3 at the bottom.
  EXPECT_EQ(b->Forme->BoundsRect(), Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 3));
  EXPECT_TRUE(b->Forme->Visible());
  // Kinds 1 and 3 are the two that take the mouse; the other six let it through. The kind goes
  // back to 0 afterwards because the click below must reach the grid.
  for (uint8_t g = 0; g < 8; ++g) {
    b->Forme->GenreBloc = g;
    EXPECT_EQ(b->Forme->CMHitTest(), g == 1 || g == 3 ? 1 : 0) << int(g);
  }
  b->Forme->GenreBloc = 0;
  // A press on the block reaches the grid's cell under it.
  int colonne = -1, ligne = -1;
  grille->OnCliquerCellule = [&](TCustomGrille*, int c, int l, TShiftState) {
    colonne = c;
    ligne = l;
  };
  const TPoint o = b->Forme->OrigineDansFiche();
  // Five pixels above the block's bottom edge lies in the last of its three cells, hence row 3 is
  // expected and not row 1, where the block starts.
  fiche->InjecterClic(o.X + 5, o.Y + b->Forme->Height() - 5);
  EXPECT_EQ(colonne, 1);
  EXPECT_EQ(ligne, 3);
  // Length 0 or a start beyond the week: no layout.
  TBloc vide(grille, grille, 0, GrilleJours(grille)[1]);
  // Places run from 0 to 39 in a week of 40, so 40 is the first one outside it.
  vide.AffecterDebut(40);
  vide.AffecterLongueur(2);
  EXPECT_EQ(vide.Forme->BoundsRect(), Rect(0, 0, 0, 0));
}

// A block of one place has room for the subject alone, while one of three places also shows
// teachers and comment. Text mode 4 drops the comment from the same block.
TEST_F(JourneeCours, BandsShowSubjectTeachersAndCommentByLength) {
  GrilleCreerJours(grille, 5);
  Cours(1, 0, 1, 2, "MATHS");
  Cours(2, 2, 3, 2, "FRANCAIS");
  GrilleActualiserJours(grille, 7);
  // Paints block k again with recording on and returns the non-empty texts in drawing order. The
  // shape is fetched at each call, so no pointer is kept across a change of text mode.
  auto textes = [&](int k) {
    TBlocShape* f = GrilleJours(grille)[0]->Blocs().Element(k)->Forme;
    CaptureControle(f);  // sets the canvas on an image
    f->Canvas().DemarrerEnregistrement();
    f->Paint();
    std::vector<std::string> l;
    for (const OperationDessin& op : f->Canvas().Operations())
      if (op.Nom == "DrawText" && !op.Texte.empty()) l.push_back(op.Texte);
    return l;
  };
  EXPECT_EQ(textes(1), (std::vector<std::string>{"MATHS"}));
  EXPECT_EQ(textes(2), (std::vector<std::string>{"FRANCAIS", "M. MARTIN", "salle 12"}));
  GrilleAffecterModeTexte(grille, 4);
  EXPECT_EQ(textes(2), (std::vector<std::string>{"FRANCAIS", "M. MARTIN"}));
}

TEST_F(JourneeCours, PaintedWeekOfAPupil) {
  DefinirMetriquesPolice(nullptr);  // the real fonts' widths: texts must fit as drawn
  GrilleCreerJours(grille, 5);
  Cours(1, 0, 2, 2, "MATHEMATIQUES");
  Cours(2, 2, 1, 2, "ANGLAIS LV1");
  Cours(3, 9, 3, 2, "HISTOIRE-GEO");
  Cours(4, 20, 2, 2, "EPS");
  Cours(5, 28, 2, 2, "SVT");
  Cours(6, 33, 1, 2, "MUSIQUE");
  // The state is written into the map before GrilleActualiserJours, because the days work on the
  // copies read during that rebuild.
  cours[2].AvecEtat = true;
  cours[2].Etat = 1;
  cours[2].LibelleEtat = "Annul\xE9";
  // Places 0 and 1 are the whole of course 1, so its block has a single colour.
  couleurs[0] = couleurs[1] = static_cast<TColor>(0x3399FF);  // an absence on Monday morning
  couleurs[20] = couleurs[21] = static_cast<TColor>(0x66CC66);
  // Place 28 is the first of the two places of course 5, so the lateness covers half of that
  // block. Place 33 is the whole of course 6.
  ProceduresJourneeCours.RetardALaPlace = [](uint8_t, int32_t p) { return p == 28; };
  ProceduresJourneeCours.ExclusionALaPlace = [](uint8_t, int32_t p) { return p == 33; };
  ProceduresJourneeCours.DispenseEnSemaine = [](uint32_t c, uint32_t) { return c == 3; };
  GrilleActualiserJours(grille, 7);
  QImage img = CaptureControle(fiche);
  SauverPngSiDemande(fiche, "journee_cours");
  // The absent places are filled with the grid's colour, the others neutral grey.
  TBlocShape* f = GrilleJours(grille)[0]->Blocs().Element(1)->Forme;
  const TPoint o = f->OrigineDansFiche();
  EXPECT_EQ(PixelDe(img, o.X + 4, o.Y + 4), static_cast<TColor>(0x3399FF));
  TBlocShape* g = GrilleJours(grille)[1]->Blocs().Element(1)->Forme;
  const TPoint og = g->OrigineDansFiche();
  EXPECT_EQ(PixelDe(img, og.X + 4, og.Y + g->Height() - 6), GrisPlaceBlocs);
  // The exemption on a grey place is written in white.
  g->Canvas().DemarrerEnregistrement();
  g->Paint();
  // Starts false so that a missing text fails the test too. The text has to be white and slanted,
  // with an escapement of 300 tenths of a degree, that is 30 degrees.
  bool dispense = false;
  for (const OperationDessin& op : g->Canvas().Operations())
    if (op.Texte == "Dispense") dispense = op.Couleur == clWhite && op.Echappement == 300;
  EXPECT_TRUE(dispense);
}

// Follows one teacher's course through three states: details screen closed, open, and closed again
// with the course still selected. Pixels are compared at offsets from the block's origin.
TEST_F(JourneeCours, TeacherViewPicturesAndTheDetailsScreenOpenedByAClick) {
  DefinirMetriquesPolice(nullptr);
  GrilleCreerJours(grille, 5);
  Cours(1, 0, 3, 2, "PHYSIQUE");
  cours[1].Groupe = "3A";
  cours[1].CouleurMatiere = static_cast<TColor>(0x33CC33);
  cours[1].Remarque = true;
  cours[1].ElementsJoints = true;
  cours[1].MarqueSemaine = true;
  TBitmap photo(16, 16);
  photo.Image().fill(QColor(200, 0, 0));
  ProceduresJourneeCours.ImageCours = [&](uint32_t c, TBitmap& b) {
    b = photo;
    return c == 1;
  };
  // Giving the days a teacher and no pupil rebuilds them as kind 5, which the assertion below
  // confirms before any pixel is read.
  for (TKalJourneeCours* j : GrilleJours(grille)) j->AffecterProfesseur(4);
  CoursSelectionneBlocs = 0;
  TBlocShape* f = GrilleJours(grille)[0]->Blocs().Element(1)->Forme;
  ASSERT_EQ(f->GenreBloc, 5);
  const TPoint o = f->OrigineDansFiche();
  const int bas = o.Y + f->Height();
  auto couleurImage = [](const TBitmap& b, int x, int y) { return EnvironnementUi::PixelDe(b.Image(), x, y); };
  // The reference colours are read from the pictures themselves, so the checks prove where a
  // picture is drawn. The remark picture's pixel (6, 7) is looked for at (5 + 6, 5 + 7) in the
  // block.
  const TColor jaune = couleurImage(ImageVieScolaire(0), 6, 7);
  const TColor bleuInfo = couleurImage(ChargerBitmapRessource("Info"), 4, 7);
  EXPECT_EQ(ChargerBitmapRessource("Info").Width(), 16);
  EXPECT_TRUE(ImageVieScolaire(1).Empty());

  // Closed screen: grey bands, the remark picture at the top left, the week triangle, no info pictures.
  QImage img = CaptureControle(fiche);
  SauverPngSiDemande(img, "journee_professeur");
  EXPECT_EQ(PixelDe(img, o.X + 5 + 6, o.Y + 5 + 7), jaune);
  EXPECT_EQ(PixelDe(img, o.X + f->Width() - 4, bas - 3), static_cast<TColor>(0xFF6699));
  EXPECT_EQ(PixelDe(img, o.X + 5 + 8, bas - 16 - 5 + 8), GrisPlaceBlocs);
  EXPECT_EQ(PixelDe(img, o.X + 12, o.Y + 30), GrisPlaceBlocs);

  // A click on the course's last cell (the block lets it through to the grid) opens the screen.
  grille->OnCliquerCellule = [](TCustomGrille* g, int c, int l, TShiftState) {
    GrilleOuvrirDetailsCoursALaCellule(g, c, l);
  };
  int ouvertures = 0;
  std::string titre, matiere;
  bool imageVisible = false;
  QImage pendant;
  // The hook runs while the details screen is open, the one moment when the blocks can be captured
  // in that state. It ends by setting a modal result, which closes the screen and lets the click
  // return.
  DefinirCrochetFicheModale([&](TCustomForm* d) {
    ++ouvertures;
    auto* fd = dynamic_cast<TFicheDetailsCours*>(d);
    ASSERT_NE(fd, nullptr);
    titre = fd->Caption();
    matiere = fd->LabelMatiere->Caption();
    const TPoint oi = fd->Image->OrigineDansFiche();
    imageVisible = fd->Image->Visible() && PixelDe(CaptureControle(d), oi.X + 8, oi.Y + 8) == RGB(200, 0, 0);
    EXPECT_TRUE(DetailsCoursOuvert());
    pendant = CaptureControle(fiche);
    SauverPngSiDemande(fiche, "journee_professeur_details");
    SauverPngSiDemande(d, "details_cours");
    d->SetModalResult(mrCancel);
  });
  // The click falls in the third and last cell of the course, showing that any cell under a block
  // can lead to its course and not just the first.
  fiche->InjecterClic(o.X + 30, bas - 5);
  DefinirCrochetFicheModale(nullptr);
  ASSERT_EQ(ouvertures, 1);
  EXPECT_EQ(titre, "D\xE9tails du cours");
  EXPECT_EQ(matiere, "PHYSIQUE");
  EXPECT_TRUE(imageVisible);
  // Open: the subject's colour, the screen's picture and "Info" at the bottom left,
  // neither the remark picture nor the triangle.
  EXPECT_EQ(PixelDe(pendant, o.X + 12, o.Y + 30), static_cast<TColor>(0x33CC33));
  EXPECT_EQ(PixelDe(pendant, o.X + 5 + 8, bas - 16 - 5 + 8), RGB(200, 0, 0));
  // The course picture starts 5 pixels from the left and is 16 wide; with a gap of 2, "Info"
  // starts at 5 + 16 + 2 = 23.
  EXPECT_EQ(PixelDe(pendant, o.X + 23 + 4, bas - 16 - 5 + 7), bleuInfo);
  EXPECT_NE(PixelDe(pendant, o.X + 5 + 6, o.Y + 5 + 7), jaune);
  EXPECT_NE(PixelDe(pendant, o.X + f->Width() - 4, bas - 3), static_cast<TColor>(0xFF6699));
  // Pixel 2 is the innermost column of a frame 3 wide. The system colour is resolved to RGB first,
  // as a captured pixel holds a plain colour.
  EXPECT_EQ(PixelDe(pendant, o.X + 2, o.Y + 30), ColorToRGB(clHighlight)) << "the shown course framed 3 wide";

  // Closed again: the clicked course stays selected, framed in 0xFF6699 over the highlight colour.
  EXPECT_FALSE(DetailsCoursOuvert());
  EXPECT_EQ(CoursSelectionneBlocs, 1u);
  img = CaptureControle(fiche);
  EXPECT_EQ(PixelDe(img, o.X, o.Y + 30), static_cast<TColor>(0xFF6699));
  EXPECT_NE(PixelDe(img, o.X + 12, o.Y + 30), GrisPlaceBlocs);
  // An empty cell opens nothing.
  DefinirCrochetFicheModale([&](TCustomForm* d) {
    ++ouvertures;
    d->SetModalResult(mrCancel);
  });
  // Cell (2, 5) is week place 21, which no course covers, so the count of openings must stay at 1.
  const TRect vide = grille->RectangleZoneCellules(Point(2, 5), Point(2, 5));
  const TPoint og = grille->Surface()->OrigineDansFiche();
  fiche->InjecterClic(og.X + vide.Left + 5, og.Y + vide.Top + 5);
  DefinirCrochetFicheModale(nullptr);
  EXPECT_EQ(ouvertures, 1);
  // The teacher week view, once active, gives the colours itself.
  couleurs[1] = static_cast<TColor>(0x99CCFF);
  ProceduresJourneeCours.VueProfesseurActive = [] { return true; };
  EXPECT_EQ(f->CouleurPlace(1), static_cast<TColor>(0x99CCFF));
  ProceduresJourneeCours.VueProfesseurActive = [] { return false; };
  EXPECT_EQ(f->CouleurPlace(1), GrisPlaceBlocs);
  CoursSelectionneBlocs = 0;
}
