/*
 * Checks the calendar computed from the first school day, the start-up values and what happens
 * when that day moves. Aujourdhui fixes the clock and then runs the reset, so the school year
 * under test follows from the date given. From there the tests move the first day directly or by
 * order, with or without re-dating, and read the parameters, the week globals, the tables and the
 * requests captured by the link. Tables, message hook and access mode are shared with other tests,
 * so a test that changes them puts them back.
 */
#include "base/ParametresGeneraux.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "store/Traduction.h"
#include "tables/ParametresBase.h"
#include "tables/enseignement/Groupes.h"
#include "tables/personnes/Classes.h"
#include "tables/personnes/Eleves.h"
#include "tables/testsupport/CaptureLien.h"
#include "tables/testsupport/RemplirTable.h"
#include "tables/viescolaire/Absences.h"
#include "tables/viescolaire/RelationsClasseEleve.h"
#include "ui/VclDialogue.h"

namespace ParametresGeneraux_test_detail {
// The link starts disconnected, so changes apply locally unless a test connects it.
class CalendrierTest : public ::testing::Test {
protected:
  // Sets today to 9:36 on the given day, then resets the parameters under that date; the order
  // matters because the reset reads the clock.
  void Aujourdhui(int a, int m, int j)
  {
    // Static because the clock lambda captures nothing and must still find the date after this
    // method returns.
    static TDateTime lDate;
    lDate = EncodeDate(a, m, j) + 0.4;
    DefinirHorloge([] { return lDate; });
    InitialiserParametresGeneraux();
  }
  void TearDown() override { DefinirHorloge(nullptr); }
  TCaptureLien lien{false};
};
}  // namespace ParametresGeneraux_test_detail

using ParametresGeneraux_test_detail::CalendrierTest;

TEST_F(CalendrierTest, StartUpDefaults)
{
  // A value that is not among the defaults shows that the reset really writes every entry.
  ParamServiceParDefaut.fill(9);
  Aujourdhui(2025, 10, 15);
  // The services' display defaults come from their unit.
  EXPECT_EQ(ParamServiceParDefaut, (std::array<uint8_t, 9>{1, 1, 1, 0, 1, 0, 1, 1, 0}));
  const TypeParametresBase& p = Parametres();
  const TDateTime P = EncodeDate(2025, 9, 1);
  EXPECT_EQ(p.PremiereDate, P);
  EXPECT_EQ(p.AnneeScolaire.Texte(), "2025-2026");
  EXPECT_EQ(p.NomEtablissement.Texte(), "TARVELLE SOFT");
  EXPECT_EQ(p.NomInfosEtablissement.Texte(), "TARVELLE SOFT");
  EXPECT_EQ(p.VilleEtablissement.Texte(), "");
  EXPECT_EQ(p.DateNotationDebut, P);
  EXPECT_EQ(p.DateNotationFin, P + 363);
  EXPECT_EQ(p.TableauDate, (std::array<TDateTime, 5>{P + 91, P + 182, P + 272, P + 182, P + 363}));
  EXPECT_EQ(NombreJoursOuvres(), 6);
  EXPECT_EQ(p.JoursOuvres[6], 0);
  EXPECT_EQ(p.DemiJourneesOuvertes[2 * 2 + 1], 0);  // Wednesday afternoon
  EXPECT_EQ(p.DemiJourneesOuvertes[5 * 2 + 1], 0);  // Saturday afternoon
  EXPECT_EQ(p.DemiJourneesOuvertes[3 * 2 + 1], 1);
  // 6 working days of 20 places, then 7 days of 20 for the complete week.
  EXPECT_EQ(p.PlacesParSemaine, 120);
  EXPECT_EQ(p.PlacesParSemaineComplete, 140);
  // Week 1 is odd and sits at index 0, so the alternation starts with 1.
  EXPECT_EQ(p.AlternanceSemaines[0], 1);
  EXPECT_EQ(p.AlternanceSemaines[1], 0);
  EXPECT_EQ(p.CreneauxSuspensionImport[1].A, 0.75);
  EXPECT_EQ(DebutPremiereSemaine[0], P);
  // Week 6 of the year (counted from 0): 13 October, to the Saturday.
  EXPECT_EQ(DebutSemaineCourante, P + 42);
  // The current week stops on the last working day, Saturday the 18th, while the displayed week
  // below runs to Sunday the 19th.
  EXPECT_EQ(FinSemaineCourante, P + 47);
  TDateTime d, f;
  SemaineAffichee(d, f);
  EXPECT_EQ(d, EncodeDate(2025, 10, 13));
  EXPECT_EQ(f, EncodeDate(2025, 10, 19));
}

TEST_F(CalendrierTest, FirstWeekAndTheWeekAfterTheYear)
{
  Aujourdhui(2025, 10, 15);
  // Written straight into the record, so the start of the first week has to be recomputed by hand.
  Parametres().PremiereDate = EncodeDate(2025, 9, 4);  // a Thursday
  DefinirDebutPremiereSemaine();
  const TDateTime D = EncodeDate(2025, 9, 1);
  EXPECT_EQ(DebutPremiereSemaine[0], D);
  // With weeks starting on Sunday, the Thursday goes back four days, to 31 August, instead of
  // three.
  PremierJourDeLaSemaine = 1;
  DefinirDebutPremiereSemaine();
  EXPECT_EQ(DebutPremiereSemaine[0], EncodeDate(2025, 8, 31));
  // Back to Monday, as the expectations below count from D.
  PremierJourDeLaSemaine = 2;
  DefinirDebutPremiereSemaine();

  static TDateTime lApres;
  // 400 days is past the last day, D + 363, so both functions take their fallback.
  lApres = D + 400;
  DefinirHorloge([] { return lApres; });
  CalculerSemaineCourante();
  // The two fallbacks differ: the current week becomes the second one of the year, the displayed
  // week the last one.
  EXPECT_EQ(DebutSemaineCourante, D + 7);
  TDateTime d, f;
  SemaineAffichee(d, f);
  EXPECT_EQ(d, D + 357);
  EXPECT_EQ(f, D + 363);
}

TEST_F(CalendrierTest, MovingTheFirstDayKeepsTheLabelInTheSameYear)
{
  Aujourdhui(2025, 10, 15);
  // Seven days later in the same calendar year: the label stays although it is not forced, but the
  // grading dates still move.
  DefinirPremiereDate(false, false, false, false, EncodeDate(2025, 9, 8));
  EXPECT_EQ(Parametres().AnneeScolaire.Texte(), "2025-2026");
  EXPECT_EQ(Parametres().TableauDate[0], EncodeDate(2025, 9, 8) + 91);
  // The year of the first day changes from 2025 to 2026, which is enough to renew the label
  // without forcing it.
  DefinirPremiereDate(false, false, false, false, EncodeDate(2026, 8, 31));
  EXPECT_EQ(Parametres().AnneeScolaire.Texte(), "2026-2027");
}

TEST_F(CalendrierTest, MovingTheFirstDayByOrderOnTheServerRoad)
{
  Aujourdhui(2025, 10, 15);
  // Connected only after the reset, so the captured requests come from the move alone.
  lien.Connecte = true;
  DefinirPremiereDate(true, false, false, true, EncodeDate(2026, 8, 31));
  // The grading dates follow the local first day, which the server has not changed yet: unchanged, not sent.
  ASSERT_EQ(lien.Requetes.size(), 2u);
  EXPECT_EQ(lien.Requetes[0].Code, 0x80010000u);
  EXPECT_EQ(lien.Requetes[1].Code, 0x80010003u);
  // The label travels as 13 bytes: the length 9, the nine characters and three zeros.
  EXPECT_EQ(lien.Requetes[1].Donnees, std::vector<uint8_t>({9, '2', '0', '2', '6', '-', '2', '0', '2', '7', 0, 0, 0}));
  // The first day changes here only once the server pushes the order back, so the old date is
  // still held.
  EXPECT_EQ(Parametres().PremiereDate, EncodeDate(2025, 9, 1));
}

TEST_F(CalendrierTest, ConsultationModeLeavesTheBaseUnmarked)
{
  Aujourdhui(2025, 10, 15);
  ModificationAutorisee = false;
  // The access mode is computed from the authorisation on request, so it must be called after each
  // change of the flag.
  DefinirModeAcces();
  EXPECT_EQ(ModeAcces, 2);
  MarquerBaseModifiee();
  EXPECT_EQ(lien.Marques, 0);
  // The reset does not set this flag, so it is put back here for the tests that follow.
  ModificationAutorisee = true;
  DefinirModeAcces();
  MarquerBaseModifiee();
  EXPECT_EQ(lien.Marques, 1);
  EXPECT_EQ(lien.MarquesListe, 1);
}

TEST_F(CalendrierTest, MovingTheFirstDayReDatesMembershipsAndAbsences)
{
  Aujourdhui(2025, 10, 15);
  // The move is exactly one week, so places shift by seven days and the day of the week stays the
  // same.
  const TDateTime O = Parametres().PremiereDate, N = O + 7;
  for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteEleve), static_cast<TUniteTable*>(&UniteClasse),
                         static_cast<TUniteTable*>(&UniteGroupe), static_cast<TUniteTable*>(&UniteRelationGroupeEleve),
                         static_cast<TUniteTable*>(&UniteRelationClasseEleve), static_cast<TUniteTable*>(&UniteAbsence)})
    u->CreerTable();
  const uint32_t lEleve = InsererEnregistrement(UniteEleve, 501, {});
  const uint32_t lClasse = InsererEnregistrement(UniteClasse, 81, {});
  // The membership starts on the old first day and has no end, so the move has to change its
  // start.
  ASSERT_TRUE(CreerRelationClasseEleve(lClasse, lEleve, O, FinOuverteRelation));
  auto lAbsence = [&](uint32_t aIdent, int32_t aDebut, int32_t aFin) {
    std::vector<uint8_t> e(DispositionAbsence::Taille, 0);
    EcrireU32(e, DispositionAbsence::Eleve, lEleve);
    EcrireU32(e, DispositionAbsence::Debut, static_cast<uint32_t>(aDebut));
    EcrireU32(e, DispositionAbsence::Fin, static_cast<uint32_t>(aFin));
    InsererEnregistrement(UniteAbsence, aIdent, e);
  };
  const int32_t P = Parametres().PlacesParJour;
  // Places count from the start of the first week. Day 2 lies before the new start, as 2 - 7 is
  // negative, while day 10 becomes day 3.
  lAbsence(1, 2 * P, 2 * P + 3);
  lAbsence(2, 10 * P, 10 * P + 3);

  DefinirPremiereDate(false, true, true, false, N);
  // The class lookup takes only a date and works on the current pupil, so the pupil is selected
  // first.
  ASSERT_TRUE(UniteEleve.AllerA(lEleve));
  EXPECT_EQ(ClasseDEleveALaDate(O), 0u) << "the days before the new year leave the class";
  EXPECT_EQ(ClasseDEleveALaDate(N), lClasse);
  EXPECT_EQ(ClasseDEleveALaDate(N + 364), lClasse);
  EXPECT_FALSE(TrouverAbsence(1)) << "before the new first week";
  ASSERT_TRUE(TrouverAbsence(2));
  EXPECT_EQ(UniteAbsence.Valeur32(DispositionAbsence::Debut), static_cast<uint32_t>(3 * P));
  // The absences week is set up again during the move and shows the week of today, 15 October.
  EXPECT_EQ(DebutSemaineAbsences, EncodeDate(2025, 10, 13));

  // Without the re-dating flags nothing moves.
  DefinirPremiereDate(false, false, false, false, N + 7);
  ASSERT_TRUE(TrouverAbsence(2));
  EXPECT_EQ(UniteAbsence.Valeur32(DispositionAbsence::Debut), static_cast<uint32_t>(3 * P));
  for (TUniteTable* u : UnitesTables()) u->LibererTable();
}

// Absences the server would not move are kept and the operator told: they may
// now meet others.
TEST_F(CalendrierTest, AbsencesNotMovedWithTheFirstDayAreKeptAndTold)
{
  Aujourdhui(2025, 10, 15);
  const TDateTime N = Parametres().PremiereDate + 7;
  for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteEleve), static_cast<TUniteTable*>(&UniteAbsence)})
    u->CreerTable();
  const uint32_t lEleve = InsererEnregistrement(UniteEleve, 501, {});
  const int32_t P = Parametres().PlacesParJour;
  // Keeps the record numbers returned on insertion, because the list of absences not moved holds
  // record numbers.
  std::vector<uint32_t> lAbsences;
  for (uint32_t i = 0; i < 2; ++i) {
    std::vector<uint8_t> e(DispositionAbsence::Taille, 0);
    EcrireU32(e, DispositionAbsence::Eleve, lEleve);
    // The absences start on days 10 and 15, both after the new first week, so neither is dropped
    // as too early.
    EcrireU32(e, DispositionAbsence::Debut, static_cast<uint32_t>((10 + 5 * i) * P));
    EcrireU32(e, DispositionAbsence::Fin, static_cast<uint32_t>((10 + 5 * i) * P + 3));
    lAbsences.push_back(InsererEnregistrement(UniteAbsence, 1 + i, e));
  }
  std::vector<std::string> lMessages;
  // The message hook is a lambda without captures, so it reaches the local list through this
  // static pointer.
  static std::vector<std::string>* sMessages;
  sMessages = &lMessages;
  // The current hook is kept and put back after the move.
  const auto lCrochet = CrochetMessageKal;
  CrochetMessageKal = [](bool, const std::string& t, const std::string&, uint8_t, uint8_t, TControl*, int, int, int,
                         bool) {
    sMessages->push_back(t);
    return static_cast<int>(mrOk);
  };
  // Connected with an answer of 0: the server refuses each change it is asked for.
  lien.Connecte = true;
  lien.Reponse = 0;
  // The first day itself is written locally, as aParOrdre is false; the absence moves still go
  // through the link and fail.
  DefinirPremiereDate(false, false, true, false, N);
  lien.Connecte = false;
  CrochetMessageKal = lCrochet;
  EXPECT_EQ(AbsencesNonRecalees, lAbsences);
  // One message covers both absences, with their number in front of the text.
  ASSERT_EQ(lMessages.size(), 1u);
  EXPECT_EQ(lMessages[0], "2 " + TraduireCle("ZelAbsencesNonRecalees"));
  for (TUniteTable* u : UnitesTables()) u->LibererTable();
}
