// File images of the school-life tables (links written as idents, 0 for a
// deleted record), their sections, and the small queries of the calendar,
// meal, history and exchange-format tables.
#include <gtest/gtest.h>

#include <tuple>

#include "tables/references/SequencesAbsence.h"

#include "store/Xi.h"
#include "tables/enseignement/Periodes.h"
#include "tables/viescolaire/EssaiVieScolaire.h"

namespace ImagesVieScolaire_test_detail {
using TImagesVieScolaireTest = TEssaiVieScolaire;

// One table's test case: a raw record as held in memory and the file image it must produce. Image
// leaves the ident bytes at offset 0 blank, because the loop below stores the same record under
// two idents and patches them in. That is also why 0 can stand for "no pupil link" in OffsetEleve:
// a link cannot sit where the ident is.
struct TCasImage {
  TUniteTable* Unite;
  std::vector<uint8_t> Enregistrement;
  std::vector<uint8_t> Image;
  uint16_t OffsetEleve;  // image offset of the pupil link, 0 when none
};
}  // namespace ImagesVieScolaire_test_detail

using namespace ImagesVieScolaire_test_detail;

TEST_F(TImagesVieScolaireTest, RecordsToExactBytes) {
  const double d1 = Lundi + 3.25, d2 = Lundi + 9;
  std::vector<TCasImage> lCas;
  {
    namespace R = DispositionRelationClasseEleve;
    // The end date is not set by the test, yet the image expects FinOuverteRelation at offset 24,
    // so it has to come from InitialiserRelationClasseEleve.
    std::vector<uint8_t> e(R::Taille);
    InitialiserRelationClasseEleve(e.data());
    // Links are record numbers in memory and idents in the image: ClasseB becomes 82 and Eleve
    // becomes 501.
    EcrireU32(e, R::Classe, ClasseB);
    EcrireU32(e, R::Eleve, Eleve);
    EcrireDouble(e, R::Debut, d1);
    lCas.push_back({&UniteRelationClasseEleve, e,
                    TImageEssai(32).U32(4, 82).U32(8, 501).Double(16, d1).Double(24, FinOuverteRelation).Octets, 8});
  }
  {
    namespace A = DispositionAppreciationAnnuelle;
    std::vector<uint8_t> e(A::Taille, 0);
    e[A::Obsolete] = 1;
    EcrireU32(e, A::Eleve, Eleve);
    e[A::Genre] = 2;
    EcrireTexte(e, A::Texte, "Bon travail");
    lCas.push_back({&UniteAppreciationAnnuelle, e,
                    TImageEssai(284).U8(4, 1).U32(8, 501).U8(24, 2).Texte(25, "Bon travail").Octets, 8});
  }
  {
    namespace H = DispositionHistorique;
    std::vector<uint8_t> e(H::Taille, 0);
    EcrireU32(e, H::Ordre, 7);
    e[H::Affiche] = 1;
    EcrireU32(e, H::Annee, 2006);
    EcrireU32(e, H::Eleve, Eleve);
    EcrireU32(e, H::Classe, ClasseA);
    EcrireU32(e, H::Valeur, 12);
    e[H::Valeur1] = 3;
    // Setting the second byte of Valeur2 and expecting it at image offset 51 shows that the field
    // is copied beyond its first byte, from offset 50.
    e[H::Valeur2 + 1] = 4;
    lCas.push_back({&UniteHistorique, e,
                    TImageEssai(52)
                        .U32(4, 7)
                        .U8(8, 1)
                        .U32(12, 2006)
                        .U32(16, 501)
                        .U32(36, 81)
                        .U32(44, 12)
                        .U8(48, 3)
                        .U8(51, 4)
                        .Octets,
                    16});
  }
  {
    namespace D = DispositionDispense;
    std::vector<uint8_t> e(D::Taille, 0);
    EcrireU32(e, D::Eleve, Eleve);
    EcrireDouble(e, D::PremierJour, d1);
    EcrireDouble(e, D::DernierJour, d2);
    EcrireTexte(e, D::Commentaire, "Certificat");
    lCas.push_back({&UniteDispense, e,
                    TImageEssai(80).U32(4, 501).Double(16, d1).Double(24, d2).Texte(32, "Certificat").Octets, 4});
  }
  {
    namespace R = DispositionAbsenceRepas;
    std::vector<uint8_t> e(R::Taille, 0);
    EcrireU32(e, R::Eleve, Eleve);
    EcrireDouble(e, R::Date, d2);
    e[R::Genre] = 2;
    lCas.push_back({&UniteAbsenceRepas, e, TImageEssai(24).U32(4, 501).Double(8, d2).U8(16, 2).Octets, 4});
  }
  {
    namespace J = DispositionJourFerie;
    // The image is 112 bytes long although the record takes 108 in memory; the bytes past the name
    // field are expected to be zero. The table has no pupil link, hence the final 0.
    std::vector<uint8_t> e(J::Taille, 0);
    EcrireDouble(e, J::PremiereDate, d1);
    EcrireDouble(e, J::DerniereDate, d2);
    EcrireTexte(e, J::Nom, "Toussaint");
    lCas.push_back(
        {&UniteJourFerie, e, TImageEssai(112).Double(8, d1).Double(16, d2).Texte(24, "Toussaint").Octets, 0});
  }
  {
    namespace G = DispositionAbsenceFormatGEP;
    std::vector<uint8_t> e(G::Taille, 0);
    EcrireU32(e, G::Eleve, Eleve);
    EcrireU32(e, G::Motif, Motif);
    EcrireDouble(e, G::Debut, d1);
    EcrireDouble(e, G::Fin, d2);
    EcrireU32(e, G::Poids, 3);
    lCas.push_back({&UniteAbsenceFormatGEP, e,
                    TImageEssai(40).U32(4, 501).U32(8, 61).Double(16, d1).Double(24, d2).U32(36, 3).Octets, 4});
    // The first case holds its own copy of e, so changing the kind here leaves it as it was. The
    // Motif number is unchanged too; what differs is the table it is looked up in, so the image
    // has no value at offset 8 where the first case has 61.
    e[G::Genre] = 1;  // lateness: the reason is looked up among lateness reasons, absent here
    lCas.push_back({&UniteAbsenceFormatGEP, e,
                    TImageEssai(40).U32(4, 501).Double(16, d1).Double(24, d2).U8(32, 1).U32(36, 3).Octets, 4});
  }
  {
    namespace A = DispositionAbsence;
    std::vector<uint8_t> e(A::Taille, 0);
    EcrireU32(e, A::Debut, 13);
    // All bits set is -1, the end of an absence that is still open; it must reach the image
    // unchanged and not be taken for a link or a missing value.
    EcrireU32(e, A::Fin, 0xFFFFFFFF);
    EcrireU32(e, A::Eleve, Eleve);
    EcrireU32(e, A::Motif, Motif);
    EcrireU32(e, A::DemiJournees, 150);
    // The single-byte fields get different values, 1 to 6, so that two of them swapped or shifted
    // in the image would be noticed.
    e[A::Sante] = 1;
    e[A::Recevable] = 2;
    e[A::Exterieur] = 3;
    e[A::Reglee] = 4;
    EcrireDouble(e, A::Echeance, 1.0);
    e[A::Selection] = 5;
    e[A::SelectionSMS] = 6;
    EcrireTexte(e, A::Texte, "ABCDEFGH");
    lCas.push_back({&UniteAbsence, e,
                    TImageEssai(64)
                        .U32(4, 13)
                        .U32(8, 0xFFFFFFFF)
                        .U32(12, 501)
                        .U32(16, 61)
                        .U32(20, 150)
                        .U8(24, 1)
                        .U8(25, 2)
                        .U8(26, 3)
                        .U8(27, 4)
                        .Double(32, 1.0)
                        .U8(40, 5)
                        .U8(48, 6)
                        .Texte(49, "ABCDEFGH")
                        .Octets,
                    12});
  }
  // UniteAbsenceFormatGEP comes up in two cases, and the section must hold two records for both,
  // so CreerTable has to leave an empty table even when the unit has been filled before.
  for (TCasImage& c : lCas) {
    const std::string lNom = c.Unite->Description().Nom;
    c.Unite->CreerTable();
    // Two records out of ident order: the section lists ident 3, then ident 9.
    std::vector<uint8_t> lImage3 = c.Image, lImage9 = c.Image, lEnregistrement9 = c.Enregistrement;
    if (c.Unite == &UniteHistorique) {  // its year key is unique
      // Adding 1 to the low byte is enough to change the year: 2006 is 0x07D6, and 0xD6 becomes
      // 0xD7 without a carry, which gives 2007. Image offset 12 is where the same year is written.
      lEnregistrement9[DispositionHistorique::Annee] += 1;
      lImage9[12] += 1;
    }
    // Ident 9 goes in first for two reasons: the section must then reorder the records, and ident
    // 3, inserted last, is the current record that ImageCourante reads below.
    ASSERT_NE(InsererEnregistrement(*c.Unite, 9, lEnregistrement9), 0u) << lNom;
    ASSERT_NE(InsererEnregistrement(*c.Unite, 3, c.Enregistrement), 0u) << lNom;
    // Both idents fit in one byte, so patching the low byte of the ident at offset 0 completes the
    // expected images.
    lImage3[0] = 3;
    lImage9[0] = 9;
    EXPECT_EQ(ImageCourante(*c.Unite), lImage3) << lNom;
    // The size announced for the section must match what is written; for the 40-byte
    // exchange-format image, two records make 80 bytes.
    EXPECT_EQ(c.Unite->TailleSection(c.Unite->Nombre()), 2 * c.Image.size()) << lNom;
    std::string lAttendu(lImage3.begin(), lImage3.end());
    lAttendu.append(lImage9.begin(), lImage9.end());
    EXPECT_EQ(SectionTable(*c.Unite), lAttendu) << lNom;
  }
  // A link to a deleted pupil is written as 0.
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  // The deletion acts on the current record, so the pupil has to be reached first. The records
  // inserted above keep the deleted pupil's record number, which no longer leads to an ident.
  XiSupprimer(UniteEleve.Handle());
  for (TCasImage& c : lCas) {
    // Holiday periods have no pupil link to check.
    if (c.OffsetEleve == 0) continue;
    ASSERT_TRUE(c.Unite->Trouver(3));
    const std::vector<uint8_t> lImage = ImageCourante(*c.Unite);
    // Starting from 1 makes sure that the 0 expected below was read from the image.
    uint32_t lEleve = 1;
    std::memcpy(&lEleve, lImage.data() + c.OffsetEleve, 4);
    EXPECT_EQ(lEleve, 0u) << c.Unite->Description().Nom;
  }
}

// Queries that read the tables directly, with small data sets chosen so that one record lies on a
// limit or differs by a single criterion.
TEST_F(TImagesVieScolaireTest, HolidaysMealsHistoryAndExchangeFormat) {
  EXPECT_FALSE(EstJourFerieTable(Lundi + 3)) << "empty table";
  std::vector<uint8_t> f(DispositionJourFerie::Taille, 0);
  // The period runs from Wednesday to Friday of the test week, so Lundi + 4 tests the inclusive
  // end and Lundi + 5 the first day after it.
  EcrireDouble(f, DispositionJourFerie::PremiereDate, Lundi + 2);
  EcrireDouble(f, DispositionJourFerie::DerniereDate, Lundi + 4);
  InsererEnregistrement(UniteJourFerie, 1, f);
  EXPECT_TRUE(EstJourFerieTable(Lundi + 4)) << "the last date is a holiday";
  EXPECT_FALSE(EstJourFerieTable(Lundi + 5));
  // The calendar's holiday test is this table's.
  EXPECT_TRUE(EstJourFerie(Lundi + 3));
  EXPECT_FALSE(EstJourOuvre(true, Lundi + 3));

  std::vector<uint8_t> r(DispositionAbsenceRepas::Taille, 0);
  EcrireU32(r, DispositionAbsenceRepas::Eleve, Eleve);
  EcrireDouble(r, DispositionAbsenceRepas::Date, Lundi + 1);
  r[DispositionAbsenceRepas::Genre] = 3;
  InsererEnregistrement(UniteAbsenceRepas, 1, r);
  // ExisteAbsenceRepas takes a date alone and reads the pupil from the current record of
  // UniteEleve. The same date therefore answers differently once Eleve2 is current.
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  EXPECT_TRUE(ExisteAbsenceRepas(Lundi + 1));
  EXPECT_FALSE(ExisteAbsenceRepas(Lundi + 2));
  ASSERT_TRUE(UniteEleve.AllerA(Eleve2));
  EXPECT_FALSE(ExisteAbsenceRepas(Lundi + 1));

  namespace H = DispositionHistorique;
  EXPECT_EQ(TexteAnneeHistorique(Eleve), "");
  auto lHistorique = [&](uint32_t aIdent, uint32_t aAnnee, uint8_t aAffiche) {
    std::vector<uint8_t> e(H::Taille, 0);
    EcrireU32(e, H::Annee, aAnnee);
    EcrireU32(e, H::Eleve, Eleve);
    // Both records belong to one pupil, and the ident serves as a level that differs between them.
    EcrireU32(e, H::Niveau, aIdent);  // keeps the unique year key distinct
    e[H::Affiche] = aAffiche;
    InsererEnregistrement(UniteHistorique, aIdent, e);
  };
  lHistorique(1, 2005, 1);
  lHistorique(2, 2006, 0);
  // The text comes from the later year, 2006, although that record is hidden, and shows it as a
  // school year, with the following year after the dash.
  EXPECT_EQ(TexteAnneeHistorique(Eleve), "2006 - 2007");
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  // Returning false lets the walk go on, so the counter sees the full set of matching records.
  auto lCompter = [](void* d) {
    ++*static_cast<int*>(d);
    return false;
  };
  int n = 0;
  // With -1 the year is not filtered, and hidden records are left out: of 2005 (shown) and 2006
  // (hidden), one remains.
  PourChaqueHistoriqueDEleve(lCompter, &n, -1, false);
  EXPECT_EQ(n, 1) << "hidden records skipped";
  n = 0;
  // The year 2006 now selects the hidden record, which counts because the last argument lets
  // hidden ones through.
  PourChaqueHistoriqueDEleve(lCompter, &n, 2006, true);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(AnneeDeDate(Lundi), 2025);

  namespace G = DispositionAbsenceFormatGEP;
  auto lGEP = [&](uint32_t aIdent, uint8_t aGenre, double aDe, double aA) {
    std::vector<uint8_t> e(G::Taille, 0);
    EcrireU32(e, G::Eleve, Eleve);
    e[G::Genre] = aGenre;
    EcrireDouble(e, G::Debut, aDe);
    EcrireDouble(e, G::Fin, aA);
    InsererEnregistrement(UniteAbsenceFormatGEP, aIdent, e);
  };
  lGEP(1, 0, Lundi + 1.3, Lundi + 1.6);
  lGEP(2, 0, Lundi - 3, Lundi + 2.5);    // started before the range, ends in it
  lGEP(3, 1, Lundi + 1.3, Lundi + 1.4);  // lateness
  lGEP(4, 0, Lundi + 9, Lundi + 9.5);    // after the range
  std::vector<uint32_t> lIdents;
  // The walk by start finds ident 1 and stops at ident 4, whose day is past Lundi + 3. The walk by
  // end then adds ident 2, which started before Lundi. Hence the order 1, 2, although ident 2
  // starts earlier. The pupil is still the one made current for the history walk.
  PourChaqueAbsenceFormatGEPDEleve(
      0,
      [](void* d) {
        // The callback receives no record, just its own data: the record to look at is the current
        // one of the table.
        static_cast<std::vector<uint32_t>*>(d)->push_back(UniteAbsenceFormatGEP.Ident());
        return false;
      },
      &lIdents, Lundi, Lundi + 3);
  EXPECT_EQ(lIdents, (std::vector<uint32_t>{1, 2}));
}

// Half-day arithmetic on a day of four two-hour sequences, 8:00 to 12:00 and 14:00 to 18:00, so a
// morning and an afternoon total four hours each.
TEST_F(TImagesVieScolaireTest, ExchangeFormatHalfDaysFromTheDaySequences) {
  const TDateTime h = 1.0 / 24;
  // The day's sequences come from the absence sequences table.
  UniteSequenceAbsence.CreerTable();
  uint32_t lIdentSequence = 0;
  // The sequences are inserted out of time order, so nothing below may depend on their idents
  // following the clock.
  for (auto [lDebut, lFin, lPartie] : {std::tuple{14 * h, 16 * h, DispositionSequenceAbsence::ApresMidi},
                                       std::tuple{8 * h, 10 * h, DispositionSequenceAbsence::Matin},
                                       std::tuple{16 * h, 18 * h, DispositionSequenceAbsence::ApresMidi},
                                       std::tuple{10 * h, 12 * h, DispositionSequenceAbsence::Matin}}) {
    std::vector<uint8_t> s(DispositionSequenceAbsence::Taille, 0);
    EcrireDouble(s, DispositionSequenceAbsence::Debut, lDebut);
    EcrireDouble(s, DispositionSequenceAbsence::Fin, lFin);
    s[DispositionSequenceAbsence::Partie] = lPartie;
    InsererEnregistrement(UniteSequenceAbsence, ++lIdentSequence, s);
  }
  // From 8:00 to 11:00 the first sequence counts for two hours and the second is cut at 11:00 to
  // one hour, three in all.
  EXPECT_NEAR(DureeEnSequences(Lundi + 8 * h, Lundi + 11 * h), 3 * h, 1e-9);
  EXPECT_EQ(DureeEnSequences(Lundi + 9 * h, Lundi + 11 * h), 0) << "no sequence starts at 9:00";
  // Two hours out of a four-hour morning make 0.5; with whole half-days asked for, on the next
  // line, the same period counts the full morning, 1.0.
  EXPECT_NEAR(DemiJourneesDePeriode(Lundi + 8 * h, Lundi + 10 * h, false), 0.5, 1e-9);
  EXPECT_NEAR(DemiJourneesDePeriode(Lundi + 8 * h, Lundi + 10 * h, true), 1.0, 1e-9);
  // Monday 14:00 to Tuesday 12:00 covers one full afternoon and one full morning, 4/4 + 4/4 = 2.
  EXPECT_NEAR(DemiJourneesDePeriode(Lundi + 14 * h, Lundi + 1 + 12 * h, false), 2.0, 1e-9);
  EXPECT_NEAR(DemiJourneesDePeriode(Lundi + 2 + 14 * h, Lundi + 2 + 18 * h, false), 0.0, 1e-9)
      << "Wednesday afternoon is not a school half-day";

  namespace G = DispositionAbsenceFormatGEP;
  auto lGEP = [&](uint32_t aIdent, uint8_t aGenre, double aDe, double aA, uint32_t aPoids) {
    std::vector<uint8_t> e(G::Taille, 0);
    EcrireU32(e, G::Eleve, Eleve);
    e[G::Genre] = aGenre;
    EcrireDouble(e, G::Debut, aDe);
    EcrireDouble(e, G::Fin, aA);
    EcrireU32(e, G::Poids, aPoids);
    InsererEnregistrement(UniteAbsenceFormatGEP, aIdent, e);
  };
  lGEP(1, 0, Lundi + 8 * h, Lundi + 12 * h, 1);
  lGEP(2, 1, Lundi + 8 * h, Lundi + 9 * h, 5);  // lateness: never counted
  lGEP(3, 0, Lundi + 14 * h, Lundi + 1 + 12 * h, 2);
  const TypePlagePeriode lAncienne = FiltrePeriode;
  FiltrePeriode.Debut = Lundi;
  // The window becomes Monday 8:00 to 18:00, taken from the first morning start and the last
  // afternoon end. Ident 1 fits in it and keeps its weight of 1. Ident 3 covers two half-days, of
  // which one remains, so it gives 2 x 0.5 = 1. The total is 2, whether or not whole half-days are
  // set, because no two of these absences meet in one half-day.
  FiltrePeriode.Fin = Lundi;  // the second record is cut to its Monday afternoon: half its weight
  ASSERT_TRUE(UniteEleve.AllerA(Eleve));
  EXPECT_NEAR(TotalDemiJourneesGEPDEleve(Lundi, Lundi + 6), 2.0, 1e-9);
  // FiltrePeriode is shared by the whole program, so the former period is put back for the tests
  // that follow.
  FiltrePeriode = lAncienne;
  UniteSequenceAbsence.LibererTable();
}
