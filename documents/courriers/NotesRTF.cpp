// The reader's footnotes and endnotes: their documents, marks and labels as
// the letter numbers them; declared in LecteurRTFInterne.h.

#include "documents/courriers/LecteurRTFInterne.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

namespace LecteurRTF_detail {
// Numbers the letter's notes and gives each a document of its own. MotNotes keeps the numbering
// settings that LibelleNote turns into a label. A mark in the body comes before its note, so
// MarqueNote looks ahead with NoteSuivante and NoteDeFin and prints the label without counting it;
// OuvrirNote then works out the same label, counts it and turns the group's text to the new
// document. Footnotes and endnotes are counted apart, the bool serving as index.
QString TLecteurRTF::LibelleNote(bool aFin, int n) const {
  const char lGenre = FNumerotation[aFin];
  if (lGenre == 'a' || lGenre == 'A') {
    // a ... z, then aa, bb ...
    const QChar c(QLatin1Char(static_cast<char>((lGenre == 'a' ? 'a' : 'A') + (n - 1) % 26)));
    // Note 26 is z and note 27 is aa: the letter is repeated once more per full alphabet.
    return QString((n - 1) / 26 + 1, c);
  }
  if (lGenre == 'i' || lGenre == 'I') {
    static const std::pair<int, const char*> lRomains[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                           {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                           {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                           {1, "i"}};
    QString r;
    int v = n;
    // Largest value first, with the subtractive pairs in the list: 14 takes x, then iv.
    for (const auto& [x, t] : lRomains)
      while (v >= x) r += QLatin1String(t), v -= x;
    return lGenre == 'I' ? r.toUpper() : r;
  }
  if (lGenre == '*') {
    static const char16_t lSignes[] = {u'*', 0x2020, 0x2021, 0xA7};
    return QString((n - 1) / 4 + 1, QChar(lSignes[(n - 1) % 4]));
  }
  return QString::number(n);
}

bool TLecteurRTF::NoteDeFin(size_t aApres) const {
  if (FToutesEnFin) return true;
  for (size_t i = aApres, n = 0; i < FOctets.size() && n < 8; ++n) {
    const TJeton t = LireJeton(FOctets, i);
    if (t.Genre == GenreJeton::Mot && t.Mot == "ftnalt") return true;
    // Control words and the star symbol are passed over; any other token ends the search.
    if (t.Genre != GenreJeton::Mot && !(t.Genre == GenreJeton::Symbole && t.Symbole == '*')) return false;
    i = t.Fin;
  }
  return false;
}

size_t TLecteurRTF::NoteSuivante(size_t aDepuis) const {
  // The whole word must lie within 256 bytes; the result is the offset just past its nine
  // characters.
  const size_t f = FOctets.substr(aDepuis, 256).find("\\footnote");
  return f == std::string_view::npos ? std::string_view::npos : aDepuis + f + 9;
}

void TLecteurRTF::OuvrirNote(TEtatGroupe& g, size_t aApres) {
  Vider();
  if (FTexte.FNotes.size() >= NotesMax) return;  // shown where it stands
  const bool lFin = NoteDeFin(aApres);
  auto d = std::make_shared<QTextDocument>();
  TexteRiche_detail::InstallerDessinImages(*d);
  FTexte.FNotes.push_back({d, lFin});
  // With a start of 3 and two notes counted, this one is 5; only here does the count move.
  FLibelleNote = LibelleNote(lFin, FDebutNotes[lFin] + FCompteNotes[lFin]++);
  FCurseurs[cbNote] = QTextCursor(d.get());
  FDocuments[cbNote] = d.get();
  g.Cible = cbNote;
  g.Bloc = QTextBlockFormat();
  g.Par = TParagrapheLu{};
  g.DansTable = false;
  g.FormeEnCellule = 0;
  g.Forme = g.Cadre = 0;
}

void TLecteurRTF::MarqueNote(TEtatGroupe& g, size_t aApres, uint32_t aDebut, uint32_t aFin) {
  if (g.Destination != dsTexte) return;
  if (g.Cible == cbNote) {
    for (const QChar c : FLibelleNote) Texte(c, aDebut, aFin);
    return;
  }
  if (g.Cible != cbCorps) return;
  const size_t n = NoteSuivante(aApres);
  if (n == std::string_view::npos || FTexte.FNotes.size() >= NotesMax) return;
  const bool lFin = NoteDeFin(n);
  Vider();
  // The number, from 1, that the note will have once OuvrirNote adds it; 0 means no note.
  g.Note = static_cast<int>(FTexte.FNotes.size()) + 1;
  for (const QChar c : LibelleNote(lFin, FDebutNotes[lFin] + FCompteNotes[lFin])) Texte(c, aDebut, aFin);
  Vider();
  g.Note = 0;
}

void TLecteurRTF::MotNotes(std::string_view m, int p) {
  if (m == "fet") FToutesEnFin = p == 1;
  // At least 1, as LibelleNote divides n - 1.
  if (m == "ftnstart" || m == "aftnstart") FDebutNotes[m == "aftnstart"] = std::clamp(p, 1, 9999);
  if (m == "enddoc" || m == "endnotes") FToutesEnFin = true;
  const bool lFin = m.starts_with("aftnn") || m.starts_with("saftnn");
  const std::string_view x = m.substr(m.find("ftnn") + 4);
  static const std::pair<std::string_view, char> lGenres[] = {{"ar", '1'}, {"alc", 'a'}, {"auc", 'A'},
                                                              {"rlc", 'i'}, {"ruc", 'I'}, {"chi", '*'}};
  // x means something only when "ftnn" is found: "saftnnrlc" leaves "rlc", so endnotes get 'i'.
  if (m.find("ftnn") != std::string_view::npos)
    for (const auto& [t, c] : lGenres)
      if (x == t) FNumerotation[lFin] = c;
}

}  // namespace LecteurRTF_detail
