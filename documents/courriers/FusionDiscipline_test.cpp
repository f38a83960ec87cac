// A pupil letter merged with the school-life tables behind it: the lists of
// punishments and sanctions, their repeated blocks, the birth place, the
// lesson hours and subjects an absence missed, and the dates of the letters
// already sent about it.
#include <gtest/gtest.h>

#include "documents/courriers/EnvoiCourriers.h"
#include "documents/courriers/Publipostage.h"
#include "platform/DateTime.h"
#include "store/Traduction.h"
#include "tables/references/Geographie.h"
#include "tables/testsupport/EssaiDiscipline.h"
#include "tables/viescolaire/Absences.h"

namespace FusionDiscipline_test_detail {
namespace PU = DispositionPunition;

// Adds the absence and place tables to the discipline fixture and gives the tests one call from
// RTF template to merged plain text.
class FusionDiscipline : public TEssaiDiscipline {
 protected:
  void SetUp() override {
    TEssaiDiscipline::SetUp();
    // The casts give the list one element type, which the braces could not deduce from units of
    // different classes.
    for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteAbsence), static_cast<TUniteTable*>(&UniteLieu)})
      u->CreerTable();
  }
  // Uses EXPECT and not ASSERT because a fatal gtest assertion can only stand in a function that
  // returns void; a failed load therefore still goes on to the merge.
  static std::string Fusion(const std::string& aRTF, const ContexteFusion& aContexte) {
    TTexteRiche t;
    EXPECT_TRUE(t.ChargerRTF(aRTF));
    EXPECT_TRUE(FusionnerEleve(t, aContexte));
    return t.TexteBrut();
  }
};
}  // namespace FusionDiscipline_test_detail
using namespace FusionDiscipline_test_detail;

TEST_F(FusionDiscipline, PunishmentsAndSanctionsOfThePupil) {
  std::vector<uint8_t> l(DispositionLieu::Taille, 0);
  EcrireTexte(l, DispositionLieu::Libelle, "LYON");
  const uint32_t lLieu = InsererEnregistrement(UniteLieu, 55, l);
  // The birth place is a link: the place record's number is copied into the pupil's current
  // record, so the pupil must be selected before the bytes are written and the record saved.
  ASSERT_TRUE(UniteEleve.AllerA(Eleve1));
  std::memcpy(UniteEleve.Enregistrement() + DispositionEleve::LieuNaissance, &lLieu, 4);
  XiModifier(UniteEleve.Handle());

  std::vector<uint8_t> e = RetenueRenseignee();
  const uint32_t r1 = InsererEnregistrement(UnitePunition, 1, e);
  // The second detention has no requester, reason or supervisor set here, which is why its line in
  // the expected text keeps only the separators around those fields.
  e = Punition(Eleve1, NatureRetenue, 0, EncodeDate(2025, 10, 13));
  EcrireDouble(e, PU::DateExecution, EncodeDate(2025, 10, 15));
  EcrireU32(e, PU::CreneauExecution, 1);
  // 60 minutes from the slot at 08h00 give the expected end at 09h00, and with the first
  // detention's 1h30 the total of 2h30.
  EcrireU32(e, PU::Duree, 60);
  const uint32_t r2 = InsererEnregistrement(UnitePunition, 2, e);
  const uint32_t x =
      InsererEnregistrement(UnitePunition, 3, Punition(Eleve1, NatureExclusion, 0, EncodeDate(2025, 10, 7)));
  // No execution date is set for this one, so its list line must show the blank date; the homework
  // below has one and shows it.
  e = Punition(Eleve1, NatureTIG, 0, EncodeDate(2025, 10, 9));
  const uint32_t t = InsererEnregistrement(UnitePunition, 4, e);
  e = Punition(Eleve1, NatureDevoir, 0, EncodeDate(2025, 10, 9));
  EcrireDouble(e, PU::DateExecution, EncodeDate(2025, 10, 10));
  const uint32_t dv = InsererEnregistrement(UnitePunition, 5, e);
  e = Punition(Eleve1, NatureAutre, 0, EncodeDate(2025, 10, 9));
  EcrireTexte(e, PU::Commentaire, "rangement");
  const uint32_t au = InsererEnregistrement(UnitePunition, 6, e);
  // The two sanctions differ on purpose: one runs over three days with a reason, the other starts
  // and ends on the same day without one, so both wordings of the dates are checked (du ... au ...
  // inclus, and le ...).
  const uint32_t s1 = InsererSanction(1, ObjetLibre, EncodeDate(2025, 11, 3), EncodeDate(2025, 11, 5));
  const uint32_t s2 = InsererSanction(2, 0, EncodeDate(2025, 11, 12), EncodeDate(2025, 11, 12));
  ASSERT_TRUE(UniteSanction.AllerA(s1));
  const std::string lCommentaire = "insolence\r\nen cours";
  // The comment is stored as a length byte followed by its characters, here 19. Its line break is
  // expected to come out as a space in the sanction block.
  UniteSanction.Enregistrement()[DispositionSanction::Commentaire] = static_cast<uint8_t>(lCommentaire.size());
  std::memcpy(UniteSanction.Enregistrement() + DispositionSanction::Commentaire + 1, lCommentaire.data(),
              lCommentaire.size());
  XiModifier(UniteSanction.Handle());

  ContexteFusion c;
  c.Retenues = {r1, r2};
  c.Exclusions = {x};
  c.TIG = {t};
  c.DevoirsSupp = {dv};
  c.AutresPunitions = {au};
  c.Sanctions = {s1, s2};
  // The inserts and edits above work on several tables; the pupil is selected again because the
  // merge takes its pupil fields from the current record and nothing set in c names the pupil.
  ASSERT_TRUE(UniteEleve.AllerA(Eleve1));
  // In Windows-1252 \'ab and \'bb are the guillemets around a field name and \'a7 is the section
  // sign. A block opens with that sign and a mark of its own kind and closes with the two
  // reversed: pound for detentions, @ for exclusions, $ for sanctions, micro for TIG. The
  // bracketed fields belong to another kind than their block.
  const std::string lTexte = Fusion(
      "{\\rtf1 \\'abLieuNais.\\'bb|\\'abNb Retenues\\'bb|\\'abTotalHRetenue\\'bb|\\'abNb Exclusions\\'bb\\par "
      "\\'abRetenues\\'bb\\'abExclusions\\'bb\\'abTIG\\'bb\\'abDevoir supp.\\'bb\\'abPunition\\'bb\\'abSanction\\'bb"
      "\\par \\'a7\\'a3R \\'abDateProgRetenue\\'bb \\'abHeureProgRetenue\\'bb \\'abDureeRetenue\\'bb "
      "\\'abNomDemandeurRetenue\\'bb/\\'abFonctionDemandeurRetenue\\'bb \\'abMotifRetenue\\'bb "
      "\\'abNomSurveillantRetenue\\'bb [\\'abDateNotifExcl\\'bb]\\'a3\\'a7"
      "\\'a7@X \\'abDateNotifExcl\\'bb [\\'abDateNotifRetenue\\'bb]@\\'a7"
      "\\'a7$S \\'abDatesDynamiquesSanction\\'bb/\\'abMotifSanction\\'bb/\\'abCommentaireSanction\\'bb$\\'a7"
      "\\'a7\\'b5T \\'abDateNotifTIG\\'bb\\'b5\\'a7}",
      c);
  // Pupil fields first (line ends shown as the plain text gives them), then one copy per item of each block.
  const std::string B(10, ' ');
  // Accented letters are Windows-1252 bytes, as TexteBrut gives them. The literal after demand\xE9
  // is cut in two because the following e would otherwise be read as one more hexadecimal digit.
  const std::string lLignes[] = {
      "LYON|2|2h30|1",
      "Le 08/10/2025 de 10h00 \xE0 11h30",
      "Le 15/10/2025 de 08h00 \xE0 09h00",
      "Exclusion le :07/10/2025",
      "TIG demand\xE9 le : 09/10/2025, execut\xE9 le : " + B,
      "Devoir demand\xE9 le : 09/10/2025, execut\xE9 le : 10/10/2025",
      "Autre punition demand\xE9"
      "e le : 09/10/2025, execut\xE9 le : " +
          B + " commentaire : rangement",
      "De 03/11/2025 \xE0 05/11/2025",
      "De 12/11/2025 \xE0 12/11/2025",
      "",
      // A field of another kind than its block's item gives nothing.
      "R 08/10/2025 10h00 1h30 DURAND/" + TraduireCle("ZelAgentProfesseur") + " Bavardage BERNARD []",
      "R 15/10/2025 08h00 1h00 /   []",
      "X 07/10/2025 []",
      "S du 03/11/2025 au 05/11/2025 inclus/Bavardage/insolence en cours",
      "S le 12/11/2025//",
      "T 09/10/2025",
  };
  std::string lAttendu;
  for (const std::string& l : lLignes) lAttendu += l + "\r\n";
  // The whole text is compared at once, so the order of the lists and blocks is checked along with
  // their contents.
  EXPECT_EQ(lTexte, lAttendu);

  // Without punishments or sanctions the lists are empty and the blocks vanish with their markers.
  EXPECT_EQ(Fusion("{\\rtf1 [\\'abNb Retenues\\'bb][\\'abRetenues\\'bb][\\'abSanction\\'bb]"
                   "\\'a7\\'a3R\\'a3\\'a7\\'a7$S$\\'a7.}",
                   ContexteFusion{}),
            "[0][][].");
}

// The absence block's fields read from the courses, the subjects and the follow-ups.
#include "tables/discipline/Suivis.h"
#include "tables/enseignement/Cours.h"
#include "tables/enseignement/Matieres.h"
#include "tables/personnes/Responsables.h"
#include "tables/viescolaire/EssaiVieScolaire.h"

namespace FusionDiscipline_test_detail {
// Builds the lessons, guardians and follow-ups an absence is merged with; each helper fills a
// zeroed record and sets only the fields these tests need.
class FusionAbsence : public TEssaiVieScolaire {
 protected:
  void SetUp() override {
    TEssaiVieScolaire::SetUp();
    for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteMatiere), static_cast<TUniteTable*>(&UniteCours),
                           static_cast<TUniteTable*>(&UniteResponsable), static_cast<TUniteTable*>(&UniteSuivis)})
      u->CreerTable();
    // One slot is one hour, so a lesson of two slots must read 2h00.
    Parametres().MinutesParPlace = 60;
  }
  uint32_t Matiere(uint32_t aIdent, const std::string& aNom) {
    std::vector<uint8_t> m(DispositionMatiere::Taille, 0);
    EcrireTexte(m, DispositionMatiere::Libelle, aNom);
    return InsererEnregistrement(UniteMatiere, aIdent, m);
  }
  // A lesson is tied to ClasseA and not to a pupil; the pupil gets it through the class relation
  // the test creates.
  void Cours(uint32_t aIdent, uint32_t aMatiere, int32_t aPlace, int32_t aDuree) {
    std::vector<uint8_t> c(DispositionCours::Taille, 0);
    EcrireU32(c, DispositionCours::Matiere, aMatiere);
    EcrireU32(c, DispositionCours::Classe, ClasseA);
    EcrireU32(c, DispositionCours::Place, static_cast<uint32_t>(aPlace));
    EcrireU32(c, DispositionCours::Duree, static_cast<uint32_t>(aDuree));
    // All 56 bits are set so that the test does not depend on which of them stands for the
    // absence's week.
    for (int i = 0; i < 7; ++i) c[DispositionCours::Semaines + i] = 0xFF;
    InsererEnregistrement(UniteCours, aIdent, c);
  }
  // The addressee is stored as text, so aA must be exactly the label the merge builds for that
  // person. aLettreType 0 makes a follow-up without a letter.
  void Suivi(uint32_t aIdent, uint32_t aAbsence, TDateTime aDate, uint32_t aLettreType, const std::string& aA) {
    std::vector<uint8_t> s(DispositionSuivis::Taille, 0);
    s[DispositionSuivis::Genre] = GenreSuivis::Absence;
    EcrireU32(s, DispositionSuivis::Source, aAbsence);
    EcrireU32(s, DispositionSuivis::LettreType, aLettreType);
    EcrireDouble(s, DispositionSuivis::Date, aDate);
    EcrireTexte(s, DispositionSuivis::Interlocuteur, aA);
    InsererEnregistrement(UniteSuivis, aIdent, s);
  }
};
}  // namespace FusionDiscipline_test_detail

TEST_F(FusionAbsence, LessonsSubjectsAndLettersOfTheAbsence) {
  // Monday: sport on slots 1-2 and drawing on slot 3; the absence covers slots 0 to 3.
  const uint32_t lSport = Matiere(12, "SPORT"), lDessin = Matiere(13, "DESSIN");
  Cours(700, lSport, 1, 2);
  Cours(701, lDessin, 3, 1);
  // Without this relation nothing set up here would join the pupil to the lessons of ClasseA.
  ASSERT_TRUE(CreerRelationClasseEleve(ClasseA, Eleve, Lundi, FinOuverteRelation));
  // Four slots are missed but only three hold a lesson, so the expected 3h00 also shows that the
  // empty slot is not counted.
  const uint32_t a = Absence(1, Eleve, Motif, Place(0, 0), Place(0, 3));

  namespace PR = DispositionPersonneResponsable;
  // Both guardians live in one record, each with its own set of fields reached through Champ(1,
  // ...) and Champ(2, ...).
  std::vector<uint8_t> r(DispositionResponsable::Taille, 0);
  EcrireTexte(r, DispositionResponsable::Champ(1, PR::Nom), "DUPONT");
  EcrireTexte(r, DispositionResponsable::Champ(1, PR::Prenom), "Anne");
  EcrireTexte(r, DispositionResponsable::Champ(2, PR::Nom), "DURAND");
  const uint32_t lResponsable = InsererEnregistrement(UniteResponsable, 401, r);
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  std::memcpy(UniteEleve.Enregistrement() + DispositionEleve::Responsable, &lResponsable, 4);
  XiModifier(UniteEleve.Handle());
  std::string lPersonne1, lPersonne2;
  LibelleCompletResponsableEleve(1, lPersonne1);
  LibelleCompletResponsableEleve(2, lPersonne2);
  // With equal labels the follow-ups of the two persons could not be told apart and the checks
  // below would prove nothing.
  ASSERT_NE(lPersonne1, lPersonne2);
  // Letters to person 1 stored out of date order, one to person 2, one follow-up without letter.
  Suivi(1, a, Lundi + 9, 5, lPersonne1);
  // Lundi is 01/09/2025, so this letter is the one of 03/09/2025: stored second, expected first.
  Suivi(2, a, Lundi + 2, 5, lPersonne1);
  Suivi(3, a, Lundi + 4, 5, lPersonne2);
  Suivi(4, a, Lundi + 5, 5, lPersonne1);
  // Its date, 02/09/2025, would head the list if a follow-up without a letter were taken.
  Suivi(5, a, Lundi + 1, 0, lPersonne1);

  ContexteFusion c;
  // Absences takes the record's position, where the punishment lists of the test above take what
  // the insert returned.
  c.Absences = {XiPositionEnregistrement(UniteAbsence.Handle(), a, 2)};
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF(
      "{\\rtf1 \\'a7*[\\'abHeuresDeCours\\'bb][\\'abDetailsMatieresManquees\\'bb][\\'abDatesCourriers\\'bb]"
      "[\\'abDateDernierCourrier\\'bb]*\\'a7}"));
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  ASSERT_TRUE(FusionnerEleve(t, c));
  // Lesson hours at 60 minutes a slot; subjects in their index order; the
  // person's letters by date; the latest letter.
  EXPECT_EQ(t.TexteBrut(),
            "[3h00][SPORT (2h00)\r\nDESSIN (1h00)\r\n][03/09/2025, 06/09/2025, 10/09/2025][10/09/2025]\r\n");
  // The first merge left Personne at its default and gave person 1's letters; person 2 has only
  // the one of 05/09/2025. A second text is loaded because the markers of the first are already
  // replaced.
  c.Personne = 2;
  TTexteRiche t2;
  ASSERT_TRUE(t2.ChargerRTF("{\\rtf1 \\'a7*\\'abDatesCourriers\\'bb*\\'a7}"));
  ASSERT_TRUE(FusionnerEleve(t2, c));
  EXPECT_EQ(t2.TexteBrut(), "05/09/2025\r\n");
}

// The lateness block's date: weekday, day and month, a dash and the slot's hour.
#include "tables/discipline/Retards.h"

TEST_F(FusionAbsence, LatenessDateIsWeekdayDayMonthAndHour) {
  // This test creates the lateness table itself and frees it at its end.
  UniteRetard.CreerTable();
  std::vector<uint8_t> r(DispositionRetard::Taille, 0);
  EcrireU32(r, DispositionRetard::Place, static_cast<uint32_t>(Place(2, 1)));  // Wednesday 3 September, 9h00
  EcrireU32(r, DispositionRetard::Eleve, Eleve);
  const uint32_t n = InsererEnregistrement(UniteRetard, 601, r);
  ContexteFusion c;
  c.Retards = {XiPositionEnregistrement(UniteRetard.Handle(), n, 2)};
  TTexteRiche t;
  ASSERT_TRUE(t.ChargerRTF("{\\rtf1 \\'a7#[\\'abDateRetard\\'bb]#\\'a7}"));
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  ASSERT_TRUE(FusionnerEleve(t, c));
  EXPECT_EQ(t.TexteBrut(), "[mercredi 03/09-09h00]\r\n");
  UniteRetard.LibererTable();
}
