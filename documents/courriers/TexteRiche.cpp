#include "documents/courriers/TexteRiche.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QTextOption>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <set>

#include "platform/Cp1252.h"

QString QStringDeCp1252(std::string_view aTexte) { return QString::fromStdString(Cp1252VersUtf8(aTexte)); }
std::string Cp1252DeQString(const QString& aTexte) { return Utf8VersCp1252(aTexte.toStdString()); }

namespace TexteRiche_detail {
constexpr int TailleDefaut = 24;  // half-points
constexpr size_t TailleImageMax = 64u << 20;

bool EstLettre(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool EstChiffre(char c) { return c >= '0' && c <= '9'; }

// ---- tokens

enum class GenreJeton { Texte, Mot, Symbole, Ouvre, Ferme };

struct TJeton {
  GenreJeton Genre = GenreJeton::Texte;
  size_t Debut = 0, FinMot = 0, Fin = 0;  // FinMot: a word without its delimiter
  std::string_view Mot;
  bool AParam = false;
  long Param = 0;
  char Symbole = 0;
  size_t DebutBinaire = 0, FinBinaire = 0;  // \bin data
};

int Hexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The token at aDebut (< size).
TJeton LireJeton(std::string_view s, size_t i) {
  TJeton j;
  j.Debut = i;
  const char c = s[i];
  if (c == '{' || c == '}') {
    j.Genre = c == '{' ? GenreJeton::Ouvre : GenreJeton::Ferme;
    j.FinMot = j.Fin = i + 1;
    return j;
  }
  if (c != '\\') {
    j.FinMot = j.Fin = i + 1;
    return j;
  }
  if (i + 1 >= s.size()) {
    j.Genre = GenreJeton::Symbole;
    j.FinMot = j.Fin = s.size();
    return j;
  }
  const char d = s[i + 1];
  if (!EstLettre(d)) {
    j.Genre = GenreJeton::Symbole;
    j.Symbole = d;
    j.FinMot = j.Fin = d == '\'' ? std::min(i + 4, s.size()) : i + 2;
    return j;
  }
  j.Genre = GenreJeton::Mot;
  size_t k = i + 1;
  while (k < s.size() && EstLettre(s[k])) ++k;
  j.Mot = s.substr(i + 1, k - i - 1);
  bool lNeg = false;
  if (k < s.size() && s[k] == '-' && k + 1 < s.size() && EstChiffre(s[k + 1])) {
    lNeg = true;
    ++k;
  }
  while (k < s.size() && EstChiffre(s[k])) {
    j.AParam = true;
    if (j.Param < 100000000) j.Param = j.Param * 10 + (s[k] - '0');
    ++k;
  }
  if (lNeg) j.Param = -j.Param;
  j.FinMot = k;
  if (k < s.size() && s[k] == ' ') ++k;
  j.Fin = k;
  if (j.Mot == "bin" && j.Param > 0) {
    // Binary data: bytes, never text nor markup.
    j.DebutBinaire = k;
    j.FinBinaire = k + std::min(static_cast<size_t>(j.Param), s.size() - k);
    j.Fin = j.FinBinaire;
  }
  return j;
}

// True when the bytes end with a control word that has no delimiter: a
// letter, digit, hyphen or space written next would extend or end it.
bool FinitParMotSansDelimiteur(std::string_view s) {
  size_t k = s.size();
  while (k > 0 && EstChiffre(s[k - 1])) --k;
  if (k > 0 && s[k - 1] == '-' && k < s.size()) --k;
  const size_t lFinLettres = k;
  while (k > 0 && EstLettre(s[k - 1])) --k;
  if (k == lFinLettres || k == 0 || s[k - 1] != '\\') return false;
  size_t n = 0;
  while (k > 0 && s[k - 1] == '\\') --k, ++n;
  return n % 2 == 1;
}

bool EtendraitUnMot(char c) { return EstLettre(c) || EstChiffre(c) || c == ' ' || c == '-'; }

// Appends a piece of bytes, with a space between a control word and what
// would otherwise be read as part of it; aDelimiteur: the piece's first byte
// is a space that ended a control word where it came from.
void Joindre(std::string& aSortie, std::string_view aMorceau, bool aDelimiteur = false) {
  if (!aMorceau.empty() && EtendraitUnMot(aMorceau[0]) && !(aDelimiteur && aMorceau[0] == ' ') &&
      FinitParMotSansDelimiteur(aSortie))
    aSortie += ' ';
  aSortie.append(aMorceau);
}

// ---- values written as RTF text

void EchapperCaractere(char16_t u, std::string& r) {
  static const char* const lHexa = "0123456789abcdef";
  if (u == '\\' || u == '{' || u == '}') {
    r += '\\';
    r += static_cast<char>(u);
  } else if (u == '\t') {
    r += "\\tab ";
  } else if (u == QChar::LineSeparator) {
    r += "\\line ";
  } else if (u == QChar::ParagraphSeparator) {
    r += "\\par ";
  } else if (u < 0x20) {
  } else if (u < 0x80) {
    r += static_cast<char>(u);
  } else {
    unsigned char o;
    if (UnicodeVersCp1252(u, o)) {
      r += "\\'";
      r += lHexa[o >> 4];
      r += lHexa[o & 15];
    } else {
      r += "\\u" + std::to_string(static_cast<int16_t>(u)) + "?";
    }
  }
}

void EchapperTexte(const QString& t, std::string& r) {
  for (QChar q : t) EchapperCaractere(q.unicode(), r);
}

// Line breaks of any kind as one paragraph separator.
QString Paragraphes(QString t) {
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  t.replace(QChar('\r'), QChar('\n'));
  t.replace(QChar('\n'), QChar(QChar::ParagraphSeparator));
  return t;
}

// A text as RTF bytes and its characters (spans relative to the bytes).
TFluxRTF FluxDeTexte(const QString& aTexte, bool aValeur) {
  TFluxRTF f;
  for (QChar q : aTexte) {
    const size_t d = f.Octets.size();
    EchapperCaractere(q.unicode(), f.Octets);
    if (f.Octets.size() == d) continue;
    f.Caracteres.push_back({q.unicode(), static_cast<uint32_t>(d), static_cast<uint32_t>(f.Octets.size()), aValeur});
  }
  return f;
}

// ---- edits of the bytes

struct TRemplacement {
  size_t Debut, Fin;  // bytes replaced
  TFluxRTF Par;
};

// Moves a character's bytes (and the row boundary it holds) by aDecalage.
void Decaler(TCaractereRTF& c, long aDecalage) {
  c.Debut = static_cast<uint32_t>(static_cast<long>(c.Debut) + aDecalage);
  c.Fin = static_cast<uint32_t>(static_cast<long>(c.Fin) + aDecalage);
  if (c.AvecBordLigne) c.BordLigne = static_cast<uint32_t>(static_cast<long>(c.BordLigne) + aDecalage);
}

bool DansPlage(const TCaractereRTF& c, size_t d, size_t f) {
  if (c.Fin > c.Debut) return c.Debut >= d && c.Fin <= f;
  return c.Debut > d && c.Debut < f;
}

// Applies non-overlapping replacements (in any order) to the bytes and characters.
void Appliquer(TFluxRTF& aFlux, std::vector<TRemplacement> aRemplacements) {
  std::sort(aRemplacements.begin(), aRemplacements.end(),
            [](const TRemplacement& a, const TRemplacement& b) { return a.Debut < b.Debut; });
  TFluxRTF r;
  r.Octets.reserve(aFlux.Octets.size());
  size_t lLu = 0, k = 0;
  const std::string_view s = aFlux.Octets;
  // Original characters are copied as their bytes are; a shift follows each replacement.
  auto lCopier = [&](size_t aJusqua) {
    if (aJusqua > lLu) Joindre(r.Octets, s.substr(lLu, aJusqua - lLu), FinitParMotSansDelimiteur(s.substr(0, lLu)));
    const long lDecalage = static_cast<long>(r.Octets.size()) - static_cast<long>(std::max(aJusqua, lLu));
    for (; k < aFlux.Caracteres.size(); ++k) {
      TCaractereRTF c = aFlux.Caracteres[k];
      if (c.Fin > c.Debut ? c.Fin > aJusqua : c.Debut > aJusqua) break;
      Decaler(c, lDecalage);
      r.Caracteres.push_back(c);
    }
    lLu = std::max(lLu, aJusqua);
  };
  for (const TRemplacement& x : aRemplacements) {
    lCopier(x.Debut);
    while (k < aFlux.Caracteres.size() && DansPlage(aFlux.Caracteres[k], x.Debut, x.Fin)) ++k;
    Joindre(r.Octets, x.Par.Octets);
    const size_t lBase = r.Octets.size() - x.Par.Octets.size();
    for (TCaractereRTF c : x.Par.Caracteres) {
      Decaler(c, static_cast<long>(lBase));
      r.Caracteres.push_back(c);
    }
    lLu = std::max(lLu, x.Fin);
  }
  lCopier(s.size());
  for (; k < aFlux.Caracteres.size(); ++k) r.Caracteres.push_back(aFlux.Caracteres[k]);
  aFlux = std::move(r);
}

// Control words that stand for characters: dropped with the text they make.
bool MotDeCaractere(std::string_view m) {
  static const std::set<std::string_view> l = {"par",       "line",      "tab",     "cell",   "row",    "sect",
                                               "page",      "emdash",    "endash",  "bullet", "lquote", "rquote",
                                               "ldblquote", "rdblquote", "u",       "bin",    "column", "nestcell",
                                               "nestrow",   "chpgn",     "emspace", "enspace"};
  return l.count(m) != 0;
}
}  // namespace TexteRiche_detail

// ---- the merge's view of the bytes

int TFluxRTF::Longueur(std::string_view aTexte) { return static_cast<int>(QStringDeCp1252(aTexte).size()); }

int TFluxRTF::Chercher(std::string_view aTexte, int aDepuis) const {
  const QString lCherche = QStringDeCp1252(aTexte);
  if (lCherche.isEmpty()) return -1;
  auto lPlier = [](char16_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c - 'A' + 'a') : c; };
  const int n = static_cast<int>(Caracteres.size());
  for (int p = std::max(0, aDepuis); p + lCherche.size() <= n; ++p) {
    int k = 0;
    while (k < lCherche.size()) {
      const TCaractereRTF& c = Caracteres[static_cast<size_t>(p + k)];
      if (c.Valeur || c.Fin == c.Debut || lPlier(c.C) != lPlier(lCherche[k].unicode())) break;
      ++k;
    }
    if (k == lCherche.size()) return p;
  }
  return -1;
}

void TFluxRTF::Remplacer(int aPosition, int aLongueur, std::string_view aValeur) {
  RemplacerTout({{aPosition, aLongueur, std::string(aValeur)}});
}

void TFluxRTF::RemplacerTout(std::vector<TRemplacementTexte> aRemplacements) {
  using namespace TexteRiche_detail;
  std::sort(aRemplacements.begin(), aRemplacements.end(),
            [](const TRemplacementTexte& a, const TRemplacementTexte& b) { return a.Position < b.Position; });
  std::vector<TRemplacement> r;
  int lFinPrecedente = 0;
  for (const TRemplacementTexte& x : aRemplacements) {
    if (x.Position < lFinPrecedente || x.Longueur <= 0 ||
        static_cast<size_t>(x.Position) + static_cast<size_t>(x.Longueur) > Caracteres.size())
      continue;
    lFinPrecedente = x.Position + x.Longueur;
    bool lPremier = true;
    for (int i = x.Position; i < x.Position + x.Longueur; ++i) {
      const TCaractereRTF& c = Caracteres[static_cast<size_t>(i)];
      if (c.Fin == c.Debut) continue;
      r.push_back({c.Debut, c.Fin, lPremier ? FluxDeTexte(Paragraphes(QStringDeCp1252(x.Valeur)), true) : TFluxRTF{}});
      lPremier = false;
    }
  }
  Appliquer(*this, std::move(r));
}

namespace TexteRiche_detail {
// Bytes [d, f) with characters [aPremier, aFin) as a group of their own:
// closing braces of groups opened before the range are dropped, groups left
// open are closed; aSuite is written before the group's end.
TFluxRTF CopieOctets(const TFluxRTF& aFlux, size_t d, size_t f, int aPremier, int aFin, std::string_view aSuite) {
  TFluxRTF lInterieur;
  lInterieur.Octets = aFlux.Octets.substr(d, f > d ? f - d : 0);
  const uint32_t n = static_cast<uint32_t>(lInterieur.Octets.size());
  for (int i = aPremier; i < aFin; ++i) {
    TCaractereRTF c = aFlux.Caracteres[static_cast<size_t>(i)];
    c.Debut = std::min<uint32_t>(c.Debut >= d ? c.Debut - static_cast<uint32_t>(d) : 0, n);
    c.Fin = std::min<uint32_t>(c.Fin >= d ? c.Fin - static_cast<uint32_t>(d) : 0, n);
    c.AvecBordLigne = c.AvecBordLigne && c.BordLigne >= d && c.BordLigne <= f;
    c.BordLigne = c.AvecBordLigne ? c.BordLigne - static_cast<uint32_t>(d) : 0;
    lInterieur.Caracteres.push_back(c);
  }
  std::vector<TRemplacement> lSans;
  int lProfondeur = 0;
  for (size_t i = 0; i < lInterieur.Octets.size();) {
    const TJeton j = LireJeton(lInterieur.Octets, i);
    if (j.Genre == GenreJeton::Ouvre) ++lProfondeur;
    if (j.Genre == GenreJeton::Ferme) {
      if (lProfondeur == 0)
        lSans.push_back({j.Debut, j.Fin, {}});
      else
        --lProfondeur;
    }
    i = j.Fin;
  }
  Appliquer(lInterieur, std::move(lSans));
  TFluxRTF r;
  r.Octets = "{";
  Joindre(r.Octets, lInterieur.Octets);
  const long lBase = static_cast<long>(r.Octets.size() - lInterieur.Octets.size());
  for (TCaractereRTF c : lInterieur.Caracteres) {
    Decaler(c, lBase);
    r.Caracteres.push_back(c);
  }
  r.Octets.append(static_cast<size_t>(lProfondeur), '}');
  r.Octets += aSuite;
  r.Octets += '}';
  return r;
}

// The braces and formatting words of bytes [d, f) that belong to groups
// around the range: what the bytes after it may rely on. A table row's
// words (its definition, "in table") would start a row with no end there:
// after a row only its braces stay.
std::string Squelette(std::string_view s, size_t d, size_t f, bool aMots) {
  std::vector<TJeton> lJetons;
  for (size_t i = d; i < f;) {
    lJetons.push_back(LireJeton(s.substr(0, f), i));
    i = lJetons.back().Fin;
  }
  // Tokens inside a pair of braces of the range: counted once per pair.
  std::vector<int> lCouverture(lJetons.size() + 1, 0);
  std::vector<size_t> lPile;
  for (size_t i = 0; i < lJetons.size(); ++i) {
    if (lJetons[i].Genre == GenreJeton::Ouvre) lPile.push_back(i);
    if (lJetons[i].Genre == GenreJeton::Ferme && !lPile.empty()) {
      ++lCouverture[lPile.back()];
      --lCouverture[i + 1];
      lPile.pop_back();
    }
  }
  std::string r;
  for (size_t i = 0, n = 0; i < lJetons.size(); ++i) {
    n += static_cast<size_t>(lCouverture[i]);
    const TJeton& j = lJetons[i];
    if (n != 0 || j.Genre == GenreJeton::Texte || j.Genre == GenreJeton::Symbole) continue;
    if (j.Genre == GenreJeton::Mot && !aMots) continue;
    if (j.Genre == GenreJeton::Mot && MotDeCaractere(j.Mot)) continue;
    Joindre(r, s.substr(j.Debut, j.FinMot - j.Debut));
  }
  return r;
}

// The copies one after the other, then the range's skeleton.
TFluxRTF Assembler(const TFluxRTF& aFlux, size_t d, size_t f, const std::vector<TFluxRTF>& aCopies, bool aMots) {
  TFluxRTF r;
  for (const TFluxRTF& c : aCopies) {
    const long lBase = static_cast<long>(r.Octets.size());
    r.Octets += c.Octets;
    for (TCaractereRTF k : c.Caracteres) {
      Decaler(k, lBase);
      r.Caracteres.push_back(k);
    }
  }
  Joindre(r.Octets, Squelette(aFlux.Octets, d, f, aMots));
  return r;
}
}  // namespace TexteRiche_detail

TFluxRTF TFluxRTF::Copie(int aDebut, int aFin) const {
  using namespace TexteRiche_detail;
  if (aDebut < 0 || aFin > static_cast<int>(Caracteres.size()) || aDebut > aFin) return {};
  const size_t d =
      aDebut > 0 ? Caracteres[static_cast<size_t>(aDebut - 1)].Fin : (Caracteres.empty() ? 0 : Caracteres[0].Debut);
  const size_t f = aFin < static_cast<int>(Caracteres.size()) ? Caracteres[static_cast<size_t>(aFin)].Debut
                   : aFin > aDebut                            ? Caracteres[static_cast<size_t>(aFin - 1)].Fin
                                                              : d;
  TFluxRTF r = CopieOctets(*this, d, f, aDebut, aFin, "\\par ");
  const uint32_t p = static_cast<uint32_t>(r.Octets.size() - 6);
  r.Caracteres.push_back({QChar::ParagraphSeparator, p, p + 5, true});
  return r;
}

bool TFluxRTF::RemplacerParCopies(int aDebut, int aFin, const std::vector<TFluxRTF>& aCopies) {
  using namespace TexteRiche_detail;
  if (aDebut < 0 || aFin > static_cast<int>(Caracteres.size()) || aDebut >= aFin) return false;
  const size_t d = Caracteres[static_cast<size_t>(aDebut)].Debut;
  const size_t f = Caracteres[static_cast<size_t>(aFin - 1)].Fin;
  if (f <= d) return false;
  for (int i = aDebut; i < aFin; ++i) {
    const TCaractereRTF& c = Caracteres[static_cast<size_t>(i)];
    if (c.Fin > c.Debut && (c.Debut < d || c.Fin > f)) return false;
  }
  // The range's own groups go with it; the braces and formatting words of
  // groups around it stay, after the copies.
  Appliquer(*this, {{d, f, Assembler(*this, d, f, aCopies, true)}});
  return true;
}

bool TFluxRTF::LigneDeTable(int aDebut, int aFin, int& aPremier, int& aSuivant) const {
  const int n = static_cast<int>(Caracteres.size());
  if (aDebut < 0 || aFin > n || aDebut >= aFin) return false;
  int p = aFin - 1;
  while (p >= 0 && !Caracteres[static_cast<size_t>(p)].AvecBordLigne) --p;
  if (p < 0 || p > aDebut || Caracteres[static_cast<size_t>(p)].C != 0xFDD0) return false;
  int q = aFin;
  while (q < n && !Caracteres[static_cast<size_t>(q)].AvecBordLigne) ++q;
  if (q >= n) return false;
  const TCaractereRTF &a = Caracteres[static_cast<size_t>(p)], &b = Caracteres[static_cast<size_t>(q)];
  if (!(a.BordLigne <= Caracteres[static_cast<size_t>(aDebut)].Debut &&
        Caracteres[static_cast<size_t>(aFin - 1)].Fin <= b.BordLigne && b.BordLigne <= Octets.size()))
    return false;
  aPremier = p;
  aSuivant = q;
  return true;
}

TFluxRTF TFluxRTF::CopieLigne(int aPremier, int aSuivant) const {
  using namespace TexteRiche_detail;
  if (aPremier < 0 || aSuivant >= static_cast<int>(Caracteres.size()) || aPremier >= aSuivant) return {};
  const size_t d = Caracteres[static_cast<size_t>(aPremier)].BordLigne;
  const size_t f = Caracteres[static_cast<size_t>(aSuivant)].BordLigne;
  TFluxRTF r = CopieOctets(*this, d, f, aPremier, aSuivant, "");
  // The copy's row starts at its opening brace.
  r.Caracteres[0].AvecBordLigne = true;
  r.Caracteres[0].BordLigne = 0;
  return r;
}

void TFluxRTF::RemplacerLigneParCopies(int aPremier, int aSuivant, const std::vector<TFluxRTF>& aCopies) {
  using namespace TexteRiche_detail;
  if (aPremier < 0 || aSuivant >= static_cast<int>(Caracteres.size()) || aPremier >= aSuivant) return;
  const size_t d = Caracteres[static_cast<size_t>(aPremier)].BordLigne;
  const size_t f = Caracteres[static_cast<size_t>(aSuivant)].BordLigne;
  const TFluxRTF x = Assembler(*this, d, f, aCopies, false);
  // The row's characters are replaced by index: the structure characters
  // that open its cells hold no bytes of their own.
  TFluxRTF r;
  r.Octets = Octets.substr(0, d);
  r.Caracteres.assign(Caracteres.begin(), Caracteres.begin() + aPremier);
  Joindre(r.Octets, x.Octets);
  const long lBase = static_cast<long>(r.Octets.size() - x.Octets.size());
  for (TCaractereRTF c : x.Caracteres) {
    Decaler(c, lBase);
    r.Caracteres.push_back(c);
  }
  const std::string_view lReste = std::string_view(Octets).substr(f);
  Joindre(r.Octets, lReste, FinitParMotSansDelimiteur(std::string_view(Octets).substr(0, f)));
  const long lDecalage = static_cast<long>(r.Octets.size() - lReste.size()) - static_cast<long>(f);
  for (size_t i = static_cast<size_t>(aSuivant); i < Caracteres.size(); ++i) {
    TCaractereRTF c = Caracteres[i];
    Decaler(c, lDecalage);
    r.Caracteres.push_back(c);
  }
  *this = std::move(r);
}

// ---- the reader: bytes to the view

namespace TexteRiche_detail {
struct TEtatCaracteres {
  bool Gras = false, Italique = false, Souligne = false, Barre = false;
  bool Cache = false;  // hidden text: kept in the bytes, never shown
  int Taille = TailleDefaut, Police = 0, Couleur = 0;
};

enum Destination { dsTexte, dsIgnore, dsPolices, dsCouleurs, dsImage, dsChampInstruction };
enum Cible { cbCorps, cbEnTete, cbPied };

struct TEtatGroupe {
  TEtatCaracteres Car;
  QTextBlockFormat Bloc;
  int Destination = dsTexte;
  int Cible = cbCorps;
  int Uc = 1;
  bool DansTable = false;
  bool NumeroPage = false;  // the result of a page-number field
  size_t Debut = 0;         // the group's opening brace
};

// Marks the characters of a page-number field's result, which the header and
// footer show as each page's number.
constexpr int ProprieteNumeroPage = QTextFormat::UserProperty + 1;

// A picture being read.
struct TImageLue {
  std::string Genre;
  std::string Donnees;
  int Demi = -1;  // pending hex digit
  long PicW = 0, PicH = 0, GoalW = 0, GoalH = 0, ScaleX = 100, ScaleY = 100;
};

// Pieces of a table cell, kept until the row ends.
struct TMorceau {
  enum { Texte, Paragraphe, Image } Genre = Texte;
  QString Chaine;
  QTextCharFormat Format;
  QTextBlockFormat Bloc;
  std::vector<std::pair<uint32_t, uint32_t>> Spans;
};

class TLecteurRTF {
 public:
  TLecteurRTF(std::string_view aOctets, TTexteRiche& aTexte) : FOctets(aOctets), FTexte(aTexte) {
    FCurseurs[cbCorps] = QTextCursor(aTexte.FDocument.get());
    FCurseurs[cbEnTete] = QTextCursor(aTexte.FEnTete.get());
    FCurseurs[cbPied] = QTextCursor(aTexte.FPiedDePage.get());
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
          } else if (v != 0) {
            Texte(QChar(Cp1252VersUnicode(static_cast<unsigned char>(v))), j.Debut, j.Fin);
          }
        } else if (d == '~') {
          Texte(QChar(0x00A0), j.Debut, j.Fin);
        } else if (d == '_') {
          Texte(QChar('-'), j.Debut, j.Fin);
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
        lPremierDuGroupe = lEtoile = false;
        continue;
      }
      lPremierDuGroupe = lEtoile = false;
      const char c = FOctets[j.Debut];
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
      if (c == '\r' || c == '\n') continue;
      if (lASauter > 0) {
        --lASauter;
        EtendreDernier(j.Fin);
        continue;
      }
      Texte(QChar(Cp1252VersUnicode(static_cast<unsigned char>(c))), j.Debut, j.Fin);
    }
    while (!FPile.empty()) FermerGroupe(FOctets.size());
    TerminerLigne(FOctets.size(), true);
    for (const auto& [t, lFin] : FFinsTables) BordsLignes.push_back({t->lastPosition(), lFin});
    return true;
  }

  // Document positions of the body's characters and their spans.
  std::vector<std::pair<int, TCaractereRTF>> Positions;
  // Table rows in the bytes: the document position of the structure
  // character that opens a row (or ends a table) and the byte where the row
  // starts (or the table's last row ends).
  std::vector<std::pair<int, uint32_t>> BordsLignes;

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
    if (g.Destination == dsTexte && g.Cible == cbCorps &&
        (m == "pard" || m == "trowd" || m == "intbl" || m == "shppict" || m == "pict" || m == "row"))
      Contenu(j.Debut);
    if (aPremier) {
      if (m == "field") FInstruction.clear();
      if (m == "fldrslt") g.NumeroPage = FInstruction.trimmed().section(QLatin1Char(' '), 0, 0).toUpper() == "PAGE";
      if (m == "shppict" || m == "fldrslt") return;  // shown
      if (m == "pict") {
        Vider();
        g.Destination = dsImage;
        FImage = TImageLue{};
        return;
      }
      if (m == "header" || m == "headerr" || m == "headerl" || m == "footer" || m == "footerr" || m == "footerl") {
        Vider();
        const bool lEnTete = m.substr(0, 6) == "header";
        QTextDocument* d = lEnTete ? FTexte.FEnTete.get() : FTexte.FPiedDePage.get();
        // The first of the kinds is painted on every page.
        if (lEnTete ? FEnTeteLu : FPiedLu) {
          g.Destination = dsIgnore;
        } else {
          (lEnTete ? FEnTeteLu : FPiedLu) = true;
          d->clear();
          FCurseurs[lEnTete ? cbEnTete : cbPied] = QTextCursor(d);
          g.Cible = lEnTete ? cbEnTete : cbPied;
          g.Bloc = QTextBlockFormat();
          g.DansTable = false;
        }
        return;
      }
      if (m == "fldinst") {
        g.Destination = dsChampInstruction;
        return;
      }
      static const std::set<std::string_view> lIgnores = {"stylesheet",
                                                          "info",
                                                          "headerf",
                                                          "footerf",
                                                          "listtable",
                                                          "listoverridetable",
                                                          "rsidtbl",
                                                          "generator",
                                                          "xmlnstbl",
                                                          "themedata",
                                                          "colorschememapping",
                                                          "latentstyles",
                                                          "datastore",
                                                          "object",
                                                          "nonshppict",
                                                          "shp",
                                                          "pntext",
                                                          "footnote",
                                                          "filetbl",
                                                          "revtbl",
                                                          "pn",
                                                          "bkmkstart",
                                                          "bkmkend",
                                                          "pgdsctbl",
                                                          "mmathPr",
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
    if (g.Destination == dsIgnore || g.Destination == dsChampInstruction) return;
    if (g.Destination == dsImage) {
      if (m == "pngblip" || m == "jpegblip" || m == "emfblip" || m == "wmetafile" || m == "macpict" ||
          m == "dibitmap" || m == "wbitmap")
        FImage.Genre = std::string(m);
      else if (m == "picw")
        FImage.PicW = p;
      else if (m == "pich")
        FImage.PicH = p;
      else if (m == "picwgoal")
        FImage.GoalW = p;
      else if (m == "pichgoal")
        FImage.GoalH = p;
      else if (m == "picscalex")
        FImage.ScaleX = p;
      else if (m == "picscaley")
        FImage.ScaleY = p;
      return;
    }
    if (g.Destination == dsPolices) {
      if (m == "f") FPoliceCourante = p;
      return;
    }
    if (g.Destination == dsCouleurs) {
      if (m == "red") FCouleurCourante.setRed(p & 0xFF);
      if (m == "green") FCouleurCourante.setGreen(p & 0xFF);
      if (m == "blue") FCouleurCourante.setBlue(p & 0xFF);
      return;
    }
    TEtatCaracteres& e = g.Car;
    const bool lActif = !j.AParam || p != 0;
    const uint32_t d = static_cast<uint32_t>(j.Debut), f = static_cast<uint32_t>(j.Fin);
    static const std::array<std::string_view, 4> lMarges = {"margl", "margt", "margr", "margb"};
    for (size_t k = 0; k < 4; ++k)
      if (m == lMarges[k]) {
        int32_t* lChamps[] = {&FTexte.MargeGauche, &FTexte.MargeHaut, &FTexte.MargeDroite, &FTexte.MargeBas};
        *lChamps[k] = p;
        s.Marges[k] = p;
        s.AvecMarge[k] = true;
        s.DebutMarge[k] = j.Debut;
        s.FinMarge[k] = j.FinMot;
        return;
      }
    if (m == "par") {
      Paragraphe(d, f);
    } else if (m == "line") {
      Texte(QChar(QChar::LineSeparator), d, f);
    } else if (m == "tab") {
      Texte(QChar('\t'), d, f);
    } else if (m == "b") {
      Vider(), e.Gras = lActif;
    } else if (m == "i") {
      Vider(), e.Italique = lActif;
    } else if (m == "ul") {
      Vider(), e.Souligne = lActif;
    } else if (m == "ulnone") {
      Vider(), e.Souligne = false;
    } else if (m == "strike") {
      Vider(), e.Barre = lActif;
    } else if (m == "v") {
      Vider(), e.Cache = lActif;
    } else if (m == "fs") {
      Vider(), e.Taille = p > 0 ? p : TexteRiche_detail::TailleDefaut;
    } else if (m == "f") {
      Vider(), e.Police = p;
    } else if (m == "cf") {
      Vider(), e.Couleur = p;
    } else if (m == "plain") {
      Vider(), e = TEtatCaracteres{};
    } else if (m == "pard") {
      Vider();
      g.Bloc = QTextBlockFormat();
      g.DansTable = false;
    } else if (m == "ql") {
      g.Bloc.setAlignment(Qt::AlignLeft);
    } else if (m == "qc") {
      g.Bloc.setAlignment(Qt::AlignHCenter);
    } else if (m == "qr") {
      g.Bloc.setAlignment(Qt::AlignRight);
    } else if (m == "qj") {
      g.Bloc.setAlignment(Qt::AlignJustify);
    } else if (m == "li") {
      g.Bloc.setLeftMargin(p / 20.0);
    } else if (m == "tx") {
      auto t = g.Bloc.tabPositions();
      t.append(QTextOption::Tab(p / 20.0, QTextOption::LeftTab));
      g.Bloc.setTabPositions(t);
    } else if (m == "uc") {
      g.Uc = std::clamp(p, 0, 10);
    } else if (m == "u") {
      Texte(QChar(static_cast<char16_t>(static_cast<uint16_t>(p))), d, f);
      aASauter = g.Uc;
    } else if (m == "emdash") {
      Texte(QChar(0x2014), d, f);
    } else if (m == "endash") {
      Texte(QChar(0x2013), d, f);
    } else if (m == "bullet") {
      Texte(QChar(0x2022), d, f);
    } else if (m == "lquote") {
      Texte(QChar(0x2018), d, f);
    } else if (m == "rquote") {
      Texte(QChar(0x2019), d, f);
    } else if (m == "ldblquote") {
      Texte(QChar(0x201C), d, f);
    } else if (m == "rdblquote") {
      Texte(QChar(0x201D), d, f);
    } else if (m == "headery") {
      s.HautEnTete = p;
    } else if (m == "footery") {
      s.BasPied = p;
    } else if (m == "paperw") {
      if (p > 0) s.LargeurPapier = p;
    } else if (m == "intbl") {
      g.DansTable = true;
    } else if (m == "trowd") {
      FColonnes.clear();
      FBordures = false;
    } else if (m == "cellx") {
      FColonnes.push_back(p);
    } else if (m.substr(0, 6) == "clbrdr" || m.substr(0, 6) == "trbrdr") {
      FBordureAttendue = true;
    } else if (m.substr(0, 4) == "brdr" && m != "brdrw" && m != "brdrcf" && m != "brdrsp") {
      if (FBordureAttendue && m != "brdrnone") FBordures = true;
      FBordureAttendue = false;
    } else if (m == "cell" || m == "nestcell") {
      if (g.Cible == cbCorps) {
        Vider();
        FLigne.push_back(std::move(FCellule));
        FCellule.clear();
      } else {
        Texte(QChar('\t'), d, f);
      }
    } else if (m == "row" || m == "nestrow") {
      if (g.Cible == cbCorps) {
        Vider();
        // A nested row is part of the row that holds it.
        TerminerLigne(j.Fin, m == "row");
      } else {
        Paragraphe(d, f);
      }
    }
  }

  void FermerGroupe(size_t aFin) {
    Vider();
    TEtatGroupe g = FPile.back();
    if (g.Destination == dsPolices && !FNomPolice.isEmpty()) FinPolice();
    if (g.Destination == dsPolices && FFinPolicesAttendue && FPile.size() == FProfondeurPolices) {
      FTexte.FStructure.FinTablePolices = aFin - 1;
      FFinPolicesAttendue = false;
    }
    FPile.pop_back();
    if (g.Destination == dsImage && (FPile.empty() || FPile.back().Destination != dsImage)) {
      if (!FPile.empty()) {
        // The picture's group (with its wrapper when one holds it) is one character.
        InsererImage(static_cast<uint32_t>(g.Debut), static_cast<uint32_t>(aFin));
      }
    }
  }

  void InsererImage(uint32_t aDebut, uint32_t aFin) {
    QImage lImage;
    if (FImage.Genre == "pngblip" || FImage.Genre == "jpegblip")
      lImage.loadFromData(reinterpret_cast<const uchar*>(FImage.Donnees.data()),
                          static_cast<int>(FImage.Donnees.size()));
    // Size: the goal in twips, else the picture's own; 96 dpi pixels.
    double w = FImage.GoalW > 0 ? FImage.GoalW / 15.0 : 0, h = FImage.GoalH > 0 ? FImage.GoalH / 15.0 : 0;
    if (w <= 0 || h <= 0) {
      const bool lHimetrique = FImage.Genre != "pngblip" && FImage.Genre != "jpegblip";
      w = lHimetrique ? FImage.PicW * 96.0 / 2540.0 : FImage.PicW;
      h = lHimetrique ? FImage.PicH * 96.0 / 2540.0 : FImage.PicH;
    }
    if ((w <= 0 || h <= 0) && !lImage.isNull()) w = lImage.width(), h = lImage.height();
    w *= std::clamp(FImage.ScaleX, 1L, 1000L) / 100.0;
    h *= std::clamp(FImage.ScaleY, 1L, 1000L) / 100.0;
    w = std::clamp(w, 1.0, 5000.0);
    h = std::clamp(h, 1.0, 5000.0);
    if (lImage.isNull()) {
      // A kind that is not drawn here: an empty frame of its size.
      lImage = QImage(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32);
      lImage.fill(Qt::transparent);
      QPainter p(&lImage);
      p.setPen(QColor(160, 160, 160));
      p.drawRect(0, 0, lImage.width() - 1, lImage.height() - 1);
    }
    const int lCible = FPile.back().Cible;
    QTextDocument* d = lCible == cbCorps    ? FTexte.FDocument.get()
                       : lCible == cbEnTete ? FTexte.FEnTete.get()
                                            : FTexte.FPiedDePage.get();
    const QString lNom = QStringLiteral("vestral-image:%1").arg(++FImages);
    d->addResource(QTextDocument::ImageResource, QUrl(lNom), lImage);
    QTextImageFormat f;
    f.setName(lNom);
    f.setWidth(w);
    f.setHeight(h);
    if (lCible == cbCorps && FPile.back().DansTable) {
      TMorceau m;
      m.Genre = TMorceau::Image;
      m.Format = f;
      m.Spans.push_back({aDebut, aFin});
      FCellule.push_back(std::move(m));
      return;
    }
    QTextCursor& c = Curseur();
    AppliquerBloc(c);
    if (lCible == cbCorps) Noter(c.position(), QChar::ObjectReplacementCharacter, aDebut, aFin);
    c.insertImage(f);
  }

  QTextCursor& Curseur() {
    const int lCible = FPile.back().Cible;
    if (lCible == cbCorps && FTableOuverte) {
      FTableOuverte = false;
      FTable = nullptr;
    }
    return FCurseurs[lCible];
  }

  void AppliquerBloc(QTextCursor& c) {
    if (c.block().length() == 1) c.setBlockFormat(FPile.back().Bloc);
  }

  void Noter(int aPosition, char16_t aCar, uint32_t aDebut, uint32_t aFin) {
    Positions.push_back({aPosition, TCaractereRTF{aCar, aDebut, aFin, false}});
  }

  void EtendreDernier(size_t aFin) {
    if (!FSpans.empty()) FSpans.back().second = static_cast<uint32_t>(aFin);
  }

  void Texte(QChar c, size_t aDebut, size_t aFin) {
    TEtatGroupe& g = FPile.back();
    if (g.Destination == dsChampInstruction && FInstruction.size() < 256) FInstruction += c;
    if (g.Destination == dsIgnore || g.Destination == dsChampInstruction || g.Destination == dsImage) return;
    if (g.Destination == dsCouleurs) {
      if (c == ';') {
        FCouleurs.push_back(FCouleurCourante);
        FCouleurCourante = QColor(0, 0, 0);
      }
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
    FEnCours += c;
    FSpans.push_back({static_cast<uint32_t>(aDebut), static_cast<uint32_t>(aFin)});
  }

  void FinPolice() {
    FPolices[FPoliceCourante] = FNomPolice.trimmed();
    FTexte.FStructure.Polices[FPoliceCourante] = FNomPolice.trimmed();
    FNomPolice.clear();
  }

  QTextCharFormat Format() const {
    const TEtatCaracteres& e = FPile.back().Car;
    QTextCharFormat f;
    f.setFontWeight(e.Gras ? QFont::Bold : QFont::Normal);
    f.setFontItalic(e.Italique);
    f.setFontUnderline(e.Souligne);
    f.setFontStrikeOut(e.Barre);
    f.setFontPointSize(e.Taille / 2.0);
    auto p = FPolices.find(e.Police);
    if (p != FPolices.end() && !p->second.isEmpty()) f.setFontFamilies({p->second});
    if (e.Couleur > 0 && static_cast<size_t>(e.Couleur) < FCouleurs.size())
      f.setForeground(FCouleurs[static_cast<size_t>(e.Couleur)]);
    if (FPile.back().NumeroPage && FPile.back().Cible != cbCorps) f.setProperty(ProprieteNumeroPage, true);
    return f;
  }

  void Vider() {
    if (FEnCours.isEmpty() || FPile.empty()) return;
    const TEtatGroupe& g = FPile.back();
    if (g.Cible == cbCorps && g.DansTable) {
      TMorceau m;
      m.Chaine = FEnCours;
      m.Format = Format();
      m.Spans = FSpans;
      FCellule.push_back(std::move(m));
    } else {
      QTextCursor& c = Curseur();
      c.setBlockFormat(g.Bloc);
      const int p = c.position();
      c.insertText(FEnCours, Format());
      if (g.Cible == cbCorps)
        for (int k = 0; k < FEnCours.size(); ++k)
          Noter(p + k, FEnCours[k].unicode(), FSpans[static_cast<size_t>(k)].first,
                FSpans[static_cast<size_t>(k)].second);
    }
    FEnCours.clear();
    FSpans.clear();
  }

  void Paragraphe(size_t aDebut, size_t aFin) {
    const TEtatGroupe& g = FPile.back();
    if (g.Destination != dsTexte) return;
    Vider();
    if (g.Cible == cbCorps && g.DansTable) {
      TMorceau m;
      m.Genre = TMorceau::Paragraphe;
      m.Bloc = g.Bloc;
      m.Format = Format();
      m.Spans.push_back({static_cast<uint32_t>(aDebut), static_cast<uint32_t>(aFin)});
      FCellule.push_back(std::move(m));
      return;
    }
    QTextCursor& c = Curseur();
    c.setBlockFormat(g.Bloc);
    if (g.Cible == cbCorps) {
      Contenu(aDebut);
      Noter(c.position(), QChar::ParagraphSeparator, static_cast<uint32_t>(aDebut), static_cast<uint32_t>(aFin));
      FinElement();
    }
    c.insertBlock(g.Bloc, Format());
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
    if (!FCellule.empty()) {
      FLigne.push_back(std::move(FCellule));
      FCellule.clear();
    }
    if (FLigne.empty()) {
      if (aFinLigne) FinLigneLue(aFin);
      return;
    }
    const int n = static_cast<int>(std::max(FLigne.size(), FColonnes.size()));
    QTextCursor& c = FCurseurs[cbCorps];
    if (FTableOuverte && FTable && FTable->columns() == n) {
      FTable->appendRows(1);
    } else {
      QTextTableFormat t;
      t.setCellPadding(3);
      t.setCellSpacing(0);
      t.setBorderCollapse(true);
      t.setBorder(FBordures ? 1 : 0);
      t.setBorderStyle(FBordures ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
      t.setBorderBrush(Qt::black);
      const TTexteRiche::TStructure& s = FTexte.FStructure;
      const double lCorps = std::max(1, s.LargeurPapier - FTexte.MargeGauche - FTexte.MargeDroite);
      if (static_cast<int>(FColonnes.size()) == n) {
        QList<QTextLength> l;
        int lGauche = 0;
        double lTotal = 0;
        for (int x : FColonnes) {
          const double p = std::clamp((x - lGauche) * 100.0 / lCorps, 1.0, 100.0);
          l.append(QTextLength(QTextLength::PercentageLength, p));
          lTotal += p;
          lGauche = x;
        }
        t.setColumnWidthConstraints(l);
        t.setWidth(QTextLength(QTextLength::PercentageLength, std::min(100.0, lTotal)));
      }
      if (c.block().length() > 1) c.insertBlock();
      FTable = c.insertTable(1, n, t);
    }
    const int lLigne = FTable->rows() - 1;
    for (int k = 0; k < static_cast<int>(FLigne.size()); ++k) {
      QTextCursor cc = FTable->cellAt(lLigne, k).firstCursorPosition();
      for (const TMorceau& m : FLigne[static_cast<size_t>(k)]) {
        if (m.Genre == TMorceau::Texte) {
          const int p = cc.position();
          cc.insertText(m.Chaine, m.Format);
          for (int i = 0; i < m.Chaine.size(); ++i)
            Noter(p + i, m.Chaine[i].unicode(), m.Spans[static_cast<size_t>(i)].first,
                  m.Spans[static_cast<size_t>(i)].second);
        } else if (m.Genre == TMorceau::Paragraphe) {
          cc.setBlockFormat(m.Bloc);
          Noter(cc.position(), QChar::ParagraphSeparator, m.Spans[0].first, m.Spans[0].second);
          cc.insertBlock(m.Bloc, m.Format);
        } else {
          Noter(cc.position(), QChar::ObjectReplacementCharacter, m.Spans[0].first, m.Spans[0].second);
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

  void FinLigneLue(size_t aFin) {
    if (FPositionLigne >= 0 && FTable && FDebutElement != std::string::npos) {
      BordsLignes.push_back({FPositionLigne, static_cast<uint32_t>(FDebutElement)});
      FFinsTables[FTable] = static_cast<uint32_t>(aFin);
    }
    FPositionLigne = -1;
    FinElement();
  }

  std::string_view FOctets;
  TTexteRiche& FTexte;
  std::array<QTextCursor, 3> FCurseurs;
  std::vector<TEtatGroupe> FPile;
  QString FEnCours;
  std::vector<std::pair<uint32_t, uint32_t>> FSpans;
  std::map<int, QString> FPolices;
  int FPoliceCourante = 0;
  QString FNomPolice;
  QString FInstruction;  // the current field's instruction
  static constexpr size_t ProfondeurMax = 256;
  size_t FExces = 0;
  bool FFinPolicesAttendue = false;
  std::vector<QColor> FCouleurs;
  QColor FCouleurCourante;
  TImageLue FImage;
  int FImages = 0;
  bool FEnTeteLu = false, FPiedLu = false;
  // Tables
  std::vector<int> FColonnes;
  bool FBordures = false, FBordureAttendue = false;
  std::vector<TMorceau> FCellule;
  std::vector<std::vector<TMorceau>> FLigne;
  QTextTable* FTable = nullptr;
  bool FTableOuverte = false;
  int FPositionLigne = -1;                      // the current row's first structure character
  std::map<QTextTable*, uint32_t> FFinsTables;  // where each table's last row ends
  size_t FProfondeurPolices = 0;                // the font table's group depth
  size_t FDebutElement = std::string::npos, FDebutProvisoire = std::string::npos;
};

// What an edit of the view compares: a character's formatting.
QString CleFormat(const QTextCharFormat& f) {
  const QStringList l = f.fontFamilies().toStringList();
  return QStringLiteral("%1%2%3%4|%5|%6|%7")
      .arg(f.fontWeight() >= QFont::Bold)
      .arg(f.fontItalic())
      .arg(f.fontUnderline())
      .arg(f.fontStrikeOut())
      .arg(static_cast<int>(f.fontPointSize() * 2 + 0.5))
      .arg(l.value(0))
      .arg(f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name() : QString());
}

std::vector<QString> FormatsDe(const QTextDocument& d) {
  std::vector<QString> r(static_cast<size_t>(std::max(0, d.characterCount())));
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      if (!fr.isValid()) continue;
      const QString k = CleFormat(fr.charFormat());
      for (int i = fr.position(); i < fr.position() + fr.length() && i < static_cast<int>(r.size()); ++i)
        r[static_cast<size_t>(i)] = k;
    }
  return r;
}
}  // namespace TexteRiche_detail

// ---- the letter

TTexteRiche::TTexteRiche()
    : FDocument(std::make_unique<QTextDocument>()),
      FEnTete(std::make_unique<QTextDocument>()),
      FPiedDePage(std::make_unique<QTextDocument>()) {
  // Seen whether or not the document was ever laid out.
  QObject::connect(FDocument.get(), &QTextDocument::contentsChanged, [this] {
    if (!FConstruction) FVueModifiee = true;
  });
}
TTexteRiche::~TTexteRiche() = default;

void TTexteRiche::Vider() {
  FConstruction = true;
  FDocument->clear();
  FEnTete->clear();
  FPiedDePage->clear();
  FConstruction = false;
  FSource.clear();
  FAvecSource = false;
  FVueModifiee = false;
  FCarte.clear();
  FTexteVue.clear();
  FFormatsVue.clear();
  FStructure = TStructure{};
}

void TTexteRiche::Reconstruire() {
  FConstruction = true;
  FDocument->clear();
  FEnTete->clear();
  FPiedDePage->clear();
  FDocument->setUndoRedoEnabled(false);
  FStructure = TStructure{};
  TexteRiche_detail::TLecteurRTF l(FSource, *this);
  const bool r = l.Lire();
  // Margins are written back only once changed.
  FStructure.Marges = Marges();
  FCarte.assign(static_cast<size_t>(std::max(0, FDocument->characterCount())), TCaractereRTF{});
  if (r)
    for (const auto& [p, c] : l.Positions)
      if (p >= 0 && static_cast<size_t>(p) < FCarte.size()) FCarte[static_cast<size_t>(p)] = c;
  FTexteVue = FDocument->toRawText();
  // Structure of the view (table frames): an empty span where it stands.
  uint32_t lFin = 0;
  for (size_t i = 0; i < FCarte.size(); ++i) {
    TCaractereRTF& c = FCarte[i];
    if (c.Fin > c.Debut) {
      lFin = c.Fin;
    } else {
      c.Debut = c.Fin = lFin;
      c.C = i < static_cast<size_t>(FTexteVue.size()) ? FTexteVue[static_cast<qsizetype>(i)].unicode() : 0;
    }
  }
  if (r)
    for (const auto& [p, lOctet] : l.BordsLignes)
      if (p >= 0 && static_cast<size_t>(p) < FCarte.size() &&
          FCarte[static_cast<size_t>(p)].Fin == FCarte[static_cast<size_t>(p)].Debut) {
        FCarte[static_cast<size_t>(p)].AvecBordLigne = true;
        FCarte[static_cast<size_t>(p)].BordLigne = lOctet;
      }
  if (!FCarte.empty()) FCarte.pop_back();  // the document's final paragraph mark
  FFormatsVue = TexteRiche_detail::FormatsDe(*FDocument);
  FDocument->setUndoRedoEnabled(true);
  FDocument->setModified(false);
  FConstruction = false;
  FVueModifiee = false;
}

bool TTexteRiche::ChargerRTF(std::string_view aOctets) {
  Vider();
  size_t i = 0;
  while (i < aOctets.size() && (aOctets[i] == ' ' || aOctets[i] == '\r' || aOctets[i] == '\n')) ++i;
  if (aOctets.substr(i, 5) != "{\\rtf") return false;
  FSource.assign(aOctets);
  FAvecSource = true;
  Reconstruire();
  return true;
}

void TTexteRiche::AppliquerMarges() {
  const std::array<int32_t, 4> m = Marges();
  if (!FAvecSource || m == FStructure.Marges) return;
  static const char* const lMots[] = {"\\margl", "\\margt", "\\margr", "\\margb"};
  TFluxRTF f{FSource, FCarte};
  std::vector<TexteRiche_detail::TRemplacement> r;
  std::string lNouvelles;
  for (size_t k = 0; k < 4; ++k) {
    if (FStructure.AvecMarge[k] && m[k] == FStructure.Marges[k]) continue;
    TFluxRTF lMot;
    lMot.Octets = lMots[k] + std::to_string(m[k]);
    if (FStructure.AvecMarge[k])
      r.push_back({FStructure.DebutMarge[k], FStructure.FinMarge[k], lMot});
    else
      lNouvelles += lMot.Octets;
  }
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

// A view never loaded from RTF is written whole; an edited one has the text
// it changed carried into the bytes, the rest kept.
void TTexteRiche::Synchroniser() {
  using namespace TexteRiche_detail;
  if (!FAvecSource) {
    if (!FVueModifiee && FDocument->isEmpty()) return;
    FSource = EcrireVue();
    FAvecSource = true;
    Reconstruire();
    return;
  }
  const bool lMargesChangees = Marges() != FStructure.Marges;
  AppliquerMarges();
  const QString t = FDocument->toRawText();
  const std::vector<QString> lFormats = FormatsDe(*FDocument);
  if (!FVueModifiee && t == FTexteVue) {
    if (lMargesChangees) Reconstruire();
    return;
  }
  const int n0 = static_cast<int>(FCarte.size()), n1 = static_cast<int>(t.size());
  auto lMemeFormat = [&](int i0, int i1) {
    return static_cast<size_t>(i0) < FFormatsVue.size() && static_cast<size_t>(i1) < lFormats.size() &&
           FFormatsVue[static_cast<size_t>(i0)] == lFormats[static_cast<size_t>(i1)];
  };
  int a = 0;
  while (a < n0 && a < n1 && FCarte[static_cast<size_t>(a)].C == t[a].unicode() && lMemeFormat(a, a)) ++a;
  int b0 = n0, b1 = n1;
  while (b0 > a && b1 > a && FCarte[static_cast<size_t>(b0 - 1)].C == t[b1 - 1].unicode() &&
         lMemeFormat(b0 - 1, b1 - 1))
    --b0, --b1;
  if (a == b0 && a == b1) {
    Reconstruire();
    return;
  }
  // The new text of the range, in runs of one format; each run that differs
  // from the format where it goes gets a group saying so.
  auto lEtatA = [&](int i) -> QString {
    if (static_cast<size_t>(i) < FFormatsVue.size()) return FFormatsVue[static_cast<size_t>(i)];
    return QString();
  };
  const QString lEtatInsertion = a < n0 ? lEtatA(a) : (a > 0 ? lEtatA(a - 1) : QString());
  TFluxRTF lNouveau;
  QTextCursor c(FDocument.get());
  for (int i = a; i < b1;) {
    const char16_t u = t[i].unicode();
    if (u == QChar::ObjectReplacementCharacter || (u >= 0xFDD0 && u <= 0xFDEF)) {
      ++i;
      continue;
    }
    int j = i;
    const QString k = static_cast<size_t>(i) < lFormats.size() ? lFormats[static_cast<size_t>(i)] : QString();
    while (j < b1 && t[j].unicode() != QChar::ObjectReplacementCharacter &&
           !(t[j].unicode() >= 0xFDD0 && t[j].unicode() <= 0xFDEF) &&
           (static_cast<size_t>(j) < lFormats.size() ? lFormats[static_cast<size_t>(j)] : QString()) == k)
      ++j;
    const QString lMorceau = t.mid(i, j - i);
    c.setPosition(i + 1);
    const QTextCharFormat f = c.charFormat();
    std::string lDebut;
    if (k != lEtatInsertion && !lMorceau.contains(QChar(QChar::ParagraphSeparator))) {
      lDebut += "{";
      lDebut += f.fontWeight() >= QFont::Bold ? "\\b" : "\\b0";
      lDebut += f.fontItalic() ? "\\i" : "\\i0";
      lDebut += f.fontUnderline() ? "\\ul" : "\\ulnone";
      lDebut += f.fontStrikeOut() ? "\\strike" : "\\strike0";
      if (f.fontPointSize() > 0) lDebut += "\\fs" + std::to_string(static_cast<int>(f.fontPointSize() * 2 + 0.5));
      const QStringList lFamilles = f.fontFamilies().toStringList();
      if (!lFamilles.isEmpty())
        for (const auto& [lIndex, lNom] : FStructure.Polices)
          if (lNom == lFamilles.first()) {
            lDebut += "\\f" + std::to_string(lIndex);
            break;
          }
      lDebut += ' ';
    }
    Joindre(lNouveau.Octets, lDebut);
    const TFluxRTF x = FluxDeTexte(lMorceau, false);
    const uint32_t lBase = static_cast<uint32_t>(lNouveau.Octets.size());
    Joindre(lNouveau.Octets, x.Octets);
    const uint32_t lDecale = static_cast<uint32_t>(lNouveau.Octets.size() - x.Octets.size()) - lBase;
    for (TCaractereRTF k2 : x.Caracteres) {
      k2.Debut += lBase + lDecale;
      k2.Fin += lBase + lDecale;
      lNouveau.Caracteres.push_back(k2);
    }
    if (!lDebut.empty()) lNouveau.Octets += '}';
    i = j;
  }
  // Text characters of the old range go; structure, pictures and control words stay.
  std::vector<TRemplacement> r;
  bool lPlace = false;
  for (int i = a; i < b0; ++i) {
    const TCaractereRTF& k = FCarte[static_cast<size_t>(i)];
    if (k.Fin == k.Debut || k.C == QChar::ObjectReplacementCharacter) continue;
    r.push_back({k.Debut, k.Fin, lPlace ? TFluxRTF{} : lNouveau});
    lPlace = true;
  }
  if (!lPlace) {
    size_t x = FSource.size();
    if (a < n0 && FCarte[static_cast<size_t>(a)].Fin > FCarte[static_cast<size_t>(a)].Debut)
      x = FCarte[static_cast<size_t>(a)].Debut;
    else if (a > 0)
      x = FCarte[static_cast<size_t>(a - 1)].Fin;
    else if (!FCarte.empty())
      x = FCarte[0].Debut;
    else
      x = FSource.rfind('}') == std::string::npos ? FSource.size() : FSource.rfind('}');
    r.push_back({x, x, lNouveau});
  }
  TFluxRTF f{FSource, FCarte};
  Appliquer(f, std::move(r));
  FSource = std::move(f.Octets);
  Reconstruire();
}

std::string TTexteRiche::EnregistrerRTF() {
  Synchroniser();
  return FAvecSource ? FSource : EcrireVue();
}

TFluxRTF TTexteRiche::Flux() {
  Synchroniser();
  if (!FAvecSource) return TFluxRTF{EcrireVue(), {}};
  return TFluxRTF{FSource, FCarte};
}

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
  if (x == std::string::npos || x > f.Octets.size()) {
    x = f.Octets.rfind('}');
    if (x == std::string::npos) x = f.Octets.size();
  }
  TFluxRTF lGroupe;
  lGroupe.Octets = "{" + aRTF + "}";
  TexteRiche_detail::Appliquer(f, {{x, x, lGroupe}});
  DefinirFlux(std::move(f));
}

int TTexteRiche::IndexPolice(const QString& aNom) {
  Synchroniser();
  for (const auto& [i, n] : FStructure.Polices)
    if (n.compare(aNom, Qt::CaseInsensitive) == 0) return i;
  if (!FAvecSource || FStructure.FinTablePolices == std::string::npos) return -1;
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

void TTexteRiche::PeindreEnTeteEtPied(QPainter& p, QPaintDevice* aPeripherique, double aDpiX, double aDpiY,
                                      double aLargeur, double aHauteur, int aPage) const {
  const double lGauche = MargeGauche * aDpiX / 1440.0;
  const double lLargeur = aLargeur - lGauche - MargeDroite * aDpiX / 1440.0;
  if (lLargeur <= 0) return;
  auto lPeindre = [&](QTextDocument& aModele, bool aHaut) {
    if (aModele.isEmpty()) return;
    // The page number put into the fields that show it.
    std::unique_ptr<QTextDocument> lCopie(aModele.clone());
    QTextDocument& d = *lCopie;
    for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
      std::vector<std::pair<int, int>> lChamps;
      for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().boolProperty(TexteRiche_detail::ProprieteNumeroPage))
          lChamps.push_back({it.fragment().position(), it.fragment().length()});
      for (auto k = lChamps.rbegin(); k != lChamps.rend(); ++k) {
        QTextCursor c(&d);
        c.setPosition(k->first);
        c.setPosition(k->first + k->second, QTextCursor::KeepAnchor);
        c.insertText(QString::number(aPage + 1));
      }
    }
    d.documentLayout()->setPaintDevice(aPeripherique);
    d.setTextWidth(lLargeur);
    d.setDocumentMargin(0);
    const double h = d.size().height();
    const double y =
        aHaut ? FStructure.HautEnTete * aDpiY / 1440.0 : aHauteur - FStructure.BasPied * aDpiY / 1440.0 - h;
    p.save();
    p.translate(lGauche, y);
    d.drawContents(&p, QRectF(0, 0, lLargeur, h));
    p.restore();
    d.documentLayout()->setPaintDevice(nullptr);
  };
  lPeindre(*FEnTete, true);
  lPeindre(*FPiedDePage, false);
}

// The view written whole (a text that never came from RTF).
std::string TTexteRiche::EcrireVue() const {
  using namespace TexteRiche_detail;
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
    if (!f.hasProperty(QTextFormat::ForegroundBrush)) return 0;
    const QColor c = f.foreground().color();
    for (size_t i = 0; i < lCouleurs.size(); ++i)
      if (lCouleurs[i] == c) return static_cast<int>(i + 1);
    lCouleurs.push_back(c);
    return static_cast<int>(lCouleurs.size());
  };
  std::string lCorps;
  for (QTextBlock b = FDocument->begin(); b.isValid(); b = b.next()) {
    if (b != FDocument->begin()) lCorps += "\\par\r\n";
    const QTextBlockFormat bf = b.blockFormat();
    lCorps += "\\pard";
    if (bf.alignment() & Qt::AlignHCenter)
      lCorps += "\\qc";
    else if (bf.alignment() & Qt::AlignRight)
      lCorps += "\\qr";
    else if (bf.alignment() & Qt::AlignJustify)
      lCorps += "\\qj";
    if (bf.leftMargin() > 0) lCorps += "\\li" + std::to_string(static_cast<int>(bf.leftMargin() * 20 + 0.5));
    for (const QTextOption::Tab& t : bf.tabPositions())
      lCorps += "\\tx" + std::to_string(static_cast<int>(t.position * 20 + 0.5));
    lCorps += ' ';
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      if (!fr.isValid()) continue;
      const QTextCharFormat f = fr.charFormat();
      lCorps += "{\\f" + std::to_string(lPolice(f));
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

// Pictures go into the HTML as data, a mail having no other place to hold them.
std::string TTexteRiche::EnregistrerHTML() const {
  QString h = FDocument->toHtml();
  std::set<QString> lNoms;
  for (QTextBlock b = FDocument->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) lNoms.insert(it.fragment().charFormat().toImageFormat().name());
  for (const QString& n : lNoms) {
    const QImage i = FDocument->resource(QTextDocument::ImageResource, QUrl(n)).value<QImage>();
    QByteArray o;
    QBuffer lTampon(&o);
    lTampon.open(QIODevice::WriteOnly);
    i.save(&lTampon, "PNG");
    h.replace(QLatin1Char('"') + n + QLatin1Char('"'),
              QStringLiteral("\"data:image/png;base64,%1\"").arg(QString::fromLatin1(o.toBase64())));
  }
  return Cp1252DeQString(h);
}

std::string TTexteRiche::TexteBrut() const {
  std::string r;
  for (QTextBlock b = FDocument->begin(); b.isValid(); b = b.next()) {
    if (b != FDocument->begin()) r += "\r\n";
    QString t = b.text();
    t.replace(QChar(QChar::LineSeparator), QStringLiteral("\r\n"));
    r += Cp1252DeQString(t);
  }
  return r;
}

int TTexteRiche::Chercher(std::string_view aTexte, int aDepuis) const {
  const QString lCherche = QStringDeCp1252(aTexte);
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

int TTexteRiche::Longueur(std::string_view aTexte) const { return static_cast<int>(QStringDeCp1252(aTexte).size()); }

void TTexteRiche::Remplacer(int aPosition, int aLongueur, std::string_view aTexte) {
  TFluxRTF f = Flux();
  f.Remplacer(aPosition, aLongueur, aTexte);
  DefinirFlux(std::move(f));
}

int TTexteRiche::Taille() const { return FDocument->characterCount() - 1; }
