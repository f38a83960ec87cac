// Lateness: creation defaults, the grid's toggle and its messages, the orders
// on the server road, the cascade of a delete and the re-basing on a new first date.
#include "tables/discipline/Retards.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "store/Traduction.h"
#include "tables/Places.h"
#include "tables/grille/EnsemblesAbsences.h"
#include "tables/testsupport/EssaiDiscipline.h"
#include "tables/testsupport/ServeurRefusant.h"
#include "tables/viescolaire/Absences.h"

namespace Retards_test_detail {
namespace RT = DispositionRetard;

class TRetardsTest : public TEssaiDiscipline {
 protected:
  void SetUp() override {
    TEssaiDiscipline::SetUp();
    Parametres().LettreTypeRetardDeMotifInconnu = 0;
    Parametres().SMSTypeRetardDeMotifInconnu = 0;
    lEnsembleEleves = EnsembleElevesAbsences;
    lMotifRetard = MotifRetardCourant;
  }
  void TearDown() override {
    Parametres().LettreTypeRetardDeMotifInconnu = 0;
    EnsembleElevesAbsences = lEnsembleEleves;
    MotifRetardCourant = lMotifRetard;
    DefinirHorloge(nullptr);
    TEssaiDiscipline::TearDown();
  }
  // An absence of pupil aEleve from place aDebut to aFin (-1: open).
  static void Absence(uint32_t aIdent, uint32_t aEleve, int32_t aDebut, int32_t aFin) {
    std::vector<uint8_t> e(DispositionAbsence::Taille, 0);
    EcrireU32(e, DispositionAbsence::Eleve, aEleve);
    EcrireU32(e, DispositionAbsence::Debut, static_cast<uint32_t>(aDebut));
    EcrireU32(e, DispositionAbsence::Fin, static_cast<uint32_t>(aFin));
    InsererEnregistrement(UniteAbsence, aIdent, e);
  }
  std::vector<uint32_t> lEnsembleEleves;
  uint32_t lMotifRetard = 0;
  // A lateness of pupil aEleve at year place aPlace with reason aMotif, stored as it stands.
  uint32_t Inserer(uint32_t aIdent, uint32_t aEleve, int32_t aPlace, uint32_t aMotif = 0) {
    std::vector<uint8_t> e(RT::Taille, 0);
    EcrireU32(e, RT::Eleve, aEleve);
    EcrireU32(e, RT::Place, static_cast<uint32_t>(aPlace));
    EcrireU32(e, RT::Motif, aMotif);
    return InsererEnregistrement(UniteRetard, aIdent, e);
  }
  static double Echeance() {
    double d;
    std::memcpy(&d, UniteRetard.Enregistrement() + RT::DateEcheance, 8);
    return d;
  }
};
}  // namespace Retards_test_detail

using namespace Retards_test_detail;

// The lateness reasons' letter and SMS types are the documents unit's tables,
// which this binary does not start: their links stand in for it here.
TEST_F(TRetardsTest, CreationTakesTheLetterOfItsReasonOrOfTheBaseParameter) {
  // Without reason: the base parameter's letter type, due at once only when it exists.
  Parametres().LettreTypeRetardDeMotifInconnu = 540;
  ProceduresDiscipline.TrouverLettreType = [](uint32_t aIdent) { return aIdent == 540 ? 6u : 0u; };
  ASSERT_TRUE(CreerRetard(Eleve1, 45, 0, "texte trop long", 12));
  EXPECT_EQ(UniteRetard.Ident(), 1u);
  EXPECT_EQ(UniteRetard.Valeur32(RT::LettreType), 6u);
  EXPECT_EQ(Echeance(), 1.0);
  EXPECT_EQ(UniteRetard.Texte(RT::Texte, 8), "texte tr");
  EXPECT_EQ(UniteRetard.Valeur32(RT::Duree), 12u);
  Parametres().LettreTypeRetardDeMotifInconnu = 541;  // not found
  ASSERT_TRUE(CreerRetard(Eleve1, 46, 0, "", 5));
  EXPECT_EQ(UniteRetard.Valeur32(RT::LettreType), 0u);
  EXPECT_EQ(Echeance(), 0.0);

  // With a reason: its letter type; its SMS type only when a guardian takes SMS (none here).
  ProceduresDiscipline.LiensMotifRetard = [](uint32_t aMotif, uint32_t& aLettre, uint32_t& aSMS) {
    if (aMotif != 3) return false;
    aLettre = 8;
    aSMS = 9;
    return true;
  };
  ASSERT_TRUE(CreerRetard(Eleve2, 45, 3, "", 5));
  EXPECT_EQ(UniteRetard.Valeur32(RT::Motif), 3u);
  EXPECT_EQ(UniteRetard.Valeur32(RT::LettreType), 8u);
  EXPECT_EQ(UniteRetard.Valeur32(RT::SMSType), 0u);
  EXPECT_EQ(Echeance(), 1.0);
  // A reason or a pupil that does not exist: nothing, the counter stays.
  EXPECT_FALSE(CreerRetard(Eleve2, 47, 4, "", 5));
  EXPECT_FALSE(CreerRetard(99, 47, 0, "", 5));
  // The same pupil and place twice: refused, the counter given back.
  EXPECT_FALSE(CreerRetard(Eleve1, 45, 0, "", 5));
  EXPECT_EQ(CompteursArticles[0][NumeroTable::Retard], 3);
  EXPECT_EQ(NombreRetard(), 3u);
  // Each lateness got its empty follow-up.
  EXPECT_EQ(NombreSuivis(), 3u);
  ASSERT_TRUE(UniteRetard.Trouver(3));
  ASSERT_EQ(SuivisDeSource(GenreSuivis::Retard, XiNumeroCourant(UniteRetard.Handle())).size(), 1u);
}

TEST_F(TRetardsTest, TheCounterSkipsIdentsAlreadyInTheTable) {
  Inserer(15, Eleve3, 1);
  CompteursArticles[0][NumeroTable::Retard] = 10;
  ASSERT_TRUE(CreerRetard(Eleve1, 2, 0, "", 5));
  EXPECT_EQ(UniteRetard.Ident(), 16u);
  EXPECT_GE(Lien.Marques, 1);
}

TEST_F(TRetardsTest, DeletingALatenessTakesItsFollowUpsAndFileElements) {
  ASSERT_TRUE(CreerRetard(Eleve1, 45, 0, "", 5));
  const uint32_t r = XiNumeroCourant(UniteRetard.Handle());
  const uint32_t lDossier = InsererDossier(1, ObjetLibre);
  InsererElement(2, lDossier, GenreElementDossier::Retard, r);
  ASSERT_EQ(NombreSuivis(), 1u);
  ASSERT_TRUE(UniteRetard.AllerA(r));
  EXPECT_TRUE(SupprimerRetard());
  EXPECT_EQ(NombreRetard(), 0u);
  EXPECT_EQ(NombreSuivis(), 0u);
  EXPECT_EQ(NombreElementDossier(), 0u);
  EXPECT_EQ(NombreDossier(), 1u);  // a lateness never takes a file with it
}

TEST_F(TRetardsTest, OrdersOnTheServerRoad) {
  const uint32_t r = Inserer(33, Eleve1, 45);
  Lien.Connecte = true;
  Lien.OctetsReponse = {33, 0, 0, 0};
  ASSERT_TRUE(CreerRetard(Eleve2, 0x0102, 0, "abc", 12));
  EXPECT_EQ(UniteRetard.Ident(), 33u);  // positioned on the answered ident
  ASSERT_TRUE(UniteRetard.AllerA(r));
  EXPECT_TRUE(ModifierPlaceRetard(50));
  EXPECT_TRUE(ModifierDureeRetard(7));
  EXPECT_TRUE(ModifierReglementRetard(1));
  EXPECT_TRUE(ModifierDateEcheanceRetard(1.0));
  EXPECT_TRUE(ModifierSelectionRetard(1));
  EXPECT_TRUE(ModifierRetardPublipostage(0, 1, 46000.5));
  EXPECT_TRUE(ModifierLettreTypeRetard(0));
  EXPECT_TRUE(ModifierSMSTypeRetard(0));
  EXPECT_TRUE(ModifierMotifRetardRetard(0));
  EXPECT_TRUE(SupprimerRetard());
  struct TAttendu {
    uint32_t Code;
    std::vector<uint8_t> Donnees;
  };
  const TAttendu Attendus[] = {
      {0x80450100, TImageEssai(28).U32(0, 0x0102).U32(4, 302).U32(12, 12).Texte(16, "abc").Octets},
      {0x80450201, TImageEssai(4).U32(0, 50).Octets},
      {0x80450212, TImageEssai(4).U32(0, 7).Octets},
      {0x80450202, {1}},
      {0x80450209, TImageEssai(8).Double(0, 1.0).Octets},
      {0x8045020b, {1}},
      {0x8045020d, TImageEssai(24).Double(8, 46000.5).U8(16, 1).Octets},
      {0x80450207, TImageEssai(4).Octets},
      {0x8045020e, TImageEssai(4).Octets},
      {0x80450204, TImageEssai(4).Octets},
      {0x80450300, {}},
  };
  ASSERT_EQ(Lien.Requetes.size(), std::size(Attendus));
  for (size_t i = 0; i < std::size(Attendus); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Lien.Requetes[i].Code, Attendus[i].Code);
    EXPECT_EQ(Lien.Requetes[i].Valeur, i == 0 ? 0u : 33u);
    EXPECT_EQ(Lien.Requetes[i].Donnees, Attendus[i].Donnees);
  }
  EXPECT_EQ(NombreRetard(), 1u);
  ASSERT_TRUE(UniteRetard.AllerA(r));
  EXPECT_EQ(UniteRetard.Valeur32(RT::Place), 45u);
}

TEST_F(TRetardsTest, TogglingToACurrentReasonThatHasGoneKeepsTheLatenessThere) {
  MotifRetardCourant = 3;
  ProceduresDiscipline.LiensMotifRetard = [](uint32_t aMotif, uint32_t&, uint32_t&) { return aMotif != 3; };
  EnsembleElevesAbsences = {Eleve1};
  const uint32_t p = 22;
  const int32_t lPlace = static_cast<int32_t>(PlaceAnneeDePlaceSemaine(p, 1));
  Inserer(50, Eleve1, lPlace, 4);
  BasculerRetardsPlace(p, 15);
  ASSERT_EQ(NombreRetard(), 1u);
  UniteEleve.AllerA(Eleve1);
  ASSERT_TRUE(RetardEleveALaPlace(lPlace));
  EXPECT_EQ(UniteRetard.Valeur32(RT::Motif), 4u);
}

// Server road: one lateness per pupil and place, so the one there takes the
// current reason where it stands; refused, it stays as it was.
TEST_F(TRetardsTest, ReReasoningThroughTheServerKeepsTheLatenessWhenRefused) {
  CrochetMessageKal = &CapturerMessage;
  MotifRetardCourant = 3;
  ProceduresDiscipline.LiensMotifRetard = [](uint32_t, uint32_t&, uint32_t&) { return true; };
  EnsembleElevesAbsences = {Eleve1};
  const uint32_t p = 22;
  const int32_t lPlace = static_cast<int32_t>(PlaceAnneeDePlaceSemaine(p, 1));
  Inserer(50, Eleve1, lPlace, 4);
  TServeurRefusant lServeur;
  lServeur.CodesRefuses = {CM_CREER_RETARD, CM_MODIFIER_MOTIFRETARD_RETARD};
  BasculerRetardsPlace(p, 15);
  EXPECT_TRUE(lServeur.NonRepris.empty());
  // The duration made first is put back: nothing deleted, nothing changed.
  EXPECT_EQ(lServeur.Acceptees, (std::vector<uint32_t>{CM_MODIFIER_DUREE_RETARD, CM_MODIFIER_DUREE_RETARD}));
  ASSERT_EQ(NombreRetard(), 1u);
  ASSERT_TRUE(TrouverRetard(50));
  EXPECT_EQ(UniteRetard.Valeur32(RT::Motif), 4u);
  EXPECT_EQ(UniteRetard.Valeur32(RT::Duree), 0u);
  ASSERT_EQ(Messages().size(), 1u) << "told";
  EXPECT_EQ(Messages()[0], TraduireCle("ZelRetardModificationRefusee"));

  lServeur.CodesRefuses.clear();
  lServeur.Acceptees.clear();
  BasculerRetardsPlace(p, 15);
  EXPECT_TRUE(lServeur.NonRepris.empty());
  EXPECT_EQ(lServeur.Acceptees, (std::vector<uint32_t>{CM_MODIFIER_DUREE_RETARD, CM_MODIFIER_MOTIFRETARD_RETARD}));
  EXPECT_EQ(lServeur.Requetes.back().Valeur, 50u);
  EXPECT_EQ(lServeur.Requetes[lServeur.Requetes.size() - 2].Donnees, TImageEssai(4).U32(0, 15).Octets);
  ASSERT_EQ(NombreRetard(), 1u);
  ASSERT_TRUE(TrouverRetard(50));
  EXPECT_EQ(UniteRetard.Valeur32(RT::Duree), 15u);
}

TEST_F(TRetardsTest, TogglingAPlaceRemovesOrReplacesAndReportsAbsentPupils) {
  CrochetMessageKal = &CapturerMessage;
  MotifRetardCourant = 3;
  // Every reason exists (the reasons are the documents unit's table, not started here).
  ProceduresDiscipline.LiensMotifRetard = [](uint32_t, uint32_t&, uint32_t&) { return true; };
  EnsembleElevesAbsences = {Eleve1, Eleve2};
  const uint32_t p = 22;  // a week place of week 1: Tuesday's 3rd slot
  const int32_t lPlace = static_cast<int32_t>(PlaceAnneeDePlaceSemaine(p, 1));

  BasculerRetardsPlace(p, 10);  // none: created with the current reason
  EXPECT_EQ(NombreRetard(), 2u);
  BasculerRetardsPlace(p, 10);  // the current reason everywhere: removed
  EXPECT_EQ(NombreRetard(), 0u);
  Inserer(50, Eleve1, lPlace, 4);
  BasculerRetardsPlace(p, 15);  // another reason: replaced by the current one
  ASSERT_EQ(NombreRetard(), 2u);
  UniteEleve.AllerA(Eleve1);
  ASSERT_TRUE(RetardEleveALaPlace(lPlace));
  EXPECT_EQ(UniteRetard.Valeur32(RT::Motif), 3u);
  EXPECT_EQ(UniteRetard.Valeur32(RT::Duree), 15u);
  EXPECT_TRUE(Messages().empty());

  // Absent and open-absence pupils get nothing; one text only, the absent one first.
  // Now is Monday noon: pupil 1 is away all Tuesday, pupil 2's absence is open since Monday morning.
  DefinirHorloge([] { return EncodeDate(2025, 9, 1) + 0.5; });
  Parametres().DemiJourneesOuvertes = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0};  // school Monday to Friday
  UniteAbsence.CreerTable();
  Absence(1, Eleve1, 20, 39);
  Absence(2, Eleve2, 0, -1);
  struct TCas {
    std::vector<uint32_t> Eleves;
    const char* Cle;
    std::string Prefixe;
    size_t Crees;
  };
  const TCas Cas[] = {
      {{Eleve1}, "ZelRetardEleveAbsent", "", 0},
      {{Eleve2}, "ZelRetardEleveAbsenceOuverte", "", 0},
      {{Eleve1, Eleve2, Eleve3}, "ZelRetardUnEleveAbsent", "", 1},
      {{Eleve2, Eleve3}, "ZelRetardUnEleveAbsenceOuverte", "", 1},
  };
  for (const TCas& c : Cas) {
    SCOPED_TRACE(c.Cle);
    for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteRetard), static_cast<TUniteTable*>(&UniteSuivis)})
      u->CreerTable();
    Messages().clear();
    EnsembleElevesAbsences = c.Eleves;
    CreerRetardsElevesSemaine(p, 5);
    EXPECT_EQ(NombreRetard(), c.Crees);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], TraduireCle(c.Cle));
  }
  EXPECT_EQ(TraduireCle("ZelRetardUnEleveAbsent"),
            "Un des \xE9l\xE8ves est absent \xE0 cette place, le retard ne peut lui \xEAtre attribu\xE9");
  // Counts of two or more: the number, a blank and the plural text.
  UniteAbsence.CreerTable();
  for (uint32_t e : {Eleve1, Eleve2, Eleve3}) Absence(e, e, 20, 39);
  Messages().clear();
  EnsembleElevesAbsences = {Eleve1, Eleve2, Eleve3};
  CreerRetardsElevesSemaine(p, 5);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "3 \xE9l\xE8ves sont absents \xE0 cette place, le retard ne peut leur \xEAtre attribu\xE9");
  UniteAbsence.CreerTable();
  for (uint32_t e : {Eleve1, Eleve2}) Absence(e, e, 0, -1);
  Messages().clear();
  EnsembleElevesAbsences = {Eleve1, Eleve2};
  CreerRetardsElevesSemaine(p, 5);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "2 \xE9l\xE8ves ont une absence ouverte, le retard ne peut leur \xEAtre attribu\xE9");
}

TEST_F(TRetardsTest, QueriesAndTexts) {
  UniteEleve.AllerA(Eleve1);
  EXPECT_EQ(PlaceDernierRetardEleve(), 0);
  Inserer(1, Eleve1, 40);
  Inserer(2, Eleve1, 85);
  Inserer(3, Eleve2, 90);
  UniteEleve.AllerA(Eleve1);
  EXPECT_EQ(PlaceDernierRetardEleve(), 85);
  EXPECT_TRUE(RetardEleveDansIntervalle(80, 86));
  EXPECT_FALSE(RetardEleveDansIntervalle(86, 95));
  // Day 2 (place 40) and day 4 (place 85) of the year.
  EXPECT_EQ(NombreRetardsEleveEntreDates(EncodeDate(2025, 9, 3), EncodeDate(2025, 9, 5)), 2u);
  EXPECT_EQ(NombreRetardsEleveEntreDates(EncodeDate(2025, 9, 4), EncodeDate(2025, 9, 5)), 1u);
  std::string t;
  ASSERT_TRUE(RetardEleveALaPlace(40));
  TexteDureeRetard(t);
  EXPECT_EQ(t, "-");
  UniteRetard.ModifierChamp(CM_MODIFIER_DUREE_RETARD, RT::Duree, "\x0C\0\0\0", 4);
  TexteDureeRetard(t);
  EXPECT_EQ(t, "12 " + TraduireCle("ZelRetardMn"));
}

TEST_F(TRetardsTest, ReBasingAWeekLaterMovesEveryLatenessBackAndDropsThoseBeforeTheYear) {
  const int32_t lSemaine = 7 * 20;
  const uint32_t lTot = Inserer(1, Eleve1, 30);               // before the new start: deleted
  const uint32_t lAvant = Inserer(2, Eleve1, lSemaine + 50);  // moved onto...
  const uint32_t lApres = Inserer(3, Eleve1, 50);             // ...a place freed later in the pass
  const uint32_t lAutre = Inserer(4, Eleve2, 2 * lSemaine);
  const TDateTime lAncien = DebutPremiereSemaine[0];
  DebutPremiereSemaine[0] = lAncien + 7;
  EXPECT_EQ(RecalerRetardsSurPremiereDate(lAncien), 0u);
  EXPECT_FALSE(ExisteEnregistrement(UniteRetard, lTot));
  EXPECT_FALSE(ExisteEnregistrement(UniteRetard, lApres));  // 50 - 140 < 0
  ASSERT_TRUE(UniteRetard.AllerA(lAvant));
  EXPECT_EQ(UniteRetard.Valeur32(RT::Place), 50u);
  ASSERT_TRUE(UniteRetard.AllerA(lAutre));
  EXPECT_EQ(UniteRetard.Valeur32(RT::Place), static_cast<uint32_t>(lSemaine));
  // The same date again: nothing.
  EXPECT_EQ(RecalerRetardsSurPremiereDate(DebutPremiereSemaine[0]), 0u);
}

TEST_F(TRetardsTest, ReBasingRetriesAMoveBlockedByALatenessNotYetMoved) {
  const uint32_t a = Inserer(1, Eleve1, 300);  // to 160, where b still is
  const uint32_t b = Inserer(2, Eleve1, 160);  // to 20
  const TDateTime lAncien = DebutPremiereSemaine[0];
  DebutPremiereSemaine[0] = lAncien + 7;
  EXPECT_EQ(RecalerRetardsSurPremiereDate(lAncien), 0u);
  ASSERT_TRUE(UniteRetard.AllerA(a));
  EXPECT_EQ(UniteRetard.Valeur32(RT::Place), 160u);
  ASSERT_TRUE(UniteRetard.AllerA(b));
  EXPECT_EQ(UniteRetard.Valeur32(RT::Place), 20u);
}

TEST_F(TRetardsTest, ReBasingStopsWhenAPassMovesNothingAndReportsWhatIsLeft) {
  Inserer(1, Eleve1, 300);
  Inserer(2, Eleve2, 400);
  Lien.Connecte = true;
  Lien.Reponse = 0;  // the server refuses every move
  const TDateTime lAncien = DebutPremiereSemaine[0];
  DebutPremiereSemaine[0] = lAncien + 7;
  EXPECT_EQ(RecalerRetardsSurPremiereDate(lAncien), 2u);
  // One first pass and one retry pass per record, no more.
  EXPECT_EQ(Lien.Requetes.size(), 4u);
}
