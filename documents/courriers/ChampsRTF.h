// The fields a letter's print computes rather than showing the result the
// word processor saved: the page number, the pages printed, the section's
// pages, today's date and time. A locked field (\fldlock) keeps its result.
#pragma once

#include <QDateTime>
#include <QString>

namespace TexteRiche_detail {
enum TChamp { chAucun, chPage, chPages, chPagesSection, chDate, chHeure };
// A field's kind from its instruction ("NUMPAGES \* MERGEFORMAT").
TChamp GenreChamp(const QString& aInstruction);
// A DATE or TIME field's text at aMoment: in its \@ picture (the word
// processor's tokens: d dd ddd dddd, M MM MMM MMMM, yy yyyy, h hh H HH, m mm,
// s ss, AM/PM am/pm, 'text'), or the language's short date or time. Day and
// month names in French for a French language (\lang 1036 and its kin),
// in English otherwise.
QString TexteDate(const QString& aInstruction, const QDateTime& aMoment, int aLangue);
// A page number in a section's format (\pgndec, \pgnucrm, \pgnlcrm,
// \pgnucltr, \pgnlcltr).
enum TFormatPage { fpDecimal, fpRomainesMajuscules, fpRomainesMinuscules, fpLettresMajuscules, fpLettresMinuscules };
QString TexteNumeroPage(int aNumero, int aFormat);
}  // namespace TexteRiche_detail
