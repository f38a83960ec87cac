// The reader's groups and dispatch: the bytes' tokens read group by group
// (Lire, FermerGroupe). A group's first word opens it as a row of
// MotsDestinations says; each destination reads its words, characters and
// end as its row of Destinations says; the text's words go to the tables
// MotsFormats, MotsCaracteres and MotsActions (MotDuTexte). Declared in
// LecteurRTFInterne.h.

#include "documents/courriers/LecteurRTFInterne.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "documents/courriers/PageCourrier.h"

namespace LecteurRTF_detail {
// Control words that stand for one character of the text.
struct TMotCaractere {
  std::string_view Mot;
  char16_t Caractere;
};
// Searched by MotDuTexte after MotsFormats and before MotsActions, on the exact word. Each of
// these words goes through Texte as one character, so it takes the current format like typed text.
// \line becomes Qt's U+2028, a break that stays inside the paragraph, where \par ends it.
constexpr TMotCaractere MotsCaracteres[] = {
    {"line", QChar::LineSeparator},
    {"tab", u'\t'},
    {"emdash", 0x2014},
    {"endash", 0x2013},
    {"bullet", 0x2022},
    {"lquote", 0x2018},
    {"rquote", 0x2019},
    {"ldblquote", 0x201C},
    {"rdblquote", 0x201D},
};

// Reads the bytes in one pass, with FPile holding one state per open group. It returns false only
// when the bytes do not begin as RTF; a letter cut short is still closed, finished and accepted.
// What concerns the whole letter (sections, headers, tab stops) waits until the pass is over, as
// its words may come late.
bool TLecteurRTF::Lire() {
  using namespace TexteRiche_detail;
  // Leading blanks are stepped over but not cut off, so the offsets kept from here on count from
  // the true start of FOctets.
  size_t i = 0;
  while (i < FOctets.size() && (FOctets[i] == ' ' || FOctets[i] == '\r' || FOctets[i] == '\n')) ++i;
  // i stays on the brace: the loop reads it again as its first token, and that pushes the state of
  // the outermost group.
  if (FOctets.substr(i, 5) != "{\\rtf") return false;
  assert(TablesEnOrdre());
  // lPremierDuGroupe holds from an opening brace to the group's first word, symbol or character.
  // lEtoile says \* was met in between. Together they decide whether a word may open a
  // destination.
  bool lPremierDuGroupe = false, lEtoile = false;
  int lASauter = 0;
  while (i < FOctets.size()) {
    const TJeton j = LireJeton(FOctets, i);
    i = j.Fin;
    // FTete holds the first byte of a double-byte character while its second is awaited. A token
    // that cannot be that second byte ends the wait before it is handled itself, so the order of
    // the text is kept.
    if (FTete >= 0 && !OctetDuTexte(j)) TeteSeule();
    // Groups nested deeper than any letter needs count without a state of their own.
    if (FExces > 0 || (j.Genre == GenreJeton::Ouvre && FPile.size() >= ProfondeurMax)) {
      // Beyond ProfondeurMax the braces are only counted, which keeps the closing ones paired with
      // their own openings. Words and characters in these groups go on below and act on the
      // deepest group that has a state.
      if (j.Genre == GenreJeton::Ouvre) ++FExces;
      if (j.Genre == GenreJeton::Ferme) --FExces;
      if (j.Genre == GenreJeton::Ouvre || j.Genre == GenreJeton::Ferme) continue;
    }
    // What is left to skip after \u ends with its group.
    if (j.Genre == GenreJeton::Ouvre || j.Genre == GenreJeton::Ferme) lASauter = 0;
    if (j.Genre == GenreJeton::Ouvre) {
      // Text still held belongs to the outer group, so it is put out before the new state goes on
      // the pile.
      Vider();
      // A group opened before a paragraph's first content belongs to it.
      if (!FPile.empty() && FPile.back().Cible == cbCorps && FPile.back().Destination == dsTexte &&
          FDebutElement == std::string::npos && FDebutProvisoire == std::string::npos)
        FDebutProvisoire = j.Debut;
      TEtatGroupe g = FPile.empty() ? TEtatGroupe{} : FPile.back();
      g.Debut = j.Debut;
      // Not inherited: a group nested in a header would otherwise end the header when it closes,
      // as FermerGroupe restores the body's table on this mark.
      g.OuvreEnTete = false;
      FPile.push_back(g);
      lPremierDuGroupe = true;
      lEtoile = false;
      continue;
    }
    if (FPile.empty()) break;
    if (j.Genre == GenreJeton::Ferme) {
      // The group closed without giving the paragraph any content, so the start it had proposed is
      // withdrawn and a later group or word can give one.
      if (FDebutElement == std::string::npos) FDebutProvisoire = std::string::npos;
      FermerGroupe(j.Fin);
      // The outermost brace is closed, so what follows it in the bytes is not read.
      if (FPile.empty()) break;
      lPremierDuGroupe = lEtoile = false;
      continue;
    }
    // A reference into the vector, good only until a group is pushed or popped.
    TEtatGroupe& g = FPile.back();
    if (j.Genre == GenreJeton::Symbole) {
      const char d = j.Symbole;
      if (d == '*') {
        // \* counts only at the head of a group. The continue below leaves lPremierDuGroupe set,
        // so in {\*\shppict the word \shppict is still the first one and may open its destination.
        if (lPremierDuGroupe) lEtoile = true;
        continue;
      }
      if (d == '\'') {
        // A whole \'hh token is four bytes long: backslash, quote and two digits. For \'e9, h1 is
        // 14 and h2 is 9, so v is 14 * 16 + 9 = 233. A token cut short or a digit that is not
        // hexadecimal gives 0, which is dropped outside a level's text.
        const int h1 = j.Fin - j.Debut == 4 ? Hexa(FOctets[j.Debut + 2]) : -1;
        const int h2 = j.Fin - j.Debut == 4 ? Hexa(FOctets[j.Debut + 3]) : -1;
        const int v = h1 < 0 || h2 < 0 ? 0 : h1 * 16 + h2;
        if (lASauter > 0) {
          --lASauter;
          EtendreDernier(j.Fin);
        } else if (v != 0 || g.Destination == dsTexteNiveau) {  // a level's number places are \'00 to \'08
          OctetLu(static_cast<unsigned char>(v), j.Debut, j.Fin);
        }
      } else if (d == '~') {
        Texte(QChar(0x00A0), j.Debut, j.Fin);
      } else if (d == '_') {
        // The non-breaking hyphen of RTF is entered as an ordinary hyphen.
        Texte(QChar('-'), j.Debut, j.Fin);
      } else if (FTete >= 0 && (d == '\\' || d == '{' || d == '}')) {
        // In some double-byte code pages the second byte may have the value of a backslash or a
        // brace, which RTF must then escape. With a first byte waiting, the byte therefore goes to
        // OctetLu to be paired and not straight to the text.
        OctetLu(static_cast<unsigned char>(d), j.Debut, j.Fin);  // a double byte's second
      } else if (d == '\\' || d == '{' || d == '}') {
        Texte(QChar(d), j.Debut, j.Fin);
      } else if (d == '\r' || d == '\n') {
        // A backslash before a line break is another way to write \par.
        Paragraphe(j.Debut, j.Fin);
      }
      lPremierDuGroupe = lEtoile = false;
      continue;
    }
    if (j.Genre == GenreJeton::Mot) {
      MotDeControle(j, lPremierDuGroupe, lEtoile, lASauter);
      // A label's own words do not change it: it is printed as its level says.
      if (!FPile.empty() && FPile.back().Libelle) FPile.back().Car = FPile.back().CarLibelle;
      lPremierDuGroupe = lEtoile = false;
      continue;
    }
    const char c = FOctets[j.Debut];
    // Line breaks are no text: a group's first word may follow them (\*).
    if (c == '\r' || c == '\n') continue;
    lPremierDuGroupe = lEtoile = false;
    // Picture data is hexadecimal text, two digits a byte. Demi keeps the first digit, or -1 when
    // none waits: '8' then '9' give 8 * 16 + 9 = 137. Other characters are passed over without
    // upsetting the pairing, so blanks may fall anywhere, and digits past TailleImageMax are
    // dropped.
    if (g.Destination == dsImage) {
      const int h = Hexa(c);
      if (h >= 0 && FImage.Donnees.size() < TailleImageMax) {
        if (FImage.Demi < 0) {
          FImage.Demi = h;
        } else {
          FImage.Donnees += static_cast<char>(FImage.Demi * 16 + h);
          FImage.Demi = -1;
        }
      }
      continue;
    }
    // Here one plain byte counts as one skipped character.
    if (lASauter > 0) {
      --lASauter;
      EtendreDernier(j.Fin);
      continue;
    }
    OctetLu(static_cast<unsigned char>(c), j.Debut, j.Fin);
  }
  // The bytes may end in the middle of a character and with groups open. The waiting byte is
  // settled first, then the groups still open are closed from the inside out, so each
  // destination's end runs as if its brace were there.
  if (FTete >= 0) TeteSeule();
  while (!FPile.empty()) FermerGroupe(FOctets.size());
  // The body's last row is ended with true, where FermerGroupe passes false for a header's.
  TerminerLigne(FOctets.size(), true);
  // A table's last position moves as its cells are filled, so it is asked for here and not when
  // the table's end was read.
  for (const auto& [t, x] : FFinsTables)
    if (x.first) BordsLignes.push_back({x.first->lastPosition(), x.second});
  AppliquerSauts();
  ElargirSections();
  // A damaged letter's header may have dropped a table or its rows since.
  for (const TFormatCellule& x : FFormatsCellulesTables)
    if (QTextTableCell c = x.Table ? x.Table->cellAt(x.Ligne, x.Colonne) : QTextTableCell(); c.isValid())
      c.setFormat(x.Format);
  // \facingp speaks for the whole letter and may come after sections have been made, so its final
  // value is handed to the sections now.
  for (TexteRiche_detail::TSectionPage& x : FTexte.FSections) x.VisAVis = FVisAVis;
  // Page one's header and footer are the letter's for those who show one.
  const TexteRiche_detail::TSectionPage& lPremiere = FTexte.FSections.front();
  // When the first section gives none for page one, what the letter already has stays. The
  // document is shared and not copied, so from here the letter and its section may hold the same
  // one.
  if (auto e = lPremiere.PourPage(true, true, 0)) FTexte.FEnTete = std::move(e);
  if (auto x = lPremiere.PourPage(false, true, 0)) FTexte.FPiedDePage = std::move(x);
  // Default tab stops every \deftab, in the body and every header and footer.
  std::vector<QTextDocument*> lDocuments = {FTexte.FDocument.get(), FTexte.FEnTete.get(), FTexte.FPiedDePage.get()};
  for (const TexteRiche_detail::TSectionPage& s : FTexte.FSections)
    for (const auto* lGenre : {&s.EnTetes, &s.Pieds})
      for (const auto& d : *lGenre)
        if (d) lDocuments.push_back(d.get());
  for (const TNote& n : FTexte.FNotes) lDocuments.push_back(n.Texte.get());
  // This pass runs before duplicates are removed, so CacherBoites may meet the same document
  // twice.
  for (QTextDocument* d : lDocuments)
    if (d) TexteRiche_detail::CacherBoites(*d);
  // Page one's header can be in the list both as the letter's and as its section's. Sorting by
  // address puts equal pointers side by side for unique, so the passes below handle a document
  // once. The order itself has no meaning.
  std::sort(lDocuments.begin(), lDocuments.end());
  lDocuments.erase(std::unique(lDocuments.begin(), lDocuments.end()), lDocuments.end());
  for (QTextDocument* d : lDocuments) {
    if (!d) continue;
    JoindreBordures(*d, FUnites);
    SommerEspacements(*d);
    // defaultTextOption returns a copy, so the changed option has to be set back. FTabDefaut is in
    // the unit of \deftab, and FUnites converts it to the document's.
    QTextOption o = d->defaultTextOption();
    o.setTabStopDistance(FTabDefaut * FUnites);
    d->setDefaultTextOption(o);
    DecimalesSansPoint(*d);
  }
  return true;
}

// What the reader does with each control word its group's destination and
// the format and character words leave to it: one row a word (or, Prefixe,
// the words starting with it), one small function.
const TLecteurRTF::TMotAction TLecteurRTF::MotsActions[] = {
    {"par", false, [](TLecteurRTF& r, const TMotLu& x) { r.Paragraphe(x.D, x.F); }},
    {"uc", false, [](TLecteurRTF&, const TMotLu& x) { x.g.Uc = std::clamp(x.p, 0, 10); }},
    {"u", false,
     [](TLecteurRTF& r, const TMotLu& x) {
       // RTF writes this number as a signed 16-bit value, so codes above 32767 come out negative.
       // The cast through uint16_t brings them back: -3913 becomes 65536 - 3913 = 61623, which is
       // U+F0B7.
       r.TexteUnicode(static_cast<char16_t>(static_cast<uint16_t>(x.p)), x.D, x.F);
       x.ASauter = x.g.Uc;
     }},
    // Tables
    {"trowd", false, [](TLecteurRTF& r, const TMotLu& x) { r.DebutDefinitionLigne(x.j.Debut); }},
    {"nestcell", false, [](TLecteurRTF& r, const TMotLu& x) { r.FinCelluleLue(x); }},
    {"cell", false, [](TLecteurRTF& r, const TMotLu& x) { r.FinCelluleLue(x); }},
    {"nestrow", false, [](TLecteurRTF& r, const TMotLu& x) { r.FinLigneMot(x); }},
    {"row", false, [](TLecteurRTF& r, const TMotLu& x) { r.FinLigneMot(x); }},
    // Sections and page
    {"page", false, [](TLecteurRTF& r, const TMotLu& x) { r.SautDePage(x.g, false, x.D, x.F); }},
    {"sect", false, [](TLecteurRTF& r, const TMotLu& x) { r.SautDePage(x.g, true, x.D, x.F); }},
    {"sbknone", false, [](TLecteurRTF& r, const TMotLu&) { r.SectionSansSaut(); }},
    // It starts in the next column of the section before when both are in
    // like columns; its page break stays for when they are not.
    {"sbkcol", false,
     [](TLecteurRTF& r, const TMotLu&) {
       // The first section has none before it whose columns it could go on in, so the word is
       // ignored there.
       if (r.FTexte.FSections.size() > 1) r.FTexte.FSections.back().SautColonne = true;
     }},
    {"sectd", false, [](TLecteurRTF& r, const TMotLu&) { r.SectionParDefaut(); }},
    {"cols", false, [](TLecteurRTF& r, const TMotLu& x) { r.MotColonnes(x.m, x.p, x.Actif); }},
    {"colsx", false, [](TLecteurRTF& r, const TMotLu& x) { r.MotColonnes(x.m, x.p, x.Actif); }},
    {"colno", false, [](TLecteurRTF& r, const TMotLu& x) { r.MotColonnes(x.m, x.p, x.Actif); }},
    {"colw", false, [](TLecteurRTF& r, const TMotLu& x) { r.MotColonnes(x.m, x.p, x.Actif); }},
    {"colsr", false, [](TLecteurRTF& r, const TMotLu& x) { r.MotColonnes(x.m, x.p, x.Actif); }},
    {"linebetcol", false, [](TLecteurRTF& r, const TMotLu& x) { r.MotColonnes(x.m, x.p, x.Actif); }},
    {"column", false, [](TLecteurRTF& r, const TMotLu& x) { r.SautDeColonne(x.g, x.D, x.F); }},
    {"chpgn", false, [](TLecteurRTF& r, const TMotLu& x) { r.NumeroDePage(x.g, x.D); }},
    {"facingp", false, [](TLecteurRTF& r, const TMotLu& x) { r.FVisAVis = x.Actif; }},
    {"titlepg", false, [](TLecteurRTF& r, const TMotLu& x) { r.FTexte.FSections.back().TitrePage = x.Actif; }},
    {"margmirror", false, [](TLecteurRTF& r, const TMotLu& x) { r.FTexte.FStructure.MargesMiroir = x.Actif; }},
    {"pgnrestart", false,
     [](TLecteurRTF& r, const TMotLu& x) { r.FTexte.FSections.back().RedemarrerPages = x.Actif; }},
    {"pgncont", false, [](TLecteurRTF& r, const TMotLu&) { r.FTexte.FSections.back().RedemarrerPages = false; }},
    {"pgnstarts", false,
     [](TLecteurRTF& r, const TMotLu& x) { r.FTexte.FSections.back().DebutPages = std::clamp(x.p, 0, 32767); }},
    {"pgndec", false, [](TLecteurRTF& r, const TMotLu&) { r.FTexte.FSections.back().FormatPages = fpDecimal; }},
    {"pgnucrm", false,
     [](TLecteurRTF& r, const TMotLu&) { r.FTexte.FSections.back().FormatPages = fpRomainesMajuscules; }},
    {"pgnlcrm", false,
     [](TLecteurRTF& r, const TMotLu&) { r.FTexte.FSections.back().FormatPages = fpRomainesMinuscules; }},
    {"pgnucltr", false,
     [](TLecteurRTF& r, const TMotLu&) { r.FTexte.FSections.back().FormatPages = fpLettresMajuscules; }},
    {"pgnlcltr", false,
     [](TLecteurRTF& r, const TMotLu&) { r.FTexte.FSections.back().FormatPages = fpLettresMinuscules; }},
    {"pgwsxn", false, [](TLecteurRTF& r, const TMotLu& x) { r.PapierSection(x.m, x.p, x.Actif); }},
    {"pghsxn", false, [](TLecteurRTF& r, const TMotLu& x) { r.PapierSection(x.m, x.p, x.Actif); }},
    {"lndscpsxn", false, [](TLecteurRTF& r, const TMotLu& x) { r.PapierSection(x.m, x.p, x.Actif); }},
    {"paperw", false,
     [](TLecteurRTF& r, const TMotLu& x) {
       // Zero or a negative size is ignored, and the width held so far stays.
       if (x.p > 0) r.FTexte.FStructure.LargeurPapier = x.p;
     }},
    {"paperh", false,
     [](TLecteurRTF& r, const TMotLu& x) {
       if (x.p > 0) r.FTexte.FStructure.HauteurPapier = x.p;
     }},
    {"headery", false, [](TLecteurRTF& r, const TMotLu& x) { r.PlaceEnTete(true, x.p); }},
    {"footery", false, [](TLecteurRTF& r, const TMotLu& x) { r.PlaceEnTete(false, x.p); }},
    // Notes
    {"chftn", false, [](TLecteurRTF& r, const TMotLu& x) { r.MarqueNote(x.g, x.j.Fin, x.D, x.F); }},
    {"ftnalt", false, [](TLecteurRTF& r, const TMotLu& x) { r.MotNotes(x.m, x.p); }},
    {"fet", false, [](TLecteurRTF& r, const TMotLu& x) { r.MotNotes(x.m, x.p); }},
    {"ftnn", true, [](TLecteurRTF& r, const TMotLu& x) { r.MotNotes(x.m, x.p); }},
    {"aftnn", true, [](TLecteurRTF& r, const TMotLu& x) { r.MotNotes(x.m, x.p); }},
    {"sftnn", true, [](TLecteurRTF& r, const TMotLu& x) { r.MotNotes(x.m, x.p); }},
    {"saftnn", true, [](TLecteurRTF& r, const TMotLu& x) { r.MotNotes(x.m, x.p); }},
    {"ftnstart", false, [](TLecteurRTF& r, const TMotLu& x) { r.MotNotes(x.m, x.p); }},
    {"aftnstart", false, [](TLecteurRTF& r, const TMotLu& x) { r.MotNotes(x.m, x.p); }},
    {"enddoc", false, [](TLecteurRTF& r, const TMotLu& x) { r.MotNotes(x.m, x.p); }},
    {"endnotes", false, [](TLecteurRTF& r, const TMotLu& x) { r.MotNotes(x.m, x.p); }},
    // The letter's text: fonts, code page, tab stops
    {"deff", false, [](TLecteurRTF& r, const TMotLu& x) { r.PoliceParDefaut(x.p); }},
    {"ansicpg", false, [](TLecteurRTF& r, const TMotLu& x) { r.PageDeCodeLettre(x.p); }},
    {"mac", false, [](TLecteurRTF& r, const TMotLu&) { r.PageDeCodeLettre(10000); }},
    {"pc", false, [](TLecteurRTF& r, const TMotLu&) { r.PageDeCodeLettre(437); }},
    {"pca", false, [](TLecteurRTF& r, const TMotLu&) { r.PageDeCodeLettre(850); }},
    {"fldlock", false, [](TLecteurRTF&, const TMotLu& x) { x.g.Verrouille = true; }},
    {"deflang", false, [](TLecteurRTF& r, const TMotLu& x) { r.FLangueDefaut = x.p; }},
    {"deftab", false,
     [](TLecteurRTF& r, const TMotLu& x) {
       if (x.p > 0) r.FTabDefaut = x.p;
     }},
};

// Where a destination word opens its group (TMotDestination::Dans).
constexpr uint32_t Bit(Destination d) { return 1u << d; }
constexpr uint32_t Partout = ~0u;
// Anywhere but in a shape's or the list table's groups, whose first words
// those destinations read themselves (TDestinationLue::Groupe).
constexpr uint32_t SaufGroupesPropres = ~(Bit(dsForme) | Bit(dsListes) | Bit(dsListe) | Bit(dsSurcharge));
// Dans holds one bit per destination in 32 bits: a destination numbered 32 or more could not be
// shifted into it.
static_assert(dsNombre <= 32);

// A row gives the word, the destinations it may open in, what to do when it does not open, and the
// function that opens it. That function returns true when it has dealt with the word. On false
// OuvrirGroupe goes on as if the word had not opened. A null function means the group is skipped.
// A word may have one row only (TablesEnOrdre).
const TLecteurRTF::TMotDestination TLecteurRTF::MotsDestinations[] = {
    // Fields: the instruction is read apart, the result shown (computed
    // where the print computes it).
    {"field", Partout, TSinon::Lu,
     [](TLecteurRTF& r, const TMotLu& x) {
       // Cleared per field, so a result whose field has no instruction does not take the link of
       // the field before.
       r.FInstruction.clear();
       // The language around the field is the starting value; a \lang inside the instruction
       // replaces it (MotDeControle).
       r.FLangueChamp = x.g.Langue;
       return false;  // the group stays as it is
     }},
    {"fldinst", Partout, TSinon::Lu,
     [](TLecteurRTF&, const TMotLu& x) {
       x.g.Destination = dsChampInstruction;
       return true;
     }},
    {"fldrslt", Partout, TSinon::Lu,
     [](TLecteurRTF& r, const TMotLu& x) {
       // The second argument is false once the instruction has reached TailleInstructionMax, since
       // its end may then have been dropped. The destination is left as inherited, so the result
       // is read as ordinary text carrying the link.
       x.g.Lien = AdresseLien(r.FInstruction, r.FInstruction.size() < TailleInstructionMax);
       r.ResultatCalcule(x.g, x.j.Debut);
       return true;
     }},
    // Pictures and embedded objects: what the word processor shows for an
    // object (its \result), never its data nor its other words.
    {"pict", Partout, TSinon::Lu,
     [](TLecteurRTF& r, const TMotLu& x) {
       r.Vider();
       x.g.Destination = dsImage;
       r.FImage = TImageLue{};
       return true;
     }},
    {"shppict", Partout, TSinon::Lu, [](TLecteurRTF&, const TMotLu&) { return true; }},  // shown
    {"object", Bit(dsTexte), TSinon::Saute,
     [](TLecteurRTF& r, const TMotLu& x) {
       r.Vider();
       // dsObjet is a closed destination without a character function, and inner groups inherit
       // it, so the object's data is passed over. An inner group that begins with \result goes
       // back to dsTexte.
       x.g.Destination = dsObjet;
       return true;
     }},
    // Headers and footers
    {"header", Partout, TSinon::Lu, [](TLecteurRTF& r, const TMotLu& x) { return r.OuvrirEnTete(x.g, x.m); }},
    {"headerl", Partout, TSinon::Lu, [](TLecteurRTF& r, const TMotLu& x) { return r.OuvrirEnTete(x.g, x.m); }},
    {"headerr", Partout, TSinon::Lu, [](TLecteurRTF& r, const TMotLu& x) { return r.OuvrirEnTete(x.g, x.m); }},
    {"headerf", Partout, TSinon::Lu, [](TLecteurRTF& r, const TMotLu& x) { return r.OuvrirEnTete(x.g, x.m); }},
    {"footer", Partout, TSinon::Lu, [](TLecteurRTF& r, const TMotLu& x) { return r.OuvrirEnTete(x.g, x.m); }},
    {"footerl", Partout, TSinon::Lu, [](TLecteurRTF& r, const TMotLu& x) { return r.OuvrirEnTete(x.g, x.m); }},
    {"footerr", Partout, TSinon::Lu, [](TLecteurRTF& r, const TMotLu& x) { return r.OuvrirEnTete(x.g, x.m); }},
    {"footerf", Partout, TSinon::Lu, [](TLecteurRTF& r, const TMotLu& x) { return r.OuvrirEnTete(x.g, x.m); }},
    // Notes: the body's; one elsewhere is skipped.
    {"footnote", Bit(dsTexte), TSinon::Saute,
     [](TLecteurRTF& r, const TMotLu& x) {
       // Returning false here leads to the row's TSinon::Saute, so a note inside a header is
       // skipped with its text.
       if (x.g.Cible != cbCorps) return false;
       r.OuvrirNote(x.g, x.j.Fin);
       return true;
     }},
    // Shapes
    {"shp", Bit(dsTexte), TSinon::Saute,
     [](TLecteurRTF& r, const TMotLu& x) {
       r.OuvrirForme(x.g);
       return true;
     }},
    // Lists and numbering
    {"listtable", Bit(dsTexte), TSinon::Saute,
     [](TLecteurRTF& r, const TMotLu& x) {
       r.Vider();
       x.g.Destination = dsListes;
       return true;
     }},
    {"listoverridetable", Bit(dsTexte), TSinon::Saute,
     [](TLecteurRTF& r, const TMotLu& x) {
       r.Vider();
       x.g.Destination = dsListes;
       return true;
     }},
    {"listtext", Bit(dsTexte), TSinon::Lu,
     [](TLecteurRTF& r, const TMotLu& x) {
       // A paragraph has one label, the first its writer gave it.
       if (r.FLibelleParagraphe) {
         // A second label is read to its closing brace without effect, so the paragraph does not
         // show its number twice.
         r.Vider();
         x.g.Destination = dsIgnore;
         return true;
       }
       r.FLibelleParagraphe = true;
       r.OuvrirLibelle(x.g, x.j.Fin);
       return true;
     }},
    {"pntext", Bit(dsTexte), TSinon::Saute,
     [](TLecteurRTF& r, const TMotLu& x) {
       r.OuvrirNumero(x.g, false);
       return true;
     }},
    {"pn", Bit(dsTexte), TSinon::Saute,
     [](TLecteurRTF& r, const TMotLu& x) {
       r.OuvrirNumero(x.g, true);
       return true;
     }},
    {"pntxtb", Bit(dsNumero), TSinon::Lu,
     [](TLecteurRTF& r, const TMotLu& x) { r.OuvrirTexteNumero(x.g, false); return true; }},
    {"pntxta", Bit(dsNumero), TSinon::Lu,
     [](TLecteurRTF& r, const TMotLu& x) { r.OuvrirTexteNumero(x.g, true); return true; }},
    // Tables: a row's definition within a cell
    {"nesttableprops", SaufGroupesPropres, TSinon::Lu,
     [](TLecteurRTF& r, const TMotLu& x) {
       r.Vider();
       x.g.Destination = dsLigneImbriquee;
       return true;
     }},
    // The letter's fonts, colours and styles
    {"fonttbl", SaufGroupesPropres, TSinon::Lu,
     [](TLecteurRTF& r, const TMotLu& x) {
       x.g.Destination = dsPolices;
       r.FFinPolicesAttendue = true;
       // The pile's size with the table's own group on it. It lets the end function tell that
       // group from the inner ones, which hold one font each and have the same destination.
       r.FProfondeurPolices = r.FPile.size();
       return true;
     }},
    {"colortbl", SaufGroupesPropres, TSinon::Lu,
     [](TLecteurRTF& r, const TMotLu& x) {
       x.g.Destination = dsCouleurs;
       // A later colour table replaces the earlier one instead of adding to it, so that colour
       // numbers count from its own first entry.
       r.FCouleurs.clear();
       r.FCouleurCourante = QColor(0, 0, 0);
       return true;
     }},
    {"stylesheet", SaufGroupesPropres, TSinon::Lu,
     [](TLecteurRTF& r, const TMotLu& x) {
       r.Vider();
       x.g.Destination = dsStyles;
       return true;
     }},
    // Skipped whole, as any group after \*: what prints nothing.
    {"info", SaufGroupesPropres, TSinon::Saute, nullptr},
    {"rsidtbl", SaufGroupesPropres, TSinon::Saute, nullptr},
    {"generator", SaufGroupesPropres, TSinon::Saute, nullptr},
    {"xmlnstbl", SaufGroupesPropres, TSinon::Saute, nullptr},
    {"themedata", SaufGroupesPropres, TSinon::Saute, nullptr},
    {"colorschememapping", SaufGroupesPropres, TSinon::Saute, nullptr},
    {"latentstyles", SaufGroupesPropres, TSinon::Saute, nullptr},
    {"datastore", SaufGroupesPropres, TSinon::Saute, nullptr},
    {"nonshppict", SaufGroupesPropres, TSinon::Saute, nullptr},
    {"nonesttables", SaufGroupesPropres, TSinon::Saute, nullptr},
    {"filetbl", SaufGroupesPropres, TSinon::Saute, nullptr},
    {"revtbl", SaufGroupesPropres, TSinon::Saute, nullptr},
    {"bkmkstart", SaufGroupesPropres, TSinon::Saute, nullptr},
    {"bkmkend", SaufGroupesPropres, TSinon::Saute, nullptr},
    {"pgdsctbl", SaufGroupesPropres, TSinon::Saute, nullptr},
    {"mmathPr", SaufGroupesPropres, TSinon::Saute, nullptr},
    {"userprops", SaufGroupesPropres, TSinon::Saute, nullptr},
    {"docvar", SaufGroupesPropres, TSinon::Saute, nullptr},
};

// Indexed directly by the Destination value, so the rows must stand in the order of the
// enumeration (TablesEnOrdre). After the value come: whether the group is closed to the general
// words, then the functions for an inner group's first word, for other words, for a character and
// for the group's end. A null function means nothing is done.
const TLecteurRTF::TDestinationLue TLecteurRTF::Destinations[] = {
    {dsTexte, false, nullptr, [](TLecteurRTF& r, const TMotLu& x) { r.MotDuTexte(x); },
     [](TLecteurRTF& r, QChar c, size_t d, size_t f) { r.CaractereDuTexte(c, d, f); }, nullptr},
    {dsIgnore, true, nullptr, nullptr, nullptr, nullptr},
    {dsPolices, false, nullptr,
     [](TLecteurRTF& r, const TMotLu& x) {
       if (x.m == "f") {
         // \f begins a new entry, so the character set and code page of the font before are
         // forgotten: -1 and 0 stand for not given.
         r.FPoliceCourante = x.p;
         r.FJeuPolice = -1;
         r.FPagePolice = 0;
       }
       if (x.m == "fcharset") r.FJeuPolice = x.p;
       if (x.m == "cpg") r.FPagePolice = x.p;
     },
     [](TLecteurRTF& r, QChar c, size_t, size_t) {
       if (c == ';')
         r.FinPolice();
       else
         r.FNomPolice += c;
     },
     [](TLecteurRTF& r, const TEtatGroupe&, size_t aFin) {
       // A name whose closing semicolon is missing is ended by its group instead of running into
       // the next font's.
       if (!r.FNomPolice.isEmpty()) r.FinPolice();
       // The group is already off the pile, hence the + 1. In {\rtf1{\fonttbl{\f0 Arial;}} the
       // table's depth is 2. Closing the font leaves 2 groups, and 3 is not 2; closing the table
       // leaves 1, and 2 matches. aFin is past the brace, so aFin - 1 is the brace itself.
       if (r.FFinPolicesAttendue && r.FPile.size() + 1 == r.FProfondeurPolices) {
         r.FTexte.FStructure.FinTablePolices = aFin - 1;
         r.FFinPolicesAttendue = false;
       }
     }},
    {dsCouleurs, false, nullptr,
     [](TLecteurRTF& r, const TMotLu& x) {
       if (x.m == "red") r.FCouleurCourante.setRed(x.p & 0xFF);
       if (x.m == "green") r.FCouleurCourante.setGreen(x.p & 0xFF);
       if (x.m == "blue") r.FCouleurCourante.setBlue(x.p & 0xFF);
     },
     [](TLecteurRTF& r, QChar c, size_t, size_t) {
       // A semicolon ends an entry even when no component was given, and the entry is then black.
       // So ;\red255\green0\blue0; gives colour 0 black and colour 1 red, and the numbers used by
       // the text stay in step.
       if (c != ';') return;
       r.FCouleurs.push_back(r.FCouleurCourante);
       ++r.FTables;
       r.FCouleurCourante = QColor(0, 0, 0);
     },
     nullptr},
    // Its bytes are read as they come (Lire).
    {dsImage, false, nullptr, [](TLecteurRTF& r, const TMotLu& x) { r.MotImage(x.m, x.p); }, nullptr,
     [](TLecteurRTF& r, const TEtatGroupe& g, size_t aFin) {
       // The picture's group (with its wrapper when one holds it) is one character.
       if (!r.FPile.empty() && r.FPile.back().Destination != dsImage)
         r.InsererImage(static_cast<uint32_t>(g.Debut), static_cast<uint32_t>(aFin));
     }},
    {dsChampInstruction, false, nullptr, nullptr,
     [](TLecteurRTF& r, QChar c, size_t, size_t) {
       if (r.FInstruction.size() < TailleInstructionMax) r.FInstruction += c;
     },
     nullptr},
    {dsStyles, false, nullptr, [](TLecteurRTF& r, const TMotLu& x) { r.MotStyle(x.m, x.p, x.j.AParam); },
     [](TLecteurRTF& r, QChar c, size_t, size_t) {
       r.FStyleLu.Lu = true;
       if (c == ';') r.FinStyle();
     },
     [](TLecteurRTF& r, const TEtatGroupe&, size_t) { r.FinStyle(); }},
    {dsForme, false, [](TLecteurRTF& r, const TMotLu& x) { r.OuvrirGroupeForme(x.g, x.m); },
     [](TLecteurRTF& r, const TMotLu& x) { r.MotForme(x.g, x.m, x.p); }, nullptr, nullptr},
    {dsNomPropriete, false, nullptr, nullptr,
     [](TLecteurRTF& r, QChar c, size_t, size_t) {
       // Names and values of shape properties are cut at 64 characters, which bounds what a
       // damaged letter can make them hold.
       if (r.FNomPropriete.size() < 64) r.FNomPropriete += c;
     },
     nullptr},
    {dsValeurPropriete, false, nullptr, nullptr,
     [](TLecteurRTF& r, QChar c, size_t, size_t) {
       if (r.FValeurPropriete.size() < 64) r.FValeurPropriete += c;
     },
     [](TLecteurRTF& r, const TEtatGroupe& g, size_t) { r.ValeurForme(g); }},
    // A table's row within a cell: its definition, then its end.
    {dsLigneImbriquee, false, nullptr,
     [](TLecteurRTF& r, const TMotLu& x) {
       if (AvecTables(x.g)) r.LigneImbriquee(x.g, x.m, x.p, x.j.AParam);
     },
     nullptr, nullptr},
    {dsListes, false, [](TLecteurRTF& r, const TMotLu& x) { r.OuvrirGroupeListes(x.g, x.m); },
     [](TLecteurRTF& r, const TMotLu& x) { r.MotListes(x.g, x.m, x.p, x.j.AParam); }, nullptr, nullptr},
    {dsListe, false, [](TLecteurRTF& r, const TMotLu& x) { r.OuvrirGroupeListes(x.g, x.m); },
     [](TLecteurRTF& r, const TMotLu& x) { r.MotListes(x.g, x.m, x.p, x.j.AParam); }, nullptr,
     [](TLecteurRTF& r, const TEtatGroupe&, size_t) {
       // Groups inside the list inherit dsListe and end through here too. The list is finished
       // only when the group now on top is no longer one of its own. The true tells FinListe it is
       // a list, where an override passes false.
       if (r.FPile.empty() || r.FPile.back().Destination != dsListe) r.FinListe(true);
     }},
    {dsSurcharge, false, [](TLecteurRTF& r, const TMotLu& x) { r.OuvrirGroupeListes(x.g, x.m); },
     [](TLecteurRTF& r, const TMotLu& x) { r.MotListes(x.g, x.m, x.p, x.j.AParam); }, nullptr,
     [](TLecteurRTF& r, const TEtatGroupe&, size_t) {
       if (r.FPile.empty() || r.FPile.back().Destination != dsSurcharge) r.FinListe(false);
     }},
    {dsNumero, false, nullptr, [](TLecteurRTF& r, const TMotLu& x) { r.MotNumero(x.g, x.m, x.p, x.Actif); }, nullptr,
     [](TLecteurRTF& r, const TEtatGroupe&, size_t aFin) {
       if (!r.FPile.empty() && r.FPile.back().Destination == dsTexte) r.FinNumero(aFin);
     }},
    {dsTexteNumero, false, nullptr,
     [](TLecteurRTF& r, const TMotLu& x) {
       // The numbering words may also stand inside the text before or after the number, so they
       // are handed on to the same reader as in the group around it.
       if (x.m.starts_with("pn")) r.MotNumero(x.g, x.m, x.p, x.Actif);
       if (x.m == "uc") x.g.Uc = std::clamp(x.p, 0, 10);
       if (x.m == "u") {
         r.Texte(r.CaractereUnicode(static_cast<char16_t>(static_cast<uint16_t>(x.p))), x.D, x.F);
         x.ASauter = x.g.Uc;
       }
     },
     [](TLecteurRTF& r, QChar c, size_t, size_t) {
       // The same characters serve both texts of a number: \pntxta sends them after it, \pntxtb
       // before it.
       QString& t = r.FTexteNumeroApres ? r.FNumeroLu.Apres : r.FNumeroLu.Avant;
       if (t.size() < TexteNumeroMax) t += c;
     },
     nullptr},
    {dsTexteNiveau, false, nullptr,
     [](TLecteurRTF& r, const TMotLu& x) {
       if (x.m == "uc") x.g.Uc = std::clamp(x.p, 0, 10);
       if (x.m == "u") {
         r.Texte(QChar(static_cast<char16_t>(static_cast<uint16_t>(x.p))), x.D, x.F);
         x.ASauter = x.g.Uc;
       }
     },
     [](TLecteurRTF& r, QChar c, size_t, size_t) {
       if (r.FTexteNiveauLu.size() < TexteNumeroMax) r.FTexteNiveauLu += c;
     },
     [](TLecteurRTF& r, const TEtatGroupe&, size_t) {
       // The text goes to the level being read, the last of the list. Outside a level, or before
       // the first one, there is nowhere to put it and it is dropped.
       if (r.FProfondeurNiveau > 0 && !r.FListeLue.Niveaux.empty())
         r.FListeLue.Niveaux.back().Texte = TexteNiveau(r.FTexteNiveauLu);
     }},
    {dsObjet, true,
     [](TLecteurRTF&, const TMotLu& x) {
       if (x.m == "result") x.g.Destination = dsTexte;
     },
     nullptr, nullptr, nullptr},
};

// Called from an assert, so it costs nothing in a build without them. It checks what the compiler
// cannot: that row k of Destinations is for destination k, and that no opening word has two rows,
// as the search would stop at the first.
bool TLecteurRTF::TablesEnOrdre() {
  static_assert(std::size(Destinations) == dsNombre);
  for (const TDestinationLue& d : Destinations)
    if (&d - Destinations != d.Genre) return false;
  for (const TMotDestination& x : MotsDestinations)
    if (std::count_if(std::begin(MotsDestinations), std::end(MotsDestinations),
                      [&](const TMotDestination& y) { return y.Mot == x.Mot; }) != 1)
      return false;
  return true;
}

// The order matters: \bin and closed destinations are settled first, then a group's first word may
// change the destination, and what remains goes to the word function of the destination as it then
// is. aASauter is the counter of Lire.
void TLecteurRTF::MotDeControle(const TexteRiche_detail::TJeton& j, bool aPremier, bool aEtoile, int& aASauter) {
  TEtatGroupe& g = FPile.back();
  const std::string_view m = j.Mot;
  const int p = static_cast<int>(j.Param);
  // The first \rtf alone is recorded. There is no return: the word goes on like another.
  if (m == "rtf" && FTexte.FStructure.FinMotRtf == std::string::npos) FTexte.FStructure.FinMotRtf = j.FinMot;
  // Binary data (the token skipped it) is a picture's.
  if (m == "bin") {
    if (g.Destination == dsImage && FImage.Donnees.size() < TexteRiche_detail::TailleImageMax)
      FImage.Donnees.append(FOctets.substr(j.DebutBinaire, j.FinBinaire - j.DebutBinaire));
    // Outside a picture the binary bytes are dropped, and in neither case are they read as text or
    // braces.
    return;
  }
  const uint32_t lDebut = static_cast<uint32_t>(j.Debut), lFin = static_cast<uint32_t>(j.Fin);
  // Actif is how a switch word reads: \b has no number and turns on, \b1 turns on, \b0 turns off.
  // The state and the skip counter are held by reference, so the small functions change them in
  // place.
  const TMotLu x{g, m, p, !j.AParam || p != 0, j, lDebut, lFin, aASauter};
  // In a closed destination the words of MotsDestinations are not looked up: a \pict inside a
  // skipped group does not start a picture.
  if (const TDestinationLue& d = Destinations[g.Destination]; d.Fermee) {
    if (aPremier && d.Groupe)
      d.Groupe(*this, x);
    else if (d.Mot)
      d.Mot(*this, x);
    return;
  }
  // These words belong to the paragraph or row they introduce, though no character has been read
  // yet, so their offset is given to Contenu. It has to be done before OuvrirGroupe, since \pict
  // would have changed the destination by then.
  if (g.Destination == dsTexte && g.Cible == cbCorps &&
      (m == "pard" || m == "trowd" || m == "intbl" || m == "shppict" || m == "pict" || m == "row"))
    Contenu(j.Debut);
  if (aPremier && OuvrirGroupe(x, aEtoile)) return;
  // \lang1024 leaves the language as it was.
  if (m == "lang" && p != 1024) {
    // The language the field's date speaks: its instruction's, or the text's around it.
    if (g.Destination == dsChampInstruction) FLangueChamp = p;
    g.Langue = p;
  }
  if (const auto l = Destinations[g.Destination].Mot) l(*this, x);
}

// Returns true when the group's first word has been dealt with here, and false to let it act as an
// ordinary word. {\b text} has no row, no star and no group function in dsTexte, so it returns
// false and \b reaches MotDuTexte.
bool TLecteurRTF::OuvrirGroupe(const TMotLu& x, bool aEtoile) {
  TEtatGroupe& g = x.g;
  const TMotDestination* r = nullptr;
  for (const TMotDestination& y : MotsDestinations)
    if (y.Mot == x.m) {
      r = &y;
      break;
    }
  // Only the destination changes. Inner groups copy dsIgnore, and popping this group brings back
  // the destination around it, so no other mark is needed to find where the skipping ends.
  const auto lSauter = [&] {
    Vider();
    g.Destination = dsIgnore;
    return true;
  };
  // The shift binds tighter than &, so this takes the bit of the current destination. \pntxtb, for
  // one, passes in dsNumero and is left to the tests below elsewhere.
  if (r && (r->Dans >> g.Destination & 1u)) {
    if (!r->Ouvrir) return lSauter();
    if (r->Ouvrir(*this, x)) return true;
  }
  // Shapes and lists name their inner groups by words of their own, so their reader comes before
  // the star is looked at: a starred group in them is still theirs to judge.
  if (const auto o = Destinations[g.Destination].Groupe) {
    o(*this, x);
    return true;
  }
  // The star marks a group that a reader may skip when it does not know it. Known words were tried
  // above, so it stops only those that nothing opened.
  if (aEtoile || (r && r->Sinon == TSinon::Saute)) return lSauter();
  return false;
}

// Tries the word in a fixed order: margins, style, borders, then MotsFormats, MotsCaracteres and
// MotsActions, and ends at the first that takes it. What is left goes to the table row's
// definition.
void TLecteurRTF::MotDuTexte(const TMotLu& x) {
  TEtatGroupe& g = x.g;
  const std::string_view m = x.m;
  const int p = x.p;
  TTexteRiche::TStructure& s = FTexte.FStructure;
  // Both arrays run left, top, right, bottom, the order of lChamps and of the arrays in
  // TStructure, so one index k serves them all.
  static const std::array<std::string_view, 4> lMarges = {"margl", "margt", "margr", "margb"};
  static const std::array<std::string_view, 4> lMargesSection = {"marglsxn", "margtsxn", "margrsxn", "margbsxn"};
  for (size_t k = 0; k < 4; ++k)
    if (m == lMarges[k] || m == lMargesSection[k]) {
      // The first section's own margins are the body's; the letter's stand
      // where it has none. A later section's left and right ones move its
      // paragraphs and tables from the body's edges.
      const bool lSection = m == lMargesSection[k];
      // k / 2 turns left (0) and right (2) into 0 and 1. The letter's own values are kept even
      // when the first section's take their place in the body.
      if (!lSection && (k == 0 || k == 2)) FMargesLettre[k / 2] = p;
      // With a body margin of 1134, \marglsxn1700 in a later section gives a shift of 1700 - 1134
      // = 566.
      if (lSection && FTexte.FSections.size() > 1 && (k == 0 || k == 2))
        FDecalage[k / 2] = p - (k == 0 ? FTexte.MargeGauche : FTexte.MargeDroite);
      // A later section's margin stops here, its shift being noted. A letter margin stops when the
      // first section has given its own, so \marglsxn followed by \margl keeps the section's
      // value, as the other order does.
      if (lSection ? FTexte.FSections.size() > 1 : s.MargeSection[k]) return;
      int32_t* lChamps[] = {&FTexte.MargeGauche, &FTexte.MargeHaut, &FTexte.MargeDroite, &FTexte.MargeBas};
      *lChamps[k] = p;
      s.Marges[k] = p;
      s.AvecMarge[k] = true;
      s.MargeSection[k] = lSection;
      // The word's place in the bytes is kept along with its value, from its backslash to the end
      // of the word.
      s.DebutMarge[k] = x.j.Debut;
      s.FinMarge[k] = x.j.FinMot;
      return;
    }
  if (m == "s") {
    // Text already held was written under the old style, so it is put out before the style
    // changes.
    Vider();
    AppliquerStyle(g, p);
    return;
  }
  // Border words go to the paragraph's sides once one is named, to the
  // table row's definition otherwise.
  if (m.substr(0, 6) == "clbrdr" || m.substr(0, 6) == "trbrdr") g.Par.CotesBordure = 0;
  // True for a border word met while no side of the paragraph is named. It then passes over
  // MotsFormats and reaches FDefinition at the end: in \clbrdrt\brdrs the line is the cell's, in
  // \brdrt\brdrs the paragraph's. The four side words are left out, as they name a paragraph's
  // side.
  const bool lLigneBordure = g.Par.CotesBordure == 0 && (m.substr(0, 4) == "brdr" || m == "brsp") &&
                             m != "brdrt" && m != "brdrl" && m != "brdrb" && m != "brdrr";
  if (g.Par.CotesBordure != 0 && (StyleTraitBordure(m) || m == "brdrtbl" || m == "brdrnil")) {
    // \brdrtbl and \brdrnil are no line styles, so they remove the line; the style set with them
    // is the plain one.
    const bool lTrait = StyleTraitBordure(m);
    const int lStyle = m == "brdrdb" || m == "brdrtriple" || m == "brdrwavydb" ? stDouble
                       : m == "brdrdot"                                        ? stPointille
                       : m.substr(0, 8) == "brdrdash"                          ? stTirets
                       : m == "brdrth"                                         ? stEpais
                                                                               : stSimple;
    Bordure(g, [&](auto& b) {
      b.Trait = lTrait;
      b.Style = lStyle;
    });
    return;
  }
  for (const TMotFormat& y : MotsFormats)
    if (!lLigneBordure && y.Mot == m) {
      // A word of this reach changes only what follows it, so held text is put out first in its
      // old format.
      if (y.Portee == TPortee::DesLors) Vider();
      y.Appliquer(g, p, x.Actif);
      // \plain goes back to the characters of the paragraph's style and not to bare defaults, so
      // this must come after the table's own reset.
      if (m == "plain") g.Car = CaracteresDuStyle(g.Style);
      return;
    }
  for (const TMotCaractere& y : MotsCaracteres)
    if (y.Mot == m) {
      Texte(QChar(y.Caractere), x.D, x.F);
      return;
    }
  // A prefix row takes a family of words, such as the numbering formats beginning with ftnn; the
  // function gets the whole word and tells them apart.
  for (const TMotAction& y : MotsActions)
    if (y.Prefixe ? m.starts_with(y.Mot) : m == y.Mot) {
      y.Agir(*this, x);
      return;
    }
  // What the table leaves may be a table row's definition word.
  FDefinition.Mot(m, p, x.j.AParam);
}

// Ends the group on top of the pile; aFin is the offset just past its brace, or the end of the
// bytes for a group left open. Held text is put out first, while the group's format is still on
// top.
void TLecteurRTF::FermerGroupe(size_t aFin) {
  Vider();
  // Inner groups inherit Remplace, so the computed result is placed once, when the outermost group
  // that has it closes.
  if (FPile.back().Remplace && (FPile.size() < 2 || !FPile[FPile.size() - 2].Remplace)) PoserResultat();
  // A copy, since the state must outlive the pop. The end functions run after it on purpose: for
  // them FPile.back() is the group around, which is how they know that their destination is really
  // over.
  const TEtatGroupe g = FPile.back();
  FPile.pop_back();
  if (const auto f = Destinations[g.Destination].Fin) f(*this, g, aFin);
  // The frame's number is inherited too. Its content ends when the group around has another number
  // or there is none.
  if (g.Cadre > 0 && (FPile.empty() || FPile.back().Cadre != g.Cadre)) FinContenuCadre(g);
  if (g.OuvreEnTete && !FTablesEnAttente.empty()) {
    // The header's or footer's last row, then the body's table as it was.
    // A header holding tables lives until the reader ends, as their cell
    // formats are given then, even when another header replaces it.
    TerminerLigne(aFin, false);
    // The row is ended above while the header's table is still the current one; only then is the
    // body's put back, and the waiting entry is removed last because it holds both the table and
    // the header.
    EchangerTable(FTablesEnAttente.back());
    std::shared_ptr<QTextDocument> d = std::move(FTablesEnAttente.back().EnTete);
    if (d && !d->rootFrame()->childFrames().isEmpty()) FEnTetesLus.push_back(std::move(d));
    FTablesEnAttente.pop_back();
  }
}

}  // namespace LecteurRTF_detail

namespace TexteRiche_detail {
// Reads the bytes into aTexte and hands the positions gathered on the way to aVue. aVue is left
// untouched when the bytes are not RTF.
bool LireRTF(std::string_view aOctets, TTexteRiche& aTexte, TVueLue& aVue) {
  LecteurRTF_detail::TLecteurRTF l(aOctets, aTexte);
  // The body is laid out once it is whole, not again at each insertion.
  QTextCursor lEdition(&aTexte.Document());
  lEdition.beginEditBlock();
  const bool lLu = l.Lire();
  // Closed before the result is looked at, so the document does not stay in an open edit block
  // when the reading is refused.
  lEdition.endEditBlock();
  if (!lLu) return false;
  aVue.Positions = std::move(l.Positions);
  aVue.Lignes = std::move(l.Lignes);
  aVue.Couleurs = l.Couleurs();
  aVue.BordsLignes = std::move(l.BordsLignes);
  aVue.CaracteresEnTetes = std::move(l.CaracteresEnTetes);
  return true;
}
}  // namespace TexteRiche_detail
