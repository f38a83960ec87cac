// Punishments: the course of an exclusion, the grid's exclusion command, the
// shift on a new first date and the mail-merge texts; sanctions' texts and periods.
#include "tables/discipline/Punitions.h"

#include <gtest/gtest.h>

#include "store/Traduction.h"
#include "tables/enseignement/Groupes.h"
#include "tables/grille/EnsemblesAbsences.h"
#include "tables/testsupport/EssaiDiscipline.h"
#include "tables/viescolaire/RelationsClasseEleve.h"

namespace Punitions_test_detail {
namespace PU = DispositionPunition;

// Fixture on top of the shared discipline data: it adds one subject, one class and one two-slot
// course, and puts the three pupils in that class. The tests find a teacher by going from an
// exclusion's place to the course held there, then to the pupil's membership. Tests that need
// other courses or memberships change these tables themselves.
class TPunitionsTest : public TEssaiDiscipline {
 protected:
  // The base SetUp must run first, since the records below link to the teacher and pupils it
  // supplies.
  void SetUp() override {
    TEssaiDiscipline::SetUp();
    std::vector<uint8_t> m(DispositionMatiere::Taille, 0);
    EcrireTexte(m, DispositionMatiere::Libelle, "MATHEMATIQUES");
    // The value returned is the record number, which is what links store and AllerA takes; 120 is
    // only the identifier.
    Matiere = InsererEnregistrement(UniteMatiere, 120, m);
    ClasseCours = InsererEnregistrement(UniteClasse, 80, {});
    // Tuesday, slots 2 and 3, week 2 only.
    std::vector<uint8_t> c(DispositionCours::Taille, 0);
    EcrireU32(c, DispositionCours::Matiere, Matiere);
    EcrireU32(c, DispositionCours::Professeur, Prof);
    EcrireU32(c, DispositionCours::Classe, ClasseCours);
    // Places count 20 slots a day from Monday: 22 = 1 * 20 + 2, so Tuesday slot 2. A course's
    // place stays within one week, and its week mask says which weeks apply.
    EcrireU32(c, DispositionCours::Place, 22);
    EcrireU32(c, DispositionCours::Duree, 2);
    // Bit n stands for week n, so 0x04 is week 2 alone. The same slot a week earlier must
    // therefore find no course.
    c[DispositionCours::Semaines] = 0x04;
    InsererEnregistrement(UniteCours, 640, c);
    // The three pupils are in that class all year.
    UniteRelationClasseEleve.CreerTable();
    UniteRelationGroupeEleve.CreerTable();
    for (uint32_t e : {Eleve1, Eleve2, Eleve3})
      Membre(UniteRelationClasseEleve, 10 + e, DispositionRelationClasseEleve::Classe, ClasseCours, e);
    // The grid's selected pupils are a global that outlives the fixture. It is saved here and put
    // back in TearDown so that one test's selection does not reach the next.
    lEnsembleEleves = EnsembleElevesAbsences;
  }
  void TearDown() override {
    EnsembleElevesAbsences = lEnsembleEleves;
    TEssaiDiscipline::TearDown();
  }
  // A membership of pupil aEleve in the class or group aCible all year.
  void Membre(TUniteTable& aUnite, uint32_t aIdent, uint16_t aLien, uint32_t aCible, uint32_t aEleve) {
    // 32 bytes are just enough: the end date, a double at offset 24, fills the last eight.
    std::vector<uint8_t> r(32, 0);
    EcrireU32(r, aLien, aCible);
    EcrireU32(r, 12, aEleve);  // the pupil link of both membership tables
    EcrireDouble(r, 16, DebutPremiereSemaine[0]);
    EcrireDouble(r, 24, DebutPremiereSemaine[0] + 364);
    InsererEnregistrement(aUnite, aIdent, r);
  }
  uint32_t Matiere = 0, ClasseCours = 0;
  std::vector<uint32_t> lEnsembleEleves;
  // Tuesday of week 2, slot 3: in the course.
  static constexpr int32_t PlaceCours = (7 + 1) * 20 + 3;
};
}  // namespace Punitions_test_detail

using namespace Punitions_test_detail;

TEST_F(TPunitionsTest, AnExclusionTakesTheSubjectAndTeacherOfItsCourse) {
  std::vector<uint8_t> e = Punition(Eleve1, NatureExclusion, ObjetLibre, EncodeDate(2025, 9, 9));
  EcrireU32(e, PU::PlaceExclusion, PlaceCours);
  uint32_t m, p;
  CoursDeLExclusion(e.data(), EncodeDate(2025, 9, 9), m, p);
  EXPECT_EQ(m, Matiere);
  EXPECT_EQ(p, Prof);
  // 163 - 140 = 23 is the same Tuesday slot in week 1. Both outputs still hold the values of the
  // first call, so the zeros expected below show that the function resets them when it finds no
  // course.
  EcrireU32(e, PU::PlaceExclusion, PlaceCours - 7 * 20);  // week 1: no course that week
  CoursDeLExclusion(e.data(), EncodeDate(2025, 9, 2), m, p);
  EXPECT_EQ(m, 0u);
  EXPECT_EQ(p, 0u);

  // A created exclusion is filled in unless asked to keep what it holds.
  EcrireU32(e, PU::PlaceExclusion, PlaceCours);
  ASSERT_TRUE(CreerPunition(e.data(), false));
  EXPECT_EQ(UnitePunition.Valeur32(PU::MatiereExclusion), Matiere);
  // Requester kind 1 goes with a teacher link, so the kind and the link have to be filled in
  // together.
  EXPECT_EQ(UnitePunition.Octet(PU::GenreDemandeur), 1);
  EXPECT_EQ(UnitePunition.Valeur32(PU::Demandeur), Prof);
  // The flag keeps the image as given, and its subject is 0. Field 30 below still names the
  // subject, so the text comes from the course at the exclusion's place and not from the stored
  // link.
  ASSERT_TRUE(CreerPunition(e.data(), true));
  EXPECT_EQ(UnitePunition.Valeur32(PU::MatiereExclusion), 0u);
  // The trailing space is part of the expected text.
  EXPECT_EQ(ChampPublipostagePunition(30, XiNumeroCourant(UnitePunition.Handle())), "MATHEMATIQUES ");
  EXPECT_EQ(ChampPublipostagePunition(29, XiNumeroCourant(UnitePunition.Handle())), "11h00");
}

TEST_F(TPunitionsTest, TheGridsExclusionCommandCreatesRemovesOrRetopics) {
  EnsembleElevesAbsences = {Eleve1, Eleve2};
  BasculerExclusionsDuCours(PlaceCours, ObjetLibre);
  ASSERT_EQ(NombrePunition(), 2u);
  // AllerA goes by record number, whereas Trouver, used further down, goes by identifier.
  ASSERT_TRUE(UnitePunition.AllerA(1));
  EXPECT_EQ(UnitePunition.Texte(PU::Commentaire, 255), TraduireCle("ZelEvenementExclusionDuCours") + " DURAND Paul");
  EXPECT_EQ(UnitePunition.Valeur32(PU::Nature), NatureExclusion);
  double d;
  std::memcpy(&d, UnitePunition.Enregistrement() + PU::DateDemande, 8);
  // The request date is derived from the place: 163 / 20 gives day 8 after the first Monday, which
  // is 9 September.
  EXPECT_EQ(d, EncodeDate(2025, 9, 9));
  // Same topic: removed.
  BasculerExclusionsDuCours(PlaceCours, ObjetLibre);
  EXPECT_EQ(NombrePunition(), 0u);
  // One pupil already excluded there with another topic: re-topiced, nobody else excluded.
  EnsembleElevesAbsences = {Eleve1};
  BasculerExclusionsDuCours(PlaceCours, ObjetLibre);
  EnsembleElevesAbsences = {Eleve1, Eleve2, Eleve3};
  // Pupil 1 is excluded here with another topic, while pupils 2 and 3 are not excluded at all. A
  // single existing exclusion is enough to turn the command into a change of topic, hence the
  // count of 1 that follows.
  BasculerExclusionsDuCours(PlaceCours, ObjetImpose);
  ASSERT_EQ(NombrePunition(), 1u);
  // ExclusionDeLEleveALaPlace takes no pupil and works on the current record of the pupil table,
  // so that record has to be set first.
  UniteEleve.AllerA(Eleve1);
  EXPECT_TRUE(ExclusionDeLEleveALaPlace(PlaceCours));
  // Identifiers 1 and 2 went to the two exclusions removed above and are not used again, so the
  // surviving one has identifier 3 although it is the only record.
  ASSERT_TRUE(UnitePunition.Trouver(3));
  EXPECT_EQ(UnitePunition.Valeur32(PU::Objet), ObjetImpose);
  EXPECT_EQ(NombreDossier(), 1u);  // the new topic requires a file

  // No course at that time, so no teacher: no comment.
  EnsembleElevesAbsences = {Eleve3};
  // Place 164 is slot 4, just past the course, which covers slots 2 and 3. The exclusion is
  // created all the same, only without a comment.
  BasculerExclusionsDuCours(PlaceCours + 1, ObjetLibre);
  ASSERT_EQ(NombrePunition(), 2u);
  ASSERT_TRUE(UnitePunition.Trouver(4));
  EXPECT_EQ(UnitePunition.Texte(PU::Commentaire, 255), "");
}

// The school-life tables answer which course the pupil attends: his class's
// first, else his group's; a pupil in neither gets no teacher in the comment.
TEST_F(TPunitionsTest, TheExclusionCommentNamesTheTeacherOfThePupilsCourse) {
  // Creating the table again drops the memberships made in SetUp. Otherwise pupils 2 and 3 would
  // still be in the class, and since the class comes before the group, pupil 2 would get the
  // class's teacher.
  UniteRelationClasseEleve.CreerTable();  // pupil 1 only in the class, pupil 2 in a group
  Membre(UniteRelationClasseEleve, 1, DispositionRelationClasseEleve::Classe, ClasseCours, Eleve1);
  std::vector<uint8_t> p(DispositionProfesseur::Taille, 0);
  EcrireTexte(p, DispositionProfesseur::Nom, "LEGRAND");
  EcrireTexte(p, DispositionProfesseur::Prenom, "Ines");
  const uint32_t lProf2 = InsererEnregistrement(UniteProfesseur, 702, p);
  const uint32_t lGroupe = InsererEnregistrement(UniteGroupe, 90, {});
  Membre(UniteRelationGroupeEleve, 2, DispositionRelationGroupeEleve::Groupe, lGroupe, Eleve2);
  std::vector<uint8_t> c(DispositionCours::Taille, 0);
  EcrireU32(c, DispositionCours::Professeur, lProf2);
  EcrireU32(c, DispositionCours::Groupe, lGroupe);
  // Slot 3 only, at the same time as the second slot of the class's course. Two courses thus share
  // place 163, and only the pupil's membership can tell which teacher to name.
  EcrireU32(c, DispositionCours::Place, 23);
  EcrireU32(c, DispositionCours::Duree, 1);
  c[DispositionCours::Semaines] = 0x04;
  InsererEnregistrement(UniteCours, 641, c);
  EnsembleElevesAbsences = {Eleve1, Eleve2, Eleve3};
  BasculerExclusionsDuCours(PlaceCours, ObjetLibre);
  ASSERT_EQ(NombrePunition(), 3u);
  const std::string lExclusion = TraduireCle("ZelEvenementExclusionDuCours");
  const std::pair<uint32_t, std::string> lAttendus[] = {
      {Eleve1, lExclusion + " DURAND Paul"}, {Eleve2, lExclusion + " LEGRAND Ines"}, {Eleve3, ""}};
  for (uint32_t n = 1; n <= 3; ++n) {
    ASSERT_TRUE(UnitePunition.AllerA(n));
    // Matching on the pupil avoids relying on the order in which the command creates the records.
    for (const auto& [lEleve, lTexte] : lAttendus)
      if (UnitePunition.Valeur32(PU::Eleve) == lEleve) EXPECT_EQ(UnitePunition.Texte(PU::Commentaire, 255), lTexte);
  }
  // Slot 1 of that Tuesday: no course, no teacher.
  EnsembleElevesAbsences = {Eleve1};
  // Pupil 1 is already excluded at slot 3, but place 161 is another slot, so the command creates a
  // fourth record instead of removing the first.
  BasculerExclusionsDuCours(PlaceCours - 2, ObjetLibre);
  ASSERT_EQ(NombrePunition(), 4u);
  ASSERT_TRUE(UnitePunition.AllerA(4));
  EXPECT_EQ(UnitePunition.Texte(PU::Commentaire, 255), "");
}

TEST_F(TPunitionsTest, ANewFirstDateMovesRequestDatesAndExclusionPlaces) {
  const TDateTime lAncien = DebutPremiereSemaine[0];
  std::vector<uint8_t> e = Punition(Eleve1, NatureExclusion, 0, lAncien + 3);  // before the new start
  // Day 3, slot 2, or place 62. Moving it back by 140 would give -78. As the request date is moved
  // to the new start, the place becomes day 0 with its slot kept, which is 2.
  EcrireU32(e, PU::PlaceExclusion, 3 * 20 + 2);
  const uint32_t lTot = InsererEnregistrement(UnitePunition, 1, e);
  e = Punition(Eleve1, NatureExclusion, 0, lAncien + 20);
  // The request date, day 20, deliberately differs from the place's day, 8. As that date is still
  // after the new start, the place just moves back a week, from 163 to 23, and is not recomputed
  // from the date.
  EcrireU32(e, PU::PlaceExclusion, PlaceCours);
  const uint32_t lCours = InsererEnregistrement(UnitePunition, 2, e);
  e = Punition(Eleve1, NatureExclusion, 0, lAncien + 20);
  EcrireU32(e, PU::PlaceExclusion, 100);  // before place 0 once shifted: 0
  const uint32_t lHors = InsererEnregistrement(UnitePunition, 3, e);
  e = Punition(Eleve1, NatureRetenue, 0, lAncien + 20);
  EcrireU32(e, PU::PlaceExclusion, 500);  // not an exclusion: untouched
  const uint32_t lRetenue = InsererEnregistrement(UnitePunition, 4, e);

  // The new start must be in the global before the call, because the function receives only the
  // old one and takes the shift from the difference.
  DebutPremiereSemaine[0] = lAncien + 7;
  RecalerPunitionsSurPremiereDate(lAncien);
  // Moves to record n and reads its date and place together, so each check on d must follow the
  // call that filled it.
  auto lValeurs = [](uint32_t n, double& aDate) {
    UnitePunition.AllerA(n);
    std::memcpy(&aDate, UnitePunition.Enregistrement() + PU::DateDemande, 8);
    return UnitePunition.Valeur32(PU::PlaceExclusion);
  };
  double d;
  // The request date becomes the new start; the place follows that day, not the shift.
  EXPECT_EQ(lValeurs(lTot, d), 2u);
  EXPECT_EQ(d, lAncien + 7);
  EXPECT_EQ(lValeurs(lCours, d), static_cast<uint32_t>(PlaceCours - 140));
  EXPECT_EQ(lValeurs(lHors, d), 0u);
  EXPECT_EQ(lValeurs(lRetenue, d), 500u);
}

TEST_F(TPunitionsTest, MailMergeTextsOfPunishments) {
  std::vector<uint8_t> e = RetenueRenseignee();
  const uint32_t r = InsererEnregistrement(UnitePunition, 1, e);
  e = Punition(Eleve1, NatureRetenue, 0, 0);  // nothing set: blanks
  const uint32_t rVide = InsererEnregistrement(UnitePunition, 2, e);
  e = Punition(Eleve2, NatureExclusion, ObjetLibre, EncodeDate(2025, 10, 7));
  const uint32_t x = InsererEnregistrement(UnitePunition, 3, e);
  e = Punition(Eleve2, NatureTIG, 0, EncodeDate(2025, 10, 9));
  const uint32_t t = InsererEnregistrement(UnitePunition, 4, e);
  e = Punition(Eleve2, NatureDevoir, 0, EncodeDate(2025, 10, 9));
  EcrireDouble(e, PU::DateExecution, EncodeDate(2025, 10, 10));
  const uint32_t dv = InsererEnregistrement(UnitePunition, 5, e);
  e = Punition(Eleve2, NatureAutre, 0, EncodeDate(2025, 10, 9));
  EcrireTexte(e, PU::Commentaire, "rangement");
  const uint32_t au = InsererEnregistrement(UnitePunition, 6, e);

  // Ten spaces, the width of a dd/mm/yyyy date. The same blank also replaces unset times.
  const std::string B(10, ' ');
  // The exclusion x is skipped because each text keeps only its own kind, while a detention with
  // nothing set still gets its line, with blanks.
  EXPECT_EQ(TexteRetenuesDeListe({r, x, rVide}),
            "Le 08/10/2025 de 10h00 \xE0 11h30\n\rLe " + B + " de " + B + " \xE0 " + B + "\n\r");
  EXPECT_EQ(TexteExclusionsDeListe({r, x}), "Exclusion le :07/10/2025\n\r");
  EXPECT_EQ(TexteTIGDeListe({t}), "TIG demand\xE9 le : 09/10/2025, execut\xE9 le : " + B + "\n\r");
  EXPECT_EQ(TexteDevoirsDeListe({dv}), "Devoir demand\xE9 le : 09/10/2025, execut\xE9 le : 10/10/2025\n\r");
  // The literal is split after \xE9 because a hexadecimal escape takes in every hex digit that
  // follows, and the next letter, e, is one.
  EXPECT_EQ(TexteAutresPunitionsDeListe({au}),
            "Autre punition demand\xE9"
            "e le : 09/10/2025, execut\xE9 le : " +
                B + " commentaire : rangement\n\r");
  EXPECT_EQ(NombreRetenuesDeListe({r, x, rVide, t}), 2u);
  EXPECT_EQ(NombreExclusionsDeListe({r, x, rVide, t}), 1u);
  // 10h00 to 11h30 gives 1h30; the blank detention adds nothing and the exclusion is not counted.
  EXPECT_EQ(DureeRetenuesDeListe({r, rVide, x}), "1h30");

  struct TCas {
    int32_t Champ;
    uint32_t Punition;
    std::string Texte;
  };
  // Two kinds of emptiness are kept apart: an unset date or time of the right kind gives ten
  // blanks, while a field belonging to another kind gives an empty string.
  const TCas Cas[] = {
      {12, r, "06/10/2025"}, {25, r, ""},  // field of exclusions only
      {25, x, "07/10/2025"}, {13, r, TraduireCle("ZelAgentProfesseur")},
      {15, r, "DURAND"},     {15, x, ""},
      {16, r, "Bavardage"},  {17, r, "1h30"},
      {18, r, "08/10/2025"}, {18, rVide, B},
      {19, r, "10h00"},      {19, rVide, B},
      {20, r, "bavarde"},    {21, r, "BERNARD"},
      {23, r, "BERNARD"},    {22, r, ""},
      {12, rVide, B},
  };
  for (const TCas& c : Cas) {
    SCOPED_TRACE(c.Champ);
    EXPECT_EQ(ChampPublipostagePunition(c.Champ, c.Punition), c.Texte);
  }
}

TEST_F(TPunitionsTest, SanctionTextsAndPeriods) {
  const uint32_t s = InsererSanction(1, ObjetLibre, EncodeDate(2025, 11, 3), EncodeDate(2025, 11, 5));
  const uint32_t lMemeJour = InsererSanction(2, 0, EncodeDate(2025, 11, 3), EncodeDate(2025, 11, 3));
  const uint32_t lSansDates = InsererSanction(3, 0);
  ASSERT_TRUE(UniteSanction.AllerA(s));
  // The whole record is copied, changed and handed back to Modifier, which works on the current
  // record; hence the AllerA just before.
  std::vector<uint8_t> e(UniteSanction.Enregistrement(), UniteSanction.Enregistrement() + DispositionSanction::Taille);
  EcrireTexte(e, DispositionSanction::Commentaire, "ligne 1\r\nligne 2\r\n");
  EcrireU32(e, DispositionSanction::Agent, Agent);
  ASSERT_TRUE(UniteSanction.Modifier(CM_MODIFIER_SANCTION, e.data()));
  EXPECT_EQ(ChampPublipostageSanction(57, s), "du 03/11/2025 au 05/11/2025 inclus");
  EXPECT_EQ(ChampPublipostageSanction(57, lMemeJour), "le 03/11/2025");
  // With no dates, the period text of field 57 is empty, whereas the single date of field 58 falls
  // back to ten blanks.
  EXPECT_EQ(ChampPublipostageSanction(57, lSansDates), "");
  EXPECT_EQ(ChampPublipostageSanction(58, lSansDates), std::string(10, ' '));
  // Each CR LF pair becomes one space, including the last, so the text ends with a space.
  EXPECT_EQ(ChampPublipostageSanction(64, s), "ligne 1 ligne 2 ");
  EXPECT_EQ(ChampPublipostageSanction(61, s), TraduireCle("ZelAgentCPE"));
  EXPECT_EQ(ChampPublipostageSanction(62, s), "LEROY");
  EXPECT_EQ(ChampPublipostageSanction(63, s), "Bavardage");
  EXPECT_EQ(ChampPublipostageSanction(63, lMemeJour), "");
  EXPECT_EQ(TexteSanctionsDeListe({s, lSansDates}),
            "De 03/11/2025 \xE0 05/11/2025\r\nDe " + std::string(10, ' ') + " \xE0 " + std::string(10, ' ') + "\r\n");

  // Periods by kind of nature: 2 inclusive, 3 open-ended, 4 both ends set; 0 and 1 never.
  struct TCas {
    uint8_t Genre;
    TDateTime Date;
    bool Couvre;
  };
  // The sanction runs from 3 to 5 November. Kind 3 ignores the end, so 10 December is covered but
  // 1 November, before the start, is not. Kinds 0 and 1 fail even on 4 November, inside the dates.
  const TCas Cas[] = {{2, EncodeDate(2025, 11, 4), true},  {2, EncodeDate(2025, 11, 6), false},
                      {3, EncodeDate(2025, 12, 10), true}, {3, EncodeDate(2025, 11, 1), false},
                      {4, EncodeDate(2025, 11, 5), true},  {4, EncodeDate(2025, 11, 6), false},
                      {0, EncodeDate(2025, 11, 4), false}, {1, EncodeDate(2025, 11, 4), false}};
  uint32_t lIdent = 1250;
  for (const TCas& c : Cas) {
    SCOPED_TRACE(testing::Message() << int(c.Genre) << " " << c.Date);
    std::vector<uint8_t> n(DispositionNature::Taille, 0);
    n[DispositionNature::Genre] = c.Genre;
    // Each case gets a nature of its own with a fresh identifier, and the sanction is then linked
    // to it. Only that link changes between cases; the dates stay the same.
    const uint32_t lNature = InsererEnregistrement(UniteNatureSanction, lIdent++, n);
    ASSERT_TRUE(UniteSanction.AllerA(s));
    e.assign(UniteSanction.Enregistrement(), UniteSanction.Enregistrement() + DispositionSanction::Taille);
    EcrireU32(e, DispositionSanction::Nature, lNature);
    ASSERT_TRUE(UniteSanction.Modifier(CM_MODIFIER_SANCTION, e.data()));
    // The period check reads the current pupil, so it is set again before each call.
    UniteEleve.AllerA(Eleve1);
    EXPECT_EQ(SanctionEnCoursALaDate(c.Genre, c.Date), c.Couvre);
    if (c.Couvre) {
      // A match also leaves the sanction found as the current record, which callers can then read.
      EXPECT_EQ(XiNumeroCourant(UniteSanction.Handle()), s);
    }
  }
}
