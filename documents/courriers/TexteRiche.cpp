/*
 * Holds a letter as RTF bytes and as a QTextDocument view built from them, and keeps the two in
 * step. Reconstruire goes from bytes to view, filling FCarte (the byte span behind each view
 * position) and the byte offsets in FStructure; Synchroniser goes back, carrying view edits and
 * changed margins into FSource. Methods that hand out the bytes synchronise first, and those that
 * edit them end in DefinirFlux, which rebuilds the view. Offsets and map therefore hold only for
 * the bytes they were read from. HTML export, plain text and searching read the view alone and
 * leave the bytes as they are.
 */
#include "documents/courriers/TexteRiche.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QUrl>
#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "documents/courriers/ColonnesCourrier.h"
#include "documents/courriers/JetonsRTF.h"
#include "documents/courriers/LecteurRTF.h"
#include "documents/courriers/PageCourrier.h"
#include "documents/courriers/ReportEditions.h"
#include "documents/courriers/TexteRicheInterne.h"
#include "platform/Cp1252.h"

TTexteRiche::TTexteRiche()
    : FDocument(std::make_unique<QTextDocument>()),
      FEnTete(std::make_shared<QTextDocument>()),
      FPiedDePage(std::make_shared<QTextDocument>()) {
  for (QTextDocument* d : {FDocument.get(), FEnTete.get(), FPiedDePage.get()})
    TexteRiche_detail::InstallerDessinImages(*d);
  // After each layout (the page layout leaves it room; see MettreEnPage).
  QObject::connect(FDocument->documentLayout(), &QAbstractTextDocumentLayout::update, FDocument.get(),
                   [d = FDocument.get()] { TexteRiche_detail::DecalerPremierParagraphe(*d); });
  // Seen whether or not the document was ever laid out.
  QObject::connect(FDocument.get(), &QTextDocument::contentsChanged, [this] {
    // Any change drops the page layout, but only one made outside a build counts as an edit to
    // carry into the bytes: FConstruction is set while Vider and Reconstruire fill or empty the
    // view.
    FMisEnPage = false;
    if (!FConstruction) FVueModifiee = true;
  });
}
TTexteRiche::~TTexteRiche() = default;

// FConstruction covers just the three clears, whose contentsChanged signal would otherwise mark
// the emptied view as edited. The four public margins keep their values.
void TTexteRiche::Vider() {
  FConstruction = true;
  FMisEnPage = false;
  FDocument->clear();
  FEnTete->clear();
  FPiedDePage->clear();
  FConstruction = false;
  FSource.clear();
  FAvecSource = false;
  FVueModifiee = false;
  FCarte.clear();
  FTexteVue.clear();
  FStructure = TStructure{};
  FSections.clear();
  FCadres.clear();
  FNotes.clear();
  FImagesRefusees.clear();
  FGenresChamps.clear();
  FImpression.reset();
  FNotesPages.clear();
  FPageNotesFin = -1;
  FPagesNotesFin = 0;
  FPagesNotesSuite = 0;
  FRefus.clear();
}

void TTexteRiche::Reconstruire(std::unique_ptr<TexteRiche_detail::TCarteEdition>* aCarte) {
  FConstruction = true;
  FMisEnPage = false;
  FDocument->clear();
  FEnTete->clear();
  FPiedDePage->clear();
  // Turning undo off also empties the undo stack, so once it is on again the user cannot undo back
  // into a half-built view or into the view of earlier bytes.
  FDocument->setUndoRedoEnabled(false);
  // No layout while the view is built: Qt would lay a whole table out again
  // at each cell changed, which takes minutes for a table of a few hundred
  // rows. An empty page size stops it; the view is laid out once, after.
  const QSizeF lPage = FDocument->pageSize();
  FDocument->setPageSize(QSizeF(0, 0));
  FStructure = TStructure{};
  FGenresChamps.clear();
  FImpression.reset();
  TexteRiche_detail::TVueLue l;
  const bool r = TexteRiche_detail::LireRTF(FSource, *this, l);
  FCaracteresEnTetes = r ? std::move(l.CaracteresEnTetes) : std::vector<TCaractereRTF>{};
  // Margins are written back only once changed.
  FStructure.Marges = Marges();
  // One entry for each document position, the final paragraph mark included. Positions the reader
  // gave no bytes for keep an empty span, and positions it reports outside the document are
  // dropped.
  FCarte.assign(static_cast<size_t>(std::max(0, FDocument->characterCount())), TCaractereRTF{});
  if (r)
    for (const auto& [p, c] : l.Positions)
      if (p >= 0 && static_cast<size_t>(p) < FCarte.size()) FCarte[static_cast<size_t>(p)] = c;
  FTexteVue = FDocument->toRawText();
  // Structure of the view (table frames): an empty span where it stands.
  uint32_t lFin = 0;
  // A position with no bytes of its own gets an empty span at the end of the last character that
  // has some, so an edit there still has a place in the bytes. If position 4 covers bytes 40 to 41
  // and position 5 is a table frame's mark, position 5 gets 41 to 41. Positions before the first
  // mapped character get 0.
  for (size_t i = 0; i < FCarte.size(); ++i) {
    TCaractereRTF& c = FCarte[i];
    if (c.Fin > c.Debut) {
      lFin = c.Fin;
    } else {
      c.Debut = c.Fin = lFin;
      c.C = i < static_cast<size_t>(FTexteVue.size()) ? FTexteVue[static_cast<qsizetype>(i)].unicode() : 0;
    }
  }
  // A row's edge is noted only where the span is empty; a position that stands for real bytes
  // keeps its own character. This has to follow the loop above, which settles which spans are
  // empty.
  if (r)
    for (const auto& [p, lOctet] : l.BordsLignes)
      if (p >= 0 && static_cast<size_t>(p) < FCarte.size() &&
          FCarte[static_cast<size_t>(p)].Fin == FCarte[static_cast<size_t>(p)].Debut) {
        FCarte[static_cast<size_t>(p)].AvecBordLigne = true;
        FCarte[static_cast<size_t>(p)].BordLigne = lOctet;
      }
  // Removed last, so that the loops above could index every position; the map then has as many
  // entries as Taille() counts.
  if (!FCarte.empty()) FCarte.pop_back();  // the document's final paragraph mark
  if (aCarte)
    *aCarte = TexteRiche_detail::CarteEdition(*FDocument, FCarte, l.Lignes, l.Couleurs, FSource, FStructure);
  else
    TexteRiche_detail::IdentifierVue(*FDocument, l.Lignes, FStructure);
  TexteRiche_detail::EspacerTables(*FDocument);
  // The headers' and footers' tables too, each document once.
  std::set<QTextDocument*> lEnTetesPieds = {FEnTete.get(), FPiedDePage.get()};
  for (const TexteRiche_detail::TSectionPage& s : FSections)
    for (const auto* lGenre : {&s.EnTetes, &s.Pieds})
      for (const auto& d : *lGenre)
        if (d) lEnTetesPieds.insert(d.get());
  for (QTextDocument* d : lEnTetesPieds) TexteRiche_detail::EspacerTables(*d);
  // Giving the page size back lets the layout run, once, on the finished view. The flags are
  // cleared after it, so nothing done during the build is left looking like an edit.
  FDocument->setPageSize(lPage);
  FDocument->setUndoRedoEnabled(true);
  FDocument->setModified(false);
  FConstruction = false;
  FVueModifiee = false;
}

// Reads the same bytes into a second, temporary letter, because building the map here would wipe
// the very edits it is needed for. The map comes from FSource as it stands, so it must be made
// before FSource is changed.
std::unique_ptr<TexteRiche_detail::TCarteEdition> TTexteRiche::CarteVueConstruite() const {
  TTexteRiche t;
  t.FSource = FSource;
  t.FAvecSource = true;
  std::unique_ptr<TexteRiche_detail::TCarteEdition> r;
  t.Reconstruire(&r);
  return r;
}

bool TTexteRiche::ChargerRTF(std::string_view aOctets) {
  Vider();
  // Blanks and line ends before the signature are skipped for the test only; FSource keeps them.
  // Input made of nothing else leaves an empty remainder, which fails the test. The content has
  // been emptied by then, whatever the result.
  size_t i = 0;
  while (i < aOctets.size() && (aOctets[i] == ' ' || aOctets[i] == '\r' || aOctets[i] == '\n')) ++i;
  if (aOctets.substr(i, 5) != "{\\rtf") return false;
  FSource.assign(aOctets);
  FAvecSource = true;
  Reconstruire();
  return true;
}

// Margins are handled in the order left, top, right, bottom, the order of Marges() and of the
// arrays in FStructure. The replacements all use offsets into the same bytes and are therefore
// applied in one call. Afterwards the offsets in FStructure no longer match FSource, so the caller
// must rebuild.
void TTexteRiche::AppliquerMarges() {
  const std::array<int32_t, 4> m = Marges();
  if (!FAvecSource || m == FStructure.Marges) return;
  static const char* const lMots[] = {"\\margl", "\\margt", "\\margr", "\\margb"};
  static const char* const lMotsSection[] = {"\\marglsxn", "\\margtsxn", "\\margrsxn", "\\margbsxn"};
  TFluxRTF f{FSource, FCarte};
  std::vector<TexteRiche_detail::TRemplacement> r;
  std::string lNouvelles;
  for (size_t k = 0; k < 4; ++k) {
    // Only a margin already in the bytes with the same value is skipped; one the letter does not
    // name is written too. With \margl1000 alone in the bytes, a left margin set to 1200 and the
    // others at 1134, \margl1000 becomes \margl1200 and \margt1134\margr1134\margb1134 go in after
    // the \rtf word.
    if (FStructure.AvecMarge[k] && m[k] == FStructure.Marges[k]) continue;
    TFluxRTF lMot;
    lMot.Octets = (FStructure.MargeSection[k] ? lMotsSection[k] : lMots[k]) + std::to_string(m[k]);
    if (FStructure.AvecMarge[k])
      r.push_back({FStructure.DebutMarge[k], FStructure.FinMarge[k], lMot});
    else
      lNouvelles += lMot.Octets;
  }
  // An empty span (start equal to end) makes the replacement an insertion. The missing margins are
  // gathered into one, as they all go to the same place.
  if (!lNouvelles.empty() && FStructure.FinMotRtf != std::string::npos) {
    TFluxRTF lMot;
    lMot.Octets = lNouvelles;
    r.push_back({FStructure.FinMotRtf, FStructure.FinMotRtf, lMot});
  }
  TexteRiche_detail::Appliquer(f, std::move(r));
  FSource = std::move(f.Octets);
  FCarte = std::move(f.Caracteres);
  FStructure.Marges = m;
}

// A view never loaded from RTF is written whole; an edited one has its edits
// carried into the bytes where they were made, the rest kept. Edits that
// have no exact place in the bytes, or whose bytes would not show as the view
// does, are refused and undone.
void TTexteRiche::Synchroniser() {
  using namespace TexteRiche_detail;
  if (!FAvecSource) {
    // A blank view nobody touched gets no bytes, so the letter stays without a source and callers
    // must test FAvecSource after this call.
    if (!FVueModifiee && FDocument->isEmpty()) return;
    FSource = EcrireVue();
    FAvecSource = true;
    Reconstruire();
    return;
  }
  // The text is compared as well as the flag, so a view whose text differs from the one built is
  // carried even if the flag is not set.
  if (FVueModifiee || FDocument->toRawText() != FTexteVue) {
    const std::array<int32_t, 4> lVoulues = Marges(), lLues = FStructure.Marges;
    const std::string lAvant = FSource;
    const std::unique_ptr<TCarteEdition> lCarte = CarteVueConstruite();
    const QString lFamille = lCarte->FamilleDefaut;
    // The look of the edited view is recorded before anything is rebuilt, since Reconstruire
    // replaces it. Both calls to Apparence take the same default family, so the two lists can be
    // compared entry by entry.
    const std::vector<QString> lVue = Apparence(*FDocument, lFamille);
    std::optional<std::string> lApres = Reporter(*lCarte, *FDocument, FCarte, FSource, FStructure);
    bool lReporte = false;
    if (lApres) {
      FSource = std::move(*lApres);
      Reconstruire();
      // The edit is accepted only if the view rebuilt from the new bytes looks just like the one
      // the user saw. Otherwise the old bytes come back and the view is built from them, which is
      // what undoes the edit.
      lReporte = Apparence(*FDocument, lFamille) == lVue;
    }
    if (!lReporte) {
      FSource = lAvant;
      Reconstruire();
    }
    FRefus = lReporte ? std::string()
                      : "La modification ne peut pas \xEAtre enregistr\xE9"
                        "e telle qu'elle s'affiche : elle est annul\xE9"
                        "e.";
    // The margins set since stay, over those the rebuilt view read.
    MargeGauche = lVoulues[0], MargeHaut = lVoulues[1], MargeDroite = lVoulues[2], MargeBas = lVoulues[3];
    // Reconstruire records the margins it ends with as the ones read. Putting back those known
    // before the edit lets the test below still see a margin the caller has set as changed, and
    // write it.
    FStructure.Marges = lLues;
  }
  if (Marges() != FStructure.Marges) {
    AppliquerMarges();
    // The margin words may have changed length, which moves everything after them; reading again
    // renews the offsets and the map.
    Reconstruire();
  }
}

std::string TTexteRiche::EnregistrerRTF() {
  Synchroniser();
  // There is still no source only when the view is blank and untouched; an empty letter is then
  // written for the caller without being kept.
  return FAvecSource ? FSource : EcrireVue();
}

TFluxRTF TTexteRiche::Flux() {
  Synchroniser();
  if (!FAvecSource) return TFluxRTF{EcrireVue(), {}};
  return TFluxRTF{FSource, FCarte};
}

TFluxRTF TTexteRiche::FluxEnTetes() {
  Synchroniser();
  if (!FAvecSource) return TFluxRTF{EcrireVue(), {}};
  // The same bytes as Flux, with another list of characters. DefinirFlux uses only the bytes, so
  // it takes back a stream from either method.
  return TFluxRTF{FSource, FCaracteresEnTetes};
}

// The view is rebuilt without synchronising first, so edits made in it since the stream was taken
// are lost. The stream's character list is not used: Reconstruire makes a new one from the bytes.
void TTexteRiche::DefinirFlux(TFluxRTF aFlux) {
  FSource = std::move(aFlux.Octets);
  FAvecSource = true;
  const std::array<int32_t, 4> m = Marges();
  Reconstruire();
  // Margins set since the last rebuild are in the bytes already (Flux applied them).
  (void)m;
}

void TTexteRiche::InsererEnTeteDeCorps(const std::string& aRTF) {
  TFluxRTF f = Flux();
  // Before the body's first paragraph or row, never before the letter's header.
  size_t x = FStructure.DebutCorps;
  // With no known body start, the text goes just before the letter's last closing brace, or at the
  // very end if there is none.
  if (x == std::string::npos || x > f.Octets.size()) {
    x = f.Octets.rfind('}');
    if (x == std::string::npos) x = f.Octets.size();
  }
  TFluxRTF lGroupe;
  // RTF drops a group's character formatting at its closing brace, so fonts or sizes set in the
  // inserted text do not reach the body that follows.
  lGroupe.Octets = "{" + aRTF + "}";
  TexteRiche_detail::Appliquer(f, {{x, x, lGroupe}});
  DefinirFlux(std::move(f));
}

int TTexteRiche::IndexPolice(const QString& aNom) {
  Synchroniser();
  for (const auto& [i, n] : FStructure.Polices)
    if (n.compare(aNom, Qt::CaseInsensitive) == 0) return i;
  if (!FAvecSource || FStructure.FinTablePolices == std::string::npos) return -1;
  // The map is sorted by index, so its last key is the highest in use: fonts 0, 2 and 5 give 6.
  // The new entry goes just before the table's closing brace, and the view is rebuilt since all
  // later offsets move.
  const int lIndex = FStructure.Polices.empty() ? 0 : FStructure.Polices.rbegin()->first + 1;
  TFluxRTF f{FSource, FCarte};
  TFluxRTF lPolice;
  lPolice.Octets = "{\\f" + std::to_string(lIndex) + "\\fnil ";
  TexteRiche_detail::EchapperTexte(aNom, lPolice.Octets);
  lPolice.Octets += ";}";
  const size_t x = FStructure.FinTablePolices;
  TexteRiche_detail::Appliquer(f, {{x, x, lPolice}});
  DefinirFlux(std::move(f));
  return lIndex;
}

// The view written whole (a text that never came from RTF).
std::string TTexteRiche::EcrireVue() const {
  using namespace TexteRiche_detail;
  // Arial comes first so that it is font 0, the one \deff0 names below, and the one used for text
  // with no family.
  std::vector<QString> lPolices{QStringLiteral("Arial")};
  std::vector<QColor> lCouleurs;
  auto lPolice = [&](const QTextCharFormat& f) {
    const QStringList l = f.fontFamilies().toStringList();
    const QString n = l.isEmpty() ? QStringLiteral("Arial") : l.first();
    for (size_t i = 0; i < lPolices.size(); ++i)
      if (lPolices[i] == n) return static_cast<int>(i);
    lPolices.push_back(n);
    return static_cast<int>(lPolices.size() - 1);
  };
  auto lCouleur = [&](const QTextCharFormat& f) {
    // 0 means no colour set, and no \cf is then written. Real colours count from 1, because the
    // table written below opens with an empty entry (the lone semicolon) that takes index 0.
    if (!f.hasProperty(QTextFormat::ForegroundBrush)) return 0;
    const QColor c = f.foreground().color();
    for (size_t i = 0; i < lCouleurs.size(); ++i)
      if (lCouleurs[i] == c) return static_cast<int>(i + 1);
    lCouleurs.push_back(c);
    return static_cast<int>(lCouleurs.size());
  };
  // The body is written before the header: writing it is what fills the font and colour lists,
  // which must be complete when their tables are put in front of it.
  std::string lCorps;
  for (QTextBlock b = FDocument->begin(); b.isValid(); b = b.next()) {
    // \par separates paragraphs, so none follows the last one; a reader would otherwise see an
    // extra empty paragraph.
    if (b != FDocument->begin()) lCorps += "\\par\r\n";
    const QTextBlockFormat bf = FormatLu(b.blockFormat());
    lCorps += "\\pard";
    if (bf.alignment() & Qt::AlignHCenter)
      lCorps += "\\qc";
    else if (bf.alignment() & Qt::AlignRight)
      lCorps += "\\qr";
    else if (bf.alignment() & Qt::AlignJustify)
      lCorps += "\\qj";
    // The view's margins are twips, its tab stops Qt's units from the line's start.
    if (bf.leftMargin() > 0) lCorps += "\\li" + std::to_string(static_cast<int>(bf.leftMargin() + 0.5));
    // RTF measures tab stops from the page margin, so the left margin and first-line indent are
    // added back. A stop 1440 twips from the start of a line with a 720 margin and no indent gives
    // \tx2160.
    for (const QTextOption::Tab& t : bf.tabPositions())
      lCorps += "\\tx" + std::to_string(
                             static_cast<int>(t.position / UnitesParTwip() + bf.leftMargin() + bf.textIndent() + 0.5));
    lCorps += ' ';
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      if (!fr.isValid()) continue;
      const QTextCharFormat f = fr.charFormat();
      lCorps += "{\\f" + std::to_string(lPolice(f));
      // \fs counts half points, so 10.5 points give \fs21; text with no point size is written at
      // 12 points, \fs24.
      const double lPoints = f.fontPointSize() > 0 ? f.fontPointSize() : 12.0;
      lCorps += "\\fs" + std::to_string(static_cast<int>(lPoints * 2 + 0.5));
      if (f.fontWeight() >= QFont::Bold) lCorps += "\\b";
      if (f.fontItalic()) lCorps += "\\i";
      if (f.fontUnderline()) lCorps += "\\ul";
      if (f.fontStrikeOut()) lCorps += "\\strike";
      if (const int c = lCouleur(f)) lCorps += "\\cf" + std::to_string(c);
      lCorps += ' ';
      EchapperTexte(fr.text(), lCorps);
      lCorps += '}';
    }
  }
  std::string r = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
  for (size_t i = 0; i < lPolices.size(); ++i) {
    r += "{\\f" + std::to_string(i) + "\\fnil ";
    EchapperTexte(lPolices[i], r);
    r += ";}";
  }
  r += "}";
  if (!lCouleurs.empty()) {
    r += "{\\colortbl;";
    for (const QColor& c : lCouleurs)
      r += "\\red" + std::to_string(c.red()) + "\\green" + std::to_string(c.green()) + "\\blue" +
           std::to_string(c.blue()) + ";";
    r += "}";
  }
  r += "\r\n\\margl" + std::to_string(MargeGauche) + "\\margr" + std::to_string(MargeDroite) + "\\margt" +
       std::to_string(MargeHaut) + "\\margb" + std::to_string(MargeBas) + "\r\n";
  return r + lCorps + "\r\n}";
}

namespace TexteRiche_detail {
// The content of an HTML page's body.
QString CorpsHtml(const QString& h) {
  const qsizetype d = h.indexOf(QLatin1String("<body"));
  const qsizetype o = d < 0 ? -1 : h.indexOf(QLatin1Char('>'), d);
  const qsizetype f = h.lastIndexOf(QLatin1String("</body>"));
  // Gives an empty string when there is no body; a missing closing tag is covered too, its -1
  // being below any position found.
  if (o < 0 || f < o) return {};
  return h.mid(o + 1, f - o - 1);
}

// A view as HTML, its paragraphs' lengths in CSS pixels (1/96 inch): the
// view keeps them in twips and in the units Qt scales (UnitesParTwip).
QString Html(const QTextDocument& aVue) {
  // The lengths are rescaled on a clone, so the view itself is not changed and no edit is
  // recorded.
  std::unique_ptr<QTextDocument> d(aVue.clone());
  const double lUnites = UnitesParTwip();
  QTextCursor c(d.get());
  for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
    // A dotted, dashed or wavy underline: HTML's plain one.
    std::vector<std::pair<int, int>> lSoulignes;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat::UnderlineStyle u = it.fragment().charFormat().underlineStyle();
      if (u != QTextCharFormat::NoUnderline && u != QTextCharFormat::SingleUnderline)
        lSoulignes.push_back({it.fragment().position(), it.fragment().length()});
    }
    for (const auto& [x, n] : lSoulignes) {
      QTextCursor s(d.get());
      s.setPosition(x);
      s.setPosition(x + n, QTextCursor::KeepAnchor);
      QTextCharFormat u;
      u.setFontUnderline(true);
      s.mergeCharFormat(u);
    }
    QTextBlockFormat f = FormatLu(b.blockFormat());
    if (f.leftMargin() == 0 && f.rightMargin() == 0 && f.textIndent() == 0 && f.topMargin() == 0 &&
        f.bottomMargin() == 0 && f.lineHeightType() != QTextBlockFormat::MinimumHeight &&
        f.lineHeightType() != QTextBlockFormat::FixedHeight) {
      if (f != b.blockFormat()) QTextCursor(b).setBlockFormat(f);  // as read, not as laid out
      continue;
    }
    // A twip is 1/1440 inch and a CSS pixel 1/96, so 15 twips make a pixel: a 720 twip margin
    // becomes 48. Vertical lengths are also in Qt's scaled units, so these are divided by lUnites
    // as well.
    f.setLeftMargin(f.leftMargin() / 15);
    f.setRightMargin(f.rightMargin() / 15);
    f.setTextIndent(f.textIndent() / 15);
    f.setTopMargin(f.topMargin() / lUnites / 15);
    f.setBottomMargin(f.bottomMargin() / lUnites / 15);
    if (f.lineHeightType() == QTextBlockFormat::MinimumHeight || f.lineHeightType() == QTextBlockFormat::FixedHeight)
      f.setLineHeight(f.lineHeight() / lUnites / 15, f.lineHeightType());
    c.setPosition(b.position());
    c.setBlockFormat(f);
  }
  return d->toHtml();
}

// Windows-1252 bytes; a character outside it as an HTML character reference,
// so that every character the letter shows arrives.
std::string Cp1252AvecReferences(const QString& aTexte) {
  std::string r;
  r.reserve(static_cast<size_t>(aTexte.size()));
  // Going through UCS-4 makes a surrogate pair one character, and so one reference: U+1F600
  // becomes &#128512; rather than two halves.
  for (const char32_t u : aTexte.toUcs4()) {
    unsigned char o = 0;
    if (u < 0x80)
      r += static_cast<char>(u);
    else if (UnicodeVersCp1252(u, o))
      r += static_cast<char>(o);
    else
      r += "&#" + std::to_string(static_cast<uint32_t>(u)) + ";";
  }
  return r;
}
}  // namespace TexteRiche_detail

// The page header at the top and the footer at the bottom, as a mail has no
// pages; pictures go in as data, a mail having no other place to hold them.
// The bytes are Windows-1252, as the page says.
std::string TTexteRiche::EnregistrerHTML() const {
  using namespace TexteRiche_detail;
  QString h = Html(*FDocument);
  // The match is on the exact text Qt writes for the tag. It must name the encoding that
  // Cp1252AvecReferences gives the bytes at the end.
  h.replace(QLatin1String("<meta charset=\"utf-8\" />"), QLatin1String("<meta charset=\"windows-1252\" />"));
  if (!FEnTete->isEmpty()) {
    const qsizetype d = h.indexOf(QLatin1String("<body"));
    const qsizetype o = d < 0 ? -1 : h.indexOf(QLatin1Char('>'), d);
    if (o >= 0) h.insert(o + 1, QStringLiteral("\n<div>") + CorpsHtml(Html(*FEnTete)) + QStringLiteral("</div>"));
  }
  // The notes after the body, each with its number, as a mail has no page foot.
  if (!FNotes.empty()) {
    QString n;
    for (const TNote& x : FNotes) n += QStringLiteral("<div>") + CorpsHtml(Html(*x.Texte)) + QStringLiteral("</div>\n");
    const qsizetype f = h.lastIndexOf(QLatin1String("</body>"));
    if (f >= 0) h.insert(f, QStringLiteral("<hr />\n") + n);
  }
  // Placed before the closing tag after the notes have been, so the page reads header, body,
  // notes, footer.
  if (!FPiedDePage->isEmpty()) {
    const qsizetype f = h.lastIndexOf(QLatin1String("</body>"));
    if (f >= 0) h.insert(f, QStringLiteral("<div>") + CorpsHtml(Html(*FPiedDePage)) + QStringLiteral("</div>\n"));
  }
  std::set<QString> lFaits;
  std::vector<const QTextDocument*> lDocuments = {FEnTete.get(), FDocument.get(), FPiedDePage.get()};
  for (const TNote& x : FNotes) lDocuments.push_back(x.Texte.get());
  for (const QTextDocument* lDoc : lDocuments)
    for (QTextBlock b = lDoc->begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat cf = it.fragment().charFormat();
        if (!cf.isImageFormat()) continue;
        const QTextImageFormat f = cf.toImageFormat();
        const QString n = f.name();
        // A picture used several times is encoded once, as the replacement below changes every
        // occurrence of its name. The quotes are part of the match, so a name that begins another
        // name does not match inside it.
        if (!lFaits.insert(n).second) continue;
        QImage i;
        if (n.startsWith(PrefixeCadre)) {
          // The frame of a picture not drawn here, small: the page scales it.
          i = QImage(std::clamp(static_cast<int>(f.width()), 1, 800), std::clamp(static_cast<int>(f.height()), 1, 800),
                     QImage::Format_ARGB32);
          i.fill(Qt::transparent);
          QPainter p(&i);
          p.setPen(QColor(160, 160, 160));
          p.drawRect(0, 0, i.width() - 1, i.height() - 1);
        } else {
          i = lDoc->resource(QTextDocument::ImageResource, QUrl(n)).value<QImage>();
        }
        QByteArray o;
        QBuffer lTampon(&o);
        lTampon.open(QIODevice::WriteOnly);
        i.save(&lTampon, "PNG");
        h.replace(QLatin1Char('"') + n + QLatin1Char('"'),
                  QStringLiteral("\"data:image/png;base64,%1\"").arg(QString::fromLatin1(o.toBase64())));
      }
  return Cp1252AvecReferences(h);
}

std::string TTexteRiche::TexteBrut() const {
  std::string r;
  for (QTextBlock b = FDocument->begin(); b.isValid(); b = b.next()) {
    if (b != FDocument->begin()) r += "\r\n";
    QString t = b.text();
    // Line breaks within a paragraph become CR LF too, so in the result they cannot be told from
    // paragraph ends.
    t.replace(QChar(QChar::LineSeparator), QStringLiteral("\r\n"));
    r += Cp1252DeQString(t);
  }
  return r;
}

std::set<char32_t> TTexteRiche::CaracteresHorsBmp() const {
  // A set, because sections may share a header or footer document; each is then scanned once.
  std::set<const QTextDocument*> lTextes = {FDocument.get(), FEnTete.get(), FPiedDePage.get()};
  for (const TexteRiche_detail::TSectionPage& s : FSections)
    for (const auto* lGenre : {&s.EnTetes, &s.Pieds})
      for (const auto& d : *lGenre)
        if (d) lTextes.insert(d.get());
  for (const TexteRiche_detail::TNote& n : FNotes)
    if (n.Texte) lTextes.insert(n.Texte.get());
  std::set<char32_t> r;
  for (const QTextDocument* d : lTextes) {
    const QString t = d->toRawText();
    // The bound is written as i + 1 so that an empty text does not underflow and the last unit is
    // not read past.
    for (qsizetype i = 0; i + 1 < t.size(); ++i)
      if (t[i].isHighSurrogate() && t[i + 1].isLowSurrogate()) r.insert(QChar::surrogateToUcs4(t[i], t[i + 1]));
  }
  return r;
}

int TTexteRiche::Chercher(std::string_view aTexte, int aDepuis) const {
  const QString lCherche = QStringDeCp1252(aTexte);
  // The raw text has one unit for each document position, so the index found can be used directly
  // as a cursor position. A negative start counts as 0, and an empty search text is never found.
  const QString lTexte = FDocument->toRawText();
  if (lCherche.isEmpty()) return -1;
  auto lPlier = [](char16_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c - 'A' + 'a') : c; };
  for (int p = std::max(0, aDepuis); p + lCherche.size() <= lTexte.size(); ++p) {
    int k = 0;
    while (k < lCherche.size() && lPlier(lTexte[p + k].unicode()) == lPlier(lCherche[k].unicode())) ++k;
    if (k == lCherche.size()) return p;
  }
  return -1;
}

// Counted in the view's units after conversion, which is the length Remplacer expects for a range
// found by Chercher.
int TTexteRiche::Longueur(std::string_view aTexte) const { return static_cast<int>(QStringDeCp1252(aTexte).size()); }

void TTexteRiche::Remplacer(int aPosition, int aLongueur, std::string_view aTexte) {
  if (aLongueur <= 0) {
    // An insertion: typed into the view where there may be no character to take the place of.
    if (aPosition < 0 || aPosition > Taille() || aTexte.empty()) return;
    QTextCursor c(FDocument.get());
    c.setPosition(aPosition);
    c.insertText(TexteRiche_detail::Paragraphes(QStringDeCp1252(aTexte)));
    // Carried into the bytes at once, so an insertion that has no exact place there is undone here
    // and EditionRefusee tells why.
    Synchroniser();
    return;
  }
  // A replacement works on the bytes and not through the view. Flux carries pending edits in
  // first, so the position is read against the view as it stands after that; an empty text removes
  // the range.
  TFluxRTF f = Flux();
  f.Remplacer(aPosition, aLongueur, aTexte);
  DefinirFlux(std::move(f));
}

// characterCount includes the final paragraph mark, which every QTextDocument has, so an empty
// view gives 0.
int TTexteRiche::Taille() const { return FDocument->characterCount() - 1; }
