// Absences and discipline tables wired together: a merge carries the absorbed
// absence's follow-ups and disciplinary elements to the survivor, a deletion
// takes them away but keeps the file, and a lateness sees the pupil's absences.
#include "tables/viescolaire/LiensDiscipline.h"

#include <gtest/gtest.h>

#include "tables/discipline/Dossiers.h"
#include "tables/discipline/Retards.h"
#include "tables/discipline/Suivis.h"
#include "tables/discipline/UnitesDiscipline.h"
#include "store/Traduction.h"
#include "tables/references/ActionsDeSuivi.h"
#include "tables/viescolaire/Absences.h"
#include "tables/viescolaire/EssaiVieScolaire.h"

namespace LiensDiscipline_test_detail {

class TLiensDisciplineTest : public TEssaiVieScolaire {
 protected:
  // Reads a link field of the first record by ident, or 0 when the table is empty. The tests below
  // keep at most one record in the tables they read this way, so the first is the one meant.
  static uint32_t Cible(TUniteTable& aUnite, uint16_t aOffset) {
    aUnite.EmpilerPosition();
    XiPremier(aUnite.Handle(), 1);
    const uint32_t v = StatutXi > 0 ? aUnite.Valeur32(aOffset) : 0;
    aUnite.DepilerPosition();
    return v;
  }
};

}  // namespace LiensDiscipline_test_detail

using namespace LiensDiscipline_test_detail;

TEST_F(TLiensDisciplineTest, MergeMovesFollowUpsAndElementsThenDeletionTakesThemAndKeepsTheFile) {
  // The first absence ends on the last place of day 4 and the second starts on day 7. No open
  // place lies between them, so they can be merged.
  const uint32_t lPremiere = Absence(1, Eleve, Motif, 0, Place(4, 3));
  const uint32_t lSeconde = Absence(2, Eleve, Motif, Place(7, 0), Place(7, 3));  // after the closed weekend
  const uint32_t lDossier = InsererEnregistrement(UniteDossier, 40, std::vector<uint8_t>(DispositionDossier::Taille, 0));
  // The follow-up and the element hang on the second absence, the one that disappears, so finding
  // lPremiere in them after the merge proves that they were moved.
  SuiviDAbsence(70, lSeconde);
  ElementDAbsence(80, lDossier, lSeconde);

  FusionnerAbsencesDEleve(Eleve);
  ASSERT_EQ(UniteAbsence.Nombre(), 1u);
  EXPECT_EQ(UniteSuivis.Nombre(), 1u);
  EXPECT_EQ(UniteElementDossier.Nombre(), 1u);
  EXPECT_EQ(Cible(UniteSuivis, DispositionSuivis::Source), lPremiere);
  EXPECT_EQ(Cible(UniteElementDossier, DispositionElementDossier::Cible), lPremiere);

  // The survivor kept ident 1, and SupprimerAbsence works on the current absence, so it has to be
  // found first.
  ASSERT_TRUE(TrouverAbsence(1));
  SupprimerAbsence();
  EXPECT_EQ(UniteAbsence.Nombre(), 0u);
  EXPECT_EQ(UniteSuivis.Nombre(), 0u);
  EXPECT_EQ(UniteElementDossier.Nombre(), 0u);
  EXPECT_EQ(UniteDossier.Nombre(), 1u) << "an absence's deletion deletes no file";
}

TEST_F(TLiensDisciplineTest, LatenessSeesThePupilsAbsences) {
  // ConflitRetardAbsence takes a place and no pupil, so the pupil is made current again before the
  // checks that follow an insertion.
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  EXPECT_EQ(ConflitRetardAbsence(Place(1, 1)), 0);
  Absence(1, Eleve, Motif, Place(1, 0), Place(1, 2));
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  EXPECT_EQ(ConflitRetardAbsence(Place(1, 1)), 1) << "inside a closed absence";
  // An end of -1 leaves the absence open. The answers then depend on the present moment: 1 for a
  // place already past, 2 for one still to come.
  Absence(2, Eleve, Motif, Place(2, 1), -1);
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  EXPECT_EQ(ConflitRetardAbsence(Place(3, 0)), 1) << "an open absence covers up to the present moment";
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  EXPECT_EQ(ConflitRetardAbsence(Place(60, 0)), 2) << "later than now, after the start of the open absence";
}

TEST_F(TLiensDisciplineTest, SMSFollowUpsAreThoseOfTheSMSAction) {
  UniteActionDeSuivi.CreerTable();
  std::vector<uint8_t> a(DispositionActionDeSuivi::Taille, 0);
  EcrireTexte(a, DispositionActionDeSuivi::Libelle, "Appel");
  InsererEnregistrement(UniteActionDeSuivi, 1, a);
  // The SMS action is recognised by its label, so the second action gets the translated text of
  // that key in place of "Appel".
  EcrireTexte(a, DispositionActionDeSuivi::Libelle, TraduireCle("ZelActionDeSuiviSMS"));
  const uint32_t lActionSMS = InsererEnregistrement(UniteActionDeSuivi, 2, a);
  const uint32_t lAbsence = Absence(1, Eleve, Motif, 0, Place(0, 3));
  // Both follow-ups belong to the same absence and have the same SMSType; the action is what sets
  // them apart, so a count of 1 shows that it decides.
  for (uint32_t lAction : {1u, lActionSMS}) {
    std::vector<uint8_t> s(DispositionSuivis::Taille, 0);
    EcrireU32(s, DispositionSuivis::Source, lAbsence);
    s[DispositionSuivis::Genre] = GenreSuivis::Absence;
    EcrireU32(s, DispositionSuivis::Action, lAction);
    EcrireU32(s, DispositionSuivis::SMSType, 3);
    InsererEnregistrement(UniteSuivis, 10 + lAction, s);
  }
  // The count is made for the current absence.
  ASSERT_TRUE(UniteAbsence.AllerA(lAbsence));
  EXPECT_EQ(NombreSMSSuivisDAbsence(), 1u) << "only the follow-up whose action is the SMS one";
  UniteActionDeSuivi.LibererTable();
}
