// Exemptions: the course places they cover (through the pupil's class
// membership and the class's courses), their weeks, and their effect on the
// half-day counts; the pupils' class texts and service enrolment.
#include "tables/viescolaire/Dispenses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "tables/enseignement/Cours.h"
#include "tables/enseignement/Matieres.h"
#include "tables/viescolaire/ComptageAbsences.h"
#include "tables/viescolaire/EssaiVieScolaire.h"

namespace Dispenses_test_detail {
class TDispensesTest : public TEssaiVieScolaire {
 protected:
  void SetUp() override {
    TEssaiVieScolaire::SetUp();
    UniteMatiere.CreerTable();
    UniteCours.CreerTable();
    Sport = InsererEnregistrement(UniteMatiere, 12, {});
    Dessin = InsererEnregistrement(UniteMatiere, 13, {});
    // Sport on Mondays, two places from the last morning place, every week.
    std::vector<uint8_t> c(DispositionCours::Taille, 0);
    EcrireU32(c, DispositionCours::Matiere, Sport);
    EcrireU32(c, DispositionCours::Classe, ClasseA);
    EcrireU32(c, DispositionCours::Place, 1);
    EcrireU32(c, DispositionCours::Duree, 2);
    for (int i = 0; i < 7; ++i) c[DispositionCours::Semaines + i] = 0xFF;
    Cours = InsererEnregistrement(UniteCours, 700, c);
    ASSERT_TRUE(CreerRelationClasseEleve(ClasseA, Eleve, Lundi, FinOuverteRelation));
  }
  void Dispense(uint32_t aIdent, uint32_t aMatiere, double aDe, double aA) {
    std::vector<uint8_t> e(DispositionDispense::Taille, 0);
    EcrireU32(e, DispositionDispense::Eleve, Eleve);
    EcrireU32(e, DispositionDispense::Matiere, aMatiere);
    EcrireDouble(e, DispositionDispense::PremierJour, aDe);
    EcrireDouble(e, DispositionDispense::DernierJour, aA);
    InsererEnregistrement(UniteDispense, aIdent, e);
  }
  TypeCoursDispenses Compter(double aDe, double aA) {
    TypeCoursDispenses r;
    r.Debut = aDe;
    r.Fin = aA;
    CompterCoursDispensesDEleve(Eleve, r);
    return r;
  }
  uint32_t Sport = 0, Dessin = 0, Cours = 0;
};
}  // namespace Dispenses_test_detail

using namespace Dispenses_test_detail;

TEST_F(TDispensesTest, CoveredPlacesAndWeeks) {
  ASSERT_TRUE(UniteEleve.AllerA(Eleve2));
  TypeCoursDispenses r = Compter(Lundi, Lundi + 6);
  EXPECT_EQ(r.Places, 0) << "a pupil without exemption";
  EXPECT_EQ(XiNumeroCourant(UniteEleve.Handle()), Eleve2) << "the pupil table's record is kept";

  Dispense(1, Sport, Lundi, Lundi + 6);
  r = Compter(Lundi, Lundi);
  EXPECT_EQ(r.Places, 2);
  EXPECT_EQ(r.PlacesMatin, 1) << "two places from the last morning place: one in the morning";
  EXPECT_EQ(Compter(Lundi, Lundi + 13).Places, 2) << "the exemption ends with the first week";
  EXPECT_EQ(Compter(Lundi - 7, Lundi - 1).Places, 0) << "a period before the exemption";

  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  ASSERT_TRUE(UniteCours.AllerA(Cours));
  EXPECT_TRUE(ExisteDispenseDuCoursEnSemaine(1));
  EXPECT_FALSE(ExisteDispenseDuCoursEnSemaine(2));
  EXPECT_FALSE(ExisteDispenseDuCoursEnSemaine(0));

  UniteDispense.CreerTable();
  Dispense(2, Dessin, Lundi, Lundi + 6);
  EXPECT_EQ(Compter(Lundi, Lundi).Places, 0) << "another subject never covers the course";
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  ASSERT_TRUE(UniteCours.AllerA(Cours));
  EXPECT_FALSE(ExisteDispenseDuCoursEnSemaine(1));
}

TEST_F(TDispensesTest, ExemptedSlotsAreNotCountedAsMissed) {
  Absence(1, Eleve, Motif, Place(0, 1), Place(0, 1));
  ASSERT_TRUE(TrouverAbsence(1));
  EXPECT_EQ(DemiJourneesProportionnelles(), 50);
  EXPECT_EQ(DemiJourneesEntieres(), 1);
  Dispense(1, Sport, Lundi, Lundi + 6);
  ASSERT_TRUE(TrouverAbsence(1));
  EXPECT_EQ(DemiJourneesProportionnelles(), 0);
  EXPECT_EQ(DemiJourneesEntieres(), 0);
}

TEST_F(TDispensesTest, PupilClassTextsAndServiceEnrolment) {
  std::vector<uint8_t> k(DispositionClasse::Taille, 0);
  ASSERT_TRUE(UniteClasse.AllerA(ClasseA));
  std::memcpy(k.data(), UniteClasse.Enregistrement(), k.size());
  EcrireTexte(k, DispositionClasse::Nom, "6A");
  std::memcpy(UniteClasse.Enregistrement(), k.data(), k.size());
  XiModifier(UniteClasse.Handle());
  ASSERT_TRUE(UniteClasse.AllerA(ClasseB));
  EcrireTexte(k, DispositionClasse::Nom, "6B");
  std::memcpy(UniteClasse.Enregistrement() + 8, k.data() + 8, k.size() - 8);
  XiModifier(UniteClasse.Handle());
  ASSERT_TRUE(AffecterEleveALaClasse(Eleve, ClasseB, Lundi + 10, FinOuverteRelation));

  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  std::string t;
  LibelleClassesEleve(t, Lundi, Lundi + 364);
  EXPECT_EQ(t, "6A, 6B");
  NomClasseEleve(t, Lundi, Lundi + 364);
  EXPECT_EQ(t, "6B");
  NomClasseEleve(t, Lundi, Lundi + 5);
  EXPECT_EQ(t, "6A");

  // A service of class B: followed from the day the pupil joined it.
  std::vector<uint8_t> s(DispositionService::Taille, 0);
  EcrireU32(s, DispositionService::Classe, ClasseB);
  const uint32_t lService = InsererEnregistrement(UniteService, 300, s);
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  EXPECT_FALSE(EleveInscritAuService(lService, 0, Lundi, Lundi + 5));
  EXPECT_TRUE(EleveInscritAuService(lService, 0, Lundi + 5, Lundi + 12));
  EXPECT_TRUE(EleveInscritAuService(lService, ClasseA, Lundi, Lundi + 5)) << "the class given is the one examined";

  // An archived pupil: the class of his history.
  std::vector<uint8_t> h(DispositionHistorique::Taille, 0);
  EcrireU32(h, DispositionHistorique::Eleve, Eleve);
  EcrireU32(h, DispositionHistorique::Classe, ClasseA);
  EcrireU32(h, DispositionHistorique::Annee, 2024);
  InsererEnregistrement(UniteHistorique, 1, h);
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  UniteEleve.Enregistrement()[DispositionEleve::Historique] = 1;
  NomClasseEleve(t, Lundi, Lundi + 364);
  EXPECT_EQ(t, "6A");
}

TEST_F(TDispensesTest, MissedCoursesAndSlotsPerSubject) {
  // Monday slots 0..3: the sport course holds places 1 and 2.
  Absence(1, Eleve, Motif, Place(0, 0), Place(0, 3));
  ASSERT_TRUE(TrouverAbsence(1));
  EXPECT_EQ(NombreCoursManques(), 2);
  std::vector<int32_t> lCompteurs;
  CoursManquesParMatiere(lCompteurs);
  ASSERT_EQ(lCompteurs.size(), 2u);
  EXPECT_EQ(lCompteurs[0] + lCompteurs[1], 2) << "one slot in the morning, one in the afternoon";
  CoursManquesParMatiereDansIntervalle(lCompteurs, Place(0, 2), Place(0, 3));
  EXPECT_EQ(lCompteurs[0] + lCompteurs[1], 1);
  EXPECT_EQ(Champ(DispositionAbsence::Debut), Place(0, 0)) << "the record is written back";
  EXPECT_EQ(Champ(DispositionAbsence::Fin), Place(0, 3));
  // An exemption in that week: nothing missed.
  Dispense(1, Sport, Lundi, Lundi + 6);
  ASSERT_TRUE(TrouverAbsence(1));
  EXPECT_EQ(NombreCoursManques(), 0);
}

TEST_F(TDispensesTest, AnExemptionCountsFromItsFirstOpenDayToItsLastOne) {
  // From a Sunday: the Monday before it is not covered, the next one is.
  Dispense(1, Sport, Lundi + 6, Lundi + 13);
  EXPECT_EQ(Compter(Lundi, Lundi + 13).Places, 2);
  EXPECT_EQ(Compter(Lundi + 6, Lundi + 6).Places, 0);

  // Tuesday closed, a sport course on Thursday too: an exemption ending on
  // the Tuesday covers Monday's course, not Thursday's.
  Parametres().JoursOuvres[1] = 0;
  Parametres().JoursParSemaine = 4;
  Parametres().PlacesParSemaine = 16;
  std::vector<uint8_t> c(DispositionCours::Taille, 0);
  EcrireU32(c, DispositionCours::Matiere, Sport);
  EcrireU32(c, DispositionCours::Classe, ClasseA);
  EcrireU32(c, DispositionCours::Place, 2 * 4 + 1);  // Thursday, the third open day
  EcrireU32(c, DispositionCours::Duree, 1);
  for (int i = 0; i < 7; ++i) c[DispositionCours::Semaines + i] = 0xFF;
  InsererEnregistrement(UniteCours, 701, c);
  UniteDispense.CreerTable();
  Dispense(2, Sport, Lundi, Lundi + 1);
  EXPECT_EQ(Compter(Lundi, Lundi + 6).Places, 2);
}

TEST_F(TDispensesTest, OneDayOfALongerAbsenceMeetsOnlyThatDaysExemptions) {
  // Monday and Tuesday absent, four whole half-days; sport exempted on Monday only.
  Dispense(1, Sport, Lundi, Lundi);
  Absence(1, Eleve, Motif, Place(0, 0), Place(1, 3), 400);
  ASSERT_TRUE(TrouverAbsence(1));
  ASSERT_EQ(DemiJourneesEntieres(), 4);
  // Tuesday's last morning slot and first afternoon slot: Monday's exempted
  // slots do not cancel them.
  EXPECT_EQ(DemiJourneesEntieresDansIntervalle(Place(1, 1), Place(1, 2)), 2);
  EXPECT_EQ(DemiJourneesAbsenceDansIntervalle(Place(1, 1), Place(1, 2)), 200);
}

TEST_F(TDispensesTest, ASupervisionCountsUnderTheFirstSubjectAtItsRankByCode) {
  // Index 2 of the subjects is by code: drawing first, sport (record 1) second.
  const std::pair<uint32_t, const char*> lCodes[] = {{Sport, "SPORT"}, {Dessin, "DESSIN"}};
  for (const auto& [m, t] : lCodes) {
    ASSERT_TRUE(UniteMatiere.AllerA(m));
    std::vector<uint8_t> e(UniteMatiere.Enregistrement(), UniteMatiere.Enregistrement() + DispositionMatiere::Taille);
    EcrireTexte(e, DispositionMatiere::Code, t);
    std::memcpy(UniteMatiere.Enregistrement(), e.data(), e.size());
    ASSERT_TRUE(XiModifier(UniteMatiere.Handle()));
  }
  ASSERT_EQ(Sport, 1u);
  // A supervision course in drawing, Tuesday's first place.
  std::vector<uint8_t> c(DispositionCours::Taille, 0);
  EcrireU32(c, DispositionCours::Matiere, Dessin);
  EcrireU32(c, DispositionCours::Classe, ClasseA);
  EcrireU32(c, DispositionCours::Place, 4);
  EcrireU32(c, DispositionCours::Duree, 1);
  c[DispositionCours::Genre] = GenreCours::Permanence;
  for (int i = 0; i < 7; ++i) c[DispositionCours::Semaines + i] = 0xFF;
  InsererEnregistrement(UniteCours, 701, c);
  Absence(1, Eleve, Motif, Place(1, 0), Place(1, 1));
  ASSERT_TRUE(TrouverAbsence(1));
  std::vector<int32_t> lCompteurs;
  CoursManquesParMatiere(lCompteurs);
  EXPECT_EQ(lCompteurs, (std::vector<int32_t>{0, 1}));
}

// A pupil's meals of one day applied here (no server): the day's record is
// created with the first meal, takes the second, gives them back one by one
// and goes with the last; another day and another pupil are left alone.
TEST_F(TDispensesTest, MealAbsencesOfADayAreAddedAndRemovedMealByMeal) {
  const TDateTime lMardi = Lundi + 1;
  std::vector<uint8_t> a(DispositionAbsenceRepas::Taille, 0);
  EcrireU32(a, DispositionAbsenceRepas::Eleve, Eleve2);
  EcrireDouble(a, DispositionAbsenceRepas::Date, lMardi);
  InsererEnregistrement(UniteAbsenceRepas, 90, a);  // the other pupil, no meal named: both
  EXPECT_EQ(RepasAbsentsDEleve(Eleve2, lMardi), BitRepasMidi | BitRepasSoir);
  EXPECT_EQ(RepasAbsentsDEleve(Eleve, lMardi), 0);

  EXPECT_TRUE(DefinirAbsenceRepas(Eleve, lMardi + 0.5, BitRepasMidi, true));
  EXPECT_EQ(RepasAbsentsDEleve(Eleve, lMardi), BitRepasMidi);
  EXPECT_EQ(NombreAbsenceRepas(), 2u);
  EXPECT_FALSE(DefinirAbsenceRepas(Eleve, lMardi, BitRepasMidi, true)) << "already so";
  EXPECT_TRUE(DefinirAbsenceRepas(Eleve, lMardi, BitRepasSoir, true));
  EXPECT_EQ(RepasAbsentsDEleve(Eleve, lMardi), BitRepasMidi | BitRepasSoir);
  EXPECT_EQ(NombreAbsenceRepas(), 2u) << "one record a day";
  EXPECT_EQ(RepasAbsentsDEleve(Eleve, lMardi + 1), 0);
  EXPECT_TRUE(DefinirAbsenceRepas(Eleve, lMardi, BitRepasMidi, false));
  EXPECT_EQ(RepasAbsentsDEleve(Eleve, lMardi), BitRepasSoir);
  EXPECT_FALSE(DefinirAbsenceRepas(Eleve, lMardi + 1, BitRepasSoir, false)) << "nothing that day";
  EXPECT_TRUE(DefinirAbsenceRepas(Eleve, lMardi, BitRepasSoir, false));
  EXPECT_EQ(RepasAbsentsDEleve(Eleve, lMardi), 0);
  EXPECT_EQ(NombreAbsenceRepas(), 1u);
  EXPECT_EQ(RepasAbsentsDEleve(Eleve2, lMardi), BitRepasMidi | BitRepasSoir);
}
