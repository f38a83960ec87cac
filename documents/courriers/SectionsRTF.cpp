// The reader's sections and page: a section's paper and columns, page,
// section and column breaks, page numbers and the field results the print
// computes; declared in LecteurRTFInterne.h.

#include "documents/courriers/LecteurRTFInterne.h"

#include <QTextFrame>
#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "documents/courriers/ChampsRTF.h"
#include "platform/DateTime.h"

namespace LecteurRTF_detail {
// The address of a HYPERLINK field's instruction when it leads to the web or
// to mail; empty for a place in the document (\l), another scheme (a script
// run from a mail) or an instruction cut at the reader's bound.
QString AdresseLien(const QString& aInstruction, bool aComplete) {
  // The instruction is cut at its first space and the keyword compared in any case; the nine
  // characters of HYPERLINK are then dropped to reach the argument.
  const QString t = aInstruction.trimmed();
  if (!aComplete || t.section(QLatin1Char(' '), 0, 0).toUpper() != QLatin1String("HYPERLINK")) return {};
  const QString r = t.mid(9).trimmed();
  QString a;
  // A quoted address runs to the next quote and may hold spaces; without a closing quote there is
  // no address. An unquoted one stops at the first space, so an argument starting with \l yields
  // "\l", which has no colon and is refused below.
  if (r.startsWith(QLatin1Char('"'))) {
    const qsizetype f = r.indexOf(QLatin1Char('"'), 1);
    if (f < 0) return {};
    a = r.mid(1, f - 1).trimmed();
  } else {
    a = r.section(QLatin1Char(' '), 0, 0);
  }
  const QString lSchema = a.section(QLatin1Char(':'), 0, 0).toLower();
  // The colon is tested apart because section() returns the whole string when there is none: a
  // bare "http" would otherwise pass as a scheme.
  if (!a.contains(QLatin1Char(':')) ||
      (lSchema != QLatin1String("http") && lSchema != QLatin1String("https") && lSchema != QLatin1String("mailto")))
    return {};
  return a;
}

// Handles one paper word for the section being read, the last in FSections. The clamp to at least
// 720 runs for each word, but only the width and height words use its result.
void TLecteurRTF::PapierSection(std::string_view m, int p, bool aActif) {
  TSectionPage& s = FTexte.FSections.back();
  const int32_t v = std::clamp(p, 720, LongueurMax);
  if (m == "pgwsxn") s.LargeurPapier = v;
  if (m == "pghsxn") s.HauteurPapier = v;
  if (m == "lndscpsxn") s.Paysage = aActif;
  TTexteRiche::TStructure& x = FTexte.FStructure;
  const auto [w, h] = s.Papier(x.LargeurPapier, x.HauteurPapier);
  // The first section's paper becomes the letter's own: w and h are computed first, then the
  // section's values are cleared so they don't count a second time. A later section keeps its own,
  // and FElargissement is how much wider it is than the letter, negative when narrower.
  if (FTexte.FSections.size() == 1) {
    x.LargeurPapier = w;
    x.HauteurPapier = h;
    s.LargeurPapier = s.HauteurPapier = 0;
    s.Paysage = false;
  } else {
    FElargissement = w - x.LargeurPapier;
  }
}

// Column widths arrive as a sequence: colno picks a column, counted from 1, and the colw and colsr
// that follow fill it. While FColonne is 0 they are ignored. With colno 3 then colw 2000, Largeurs
// grows to three entries and the third gets 2000 as its first value.
void TLecteurRTF::MotColonnes(std::string_view m, int p, bool aActif) {
  TexteRiche_detail::TColonnesSection& c = FTexte.FSections.back().Colonnes;
  if (m == "cols") c.Nombre = std::clamp(p, 1, ColonnesMax);
  if (m == "colsx") c.Ecart = std::clamp(p, 0, LongueurMax);
  if (m == "linebetcol") c.Filet = aActif;
  if (m == "colno") FColonne = std::clamp(p, 1, ColonnesMax);
  if ((m == "colw" || m == "colsr") && FColonne > 0) {
    if (c.Largeurs.size() < static_cast<size_t>(FColonne)) c.Largeurs.resize(static_cast<size_t>(FColonne));
    auto& x = c.Largeurs[static_cast<size_t>(FColonne - 1)];
    (m == "colw" ? x.first : x.second) = std::clamp(p, 0, LongueurMax);
  }
}

// Counts only in body text outside a table. The break is kept as a position and applied by
// AppliquerSauts, which wants it exactly at the start of a block; a paragraph already holding text
// (a block's length counts its separator, so above 1) is therefore ended first.
void TLecteurRTF::SautDeColonne(const TEtatGroupe& g, uint32_t aDebut, uint32_t aFin) {
  if (g.Destination != dsTexte || g.Cible != cbCorps || g.DansTable) return;
  Vider();
  if (Curseur().block().length() > 1) Paragraphe(aDebut, aFin);
  FSautsColonnes.push_back(FCurseurs[cbCorps].position());
}

void TLecteurRTF::SautDePage(const TEtatGroupe& g, bool aSection, uint32_t aDebut, uint32_t aFin) {
  // A section ended right after a row, its cells' mark still on, ends the table.
  const bool lApresLigne = aSection && FCellule.empty() && FLigne.empty();
  if (g.Destination != dsTexte || g.Cible != cbCorps || (g.DansTable && !lApresLigne)) return;
  Vider();
  // A page break right after another makes an empty page: it ends the
  // empty paragraph the first one started.
  const bool lPageVide = !aSection && !FSauts.empty() && !FSauts.back().Section &&
                         FSauts.back().Position == FCurseurs[cbCorps].position() &&
                         FSauts.back().Caracteres == Positions.size();
  if (Curseur().block().length() > 1 || lPageVide) Paragraphe(aDebut, aFin);
  // Positions.size() is kept beside the position to tell later whether any character was read
  // since this break; the empty-page test above and SectionSansSaut both rely on it.
  FSauts.push_back({FCurseurs[cbCorps].position(), Positions.size(), aSection});
  if (aSection) {
    // A section starts with its predecessor's headers and footers.
    TexteRiche_detail::TSectionPage lSuivante = FTexte.FSections.back();
    // The copy also carries paper, columns and page numbering over, until SectionParDefaut resets
    // them; only where it starts and how it breaks are its own.
    lSuivante.Position = FCurseurs[cbCorps].position();
    lSuivante.SansSaut = false;
    lSuivante.SautColonne = false;
    FTexte.FSections.push_back(std::move(lSuivante));
  }
}

// The view has one width, that of the widest section, so content of narrower sections gets the
// difference as extra right margin and keeps its line length. With a letter 12000 wide and one
// section of 16000, Elargissement is 4000 and the blocks of the 12000 sections gain 4000.
void TLecteurRTF::ElargirSections() {
  const std::vector<TSectionPage>& lSections = FTexte.FSections;
  const int32_t lLettre = FTexte.FStructure.LargeurPapier;
  auto lLargeur = [&](const TSectionPage& s) { return s.Papier(lLettre, FTexte.FStructure.HauteurPapier).first; };
  int32_t lMax = lLettre;
  for (const TSectionPage& s : lSections) lMax = std::max(lMax, lLargeur(s));
  FTexte.FStructure.Elargissement = lMax - lLettre;
  if (lMax == lLettre) return;
  // Sections and top-level items both run in document order, so k only moves forward; a section
  // applies from its Position up to the next one's.
  size_t k = 0;
  for (QTextFrame::iterator it = FTexte.FDocument->rootFrame()->begin(); !it.atEnd(); ++it) {
    const int lPosition = it.currentFrame() ? it.currentFrame()->firstPosition() : it.currentBlock().position();
    while (k + 1 < lSections.size() && lSections[k + 1].Position <= lPosition) ++k;
    const int32_t lReste = lMax - lLargeur(lSections[k]);
    if (lReste <= 0) continue;
    if (QTextFrame* f = it.currentFrame()) {
      QTextFrameFormat x = f->frameFormat();
      // A frame's margin takes the difference scaled by FUnites, while a block's margin below
      // takes it unscaled.
      x.setRightMargin(x.rightMargin() + lReste * FUnites);
      f->setFrameFormat(x);
    } else {
      QTextBlockFormat x = it.currentBlock().blockFormat();
      x.setRightMargin(x.rightMargin() + lReste);
      QTextCursor(it.currentBlock()).setBlockFormat(x);
    }
  }
}

// Puts the recorded breaks on the blocks, by merging so that the rest of each block's format
// stays. It needs the finished text, since an empty block is skipped only when it is the last one.
void TLecteurRTF::AppliquerSauts() {
  QTextDocument& d = *FTexte.FDocument;
  for (const TSaut& x : FSauts) {
    // A break at the very start has nothing before it to separate.
    if (x.Position <= 0) continue;
    QTextBlock b = d.findBlock(x.Position);
    if (!b.isValid() || (b.length() <= 1 && !b.next().isValid())) continue;
    QTextCursor c(b);
    QTextBlockFormat f;
    f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    c.mergeBlockFormat(f);
  }
  for (const int x : FSautsColonnes) {
    QTextBlock b = d.findBlock(x);
    // A column break whose position is no longer the start of a block is dropped, whereas a page
    // break goes to whichever block contains its position.
    if (!b.isValid() || b.position() != x || (b.length() <= 1 && !b.next().isValid())) continue;
    QTextBlockFormat f;
    f.setProperty(ProprieteSautColonne, true);
    QTextCursor(b).mergeBlockFormat(f);
  }
  // The paragraph the last mark opens shows nothing: it starts no page.
  QTextBlock lDernier = d.lastBlock();
  if (lDernier.isValid() && lDernier.length() <= 1 && lDernier.previous().isValid() &&
      lDernier.blockFormat().pageBreakPolicy() != QTextFormat::PageBreak_Auto) {
    QTextCursor c(lDernier);
    QTextBlockFormat f = lDernier.blockFormat();
    f.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    c.setBlockFormat(f);
  }
}

// The code page for the bytes being read: in the font table, the one declared by the font being
// defined; elsewhere, that of the group's current font. An absent, zero or, in the font table,
// unknown page falls back to the letter's.
int TLecteurRTF::PageCourante() {
  if (FPile.empty()) return FPageLettre;
  if (FPile.back().Destination == dsPolices) {
    const int p = PageDeclaree();
    return p == 0 || !FPages.Connue(p) ? FPageLettre : p;
  }
  const auto p = FPagesPolices.find(FPile.back().Car.Police);
  return p == FPagesPolices.end() || p->second == 0 ? FPageLettre : p->second;
}

// An explicit page wins over the character set. 0 means none is declared, which PageCourante turns
// into the letter's page.
int TLecteurRTF::PageDeclaree() const {
  if (FPagePolice > 0) return FPagePolice;
  return FJeuPolice == 2 ? 1252 : FJeuPolice == -1 ? 0 : TPagesDeCode::PageDuJeu(FJeuPolice);
}

void TLecteurRTF::NumeroDePage(TEtatGroupe& g, uint32_t aDebut) {
  if (g.Destination != dsTexte || g.Remplace) return;
  // Text waiting is flushed before the page-number marks go on, and the number itself before they
  // come off, so that the marks cover the number alone.
  Vider();
  const int lNumero = g.NumeroPage, lChamp = g.ChampCorps;
  g.NumeroPage = chPage;
  QString t = QStringLiteral("1");
  // Body fields are numbered in reading order, together with those of ResultatCalcule, and
  // FValeursChamps is looked up by that rank. ChampCorps holds the rank plus one: the third field
  // has k = 2 and gets 3. Past ChampsCorpsMax, or with no value for the rank, "1" is shown.
  if (g.Cible == cbCorps && FTexte.FGenresChamps.size() < ChampsCorpsMax) {
    const size_t k = FTexte.FGenresChamps.size();
    FTexte.FGenresChamps.push_back(chPage);
    g.ChampCorps = static_cast<int>(k + 1);
    if (k < FTexte.FValeursChamps.size()) t = FTexte.FValeursChamps[k];
  }
  for (const QChar x : t) Texte(x, aDebut, aDebut);
  Vider();
  g.NumeroPage = lNumero;
  g.ChampCorps = lChamp;
}

// Returns true when a computed text replaces the result stored in the letter; it then waits in
// FResultat for PoserResultat, and Remplace marks the group. A locked field counts as no field at
// all and keeps its stored result.
bool TLecteurRTF::ResultatCalcule(TEtatGroupe& g, size_t aDebut) {
  const TChamp c = g.Verrouille ? chAucun : GenreChamp(FInstruction);
  g.NumeroPage = c == chPage || c == chPages || c == chPagesSection ? c : chAucun;
  if (g.NumeroPage && g.Cible == cbCorps && g.Destination == dsTexte &&
      FTexte.FGenresChamps.size() < ChampsCorpsMax) {
    const size_t k = FTexte.FGenresChamps.size();
    FTexte.FGenresChamps.push_back(c);
    g.ChampCorps = static_cast<int>(k + 1);
    if (k < FTexte.FValeursChamps.size()) {
      FResultat = FTexte.FValeursChamps[k];
      FDebutResultat = aDebut;
      g.Remplace = true;
      return true;
    }
    // No value is known for this rank: the stored result is read as usual, but already carries the
    // field's rank.
    return false;
  }
  // An instruction that reached the reader's bound may be cut, so its date format can't be relied
  // on and the stored result stays.
  if ((c != chDate && c != chHeure) || FInstruction.size() >= TailleInstructionMax) return false;
  const int lLangue = FLangueChamp >= 0 ? FLangueChamp : FLangueDefaut;
  const TDateTime t = Now();
  int a = 0, mo = 0, j = 0, h = 0, mi = 0, s = 0, ms = 0;
  DecodeDate(t, a, mo, j);
  DecodeTime(t, h, mi, s, ms);
  FResultat = TexteDate(FInstruction, QDateTime(QDate(a, mo, j), QTime(h, mi, s)), lLangue);
  FDebutResultat = aDebut;
  g.Remplace = true;
  return true;
}

void TLecteurRTF::PoserResultat() {
  if (FResultat.isEmpty()) return;
  // The exchange empties FResultat before writing, so a second call places nothing. Remplace is
  // lowered just for the computed text, then raised again for the rest of the group.
  const QString t = std::exchange(FResultat, QString());
  TEtatGroupe& g = FPile.back();
  g.Remplace = false;
  // No bytes make it: an edit there has no place in the letter.
  for (const QChar x : t) Texte(x, FDebutResultat, FDebutResultat);
  Vider();
  g.Remplace = true;
}

void TLecteurRTF::SectionSansSaut() {
  // The section's page break is withdrawn only if it is the last one recorded and no character was
  // read since. The first section has no break before it, so it is never flagged.
  if (!FSauts.empty() && FSauts.back().Section && FSauts.back().Caracteres == Positions.size()) FSauts.pop_back();
  if (FTexte.FSections.size() > 1) FTexte.FSections.back().SansSaut = true;
}

// Headers and footers are left as inherited. Paper is reset only from the second section on,
// because the first one's paper is the letter's.
void TLecteurRTF::SectionParDefaut() {
  FTexte.FSections.back().TitrePage = false;
  FTexte.FSections.back().RedemarrerPages = false;
  FTexte.FSections.back().DebutPages = 1;
  FTexte.FSections.back().FormatPages = fpDecimal;
  FTexte.FSections.back().Colonnes = {};
  FColonne = 0;
  if (FTexte.FSections.size() > 1) {
    FTexte.FSections.back().LargeurPapier = FTexte.FSections.back().HauteurPapier = 0;
    FTexte.FSections.back().Paysage = false;
    FElargissement = 0;
  }
  if (FTexte.FSections.size() > 1)
    FDecalage = {FMargesLettre[0] - FTexte.MargeGauche, FMargesLettre[1] - FTexte.MargeDroite};
}

void TLecteurRTF::PlaceEnTete(bool aEnTete, int p) {
  TTexteRiche::TStructure& s = FTexte.FStructure;
  (aEnTete ? FTexte.FSections.back().HautEnTete : FTexte.FSections.back().BasPied) = p;
  // The first section's distances also serve as the letter's own.
  if (FTexte.FSections.size() == 1) (aEnTete ? s.HautEnTete : s.BasPied) = p;
}

// "header" and "footer" both have six letters, so what follows is the kind: "headerf" leaves "f",
// the first page. An unknown ending returns false before anything has changed.
bool TLecteurRTF::OuvrirEnTete(TEtatGroupe& g, std::string_view m) {
  const bool lEnTete = m.starts_with("header");
  if (!lEnTete && !m.starts_with("footer")) return false;
  const std::string_view x = m.substr(6);
  const int lGenre = x.empty()  ? TSectionPage::Toutes
                     : x == "l" ? TSectionPage::Gauches
                     : x == "r" ? TSectionPage::Droites
                     : x == "f" ? TSectionPage::Premiere
                                : -1;
  if (lGenre < 0) return false;
  Vider();
  auto d = std::make_shared<QTextDocument>();
  TexteRiche_detail::InstallerDessinImages(*d);
  // Sections copied from one another share their header documents; storing a new pointer here
  // replaces this section's only and leaves its predecessor's in place.
  TSectionPage& s = FTexte.FSections.back();
  (lEnTete ? s.EnTetes : s.Pieds)[static_cast<size_t>(lGenre)] = d;
  const Cible c = lEnTete ? cbEnTete : cbPied;
  FCurseurs[c] = QTextCursor(d.get());
  FDocuments[c] = d.get();
  // Its tables are its own: the table being read (the body's, or an
  // enclosing header's in a damaged letter) waits for the group's end.
  FTablesEnAttente.emplace_back();
  // The swap puts the table being read into the new entry and leaves the reader with that entry's
  // blank state.
  EchangerTable(FTablesEnAttente.back());
  FTablesEnAttente.back().EnTete = d;
  FCibleTable = c;
  g.OuvreEnTete = true;
  NoterEnTete(0, 0, 0);
  g.Cible = c;
  // The group starts afresh, or the paragraph format and table state of the surrounding text would
  // carry into the header.
  g.Bloc = QTextBlockFormat();
  g.Par = TParagrapheLu{};
  g.DansTable = false;
  g.FormeEnCellule = 0;
  g.Imbrication = 1;
  return true;
}
}  // namespace LecteurRTF_detail
