// Class memberships: assignment over a range (split, trim, reassign, merge),
// the queries over a range, the order sent to the server, and the appraisals
// a class change makes obsolete.
#include "tables/viescolaire/RelationsClasseEleve.h"

#include <gtest/gtest.h>

#include <tuple>

#include "tables/enseignement/Devoirs.h"
#include "tables/enseignement/Services.h"
#include "tables/personnes/Professeurs.h"
#include "tables/viescolaire/EssaiVieScolaire.h"

namespace RelationsClasseEleve_test_detail {
namespace R = DispositionRelationClasseEleve;
using TPeriodesClasse = std::vector<std::tuple<uint32_t, double, double>>;

class TRelationsClasseTest : public TEssaiVieScolaire {
 protected:
  // Lists a pupil's memberships as class, first day and last day, counted from Lundi, with -1 for
  // an open end. It reads the index by pupil and end date, so expected lists must be in end order.
  TPeriodesClasse PeriodesClasse(uint32_t aEleve) {
    TPeriodesClasse r;
    UniteRelationClasseEleve.EmpilerPosition();
    for (uint32_t n : UniteRelationClasseEleve.NumerosAvecCle(3, {{R::Eleve, 4, aEleve}})) {
      UniteRelationClasseEleve.AllerA(n);
      const uint8_t* e = UniteRelationClasseEleve.Enregistrement();
      double a, b;
      std::memcpy(&a, e + R::Debut, 8);
      std::memcpy(&b, e + R::Fin, 8);
      r.emplace_back(UniteRelationClasseEleve.Valeur32(R::Classe), a - Lundi, b >= FinOuverteRelation ? -1 : b - Lundi);
    }
    UniteRelationClasseEleve.DepilerPosition();
    return r;
  }
  // Writes a membership of Eleve straight into the table, without the creation routine and its
  // checks.
  void Inserer(uint32_t aIdent, uint32_t aClasse, double aDe, double aA) {
    std::vector<uint8_t> e(R::Taille);
    InitialiserRelationClasseEleve(e.data());
    EcrireU32(e, R::Classe, aClasse);
    EcrireU32(e, R::Eleve, Eleve);
    EcrireDouble(e, R::Debut, Lundi + aDe);
    // A negative aA keeps the open end set by the initialisation.
    if (aA >= 0) EcrireDouble(e, R::Fin, Lundi + aA);
    InsererEnregistrement(UniteRelationClasseEleve, aIdent, e);
  }
};
}  // namespace RelationsClasseEleve_test_detail

using namespace RelationsClasseEleve_test_detail;

// Each case starts from given memberships, makes one assignment and compares the whole resulting
// list, so stray pieces or missed merges show up.
TEST_F(TRelationsClasseTest, AssignmentSplitsTrimsAndMerges) {
  const double O = -1;  // open end
  struct TCas {
    const char* Nom;
    std::vector<std::tuple<uint32_t, double, double>> Avant;  // class 1 = A, 2 = B
    uint32_t Classe;
    double De, A;
    TPeriodesClasse Apres;
  };
  const uint32_t a = ClasseA, b = ClasseB;
  // In the first case the membership shrinks to 0 to 9, nothing else ends on or after day 10, and
  // the new class takes the rest. In the third, A shrinks to 0 to 4, then B loses its first days
  // and starts on 16. In the fifth, 10 to 11 is created, 12 to 14 changes class, 15 to 20 is
  // created, and the three merge into one.
  const TCas lCas[] = {
      {"open end over another class", {{1, 0, O}}, b, 10, FinOuverteRelation, {{a, 0, 9}, {b, 10, O}}},
      {"adjacent range of the same class", {{1, 0, 9}}, a, 10, 20, {{a, 0, 20}}},
      {"no class trims both bounds", {{1, 0, 9}, {2, 10, 30}}, 0, 5, 15, {{a, 0, 4}, {b, 16, 30}}},
      {"a range inside a longer membership keeps its days after",
       {{1, 0, 30}},
       b,
       10,
       15,
       {{a, 0, 9}, {b, 10, 15}, {a, 16, 30}}},
      {"a membership inside the range, and the days around it", {{1, 12, 14}}, b, 10, 20, {{b, 10, 20}}},
      {"the range starts a membership", {{1, 10, 30}}, b, 10, 15, {{b, 10, 15}, {a, 16, 30}}},
      {"a later membership of the same class grows back", {{1, 12, 30}}, a, 10, 15, {{a, 10, 30}}},
  };
  for (const TCas& c : lCas) {
    // A new table for each case, so that the idents can start again at 1 and no earlier membership
    // counts.
    UniteRelationClasseEleve.CreerTable();
    uint32_t lIdent = 1;
    for (const auto& [k, de, fin] : c.Avant) Inserer(lIdent++, k == 1 ? a : b, de, fin);
    // The open end is a fixed value, not a day counted from Lundi.
    const double lA = c.A >= FinOuverteRelation ? FinOuverteRelation : Lundi + c.A;
    ASSERT_TRUE(AffecterEleveALaClasse(Eleve, c.Classe, Lundi + c.De, lA)) << c.Nom;
    EXPECT_EQ(PeriodesClasse(Eleve), c.Apres) << c.Nom;
  }
}

TEST_F(TRelationsClasseTest, ASplitWhosePartAfterCannotBeMadeKeepsTheMembershipWhole) {
  // The class of the membership has gone: its part after the range cannot be created.
  Inserer(1, ClasseA, 0, 30);
  ASSERT_TRUE(UniteClasse.AllerA(ClasseA));
  // Deleted directly in the class table, so the membership keeps pointing to a class that no
  // longer exists.
  ASSERT_TRUE(XiSupprimer(UniteClasse.Handle()));
  // The part for days 16 to 30 is attempted first and refused, so the assignment stops before it
  // shortens the membership. The test looks at the stored days, not at the returned value.
  AffecterEleveALaClasse(Eleve, ClasseB, Lundi + 10, Lundi + 15);
  EXPECT_EQ(PeriodesClasse(Eleve), (TPeriodesClasse{{ClasseA, 0, 30}}));
}

TEST_F(TRelationsClasseTest, MarksKeepTheMembershipsAndGroupsFollowARemoval) {
  Inserer(1, ClasseA, 0, -1);
  // A mark on an assessment dated inside the range.
  UniteDevoir.CreerTable();
  UniteNoteDEleve.CreerTable();
  std::vector<uint8_t> d(DispositionDevoir::Taille, 0);
  // Day 6 lies within the range 5 to 9 assigned below.
  EcrireDouble(d, DispositionDevoir::Date, Lundi + 6);
  const uint32_t lDevoir = InsererEnregistrement(UniteDevoir, 900, d);
  std::vector<uint8_t> n(DispositionNoteDEleve::Taille, 0);
  EcrireU32(n, DispositionNoteDEleve::Eleve, Eleve);
  EcrireU32(n, DispositionNoteDEleve::Devoir, lDevoir);
  InsererEnregistrement(UniteNoteDEleve, 0, n);
  // The call reports success although the mark prevents the change; the next check shows class A
  // untouched.
  EXPECT_TRUE(AffecterEleveALaClasse(Eleve, ClasseB, Lundi + 5, Lundi + 9));
  EXPECT_EQ(PeriodesClasse(Eleve), (TPeriodesClasse{{ClasseA, 0, -1}}));
  // Emptied so that the mark no longer blocks the assignments that follow.
  UniteNoteDEleve.CreerTable();

  // Leaving every class over a range also leaves the groups over it. The
  // group's service keeps its class A part: the pupil is still in both on other days.
  const uint32_t lGroupe = InsererEnregistrement(UniteGroupe, 41, {});
  std::vector<uint8_t> s(DispositionService::Taille, 0);
  s[DispositionService::Principal] = 1;
  EcrireU32(s, DispositionService::Groupe, lGroupe);
  ASSERT_TRUE(CreerService(s.data()));
  ASSERT_TRUE(AjouterEleveAuGroupe(Eleve, lGroupe, Lundi, Lundi + 30));
  // Lists the class of each service that has one; services without a class are passed over.
  auto lParts = [] {
    std::vector<uint32_t> r;
    PourChaqueService(
        [](void* d) {
          if (const uint32_t k = UniteService.Valeur32(DispositionService::Classe))
            static_cast<std::vector<uint32_t>*>(d)->push_back(k);
          return false;
        },
        &r);
    return r;
  };
  ASSERT_EQ(lParts(), std::vector<uint32_t>{ClasseA});
  ASSERT_TRUE(AffecterEleveALaClasse(Eleve, 0, Lundi + 5, Lundi + 9));
  // The two pieces of class A stay apart because days 5 to 9 lie between them: the merge needs the
  // second to start right after the first ends.
  EXPECT_EQ(PeriodesClasse(Eleve), (TPeriodesClasse{{ClasseA, 0, 4}, {ClasseA, 10, -1}}));
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  EXPECT_TRUE(EleveDansGroupeALaDate(lGroupe, Lundi + 4));
  EXPECT_FALSE(EleveDansGroupeALaDate(lGroupe, Lundi + 5));
  EXPECT_EQ(lParts(), std::vector<uint32_t>{ClasseA});
  // On the local road the class is looked up before anything is changed.
  EXPECT_FALSE(AffecterEleveALaClasse(Eleve, 999, Lundi, Lundi + 1)) << "an unknown class";
}

// The pupil is in A, then B, then A again: three memberships but two classes, which tells direct
// mode from collect mode.
TEST_F(TRelationsClasseTest, QueriesOverARange) {
  Inserer(1, ClasseA, 0, 9);
  Inserer(2, ClasseB, 10, 19);
  Inserer(3, ClasseA, 20, -1);
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  int lAppels = 0;
  auto lCompter = [](void* d) {
    ++*static_cast<int*>(d);
    return false;
  };
  PourChaqueClasseDEleve(lCompter, &lAppels, true, Lundi, Lundi + 30);
  EXPECT_EQ(lAppels, 3);
  lAppels = 0;
  PourChaqueClasseDEleve(lCompter, &lAppels, false, Lundi, Lundi + 30);
  EXPECT_EQ(lAppels, 2) << "collect mode visits a class once";
  // Days 5 to 12 touch the end of the first A and the start of B.
  EXPECT_EQ(NombreClassesDEleve(Lundi + 5, Lundi + 12), 2u);
  EXPECT_EQ(ClasseDEleveALaDate(Lundi + 15), ClasseB);
  // The second pupil has no membership, hence 0.
  EXPECT_EQ(ClasseDEleveALaDatePour(Eleve2, Lundi + 15), 0u);
  EXPECT_EQ(DerniereClasseDEleveSurPeriode(Eleve, Lundi, Lundi + 15), ClasseB);
  // The first A ended on day 9, so the search from day 12 starts at B even though the range is
  // open.
  EXPECT_EQ(PremiereClasseDEleveSurPeriode(Eleve, Lundi + 12, FinOuverteRelation), ClasseB);
  // Day 20 is the first day of the second A, and one shared day is enough.
  EXPECT_TRUE(EleveDansClasseSurPeriode(ClasseA, Lundi + 19, Lundi + 20));
  EXPECT_FALSE(EleveDansClasseALaDate(ClasseA, Lundi + 15));
  EXPECT_EQ(NombreElevesDeClassePour(ClasseB, Lundi, Lundi + 30), 1u);
  // B ends on day 19, one day before this range starts.
  EXPECT_EQ(NombreElevesDeClassePour(ClasseB, Lundi + 20, Lundi + 30), 0u);
  // Counting the pupils of a class walks the pupil table, yet the current pupil must be the same
  // afterwards.
  EXPECT_EQ(XiNumeroCourant(UniteEleve.Handle()), Eleve) << "positions kept";
}

// With the link connected the routines send orders instead of changing the table; each order is
// checked for its content.
TEST_F(TRelationsClasseTest, OrdersOnTheServerRoad) {
  Inserer(4, ClasseA, 0, -1);
  Lien.Connecte = true;
  ASSERT_TRUE(AffecterEleveALaClasse(Eleve, ClasseB, Lundi + 1, Lundi + 2));
  // The next two orders act on the current membership, so it is made current first.
  ASSERT_TRUE(TrouverRelationClasseEleve(4));
  ModifierDateDebutRelationClasseEleve(Lundi + 3);
  DetruireRelationClasseEleve();
  ASSERT_EQ(Lien.Requetes.size(), 3u);
  EXPECT_EQ(Lien.Requetes[0].Code, 0x802d0101u);
  EXPECT_EQ(Lien.Requetes[0].Valeur, 0u);
  EXPECT_TRUE(Lien.Requetes[0].Attente);
  // The data carry idents 82 and 501 for the class and the pupil, then both dates: 4 + 4 + 8 + 8 =
  // 24 bytes.
  EXPECT_EQ(Lien.Requetes[0].Donnees,
            TImageEssai(24).U32(0, 82).U32(4, 501).Double(8, Lundi + 1).Double(16, Lundi + 2).Octets);
  EXPECT_EQ(Lien.Requetes[1].Code, 0x802d0201u);
  // A change to one membership names it by its ident, 4 here, whereas the assignment above sent 0.
  EXPECT_EQ(Lien.Requetes[1].Valeur, 4u);
  EXPECT_EQ(Lien.Requetes[1].Donnees, TImageEssai(8).Double(0, Lundi + 3).Octets);
  EXPECT_EQ(Lien.Requetes[2].Code, 0x802d0300u);
  EXPECT_TRUE(Lien.Requetes[2].Donnees.empty());
  EXPECT_EQ(PeriodesClasse(Eleve).size(), 1u) << "nothing changed here";
}

// Tries 999, which matches no record, as class, pupil or group in each kind of order; each must
// fail before a request is sent.
TEST_F(TRelationsClasseTest, ALinkThatDoesNotResolveIsNotSentAsNone) {
  Inserer(4, ClasseA, 0, -1);
  const uint32_t lGroupe = InsererEnregistrement(UniteGroupe, 41, {});
  Lien.Connecte = true;
  // Class 0 would take the pupil out of every class over the range.
  EXPECT_FALSE(AffecterEleveALaClasse(Eleve, 999, Lundi + 1, Lundi + 2));
  EXPECT_FALSE(AffecterEleveALaClasse(999, ClasseB, Lundi + 1, Lundi + 2));
  EXPECT_FALSE(CreerRelationClasseEleve(999, Eleve, Lundi + 1, Lundi + 2));
  ASSERT_TRUE(TrouverRelationClasseEleve(4));
  // A copy of the stored record with only its class replaced, so the unresolved class is the sole
  // reason for the refusal.
  std::vector<uint8_t> m(UniteRelationClasseEleve.Enregistrement(),
                         UniteRelationClasseEleve.Enregistrement() + R::Taille);
  EcrireU32(m, R::Classe, 999);
  EXPECT_FALSE(ModifierRelationClasseEleve(m.data()));
  EXPECT_FALSE(AjouterEleveAuGroupe(Eleve, 999, Lundi + 1, Lundi + 2));
  EXPECT_FALSE(AjouterEleveAuGroupe(999, lGroupe, Lundi + 1, Lundi + 2));
  EXPECT_TRUE(Lien.Requetes.empty());
  // No class is a class given as none: sent as 0.
  ASSERT_TRUE(AffecterEleveALaClasse(Eleve, 0, Lundi + 1, Lundi + 2));
  ASSERT_EQ(Lien.Requetes.size(), 1u);
  EXPECT_EQ(Lien.Requetes[0].Donnees,
            TImageEssai(24).U32(0, 0).U32(4, 501).Double(8, Lundi + 1).Double(16, Lundi + 2).Octets);
}

// The group covers days 0 to 30 and the class changes on 10 to 19, so the group must remain on
// either side of those days, bounds included.
TEST_F(TRelationsClasseTest, AClassChangeTakesThePupilOutOfItsGroupsOverTheDaysItChanges) {
  Inserer(1, ClasseA, 0, -1);
  const uint32_t lGroupe = InsererEnregistrement(UniteGroupe, 41, {});
  ASSERT_TRUE(AjouterEleveAuGroupe(Eleve, lGroupe, Lundi, Lundi + 30));
  ASSERT_TRUE(AffecterEleveALaClasse(Eleve, ClasseB, Lundi + 10, Lundi + 19));
  EXPECT_EQ(PeriodesClasse(Eleve), (TPeriodesClasse{{ClasseA, 0, 9}, {ClasseB, 10, 19}, {ClasseA, 20, -1}}));
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  EXPECT_TRUE(EleveDansGroupeALaDate(lGroupe, Lundi + 9));
  EXPECT_FALSE(EleveDansGroupeALaDate(lGroupe, Lundi + 10));
  EXPECT_FALSE(EleveDansGroupeALaDate(lGroupe, Lundi + 19));
  EXPECT_TRUE(EleveDansGroupeALaDate(lGroupe, Lundi + 20));
  // The class he is already in: no day changes, the groups stay.
  ASSERT_TRUE(AffecterEleveALaClasse(Eleve, ClasseA, Lundi + 22, Lundi + 25));
  EXPECT_EQ(PeriodesClasse(Eleve), (TPeriodesClasse{{ClasseA, 0, 9}, {ClasseB, 10, 19}, {ClasseA, 20, -1}}));
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  EXPECT_TRUE(EleveDansGroupeALaDate(lGroupe, Lundi + 23));
  // A pupil without a class who gets one keeps his groups too.
  ASSERT_TRUE(AjouterEleveAuGroupe(Eleve2, lGroupe, Lundi, Lundi + 30));
  // He had no membership in the range, so no day counts as a change of class.
  ASSERT_TRUE(AffecterEleveALaClasse(Eleve2, ClasseB, Lundi, Lundi + 30));
  ASSERT_TRUE(UniteEleve.AllerA(Eleve2));
  EXPECT_TRUE(EleveDansGroupeALaDate(lGroupe, Lundi + 5));
}

// The three appraisals differ by service and by ident, and each meets a different fate: marked
// obsolete, left alone or deleted.
TEST_F(TRelationsClasseTest, AClassChangeMakesServiceAppraisalsObsolete) {
  namespace AA = DispositionAppreciationAnnuelle;
  const uint32_t lService = InsererEnregistrement(UniteService, 300, {});
  auto lAppreciation = [&](uint32_t aIdent, uint32_t aService) {
    std::vector<uint8_t> e(AA::Taille, 0);
    EcrireU32(e, AA::Eleve, Eleve);
    EcrireU32(e, AA::Service, aService);
    InsererEnregistrement(UniteAppreciationAnnuelle, aIdent, e);
  };
  lAppreciation(5, lService);
  lAppreciation(6, 0);
  lAppreciation(50, lService);
  // The threshold is 10: ident 5 is below it and gets marked, ident 50 is above it and gets
  // deleted.
  SeuilsArticles[0][NumeroTable::AppreciationAnnuelle] = 10;
  const int32_t lAncien = ProfesseurConnecte;
  ProfesseurConnecte = 1;  // the teacher stored first is a teacher
  Inserer(1, ClasseA, 0, -1);
  // From day 10 the pupil passes from A to B, which triggers the treatment of his appraisals.
  ASSERT_TRUE(AffecterEleveALaClasse(Eleve, ClasseB, Lundi + 10, FinOuverteRelation));
  ASSERT_TRUE(TrouverAppreciationAnnuelle(5));
  EXPECT_EQ(UniteAppreciationAnnuelle.Octet(AA::Obsolete), 1);
  ASSERT_TRUE(TrouverAppreciationAnnuelle(6));
  EXPECT_EQ(UniteAppreciationAnnuelle.Octet(AA::Obsolete), 0) << "without service: left alone";
  EXPECT_FALSE(TrouverAppreciationAnnuelle(50)) << "newer than the base's reference: deleted";
  // The walk of the pupil's current appraisals skips the obsolete one.
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  int n = 0;
  PourChaqueAppreciationAnnuelleDEleve(
      [](void* d) {
        ++*static_cast<int*>(d);
        return false;
      },
      &n, -1);
  // Only number 6 is left to count: 5 is obsolete and 50 is gone.
  EXPECT_EQ(n, 1);

  // No connected teacher: deleted.
  ProfesseurConnecte = 0;
  // From day 20 he goes from B back to A, so the appraisals are treated a second time, now with a
  // different outcome for number 5.
  ASSERT_TRUE(AffecterEleveALaClasse(Eleve, ClasseA, Lundi + 20, FinOuverteRelation));
  EXPECT_FALSE(TrouverAppreciationAnnuelle(5));
  EXPECT_TRUE(TrouverAppreciationAnnuelle(6));
  // Both are globals that outlive this test, so they are put back for the next ones.
  ProfesseurConnecte = lAncien;
  SeuilsArticles[0][NumeroTable::AppreciationAnnuelle] = 0;
}
