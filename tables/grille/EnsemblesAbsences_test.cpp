// The grid's place sets and interval entry on real tables: cell states of
// several pupils over several weeks, the entry's create / erase / re-reason /
// cut / close / open / merge paths, the refusals for lateness, and the
// calendar searches.
#include "tables/grille/EnsemblesAbsences.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Cp1252.h"
#include "store/Traduction.h"
#include "tables/grille/testsupport/EssaiGrille.h"
#include "tables/references/ActionsDeSuivi.h"
#include "tables/references/TablesPortees.h"
#include "tables/testsupport/ServeurRefusant.h"

namespace EnsemblesAbsences_test_detail {
using TAbs = std::tuple<int32_t, int32_t, uint32_t>;
class TEnsemblesAbsencesTest : public TEssaiGrille {};
}  // namespace EnsemblesAbsences_test_detail

using namespace EnsemblesAbsences_test_detail;

// Each case fills the absence table, selects pupils and weeks, rebuilds the cells and reads one
// place. A reason is expected only where every selected pupil has the same one there in every
// selected week; a pupil or week that differs, or lacks an absence, makes the place mixed.
TEST_F(TEnsemblesAbsencesTest, CellStatesOverPupilsAndWeeks) {
  struct TCas {
    const char* Nom;
    // Start and end are year places, both included; an end of -1 leaves the absence open.
    std::vector<std::tuple<uint32_t, int32_t, int32_t, uint32_t>> Absences;  // pupil, start, end, reason
    std::vector<uint32_t> Eleves;
    std::vector<int32_t> Semaines;
    uint32_t PlaceSemaine;
    int32_t Attendu;
  };
  // A year place counts four slots a day over seven days, so mar + 1 is Tuesday's second slot and
  // mar + 28 is the same slot as mar in week 3. Week places skip closed weekdays, so the two must
  // not be mixed up.
  const int32_t mar = PlaceAn(2, 1, 0);  // week 2, Tuesday, first slot
  const std::vector<TCas> lCas = {
      {"both pupils, same reason",
       {{Eleve, mar, mar + 1, Motif}, {Eleve2, mar, mar + 1, Motif}},
       {Eleve, Eleve2},
       {2},
       PlaceSem(1, 0),
       static_cast<int32_t>(Motif)},
      {"one of two pupils", {{Eleve, mar, mar + 1, Motif}}, {Eleve, Eleve2}, {2}, PlaceSem(1, 0), EtatMixte},
      {"only the second of two pupils",
       {{Eleve2, mar, mar + 1, Motif}},
       {Eleve, Eleve2},
       {2},
       PlaceSem(1, 0),
       EtatMixte},
      {"neither pupil", {{Eleve, mar, mar + 1, Motif}}, {Eleve, Eleve2}, {2}, PlaceSem(1, 2), EtatAucuneAbsence},
      {"two reasons",
       {{Eleve, mar, mar + 1, Motif}, {Eleve2, mar, mar + 1, MotifNonCompte}},
       {Eleve, Eleve2},
       {2},
       PlaceSem(1, 0),
       EtatMixte},
      {"without reason", {{Eleve, mar, mar + 1, 0}}, {Eleve}, {2}, PlaceSem(1, 1), 0},
      {"differs between weeks", {{Eleve, mar, mar + 1, Motif}}, {Eleve}, {2, 3}, PlaceSem(1, 0), EtatMixte},
      {"same in both weeks",
       {{Eleve, mar, mar + 1, Motif}, {Eleve, mar + 28, mar + 29, Motif}},
       {Eleve},
       {2, 3},
       PlaceSem(1, 1),
       static_cast<int32_t>(Motif)},
      {"one-place gap of the second pupil",
       {{Eleve, mar, mar + 3, Motif}, {Eleve2, mar, mar, Motif}, {Eleve2, mar + 2, mar + 3, Motif}},
       {Eleve, Eleve2},
       {2},
       PlaceSem(1, 1),
       EtatMixte},
      {"around that gap",
       {{Eleve, mar, mar + 3, Motif}, {Eleve2, mar, mar, Motif}, {Eleve2, mar + 2, mar + 3, Motif}},
       {Eleve, Eleve2},
       {2},
       PlaceSem(1, 2),
       static_cast<int32_t>(Motif)},
      {"open absence read to its effective end",
       {{Eleve, PlaceAn(2, 0, 0), -1, Motif}},
       {Eleve},
       {3},
       PlaceSem(4, 3),
       static_cast<int32_t>(Motif)},
      {"no pupil", {{Eleve, mar, mar + 1, Motif}}, {}, {2}, PlaceSem(1, 0), EtatAucuneAbsence},
  };
  for (const TCas& c : lCas) {
    UniteAbsence.CreerTable();
    uint32_t lIdent = 1;
    for (const auto& [e, s, f, m] : c.Absences) Absence(lIdent++, e, m, s, f);
    TypeLongSet lEleves;
    for (uint32_t e : c.Eleves) LongSetAjouter(e, lEleves);
    DefinirElevesAbsences(false, lEleves);
    LongSetLiberer(lEleves);
    TypeDomaine d;
    for (int32_t w : c.Semaines) d.Inclure(w);
    DefinirDomaineDeLaGrille(d);
    ReconstruireEnsemblesAbsences();
    EXPECT_EQ(EnsemblesAbsencesParPlace.size(), c.Semaines.size()) << c.Nom;
    EXPECT_EQ(EtatAbsencePlace(c.PlaceSemaine), c.Attendu) << c.Nom;
  }
}

// The same entry works as a toggle: with the current reason missing from the places it creates an
// absence, and with that reason already everywhere it erases. The second half checks that closed
// places are left out of what is created.
TEST_F(TEnsemblesAbsencesTest, EnteringCreatesThenEnteringAgainErases) {
  Eleves({Eleve});
  Semaines({2});
  MotifAbsenceCourant = Motif;
  ReconstruireEnsemblesAbsences();
  SaisirIntervalleAbsence(PlaceSem(1, 0), PlaceSem(1, 1), false);
  EXPECT_EQ(AbsencesDe(Eleve), (std::vector<TAbs>{{PlaceAn(2, 1, 0), PlaceAn(2, 1, 1), Motif}}));
  EXPECT_EQ(EtatAbsencePlace(PlaceSem(1, 1)), static_cast<int32_t>(Motif)) << "the cells follow a creation";
  EXPECT_EQ(MotifAAppliquer(PlaceSem(1, 0)), -1);
  // Places beyond a week change nothing.
  SaisirIntervalleAbsence(500, 900, false);
  EXPECT_EQ(AbsencesDe(Eleve).size(), 1u);

  // Every selected week already bears the current reason: erased, none created.
  SaisirIntervalleAbsence(PlaceSem(1, 0), PlaceSem(1, 1), false);
  EXPECT_TRUE(AbsencesDe(Eleve).empty());
  EXPECT_EQ(UniteSuivis.Nombre(), 0u) << "the follow-up went with the absence";

  // An interval over the closed Wednesday afternoon keeps to open places, in both weeks.
  Semaines({2, 3});
  ReconstruireEnsemblesAbsences();
  // Wednesday slots 1 to 3 are entered, but 2 and 3 belong to the closed afternoon, so slot 1
  // remains. Each week gets its own record, [1, 1] in week 2 and [1, 1] in week 3, not one absence
  // running across the days between.
  SaisirIntervalleAbsence(PlaceSem(2, 1), PlaceSem(2, 3), false);
  EXPECT_EQ(AbsencesDe(Eleve), (std::vector<TAbs>{{PlaceAn(2, 2, 1), PlaceAn(2, 2, 1), Motif},
                                                  {PlaceAn(3, 2, 1), PlaceAn(3, 2, 1), Motif}}));
}

// When the entry covers the absence exactly and the reason differs, the record is expected to take
// the new reason in place. Deleting and recreating it would lose identifier 1 and the follow-up
// attached to its record number.
TEST_F(TEnsemblesAbsencesTest, EnteringExactlyAnAbsencesWeekPartWithAnotherReasonKeepsItAndItsFollowUps) {
  const uint32_t n = Absence(1, Eleve, Motif, PlaceAn(2, 1, 0), PlaceAn(2, 1, 3));
  SuiviDe(70, n);
  Eleves({Eleve});
  Semaines({2});
  MotifAbsenceCourant = MotifNonCompte;
  ReconstruireEnsemblesAbsences();
  SaisirIntervalleAbsence(PlaceSem(1, 0), PlaceSem(1, 3), false);
  EXPECT_EQ(AbsencesDe(Eleve), (std::vector<TAbs>{{PlaceAn(2, 1, 0), PlaceAn(2, 1, 3), MotifNonCompte}}));
  EXPECT_TRUE(TrouverAbsence(1)) << "the same record";
  EXPECT_EQ(SuivisDeSource(GenreSuivis::Absence, n).size(), 1u);
}

// Three cuts in a row follow one absence as it shrinks: a place taken from its middle, then its
// start, then all that is left of the first part. The file element must sit on the part that keeps
// the links, and be gone once that part is erased.
TEST_F(TEnsemblesAbsencesTest, CuttingMovesFollowUpsAndElementsToTheSurvivor) {
  const uint32_t lDossier =
      InsererEnregistrement(UniteDossier, 40, std::vector<uint8_t>(DispositionDossier::Taille, 0));
  // Monday to Friday of week 2; one place cut out of the Tuesday.
  const uint32_t n = Absence(1, Eleve, Motif, PlaceAn(2, 0, 0), PlaceAn(2, 4, 3));
  SuiviDe(70, n);
  ElementDe(80, lDossier, n);
  Eleves({Eleve});
  Semaines({2});
  MotifAbsenceCourant = Motif;
  ReconstruireEnsemblesAbsences();
  // The place already bears the current reason, so the entry erases it: [Monday 0, Friday 3]
  // without Tuesday 1 leaves [Monday 0, Tuesday 0] and [Tuesday 2, Friday 3].
  SaisirIntervalleAbsence(PlaceSem(1, 1), PlaceSem(1, 1), true);
  ASSERT_EQ(AbsencesDe(Eleve), (std::vector<TAbs>{{PlaceAn(2, 0, 0), PlaceAn(2, 1, 0), Motif},
                                                  {PlaceAn(2, 1, 2), PlaceAn(2, 4, 3), Motif}}));
  const uint32_t lAvant = NumeroAbsence(Eleve, PlaceAn(2, 0, 0));
  EXPECT_EQ(CiblesElements(), std::vector<uint32_t>{lAvant});
  EXPECT_EQ(lAvant, n) << "the absence itself is the part before";
  EXPECT_EQ(SuivisDeSource(GenreSuivis::Absence, lAvant).size(), 1u) << "its own, where it was";

  // Cutting the start of that part away: the rest of it survives with them.
  ReconstruireEnsemblesAbsences();
  // Monday 0 and 1 go, so the part before shrinks from [Monday 0, Tuesday 0] to [Monday 2, Tuesday
  // 0]; the part after is out of reach and stays as it was.
  SaisirIntervalleAbsence(PlaceSem(0, 0), PlaceSem(0, 1), false);
  ASSERT_EQ(AbsencesDe(Eleve), (std::vector<TAbs>{{PlaceAn(2, 0, 2), PlaceAn(2, 1, 0), Motif},
                                                  {PlaceAn(2, 1, 2), PlaceAn(2, 4, 3), Motif}}));
  const uint32_t lReste = NumeroAbsence(Eleve, PlaceAn(2, 0, 2));
  EXPECT_EQ(CiblesElements(), std::vector<uint32_t>{lReste});
  EXPECT_EQ(SuivisDeSource(GenreSuivis::Absence, lReste).size(), 1u);

  // The whole absence cut away takes its elements; the file stays.
  ReconstruireEnsemblesAbsences();
  // This interval matches the remaining first part exactly, so nothing of it is left to carry the
  // element; the part from Tuesday 2 never had one and must not inherit it.
  SaisirIntervalleAbsence(PlaceSem(0, 2), PlaceSem(1, 0), false);
  EXPECT_EQ(AbsencesDe(Eleve), (std::vector<TAbs>{{PlaceAn(2, 1, 2), PlaceAn(2, 4, 3), Motif}}));
  EXPECT_TRUE(CiblesElements().empty());
  EXPECT_EQ(UniteDossier.Nombre(), 1u);
}

// Entering another reason on one place of a longer absence needs new records for the pieces. If
// one of them cannot be made, the absence must come out whole, with its reason, its follow-up and
// its cells, and the user gets one message.
TEST_F(TEnsemblesAbsencesTest, ACutWhosePartsCannotBeMadeDeletesNothing) {
  // Monday to Friday of week 2; another reason entered on one Tuesday place.
  const int32_t lDebut = PlaceAn(2, 0, 0), lFin = PlaceAn(2, 4, 3);
  struct TCas {
    const char* Nom;
    bool Serveur;
    bool MotifSupprime;
    bool CreationsRefusees;
  };
  const TCas lCas[] = {
      {"server, reason deleted", true, true, false},
      {"here, reason deleted", false, true, false},
      {"server refuses the parts", true, false, true},
  };
  for (const TCas& c : lCas) {
    UniteAbsence.CreerTable();
    UniteSuivis.CreerTable();
    Messages().clear();
    const uint32_t lMotif =
        InsererEnregistrement(UniteMotifAbsence, 63, std::vector<uint8_t>(DispositionMotifAbsence::Taille, 0));
    const uint32_t n = Absence(1, Eleve, lMotif, lDebut, lFin);
    SuiviDe(70, n);
    if (c.MotifSupprime) {
      // XiSupprimer deletes the record the table stands on, so the table has to be moved to lMotif
      // first.
      ASSERT_TRUE(UniteMotifAbsence.AllerA(lMotif));
      ASSERT_TRUE(XiSupprimer(UniteMotifAbsence.Handle()));
    }
    Eleves({Eleve});
    Semaines({2});
    MotifAbsenceCourant = Motif;
    ReconstruireEnsemblesAbsences();
    TServeurRefusant lServeur;
    lServeur.Connecte = c.Serveur;
    if (c.CreationsRefusees) lServeur.CodesRefuses = {0x80410100};
    SaisirIntervalleAbsence(PlaceSem(1, 1), PlaceSem(1, 1), false);
    lServeur.Connecte = false;
    EXPECT_TRUE(lServeur.NonRepris.empty()) << c.Nom;
    // A reason that has gone is seen before the first change: nothing is sent.
    if (c.MotifSupprime) EXPECT_TRUE(lServeur.Requetes.empty()) << c.Nom;
    // Order is what this guards: a part has to exist before anything of the old absence may be
    // deleted, so a refused creation must leave no delete among the requests.
    for (const TypeRequeteCapturee& r : lServeur.Requetes)
      EXPECT_NE(r.Code, CM_SUPPRIMER_ABSENCE) << c.Nom << ": no delete";
    EXPECT_EQ(AbsencesDe(Eleve), (std::vector<TAbs>{{lDebut, lFin, lMotif}})) << c.Nom;
    EXPECT_EQ(SuivisDeSource(GenreSuivis::Absence, n).size(), 1u) << c.Nom;
    // Checked without a new rebuild, so the failed entry itself must have restored the cells.
    EXPECT_EQ(EtatAbsencePlace(PlaceSem(0, 0)), static_cast<int32_t>(lMotif)) << c.Nom << ": back in its cells";
    ASSERT_EQ(Messages().size(), 1u) << c.Nom;
    EXPECT_EQ(Messages()[0].Texte,
              TraduireCle(c.MotifSupprime ? "ZelAbsenceDecoupeMotifSupprime" : "ZelAbsenceDecoupeRefusee"));
  }
}

// The cut keeps the absence as its part before: its follow-up stays where it
// is, nothing is copied or deleted, even when the follow-up's action has gone.
TEST_F(TEnsemblesAbsencesTest, ACutKeepsTheFollowUpOnThePartBefore) {
  namespace S = DispositionSuivis;
  const int32_t lDebut = PlaceAn(2, 0, 0), lFin = PlaceAn(2, 4, 3);
  for (const bool lServeurConnecte : {false, true}) {
    SCOPED_TRACE(lServeurConnecte ? "server" : "here");
    UniteAbsence.CreerTable();
    UniteSuivis.CreerTable();
    UniteActionDeSuivi.CreerTable();
    Messages().clear();
    const uint32_t n = Absence(1, Eleve, Motif, lDebut, lFin);
    const uint32_t lAction = InsererEnregistrement(UniteActionDeSuivi, 93, {});
    std::vector<uint8_t> lSuivi(S::Taille, 0);
    EcrireU32(lSuivi, S::Source, n);
    // The follow-up holds the action by record number, so it is written while the action still
    // exists; the deletion below then leaves it with an action that has gone.
    EcrireU32(lSuivi, S::Action, lAction);
    EcrireTexte(lSuivi, S::Commentaire, "appel");
    InsererEnregistrement(UniteSuivis, 70, lSuivi);
    ASSERT_TRUE(UniteActionDeSuivi.AllerA(lAction));
    ASSERT_TRUE(XiSupprimer(UniteActionDeSuivi.Handle()));
    Eleves({Eleve});
    Semaines({2});
    MotifAbsenceCourant = Motif;
    ReconstruireEnsemblesAbsences();
    {
      TServeurRefusant lServeur;
      lServeur.Connecte = lServeurConnecte;
      SaisirIntervalleAbsence(PlaceSem(1, 1), PlaceSem(1, 1), false);
      EXPECT_TRUE(lServeur.NonRepris.empty());
      for (const TypeRequeteCapturee& r : lServeur.Requetes)
        EXPECT_TRUE(r.Code != CM_SUPPRIMER_ABSENCE && r.Code != CM_CREER_SUIVIS && r.Code != CM_SUPPRIMER_SUIVIS)
            << NomCommande(r.Code);
    }
    ASSERT_EQ(AbsencesDe(Eleve),
              (std::vector<TAbs>{{lDebut, PlaceAn(2, 1, 0), Motif}, {PlaceAn(2, 1, 2), lFin, Motif}}));
    EXPECT_EQ(NumeroAbsence(Eleve, lDebut), n) << "the absence itself is the part before";
    ASSERT_TRUE(UniteSuivis.Trouver(70));
    EXPECT_EQ(UniteSuivis.Valeur32(S::Source), n);
    EXPECT_EQ(UniteSuivis.Texte(S::Commentaire, 50), "appel");
    EXPECT_TRUE(Messages().empty());
  }
}

// An entry inside an absence with no end raises a question whose answer decides the tail. For
// Tuesday 1 of week 3, yes leaves [Monday 0, Tuesday 0] alone; no leaves that part plus an open
// one from Tuesday 2.
TEST_F(TEnsemblesAbsencesTest, OnePlaceInsideAnOpenAbsenceClosesItOrSplitsIt) {
  for (const int lReponse : {mrNo, mrYes}) {
    UniteAbsence.CreerTable();
    UniteSuivis.CreerTable();
    Messages().clear();
    Reponse() = lReponse;
    const uint32_t n = Absence(1, Eleve, Motif, PlaceAn(3, 0, 0), -1);
    SuiviDe(70, n);
    Eleves({Eleve});
    Semaines({3});
    MotifAbsenceCourant = Motif;
    ReconstruireEnsemblesAbsences();
    SaisirIntervalleAbsence(PlaceSem(1, 1), PlaceSem(1, 1), true);
    ASSERT_FALSE(Messages().empty()) << "the closing question";
    EXPECT_EQ(Messages().front().Texte, TraduireCle("EcnAffGrilleAbsRetEleveFermerAbsenceProf"));
    const TAbs lAvant{PlaceAn(3, 0, 0), PlaceAn(3, 1, 0), Motif};
    if (lReponse == mrNo) {
      EXPECT_EQ(AbsencesDe(Eleve), (std::vector<TAbs>{lAvant, {PlaceAn(3, 1, 2), -1, Motif}}))
          << "declined: the part after the place stays open";
    } else {
      EXPECT_EQ(AbsencesDe(Eleve), std::vector<TAbs>{lAvant}) << "closed at the place, then the place cut";
    }
    EXPECT_EQ(NumeroAbsence(Eleve, PlaceAn(3, 0, 0)), n) << "the absence itself is the part before";
    EXPECT_EQ(SuivisDeSource(GenreSuivis::Absence, n).size(), 1u);
  }
}

TEST_F(TEnsemblesAbsencesTest, OnePlaceInThePastWithNothingBeforeIsOpenedAndAdjoiningPlacesMerge) {
  // Monday of week 3: the place before it is a Sunday.
  Eleves({Eleve});
  Semaines({3});
  MotifAbsenceCourant = Motif;
  ReconstruireEnsemblesAbsences();
  // Answers any question the entry may raise with yes; week 3 is in the past because the fixture's
  // current day falls in week 4.
  Reponse() = mrYes;
  SaisirIntervalleAbsence(PlaceSem(0, 0), PlaceSem(0, 0), true);
  EXPECT_EQ(AbsencesDe(Eleve), (std::vector<TAbs>{{PlaceAn(3, 0, 0), -1, Motif}}));

  // Adjoining entries of the same reason become one absence.
  UniteAbsence.CreerTable();
  Absence(1, Eleve, Motif, PlaceAn(2, 1, 0), PlaceAn(2, 1, 1));
  Semaines({2});
  ReconstruireEnsemblesAbsences();
  // Tuesday 2 to 3 directly follows the existing 0 to 1, so one record [0, 3] is expected instead
  // of two side by side.
  SaisirIntervalleAbsence(PlaceSem(1, 2), PlaceSem(1, 3), false);
  EXPECT_EQ(AbsencesDe(Eleve), (std::vector<TAbs>{{PlaceAn(2, 1, 0), PlaceAn(2, 1, 3), Motif}}));
}

// Refusal is by pupil, not for the whole entry: those with a lateness in the interval get no
// absence and the others do. The text depends on the numbers: one pupil selected, one refused
// among several, or a count of those refused.
TEST_F(TEnsemblesAbsencesTest, PupilsWithALatenessInTheIntervalAreRefused) {
  struct TCas {
    std::vector<uint32_t> Eleves;
    std::vector<uint32_t> EnRetard;
    std::string Message;
  };
  const std::vector<TCas> lCas = {
      {{Eleve}, {Eleve}, "L'élève a déjà un retard dans cet intervalle"},
      {{Eleve, Eleve2},
       {Eleve2},
       "Un des élèves a déjà un retard dans cet intervalle, l'absence ne lui sera pas attribuée"},
      {{Eleve, Eleve2},
       {Eleve, Eleve2},
       "2 élèves ont déjà un retard dans cet intervalle, l'absence ne leur sera pas attribuée"},
  };
  for (const TCas& c : lCas) {
    UniteAbsence.CreerTable();
    UniteRetard.CreerTable();
    Messages().clear();
    uint32_t lIdent = 1;
    // The lateness sits on Tuesday 1, the last place of the entered interval 0 to 1, so the whole
    // interval has to be searched and not its first place alone.
    for (uint32_t e : c.EnRetard) Retard(lIdent++, e, PlaceAn(2, 1, 1));
    TypeLongSet s;
    for (uint32_t e : c.Eleves) LongSetAjouter(e, s);
    DefinirElevesAbsences(false, s);
    LongSetLiberer(s);
    Semaines({2});
    MotifAbsenceCourant = Motif;
    ReconstruireEnsemblesAbsences();
    SaisirIntervalleAbsence(PlaceSem(1, 0), PlaceSem(1, 1), false);
    ASSERT_EQ(Messages().size(), 1u) << c.Message;
    EXPECT_EQ(Messages()[0].Texte, Utf8VersCp1252(c.Message));
    for (uint32_t e : c.Eleves) {
      const bool lRefuse = std::count(c.EnRetard.begin(), c.EnRetard.end(), e) != 0;
      EXPECT_EQ(AbsencesDe(e).size(), lRefuse ? 0u : 1u) << c.Message;
    }
  }
}

TEST_F(TEnsemblesAbsencesTest, LatenessToggleReadsTheGridsPupilsWeekAndReason) {
  // The first pupil has a lateness with the current reason, the second none:
  // the place is mixed, so both get one rather than the first losing his.
  Retard(1, Eleve, PlaceAn(2, 1, 1));
  // The pupils chosen by lines of the pupil list view (index 1 by record number; line 3 holds none).
  DefinirVueElevesGrille({Eleve2, Eleve});
  TypeLongSet lLignes;
  for (uint32_t l : {1u, 2u, 3u}) LongSetAjouter(l, lLignes);
  DefinirElevesAbsences(true, lLignes);
  LongSetLiberer(lLignes);
  ASSERT_EQ(EnsembleElevesAbsences, (std::vector<uint32_t>{Eleve, Eleve2}));
  Semaines({2, 3});
  MotifRetardCourant = 0;
  EXPECT_EQ(EtatRetardPlace(PlaceSem(1, 1)), EtatMixte);
  BasculerRetardsPlace(PlaceSem(1, 1), 5);
  for (uint32_t e : {Eleve, Eleve2}) {
    // RetardEleveALaPlace takes no pupil: it answers for the one UniteEleve stands on, so the
    // table is moved first.
    UniteEleve.AllerA(e);
    EXPECT_TRUE(RetardEleveALaPlace(PlaceAn(2, 1, 1))) << e;
  }
  EXPECT_EQ(EtatRetardPlace(PlaceSem(1, 1)), 0);
  // Now every pupil has one with the current reason: the toggle removes them.
  BasculerRetardsPlace(PlaceSem(1, 1), 5);
  EXPECT_EQ(UniteRetard.Nombre(), 0u);
  EXPECT_EQ(EtatRetardPlace(PlaceSem(1, 1)), EtatAucuneAbsence);
}

TEST_F(TEnsemblesAbsencesTest, OpenPlaceSearches) {
  // Saturday open in the morning only, Sunday closed; Friday of week 2 a holiday.
  Parametres().JoursOuvres = {1, 1, 1, 1, 1, 1, 0};
  // Two entries a day, morning then afternoon: indexes 4 and 5 are Wednesday, 1 and 0, and indexes
  // 10 and 11 are Saturday, also 1 and 0. With four slots a day, slots 0 and 1 are the morning, 2
  // and 3 the afternoon.
  Parametres().DemiJourneesOuvertes = {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0};
  std::vector<uint8_t> f(DispositionJourFerie::Taille, 0);
  // Lundi is Monday of week 1, so Lundi + 11 is Friday of week 2 (7 + 4); equal first and last
  // dates make a one-day holiday.
  EcrireDouble(f, DispositionJourFerie::PremiereDate, Lundi + 11);
  EcrireDouble(f, DispositionJourFerie::DerniereDate, Lundi + 11);
  InsererEnregistrement(UniteJourFerie, 5, f);

  EXPECT_EQ(PlaceOuverteSuivante(PlaceAn(1, 5, 2)), PlaceAn(2, 0, 0)) << "Saturday afternoon to Monday morning";
  EXPECT_EQ(PlaceOuverteSuivante(PlaceAn(1, 2, 2)), PlaceAn(1, 3, 0)) << "Wednesday afternoon to Thursday";
  EXPECT_EQ(PlaceOuvertePrecedente(PlaceAn(1, 2, 3)), PlaceAn(1, 2, 1));
  // One before the first place of week 2 is Sunday's last slot; the search passes all of Sunday
  // and Saturday's closed afternoon to reach Saturday 1.
  EXPECT_EQ(PlaceOuvertePrecedente(PlaceAn(2, 0, 0) - 1), PlaceAn(1, 5, 1)) << "Sunday back to Saturday morning";
  EXPECT_EQ(PlaceOuverteOuSuivante(PlaceAn(2, 0, 1)), PlaceAn(2, 0, 1));
  EXPECT_EQ(PremierePlaceOuverteDepuis(PlaceSem(2, 2), 1), PlaceAn(1, 3, 0));
  EXPECT_EQ(DernierePlaceOuverteJusqua(PlaceSem(2, 3), 1), PlaceAn(1, 2, 1));
  EXPECT_TRUE(DemiJourneeNonTravaillee(PlaceSem(2, 2)));
  EXPECT_FALSE(DemiJourneeNonTravaillee(PlaceSem(5, 1)));
  EXPECT_TRUE(PlaceSemaineFeriee(PlaceSem(4, 0), 2));

  Parametres().JoursOuvres = {1, 1, 1, 1, 1, 0, 0};
  EXPECT_EQ(DernierJourOuvreAvant(Lundi + 7), Lundi + 4) << "Monday of week 2: the Friday before";
  // Back from Lundi + 14: 13 and 12 are the closed weekend, 11 the holiday, so 10 is the answer.
  EXPECT_EQ(DernierJourOuvreAvant(Lundi + 14), Lundi + 10) << "Friday of week 2 is a holiday: the Thursday";
  EXPECT_EQ(DernierJourOuvreAvant(Lundi), Lundi) << "never before the first day of the year";
}

TEST_F(TEnsemblesAbsencesTest, WeekDomainsAndTitles) {
  TypeDomaine d;
  EXPECT_EQ(GenreSemainesDomaine(d), 3);
  // Week 2 alone is flagged. The domain then goes through {2}, all flagged, {2, 3}, both kinds,
  // and {3}, none flagged, giving 0, 2 and 1; the empty domain above gave 3.
  Parametres().AlternanceSemaines[1] = 1;  // week 2
  d.Inclure(2);
  EXPECT_EQ(GenreSemainesDomaine(d), 0);
  d.Inclure(3);
  EXPECT_EQ(GenreSemainesDomaine(d), 2);
  d.Exclure(2);
  EXPECT_EQ(GenreSemainesDomaine(d), 1);

  TDateTime lPremiere = 0, lDerniere = 0;
  d.Inclure(52);
  // The domain is {3, 52}: week 3 starts at 2 x 7 = 14 days, and week 52 ends on its Sunday, 51 x
  // 7 + 6 = 363. The gap between the weeks does not matter.
  BornesDatesDomaine(d, lPremiere, lDerniere);
  EXPECT_EQ(lPremiere, Lundi + 14);
  EXPECT_EQ(lDerniere, Lundi + 363);

  DomaineSemaineDuJour(d);
  TypeDomaine lSemaine4;
  lSemaine4.Inclure(4);
  EXPECT_EQ(d, lSemaine4);

  std::vector<uint8_t> f(DispositionJourFerie::Taille, 0);
  EcrireDouble(f, DispositionJourFerie::PremiereDate, Lundi + 2);
  EcrireDouble(f, DispositionJourFerie::DerniereDate, Lundi + 2);
  InsererEnregistrement(UniteJourFerie, 5, f);
  TypeDomaine lSemaine1;
  lSemaine1.Inclure(1);
  EXPECT_EQ(TitresColonnesGrilleAbsences(lSemaine1),
            (std::vector<std::string>{"01/09", "02/09", Utf8VersCp1252("Férié"), "04/09", "05/09"}));
  lSemaine1.Inclure(2);
  EXPECT_EQ(TitresColonnesGrilleAbsences(lSemaine1),
            (std::vector<std::string>{"lun.", "mar.", "mer.", "jeu.", "ven."}));

  // Rows: the hours whose label the hour grid shows.
  Parametres().LibellesHeuresDebut[0].VisibleEcran = 1;
  Parametres().LibellesHeuresDebut[2].VisibleEcran = 1;
  // Four rows come out for the four places of a day; an hour whose label is not shown keeps an
  // empty title, so later rows stay level with their places.
  EXPECT_EQ(TitresLignesGrilleAbsences(), (std::vector<std::string>{LibelleHeure(0), "", LibelleHeure(2), ""}));
  EXPECT_FALSE(LibelleHeure(0).empty());
  // Or, by the user's preference, the shown sequences' codes, one an hour.
  UniteSequenceGrille.CreerTable();
  for (const auto& [lIdent, lCode, lAffichee] : {std::tuple{1u, "S1", 1}, std::tuple{2u, "S2", 0}}) {
    std::vector<uint8_t> q(DispositionSequenceGrille::Taille, 0);
    EcrireTexte(q, DispositionSequenceGrille::Code, lCode);
    q[DispositionSequenceGrille::Affichee] = static_cast<uint8_t>(lAffichee);
    InsererEnregistrement(UniteSequenceGrille, lIdent, q);
  }
  ProcedureTitresSequencesGrille = [] { return true; };
  // With two places an hour the four rows cover two hours. S1 lands on the second row of the first
  // hour, and the second hour stays blank because S2 is not shown.
  Parametres().PlacesParHeure = 2;
  EXPECT_EQ(TitresLignesGrilleAbsences(), (std::vector<std::string>{"", "S1", "", ""}));
  // The procedure is a global that outlives the test, so it is set back to the default answer.
  ProcedureTitresSequencesGrille = [] { return false; };
}

TEST_F(TEnsemblesAbsencesTest, SanctionMarksOfTheWeek) {
  std::vector<uint8_t> n(DispositionNature::Taille, 0);
  n[DispositionNature::Genre] = 2;
  const uint32_t lNature = InsererEnregistrement(UniteNatureSanction, 31, n);
  std::vector<uint8_t> s(DispositionSanction::Taille, 0);
  EcrireU32(s, DispositionSanction::Eleve, Eleve);
  EcrireU32(s, DispositionSanction::Nature, lNature);
  // Week 2 starts at Lundi + 7, so 8 to 10 is Tuesday to Thursday: starts, inside, ends, that is
  // 1, 2, 3 at days 1 to 3. The second sanction, on 11 alone, starts and ends on Friday and gives
  // 4.
  EcrireDouble(s, DispositionSanction::DateDebut, Lundi + 8);
  EcrireDouble(s, DispositionSanction::DateFin, Lundi + 10);
  InsererEnregistrement(UniteSanction, 41, s);
  EcrireDouble(s, DispositionSanction::DateDebut, Lundi + 11);
  EcrireDouble(s, DispositionSanction::DateFin, Lundi + 11);
  InsererEnregistrement(UniteSanction, 42, s);

  Eleves({Eleve});
  CalculerMarquesSanctionsSemaine(2);
  EXPECT_EQ(MarquesSanctionsSemaine[2], (std::array<uint8_t, 7>{0, 1, 2, 3, 4, 0, 0}));
  EXPECT_EQ(MarquesSanctionsSemaine[0], (std::array<uint8_t, 7>{}));
  // A second pupil in the selection must wipe the marks computed just before, even though that
  // pupil has no sanction here.
  Eleves({Eleve, Eleve2});
  CalculerMarquesSanctionsSemaine(2);
  EXPECT_EQ(MarquesSanctionsSemaine[2], (std::array<uint8_t, 7>{})) << "marks for one pupil only";
}
