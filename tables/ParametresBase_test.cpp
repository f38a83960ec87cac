/*
 * Checks the hour-grid and calendar queries against a known grid and school year. The grid tests
 * first rebuild the current base's vectors through GrilleDemiHeures, because that state is shared
 * by the whole process. The calendar test sets its own first date and open days, then adds a
 * holiday to the real holidays table to see its effect.
 */
#include "tables/ParametresBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tables/testsupport/RemplirTable.h"
#include "tables/testsupport/EnregistrementsEssai.h"
#include "tables/viescolaire/JoursFeries.h"

namespace ParametresBase_test_detail {

TypeEntreeGrilleHoraire Entree(const char* aLibelle, int h, int m)
{
  TypeEntreeGrilleHoraire e;
  e.Libelle = aLibelle;
  e.Heure = EncodeTime(h, m, 0, 0);
  return e;
}

// 20 half-hour places from 08:00 (what the start-up grid builds).
void GrilleDemiHeures()
{
  TypeParametresBase& p = Parametres();
  p.PlacesParJour = 20;
  p.LibellesHeuresDebut.clear();
  p.LibellesHeuresFin.clear();
  // Runs to 20 inclusive, giving 21 entries for 20 places; index 20 starts at 18:00, and
  // LibelleHeure(21) is the first to find nothing.
  for (int c = 0; c <= 20; ++c) {
    const int d = 8 * 60 + 30 * c, f = d + 30;
    p.LibellesHeuresDebut.push_back(Entree(FormaterHeure(EncodeTime(d / 60, d % 60, 0, 0)).c_str(), d / 60, d % 60));
    p.LibellesHeuresFin.push_back(Entree(FormaterHeure(EncodeTime(f / 60 % 24, f % 60, 0, 0)).c_str(), f / 60 % 24, f % 60));
  }
}
}  // namespace ParametresBase_test_detail

TEST(GrilleHoraireLecture, PlaceOfATimeOfDay)
{
  ParametresBase_test_detail::GrilleDemiHeures();
  struct Cas {
    int h, m, s;
    int32_t place;
  };
  // The cases at one and two seconds past 08:00 sit on either side of the matching margin; 18:30
  // lies beyond the last start and gives the place count.
  for (const Cas& c : {Cas{8, 0, 0, 0}, Cas{8, 0, 1, 0}, Cas{8, 0, 2, 1}, Cas{8, 10, 0, 1}, Cas{18, 0, 0, 20},
                       Cas{18, 30, 0, 20}, Cas{7, 0, 0, 0}})
    EXPECT_EQ(PlaceDeHeure(EncodeTime(c.h, c.m, c.s, 0)), c.place) << c.h << ":" << c.m << ":" << c.s;
}

TEST(GrilleHoraireLecture, LabelsAndTheirParsing)
{
  ParametresBase_test_detail::GrilleDemiHeures();
  EXPECT_EQ(LibelleHeure(0), "08h00");
  EXPECT_EQ(LibelleHeure(20), "18h00");  // end label of the last place
  EXPECT_EQ(LibelleHeure(21), "");
  EXPECT_EQ(LibelleHeureDePlace(0), "18h00");
  EXPECT_EQ(LibelleHeureDePlace(20), "18h00");
  EXPECT_EQ(LibelleHeureDePlace(21), "08h30");
  EXPECT_EQ(FormaterHeure(EncodeTime(8, 30, 0, 0)), "08h30");

  struct Cas {
    const char* libelle;
    int h, m;
  };
  // "10h75" parses as two numbers but is no valid time, so it gives 0 like "ab"; " 9h05" shows
  // that blanks are trimmed.
  for (const Cas& c : {Cas{"8h", 8, 0}, Cas{"h30", 0, 30}, Cas{"ab", 0, 0}, Cas{"", 0, 0}, Cas{"08h30", 8, 30},
                       Cas{"10h75", 0, 0}, Cas{" 9h05", 9, 5}})
    EXPECT_DOUBLE_EQ(HeureDeLibelle(c.libelle), EncodeTime(c.h, c.m, 0, 0)) << c.libelle;

  for (auto [entree, sortie] : {std::pair{"8h30", "08h30"}, {"08:30", "08h30"}, {"8:30", "08h30"}, {"08h30", "08h30"}}) {
    std::string l = entree, copie;
    NormaliserLibelleHeure(l, copie);
    EXPECT_EQ(l, sortie);
    EXPECT_EQ(copie, sortie);
  }
}

TEST(GrilleHoraireLecture, EntryImageClampsTheLabelLength)
{
  uint8_t lImage[24] = {};
  lImage[0] = 200;  // hostile length byte
  std::memcpy(lImage + 1, "12h30xx", 7);
  TypeEntreeGrilleHoraire e;
  e.Lire(lImage);
  EXPECT_EQ(e.Libelle.Texte(), "12h30");
  uint8_t lRelu[24];
  e.Ecrire(lRelu);
  // The length is written back as 5, not 200, and byte 6, just after the label, is zero.
  EXPECT_EQ(lRelu[0], 5);
  EXPECT_EQ(lRelu[6], 0);
}

TEST(Calendrier, OpenDaysFollowTheSchoolYear)
{
  TypeParametresBase& p = Parametres();
  // A Monday, so P + 6 is a Sunday; P + 363 is one too, since 363 = 51 * 7 + 6.
  p.PremiereDate = EncodeDate(2025, 9, 1);
  p.JoursOuvres = {1, 1, 1, 1, 1, 1, 0};
  const TDateTime P = p.PremiereDate;
  EXPECT_FALSE(EstJourOuvre(false, P - 1));
  EXPECT_FALSE(EstJourOuvre(false, P + 364));
  EXPECT_EQ(EstJourOuvre(false, P + 363), p.JoursOuvres[static_cast<size_t>(IndexJourDeDate(P + 363))] != 0);
  EXPECT_FALSE(EstJourOuvre(false, P + 6));  // Sunday
  EXPECT_TRUE(EstJourOuvre(true, P + 1));
  // Inserted only after the same day was found open with holidays counted, so the later refusal
  // comes from this record.
  InsererJourFerieEssai(P + 1);  // a holiday in the holidays table
  EXPECT_TRUE(EstJourOuvre(false, P + 1));
  EXPECT_FALSE(EstJourOuvre(true, P + 1));
  EXPECT_EQ(NombreJoursOuvres(), 6);
}
