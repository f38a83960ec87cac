// The reader's groups and dispatch: the bytes' tokens read group by group
// (Lire, FermerGroupe), each control word sent by its group's destination,
// then by the tables MotsFormats, MotsCaracteres and MotsActions
// (MotDeControle); declared in LecteurRTFInterne.h.

#include "documents/courriers/LecteurRTFInterne.h"

#include <algorithm>
#include <array>
#include <memory>
#include <set>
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

bool TLecteurRTF::Lire() {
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

// What the reader does with each control word its group's destination and
// the format and character words leave to it: one row a word (or, Prefixe,
// the words starting with it), one small function.
const TLecteurRTF::TMotAction TLecteurRTF::MotsActions[] = {
    {"par", false, [](TLecteurRTF& r, const TMotLu& x) { r.Paragraphe(x.D, x.F); }},
    {"uc", false, [](TLecteurRTF&, const TMotLu& x) { x.g.Uc = std::clamp(x.p, 0, 10); }},
    {"u", false,
     [](TLecteurRTF& r, const TMotLu& x) {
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
    {"deftab", false,
     [](TLecteurRTF& r, const TMotLu& x) {
       if (x.p > 0) r.FTabDefaut = x.p;
     }},
};

void TLecteurRTF::MotDeControle(const TexteRiche_detail::TJeton& j, bool aPremier, bool aEtoile, int& aASauter) {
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
  const TMotLu lLu{g, m, p, lActif, j, d, f, aASauter};
  for (const TMotAction& x : MotsActions)
    if (x.Prefixe ? m.starts_with(x.Mot) : m == x.Mot) {
      x.Agir(*this, lLu);
      return;
    }
  // What the table leaves may be a table row's definition word.
  FDefinition.Mot(m, p, j.AParam);
}

void TLecteurRTF::FermerGroupe(size_t aFin) {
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
