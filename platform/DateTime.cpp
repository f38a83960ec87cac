/*
 * Converts between TDateTime, a double holding days since 1899-12-30 with the time of day as its
 * fraction, and calendar fields, text and Unix seconds. Decoding passes through VersHorodatage,
 * which splits the double into a day number and milliseconds; TryEncodeDate and TryEncodeTime go
 * the other way. Formater interprets format strings and calls itself for specifiers that stand for
 * a whole date or time. Now reads a replaceable clock kept behind a mutex, and parsing a date with
 * a short or absent year depends on that clock too.
 */
#include "platform/DateTime.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/Exceptions.h"

namespace DateTime_detail {

constexpr int kDateDelta = 693594;  // days from 0001-01-01 to 1899-12-30
constexpr int kMsParJour = 86400000;

// Sunday comes first, to match DayOfWeek(dt) - 1 as the index.
const char* const kJoursCourts[7] = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};
const char* const kJoursLongs[7] = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
// Names are 1252 bytes. The octal \351 is needed before 'c', because \xE9c would read the 'c' as
// another hex digit.
const char* const kMoisCourts[12] = {"janv.", "f\xE9vr.", "mars", "avr.", "mai", "juin",
                                     "juil.", "ao\xFBt", "sept.", "oct.", "nov.", "d\351c."};
const char* const kMoisLongs[12] = {"janvier", "f\xE9vrier", "mars", "avril", "mai", "juin",
                                    "juillet", "ao\xFBt", "septembre", "octobre", "novembre", "d\351cembre"};
constexpr const char* kDateCourte = "dd/mm/yyyy";
constexpr const char* kDateLongue = "dddd d mmmm yyyy";
constexpr const char* kHeureCourte = "hh:nn";
constexpr const char* kHeureLongue = "hh:nn:ss";

struct Horodatage {
  int Jour;   // days since 0001-01-01, plus one
  int Milli;  // ms of the day
};

// The fraction counts forward as a magnitude even for negative dates: -1.25 is day -1 at 06:00,
// not 18:00.
Horodatage VersHorodatage(TDateTime d) {
  double jours = std::trunc(d);
  // Rounding to the nearest millisecond absorbs the binary error of the fraction, which truncation
  // would show as a time one millisecond early.
  long long ms = std::llround(std::fabs(d - jours) * kMsParJour);
  if (ms >= kMsParJour) {  // rounding reached the next day
    ms -= kMsParJour;
    jours += d < 0 ? -1 : 1;
  }
  // The test is negated so that NaN, for which both comparisons are false, also ends up as day 0.
  // The bounds keep the conversion to int in range.
  if (!(jours > -1e9 && jours < 1e9)) jours = 0;  // NaN, infinities, absurd values
  return {static_cast<int>(jours) + kDateDelta, static_cast<int>(ms)};
}

// A static inside the function is built on first use, so the clock can be used during the
// initialisation of other globals.
std::mutex& VerrouHorloge() {
  static std::mutex sVerrou;
  return sVerrou;
}
std::function<TDateTime()>& Horloge() {
  static std::function<TDateTime()> sHorloge;
  return sHorloge;
}

TDateTime HorlogeSysteme() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  time_t secondes = ts.tv_sec;
  // Now therefore returns local wall time, which can jump when daylight saving changes.
  localtime_r(&secondes, &local);
  TDateTime d = 0;
  TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, d);
  TDateTime t = 0;
  // tm_sec may be 60 on a leap second. TryEncodeTime would refuse it and leave t at 0, turning the
  // time into midnight.
  TryEncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(ts.tv_nsec / 1000000), t);
  return d + t;
}

void Ajouter2(std::string& s, int v) {
  s.push_back(static_cast<char>('0' + (v / 10) % 10));
  s.push_back(static_cast<char>('0' + v % 10));
}

// Pads with zeros up to chiffres digits but does not cut longer numbers: 7 on 3 digits gives 007.
void AjouterNombre(std::string& s, int v, int chiffres) {
  std::string n = std::to_string(v < 0 ? -v : v);
  if (v < 0) s.push_back('-');
  for (int i = static_cast<int>(n.size()); i < chiffres; ++i) s.push_back('0');
  s += n;
}

char Maj(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool CommencePar(std::string_view f, std::size_t i, std::string_view motif) {
  // The subtraction is unsigned, so i must not exceed f.size().
  if (f.size() - i < motif.size()) return false;
  for (std::size_t k = 0; k < motif.size(); ++k)
    if (Maj(f[i + k]) != Maj(motif[k])) return false;
  return true;
}

// Appends to s, so a nested format lands in place. profondeur bounds the recursion started by the
// composite specifiers.
void Formater(std::string& s, std::string_view f, TDateTime dt, int profondeur) {
  if (profondeur > 2) return;
  int annee = 0, mois = 0, jour = 0, heure = 0, minute = 0, seconde = 0, milli = 0;
  DecodeDate(dt, annee, mois, jour);
  DecodeTime(dt, heure, minute, seconde, milli);
  // 12-hour clock when an am/pm marker is present.
  bool douze = false;
  {
    // The whole format is scanned first because the hour usually precedes its marker: "hh:nn
    // am/pm" at 13:05 gives "01:05 pm". Quoted text is skipped so that a marker inside it has no
    // effect.
    bool dansLitteral = false;
    char delim = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
      if (dansLitteral) {
        if (f[i] == delim) dansLitteral = false;
      } else if (f[i] == '"' || f[i] == '\'') {
        dansLitteral = true;
        delim = f[i];
      } else if (CommencePar(f, i, "am/pm") || CommencePar(f, i, "a/p")) {
        douze = true;
      }
    }
  }
  // Last letter specifier seen, used to tell months from minutes. Separators leave it alone, so
  // "hh:mm" prints minutes while "dd/mm" prints the month.
  char dernier = ' ';
  std::size_t i = 0;
  while (i < f.size()) {
    const char depart = f[i];
    char jeton = Maj(depart);
    if (jeton >= 'A' && jeton <= 'Z') {
      if (jeton == 'M' && dernier == 'H') jeton = 'N';
      dernier = jeton;
    }
    // Number of format characters this pass consumes; it starts at 1 so the loop moves forward.
    std::size_t n = 1;
    auto compter = [&] {
      while (i + n < f.size() && Maj(f[i + n]) == Maj(depart)) ++n;
    };
    switch (jeton) {
      case 'Y':
        compter();
        if (n <= 2) Ajouter2(s, annee % 100);
        else AjouterNombre(s, annee, 4);
        break;
      case 'M':
        compter();
        // The index (mois + 11) % 12 maps January to 0, and also keeps month 0, from a date that
        // cannot be decoded, inside the table.
        if (n == 1) AjouterNombre(s, mois, 1);
        else if (n == 2) Ajouter2(s, mois);
        else if (n == 3) s += kMoisCourts[(mois + 11) % 12];
        else s += kMoisLongs[(mois + 11) % 12];
        break;
      case 'D':
        compter();
        if (n == 1) AjouterNombre(s, jour, 1);
        else if (n == 2) Ajouter2(s, jour);
        else if (n == 3) s += kJoursCourts[DayOfWeek(dt) - 1];
        else if (n == 4) s += kJoursLongs[DayOfWeek(dt) - 1];
        else if (n == 5) Formater(s, kDateCourte, dt, profondeur + 1);
        else Formater(s, kDateLongue, dt, profondeur + 1);
        break;
      case 'H': {
        compter();
        int h = heure;
        // On a 12-hour clock, hours 0 and 12 both show as 12, and 13 shows as 1.
        if (douze) {
          h %= 12;
          if (h == 0) h = 12;
        }
        if (n == 1) AjouterNombre(s, h, 1);
        else Ajouter2(s, h);
        break;
      }
      case 'N':
        // "m" counted as minutes: take the run of the original letter.
        compter();
        if (n == 1) AjouterNombre(s, minute, 1);
        else Ajouter2(s, minute);
        break;
      case 'S':
        compter();
        if (n == 1) AjouterNombre(s, seconde, 1);
        else Ajouter2(s, seconde);
        break;
      case 'Z':
        compter();
        AjouterNombre(s, milli, n == 1 ? 1 : 3);
        break;
      case 'T':
        compter();
        Formater(s, n == 1 ? kHeureCourte : kHeureLongue, dt, profondeur + 1);
        break;
      case 'C':
        // The run is not counted, so each 'c' expands separately. The time is left out when hour,
        // minute and second are all zero, even if milliseconds are not.
        Formater(s, kDateCourte, dt, profondeur + 1);
        if (heure || minute || seconde) {
          s.push_back(' ');
          Formater(s, kHeureLongue, dt, profondeur + 1);
        }
        break;
      case 'A':
        if (CommencePar(f, i, "am/pm")) {
          const bool pm = heure >= 12;
          // The case of the marker's first letter selects the case of the output.
          const bool minus = f[i] == 'a';
          s += pm ? (minus ? "pm" : "PM") : (minus ? "am" : "AM");
          n = 5;
        } else if (CommencePar(f, i, "a/p")) {
          const bool pm = heure >= 12;
          const bool minus = f[i] == 'a';
          s += pm ? (minus ? "p" : "P") : (minus ? "a" : "A");
          n = 3;
        } else if (CommencePar(f, i, "ampm")) {
          n = 4;  // French settings have empty am/pm texts
        } else {
          s.push_back(depart);
        }
        break;
      case '/':
        s.push_back('/');
        break;
      case ':':
        s.push_back(':');
        break;
      case '"':
      case '\'': {
        std::size_t j = i + 1;
        while (j < f.size() && f[j] != depart) s.push_back(f[j++]);
        // Skips both quotes and the text between them. Without a closing quote the literal runs to
        // the end of the format.
        n = (j < f.size() ? j + 1 : j) - i;
        break;
      }
      default:
        s.push_back(depart);
        break;
    }
    i += n;
  }
}

// Skips blanks, then reads at most maxChiffres digits, which also keeps v from overflowing. A
// surplus digit stays at i, where the callers' checks for a separator or the end reject it.
bool LireEntier(std::string_view t, std::size_t& i, int& v, int maxChiffres) {
  while (i < t.size() && t[i] == ' ') ++i;
  int chiffres = 0;
  v = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9' && chiffres < maxChiffres) {
    v = v * 10 + (t[i] - '0');
    ++i;
    ++chiffres;
  }
  return chiffres > 0;
}

}  // namespace DateTime_detail

bool IsLeapYear(int a) { return (a % 4 == 0) && ((a % 100 != 0) || (a % 400 == 0)); }

// Returns 0 for an invalid month.
int DaysInMonth(int a, int m) {
  static const int kJours[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return (m == 2 && IsLeapYear(a)) ? 29 : kJours[m - 1];
}

bool TryEncodeDate(int a, int m, int j, TDateTime& d) {
  if (a < 1 || a > 9999 || m < 1 || m > 12 || j < 1 || j > DaysInMonth(a, m)) return false;
  int jours = j;
  for (int k = 1; k < m; ++k) jours += DaysInMonth(a, k);
  const int i = a - 1;
  // Whole days before the year, plus the day within it. For 1900-01-01 this is 693595 + 1 - 693594
  // = 2.
  d = static_cast<double>(i * 365 + i / 4 - i / 100 + i / 400 + jours - DateTime_detail::kDateDelta);
  return true;
}

bool TryEncodeTime(int h, int n, int s, int ms, TDateTime& t) {
  if (h < 0 || h > 24 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999) return false;
  // 24:00:00.000 is accepted as the end of the day and gives exactly 1.0; 24:01 is refused.
  if (h == 24 && (n || s || ms)) return false;
  t = (h * 3600000.0 + n * 60000.0 + s * 1000.0 + ms) / DateTime_detail::kMsParJour;
  return true;
}

TDateTime EncodeDate(int a, int m, int j) {
  TDateTime d;
  if (!TryEncodeDate(a, m, j, d)) throw EConvertError("Argument incorrect pour le codage de date");
  return d;
}

TDateTime EncodeTime(int h, int n, int s, int ms) {
  TDateTime t;
  if (!TryEncodeTime(h, n, s, ms, t)) throw EConvertError("Argument incorrect pour le codage de l'heure");
  return t;
}

void DecodeDate(TDateTime d, int& a, int& m, int& j) {
  int t = DateTime_detail::VersHorodatage(d).Jour;
  // Days before 0001-01-01 have no calendar form here and decode to zeros.
  if (t <= 0) {
    a = m = j = 0;
    return;
  }
  // From here t is zero-based, and it is cut into cycles of 400, 100, 4 and 1 years.
  --t;
  int y = 1;
  while (t >= 146097) { t -= 146097; y += 400; }
  int i = t / 36524;
  int reste = t % 36524;
  // The last day of a 400-year cycle, 146096, divides into 4 centuries with 0 left. It belongs to
  // the fourth century, as its day 36524.
  if (i == 4) { i = 3; reste += 36524; }
  y += i * 100;
  i = reste / 1461;
  reste %= 1461;
  y += i * 4;
  i = reste / 365;
  reste %= 365;
  // The same correction for 31 December of a leap year: day 1460 gives 4 and 0, which becomes year
  // index 3, day 365.
  if (i == 4) { i = 3; reste += 365; }
  y += i;
  int mois = 1;
  while (reste >= DaysInMonth(y, mois)) {
    reste -= DaysInMonth(y, mois);
    ++mois;
  }
  a = y;
  m = mois;
  j = reste + 1;
}

void DecodeTime(TDateTime d, int& h, int& n, int& s, int& ms) {
  int t = DateTime_detail::VersHorodatage(d).Milli;
  h = t / 3600000;
  t %= 3600000;
  n = t / 60000;
  t %= 60000;
  s = t / 1000;
  ms = t % 1000;
}

int DayOfWeek(TDateTime d) {
  const int j = DateTime_detail::VersHorodatage(d).Jour;
  // 1 is Sunday and 7 Saturday. Day 1 (0001-01-01) gives 2, a Monday. Adding 7 brings negative
  // remainders back into range.
  return ((j % 7) + 7) % 7 + 1;
}

TDateTime Now() {
  std::function<TDateTime()> h;
  {
    std::lock_guard<std::mutex> v(DateTime_detail::VerrouHorloge());
    // The function is copied under the lock and called after its release, so a clock that itself
    // calls Now or DefinirHorloge does not deadlock.
    h = DateTime_detail::Horloge();
  }
  return h ? h() : DateTime_detail::HorlogeSysteme();
}

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
  // A single reading serves both terms; two calls could fall on either side of midnight.
  const TDateTime n = Now();
  return n - std::trunc(n);
}

// Passing an empty function brings back the system clock.
void DefinirHorloge(std::function<TDateTime()> aHorloge) {
  std::lock_guard<std::mutex> v(DateTime_detail::VerrouHorloge());
  DateTime_detail::Horloge() = std::move(aHorloge);
}

// The monotonic clock ignores changes to the wall time, so use differences between two readings,
// not the value as a date.
std::uint64_t TickCountMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}

std::string FormatDateTime(std::string_view aFormat, TDateTime aDate) {
  std::string s;
  if (aFormat.empty()) aFormat = "c";
  DateTime_detail::Formater(s, aFormat, aDate, 0);
  return s;
}

std::string DateToStr(TDateTime d) { return FormatDateTime(DateTime_detail::kDateCourte, d); }
std::string TimeToStr(TDateTime d) { return FormatDateTime(DateTime_detail::kHeureLongue, d); }
std::string DateTimeToStr(TDateTime d) { return FormatDateTime("c", d); }

bool TryStrToDate(std::string_view t, TDateTime& d) {
  std::size_t i = 0;
  int j, m, a;
  if (!DateTime_detail::LireEntier(t, i, j, 2) || i >= t.size() || t[i] != '/') return false;
  ++i;
  if (!DateTime_detail::LireEntier(t, i, m, 2)) return false;
  if (i < t.size() && t[i] == '/') {
    ++i;
    const std::size_t debut = i;
    if (!DateTime_detail::LireEntier(t, i, a, 4)) return false;
    if (i - debut <= 2) {
      // Two-digit year: the century that puts it within 50 years of now.
      int ac, mc, jc;
      DecodeDate(Now(), ac, mc, jc);
      // With the current year 2024, 70 stays 2070, while 80 becomes 2080, exceeds 2074 and drops
      // to 1980. In 2060, 05 moves up from 2005 to 2105.
      const int siecle = ac - ac % 100;
      a += siecle;
      if (a > ac + 50) a -= 100;
      else if (a <= ac - 50) a += 100;
    }
  } else {
    int jc, mc;
    // Without a year the current one applies, so "29/02" is valid only in a leap year.
    DecodeDate(Now(), a, mc, jc);
  }
  while (i < t.size() && t[i] == ' ') ++i;
  if (i != t.size()) return false;
  return TryEncodeDate(a, m, j, d);
}

bool TryStrToTime(std::string_view t, TDateTime& r) {
  std::size_t i = 0;
  // Seconds are optional and stay 0 for a text such as "14:30".
  int h, n, s = 0;
  if (!DateTime_detail::LireEntier(t, i, h, 2) || i >= t.size() || t[i] != ':') return false;
  ++i;
  if (!DateTime_detail::LireEntier(t, i, n, 2)) return false;
  if (i < t.size() && t[i] == ':') {
    ++i;
    if (!DateTime_detail::LireEntier(t, i, s, 2)) return false;
  }
  while (i < t.size() && t[i] == ' ') ++i;
  if (i != t.size()) return false;
  return TryEncodeTime(h, n, s, 0, r);
}

bool TryStrToDateTime(std::string_view t, TDateTime& r) {
  const auto espace = t.find(' ');
  // A single word may be a date or a time; a time alone gives a value on day 0.
  if (espace == std::string_view::npos) {
    if (TryStrToDate(t, r)) return true;
    return TryStrToTime(t, r);
  }
  // Parsed into locals so that r is written only when both halves are valid.
  TDateTime d, h;
  if (!TryStrToDate(t.substr(0, espace), d)) return false;
  if (!TryStrToTime(t.substr(espace + 1), h)) return false;
  r = d + h;
  return true;
}

TDateTime StrToDate(std::string_view t) {
  TDateTime d;
  if (!TryStrToDate(t, d))
    throw EConvertError("'" + std::string(t) + "' n'est pas une date correcte");
  return d;
}

// No time zone shift is applied: the result is in the same zone as the seconds given, UTC for a
// true Unix time.
TDateTime UnixToDateTime(std::int64_t s) { return UnixDateDelta + static_cast<double>(s) / SecondesParJour; }

std::int64_t DateTimeToUnix(TDateTime d) {
  // Rounds because a second is not an exact binary fraction of a day; truncation could lose one
  // second on the way back.
  return static_cast<std::int64_t>(std::llround((d - UnixDateDelta) * SecondesParJour));
}
