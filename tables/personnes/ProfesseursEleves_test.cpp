// Teachers seen through their identity records, their services and their
// pupils: SMS reach, principal teachers over the school year, the teachers of
// a class, a teacher's pupils over a period, a group's classes, and the pupil
// texts read through reference tables.
#include <gtest/gtest.h>

#include <algorithm>

#include "link/MotDePasse.h"
#include "store/Xi.h"
#include "tables/personnes/Eleves.h"
#include "tables/personnes/InfosProfesseurs.h"
#include "tables/personnes/Professeurs.h"
#include "tables/references/Geographie.h"
#include "tables/references/Motifs.h"
#include "tables/viescolaire/EssaiVieScolaire.h"

namespace ProfesseursEleves_test_detail {
namespace DS = DispositionService;

// Tests run against in-memory style records that the fixture writes byte by byte at the layouts'
// offsets and inserts into the real table units. A link field holds the record number that an
// insertion returned, so a linked record has to be inserted before the record that points to it.
// The functions under test mostly read the current record of a table, so a test positions the
// pupil, teacher or group first, calls, then often checks the position afterwards. Memberships and
// services join pupils to teachers through classes and groups, over day ranges counted from Lundi.
class TProfesseursEleves : public TEssaiVieScolaire {
 protected:
  // The base set-up has to come first, since the rest inserts records on top of it. The four
  // teachers of P get idents 700 to 703 and, as aSMS is 0 rather than -1, identity records 1700 to
  // 1703 that refuse SMS.
  void SetUp() override {
    TEssaiVieScolaire::SetUp();
    // A braced list in a range-for needs one element type. UniteProfesseur is of a derived class,
    // so its address is cast to match the plain TUniteTable pointers beside it.
    for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteProfesseur), &UniteInfosProfesseur, &UniteRegimeEleve,
                           &UniteLieu, &UniteDepartement})
      u->CreerTable();
    for (uint32_t i = 0; i < 4; ++i) P[i] = Professeur(700 + i, 0);
  }
  // A teacher, with an identity record when aSMS is 0 or 1 (-1: none).
  uint32_t Professeur(uint32_t aIdent, int aSMS, const std::string& aPortable = "") {
    std::vector<uint8_t> p(DispositionProfesseur::Taille, 0);
    if (aSMS >= 0) {
      std::vector<uint8_t> i(DispositionInfosProfesseur::Taille, 0);
      EcrireTexte(i, DispositionInfosProfesseur::TelPort, aPortable);
      i[DispositionInfosProfesseur::AccepteSMS] = static_cast<uint8_t>(aSMS);
      // The identity record takes the teacher's ident plus 1000, so teacher 11 gets 1011; idents
      // less than 1000 apart in one test cannot collide there. The teacher stores the record
      // number returned, not that ident. With aSMS at -1 the link stays 0, which means no identity
      // record.
      EcrireU32(p, DispositionProfesseur::Infos, InsererEnregistrement(UniteInfosProfesseur, aIdent + 1000, i));
    }
    return InsererEnregistrement(UniteProfesseur, aIdent, p);
  }
  // Writes one membership for either table: both are 32 bytes with the pupil at 12, the first day
  // at 16 and the last day at 24. Only the offset of the class or group link is passed in, as
  // aLien.
  void Membre(TUniteTable& aUnite, uint32_t aIdent, uint16_t aLien, uint32_t aCible, uint32_t aEleve, TDateTime aDebut,
              TDateTime aFin) {
    std::vector<uint8_t> r(32, 0);
    EcrireU32(r, aLien, aCible);
    EcrireU32(r, 12, aEleve);  // the pupil link of both membership tables
    EcrireDouble(r, 16, aDebut);
    EcrireDouble(r, 24, aFin);
    InsererEnregistrement(aUnite, aIdent, r);
  }
  void DansClasse(uint32_t aIdent, uint32_t aClasse, uint32_t aEleve, TDateTime aDebut, TDateTime aFin) {
    Membre(UniteRelationClasseEleve, aIdent, DispositionRelationClasseEleve::Classe, aClasse, aEleve, aDebut, aFin);
  }
  void DansGroupe(uint32_t aIdent, uint32_t aGroupe, uint32_t aEleve, TDateTime aDebut, TDateTime aFin) {
    Membre(UniteRelationGroupeEleve, aIdent, DispositionRelationGroupeEleve::Groupe, aGroupe, aEleve, aDebut, aFin);
  }
  // A service with both a class and a group is that class's part of a group service; a group of 0
  // makes it a plain class service. Every service made here carries the Principal flag.
  uint32_t Service(uint32_t aIdent, uint32_t aClasse, uint32_t aGroupe, uint32_t aProfesseur, uint8_t aSupprime = 0) {
    std::vector<uint8_t> s(DS::Taille, 0);
    s[DS::Principal] = 1;
    s[DS::MarqueSuppression] = aSupprime;
    EcrireU32(s, DS::Classe, aClasse);
    EcrireU32(s, DS::Groupe, aGroupe);
    EcrireU32(s, DS::Professeur, aProfesseur);
    return InsererEnregistrement(UniteService, aIdent, s);
  }
  static std::vector<uint32_t> Liste(const TypeLongSet& aListe) {
    // Two pointers select the vector's range constructor, which copies the elements. The result
    // therefore stays valid after the set is emptied or freed.
    return {aListe.Elements, aListe.Elements + aListe.Nombre};
  }
  uint32_t P[4] = {};
};
}  // namespace ProfesseursEleves_test_detail
using ProfesseursEleves_test_detail::TProfesseursEleves;

// Five teachers give counts of 1, 3 and 2, a total of 6, because the one accepting SMS with an
// empty number is both without a mobile and invalid.
TEST_F(TProfesseursEleves, SmsReachOfTeachersCountsEachCaseAndKeepsThePosition) {
  const uint32_t lValide = Professeur(11, 1, "0612345678"), lVide = Professeur(12, 1),
                 lInvalide = Professeur(13, 1, "061234567"), lRefus = Professeur(14, 0, "0612345678"),
                 lSansFiche = Professeur(15, -1);
  TypeLongSet lListe{};
  for (uint32_t p : {lValide, lVide, lInvalide, lRefus, lSansFiche}) LongSetAjouter(p, lListe);
  // The current teacher is set to one in the middle of the list, so that a count which left the
  // table on the last teacher it visited would show up in the ident check.
  ASSERT_TRUE(UniteProfesseur.AllerA(lInvalide));
  EXPECT_EQ(NombreProfesseursAvecPortableValide(lListe), 1);
  EXPECT_EQ(NombreProfesseursSansPortable(lListe), 3) << "refused, no identity, and accepted with an empty number";
  EXPECT_EQ(NombreProfesseursPortableInvalide(lListe), 2) << "a nine-digit and an empty number";
  EXPECT_EQ(UniteProfesseur.Ident(), 13u);
  LongSetLiberer(lListe);

  EXPECT_TRUE(AutorisationSMSProfesseurDe(lValide));
  EXPECT_FALSE(AutorisationSMSProfesseurDe(lRefus));
  EXPECT_FALSE(AutorisationSMSProfesseurDe(lSansFiche));
  // Record number 0 stands for no teacher and answers false like a teacher without identity
  // record.
  EXPECT_FALSE(AutorisationSMSProfesseurDe(0));
  std::string lPortable = "x";
  TelPortProfesseurDe(lValide, lPortable);
  EXPECT_EQ(lPortable, "0612345678");
  // The text still holds the previous teacher's number here, so the empty result shows that the
  // output is cleared and not just left alone.
  TelPortProfesseurDe(lSansFiche, lPortable);
  EXPECT_EQ(lPortable, "");
  EXPECT_EQ(UniteProfesseur.Ident(), 13u);
  // This form reads the current teacher, still number 13, who accepts SMS although his number is
  // invalid: the authorisation does not depend on the number.
  EXPECT_TRUE(AutorisationSMSProfesseur());
}

TEST_F(TProfesseursEleves, IdentityRecordOfTheTeacherAndItsCodedLogin) {
  const uint32_t lAvec = Professeur(11, 1), lSans = Professeur(12, -1);
  ASSERT_TRUE(UniteProfesseur.AllerA(lAvec));
  ASSERT_TRUE(AllerAInfosProfesseur());
  EXPECT_EQ(UniteInfosProfesseur.Ident(), 1011u);
  // The identity table is moved to the record of P[0], so the change below must reach 1011 through
  // the teacher's link and then come back to 1700.
  ASSERT_TRUE(UniteInfosProfesseur.Trouver(1700));  // another teacher's
  const std::string lCode = TLogin("DUPONT").GetCode();
  EXPECT_TRUE(ModifierLoginCrypteProfesseur(lCode));
  EXPECT_EQ(Lien.Marques, 1);
  EXPECT_EQ(UniteInfosProfesseur.Ident(), 1700u) << "the identity table's position is kept";
  EXPECT_EQ(IdentifiantProfesseur(), "DUPONT");

  ASSERT_TRUE(UniteProfesseur.AllerA(lSans));
  EXPECT_FALSE(AllerAInfosProfesseur());
  EXPECT_FALSE(ModifierLoginCrypteProfesseur(lCode));
  EXPECT_FALSE(AutorisationSMSProfesseur());
}

// Both identity records carry the same login, so the result tells which order the lookup follows.
// Record lPremiere, inserted first but with the higher ident 2001, belongs to teacher 20, and he
// is found. A walk by teacher ident or by identity ident would have given teacher 10. The
// lower-case argument also shows the upper-casing.
TEST_F(TProfesseursEleves, LoginLookupWalksIdentityRecordsAndThePasswordLeavesItsRecord) {
  const std::string lCode = TLogin("MARTIN").GetCode();
  std::vector<uint8_t> i(DispositionInfosProfesseur::Taille, 0);
  EcrireTexte(i, DispositionInfosProfesseur::Login, lCode);
  EcrireTexte(i, DispositionInfosProfesseur::MotDePasse, "code");
  const uint32_t lPremiere = InsererEnregistrement(UniteInfosProfesseur, 2001, i);
  const uint32_t lSeconde = InsererEnregistrement(UniteInfosProfesseur, 2000, i);
  // The teacher of lower ident holds the identity record made second.
  std::vector<uint8_t> p(DispositionProfesseur::Taille, 0);
  EcrireU32(p, DispositionProfesseur::Infos, lSeconde);
  InsererEnregistrement(UniteProfesseur, 10, p);
  EcrireU32(p, DispositionProfesseur::Infos, lPremiere);
  InsererEnregistrement(UniteProfesseur, 20, p);
  ASSERT_TRUE(TrouverProfesseurParLogin("martin"));
  EXPECT_EQ(UniteProfesseur.Ident(), 20u);
  EXPECT_FALSE(TrouverProfesseurParLogin("durand"));
  // The coded password is read on the identity record, which stays current.
  ASSERT_TRUE(UniteProfesseur.Trouver(10));
  // Both records hold the same password text, so the text alone proves nothing about which was
  // read. Starting from the other record makes the final position check meaningful: the read moves
  // the table to lSeconde and leaves it there.
  ASSERT_TRUE(UniteInfosProfesseur.AllerA(lPremiere));
  EXPECT_EQ(MotDePasseProfesseur(), "code");
  EXPECT_EQ(XiNumeroCourant(UniteInfosProfesseur.Handle()), lSeconde);
}

// Class 6B comes first by date, by ident and by insertion, yet 6A is listed first. A period of
// Lundi to Lundi + 5 ends before the 6A membership starts at Lundi + 21, so only 6B remains.
TEST_F(TProfesseursEleves, APupilsClassesAreNamedInListingOrder) {
  std::vector<uint8_t> k(DispositionClasse::Taille, 0);
  EcrireTexte(k, DispositionClasse::Nom, "6B");
  const uint32_t lB = InsererEnregistrement(UniteClasse, 83, k);
  EcrireTexte(k, DispositionClasse::Nom, "6A");
  const uint32_t lA = InsererEnregistrement(UniteClasse, 84, k);
  DansClasse(1, lB, Eleve, Lundi, Lundi + 20);
  DansClasse(2, lA, Eleve, Lundi + 21, Lundi + 200);
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  std::string t;
  LibelleClassesEleve(t, Lundi, Lundi + 364);
  EXPECT_EQ(t, "6A, 6B");
  LibelleClassesEleve(t, Lundi, Lundi + 5);
  EXPECT_EQ(t, "6B");
}

TEST_F(TProfesseursEleves, PrincipalTeacherOfAPupilsClassOfTheSchoolYear) {
  std::vector<uint8_t> k(DispositionClasse::Taille, 0);
  // The teacher is put in the second principal-teacher field and the rest stays zero, so a test of
  // the first field alone would fail.
  EcrireU32(k, DispositionClasse::ProfesseurPrincipal2, P[1]);
  const uint32_t lClasse = InsererEnregistrement(UniteClasse, 83, k);
  DansClasse(1, lClasse, Eleve, Lundi + 10, Lundi + 200);
  DansClasse(2, lClasse, Eleve2, Lundi + 400, FinOuverteRelation);  // after the school year only
  ASSERT_TRUE(UniteEleve.AllerA(Eleve2));
  EXPECT_TRUE(EstProfesseurPrincipalDEleve(P[1], Eleve));
  EXPECT_EQ(UniteEleve.Ident(), 502u) << "pupil position kept";
  EXPECT_FALSE(EstProfesseurPrincipalDEleve(P[0], Eleve));
  EXPECT_FALSE(EstProfesseurPrincipalDEleve(0, Eleve));
  // The current pupil is Eleve2, whose only membership begins on day 400, beyond the year's last
  // day, 364. The same class and teacher thus give false for him and true for Eleve.
  EXPECT_FALSE(EstProfesseurPrincipalDeClasseDEleve(P[1]));
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  EXPECT_TRUE(EstProfesseurPrincipalDeClasseDEleve(P[1]));
}

TEST_F(TProfesseursEleves, TeachersOfAClassIncludeItsPartsOfGroupServicesOnce) {
  const uint32_t lGroupe = InsererEnregistrement(UniteGroupe, 91, {});
  Service(1, ClasseA, 0, P[2]);
  Service(2, ClasseA, 0, P[0]);
  Service(3, ClasseA, 0, P[2]);
  Service(4, ClasseA, lGroupe, P[1]);  // the class part of a group service
  Service(5, ClasseB, 0, P[3]);
  Service(6, ClasseA, 0, 0);        // no teacher
  Service(7, ClasseA, 0, P[3], 1);  // deleted
  TypeLongSet lListe{};
  LongSetAjouter(999, lListe);  // what the list held is dropped
  ProfesseursDeClasse(ClasseA, lListe);
  std::vector<uint32_t> lAttendu{P[0], P[1], P[2]};
  // The set is sorted by record number, so the expected values are sorted too, and P[2] appears
  // once despite its two services.
  std::sort(lAttendu.begin(), lAttendu.end());
  EXPECT_EQ(Liste(lListe), lAttendu);
  // Class 0 still initialises the list, which leaves it empty instead of holding the previous
  // result.
  ProfesseursDeClasse(0, lListe);
  EXPECT_EQ(lListe.Nombre, 0);
  LongSetLiberer(lListe);
}

TEST_F(TProfesseursEleves, PupilOfATeacherThroughHisClassesAndGroupsOverAPeriod) {
  const uint32_t lGroupe = InsererEnregistrement(UniteGroupe, 91, {});
  DansClasse(1, ClasseA, Eleve, Lundi, Lundi + 30);
  DansClasse(2, ClasseB, Eleve, Lundi + 31, FinOuverteRelation);
  DansGroupe(3, lGroupe, Eleve, Lundi + 10, Lundi + 20);
  Service(1, ClasseA, 0, P[0]);
  Service(2, ClasseA, lGroupe, P[1]);  // the group's part in class A
  Service(3, ClasseB, lGroupe, P[2]);  // its part in class B: the pupil is in the group only while in A
  Service(4, ClasseB, 0, P[3]);
  struct Cas {
    uint32_t Professeur;
    TDateTime Debut, Fin;
    bool Attendu;
  };
  // Bounds are inclusive and an overlap of one day is enough: P[1] is reached over days 5 to 12
  // because the group starts on day 10, but not over 5 to 9. P[2] fails over 0 to 100 although
  // both memberships fall inside it, since the group covers days 10 to 20 and class B starts on
  // day 31. Class and group must share a day within the period.
  const Cas lCas[] = {
      {P[0], Lundi + 5, Lundi + 5, true},   {P[0], Lundi + 31, Lundi + 60, false}, {P[1], Lundi + 15, Lundi + 15, true},
      {P[1], Lundi + 5, Lundi + 9, false},  {P[1], Lundi + 5, Lundi + 12, true},   {P[2], Lundi, Lundi + 100, false},
      {P[3], Lundi + 25, Lundi + 40, true}, {P[3], Lundi, Lundi + 30, false},
  };
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  for (const Cas& c : lCas) {
    // The answer depends on two current records, the pupil set before the loop and the teacher set
    // here.
    ASSERT_TRUE(UniteProfesseur.AllerA(c.Professeur));
    EXPECT_EQ(EleveDeProfesseurSurPeriode(c.Debut, c.Fin), c.Attendu)
        << UniteProfesseur.Ident() << " " << c.Debut - Lundi << ".." << c.Fin - Lundi;
  }
  ASSERT_TRUE(UniteProfesseur.AllerA(P[1]));
  EXPECT_TRUE(EleveDeProfesseurALaDate(Lundi + 20));
  EXPECT_FALSE(EleveDeProfesseurALaDate(Lundi + 21));
  ASSERT_TRUE(UniteEleve.AllerA(Eleve2));
  EXPECT_FALSE(EleveDeProfesseurSurPeriode(Lundi, Lundi + 364));
}

TEST_F(TProfesseursEleves, ClassesOfAGroupAreVisitedOnceEach) {
  const uint32_t lGroupe = InsererEnregistrement(UniteGroupe, 91, {});
  const uint32_t lClasseC = InsererEnregistrement(UniteClasse, 84, {});
  DansGroupe(1, lGroupe, Eleve, Lundi, Lundi + 364);
  DansGroupe(2, lGroupe, Eleve2, Lundi, Lundi + 364);
  DansClasse(3, ClasseB, Eleve, Lundi, Lundi + 364);
  DansClasse(4, ClasseA, Eleve2, Lundi, Lundi + 20);
  DansClasse(5, ClasseB, Eleve2, Lundi + 21, Lundi + 364);
  DansClasse(6, lClasseC, Eleve2, Lundi + 400, FinOuverteRelation);  // outside the period
  ASSERT_TRUE(UniteGroupe.AllerA(lGroupe));
  // The class table starts on a class that the walk must not visit, so the later check on ident 84
  // can detect a lost position.
  ASSERT_TRUE(UniteClasse.AllerA(lClasseC));
  std::vector<uint32_t> lVues;
  PourChaqueClasseDeGroupe(
      [](void* d) {
        static_cast<std::vector<uint32_t>*>(d)->push_back(UniteClasse.Ident());
        return false;
      },
      &lVues, Lundi, Lundi + 364);
  // Class B is reached through both pupils but reported once. Class C is left out because its
  // membership starts on day 400, after the period's last day, 364.
  EXPECT_EQ(lVues, (std::vector<uint32_t>{81, 82}));
  EXPECT_EQ(UniteClasse.Ident(), 84u) << "class position kept";
  // A callback that answers true stops the walk.
  lVues.clear();
  EXPECT_TRUE(PourChaqueClasseDeGroupe(
      [](void* d) {
        static_cast<std::vector<uint32_t>*>(d)->push_back(UniteClasse.Ident());
        return true;
      },
      &lVues, Lundi, Lundi + 364));
  EXPECT_EQ(lVues.size(), 1u);
}

TEST_F(TProfesseursEleves, BirthPlaceAndBoardingStatusTexts) {
  std::vector<uint8_t> d(DispositionDepartement::Taille, 0);
  EcrireTexte(d, DispositionDepartement::Code, "69");
  std::vector<uint8_t> l(DispositionLieu::Taille, 0);
  EcrireTexte(l, DispositionLieu::Libelle, "Lyon");
  EcrireU32(l, DispositionLieu::Departement, InsererEnregistrement(UniteDepartement, 1, d));
  const uint32_t lLieu = InsererEnregistrement(UniteLieu, 2, l);
  std::vector<uint8_t> r(DispositionRegimeEleve::Taille, 0);
  EcrireTexte(r, DispositionRegimeEleve::Nom, "Interne");
  const uint32_t lInterne = InsererEnregistrement(UniteRegimeEleve, 3, r);
  EcrireTexte(r, DispositionRegimeEleve::Nom, "Externe");
  const uint32_t lExterne = InsererEnregistrement(UniteRegimeEleve, 4, r);

  std::vector<uint8_t> e(DispositionEleve::Taille, 0);
  EcrireU32(e, DispositionEleve::LieuNaissance, lLieu);
  EcrireU32(e, DispositionEleve::RegimeA, lInterne);  // block A is last year's: never read here
  EcrireU32(e, DispositionEleve::RegimeB, lExterne);
  const uint32_t lExterneB = InsererEnregistrement(UniteEleve, 601, e);
  EcrireU32(e, DispositionEleve::RegimeB, lInterne);
  const uint32_t lInterneB = InsererEnregistrement(UniteEleve, 602, e);
  struct Cas {
    uint32_t Eleve;
    bool InternesSeulement, Parentheses;
    const char* Attendu;
  };
  // Text preset to "x" must be replaced in each case. A boarder-only request for an "Externe"
  // pupil, or a pupil without status, gives an empty text and no empty parentheses. The lExterneB
  // rows also separate the two blocks, as its block A says "Interne".
  for (const Cas& c : {Cas{lInterneB, true, false, "Interne"}, Cas{lInterneB, true, true, "(Interne)"},
                       Cas{lExterneB, true, true, ""}, Cas{lExterneB, false, true, "(Externe)"},
                       Cas{lExterneB, false, false, "Externe"}, Cas{Eleve, false, true, ""}}) {
    ASSERT_TRUE(UniteEleve.AllerA(c.Eleve));
    std::string t = "x";
    LibelleRegimeEleve(c.InternesSeulement, c.Parentheses, t);
    EXPECT_EQ(t, c.Attendu) << c.Eleve << c.InternesSeulement << c.Parentheses;
  }
  ASSERT_TRUE(UniteEleve.AllerA(lInterneB));
  std::string t;
  LieuNaissanceEleve(t);
  EXPECT_EQ(t, "Lyon (69)");
  // Freeing the place table while the pupil still links to a place must give an empty text,
  // replacing the "Lyon (69)" left in t.
  UniteLieu.LibererTable();
  LieuNaissanceEleve(t);
  EXPECT_EQ(t, "") << "no place table";
}

// The year starting a week earlier: the old first day's class and groups take
// the new first week, and what ran past the new year's end leaves, the days
// after that end kept.
TEST_F(TProfesseursEleves, PupilsFollowTheFirstDayOfTheYearMovedAWeekEarlier) {
  // With N seven days before O, the new year ends on N + 364, which is O + 357. Days O + 358 to O
  // + 364 are therefore the ones taken away.
  const TDateTime O = Lundi, N = O - 7;
  const uint32_t lGroupe = InsererEnregistrement(UniteGroupe, 91, {});
  DansClasse(1, ClasseA, Eleve, O, O + 364);
  DansGroupe(2, lGroupe, Eleve, O, O + 364);
  DansClasse(3, ClasseB, Eleve2, O, FinOuverteRelation);
  RecalerElevesSurPremiereDate(O, N);
  struct Cas {
    uint32_t Eleve;
    TDateTime Jour;
    uint32_t Classe;
  };
  // Eleve's membership is cut after O + 357. The open-ended one of Eleve2 is split: day O + 360
  // falls in the removed week and gives 0, while O + 365 lies after the old year's end and keeps
  // class B.
  for (const Cas& c : {Cas{Eleve, N, ClasseA}, Cas{Eleve, O + 357, ClasseA}, Cas{Eleve, O + 358, 0},
                       Cas{Eleve2, N, ClasseB}, Cas{Eleve2, O + 360, 0}, Cas{Eleve2, O + 365, ClasseB}})
    EXPECT_EQ(ClasseDEleveALaDatePour(c.Eleve, c.Jour), c.Classe) << c.Eleve << " " << c.Jour - O;
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  EXPECT_TRUE(EleveDansGroupeALaDate(lGroupe, N));
  EXPECT_TRUE(EleveDansGroupeALaDate(lGroupe, O + 357));
  EXPECT_FALSE(EleveDansGroupeALaDate(lGroupe, O + 358));
  // Extending the existing record leaves one membership for Eleve; a separate record for the days
  // N to O - 1 would make two.
  EXPECT_EQ(UniteRelationClasseEleve.NumerosAvecCle(3, {{DispositionRelationClasseEleve::Eleve, 4, Eleve}}).size(), 1u)
      << "the new week merged into the old membership";
  // The same date again changes nothing.
  RecalerElevesSurPremiereDate(N, N);
  EXPECT_EQ(ClasseDEleveALaDatePour(Eleve, N), ClasseA);
}
