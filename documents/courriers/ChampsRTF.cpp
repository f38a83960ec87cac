/*
 * Works out the text of letter fields from their raw instruction. GenreChamp classes a field by
 * its first word, and TexteDate calls it again to pick a default when the instruction carries no
 * picture. TexteDate then walks the picture once from left to right, turning each run of one
 * repeated letter into a part of the date or time. TexteNumeroPage stands apart and needs only a
 * number and a format. Nothing is kept between calls but constant name tables.
 */
#include "documents/courriers/ChampsRTF.h"

#include <QStringList>
#include <array>

namespace TexteRiche_detail {
namespace {
// The low ten bits of a Windows language identifier hold the primary language, so 1036 (0x40C) and
// 2060 (0x80C) both give 0x0C whatever the country.
bool Francais(int aLangue) { return (aLangue & 0x3ff) == 0x0c; }

// The argument of the \@ switch: quoted, or up to the next space.
QString Image(const QString& aInstruction) {
  const qsizetype i = aInstruction.indexOf(QLatin1String("\\@"));
  if (i < 0) return {};
  QString r = aInstruction.mid(i + 2).trimmed();
  if (r.startsWith(QLatin1Char('"'))) {
    const qsizetype f = r.indexOf(QLatin1Char('"'), 1);
    // A missing closing quote takes all the rest as the picture.
    return f < 0 ? r.mid(1) : r.mid(1, f - 1);
  }
  return r.section(QLatin1Char(' '), 0, 0);
}

// Pads but never cuts: 7 on two digits gives "07".
QString Nombre(int n, int aChiffres) { return QString::number(n).rightJustified(aChiffres, QLatin1Char('0')); }
}  // namespace

TChamp GenreChamp(const QString& aInstruction) {
  // Trimmed first, since a leading space would make the first word empty. The whole word is
  // compared, in any case, so NUMPAGES is not taken for PAGE.
  const QString m = aInstruction.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
  if (m == QLatin1String("PAGE")) return chPage;
  if (m == QLatin1String("NUMPAGES")) return chPages;
  if (m == QLatin1String("SECTIONPAGES")) return chPagesSection;
  if (m == QLatin1String("DATE")) return chDate;
  if (m == QLatin1String("TIME")) return chHeure;
  return chAucun;
}

QString TexteDate(const QString& aInstruction, const QDateTime& aMoment, int aLangue) {
  const bool lFr = Francais(aLangue);
  static const std::array<const char16_t*, 7> lJoursFr = {u"lundi", u"mardi",    u"mercredi", u"jeudi",
                                                          u"vendredi", u"samedi", u"dimanche"};
  static const std::array<const char16_t*, 7> lJoursFrCourts = {u"lun.", u"mar.", u"mer.", u"jeu.",
                                                                u"ven.", u"sam.", u"dim."};
  static const std::array<const char16_t*, 7> lJoursEn = {u"Monday", u"Tuesday",  u"Wednesday", u"Thursday",
                                                          u"Friday", u"Saturday", u"Sunday"};
  static const std::array<const char16_t*, 12> lMoisFr = {u"janvier", u"février",  u"mars",     u"avril",
                                                          u"mai",     u"juin",     u"juillet",  u"août",
                                                          u"septembre", u"octobre", u"novembre", u"décembre"};
  static const std::array<const char16_t*, 12> lMoisFrCourts = {u"janv.", u"févr.", u"mars", u"avr.",
                                                                u"mai",   u"juin",  u"juil.", u"août",
                                                                u"sept.", u"oct.",  u"nov.",  u"déc."};
  static const std::array<const char16_t*, 12> lMoisEn = {u"January", u"February", u"March",     u"April",
                                                          u"May",     u"June",     u"July",      u"August",
                                                          u"September", u"October", u"November", u"December"};
  QString lImage = Image(aInstruction);
  // No \@ switch and an empty picture end up here alike; every kind but TIME gets the date.
  if (lImage.isEmpty()) {
    const bool lHeure = GenreChamp(aInstruction) == chHeure;
    lImage = lHeure ? (lFr ? QStringLiteral("HH:mm") : QStringLiteral("h:mm AM/PM"))
                    : (lFr ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("M/d/yyyy"));
  }
  const QDate d = aMoment.date();
  const QTime t = aMoment.time();
  // Qt counts days from Monday = 1 and months from 1, the tables from 0. aMoment must be valid: an
  // invalid date gives 0, hence an index of -1.
  const int lJour = d.dayOfWeek() - 1, lMois = d.month() - 1;
  QString r;
  for (qsizetype i = 0; i < lImage.size();) {
    const QChar c = lImage[i];
    // Quoted text is copied without its quotes; left unclosed, it runs to the end.
    if (c == QLatin1Char('\'')) {
      const qsizetype f = lImage.indexOf(QLatin1Char('\''), i + 1);
      r += lImage.mid(i + 1, (f < 0 ? lImage.size() : f) - i - 1);
      i = f < 0 ? lImage.size() : f + 1;
      continue;
    }
    // Tested before the letter runs, or the M's would be read as months. The first letter sets the
    // case: "am/pm" at 15:00 gives "pm".
    if (lImage.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
      const bool lMajuscules = lImage[i].isUpper();
      const QString x = t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
      r += lMajuscules ? x : x.toLower();
      i += 5;
      continue;
    }
    qsizetype n = 1;
    while (i + n < lImage.size() && lImage[i + n] == c) ++n;
    // M and m (month, minute) and H and h (24 and 12 hours) differ by case; d, y and s do not.
    const char16_t u = c.unicode();
    if (u == 'd' || u == 'D') {
      // English short names are the first three letters of the full ones; French ones have their
      // own table, whose entries are all shorter than 10.
      r += n == 1   ? QString::number(d.day())
           : n == 2 ? Nombre(d.day(), 2)
           : n == 3 ? QString::fromUtf16(lFr ? lJoursFrCourts[lJour] : lJoursEn[lJour]).left(lFr ? 10 : 3)
                    : QString::fromUtf16(lFr ? lJoursFr[lJour] : lJoursEn[lJour]);
    } else if (u == 'M') {
      r += n == 1   ? QString::number(d.month())
           : n == 2 ? Nombre(d.month(), 2)
           : n == 3 ? QString::fromUtf16(lFr ? lMoisFrCourts[lMois] : lMoisEn[lMois]).left(lFr ? 10 : 3)
                    : QString::fromUtf16(lFr ? lMoisFr[lMois] : lMoisEn[lMois]);
    } else if (u == 'y' || u == 'Y') {
      // 2005 gives "05" for y or yy, "2005" from three letters on.
      r += n <= 2 ? Nombre(d.year() % 100, 2) : Nombre(d.year(), 4);
    } else if (u == 'h') {
      // Midnight and noon both show 12; 13 shows 1.
      const int h = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
      r += n == 1 ? QString::number(h) : Nombre(h, 2);
    } else if (u == 'H') {
      r += n == 1 ? QString::number(t.hour()) : Nombre(t.hour(), 2);
    } else if (u == 'm') {
      r += n == 1 ? QString::number(t.minute()) : Nombre(t.minute(), 2);
    } else if (u == 's' || u == 'S') {
      r += n == 1 ? QString::number(t.second()) : Nombre(t.second(), 2);
    } else {
      r += lImage.mid(i, n);
    }
    i += n;
  }
  return r;
}

QString TexteNumeroPage(int aNumero, int aFormat) {
  // Zero and negatives have no Roman or letter form.
  if (aFormat == fpDecimal || aNumero <= 0) return QString::number(aNumero);
  if (aFormat == fpRomainesMajuscules || aFormat == fpRomainesMinuscules) {
    // Past 3999 the word processor repeats M.
    static const std::array<std::pair<int, const char*>, 13> lValeurs = {
        {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
         {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}}};
    QString r;
    int n = std::min(aNumero, 32767);
    // Largest value first, with the subtractive pairs in the table: 1994 takes M, CM, XC, IV.
    for (const auto& [v, s] : lValeurs)
      while (n >= v) r += QLatin1String(s), n -= v;
    return aFormat == fpRomainesMinuscules ? r.toLower() : r;
  }
  // A, B ... Z, AA, BB ... ZZ, AAA ...
  const int n = std::min(aNumero, 32767);
  // Counted from n - 1 so that 26 stays Z: 28 gives 27 % 26 = 1, B, repeated 27 / 26 + 1 = 2
  // times, "BB".
  const QChar c(static_cast<char16_t>((aFormat == fpLettresMajuscules ? u'A' : u'a') + (n - 1) % 26));
  return QString((n - 1) / 26 + 1, c);
}
}  // namespace TexteRiche_detail
