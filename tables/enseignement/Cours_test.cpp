// Courses and teachers' absences: images, states against the replaced course
// and their texts, week walks, half-day removal and the open orders.
#include "tables/enseignement/Cours.h"

#include <gtest/gtest.h>

#include <cstring>

#include "link/OrdresServeur.h"
#include "store/Traduction.h"
#include "store/Xi.h"
#include "tables/ParametresBase.h"
#include "tables/discipline/UnitesDiscipline.h"
#include "tables/documents/CahierDeTexte.h"
#include "tables/enseignement/AbsencesProfesseurs.h"
#include "tables/enseignement/Groupes.h"
#include "tables/enseignement/LiensEnseignement.h"
#include "tables/enseignement/Matieres.h"
#include "tables/enseignement/Periodes.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/Professeurs.h"
#include "tables/references/AnnulationsCours.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/EnregistrementsEssai.h"
#include "tables/testsupport/RemplirTable.h"
#include "tables/viescolaire/EssaiVieScolaire.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

namespace Cours_test_detail {
namespace C = DispositionCours;

class TableCoursTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (TUniteTable* u :
         std::initializer_list<TUniteTable*>{&UniteCours, &UniteProfesseur, &UniteClasse, &UniteGroupe,
                                             &UniteRelationCoursSubstitut, &UniteAnnulationCours, &UniteCahierDeTexte})
      u->CreerTable();
    Prof = InsererEnregistrement(UniteProfesseur, 70, {});
    Prof2 = InsererEnregistrement(UniteProfesseur, 71, {});
    Classe = InsererEnregistrement(UniteClasse, 80, {});
    Groupe = InsererEnregistrement(UniteGroupe, 90, {});
  }
  void TearDown() override {
    for (TUniteTable* u : UnitesTables()) u->LibererTable();
  }
  // A record of aUnite tying aCours to aLie (at offset aChampLie) in week aSemaine.
  void LienDeCours(TUniteTable& aUnite, size_t aTaille, size_t aChampCours, size_t aChampLie, size_t aChampSemaines,
                   uint32_t aCours, uint32_t aLie, uint32_t aSemaine) {
    std::vector<uint8_t> e(aTaille, 0);
    EcrireU32(e, aChampCours, aCours);
    EcrireU32(e, aChampLie, aLie);
    const TypeDomaineSemaines d = DomaineDeSemaine(aSemaine);
    std::memcpy(e.data() + aChampSemaines, d.data(), d.size());
    ASSERT_NE(InsererEnregistrement(aUnite, ++FIdents, e), 0u);
  }
  // aSubstitut replaces aCours in week aSemaine.
  void Substitut(uint32_t aCours, uint32_t aSubstitut, uint32_t aSemaine) {
    namespace R = DispositionRelationCoursSubstitut;
    LienDeCours(UniteRelationCoursSubstitut, R::Taille, R::Cours, R::Substitut, R::Semaines, aCours, aSubstitut,
                aSemaine);
  }
  // aCours cancelled in week aSemaine, for the teacher absence aAbsence (record number) or none (0).
  void Annulation(uint32_t aCours, uint32_t aAbsence, uint32_t aSemaine) {
    namespace A = DispositionAnnulationCours;
    LienDeCours(UniteAnnulationCours, A::Taille, A::Cours, A::AbsenceProfesseur, A::Semaines, aCours, aAbsence,
                aSemaine);
  }
  uint32_t FIdents = 0;
  std::vector<uint8_t> Cours(uint32_t aPlace, uint32_t aDuree, uint8_t aGenre = 0) {
    std::vector<uint8_t> e(C::Taille, 0);
    EcrireU32(e, C::Professeur, Prof);
    EcrireU32(e, C::Classe, Classe);
    EcrireU32(e, C::Place, aPlace);
    EcrireU32(e, C::Duree, aDuree);
    EcrireTexte(e, C::Texte, "TP");
    e[C::Semaines + 1] = 0x04;  // week 10
    e[C::Genre] = aGenre;
    return e;
  }
  TCaptureLien lien{false};
  uint32_t Prof = 0, Prof2 = 0, Classe = 0, Groupe = 0;
};
}  // namespace Cours_test_detail

using namespace Cours_test_detail;

TEST_F(TableCoursTest, ImageOf84Bytes) {
  std::vector<uint8_t> e(C::Taille, 0);
  EcrireU32(e, C::Numero, 0x11223344);
  EcrireU32(e, C::Matiere, 3);  // no subject table here: 0
  EcrireU32(e, C::Professeur, Prof);
  EcrireU32(e, C::SecondProfesseur, Prof2);
  EcrireU32(e, C::Classe, Classe);
  EcrireU32(e, C::Groupe, Groupe);
  EcrireU32(e, C::Place, 45);
  EcrireU32(e, C::Duree, 2);
  e[C::Attribut] = 2;
  for (int i = 0; i < 7; ++i) e[C::Semaines + i] = static_cast<uint8_t>(0xF0 + i);
  EcrireTexte(e, C::Texte, std::string(30, 'T'));
  for (int i = 0; i < 7; ++i) e[C::SemainesMarquees + i] = static_cast<uint8_t>(0xE0 + i);
  e[C::Genre] = 3;
  e[87] = 0xCC;  // not saved
  ASSERT_NE(InsererEnregistrement(UniteCours, 5, e), 0u);
  TImageEssai a(84);
  a.U32(0, 5).U32(4, 0x11223344).U32(12, 70).U32(16, 71).U32(20, 80).U32(24, 90).U32(28, 45).U32(32, 2).U8(36, 2);
  for (int i = 0; i < 7; ++i) a.U8(37 + i, static_cast<uint8_t>(0xF0 + i)).U8(75 + i, static_cast<uint8_t>(0xE0 + i));
  a.Texte(44, std::string(30, 'T')).U8(82, 3);
  EXPECT_EQ(ImageCourante(UniteCours), a.Octets);
  EXPECT_EQ(SectionTable(UniteCours), std::string(a.Octets.begin(), a.Octets.end()));
  EXPECT_EQ(TailleSectionCours(3), 252u);
  // A deleted teacher is written as 0.
  ASSERT_TRUE(UniteProfesseur.AllerA(Prof2));
  XiSupprimer(UniteProfesseur.Handle());
  ASSERT_TRUE(TrouverCours(5));
  EXPECT_EQ(ImageCourante(UniteCours), a.U32(16, 0).Octets);
}

TEST_F(TableCoursTest, StatesAgainstTheReplacedCourseAndTheirTexts) {
  ASSERT_NE(TraduireCle("ZelCoursATraiter"), TraduireCle("ZelCoursMaintenu"));  // the texts tell the states apart
  const uint32_t o = InsererEnregistrement(UniteCours, 1, Cours(40, 4));
  struct Cas {
    uint32_t Place, Duree;
    bool AutreTexte;
    int32_t Etat;
    const char* Cle;
  };
  const Cas lCas[] = {
      {40, 4, false, 0, "ZelCoursATraiter"},     // everything equal
      {41, 2, false, 1, "ZelCoursMaintenu"},     // moved inside the span
      {60, 4, false, 2, "ZelCoursDeplace"},      // outside, same duration
      {60, 2, false, 3, "ZelCoursModifie"},      // outside, other duration
      {40, 4, true, 4, "ZelCoursRemplacement"},  // same place, other text
      {41, 2, true, 5, "ZelCoursRemplacement"}, {60, 2, true, 7, "ZelCoursModifie"},
  };
  uint32_t lIdent = 10;
  for (const Cas& c : lCas) {
    std::vector<uint8_t> e = Cours(c.Place, c.Duree, GenreCours::Modifie);
    if (c.AutreTexte) EcrireTexte(e, C::Texte, "Autre");
    const uint32_t n = InsererEnregistrement(UniteCours, ++lIdent, e);
    Substitut(o, n, 20);
    EXPECT_EQ(EtatCours(n), c.Etat) << c.Place << "/" << c.Duree;
    std::string t;
    LibelleEtatCours(n, 10, t);
    EXPECT_EQ(t, TraduireCle(c.Cle));
  }
  // Other teachers: not the same parts.
  std::vector<uint8_t> e = Cours(40, 4, GenreCours::Modifie);
  EcrireU32(e, C::SecondProfesseur, Prof2);
  const uint32_t n = InsererEnregistrement(UniteCours, 30, e);
  Substitut(o, n, 20);
  EXPECT_FALSE(MemesProfesseursCours(n, o));
  EXPECT_TRUE(MemesProfesseursCours(o, o));
  EXPECT_EQ(EtatCours(n), 4);
  // Replacing no course: exceptional; replacing a course that is gone: modified.
  const uint32_t lSansOrigine = InsererEnregistrement(UniteCours, 31, e);
  EXPECT_EQ(EtatCours(lSansOrigine), 6);
  std::string t;
  LibelleEtatCours(lSansOrigine, 10, t);
  EXPECT_EQ(t, TraduireCle("ZelCoursExceptionnel"));
  const uint32_t lOrigineDisparue = InsererEnregistrement(UniteCours, 32, e);
  Substitut(999, lOrigineDisparue, 20);
  EXPECT_EQ(EtatCours(lOrigineDisparue), 7);
  EXPECT_EQ(EtatCours(999), 7);

  const uint32_t a = InsererEnregistrement(UniteCours, 40, Cours(0, 1, GenreCours::Annule));
  const uint32_t p = InsererEnregistrement(UniteCours, 41, Cours(0, 1, GenreCours::Permanence));
  LibelleEtatCours(a, 10, t);
  EXPECT_EQ(t, TraduireCle("ZelCoursAnnule"));
  LibelleEtatCours(p, 10, t);
  EXPECT_EQ(t, TraduireCle("ZelCoursPermanence"));
  LibelleEtatCours(o, 10, t);
  EXPECT_EQ(t, "");  // replaced in week 20 only
  LibelleEtatCours(o, 20, t);
  EXPECT_EQ(t, TraduireCle("ZelCoursAnnule"));
  Annulation(o, 0, 10);
  LibelleEtatCours(o, 10, t);
  EXPECT_EQ(t, TraduireCle("ZelCoursAnnule"));
  // Cancelled for a teacher absence.
  UniteAbsenceProfesseur.CreerTable();
  const uint32_t lAbsence = InsererEnregistrement(UniteAbsenceProfesseur, 60, {});
  ASSERT_NE(lAbsence, 0u);
  Annulation(o, lAbsence, 11);
  LibelleEtatCours(o, 11, t);
  EXPECT_EQ(t, TraduireCle("ZelCoursAbsence"));
  LibelleEtatCours(o, 10, t);
  EXPECT_EQ(t, TraduireCle("ZelCoursAnnule"));
}

TEST_F(TableCoursTest, WeekWalks) {
  const uint32_t a = InsererEnregistrement(UniteCours, 1, Cours(40, 4));
  InsererEnregistrement(UniteCours, 2, Cours(60, 2));
  std::vector<uint8_t> s = Cours(41, 1, GenreCours::Modifie);
  InsererEnregistrement(UniteCours, 3, s);
  auto lIdents = [](uint32_t aSemaine) {
    std::vector<uint32_t> r;
    PourChaqueCoursDeClasse(
        aSemaine, [](void* d) { return static_cast<std::vector<uint32_t>*>(d)->push_back(UniteCours.Ident()), false; },
        &r);
    return r;
  };
  ASSERT_TRUE(UniteClasse.AllerA(Classe));
  EXPECT_EQ(lIdents(10), (std::vector<uint32_t>{1, 3, 2}));  // place order
  EXPECT_EQ(lIdents(11), std::vector<uint32_t>{});
  EXPECT_EQ(lIdents(58), std::vector<uint32_t>{});  // above 55: in no week set
  // Cancelled, with a substitute course over it: left out when the substitute is
  // the current pupil's (in its class during the period filter), in the week the day view shows.
  Annulation(a, 0, 10);
  UniteEleve.CreerTable();
  UniteRelationClasseEleve.CreerTable();
  const uint32_t lEleve = InsererEnregistrement(UniteEleve, 500, {});
  std::vector<uint8_t> r(DispositionRelationClasseEleve::Taille, 0);
  EcrireU32(r, DispositionRelationClasseEleve::Classe, Classe);
  EcrireU32(r, DispositionRelationClasseEleve::Eleve, lEleve);
  const double lDebut = 100, lFin = 200;
  std::memcpy(r.data() + DispositionRelationClasseEleve::Debut, &lDebut, 8);
  std::memcpy(r.data() + DispositionRelationClasseEleve::Fin, &lFin, 8);
  InsererEnregistrement(UniteRelationClasseEleve, 1, r);
  const TypePlagePeriode lFiltre = FiltrePeriode;
  FiltrePeriode.Debut = 150;
  FiltrePeriode.Fin = 160;
  InsererEnregistrement(UniteEleve, 501, {});
  EXPECT_EQ(lIdents(10), (std::vector<uint32_t>{1, 3, 2}));  // the current pupil is not in the class
  ASSERT_TRUE(UniteEleve.AllerA(lEleve));
  EXPECT_EQ(lIdents(10), (std::vector<uint32_t>{3, 2}));
  SemaineAfficheeJourneeEleve = 11;  // the substitute does not run in the week shown
  EXPECT_EQ(lIdents(10), (std::vector<uint32_t>{1, 3, 2}));
  SemaineAfficheeJourneeEleve = 0;
  FiltrePeriode.Debut = 201;  // the pupil left the class before the period
  FiltrePeriode.Fin = 210;
  EXPECT_EQ(lIdents(10), (std::vector<uint32_t>{1, 3, 2}));
  FiltrePeriode = lFiltre;
  ASSERT_TRUE(UniteCours.AllerA(a));
  EXPECT_TRUE(ExisteCoursSubstitutSurCours(10, false, false));
  EXPECT_FALSE(ExisteCoursSubstitutSurCours(11, false, false));
  EXPECT_FALSE(ExisteCoursPermanenceSurCours(10, false, false));
  ASSERT_TRUE(UniteCours.AllerA(a));
  UniteCours.Enregistrement()[C::SemainesMarquees + 1] = 0x04;
  EXPECT_TRUE(CoursEnSemaine(10));
  EXPECT_FALSE(CoursEnSemaine(58));
  // Teacher walk: first or second teacher.
  ASSERT_TRUE(UniteProfesseur.AllerA(Prof));
  uint32_t n = 0;
  PourChaqueCoursDeProfesseur(
      10, [](void* d) { return ++*static_cast<uint32_t*>(d), false; }, &n);
  EXPECT_EQ(n, 2u);
  n = 0;
  PourChaqueCoursDeGenre(
      GenreCours::Modifie, [](void* d) { return ++*static_cast<uint32_t*>(d), false; }, &n);
  EXPECT_EQ(n, 1u);
}

TEST_F(TableCoursTest, HalfDayRemovalAndDeleteOrders) {
  Parametres().PlacesParJour = 20;
  Parametres().PlaceDemiJournee = 10;
  InsererEnregistrement(UniteCours, 1, Cours(48, 4));   // day 2, morning into afternoon
  InsererEnregistrement(UniteCours, 2, Cours(40, 10));  // day 2, whole morning
  InsererEnregistrement(UniteCours, 3, Cours(60, 2));   // day 3
  SupprimerCoursDeDemiJournee(2, true);
  EXPECT_EQ(NombreCours(), 2u);
  EXPECT_FALSE(TrouverCours(1));
  SupprimerCoursDeDemiJournee(2, false);
  EXPECT_EQ(NombreCours(), 1u);

  // A course with a lesson-log entry is not deleted; the server road sends the ident only.
  ASSERT_TRUE(TrouverCours(3));
  std::vector<uint8_t> lCahier(DispositionCahierDeTexte::Taille, 0);
  EcrireU32(lCahier, DispositionCahierDeTexte::Cours, UniteCours.NumeroCourant());
  const uint32_t lEntree = InsererEnregistrement(UniteCahierDeTexte, 5, lCahier);
  ASSERT_NE(lEntree, 0u);
  ASSERT_TRUE(TrouverCours(3));
  EXPECT_FALSE(SupprimerCours());
  EXPECT_EQ(NombreCours(), 1u);
  ASSERT_TRUE(UniteCahierDeTexte.AllerA(lEntree));
  XiSupprimer(UniteCahierDeTexte.Handle());
  ASSERT_TRUE(TrouverCours(3));
  lien.Connecte = true;
  EXPECT_FALSE(SupprimerCours());
  ASSERT_EQ(lien.Requetes.size(), 1u);
  EXPECT_EQ(lien.Requetes[0].Code, 0x80460300u);
  EXPECT_EQ(lien.Requetes[0].Valeur, 3u);
  EXPECT_FALSE(lien.Requetes[0].Attente);
  lien.Connecte = false;
  EXPECT_FALSE(SupprimerCours());
  EXPECT_EQ(NombreCours(), 0u);
}

TEST_F(TableCoursTest, OpenOrdersRecreateTheTables) {
  InsererEnregistrement(UniteCours, 1, Cours(40, 4));
  // Pushed through the registry the program's dispatcher uses.
  EXPECT_FALSE(ExecuterOrdreServeur(0x80460203, 0, 0, nullptr));
  EXPECT_EQ(NombreCours(), 1u);
  EXPECT_TRUE(ExecuterOrdreServeur(0x80460202, 0, 0, nullptr));
  EXPECT_TRUE(UniteCours.Existe());
  EXPECT_EQ(NombreCours(), 0u);
  EXPECT_GE(lien.Marques, 1);
  EXPECT_TRUE(lien.Requetes.empty());

  EXPECT_FALSE(UniteAbsenceProfesseur.Existe());
  EXPECT_EQ(NombreAbsenceProfesseur(), 0u);
  EXPECT_FALSE(ExecuterOrdreServeur(0x80960300, 0, 0, nullptr));
  EXPECT_TRUE(ExecuterOrdreServeur(0x80960202, 0, 0, nullptr));
  EXPECT_TRUE(UniteAbsenceProfesseur.Existe());
  EXPECT_EQ(NombreAbsenceProfesseur(), 0u);
}

TEST_F(TableCoursTest, TeacherAbsencesImageAndUniqueKey) {
  CreerTableAbsenceProfesseur();
  std::vector<uint8_t> e(DispositionAbsenceProfesseur::Taille, 0);
  EcrireU32(e, DispositionAbsenceProfesseur::Valeur1, static_cast<uint32_t>(-3));
  EcrireU32(e, DispositionAbsenceProfesseur::Valeur2, 7);
  EcrireU32(e, DispositionAbsenceProfesseur::Motif, 4);  // no reason table here: 0
  EcrireU32(e, DispositionAbsenceProfesseur::Professeur, Prof);
  ASSERT_NE(InsererEnregistrement(UniteAbsenceProfesseur, 9, e), 0u);
  EXPECT_EQ(ImageCourante(UniteAbsenceProfesseur),
            TImageEssai(20).U32(0, 9).U32(4, static_cast<uint32_t>(-3)).U32(8, 7).U32(16, 70).Octets);
  EXPECT_EQ(InsererEnregistrement(UniteAbsenceProfesseur, 10, e), 0u);  // same teacher, reason, value 1
  EXPECT_EQ(StatutXi, XI_DOUBLON_INSERTION);
  EcrireU32(e, DispositionAbsenceProfesseur::Valeur1, 5);
  EXPECT_NE(InsererEnregistrement(UniteAbsenceProfesseur, 10, e), 0u);
  EXPECT_EQ(TailleSectionAbsenceProfesseur(2), 40u);
  EXPECT_EQ(SectionTable(UniteAbsenceProfesseur).size(), 40u);
  // Positions on the record table's own stack.
  ASSERT_TRUE(UniteAbsenceProfesseur.Trouver(9));
  EmpilerPositionAbsenceProfesseur();
  ASSERT_TRUE(UniteAbsenceProfesseur.Trouver(10));
  DepilerPositionAbsenceProfesseur();
  EXPECT_EQ(UniteAbsenceProfesseur.Ident(), 9u);
}

TEST_F(TableCoursTest, EveryRoutineSafeWithoutTables) {
  for (TUniteTable* u : UnitesTables()) u->LibererTable();
  std::string t = "x";
  LibelleEtatCours(1, 10, t);
  EXPECT_EQ(t, "");
  EXPECT_EQ(EtatCours(1), 7);
  EXPECT_FALSE(MemesProfesseursCours(1, 1));
  EXPECT_FALSE(CoursEnSemaine(1));
  EXPECT_FALSE(SupprimerCours());
  SupprimerCoursDeDemiJournee(0, false);
  EXPECT_FALSE(PourChaqueCoursDeClasse(
      10, [](void*) { return true; }, nullptr));
  EXPECT_FALSE(PourChaqueCours([](void*) { return true; }, nullptr));
  uint32_t c = 1;
  EXPECT_FALSE(ExisteCoursDeGenreSurCours(2, 10, false, false, c));
  EXPECT_FALSE(PourChaqueCoursDeProfesseurEntrePlaces([](void*) { return true; }, 0, 100, nullptr));
  EXPECT_EQ(ProfesseurDEleveADate(EncodeDate(2025, 9, 1) + 0.4), 0u);
  LibelleProfesseursCours(0, "/", false, t);
  EXPECT_EQ(t, "");
  EXPECT_EQ(SectionTable(UniteCours), "");
}

// Walks over a calendar: 4 places a day (2 in the morning), Monday to Friday,
// Wednesday afternoon closed; open week place = open-day ordinal x 4 + slot.
namespace Cours_test_detail {
class CoursCalendrierTest : public TEssaiVieScolaire {
 protected:
  void SetUp() override {
    TEssaiVieScolaire::SetUp();
    for (TUniteTable* u : std::initializer_list<TUniteTable*>{&UniteCours, &UniteProfesseur, &UniteMatiere})
      u->CreerTable();
    Prof = InsererEnregistrement(UniteProfesseur, 70, {});
    Prof2 = InsererEnregistrement(UniteProfesseur, 71, {});
    Maths = InsererEnregistrement(UniteMatiere, 30, {});
    Anglais = InsererEnregistrement(UniteMatiere, 31, {});
    Groupe = InsererEnregistrement(UniteGroupe, 90, {});
  }
  static uint32_t Cours(uint32_t aIdent, uint32_t aProf, uint32_t aMatiere, uint32_t aClasse, uint32_t aGroupe,
                        uint32_t aPlace, std::initializer_list<uint32_t> aSemaines) {
    return InsererCoursEssai(aIdent, aProf, aMatiere, aClasse, aGroupe, aPlace, aSemaines);
  }
  static bool Compter(void* d) { return ++*static_cast<int*>(d), false; }
  uint32_t Prof = 0, Prof2 = 0, Maths = 0, Anglais = 0, Groupe = 0;
};
}  // namespace Cours_test_detail

TEST_F(CoursCalendrierTest, TeacherWalksBetweenPlaces) {
  Cours(1, Prof, Maths, ClasseA, 0, 1, {1, 2});   // Monday, second slot
  Cours(2, Prof, Maths, ClasseA, 0, 10, {1, 2});  // Wednesday afternoon: closed half-day
  Cours(3, Prof2, Maths, ClasseA, 0, 1, {1, 2});  // another teacher
  Cours(4, Prof, Anglais, ClasseA, 0, 5, {1});    // Tuesday
  ASSERT_TRUE(UniteProfesseur.AllerA(Prof));
  ASSERT_TRUE(UniteMatiere.AllerA(Maths));
  EXPECT_TRUE(DemiJourneeFermeeDePlaceSemaine(10));
  EXPECT_FALSE(DemiJourneeFermeeDePlaceSemaine(9));
  struct Cas {
    uint32_t a, b;
    int professeur, matiere;
  };
  const Cas cas[] = {
      {0, 28 + 3, 3, 2},       // both weeks: course 1 twice, course 4 in week 1
      {28 + 2, 28 + 3, 0, 0},  // week 2 Monday afternoon: course 1 ended before
      {28 + 2, 28 + 2, 0, 1},  // one place: the subject walk's scans are empty, bounds stay open
      {8, 9, 0, 0},            // Wednesday morning of week 1
      {28 + 1, 28 + 1, 1, 1},
  };
  for (const Cas& c : cas) {
    int n = 0;
    EXPECT_FALSE(PourChaqueCoursDeProfesseurEntrePlaces(&Compter, c.a, c.b, &n));
    EXPECT_EQ(n, c.professeur) << c.a << "-" << c.b;
    n = 0;
    EXPECT_FALSE(PourChaqueCoursDeProfesseurEtMatiereEntrePlaces(&Compter, c.a, c.b, &n));
    EXPECT_EQ(n, c.matiere) << c.a << "-" << c.b;
  }
  // A base whose week size is missing walks as with 7 days of places; without places per day, nothing is open.
  Parametres().PlacesParSemaineComplete = 0;
  int m = 0;
  PourChaqueCoursDeProfesseurEntrePlaces(&Compter, 0, 28 + 3, &m);
  EXPECT_EQ(m, 3);
  Parametres().PlacesParSemaineComplete = 28;
  Parametres().PlacesParJour = 0;
  EXPECT_TRUE(DemiJourneeFermeeDePlaceSemaine(1));
  Parametres().PlacesParJour = 4;
  // A true answer stops the walk after the weeks of that course.
  int n = 0;
  EXPECT_TRUE(PourChaqueCoursDeProfesseurEntrePlaces([](void* d) { return ++*static_cast<int*>(d), true; }, 0, 31, &n));
  EXPECT_EQ(n, 2);
  // A later week's false answer turns the course's answer back: the walk goes on.
  n = 0;
  EXPECT_FALSE(PourChaqueCoursDeProfesseurEntrePlaces([](void* d) { return ++*static_cast<int*>(d) == 1; }, 0, 31, &n));
  EXPECT_EQ(n, 3);
}

TEST_F(CoursCalendrierTest, TeacherOfThePupilAtADateTime) {
  Cours(1, Prof, Maths, ClasseA, 0, 1, {1});       // Monday 09h00, week 1
  Cours(2, Prof2, Anglais, 0, Groupe, 2, {1, 2});  // Monday 13h00, the group
  ASSERT_TRUE(CreerRelationClasseEleve(ClasseA, Eleve, Lundi, Lundi + 30));
  ASSERT_TRUE(CreerRelationGroupeEleve(Groupe, Eleve, Lundi, Lundi + 30));
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  const TDateTime h9 = HeureDeLibelle("09h00"), h13 = HeureDeLibelle("13h00");
  EXPECT_EQ(ProfesseurDEleveADate(Lundi + h9), Prof);
  EXPECT_EQ(ProfesseurDEleveADate(Lundi + h13), Prof2);  // no class course then: the group's
  EXPECT_EQ(ProfesseurDEleveADate(Lundi + 7 + h9), 0u);  // week 2: the class course does not run
  EXPECT_EQ(ProfesseurDEleveADate(Lundi + 7 + h13), Prof2);
  EXPECT_EQ(ProfesseurDEleveADate(Lundi + 5 + h9), 0u);    // Saturday: closed day
  EXPECT_EQ(ProfesseurDEleveADate(Lundi + 35 + h13), 0u);  // after the memberships
  // The disciplinary exclusion asks this through its procedure.
  EXPECT_EQ(ProceduresDiscipline.ProfesseurDuCoursDeLEleve(Lundi + h9), Prof);
  ASSERT_TRUE(UniteEleve.AllerA(Eleve2));
  EXPECT_EQ(ProfesseurDEleveADate(Lundi + h9), 0u);
}
