// Groups and dated memberships: images, the membership algebra of adding and
// removing periods, the queries over a period and the orders sent to the server.
#include "tables/enseignement/Groupes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/EssaiDevoirs.h"
#include "tables/enseignement/LiensEnseignement.h"
#include "tables/enseignement/Matieres.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/Professeurs.h"
#include "tables/references/Matieres.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"
#include "tables/testsupport/ServeurRefusant.h"
#include "tables/viescolaire/EssaiVieScolaire.h"

namespace Groupes_test_detail {
namespace R = DispositionRelationGroupeEleve;
using TPeriodes = std::vector<std::pair<double, double>>;

// The pupil's periods in the group, in end order.
TPeriodes Periodes(uint32_t aEleve, uint32_t aGroupe) {
  // The walk gives the end order and nothing is sorted here, so an expected list must be written
  // with the earliest end first.
  TPeriodes r;
  // The walk takes a plain function and a void pointer, so its callback captures nothing. The two
  // filters and the result travel in this struct, which lives on the stack for the length of the
  // walk.
  struct D {
    uint32_t Eleve, Groupe;
    TPeriodes* r;
  } d{aEleve, aGroupe, &r};
  UniteRelationGroupeEleve.PourChaque(
      4,
      [](void* p) {
        auto* d = static_cast<D*>(p);
        const uint8_t* e = UniteRelationGroupeEleve.Enregistrement();
        uint32_t g, el;
        double a, b;
        // Fields are copied out of the raw record bytes with memcpy, which needs no alignment and
        // breaks no aliasing rule.
        std::memcpy(&g, e + R::Groupe, 4);
        std::memcpy(&el, e + R::Eleve, 4);
        std::memcpy(&a, e + R::Debut, 8);
        std::memcpy(&b, e + R::Fin, 8);
        // The links stored in a membership are record numbers, so callers pass what
        // InsererEnregistrement returned (Groupe, Eleve) and not the idents 41 or 501.
        if (g == d->Groupe && el == d->Eleve) d->r->push_back({a, b});
        // False lets the walk go on. Returning true would end it at the first membership and hide
        // the second half of a cut period.
        return false;
      },
      &d);
  return r;
}

// Two groups (idents 41 and 42) and two pupils (501 and 502) without memberships. The members hold
// record numbers, while images and orders carry idents, so a test that compares both also checks
// the translation. Changes are made in the local tables until a test sets lien.Connecte.
class TableGroupeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CompteursArticles[0].fill(0);  // the images below expect idents from 1
    UniteGroupe.CreerTable();
    UniteEleve.CreerTable();
    UniteRelationGroupeEleve.CreerTable();
    CompteursArticles[static_cast<size_t>(SlotBaseCourant())].fill(0);  // idents from 1
    // Zeroed, so flag A, the mark and the notation kind start at 0; the test of the notation order
    // relies on that starting kind.
    std::vector<uint8_t> g(DispositionGroupe::Taille, 0);
    EcrireTexte(g, DispositionGroupe::Nom, "ANGLAIS 2");
    Groupe = InsererEnregistrement(UniteGroupe, 41, g);
    Autre = InsererEnregistrement(UniteGroupe, 42, {});
    Eleve = InsererEnregistrement(UniteEleve, 501, {});
    Eleve2 = InsererEnregistrement(UniteEleve, 502, {});
  }
  // Tables, ident counters and the teacher file mode are globals that outlive the fixture. Left as
  // they are, they would change the idents and images that the next test expects.
  void TearDown() override {
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
    CompteursArticles[0].fill(0);
    ModeFichierProfesseur = false;
  }
  // Built with false: routines then change the tables themselves. Once Connecte is true, the
  // orders are captured in Requetes and the tables stay as they were.
  TCaptureLien lien{false};
  uint32_t Groupe = 0, Autre = 0, Eleve = 0, Eleve2 = 0;
};
}  // namespace Groupes_test_detail

using namespace Groupes_test_detail;

// A group image is its record from offset 8 moved to 4, behind the ident: name 8 to 4, flag A 25
// to 21, mark 26 to 22, kind 27 to 23, hence 24 bytes for a record of 28.
TEST_F(TableGroupeTest, ImagesAtTheirOffsets) {
  ASSERT_TRUE(UniteGroupe.AllerA(Groupe));
  // Cleared on purpose: the 1 found later at byte 21 can then come only from the step that runs
  // before a listed record is written.
  UniteGroupe.Enregistrement()[DispositionGroupe::DrapeauA] = 0;
  UniteGroupe.Enregistrement()[DispositionGroupe::Marque] = 5;
  UniteGroupe.Enregistrement()[DispositionGroupe::GenreNotation] = 4;
  EXPECT_EQ(ImageCourante(UniteGroupe), TImageEssai(24).U32(0, 41).Texte(4, "ANGLAIS 2").U8(22, 5).U8(23, 4).Octets);
  // Through an ident list in a teacher file every group has flag A.
  XiModifier(UniteGroupe.Handle());
  ModeFichierProfesseur = true;
  TypeLongSet l;
  // The set lists ident 41 alone, so the section holds one image of 24 bytes and group 42 is left
  // out. The set is freed as soon as the section has been built, since the text does not need it.
  LongSetAjouter(41, l);
  const std::string s = SectionTable(UniteGroupe, &l);
  LongSetLiberer(l);
  // An assertion that stops the test, because the next check reads byte 21 and a shorter section
  // would be read out of bounds.
  ASSERT_EQ(s.size(), 24u);
  EXPECT_EQ(s[21], 1);

  // Creating leaves the new membership current, which is why its image can be taken without going
  // to it first. Its ident is 1 because the counters were reset in SetUp.
  ASSERT_TRUE(CreerRelationGroupeEleve(Groupe, Eleve, 46000, 46010));
  EXPECT_EQ(ImageCourante(UniteRelationGroupeEleve),
            TImageEssai(32).U32(0, 1).U32(4, 41).U32(8, 501).Double(16, 46000).Double(24, 46010).Octets);
  // The pupil gone: its link is written as 0.
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  // Only the pupil is deleted. The membership remains the current record of its own table, and its
  // link is resolved again when the image is written.
  XiSupprimer(UniteEleve.Handle());
  EXPECT_EQ(ImageCourante(UniteRelationGroupeEleve),
            TImageEssai(32).U32(0, 1).U32(4, 41).Double(16, 46000).Double(24, 46010).Octets);
}

// Both ends of a period are included, so 1-9 and 10-20 touch (9 + 1 = 10) and become 1-20, while
// 1-5 and 10-20 leave days 6 to 9 open and stay two memberships.
TEST_F(TableGroupeTest, AddingPeriodsMergesThem) {
  struct Cas {
    double Debut, Fin;  // existing membership
    double AjoutDebut, AjoutFin;
    TPeriodes Attendu;
  };
  const Cas lCas[] = {
      {1, 9, 10, 20, {{1, 20}}},          {5, 30, 5, 8, {{5, 30}}},
      {15, 30, 10, 20, {{10, 30}}},       {1, 30, 10, 20, {{1, 30}}},  // already covered: nothing added
      {10, 12, 1, 30, {{1, 30}}},                                      // inside the new period
      {1, 5, 10, 20, {{1, 5}, {10, 20}}},                              // not adjacent: two periods
  };
  for (const Cas& c : lCas) {
    // Creating the table again empties it, so each case starts without the memberships of the one
    // before.
    UniteRelationGroupeEleve.CreerTable();
    ASSERT_TRUE(CreerRelationGroupeEleve(Groupe, Eleve, c.Debut, c.Fin));
    // Days 1 to 100 cover the periods of the cases: a merge that forgot to compare the group would
    // swallow or stretch this membership.
    ASSERT_TRUE(CreerRelationGroupeEleve(Autre, Eleve, 1, 100));  // another group stays as it is
    // True also when the days were already covered, as with 10-20 added to 1-30: the result tells
    // that the pupil is in the group, not that something was written.
    EXPECT_TRUE(AjouterEleveAuGroupe(Eleve, Groupe, c.AjoutDebut, c.AjoutFin));
    EXPECT_EQ(Periodes(Eleve, Groupe), c.Attendu) << c.Debut << "-" << c.Fin << " + " << c.AjoutDebut;
    EXPECT_EQ(Periodes(Eleve, Autre), (TPeriodes{{1, 100}}));
  }
  // A reversed period adds nothing.
  UniteRelationGroupeEleve.CreerTable();
  // The start is after the end, so the call is refused before a membership is made, and the table
  // just created stays empty.
  EXPECT_FALSE(AjouterEleveAuGroupe(Eleve, Groupe, 20, 10));
  EXPECT_EQ(UniteRelationGroupeEleve.Nombre(), 0u);
}

// A cut ends the first part the day before the removed period and starts the second the day after:
// 10-12 out of 1-30 leaves 1-9 and 13-30. One call may meet several memberships: 5-25 shortens 1-9
// to 1-4 and 20-30 to 26-30.
TEST_F(TableGroupeTest, RemovingCutsAndKeepsTheDaysOutside) {
  struct Cas {
    TPeriodes Avant;
    double Debut, Fin;
    TPeriodes Attendu;
  };
  const Cas lCas[] = {
      {{{1, 30}}, 10, 12, {{1, 9}, {13, 30}}},
      {{{1, 30}}, 1, 30, {}},
      {{{1, 30}}, 0, 40, {}},
      {{{1, 30}}, 1, 12, {{13, 30}}},
      {{{1, 30}}, 20, 40, {{1, 19}}},
      {{{1, 9}, {20, 30}}, 5, 25, {{1, 4}, {26, 30}}},
      {{{1, 9}}, 10, 20, {{1, 9}}},
  };
  for (const Cas& c : lCas) {
    UniteRelationGroupeEleve.CreerTable();
    for (auto [a, b] : c.Avant) ASSERT_TRUE(CreerRelationGroupeEleve(Groupe, Eleve, a, b));
    // Same group and same days as the first case, but another pupil: it shows that the cut is
    // limited to the pupil named.
    ASSERT_TRUE(CreerRelationGroupeEleve(Groupe, Eleve2, 1, 30));
    RetirerEleveDuGroupe(Eleve, Groupe, c.Debut, c.Fin);
    EXPECT_EQ(Periodes(Eleve, Groupe), c.Attendu) << c.Debut << "-" << c.Fin;
    EXPECT_EQ(Periodes(Eleve2, Groupe), (TPeriodes{{1, 30}}));
  }
}

TEST_F(TableGroupeTest, PupilsAndGroupsOverAPeriod) {
  // The pupil with the higher ident is entered first, so the ascending order expected in collect
  // mode cannot come from the order of insertion.
  ASSERT_TRUE(CreerRelationGroupeEleve(Groupe, Eleve2, 1, 9));
  ASSERT_TRUE(CreerRelationGroupeEleve(Groupe, Eleve, 5, 9));
  ASSERT_TRUE(CreerRelationGroupeEleve(Groupe, Eleve, 20, 30));
  ASSERT_TRUE(CreerRelationGroupeEleve(Autre, Eleve, 1, 3));
  // The group is not a parameter here: the query works on the current group, so UniteGroupe must
  // be positioned before this helper is called. The comma expression stores the ident, then
  // returns false to continue.
  auto lIdents = [](bool aDirect, double a, double b) {
    std::vector<uint32_t> r;
    PourChaqueEleveDeGroupe(
        [](void* d) { return static_cast<std::vector<uint32_t>*>(d)->push_back(UniteEleve.Ident()), false; }, &r,
        aDirect, a, b);
    return r;
  };
  ASSERT_TRUE(UniteGroupe.AllerA(Groupe));
  EXPECT_EQ(lIdents(false, 1, 30), (std::vector<uint32_t>{501, 502}));  // collected: ascending, once each
  // Pupil 501 comes twice, for 5-9 and 20-30, and pupil 502 once, for 1-9.
  EXPECT_EQ(lIdents(true, 1, 30).size(), 3u);                           // direct: once per membership
  // Days 10 to 19 fall exactly between the memberships, so neither pupil is met. The next check
  // shares only day 30 with 20-30, and that one day is enough.
  EXPECT_EQ(lIdents(false, 10, 19), std::vector<uint32_t>{});
  EXPECT_EQ(lIdents(false, 30, 40), std::vector<uint32_t>{501});

  // The membership questions below are about the current pupil; only the group is passed to them.
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  // Day 9 is the last day of 5-9 and the first of the period asked for, so one shared day counts.
  // From day 10 to 19 there is none.
  EXPECT_TRUE(EleveDansGroupe(Groupe, 9, 15));
  EXPECT_FALSE(EleveDansGroupe(Groupe, 10, 19));
  EXPECT_TRUE(EleveDansGroupeALaDate(Autre, 3));
  EXPECT_FALSE(EleveDansGroupeALaDate(Autre, 4));
  std::vector<uint32_t> g;
  PourChaqueGroupeDEleve(
      [](void* d) { return static_cast<std::vector<uint32_t>*>(d)->push_back(UniteGroupe.Ident()), false; }, &g, false,
      1, 30);
  // Group 41 appears once although the pupil has two memberships in it, and 42 comes from the
  // short membership 1-3.
  EXPECT_EQ(g, (std::vector<uint32_t>{41, 42}));
}

// Shorten and delete before lengthen and create: no day is held twice at any step.
TEST_F(TableGroupeTest, AMembershipCutOrMergedHoldsNoDayTwiceAtAnyStep) {
  ASSERT_TRUE(CreerRelationGroupeEleve(Groupe, Eleve, 1, 30));
  // Kept now because the next two creations move the current membership, and the cut below must
  // start from this one.
  const uint32_t n = UniteRelationGroupeEleve.NumeroCourant();
  ASSERT_TRUE(CreerRelationGroupeEleve(Groupe, Eleve2, 1, 9));
  ASSERT_TRUE(CreerRelationGroupeEleve(Groupe, Eleve2, 10, 30));
  // The memberships above were made locally. From here on the same routines send orders, whose
  // sequence is what this test looks at.
  lien.Connecte = true;
  // A cut inside: shortened first, then the part after it (refused).
  lien.CodesRefuses = {0x80370100};
  ASSERT_TRUE(UniteRelationGroupeEleve.AllerA(n));
  const TDateTime S = 10, E = 12;
  ReduireRelationGroupeEleve(&S, &E);
  // Only the first two orders are fixed here. What is sent after the refusal, to take the
  // shortening back, is checked with the refusing server further down.
  ASSERT_GE(lien.Requetes.size(), 2u);
  EXPECT_NE(lien.Requetes[0].Code, 0x80370100u);
  EXPECT_EQ(lien.Requetes[1].Code, 0x80370100u);
  // A merge: the earlier one deleted, the later one not lengthened: the earlier one made again.
  lien.Requetes.clear();
  lien.CodesRefuses = {0x80370201};
  FusionnerRelationsGroupeEleve(Eleve2, Groupe);
  // The memberships 1-9 and 10-30 touch. The first is deleted before the second is lengthened to
  // 1-30, otherwise days 1 to 9 would be held twice for a moment. As the lengthening is refused,
  // the deleted one has to be created again.
  ASSERT_EQ(lien.Requetes.size(), 3u);
  EXPECT_EQ(lien.Requetes[0].Code, 0x80370300u);
  EXPECT_EQ(lien.Requetes[1].Code, 0x80370201u);
  EXPECT_EQ(lien.Requetes[2].Code, 0x80370100u);
  // Accepted: the delete first, then the later one.
  lien.Requetes.clear();
  lien.CodesRefuses.clear();
  // The same call can be repeated because captured orders leave the local table alone: both
  // memberships are still there to merge.
  FusionnerRelationsGroupeEleve(Eleve2, Groupe);
  ASSERT_EQ(lien.Requetes.size(), 2u);
  EXPECT_EQ(lien.Requetes[0].Code, 0x80370300u);
  EXPECT_EQ(lien.Requetes[1].Code, 0x80370201u);
}

TEST_F(TableGroupeTest, OrdersSentToTheServer) {
  lien.Connecte = true;
  lien.OctetsReponse = {7, 0, 0, 0};
  EXPECT_TRUE(CreerRelationGroupeEleve(Groupe, Eleve, 46000, 46010));
  EXPECT_TRUE(AjouterEleveAuGroupe(Eleve, Groupe, 46020, 46030));
  ASSERT_EQ(lien.Requetes.size(), 2u);
  EXPECT_EQ(lien.Requetes[0].Code, 0x80370100u);
  // The 24 bytes are idents, not record numbers: group 41 at 0, pupil 501 at 4, then the start at
  // 8 and the end at 16. The membership has no ident yet, so none is sent.
  EXPECT_EQ(lien.Requetes[0].Donnees,
            (TImageEssai(24).U32(0, 41).U32(4, 501).Double(8, 46000).Double(16, 46010).Octets));
  // Adding goes out as one order under its own code, with the same layout as a creation but with
  // Attente set.
  EXPECT_EQ(lien.Requetes[1].Code, 0x80370101u);
  EXPECT_TRUE(lien.Requetes[1].Attente);
  EXPECT_EQ(lien.Requetes[1].Donnees,
            (TImageEssai(24).U32(0, 41).U32(4, 501).Double(8, 46020).Double(16, 46030).Octets));
  EXPECT_EQ(UniteRelationGroupeEleve.Nombre(), 0u);  // nothing done here

  // The notation kind: nothing sent when unchanged, one byte otherwise.
  ASSERT_TRUE(UniteGroupe.AllerA(Groupe));
  EXPECT_FALSE(ModifierGenreNotationGroupe(0));
  EXPECT_TRUE(ModifierGenreNotationGroupe(2));
  // Three orders in total, so the call with the unchanged kind 0 sent nothing and the one with 2
  // sent exactly one.
  ASSERT_EQ(lien.Requetes.size(), 3u);
  EXPECT_EQ(lien.Requetes[2].Code, 0x80140202u);
  // The group is named by its ident in the order's value, which leaves the data as the single byte
  // of the new kind.
  EXPECT_EQ(lien.Requetes[2].Valeur, 41u);
  EXPECT_EQ(lien.Requetes[2].Donnees, std::vector<uint8_t>{2});
}

// With the tables freed, record number 1 leads nowhere and there is no current record. The
// routines must then return false or do nothing, without reading a record.
TEST_F(TableGroupeTest, EveryRoutineSafeWithoutTables) {
  for (TUniteTable* u : UnitesTables()) u->LibererTable();
  EXPECT_FALSE(CreerRelationGroupeEleve(1, 1, 1, 2));
  EXPECT_FALSE(AjouterEleveAuGroupe(1, 1, 1, 2));
  RetirerEleveDuGroupe(1, 1, 1, 2);
  ReduireRelationGroupeEleve(nullptr, nullptr);
  FusionnerRelationsGroupeEleve(1, 1);
  EXPECT_FALSE(EleveDansGroupe(1, 1, 2));
  EXPECT_FALSE(DefinirMarqueGroupe(1));
  EXPECT_FALSE(ModifierGenreNotationGroupe(1));
  EXPECT_EQ(SectionTable(UniteRelationGroupeEleve), "");
}

// Group services follow their pupils' classes: a class part per class, the
// group's notation kind, the marks of removed days; over the school-life
// fixture (pupils, classes, dated class memberships).
namespace Groupes_test_detail {
namespace S = DispositionService;
// Pupil Eleve is in class A (kind 1) and Eleve2 in class B (kind 2) for the whole year, and one
// group service has no class part yet. Adding a pupil to the group must therefore create that
// class's part and change the group's kind.
class GroupeServicesTest : public TEssaiVieScolaire {
 protected:
  void SetUp() override {
    TEssaiVieScolaire::SetUp();
    // The list type is written out because these units are not declared with one common type: each
    // address converts to TUniteTable*, which plain braces could not deduce.
    for (TUniteTable* u : std::initializer_list<TUniteTable*>{&UniteProfesseur, &UniteMatiere, &UniteSousMatiere,
                                                              &UniteDevoir, &UniteNoteDEleve})
      u->CreerTable();
    Prof = InsererEnregistrement(UniteProfesseur, 70, {});
    std::vector<uint8_t> m(DispositionMatiere::Taille, 0);
    EcrireTexte(m, DispositionMatiere::Libelle, "ANGLAIS");
    Matiere = InsererEnregistrement(UniteMatiere, 30, m);
    Groupe = InsererEnregistrement(UniteGroupe, 90, {});
    // The group's kind is worked out over the school year, so the year is made to start on the day
    // the memberships below start.
    Parametres().PremiereDate = Lundi;
    ASSERT_TRUE(UniteClasse.AllerA(ClasseA));
    UniteClasse.Enregistrement()[DispositionClasse::GenreNotation] = 1;  // trimesters
    XiModifier(UniteClasse.Enregistrement());
    ASSERT_TRUE(UniteClasse.AllerA(ClasseB));
    UniteClasse.Enregistrement()[DispositionClasse::GenreNotation] = 2;  // semesters
    XiModifier(UniteClasse.Enregistrement());
    // With both ends included, Lundi to Lundi + 364 is 365 days.
    ASSERT_TRUE(CreerRelationClasseEleve(ClasseA, Eleve, Lundi, Lundi + 364));
    ASSERT_TRUE(CreerRelationClasseEleve(ClasseB, Eleve2, Lundi, Lundi + 364));
    // The group's service, created before any pupil: no class part yet.
    std::vector<uint8_t> s(S::Taille, 0);
    // The class field is left at 0 and the group is filled in: this makes it a service of the
    // group, to which class parts can then be attached.
    s[S::Principal] = 1;
    EcrireU32(s, S::Matiere, Matiere);
    EcrireU32(s, S::Professeur, Prof);
    EcrireU32(s, S::Groupe, Groupe);
    ASSERT_TRUE(CreerService(s.data()));
    ServiceGroupe = XiNumeroCourant(UniteService.Handle());
  }
  // Classes of the group service's parts, ascending.
  std::vector<uint32_t> Parts() {
    // Goes to the group's service first, because the walk starts from the current service. A test
    // that needs a given service afterwards must go back to it with AllerA.
    std::vector<uint32_t> r;
    UniteService.AllerA(ServiceGroupe);
    PourChaqueServiceRattache(
        [](void* d) {
          static_cast<std::vector<uint32_t>*>(d)->push_back(UniteService.Valeur32(S::Classe));
          return false;
        },
        &r);
    // Sorted so that the comparison does not depend on the walk's order. The values are record
    // numbers of classes, and the expected lists count on class A having the lower one.
    std::sort(r.begin(), r.end());
    return r;
  }
  uint8_t GenreGroupe() {
    UniteGroupe.AllerA(Groupe);
    return UniteGroupe.Octet(DispositionGroupe::GenreNotation);
  }
  uint32_t Devoir(uint32_t aIdent, uint32_t aService, TDateTime aDate) {
    return InsererDevoirLie(aIdent, aService, aDate);
  }
  // A mark; aReference is its reference word (what a delete order names it by).
  void Note(uint32_t aEleve, uint32_t aDevoir, uint32_t aReference = 0) {
    std::vector<uint8_t> n(DispositionNoteDEleve::Taille, 0);
    EcrireU32(n, 0, aReference);
    EcrireU32(n, DispositionNoteDEleve::Eleve, aEleve);
    EcrireU32(n, DispositionNoteDEleve::Devoir, aDevoir);
    // The whole record buffer is overwritten before the insertion, so nothing from a record read
    // earlier remains in the new mark.
    uint8_t* e = UniteNoteDEleve.Enregistrement();
    std::memcpy(e, n.data(), n.size());
    XiInserer(e);
  }
  uint32_t Prof = 0, Matiere = 0, Groupe = 0, ServiceGroupe = 0;
};
}  // namespace Groupes_test_detail

TEST_F(GroupeServicesTest, ClassPartsAndNotationKindFollowThePupils) {
  EXPECT_TRUE(Parts().empty());
  ASSERT_TRUE(AjouterEleveAuGroupe(Eleve, Groupe, Lundi, Lundi + 100));
  EXPECT_EQ(Parts(), std::vector<uint32_t>{ClasseA});
  EXPECT_EQ(GenreGroupe(), 1);
  // A second pupil of another class: its part, and the kinds now differ.
  ASSERT_TRUE(AjouterEleveAuGroupe(Eleve2, Groupe, Lundi, Lundi + 100));
  EXPECT_EQ(Parts(), (std::vector<uint32_t>{ClasseA, ClasseB}));
  // Kind 1 from class A and kind 2 from class B do not agree, which gives 4.
  EXPECT_EQ(GenreGroupe(), 4);
  // Both kind and count questions of this sort work on the current group, and adding a pupil may
  // have moved it. The memberships end at Lundi + 100, so the period from Lundi + 101 finds nobody
  // and gives 0.
  UniteGroupe.AllerA(Groupe);
  EXPECT_EQ(GenreNotationDeGroupe(Lundi + 101, Lundi + 200), 0);  // no pupil then
  EXPECT_EQ(NombreElevesDeClasseDansGroupeDe(ClasseA, Groupe, Lundi, Lundi + 364), 1u);
  // Adding days again to a pupil already there makes no second part.
  ASSERT_TRUE(AjouterEleveAuGroupe(Eleve, Groupe, Lundi + 101, Lundi + 120));
  EXPECT_EQ(Parts(), (std::vector<uint32_t>{ClasseA, ClasseB}));
  // Part of the days removed: the part stays; all of them: it goes, the kind follows.
  RetirerEleveDuGroupe(Eleve2, Groupe, Lundi + 10, Lundi + 20);
  EXPECT_EQ(Parts(), (std::vector<uint32_t>{ClasseA, ClasseB}));
  // Two pieces are left from the cut before, Lundi to Lundi + 9 and Lundi + 21 to Lundi + 100.
  // Both go, class B has no pupil left in the group over the year, and its part is deleted.
  RetirerEleveDuGroupe(Eleve2, Groupe, Lundi, Lundi + 364);
  EXPECT_EQ(Parts(), std::vector<uint32_t>{ClasseA});
  EXPECT_EQ(GenreGroupe(), 1);
  UniteGroupe.AllerA(Groupe);
  EXPECT_EQ(NombreElevesDeClasseDansGroupe(ClasseB, Lundi, Lundi + 364), 0u);
}

TEST_F(GroupeServicesTest, RemovedDaysTakeTheirMarksOfTheGroupOnly) {
  ASSERT_TRUE(AjouterEleveAuGroupe(Eleve, Groupe, Lundi, Lundi + 100));
  // Three marks separate the conditions: the group's service inside the removed days, the same
  // service outside them (+50), and a class service inside them. Only the first meets both
  // conditions for deletion.
  const uint32_t lDedans = Devoir(1, ServiceGroupe, Lundi + 15);
  const uint32_t lDehors = Devoir(2, ServiceGroupe, Lundi + 50);
  // A class service's assessment in the removed days.
  std::vector<uint8_t> s(S::Taille, 0);
  s[S::Principal] = 1;
  EcrireU32(s, S::Matiere, Matiere);
  EcrireU32(s, S::Professeur, Prof);
  EcrireU32(s, S::Classe, ClasseA);
  ASSERT_TRUE(CreerService(s.data()));
  const uint32_t lClasse = Devoir(3, XiNumeroCourant(UniteService.Handle()), Lundi + 15);
  for (uint32_t d : {lDedans, lDehors, lClasse}) Note(Eleve, d);
  RetirerEleveDuGroupe(Eleve, Groupe, Lundi + 10, Lundi + 20);
  std::vector<uint32_t> lRestent;
  // The walk over marks follows the current pupil, so the pupil is positioned again after the
  // removal.
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  PourChaqueNoteDEleve(
      [](void* d) {
        static_cast<std::vector<uint32_t>*>(d)->push_back(UniteNoteDEleve.Valeur32(DispositionNoteDEleve::Devoir));
        return false;
      },
      &lRestent);
  std::sort(lRestent.begin(), lRestent.end());
  EXPECT_EQ(lRestent, (std::vector<uint32_t>{lDehors, lClasse}));
}

TEST_F(GroupeServicesTest, AClassChangeTakesThePupilOutOfTheGroupAndItsClassPart) {
  ASSERT_TRUE(AjouterEleveAuGroupe(Eleve, Groupe, Lundi, Lundi + 364));
  ASSERT_EQ(Parts(), std::vector<uint32_t>{ClasseA});
  // Over the whole year: the group loses its only pupil, and with him the class A part.
  ASSERT_TRUE(AffecterEleveALaClasse(Eleve, ClasseB, Lundi, Lundi + 364));
  EXPECT_TRUE(Parts().empty());
  EXPECT_EQ(GenreGroupe(), 0);
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  EXPECT_FALSE(EleveDansGroupe(Groupe, Lundi, Lundi + 364));
}

TEST_F(GroupeServicesTest, PartUpkeepOnTheCurrentService) {
  ASSERT_TRUE(UniteService.AllerA(ServiceGroupe));
  EXPECT_TRUE(CreerPartDeClasse(ClasseA));
  EXPECT_FALSE(CreerPartDeClasse(ClasseA));  // one part per class
  ASSERT_TRUE(UniteService.AllerA(ServiceGroupe));
  // Record number 0 means no class, and no part is made for it.
  EXPECT_FALSE(CreerPartDeClasse(0));
  ASSERT_EQ(Parts(), std::vector<uint32_t>{ClasseA});
  // Moved to another class, then to none (deleted).
  uint32_t lPart = 0;
  UniteService.AllerA(ServiceGroupe);
  // Returning true stops the walk at the first part, whose record number is kept. The calls that
  // follow act on the part itself, not on the group's service.
  PourChaqueServiceRattache(
      [](void* d) { return *static_cast<uint32_t*>(d) = XiNumeroCourant(UniteService.Handle()), true; }, &lPart);
  ASSERT_TRUE(UniteService.AllerA(lPart));
  // The first argument must be the class the part has now. It belongs to class A, so a move from
  // class B leaves it untouched.
  EXPECT_FALSE(DeplacerPartDeClasse(ClasseB, ClasseA));  // not of that class: nothing
  EXPECT_TRUE(DeplacerPartDeClasse(ClasseA, ClasseB));
  EXPECT_EQ(Parts(), std::vector<uint32_t>{ClasseB});
  // Moving rewrites the class of the same record, so the number kept in lPart is still good. The
  // part now belongs to class B, hence the deletion asked for class A is refused.
  ASSERT_TRUE(UniteService.AllerA(lPart));
  EXPECT_FALSE(SupprimerPartDeClasse(ClasseA));
  EXPECT_TRUE(SupprimerPartDeClasse(ClasseB));
  EXPECT_TRUE(Parts().empty());
}

TEST_F(GroupeServicesTest, ARefusedPartAfterTakesBackTheShorteningAndKeepsTheMarks) {
  ASSERT_TRUE(AjouterEleveAuGroupe(Eleve, Groupe, Lundi, Lundi + 100));
  // Dated inside the days to be removed, so this mark must survive a refused cut and disappear
  // with an accepted one. It gets a reference because a delete order names it by that word.
  Note(Eleve, Devoir(1, ServiceGroupe, Lundi + 15), 0x5101);
  TServeurRefusant lServeur;
  lServeur.CodesRefuses = {CM_CREER_RELATION_GROUPE_ELEVE};
  // The membership is first shortened to end at Lundi + 9, then the part from Lundi + 21 is
  // refused, and a second change order puts the end back to Lundi + 100. Marks are dealt with only
  // after the cut is complete.
  RetirerEleveDuGroupe(Eleve, Groupe, Lundi + 10, Lundi + 20);
  EXPECT_TRUE(lServeur.NonRepris.empty());
  EXPECT_EQ(lServeur.Acceptees,
            (std::vector<uint32_t>{CM_MODIFIER_RELATION_GROUPE_ELEVE, CM_MODIFIER_RELATION_GROUPE_ELEVE}))
      << "shortened, then taken back; no mark deleted";
  EXPECT_EQ(lServeur.Refusees, std::vector<uint32_t>{CM_CREER_RELATION_GROUPE_ELEVE}) << "and no retry";
  EXPECT_EQ(Periodes(Eleve, Groupe), (TPeriodes{{Lundi, Lundi + 100}}));
  EXPECT_EQ(NombreNoteDEleve(), 1u);

  // Accepted: the days cut out, and their mark with them.
  lServeur.CodesRefuses.clear();
  // The identical call now succeeds, which also shows that the refused attempt left the membership
  // as it was.
  RetirerEleveDuGroupe(Eleve, Groupe, Lundi + 10, Lundi + 20);
  EXPECT_TRUE(lServeur.NonRepris.empty());
  EXPECT_EQ(Periodes(Eleve, Groupe), (TPeriodes{{Lundi, Lundi + 9}, {Lundi + 21, Lundi + 100}}));
  EXPECT_EQ(NombreNoteDEleve(), 0u);
}

TEST_F(GroupeServicesTest, AClassChangeWhoseSplitIsRefusedLeavesTheGroupsAlone) {
  ASSERT_TRUE(AjouterEleveAuGroupe(Eleve, Groupe, Lundi, Lundi + 364));
  // The pupil's class has gone: the days after the change cannot stay with it.
  ASSERT_TRUE(UniteClasse.AllerA(ClasseA));
  ASSERT_TRUE(XiSupprimer(UniteClasse.Handle()));
  // A change in mid-year needs the old class membership split in two, with days from Lundi + 21 on
  // staying in class A. That part cannot be made, so the call fails, and the group membership must
  // not have been cut.
  EXPECT_FALSE(AffecterEleveALaClasse(Eleve, ClasseB, Lundi + 10, Lundi + 20));
  EXPECT_EQ(Periodes(Eleve, Groupe), (TPeriodes{{Lundi, Lundi + 364}}));
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  // The class membership still holds the record number of the deleted class, so the number
  // compares equal although the class itself is gone.
  EXPECT_EQ(ClassesDEleveSurPeriode(Eleve, Lundi, Lundi + 364), std::vector<uint32_t>{ClasseA});
}

TEST_F(GroupeServicesTest, APartIsNotMovedHereToAClassThatHasGone) {
  ASSERT_TRUE(UniteService.AllerA(ServiceGroupe));
  ASSERT_TRUE(CreerPartDeClasse(ClasseA));
  uint32_t lPart = 0;
  UniteService.AllerA(ServiceGroupe);
  PourChaqueServiceRattache(
      [](void* d) { return *static_cast<uint32_t*>(d) = XiNumeroCourant(UniteService.Handle()), true; }, &lPart);
  // ClasseB keeps its record number after the deletion and is not 0, so the call below asks for a
  // move and not for a deletion. As the target no longer exists, the move is refused and the part
  // stays with class A.
  ASSERT_TRUE(UniteClasse.AllerA(ClasseB));
  ASSERT_TRUE(XiSupprimer(UniteClasse.Handle()));
  ASSERT_TRUE(UniteService.AllerA(lPart));
  EXPECT_FALSE(DeplacerPartDeClasse(ClasseA, ClasseB));
  EXPECT_EQ(Parts(), std::vector<uint32_t>{ClasseA});
}
