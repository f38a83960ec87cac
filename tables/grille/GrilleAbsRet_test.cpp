// The absence grid's entry logic on real tables: press, drag and release by
// kind with their refusals and questions, the orders they send to a capture
// of the server road, the colour of a place and the day buttons.
#include "tables/grille/GrilleAbsRet.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/Forms.h"
#include "store/Traduction.h"
#include "tables/grille/ListeAbsRet.h"
#include "tables/grille/testsupport/EssaiGrille.h"

namespace GrilleAbsRet_test_detail {

class TGrilleAbsRetTest : public TEssaiGrille {
 protected:
  void SetUp() override {
    AssurerApplicationGraphique();  // the wait window of the rebuilds
    TEssaiGrille::SetUp();
    InitialiserGrilleAbsRet();
    ReinitialiserProceduresEcranGrille();
    ReinitialiserProceduresGrilleAbsRet();
    ProceduresEcranGrille().RafraichirGrille = [this] { ++Rafraichissements; };
    ProceduresEcranGrille().InvaliderPlaces = [this](int32_t a, int32_t b) { Invalides.push_back({a, b}); };
  }
  void TearDown() override {
    InitialiserGrilleAbsRet();
    ReinitialiserProceduresEcranGrille();
    ReinitialiserProceduresGrilleAbsRet();
    TEssaiGrille::TearDown();
  }
  void Preparer(uint8_t aGenre, std::initializer_list<uint32_t> aEleves, std::initializer_list<int32_t> aSemaines) {
    GenreSaisieGrille = aGenre;
    Semaines(aSemaines);
    Eleves(aEleves);
    ReconstruireEnsemblesAbsences();
    Lien.Connecte = true;  // the orders go to the server road
    Lien.OctetsReponse = {90, 0, 0, 0};
    Lien.Requetes.clear();
  }
  static std::string T(const char* k) { return TraduireCle(k); }
  int Rafraichissements = 0;
  std::vector<std::pair<int32_t, int32_t>> Invalides;
};
}  // namespace GrilleAbsRet_test_detail

using namespace GrilleAbsRet_test_detail;

TEST_F(TGrilleAbsRetTest, PressWithoutWeeksShowsTheTwoLineMessageAndStartsNoDrag) {
  Preparer(0, {Eleve}, {});
  GrillePression(1, 0);
  EXPECT_FALSE(GlissementEnCours);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].Texte, T("EcnAffGrilleAbsenceEleveSaisieGrilleImpossible") + "\r\n" +
                                     T("EcnAffGrilleAbsenceEleveAucuneSemaineActive"));
  EXPECT_EQ(Messages()[0].Genre, gmkInformation);
  GrilleRelachement(1, 0);
  EXPECT_TRUE(Lien.Requetes.empty());
}

TEST_F(TGrilleAbsRetTest, PressDragReleaseCreatesTheAbsenceOfTheRange) {
  Preparer(0, {Eleve}, {4});
  MotifAbsenceCourant = Motif;
  GrillePression(0, 0);  // Monday 8h
  EXPECT_TRUE(GlissementEnCours);
  EXPECT_EQ(PlaceAncre, 0);
  ASSERT_EQ(Invalides.size(), 1u) << "the first move repaints the pressed place";
  GrilleDeplacement(0, 1);
  EXPECT_EQ(PlaceCourante, 1);
  // While dragging the range shows the reason about to be entered.
  EXPECT_EQ(CouleurPlaceGrille(1), CouleurMotifAbsence(Motif));
  EXPECT_EQ(CouleurPlaceGrille(2), CouleurGrisGrille);
  GrilleRelachement(0, 1);
  EXPECT_FALSE(GlissementEnCours);
  EXPECT_FALSE(ValidationEnCours);
  EXPECT_EQ(PlaceAncre, 0);
  EXPECT_EQ(PlaceCourante, 0);
  ASSERT_FALSE(Lien.Requetes.empty());
  EXPECT_EQ(Lien.Requetes[0].Code, 0x80410100u) << "an absence is created";
  EXPECT_GE(Rafraichissements, 1);
  EXPECT_TRUE(Messages().empty()) << "one pupil: no question";
}

TEST_F(TGrilleAbsRetTest, TwoPupilsAnsweringNoLeaveTheRangeAndSendNothing) {
  Preparer(0, {Eleve, Eleve2}, {4});
  GrillePression(0, 1);
  GrilleDeplacement(0, 0);
  Reponse() = mrNo;
  GrilleRelachement(0, 0);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].Texte,
            T("EcnAffGrilleAbsenceEleveOperationDemande") + "\r\n" + T("EcnAffGrilleAbsenceEleveVoulezVousValider"));
  EXPECT_EQ(Messages()[0].Genre, gmkConfirmation);
  EXPECT_TRUE(Lien.Requetes.empty());
  EXPECT_EQ(PlaceAncre, 0) << "put in increasing order, not reset";
  EXPECT_EQ(PlaceCourante, 1);
  EXPECT_EQ(Rafraichissements, 1);
}

TEST_F(TGrilleAbsRetTest, PressAfterTheEndOfAnOpenAbsenceIsRefused) {
  Absence(1, Eleve, Motif, PlaceAn(4, 0, 0), -1);  // open since Monday; now is Wednesday noon
  Preparer(0, {Eleve}, {4});
  GrillePression(4, 0);  // Friday
  EXPECT_FALSE(GlissementEnCours);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].Texte, T("EcnAffGrilleAbsRetEleveImpossibleSaisir"));
}

TEST_F(TGrilleAbsRetTest, LatenessPressTestsHalfDayAndHolidayOnlyWithOneWeek) {
  Preparer(1, {Eleve}, {4});
  GrillePression(2, 2);  // Wednesday afternoon: closed
  EXPECT_FALSE(GlissementEnCours);
  GrillePression(1, 0);
  EXPECT_TRUE(GlissementEnCours);
  GrilleRelachement(1, 0);
  EXPECT_FALSE(GlissementEnCours);
  EXPECT_FALSE(Lien.Requetes.empty()) << "a lateness is toggled at the place";
}

TEST_F(TGrilleAbsRetTest, PlaceColoursFollowTheStatesOverWeeksAndPupils) {
  Absence(1, Eleve, Motif, PlaceAn(3, 0, 0), PlaceAn(3, 0, 3));
  Absence(2, Eleve, Motif, PlaceAn(4, 0, 0), PlaceAn(4, 0, 1));
  Preparer(0, {Eleve}, {3, 4});
  EXPECT_EQ(CouleurPlaceGrille(0), CouleurMotifAbsence(Motif)) << "same reason both weeks";
  EXPECT_EQ(CouleurPlaceGrille(2), CouleurGrisGrille) << "absent one week only: mixed";
  EXPECT_EQ(CouleurPlaceGrille(5), CouleurGrisGrille) << "no absence";
  EXPECT_EQ(CouleurPlaceCourante(), 0x3399FFu);
  // Click with one pupil takes the place's reason.
  MotifAbsenceCourant = 0;
  GrilleClicUnique(0, 0);
  EXPECT_EQ(MotifAbsenceCourant, Motif);
}

// A lateness place takes its reason's colour from the reader of lateness
// reasons the event list uses (the letters wire it); white without reason,
// grey when the pupils' reasons differ.
TEST_F(TGrilleAbsRetTest, LatenessPlaceTakesItsReasonsColour) {
  ProceduresGrilleAbsRet().MotifRetard = [](uint32_t m, TColor& c, std::string& t) {
    if (m != 7) return false;
    c = 0x4080C0, t = "RT";
    return true;
  };
  Retard(1, Eleve, PlaceAn(4, 1, 0), 7);
  Retard(2, Eleve, PlaceAn(4, 3, 0));
  Retard(3, Eleve, PlaceAn(4, 4, 0), 7);
  Retard(4, Eleve2, PlaceAn(4, 4, 0));
  Preparer(1, {Eleve}, {4});
  EXPECT_EQ(CouleurPlaceGrille(static_cast<int32_t>(PlaceSem(1, 0))), 0x4080C0u);
  EXPECT_EQ(CouleurPlaceGrille(static_cast<int32_t>(PlaceSem(3, 0))), 0xFFFFFFu);
  Preparer(1, {Eleve, Eleve2}, {4});
  EXPECT_EQ(CouleurPlaceGrille(static_cast<int32_t>(PlaceSem(4, 0))), CouleurGrisGrille);
}

TEST_F(TGrilleAbsRetTest, DayButtonRemovesOnlyAWholeDayWithTheCurrentReason) {
  Absence(1, Eleve, Motif, PlaceAn(4, 0, 0), PlaceAn(4, 0, 3));
  Absence(2, Eleve2, Motif, PlaceAn(4, 0, 0), PlaceAn(4, 0, 3));
  Absence(3, Eleve2, Motif, PlaceAn(4, 1, 0), PlaceAn(4, 1, 1));
  Preparer(0, {Eleve, Eleve2}, {4});
  MotifAbsenceCourant = Motif;
  EXPECT_EQ(TagBoutonJour(0), 1);
  EXPECT_STREQ(GlypheBoutonJour(TagBoutonJour(0)), "A_ENLEVE");
  EXPECT_EQ(TagBoutonJour(1), 0) << "only one pupil, half the day";
  MotifAbsenceCourant = MotifNonCompte;
  EXPECT_EQ(TagBoutonJour(0), 0) << "another current reason";
  EXPECT_TRUE(PanneauJourVisible(0));
  ModeAcces = 2;
  EXPECT_FALSE(PanneauJourVisible(0));
}

namespace GrilleAbsRet_test_detail {
class TExclusionGrilleTest : public TGrilleAbsRetTest {
 protected:
  void SetUp() override {
    TGrilleAbsRetTest::SetUp();
    std::vector<uint8_t> n(DispositionNature::Taille, 0);
    n[DispositionNature::Genre] = GenrePunitionNature::Exclusion;
    Nature = InsererEnregistrement(UniteNaturePunition, 31, n);
  }
  // Codes of the orders sent, in order.
  std::vector<uint32_t> Codes() const {
    std::vector<uint32_t> l;
    for (const auto& r : Lien.Requetes) l.push_back(r.Code);
    return l;
  }
  uint32_t Nature = 0;
};
constexpr uint32_t CreerPunitionCode = 0x808A0100, SupprimerPunitionCode = 0x808A0300;
}  // namespace GrilleAbsRet_test_detail

// One pupil: no question; a press and release on Tuesday's first place
// creates the exclusion there, and on a place that holds one of the same topic
// removes it.
TEST_F(TExclusionGrilleTest, OnePupilTogglesTheExclusionWithoutQuestion) {
  Preparer(2, {Eleve}, {4});
  GrillePression(1, 0);
  EXPECT_TRUE(GlissementEnCours);
  GrilleRelachement(1, 0);
  EXPECT_FALSE(GlissementEnCours);
  EXPECT_TRUE(Messages().empty());
  ASSERT_EQ(Codes(), std::vector<uint32_t>{CreerPunitionCode});
  EXPECT_GE(Rafraichissements, 1);

  std::vector<uint8_t> p(DispositionPunition::Taille, 0);
  EcrireU32(p, DispositionPunition::Eleve, Eleve);
  EcrireU32(p, DispositionPunition::Nature, Nature);
  EcrireU32(p, DispositionPunition::PlaceExclusion, static_cast<uint32_t>(PlaceAn(4, 3, 0)));
  EcrireDouble(p, DispositionPunition::DateDemande, Lundi + 24);
  InsererEnregistrement(UnitePunition, 52, p);
  Preparer(2, {Eleve}, {4});
  EXPECT_TRUE(ExclusionDansColonneSemaine(static_cast<int32_t>(PlaceSem(3, 0))));
  GrillePression(3, 0);
  GrilleRelachement(3, 0);
  EXPECT_EQ(Codes(), std::vector<uint32_t>{SupprimerPunitionCode}) << "same topic: removed";
  // Wednesday afternoon is closed: no drag, nothing sent.
  Preparer(2, {Eleve}, {4});
  GrillePression(2, 2);
  EXPECT_FALSE(GlissementEnCours);
  GrilleRelachement(2, 2);
  EXPECT_TRUE(Lien.Requetes.empty());
}

// Two pupils: the lateness / exclusion question; Yes creates one exclusion a
// pupil, No sends nothing and still repaints.
TEST_F(TExclusionGrilleTest, TwoPupilsAreAskedAndOnlyYesCreatesTheExclusions) {
  for (int lReponse : {mrYes, mrNo}) {
    SCOPED_TRACE(lReponse);
    Preparer(2, {Eleve, Eleve2}, {4});
    Messages().clear();
    Rafraichissements = 0;
    Reponse() = lReponse;
    GrillePression(0, 1);
    EXPECT_TRUE(GlissementEnCours);
    GrilleRelachement(0, 1);
    EXPECT_FALSE(GlissementEnCours);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Texte,
              T("EcnAffGrilleRetardEleveOperationDemande") + "\r\n" + T("EcnAffGrilleRetardEleveVoulezVousValider"));
    EXPECT_EQ(Messages()[0].Genre, gmkConfirmation);
    EXPECT_EQ(Rafraichissements, 1);
    if (lReponse == mrYes) {
      ASSERT_EQ(Codes(), (std::vector<uint32_t>{CreerPunitionCode, CreerPunitionCode}));
      // Each record names its pupil and the released place (Monday's second place of week 4).
      std::vector<uint32_t> lEleves;
      for (const auto& r : Lien.Requetes) {
        ASSERT_GE(r.Donnees.size(), 604u);
        int32_t lPlace = 0;
        uint32_t lEleve = 0;
        std::memcpy(&lPlace, r.Donnees.data() + 600, 4);
        std::memcpy(&lEleve, r.Donnees.data() + 4, 4);
        EXPECT_EQ(lPlace, PlaceAn(4, 0, 1));
        lEleves.push_back(lEleve);
      }
      EXPECT_NE(lEleves[0], lEleves[1]);
    } else {
      EXPECT_TRUE(Lien.Requetes.empty());
    }
  }
}
