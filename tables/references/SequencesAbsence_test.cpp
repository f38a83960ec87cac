// Absence sequences: durations with overlaps, first and last times, part of
// the day by clock text, worked half-days, and the consultation window of a
// user whose rights restrict the absences shown.
#include "tables/references/SequencesAbsence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/Utilisateurs.h"
#include "platform/DateTime.h"
#include "tables/ParametresBase.h"
#include "tables/testsupport/RemplirTable.h"
#include "tables/testsupport/EnregistrementsEssai.h"
#include "tables/viescolaire/JoursFeries.h"
#include "users/Consultation.h"

namespace SequencesAbsence_test_detail {
namespace D = DispositionSequenceAbsence;


class SequencesAbsence : public ::testing::Test {
 protected:
  void SetUp() override {
    FParametres = Parametres();
    UniteSequenceAbsence.CreerTable();
  }
  void TearDown() override {
    UniteSequenceAbsence.LibererTable();
    DefinirHorloge(nullptr);
    CodeUtilisateurCourant = "";
    ParametresConsultation.fill(0);
    Parametres() = FParametres;
  }
  TypeParametresBase FParametres;
  void Sequence(uint32_t aIdent, uint8_t aPartie, double aDebutH, double aFinH, const std::string& aTexteDebut,
                const std::string& aTexteFin) {
    std::vector<uint8_t> e(D::Taille, 0);
    e[D::Partie] = aPartie;
    EcrireDouble(e, D::Debut, aDebutH / 24);
    EcrireDouble(e, D::Fin, aFinH / 24);
    EcrireTexte(e, D::TexteDebut, aTexteDebut);
    EcrireTexte(e, D::TexteFin, aTexteFin);
    InsererEnregistrement(UniteSequenceAbsence, aIdent, e);
  }
};
}  // namespace SequencesAbsence_test_detail
using SequencesAbsence_test_detail::SequencesAbsence;

TEST_F(SequencesAbsence, DurationsCountOverlapsOnce) {
  Sequence(1, 0, 9, 11, "09:00", "11:00");
  Sequence(2, 0, 8, 10, "08:00", "10:00");
  Sequence(3, 2, 14, 15, "14:00", "15:00");
  Sequence(4, 2, 15.5, 17, "15:30", "17:00");
  EXPECT_DOUBLE_EQ(DureeSequencesMatin(), 0.125);
  EXPECT_DOUBLE_EQ(DureeSequencesApresMidi(), 2.5 / 24);
  EXPECT_DOUBLE_EQ(DebutPremiereSequenceMatin(), 8.0 / 24);
  EXPECT_DOUBLE_EQ(FinDerniereSequenceMatin(), 11.0 / 24);
  EXPECT_DOUBLE_EQ(DebutPremiereSequenceApresMidi(), 14.0 / 24);
  EXPECT_DOUBLE_EQ(FinDerniereSequenceApresMidi(), 17.0 / 24);
  EXPECT_EQ(PartieDeJourneeDHeure(true, 14.0 / 24), 2);
  EXPECT_EQ(PartieDeJourneeDHeure(false, 10.0 / 24), 0);
  EXPECT_EQ(PartieDeJourneeDHeure(false, 17.0 / 24), 2);
}

TEST_F(SequencesAbsence, AfternoonOnlyAndEmptyTable) {
  EXPECT_EQ(DureeSequencesMatin(), 0);
  EXPECT_EQ(PartieDeJourneeDHeure(true, 0.5), 0);
  Sequence(1, 2, 13, 14, "13:00", "14:00");
  EXPECT_EQ(DebutPremiereSequenceMatin(), 0);
  EXPECT_DOUBLE_EQ(DebutPremiereSequenceApresMidi(), 13.0 / 24);
  UniteSequenceAbsence.LibererTable();
  EXPECT_EQ(DebutPremiereSequenceApresMidi(), 0);
  EXPECT_EQ(FinDerniereSequenceMatin(), 0);
}

TEST_F(SequencesAbsence, WorkedHalfDaysWithinTheYear) {
  const TDateTime Y = EncodeDate(2025, 9, 1);  // a Monday
  Parametres().PremiereDate = Y;
  Parametres().DemiJourneesOuvertes = {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0};  // Wednesday afternoon closed
  EXPECT_TRUE(EstDemiJourneeOuvree(0, Y + 2));
  EXPECT_FALSE(EstDemiJourneeOuvree(2, Y + 2));
  EXPECT_FALSE(EstDemiJourneeOuvree(0, Y - 1));
  // 364 days after the first day is still read from the week (a Monday); 365 is outside.
  EXPECT_TRUE(EstDemiJourneeOuvree(0, Y + 364));
  EXPECT_FALSE(EstDemiJourneeOuvree(0, Y + 365));
  EXPECT_TRUE(EstDemiJourneeOuvree(0, Y + 1));
  InsererJourFerieEssai(Y + 1);  // a holiday in the holidays table
  EXPECT_FALSE(EstDemiJourneeOuvree(0, Y + 1));
}

TEST_F(SequencesAbsence, ConsultationWindow) {
  const TDateTime Y = EncodeDate(2025, 9, 1);  // a Monday
  Parametres().PremiereDate = Y;
  const TypeFenetreAbsences lAvant{1, 2};
  // Nobody logged in: every modification right, no window; the values stay.
  TypeFenetreAbsences f = lAvant;
  FenetreConsultationAbsences(f);
  EXPECT_EQ(f.PremierJour, 1);
  EXPECT_EQ(f.DernierJour, 2);
  // An unknown user gets the consultation rights: a window, 0 weeks before, 1 after,
  // and every absence once the year is over.
  CodeUtilisateurCourant = "ZZZ";
  struct {
    double Aujourdhui;
    bool LimiteApres;
    double Premier, Dernier;
  } lCas[] = {
      {2, false, 0, 6},     // the year's third day: its first week
      {9, false, 7, 13},    // the second Tuesday: the second week
      {9, true, 7, 20},     // with the weeks after limited: one more week
      {-30, false, 0, 13},  // before the year: from its first day, weeks after + 1
      {400, false, 0, 363}  // after the year: all of it
  };
  for (const auto& c : lCas) {
    SCOPED_TRACE(c.Aujourdhui);
    DefinirHorloge([&c, Y] { return Y + c.Aujourdhui + 0.4; });
    ParametresConsultation.fill(0);
    if (c.LimiteApres) ParametresConsultation[OffsetLimiteSemainesApres] = 1;
    f = lAvant;
    FenetreConsultationAbsences(f);
    EXPECT_EQ(f.PremierJour, Y + c.Premier);
    EXPECT_EQ(f.DernierJour, Y + c.Dernier);
  }
}
