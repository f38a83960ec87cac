// The letters' rich text. The letter is kept as its RTF bytes: what this
// layer does not model (pictures, page headers and footers, fields, tables,
// unknown destinations, binary data) travels through untouched. A
// QTextDocument is built from those bytes as the view for display, printing
// and editing: it shows the RTF subset letters use (fonts, sizes, bold,
// italic, underline, colours, paragraphs with alignment, left indent and tab
// stops, tabs and line breaks, page margins, page and section breaks),
// pictures (PNG, JPEG, WMF, EMF, DIB and device bitmaps, decoded at the size
// they print at, cropped as the letter says; other kinds, and pictures
// refused by the bounds, as an empty frame of their size, the latter named
// in ImagesRefusees; none larger than the printable page), tables (within tables too) with their cell borders,
// paragraphs' borders and shading, letter spacing, the pages broken where
// the word processor breaks them, and the page header and footer (page,
// page-count and date fields computed at print, the body's too: see
// ChampsRTF.h and FImpression); hidden text stays
// in the bytes, unseen. An edit of the view is carried back into the bytes
// where it was made (text typed, deleted or formatted, pictures and table rows
// deleted), or refused and undone when it has no exact place there; the merge
// works on the bytes themselves
// (TFluxRTF). The finder folds ASCII letters only (« and accented letters
// match only themselves). Texts in and out are Windows-1252.
// The letter's code, one unit a part: JetonsRTF (tokens, escaping), FluxRTF
// (the bytes and their characters, the merge's edits), CopiesRTF (block
// copies), LecteurRTF (bytes to the view), ReportEditions (view edits back
// into the bytes), PageCourrier (body zone, page header and footer), this
// unit (the letter, its view writer and HTML export); TexteRicheInterne.h
// holds what they share.
#pragma once

#include <QRectF>
#include <QString>
#include <QTextDocument>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "documents/courriers/FluxRTF.h"

class QPainter;
class QPaintDevice;
namespace LecteurRTF_detail {
class TLecteurRTF;
}
namespace TexteRiche_detail {
struct TSectionPage;
struct TCadre;
struct TNote;
struct TPartNote;
struct TColonnesPlacees;
struct TCarteEdition;
}  // namespace TexteRiche_detail

class TTexteRiche {
 public:
  TTexteRiche();
  ~TTexteRiche();
  TTexteRiche(const TTexteRiche&) = delete;
  TTexteRiche& operator=(const TTexteRiche&) = delete;

  // The view. What is edited there is carried into the bytes when they are
  // next asked for.
  QTextDocument& Document() { return *FDocument; }
  const QTextDocument& Document() const { return *FDocument; }
  // Page one's header and footer (empty documents when it has none).
  const QTextDocument& EnTete() const { return *FEnTete; }
  const QTextDocument& PiedDePage() const { return *FPiedDePage; }

  void Vider();
  // Replaces the content; false (content emptied) when the bytes are not RTF.
  bool ChargerRTF(std::string_view aOctets);
  // The letter's bytes: those loaded, with every change made since.
  std::string EnregistrerRTF();
  // Why the view's last edits were refused and undone (they could not be
  // saved as they showed); empty once an edit is carried or a letter loaded.
  const std::string& EditionRefusee() const { return FRefus; }
  // The pictures the view shows as an empty frame though the letter holds
  // them (too large for the bounds, damaged), named for the user: "image 2
  // (JPEG 6000 x 4000)".
  const std::vector<std::string>& ImagesRefusees() const { return FImagesRefusees; }
  std::string EnregistrerHTML() const;
  // Paragraphs joined by CR LF.
  std::string TexteBrut() const;
  // The characters past U+FFFF of the body, the page headers and footers and
  // the notes (what a PDF's text layer is completed with: CoucheTextePdf.h).
  std::set<char32_t> CaracteresHorsBmp() const;

  // Position (in document positions) of aTexte from aDepuis, -1 when absent.
  int Chercher(std::string_view aTexte, int aDepuis = 0) const;
  int Longueur(std::string_view aTexte) const;
  // Replaces the range by plain text (line breaks of any kind start a new
  // paragraph), in the format of the range's first character.
  void Remplacer(int aPosition, int aLongueur, std::string_view aTexte);
  int Taille() const;  // last document position

  // The bytes and body characters, every edit of the view carried in first;
  // DefinirFlux takes them back and rebuilds the view.
  TFluxRTF Flux();
  void DefinirFlux(TFluxRTF aFlux);
  // The bytes and the characters of the page headers and footers (text
  // boxes and table cells included), in the bytes' order, for the merge.
  TFluxRTF FluxEnTetes();
  // Inserts RTF at the start of the body, in a group of its own.
  void InsererEnTeteDeCorps(const std::string& aRTF);
  // Index of the font of that name in the font table (added when missing).
  int IndexPolice(const QString& aNom);

  // Paints the page header and footer of page aPage (from 0) on a device of
  // aDpiX x aDpiY dots per inch whose page is aLargeur x aHauteur pixels.
  void PeindreEnTeteEtPied(QPainter& p, QPaintDevice* aPeripherique, double aDpiX, double aDpiY, double aLargeur,
                           double aHauteur, int aPage) const;

  // The body's rectangle on such a page: inside the margins, below the page
  // header and above the footer; empty when the margins leave no room.
  QRectF ZoneCorps(QPaintDevice* aPeripherique, double aDpiX, double aDpiY, double aLargeur, double aHauteur) const;
  // Lays the body out in pages of that rectangle (on the reference device,
  // whatever the device: see PageCourrier.h), which the view keeps until the
  // caller sets its layout's paint device back; the rectangle (empty:
  // nothing laid out). The body's page count is then NombrePages(): the
  // document's, the pages footnotes still going on past its end take, and
  // the pages the endnotes take after them. Footnotes go at
  // the foot of their mark's page, the body ending above them.
  QRectF MettreEnPage(QPaintDevice* aPeripherique, double aDpiX, double aDpiY, double aLargeur, double aHauteur);
  int NombrePages() const;
  // The paper of body page aPage (twips, width and height): its section's.
  std::pair<int32_t, int32_t> PapierPage(int aPage) const;
  // Paints body page aPage (from 0), laid out so, into aCorps (device pixels
  // at aDpiX x aDpiY) on a page aLargeurPage wide, tab leaders included:
  // each line on its own page only (a table may reach into the side margins);
  // with the page's boxes at their places and its notes at its foot.
  void PeindreCorps(QPainter& p, const QRectF& aCorps, double aDpiX, double aDpiY, double aLargeurPage,
                    int aPage) const;

  // Page margins in twips.
  int32_t MargeGauche = 1134, MargeHaut = 1134, MargeDroite = 1134, MargeBas = 1134;

  // What the reader found besides the text (filled while a view is built).
  struct TStructure {
    std::map<int, QString> Polices;
    size_t FinTablePolices = std::string::npos;  // the font table's closing brace
    size_t FinMotRtf = std::string::npos;        // just after "\rtf1"
    size_t DebutCorps = std::string::npos;       // where the body's first paragraph or row starts
    std::array<int32_t, 4> Marges{};             // as read
    std::array<size_t, 4> DebutMarge{}, FinMarge{};
    std::array<bool, 4> AvecMarge{};
    std::array<bool, 4> MargeSection{};       // the margin read is the first section's (\marglsxn...)
    int32_t HautEnTete = 720, BasPied = 720;  // twips from the page's edges
    int32_t LargeurPapier = 11906, HauteurPapier = 16838;
    int32_t Elargissement = 0;  // the widest section's paper is that much wider (twips)
    int PagesInconnues = 0;     // code pages named (\ansicpg, a font's) that are not known here
    bool MargesMiroir = false;  // \margmirror: left and right margins swapped on even pages
  };
  // How many code pages the letter names that are not known here: their
  // bytes were read in the letter's code page (Windows-1252 for the letter's own).
  int PagesDeCodeInconnues() const { return FStructure.PagesInconnues; }

 private:
  friend class LecteurRTF_detail::TLecteurRTF;
  std::array<int32_t, 4> Marges() const { return {MargeGauche, MargeHaut, MargeDroite, MargeBas}; }
  // Builds the view from the bytes; the map of where its edits go is made
  // only when asked for (aCarte): a view built again from the same bytes is
  // the same, so CarteVueConstruite makes it when an edit is to be carried.
  void Reconstruire(std::unique_ptr<TexteRiche_detail::TCarteEdition>* aCarte = nullptr);
  std::unique_ptr<TexteRiche_detail::TCarteEdition> CarteVueConstruite() const;
  void Synchroniser();
  void AppliquerMarges();
  std::string EcrireVue() const;

  std::unique_ptr<QTextDocument> FDocument;
  std::shared_ptr<QTextDocument> FEnTete, FPiedDePage;
  std::vector<TexteRiche_detail::TSectionPage> FSections;  // as read, the first from the body's start
  std::vector<TexteRiche_detail::TCadre> FCadres;          // as read, by number less one
  std::vector<TexteRiche_detail::TNote> FNotes;            // as read, by number less one
  // The body's page fields (PAGE, NUMPAGES, SECTIONPAGES; not locked): each
  // one's kind (TChamp) by rank, as read; a print copy's results for them,
  // put in the saved ones' place (empty: the saved ones shown).
  std::vector<int> FGenresChamps;
  std::vector<QString> FValeursChamps;
  // What the print shows when the body has page fields: the letter read
  // again from its bytes, each one holding the value of the page it lands
  // on, made by MettreEnPage while its layout holds. The view, the bytes and
  // the HTML never see it.
  std::unique_ptr<TTexteRiche> FImpression;
  bool FCopieImpression = false;  // this is such a copy
  const TTexteRiche& Imprime() const { return FImpression && FMisEnPage ? *FImpression : *this; }
  void PreparerImpression(QPaintDevice* aPeripherique, double aDpiX, double aDpiY, double aLargeur, double aHauteur,
                          bool aRefaite);
  // The results of the body's page fields in this layout, by rank.
  std::vector<QString> ValeursChamps() const;
  // The body page each section starts on; a page field's value on page aPage.
  std::vector<int> DebutsSections() const;
  QString ValeurChamp(int aGenre, int aPage, const std::vector<int>& aDebuts) const;
  // Laid out by MettreEnPage: each page's footnotes (or parts of them),
  // the endnotes' place (a body page, from NotesFinY down in its layout's
  // dots; past the body's pages: pages of their own).
  void PlacerNotes();
  void PeindreNotes(QPainter& p, const QRectF& aCorps, double aDpiX, double aDpiY, int aPage) const;
  // How far page aPage is painted across (device pixels): mirrored margins' even pages.
  double DecalageMiroir(int aPage, double aDpiX) const;
  std::vector<std::vector<TexteRiche_detail::TPartNote>> FNotesPages;
  std::vector<TexteRiche_detail::TColonnesPlacees> FColonnes;  // the sections in columns, laid out
  int FPageNotesFin = -1;
  double FNotesFinY = 0;
  int FPagesNotesFin = 0;
  int FPagesNotesSuite = 0;  // pages added past the body's for footnotes still going on
  std::string FSource;       // the letter's bytes
  bool FAvecSource = false;
  bool FConstruction = false;
  bool FVueModifiee = false;
  bool FMisEnPage = false;  // the body's layout is still the one MettreEnPage made
  TStructure FStructure;
  std::vector<TCaractereRTF> FCarte;  // by document position, as built
  std::vector<TCaractereRTF> FCaracteresEnTetes;  // the headers' and footers' (FluxEnTetes)
  QString FTexteVue;                  // the view's text as built
  std::string FRefus;
  std::vector<std::string> FImagesRefusees;
};
