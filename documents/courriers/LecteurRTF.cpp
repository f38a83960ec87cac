#include "documents/courriers/LecteurRTF.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextOption>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>

#include "documents/courriers/ChampsRTF.h"
#include "documents/courriers/ImagesRTF.h"
#include "documents/courriers/JetonsRTF.h"
#include "documents/courriers/LigneTableRTF.h"
#include "documents/courriers/PagesDeCodeRTF.h"
#include "documents/courriers/PageCourrier.h"
#include "documents/courriers/TexteRiche.h"
#include "documents/courriers/TexteRicheInterne.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"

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

// A byte in a symbol font as the word processor shows it: those fonts are
// seldom installed, and their bytes are no Windows-1252 letters (Symbol's
// \'b7 is a bullet, not a middle dot). 0: the font is none of them, or the
// byte keeps its Windows-1252 meaning.
char16_t CaractereSymbole(const QString& aPolice, unsigned char b) {
  if (aPolice.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0) {
    // Greek letters where Latin ones stand.
    static const char16_t lGrecques[] = u"ΑΒΧΔΕΦΓΗΙϑΚΛΜΝΟΠΘΡΣΤΥςΩΞΨΖ";
    static const char16_t lMinuscules[] = u"αβχδεφγηιϕκλμνοπθρστυϖωξψζ";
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

// The address of a HYPERLINK field's instruction when it leads to the web or
// to mail; empty for a place in the document (\l), another scheme (a script
// run from a mail) or an instruction cut at the reader's bound.
QString AdresseLien(const QString& aInstruction, bool aComplete) {
  const QString t = aInstruction.trimmed();
  if (!aComplete || t.section(QLatin1Char(' '), 0, 0).toUpper() != QLatin1String("HYPERLINK")) return {};
  const QString r = t.mid(9).trimmed();
  QString a;
  if (r.startsWith(QLatin1Char('"'))) {
    const qsizetype f = r.indexOf(QLatin1Char('"'), 1);
    if (f < 0) return {};
    a = r.mid(1, f - 1).trimmed();
  } else {
    a = r.section(QLatin1Char(' '), 0, 0);
  }
  const QString lSchema = a.section(QLatin1Char(':'), 0, 0).toLower();
  if (!a.contains(QLatin1Char(':')) ||
      (lSchema != QLatin1String("http") && lSchema != QLatin1String("https") && lSchema != QLatin1String("mailto")))
    return {};
  return a;
}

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
void ProprieteSi(QTextBlockFormat& f, int aPropriete, bool aActif) {
  if (aActif)
    f.setProperty(aPropriete, true);
  else
    f.clearProperty(aPropriete);
}

// The paragraph's sides the next border words describe; a side word starts
// its border anew.
void CotesBordure(TEtatGroupe& g, int aCotes) {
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

constexpr TMotFormat MotsFormats[] = {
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

// A paragraph border's line styles: any drawn as a line, double, dotted
// and dashed ones as such, the others as a plain one.
bool StyleTraitBordure(std::string_view m) {
  static const std::set<std::string_view> lStyles = {
      "brdrs",       "brdrth",      "brdrsh",       "brdrdb",       "brdrdot",      "brdrdash",     "brdrhair",
      "brdrdashsm",  "brdrdashd",   "brdrdashdd",   "brdrtriple",   "brdrtnthsg",   "brdrthtnsg",   "brdrtnthtnsg",
      "brdrtnthmg",  "brdrthtnmg",  "brdrtnthtnmg", "brdrtnthlg",   "brdrthtnlg",   "brdrtnthtnlg", "brdrwavy",
      "brdrwavydb",  "brdrdashdotstr", "brdremboss", "brdrengrave", "brdroutset",   "brdrinset",    "brdrframe"};
  return lStyles.count(m) > 0;
}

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

// Control words that stand for one character of the text.
struct TMotCaractere {
  std::string_view Mot;
  char16_t Caractere;
};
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

  bool Lire() {
    using namespace TexteRiche_detail;
    size_t i = 0;
    while (i < FOctets.size() && (FOctets[i] == ' ' || FOctets[i] == '\r' || FOctets[i] == '\n')) ++i;
    if (FOctets.substr(i, 5) != "{\\rtf") return false;
    bool lPremierDuGroupe = false, lEtoile = false;
    int lASauter = 0;
    while (i < FOctets.size()) {
      const TJeton j = LireJeton(FOctets, i);
      i = j.Fin;
      if (FTete >= 0 && !OctetDuTexte(j)) TeteSeule();
      // Groups nested deeper than any letter needs count without a state of their own.
      if (FExces > 0 || (j.Genre == GenreJeton::Ouvre && FPile.size() >= ProfondeurMax)) {
        if (j.Genre == GenreJeton::Ouvre) ++FExces;
        if (j.Genre == GenreJeton::Ferme) --FExces;
        if (j.Genre == GenreJeton::Ouvre || j.Genre == GenreJeton::Ferme) continue;
      }
      // What is left to skip after \u ends with its group.
      if (j.Genre == GenreJeton::Ouvre || j.Genre == GenreJeton::Ferme) lASauter = 0;
      if (j.Genre == GenreJeton::Ouvre) {
        Vider();
        // A group opened before a paragraph's first content belongs to it.
        if (!FPile.empty() && FPile.back().Cible == cbCorps && FPile.back().Destination == dsTexte &&
            FDebutElement == std::string::npos && FDebutProvisoire == std::string::npos)
          FDebutProvisoire = j.Debut;
        TEtatGroupe g = FPile.empty() ? TEtatGroupe{} : FPile.back();
        g.Debut = j.Debut;
        g.OuvreEnTete = false;
        FPile.push_back(g);
        lPremierDuGroupe = true;
        lEtoile = false;
        continue;
      }
      if (FPile.empty()) break;
      if (j.Genre == GenreJeton::Ferme) {
        if (FDebutElement == std::string::npos) FDebutProvisoire = std::string::npos;
        FermerGroupe(j.Fin);
        if (FPile.empty()) break;
        lPremierDuGroupe = lEtoile = false;
        continue;
      }
      TEtatGroupe& g = FPile.back();
      if (j.Genre == GenreJeton::Symbole) {
        const char d = j.Symbole;
        if (d == '*') {
          if (lPremierDuGroupe) lEtoile = true;
          continue;
        }
        if (d == '\'') {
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
          Texte(QChar('-'), j.Debut, j.Fin);
        } else if (FTete >= 0 && (d == '\\' || d == '{' || d == '}')) {
          OctetLu(static_cast<unsigned char>(d), j.Debut, j.Fin);  // a double byte's second
        } else if (d == '\\' || d == '{' || d == '}') {
          Texte(QChar(d), j.Debut, j.Fin);
        } else if (d == '\r' || d == '\n') {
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
      if (lASauter > 0) {
        --lASauter;
        EtendreDernier(j.Fin);
        continue;
      }
      OctetLu(static_cast<unsigned char>(c), j.Debut, j.Fin);
    }
    if (FTete >= 0) TeteSeule();
    while (!FPile.empty()) FermerGroupe(FOctets.size());
    TerminerLigne(FOctets.size(), true);
    for (const auto& [t, x] : FFinsTables)
      if (x.first) BordsLignes.push_back({x.first->lastPosition(), x.second});
    AppliquerSauts();
    ElargirSections();
    // A damaged letter's header may have dropped a table or its rows since.
    for (const TFormatCellule& x : FFormatsCellulesTables)
      if (QTextTableCell c = x.Table ? x.Table->cellAt(x.Ligne, x.Colonne) : QTextTableCell(); c.isValid())
        c.setFormat(x.Format);
    for (TexteRiche_detail::TSectionPage& x : FTexte.FSections) x.VisAVis = FVisAVis;
    // Page one's header and footer are the letter's for those who show one.
    const TexteRiche_detail::TSectionPage& lPremiere = FTexte.FSections.front();
    if (auto e = lPremiere.PourPage(true, true, 0)) FTexte.FEnTete = std::move(e);
    if (auto x = lPremiere.PourPage(false, true, 0)) FTexte.FPiedDePage = std::move(x);
    // Default tab stops every \deftab, in the body and every header and footer.
    std::vector<QTextDocument*> lDocuments = {FTexte.FDocument.get(), FTexte.FEnTete.get(), FTexte.FPiedDePage.get()};
    for (const TexteRiche_detail::TSectionPage& s : FTexte.FSections)
      for (const auto* lGenre : {&s.EnTetes, &s.Pieds})
        for (const auto& d : *lGenre)
          if (d) lDocuments.push_back(d.get());
    for (const TNote& n : FTexte.FNotes) lDocuments.push_back(n.Texte.get());
    for (QTextDocument* d : lDocuments)
      if (d) TexteRiche_detail::CacherBoites(*d);
    std::sort(lDocuments.begin(), lDocuments.end());
    lDocuments.erase(std::unique(lDocuments.begin(), lDocuments.end()), lDocuments.end());
    for (QTextDocument* d : lDocuments) {
      if (!d) continue;
      JoindreBordures(*d, FUnites);
      SommerEspacements(*d);
      QTextOption o = d->defaultTextOption();
      o.setTabStopDistance(FTabDefaut * FUnites);
      d->setDefaultTextOption(o);
      DecimalesSansPoint(*d);
    }
    return true;
  }

  // Word processors put a paragraph's space after and the next one's space
  // before one after the other; Qt keeps the larger of the two. The space
  // after is added to the next paragraph's space before, within one frame
  // or cell (around a table Qt's own rules stay, and so does the empty
  // paragraph it hides before one).
  static void SommerEspacements(QTextDocument& d) {
    auto lLieu = [&](const QTextBlock& b) {
      QTextFrame* f = d.frameAt(b.position());
      const auto* t = qobject_cast<QTextTable*>(f);
      if (!t) return std::make_tuple(f, -1, -1);
      const QTextTableCell c = t->cellAt(b.position());
      return std::make_tuple(f, c.row(), c.column());
    };
    for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
      const QTextBlock a = b.previous();
      if (!a.isValid() || a.blockFormat().bottomMargin() <= 0 || lLieu(a) != lLieu(b)) continue;
      if (b.length() <= 1 && qobject_cast<QTextTable*>(d.frameAt(b.position() + 1))) continue;
      QTextBlockFormat f = b.blockFormat();
      f.setTopMargin(f.topMargin() + a.blockFormat().bottomMargin());
      QTextCursor(b).setBlockFormat(f);
    }
  }

  // Neighbouring paragraphs with the same borders and indents make one box,
  // as word processors draw them: no border nor its room between them (the
  // paragraphs note it, ProprieteJoint, for the painting).
  static void JoindreBordures(QTextDocument& d, double aUnites) {
    auto lMemes = [](const QTextBlockFormat& a, const QTextBlockFormat& b) {
      for (const int k : {ProprieteBordures, ProprieteCouleursBordures, ProprieteStylesBordures})
        if (a.property(k) != b.property(k)) return false;
      return a.leftMargin() == b.leftMargin() && a.rightMargin() == b.rightMargin() && !a.hasProperty(ProprieteCadre) &&
             !b.hasProperty(ProprieteCadre);
    };
    for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
      const QTextBlock a = b.previous();
      // The paragraph the last mark opens shows nothing: the one before ends the box.
      if (!a.isValid() || (b == d.lastBlock() && b.length() <= 1)) continue;
      QTextBlockFormat x = a.blockFormat(), y = b.blockFormat();
      if (!x.hasProperty(ProprieteBordures) || !lMemes(x, y) || d.frameAt(a.position()) != d.frameAt(b.position()))
        continue;
      if (auto* t = qobject_cast<QTextTable*>(d.frameAt(b.position()));
          t && t->cellAt(a.position()) != t->cellAt(b.position()))
        continue;
      const QList<double> w = x.property(ProprieteBordures).value<QList<double>>();
      if (w.size() != 8) continue;
      x.setBottomMargin(std::max(0.0, x.bottomMargin() - (w[4] + w[5]) * aUnites));
      x.setProperty(ProprieteJoint, x.intProperty(ProprieteJoint) | 2);
      y.setTopMargin(std::max(0.0, y.topMargin() - (w[0] + w[1]) * aUnites));
      y.setProperty(ProprieteJoint, y.intProperty(ProprieteJoint) | 1);
      QTextCursor(a).setBlockFormat(x);
      QTextCursor(b).setBlockFormat(y);
    }
  }

  static QChar SeparateurDecimal() {
    const QString s = QLocale().decimalPoint();
    return s.size() == 1 ? s.front() : QChar('.');
  }

  // A decimal stop in a paragraph without a point ends the text at the
  // stop, as a right stop (Qt would start it there).
  static void DecimalesSansPoint(QTextDocument& d) {
    for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
      QTextBlockFormat f = b.blockFormat();
      QList<QTextOption::Tab> t = f.tabPositions();
      bool lChange = false;
      for (QTextOption::Tab& x : t)
        if (x.type == QTextOption::DelimiterTab && !b.text().contains(x.delimiter)) {
          x = QTextOption::Tab(x.position, QTextOption::RightTab);
          lChange = true;
        }
      if (!lChange) continue;
      f.setTabPositions(t);
      QTextCursor(b).setBlockFormat(f);
    }
  }

  // What TVueLue gives (LecteurRTF.h).
  std::vector<std::pair<int, TCaractereRTF>> Positions;
  std::vector<TLigneLue> Lignes;
  const std::vector<QColor>& Couleurs() const { return FCouleurs; }
  std::vector<std::pair<int, uint32_t>> BordsLignes;
  std::vector<TCaractereRTF> CaracteresEnTetes;

 private:
  void MotDeControle(const TexteRiche_detail::TJeton& j, bool aPremier, bool aEtoile, int& aASauter) {
    TEtatGroupe& g = FPile.back();
    const std::string_view m = j.Mot;
    const int p = static_cast<int>(j.Param);
    TTexteRiche::TStructure& s = FTexte.FStructure;
    if (m == "rtf" && s.FinMotRtf == std::string::npos) s.FinMotRtf = j.FinMot;
    if (m == "bin") {
      if (g.Destination == dsImage && FImage.Donnees.size() < TexteRiche_detail::TailleImageMax)
        FImage.Donnees.append(FOctets.substr(j.DebutBinaire, j.FinBinaire - j.DebutBinaire));
      return;
    }
    if (g.Destination == dsIgnore) return;
    // An embedded object shows what the word processor shows for it (its
    // \result), never its data nor its other words.
    if (g.Destination == dsObjet) {
      if (aPremier && m == "result") g.Destination = dsTexte;
      return;
    }
    if (g.Destination == dsTexte && g.Cible == cbCorps &&
        (m == "pard" || m == "trowd" || m == "intbl" || m == "shppict" || m == "pict" || m == "row"))
      Contenu(j.Debut);
    if (aPremier) {
      if (m == "field") {
        FInstruction.clear();
        FLangueChamp = g.Langue;
      }
      if (m == "fldrslt") {
        g.Lien = AdresseLien(FInstruction, FInstruction.size() < TailleInstructionMax);
        if (ResultatCalcule(g, j.Debut)) return;
      }
      if (m == "shppict" || m == "fldrslt") return;  // shown
      if (m == "object" && g.Destination == dsTexte) {
        Vider();
        g.Destination = dsObjet;
        return;
      }
      if (m == "pict") {
        Vider();
        g.Destination = dsImage;
        FImage = TImageLue{};
        return;
      }
      if (m.substr(0, 6) == "header" || m.substr(0, 6) == "footer") {
        using TexteRiche_detail::TSectionPage;
        const bool lEnTete = m.substr(0, 6) == "header";
        const std::string_view x = m.substr(6);
        const int lGenre = x.empty()  ? TSectionPage::Toutes
                           : x == "l" ? TSectionPage::Gauches
                           : x == "r" ? TSectionPage::Droites
                           : x == "f" ? TSectionPage::Premiere
                                      : -1;
        if (lGenre >= 0) {
          Vider();
          // The section's own, from its first page on.
          auto d = std::make_shared<QTextDocument>();
          TexteRiche_detail::InstallerDessinImages(*d);
          TSectionPage& s = FTexte.FSections.back();
          (lEnTete ? s.EnTetes : s.Pieds)[static_cast<size_t>(lGenre)] = d;
          const Cible c = lEnTete ? cbEnTete : cbPied;
          FCurseurs[c] = QTextCursor(d.get());
          FDocuments[c] = d.get();
          // Its tables are its own: the table being read (the body's, or an
          // enclosing header's in a damaged letter) waits for the group's end.
          FTablesEnAttente.emplace_back();
          EchangerTable(FTablesEnAttente.back());
          FTablesEnAttente.back().EnTete = d;
          FCibleTable = c;
          g.OuvreEnTete = true;
          NoterEnTete(0, 0, 0);
          g.Cible = c;
          g.Bloc = QTextBlockFormat();
          g.Par = TParagrapheLu{};
          g.DansTable = false;
          g.FormeEnCellule = 0;
          g.Imbrication = 1;
          return;
        }
      }
      if (m == "fldinst") {
        g.Destination = dsChampInstruction;
        return;
      }
      if (m == "shp" && g.Destination == dsTexte) {
        OuvrirForme(g);
        return;
      }
      if (g.Destination == dsForme) {
        OuvrirGroupeForme(g, m);
        return;
      }
      if ((m == "listtable" || m == "listoverridetable") && g.Destination == dsTexte) {
        Vider();
        g.Destination = dsListes;
        return;
      }
      if (g.Destination == dsListes || g.Destination == dsListe || g.Destination == dsSurcharge) {
        OuvrirGroupeListes(g, m);
        return;
      }
      if (m == "listtext" && g.Destination == dsTexte) {
        // A paragraph has one label, the first its writer gave it.
        if (FLibelleParagraphe) {
          Vider();
          g.Destination = dsIgnore;
          return;
        }
        FLibelleParagraphe = true;
        OuvrirLibelle(g, j.Fin);
        return;
      }
      if ((m == "pntext" || m == "pn") && g.Destination == dsTexte) {
        OuvrirNumero(g, m == "pn");
        return;
      }
      if ((m == "pntxta" || m == "pntxtb") && g.Destination == dsNumero) {
        g.Destination = dsTexteNumero;
        FTexteNumeroApres = m == "pntxta";
        if (FTexteNumeroApres)
          FNumeroLu.Apres.clear();
        else
          FNumeroLu.Avant.clear();
        return;
      }
      if (m == "footnote" && g.Destination == dsTexte && g.Cible == cbCorps) {
        OuvrirNote(g, j.Fin);
        return;
      }
      if (m == "nesttableprops") {
        Vider();
        g.Destination = dsLigneImbriquee;
        return;
      }
      if (m == "stylesheet") {
        Vider();
        g.Destination = dsStyles;
        return;
      }
      static const std::set<std::string_view> lIgnores = {"info",
                                                          "listtable",
                                                          "listoverridetable",
                                                          "rsidtbl",
                                                          "generator",
                                                          "xmlnstbl",
                                                          "themedata",
                                                          "colorschememapping",
                                                          "latentstyles",
                                                          "datastore",
                                                          "nonshppict",
                                                          "shp",
                                                          "pntext",
                                                          "footnote",
                                                          "nonesttables",
                                                          "filetbl",
                                                          "revtbl",
                                                          "pn",
                                                          "bkmkstart",
                                                          "bkmkend",
                                                          "pgdsctbl",
                                                          "mmathPr",
                                                          "object",
                                                          "userprops",
                                                          "docvar"};
      if (m == "fonttbl") {
        g.Destination = dsPolices;
        FFinPolicesAttendue = true;
        FProfondeurPolices = FPile.size();
        return;
      }
      if (m == "colortbl") {
        g.Destination = dsCouleurs;
        FCouleurs.clear();
        FCouleurCourante = QColor(0, 0, 0);
        return;
      }
      if (aEtoile || lIgnores.count(m)) {
        Vider();
        g.Destination = dsIgnore;
        return;
      }
    }
    if (m == "lang" && p != 1024) {
      // The language the field's date speaks: its instruction's, or the text's around it.
      if (g.Destination == dsChampInstruction) FLangueChamp = p;
      g.Langue = p;
    }
    if (m == "fldlock" && g.Destination == dsTexte) g.Verrouille = true;
    if (m == "deflang" && g.Destination == dsTexte) FLangueDefaut = p;
    if (g.Destination == dsIgnore || g.Destination == dsChampInstruction) return;
    if (g.Destination == dsForme) {
      MotForme(g, m, p);
      return;
    }
    if (g.Destination == dsNomPropriete || g.Destination == dsValeurPropriete) return;
    if (g.Destination == dsListes || g.Destination == dsListe || g.Destination == dsSurcharge) {
      MotListes(g, m, p, j.AParam);
      return;
    }
    if (g.Destination == dsNumero) {
      MotNumero(g, m, p, !j.AParam || p != 0);
      return;
    }
    if (g.Destination == dsTexteNiveau) {
      if (m == "uc") g.Uc = std::clamp(p, 0, 10);
      if (m == "u") {
        Texte(QChar(static_cast<char16_t>(static_cast<uint16_t>(p))), j.Debut, j.Fin);
        aASauter = g.Uc;
      }
      return;
    }
    if (g.Destination == dsTexteNumero) {
      if (m.starts_with("pn")) MotNumero(g, m, p, !j.AParam || p != 0);
      if (m == "uc") g.Uc = std::clamp(p, 0, 10);
      if (m == "u") {
        Texte(CaractereUnicode(static_cast<char16_t>(static_cast<uint16_t>(p))), j.Debut, j.Fin);
        aASauter = g.Uc;
      }
      return;
    }
    if (g.Destination == dsImage) {
      if (m == "pngblip" || m == "jpegblip" || m == "emfblip" || m == "wmetafile" || m == "macpict" ||
          m == "dibitmap" || m == "wbitmap")
        FImage.Genre = std::string(m);
      else if (m == "picw")
        FImage.PicW = p;
      else if (m == "pich")
        FImage.PicH = p;
      else if (m == "picwbpl")
        FImage.Ligne = p;
      else if (m == "picwgoal")
        FImage.GoalW = p;
      else if (m == "pichgoal")
        FImage.GoalH = p;
      else if (m == "picscalex")
        FImage.ScaleX = p;
      else if (m == "picscaley")
        FImage.ScaleY = p;
      else if (m == "piccropl" || m == "piccropt" || m == "piccropr" || m == "piccropb")
        FImage.Recadrage[m == "piccropl" ? 0 : m == "piccropt" ? 1 : m == "piccropr" ? 2 : 3] = p;
      return;
    }
    if (g.Destination == dsPolices) {
      if (m == "f") {
        FPoliceCourante = p;
        FJeuPolice = -1;
        FPagePolice = 0;
      }
      if (m == "fcharset") FJeuPolice = p;
      if (m == "cpg") FPagePolice = p;
      return;
    }
    if (g.Destination == dsLigneImbriquee) {
      // A table's row within a cell: its definition, then its end.
      if (AvecTables(g)) LigneImbriquee(g, m, p, j.AParam);
      return;
    }
    if (g.Destination == dsStyles) {
      // A style's words, kept to be played where the style is named; a
      // character or table style (\cs, \ts) is none of a paragraph's.
      FStyleLu.Lu = true;
      if (m == "s" || m == "sbasedon")
        (m == "s" ? FStyleLu.Numero : FStyleLu.Base) = p;
      else if (m == "cs" || m == "ts" || m == "ds")
        FStyleLu.Numero = -1;
      else if (FStyleLu.Mots.size() < MotsStyleMax)
        for (size_t k = 0; k < std::size(MotsFormats); ++k)
          if (MotsFormats[k].Mot == m && m != "pard" && m != "plain" && m != "intbl" && m != "itap")
            FStyleLu.Mots.push_back({k, p, !j.AParam || p != 0});
      return;
    }
    if (g.Destination == dsCouleurs) {
      if (m == "red") FCouleurCourante.setRed(p & 0xFF);
      if (m == "green") FCouleurCourante.setGreen(p & 0xFF);
      if (m == "blue") FCouleurCourante.setBlue(p & 0xFF);
      return;
    }
    const bool lActif = !j.AParam || p != 0;
    const uint32_t d = static_cast<uint32_t>(j.Debut), f = static_cast<uint32_t>(j.Fin);
    static const std::array<std::string_view, 4> lMarges = {"margl", "margt", "margr", "margb"};
    static const std::array<std::string_view, 4> lMargesSection = {"marglsxn", "margtsxn", "margrsxn", "margbsxn"};
    for (size_t k = 0; k < 4; ++k)
      if (m == lMarges[k] || m == lMargesSection[k]) {
        // The first section's own margins are the body's; the letter's stand
        // where it has none. A later section's left and right ones move its
        // paragraphs and tables from the body's edges.
        const bool lSection = m == lMargesSection[k];
        if (!lSection && (k == 0 || k == 2)) FMargesLettre[k / 2] = p;
        if (lSection && FTexte.FSections.size() > 1 && (k == 0 || k == 2))
          FDecalage[k / 2] = p - (k == 0 ? FTexte.MargeGauche : FTexte.MargeDroite);
        if (lSection ? FTexte.FSections.size() > 1 : s.MargeSection[k]) return;
        int32_t* lChamps[] = {&FTexte.MargeGauche, &FTexte.MargeHaut, &FTexte.MargeDroite, &FTexte.MargeBas};
        *lChamps[k] = p;
        s.Marges[k] = p;
        s.AvecMarge[k] = true;
        s.MargeSection[k] = lSection;
        s.DebutMarge[k] = j.Debut;
        s.FinMarge[k] = j.FinMot;
        return;
      }
    if (m == "s") {
      Vider();
      AppliquerStyle(g, p);
      return;
    }
    // Border words go to the paragraph's sides once one is named, to the
    // table row's definition otherwise.
    if (m.substr(0, 6) == "clbrdr" || m.substr(0, 6) == "trbrdr") g.Par.CotesBordure = 0;
    const bool lLigneBordure = g.Par.CotesBordure == 0 && (m.substr(0, 4) == "brdr" || m == "brsp") &&
                               m != "brdrt" && m != "brdrl" && m != "brdrb" && m != "brdrr";
    if (g.Par.CotesBordure != 0 && (StyleTraitBordure(m) || m == "brdrtbl" || m == "brdrnil")) {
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
    for (const TMotFormat& x : MotsFormats)
      if (!lLigneBordure && x.Mot == m) {
        if (x.Portee == TPortee::DesLors) Vider();
        x.Appliquer(g, p, lActif);
        if (m == "plain") g.Car = CaracteresDuStyle(g.Style);
        return;
      }
    for (const TMotCaractere& x : MotsCaracteres)
      if (x.Mot == m) {
        Texte(QChar(x.Caractere), d, f);
        return;
      }
    if (m == "par") {
      Paragraphe(d, f);
    } else if (m == "uc") {
      g.Uc = std::clamp(p, 0, 10);
    } else if (m == "u") {
      TexteUnicode(static_cast<char16_t>(static_cast<uint16_t>(p)), d, f);
      aASauter = g.Uc;
    } else if (m == "page" || m == "sect") {
      SautDePage(g, m == "sect", d, f);
    } else if (m == "sbknone") {
      // The section that starts runs on: the break its \sect made goes.
      if (!FSauts.empty() && FSauts.back().Section && FSauts.back().Caracteres == Positions.size()) FSauts.pop_back();
      if (FTexte.FSections.size() > 1) FTexte.FSections.back().SansSaut = true;
    } else if (m == "sbkcol") {
      // It starts in the next column of the section before when both are in
      // like columns; its page break stays for when they are not.
      if (FTexte.FSections.size() > 1) FTexte.FSections.back().SautColonne = true;
    } else if (m == "cols" || m == "colsx" || m == "colno" || m == "colw" || m == "colsr" || m == "linebetcol") {
      MotColonnes(m, p, lActif);
    } else if (m == "column") {
      SautDeColonne(g, d, f);
    } else if (m == "chpgn") {
      NumeroDePage(g, d);
    } else if (m == "facingp") {
      FVisAVis = lActif;
    } else if (m == "chftn") {
      MarqueNote(g, j.Fin, d, f);
    } else if (m == "ftnalt" || m == "fet" || m.starts_with("ftnn") || m.starts_with("aftnn") ||
               m.starts_with("sftnn") || m.starts_with("saftnn") || m == "ftnstart" || m == "aftnstart" ||
               m == "enddoc" || m == "endnotes") {
      MotNotes(m, p);
    } else if (m == "titlepg") {
      FTexte.FSections.back().TitrePage = lActif;
    } else if (m == "margmirror") {
      s.MargesMiroir = lActif;
    } else if (m == "pgnrestart" || m == "pgncont") {
      FTexte.FSections.back().RedemarrerPages = m == "pgnrestart" && lActif;
    } else if (m == "pgnstarts") {
      FTexte.FSections.back().DebutPages = std::clamp(p, 0, 32767);
    } else if (m == "pgndec" || m == "pgnucrm" || m == "pgnlcrm" || m == "pgnucltr" || m == "pgnlcltr") {
      FTexte.FSections.back().FormatPages = m == "pgnucrm"    ? fpRomainesMajuscules
                                            : m == "pgnlcrm"  ? fpRomainesMinuscules
                                            : m == "pgnucltr" ? fpLettresMajuscules
                                            : m == "pgnlcltr" ? fpLettresMinuscules
                                                              : fpDecimal;
    } else if (m == "sectd") {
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
    } else if (m == "pgwsxn" || m == "pghsxn" || m == "lndscpsxn") {
      PapierSection(m, p, lActif);
    } else if (m == "paperh") {
      if (p > 0) s.HauteurPapier = p;
    } else if (m == "headery" || m == "footery") {
      // The section's own; the letter's structure keeps the first section's.
      const bool lEnTete = m == "headery";
      (lEnTete ? FTexte.FSections.back().HautEnTete : FTexte.FSections.back().BasPied) = p;
      if (FTexte.FSections.size() == 1) (lEnTete ? s.HautEnTete : s.BasPied) = p;
    } else if (m == "deff") {
      // Before any text: the root group's font and the one \plain gives.
      FPoliceDefaut = p;
      FCaracteresStyles.clear();
      for (TEtatGroupe& x : FPile) x.Car.Police = p;
    } else if (m == "ansicpg" || m == "mac" || m == "pc" || m == "pca") {
      const int n = m == "ansicpg" ? p : m == "mac" ? 10000 : m == "pc" ? 437 : 850;
      FPageLettre = 1252;
      if (FPages.Connue(n))
        FPageLettre = n;
      else
        ++FTexte.FStructure.PagesInconnues;
    } else if (m == "deftab") {
      if (p > 0) FTabDefaut = p;
    } else if (m == "paperw") {
      if (p > 0) s.LargeurPapier = p;
    } else if (m == "trowd") {
      if (FLigne.empty() && FCellule.empty() && FEnCours.isEmpty() && FDebutLigne == std::string::npos)
        FDebutLigne = j.Debut;
      FDefinition.Vider();
    } else if (FDefinition.Mot(m, p, j.AParam)) {
    } else if (m == "nestcell" && AvecTables(g) && g.Imbrication > 1) {
      FinCelluleImbriquee(g);
    } else if (m == "nestrow" && AvecTables(g) && g.Imbrication > 1) {
      LigneImbriquee(g, m, p, j.AParam);
    } else if (m == "cell" || m == "nestcell") {
      if (AvecTables(g)) {
        if (g.Destination == dsTexte) FinParagrapheNumerote();
        Vider();
        FermerImbrications(1);
        FFinsCellules.push_back(j.Debut);
        FFormatsCellules.push_back(Format());
        // The cell's last paragraph, ended by the cell: its own format.
        if (g.Destination == dsTexte) {
          TMorceau lFin;
          lFin.Genre = TMorceau::FinCellule;
          lFin.Bloc = FormatBloc(g);
          FCellule.push_back(std::move(lFin));
        }
        FLigne.push_back(std::move(FCellule));
        FCellule.clear();
      } else {
        Texte(QChar('\t'), d, f);
      }
    } else if (m == "row" || m == "nestrow") {
      if (AvecTables(g)) {
        Vider();
        // A nested row is part of the row that holds it.
        NoterLigne(j.Debut, j.Fin, m == "row");
      } else {
        Paragraphe(d, f);
      }
    }
  }

  // ---- lists: the levels' characters for their labels

  void OuvrirGroupeListes(TEtatGroupe& g, std::string_view m) {
    if (g.Destination == dsListes && (m == "list" || m == "listoverride")) {
      g.Destination = m == "list" ? dsListe : dsSurcharge;
      FListeLue = {};
      FIdListe = FIdSurcharge = FNumeroSurcharge = 0;
      FProfondeurNiveau = 0;
      return;
    }
    if (g.Destination == dsListe && m == "leveltext" && FProfondeurNiveau > 0 &&
        FPile.size() == FProfondeurNiveau + 1) {
      Vider();
      g.Destination = dsTexteNiveau;
      FTexteNiveauLu.clear();
      return;
    }
    if (g.Destination == dsListe && m == "listlevel") {
      // Past a list's levels, the level's words go nowhere.
      FProfondeurNiveau = 0;
      if (FListeLue.Niveaux.size() < NiveauxMax) {
        FListeLue.Niveaux.emplace_back();
        FProfondeurNiveau = FPile.size();
      }
      return;
    }
    Vider();
    g.Destination = dsIgnore;  // a level's text and numbers, a list's name...
  }

  void MotListes(const TEtatGroupe& g, std::string_view m, int p, bool aAvecParam) {
    if (g.Destination == dsSurcharge) {
      if (m == "listid") FIdSurcharge = p;
      if (m == "ls") FNumeroSurcharge = p;
      return;
    }
    if (g.Destination != dsListe) return;
    if (m == "listid") {
      FIdListe = p;
      return;
    }
    if (FProfondeurNiveau == 0 || FPile.size() != FProfondeurNiveau || m == "plain" || m == "pard") return;
    if (m == "levelfollow") {
      FListeLue.Niveaux.back().Suite = std::clamp(p, 0, 2);
      return;
    }
    auto& lMots = FListeLue.Niveaux.back().Mots;
    for (size_t k = 0; k < std::size(MotsFormats); ++k)
      if (MotsFormats[k].Mot == m && MotsFormats[k].Portee == TPortee::DesLors && lMots.size() < MotsNiveauMax)
        lMots.push_back({k, p, !aAvecParam || p != 0});
  }

  // A level's text as written (its length, then its characters up to ';'),
  // kept when it is a bullet's: no number's place in it, nothing lost, no
  // symbol font's character (those go by the label's font).
  static QString TexteNiveau(const QString& aLu) {
    if (aLu.isEmpty()) return {};
    const QString t = aLu.mid(1, aLu.front().unicode()).section(QLatin1Char(';'), 0, 0);
    for (const QChar c : t)
      if (c.unicode() < 0x20 || c.unicode() == 0xFFFD || (c.unicode() >= 0xF000 && c.unicode() <= 0xF0FF)) return {};
    return t;
  }

  void FinListe(bool aListe) {
    if (aListe && (FListes.size() < ListesMax || FListes.count(FIdListe))) FListes[FIdListe] = std::move(FListeLue);
    if (!aListe && FNumeroSurcharge > 0 && (FSurcharges.size() < ListesMax || FSurcharges.count(FNumeroSurcharge)))
      FSurcharges[FNumeroSurcharge] = FIdSurcharge;
    FListeLue = {};
    FProfondeurNiveau = 0;
  }

  // \listtext: the label the export wrote for its paragraph. Where the
  // paragraph's list and level are known, it is printed as the word
  // processor prints the level's label: in the paragraph's characters with
  // the level's own (its font, size, colour), whatever the label's words.
  // The export may write the paragraph's \ls and \ilvl after the label:
  // they are looked for up to the paragraph's first text.
  void OuvrirLibelle(TEtatGroupe& g, size_t aApres) {
    int lListe = g.Par.Liste, lNiveau = g.Par.Niveau;
    int lProfondeur = 1;
    for (size_t i = aApres, n = 0; i < FOctets.size() && n < 256; ++n) {
      const TJeton t = LireJeton(FOctets, i);
      i = t.Fin;
      if (t.Genre == GenreJeton::Ouvre) {
        if (lProfondeur == 0) break;
        ++lProfondeur;
      } else if (t.Genre == GenreJeton::Ferme) {
        if (--lProfondeur < 0) break;
      } else if (lProfondeur == 0 && t.Genre == GenreJeton::Mot) {
        if (t.Mot == "par" || t.Mot == "pard" || t.Mot == "cell" || t.Mot == "row" || t.Mot == "sect") break;
        if (t.Mot == "ls") lListe = static_cast<int>(t.Param);
        if (t.Mot == "ilvl") lNiveau = std::clamp(static_cast<int>(t.Param), 0, static_cast<int>(NiveauxMax) - 1);
      } else if (lProfondeur == 0 && t.Genre != GenreJeton::Mot &&
                 !(t.Genre == GenreJeton::Texte && (FOctets[t.Debut] == '\r' || FOctets[t.Debut] == '\n'))) {
        break;
      }
    }
    const auto s = FSurcharges.find(lListe);
    if (lListe <= 0 || s == FSurcharges.end()) return;
    const auto l = FListes.find(s->second);
    if (l == FListes.end() || static_cast<size_t>(lNiveau) >= l->second.Niveaux.size()) return;
    const TListeLue::TNiveau& n = l->second.Niveaux[static_cast<size_t>(lNiveau)];
    TEtatGroupe t;
    t.Car = g.Car;
    for (const TStyleLu::TMot& w : n.Mots) MotsFormats[w.Index].Appliquer(t, w.Param, w.Actif);
    if (t.Car.Police != g.Car.Police && !FPolices.count(t.Car.Police)) t.Car.Police = PoliceAbsente;
    Vider();
    g.Libelle = true;
    g.Car = g.CarLibelle = t.Car;
    FLibelleCommence = false;
    FSuiteLibelle = n.Suite;
    FTexteLibelle = n.Texte;
  }

  // ---- old-style numbered paragraphs (\pn, \pntext)

  // \pntext: the label the writer wrote, printed as it stands (its own
  // characters, then its tab); \pn: the paragraph's numbering, which
  // makes its label where none is written.
  void OuvrirNumero(TEtatGroupe& g, bool aProprietes) {
    Vider();
    if (aProprietes) {
      g.Destination = dsNumero;
      FNumeroLu = {};
      FNumeroLu.DebutOctets = static_cast<uint32_t>(g.Debut);
      return;
    }
    if (FLibelleParagraphe) g.Destination = dsIgnore;
    FLibelleParagraphe = true;
  }

  void MotNumero(TEtatGroupe& g, std::string_view m, int p, bool aActif) {
    using N = TParagrapheLu::TNumero;
    N& n = FNumeroLu;
    if (m == "pnlvl" && p >= 1 && p <= 9) n.Niveau = p;
    if (m == "pnlvlbody") n.Niveau = N::nvCorps;
    if (m == "pnlvlblt") n.Niveau = N::nvPuce;
    if (m == "pnlvlcont") n.Niveau = N::nvSuite;
    if (m == "pndec" || m == "pnord" || m == "pncard" || m == "pnordt") n.Genre = N::gnDecimal;
    if (m == "pnucrm") n.Genre = N::gnRomainMaj;
    if (m == "pnlcrm") n.Genre = N::gnRomainMin;
    if (m == "pnucltr") n.Genre = N::gnLettreMaj;
    if (m == "pnlcltr") n.Genre = N::gnLettreMin;
    if (m == "pnstart") n.Debut = std::clamp(p, 0, 32767);
    if (m == "pnindent") n.Retrait = Longueur(p);
    if (m == "pnhang") n.Suspendu = aActif;
    if (m == "pnf") {
      n.Police = FPolices.count(p) ? p : PoliceAbsente;
      g.Car.Police = n.Police;  // what the texts before and after are written in
    }
    if (m == "pnfs" && p > 0) n.Taille = p;
    if (m == "pnb") n.Gras = aActif;
    if (m == "pni") n.Italique = aActif;
  }

  // The numbering read goes to the paragraph; an indent it gives stands
  // where the paragraph has none of its own (words after it may give one).
  void FinNumero(size_t aFin) {
    TParagrapheLu& p = FPile.back().Par;
    FNumeroLu.FinOctets = static_cast<uint32_t>(aFin);
    if (FNumeroLu.Niveau == 0) FNumeroLu.Niveau = TParagrapheLu::TNumero::nvCorps;
    if (p.Gauche == 0 && p.Premiere == 0 && FNumeroLu.Retrait > 0) {
      p.Gauche = FNumeroLu.Retrait;
      if (FNumeroLu.Suspendu) p.Premiere = -FNumeroLu.Retrait;
    }
    FNumeroLu.Profondeur = FPile.size();
    p.Numero = std::move(FNumeroLu);
    FNumeroLu = {};
  }

  static QString Romain(int n, bool aMajuscules) {
    static const std::pair<int, const char*> lChiffres[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                            {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                            {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                            {1, "i"}};
    QString r;
    for (const auto& [v, t] : lChiffres)
      for (; n >= v; n -= v) r += QLatin1String(t);
    return aMajuscules ? r.toUpper() : r;
  }

  // A number as its style writes it: letters go on past z as aa, bb...
  static QString TexteNumero(int n, int aGenre) {
    using N = TParagrapheLu::TNumero;
    if (n <= 0 || aGenre == N::gnDecimal) return QString::number(n);
    if (aGenre == N::gnRomainMaj || aGenre == N::gnRomainMin) return Romain(n, aGenre == N::gnRomainMaj);
    const QChar l(static_cast<char16_t>((aGenre == N::gnLettreMaj ? 'A' : 'a') + (n - 1) % 26));
    return QString((n - 1) / 26 + 1, l);
  }

  // The paragraph's number, taken once: a body list goes on from the
  // paragraph before when it is of the same list (continuation paragraphs
  // between them), an outline level from its last paragraph, its deeper
  // levels starting again.
  int NumeroParagraphe() {
    using N = TParagrapheLu::TNumero;
    const N& n = FPile.back().Par.Numero;
    if (FNumeroPris) return FNumeroCourant;
    FNumeroPris = true;
    if (n.Niveau == N::nvCorps) {
      const bool lSuite = FListeCorps && n.Genre == FCorpsPrecedent.Genre && n.Avant == FCorpsPrecedent.Avant &&
                          n.Apres == FCorpsPrecedent.Apres;
      FNumeroCourant = lSuite ? FNumeroCorps + 1 : n.Debut;
      FCorpsPrecedent = n;
      FListeCorps = true;
      FNumeroCorps = FNumeroCourant;
      return FNumeroCourant;
    }
    if (n.Niveau >= 1 && n.Niveau <= 9) {
      auto& c = FNumerosPlan[static_cast<size_t>(n.Niveau - 1)];
      c = c > 0 ? c + 1 : n.Debut;
      for (size_t k = static_cast<size_t>(n.Niveau); k < FNumerosPlan.size(); ++k) FNumerosPlan[k] = 0;
      FNumeroCourant = c;
    }
    return FNumeroCourant;
  }

  // The label of a numbered paragraph without a written one, before its
  // first character: the texts and number in the paragraph's characters
  // (not those of a group its text opens) with the numbering's own, then a
  // tab to the paragraph's hanging indent.
  void EcrireNumero() {
    using N = TParagrapheLu::TNumero;
    FLibelleParagraphe = true;
    TEtatGroupe& g = FPile.back();
    const N n = g.Par.Numero;
    if (n.Niveau == N::nvSuite) return;
    QString t = n.Avant;
    if (n.Niveau != N::nvPuce) t += TexteNumero(NumeroParagraphe(), n.Genre);
    t += n.Apres;
    if (t.isEmpty()) return;
    Vider();
    const TEtatCaracteres lCar = g.Car;
    if (n.Profondeur > 0 && n.Profondeur <= FPile.size()) g.Car = FPile[n.Profondeur - 1].Car;
    if (n.Police != N::SansPolice) g.Car.Police = n.Police;
    if (n.Taille > 0) g.Car.Taille = n.Taille;
    if (n.Gras >= 0) g.Car.Gras = n.Gras;
    if (n.Italique >= 0) g.Car.Italique = n.Italique;
    for (const QChar c : t + QChar('\t')) {
      FEnCours += c;
      FSpans.push_back({n.DebutOctets, n.FinOctets});
    }
    Vider();
    g.Car = lCar;
  }

  // A paragraph ends: an empty numbered one shows its label; the next one
  // has none yet. A body list ends at a paragraph of none of it.
  void FinParagrapheNumerote() {
    using N = TParagrapheLu::TNumero;
    const N& n = FPile.back().Par.Numero;
    if (!FLibelleParagraphe && !FParagrapheCommence && n.Niveau != 0 && !FPile.back().Car.Cache) EcrireNumero();
    if (n.Niveau != 0 && n.Niveau != N::nvSuite) NumeroParagraphe();
    if (n.Niveau != N::nvCorps && n.Niveau != N::nvSuite) FListeCorps = false;
    FLibelleParagraphe = FNumeroPris = FParagrapheCommence = false;
  }

  // ---- boxes: text boxes, shapes' pictures, positioned paragraphs

  // \shp: its properties are read; its text (\shptxt) and picture (the
  // pib property) go into a box of its own (in a table cell, its
  // paragraphs stay in the cell), or where they stand in a note, or past
  // the bound.
  void OuvrirForme(TEtatGroupe& g) {
    Vider();
    g.Destination = dsForme;
    g.Forme = 0;
    FFormeBords = {};
    g.FormeEnCellule = g.DansTable ? g.Imbrication : 0;
    if (g.Cible != cbNote && FTexte.FCadres.size() < CadresMax) {
      FTexte.FCadres.push_back(TCadre{});
      g.Forme = static_cast<int>(FTexte.FCadres.size());
    }
  }

  void OuvrirGroupeForme(TEtatGroupe& g, std::string_view m) {
    if (m == "shpinst" || m == "sp") return;
    if (m == "sn") {
      g.Destination = dsNomPropriete;
      FNomPropriete.clear();
    } else if (m == "sv" && FNomPropriete == QLatin1String("pib")) {
      DebutContenuCadre(g, true);
    } else if (m == "sv" && ProprieteFormeLue(FNomPropriete)) {
      g.Destination = dsValeurPropriete;
      FValeurPropriete.clear();
    } else if (m == "shptxt") {
      DebutContenuCadre(g, false);
    } else {
      g.Destination = dsIgnore;  // other properties, and what a reader without shapes shows (\shprslt)
    }
  }

  // The shape's properties read from their values: its references, its
  // room around it, whether it is behind the text.
  static bool ProprieteFormeLue(const QString& n) {
    for (const char* x : {"posrelh", "posrelv", "fBehindDocument", "fLayoutInCell", "dxWrapDistLeft", "dyWrapDistTop",
                          "dxWrapDistRight", "dyWrapDistBottom"})
      if (n == QLatin1String(x)) return true;
    return false;
  }

  void MotForme(const TEtatGroupe& g, std::string_view m, int p) {
    if (g.Forme <= 0) return;
    TCadre& c = FTexte.FCadres[static_cast<size_t>(g.Forme - 1)];
    const int32_t v = Longueur(p);
    if (m == "shpleft") FFormeBords[0] = v;
    else if (m == "shptop") FFormeBords[1] = v;
    else if (m == "shpright") FFormeBords[2] = v;
    else if (m == "shpbottom") FFormeBords[3] = v;
    else if (m == "shpbxpage") c.ReperX = TCadre::rpPage;
    else if (m == "shpbxmargin" || m == "shpbxcolumn") c.ReperX = TCadre::rpMarge;
    else if (m == "shpbypage") c.ReperY = TCadre::rpPage;
    else if (m == "shpbymargin") c.ReperY = TCadre::rpMarge;
    else if (m == "shpbypara") c.ReperY = TCadre::rpParagraphe;
    else if (m == "shpwr") c.Habillage = std::clamp(p, 1, 5);
    else if (m == "shpwrk")
      c.Cotes = std::clamp(p, 0, 3);
    else if (m == "shpfblwtxt")
      c.Derriere = p != 0;
    else return;
    // Right and bottom edges before the left and top ones, or reversed: the box is between them.
    c.Gauche = std::min(FFormeBords[0], FFormeBords[2]);
    c.Haut = std::min(FFormeBords[1], FFormeBords[3]);
    c.Largeur = std::clamp(std::abs(FFormeBords[2] - FFormeBords[0]), 1, LongueurMax);
    c.Hauteur = std::clamp(std::abs(FFormeBords[3] - FFormeBords[1]), 1, LongueurMax);
  }

  // A position property's value, its group read: what \shpbxignore and
  // \shpbyignore leave to it.
  void ValeurForme(const TEtatGroupe& g) {
    if (g.Forme <= 0) return;
    TCadre& c = FTexte.FCadres[static_cast<size_t>(g.Forme - 1)];
    bool lNombre = false;
    const int v = FValeurPropriete.trimmed().toInt(&lNombre);
    if (!lNombre) return;
    if (FNomPropriete == QLatin1String("posrelh")) c.ReperX = v == 1 ? TCadre::rpPage : TCadre::rpMarge;
    if (FNomPropriete == QLatin1String("posrelv"))
      c.ReperY = v == 1 ? TCadre::rpPage : v == 0 ? TCadre::rpMarge : TCadre::rpParagraphe;
    if (FNomPropriete == QLatin1String("fBehindDocument")) c.Derriere = v != 0;
    if (FNomPropriete == QLatin1String("fLayoutInCell")) c.DansSaCellule = v != 0;
    // The room kept around the box, in EMUs (635 a twip).
    static const QLatin1String lEcarts[] = {QLatin1String("dxWrapDistLeft"), QLatin1String("dyWrapDistTop"),
                                            QLatin1String("dxWrapDistRight"), QLatin1String("dyWrapDistBottom")};
    for (size_t k = 0; k < 4; ++k)
      if (FNomPropriete == lEcarts[k]) c.Ecarts[k] = std::clamp(v / 635, 0, LongueurMax);
  }

  // The box's text or picture starts: in paragraphs of its own, after what
  // its anchor paragraph holds before it.
  void DebutContenuCadre(TEtatGroupe& g, bool aImage) {
    g.Destination = dsTexte;
    if (g.Forme <= 0) return;
    Vider();
    const bool lCellule = AvecTables(g) && g.DansTable;
    if (lCellule) FinParagrapheCellule(g, FormatBloc(g));
    g.Cadre = g.Forme;
    g.Bloc = QTextBlockFormat();
    g.Par = TParagrapheLu{};
    FTexte.FCadres[static_cast<size_t>(g.Forme - 1)].Image = aImage;
    if (g.Cible == cbEnTete || g.Cible == cbPied) NoterEnTete(0, 0, 0);
    if (lCellule) return;
    QTextCursor& c = Curseur();
    if (c.block().length() > 1) c.insertBlock();
    FBlocFormate = QTextBlock();
  }

  // The box's text ends (g: its group): what its anchor paragraph holds
  // after it starts a paragraph.
  void FinContenuCadre(const TEtatGroupe& g) {
    if (g.Cible == cbEnTete || g.Cible == cbPied) NoterEnTete(0, 0, 0);
    if (AvecTables(g) && g.DansTable) {
      FinParagrapheCellule(g, FormatBloc(g));
      return;
    }
    QTextCursor& c = FCurseurs[g.Cible];
    if (c.block().length() > 1) c.insertBlock(QTextBlockFormat());
    FBlocFormate = QTextBlock();
  }

  // A table cell's paragraph holding text or a picture since its start ends
  // there, in aBloc: a box's paragraphs in the cell are apart from its
  // anchor paragraph's text.
  void FinParagrapheCellule(const TEtatGroupe& g, const QTextBlockFormat& aBloc) {
    std::vector<TMorceau>& c = Cellule(g);
    if (c.empty() || (c.back().Genre != TMorceau::Texte && c.back().Genre != TMorceau::Image)) return;
    TMorceau m;
    m.Genre = TMorceau::Paragraphe;
    m.Bloc = aBloc;
    m.Format = Format();
    c.push_back(std::move(m));
  }

  // The box of a positioned paragraph: the one the paragraph before makes
  // when it has the same frame, a new one otherwise (none past the bound).
  int CadreParagraphe(const TParagrapheLu::TPosition& x) const {
    if (FCadreParagraphe.first > 0 && FCadreParagraphe.second == x) return FCadreParagraphe.first;
    if (FTexte.FCadres.size() >= CadresMax) return 0;
    TCadre c;
    c.Gauche = x.X;
    c.Haut = x.Y;
    c.Largeur = x.Largeur > 0 ? x.Largeur
                              : std::max(1, FTexte.FStructure.LargeurPapier - FTexte.MargeGauche - FTexte.MargeDroite);
    c.Hauteur = std::max(1, x.Hauteur);
    c.ReperX = static_cast<TCadre::TRepere>(x.ReperX);
    c.ReperY = static_cast<TCadre::TRepere>(x.ReperY);
    c.Habillage = x.Habillage;
    c.Ecarts = {x.EcartX, x.EcartY, x.EcartX, x.EcartY};
    c.HauteurTexte = !x.HauteurExacte;
    FTexte.FCadres.push_back(c);
    FCadreParagraphe = {static_cast<int>(FTexte.FCadres.size()), x};
    return FCadreParagraphe.first;
  }

  // A section's own paper: the first section's is the letter's; a later
  // one's is wider or narrower by FElargissement (see ElargirSections).
  void PapierSection(std::string_view m, int p, bool aActif) {
    TSectionPage& s = FTexte.FSections.back();
    const int32_t v = std::clamp(p, 720, LongueurMax);
    if (m == "pgwsxn") s.LargeurPapier = v;
    if (m == "pghsxn") s.HauteurPapier = v;
    if (m == "lndscpsxn") s.Paysage = aActif;
    TTexteRiche::TStructure& x = FTexte.FStructure;
    const auto [w, h] = s.Papier(x.LargeurPapier, x.HauteurPapier);
    if (FTexte.FSections.size() == 1) {
      x.LargeurPapier = w;
      x.HauteurPapier = h;
      s.LargeurPapier = s.HauteurPapier = 0;
      s.Paysage = false;
    } else {
      FElargissement = w - x.LargeurPapier;
    }
  }

  // ---- columns

  // A section's columns: the count bounded as word processors bound it,
  // widths and spaces as any length.
  void MotColonnes(std::string_view m, int p, bool aActif) {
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

  // A column break: what follows starts the next column. A break inside a
  // paragraph ends it, as a page break does.
  void SautDeColonne(const TEtatGroupe& g, uint32_t aDebut, uint32_t aFin) {
    if (g.Destination != dsTexte || g.Cible != cbCorps || g.DansTable) return;
    Vider();
    if (Curseur().block().length() > 1) Paragraphe(aDebut, aFin);
    FSautsColonnes.push_back(FCurseurs[cbCorps].position());
  }

  // ---- footnotes and endnotes

  // The label of note n of a kind, as the letter numbers them.
  QString LibelleNote(bool aFin, int n) const {
    const char lGenre = FNumerotation[aFin];
    if (lGenre == 'a' || lGenre == 'A') {
      // a ... z, then aa, bb ...
      const QChar c(QLatin1Char(static_cast<char>((lGenre == 'a' ? 'a' : 'A') + (n - 1) % 26)));
      return QString((n - 1) / 26 + 1, c);
    }
    if (lGenre == 'i' || lGenre == 'I') {
      static const std::pair<int, const char*> lRomains[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                             {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                             {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                             {1, "i"}};
      QString r;
      int v = n;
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

  // Whether the note whose \footnote word ends at aApres is an endnote:
  // every note is with \fet1, those marked \ftnalt are otherwise.
  bool NoteDeFin(size_t aApres) const {
    if (FToutesEnFin) return true;
    for (size_t i = aApres, n = 0; i < FOctets.size() && n < 8; ++n) {
      const TJeton t = LireJeton(FOctets, i);
      if (t.Genre == GenreJeton::Mot && t.Mot == "ftnalt") return true;
      if (t.Genre != GenreJeton::Mot && !(t.Genre == GenreJeton::Symbole && t.Symbole == '*')) return false;
      i = t.Fin;
    }
    return false;
  }

  // The next note's \footnote word, after its mark, when there is one close by.
  size_t NoteSuivante(size_t aDepuis) const {
    const size_t f = FOctets.substr(aDepuis, 256).find("\\footnote");
    return f == std::string_view::npos ? std::string_view::npos : aDepuis + f + 9;
  }

  void OuvrirNote(TEtatGroupe& g, size_t aApres) {
    Vider();
    if (FTexte.FNotes.size() >= NotesMax) return;  // shown where it stands
    const bool lFin = NoteDeFin(aApres);
    auto d = std::make_shared<QTextDocument>();
    TexteRiche_detail::InstallerDessinImages(*d);
    FTexte.FNotes.push_back({d, lFin});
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

  // \chftn: in a note, its label; in the body, the mark of the note that follows.
  void MarqueNote(TEtatGroupe& g, size_t aApres, uint32_t aDebut, uint32_t aFin) {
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
    g.Note = static_cast<int>(FTexte.FNotes.size()) + 1;
    for (const QChar c : LibelleNote(lFin, FDebutNotes[lFin] + FCompteNotes[lFin])) Texte(c, aDebut, aFin);
    Vider();
    g.Note = 0;
  }

  void MotNotes(std::string_view m, int p) {
    if (m == "fet") FToutesEnFin = p == 1;
    if (m == "ftnstart" || m == "aftnstart") FDebutNotes[m == "aftnstart"] = std::clamp(p, 1, 9999);
    if (m == "enddoc" || m == "endnotes") FToutesEnFin = true;
    const bool lFin = m.starts_with("aftnn") || m.starts_with("saftnn");
    const std::string_view x = m.substr(m.find("ftnn") + 4);
    static const std::pair<std::string_view, char> lGenres[] = {{"ar", '1'}, {"alc", 'a'}, {"auc", 'A'},
                                                                {"rlc", 'i'}, {"ruc", 'I'}, {"chi", '*'}};
    if (m.find("ftnn") != std::string_view::npos)
      for (const auto& [t, c] : lGenres)
        if (x == t) FNumerotation[lFin] = c;
  }

  // A page or section break: what follows starts a page. A break inside a
  // paragraph ends it, as word processors show it.
  void SautDePage(const TEtatGroupe& g, bool aSection, uint32_t aDebut, uint32_t aFin) {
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
    FSauts.push_back({FCurseurs[cbCorps].position(), Positions.size(), aSection});
    if (aSection) {
      // A section starts with its predecessor's headers and footers.
      TexteRiche_detail::TSectionPage lSuivante = FTexte.FSections.back();
      lSuivante.Position = FCurseurs[cbCorps].position();
      lSuivante.SansSaut = false;
      lSuivante.SautColonne = false;
      FTexte.FSections.push_back(std::move(lSuivante));
    }
  }

  // The body is laid out as wide as its widest section's paper allows
  // (TStructure::Elargissement); the paragraphs and tables of the narrower
  // ones keep their width by a right margin that much larger.
  void ElargirSections() {
    const std::vector<TSectionPage>& lSections = FTexte.FSections;
    const int32_t lLettre = FTexte.FStructure.LargeurPapier;
    auto lLargeur = [&](const TSectionPage& s) { return s.Papier(lLettre, FTexte.FStructure.HauteurPapier).first; };
    int32_t lMax = lLettre;
    for (const TSectionPage& s : lSections) lMax = std::max(lMax, lLargeur(s));
    FTexte.FStructure.Elargissement = lMax - lLettre;
    if (lMax == lLettre) return;
    size_t k = 0;
    for (QTextFrame::iterator it = FTexte.FDocument->rootFrame()->begin(); !it.atEnd(); ++it) {
      const int lPosition = it.currentFrame() ? it.currentFrame()->firstPosition() : it.currentBlock().position();
      while (k + 1 < lSections.size() && lSections[k + 1].Position <= lPosition) ++k;
      const int32_t lReste = lMax - lLargeur(lSections[k]);
      if (lReste <= 0) continue;
      if (QTextFrame* f = it.currentFrame()) {
        QTextFrameFormat x = f->frameFormat();
        x.setRightMargin(x.rightMargin() + lReste * FUnites);
        f->setFrameFormat(x);
      } else {
        QTextBlockFormat x = it.currentBlock().blockFormat();
        x.setRightMargin(x.rightMargin() + lReste);
        QTextCursor(it.currentBlock()).setBlockFormat(x);
      }
    }
  }

  // Every break recorded while reading, once the body is whole: a break with
  // nothing after it makes no page.
  void AppliquerSauts() {
    QTextDocument& d = *FTexte.FDocument;
    for (const TSaut& x : FSauts) {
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

  void FermerGroupe(size_t aFin) {
    Vider();
    if (FPile.back().Remplace && (FPile.size() < 2 || !FPile[FPile.size() - 2].Remplace)) PoserResultat();
    TEtatGroupe g = FPile.back();
    if (g.Destination == dsPolices && !FNomPolice.isEmpty()) FinPolice();
    if (g.Destination == dsPolices && FFinPolicesAttendue && FPile.size() == FProfondeurPolices) {
      FTexte.FStructure.FinTablePolices = aFin - 1;
      FFinPolicesAttendue = false;
    }
    FPile.pop_back();
    if (g.Destination == dsStyles) FinStyle();
    if ((g.Destination == dsListe || g.Destination == dsSurcharge) &&
        (FPile.empty() || FPile.back().Destination != g.Destination))
      FinListe(g.Destination == dsListe);
    if (g.Destination == dsValeurPropriete) ValeurForme(g);
    if (g.Destination == dsTexteNiveau && FProfondeurNiveau > 0 && !FListeLue.Niveaux.empty())
      FListeLue.Niveaux.back().Texte = TexteNiveau(FTexteNiveauLu);
    if (g.Destination == dsNumero && !FPile.empty() && FPile.back().Destination == dsTexte) FinNumero(aFin);
    if (g.Cadre > 0 && (FPile.empty() || FPile.back().Cadre != g.Cadre)) FinContenuCadre(g);
    if (g.OuvreEnTete && !FTablesEnAttente.empty()) {
      // The header's or footer's last row, then the body's table as it was.
      // A header holding tables lives until the reader ends, as their cell
      // formats are given then, even when another header replaces it.
      TerminerLigne(aFin, false);
      EchangerTable(FTablesEnAttente.back());
      std::shared_ptr<QTextDocument> d = std::move(FTablesEnAttente.back().EnTete);
      if (d && !d->rootFrame()->childFrames().isEmpty()) FEnTetesLus.push_back(std::move(d));
      FTablesEnAttente.pop_back();
    }
    if (g.Destination == dsImage && (FPile.empty() || FPile.back().Destination != dsImage)) {
      if (!FPile.empty()) {
        // The picture's group (with its wrapper when one holds it) is one character.
        InsererImage(static_cast<uint32_t>(g.Debut), static_cast<uint32_t>(aFin));
      }
    }
  }

  void InsererImage(uint32_t aDebut, uint32_t aFin) {
    using namespace TexteRiche_detail;
    const ImagesRTF::TGenre lGenre = ImagesRTF::Genre(FImage.Genre);
    const std::string_view lDonnees = FImage.Donnees;
    // The size is read first: the picture is decoded at the size it prints at.
    const QSize lNaturelle = ImagesRTF::TailleNaturelle(lGenre, lDonnees, FImage.PicW, FImage.PicH);
    // Size: the goal in twips, else the picture's own; 96 dpi pixels.
    double w = FImage.GoalW > 0 ? FImage.GoalW / 15.0 : 0, h = FImage.GoalH > 0 ? FImage.GoalH / 15.0 : 0;
    if (w <= 0 || h <= 0) {
      const bool lHimetrique = ImagesRTF::EnHimetrique(lGenre) || lGenre == ImagesRTF::gnInconnu;
      w = lHimetrique ? FImage.PicW * 96.0 / 2540.0 : FImage.PicW;
      h = lHimetrique ? FImage.PicH * 96.0 / 2540.0 : FImage.PicH;
    }
    if ((w <= 0 || h <= 0) && lNaturelle.isValid() && !lNaturelle.isEmpty())
      w = lNaturelle.width(), h = lNaturelle.height();
    const double lEntierW = w, lEntierH = h;  // before the crop
    QImage lImage;
    Recadrer(lImage, w, h);
    const double lRecadreW = w, lRecadreH = h;
    w *= std::clamp(FImage.ScaleX, 1L, 1000L) / 100.0;
    h *= std::clamp(FImage.ScaleY, 1L, 1000L) / 100.0;
    // A shape's picture fills its box.
    if (const int x = FPile.back().Cadre; x > 0 && FTexte.FCadres[static_cast<size_t>(x - 1)].Image) {
      w = FTexte.FCadres[static_cast<size_t>(x - 1)].Largeur / 15.0;
      h = FTexte.FCadres[static_cast<size_t>(x - 1)].Hauteur / 15.0;
    }
    w = std::max(w, 1.0);
    h = std::max(h, 1.0);
    // No larger than the printable page, in its proportions.
    const TTexteRiche::TStructure& s = FTexte.FStructure;
    const double lPageW =
        std::max(1, s.LargeurPapier - std::max(0, FTexte.MargeGauche) - std::max(0, FTexte.MargeDroite));
    const double lPageH = std::max(1, s.HauteurPapier - std::max(0, FTexte.MargeHaut) - std::max(0, FTexte.MargeBas));
    const double k = std::min({1.0, lPageW / 15.0 / w, lPageH / 15.0 / h});
    w = std::max(1.0, w * k);
    h = std::max(1.0, h * k);
    if (lGenre != ImagesRTF::gnInconnu && !lDonnees.empty()) {
      // Its whole (uncropped) extent at the printed scale, at the pictures' resolution.
      const double lEchelle = ImagesRTF::ResolutionImages / 96.0;
      const double cw = std::clamp(lEntierW * w / std::max(lRecadreW, 1e-3) * lEchelle, 1.0, 65536.0);
      const double ch = std::clamp(lEntierH * h / std::max(lRecadreH, 1e-3) * lEchelle, 1.0, 65536.0);
      QSize lCible(static_cast<int>(std::ceil(cw)), static_cast<int>(std::ceil(ch)));
      if (lGenre != ImagesRTF::gnWmf && lGenre != ImagesRTF::gnEmf && lNaturelle.isValid() && !lNaturelle.isEmpty())
        lCible = lCible.boundedTo(lNaturelle);
      const qint64 n = qint64(lCible.width()) * lCible.height();
      if (n > 0 && n <= PixelsImageMax && FPixelsImages + n <= PixelsImagesTotal) {
        lImage = ImagesRTF::Decoder(lGenre, lDonnees, lCible, FImage.PicW, FImage.PicH, FImage.Ligne);
        if (!lImage.isNull()) FPixelsImages += qint64(lImage.width()) * lImage.height();
      }
      if (lImage.isNull()) FTexte.FImagesRefusees.push_back(NomImage(lGenre, lNaturelle));
    }
    if (!lImage.isNull()) {
      double lW = lEntierW, lH = lEntierH;
      Recadrer(lImage, lW, lH);
    }
    const int lCible = FPile.back().Cible;
    QTextDocument* d = FDocuments[static_cast<size_t>(lCible)];
    // A kind that is not drawn here: an empty frame of its size.
    const QString lNom =
        (lImage.isNull() ? PrefixeCadre : QStringLiteral("vestral-image:")) + QString::number(++FImages);
    if (!lImage.isNull()) d->addResource(QTextDocument::ImageResource, QUrl(lNom), lImage);
    // With the text's formatting, which text typed over the picture takes.
    QTextImageFormat f;
    f.merge(Format());
    f.setName(lNom);
    f.setWidth(w);
    f.setHeight(h);
    if (AvecTables(FPile.back()) && FPile.back().DansTable) {
      TMorceau m;
      m.Genre = TMorceau::Image;
      m.Format = f;
      m.Spans.push_back({aDebut, aFin});
      Cellule(FPile.back()).push_back(std::move(m));
      return;
    }
    QTextCursor& c = Curseur();
    AppliquerBloc(c);
    if (lCible == cbCorps) Noter(c.position(), QChar::ObjectReplacementCharacter, aDebut, aFin);
    c.insertImage(f);
  }

  // A cropped picture: the part its crops leave, at that part's size (96
  // dpi pixels, before scaling). Crops that leave nothing of a side (a
  // damaged letter) are not applied; a negative one (room added) neither.
  // A picture not drawn, as the user is told of it: its place among the
  // letter's pictures, its kind and its own size.
  std::string NomImage(ImagesRTF::TGenre aGenre, QSize aNaturelle) const {
    static const char* const lGenres[] = {"", "PNG", "JPEG", "WMF", "EMF", "DIB", "bitmap"};
    std::string r = "image " + std::to_string(FImages + 1);
    r += std::string(" (") + lGenres[aGenre];
    if (aNaturelle.isValid() && !aNaturelle.isEmpty())
      r += " " + std::to_string(aNaturelle.width()) + " x " + std::to_string(aNaturelle.height());
    return r + ")";
  }

  void Recadrer(QImage& aImage, double& w, double& h) const {
    const auto& r = FImage.Recadrage;
    auto lCoupe = [](long aCoupe) { return std::max(0L, aCoupe) / 15.0; };
    double l = lCoupe(r[0]), t = lCoupe(r[1]), d = lCoupe(r[2]), b = lCoupe(r[3]);
    if (l + d >= w) l = d = 0;
    if (t + b >= h) t = b = 0;
    if (l + t + d + b <= 0 || w <= 0 || h <= 0) return;
    if (!aImage.isNull()) {
      const double kx = aImage.width() / w, ky = aImage.height() / h;
      const QRect lPart = QRect(QPoint(static_cast<int>(std::lround(l * kx)), static_cast<int>(std::lround(t * ky))),
                                QPoint(static_cast<int>(std::lround((w - d) * kx)) - 1,
                                       static_cast<int>(std::lround((h - b) * ky)) - 1))
                              .intersected(aImage.rect());
      if (!lPart.isEmpty()) aImage = aImage.copy(lPart);
    }
    w -= l + d;
    h -= t + b;
  }

  QTextCursor& Curseur() {
    const int lCible = FPile.back().Cible;
    if (lCible == FCibleTable && FTableOuverte) {
      FTableOuverte = false;
      FTable = nullptr;
    }
    return FCurseurs[lCible];
  }

  void AppliquerBloc(QTextCursor& c) {
    FBlocFormate = QTextBlock();
    if (c.block().length() == 1) c.setBlockFormat(FormatBloc(FPile.back()));
  }

  // A cell's character: the body's at its place in the view (see Noter), a header's or footer's for the merge.
  void NoterCellule(int aPosition, char16_t aCar, uint32_t aDebut, uint32_t aFin) {
    if (FCibleTable != cbCorps)
      NoterEnTete(aCar, aDebut, aFin);
    else if (aCar != 0)
      Noter(aPosition, aCar, aDebut, aFin);
  }

  // A header's or footer's character; aCar 0 with an empty span ends a run of text.
  void NoterEnTete(char16_t aCar, uint32_t aDebut, uint32_t aFin) {
    if (aCar == 0) {
      if (CaracteresEnTetes.empty() || CaracteresEnTetes.back().Fin == CaracteresEnTetes.back().Debut) return;
      aDebut = aFin = CaracteresEnTetes.back().Fin;
    }
    CaracteresEnTetes.push_back(TCaractereRTF{aCar, aDebut, aFin, false});
  }

  void Noter(int aPosition, char16_t aCar, uint32_t aDebut, uint32_t aFin) {
    Positions.push_back({aPosition, TCaractereRTF{aCar, aDebut, aFin, false}});
  }

  void EtendreDernier(size_t aFin) {
    if (!FSpans.empty()) FSpans.back().second = static_cast<uint32_t>(aFin);
  }

  // A \\u character: a symbol font's one where word processors put them
  // (U+F020 to U+F0FF, the font's byte past 0xF000) as the character it
  // shows, by the text's font when it is one, else by the bullets lists use
  // (its font's name is often missing from the letter); others as they are.
  QChar CaractereUnicode(char16_t c) const {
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

  // The code page of the bytes read now: their font's (the one being
  // named in the font table), else the letter's.
  int PageCourante() {
    if (FPile.empty()) return FPageLettre;
    if (FPile.back().Destination == dsPolices) {
      const int p = PageDeclaree();
      return p == 0 || !FPages.Connue(p) ? FPageLettre : p;
    }
    const auto p = FPagesPolices.find(FPile.back().Car.Police);
    return p == FPagesPolices.end() || p->second == 0 ? FPageLettre : p->second;
  }

  // The page the font being named gives: its own (\cpg), else its
  // character set's; 0: the letter's; a symbol font's bytes as Windows-1252.
  int PageDeclaree() const {
    if (FPagePolice > 0) return FPagePolice;
    return FJeuPolice == 2 ? 1252 : FJeuPolice == -1 ? 0 : TPagesDeCode::PageDuJeu(FJeuPolice);
  }

  // A byte of the text read: in its code page, but in a symbol font; on a
  // double-byte page a lead byte waits for the byte after it.
  void OctetLu(unsigned char b, size_t aDebut, size_t aFin) {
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

  // A byte of a UTF-8 letter: a sequence's lead byte waits for the bytes
  // its length asks; one cut short, or a byte that starts none, is a
  // character that was lost.
  void OctetUtf8(unsigned char b, size_t aDebut, size_t aFin) {
    if (FTete >= 0) {
      if ((b & 0xC0) == 0x80) {
        FSuiteUtf8 += static_cast<char>(b);
        FFinTete = aFin;
        if (FSuiteUtf8.size() < FLongueurUtf8) return;
        FTete = -1;
        for (const QChar c : QString::fromUtf8(FSuiteUtf8)) Texte(c, FDebutTete, aFin);
        return;
      }
      TeteSeule();
    }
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

  // The character a symbol font's byte stands for, drawn in a face that
  // has it: where a face of the symbol font's name is installed, it holds
  // its signs at their bytes, not at their characters (Symbol's bullet at
  // 0xB7, none at U+2022), and would draw nothing.
  void TexteSymbole(QChar c, size_t aDebut, size_t aFin) {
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

  // A \u character in the text: a symbol font's one as TexteSymbole draws it.
  void TexteUnicode(char16_t c, size_t aDebut, size_t aFin) {
    const QChar x = CaractereUnicode(c);
    const auto p = FPolices.find(FPile.back().Car.Police);
    if (x.unicode() != c && p != FPolices.end() && CaractereSymbole(p->second, static_cast<unsigned char>(c & 0xFF)))
      TexteSymbole(x, aDebut, aFin);
    else
      Texte(x, aDebut, aFin);
  }

  // What may follow a lead byte: the second byte, or the line breaks
  // writers put anywhere.
  bool OctetDuTexte(const TJeton& j) const {
    if (j.Genre == GenreJeton::Texte) return true;
    return j.Genre == GenreJeton::Symbole &&
           (j.Symbole == '\'' || j.Symbole == '\\' || j.Symbole == '{' || j.Symbole == '}');
  }

  // A lead byte nothing completes: shown as a character that was lost.
  void TeteSeule() {
    FTete = -1;
    if (!FPile.empty()) Texte(QChar(0xFFFD), FDebutTete, FFinTete);
  }

  void Texte(QChar c, size_t aDebut, size_t aFin) {
    TEtatGroupe& g = FPile.back();
    if (g.Destination == dsNumero) return;
    if (g.Destination == dsTexteNiveau) {
      if (FTexteNiveauLu.size() < TexteNumeroMax) FTexteNiveauLu += c;
      return;
    }
    if (g.Destination == dsTexteNumero) {
      QString& t = FTexteNumeroApres ? FNumeroLu.Apres : FNumeroLu.Avant;
      if (t.size() < TexteNumeroMax) t += c;
      return;
    }
    if (g.Remplace && g.Destination == dsTexte) {
      PoserResultat();
      return;
    }
    if (g.Destination == dsChampInstruction && FInstruction.size() < TailleInstructionMax) FInstruction += c;
    if (g.Destination == dsNomPropriete || g.Destination == dsValeurPropriete) {
      QString& t = g.Destination == dsNomPropriete ? FNomPropriete : FValeurPropriete;
      if (t.size() < 64) t += c;
      return;
    }
    if (g.Destination == dsForme || g.Destination == dsObjet) return;
    if (g.Destination == dsIgnore || g.Destination == dsChampInstruction || g.Destination == dsImage ||
        g.Destination == dsLigneImbriquee || g.Destination == dsListes || g.Destination == dsListe ||
        g.Destination == dsSurcharge)
      return;
    if (g.Destination == dsCouleurs) {
      if (c == ';') {
        FCouleurs.push_back(FCouleurCourante);
        ++FTables;
        FCouleurCourante = QColor(0, 0, 0);
      }
      return;
    }
    if (g.Destination == dsStyles) {
      FStyleLu.Lu = true;
      if (c == ';') FinStyle();
      return;
    }
    if (g.Destination == dsPolices) {
      if (c == ';')
        FinPolice();
      else
        FNomPolice += c;
      return;
    }
    if (g.Cible == cbCorps) Contenu(aDebut);
    if (g.Car.Cache) return;
    if (!FLibelleParagraphe && !FParagrapheCommence && g.Par.Numero.Niveau != 0) EcrireNumero();
    FParagrapheCommence = true;
    // The spaces the export writes before a label: the word processor makes
    // the label from its level, without them.
    if (g.Libelle && !FLibelleCommence) {
      if (c == ' ') return;
      FLibelleCommence = true;
      // A bullet level's own text in place of the label's characters.
      if (!FTexteLibelle.isEmpty() && c != '\t') {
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
      if (FSuiteLibelle == 2) return;
      c = QChar(' ');
    }
    FEnCours += c;
    FSpans.push_back({static_cast<uint32_t>(aDebut), static_cast<uint32_t>(aFin)});
  }

  // A style of the sheet read whole (its name's ';' or its group's end).
  void FinStyle() {
    if (FStyleLu.Lu && FStyleLu.Numero >= 0 && FStyles.size() < StylesMax) FStyles[FStyleLu.Numero] = FStyleLu;
    FStyleLu = TStyleLu{};
    FCaracteresStyles.clear();
  }

  // The styles a style is based on, the farthest first, then itself; a
  // loop in the sheet stops where it closes.
  std::vector<const TStyleLu*> Lignee(int aStyle) const {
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

  // \sN: the style's paragraph and character formats, then the words the
  // paragraph gives itself. A style the sheet does not hold is Normal's.
  void AppliquerStyle(TEtatGroupe& g, int aStyle) {
    g.Style = FStyles.count(aStyle) ? aStyle : 0;
    for (const TStyleLu* x : Lignee(g.Style))
      for (const TStyleLu::TMot& w : x->Mots) MotsFormats[w.Index].Appliquer(g, w.Param, w.Actif);
  }

  // The characters of a style's paragraphs with no words of their own.
  TEtatCaracteres CaracteresDuStyle(int aStyle) {
    if (auto it = FCaracteresStyles.find(aStyle); it != FCaracteresStyles.end()) return it->second;
    TEtatGroupe g;
    g.Car.Police = FPoliceDefaut;
    for (const TStyleLu* x : Lignee(aStyle))
      for (const TStyleLu::TMot& w : x->Mots)
        if (MotsFormats[w.Index].Portee == TPortee::DesLors) MotsFormats[w.Index].Appliquer(g, w.Param, w.Actif);
    if (FCaracteresStyles.size() < StylesMax) FCaracteresStyles[aStyle] = g.Car;
    return g.Car;
  }

  void FinPolice() {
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

  // The format of the text read now; the last few made are kept by the
  // state they come from (a letter's runs mostly share a few).
  QTextCharFormat Format() const {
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
  QTextCharFormat FaireFormat() const {
    const TEtatCaracteres& e = FPile.back().Car;
    QTextCharFormat f;
    f.setFontWeight(e.Gras ? QFont::Bold : QFont::Normal);
    f.setFontItalic(e.Italique);
    f.setFontUnderline(e.Souligne == QTextCharFormat::SingleUnderline);
    if (e.Souligne != QTextCharFormat::NoUnderline && e.Souligne != QTextCharFormat::SingleUnderline)
      f.setUnderlineStyle(e.Souligne);
    f.setFontStrikeOut(e.Barre);
    f.setFontPointSize(e.Taille / 2.0);
    auto p = FPolices.find(e.Police);
    if (p != FPolices.end() && !p->second.isEmpty()) f.setFontFamilies({p->second});
    if (e.Police == PoliceAbsente) f.setFontFamilies({QStringLiteral("sans-serif")});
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

  // The group's paragraph format in the view's units: left and right
  // margins and indents in reference dots (twips); spacing, line heights
  // and tab stops in the units Qt scales (UnitesParTwip). Qt measures tab
  // stops from where the line starts, the letter from the body's edge: they
  // are placed for the first line. A hanging indent is a stop of its own,
  // where the text after a list's label starts.
  QTextBlockFormat FormatBloc(const TEtatGroupe& g) const {
    QTextBlockFormat f = g.Bloc;
    const TParagrapheLu& p = g.Par;
    // A later section's margins: from the body's edges (a cell's paragraphs
    // go with their table).
    const int32_t lDecalageG = g.DansTable ? 0 : FDecalage[0], lDecalageD = g.DansTable ? 0 : FDecalage[1];
    if (p.Gauche + lDecalageG != 0) f.setLeftMargin(p.Gauche + lDecalageG);
    if (p.Droite + lDecalageD != 0) f.setRightMargin(p.Droite + lDecalageD);
    if (p.Premiere != 0) f.setTextIndent(p.Premiere);
    const double q = FUnites;
    if (p.Avant > 0) f.setTopMargin(p.Avant * q);
    if (p.Apres > 0) f.setBottomMargin(p.Apres * q);
    if (p.Interligne > 0 && p.Multiple)
      f.setLineHeight(p.Interligne * 100.0 / 240, QTextBlockFormat::ProportionalHeight);
    else if (p.Interligne > 0)
      f.setLineHeight(p.Interligne * q, QTextBlockFormat::MinimumHeight);
    else if (p.Interligne < 0)
      f.setLineHeight(-p.Interligne * q, QTextBlockFormat::FixedHeight);
    Encadrer(f, p);
    // A box's paragraphs in a body's table cell. A positioned paragraph
    // there is not boxed: the position words on a row's paragraphs place
    // the table.
    if (AvecTables(g) && g.DansTable && g.Cadre > 0) f.setProperty(ProprieteCadre, g.Cadre);
    if ((g.Cible == cbCorps || g.Cible == cbEnTete || g.Cible == cbPied) && !g.DansTable) {
      const int lCadre = g.Cadre > 0 ? g.Cadre : p.Position.Avec ? CadreParagraphe(p.Position) : 0;
      if (lCadre > 0) f.setProperty(ProprieteCadre, lCadre);
    }
    if (p.Tabs.empty() && p.Premiere >= 0) return f;
    std::vector<TParagrapheLu::TTab> lTabs = p.Tabs;
    const int32_t lDebut = p.Gauche + p.Premiere;
    if (p.Premiere < 0 && std::none_of(lTabs.begin(), lTabs.end(), [&](const TParagrapheLu::TTab& t) {
          return t.Position > lDebut && t.Position < p.Gauche;
        }))
      lTabs.push_back({p.Gauche, QTextOption::LeftTab, mnAucun});
    std::stable_sort(lTabs.begin(), lTabs.end(), [](const auto& a, const auto& b) { return a.Position < b.Position; });
    QList<QTextOption::Tab> lQt;
    QList<int> lMeneurs;
    bool lAvecMeneur = false;
    int32_t lDerniere = lDebut;
    // Stops that align text by its end or middle stay inside the body's
    // right edge (the body is the paper's width less its margins, see
    // PageCourrier), a twip short of it: Qt wraps text past it by a rounding.
    const int32_t lBord = FTexte.FStructure.LargeurPapier + (g.DansTable ? 0 : FElargissement) - FTexte.MargeGauche -
                          FTexte.MargeDroite - lDecalageG - lDecalageD - p.Droite - 1;
    for (TParagrapheLu::TTab& t : lTabs)
      if (t.Genre != QTextOption::LeftTab && !g.DansTable && t.Position > lBord) t.Position = lBord;
    for (const TParagrapheLu::TTab& t : lTabs) {
      if (t.Position <= lDerniere) continue;  // behind the line's start, or twice
      lDerniere = t.Position;
      // A decimal stop aligns on the decimal separator of the locale the
      // letter is printed in, as the word processor does: "198,40" aligns
      // on its comma in French, ends at the stop in English.
      lQt.append(QTextOption::Tab((t.Position - lDebut) * q, t.Genre,
                                  t.Genre == QTextOption::DelimiterTab ? SeparateurDecimal() : QChar()));
      lMeneurs.append(t.Meneur);
      lAvecMeneur = lAvecMeneur || t.Meneur != mnAucun;
    }
    f.setTabPositions(lQt);
    if (lAvecMeneur) f.setProperty(ProprieteMeneurs, QVariant::fromValue(lMeneurs));
    return f;
  }

  // A paragraph's borders and shading for the page layout to draw
  // (ProprieteBordures...), with the room the borders and their spacing
  // take inside its indents and spacing, as the word processor keeps it.
  void Encadrer(QTextBlockFormat& f, const TParagrapheLu& p) const {
    auto lCouleur = [&](int i) {
      return i > 0 && static_cast<size_t>(i) < FCouleurs.size() ? FCouleurs[static_cast<size_t>(i)] : QColor();
    };
    QList<double> lBordures;
    QList<QColor> lCouleurs;
    QList<int> lStyles;
    bool lTrait = false;
    for (const TParagrapheLu::TBordure& b : p.Bordures) {
      // \brdrw is each line's width: a double border's two lines have one
      // between them, a thick one is twice as wide.
      const int w = b.Style == stDouble ? 3 * b.Largeur : b.Style == stEpais ? 2 * b.Largeur : b.Largeur;
      lBordures << (b.Trait ? w : 0) << (b.Trait ? b.Espace : 0);
      const QColor c = lCouleur(b.Couleur);
      lCouleurs << (c.isValid() ? c : QColor(Qt::black));
      lStyles << b.Style;
      lTrait = lTrait || b.Trait;
    }
    if (lTrait) {
      f.setTopMargin(f.topMargin() + (lBordures[0] + lBordures[1]) * FUnites);
      f.setLeftMargin(f.leftMargin() + lBordures[2] + lBordures[3]);
      f.setBottomMargin(f.bottomMargin() + (lBordures[4] + lBordures[5]) * FUnites);
      f.setRightMargin(f.rightMargin() + lBordures[6] + lBordures[7]);
      f.setProperty(ProprieteBordures, QVariant::fromValue(lBordures));
      f.setProperty(ProprieteCouleursBordures, QVariant::fromValue(lCouleurs));
      f.setProperty(ProprieteStylesBordures, QVariant::fromValue(lStyles));
    }
    // The pattern's colour over the background's, by the shading's share.
    QColor lFond = lCouleur(p.Fond);
    if (p.Ombrage > 0) {
      const QColor m = lCouleur(p.Motif).isValid() ? lCouleur(p.Motif) : QColor(Qt::black);
      const QColor a = lFond.isValid() ? lFond : QColor(Qt::white);
      const double k = p.Ombrage / 10000.0;
      lFond = QColor::fromRgbF(float(m.redF() * k + a.redF() * (1 - k)), float(m.greenF() * k + a.greenF() * (1 - k)),
                               float(m.blueF() * k + a.blueF() * (1 - k)));
    }
    if (lFond.isValid()) f.setProperty(ProprieteFond, lFond);
  }

  // \chpgn: the page number, shown as a PAGE field's result is (no bytes
  // make its characters).
  void NumeroDePage(TEtatGroupe& g, uint32_t aDebut) {
    if (g.Destination != dsTexte || g.Remplace) return;
    Vider();
    const int lNumero = g.NumeroPage, lChamp = g.ChampCorps;
    g.NumeroPage = chPage;
    QString t = QStringLiteral("1");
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

  // A field's result that the print computes: a page field's is marked
  // for the page layout (headers and footers; in the body by its rank, and
  // given the value the print asks for when it asks), a date's or time's is
  // today's, put in its place. A locked field keeps its saved result.
  // True when the saved result is to be skipped.
  bool ResultatCalcule(TEtatGroupe& g, size_t aDebut) {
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
      return false;
    }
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
  // The computed result, put where the saved one's first character stands
  // (in its format), or at the result's end when it had none.
  void PoserResultat() {
    if (FResultat.isEmpty()) return;
    const QString t = std::exchange(FResultat, QString());
    TEtatGroupe& g = FPile.back();
    g.Remplace = false;
    // No bytes make it: an edit there has no place in the letter.
    for (const QChar x : t) Texte(x, FDebutResultat, FDebutResultat);
    Vider();
    g.Remplace = true;
  }

  void Vider() {
    if (FEnCours.isEmpty() || FPile.empty()) return;
    const TEtatGroupe& g = FPile.back();
    QTextCharFormat lFormat = Format();
    // Small capitals as the word processor draws them: the lower-case
    // letters as capitals at 80 % of the size (Qt's own are drawn at a
    // fraction of the reference device's size, nearly invisible).
    QTextCharFormat lPetites = lFormat;
    if (g.Car.Capitales == QFont::SmallCaps) {
      lPetites.setFontCapitalization(QFont::AllUppercase);
      lPetites.setFontPointSize(g.Car.Taille / 2.0 * 0.8);
      lFormat.setFontCapitalization(QFont::MixedCase);
    }
    for (qsizetype i = 0; i < FEnCours.size();) {
      const bool lPetite = g.Car.Capitales == QFont::SmallCaps && FEnCours[i].isLower();
      qsizetype j = i + 1;
      while (j < FEnCours.size() && (g.Car.Capitales == QFont::SmallCaps && FEnCours[j].isLower()) == lPetite) ++j;
      const QString t = FEnCours.mid(i, j - i);
      const QTextCharFormat& f = lPetite ? lPetites : lFormat;
      const auto lSpans = FSpans.begin() + i;
      if (AvecTables(g) && g.DansTable) {
        TMorceau m;
        m.Chaine = t;
        m.Format = f;
        m.Spans.assign(lSpans, lSpans + (j - i));
        Cellule(g).push_back(std::move(m));
      } else {
        QTextCursor& c = Curseur();
        QTextBlockFormat lBloc = FormatBloc(g);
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

  void Paragraphe(size_t aDebut, size_t aFin) {
    const TEtatGroupe& g = FPile.back();
    if (g.Destination != dsTexte) return;
    FinParagrapheNumerote();
    Vider();
    if (AvecTables(g) && g.DansTable) {
      TMorceau m;
      m.Genre = TMorceau::Paragraphe;
      m.Bloc = FormatBloc(g);
      m.Format = Format();
      m.Spans.push_back({static_cast<uint32_t>(aDebut), static_cast<uint32_t>(aFin)});
      Cellule(g).push_back(std::move(m));
      return;
    }
    const bool lApresTable = g.Cible == FCibleTable && FTableOuverte;
    QTextCursor& c = Curseur();
    const QTextBlockFormat lBloc = FormatBloc(g);
    if (!(c.block() == FBlocFormate) || !(lBloc == FFormatBloc)) c.setBlockFormat(lBloc);
    // An empty paragraph right after a table is as high as its mark's font,
    // as the word processor shows it (the block has the table end's format).
    if (lApresTable && c.block().length() == 1) c.setBlockCharFormat(Format());
    if (g.Cible == cbCorps) {
      FTexte.FSections.back().Colonnes.Decalage = FDecalage;
      Contenu(aDebut);
      Noter(c.position(), QChar::ParagraphSeparator, static_cast<uint32_t>(aDebut), static_cast<uint32_t>(aFin));
      FinElement();
      if (!g.Par.Position.Avec) FCadreParagraphe.first = 0;
    } else if (g.Cible == cbEnTete || g.Cible == cbPied) {
      NoterEnTete(QChar::ParagraphSeparator, static_cast<uint32_t>(aDebut), static_cast<uint32_t>(aFin));
    }
    c.insertBlock(lBloc, Format());
    // The new block has that format.
    FBlocFormate = c.block();
    FFormatBloc = lBloc;
  }

  // A row ended by \row: made, and kept with its bytes for the view's edits.
  // Its empty cells take the formatting in effect where their text would go.
  void NoterLigne(size_t aDebutMot, size_t aFin, bool aFinLigne) {
    const size_t n = FLigne.size() + (FCellule.empty() ? 0 : 1);
    while (FFinsCellules.size() < n) {
      FFinsCellules.push_back(aDebutMot);
      FFormatsCellules.push_back(Format());
    }
    const QTextTable* lAvant = FTable;
    const int lLignes = FTable ? FTable->rows() : 0;
    TerminerLigne(aFin, aFinLigne);
    // The rows of headers and footers are not edited in the view: only the body's are kept.
    if (n > 0 && FCibleTable == cbCorps && FTable && (FTable != lAvant || FTable->rows() != lLignes)) {
      TLigneLue l{FTable, FTable->rows() - 1, FDebutLigne, aFin, std::move(FFinsCellules), std::move(FFormatsCellules)};
      for (int k = 0; k < std::min(static_cast<int>(n), FTable->columns()); ++k) {
        const QTextTableCell c = FTable->cellAt(l.Ligne, k);
        // A cell merged down belongs to the row its merge starts on. Qt keeps a cell's first
        // block char format on the cell's mark, with the merge: writing it would drop the merge.
        if (c.row() == l.Ligne && c.column() == k && c.firstPosition() == c.lastPosition())
          c.firstCursorPosition().setBlockCharFormat(l.FormatsCellules[static_cast<size_t>(k)]);
      }
      Lignes.push_back(std::move(l));
    }
    FDebutLigne = std::string::npos;
    FFinsCellules.clear();
    FFormatsCellules.clear();
  }

  // The body's paragraphs and rows in the bytes: one starts at its first
  // content (with the groups opened just before it).
  void Contenu(size_t aDebut) {
    if (FDebutElement != std::string::npos) return;
    FDebutElement = FDebutProvisoire != std::string::npos ? FDebutProvisoire : aDebut;
    if (FTexte.FStructure.DebutCorps == std::string::npos) FTexte.FStructure.DebutCorps = FDebutElement;
  }
  void FinElement() { FDebutElement = FDebutProvisoire = std::string::npos; }

  // A row read: a table made or grown, its cells filled. aFin: where the
  // row's bytes end when it is whole (aFinLigne).
  void TerminerLigne(size_t aFin, bool aFinLigne) {
    FermerImbrications(1);
    FBlocFormate = QTextBlock();
    if (!FCellule.empty()) {
      FLigne.push_back(std::move(FCellule));
      FCellule.clear();
    }
    if (FLigne.empty()) {
      if (aFinLigne) FinLigneLue(aFin);
      return;
    }
    const int n = static_cast<int>(std::max(FLigne.size(), static_cast<size_t>(FDefinition.Colonnes())));
    QTextCursor& c = FCurseurs[FCibleTable];
    if (FTableOuverte && FTable && FTable->columns() == n) {
      FTable->appendRows(1);
    } else {
      FDebutsFusions.clear();
      QTextTableFormat t = FDefinition.FormatTable(n, LargeurTexte());
      if (FDecalage[0] != 0 && !(t.alignment() & (Qt::AlignHCenter | Qt::AlignRight)))
        t.setLeftMargin(t.leftMargin() + FDecalage[0] * FUnites);
      if (c.block().length() > 1) c.insertBlock();
      FTable = c.insertTable(1, n, t);
    }
    const int lLigne = FTable->rows() - 1;
    // Cells merged down: the row's cell joins the one above before any of
    // the row's text goes in (merging takes a cell's mark out of the text).
    FDebutsFusions.resize(static_cast<size_t>(n), -1);
    std::vector<bool> lFusionnees(static_cast<size_t>(n), false);
    for (int k = 0; k < n; ++k) {
      int& lDebut = FDebutsFusions[static_cast<size_t>(k)];
      const TDefinitionLigne::TFusion f = FDefinition.Fusion(k);
      if (f == TDefinitionLigne::fuSuite && lDebut >= 0 && FTable->cellAt(lLigne - 1, k).columnSpan() == 1) {
        FTable->mergeCells(lDebut, k, lLigne - lDebut + 1, 1);
        lFusionnees[static_cast<size_t>(k)] = true;
      } else {
        lDebut = f == TDefinitionLigne::fuPremiere ? lLigne : -1;
      }
    }
    FusionnerLigne(lLigne, n, lFusionnees);
    for (int k = 0; k < n; ++k) {
      if (lFusionnees[static_cast<size_t>(k)]) continue;
      QTextTableCellFormat f = FDefinition.FormatCellule(k, FCouleurs);
      // Qt lays a cell's first paragraph out without its space before and
      // its last one without its space after; word processors keep both.
      if (static_cast<size_t>(k) < FLigne.size()) {
        const std::vector<TMorceau>& lMorceaux = FLigne[static_cast<size_t>(k)];
        const auto lPremier = std::find_if(lMorceaux.begin(), lMorceaux.end(), [](const TMorceau& m) {
          return m.Genre == TMorceau::Paragraphe || m.Genre == TMorceau::FinCellule;
        });
        if (lPremier != lMorceaux.end()) f.setTopPadding(f.topPadding() + lPremier->Bloc.topMargin());
        if (!lMorceaux.empty() && lMorceaux.back().Genre == TMorceau::FinCellule)
          f.setBottomPadding(f.bottomPadding() + lMorceaux.back().Bloc.bottomMargin());
      }
      FFormatsCellulesTables.push_back({FTable, lLigne, k, f});
    }
    for (int k = 0; k < static_cast<int>(FLigne.size()); ++k) {
      const bool lFusionnee = lFusionnees[static_cast<size_t>(k)];
      // A merged cell's own text, if any, goes after the merged cell's.
      QTextCursor cc =
          lFusionnee ? FTable->cellAt(lLigne, k).lastCursorPosition() : FTable->cellAt(lLigne, k).firstCursorPosition();
      bool lTexteFusionne = false;
      for (const TMorceau& m : FLigne[static_cast<size_t>(k)]) {
        if (lFusionnee && m.Genre == TMorceau::FinCellule) continue;
        if (lFusionnee && !lTexteFusionne) {
          cc.insertBlock();
          lTexteFusionne = true;
        }
        if (m.Genre == TMorceau::Texte) {
          const int p = cc.position();
          cc.insertText(m.Chaine, m.Format);
          for (int i = 0; i < m.Chaine.size(); ++i)
            NoterCellule(p + i, m.Chaine[i].unicode(), m.Spans[static_cast<size_t>(i)].first,
                         m.Spans[static_cast<size_t>(i)].second);
        } else if (m.Genre == TMorceau::Paragraphe) {
          cc.setBlockFormat(m.Bloc);
          // A box's paragraphs split from their anchor's have no bytes of their own.
          if (!m.Spans.empty())
            NoterCellule(cc.position(), QChar::ParagraphSeparator, m.Spans[0].first, m.Spans[0].second);
          else
            NoterCellule(cc.position(), 0, 0, 0);
          cc.insertBlock(m.Bloc, m.Format);
        } else if (m.Genre == TMorceau::FinCellule) {
          cc.setBlockFormat(m.Bloc);
          NoterCellule(cc.position(), 0, 0, 0);
        } else if (m.Genre == TMorceau::Table) {
          InsererTableImbriquee(cc, *m.Lignes);
        } else {
          NoterCellule(cc.position(), QChar::ObjectReplacementCharacter, m.Spans[0].first, m.Spans[0].second);
          cc.insertImage(m.Format.toImageFormat());
        }
      }
    }
    FLigne.clear();
    c.setPosition(FTable->lastPosition() + 1);
    FTableOuverte = true;
    if (FPositionLigne < 0) FPositionLigne = FTable->cellAt(lLigne, 0).firstPosition() - 1;
    if (aFinLigne) FinLigneLue(aFin);
  }

  // Cells merged across the row: one cell spanning them, the others' text
  // (if any) after its own, as for cells merged down. Heading rows at the
  // table's start are repeated at the top of each page it runs on.
  void FusionnerLigne(int aLigne, int n, std::vector<bool>& aFusionnees) {
    const bool lEntete = FDefinition.Entete() && FTable->format().headerRowCount() == aLigne;
    auto lSeule = [&](int k) {
      const QTextTableCell c = FTable->cellAt(aLigne, k);
      return !aFusionnees[static_cast<size_t>(k)] && c.row() == aLigne && c.column() == k && c.rowSpan() == 1 &&
             c.columnSpan() == 1 && FDefinition.Fusion(k) == TDefinitionLigne::fuAucune;
    };
    for (int k = 0; k < n; ++k) {
      if (FDefinition.FusionLigne(k) != TDefinitionLigne::fuPremiere || !lSeule(k)) continue;
      int m = k + 1;
      while (m < n && FDefinition.FusionLigne(m) == TDefinitionLigne::fuSuite && lSeule(m)) ++m;
      if (m - k < 2) continue;
      FTable->mergeCells(aLigne, k, 1, m - k);
      for (int x = k + 1; x < m; ++x) aFusionnees[static_cast<size_t>(x)] = true;
      k = m - 1;
    }
    if (lEntete) {
      QTextTableFormat t = FTable->format();
      t.setHeaderRowCount(aLigne + 1);
      FTable->setFormat(t);
    }
  }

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
  TNiveau& Niveau(int aProfondeur) {
    const size_t k = static_cast<size_t>(std::clamp(aProfondeur, 2, ImbricationMax) - 2);
    if (FNiveaux.size() <= k) FNiveaux.resize(k + 1);
    return FNiveaux[k];
  }
  std::vector<TMorceau>& Cellule(const TEtatGroupe& g) {
    const int d = std::clamp(g.Imbrication, 1, ImbricationMax);
    FermerImbrications(d);
    return d == 1 ? FCellule : Niveau(d).Cellule;
  }
  void FermerImbrications(int aProfondeur) {
    while (static_cast<int>(FNiveaux.size()) + 1 > aProfondeur) {
      TNiveau& n = FNiveaux.back();
      if (!n.Cellule.empty()) n.Ligne.push_back(std::move(n.Cellule));
      if (!n.Ligne.empty()) n.Lignes.push_back({n.Definition, std::move(n.Ligne)});
      TMorceau t;
      t.Genre = TMorceau::Table;
      t.Lignes = std::make_shared<std::vector<TLigneImbriquee>>(std::move(n.Lignes));
      FNiveaux.pop_back();
      if (!t.Lignes->empty()) (FNiveaux.empty() ? FCellule : FNiveaux.back().Cellule).push_back(std::move(t));
    }
  }
  void FinCelluleImbriquee(const TEtatGroupe& g) {
    Vider();
    std::vector<TMorceau>& c = Cellule(g);
    if (g.Destination == dsTexte) {
      TMorceau lFin;
      lFin.Genre = TMorceau::FinCellule;
      lFin.Bloc = FormatBloc(g);
      c.push_back(std::move(lFin));
    }
    TNiveau& n = Niveau(g.Imbrication);
    n.Ligne.push_back(std::move(c));
    c.clear();
  }
  // A word of a nested row's definition (\nesttableprops), or its end (\nestrow).
  void LigneImbriquee(const TEtatGroupe& g, std::string_view m, int p, bool aAvecParam) {
    if (g.Imbrication < 2) return;
    Cellule(g);  // deeper tables end
    TNiveau& n = Niveau(g.Imbrication);
    if (m == "trowd") {
      n.Definition.Vider();
    } else if (m == "nestrow") {
      if (!n.Cellule.empty()) n.Ligne.push_back(std::move(n.Cellule));
      n.Cellule.clear();
      n.Lignes.push_back({n.Definition, std::move(n.Ligne)});
      n.Ligne.clear();
    } else {
      n.Definition.Mot(m, p, aAvecParam);
    }
  }
  // A cell's first paragraph keeps its space before and its last one its
  // space after, as padding: Qt lays them out without.
  static void MargesDeCellule(QTextTableCellFormat& f, const std::vector<TMorceau>& aMorceaux) {
    const auto lPremier = std::find_if(aMorceaux.begin(), aMorceaux.end(), [](const TMorceau& m) {
      return m.Genre == TMorceau::Paragraphe || m.Genre == TMorceau::FinCellule;
    });
    if (lPremier != aMorceaux.end()) f.setTopPadding(f.topPadding() + lPremier->Bloc.topMargin());
    if (!aMorceaux.empty() && aMorceaux.back().Genre == TMorceau::FinCellule)
      f.setBottomPadding(f.bottomPadding() + aMorceaux.back().Bloc.bottomMargin());
  }
  // A table within a cell, at aCurseur; the cursor then after it.
  void InsererTableImbriquee(QTextCursor& aCurseur, const std::vector<TLigneImbriquee>& aLignes) {
    int n = 0;
    for (const TLigneImbriquee& l : aLignes)
      n = std::max({n, static_cast<int>(l.Cellules.size()), l.Definition.Colonnes()});
    if (n == 0) return;
    const int lLignes = static_cast<int>(aLignes.size());
    QTextTable* t = aCurseur.insertTable(lLignes, n, aLignes.front().Definition.FormatTable(n, 0));
    for (int r = 0; r < lLignes; ++r) {
      const TLigneImbriquee& l = aLignes[static_cast<size_t>(r)];
      for (int k = 0; k < n; ++k) {
        QTextTableCellFormat f = l.Definition.FormatCellule(k, FCouleurs);
        if (static_cast<size_t>(k) < l.Cellules.size()) MargesDeCellule(f, l.Cellules[static_cast<size_t>(k)]);
        FFormatsCellulesTables.push_back({t, r, k, f});
      }
      for (int k = 0; k < static_cast<int>(l.Cellules.size()); ++k) {
        QTextCursor c = t->cellAt(r, k).firstCursorPosition();
        for (const TMorceau& m : l.Cellules[static_cast<size_t>(k)]) {
          if (m.Genre == TMorceau::Texte) {
            const int p = c.position();
            c.insertText(m.Chaine, m.Format);
            for (int i = 0; i < m.Chaine.size(); ++i)
              NoterCellule(p + i, m.Chaine[i].unicode(), m.Spans[static_cast<size_t>(i)].first,
                           m.Spans[static_cast<size_t>(i)].second);
          } else if (m.Genre == TMorceau::Paragraphe) {
            c.setBlockFormat(m.Bloc);
            if (!m.Spans.empty())
              NoterCellule(c.position(), QChar::ParagraphSeparator, m.Spans[0].first, m.Spans[0].second);
            else
              NoterCellule(c.position(), 0, 0, 0);
            c.insertBlock(m.Bloc, m.Format);
          } else if (m.Genre == TMorceau::FinCellule) {
            c.setBlockFormat(m.Bloc);
            NoterCellule(c.position(), 0, 0, 0);
          } else if (m.Genre == TMorceau::Table) {
            InsererTableImbriquee(c, *m.Lignes);
          } else {
            NoterCellule(c.position(), QChar::ObjectReplacementCharacter, m.Spans[0].first, m.Spans[0].second);
            c.insertImage(m.Format.toImageFormat());
          }
        }
      }
    }
    aCurseur.setPosition(t->lastPosition() + 1);
  }

  // Tables are read in the body, headers and footers (a note's cells read as its text).
  static bool AvecTables(const TEtatGroupe& g) {
    return g.Cible == cbCorps || g.Cible == cbEnTete || g.Cible == cbPied;
  }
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
  void EchangerTable(TTableEnCours& x) {
    std::swap(FDefinition, x.Definition);
    std::swap(FCellule, x.Cellule);
    std::swap(FNiveaux, x.Niveaux);
    std::swap(FLigne, x.Ligne);
    std::swap(FTable, x.Table);
    std::swap(FTableOuverte, x.Ouverte);
    std::swap(FDebutsFusions, x.DebutsFusions);
    std::swap(FDebutLigne, x.DebutLigne);
    std::swap(FFinsCellules, x.FinsCellules);
    std::swap(FFormatsCellules, x.FormatsCellules);
    std::swap(FPositionLigne, x.PositionLigne);
    std::swap(FCibleTable, x.Cible);
  }

  // The body's width in twips where the reader is: the paper less the
  // letter's margins and the section's own.
  int LargeurTexte() const {
    return FTexte.FStructure.LargeurPapier - FTexte.MargeGauche - FTexte.MargeDroite - FDecalage[0] - FDecalage[1];
  }

  void FinLigneLue(size_t aFin) {
    if (FCibleTable == cbCorps && FPositionLigne >= 0 && FTable && FDebutElement != std::string::npos) {
      BordsLignes.push_back({FPositionLigne, static_cast<uint32_t>(FDebutElement)});
      FFinsTables[FTable] = {FTable, static_cast<uint32_t>(aFin)};
    }
    FPositionLigne = -1;
    FinElement();
  }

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

namespace TexteRiche_detail {
bool LireRTF(std::string_view aOctets, TTexteRiche& aTexte, TVueLue& aVue) {
  LecteurRTF_detail::TLecteurRTF l(aOctets, aTexte);
  // The body is laid out once it is whole, not again at each insertion.
  QTextCursor lEdition(&aTexte.Document());
  lEdition.beginEditBlock();
  const bool lLu = l.Lire();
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
