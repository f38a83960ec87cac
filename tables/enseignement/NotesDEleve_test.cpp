// Marks taken by class (the pupil's class on the assessment's date) and the
// assessments of a teacher's services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "store/Xi.h"
#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/EssaiDevoirs.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Professeurs.h"
#include "tables/viescolaire/EssaiVieScolaire.h"

namespace NotesDEleve_test_detail {
namespace DD = DispositionDevoir;
namespace DN = DispositionNoteDEleve;
// Fixture with two teachers and two pupils whose class memberships are dated. The first pupil is
// in class A up to Lundi + 30 and in class B from Lundi + 31, the second is in class B throughout,
// so the date of an assessment alone decides which class a mark of the first pupil belongs to.
class NotesDeClasseTest : public TEssaiVieScolaire {
 protected:
  void SetUp() override {
    TEssaiVieScolaire::SetUp();
    for (TUniteTable* u : std::initializer_list<TUniteTable*>{&UniteProfesseur, &UniteDevoir, &UniteNoteDEleve})
      u->CreerTable();
    Prof = InsererEnregistrement(UniteProfesseur, 70, {});
    Prof2 = InsererEnregistrement(UniteProfesseur, 71, {});
    // The first pupil changes class after a month.
    ASSERT_TRUE(CreerRelationClasseEleve(ClasseA, Eleve, Lundi, Lundi + 30));
    ASSERT_TRUE(CreerRelationClasseEleve(ClasseB, Eleve, Lundi + 31, Lundi + 364));
    ASSERT_TRUE(CreerRelationClasseEleve(ClasseB, Eleve2, Lundi, Lundi + 364));
  }
  // Pere receives the service's own ident, so each service made here names itself there and is a
  // main one.
  uint32_t Service(uint32_t aIdent, uint32_t aProf, uint32_t aClasse) {
    std::vector<uint8_t> s(DispositionService::Taille, 0);
    s[DispositionService::Principal] = 1;
    EcrireU32(s, DispositionService::Professeur, aProf);
    EcrireU32(s, DispositionService::Classe, aClasse);
    EcrireU32(s, DispositionService::Pere, aIdent);
    return InsererEnregistrement(UniteService, aIdent, s);
  }
  uint32_t Devoir(uint32_t aIdent, uint32_t aService, TDateTime aDate) {
    return InsererDevoirLie(aIdent, aService, aDate);
  }
  // Builds the mark in the table's own record buffer. The buffer is zeroed first so that nothing
  // from the previous mark remains, and the new record's number is returned for later moves.
  uint32_t Note(uint32_t aEleve, uint32_t aDevoir, ValeurNote aNote) {
    uint8_t* e = UniteNoteDEleve.Enregistrement();
    std::memset(e, 0, DN::Taille);
    std::memcpy(e + DN::Note, &aNote, 2);
    std::memcpy(e + DN::Eleve, &aEleve, 4);
    std::memcpy(e + DN::Devoir, &aDevoir, 4);
    XiInserer(e);
    return XiNumeroCourant(e);
  }
  uint32_t Prof = 0, Prof2 = 0;
};
}  // namespace NotesDEleve_test_detail
using namespace NotesDEleve_test_detail;

TEST_F(NotesDeClasseTest, MarksOfAClassAreThoseTakenInIt) {
  const uint32_t d1 = Devoir(1, Service(10, Prof, ClasseA), Lundi + 5);  // the first pupil in class A then
  const uint32_t d2 = Devoir(2, Service(11, Prof, ClasseB), Lundi + 40);
  // Marks are stored in 256ths, so 12 * 256 is a mark of 12.
  const uint32_t n1 = Note(Eleve, d1, 12 * 256), n2 = Note(Eleve2, d1, 8 * 256), n3 = Note(Eleve, d2, 15 * 256);
  ASSERT_TRUE(UniteClasse.AllerA(ClasseA));
  struct Cas {
    uint32_t note;
    bool dansA;
  };
  // Only n1 passes: its pupil is in A at Lundi + 5. The pupil of n2 is in B on that same day, and
  // n3 dates from Lundi + 40, after the first pupil's move to B.
  for (const Cas& c : {Cas{n1, true}, Cas{n2, false}, Cas{n3, false}}) {
    ASSERT_TRUE(UniteNoteDEleve.AllerA(c.note));
    EXPECT_EQ(NoteDansClasseCourante(), c.dansA) << c.note;
  }
  // The class's marks of the assessment go; its average is computed again from what is left.
  TypeSuppressionNotesDeClasse lClasse{ClasseA, false};
  ASSERT_TRUE(UniteDevoir.AllerA(d1));
  // Placed on B on purpose: the walk goes to class A for each mark, so finding B again afterwards
  // proves that the position was restored.
  ASSERT_TRUE(UniteClasse.AllerA(ClasseB));
  EXPECT_FALSE(SupprimerNotesDeClasseDevoir(&lClasse));
  EXPECT_EQ(UniteNoteDEleve.Nombre(), 2u);
  EXPECT_EQ(XiNumeroCourant(UniteClasse.Handle()), ClasseB);  // class position kept
  ValeurNote lMoyenne;
  std::memcpy(&lMoyenne, UniteDevoir.Enregistrement() + DD::Moyenne, 2);
  // Only the second pupil's 8 is left on d1, so the average is exactly that mark, although
  // Recalculer was false.
  EXPECT_EQ(lMoyenne, 8 * 256);
  // The walk callback alone, on a mark of another class: kept.
  ASSERT_TRUE(UniteNoteDEleve.AllerA(n3));
  EXPECT_FALSE(SupprimerNoteDEleveDeClasse(&lClasse));
  EXPECT_EQ(UniteNoteDEleve.Nombre(), 2u);
}

// Assessment 3 belongs to the other teacher's service and assessment 4 is given service 0, so
// neither may appear in the walk for Prof.
TEST_F(NotesDeClasseTest, AssessmentsOfATeachersServices) {
  Devoir(1, Service(10, Prof, ClasseA), Lundi + 5);
  Devoir(2, Service(11, Prof, ClasseB), Lundi + 6);
  Devoir(3, Service(12, Prof2, ClasseB), Lundi + 7);
  Devoir(4, 0, Lundi + 8);
  ASSERT_TRUE(UniteProfesseur.AllerA(Prof));
  std::vector<uint32_t> lIdents;
  EXPECT_FALSE(PourChaqueDevoirDeProfesseur(
      [](void* d) { return static_cast<std::vector<uint32_t>*>(d)->push_back(UniteDevoir.Ident()), false; }, &lIdents));
  // Sorted because the test fixes which assessments are met, not the order in which the services
  // yield them.
  std::sort(lIdents.begin(), lIdents.end());
  EXPECT_EQ(lIdents, (std::vector<uint32_t>{1, 2}));
  // A true answer stops the walk.
  int n = 0;
  EXPECT_TRUE(PourChaqueDevoirDeProfesseur([](void* d) { return ++*static_cast<int*>(d), true; }, &n));
  EXPECT_EQ(n, 1);
}
