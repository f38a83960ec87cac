/*
 * Carries the edits made in a letter's QTextDocument view back into its RTF bytes, leaving the
 * bytes outside those edits as they were. CarteEdition runs on the freshly built view: it numbers
 * tables and cells through format properties, then records for each character a key, a formatting
 * and the byte offset where text typed before it belongs. After the edits, Reporter computes keys
 * and formattings again, lines the new characters up with the old ones and turns the differences
 * into byte replacements sorted by offset. Both need the same source bytes and character list, and
 * Reporter returns nothing rather than guess a place. Apparence stands apart and describes how a
 * view looks, character by character.
 */
#include "documents/courriers/ReportEditions.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>
#include <algorithm>
#include <functional>
#include <map>

#include "documents/courriers/JetonsRTF.h"
#include "documents/courriers/TexteRicheInterne.h"

namespace ReportEditions_detail {
using namespace TexteRiche_detail;

// Each character of the view has a key that says what it is: its text, a
// picture's name, a table cell's identity (given when the view is built), so
// that the view after an edit lines up with the view as built.
constexpr size_t AlignementMax = 4u << 20;  // cells compared when the edits are scattered

// Goes down into child frames, so tables nested in cells are visited as well, after the table that
// holds them.
void ParcourirTables(QTextFrame* aCadre, const std::function<void(QTextTable*)>& aAction) {
  for (QTextFrame* f : aCadre->childFrames()) {
    if (auto* t = qobject_cast<QTextTable*>(f)) aAction(t);
    ParcourirTables(f, aAction);
  }
}

// Gives one key per position: "a" for a letter, the object character plus the name for a picture,
// "C12" for the mark that opens cell 12. The positions come from Qt's raw text, where table marks
// take up a character each, so they match document positions.
std::vector<QString> ClesDe(QTextDocument& d, size_t n) {
  const QString t = d.toRawText();
  std::vector<QString> r(n);
  for (size_t i = 0; i < n && i < static_cast<size_t>(t.size()); ++i) r[i] = QString(t[static_cast<qsizetype>(i)]);
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) {
        // The name keeps two pictures apart; with the object character alone, deleting the first
        // of two could line up as deleting the second.
        const QString lNom = it.fragment().charFormat().toImageFormat().name();
        for (int p = it.fragment().position(); p < it.fragment().position() + it.fragment().length(); ++p)
          if (static_cast<size_t>(p) < n) r[static_cast<size_t>(p)] += lNom;
      }
  ParcourirTables(d.rootFrame(), [&](QTextTable* t) {
    const QString lTable = QStringLiteral("T%1").arg(t->format().intProperty(ProprieteTable));
    // The table's marks lie just outside its first and last positions, hence the extra one at both
    // ends.
    for (int p = t->firstPosition() - 1; p <= t->lastPosition() + 1; ++p)
      if (p >= 0 && static_cast<size_t>(p) < n && r[static_cast<size_t>(p)].size() == 1 &&
          (r[static_cast<size_t>(p)][0].unicode() == 0xFDD0 || r[static_cast<size_t>(p)][0].unicode() == 0xFDD1))
        r[static_cast<size_t>(p)] += lTable;
    for (int l = 0; l < t->rows(); ++l)
      for (int k = 0; k < t->columns(); ++k) {
        const QTextTableCell c = t->cellAt(l, k);
        // The mark before a cell's first position opens the cell. For the top left cell it is also
        // the table's first character, so this key replaces the table key given above, and only
        // the closing mark still carries the table's number.
        const int p = c.firstPosition() - 1;
        if (p >= 0 && static_cast<size_t>(p) < n)
          r[static_cast<size_t>(p)] = QStringLiteral("C%1").arg(c.format().intProperty(ProprieteCellule));
      }
  });
  return r;
}

// A character's formatting as the bytes give it: what a format leaves unset
// is the letter's default (12 points, its first font).
QString CleNormale(const QTextCharFormat& f, const QString& aFamille) {
  const QStringList l = f.fontFamilies().toStringList();
  // Sizes are compared in half-points, the unit of \fs, and rounded: 10.5 points gives 21.
  const int lTaille = f.fontPointSize() > 0 ? static_cast<int>(f.fontPointSize() * 2 + 0.5) : TailleDefaut;
  // Bold, italic, underline and strike-out as four digits, then size, family and colour:
  // "1000|24|Arial|#ff0000" is bold red Arial at 12 points. OuvertureGroupe takes this string
  // apart, so the two must change together.
  return QStringLiteral("%1%2%3%4|%5|%6|%7")
      .arg(f.fontWeight() >= QFont::Bold)
      .arg(f.fontItalic())
      .arg(f.fontUnderline())
      .arg(f.fontStrikeOut())
      .arg(lTaille)
      .arg(l.isEmpty() || l.first().isEmpty() ? aFamille : l.first())
      .arg(f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name() : QString());
}

// Only characters inside fragments get a formatting. Paragraph and table marks keep an empty
// string, which Reporter relies on to split runs at paragraph ends.
std::vector<QString> FormatsNormaux(const QTextDocument& d, size_t n, const QString& aFamille) {
  std::vector<QString> r(n);
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      const QString k = CleNormale(fr.charFormat(), aFamille);
      for (int i = fr.position(); i < fr.position() + fr.length() && static_cast<size_t>(i) < n; ++i)
        r[static_cast<size_t>(i)] = k;
    }
  return r;
}

}  // namespace ReportEditions_detail

namespace TexteRiche_detail {
using namespace ReportEditions_detail;

// Unlike the keys, this uses no table, cell or picture identity, so views built separately can be
// compared. The document's final paragraph mark is not counted.
std::vector<QString> Apparence(const QTextDocument& d, const QString& aFamille) {
  const size_t n = static_cast<size_t>(std::max(0, d.characterCount() - 1));
  const QString t = d.toRawText();
  std::vector<QString> r = FormatsNormaux(d, n, aFamille);
  for (size_t i = 0; i < n && i < static_cast<size_t>(t.size()); ++i) {
    const char16_t c = t[static_cast<qsizetype>(i)].unicode();
    if (c == QChar::ParagraphSeparator || c == 0xFDD0 || c == 0xFDD1) r[i].clear();
    r[i].prepend(QChar(c));
  }
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat() && static_cast<size_t>(it.fragment().position()) < n) {
        const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
        // A picture is described by its size alone; its name is left out.
        r[static_cast<size_t>(it.fragment().position())] = QStringLiteral("image %1x%2").arg(f.width()).arg(f.height());
      }
    // Paragraph settings hang on the paragraph's first character, which is its own mark when the
    // paragraph is empty. An empty last paragraph starts at n and has no entry.
    if (static_cast<size_t>(b.position()) < n)
      r[static_cast<size_t>(b.position())] += QStringLiteral("|%1|%2")
                                                  .arg(static_cast<int>(b.blockFormat().alignment()))
                                                  .arg(FormatLu(b.blockFormat()).leftMargin());
  }
  return r;
}

}  // namespace TexteRiche_detail

namespace ReportEditions_detail {
// A character whose Debut equals Fin exists only in the view and has no bytes to wrap or delete.
bool EstTexte(const TCaractereRTF& c) {
  return c.Fin > c.Debut && c.C != QChar::ParagraphSeparator && c.C != QChar::ObjectReplacementCharacter;
}
bool EstStructure(char16_t c) { return c == QChar::ObjectReplacementCharacter || (c >= 0xFDD0 && c <= 0xFDEF); }

// The body's end: the root group's closing brace.
size_t FinDuCorps(std::string_view s) {
  // Depth is counted over tokens: in "{a{b}c}" it goes 1, 2, 1, 0 and the result is 6, the offset
  // of the last brace. Without a closing brace the end of the bytes is returned.
  int lProfondeur = 0;
  for (size_t i = 0; i < s.size();) {
    const TJeton j = LireJeton(s, i);
    if (j.Genre == GenreJeton::Ouvre) ++lProfondeur;
    if (j.Genre == GenreJeton::Ferme && --lProfondeur == 0) return j.Debut;
    i = j.Fin;
  }
  return s.size();
}

// A picture's bytes: its group, the wrapper that holds it and the
// alternative given for readers that cannot draw it.
std::pair<size_t, size_t> EtendueImage(std::string_view s, size_t aDebut, size_t aFin) {
  auto lBlanc = [](char c) { return c == '\r' || c == '\n' || c == ' '; };
  // Blanks around the group are skipped only to look for the wrapper; they join the range only
  // when a wrapper or an alternative is found beyond them.
  size_t d = aDebut, f = aFin;
  while (d > 0 && lBlanc(s[d - 1])) --d;
  size_t k = f;
  while (k < s.size() && lBlanc(s[k])) ++k;
  // The wrapper is taken only when its brace closes right after the picture; otherwise it holds
  // something else that must stay.
  if (d >= 11 && s.substr(d - 11, 11) == "{\\*\\shppict" && k < s.size() && s[k] == '}') {
    aDebut = d - 11;
    f = k + 1;
  }
  k = f;
  while (k < s.size() && lBlanc(s[k])) ++k;
  if (s.substr(k, 12) != "{\\nonshppict") return {aDebut, f};
  // The alternative goes up to its matching brace. If it never closes, it is left out of the
  // range.
  int lProfondeur = 0;
  for (size_t i = k; i < s.size();) {
    const TJeton j = LireJeton(s, i);
    if (j.Genre == GenreJeton::Ouvre) ++lProfondeur;
    if (j.Genre == GenreJeton::Ferme && --lProfondeur == 0) return {aDebut, j.Fin};
    i = j.Fin;
  }
  return {aDebut, f};
}

}  // namespace ReportEditions_detail

namespace TexteRiche_detail {
// The numbers sit in the formats, so they follow a table or cell when text around it moves. Both
// counts start at 1, because intProperty gives 0 for a property that is not set.
void IdentifierVue(QTextDocument& d, const std::vector<TLigneLue>& aLignes, const TTexteRiche::TStructure& s) {
  std::map<const QTextTable*, int> lTables;
  int lCellules = 0;
  for (const TLigneLue& l : aLignes) {
    // The size is read before the insertion, so the first table gets 1. Later rows of the same
    // table find the existing entry.
    auto [it, lNouvelle] = lTables.try_emplace(l.Table, static_cast<int>(lTables.size()) + 1);
    if (lNouvelle) {
      QTextTableFormat f = l.Table->format();
      f.setProperty(ProprieteTable, it->second);
      l.Table->setFormat(f);
    }
    for (int k = 0; k < l.Table->columns(); ++k) {
      QTextTableCell c = l.Table->cellAt(l.Ligne, k);
      QTextCharFormat f = c.format();
      f.setProperty(ProprieteCellule, ++lCellules);
      c.setFormat(f);
    }
  }
  // What a format leaves unset shows as the bytes would give it.
  const auto lPolice = s.Polices.find(0);
  QFont lDefaut = d.defaultFont();
  if (lPolice != s.Polices.end() && !lPolice->second.isEmpty()) lDefaut.setFamilies({lPolice->second});
  lDefaut.setPointSizeF(TailleDefaut / 2.0);
  d.setDefaultFont(lDefaut);
}

std::unique_ptr<TCarteEdition> CarteEdition(QTextDocument& d, const std::vector<TCaractereRTF>& aCarte,
                                            const std::vector<TLigneLue>& aLignes, const std::vector<QColor>& aCouleurs,
                                            std::string_view aSource, const TTexteRiche::TStructure& s) {
  // Must come before ClesDe and before the rows are recorded, since both read the numbers set
  // here.
  IdentifierVue(d, aLignes, s);
  auto r = std::make_unique<TCarteEdition>();
  const size_t n = aCarte.size();
  const auto lPolice = s.Polices.find(0);
  r->FamilleDefaut = lPolice == s.Polices.end() ? QString() : lPolice->second;
  r->Couleurs = aCouleurs;
  // One slot more than there are characters: slot n serves text typed after the last one.
  r->Insertion.assign(n + 1, std::string::npos);
  r->Contexte.assign(n + 1, QString());
  r->ApresTable.assign(n + 1, false);
  // The cells' ends and the tables' starts get their place in the bytes.
  std::map<QString, size_t> lFinsTables;  // by the key of a table's end: its last row's end
  for (const TLigneLue& l : aLignes) {
    const int lTable = l.Table->format().intProperty(ProprieteTable);
    TLigneVue v{l.Debut, l.Fin, {}};
    for (int k = 0; k < l.Table->columns(); ++k) {
      const QTextTableCell c = l.Table->cellAt(l.Ligne, k);
      v.Cellules.push_back(c.format().intProperty(ProprieteCellule));
      // The cell's last position is that of the mark following its content, so text typed at the
      // end of a cell is placed before the cell's end in the bytes, not in the next cell.
      const size_t p = static_cast<size_t>(c.lastPosition());
      if (static_cast<size_t>(k) < l.FinsCellules.size() && p <= n) {
        r->Insertion[p] = l.FinsCellules[static_cast<size_t>(k)];
        r->Contexte[p] = CleNormale(l.FormatsCellules[static_cast<size_t>(k)], r->FamilleDefaut);
      }
    }
    const size_t lDebutTable = static_cast<size_t>(l.Table->firstPosition() - 1);
    // Text typed just before a table goes ahead of its first row.
    if (l.Ligne == 0 && lDebutTable < n) r->Insertion[lDebutTable] = l.Debut;
    lFinsTables[QString(QChar(0xFDD1)) + QStringLiteral("T%1").arg(lTable)] = l.Fin;
    r->Lignes.push_back(std::move(v));
  }
  r->Cles = ClesDe(d, n);
  r->Formats = FormatsNormaux(d, n, r->FamilleDefaut);
  // Elsewhere text goes before the character that follows it, else after the one before.
  size_t lApres = std::string::npos;
  QString lContexteApres;
  bool lApresTable = false;
  for (size_t i = 0; i <= n; ++i) {
    // A character with bytes of its own is its own insertion place. The context is kept only for
    // text; an empty one means the formatting in effect there is not known.
    if (i < n && aCarte[i].Fin > aCarte[i].Debut) {
      r->Insertion[i] = aCarte[i].Debut;
      r->Contexte[i] = EstTexte(aCarte[i]) ? r->Formats[i] : QString();
      lApres = aCarte[i].Fin;
      lContexteApres = r->Contexte[i];
      lApresTable = false;
      continue;
    }
    // Places already set from the table rows are kept; other characters without bytes take the end
    // of the last one that has some.
    if (r->Insertion[i] == std::string::npos) {
      r->Insertion[i] = lApres;
      r->Contexte[i] = lContexteApres;
      r->ApresTable[i] = lApresTable;
    }
    // Once past a table's closing mark, the place moves to the end of its last row, and text put
    // there must first leave the row's paragraph settings.
    if (auto f = i < n ? lFinsTables.find(r->Cles[i]) : lFinsTables.end(); f != lFinsTables.end()) {
      lApres = f->second;
      lContexteApres.clear();
      lApresTable = true;
    }
  }
  // What is still unset comes before everything that has bytes. Going backwards, it takes the next
  // known place, or the end of the body when the letter is empty.
  size_t lSuivant = FinDuCorps(aSource);
  for (size_t i = n + 1; i-- > 0;) {
    if (r->Insertion[i] == std::string::npos)
      r->Insertion[i] = lSuivant;
    else
      lSuivant = r->Insertion[i];
  }
  return r;
}

}  // namespace TexteRiche_detail

namespace ReportEditions_detail {
// A group's opening words that give text formatting f where the formatting
// aContexte was in effect (empty: not known); false when the letter's font
// or colour tables lack what it needs.
bool OuvertureGroupe(const QString& f, const QString& aContexte, const TCarteEdition& m,
                     const TTexteRiche::TStructure& s, std::string& r) {
  const QStringList l = f.split(QLatin1Char('|'));
  const QStringList c = aContexte.split(QLatin1Char('|'));
  // An empty key, as paragraph marks have, is refused here.
  if (l.size() < 4 || l[0].size() != 4) return false;
  // A family name may itself contain the separator, so it is everything between the size and the
  // last part.
  const QString lFamille = l.mid(2, l.size() - 3).join(QLatin1Char('|'));
  const QString lCouleur = l.last();
  r = "{";
  r += l[0][0] == '1' ? "\\b" : "\\b0";
  r += l[0][1] == '1' ? "\\i" : "\\i0";
  r += l[0][2] == '1' ? "\\ul" : "\\ulnone";
  r += l[0][3] == '1' ? "\\strike" : "\\strike0";
  r += "\\fs" + l[1].toStdString();
  if (!lFamille.isEmpty()) {
    bool lTrouvee = false;
    for (const auto& [lIndex, lNom] : s.Polices)
      if (lNom == lFamille) {
        r += "\\f" + std::to_string(lIndex);
        lTrouvee = true;
        break;
      }
    // A family missing from the font table is acceptable only if the context already uses it,
    // since the group then inherits it.
    if (!lTrouvee && (c.size() < 4 || c.mid(2, c.size() - 3).join(QLatin1Char('|')) != lFamille)) return false;
  }
  if (lCouleur.isEmpty()) {
    // Colour 0 is the automatic one. It can be omitted only when the context is known to have no
    // colour.
    if (c.size() < 4 || !c.last().isEmpty()) r += "\\cf0";
  } else {
    // The search starts at 1 because entry 0 stands for the automatic colour.
    size_t k = 1;
    while (k < m.Couleurs.size() && m.Couleurs[k] != QColor(lCouleur)) ++k;
    if (k >= m.Couleurs.size()) return false;
    r += "\\cf" + std::to_string(k);
  }
  // The space ends the last control word; without it, text starting with a digit would be read as
  // part of its number.
  r += ' ';
  return true;
}

}  // namespace ReportEditions_detail

namespace TexteRiche_detail {
// The bytes with the view's edits carried in where they were made, or
// nothing when an edit has no exact place in them: text and pictures deleted,
// text typed (at the place of the character it was typed before), formatting
// changed over runs of text, table rows deleted.
std::optional<std::string> Reporter(const TCarteEdition& m, QTextDocument& d, const std::vector<TCaractereRTF>& aCarte,
                                    const std::string& aSource, const TTexteRiche::TStructure& s) {
  const size_t n0 = aCarte.size(), n1 = static_cast<size_t>(std::max(0, d.characterCount() - 1));
  // The default family is the one used when the map was built, otherwise unchanged text would seem
  // reformatted.
  const std::vector<QString> lCles = ClesDe(d, n1), lFormats = FormatsNormaux(d, n1, m.FamilleDefaut);
  const QString t = d.toRawText();
  // New characters lined up with the old: common ends, then the longest common run of what lies between.
  std::vector<long> lAncien(n1, -1);
  std::vector<bool> lGarde(n0, false);
  size_t a = 0;
  while (a < n0 && a < n1 && m.Cles[a] == lCles[a]) lAncien[a] = static_cast<long>(a), lGarde[a] = true, ++a;
  size_t b0 = n0, b1 = n1;
  // Stops at the common beginning, so no character is matched twice: "aa" cut to "a" matches once.
  while (b0 > a && b1 > a && m.Cles[b0 - 1] == lCles[b1 - 1]) {
    --b0, --b1;
    lAncien[b1] = static_cast<long>(b0);
    lGarde[b0] = true;
  }
  const size_t m0 = b0 - a, m1 = b1 - a;
  // Above the limit the whole middle counts as deleted and typed again. The limit also bounds the
  // shorter side to 2048 characters, so a run length fits in 16 bits.
  if (m0 > 0 && m1 > 0 && m0 * m1 <= AlignementMax) {
    std::vector<uint16_t> L((m0 + 1) * (m1 + 1), 0);
    auto lL = [&](size_t i, size_t j) -> uint16_t& { return L[i * (m1 + 1) + j]; };
    for (size_t i = m0; i-- > 0;)
      for (size_t j = m1; j-- > 0;)
        lL(i, j) = m.Cles[a + i] == lCles[a + j] ? static_cast<uint16_t>(lL(i + 1, j + 1) + 1)
                                                 : std::max(lL(i + 1, j), lL(i, j + 1));
    // On a tie the old character is dropped first: "ab" changed to "ba" keeps b, deletes the a
    // before it and types one after it.
    for (size_t i = 0, j = 0; i < m0 && j < m1;) {
      if (m.Cles[a + i] == lCles[a + j] && lL(i, j) == lL(i + 1, j + 1) + 1) {
        lAncien[a + j] = static_cast<long>(a + i);
        lGarde[a + i] = true;
        ++i, ++j;
      } else if (lL(i + 1, j) >= lL(i, j + 1)) {
        ++i;
      } else {
        ++j;
      }
    }
  }
  std::map<size_t, TRemplacement> r;
  // Rows: gone whole, their bytes go; a row that lost some of its cells has no place in the bytes.
  std::map<int, bool> lCellulesGardees;
  // A plain letter C also passes this test, but its number reads as 0, which no cell has.
  for (size_t i = 0; i < n0; ++i)
    if (m.Cles[i].startsWith(QLatin1Char('C'))) lCellulesGardees[m.Cles[i].mid(1).toInt()] = lGarde[i];
  std::vector<std::pair<size_t, size_t>> lLignesOtees;
  for (const TLigneVue& l : m.Lignes) {
    size_t lGardees = 0;
    for (int c : l.Cellules) lGardees += lCellulesGardees[c] ? 1 : 0;
    if (lGardees == l.Cellules.size()) continue;
    // A row without a known start in the bytes cannot be removed either.
    if (lGardees > 0 || l.Debut == std::string::npos) return std::nullopt;
    r[l.Debut] = {l.Debut, l.Fin, {}};
    lLignesOtees.push_back({l.Debut, l.Fin});
  }
  std::sort(lLignesOtees.begin(), lLignesOtees.end());
  // Finds the first removed row that starts after x and tests the one before it. The end is
  // excluded, so text right after a row is not inside it.
  auto lDansLigneOtee = [&](size_t x) {
    auto it = std::upper_bound(lLignesOtees.begin(), lLignesOtees.end(), std::pair<size_t, size_t>{x, SIZE_MAX});
    return it != lLignesOtees.begin() && x < std::prev(it)->second;
  };
  // Characters deleted: text, paragraph marks, pictures.
  for (size_t i = 0; i < n0; ++i) {
    const TCaractereRTF& c = aCarte[i];
    // Marks without bytes have nothing to remove, and a removed row already covers its content.
    if (lGarde[i] || c.Fin == c.Debut || lDansLigneOtee(c.Debut)) continue;
    const auto [d0, f0] = c.C == QChar::ObjectReplacementCharacter ? EtendueImage(aSource, c.Debut, c.Fin)
                                                                   : std::pair<size_t, size_t>{c.Debut, c.Fin};
    r[d0] = {d0, f0, {}};
  }
  // Formatting changed: each run of text in a group of its own, where it is.
  for (size_t j = 0; j < n1;) {
    const long i = lAncien[j];
    if (i < 0 || !EstTexte(aCarte[static_cast<size_t>(i)]) || m.Formats[static_cast<size_t>(i)] == lFormats[j]) {
      ++j;
      continue;
    }
    // The run grows only while its characters touch in the bytes and both old and new formattings
    // stay the same, so no control word between two characters is drawn into the group.
    size_t k = 1;
    while (j + k < n1 && lAncien[j + k] == i + static_cast<long>(k) && EstTexte(aCarte[static_cast<size_t>(i) + k]) &&
           aCarte[static_cast<size_t>(i) + k - 1].Fin == aCarte[static_cast<size_t>(i) + k].Debut &&
           lFormats[j + k] == lFormats[j] && m.Formats[static_cast<size_t>(i) + k] == m.Formats[static_cast<size_t>(i)])
      ++k;
    const size_t d0 = aCarte[static_cast<size_t>(i)].Debut, f0 = aCarte[static_cast<size_t>(i) + k - 1].Fin;
    TRemplacement x{d0, f0, {}};
    if (!OuvertureGroupe(lFormats[j], m.Formats[static_cast<size_t>(i)], m, s, x.Par.Octets)) return std::nullopt;
    // The original bytes are wrapped as they stand, not written out again from the view.
    Joindre(x.Par.Octets, std::string_view(aSource).substr(d0, f0 - d0));
    x.Par.Octets += '}';
    r[d0] = std::move(x);
    j += k;
  }
  // Text typed: at the place of the old character it was typed before.
  std::vector<std::pair<size_t, std::string>> lInsertions;
  for (size_t j = 0; j < n1;) {
    if (lAncien[j] >= 0) {
      ++j;
      continue;
    }
    // Character j - 1 is an old one here, because the inner loop consumes the whole typed run. For
    // "abc" changed to "abXc", o is 2 and X goes to the place of c.
    const size_t o = j > 0 ? static_cast<size_t>(lAncien[j - 1] + 1) : 0;
    const size_t x = m.Insertion[std::min(o, n0)];
    const QString& lContexte = m.Contexte[std::min(o, n0)];
    // After a table, \pard resets the paragraph settings, so the typed text does not stay part of
    // a row.
    std::string lOctets = m.ApresTable[std::min(o, n0)] ? "\\pard " : "";
    for (; j < n1 && lAncien[j] < 0;) {
      // A pasted picture or table has no equivalent here, so the whole report is given up.
      if (EstStructure(t[static_cast<qsizetype>(j)].unicode())) return std::nullopt;
      size_t k = j;
      while (k < n1 && lAncien[k] < 0 && !EstStructure(t[static_cast<qsizetype>(k)].unicode()) &&
             lFormats[k] == lFormats[j])
        ++k;
      std::string lGroupe;
      // A paragraph mark takes no formatting of its own.
      bool lParagraphes = true;
      for (size_t q = j; q < k; ++q)
        lParagraphes = lParagraphes && t[static_cast<qsizetype>(q)] == QChar::ParagraphSeparator;
      // Text with the formatting already in effect needs no group.
      if (!lParagraphes && lFormats[j] != lContexte && !OuvertureGroupe(lFormats[j], lContexte, m, s, lGroupe))
        return std::nullopt;
      Joindre(lOctets, lGroupe);
      Joindre(lOctets, FluxDeTexte(t.mid(static_cast<qsizetype>(j), static_cast<qsizetype>(k - j)), false).Octets);
      if (!lGroupe.empty()) lOctets += '}';
      j = k;
    }
    lInsertions.push_back({x, std::move(lOctets)});
  }
  for (auto& [x, o] : lInsertions) {
    if (auto it = r.find(x); it != r.end()) {
      TRemplacement& e = it->second;
      // Typed text goes ahead of a deletion or reformatting that starts at the same place, but
      // behind text already inserted there, which keeps the order of typing.
      std::string lPar = e.Fin > e.Debut ? o : e.Par.Octets;
      Joindre(lPar, e.Fin > e.Debut ? e.Par.Octets : o);
      e.Par.Octets = std::move(lPar);
      continue;
    }
    if (lDansLigneOtee(x)) return std::nullopt;
    // Before a deleted picture: where its wrapper started.
    if (auto it = r.upper_bound(x); it != r.begin() && std::prev(it)->second.Fin > x) {
      TRemplacement& e = std::prev(it)->second;
      std::string lPar = o;
      Joindre(lPar, e.Par.Octets);
      e.Par.Octets = std::move(lPar);
      continue;
    }
    // An empty range replaces nothing and only inserts.
    r[x] = {x, x, {}};
    r[x].Par.Octets = std::move(o);
  }
  std::vector<TRemplacement> lListe;
  size_t lFin = 0;
  for (auto& [x, e] : r) {
    // The map is sorted by start, so comparing with the furthest end so far is enough to find
    // overlapping replacements.
    if (e.Debut < lFin) return std::nullopt;
    lFin = std::max(lFin, e.Fin);
    lListe.push_back(std::move(e));
  }
  TFluxRTF f{aSource, aCarte};
  Appliquer(f, std::move(lListe));
  return std::move(f.Octets);
}
}  // namespace TexteRiche_detail
