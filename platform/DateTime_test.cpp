/*
 * Checks day-number arithmetic, French formatting and parsing against known values, then pins the
 * clock behind Now to a fixed moment. That clock outlives the test that sets it, so the last test
 * hands it back to the system before it ends.
 */
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include "platform/Exceptions.h"

TEST(DateTime, EncodeDecodeAndWeekDays) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
  EXPECT_EQ(EncodeDate(2000, 2, 29), 36585);
  EXPECT_THROW(EncodeDate(2001, 2, 29), EConvertError);
  EXPECT_THROW(EncodeTime(25, 0, 0, 0), EConvertError);
  // Hour 24 exactly is accepted as one whole day; hour 25 above is refused.
  EXPECT_EQ(EncodeTime(24, 0, 0, 0), 1.0);
  int a, m, j, h, n, s, ms;
  for (int jour = -700000; jour < 2900000; jour += 997) {
    DecodeDate(jour, a, m, j);
    // Day -693593 is 1 January of year 1, so -693594 and below have no date to encode back; there
    // DecodeDate need only return.
    if (jour + 693594 <= 0) continue;
    EXPECT_EQ(EncodeDate(a, m, j), jour);
  }
  // A time of 18:00 must not push the date into 2025.
  DecodeDate(EncodeDate(2024, 12, 31) + 0.75, a, m, j);
  EXPECT_EQ((a * 10000 + m * 100 + j), 20241231);
  DecodeTime(EncodeTime(13, 45, 7, 250), h, n, s, ms);
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 134507250);
  DecodeTime(0.99999999999, h, n, s, ms);  // rounds to the next midnight, never hour 24
  EXPECT_EQ(h, 0);
  EXPECT_EQ(DayOfWeek(0), 7);                        // 1899-12-30 was a Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2009, 8, 31)), 2);  // Monday
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 13)), 1); // Sunday
}

TEST(DateTime, FormatTokens) {
  const TDateTime d = EncodeDate(2009, 8, 3) + EncodeTime(7, 5, 9, 42);
  EXPECT_EQ(FormatDateTime("dd/mm/yy hh:nn:ss", d), "03/08/09 07:05:09");
  EXPECT_EQ(FormatDateTime("d/m/yyyy h:n:s.zzz", d), "3/8/2009 7:5:9.042");
  EXPECT_EQ(FormatDateTime("hh:mm", d), "07:05");  // m after h means minutes
  EXPECT_EQ(FormatDateTime("dddd d mmmm", d), "lundi 3 ao\xFBt");
  EXPECT_EQ(FormatDateTime("ddd mmm", d), "lun. ao\xFBt");
  EXPECT_EQ(FormatDateTime("'le' dd \"h\"", d), "le 03 h");
  // The marker comes after the hour, yet it must already turn 15 into 3.
  EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(15, 4, 0, 0)), "3:04 pm");
  EXPECT_EQ(DateToStr(d), "03/08/2009");
  EXPECT_EQ(TimeToStr(d), "07:05:09");
  EXPECT_EQ(DateTimeToStr(d), "03/08/2009 07:05:09");
  // A time of exactly midnight is dropped from the text.
  EXPECT_EQ(DateTimeToStr(EncodeDate(2009, 8, 3)), "03/08/2009");
  EXPECT_EQ(FormatDateTime("ddddd", d), "03/08/2009");
}

TEST(DateTime, InjectableClockAndParsing) {
  const TDateTime fixe = EncodeDate(2020, 5, 17) + EncodeTime(10, 0, 0, 0);
  DefinirHorloge([fixe] { return fixe; });
  EXPECT_EQ(Now(), fixe);
  EXPECT_EQ(Date(), EncodeDate(2020, 5, 17));
  TDateTime lu = 0;
  // The pinned clock keeps this result the same whatever year the test runs in.
  EXPECT_TRUE(TryStrToDate("17/05/20", lu));  // two-digit year within 50 years of now
  EXPECT_EQ(lu, EncodeDate(2020, 5, 17));
  EXPECT_TRUE(TryStrToDateTime("01/02/1999 10:30", lu));
  EXPECT_EQ(lu, EncodeDate(1999, 2, 1) + EncodeTime(10, 30, 0, 0));
  // A day the month lacks is refused, not carried into March.
  EXPECT_FALSE(TryStrToDate("31/02/2020", lu));
  EXPECT_FALSE(TryStrToDate("x", lu));
  // EXPECT checks carry on after a failure, so this reset is reached even when one above fails.
  DefinirHorloge(nullptr);
  EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
  const auto t1 = TickCountMs();
  // Both calls may fall in the same millisecond, hence not strictly greater.
  EXPECT_GE(TickCountMs(), t1);
}
