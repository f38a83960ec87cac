// The absence grid's event list on real absence and lateness tables: columns
// by kind and rights, cell texts and colours, and the orders each cell action
// sends to a capture of the server road, with its refusals.
#include "tables/grille/ListeAbsRet.h"

#include <gtest/gtest.h>

#include "platform/Format.h"
#include "platform/Forms.h"
#include "store/Traduction.h"
#include "tables/ParametresBase.h"
#include "tables/grille/testsupport/EssaiGrille.h"
#include "users/Droits.h"

namespace ListeAbsRet_test_detail {

// Runs the list on real tables while the logged-in user's own tables are swapped out: SetUp moves
// the process-wide user, group and assignment tables into members and TearDown moves them back.
// Rights can therefore change in mid-test without touching what other tests see.
class TListeAbsRetTest : public TEssaiGrille {
 protected:
  void SetUp() override {
    AssurerApplicationGraphique();  // the wait window of the rebuilds
    TEssaiGrille::SetUp();
    // The hooks are process-wide, so a test starts from the defaults and replaces just the ones it
    // needs.
    ReinitialiserProceduresGrilleAbsRet();
    // The logged-in user "TST", whose group holds the rights Droits gives.
    FUtilisateurs = std::move(TableUtilisateurs);
    FGroupes = std::move(TableGroupesUtilisateurs);
    FAffectations = std::move(TableAffectations);
    FCode = CodeUtilisateurCourant;
    CreerTableUtilisateurs();
    CreerTableAffectations();
    TypeEnregistrementUtilisateur u;
    u.Ident = 1;
    u.Code = "TST";
    // A fatal failure here skips the test body but TearDown still runs, which is why the three
    // tables and the user code are saved before anything can fail.
    ASSERT_TRUE(InsererUtilisateur(std::move(u)));
    ASSERT_TRUE(InsererAffectation({1, 0, 1, 1}));
    CodeUtilisateurCourant = "TST";
    ModeSMS = 1;  // the base sends SMS
    Droits(true, true, true);
    // Size 3 is the last one with ordinary texts; the date wording changes from 4 on, so the tests
    // that compare texts rely on this start value.
    TailleAffichageGrille = 3;
  }
  // Undoes SetUp in reverse: the hooks go first, since they may capture locals of a finished test
  // by reference, then the test's tables are freed before the saved ones take their place, and the
  // base fixture closes last.
  void TearDown() override {
    ReinitialiserProceduresGrilleAbsRet();
    FinaliserListeAbsRet();
    TailleAffichageGrille = 3;
    LibererTableUtilisateurs();
    LibererTableGroupesUtilisateurs();
    LibererTableAffectations();
    TableUtilisateurs = std::move(FUtilisateurs);
    TableGroupesUtilisateurs = std::move(FGroupes);
    TableAffectations = std::move(FAffectations);
    CodeUtilisateurCourant = FCode;
    TEssaiGrille::TearDown();
  }
  // The user's group: a modification group with every right of its kind but these three as given.
  static void Droits(bool aSaisie, bool aPubli, bool aSMS) {
    // The group table is rebuilt on each call, so a test may call this again to change rights
    // under the same user. Group 1 keeps its number, and the assignment made in SetUp still leads
    // to it.
    LibererTableGroupesUtilisateurs();
    CreerTableGroupesUtilisateurs();
    TypeDroitsUtilisateur f = DecoderDroits(MasqueDroitsModification());
    // Fields 31, 37 and 38 are entry, mail merge and SMS sending; the other rights keep the values
    // of the modification mask.
    f.DefinirChamp(31, aSaisie);
    f.DefinirChamp(37, aPubli);
    f.DefinirChamp(38, aSMS);
    TypeEnregistrementGroupeUtilisateurs g;
    g.Ident = 1;
    g.Genre = 1;
    g.Droits = CoderDroits(f);
    ASSERT_TRUE(InsererGroupe(g));
  }
  std::unique_ptr<TTableUtilisateurs> FUtilisateurs;
  std::unique_ptr<TTableGroupesUtilisateurs> FGroupes;
  std::unique_ptr<TTableAffectations> FAffectations;
  // Copy of the user code in force before SetUp, put back by TearDown.
  TypeCodeUtilisateur FCode;
  // Rows of kind aGenre for pupils aEleves over week 4.
  void Lignes(uint8_t aGenre, std::vector<uint32_t> aEleves) {
    // Week, pupils and kind must be set before the rows are filled from them. The captured orders
    // are cleared last, so that a test counts only those its own actions send. Calling it again
    // switches the list to the other kind.
    Semaines({4});
    Eleves(aEleves);
    GenreSaisieGrille = aGenre;
    RemplirTableLignesEvenements();
    Lien.Connecte = true;  // the orders go to the server road
    Lien.Requetes.clear();
  }
  TypeLigneAbsRet Ligne(uint32_t n) {
    TypeLigneAbsRet l;
    // A non-fatal check, because ASSERT macros cannot be used in a function that returns a value;
    // a missing row is reported and the default row is returned.
    EXPECT_TRUE(LireLigneAbsRet(n, l));
    return l;
  }
  // Codes of the captured orders in sending order; comparing the whole vector also proves that no
  // extra order went out.
  std::vector<uint32_t> Codes() const {
    std::vector<uint32_t> c;
    for (const auto& r : Lien.Requetes) c.push_back(r.Code);
    return c;
  }
  static std::string T(const char* k) { return TraduireCle(k); }
};
}  // namespace ListeAbsRet_test_detail

using namespace ListeAbsRet_test_detail;

TEST_F(TListeAbsRetTest, ColumnsFollowKindPupilCountAndRights) {
  using V = std::vector<std::string>;
  struct TCas {
    uint8_t Genre;
    size_t Eleves;
    bool Publi, SMS;
    V Attendu;
  };
  // Either right is enough for the letter columns 13, 14 and ColPubli, as the third case shows
  // with SMS alone, whereas 16 and ColPubliSMS need the SMS right. For absences the name column 1
  // comes only with several pupils; for lateness it is there even with one. Kind 2 has no columns.
  const TCas lCas[] = {
      {0,
       1,
       true,
       true,
       {"2", "3", "4", "5", "7", "8", "9", "10", "11", "12", "6", "13", "14", "ColPubli", "16", "ColPubliSMS"}},
      {0, 2, false, false, {"1", "2", "3", "4", "5", "7", "8", "9", "10", "11", "12", "6"}},
      {0,
       1,
       false,
       true,
       {"2", "3", "4", "5", "7", "8", "9", "10", "11", "12", "6", "13", "14", "ColPubli", "16", "ColPubliSMS"}},
      {0, 1, true, false, {"2", "3", "4", "5", "7", "8", "9", "10", "11", "12", "6", "13", "14", "ColPubli"}},
      {1, 1, true, true, {"1", "2", "3", "4", "5", "6", "7", "8", "ColPubli", "16", "ColPubliSMS"}},
      {1, 3, false, false, {"1", "2", "3", "4", "5", "6"}},
      {2, 1, true, true, {}},
  };
  for (const TCas& c : lCas) {
    // The column list depends on the user's rights, so the group is replaced before each case.
    Droits(true, c.Publi, c.SMS);
    EXPECT_EQ(NomsColonnesListeAbsRet(c.Genre, c.Eleves), c.Attendu) << int(c.Genre) << " " << c.Eleves;
  }
  // Widths by display size: the reason column loses 10 with several pupils; tables are flat from 7 on.
  TailleAffichageGrille = 1;
  EXPECT_EQ(LargeurColonneListeAbsRet(0, 1, "2"), 120);
  EXPECT_EQ(LargeurColonneListeAbsRet(0, 2, "3"), 80);
  TailleAffichageGrille = 5;
  EXPECT_EQ(LargeurColonneListeAbsRet(0, 2, "2"), 120);
  // A column name has a meaning only together with its kind: 7 is the letter type for lateness but
  // the count of whole half-days for absences.
  EXPECT_EQ(LargeurColonneListeAbsRet(1, 1, "7"), 110) << "lateness letter type";
  TailleAffichageGrille = 10;
  EXPECT_EQ(LargeurColonneListeAbsRet(1, 1, "5"), 300);
  EXPECT_EQ(LargeurColonneListeAbsRet(0, 1, "16"), 120);
}

TEST_F(TListeAbsRetTest, HeaderCaptionsMoveRightWithSeveralPupils) {
  // Positions follow the creation order of the columns. With one pupil, position 9 is column 12;
  // with two, column 1 is put in front and the same column moves to 10.
  EXPECT_EQ(TitreColonneListeAbsRet(0, 1, 9).Bas, "EcnAffGrilleAbsenceEleveSante");
  EXPECT_EQ(TitreColonneListeAbsRet(0, 2, 10).Bas, "EcnAffGrilleAbsenceEleveSante");
  const TypeTitreListeAbsRet s = TitreColonneListeAbsRet(0, 2, 9);
  EXPECT_EQ(s.Haut, "EcnAffGrilleAbsenceEleveStatuts");
  // With two pupils the three statuses 10, 11 and 12 stand at positions 8 to 10, and they share
  // one upper caption.
  EXPECT_EQ(s.HautDe, 8);
  EXPECT_EQ(s.HautA, 10);
  EXPECT_EQ(TitreColonneListeAbsRet(0, 2, 0).Bas, "EcnAffGrilleAbsenceEleveNom");
  EXPECT_TRUE(TitreColonneListeAbsRet(0, 1, 3).Relief) << "open-mark caption embossed";
  // Position 10 is ColPubliSMS, the last lateness column, present because SetUp gives both sending
  // rights.
  EXPECT_EQ(TitreColonneListeAbsRet(1, 1, 10).Haut, "EcnAffGrilleAbsRetEleveSMSAEnvoyer");
  Semaines({4});
  EXPECT_EQ(LegendeSemaineListeAbsRet(), "Semaine du 22/09/2025 au 28/09/2025");
}

TEST_F(TListeAbsRetTest, DateTextsOfOnePupilAndOfSeveral) {
  // Places are built from week, day of the week from 0 and slot of the day. The end slot is
  // included: slots 0 to 1 run from 8h to 10h. An end of -1 means the absence is still open.
  Absence(1, Eleve, Motif, PlaceAn(4, 0, 0), PlaceAn(4, 0, 1));  // Monday 8h-10h
  Absence(2, Eleve, Motif, PlaceAn(4, 1, 2), PlaceAn(4, 2, 1));  // Tuesday 13h to Wednesday 10h
  Absence(3, Eleve, Motif, PlaceAn(4, 3, 0), -1);                // open since Thursday
  Lignes(0, {Eleve});
  ASSERT_EQ(NombreLignesEvenementsVisibles(), 3u);
  const std::string de = T("EcnAffGrilleAbsRetEleveDe"), a = T("EcnAffGrilleAbsRetEleveA"),
                    au = T("EcnAffGrilleAbsRetEleveAu");
  const std::string lMemeJour = TexteDateAbsence(Ligne(1), 1);
  EXPECT_EQ(lMemeJour.find(au), std::string::npos) << lMemeJour;
  EXPECT_EQ(lMemeJour.rfind("22/09 " + de + " ", 0), 0u) << lMemeJour;
  EXPECT_NE(lMemeJour.find(" " + a + " "), std::string::npos);
  // Above size 3 the short text begins with an article before the date, where size 3 begins with
  // the date itself.
  TailleAffichageGrille = 4;
  EXPECT_EQ(TexteDateAbsence(Ligne(1), 1).rfind(T("EcnAffGrilleAbsRetEleveLe") + " 22/09 ", 0), 0u);
  EXPECT_EQ(TexteDateAbsence(Ligne(2), 1).rfind(T("EcnAffGrilleAbsRetEleveDu") + " 23/09 " + a, 0), 0u);
  TailleAffichageGrille = 3;
  EXPECT_NE(TexteDateAbsence(Ligne(2), 1).find(" " + au + " 24/09 " + a + " "), std::string::npos);
  EXPECT_EQ(TexteDateAbsence(Ligne(3), 2), "25/09 " + T("EcnAffGrilleAbsRetEleveOuverte"));
  // With several pupils the hours are left out and just the two dates remain.
  EXPECT_EQ(TexteDateAbsence(Ligne(2), 2), "23/09 " + au + " 24/09");

  // Open mark, long side-list text.
  const TypeTexteCellule o = TexteCelluleListeAbsRet("5", Ligne(3), false);
  EXPECT_EQ(o.Texte, T("EcnAffGrilleAbsRetEleveO"));
  EXPECT_EQ(o.Couleur, clRed);
  EXPECT_TRUE(o.Gras);
  EXPECT_EQ(TexteCelluleListeAbsRet("5", Ligne(1), false).Texte, "");
  EXPECT_EQ(TexteLongDateAbsence(Ligne(3)), T("EcnAffGrilleAbsRetEleveDepuisLe") + " 25/09");
  // The long text gives both dates even when they are the same day, unlike the short one checked
  // above.
  EXPECT_EQ(TexteLongDateAbsence(Ligne(1)), "22/09 " + au + " 22/09 (1,00)");
}

TEST_F(TListeAbsRetTest, LatenessDateTextEndsWithTheHourLabelOfItsSlot) {
  for (int32_t lCreneau : {0, 1, 3}) {
    const std::string t = LibelleDateRetard(PlaceAn(4, 0, lCreneau));
    const std::string lFin = "22/09-" + LibelleHeure(lCreneau);
    // Checked before the subtraction below: with a shorter text the unsigned difference would wrap
    // round and substr would throw.
    ASSERT_GE(t.size(), lFin.size());
    EXPECT_EQ(t.substr(t.size() - lFin.size()), lFin) << t;
  }
  // Ties the hour label to a known value, since the loop compares the text with the same
  // function's own result.
  EXPECT_EQ(LibelleHeure(0), "08h00");
}

TEST_F(TListeAbsRetTest, CountsStatusesAndReportCheck) {
  // The last argument is the report half-days in hundredths: 100 is 1,00 and equals the
  // proportional count of this absence.
  Absence(1, Eleve, Motif, PlaceAn(4, 0, 0), PlaceAn(4, 0, 1), 100);  // one whole half-day, report agrees
  Absence(2, Eleve, Motif, PlaceAn(4, 1, 0), PlaceAn(4, 1, 3), 150);  // two half-days, report 1,50
  Lignes(0, {Eleve});
  const TypeLigneAbsRet l1 = Ligne(1), l2 = Ligne(2);
  EXPECT_EQ(TexteCelluleListeAbsRet("7", l1, false).Texte, "1");
  EXPECT_EQ(TexteCelluleListeAbsRet("8", l2, false).Texte, "2,00");
  EXPECT_EQ(TexteCelluleListeAbsRet("9", l1, false).Couleur, clBlack);
  // The selected row turns black text white, so that it stays readable on the selection.
  EXPECT_EQ(TexteCelluleListeAbsRet("9", l1, true).Couleur, clWhite);
  const TypeTexteCellule b = TexteCelluleListeAbsRet("9", l2, false);
  EXPECT_EQ(b.Texte, "1,50");
  // The report holds 150 and the proportional count 200, shown as 2,00 in column 8; the two
  // differ, hence red.
  EXPECT_EQ(b.Couleur, clRed) << "disagrees with the proportional count";
  EXPECT_EQ(TexteCelluleListeAbsRet("10", l1, false).Texte, T("EcnAffGrilleAbsenceEleveNon"));
  TypeLigneAbsRet z = l1;
  // Works on a copy, so zero values can be tried without touching the tables; a zero is shown as a
  // dash in both columns.
  z.DemiJourneesBulletin = 0;
  z.CoursManques = 0;
  EXPECT_EQ(TexteCelluleListeAbsRet("9", z, false).Texte, "-");
  EXPECT_EQ(TexteCelluleListeAbsRet("4", z, false).Texte, "-");
  // Counting by whole half-days compares them instead.
  Parametres().OptionsAbsencesBase[0] = 1;
  // Two whole half-days count as 200 hundredths. The copy agrees with 200 although its
  // proportional count is still 100, which shows that the setting changes the figure compared.
  EXPECT_FALSE(DemiJourneesBulletinConcordent(l2));
  z.DemiJourneesEntieres = 2;
  z.DemiJourneesBulletin = 200;
  EXPECT_TRUE(DemiJourneesBulletinConcordent(z));
}

TEST_F(TListeAbsRetTest, EachToggleSendsItsOrderWithTheNegatedFlag) {
  Absence(7, Eleve, Motif, PlaceAn(4, 0, 0), PlaceAn(4, 0, 1));
  Retard(8, Eleve, PlaceAn(4, 0, 0));
  Lignes(0, {Eleve});
  struct TCas {
    const char* Colonne;
    uint32_t Code;
  };
  for (const TCas& c : {TCas{"10", 0x80410205}, {"11", 0x80410206}, {"12", 0x80410204}, {"6", 0x80410207}}) {
    Lien.Requetes.clear();
    EXPECT_TRUE(ActionCelluleListeAbsRet(c.Colonne, 1, {}));
    ASSERT_EQ(Lien.Requetes.size(), 1u) << c.Colonne;
    EXPECT_EQ(Lien.Requetes[0].Code, c.Code);
    // The order carries the record number, 7, and not the row number, 1.
    EXPECT_EQ(Lien.Requetes[0].Valeur, 7u);
    // The flags start unset in the new record, so the negated value sent is 1.
    EXPECT_EQ(Lien.Requetes[0].Donnees, std::vector<uint8_t>{1});
  }
  Lignes(1, {Eleve});
  // Column 6 exists in both kinds, but for lateness it sends another code and aims at the lateness
  // record 8.
  EXPECT_TRUE(ActionCelluleListeAbsRet("6", 1, {}));
  EXPECT_EQ(Codes(), std::vector<uint32_t>{0x80450202});
  EXPECT_EQ(Lien.Requetes[0].Valeur, 8u);
}

TEST_F(TListeAbsRetTest, TogglesRefusedWithoutRightInConsultationOrForATeacherWhoDoesNotTeach) {
  // Dated on the fixture's current day, so that the date window is not what turns the teacher
  // away.
  Absence(7, Eleve, Motif, PlaceAn(4, 2, 0), PlaceAn(4, 2, 1));  // today
  Retard(8, Eleve, PlaceAn(4, 2, 0));
  for (uint8_t g : {0, 1}) {
    Lignes(g, {Eleve});
    const std::vector<const char*> lCols = g == 0 ? std::vector<const char*>{"10", "11", "12", "6", "3", "9", "5"}
                                                  : std::vector<const char*>{"6", "5", "3"};
    // The obstacles are raised one at a time: each is lifted before the next, so a refusal can
    // come only from the one named in the message.
    Droits(false, true, true);
    for (const char* c : lCols) EXPECT_FALSE(ActionCelluleListeAbsRet(c, 1, {})) << "no right " << c;
    Droits(true, true, true);
    ModeAcces = 2;
    for (const char* c : lCols) EXPECT_FALSE(ActionCelluleListeAbsRet(c, 1, {})) << "consultation " << c;
    ModeAcces = 1;
    ProfesseurConnecte = 1;
    // The profile allows entry, which leaves the teaching test as the reason for the refusal.
    ProceduresGrilleAbsRet().ProfilAutoriseSaisieAbsences = [] { return true; };
    for (const char* c : lCols) EXPECT_FALSE(ActionCelluleListeAbsRet(c, 1, {})) << "teacher " << c;
    ProfesseurConnecte = 0;
    // Checked within the loop because Lignes clears the captured orders for the next kind.
    EXPECT_TRUE(Lien.Requetes.empty());
  }
}

TEST_F(TListeAbsRetTest, ReasonDurationAndReportHalfDaysEntries) {
  Absence(7, Eleve, Motif, PlaceAn(4, 0, 0), PlaceAn(4, 0, 1));
  Retard(8, Eleve, PlaceAn(4, 0, 0));
  Lignes(0, {Eleve});
  TypeProceduresGrilleAbsRet& p = ProceduresGrilleAbsRet();
  std::string lDepart;
  // The hook stands in for the entry field: it notes the text the field opens with and gives back
  // a typed value.
  p.SaisirDemiJournees = [&](const std::string& t, const TRect&, std::string& s) {
    lDepart = t;
    s = "1,57";
    return true;
  };
  EXPECT_TRUE(ActionCelluleListeAbsRet("9", 1, {}));
  EXPECT_EQ(lDepart, "0,00") << "a cell showing '-' starts from 0,00";
  ASSERT_EQ(Codes(), std::vector<uint32_t>{0x80410203});
  // 1,57 is sent as 157 hundredths, in four bytes with the lowest first.
  EXPECT_EQ(Lien.Requetes[0].Donnees, (std::vector<uint8_t>{157, 0, 0, 0}));
  // The grade field keeps itself open until its value is in range: what it gives back out of
  // range or not a number is not sent, and the field is not opened again.
  Lien.Requetes.clear();
  for (const char* lSaisie : {"120", "1,2x", "-1"}) {
    int lOuvertures = 0;
    p.SaisirDemiJournees = [&](const std::string&, const TRect&, std::string& s) {
      ++lOuvertures;
      s = lSaisie;
      return true;
    };
    EXPECT_FALSE(ActionCelluleListeAbsRet("9", 1, {})) << lSaisie;
    EXPECT_EQ(lOuvertures, 1);
  }
  EXPECT_TRUE(Lien.Requetes.empty());
  p.SaisirDemiJournees = [&](const std::string&, const TRect&, std::string& s) {
    s = "42";
    return true;
  };
  EXPECT_TRUE(ActionCelluleListeAbsRet("9", 1, {}));
  ASSERT_EQ(Codes(), std::vector<uint32_t>{0x80410203});
  EXPECT_EQ(Lien.Requetes[0].Donnees, (std::vector<uint8_t>{0x68, 0x10, 0, 0})) << "4200";
  Lien.Requetes.clear();

  // Accepts only genre 0, the absence reasons; a chooser opened with another genre would count as
  // cancelled and no order would follow.
  p.ChoisirDansListe = [&](int32_t g, const TRect&, uint32_t& m) { return g == 0 && (m = MotifNonCompte, true); };
  EXPECT_TRUE(ActionCelluleListeAbsRet("3", 1, {}));
  ASSERT_EQ(Codes(), std::vector<uint32_t>{0x80410202});
  EXPECT_EQ(Lien.Requetes[0].Donnees, (std::vector<uint8_t>{62, 0, 0, 0}));

  Lignes(1, {Eleve});
  struct TCas {
    std::string Saisie;
    bool Quitte;
    std::vector<uint32_t> Codes;
    uint8_t Minutes;
  };
  // An empty or negative entry is sent as 0 minutes. Leaving the cell sends nothing, even with a
  // valid 12, and neither does a text that is not a number.
  for (const TCas& c : {TCas{"12", false, {0x80450212}, 12},
                        {"0", false, {0x80450212}, 0},
                        {"", false, {0x80450212}, 0},
                        {"-4", false, {0x80450212}, 0},
                        {"12", true, {}, 0},
                        {"1a", false, {}, 0}}) {
    Lien.Requetes.clear();
    int lAppels = 0;
    p.SaisirDuree = [&](const std::string&, const TRect&, std::string& s, bool& q) {
      s = c.Saisie, q = c.Quitte;
      // Only the first opening is confirmed; without this, an entry that is refused and asked
      // again would never end.
      return ++lAppels == 1;  // a field opened again is then cancelled
    };
    ActionCelluleListeAbsRet("3", 1, {});
    EXPECT_EQ(Codes(), c.Codes) << "'" << c.Saisie << "'";
    if (!c.Codes.empty()) {
      EXPECT_EQ(Lien.Requetes[0].Donnees[0], c.Minutes);
    }
  }
}

TEST_F(TListeAbsRetTest, LetterTypeDueDateAndSmsTypeChosenFromTheGrid) {
  const uint32_t a = Absence(7, Eleve, Motif, PlaceAn(4, 0, 0), PlaceAn(4, 0, 1));
  UniteAbsence.AllerA(a);
  uint8_t* e = UniteAbsence.Enregistrement();
  const TDateTime lUn = 1;
  // Due date 1, meaning immediate, is written straight into the record and stored before Lignes
  // builds the rows from it.
  std::memcpy(e + DispositionAbsence::Echeance, &lUn, 8);
  XiModifier(UniteAbsence.Handle());
  Lignes(0, {Eleve});
  TypeProceduresGrilleAbsRet& p = ProceduresGrilleAbsRet();
  // Due date 1: the immediate text in red; the dialog proposes today.
  const TypeTexteCellule t = TexteCelluleListeAbsRet("14", Ligne(1), false);
  EXPECT_EQ(t.Texte, T("ZelConstImmediate"));
  EXPECT_EQ(t.Couleur, clRed);
  TDateTime lProposee = 0, lMinimum = 0;
  const TDateTime lReponse = EncodeDate(2025, 10, 3);
  p.ChoisirEcheance = [&](TDateTime aP, TDateTime aM, TDateTime& r) {
    lProposee = aP, lMinimum = aM, r = lReponse;
    return true;
  };
  EXPECT_TRUE(ActionCelluleListeAbsRet("14", 1, {}));
  // The stored 1 is a marker and not a usable date, so the dialog opens on the current day, which
  // is also its minimum.
  EXPECT_EQ(lProposee, EncodeDate(2025, 9, 24));
  EXPECT_EQ(lMinimum, EncodeDate(2025, 9, 24));
  ASSERT_EQ(Codes(), std::vector<uint32_t>{0x8041020d});
  // The server road is only captured here, so the new date in the row comes from the list's own
  // write-back and not from a reply.
  EXPECT_EQ(Ligne(1).Echeance, lReponse) << "the row keeps the answer";
  EXPECT_EQ(TexteCelluleListeAbsRet("14", Ligne(1), false).Texte, "03/10/25");

  int32_t lGenre = -1;
  p.ChoisirDansListe = [&](int32_t g, const TRect&, uint32_t& m) { return lGenre = g, m = 4, true; };
  ActionCelluleListeAbsRet("13", 1, {});  // the order itself needs the letter-type table (documents tests)
  EXPECT_EQ(lGenre, 3) << "the absences' letter types";
  // SMS type: only when a guardian accepts SMS.
  Lien.Requetes.clear();
  EXPECT_FALSE(ActionCelluleListeAbsRet("16", 1, {}));
  const TypeTexteCellule s = TexteCelluleListeAbsRet("16", Ligne(1), false);
  EXPECT_EQ(s.Texte, T("EcnAffGrilleAbsRetEleveAucunDestinataire"));
  EXPECT_EQ(s.Fond, 0xE1E1E1u);
  EXPECT_EQ(TexteCelluleListeAbsRet("ColPubliSMS", Ligne(1), false).Texte, s.Texte);
  EXPECT_FALSE(ActionCelluleListeAbsRet("ColPubliSMS", 1, {}));
  EXPECT_TRUE(Lien.Requetes.empty());

  // A letter already sent (a follow-up with its letter type): grey, and its actions do nothing.
  EXPECT_FALSE(TexteCelluleListeAbsRet("13", Ligne(1), false).Vide);
  std::vector<uint8_t> lSuivi(DispositionSuivis::Taille, 0);
  // The follow-up is tied to the absence by its source number, its kind and a letter type; 4 is
  // the type chosen above.
  EcrireU32(lSuivi, DispositionSuivis::Source, a);
  lSuivi[DispositionSuivis::Genre] = GenreSuivis::Absence;
  EcrireU32(lSuivi, DispositionSuivis::LettreType, 4);
  ASSERT_NE(InsererEnregistrement(UniteSuivis, 30, lSuivi), 0u);
  EXPECT_TRUE(TexteCelluleListeAbsRet("13", Ligne(1), false).Vide);
  EXPECT_EQ(TexteCelluleListeAbsRet("13", Ligne(1), false).Fond, 0xE1E1E1u);
  EXPECT_FALSE(ActionCelluleListeAbsRet("13", 1, {}));
  EXPECT_FALSE(ActionCelluleListeAbsRet("14", 1, {}));
  EXPECT_TRUE(Lien.Requetes.empty());
}

TEST_F(TListeAbsRetTest, LatenessMailMergeNeedsItsOwnLetterDocument) {
  const uint32_t r = Retard(8, Eleve, PlaceAn(4, 0, 0));
  UniteRetard.AllerA(r);
  uint32_t lType = 4;
  // The lateness gets letter type 4 in its stored record before the rows are built; the hooks
  // below then decide whether that type has a document.
  std::memcpy(UniteRetard.Enregistrement() + DispositionRetard::LettreType, &lType, 4);
  XiModifier(UniteRetard.Handle());
  Lignes(1, {Eleve});
  TypeProceduresGrilleAbsRet& p = ProceduresGrilleAbsRet();
  int lFusions = 0;
  std::string lTitre;
  p.LancerPublipostage = [&](bool aAbs, uint32_t aEleve, const std::string& t) {
    EXPECT_FALSE(aAbs);
    EXPECT_EQ(aEleve, Eleve);
    lTitre = t;
    ++lFusions;
  };
  p.LettreTypeAvecDocument = [](uint32_t t) { return t == 3; };  // only the absences' letter type has one
  EXPECT_FALSE(ActionCelluleListeAbsRet("ColPubli", 1, {}));
  // The refusal is not silent: exactly one message is shown, with the lateness wording, and no
  // merge starts.
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].Texte, T("EcnLancementPublipostagePbFichierLettreRetard"));
  EXPECT_EQ(lFusions, 0);
  EXPECT_EQ(TexteCelluleListeAbsRet("7", Ligne(1), false).Couleur, 0x949494u) << "no document: grey name";
  p.LettreTypeAvecDocument = [](uint32_t t) { return t == 4; };
  // A launched merge also returns true, with the title of the lateness letters.
  EXPECT_TRUE(ActionCelluleListeAbsRet("ColPubli", 1, {}));
  EXPECT_EQ(lFusions, 1);
  EXPECT_EQ(lTitre, T("EcnAffGrilleAbsRetEleveTitrePubliRetard"));
}
