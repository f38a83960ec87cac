/*
 * Compares texts in French order and reduces the result to -1, 0 or 1. Windows-1252 and UTF-16
 * input is first turned into QString, then handed to a collator chosen by case mode. The text
 * comparison uses the strings as they are; the word comparison runs a first pass without hyphens
 * and apostrophes, and a second on the full strings only for a tie.
 */
#include "core/Collation.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include "platform/Cp1252.h"

namespace Collation_detail {

// Each thread builds its own pair on first use; the reference returned belongs to the calling
// thread.
QCollator& Collateur(bool aIgnorerCasse)
{
  // QCollator is not safe to share between threads.
  thread_local QCollator lSensible = [] {
    QCollator c(QLocale(QLocale::French, QLocale::France));
    c.setCaseSensitivity(Qt::CaseSensitive);
    return c;
  }();
  thread_local QCollator lInsensible = [] {
    QCollator c(QLocale(QLocale::French, QLocale::France));
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  return aIgnorerCasse ? lInsensible : lSensible;
}

QString VersQString(std::string_view aTexte)
{
  QString lResultat;
  lResultat.reserve(qsizetype(aTexte.size()));
  // Read as unsigned so that bytes from 80 up give 128 to 255 and not negative values. Each byte
  // yields one UTF-16 unit, for example 80 to U+20AC.
  for (unsigned char c : aTexte)
    lResultat.append(QChar(char16_t(Cp1252VersUnicode(c))));
  return lResultat;
}

int Signe(int aValeur) { return aValeur < 0 ? -1 : (aValeur > 0 ? 1 : 0); }

// Removes only the ASCII hyphen and the straight apostrophe; a typographic one such as U+2019
// stays.
QString SansTraitsNiApostrophes(const QString& aTexte)
{
  QString lResultat = aTexte;
  lResultat.remove(QChar(u'-'));
  lResultat.remove(QChar(u'\''));
  return lResultat;
}

int ComparerMots(const QString& aA, const QString& aB, bool aIgnorerCasse)
{
  QCollator& lCollateur = Collateur(aIgnorerCasse);
  const int r = lCollateur.compare(SansTraitsNiApostrophes(aA), SansTraitsNiApostrophes(aB));
  // "co-op" against "coa" is settled by "coop" against "coa", giving 1. "co-op" against "coop"
  // ties at first, so the full texts decide.
  return Signe(r != 0 ? r : lCollateur.compare(aA, aB));
}

}  // namespace Collation_detail

int ComparerTexteLocale(std::string_view aA, std::string_view aB, bool aIgnorerCasse)
{
  using namespace Collation_detail;
  return Signe(Collateur(aIgnorerCasse).compare(VersQString(aA), VersQString(aB)));
}

int ComparerTexteLocale(std::u16string_view aA, std::u16string_view aB, bool aIgnorerCasse)
{
  using namespace Collation_detail;
  // The length is passed because a view need not end with a zero.
  QString lA = QString::fromUtf16(aA.data(), qsizetype(aA.size()));
  QString lB = QString::fromUtf16(aB.data(), qsizetype(aB.size()));
  return Signe(Collateur(aIgnorerCasse).compare(lA, lB));
}

int ComparerMotsLocale(std::string_view aA, std::string_view aB, bool aIgnorerCasse)
{
  using namespace Collation_detail;
  return ComparerMots(VersQString(aA), VersQString(aB), aIgnorerCasse);
}

int ComparerMotsLocale(std::u16string_view aA, std::u16string_view aB, bool aIgnorerCasse)
{
  using namespace Collation_detail;
  return ComparerMots(QString::fromUtf16(aA.data(), qsizetype(aA.size())),
                      QString::fromUtf16(aB.data(), qsizetype(aB.size())), aIgnorerCasse);
}
