// The reader's lists and numbering: the list table's levels for the labels
// the letter writes (\listtext), old-style numbered paragraphs (\pn) and
// the labels made for them; declared in LecteurRTFInterne.h.

#include "documents/courriers/LecteurRTFInterne.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace LecteurRTF_detail {
// Sorts the groups opened inside the list tables: a list or override starts a clean record, a
// level adds an entry to it, a level's text is collected, and any other group is ignored.
void TLecteurRTF::OuvrirGroupeListes(TEtatGroupe& g, std::string_view m) {
  if (g.Destination == dsListes && (m == "list" || m == "listoverride")) {
    g.Destination = m == "list" ? dsListe : dsSurcharge;
    FListeLue = {};
    FIdListe = FIdSurcharge = FNumeroSurcharge = 0;
    FProfondeurNiveau = 0;
    return;
  }
  // The level's own group is at FProfondeurNiveau, so only a \leveltext opened directly inside it
  // is taken.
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
      // MotListes compares this depth with the stack, so that words of deeper groups do not reach
      // the level.
      FProfondeurNiveau = FPile.size();
    }
    return;
  }
  Vider();
  g.Destination = dsIgnore;  // a level's text and numbers, a list's name...
}

void TLecteurRTF::MotListes(const TEtatGroupe& g, std::string_view m, int p, bool aAvecParam) {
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
  // Words are stored by their index in MotsFormats rather than applied, as the text they will
  // format is not known yet; OuvrirLibelle replays them. \b is stored as active, \b0 as inactive.
  for (size_t k = 0; k < std::size(MotsFormats); ++k)
    if (MotsFormats[k].Mot == m && MotsFormats[k].Portee == TPortee::DesLors && lMots.size() < MotsNiveauMax)
      lMots.push_back({k, p, !aAvecParam || p != 0});
}

// The first character holds the text's length: 1, then "-;" gives "-". Control characters stand
// for level numbers, so a text holding one gives an empty result, as do the replacement character
// and symbol-font codes from F000 to F0FF.
QString TLecteurRTF::TexteNiveau(const QString& aLu) {
  if (aLu.isEmpty()) return {};
  const QString t = aLu.mid(1, aLu.front().unicode()).section(QLatin1Char(';'), 0, 0);
  for (const QChar c : t)
    if (c.unicode() < 0x20 || c.unicode() == 0xFFFD || (c.unicode() >= 0xF000 && c.unicode() <= 0xF0FF)) return {};
  return t;
}

void TLecteurRTF::FinListe(bool aListe) {
  // A full table refuses new lists but still lets a known id be replaced.
  if (aListe && (FListes.size() < ListesMax || FListes.count(FIdListe))) FListes[FIdListe] = std::move(FListeLue);
  // Number 0 is not stored, since OuvrirLibelle takes it to mean no list.
  if (!aListe && FNumeroSurcharge > 0 && (FSurcharges.size() < ListesMax || FSurcharges.count(FNumeroSurcharge)))
    FSurcharges[FNumeroSurcharge] = FIdSurcharge;
  FListeLue = {};
  FProfondeurNiveau = 0;
}

// Gives a written label the formatting of its list level. The paragraph's \ls and \ilvl may come
// after the label's group, so the bytes ahead are scanned first, for at most 256 tokens.
void TLecteurRTF::OuvrirLibelle(TEtatGroupe& g, size_t aApres) {
  int lListe = g.Par.Liste, lNiveau = g.Par.Niveau;
  // Depth 1 is the label's own group and 0 what follows it. After the label closes, \ls3\ilvl1
  // gives list 3, level 1, and the paragraph's text then stops the scan.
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
      // Past these words, a \ls would belong to another paragraph.
      if (t.Mot == "par" || t.Mot == "pard" || t.Mot == "cell" || t.Mot == "row" || t.Mot == "sect") break;
      if (t.Mot == "ls") lListe = static_cast<int>(t.Param);
      if (t.Mot == "ilvl") lNiveau = std::clamp(static_cast<int>(t.Param), 0, static_cast<int>(NiveauxMax) - 1);
    } else if (lProfondeur == 0 && t.Genre != GenreJeton::Mot &&
               !(t.Genre == GenreJeton::Texte && (FOctets[t.Debut] == '\r' || FOctets[t.Debut] == '\n'))) {
      // Text or any other content ends the scan, but raw line breaks between words do not.
      break;
    }
  }
  const auto s = FSurcharges.find(lListe);
  // Without a known list or level the group is left as it was, and the label keeps its written
  // formatting.
  if (lListe <= 0 || s == FSurcharges.end()) return;
  const auto l = FListes.find(s->second);
  if (l == FListes.end() || static_cast<size_t>(lNiveau) >= l->second.Niveaux.size()) return;
  const TListeLue::TNiveau& n = l->second.Niveaux[static_cast<size_t>(lNiveau)];
  // The words are replayed on a scratch state, so only their effect on the characters reaches the
  // group.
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

// With aProprietes, the group describes the number and fills a fresh FNumeroLu. Otherwise it is a
// label already written: the first in a paragraph is kept, later ones are ignored.
void TLecteurRTF::OuvrirNumero(TEtatGroupe& g, bool aProprietes) {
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

void TLecteurRTF::MotNumero(TEtatGroupe& g, std::string_view m, int p, bool aActif) {
  using N = TParagrapheLu::TNumero;
  N& n = FNumeroLu;
  // Levels outside 1 to 9 are dropped; NumeroParagraphe uses the level to index its counters.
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

void TLecteurRTF::OuvrirTexteNumero(TEtatGroupe& g, bool aApres) {
  g.Destination = dsTexteNumero;
  // The text before or after the number starts empty, so a repeated group replaces the earlier
  // one.
  FTexteNumeroApres = aApres;
  (aApres ? FNumeroLu.Apres : FNumeroLu.Avant).clear();
}

void TLecteurRTF::FinNumero(size_t aFin) {
  TParagrapheLu& p = FPile.back().Par;
  FNumeroLu.FinOctets = static_cast<uint32_t>(aFin);
  // Level 0 means an unnumbered paragraph to FinParagrapheNumerote, so a number without a level
  // becomes a body one.
  if (FNumeroLu.Niveau == 0) FNumeroLu.Niveau = TParagrapheLu::TNumero::nvCorps;
  // The number's indent serves only when the paragraph has none: a Retrait of 360 with \pnhang
  // gives Gauche 360 and Premiere -360.
  if (p.Gauche == 0 && p.Premiere == 0 && FNumeroLu.Retrait > 0) {
    p.Gauche = FNumeroLu.Retrait;
    if (FNumeroLu.Suspendu) p.Premiere = -FNumeroLu.Retrait;
  }
  FNumeroLu.Profondeur = FPile.size();
  p.Numero = std::move(FNumeroLu);
  FNumeroLu = {};
}

// Takes the largest value that fits until nothing is left: 1994 gives m, cm, xc, iv. The pairs
// must stay in descending order.
QString TLecteurRTF::Romain(int n, bool aMajuscules) {
  static const std::pair<int, const char*> lChiffres[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                          {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                          {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                          {1, "i"}};
  QString r;
  for (const auto& [v, t] : lChiffres)
    for (; n >= v; n -= v) r += QLatin1String(t);
  return aMajuscules ? r.toUpper() : r;
}

QString TLecteurRTF::TexteNumero(int n, int aGenre) {
  using N = TParagrapheLu::TNumero;
  if (n <= 0 || aGenre == N::gnDecimal) return QString::number(n);
  if (aGenre == N::gnRomainMaj || aGenre == N::gnRomainMin) return Romain(n, aGenre == N::gnRomainMaj);
  // Past 26 the letter is repeated rather than combined: 27 gives aa, 28 gives bb.
  const QChar l(static_cast<char16_t>((aGenre == N::gnLettreMaj ? 'A' : 'a') + (n - 1) % 26));
  return QString((n - 1) / 26 + 1, l);
}

int TLecteurRTF::NumeroParagraphe() {
  using N = TParagrapheLu::TNumero;
  const N& n = FPile.back().Par.Numero;
  // Counts once per paragraph: EcrireNumero and FinParagrapheNumerote may both ask, and the second
  // call must not advance the counter.
  if (FNumeroPris) return FNumeroCourant;
  FNumeroPris = true;
  if (n.Niveau == N::nvCorps) {
    // A body list goes on only with the same style and the same texts around the number; otherwise
    // it starts again at \pnstart.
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
    // A new number clears the deeper levels: after 2 at level 1 and 3 at level 2, the next level 1
    // is 3 and level 2 starts over.
    for (size_t k = static_cast<size_t>(n.Niveau); k < FNumerosPlan.size(); ++k) FNumerosPlan[k] = 0;
    FNumeroCourant = c;
  }
  return FNumeroCourant;
}

void TLecteurRTF::EcrireNumero() {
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
  // The label takes the characters of the group the number was attached to, if the stack is still
  // that deep, then the number's own settings over them.
  if (n.Profondeur > 0 && n.Profondeur <= FPile.size()) g.Car = FPile[n.Profondeur - 1].Car;
  if (n.Police != N::SansPolice) g.Car.Police = n.Police;
  if (n.Taille > 0) g.Car.Taille = n.Taille;
  if (n.Gras >= 0) g.Car.Gras = n.Gras;
  if (n.Italique >= 0) g.Car.Italique = n.Italique;
  for (const QChar c : t + QChar('\t')) {
    FEnCours += c;
    // Each character of the label, its tab included, needs a span to stay in step with FEnCours;
    // all share the number group's bytes.
    FSpans.push_back({n.DebutOctets, n.FinOctets});
  }
  Vider();
  g.Car = lCar;
}

void TLecteurRTF::FinParagrapheNumerote() {
  using N = TParagrapheLu::TNumero;
  const N& n = FPile.back().Par.Numero;
  // A numbered paragraph that ends without text still gets its label, unless one was written or
  // the text is hidden.
  if (!FLibelleParagraphe && !FParagrapheCommence && n.Niveau != 0 && !FPile.back().Car.Cache) EcrireNumero();
  // Counted even when the file wrote the label itself, so that later made labels follow on.
  if (n.Niveau != 0 && n.Niveau != N::nvSuite) NumeroParagraphe();
  // A continuation paragraph keeps the body list open; an unnumbered, bulleted or outline one ends
  // it.
  if (n.Niveau != N::nvCorps && n.Niveau != N::nvSuite) FListeCorps = false;
  FLibelleParagraphe = FNumeroPris = FParagrapheCommence = false;
}

}  // namespace LecteurRTF_detail
