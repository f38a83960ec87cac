// The grid's days of courses from the real tables, through the grid
// preparation (day sources by selection and calendar), and the popup lists of
// subjects, teachers, classes and pupils filled from the tables and searched by
// typing on the offscreen form.
#include "tables/grille/JourneesGrille.h"

#include <gtest/gtest.h>

#include <QImage>

#include "platform/Forms.h"
#include "tables/enseignement/Cours.h"
#include "tables/enseignement/Matieres.h"
#include "tables/enseignement/Services.h"
#include "tables/grille/GrilleAbsRet.h"
#include "tables/grille/MarquesSemaine.h"
#include "tables/grille/RemplissagesSelection.h"
#include "tables/grille/testsupport/EssaiGrille.h"
#include "ui/EcnBlocs.h"
#include "ui/EcnKalJourEleve.h"
#include "ui/EcnSelection.h"
#include "ui/Grille.h"
#include "ui/vclliste.h"

namespace JourneesGrille_test_detail {
namespace DC = DispositionCours;

// Shares a form with a grid of five columns and four rows, plus empty course and subject tables,
// between the tests. The helpers write raw records and read back the blocks a day has built. Each
// test then chooses weeks and pupils, or fills a popup, and compares what the controls hold.
class TJourneesGrilleTest : public TEssaiGrille {
 protected:
  void SetUp() override {
    TEssaiGrille::SetUp();
    AssurerApplicationGraphique();
    // Fixed character sizes keep the layout, and so the click positions, independent of the
    // installed fonts.
    DefinirMetriquesPolice(std::make_shared<MetriquesFixes>(7, 14));
    for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteCours), static_cast<TUniteTable*>(&UniteMatiere)})
      u->CreerTable();
    fiche = new TForm();
    fiche->SetBounds(0, 0, 500, 300);
    grille = new TCustomGrille(fiche);
    grille->SetParent(fiche);
    grille->SetBounds(0, 0, 500, 300);
    grille->GrilleAffecterNombreColonnes(5);
    grille->GrilleAffecterNombreLignes(4);
  }
  void TearDown() override {
    // The grid was created with the form as its owner and goes with it, so it must not be deleted
    // separately.
    delete fiche;
    // The hook may still hold a lambda that refers to variables of the finished test.
    CrochetSelectionAffichee = nullptr;
    LibererSelection();
    // The shown week is a global that outlives the fixture, so it is put back to 0 for the next
    // test.
    SemaineAffichee = 0;
    DefinirMetriquesPolice(nullptr);
    TEssaiGrille::TearDown();
  }
  // Builds a zeroed record with only the code and label set, so the other fields of the subject
  // read as 0.
  uint32_t Matiere(uint32_t aIdent, const std::string& aCode, const std::string& aLibelle) {
    std::vector<uint8_t> m(DispositionMatiere::Taille, 0);
    EcrireTexte(m, DispositionMatiere::Code, aCode);
    EcrireTexte(m, DispositionMatiere::Libelle, aLibelle);
    return InsererEnregistrement(UniteMatiere, aIdent, m);
  }
  uint32_t Cours(uint32_t aIdent, uint32_t aMatiere, uint32_t aClasse, int32_t aPlace, int32_t aDuree,
                 std::initializer_list<int> aSemaines, const std::string& aTexte = {}) {
    std::vector<uint8_t> c(DC::Taille, 0);
    EcrireU32(c, DC::Matiere, aMatiere);
    EcrireU32(c, DC::Classe, aClasse);
    EcrireU32(c, DC::Place, static_cast<uint32_t>(aPlace));
    EcrireU32(c, DC::Duree, static_cast<uint32_t>(aDuree));
    // Same layout as the one read by AlternanceCoursCourant: week 4 sets the bit of value 16 in
    // byte 0, week 10 the bit of value 4 in byte 1.
    for (int w : aSemaines) c[DC::Semaines + w / 8] |= static_cast<uint8_t>(1 << (w % 8));
    EcrireTexte(c, DC::Texte, aTexte);
    return InsererEnregistrement(UniteCours, aIdent, c);
  }
  // (start, length, first course's subject) of the blocks of day i.
  std::vector<std::tuple<int32_t, int32_t, std::string>> Blocs(int i) {
    std::vector<std::tuple<int32_t, int32_t, std::string>> l;
    TKalJourneeCours* j = GrilleJours(grille)[static_cast<size_t>(i)];
    // Blocks are numbered from 1, while the grid's days are indexed from 0.
    for (int32_t k = 1; k <= j->Blocs().Nombre(); ++k) {
      TBloc* b = j->Blocs().Element(k);
      // Only the first course of a block is reported; at(0) throws if a block has none, which
      // fails the test instead of reading past the list.
      l.emplace_back(b->Debut, b->Longueur, j->DonneesCours(b->Cours.at(0))->Matiere);
    }
    return l;
  }
  using B = std::vector<std::tuple<int32_t, int32_t, std::string>>;
  TForm* fiche = nullptr;
  // Owned by fiche.
  TCustomGrille* grille = nullptr;
};
}  // namespace JourneesGrille_test_detail

using namespace JourneesGrille_test_detail;

// Follows one pupil from the class relation to the blocks of the five day columns, then changes
// the week, the selection and the first date in turn. Each of the extra courses is there to be
// left out for a different reason.
TEST_F(TJourneesGrilleTest, GridPreparationGivesTheSelectedPupilHisCoursesOfTheWeek) {
  // The relation starts on the first Monday and stays open, so the pupil belongs to the class in
  // both weeks tested.
  ASSERT_TRUE(CreerRelationClasseEleve(ClasseA, Eleve, Lundi, FinOuverteRelation));
  // A blank subject goes in ahead of the named ones, as the popup test does with its blank
  // teacher.
  const uint32_t vide = Matiere(1, "", "");
  (void)vide;
  const uint32_t maths = Matiere(2, "MATHS", "MATHEMATIQUES");
  const uint32_t anglais = Matiere(3, "ANG", "ANGLAIS");
  Cours(701, maths, ClasseA, PlaceSem(1, 0), 2, {4, 5}, "salle 12");  // Tuesday morning
  Cours(702, anglais, ClasseA, PlaceSem(2, 0), 1, {4});             // Wednesday
  Cours(703, anglais, ClasseA, PlaceSem(0, 0), 1, {5});             // Monday, week 5 only
  Cours(704, anglais, ClasseB, PlaceSem(3, 0), 1, {4});             // another class
  Cours(705, maths, ClasseA, PlaceSem(2, 2), 1, {4});               // closed Wednesday afternoon
  // The day controls have to exist before the preparation can hand them a source.
  GrilleCreerJours(grille, 5);
  Semaines({4});
  Eleves({Eleve});
  // Reads the week and the pupils chosen just above, so both have to be set first, here and in the
  // later stages.
  PreparerGrilleAbsences(grille, DomaineDeLaGrille());
  EXPECT_EQ(SemaineAffichee, 4u);
  EXPECT_EQ(GrilleJours(grille)[1]->Eleve(), Eleve);
  // Course 703 falls on this Monday but runs in week 5 only.
  EXPECT_TRUE(Blocs(0).empty());
  // Places count through the week, four to a day here: Tuesday's first place is 4, and a length of
  // 2 covers places 4 and 5.
  EXPECT_EQ(Blocs(1), (B{{4, 2, "MATHEMATIQUES"}}));
  // Only the morning course appears; course 705 lies in the closed half-day.
  EXPECT_EQ(Blocs(2), (B{{8, 1, "ANGLAIS"}}));
  // Course 704 belongs to ClasseB, which the pupil is not in.
  EXPECT_TRUE(Blocs(3).empty());
  const TypeCoursJournee* d = GrilleJours(grille)[1]->DonneesCours(GrilleJours(grille)[1]->Blocs().Element(1)->Cours[0]);
  // An assertion that stops the test, because the next line reads through the pointer.
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Commentaire, "salle 12");
  EXPECT_EQ(grille->GrilleTitresColonnes().size(), 5u);
  // Week 5: Monday's course; Tuesday's course runs in both weeks.
  Semaines({5});
  PreparerGrilleAbsences(grille, DomaineDeLaGrille());
  EXPECT_EQ(Blocs(0), (B{{0, 1, "ANGLAIS"}}));
  EXPECT_EQ(Blocs(1), (B{{4, 2, "MATHEMATIQUES"}}));
  // Two pupils: no day has a source.
  Eleves({Eleve, Eleve2});
  PreparerGrilleAbsences(grille, DomaineDeLaGrille());
  // With two pupils selected, the condition of exactly one fails and the source of the whole grid
  // is 0.
  for (TKalJourneeCours* j : GrilleJours(grille)) EXPECT_EQ(j->Eleve(), 0u);
  // One week starting before the school year: the days before its first date have none.
  Eleves({Eleve});
  Semaines({4});
  // Monday of week 4 is Lundi + 21, so Monday and Tuesday fall before this date and Wednesday is
  // the first day kept.
  Parametres().PremiereDate = Lundi + 23;  // Wednesday of week 4
  PreparerGrilleAbsences(grille, DomaineDeLaGrille());
  std::vector<uint32_t> sources;
  for (TKalJourneeCours* j : GrilleJours(grille)) sources.push_back(j->Eleve());
  // Columns 0 and 1 stand for days 21 and 22 and are cleared; day 23 equals the first date and
  // stays.
  EXPECT_EQ(sources, (std::vector<uint32_t>{0, 0, Eleve, Eleve, Eleve}));
}

// Checks the paint path of block kind 6 by recording the drawing operations of one block, without
// comparing pixels.
TEST_F(TJourneesGrilleTest, PupilWeekViewPaintsItsColoursAndMarkedSlots) {
  ASSERT_TRUE(CreerRelationClasseEleve(ClasseA, Eleve, Lundi, FinOuverteRelation));
  const uint32_t maths = Matiere(2, "MATHS", "MATHEMATIQUES");
  // Three places long, so that the block has one plain slot, one late slot and one excluded slot.
  Cours(701, maths, ClasseA, PlaceSem(1, 0), 3, {4});
  // Kept to be restored at the end, since this global is shared with the other tests.
  const uint8_t active = GrilleActive;
  GrilleActive = 0;  // not the absence grid: the pupil week view's blocks
  DescripteurVueSemaine.Ensembles = {std::set<int32_t>{2}, std::set<int32_t>{3}, std::set<int32_t>{}};
  // Set by hand, because this test gives the days their pupil directly and skips the grid
  // preparation.
  SemaineAffichee = 4;
  GrilleCreerJours(grille, 5);
  GrilleActualiserJours(grille, Eleve);
  // Stops the test if the block is missing, since the next line takes its shape.
  ASSERT_EQ(Blocs(1), (B{{4, 3, "MATHEMATIQUES"}}));
  TBlocShape* f = GrilleJours(grille)[1]->Blocs().Element(1)->Forme;
  // Kind 6 is what leads the colour, late and exclusion procedures to the week view's data instead
  // of the grid's.
  EXPECT_EQ(f->GenreBloc, 6);
  CaptureControle(f);
  // Recording has to start before Paint, or the list of operations would miss the drawing.
  f->Canvas().DemarrerEnregistrement();
  f->Paint();
  std::vector<std::string> textes;
  std::vector<TColor> remplissages;
  for (const OperationDessin& op : f->Canvas().Operations()) {
    if (op.Nom == "DrawText" && !op.Texte.empty()) textes.push_back(op.Texte);
    // Only the first fill is kept: it is compared below with the colour of the block's first
    // place.
    if (op.Nom == "FillRect" && remplissages.empty()) remplissages.push_back(op.Couleur);
  }
  // Slot 0 in the week view's colour with the subject, slot 1 late (first set), slot 2 excluded (second set).
  EXPECT_EQ(textes, (std::vector<std::string>{"MATHEMATIQUES", "Un retard", "Exclusion"}));
  ASSERT_FALSE(remplissages.empty());
  EXPECT_EQ(remplissages[0], static_cast<TColor>(CouleurPlaceSemaine(PlaceSem(1, 0))));
  // Both globals go back to their earlier state, so later tests do not see the marked slots.
  DescripteurVueSemaine = {};
  GrilleActive = active;
}

// Fills the popups of four kinds from small tables, types into the real form and checks both the
// listed rows and the chosen one. A second part checks how the current service changes the teacher
// lists.
TEST_F(TJourneesGrilleTest, PopupListsFilledFromTheTablesAndSearchedByTyping) {
  // A full copy, put back on the last line, because the options are global.
  const auto options = OptionsGenreSelection;
  // These are the five kinds prepared in this test.
  for (int g : {5, 8, 9, 11, 13}) OptionsGenreSelection[static_cast<size_t>(g)][1] = 0;
  auto professeur = [](uint32_t aIdent, const std::string& aNom, bool aMasque) {
    std::vector<uint8_t> p(DispositionProfesseur::Taille, 0);
    EcrireTexte(p, DispositionProfesseur::Nom, aNom);
    p[DispositionProfesseur::Masque] = aMasque;
    return InsererEnregistrement(UniteProfesseur, aIdent, p);
  };
  professeur(900, "", false);  // the reserved first record
  const uint32_t dupont = professeur(901, "DUPONT", false);
  // The hidden flag is set: this teacher has to be missing from the lists below.
  professeur(902, "DURAND", true);
  const uint32_t martin = professeur(903, "MARTIN", false);
  // Inserted after MARTIN but expected before it, which shows that the rows follow the names and
  // not the record order.
  const uint32_t bernard = professeur(904, "BERNARD", false);
  const auto P = [](uint32_t n) { return static_cast<int32_t>(n); };
  auto classe = [](uint32_t aIdent, const std::string& aNom) {
    std::vector<uint8_t> c(DispositionClasse::Taille, 0);
    EcrireTexte(c, DispositionClasse::Nom, aNom);
    return InsererEnregistrement(UniteClasse, aIdent, c);
  };
  classe(83, "5A");
  const uint32_t c6 = classe(84, "6C");
  Matiere(1, "", "");
  Matiere(2, "ANG", "ANGLAIS");
  const uint32_t francais = Matiere(3, "FRANC", "FRANCAIS");
  Matiere(4, "MATHS", "MATHEMATIQUES");
  // Kind, typed text, expected rows (record numbers in list order), expected choice.
  struct TCas {
    uint8_t Genre;
    const char* Tape;
    std::vector<int32_t> Lignes;
    int32_t Choisi;
  };
  const std::vector<TCas> lCas = {
      {8, "dur", {P(bernard), P(dupont), P(martin)}, P(martin)},  // DURAND is hidden: the next listed teacher
      {8, "b", {P(bernard), P(dupont), P(martin)}, P(bernard)},
      {13, "6", {static_cast<int32_t>(ClasseB), 3, 4}, static_cast<int32_t>(c6)},
      {5, "fr", {2, 3, 4}, static_cast<int32_t>(francais)},
  };
  // Each popup is typed in more than a second after the previous one.
  uint64_t maintenant = 0;
  // The clock reads a local variable by reference, so it is removed after the loop, before that
  // variable disappears.
  DefinirHorlogeListe([&] { return maintenant; });
  for (const TCas& c : lCas) {
    SCOPED_TRACE(std::to_string(c.Genre) + " " + c.Tape);
    // Moves the clock on by two seconds, so the letters typed in this popup start a new search.
    maintenant += 2000;
    PreparerSelection(c.Genre, 0, false, false);
    std::vector<int32_t> lignes;
    for (int32_t r = 1; r <= NombreLignesVisibles(); ++r) {
      // Moves the selection table to row r; TableSelection then shows that row's fields.
      PositionnerLigneSelection(r);
      lignes.push_back(TableSelection->Numero);
    }
    EXPECT_EQ(lignes, c.Lignes);
    // Runs once the popup is shown, so it has to be in place before ExecuterSelection. It plays
    // the user's part: the typed letters, then Return.
    CrochetSelectionAffichee = [&](TFicheSelection* f) {
      for (const char* t = c.Tape; *t; ++t) f->InjecterCaractere(*t);
      f->InjecterTouche(VK_RETURN);
      // If Return did not close the form, Escape does, so a failed search ends with a result other
      // than mrOk instead of leaving the popup open.
      if (f->ModalResult() == mrNone) f->InjecterTouche(VK_ESCAPE);
    };
    ASSERT_EQ(ExecuterSelection({}, NombreLignesVisibles(), 0, nullptr, false, false), mrOk);
    // The form only knows the selected row; moving the table to it gives the record number to
    // compare.
    ASSERT_TRUE(PositionnerLigneSelection(FicheSelection()->ListeSelection->GetLigneSelectionnee(1)));
    EXPECT_EQ(TableSelection->Numero, c.Choisi);
  }
  DefinirHorlogeListe(nullptr);

  // The current service (taught by DUPONT, principal): kind 9 marks its teacher,
  // kind 11 lists the teachers that are not its own.
  std::vector<uint8_t> sv(DispositionService::Taille, 0);
  sv[DispositionService::Principal] = 1;
  EcrireU32(sv, DispositionService::Professeur, dupont);
  // A record number of 0 means the insertion failed.
  ASSERT_NE(InsererEnregistrement(UniteService, 401, sv), 0u);
  // Lists the visible rows of a kind with their mark. The rows are filled again on each call, from
  // the service current at that moment.
  auto marques = [](uint8_t aGenre) {
    PreparerSelection(aGenre, 0, false, false);
    std::vector<std::pair<int32_t, bool>> l;
    for (int32_t r = 1; r <= NombreLignesVisibles(); ++r) {
      PositionnerLigneSelection(r);
      l.emplace_back(TableSelection->Numero, TableSelection->Marque != 0);
    }
    return l;
  };
  EXPECT_EQ(marques(9), (std::vector<std::pair<int32_t, bool>>{{P(bernard), false}, {P(dupont), true}, {P(martin), false}}));
  // DUPONT teaches the service and drops out; DURAND stays hidden as in the other lists.
  EXPECT_EQ(marques(11), (std::vector<std::pair<int32_t, bool>>{{P(bernard), false}, {P(martin), false}}));
  OptionsGenreSelection = options;
}

// Checks the tree of the pupil popup: first for a class, opened with real clicks, then for a
// group, where the rows are arranged differently.
TEST_F(TJourneesGrilleTest, PupilPopupListsClasslessPupilsThenClassHeaders) {
  ASSERT_TRUE(CreerRelationClasseEleve(ClasseA, Eleve, Lundi, FinOuverteRelation));
  // The date range covers the relation created above; the group flag is off until the second half.
  ContexteSelectionEleves = {Lundi, Lundi + 300, false};
  UniteClasse.AllerA(ClasseB);  // the current class is not listed
  PreparerSelection(15, 0, false, false);
  std::vector<std::tuple<int32_t, bool, bool>> lignes;  // number, header, visible
  // Runs until no row is left, so it also lists rows that are not visible, unlike the loops up to
  // NombreLignesVisibles.
  for (int32_t r = 1; PositionnerLigneSelection(r); ++r)
    lignes.emplace_back(TableSelection->Numero, TableSelection->EnTete != 0, TableSelection->Visible != 0);
  // Eleve2 has no class yet and comes first, without a header. Eleve is under the closed header of
  // ClasseA, so the row exists but is not visible.
  EXPECT_EQ(lignes, (std::vector<std::tuple<int32_t, bool, bool>>{
                        {static_cast<int32_t>(Eleve2), false, true},
                        {static_cast<int32_t>(ClasseA), true, true},
                        {static_cast<int32_t>(Eleve), false, false}}));
  // Opening the class and choosing its pupil.
  CrochetSelectionAffichee = [](TFicheSelection* f) {
    TKalStringList* l = f->ListeSelection->Liste();
    // The cell's rectangle is relative to the list, so the list's origin in the form is added; 3
    // pixels more land inside the cell.
    auto clic = [&](int r) {
      const TRect c = l->RectangleCellule(0, r);
      const TPoint o = l->OrigineDansFiche();
      f->InjecterClic(o.X + c.Left + 3, o.Y + c.Top + 3);
    };
    // Row 0 is the pupil without a class and row 1 the header of ClasseA. Opening it makes Eleve
    // visible as row 2, so the order of the two clicks matters.
    clic(1);
    clic(2);
    f->InjecterTouche(VK_RETURN);
    if (f->ModalResult() == mrNone) f->InjecterTouche(VK_ESCAPE);
  };
  ASSERT_EQ(ExecuterSelection({}, NombreLignesVisibles(), 0, nullptr, false, false), mrOk);
  ASSERT_TRUE(PositionnerLigneSelection(FicheSelection()->ListeSelection->GetLigneSelectionnee(1)));
  EXPECT_EQ(TableSelection->Numero, static_cast<int32_t>(Eleve));

  // Group context: the classes of the group's pupils first (in context), the
  // group's own pupils left out; a header of kind 12.
  ASSERT_TRUE(CreerRelationClasseEleve(ClasseB, Eleve2, Lundi, FinOuverteRelation));
  std::vector<uint8_t> g(DispositionGroupe::Taille, 0);
  EcrireTexte(g, DispositionGroupe::Nom, "LATIN");
  const uint32_t groupe = InsererEnregistrement(UniteGroupe, 71, g);
  ASSERT_TRUE(CreerRelationGroupeEleve(groupe, Eleve2, Lundi, FinOuverteRelation));
  // The group has to be the current record, since the context only carries a flag and not its
  // number.
  UniteGroupe.AllerA(groupe);
  ContexteSelectionEleves.Groupe = true;
  PreparerSelection(15, 0, false, false);
  std::vector<std::tuple<int32_t, bool, bool, int>> l2;  // number, header, context, kind
  for (int32_t r = 1; PositionnerLigneSelection(r); ++r)
    l2.emplace_back(TableSelection->Numero, TableSelection->EnTete != 0, TableSelection->Contexte != 0,
                    TableSelection->Genre);
  // ClasseB leads because its pupil Eleve2 is in the group, yet has no pupil row, as Eleve2 is
  // left out. ClasseA follows out of context with Eleve, a row of kind 15.
  EXPECT_EQ(l2, (std::vector<std::tuple<int32_t, bool, bool, int>>{
                    {static_cast<int32_t>(ClasseB), true, true, 12},
                    {static_cast<int32_t>(ClasseA), true, false, 12},
                    {static_cast<int32_t>(Eleve), false, false, 15}}));
  EXPECT_TRUE(FicheSelection()->ContexteGroupe);
  // The context is global and would otherwise keep the group mode for the next test.
  ContexteSelectionEleves = {};
}

// Checks the title, the order of the reasons and the choice of a row by a click, both for the
// unknown reason and for a stored one.
TEST_F(TJourneesGrilleTest, AbsenceReasonPopupOffersTheUnknownReasonFirst) {
  std::vector<uint8_t> m(DispositionMotifAbsence::Taille, 0);
  EcrireTexte(m, DispositionMotifAbsence::Code, "MA");
  EcrireTexte(m, DispositionMotifAbsence::Nom, "Maladie");
  EcrireU32(m, DispositionMotifAbsence::Couleur, 0x3399FF);
  // The buffer is used again for the second reason: only the code and name are rewritten, so the
  // colour stays the same.
  const uint32_t maladie = InsererEnregistrement(UniteMotifAbsence, 63, m);
  EcrireTexte(m, DispositionMotifAbsence::Code, "AA");
  EcrireTexte(m, DispositionMotifAbsence::Nom, "Autre");
  const uint32_t autre = InsererEnregistrement(UniteMotifAbsence, 64, m);
  std::vector<int32_t> lignes;
  std::string titre;
  // Opens the popup, clicks the given row and returns the chosen number, or -1 when the popup was
  // cancelled. It cannot use 0 for that, as 0 is the unknown reason.
  auto choisir = [&](int aLigne) {
    CrochetSelectionAffichee = [&, aLigne](TFicheSelection* f) {
      titre = f->Caption();
      lignes.clear();
      // Leaves the table on its last row; the click and the lookup after closing set the position
      // again.
      for (int32_t r = 1; PositionnerLigneSelection(r); ++r) lignes.push_back(TableSelection->Numero);
      SauverPngSiDemande(f, "selection_motifs");
      TKalStringList* l = f->ListeSelection->Liste();
      const TRect c = l->RectangleCellule(1, aLigne);
      const TPoint o = l->OrigineDansFiche();
      f->InjecterClic(o.X + c.Left + 3, o.Y + c.Top + 3);
      f->InjecterTouche(VK_RETURN);
      if (f->ModalResult() == mrNone) f->InjecterTouche(VK_ESCAPE);
    };
    const bool ok = SelectionnerMotifAbsence();
    return ok && PositionnerLigneSelection(FicheSelection()->ListeSelection->GetLigneSelectionnee(1))
               ? TableSelection->Numero
               : -1;
  };
  EXPECT_EQ(choisir(0), 0);  // "Motif non connu"
  // The accented letter is the single byte E9; the escape ends there because the next character,
  // l, is not a hexadecimal digit.
  EXPECT_EQ(titre, "S\xE9lectionner");
  // The reasons by code (the fixture's two have none).
  EXPECT_EQ(lignes, (std::vector<int32_t>{0, static_cast<int32_t>(Motif), static_cast<int32_t>(MotifNonCompte),
                                          static_cast<int32_t>(autre), static_cast<int32_t>(maladie)}));
  // Rows count from 0, after the unknown reason and the fixture's two: code AA is row 3 and MA row
  // 4, although MA was inserted first.
  EXPECT_EQ(choisir(4), static_cast<int32_t>(maladie));
}
