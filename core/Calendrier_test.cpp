#include "core/Calendrier.h"
#include "core/Domaine.h"
#include "core/Times.h"

#include <gtest/gtest.h>

#include "platform/Exceptions.h"

TEST(Calendrier, SchoolYearStartsOnTheNearestMondayOfSeptemberFirst) {
  struct Cas {
    int a, m, j;       // any date of the school year
    int ra, rm, rj;    // its start
  };
  const Cas cas[] = {
      {2009, 8, 1, 2009, 8, 31},   // 1 Sept 2009 a Tuesday: the Monday before
      {2010, 7, 31, 2009, 8, 31},
      {2009, 12, 25, 2009, 8, 31},
      {2010, 8, 1, 2010, 8, 30},   // a Wednesday
      {2011, 10, 3, 2011, 9, 5},   // a Thursday: the Monday after
      {2014, 9, 1, 2014, 9, 1},    // a Monday
      {2015, 3, 1, 2014, 9, 1},
      {2013, 8, 15, 2013, 9, 2},   // a Sunday: the Monday after
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(std::to_string(c.a) + "-" + std::to_string(c.m) + "-" + std::to_string(c.j));
    const TDateTime d = EncodeDate(c.a, c.m, c.j) + 0.75;  // the time of day is dropped
    EXPECT_EQ(TMethodesCalendrier::DebutAnneeScolaire(d), EncodeDate(c.ra, c.rm, c.rj));
  }
  EXPECT_EQ(TMethodesCalendrier::LibelleAnneeScolaire(EncodeDate(2009, 3, 2)), "2009-2010");
  EXPECT_EQ(TMethodesCalendrier::TexteDateSemaine(EncodeDate(2009, 8, 31), 2), "14/09/2009");
}

TEST(Calendrier, EncoderHeure) {
  EXPECT_DOUBLE_EQ(TCustomTime::EncoderHeure(24, 0), 1.0);
  EXPECT_DOUBLE_EQ(TCustomTime::EncoderHeure(12, 30), 0.5 + 30.0 / 1440);
  EXPECT_THROW(TCustomTime::EncoderHeure(8, 60), EConvertError);
}

TEST(Domaine, WeekQuestions) {
  TypeDomaine d;
  EXPECT_EQ(TMethodesDomaine::PremiereSemaine(d), 0);
  EXPECT_EQ(TMethodesDomaine::DerniereSemaine(d), 0);
  EXPECT_EQ(TMethodesDomaine::NombreSemaines(d), 0);
  for (int w : {2, 5, 10, 30}) d.Inclure(w);
  EXPECT_EQ(d.Octets[0], 0x24);  // weeks 2 and 5
  EXPECT_EQ(d.Octets[1], 0x04);  // week 10
  EXPECT_EQ(TMethodesDomaine::RangSemaine(10, d), 3);
  EXPECT_EQ(TMethodesDomaine::RangSemaine(11, d), 8);
  EXPECT_EQ(TMethodesDomaine::RangSemaine(60, d), 56);  // never in a set
  // Weeks 0 and 53..55 are outside the questions, but RangSemaine counts 53.
  d.Inclure(0);
  d.Inclure(53);
  EXPECT_EQ(TMethodesDomaine::PremiereSemaine(d), 2);
  EXPECT_EQ(TMethodesDomaine::DerniereSemaine(d), 30);
  EXPECT_EQ(TMethodesDomaine::NombreSemaines(d), 4);
  EXPECT_EQ(TMethodesDomaine::RangSemaine(53, d), 5);
}
