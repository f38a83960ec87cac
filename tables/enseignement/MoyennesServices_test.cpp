// A pupil's service averages with and without averaging by sub-subject, the
// bonus, the annual averages over the selected kind of periods, and the
// harmonised grade against the other teachers' running statistics.
#include "tables/enseignement/MoyennesServices.h"

#include "tables/enseignement/EssaiRelations.h"

using namespace EssaiRelations;

namespace MoyennesServices_test_detail {
// A main service S of the first class with two sub-services (one teacher).
class MoyennesServicesTest : public TRelationsTest {
 protected:
  void SetUp() override {
    TRelationsTest::SetUp();
    S = Service(400, 1, Matiere, Profs[0], Classe1, 0);
    SS1 = Service(401, 0, SousMatieres[0], Profs[0], Classe1, 0, 400);
    SS2 = Service(402, 0, SousMatieres[1], Profs[0], Classe1, 0, 400);
  }
  // An assessment of aService linked for periods aP1 / aP2, with the pupil's mark.
  uint32_t Evaluation(uint32_t aIdent, uint32_t aService, double aDate, ValeurNote aNote, uint32_t aP1,
                      uint32_t aP2 = 0) {
    const uint32_t d = Devoir(aIdent, aService, aDate);
    Lien(aIdent, d, aService, aP1, aP2);
    Note(Eleve, d, aNote);
    return d;
  }
  struct Moyennes {
    ValeurNote Simple = 1, Ponderee = 1, Harmonisee = 1;  // 1: not written
  };
  Moyennes Calculer(uint32_t aProf = 0) {
    Moyennes m;
    CalculerMoyennesServiceEleve(S, aProf, 0, true, false, m.Simple, m.Ponderee, m.Harmonisee);
    return m;
  }
  uint32_t S = 0, SS1 = 0, SS2 = 0;
};

// The harmonisation's fixture: the assessment (average 10, spreads 2) of
// teacher 0; teacher 1 at the same level, teacher 2 at another.
class HarmonisationTest : public MoyennesServicesTest {
 protected:
  void SetUp() override {
    MoyennesServicesTest::SetUp();
    D = Devoir(40, S, DebutAnnee + 10);
    Lien(1, D, S, 1);
    UniteDevoir.AllerA(D);
    uint8_t* d = UniteDevoir.Enregistrement();
    const ValeurNote lStat[3] = {NoteEssai(10), NoteEssai(2), NoteEssai(2)};
    std::memcpy(d + DD::Moyenne, lStat, 6);
    XiModifier(d);
    RelationProf(2, Profs[1], Niveau1, NoteEssai(12), NoteEssai(4), NoteEssai(4), NoteEssai(1));
    RelationProf(3, Profs[2], Niveau2, NoteEssai(8), NoteEssai(2), NoteEssai(2), NoteEssai(1));
    RelationProf(4, Profs[2], Niveau2 + 5, NoteEssai(30), NoteEssai(1), NoteEssai(1),
                 0);  // no coefficients: passed over
  }
  uint32_t D = 0;
};
}  // namespace MoyennesServices_test_detail

using namespace MoyennesServices_test_detail;

TEST_F(MoyennesServicesTest, AveragesWithAndWithoutAveragingBySubSubject) {
  Evaluation(41, SS1, DebutAnnee + 10, NoteEssai(10), 1);
  Evaluation(42, SS1, DebutAnnee + 20, NoteEssai(14), 1);
  Evaluation(43, SS2, DebutAnnee + 30, NoteEssai(16), 1);
  Evaluation(44, SS2, DebutAnnee + 120, NoteEssai(2), 2);  // second trimester: not in the period
  const uint32_t R =
      RelationService(1, S, 1, [](std::vector<uint8_t>& e) { Ecrire16(e, PS::CoefficientNoteHaute, 512); });
  const uint32_t R1 = RelationService(2, SS1, 1);
  const uint32_t R2 =
      RelationService(3, SS2, 1, [](std::vector<uint8_t>& e) { Ecrire16(e, PS::CoefficientService, 768); });

  // All grades together, the main service's best grade counting twice.
  Moyennes m = Calculer();
  EXPECT_EQ(m.Simple, NoteEssai(13, 33));
  EXPECT_EQ(m.Ponderee, NoteEssai(14));
  EXPECT_EQ(m.Harmonisee, 1);  // harmonisation off: not written

  // By sub-subject: the sub-services' averages 12 and 16, weighted 1 and 3.
  for (uint32_t r : {R, R1, R2}) {
    UniteRelationPeriodeService.AllerA(r);
    ModifierMoyenneParSousMatiereRelationPeriodeService(1);
  }
  m = Calculer();
  EXPECT_EQ(m.Simple, NoteEssai(14));
  EXPECT_EQ(m.Ponderee, NoteEssai(15));

  // The pupil's bonus is added to the weighted average once the relation allows it.
  std::vector<uint8_t> b(ES::Taille, 0);
  EcrireU32(b, ES::Eleve, Eleve);
  EcrireU32(b, ES::RelationPeriodeService, R);
  Ecrire16(b, ES::Bonus, NoteEssai(1, 50));
  InsererEnregistrement(UniteRelationEleveService, 1, b);
  EXPECT_EQ(Calculer().Ponderee, NoteEssai(15));
  UniteRelationPeriodeService.AllerA(R);
  UniteRelationPeriodeService.Enregistrement()[PS::AvecBonus] = 1;
  XiModifier(UniteRelationPeriodeService.Enregistrement());
  EXPECT_EQ(Calculer().Ponderee, NoteEssai(16, 50));

  // A teacher that teaches none of them: nothing to average.
  m = Calculer(Profs[2]);
  EXPECT_EQ(m.Simple, NOTE_SANS_RESULTAT);
  EXPECT_EQ(m.Ponderee, NOTE_SANS_RESULTAT);
  // A pupil outside the class: the special mark everywhere.
  UniteEleve.AllerA(Eleve2);
  m = Calculer();
  EXPECT_EQ(m.Simple, NOTE_AUCUNE);
  EXPECT_EQ(m.Ponderee, NOTE_AUCUNE);
  EXPECT_EQ(m.Harmonisee, NOTE_AUCUNE);
}

TEST_F(MoyennesServicesTest, AnnualAveragesOverTheSelectedKind) {
  Evaluation(41, S, DebutAnnee + 10, NoteEssai(10), 1, 6);
  Evaluation(42, S, DebutAnnee + 120, NoteEssai(16), 2, 6);
  RelationClasse(1, Classe1, 2, 0, 0, 512);  // second trimester counts twice

  const uint32_t lCode = CodePeriode;
  const TypePlagePeriode lFiltre = FiltrePeriode;
  ValeurNote s = 0, w = 0, h = 1;
  TypeListeNotes l;
  ListeNotesInitialiser(l);
  CalculerMoyennesAnnuellesServiceEleve(S, 0, Classe1, s, w, h, &l);
  EXPECT_EQ(w, NoteEssai(14));  // (10 x 1 + 16 x 2) / 3; the third trimester has no grade
  EXPECT_EQ(l.Nombre, 3u);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(CodePeriode, lCode);
  EXPECT_EQ(FiltrePeriode.Periode, lFiltre.Periode);
  EXPECT_EQ(FiltrePeriode.Fin, lFiltre.Fin);

  // The year selected: one computation, coefficient 1.00.
  ChoisirPeriode(6);
  CalculerMoyennesAnnuellesServiceEleve(S, 0, Classe1, s, w, h, &l);
  ASSERT_EQ(l.Nombre, 1u);
  EXPECT_EQ(l.Coefficients[0], 256);
  EXPECT_EQ(s, NoteEssai(13));
  EXPECT_EQ(w, NoteEssai(13));
  EXPECT_EQ(CodePeriode, 6u);
  ListeNotesLiberer(l);
}

TEST_F(HarmonisationTest, OneOtherTeacherAtTheLevel) {
  RelationProf(1, Profs[0], Niveau1, NoteEssai(10), NoteEssai(2), NoteEssai(2), NoteEssai(1));
  ModeHarmonisation = 1;
  // Teacher 1 would give 16: (16 + 2 x 12) / 3.
  EXPECT_EQ(NoteHarmonisee(NoteEssai(12)), NoteEssai(13, 33));
  EXPECT_EQ(NoteHarmonisee(NoteEssai(10)), NoteEssai(10, 67));  // (12 + 20) / 3
  EXPECT_EQ(NoteHarmonisee(NOTE_ABSENT), NOTE_ABSENT);

  // Over all levels teacher 2 counts too (it would give 10): (16 + 10 + 1.75 x 12) / 3.75.
  ModeHarmonisation = 2;
  EXPECT_EQ(NoteHarmonisee(NoteEssai(12)), NoteEssai(12, 53));

  // The harmonised average of the pupil's grades.
  Note(Eleve, D, NoteEssai(12));
  ModeHarmonisation = 1;
  ValeurNote s, w, h;
  CalculerMoyennesServiceEleve(S, 0, 0, false, false, s, w, h);
  EXPECT_EQ(s, NoteEssai(12));
  EXPECT_EQ(h, NoteEssai(13, 33));
}

TEST_F(HarmonisationTest, OwnStatisticsMissingOrAlone) {
  ModeHarmonisation = 1;
  // The own relation is created, its sums empty: quotients by zero count as 0,
  // so teacher 1's grade is its average moved by nothing.
  const uint32_t lAvant = UniteRelationProfMetaMatiere.Nombre();
  EXPECT_EQ(NoteHarmonisee(NoteEssai(12)), NoteEssai(12));
  EXPECT_EQ(UniteRelationProfMetaMatiere.Nombre(), lAvant + 1);
  EXPECT_TRUE(TrouverRelationProfMetaMatiereParValeurs(Profs[0], MetaMatiere, Niveau1));

  // No other teacher at this level: the grade itself.
  UniteRelationProfMetaMatiere.Trouver(2);
  SupprimerRelationProfMetaMatiere();
  EXPECT_EQ(NoteHarmonisee(NoteEssai(7, 25)), NoteEssai(7, 25));

  // No visible service: nothing to judge against.
  UniteService.AllerA(S);
  UniteService.Enregistrement()[DS::MarqueSuppression] = 1;
  XiModifier(UniteService.Enregistrement());
  UniteDevoir.AllerA(D);
  EXPECT_EQ(NoteHarmonisee(NoteEssai(9)), NoteEssai(9));
}
