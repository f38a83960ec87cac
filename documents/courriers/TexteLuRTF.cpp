// The reader's text: bytes to characters (code pages, UTF-8, symbol fonts),
// where each character's bytes are noted, the fonts and the style sheet,
// the characters' formats; declared in LecteurRTFInterne.h.

#include "documents/courriers/LecteurRTFInterne.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "documents/courriers/ChampsRTF.h"
#include "documents/courriers/PageCourrier.h"

namespace LecteurRTF_detail {
// A byte in a symbol font as the word processor shows it: those fonts are
// seldom installed, and their bytes are no Windows-1252 letters (Symbol's
// \'b7 is a bullet, not a middle dot). 0: the font is none of them, or the
// byte keeps its Windows-1252 meaning.
char16_t CaractereSymbole(const QString& aPolice, unsigned char b) {
  if (aPolice.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0) {
    // Greek letters where Latin ones stand.
    static const char16_t lGrecques[] = u"ΑΒΧΔΕΦΓΗΙϑΚΛΜΝΟΠΘΡΣΤΥςΩΞΨΖ";
    static const char16_t lMinuscules[] = u"αβχδεφγηιϕκλμνοπθρστυϖωξψζ";
    // Each table holds one character per letter in alphabetical order: 'D' is index 3 and gives
    // the capital delta.
    if (b >= 'A' && b <= 'Z') return lGrecques[b - 'A'];
    if (b >= 'a' && b <= 'z') return lMinuscules[b - 'a'];
    static const std::map<unsigned char, char16_t> lSymbol = {
        {0x2D, 0x2212}, {0xA7, 0x2663}, {0xA8, 0x2666}, {0xA9, 0x2665}, {0xAA, 0x2660}, {0xAB, 0x2194},
        {0xAC, 0x2190}, {0xAD, 0x2191}, {0xAE, 0x2192}, {0xAF, 0x2193}, {0xB4, 0x00D7}, {0xB7, 0x2022},
        {0xB8, 0x00F7}, {0xB9, 0x2260}, {0xA3, 0x2264}, {0xB3, 0x2265}, {0xD7, 0x22C5}, {0xE0, 0x25CA}};
    const auto it = lSymbol.find(b);
    return it == lSymbol.end() ? 0 : it->second;
  }
  if (aPolice.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive)) {
    static const std::map<unsigned char, char16_t> lWingdings = {
        {0x6C, 0x25CF}, {0x6E, 0x25A0}, {0x71, 0x2751}, {0x75, 0x25C6}, {0x76, 0x2756}, {0x9F, 0x2022},
        {0xA7, 0x25AA}, {0xA8, 0x25FB}, {0xD8, 0x27A2}, {0xE8, 0x2794}, {0xFB, 0x2717}, {0xFC, 0x2713}};
    const auto it = lWingdings.find(b);
    return it == lWingdings.end() ? 0 : it->second;
  }
  return 0;
}

// Gives the insertion cursor of the current target. Asking for it means writing outside a table,
// so the open table of that target ends and the next row starts a new one.
QTextCursor& TLecteurRTF::Curseur() {
  const int lCible = FPile.back().Cible;
  if (lCible == FCibleTable && FTableOuverte) {
    FTableOuverte = false;
    FTable = nullptr;
  }
  return FCurseurs[lCible];
}

// Only an empty block, of length 1, takes the group's format. Forgetting FBlocFormate makes Vider
// set the format again on its next write.
void TLecteurRTF::AppliquerBloc(QTextCursor& c) {
  FBlocFormate = QTextBlock();
  if (c.block().length() == 1) c.setBlockFormat(FormatBloc(FPile.back()));
}

void TLecteurRTF::NoterCellule(int aPosition, char16_t aCar, uint32_t aDebut, uint32_t aFin) {
  if (FCibleTable != cbCorps)
    NoterEnTete(aCar, aDebut, aFin);
  else if (aCar != 0)
    Noter(aPosition, aCar, aDebut, aFin);
}

// Character 0 marks an end: it takes no bytes and sits after the last character. After one on
// bytes 40 to 41 the mark is 41 to 41; a second mark in a row, or one before any character, is
// dropped.
void TLecteurRTF::NoterEnTete(char16_t aCar, uint32_t aDebut, uint32_t aFin) {
  if (aCar == 0) {
    if (CaracteresEnTetes.empty() || CaracteresEnTetes.back().Fin == CaracteresEnTetes.back().Debut) return;
    aDebut = aFin = CaracteresEnTetes.back().Fin;
  }
  CaracteresEnTetes.push_back(TCaractereRTF{aCar, aDebut, aFin, false});
}

void TLecteurRTF::Noter(int aPosition, char16_t aCar, uint32_t aDebut, uint32_t aFin) {
  Positions.push_back({aPosition, TCaractereRTF{aCar, aDebut, aFin, false}});
}

// Applies to a character still pending; once Vider has run there is no span left to extend.
void TLecteurRTF::EtendreDernier(size_t aFin) {
  if (!FSpans.empty()) FSpans.back().second = static_cast<uint32_t>(aFin);
}

// Values U+F020 to U+F0FF carry a symbol font's byte in their low half: U+F0B7 is byte B7 and
// becomes the bullet U+2022. The group's font is asked first, then the common bullets, and a byte
// found in neither keeps its value.
QChar TLecteurRTF::CaractereUnicode(char16_t c) const {
  if (c < 0xF020 || c > 0xF0FF || FPile.empty() ||
      (FPile.back().Destination != dsTexte && FPile.back().Destination != dsTexteNumero))
    return QChar(c);
  const unsigned char b = static_cast<unsigned char>(c & 0xFF);
  const auto p = FPolices.find(FPile.back().Car.Police);
  if (p != FPolices.end())
    if (const char16_t s = CaractereSymbole(p->second, b)) return QChar(s);
  static const std::map<unsigned char, char16_t> lPuces = {{0xB7, 0x2022}, {0xA7, 0x25AA}, {0xD8, 0x27A2},
                                                           {0xFC, 0x2713}, {0x76, 0x2756}, {0x71, 0x2751},
                                                           {0x6E, 0x25A0}, {0x6C, 0x25CF}};
  const auto it = lPuces.find(b);
  return it == lPuces.end() ? QChar(c) : QChar(it->second);
}

// Turns one byte into characters, trying in turn the symbol font, UTF-8, the second half of a
// pair, a lead byte and a single byte. A lead byte waits in FTete, which is -1 when nothing waits.
void TLecteurRTF::OctetLu(unsigned char b, size_t aDebut, size_t aFin) {
  if (!FPile.empty() && (FPile.back().Destination == dsTexte || FPile.back().Destination == dsTexteNumero)) {
    const auto p = FPolices.find(FPile.back().Car.Police);
    if (p != FPolices.end())
      if (const char16_t s = CaractereSymbole(p->second, b)) {
        TexteSymbole(QChar(s), aDebut, aFin);
        return;
      }
  }
  const int lPage = PageCourante();
  if (lPage == 65001) {
    OctetUtf8(b, aDebut, aFin);
    return;
  }
  QString t;
  if (FTete >= 0) {
    t = FPages.Paire(lPage, static_cast<unsigned char>(FTete), b);
    // The character's bytes start at its lead byte, not at this one.
    aDebut = FDebutTete;
    FTete = -1;
  } else if (TPagesDeCode::OctetDeTete(lPage, b)) {
    FTete = b;
    FDebutTete = aDebut;
    FFinTete = aFin;
    return;
  } else {
    t = FPages.Caractere(lPage, b);
  }
  for (const QChar c : t) Texte(c, aDebut, aFin);
}

// Gathers a UTF-8 sequence byte by byte. C3 announces two bytes and waits; A9 completes it, and
// the resulting é is noted from the start of C3 to the end of A9.
void TLecteurRTF::OctetUtf8(unsigned char b, size_t aDebut, size_t aFin) {
  if (FTete >= 0) {
    if ((b & 0xC0) == 0x80) {
      FSuiteUtf8 += static_cast<char>(b);
      FFinTete = aFin;
      if (FSuiteUtf8.size() < FLongueurUtf8) return;
      FTete = -1;
      // A four-byte sequence gives two UTF-16 units, and both are noted with the bytes of the
      // whole sequence.
      for (const QChar c : QString::fromUtf8(FSuiteUtf8)) Texte(c, FDebutTete, aFin);
      return;
    }
    // The sequence broke off: its start becomes one U+FFFD, and b is then read as the beginning of
    // something new.
    TeteSeule();
  }
  // 0 is for bytes that cannot start a sequence, such as a lone continuation byte; they become
  // U+FFFD.
  const size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (n <= 1) {
    Texte(QChar(n == 1 ? char16_t{b} : char16_t{0xFFFD}), aDebut, aFin);
    return;
  }
  FTete = b;
  FDebutTete = aDebut;
  FFinTete = aFin;
  FSuiteUtf8.assign(1, static_cast<char>(b));
  FLongueurUtf8 = n;
}

// Writes the character under PoliceAbsente, which FaireFormat turns into a sans-serif family.
// Vider uses the group's current font, so it runs before the change for the earlier text and again
// before the font is put back.
void TLecteurRTF::TexteSymbole(QChar c, size_t aDebut, size_t aFin) {
  TEtatGroupe& g = FPile.back();
  if (g.Destination != dsTexte || g.Car.Police == PoliceAbsente) {
    Texte(c, aDebut, aFin);
    return;
  }
  Vider();
  const int lPolice = g.Car.Police;
  g.Car.Police = PoliceAbsente;
  Texte(c, aDebut, aFin);
  Vider();
  g.Car.Police = lPolice;
}

void TLecteurRTF::TexteUnicode(char16_t c, size_t aDebut, size_t aFin) {
  const QChar x = CaractereUnicode(c);
  const auto p = FPolices.find(FPile.back().Car.Police);
  // Only a character from the font's own table changes font; one from the common bullets keeps the
  // group's.
  if (x.unicode() != c && p != FPolices.end() && CaractereSymbole(p->second, static_cast<unsigned char>(c & 0xFF)))
    TexteSymbole(x, aDebut, aFin);
  else
    Texte(x, aDebut, aFin);
}

// The tokens that stand for characters of the text: plain text, a hexadecimal escape, and an
// escaped backslash or brace.
bool TLecteurRTF::OctetDuTexte(const TJeton& j) const {
  if (j.Genre == GenreJeton::Texte) return true;
  return j.Genre == GenreJeton::Symbole &&
         (j.Symbole == '\'' || j.Symbole == '\\' || j.Symbole == '{' || j.Symbole == '}');
}

void TLecteurRTF::TeteSeule() {
  FTete = -1;
  if (!FPile.empty()) Texte(QChar(0xFFFD), FDebutTete, FFinTete);
}

// Each destination has its own handler, and one without a handler drops the character.
void TLecteurRTF::Texte(QChar c, size_t aDebut, size_t aFin) {
  if (const auto l = Destinations[FPile.back().Destination].Caractere) l(*this, c, aDebut, aFin);
}

void TLecteurRTF::CaractereDuTexte(QChar c, size_t aDebut, size_t aFin) {
  TEtatGroupe& g = FPile.back();
  if (g.Remplace) {
    PoserResultat();
    return;
  }
  // Comes before the test for hidden text, so hidden characters still open an element although
  // they are never written.
  if (g.Cible == cbCorps) Contenu(aDebut);
  if (g.Car.Cache) return;
  // The paragraph's number is written once, ahead of its first visible character, unless the
  // letter brings its own label.
  if (!FLibelleParagraphe && !FParagrapheCommence && g.Par.Numero.Niveau != 0) EcrireNumero();
  FParagrapheCommence = true;
  // The spaces the export writes before a label: the word processor makes
  // the label from its level, without them.
  if (g.Libelle && !FLibelleCommence) {
    if (c == ' ') return;
    FLibelleCommence = true;
    // A bullet level's own text in place of the label's characters.
    if (!FTexteLibelle.isEmpty() && c != '\t') {
      // The whole replacement text takes the bytes of the label's first character. The label's
      // other characters are then skipped, except a tab.
      for (const QChar x : std::as_const(FTexteLibelle)) {
        FEnCours += x;
        FSpans.push_back({static_cast<uint32_t>(aDebut), static_cast<uint32_t>(aFin)});
      }
      return;
    }
  } else if (g.Libelle && !FTexteLibelle.isEmpty() && c != '\t') {
    return;
  }
  // The export ends every label with a tab, whatever its level says follows it.
  if (g.Libelle && c == '\t' && FSuiteLibelle != 0) {
    // 2 means that nothing follows the label; other non-zero values turn the tab into a space, and
    // 0 keeps it.
    if (FSuiteLibelle == 2) return;
    c = QChar(' ');
  }
  // FEnCours and FSpans grow together, one span per UTF-16 unit; Vider reads them with the same
  // index.
  FEnCours += c;
  FSpans.push_back({static_cast<uint32_t>(aDebut), static_cast<uint32_t>(aFin)});
}

// Keeps the style just read if it has a number of 0 or more. The cached character states go, since
// they may rest on a style that has changed.
void TLecteurRTF::FinStyle() {
  if (FStyleLu.Lu && FStyleLu.Numero >= 0 && FStyles.size() < StylesMax) FStyles[FStyleLu.Numero] = FStyleLu;
  FStyleLu = TStyleLu{};
  FCaracteresStyles.clear();
}

// Collects a style's words to be applied later by AppliquerStyle. A word without parameter, or
// with a non-zero one, is on: b is on, b0 is off. Words that reset or place a paragraph are not
// stored.
void TLecteurRTF::MotStyle(std::string_view m, int p, bool aAvecParam) {
  // A character or table style (\cs, \ts) is none of a paragraph's.
  FStyleLu.Lu = true;
  if (m == "s" || m == "sbasedon")
    (m == "s" ? FStyleLu.Numero : FStyleLu.Base) = p;
  else if (m == "cs" || m == "ts" || m == "ds")
    FStyleLu.Numero = -1;
  else if (FStyleLu.Mots.size() < MotsStyleMax)
    for (size_t k = 0; k < std::size(MotsFormats); ++k)
      if (MotsFormats[k].Mot == m && m != "pard" && m != "plain" && m != "intbl" && m != "itap")
        FStyleLu.Mots.push_back({k, p, !aAvecParam || p != 0});
}

// The style and those it is based on, the most basic first, so that a style's own words are
// applied last and win. Style 3 based on 1, itself based on 0, gives 0, 1, 3. A missing style, a
// loop or LigneeMax ends the climb.
std::vector<const TStyleLu*> TLecteurRTF::Lignee(int aStyle) const {
  std::vector<const TStyleLu*> r;
  for (int n = aStyle; r.size() < LigneeMax;) {
    auto it = FStyles.find(n);
    if (it == FStyles.end() || std::find(r.begin(), r.end(), &it->second) != r.end()) break;
    r.push_back(&it->second);
    if (it->second.Base < 0) break;
    n = it->second.Base;
  }
  std::reverse(r.begin(), r.end());
  return r;
}

void TLecteurRTF::AppliquerStyle(TEtatGroupe& g, int aStyle) {
  g.Style = FStyles.count(aStyle) ? aStyle : 0;
  for (const TStyleLu* x : Lignee(g.Style))
    for (const TStyleLu::TMot& w : x->Mots) MotsFormats[w.Index].Appliquer(g, w.Param, w.Actif);
}

// Starts from a blank state with the default font, so both a new style and a new default font must
// empty this cache.
TEtatCaracteres TLecteurRTF::CaracteresDuStyle(int aStyle) {
  if (auto it = FCaracteresStyles.find(aStyle); it != FCaracteresStyles.end()) return it->second;
  TEtatGroupe g;
  g.Car.Police = FPoliceDefaut;
  for (const TStyleLu* x : Lignee(aStyle))
    for (const TStyleLu::TMot& w : x->Mots)
      if (MotsFormats[w.Index].Portee == TPortee::DesLors) MotsFormats[w.Index].Appliquer(g, w.Param, w.Actif);
  if (FCaracteresStyles.size() < StylesMax) FCaracteresStyles[aStyle] = g.Car;
  return g.Car;
}

void TLecteurRTF::FinPolice() {
  // Format compares this counter, so formats made before the font was known are no longer reused.
  ++FTables;
  // A code page not known here is read as the letter's.
  int lPage = PageDeclaree();
  if (lPage != 0 && !FPages.Connue(lPage)) {
    ++FTexte.FStructure.PagesInconnues;
    lPage = 0;
  }
  FPagesPolices[FPoliceCourante] = lPage;
  FJeuPolice = -1;
  FPagePolice = 0;
  FPolices[FPoliceCourante] = FNomPolice.trimmed();
  FTexte.FStructure.Polices[FPoliceCourante] = FNomPolice.trimmed();
  FNomPolice.clear();
}

// Keeps up to 8 formats, as runs often return to the same few. When full, entries are replaced in
// turn. Whatever FaireFormat reads must also be compared here, or a stale format would be
// returned.
QTextCharFormat TLecteurRTF::Format() const {
  const TEtatGroupe& g = FPile.back();
  const int lNumero = g.Cible != cbCorps ? g.NumeroPage : chAucun;
  for (const TFormatFait& x : FFormats)
    if (x.Car == g.Car && x.Numero == lNumero && x.Champ == g.ChampCorps && x.Lien == g.Lien &&
        x.Tables == FTables && x.Note == g.Note)
      return x.Format;
  TFormatFait x{g.Car, lNumero, g.ChampCorps, g.Lien, FTables, g.Note, FaireFormat()};
  if (FFormats.size() < 8) {
    FFormats.push_back(std::move(x));
    return FFormats.back().Format;
  }
  TFormatFait& lPlace = FFormats[FProchainFormat++ % FFormats.size()];
  lPlace = std::move(x);
  return lPlace.Format;
}

QTextCharFormat TLecteurRTF::FaireFormat() const {
  const TEtatCaracteres& e = FPile.back().Car;
  QTextCharFormat f;
  f.setFontWeight(e.Gras ? QFont::Bold : QFont::Normal);
  f.setFontItalic(e.Italique);
  // This also stores "no underline" when false, so it has to come before the other underline
  // styles are set.
  f.setFontUnderline(e.Souligne == QTextCharFormat::SingleUnderline);
  if (e.Souligne != QTextCharFormat::NoUnderline && e.Souligne != QTextCharFormat::SingleUnderline)
    f.setUnderlineStyle(e.Souligne);
  f.setFontStrikeOut(e.Barre);
  // Sizes are in half-points: 24 gives 12 points.
  f.setFontPointSize(e.Taille / 2.0);
  auto p = FPolices.find(e.Police);
  if (p != FPolices.end() && !p->second.isEmpty()) f.setFontFamilies({p->second});
  if (e.Police == PoliceAbsente) f.setFontFamilies({QStringLiteral("sans-serif")});
  // Colour 0 and an index beyond the table leave the default colour.
  if (e.Couleur > 0 && static_cast<size_t>(e.Couleur) < FCouleurs.size())
    f.setForeground(FCouleurs[static_cast<size_t>(e.Couleur)]);
  if (e.Position != QTextCharFormat::AlignNormal) f.setVerticalAlignment(e.Position);
  // Qt raises by a share of the font's height; the letter by half-points.
  if (e.Decalage != 0) f.setBaselineOffset(e.Decalage * 100.0 / std::max(1, e.Taille));
  if (e.Capitales != QFont::MixedCase) f.setFontCapitalization(e.Capitales);
  if (e.Surlignage > 0 && static_cast<size_t>(e.Surlignage) < FCouleurs.size())
    f.setBackground(FCouleurs[static_cast<size_t>(e.Surlignage)]);
  // Qt scales an absolute spacing as it scales the lengths of UnitesParTwip.
  if (e.Espacement != 0) {
    f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    f.setFontLetterSpacing(e.Espacement * FUnites);
  }
  if (FPile.back().NumeroPage && FPile.back().Cible != cbCorps) f.setProperty(ProprieteNumeroPage, FPile.back().NumeroPage);
  if (FPile.back().ChampCorps) f.setProperty(ProprieteChampCorps, FPile.back().ChampCorps);
  if (FPile.back().Note > 0) f.setProperty(ProprieteNote, FPile.back().Note);
  if (!FPile.back().Lien.isEmpty()) {
    f.setAnchor(true);
    f.setAnchorHref(FPile.back().Lien);
  }
  return f;
}

// Writes the pending characters with the format of the group on top of the stack, so it must run
// before that format changes.
void TLecteurRTF::Vider() {
  if (FEnCours.isEmpty() || FPile.empty()) return;
  const TEtatGroupe& g = FPile.back();
  QTextCharFormat lFormat = Format();
  // Small capitals as the word processor draws them: the lower-case
  // letters as capitals at 80 % of the size (Qt's own are drawn at a
  // fraction of the reference device's size, nearly invisible).
  QTextCharFormat lPetites = lFormat;
  if (g.Car.Capitales == QFont::SmallCaps) {
    lPetites.setFontCapitalization(QFont::AllUppercase);
    // For a size of 24 half-points, 12 × 0.8 = 9.6 points.
    lPetites.setFontPointSize(g.Car.Taille / 2.0 * 0.8);
    lFormat.setFontCapitalization(QFont::MixedCase);
  }
  // Cuts the text into runs of one format. In small capitals "Madame" gives "M" and "adame";
  // otherwise there is a single run.
  for (qsizetype i = 0; i < FEnCours.size();) {
    const bool lPetite = g.Car.Capitales == QFont::SmallCaps && FEnCours[i].isLower();
    qsizetype j = i + 1;
    while (j < FEnCours.size() && (g.Car.Capitales == QFont::SmallCaps && FEnCours[j].isLower()) == lPetite) ++j;
    const QString t = FEnCours.mid(i, j - i);
    const QTextCharFormat& f = lPetite ? lPetites : lFormat;
    const auto lSpans = FSpans.begin() + i;
    // Table text has no position until its row is built, so it waits as a piece with its spans.
    if (AvecTables(g) && g.DansTable) {
      TMorceau m;
      m.Chaine = t;
      m.Format = f;
      m.Spans.assign(lSpans, lSpans + (j - i));
      Cellule(g).push_back(std::move(m));
    } else {
      QTextCursor& c = Curseur();
      QTextBlockFormat lBloc = FormatBloc(g);
      // The block format is set again only when the block or the format has changed since the last
      // write.
      if (!(c.block() == FBlocFormate) || !(lBloc == FFormatBloc)) {
        c.setBlockFormat(lBloc);
        FBlocFormate = c.block();
        FFormatBloc = std::move(lBloc);
      }
      const int p = c.position();
      c.insertText(t, f);
      if (g.Cible == cbCorps)
        for (qsizetype k = 0; k < t.size(); ++k)
          Noter(p + static_cast<int>(k), t[k].unicode(), lSpans[k].first, lSpans[k].second);
      else if (g.Cible == cbEnTete || g.Cible == cbPied)
        for (qsizetype k = 0; k < t.size(); ++k) NoterEnTete(t[k].unicode(), lSpans[k].first, lSpans[k].second);
    }
    i = j;
  }
  FEnCours.clear();
  FSpans.clear();
}

// Groups already open take the new font too, and cached style states started from the old one.
void TLecteurRTF::PoliceParDefaut(int p) {
  FPoliceDefaut = p;
  FCaracteresStyles.clear();
  for (TEtatGroupe& x : FPile) x.Car.Police = p;
}

// An unknown page is counted and the letter is read as Windows-1252.
void TLecteurRTF::PageDeCodeLettre(int n) {
  FPageLettre = 1252;
  if (FPages.Connue(n))
    FPageLettre = n;
  else
    ++FTexte.FStructure.PagesInconnues;
}

}  // namespace LecteurRTF_detail
