// Follow-ups (counter re-sync, latest letter, SMS follow-ups) and the change
// orders of the discipline tables on the server road.
#include "tables/discipline/Suivis.h"

#include <gtest/gtest.h>

#include <iterator>

#include "link/Utilisateurs.h"
#include "tables/references/ActionsDeSuivi.h"
#include "tables/testsupport/EssaiDiscipline.h"
#include "tables/viescolaire/Absences.h"

namespace Suivis_test_detail {
namespace SV = DispositionSuivis;
using TSuivisTest = TEssaiDiscipline;

// Builds a zeroed follow-up record holding just its kind and source; a test adds the fields it
// needs. aSource is the source's record number, not its ident.
std::vector<uint8_t> SuivisEssai(uint8_t aGenre, uint32_t aSource) {
  std::vector<uint8_t> e(SV::Taille, 0);
  e[SV::Genre] = aGenre;
  EcrireU32(e, SV::Source, aSource);
  return e;
}
}  // namespace Suivis_test_detail

using namespace Suivis_test_detail;

// The table already holds ident 15 while the counter says 10. Taking the next counter value would
// give 11, below an ident in use; the re-sync has to raise the counter to 15 first, so the new
// follow-up gets 16.
TEST_F(TSuivisTest, ANewFollowUpNeverReusesAnIdentOfTheTable) {
  const uint32_t r = InsererEnregistrement(UniteRetard, 1, {});
  InsererEnregistrement(UniteSuivis, 15, SuivisEssai(GenreSuivis::Retard, r));
  CompteursArticles[0][NumeroTable::Suivis] = 10;
  // Read after the counter has been forced to 10, so that the difference covers CreerSuivis alone.
  const int lMarques = Lien.Marques;
  std::vector<uint8_t> e = SuivisEssai(GenreSuivis::Retard, r);
  ASSERT_TRUE(CreerSuivis(e.data()));
  EXPECT_EQ(UniteSuivis.Ident(), 16u);
  EXPECT_GE(Lien.Marques, lMarques + 2);  // the re-sync and the creation
  // A source that is not there: nothing.
  e = SuivisEssai(GenreSuivis::Retard, 99);
  EXPECT_FALSE(CreerSuivis(e.data()));
  // Idents 15 and 16: the refused creation added nothing.
  EXPECT_EQ(NombreSuivis(), 2u);
}

// Three follow-ups of one lateness: letters 5 and 6 on the same date, then a later one with an
// action but no letter. The latest letter is 5, because an equal date does not replace the one
// already held and the third has no letter to offer.
TEST_F(TSuivisTest, LatestLetterOfALatenessAndCounts) {
  const uint32_t r = InsererEnregistrement(UniteRetard, 1, {});
  ASSERT_TRUE(UniteRetard.AllerA(r));
  std::vector<uint8_t> e = SuivisEssai(GenreSuivis::Retard, r);
  EcrireDouble(e, SV::Date, 46000);
  EcrireU32(e, SV::LettreType, 5);
  InsererEnregistrement(UniteSuivis, 1, e);
  EcrireU32(e, SV::LettreType, 6);  // same date: the first met stays
  InsererEnregistrement(UniteSuivis, 2, e);
  // Starts again from an empty record, otherwise letter type 6 would carry over and the third
  // follow-up would count as a letter.
  e = SuivisEssai(GenreSuivis::Retard, r);
  EcrireDouble(e, SV::Date, 46001);  // later, but neither letter nor SMS
  EcrireU32(e, SV::Action, 3);
  InsererEnregistrement(UniteSuivis, 3, e);
  // The routines ending in DeRetard take no lateness argument and work on the current one, so it
  // is selected again after the insertions.
  ASSERT_TRUE(UniteRetard.AllerA(r));
  EXPECT_EQ(LettreTypeDernierSuivisDeRetard(), 5u);
  // Both dated letters count, 5 and 6, although just one of them is the latest.
  EXPECT_EQ(NombreCourriersSuivisDeRetard(), 2u);
  EXPECT_EQ(NombreSuivisAvecActionDeRetard(), 1u);
  EXPECT_EQ(NombreSMSSuivisDeRetard(), 0u);
}

TEST_F(TSuivisTest, SMSFollowUpsAndAbsencesFollowUps) {
  UniteAbsence.CreerTable();
  // Connected, so that an order would show up in Requetes; the empty list proves that the routine
  // stops before sending.
  Lien.Connecte = true;
  SupprimerSuivisDAbsence();  // no current absence: nothing sent
  EXPECT_TRUE(Lien.Requetes.empty());
  // Back to the local road: the follow-ups below must land in the table to be counted and read.
  Lien.Connecte = false;
  // The current user has no agent of the same code: the agent stays empty.
  CodeUtilisateurCourant = "ZZZ";
  const uint32_t r = InsererEnregistrement(UniteRetard, 1, {});
  // Thirty characters for a field that keeps 20: the recipient is cut, not refused.
  CreerSuivisSMS(GenreSuivis::Retard, r, 4, std::string(30, 'x'));
  ASSERT_EQ(NombreSuivis(), 1u);
  EXPECT_EQ(UniteSuivis.Valeur32(SV::Agent), 0u);
  EXPECT_EQ(UniteSuivis.Texte(SV::Interlocuteur, 20), std::string(20, 'x'));
  EXPECT_EQ(UniteSuivis.Valeur32(SV::SMSType), 4u);
  CodeUtilisateurCourant = "CPE";
  CreerSuivisSMS(GenreSuivis::Retard, r, 4, "mere");
  // With the code "CPE", the follow-up takes the fixture's agent.
  EXPECT_EQ(UniteSuivis.Valeur32(SV::Agent), Agent);
  CodeUtilisateurCourant = "";
  // One per recipient of the pupil (the SMS screens' list: the documents unit, not started here).
  ProceduresDiscipline.DestinatairesSMSEleve = [] { return std::vector<std::string>{"mere", "pere", "tuteur"}; };
  CreerSuivisSMSDestinataires(GenreSuivis::Retard, r, 4);
  // Two created one by one above plus three recipients. The last one created stays current, which
  // is why "tuteur" is read next.
  EXPECT_EQ(NombreSuivis(), 5u);
  EXPECT_EQ(UniteSuivis.Texte(SV::Interlocuteur, 20), "tuteur");
}

// Once the link is connected, each order must become one request and leave the local tables alone.
// The records are inserted before connecting, with different idents, so that the number in a
// request shows which record it targets.
TEST_F(TSuivisTest, OrdersOnTheServerRoad) {
  const uint32_t r = InsererEnregistrement(UniteRetard, 61, {});
  const uint32_t p = InsererEnregistrement(UnitePunition, 124, Punition(Eleve1, NatureRetenue, ObjetLibre, 46000));
  const uint32_t s = InsererSanction(126, ObjetLibre);
  const uint32_t c = InsererEnregistrement(UniteCommunication, 121, {});
  const uint32_t d = InsererDossier(120, ObjetLibre);
  const uint32_t el = InsererElement(127, d, GenreElementDossier::Sanction, s);
  Lien.Connecte = true;
  Lien.OctetsReponse = {0x78, 0x56, 0x34, 0x12};

  // The source is given as record number r but travels as ident 61; the agent likewise leaves as
  // 921.
  std::vector<uint8_t> f = SuivisEssai(GenreSuivis::Retard, r);
  EcrireU32(f, SV::Agent, Agent);
  EcrireDouble(f, SV::Date, 46000.5);
  EcrireTexte(f, SV::Interlocuteur, "pere");
  EcrireTexte(f, SV::Commentaire, "vu");
  EcrireTexte(f, SV::Sujet, "sujet");  // does not travel
  f[SV::Drapeau1] = 1;
  EcrireTexte(f, SV::TexteCourt, "court");
  EXPECT_TRUE(CreerSuivis(f.data()));
  std::vector<uint8_t> lPunition = Punition(Eleve2, NatureExclusion, ObjetImpose, 46001);
  lPunition[DispositionPunition::GenreDemandeur] = 1;
  EcrireU32(lPunition, DispositionPunition::Demandeur, Prof);
  EXPECT_TRUE(CreerPunition(lPunition.data(), false));
  // The three changes below act on the current punishment, hence their common value 124.
  ASSERT_TRUE(UnitePunition.AllerA(p));
  EXPECT_TRUE(ModifierDateDemandePunition(46002));
  EXPECT_TRUE(ModifierPlaceExclusionPunition(77));
  EXPECT_TRUE(ModifierObjetDossierPunition(ObjetImpose));
  ASSERT_TRUE(UniteSanction.AllerA(s));
  SupprimerSanction();
  ASSERT_TRUE(UniteCommunication.AllerA(c));
  SupprimerCommunication();
  std::vector<uint8_t> lDossier(DispositionDossier::Taille, 0);
  InitialiserDossier(lDossier.data());
  EcrireU32(lDossier, DispositionDossier::Eleve, Eleve3);
  EXPECT_TRUE(CreerDossier(lDossier.data()));
  std::vector<uint8_t> lElement(DispositionElementDossier::Taille, 0);
  // Both links leave as idents: file d as 120 at byte 4, punishment p as 124 at byte 12.
  EcrireU32(lElement, DispositionElementDossier::Dossier, d);
  lElement[DispositionElementDossier::Genre] = GenreElementDossier::Punition;
  EcrireU32(lElement, DispositionElementDossier::Cible, p);
  EXPECT_TRUE(CreerElementDossier(lElement.data()));
  ASSERT_TRUE(UniteElementDossier.AllerA(el));
  SupprimerElementDossier();

  // One expected request: its code, its value (0 for a creation, otherwise the ident of the record
  // changed or deleted) and its data block, empty for a deletion.
  struct TAttendu {
    uint32_t Code;
    uint32_t Valeur;
    std::vector<uint8_t> Donnees;
  };
  // The punishment's block: pupil 302, nature 1231, date 46001, requester kind 1, requester 701
  // and subject 1191.
  TImageEssai lPun(616);
  lPun.U32(4, 302).U32(8, 1231).Double(16, 46001).U8(24, 1).U32(28, 701).U32(32, 1191);
  // Rows follow the order of the calls above, so a call added or moved there needs the same change
  // here.
  const TAttendu Attendus[] = {
      {0x80650100, 0,
       TImageEssai(160)
           .U8(0, 1)
           .U32(4, 61)
           .U32(24, 921)
           .Double(32, 46000.5)
           .Texte(48, "pere")
           .Texte(90, "vu")
           .U8(141, 1)
           .Texte(143, "court")
           .Octets},
      {0x808a0100, 0, lPun.Octets},
      {0x808a0201, 124, TImageEssai(8).Double(0, 46002).Octets},
      {0x808a020f, 124, TImageEssai(4).U32(0, 77).Octets},
      {0x808a0204, 124, TImageEssai(4).U32(0, 1191).Octets},
      {0x808d0300, 126, {}},
      {0x80850300, 121, {}},
      {0x80870100, 0, TImageEssai(304).U32(8, 303).U8(296, 1).Octets},
      {0x80890100, 0, TImageEssai(20).U32(4, 120).U8(8, 3).U32(12, 124).Octets},
      {0x80890300, 127, {}},
  };
  // Stops the test on a different count, since the loop indexes Requetes by the rows of Attendus.
  ASSERT_EQ(Lien.Requetes.size(), std::size(Attendus));
  for (size_t i = 0; i < std::size(Attendus); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Lien.Requetes[i].Code, Attendus[i].Code);
    EXPECT_EQ(Lien.Requetes[i].Valeur, Attendus[i].Valeur);
    EXPECT_EQ(Lien.Requetes[i].Donnees, Attendus[i].Donnees);
  }
  // Nothing changed here.
  EXPECT_EQ(NombreSuivis(), 0u);
  // Still the one inserted above: neither the creation nor the changes touched the local table.
  EXPECT_EQ(NombrePunition(), 1u);
  EXPECT_EQ(NombreSanction(), 1u);
  EXPECT_EQ(NombreCommunication(), 1u);
  EXPECT_EQ(NombreDossier(), 1u);
  EXPECT_EQ(NombreElementDossier(), 1u);
}

// Saved follow-ups carry source 0 and get their real source when they are attached. Of the two
// saved, only the absence one is created, as no pupil event is current.
TEST_F(TSuivisTest, SavedFollowUpsGoToTheCurrentAbsenceOrPupilEvent) {
  UniteAbsence.CreerTable();
  const uint32_t a = InsererEnregistrement(UniteAbsence, 7, {});
  ASSERT_TRUE(UniteAbsence.AllerA(a));
  std::vector<uint8_t> e = SuivisEssai(GenreSuivis::Absence, 0);
  EcrireU32(e, SV::Action, 0);
  SauvegarderSuivis(e.data());
  e = SuivisEssai(GenreSuivis::EvenementEleve, 0);  // no current pupil event: left out
  SauvegarderSuivis(e.data());
  RattacherSuivisSauvegardes();
  ASSERT_EQ(NombreSuivis(), 1u);
  EXPECT_EQ(UniteSuivis.Valeur32(SV::Source), a);
  EXPECT_EQ(UniteSuivis.Octet(SV::Genre), GenreSuivis::Absence);
  // An absence without ident takes nothing.
  ASSERT_TRUE(UniteAbsence.AllerA(InsererEnregistrement(UniteAbsence, 0, {})));
  RattacherSuivisSauvegardes();
  EXPECT_EQ(NombreSuivis(), 1u);
  // The saved list is shared state that outlives the test, so it is emptied here.
  ViderSuivisSauvegardes();
  UniteAbsence.LibererTable();
}

TEST_F(TSuivisTest, APupilEventsFollowUpCarriesTheEventsFlag) {
  UniteEvenementEleve.CreerTable();
  std::vector<uint8_t> ev(DispositionEvenementEleve::Taille, 0);
  EcrireU32(ev, DispositionEvenementEleve::Eleve, Eleve1);
  ev[DispositionEvenementEleve::Drapeau1] = 7;
  // Differs from Drapeau1, so that sending the wrong flag of the event would be noticed.
  ev[DispositionEvenementEleve::Drapeau2] = 9;
  const uint32_t lEvenement = InsererEnregistrement(UniteEvenementEleve, 55, ev);
  const uint32_t r = InsererEnregistrement(UniteRetard, 61, {});
  Lien.Connecte = true;
  Lien.OctetsReponse = {1, 0, 0, 0};
  std::vector<uint8_t> f = SuivisEssai(GenreSuivis::EvenementEleve, lEvenement);
  f[SV::Drapeau1] = 1;
  EXPECT_TRUE(CreerSuivis(f.data()));
  f = SuivisEssai(GenreSuivis::Retard, r);  // other kinds: 0
  EXPECT_TRUE(CreerSuivis(f.data()));
  ASSERT_EQ(Lien.Requetes.size(), 2u);
  // Byte 141 is the follow-up's own flag, 1; byte 142 is the event's Drapeau1, 7.
  EXPECT_EQ(Lien.Requetes[0].Donnees, TImageEssai(160).U8(0, 2).U32(4, 55).U8(141, 1).U8(142, 7).Octets);
  EXPECT_EQ(Lien.Requetes[1].Donnees, TImageEssai(160).U8(0, 1).U32(4, 61).Octets);
  UniteEvenementEleve.LibererTable();
}

// A letter with date 0 is passed over even when it is the only one, giving 0. Adding letter 9
// dated 46000 then gives 9.
TEST_F(TSuivisTest, AnUndatedLetterIsNeverTheLatest) {
  const uint32_t r = InsererEnregistrement(UniteRetard, 1, {});
  std::vector<uint8_t> e = SuivisEssai(GenreSuivis::Retard, r);
  EcrireU32(e, SV::LettreType, 8);  // a letter planned, never dated
  InsererEnregistrement(UniteSuivis, 1, e);
  ASSERT_TRUE(UniteRetard.AllerA(r));
  EXPECT_EQ(LettreTypeDernierSuivisDeRetard(), 0u);
  EcrireU32(e, SV::LettreType, 9);
  EcrireDouble(e, SV::Date, 46000);
  InsererEnregistrement(UniteSuivis, 2, e);
  ASSERT_TRUE(UniteRetard.AllerA(r));
  EXPECT_EQ(LettreTypeDernierSuivisDeRetard(), 9u);
}
