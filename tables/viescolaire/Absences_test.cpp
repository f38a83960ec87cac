// Pupil absences: creation with the reason's defaults, closing and re-opening
// with their questions and checks, the merge over closed days, deletion with
// its cascades, and the shift onto a new first day, on both roads.
#include "tables/viescolaire/Absences.h"

#include <gtest/gtest.h>

#include "store/Traduction.h"
#include "tables/discipline/Dossiers.h"
#include "tables/discipline/Retards.h"
#include "tables/discipline/Suivis.h"
#include "tables/references/ActionsDeSuivi.h"
#include "tables/testsupport/ServeurRefusant.h"
#include "tables/viescolaire/ComptageAbsences.h"
#include "tables/viescolaire/EssaiVieScolaire.h"

namespace Absences_test_detail {
using TAbsencesTest = TEssaiVieScolaire;

// The bytes come out in the machine's own order, so an expected request body can be compared as a
// plain byte vector, for instance with the ident 62 or with a place.
std::vector<uint8_t> Entier32(int32_t v) {
  std::vector<uint8_t> r(4);
  std::memcpy(r.data(), &v, 4);
  return r;
}
}  // namespace Absences_test_detail

using namespace Absences_test_detail;

// Local road throughout: the link is not connected, so each creation writes to the tables at once
// and the current record is the new absence, which the Champ and Octet checks then read.
TEST_F(TAbsencesTest, LocalCreationAppliesTheReasonAndComputesTheCount) {
  ASSERT_TRUE(CreerAbsenceSimple(Eleve, Motif, Place(0, 0), Place(0, 1)));
  const uint32_t lPremiere = XiNumeroCourant(UniteAbsence.Handle());
  EXPECT_EQ(UniteAbsence.Ident(), 101u);
  // The ident is drawn from the per-base counter of the table, so counter and new ident must agree
  // after a creation.
  EXPECT_EQ(CompteursArticles[0][NumeroTable::Absence], 101);
  EXPECT_EQ(Champ(DispositionAbsence::DemiJournees), 100) << "one whole morning";
  EXPECT_EQ(UniteAbsence.Octet(DispositionAbsence::Sante), 1);
  EXPECT_EQ(UniteAbsence.Octet(DispositionAbsence::Recevable), 1);
  EXPECT_EQ(UniteAbsence.Octet(DispositionAbsence::Exterieur), 0);
  EXPECT_EQ(SuivisDe(lPremiere), 1u) << "each new absence gets its empty follow-up";

  // A given count stays; a not-counted reason gives 0.
  std::vector<uint8_t> e(DispositionAbsence::Taille);
  // The record is built by hand here, because CreerAbsenceSimple takes no half-day count.
  InitialiserAbsence(e.data());
  EcrireU32(e, DispositionAbsence::Eleve, Eleve);
  EcrireU32(e, DispositionAbsence::Debut, Place(1, 0));
  EcrireU32(e, DispositionAbsence::Fin, Place(1, 3));
  // The span is a whole day, which would compute to 200, so 250 can only survive if the creation
  // leaves a given count alone.
  EcrireU32(e, DispositionAbsence::DemiJournees, 250);
  ASSERT_TRUE(CreerAbsence(e.data(), true));
  EXPECT_EQ(Champ(DispositionAbsence::DemiJournees), 250);
  ASSERT_TRUE(CreerAbsenceSimple(Eleve, MotifNonCompte, Place(2, 0), Place(2, 1)));
  EXPECT_EQ(Champ(DispositionAbsence::DemiJournees), 0);
  // A missing pupil or reason refuses before any counter moves.
  EXPECT_FALSE(CreerAbsenceSimple(999, Motif, 0, 1));
  // The pupil is valid this time, so it is the unknown reason alone that causes the refusal.
  EXPECT_FALSE(CreerAbsenceSimple(Eleve, 999, 0, 1));
  // Three creations took 101, 102 and 103; the two refusals must not have used up an ident, nor
  // left a follow-up behind.
  EXPECT_EQ(CompteursArticles[0][NumeroTable::Absence], 103);
  EXPECT_EQ(NombreSuivis(), 3u);
}

// With the link connected, an edit becomes an order captured in Lien.Requetes. The checks pin the
// code, the target ident and the exact bytes, since the other end reads them by offset.
TEST_F(TAbsencesTest, ServerRoadOrdersCarryIdentsAndImages) {
  // Ident 7 and the record number n are different things: orders name the ident, while AllerA and
  // the links between local records take the record number.
  const uint32_t n = Absence(7, Eleve, Motif, Place(0, 0), -1);
  Lien.Connecte = true;
  // The canned answer is the ident 7 in little-endian bytes. It names the absence inserted above,
  // so the creation has a local record to position itself on.
  Lien.OctetsReponse = {7, 0, 0, 0};
  ASSERT_TRUE(CreerAbsenceSimple(Eleve, Motif, Place(3, 1), Place(3, 2)));
  ASSERT_EQ(Lien.Requetes.size(), 1u);
  EXPECT_EQ(Lien.Requetes[0].Code, 0x80410100u);
  // A creation has no target yet, so the order's value is 0 where the later orders carry the
  // absence's ident.
  EXPECT_EQ(Lien.Requetes[0].Valeur, 0u);
  // Places count four slots a day: Place(3, 1) is 3 * 4 + 1 = 13 and Place(3, 2) is 14. Pupil and
  // reason travel as idents 501 and 61, not as local record numbers.
  EXPECT_EQ(Lien.Requetes[0].Donnees,
            TImageEssai(64).U32(4, 13).U32(8, 14).U32(12, 501).U32(16, 61).U32(20, 0xFFFFFFFF).U8(26, 1).Octets);
  EXPECT_EQ(XiNumeroCourant(UniteAbsence.Handle()), n) << "positioned on the answered ident";

  Lien.Requetes.clear();
  ASSERT_TRUE(UniteAbsence.AllerA(n));
  EXPECT_TRUE(ModifierMotifAbsenceAbsence(MotifNonCompte, false));
  EXPECT_TRUE(ModifierReglementAbsence(1));
  EXPECT_TRUE(ModifierDateEcheanceAbsence(2.5));
  EXPECT_TRUE(ModifierAbsencePublipostage(0, 3, 46000.0));
  EXPECT_FALSE(ModifierLettreTypeAbsence(5)) << "a letter type that cannot be found sends nothing";
  SupprimerAbsence();
  // Six edits and one... five orders only: the letter type that was not found leaves no trace
  // between the mailing order and the delete.
  ASSERT_EQ(Lien.Requetes.size(), 5u);
  // The codes stand in the order of the calls above, so this also checks that each edit sends its
  // own order at once and in turn.
  const uint32_t lCodes[] = {0x80410202, 0x80410207, 0x8041020d, 0x80410211, 0x80410300};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(Lien.Requetes[i].Code, lCodes[i]) << i;
    EXPECT_EQ(Lien.Requetes[i].Valeur, 7u) << i;
  }
  // The caller passed the record number MotifNonCompte; the body holds that reason's ident, 62.
  EXPECT_EQ(Lien.Requetes[0].Donnees, Entier32(62));
  EXPECT_EQ(Lien.Requetes[1].Donnees, std::vector<uint8_t>{1});
  EXPECT_EQ(Lien.Requetes[2].Donnees, TImageEssai(8).Double(0, 2.5).Octets);
  // The date sits at offset 8 and the 3 at offset 16 of a 24-byte image; the remaining bytes must
  // be zero.
  EXPECT_EQ(Lien.Requetes[3].Donnees, TImageEssai(24).Double(8, 46000.0).U8(16, 3).Octets);
  EXPECT_TRUE(Lien.Requetes[4].Donnees.empty());
  EXPECT_EQ(UniteAbsence.Nombre(), 1u) << "the server applies the orders, not this end";
}

// An end of -1 marks an open absence. Closing replaces it with a real place and fixes the count,
// after a confirmation when the second argument is true.
TEST_F(TAbsencesTest, ClosingAsksAndStoresTheWholeHalfDays) {
  Absence(5, Eleve, Motif, Place(0, 0), -1);
  // Refusing first proves that the question comes before any write: the end is still -1
  // afterwards.
  Reponse() = mrNo;
  EXPECT_FALSE(FermerAbsence(Place(0, 3), true));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].Texte, TraduireCle("EcnAffGrilleAbsRetEleveFermerAbsenceProf"));
  EXPECT_EQ(Messages()[0].Genre, gmkConfirmation);
  EXPECT_EQ(Messages()[0].Boutons, bmkOui | bmkNon);
  EXPECT_EQ(Champ(DispositionAbsence::Fin), -1);
  Reponse() = mrYes;
  ASSERT_TRUE(FermerAbsence(Place(0, 3), true));
  EXPECT_EQ(Champ(DispositionAbsence::Fin), 3);
  // Slots 0 to 3 cover morning and afternoon, two half-days at 100 each.
  EXPECT_EQ(Champ(DispositionAbsence::DemiJournees), 200);

  // Through the server: the end and its count in one whole-record order.
  Absence(6, Eleve2, Motif, Place(1, 0), -1);
  // Inserting a record does not settle which absence is acted on; the closing works on the current
  // one, so the test positions itself by ident first.
  ASSERT_TRUE(TrouverAbsence(6));
  Lien.Connecte = true;
  ASSERT_TRUE(FermerAbsence(Place(1, 1), false));
  ASSERT_EQ(Lien.Requetes.size(), 1u);
  EXPECT_EQ(Lien.Requetes[0].Code, CM_MODIFIER_ABSENCE);
  EXPECT_EQ(Lien.Requetes[0].Valeur, 6u);

  // Its reason gone, which a whole order could not name: the end order, then the count order.
  Lien.Connecte = false;
  // The link is down while the tables are prepared, so that the insertion and the reason's
  // deletion act here and send nothing.
  Absence(8, Eleve2, Motif, Place(3, 0), -1);
  ASSERT_TRUE(UniteMotifAbsence.AllerA(Motif));
  // The absence keeps its link to a reason that no longer exists, and there is then no ident to
  // put in a whole-record order.
  ASSERT_TRUE(XiSupprimer(UniteMotifAbsence.Handle()));
  ASSERT_TRUE(TrouverAbsence(8));
  Lien.Connecte = true;
  Lien.Requetes.clear();
  ASSERT_TRUE(FermerAbsence(Place(3, 1), false));
  // The order of the two matters to the check: the end goes first, then the count as a four-byte
  // value, both aimed at ident 8.
  ASSERT_EQ(Lien.Requetes.size(), 2u);
  EXPECT_EQ(Lien.Requetes[0].Code, 0x80410201u);
  EXPECT_EQ(Lien.Requetes[0].Valeur, 8u);
  EXPECT_EQ(Lien.Requetes[0].Donnees, Entier32(Place(3, 1)));
  EXPECT_EQ(Lien.Requetes[1].Code, 0x80410203u);
  EXPECT_EQ(Lien.Requetes[1].Donnees.size(), 4u);
}

// A close may be given an end past now: it must stop short of the pupil's next
// absence, else two absences hold the same places. Another pupil's absence and
// the pupil's earlier ones do not stand in the way.
TEST_F(TAbsencesTest, ClosingIntoTheNextAbsenceIsRefusedOnBothRoads) {
  // Fin is the end asked for, with 0 standing for the effective end; Faite tells whether the close
  // must succeed. In places, the open absence starts at 88 and the pupil's next one at 98, so 97
  // passes while 98 and 108 are refused.
  struct TCas {
    int32_t Fin;
    bool Faite;
  } const lCas[] = {
      {Place(24, 1), true},   // past the other pupil's start, short of its own next absence
      {Place(24, 2), false},  // on the next absence's first place
      {Place(27, 0), false},  // past the whole next absence
      {0, true},              // the effective end, before now
  };
  // The rule is checked before the roads part, so the same cases must give the same answers with
  // and without a server.
  for (const bool lServeur : {false, true})
    for (const TCas& c : lCas) {
      SCOPED_TRACE(std::to_string(c.Fin) + (lServeur ? ", server road" : ", here"));
      Lien.Connecte = false;
      // A fresh table for each case, since a successful local close would otherwise leave absence
      // 5 closed for the next one.
      UniteAbsence.LibererTable();
      UniteAbsence.CreerTable();
      Absence(4, Eleve, Motif, Place(2, 0), Place(2, 1));
      Absence(5, Eleve, Motif, Place(22, 0), -1);
      Absence(6, Eleve, Motif, Place(24, 2), Place(24, 3));
      Absence(7, Eleve2, Motif, Place(24, 0), Place(24, 1));
      ASSERT_TRUE(TrouverAbsence(5));
      // Read before the close, while the absence is still open; afterwards the end would be the
      // stored one.
      const int32_t lFin = c.Fin ? c.Fin : FinEffectiveAbsence();
      Lien.Connecte = lServeur;
      Lien.Requetes.clear();
      Messages().clear();
      EXPECT_EQ(FermerAbsence(c.Fin, true), c.Faite);
      // A refusal must send nothing at all, and an accepted close on the server road sends a
      // single order.
      EXPECT_EQ(Lien.Requetes.size(), c.Faite && lServeur ? 1u : 0u);
      ASSERT_FALSE(Messages().empty());
      EXPECT_EQ(Messages().back().Texte, TraduireCle(c.Faite ? "EcnAffGrilleAbsRetEleveFermerAbsenceProf"
                                                             : "EcnAffGrilleAbsRetEleveChevauchementAbsence"));
      if (!c.Faite) EXPECT_EQ(Messages().size(), 1u) << "nothing asked when the close cannot be made";
      EXPECT_EQ(UniteAbsence.Ident(), 5u) << "still on the absence";
      // On the server road the end stays at -1 here even when the close is accepted, because this
      // link only records the order.
      EXPECT_EQ(Champ(DispositionAbsence::Fin), c.Faite && !lServeur ? lFin : -1);
    }
}

// Each obstacle to reopening is set up, checked, then removed, so that the next one is reached.
// The steps depend on each other and cannot be reordered freely.
TEST_F(TAbsencesTest, ReopeningChecksTheYearLatenessAndLaterAbsences) {
  Absence(5, Eleve, Motif, Place(1, 0), Place(1, 3));
  const uint32_t lDerniere = Absence(6, Eleve, Motif, Place(8, 0), Place(8, 1));

  // Overlap with a later absence.
  ASSERT_TRUE(TrouverAbsence(5));
  // Once reopened, absence 5 would run on over absence 6, so it is refused, even with no question
  // asked.
  EXPECT_FALSE(OuvrirAbsence(false));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].Texte, TraduireCle("EcnAffGrilleAbsRetEleveChevauchementAbsence"));
  EXPECT_EQ(Messages()[0].Boutons, bmkFermer);
  ASSERT_TRUE(UniteAbsence.AllerA(lDerniere));
  // The later absence has to go, or its message would hide the lateness check that follows.
  SupprimerAbsence();

  // Overlap with the pupil's last lateness, whatever the ask flag; another pupil's does not count.
  std::vector<uint8_t> r(DispositionRetard::Taille, 0);
  EcrireU32(r, DispositionRetard::Eleve, Eleve);
  // Place(2, 0) is 8, just after the absence's end at 7, so a reopened absence would cover it.
  EcrireU32(r, DispositionRetard::Place, static_cast<uint32_t>(Place(2, 0)));
  const uint32_t lRetard = InsererEnregistrement(UniteRetard, 30, r);
  EcrireU32(r, DispositionRetard::Eleve, Eleve2);
  // This lateness is later still but belongs to the other pupil, so a search that forgot the pupil
  // would pick it up.
  EcrireU32(r, DispositionRetard::Place, static_cast<uint32_t>(Place(9, 0)));
  InsererEnregistrement(UniteRetard, 31, r);
  ASSERT_TRUE(TrouverAbsence(5));
  EXPECT_FALSE(OuvrirAbsence(false));
  EXPECT_EQ(Messages().back().Texte, TraduireCle("EcnAffGrilleAbsRetEleveChevauchementRetard"));
  ASSERT_TRUE(UniteRetard.AllerA(lRetard));
  ASSERT_TRUE(SupprimerRetard());
  // The other pupil's lateness is still in the table, so -1 also shows that the search is limited
  // to one pupil.
  EXPECT_EQ(ProceduresAbsences.PlaceDernierRetardEleve(Eleve), -1) << "no lateness left";

  // Outside the school year.
  DefinirHorloge([] { return EncodeDate(2026, 9, 1); });
  // The clock stands on 1 September 2026, 365 days after the year's first Monday, when an open
  // absence could no longer run to the present.
  EXPECT_FALSE(OuvrirAbsence(true));
  EXPECT_EQ(Messages().back().Texte, TraduireCle("EcnAffGrilleAbsRetEleveVousNePouvez"));
  DefinirHorloge([] { return EncodeDate(2025, 9, 24) + 0.5; });

  // The question names the start day and hour; no keeps it closed.
  Messages().clear();
  // The messages were cleared just before, so the count of one proves that the question is the
  // only thing shown.
  Reponse() = mrNo;
  EXPECT_FALSE(OuvrirAbsence(true));
  ASSERT_EQ(Messages().size(), 1u);
  // The absence starts at Place(1, 0): day 1 counted from Monday 1 September is 02/09, and slot 0
  // begins at 08h00.
  EXPECT_EQ(Messages()[0].Texte, TraduireCle("EcnAffGrilleAbsRetEleveVoulezVousOuvrirLABsence") + " 02/09 " +
                                     TraduireCle("EcnAffGrilleAbsRetEleveA") + " 08h00?");
  EXPECT_EQ(Champ(DispositionAbsence::Fin), Place(1, 3));
  Reponse() = mrYes;
  ASSERT_TRUE(OuvrirAbsence(true));
  EXPECT_EQ(Champ(DispositionAbsence::Fin), -1);
  EXPECT_TRUE(AbsenceOuverte());
  // With no fixed end, the count is the proportional one, recomputed on reopening in place of the
  // count of the closed span.
  EXPECT_EQ(Champ(DispositionAbsence::DemiJournees), DemiJourneesProportionnelles());
  EXPECT_EQ(TexteDateFinAbsence(), "24/09") << "an open absence runs to the last school place before now";
  // Already open, and the pupil has no lateness: no lateness overlap to tell.
  EXPECT_FALSE(OuvrirAbsence(false));
  // An open end and an absent lateness both read as -1, and the two must not be mistaken for an
  // overlap.
  EXPECT_NE(Messages().back().Texte, TraduireCle("EcnAffGrilleAbsRetEleveChevauchementRetard"));
}

// Two absences merge when they have the same reason and no open place lies between them. The first
// survives with the second's end, and the records linked to the second are relinked to it.
TEST_F(TAbsencesTest, MergeAcrossClosedDaysMovesFollowUpsAndDisciplinaryElements) {
  struct TCas {
    // The places tell why: 19 to 28 skips only the weekend and 9 to 12 only the closed Wednesday
    // afternoon, while 19 to 32 leaves Monday's four places uncovered.
    int32_t FinPremiere, DebutSeconde;
    bool MemeMotif, Fusion;
  } lCas[] = {
      {Place(4, 3), Place(7, 0), true, true},    // Friday's last slot, Monday's first slot
      {Place(2, 1), Place(3, 0), true, true},    // Wednesday morning, the closed afternoon, Thursday
      {Place(0, 3), Place(1, 0), true, true},    // the next place
      {Place(4, 3), Place(7, 0), false, false},  // another reason
      {Place(4, 3), Place(8, 0), true, false},   // Monday missed
  };
  for (const TCas& c : lCas) {
    SCOPED_TRACE(c.DebutSeconde);
    // All four tables start empty in each case, as the counts below are over whole tables.
    for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteAbsence), static_cast<TUniteTable*>(&UniteSuivis),
                           static_cast<TUniteTable*>(&UniteDossier), static_cast<TUniteTable*>(&UniteElementDossier)})
      u->CreerTable();
    // Idents apart from record numbers; the second absence has its follow-up and a file element.
    const uint32_t lPremiere = Absence(11, Eleve, Motif, 0, c.FinPremiere);
    const uint32_t lSeconde =
        Absence(12, Eleve, c.MemeMotif ? Motif : MotifNonCompte, c.DebutSeconde, c.DebutSeconde + 3);
    const uint32_t lDossier = InsererEnregistrement(UniteDossier, 40, {});
    SuiviDAbsence(70, lSeconde);
    ElementDAbsence(80, lDossier, lSeconde);
    FusionnerAbsencesDEleve(Eleve);
    // When nothing merges, the links must still point at the second absence: no record may be
    // moved before the merge is decided.
    if (!c.Fusion) {
      EXPECT_EQ(UniteAbsence.Nombre(), 2u);
      EXPECT_EQ(SuivisDe(lSeconde), 1u);
      EXPECT_EQ(ElementsDe(lSeconde), 1u);
      continue;
    }
    ASSERT_EQ(UniteAbsence.Nombre(), 1u);
    ASSERT_TRUE(TrouverAbsence(11));
    EXPECT_EQ(Champ(DispositionAbsence::Fin), c.DebutSeconde + 3);
    // The count is worked out again over the joined span, not added up from the two old counts.
    EXPECT_EQ(Champ(DispositionAbsence::DemiJournees), DemiJourneesParDefaut());
    // Carried to the survivor, not lost with the absorbed absence.
    EXPECT_EQ(NombreSuivis(), 1u);
    EXPECT_EQ(SuivisDe(lPremiere), 1u);
    // Still a single element, so it was moved to the survivor and not duplicated or dropped.
    EXPECT_EQ(NombreElementDossier(), 1u);
    EXPECT_EQ(ElementsDe(lPremiere), 1u);
    EXPECT_EQ(NombreDossier(), 1u);
  }
}

// The absorbed absence goes before the first one takes its places: no place is
// held twice at any step.
TEST_F(TAbsencesTest, MergeThroughTheServerSendsTheDeleteThenEndWithCount) {
  // The two absences touch across the weekend, places 0 to 19 and 28 to 29, so they qualify for a
  // merge.
  Absence(1, Eleve, Motif, 0, Place(4, 3));
  Absence(2, Eleve, Motif, Place(7, 0), Place(7, 1));
  Lien.Connecte = true;
  ASSERT_TRUE(TrouverAbsence(1));
  // Setting the reason the absence already has still sends its order, the first of the three; the
  // true argument asks for the merge that sends the other two.
  EXPECT_TRUE(ModifierMotifAbsenceAbsence(Motif, true));
  ASSERT_EQ(Lien.Requetes.size(), 3u);
  EXPECT_EQ(Lien.Requetes[1].Code, 0x80410300u);
  EXPECT_EQ(Lien.Requetes[1].Valeur, 2u);
  EXPECT_EQ(Lien.Requetes[2].Code, CM_MODIFIER_ABSENCE) << "its end and count in one order";
  EXPECT_EQ(Lien.Requetes[2].Valeur, 1u);

  // The first one not lengthened: the second one is made again.
  Lien.Requetes.clear();
  // Both absences are still in the local table, since the orders were only recorded, so the same
  // merge can be played again with the lengthening refused.
  Lien.CodesRefuses = {CM_MODIFIER_ABSENCE};
  ASSERT_TRUE(TrouverAbsence(1));
  ModifierMotifAbsenceAbsence(Motif, true);
  // At least four, because recreating the second absence may be followed by further orders; only
  // the first ones are pinned.
  ASSERT_GE(Lien.Requetes.size(), 4u);
  EXPECT_EQ(Lien.Requetes[1].Code, 0x80410300u);
  EXPECT_EQ(Lien.Requetes[2].Code, CM_MODIFIER_ABSENCE);
  // By then the delete has gone through, so without this creation the second absence would be
  // lost.
  EXPECT_EQ(Lien.Requetes[3].Code, CM_CREER_ABSENCE);
}

// A follow-up of the absorbed absence whose action has gone: here it cannot be
// copied, so nothing merges; the server gets it with no action; a copy the
// server refuses keeps both absences as they were.
TEST_F(TAbsencesTest, AMergeWhoseFollowUpCannotBeCarriedOverDeletesNothing) {
  namespace S = DispositionSuivis;
  // Fusion is the expected outcome; the other flags choose the road and what stands in the way of
  // copying the follow-up.
  struct TCas {
    const char* Nom;
    bool Serveur, ActionSupprimee, CopieRefusee, Fusion;
  } lCas[] = {
      {"here, action deleted", false, true, false, false},
      {"server, action deleted", true, true, false, true},
      {"server refuses the copy", true, false, true, false},
  };
  for (const TCas& c : lCas) {
    SCOPED_TRACE(c.Nom);
    for (TUniteTable* u : {static_cast<TUniteTable*>(&UniteAbsence), static_cast<TUniteTable*>(&UniteSuivis),
                           static_cast<TUniteTable*>(&UniteActionDeSuivi)})
      u->CreerTable();
    Messages().clear();
    const uint32_t lPremiere = Absence(11, Eleve, Motif, 0, Place(4, 3));
    const uint32_t lSeconde = Absence(12, Eleve, Motif, Place(7, 0), Place(7, 3));
    const uint32_t lAction = InsererEnregistrement(UniteActionDeSuivi, 93, {});
    std::vector<uint8_t> lSuivi(S::Taille, 0);
    EcrireU32(lSuivi, S::Source, lSeconde);
    EcrireU32(lSuivi, S::Action, lAction);
    EcrireTexte(lSuivi, S::Commentaire, "appel");
    InsererEnregistrement(UniteSuivis, 70, lSuivi);
    // Deleted after the follow-up was inserted, so that its link is left pointing at a record that
    // is gone.
    if (c.ActionSupprimee) {
      ASSERT_TRUE(UniteActionDeSuivi.AllerA(lAction));
      ASSERT_TRUE(XiSupprimer(UniteActionDeSuivi.Handle()));
    }
    // Unlike the plain link, this server carries accepted orders out on the tables, so the merged
    // state can be read back here. A new one for each case keeps the requests apart.
    TServeurRefusant lServeur;
    lServeur.Connecte = c.Serveur;
    if (c.CopieRefusee) lServeur.CodesRefuses = {CM_CREER_SUIVIS};
    FusionnerAbsencesDEleve(Eleve);
    EXPECT_TRUE(lServeur.NonRepris.empty());
    if (c.Fusion) {
      ASSERT_EQ(UniteAbsence.Nombre(), 1u);
      ASSERT_EQ(SuivisDe(lPremiere), 1u);
      // The survivor's follow-up may be a new record, so it is looked up by its source and not by
      // the old record number.
      ASSERT_TRUE(UniteSuivis.AllerA(SuivisDeSource(GenreSuivis::Absence, lPremiere)[0]));
      EXPECT_EQ(UniteSuivis.Texte(S::Commentaire, 50), "appel");
      const auto lCopie = std::find_if(lServeur.Requetes.begin(), lServeur.Requetes.end(),
                                       [](const TypeRequeteCapturee& r) { return r.Code == CM_CREER_SUIVIS; });
      ASSERT_NE(lCopie, lServeur.Requetes.end());
      // Offset 8 of the creation body holds the action's ident, and 0 there means no action.
      EXPECT_EQ(LireChamp32(lCopie->Donnees.data() + 8), 0u) << "the gone action goes as none";
      const auto lSuppression = std::find_if(lServeur.Requetes.begin(), lServeur.Requetes.end(),
                                             [](const TypeRequeteCapturee& r) { return r.Code == CM_SUPPRIMER_ABSENCE; });
      // Both iterators run over the same request list, so a greater one means an order sent later.
      EXPECT_GT(lSuppression, lCopie) << "the absorbed absence goes once its follow-up is copied";
      EXPECT_TRUE(Messages().empty());
      continue;
    }
    for (const TypeRequeteCapturee& r : lServeur.Requetes)
      EXPECT_FALSE(r.Code == CM_SUPPRIMER_ABSENCE && r.Valeur == 12) << "the absorbed absence is not deleted";
    // From here on the merge has failed, and everything it began must have been undone: both
    // absences, the first one's end and the follow-up's source.
    ASSERT_EQ(UniteAbsence.Nombre(), 2u);
    ASSERT_TRUE(TrouverAbsence(11));
    EXPECT_EQ(Champ(DispositionAbsence::Fin), Place(4, 3)) << "the first one shortened back";
    EXPECT_EQ(SuivisDe(lSeconde), 1u);
    // No copy may remain on the first absence, or the follow-up would exist twice.
    EXPECT_EQ(SuivisDe(lPremiere), 0u);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].Texte, TraduireCle("ZelAbsenceFusionRefusee"));
  }
}

TEST_F(TAbsencesTest, DeletionRemovesFollowUpsAndDisciplinaryElements) {
  // Same places as the absence to be deleted but another pupil, so a cascade that chose its
  // records by place would be caught.
  const uint32_t lAutre = Absence(8, Eleve2, Motif, 0, 3);
  const uint32_t lAbsence = Absence(9, Eleve, Motif, 0, 3);
  const uint32_t lDossier = InsererEnregistrement(UniteDossier, 40, {});
  SuiviDAbsence(70, lAbsence);
  // Both elements hang on the same file, which must outlive the loss of one of them.
  ElementDAbsence(80, lDossier, lAbsence);
  SuiviDAbsence(71, lAutre);
  ElementDAbsence(81, lDossier, lAutre);
  ASSERT_TRUE(TrouverAbsence(9));
  EXPECT_TRUE(SupprimerAbsence()) << "the delete answers that it was made";
  EXPECT_EQ(UniteAbsence.Nombre(), 1u);
  EXPECT_EQ(SuivisDe(lAbsence), 0u);
  EXPECT_EQ(ElementsDe(lAbsence), 0u);
  EXPECT_EQ(SuivisDe(lAutre), 1u) << "another absence's follow-up stays";
  EXPECT_EQ(ElementsDe(lAutre), 1u);
  EXPECT_EQ(NombreDossier(), 1u) << "the file stays";
}

TEST_F(TAbsencesTest, ReasonChangeCopiesFlagsAndZeroesANotCountedCount) {
  // It starts with no reason and a count of 200, so the 0 expected below has to come from the new
  // reason.
  Absence(9, Eleve, 0, 0, 3, 200);
  ASSERT_TRUE(TrouverAbsence(9));
  ASSERT_TRUE(ModifierMotifAbsenceAbsence(MotifNonCompte, false));
  EXPECT_EQ(Champ(DispositionAbsence::DemiJournees), 0);
  EXPECT_EQ(UniteAbsence.Octet(DispositionAbsence::Recevable), 1);
  // The stored link is the local record number; only the orders to the server use the ident.
  EXPECT_EQ(Champ(DispositionAbsence::Motif), static_cast<int32_t>(MotifNonCompte));
}

// The first day moves on by 7 days, so every place drops by 7 * 4 = 28. Whatever would start below
// 0 is deleted.
TEST_F(TAbsencesTest, FirstDateShiftDeletesWhatFallsBeforeTheYearAndStopsOnRefusal) {
  Absence(1, Eleve, Motif, 10, 12);
  Absence(2, Eleve, Motif, 40, 43);
  Absence(3, Eleve2, Motif, 60, -1);
  // The new date is stored before the call and the old one is passed to it; the shift is the
  // difference between the two.
  DebutPremiereSemaine[0] = Lundi + 7;
  EXPECT_TRUE(RecalerAbsencesSurPremiereDate(Lundi).empty());
  EXPECT_FALSE(TrouverAbsence(1));
  ASSERT_TRUE(TrouverAbsence(2));
  // 40 - 28 = 12 and 43 - 28 = 15, while absence 1 would start at 10 - 28 = -18 and has gone.
  EXPECT_EQ(Champ(DispositionAbsence::Debut), 12);
  EXPECT_EQ(Champ(DispositionAbsence::Fin), 15);
  ASSERT_TRUE(TrouverAbsence(3));
  EXPECT_EQ(Champ(DispositionAbsence::Debut), 32);
  // -1 is the open mark and not a place, so it must not be shifted with the start.
  EXPECT_EQ(Champ(DispositionAbsence::Fin), -1);
  EXPECT_TRUE(RecalerAbsencesSurPremiereDate(Lundi + 7).empty()) << "unchanged date: nothing";

  // Every move refused: one retry pass, then the records left are reported.
  Lien.Connecte = true;
  Lien.Reponse = 0;
  DebutPremiereSemaine[0] = Lundi + 14;
  EXPECT_EQ(RecalerAbsencesSurPremiereDate(Lundi + 7).size(), 2u);
  // Two absences are left and each is tried in two passes, hence four orders.
  EXPECT_EQ(Lien.Requetes.size(), 4u);
}

TEST_F(TAbsencesTest, WeekAndGridDomainOfToday) {
  InitialiserSemaineAbsences();
  EXPECT_EQ(DebutSemaineAbsences, EncodeDate(2025, 9, 22));
  EXPECT_EQ(FinSemaineAbsences, EncodeDate(2025, 9, 28));
  InitialiserDomaineAbsences();
  // Bit n stands for week n, counted from 1: 24 September is day 23, and 23 / 7 + 1 = 4.
  EXPECT_EQ(DomaineGrille, uint64_t{1} << 4);
  DefinirHorloge([] { return EncodeDate(2026, 12, 1); });
  InitialiserSemaineAbsences();
  // A day past the year is held to the year's end, so the week shown never starts from the real
  // December date.
  EXPECT_EQ(FinSemaineAbsences, Lundi + 364);
  // Outside the year the grid still shows one week: the last, or the first.
  struct Cas {
    TDateTime Jour;
    unsigned Semaine;
  };
  // Day 356 gives 356 / 7 + 1 = 51; days 362 and 363 give 52. Days before the first Monday are
  // held to week 1 and those past the end to week 52.
  for (const Cas c : {Cas{EncodeDate(2026, 12, 1), 52}, Cas{Lundi + 363, 52}, Cas{Lundi + 362, 52},
                      Cas{Lundi + 356, 51}, Cas{Lundi, 1}, Cas{Lundi - 1, 1}, Cas{Lundi - 400, 1}}) {
    // The clock is set from a lambda without captures, which can still read a static variable.
    static TDateTime sJour;
    // The fraction puts the clock at six in the evening, so the week must come from the whole day
    // and not from rounding.
    sJour = c.Jour + 0.75;
    DefinirHorloge([] { return sJour; });
    InitialiserDomaineAbsences();
    EXPECT_EQ(DomaineGrille, uint64_t{1} << c.Semaine) << c.Jour - Lundi;
  }
}

TEST_F(TAbsencesTest, PupilWalksAndTexts) {
  Absence(1, Eleve, Motif, Place(1, 0), Place(1, 1));
  Absence(2, Eleve, Motif, Place(3, 2), -1);
  Absence(3, Eleve2, Motif, Place(0, 0), Place(0, 3));
  // The walks take their pupil from the current record of UniteEleve, so it has to be positioned
  // before each of them.
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  EXPECT_EQ(DebutDerniereAbsenceDEleve(), Place(3, 2));
  ASSERT_TRUE(PositionnerSurAbsenceOuverteDEleve());
  EXPECT_EQ(UniteAbsence.Ident(), 2u);
  EXPECT_EQ(TexteDateDebutAbsence(), "04/09");
  EXPECT_EQ(TexteHeureDebutAbsence(), "13h00");
  ASSERT_TRUE(TrouverAbsence(1));
  // The absence ends on slot 1, and slot 2 begins at 13h00.
  EXPECT_EQ(TexteHeureFinAbsence(), "13h00") << "the start of the next slot";
  ASSERT_TRUE(TrouverAbsence(3));
  EXPECT_EQ(TexteHeureFinAbsence(), "15h00") << "the end of the day's last slot";
  EXPECT_EQ(TexteDateFinAbsence(), "01/09");
  ASSERT_TRUE(UniteEleve.AllerA(Eleve2));
  // This pupil's one absence is closed, and the other pupil's open one must not be found instead.
  EXPECT_FALSE(PositionnerSurAbsenceOuverteDEleve());
  int n = 0;
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  PourChaqueAbsenceDEleve(
      [](void* d) {
        ++*static_cast<int*>(d);
        // Returning false lets the walk go on; the count of 2 shows that both of the pupil's
        // absences were visited.
        return false;
      },
      &n);
  EXPECT_EQ(n, 2);
}
