// Event rows built from real absence, lateness and punishment tables for the
// grid's pupils: ordering, visibility, consultation filtering and rebuilds.
#include "tables/grille/LignesEvenements.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tables/grille/testsupport/EssaiGrille.h"

namespace LignesEvenements_test_detail {
namespace L = DispositionLigneEvenement;

// A row cut down to the fields under test. The defaulted equality lets whole vectors be compared,
// so one expectation checks order, number and contents of the rows together.
struct TLigne {
  uint8_t Visible, EstAbsence;
  uint32_t PositionEleve;
  int32_t Debut, Fin;
  uint32_t Motif;
  friend bool operator==(const TLigne&, const TLigne&) = default;
};

class TLignesEvenementsTest : public TEssaiGrille {
 protected:
  // The rows in index 1 order.
  static std::vector<TLigne> Lignes() {
    std::vector<TLigne> l;
    void* t = TableLignesEvenements();
    // The walk moves the table's own current record and the fields are read through the handle
    // itself. The values must therefore be copied out before XiSuivant puts the next row in the
    // same bytes.
    for (bool ok = XiPremier(t, 1); ok; ok = XiSuivant(t, 1)) {
      const uint8_t* e = static_cast<const uint8_t*>(t);
      TLigne r{e[L::Visible], e[L::EstAbsence], 0, 0, 0, 0};
      std::memcpy(&r.PositionEleve, e + L::PositionEleve, 4);
      std::memcpy(&r.Debut, e + L::PlaceDebut, 4);
      std::memcpy(&r.Fin, e + L::PlaceFin, 4);
      std::memcpy(&r.Motif, e + L::Motif, 4);
      l.push_back(r);
    }
    return l;
  }
  // Rank of the pupil in index 1 of the pupil table. The rows store this rank in PositionEleve,
  // not the record number, so expectations have to be written with it.
  uint32_t Position(uint32_t aEleve) { return XiPositionEnregistrement(UniteEleve.Handle(), aEleve, 1); }
};
}  // namespace LignesEvenements_test_detail

using namespace LignesEvenements_test_detail;

TEST_F(TLignesEvenementsTest, AbsenceRowsOrderedByVisibilityPupilAndPlaceAndRebuiltOnce) {
  Absence(1, Eleve2, Motif, PlaceAn(2, 1, 0), PlaceAn(2, 1, 1));
  Absence(2, Eleve, Motif, PlaceAn(3, 0, 0), -1);                         // open: read to its effective end (week 4)
  Absence(3, Eleve, MotifNonCompte, PlaceAn(1, 0, 0), PlaceAn(1, 0, 3));  // outside the weeks
  Absence(4, Eleve, Motif, PlaceAn(2, 4, 0), PlaceAn(2, 4, 1));
  Semaines({2, 4});
  Eleves({Eleve2, Eleve});
  GenreSaisieGrille = 0;
  RemplirTableLignesEvenements();
  // The second fill must start again from an empty table; if it appended, eight rows would come
  // back instead of four.
  RemplirTableLignesEvenements();
  const uint32_t p1 = Position(Eleve), p2 = Position(Eleve2);
  // The expected order below supposes that Eleve ranks before Eleve2. Should the fixture change,
  // the test stops here instead of in a vector comparison that is harder to read.
  ASSERT_LT(p1, p2);
  // Visible rows come first, then pupil rank, then start place. Absence 4 (week 2) thus precedes
  // absence 2 (week 3) for p1, p2 follows although it starts earlier, and the hidden week 1 row is
  // last.
  EXPECT_EQ(Lignes(), (std::vector<TLigne>{{1, 1, p1, PlaceAn(2, 4, 0), PlaceAn(2, 4, 1), Motif},
                                           {1, 1, p1, PlaceAn(3, 0, 0), -1, Motif},
                                           {1, 1, p2, PlaceAn(2, 1, 0), PlaceAn(2, 1, 1), Motif},
                                           {0, 1, p1, PlaceAn(1, 0, 0), PlaceAn(1, 0, 3), MotifNonCompte}}));
  EXPECT_EQ(NombreLignesEvenementsVisibles(), 3u);

  // A visible row carries the counts; a row outside the weeks only its basic fields.
  void* t = TableLignesEvenements();
  ASSERT_TRUE(XiPremier(t, 1));
  int32_t lProportionnelles = 0, lEntieres = 0;
  std::memcpy(&lProportionnelles, static_cast<uint8_t*>(t) + L::DemiJourneesProportionnelles, 4);
  std::memcpy(&lEntieres, static_cast<uint8_t*>(t) + L::DemiJourneesEntieres, 4);
  // Proportional half-days are kept in hundredths and whole ones in units, so the same single
  // half-day reads 100 here and 1 below.
  EXPECT_EQ(lProportionnelles, 100);
  EXPECT_EQ(lEntieres, 1);
  ASSERT_TRUE(XiDernier(t, 1));
  std::memcpy(&lEntieres, static_cast<uint8_t*>(t) + L::DemiJourneesEntieres, 4);
  EXPECT_EQ(lEntieres, 0);
}

TEST_F(TLignesEvenementsTest, ATeacherGetsNoRowForAbsencesOutsideHisWeeks) {
  Absence(1, Eleve, Motif, PlaceAn(4, 0, 0), PlaceAn(4, 0, 1));  // this week
  Absence(2, Eleve, Motif, PlaceAn(1, 0, 0), PlaceAn(1, 0, 1));  // three weeks ago
  Semaines({1, 4});
  Eleves({Eleve});
  // A connected teacher whose profile opens this week only.
  ProfesseurConnecte = 1;
  RemplirTableLignesEvenements();
  const uint32_t p = Position(Eleve);
  // The week 1 absence gives no row, although week 1 is chosen: for the teacher it is left out of
  // the table, not kept as a hidden row.
  EXPECT_EQ(Lignes(), (std::vector<TLigne>{{1, 1, p, PlaceAn(4, 0, 0), PlaceAn(4, 0, 1), Motif}}));
  ProfesseurConnecte = 0;
  // Same absences and weeks with the teacher disconnected: the second row returns, which shows
  // that the connection alone removed it.
  RemplirTableLignesEvenements();
  EXPECT_EQ(Lignes().size(), 2u);
}

TEST_F(TLignesEvenementsTest, LatenessAndExclusionRows) {
  Retard(1, Eleve, PlaceAn(2, 1, 1), 0);
  Retard(2, Eleve2, PlaceAn(2, 0, 0), 0);
  Retard(3, Eleve2, PlaceAn(3, 0, 0), 0);
  Semaines({2});
  Eleves({Eleve, Eleve2});
  GenreSaisieGrille = 1;
  RemplirTableLignesEvenements();
  const uint32_t p1 = Position(Eleve), p2 = Position(Eleve2);
  // Lateness rows leave the end place and, here, the reason at 0. Week 3 is not chosen, so its row
  // is kept but hidden and sorted last.
  EXPECT_EQ(Lignes(), (std::vector<TLigne>{{1, 0, p1, PlaceAn(2, 1, 1), 0, 0},
                                           {1, 0, p2, PlaceAn(2, 0, 0), 0, 0},
                                           {0, 0, p2, PlaceAn(3, 0, 0), 0, 0}}));
  EXPECT_EQ(NombreLignesEvenementsVisibles(), 2u);

  std::vector<uint8_t> n(DispositionNature::Taille, 0);
  // The punishment counts as an exclusion through the kind of its nature record, hence the nature
  // is inserted first and its number written in the punishment.
  n[DispositionNature::Genre] = GenrePunitionNature::Exclusion;
  const uint32_t lNature = InsererEnregistrement(UniteNaturePunition, 31, n);
  std::vector<uint8_t> p(DispositionPunition::Taille, 0);
  EcrireU32(p, DispositionPunition::Eleve, Eleve);
  EcrireU32(p, DispositionPunition::Nature, lNature);
  EcrireU32(p, DispositionPunition::PlaceExclusion, static_cast<uint32_t>(PlaceAn(2, 3, 2)));
  EcrireDouble(p, DispositionPunition::DateDemande, Lundi + 10);
  InsererEnregistrement(UnitePunition, 51, p);
  GenreSaisieGrille = 2;
  RemplirTableLignesEvenements();
  // An exclusion row keeps its visible flag at 0 even though its place is in chosen week 2, so
  // code showing exclusions cannot rely on that flag.
  EXPECT_EQ(Lignes(), (std::vector<TLigne>{{0, 0, p1, PlaceAn(2, 3, 2), 0, 0}}));
}

TEST_F(TLignesEvenementsTest, HalfDayTotalBetweenDates) {
  Absence(1, Eleve, Motif, PlaceAn(2, 0, 0), PlaceAn(2, 0, 3), 200);
  Absence(2, Eleve, Motif, PlaceAn(3, 0, 0), PlaceAn(3, 0, 1), 100);
  // The total is taken for the current pupil, so the pupil table must be positioned before the
  // calls.
  UniteEleve.AllerA(Eleve);
  // Both bounds are the Monday of week 2, which shows that they are inclusive: absence 1 counts
  // its 200 hundredths, that is 2.0. The wider range below adds the 100 of absence 2 and gives
  // 3.0.
  EXPECT_DOUBLE_EQ(TotalDemiJourneesEntreDates(false, Lundi + 7, Lundi + 7), 2.0);
  EXPECT_DOUBLE_EQ(TotalDemiJourneesEntreDates(false, Lundi, Lundi + 20), 3.0);
  EXPECT_DOUBLE_EQ(TotalDemiJourneesEntreDates(false, Lundi + 8, Lundi + 13), 0.0);
}

TEST_F(TLignesEvenementsTest, ListScreenDefaults) {
  InitialiserEtatsEcransListes();
  EXPECT_EQ(EtatsEcransListes.TriPunitions, "ColDateDemandePunition");
  EXPECT_EQ(EtatsEcransListes.PoliceListe, "arial");
  EXPECT_EQ(EtatsEcransListes.TaillePoliceListe, 10);
  EXPECT_EQ(EtatsEcransListes.Annee, 2025);
  EXPECT_EQ(EtatsEcransListes.Mois, 9);
  // The same defaults depend on the grid's pupils: with two of them the punishments are sorted by
  // name instead of by request date.
  Eleves({Eleve, Eleve2});
  InitialiserEtatsEcransListes();
  EXPECT_EQ(EtatsEcransListes.TriPunitions, "ColNomEleve");
}
