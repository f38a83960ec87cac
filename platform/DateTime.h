// TDateTime: days since 1899-12-30 in a double, the fraction being the time
// of day. French format settings are fixed: "dd/mm/yyyy", "hh:nn:ss".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

using TDateTime = double;

constexpr double HeuresParJour = 24;
constexpr double MinutesParJour = 24 * 60;
constexpr double SecondesParJour = 24 * 60 * 60;
constexpr double MSecsParJour = 24.0 * 60 * 60 * 1000;
// 1970-01-01 as a TDateTime.
constexpr double UnixDateDelta = 25569;

bool IsLeapYear(int aAnnee);
int DaysInMonth(int aAnnee, int aMois);

bool TryEncodeDate(int aAnnee, int aMois, int aJour, TDateTime& aDate);
bool TryEncodeTime(int aHeure, int aMinute, int aSeconde, int aMilli, TDateTime& aTemps);
// Raise EConvertError on an invalid argument.
TDateTime EncodeDate(int aAnnee, int aMois, int aJour);
TDateTime EncodeTime(int aHeure, int aMinute, int aSeconde, int aMilli);
void DecodeDate(TDateTime aDate, int& aAnnee, int& aMois, int& aJour);
void DecodeTime(TDateTime aDate, int& aHeure, int& aMinute, int& aSeconde, int& aMilli);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime aDate);

// Local wall clock, or the clock set by DefinirHorloge (tests).
TDateTime Now();
TDateTime Date();
TDateTime Time();
void DefinirHorloge(std::function<TDateTime()> aHorloge);  // nullptr: system clock

// Monotonic milliseconds (durations, time-outs).
std::uint64_t TickCountMs();

// Formatting with the original tokens: d dd ddd dddd ddddd dddddd, m mm mmm
// mmmm (minutes after h), yy yyyy, h hh, n nn, s ss, z zzz, t tt, c, am/pm,
// a/p, ampm, '/' and ':' separators, "..." and '...' literals. French names.
std::string FormatDateTime(std::string_view aFormat, TDateTime aDate);
std::string DateToStr(TDateTime aDate);      // dd/mm/yyyy
std::string TimeToStr(TDateTime aDate);      // hh:nn:ss
std::string DateTimeToStr(TDateTime aDate);  // date, then the time when not midnight

// Parses "d/m/yyyy" (2-digit years: 50 years window) and "h:n[:s]".
bool TryStrToDate(std::string_view aTexte, TDateTime& aDate);
bool TryStrToTime(std::string_view aTexte, TDateTime& aTemps);
bool TryStrToDateTime(std::string_view aTexte, TDateTime& aDate);
TDateTime StrToDate(std::string_view aTexte);  // EConvertError on failure

// Unix seconds <-> TDateTime (no time zone change).
TDateTime UnixToDateTime(std::int64_t aSecondes);
std::int64_t DateTimeToUnix(TDateTime aDate);
