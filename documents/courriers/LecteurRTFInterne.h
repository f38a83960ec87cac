// What the reader's units share and callers never see (they use
// LecteurRTF.h): the state of the group being read (characters, paragraph,
// destination, target), the format words' table, and the reader, whose
// members are defined by concern: LecteurRTF.cpp (the groups and the
// dispatch tables of control words and destinations), TexteLuRTF.cpp (bytes
// to characters, fonts, styles, formats), ParagraphesRTF.cpp, ListesRTF.cpp
// (lists and numbering), CadresRTF.cpp (shapes and frames), NotesRTF.cpp,
// SectionsRTF.cpp (sections, columns, page breaks, page fields),
// TablesRTF.cpp, ObjetsRTF.cpp (pictures).
#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextOption>
#include <QTextTable>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "documents/courriers/ChampsRTF.h"
#include "documents/courriers/ImagesRTF.h"
#include "documents/courriers/JetonsRTF.h"
#include "documents/courriers/LecteurRTF.h"
#include "documents/courriers/LigneTableRTF.h"
#include "documents/courriers/PageCourrier.h"
#include "documents/courriers/PagesDeCodeRTF.h"
#include "documents/courriers/TexteRiche.h"
#include "documents/courriers/TexteRicheInterne.h"

namespace LecteurRTF_detail {
using namespace TexteRiche_detail;

struct TEtatCaracteres {
  bool Gras = false, Italique = false, Barre = false;
  // Qt's closest line: a double or thick one is a single line (Qt draws no
  // other), a words-only one underlines the spaces too.
  QTextCharFormat::UnderlineStyle Souligne = QTextCharFormat::NoUnderline;
  bool Cache = false;  // hidden text: kept in the bytes, never shown
  int Taille = TailleDefaut, Police = 0, Couleur = 0;
  QTextCharFormat::VerticalAlignment Position = QTextCharFormat::AlignNormal;  // superscript, subscript
  int Decalage = 0;  // half-points up (\up), down when negative (\dn)
  QFont::Capitalization Capitales = QFont::MixedCase;
  int Surlignage = 0;  // the colour behind the text, 0: none
  int Espacement = 0;  // added after each letter, twips (\expndtw)
  bool operator==(const TEtatCaracteres&) const = default;
};

// A paragraph's lengths as the letter gives them, in twips: turned into the
// view's units when the paragraph is written (FormatBloc), once they are all
// read, whatever their order.
struct TParagrapheLu {
  int32_t Gauche = 0, Droite = 0, Premiere = 0;  // \li, \ri, \fi (first line, from \li)
  int32_t Avant = 0, Apres = 0, Interligne = 0;  // \sb, \sa, \sl
  bool Multiple = false;                         // \slmult1: \sl in 240ths of a single line
  struct TTab {
    int32_t Position;  // from the body's left edge
    QTextOption::TabType Genre;
    int Meneur;
  };
  // A positioned paragraph (\posx, \absw...): printed in a box.
  struct TPosition {
    bool Avec = false;
    int32_t X = 0, Y = 0, Largeur = 0, Hauteur = 0;
    int ReperX = TCadre::rpMarge, ReperY = TCadre::rpParagraphe;
    bool HauteurExacte = false;      // \absh below 0
    int32_t EcartX = 0, EcartY = 0;  // \dfrmtxtx, \dfrmtxty (\dxfrtext both)
    int Habillage = 2;               // \nowrap 1, \wraparound 2, \wraptight 4, \wrapthrough 5
    bool operator==(const TPosition&) const = default;
  } Position;
  std::vector<TTab> Tabs;
  static constexpr size_t TabsMax = 64;
  // What the next \tx takes.
  QTextOption::TabType GenreTab = QTextOption::LeftTab;
  int MeneurTab = mnAucun;
  // Borders (top, left, bottom, right) and shading.
  struct TBordure {
    bool Trait = false;
    int Style = stSimple;  // TStyleTrait
    int Largeur = 15;  // twips: the hairline when no usable width is given
    int Espace = 0;    // \brsp: twips between the border and the text
    int Couleur = -1;
  };
  std::array<TBordure, 4> Bordures{};
  int CotesBordure = 0;  // the sides (bit 0 top ... bit 3 right) the next \brdr... words go to
  int Fond = -1, Motif = -1, Ombrage = 0;  // \cbpat, \cfpat, \shading (hundredths of a percent)
  int Liste = 0, Niveau = 0;               // \ls (0: none), \ilvl
  // An old-style numbered paragraph (\pn): its level (0: none, 1 to 9 an
  // outline's, then body, bullet, continuation), its numbers' style, first
  // number, the texts before and after the number, the label's characters
  // (SansPolice: the paragraph's), its indent, and its group's bytes.
  struct TNumero {
    enum { nvCorps = 10, nvPuce, nvSuite };
    static constexpr int SansPolice = -2;
    enum { gnDecimal, gnRomainMaj, gnRomainMin, gnLettreMaj, gnLettreMin };
    int Niveau = 0, Genre = gnDecimal, Debut = 1;
    QString Avant, Apres;
    int Police = SansPolice, Taille = 0, Gras = -1, Italique = -1;
    int32_t Retrait = 0;
    bool Suspendu = false;
    uint32_t DebutOctets = 0, FinOctets = 0;
    size_t Profondeur = 0;  // the group it was read in (its depth): the label takes its characters
  } Numero;
};

enum Destination {
  dsTexte,
  dsIgnore,
  dsPolices,
  dsCouleurs,
  dsImage,
  dsChampInstruction,
  dsStyles,
  dsForme,            // a shape's properties (\shp, \shpinst, \sp)
  dsNomPropriete,     // \sn
  dsValeurPropriete,  // \sv of a property read
  dsLigneImbriquee,
  dsListes,     // the list table and its overrides
  dsListe,      // a list of the table (\list)
  dsSurcharge,  // an override (\listoverride): its number and its list
  dsNumero,       // an old-style numbered paragraph's properties (\pn)
  dsTexteNumero,  // the text before or after its number (\pntxtb, \pntxta)
  dsTexteNiveau,  // a list level's text (\leveltext)
  dsObjet,        // an embedded object (\object) but its result
  dsNombre
};
// Tables within tables are kept to this depth; deeper ones are laid out at it.
constexpr int ImbricationMax = 6;
// A field's instruction is kept up to this many characters (a link's address with it).
constexpr qsizetype TailleInstructionMax = 2048;
// The body's page fields the print computes; those past it keep their saved result.
constexpr size_t ChampsCorpsMax = 65536;
// A paragraph's lengths (twips) are bounded so that a hostile letter makes
// no page-long spacing or indent: 22 inches, past any paper.
constexpr int LongueurMax = 31680;
constexpr int Longueur(int p) { return std::clamp(p, -LongueurMax, LongueurMax); }
enum Cible { cbCorps, cbEnTete, cbPied, cbNote };
// Boxes and notes a letter may hold: past the bound, one shows where it stands.
constexpr size_t CadresMax = 256, NotesMax = 1000;
// Columns a section may have, as word processors allow.
constexpr int ColonnesMax = 45;
// Lists and their overrides a letter may hold, levels a list has (as word
// processors allow), character words a level keeps.
constexpr size_t ListesMax = 1024, NiveauxMax = 9, MotsNiveauMax = 32;
// A font a list level names that the font table does not hold: printed in
// the system's default face, as the word processor does.
constexpr int PoliceAbsente = -1;
// Characters an old-style number's texts keep (\pntxtb, \pntxta).
constexpr qsizetype TexteNumeroMax = 32;

struct TEtatGroupe {
  TEtatCaracteres Car;
  int Style = 0;          // the paragraph's style: what \plain goes back to
  QTextBlockFormat Bloc;  // alignment, page break; its lengths are in Par
  TParagrapheLu Par;
  int Destination = dsTexte;
  int Cible = cbCorps;
  int Uc = 1;
  bool DansTable = false;
  int Imbrication = 1;      // \itap: the table depth of the paragraph's cell (1: a table of the body)
  int NumeroPage = chAucun;  // the result of a page field (chPage, chPages, chPagesSection)
  int ChampCorps = 0;        // the result of the body's page field of that rank (from 1)
  bool Verrouille = false;   // in a locked field (\fldlock): its result as saved
  int Langue = -1;           // \lang (-1: the letter's \deflang)
  bool Remplace = false;     // in a field result the print computes: the saved one is skipped
  int Forme = 0;            // the shape being read (its box's number, 0: none, shown where it stands)
  int Cadre = 0;            // the box the text goes into (its number)
  int FormeEnCellule = 0;       // a shape's text inside a table cell stays in it: the cell's depth
  int Note = 0;                 // the note whose mark is read (its number)
  QString Lien;             // the result of a link field: its address
  size_t Debut = 0;         // the group's opening brace
  bool Libelle = false;     // a list label (\listtext) whose level is known: its characters are CarLibelle
  TEtatCaracteres CarLibelle;
  bool OuvreEnTete = false;  // the group opens a header or footer: the table read before it waits for its end
};

// A picture being read.
struct TImageLue {
  std::string Genre;
  std::string Donnees;
  int Demi = -1;  // pending hex digit
  long PicW = 0, PicH = 0, GoalW = 0, GoalH = 0, ScaleX = 100, ScaleY = 100;
  long Ligne = 0;                   // \picwbpl: a device-dependent bitmap's bytes a row
  std::array<long, 4> Recadrage{};  // \piccropl, \piccropt, \piccropr, \piccropb: twips cut off each side
};

// A flag on a paragraph's format: set, or absent (formats compare equal
// whether or not a flag was ever cleared).
inline void ProprieteSi(QTextBlockFormat& f, int aPropriete, bool aActif) {
  if (aActif)
    f.setProperty(aPropriete, true);
  else
    f.clearProperty(aPropriete);
}

// The paragraph's sides the next border words describe; a side word starts
// its border anew.
inline void CotesBordure(TEtatGroupe& g, int aCotes) {
  g.Par.CotesBordure = aCotes;
  for (size_t k = 0; k < 4; ++k)
    if (aCotes & (1 << k)) g.Par.Bordures[k] = {};
}
template <class F>
void Bordure(TEtatGroupe& g, F&& aAppliquer) {
  for (size_t k = 0; k < 4; ++k)
    if (g.Par.CotesBordure & (1 << k)) aAppliquer(g.Par.Bordures[k]);
}

// What each control word sets in the state of the group it is read in.
// DesLors: it formats the text read after it (the text read before is
// written out first); SurLeParagraphe: it formats the paragraph being read,
// whole. aActif: the word has no parameter or a non-zero one (\b, \b0).
enum class TPortee { DesLors, SurLeParagraphe };
struct TMotFormat {
  std::string_view Mot;
  TPortee Portee;
  void (*Appliquer)(TEtatGroupe& g, int aParam, bool aActif);
};

inline constexpr TMotFormat MotsFormats[] = {
    // Characters
    {"b", TPortee::DesLors, [](TEtatGroupe& g, int, bool a) { g.Car.Gras = a; }},
    {"i", TPortee::DesLors, [](TEtatGroupe& g, int, bool a) { g.Car.Italique = a; }},
#define VESTRAL_SOULIGNE(m, s) \
  {m, TPortee::DesLors, [](TEtatGroupe& g, int, bool a) { g.Car.Souligne = a ? s : QTextCharFormat::NoUnderline; }}
    VESTRAL_SOULIGNE("ul", QTextCharFormat::SingleUnderline),
    VESTRAL_SOULIGNE("uldb", QTextCharFormat::SingleUnderline),
    VESTRAL_SOULIGNE("ulw", QTextCharFormat::SingleUnderline),
    VESTRAL_SOULIGNE("ulth", QTextCharFormat::SingleUnderline),
    VESTRAL_SOULIGNE("uld", QTextCharFormat::DotLine),
    VESTRAL_SOULIGNE("ulthd", QTextCharFormat::DotLine),
    VESTRAL_SOULIGNE("uldash", QTextCharFormat::DashUnderline),
    VESTRAL_SOULIGNE("ulthdash", QTextCharFormat::DashUnderline),
    VESTRAL_SOULIGNE("ulldash", QTextCharFormat::DashUnderline),
    VESTRAL_SOULIGNE("ulthldash", QTextCharFormat::DashUnderline),
    VESTRAL_SOULIGNE("uldashd", QTextCharFormat::DashDotLine),
    VESTRAL_SOULIGNE("ulthdashd", QTextCharFormat::DashDotLine),
    VESTRAL_SOULIGNE("uldashdd", QTextCharFormat::DashDotDotLine),
    VESTRAL_SOULIGNE("ulthdashdd", QTextCharFormat::DashDotDotLine),
    VESTRAL_SOULIGNE("ulwave", QTextCharFormat::WaveUnderline),
    VESTRAL_SOULIGNE("ulhwave", QTextCharFormat::WaveUnderline),
    VESTRAL_SOULIGNE("ululdbwave", QTextCharFormat::WaveUnderline),
#undef VESTRAL_SOULIGNE
    {"ulnone", TPortee::DesLors, [](TEtatGroupe& g, int, bool) { g.Car.Souligne = QTextCharFormat::NoUnderline; }},
    {"strike", TPortee::DesLors, [](TEtatGroupe& g, int, bool a) { g.Car.Barre = a; }},
    // Qt strikes with one line only.
    {"striked", TPortee::DesLors, [](TEtatGroupe& g, int, bool a) { g.Car.Barre = a; }},
    {"v", TPortee::DesLors, [](TEtatGroupe& g, int, bool a) { g.Car.Cache = a; }},
    {"fs", TPortee::DesLors, [](TEtatGroupe& g, int p, bool) { g.Car.Taille = p > 0 ? p : TailleDefaut; }},
    {"f", TPortee::DesLors, [](TEtatGroupe& g, int p, bool) { g.Car.Police = p; }},
    {"cf", TPortee::DesLors, [](TEtatGroupe& g, int p, bool) { g.Car.Couleur = p; }},
    // \plain: the paragraph style's characters, given by the reader.
    {"plain", TPortee::DesLors, [](TEtatGroupe&, int, bool) {}},
    {"super", TPortee::DesLors, [](TEtatGroupe& g, int, bool) { g.Car.Position = QTextCharFormat::AlignSuperScript; }},
    {"sub", TPortee::DesLors, [](TEtatGroupe& g, int, bool) { g.Car.Position = QTextCharFormat::AlignSubScript; }},
    {"nosupersub", TPortee::DesLors, [](TEtatGroupe& g, int, bool) { g.Car.Position = QTextCharFormat::AlignNormal; }},
    {"up", TPortee::DesLors, [](TEtatGroupe& g, int p, bool a) { g.Car.Decalage = a ? (p ? p : 6) : 0; }},
    {"dn", TPortee::DesLors, [](TEtatGroupe& g, int p, bool a) { g.Car.Decalage = a ? -(p ? p : 6) : 0; }},
    {"caps", TPortee::DesLors,
     [](TEtatGroupe& g, int, bool a) { g.Car.Capitales = a ? QFont::AllUppercase : QFont::MixedCase; }},
    {"scaps", TPortee::DesLors,
     [](TEtatGroupe& g, int, bool a) { g.Car.Capitales = a ? QFont::SmallCaps : QFont::MixedCase; }},
    {"highlight", TPortee::DesLors, [](TEtatGroupe& g, int p, bool) { g.Car.Surlignage = p; }},
    // Letter spacing: \expndtw in twips, \expnd in quarter points; an inch at most either way.
    {"expndtw", TPortee::DesLors, [](TEtatGroupe& g, int p, bool) { g.Car.Espacement = std::clamp(p, -1440, 1440); }},
    {"expnd", TPortee::DesLors,
     [](TEtatGroupe& g, int p, bool) { g.Car.Espacement = std::clamp(p, -288, 288) * 5; }},
    // Paragraphs (lengths in twips)
    {"pard", TPortee::DesLors,
     [](TEtatGroupe& g, int, bool) {
       g.Bloc = QTextBlockFormat();
       g.Par = TParagrapheLu{};
       g.DansTable = g.FormeEnCellule > 0;
       g.Imbrication = std::max(1, g.FormeEnCellule);
       g.Style = 0;
     }},
    {"ql", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.Bloc.setAlignment(Qt::AlignLeft); }},
    {"qc", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.Bloc.setAlignment(Qt::AlignHCenter); }},
    {"qr", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.Bloc.setAlignment(Qt::AlignRight); }},
    {"qj", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.Bloc.setAlignment(Qt::AlignJustify); }},
    {"li", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int p, bool) { g.Par.Gauche = Longueur(p); }},
    {"ri", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int p, bool) { g.Par.Droite = Longueur(p); }},
    {"fi", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int p, bool) { g.Par.Premiere = Longueur(p); }},
    {"sb", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int p, bool) { g.Par.Avant = std::max(0, Longueur(p)); }},
    {"sa", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int p, bool) { g.Par.Apres = std::max(0, Longueur(p)); }},
    {"sl", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int p, bool) { g.Par.Interligne = Longueur(p); }},
    {"slmult", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool a) { g.Par.Multiple = a; }},
    {"tqr", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.Par.GenreTab = QTextOption::RightTab; }},
    {"tqc", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.Par.GenreTab = QTextOption::CenterTab; }},
    {"tqdec", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.Par.GenreTab = QTextOption::DelimiterTab; }},
    {"tldot", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.Par.MeneurTab = mnPoints; }},
    {"tlmdot", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.Par.MeneurTab = mnPoints; }},
    {"tlhyph", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.Par.MeneurTab = mnTirets; }},
    {"tlul", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.Par.MeneurTab = mnSouligne; }},
    {"tlth", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.Par.MeneurTab = mnTrait; }},
    {"tleq", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.Par.MeneurTab = mnEgal; }},
    {"tx", TPortee::SurLeParagraphe,
     [](TEtatGroupe& g, int p, bool) {
       p = Longueur(p);
       // A stop where one is already (the style's) replaces it; past a
       // word processor's most, stops are dropped.
       std::erase_if(g.Par.Tabs, [&](const TParagrapheLu::TTab& t) { return t.Position == p; });
       if (g.Par.Tabs.size() < TParagrapheLu::TabsMax) g.Par.Tabs.push_back({p, g.Par.GenreTab, g.Par.MeneurTab});
       g.Par.GenreTab = QTextOption::LeftTab;
       g.Par.MeneurTab = mnAucun;
     }},
    // A bar tab draws a rule, no stop: what was set for it goes.
    {"tb", TPortee::SurLeParagraphe,
     [](TEtatGroupe& g, int, bool) {
       g.Par.GenreTab = QTextOption::LeftTab;
       g.Par.MeneurTab = mnAucun;
     }},
    {"pagebb", TPortee::SurLeParagraphe,
     [](TEtatGroupe& g, int, bool a) {
       g.Bloc.setPageBreakPolicy(a ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
     }},
    {"intbl", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.DansTable = true; }},
    {"ls", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int p, bool) { g.Par.Liste = p; }},
    {"ilvl", TPortee::SurLeParagraphe,
     [](TEtatGroupe& g, int p, bool) { g.Par.Niveau = std::clamp(p, 0, static_cast<int>(NiveauxMax) - 1); }},
    {"itap", TPortee::SurLeParagraphe,
     [](TEtatGroupe& g, int p, bool) { g.Imbrication = std::clamp(p, 1, ImbricationMax); }},
    // Where pages may break, which the page layout follows (PageCourrier).
    {"keep", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool a) { ProprieteSi(g.Bloc, ProprieteEntier, a); }},
    {"keepn", TPortee::SurLeParagraphe,
     [](TEtatGroupe& g, int, bool a) { ProprieteSi(g.Bloc, ProprieteAvecSuivant, a); }},
    {"widctlpar", TPortee::SurLeParagraphe,
     [](TEtatGroupe& g, int, bool a) { ProprieteSi(g.Bloc, ProprieteVeuves, a); }},
    {"nowidctlpar", TPortee::SurLeParagraphe,
     [](TEtatGroupe& g, int, bool) { ProprieteSi(g.Bloc, ProprieteVeuves, false); }},
    // Borders: a side word names the sides the line words after it describe.
    {"brdrt", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { CotesBordure(g, 1); }},
    {"brdrl", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { CotesBordure(g, 2); }},
    {"brdrb", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { CotesBordure(g, 4); }},
    {"brdrr", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { CotesBordure(g, 8); }},
    {"box", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { CotesBordure(g, 15); }},
    {"brdrw", TPortee::SurLeParagraphe,
     [](TEtatGroupe& g, int p, bool) { Bordure(g, [&](auto& b) { b.Largeur = p > 0 ? std::min(p, 255) : 15; }); }},
    {"brsp", TPortee::SurLeParagraphe,
     [](TEtatGroupe& g, int p, bool) { Bordure(g, [&](auto& b) { b.Espace = std::clamp(p, 0, 1440); }); }},
    {"brdrcf", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int p, bool) { Bordure(g, [&](auto& b) { b.Couleur = p; }); }},
    {"brdrnone", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { Bordure(g, [](auto& b) { b = {}; }); }},
    {"cbpat", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int p, bool) { g.Par.Fond = p; }},
    {"cfpat", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int p, bool) { g.Par.Motif = p; }},
    {"shading", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int p, bool) { g.Par.Ombrage = std::clamp(p, 0, 10000); }},
    // A positioned paragraph's frame (twips)
    {"posx", TPortee::SurLeParagraphe,
     [](TEtatGroupe& g, int p, bool) {
       g.Par.Position.Avec = true;
       g.Par.Position.X = Longueur(p);
     }},
    {"posnegx", TPortee::SurLeParagraphe,
     [](TEtatGroupe& g, int p, bool) {
       g.Par.Position.Avec = true;
       g.Par.Position.X = Longueur(p);
     }},
    {"posy", TPortee::SurLeParagraphe,
     [](TEtatGroupe& g, int p, bool) {
       g.Par.Position.Avec = true;
       g.Par.Position.Y = Longueur(p);
     }},
    {"posnegy", TPortee::SurLeParagraphe,
     [](TEtatGroupe& g, int p, bool) {
       g.Par.Position.Avec = true;
       g.Par.Position.Y = Longueur(p);
     }},
    {"absw", TPortee::SurLeParagraphe,
     [](TEtatGroupe& g, int p, bool) {
       g.Par.Position.Avec = true;
       g.Par.Position.Largeur = std::clamp(p, 0, LongueurMax);
     }},
    {"absh", TPortee::SurLeParagraphe,
     [](TEtatGroupe& g, int p, bool) {
       g.Par.Position.Hauteur = std::min(std::abs(Longueur(p)), LongueurMax);
       g.Par.Position.HauteurExacte = p < 0;
     }},
    {"dxfrtext", TPortee::SurLeParagraphe,
     [](TEtatGroupe& g, int p, bool) { g.Par.Position.EcartX = g.Par.Position.EcartY = std::clamp(p, 0, LongueurMax); }},
    {"dfrmtxtx", TPortee::SurLeParagraphe,
     [](TEtatGroupe& g, int p, bool) { g.Par.Position.EcartX = std::clamp(p, 0, LongueurMax); }},
    {"dfrmtxty", TPortee::SurLeParagraphe,
     [](TEtatGroupe& g, int p, bool) { g.Par.Position.EcartY = std::clamp(p, 0, LongueurMax); }},
    {"nowrap", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.Par.Position.Habillage = 1; }},
    {"wraparound", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.Par.Position.Habillage = 2; }},
    {"wraptight", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.Par.Position.Habillage = 4; }},
    {"wrapthrough", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.Par.Position.Habillage = 5; }},
    {"phpg", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.Par.Position.ReperX = TCadre::rpPage; }},
    {"phmrg", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.Par.Position.ReperX = TCadre::rpMarge; }},
    {"phcol", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.Par.Position.ReperX = TCadre::rpMarge; }},
    {"pvpg", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.Par.Position.ReperY = TCadre::rpPage; }},
    {"pvmrg", TPortee::SurLeParagraphe, [](TEtatGroupe& g, int, bool) { g.Par.Position.ReperY = TCadre::rpMarge; }},
    {"pvpara", TPortee::SurLeParagraphe,
     [](TEtatGroupe& g, int, bool) { g.Par.Position.ReperY = TCadre::rpParagraphe; }},
};

// A paragraph style of the sheet: its words of MotsFormats.
struct TStyleLu {
  int Numero = 0, Base = -1;  // \s (0 when absent), \sbasedon
  bool Lu = false;            // anything of it read
  struct TMot {
    size_t Index;  // in MotsFormats
    int Param;
    bool Actif;
  };
  std::vector<TMot> Mots;
};

// A list of the list table: each level's character words (of MotsFormats),
// which its paragraphs' labels take over the paragraph's characters, and
// what follows its labels.
struct TListeLue {
  struct TNiveau {
    std::vector<TStyleLu::TMot> Mots;
    int Suite = 0;  // \levelfollow: a tab (0), a space (1), nothing (2)
    // A bullet level's own text (no number in it), which its labels print
    // whatever the label's bytes (an export may write them in a page they
    // have no place in); empty: the label as written.
    QString Texte;
  };
  std::vector<TNiveau> Niveaux;
};

// Pieces of a table cell, kept until the row ends; a table within the cell
// is one piece, its rows' definitions and cells.
struct TLigneImbriquee;
struct TMorceau {
  enum { Texte, Paragraphe, Image, FinCellule, Table } Genre = Texte;
  QString Chaine;
  QTextCharFormat Format;
  QTextBlockFormat Bloc;
  std::vector<std::pair<uint32_t, uint32_t>> Spans;
  std::shared_ptr<std::vector<TLigneImbriquee>> Lignes;
};
struct TLigneImbriquee {
  TexteRiche_detail::TDefinitionLigne Definition;
  std::vector<std::vector<TMorceau>> Cellules;
};

// The address of a HYPERLINK field's instruction when it leads to the web or
// to mail (SectionsRTF.cpp); empty otherwise.
QString AdresseLien(const QString& aInstruction, bool aComplete);
// Whether a word is a paragraph border's line style (ParagraphesRTF.cpp).
bool StyleTraitBordure(std::string_view m);

class TLecteurRTF {
 public:
  TLecteurRTF(std::string_view aOctets, TTexteRiche& aTexte) : FOctets(aOctets), FTexte(aTexte) {
    FCurseurs[cbCorps] = QTextCursor(aTexte.FDocument.get());
    FCurseurs[cbEnTete] = QTextCursor(aTexte.FEnTete.get());
    FCurseurs[cbPied] = QTextCursor(aTexte.FPiedDePage.get());
    FDocuments = {aTexte.FDocument.get(), aTexte.FEnTete.get(), aTexte.FPiedDePage.get(), nullptr};
    aTexte.FSections.assign(1, TexteRiche_detail::TSectionPage{});
    aTexte.FCadres.clear();
    aTexte.FNotes.clear();
    aTexte.FImagesRefusees.clear();
  }

  bool Lire();

  // Word processors put a paragraph's space after and the next one's space
  // before one after the other; Qt keeps the larger of the two. The space
  // after is added to the next paragraph's space before, within one frame
  // or cell (around a table Qt's own rules stay, and so does the empty
  // paragraph it hides before one).
  static void SommerEspacements(QTextDocument& d);

  // Neighbouring paragraphs with the same borders and indents make one box,
  // as word processors draw them: no border nor its room between them (the
  // paragraphs note it, ProprieteJoint, for the painting).
  static void JoindreBordures(QTextDocument& d, double aUnites);

  static QChar SeparateurDecimal();

  // A decimal stop in a paragraph without a point ends the text at the
  // stop, as a right stop (Qt would start it there).
  static void DecimalesSansPoint(QTextDocument& d);

  // What TVueLue gives (LecteurRTF.h).
  std::vector<std::pair<int, TCaractereRTF>> Positions;
  std::vector<TLigneLue> Lignes;
  const std::vector<QColor>& Couleurs() const { return FCouleurs; }
  std::vector<std::pair<int, uint32_t>> BordsLignes;
  std::vector<TCaractereRTF> CaracteresEnTetes;

 private:
  // A control word as the dispatch hands it to its action (MotsActions).
  struct TMotLu {
    TEtatGroupe& g;
    std::string_view m;
    int p;
    bool Actif;  // no parameter or a non-zero one
    const TexteRiche_detail::TJeton& j;
    uint32_t D, F;  // its bytes
    int& ASauter;   // what is left to skip after \u
  };
  struct TMotAction {
    std::string_view Mot;
    bool Prefixe;  // the words starting with Mot
    void (*Agir)(TLecteurRTF& r, const TMotLu& x);
  };
  static const TMotAction MotsActions[];

  // What a group's first word opens (MotsDestinations): one row a word.
  // Dans: the destinations it opens in (bits of Destination). Ouvrir makes
  // the group what it is and answers true; false: it does not open there.
  // Where it does not, the destination's own groups come (Groupe below),
  // else the group is skipped whole (Sinon Saute, or after \*) or its word
  // read on as its destination reads words (Lu). Ouvrir nullptr: a group
  // skipped whole (what prints nothing).
  enum class TSinon { Lu, Saute };
  struct TMotDestination {
    std::string_view Mot;
    uint32_t Dans;
    TSinon Sinon;
    bool (*Ouvrir)(TLecteurRTF& r, const TMotLu& x);
  };
  static const TMotDestination MotsDestinations[];

  // How a destination reads what its groups hold (Destinations: one row a
  // destination, in their order; nullptr: nothing). Fermee: nothing opens
  // in it, a group's first word goes to Groupe, any other word to Mot.
  // Groupe: a group's first word the destination reads itself (a shape's
  // properties, the list table's lists) where no row of MotsDestinations
  // opens. Mot: the other words read in it; Caractere: a character of its
  // text; Fin: its group closed (g, off the stack).
  struct TDestinationLue {
    Destination Genre;
    bool Fermee;
    void (*Groupe)(TLecteurRTF& r, const TMotLu& x);
    void (*Mot)(TLecteurRTF& r, const TMotLu& x);
    void (*Caractere)(TLecteurRTF& r, QChar c, size_t aDebut, size_t aFin);
    void (*Fin)(TLecteurRTF& r, const TEtatGroupe& g, size_t aFin);
  };
  static const TDestinationLue Destinations[];
  // Each row of Destinations at its destination's place, each word of
  // MotsDestinations in one row.
  static bool TablesEnOrdre();

  void MotDeControle(const TexteRiche_detail::TJeton& j, bool aPremier, bool aEtoile, int& aASauter);
  // A group's first word: true when it opened the group as something
  // (MotsDestinations, the destination's own groups, a skipped group).
  bool OuvrirGroupe(const TMotLu& x, bool aEtoile);
  // A word of the text: the body's margins, a style, borders, then the
  // rows of MotsFormats, MotsCaracteres, MotsActions.
  void MotDuTexte(const TMotLu& x);

  // ---- lists: the levels' characters for their labels

  void OuvrirGroupeListes(TEtatGroupe& g, std::string_view m);

  void MotListes(const TEtatGroupe& g, std::string_view m, int p, bool aAvecParam);

  // A level's text as written (its length, then its characters up to ';'),
  // kept when it is a bullet's: no number's place in it, nothing lost, no
  // symbol font's character (those go by the label's font).
  static QString TexteNiveau(const QString& aLu);

  void FinListe(bool aListe);

  // \listtext: the label the export wrote for its paragraph. Where the
  // paragraph's list and level are known, it is printed as the word
  // processor prints the level's label: in the paragraph's characters with
  // the level's own (its font, size, colour), whatever the label's words.
  // The export may write the paragraph's \ls and \ilvl after the label:
  // they are looked for up to the paragraph's first text.
  void OuvrirLibelle(TEtatGroupe& g, size_t aApres);

  // ---- old-style numbered paragraphs (\pn, \pntext)

  // \pntext: the label the writer wrote, printed as it stands (its own
  // characters, then its tab); \pn: the paragraph's numbering, which
  // makes its label where none is written.
  void OuvrirNumero(TEtatGroupe& g, bool aProprietes);

  void MotNumero(TEtatGroupe& g, std::string_view m, int p, bool aActif);

  // The numbering read goes to the paragraph; an indent it gives stands
  // where the paragraph has none of its own (words after it may give one).
  void FinNumero(size_t aFin);

  // \pntxtb, \pntxta: the text before or after the number.
  void OuvrirTexteNumero(TEtatGroupe& g, bool aApres);

  static QString Romain(int n, bool aMajuscules);

  // A number as its style writes it: letters go on past z as aa, bb...
  static QString TexteNumero(int n, int aGenre);

  // The paragraph's number, taken once: a body list goes on from the
  // paragraph before when it is of the same list (continuation paragraphs
  // between them), an outline level from its last paragraph, its deeper
  // levels starting again.
  int NumeroParagraphe();

  // The label of a numbered paragraph without a written one, before its
  // first character: the texts and number in the paragraph's characters
  // (not those of a group its text opens) with the numbering's own, then a
  // tab to the paragraph's hanging indent.
  void EcrireNumero();

  // A paragraph ends: an empty numbered one shows its label; the next one
  // has none yet. A body list ends at a paragraph of none of it.
  void FinParagrapheNumerote();

  // ---- boxes: text boxes, shapes' pictures, positioned paragraphs

  // \shp: its properties are read; its text (\shptxt) and picture (the
  // pib property) go into a box of its own (in a table cell, its
  // paragraphs stay in the cell), or where they stand in a note, or past
  // the bound.
  void OuvrirForme(TEtatGroupe& g);

  void OuvrirGroupeForme(TEtatGroupe& g, std::string_view m);

  // The shape's properties read from their values: its references, its
  // room around it, whether it is behind the text.
  static bool ProprieteFormeLue(const QString& n);

  void MotForme(const TEtatGroupe& g, std::string_view m, int p);

  // A position property's value, its group read: what \shpbxignore and
  // \shpbyignore leave to it.
  void ValeurForme(const TEtatGroupe& g);

  // The box's text or picture starts: in paragraphs of its own, after what
  // its anchor paragraph holds before it.
  void DebutContenuCadre(TEtatGroupe& g, bool aImage);

  // The box's text ends (g: its group): what its anchor paragraph holds
  // after it starts a paragraph.
  void FinContenuCadre(const TEtatGroupe& g);

  // A table cell's paragraph holding text or a picture since its start ends
  // there, in aBloc: a box's paragraphs in the cell are apart from its
  // anchor paragraph's text.
  void FinParagrapheCellule(const TEtatGroupe& g, const QTextBlockFormat& aBloc);

  // The box of a positioned paragraph: the one the paragraph before makes
  // when it has the same frame, a new one otherwise (none past the bound).
  int CadreParagraphe(const TParagrapheLu::TPosition& x) const;

  // A section's own paper: the first section's is the letter's; a later
  // one's is wider or narrower by FElargissement (see ElargirSections).
  void PapierSection(std::string_view m, int p, bool aActif);

  // ---- columns

  // A section's columns: the count bounded as word processors bound it,
  // widths and spaces as any length.
  void MotColonnes(std::string_view m, int p, bool aActif);
  // \sbknone: the section that starts runs on, the break its \sect made goes.
  void SectionSansSaut();
  // \sectd: the section's page numbering, columns and paper as by default.
  void SectionParDefaut();
  // \headery, \footery: the section's own; the letter's structure keeps the first section's.
  void PlaceEnTete(bool aEnTete, int p);
  // \header, \footer and their left, right and first pages' (\headerl,
  // \headerr, \headerf...): the section's own, from its first page on.
  // False for a word that names none.
  bool OuvrirEnTete(TEtatGroupe& g, std::string_view m);

  // A column break: what follows starts the next column. A break inside a
  // paragraph ends it, as a page break does.
  void SautDeColonne(const TEtatGroupe& g, uint32_t aDebut, uint32_t aFin);

  // ---- footnotes and endnotes

  // The label of note n of a kind, as the letter numbers them.
  QString LibelleNote(bool aFin, int n) const;

  // Whether the note whose \footnote word ends at aApres is an endnote:
  // every note is with \fet1, those marked \ftnalt are otherwise.
  bool NoteDeFin(size_t aApres) const;

  // The next note's \footnote word, after its mark, when there is one close by.
  size_t NoteSuivante(size_t aDepuis) const;

  void OuvrirNote(TEtatGroupe& g, size_t aApres);

  // \chftn: in a note, its label; in the body, the mark of the note that follows.
  void MarqueNote(TEtatGroupe& g, size_t aApres, uint32_t aDebut, uint32_t aFin);

  void MotNotes(std::string_view m, int p);

  // A page or section break: what follows starts a page. A break inside a
  // paragraph ends it, as word processors show it.
  void SautDePage(const TEtatGroupe& g, bool aSection, uint32_t aDebut, uint32_t aFin);

  // The body is laid out as wide as its widest section's paper allows
  // (TStructure::Elargissement); the paragraphs and tables of the narrower
  // ones keep their width by a right margin that much larger.
  void ElargirSections();

  // Every break recorded while reading, once the body is whole: a break with
  // nothing after it makes no page.
  void AppliquerSauts();

  void FermerGroupe(size_t aFin);

  void InsererImage(uint32_t aDebut, uint32_t aFin);
  // A word of a picture's properties.
  void MotImage(std::string_view m, int p);

  // A cropped picture: the part its crops leave, at that part's size (96
  // dpi pixels, before scaling). Crops that leave nothing of a side (a
  // damaged letter) are not applied; a negative one (room added) neither.
  // A picture not drawn, as the user is told of it: its place among the
  // letter's pictures, its kind and its own size.
  std::string NomImage(ImagesRTF::TGenre aGenre, QSize aNaturelle) const;

  void Recadrer(QImage& aImage, double& w, double& h) const;

  QTextCursor& Curseur();

  void AppliquerBloc(QTextCursor& c);

  // A cell's character: the body's at its place in the view (see Noter), a header's or footer's for the merge.
  void NoterCellule(int aPosition, char16_t aCar, uint32_t aDebut, uint32_t aFin);

  // A header's or footer's character; aCar 0 with an empty span ends a run of text.
  void NoterEnTete(char16_t aCar, uint32_t aDebut, uint32_t aFin);

  void Noter(int aPosition, char16_t aCar, uint32_t aDebut, uint32_t aFin);

  void EtendreDernier(size_t aFin);

  // A \\u character: a symbol font's one where word processors put them
  // (U+F020 to U+F0FF, the font's byte past 0xF000) as the character it
  // shows, by the text's font when it is one, else by the bullets lists use
  // (its font's name is often missing from the letter); others as they are.
  QChar CaractereUnicode(char16_t c) const;

  // The code page of the bytes read now: their font's (the one being
  // named in the font table), else the letter's.
  int PageCourante();

  // The page the font being named gives: its own (\cpg), else its
  // character set's; 0: the letter's; a symbol font's bytes as Windows-1252.
  int PageDeclaree() const;

  // A byte of the text read: in its code page, but in a symbol font; on a
  // double-byte page a lead byte waits for the byte after it.
  void OctetLu(unsigned char b, size_t aDebut, size_t aFin);

  // A byte of a UTF-8 letter: a sequence's lead byte waits for the bytes
  // its length asks; one cut short, or a byte that starts none, is a
  // character that was lost.
  void OctetUtf8(unsigned char b, size_t aDebut, size_t aFin);

  // The character a symbol font's byte stands for, drawn in a face that
  // has it: where a face of the symbol font's name is installed, it holds
  // its signs at their bytes, not at their characters (Symbol's bullet at
  // 0xB7, none at U+2022), and would draw nothing.
  void TexteSymbole(QChar c, size_t aDebut, size_t aFin);

  // A \u character in the text: a symbol font's one as TexteSymbole draws it.
  void TexteUnicode(char16_t c, size_t aDebut, size_t aFin);

  // What may follow a lead byte: the second byte, or the line breaks
  // writers put anywhere.
  bool OctetDuTexte(const TJeton& j) const;

  // A lead byte nothing completes: shown as a character that was lost.
  void TeteSeule();

  // A character read: to its destination's (Destinations).
  void Texte(QChar c, size_t aDebut, size_t aFin);
  // A character of the text (a label's, a field result's...).
  void CaractereDuTexte(QChar c, size_t aDebut, size_t aFin);

  // A style of the sheet read whole (its name's ';' or its group's end).
  void FinStyle();
  // A word of the style sheet: kept to be played where the style is named.
  void MotStyle(std::string_view m, int p, bool aAvecParam);

  // The styles a style is based on, the farthest first, then itself; a
  // loop in the sheet stops where it closes.
  std::vector<const TStyleLu*> Lignee(int aStyle) const;

  // \sN: the style's paragraph and character formats, then the words the
  // paragraph gives itself. A style the sheet does not hold is Normal's.
  void AppliquerStyle(TEtatGroupe& g, int aStyle);

  // The characters of a style's paragraphs with no words of their own.
  TEtatCaracteres CaracteresDuStyle(int aStyle);

  void FinPolice();
  // \deff: before any text, the root group's font and the one \plain gives.
  void PoliceParDefaut(int p);
  // \ansicpg, \mac, \pc, \pca: the letter's code page.
  void PageDeCodeLettre(int n);

  // The format of the text read now; the last few made are kept by the
  // state they come from (a letter's runs mostly share a few).
  QTextCharFormat Format() const;
  QTextCharFormat FaireFormat() const;

  // The group's paragraph format in the view's units: left and right
  // margins and indents in reference dots (twips); spacing, line heights
  // and tab stops in the units Qt scales (UnitesParTwip). Qt measures tab
  // stops from where the line starts, the letter from the body's edge: they
  // are placed for the first line. A hanging indent is a stop of its own,
  // where the text after a list's label starts.
  QTextBlockFormat FormatBloc(const TEtatGroupe& g) const;

  // A paragraph's borders and shading for the page layout to draw
  // (ProprieteBordures...), with the room the borders and their spacing
  // take inside its indents and spacing, as the word processor keeps it.
  void Encadrer(QTextBlockFormat& f, const TParagrapheLu& p) const;

  // \chpgn: the page number, shown as a PAGE field's result is (no bytes
  // make its characters).
  void NumeroDePage(TEtatGroupe& g, uint32_t aDebut);

  // A field's result that the print computes: a page field's is marked
  // for the page layout (headers and footers; in the body by its rank, and
  // given the value the print asks for when it asks), a date's or time's is
  // today's, put in its place. A locked field keeps its saved result.
  // True when the saved result is to be skipped.
  bool ResultatCalcule(TEtatGroupe& g, size_t aDebut);
  // The computed result, put where the saved one's first character stands
  // (in its format), or at the result's end when it had none.
  void PoserResultat();

  void Vider();

  void Paragraphe(size_t aDebut, size_t aFin);

  // A row ended by \row: made, and kept with its bytes for the view's edits.
  // Its empty cells take the formatting in effect where their text would go.
  void NoterLigne(size_t aDebutMot, size_t aFin, bool aFinLigne);

  // The body's paragraphs and rows in the bytes: one starts at its first
  // content (with the groups opened just before it).
  void Contenu(size_t aDebut);
  void FinElement() { FDebutElement = FDebutProvisoire = std::string::npos; }

  // A row read: a table made or grown, its cells filled. aFin: where the
  // row's bytes end when it is whole (aFinLigne).
  void TerminerLigne(size_t aFin, bool aFinLigne);

  // Cells merged across the row: one cell spanning them, the others' text
  // (if any) after its own, as for cells merged down. Heading rows at the
  // table's start are repeated at the top of each page it runs on.
  void FusionnerLigne(int aLigne, int n, std::vector<bool>& aFusionnees);

  // Tables within cells. A cell's pieces go to the table of the depth its
  // paragraph gives (\itap); content of a shallower one ends the deeper
  // tables, each then one piece of the cell that holds it. What a damaged
  // letter leaves unended (a cell without \nestcell, a row without
  // \nestrow) is kept, in a row of its own.
  struct TNiveau {
    std::vector<TMorceau> Cellule;
    std::vector<std::vector<TMorceau>> Ligne;
    std::vector<TLigneImbriquee> Lignes;
    TexteRiche_detail::TDefinitionLigne Definition;  // the next row's, from \nesttableprops
  };
  TNiveau& Niveau(int aProfondeur);
  std::vector<TMorceau>& Cellule(const TEtatGroupe& g);
  void FermerImbrications(int aProfondeur);
  void FinCelluleImbriquee(const TEtatGroupe& g);
  // A word of a nested row's definition (\nesttableprops), or its end (\nestrow).
  void LigneImbriquee(const TEtatGroupe& g, std::string_view m, int p, bool aAvecParam);
  // \trowd: a row's definition starts (and the row's bytes, before its first cell).
  void DebutDefinitionLigne(size_t aDebut);
  // \cell, \nestcell: a cell ends (a tab outside tables).
  void FinCelluleLue(const TMotLu& x);
  // \row, \nestrow: a row ends (a paragraph outside tables).
  void FinLigneMot(const TMotLu& x);
  // A cell's first paragraph keeps its space before and its last one its
  // space after, as padding: Qt lays them out without.
  static void MargesDeCellule(QTextTableCellFormat& f, const std::vector<TMorceau>& aMorceaux);
  // A table within a cell, at aCurseur; the cursor then after it.
  void InsererTableImbriquee(QTextCursor& aCurseur, const std::vector<TLigneImbriquee>& aLignes);

  // Tables are read in the body, headers and footers (a note's cells read as its text).
  static bool AvecTables(const TEtatGroupe& g);
  // A table being read, put aside while a header or footer is read.
  struct TTableEnCours {
    TexteRiche_detail::TDefinitionLigne Definition;
    std::vector<TMorceau> Cellule;
    std::vector<TNiveau> Niveaux;
    std::vector<std::vector<TMorceau>> Ligne;
    QTextTable* Table = nullptr;
    bool Ouverte = false;
    std::vector<int> DebutsFusions;
    size_t DebutLigne = std::string::npos;
    std::vector<size_t> FinsCellules;
    std::vector<QTextCharFormat> FormatsCellules;
    int PositionLigne = -1;
    int Cible = cbCorps;
    std::shared_ptr<QTextDocument> EnTete;  // the header or footer that put it aside
  };
  void EchangerTable(TTableEnCours& x);

  // The body's width in twips where the reader is: the paper less the
  // letter's margins and the section's own.
  int LargeurTexte() const;

  void FinLigneLue(size_t aFin);

  std::string_view FOctets;
  TTexteRiche& FTexte;
  const double FUnites = UnitesParTwip();
  int32_t FTabDefaut = 720;
  // The letter's left and right margins (\margl, \margr), and how far the
  // current section's own are from the body's edges (twips).
  std::array<int32_t, 2> FMargesLettre{FTexte.MargeGauche, FTexte.MargeDroite}, FDecalage{};
  int32_t FElargissement = 0;  // the current section's paper is that much wider than the letter's
  std::array<QTextCursor, 4> FCurseurs;
  std::vector<TEtatGroupe> FPile;
  QString FEnCours;
  std::vector<std::pair<uint32_t, uint32_t>> FSpans;
  std::map<int, QString> FPolices;
  // Code pages: the fonts' (0: the letter's), the letter's; the font
  // being named's \fcharset (-1: none) and \cpg (0: none).
  TPagesDeCode FPages;
  std::map<int, int> FPagesPolices;
  int FPageLettre = 1252;
  int FJeuPolice = -1, FPagePolice = 0;
  int FTete = -1;  // a double-byte page's lead byte read (-1: none)
  std::string FSuiteUtf8;  // a UTF-8 sequence's bytes read, FLongueurUtf8 in all
  size_t FLongueurUtf8 = 0;
  size_t FDebutTete = 0, FFinTete = 0;
  int FPoliceCourante = 0;
  int FPoliceDefaut = 0;  // \deff
  // The style sheet's paragraph styles by number.
  // Bounds that keep a hostile sheet cheap to play at each paragraph.
  static constexpr size_t StylesMax = 4096, MotsStyleMax = 128, LigneeMax = 8;
  std::map<int, TStyleLu> FStyles;
  std::map<int, TEtatCaracteres> FCaracteresStyles;  // what \plain gives, by style
  TStyleLu FStyleLu;
  // The list table by \listid, its overrides' lists by \ls; the list and
  // the override being read.
  std::map<int, TListeLue> FListes;
  std::map<int, int> FSurcharges;
  TListeLue FListeLue;
  int FIdListe = 0, FIdSurcharge = 0, FNumeroSurcharge = 0;
  size_t FProfondeurNiveau = 0;  // the depth of the level being read (0: none)
  bool FLibelleCommence = false;  // the label has shown a character
  // Old-style numbering: the paragraph has its label (written or made) and
  // its number; the body list going on, its last paragraph's numbering and
  // number; each outline level's last number (0: none yet).
  bool FLibelleParagraphe = false, FNumeroPris = false;
  bool FParagrapheCommence = false;  // it shows a character: a label comes too late
  bool FListeCorps = false;
  TParagrapheLu::TNumero FCorpsPrecedent, FNumeroLu;
  int FNumeroCourant = 0, FNumeroCorps = 0;
  std::array<int, 9> FNumerosPlan{};
  bool FTexteNumeroApres = false;
  bool FVisAVis = false;  // \facingp: left and right pages have their own headers
  int FSuiteLibelle = 0;          // what follows the label (TListeLue::TNiveau::Suite)
  QString FTexteLibelle;          // the label's level's text (TListeLue::TNiveau::Texte)
  QString FTexteNiveauLu;         // a level's text being read
  QString FNomPolice;
  QString FInstruction;  // the current field's instruction
  static constexpr size_t ProfondeurMax = 256;
  size_t FExces = 0;
  bool FFinPolicesAttendue = false;
  std::vector<QColor> FCouleurs;
  QColor FCouleurCourante;
  int FTables = 0;  // font or colour table entries read: the formats made so far may change
  int FLangueChamp = -1, FLangueDefaut = 1036;  // the field's language, the letter's (\deflang)
  QString FResultat;  // a computed field result not yet put in
  size_t FDebutResultat = 0;
  struct TFormatFait {
    TEtatCaracteres Car;
    int Numero;
    int Champ;
    QString Lien;
    int Tables;
    int Note;
    QTextCharFormat Format;
  };
  mutable std::vector<TFormatFait> FFormats;
  mutable size_t FProchainFormat = 0;
  // The paragraph format last given to a block, which text read into it later need not give again.
  QTextBlock FBlocFormate;
  QTextBlockFormat FFormatBloc;
  TImageLue FImage;
  int FImages = 0;
  qint64 FPixelsImages = 0;
  std::array<QTextDocument*, 4> FDocuments{};  // by target
  // Tables
  TexteRiche_detail::TDefinitionLigne FDefinition;  // the current row's
  struct TFormatCellule {
    QPointer<QTextTable> Table;
    int Ligne, Colonne;
    QTextTableCellFormat Format;
  };
  std::vector<TFormatCellule> FFormatsCellulesTables;  // given once the body is read
  std::vector<TMorceau> FCellule;
  std::vector<TNiveau> FNiveaux;  // tables within cells, from depth 2
  std::vector<std::vector<TMorceau>> FLigne;
  QTextTable* FTable = nullptr;
  bool FTableOuverte = false;
  std::vector<int> FDebutsFusions;         // by column, the row a merge down starts at (-1: none)
  size_t FDebutLigne = std::string::npos;  // the current row's \trowd
  std::vector<size_t> FFinsCellules;
  std::vector<QTextCharFormat> FFormatsCellules;
  int FCibleTable = cbCorps;                                // the target of the table being read
  std::vector<TTableEnCours> FTablesEnAttente;              // put aside by headers and footers being read
  std::vector<std::shared_ptr<QTextDocument>> FEnTetesLus;  // the headers and footers read holding tables
  // Page breaks: where the page starts, and how many body characters came before.
  struct TSaut {
    int Position;
    size_t Caracteres;
    bool Section;
  };
  std::vector<TSaut> FSauts;
  std::vector<int> FSautsColonnes;  // where each column break's next column starts
  int FColonne = 0;                 // the column \colw and \colsr describe (\colno, from 1)
  int FPositionLigne = -1;                      // the current row's first structure character
  std::map<QTextTable*, std::pair<QPointer<QTextTable>, uint32_t>> FFinsTables;  // where each table's last row ends
  size_t FProfondeurPolices = 0;                // the font table's group depth
  // Shapes: the property being read, the shape's edges as given.
  QString FNomPropriete, FValeurPropriete;
  std::array<int32_t, 4> FFormeBords{};
  mutable std::pair<int, TParagrapheLu::TPosition> FCadreParagraphe{};  // the last positioned paragraph's box
  // Notes: numbering of footnotes [0] and endnotes [1].
  std::array<char, 2> FNumerotation{'1', 'i'};
  std::array<int, 2> FDebutNotes{1, 1}, FCompteNotes{};
  bool FToutesEnFin = false;
  QString FLibelleNote;  // the label of the note being read
  size_t FDebutElement = std::string::npos, FDebutProvisoire = std::string::npos;
};
}  // namespace LecteurRTF_detail
