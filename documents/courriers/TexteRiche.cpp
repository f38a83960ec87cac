#include "documents/courriers/TexteRiche.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QTextObjectInterface>
#include <QTextOption>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <set>

#include "platform/Cp1252.h"

QString QStringDeCp1252(std::string_view aTexte) { return QString::fromStdString(Cp1252VersUtf8(aTexte)); }
std::string Cp1252DeQString(const QString& aTexte) { return Utf8VersCp1252(aTexte.toStdString()); }

namespace TexteRiche_detail {
constexpr int TailleDefaut = 24;  // half-points
constexpr size_t TailleImageMax = 64u << 20;
// Decoded pictures: pixels of one, of all those of a letter. A picture past
// these shows as its frame.
constexpr qint64 PixelsImageMax = 4096 * 4096;
constexpr qint64 PixelsImagesTotal = 2 * PixelsImageMax;
// The name of a picture this layer does not draw: drawn as an empty frame of
// its size, it holds no pixels.
const QString PrefixeCadre = QStringLiteral("vestral-cadre:");

// Draws a document's pictures at the size the letter gives them (96 dpi
// pixels, scaled to the device as Qt scales images) and the frames of those
// that are not drawn.
class TDessinImages : public QObject, public QTextObjectInterface {
 public:
  // What Q_INTERFACES would declare, without moc.
  void* qt_metacast(const char* aNom) override {
    if (aNom && std::strcmp(aNom, qobject_interface_iid<QTextObjectInterface*>()) == 0)
      return static_cast<QTextObjectInterface*>(this);
    return QObject::qt_metacast(aNom);
  }
  QSizeF intrinsicSize(QTextDocument* d, int, const QTextFormat& aFormat) override {
    const QTextImageFormat f = aFormat.toImageFormat();
    QSizeF s(f.width(), f.height());
    if (s.width() <= 0 || s.height() <= 0) s = Image(d, f).size();
    if (QPaintDevice* p = d->documentLayout()->paintDevice()) s *= p->logicalDpiY() / 96.0;
    return s;
  }
  void drawObject(QPainter* p, const QRectF& r, QTextDocument* d, int, const QTextFormat& aFormat) override {
    const QImage i = Image(d, aFormat.toImageFormat());
    if (!i.isNull()) {
      p->drawImage(r, i);
      return;
    }
    p->save();
    QPen lTrait(QColor(160, 160, 160));
    lTrait.setCosmetic(true);
    p->setPen(lTrait);
    p->setBrush(Qt::NoBrush);
    p->drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    p->restore();
  }

 private:
  static QImage Image(QTextDocument* d, const QTextImageFormat& f) {
    if (f.name().startsWith(PrefixeCadre)) return {};
    return d->resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
  }
};

void InstallerDessinImages(QTextDocument& d) {
  static TDessinImages* const lDessin = new TDessinImages;  // lives as long as the documents
  d.documentLayout()->registerHandler(QTextFormat::ImageObject, lDessin);
}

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
      // In a group of its own that skips one byte, whatever count the letter skips.
      r += "{\\uc1\\u" + std::to_string(static_cast<int16_t>(u)) + "?}";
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

// A table row of the body as read: its bytes (from its \trowd to the end of
// its \row) and, for each cell, where text typed at its end goes and the
// formatting there.
struct TLigneLue {
  QTextTable* Table = nullptr;
  int Ligne = 0;
  size_t Debut = std::string::npos, Fin = 0;
  std::vector<size_t> FinsCellules;
  std::vector<QTextCharFormat> FormatsCellules;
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
    AppliquerSauts();
    return true;
  }

  // Document positions of the body's characters and their spans.
  std::vector<std::pair<int, TCaractereRTF>> Positions;
  std::vector<TLigneLue> Lignes;
  const std::vector<QColor>& Couleurs() const { return FCouleurs; }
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
    } else if (m == "pagebb") {
      g.Bloc.setPageBreakPolicy(lActif ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
    } else if (m == "page" || m == "sect") {
      SautDePage(g, m == "sect", d, f);
    } else if (m == "sbknone" || m == "sbkcol") {
      // The section that starts runs on: the break its \sect made goes.
      if (!FSauts.empty() && FSauts.back().Section && FSauts.back().Caracteres == Positions.size()) FSauts.pop_back();
    } else if (m == "paperh") {
      if (p > 0) s.HauteurPapier = p;
    } else if (m == "headery") {
      s.HautEnTete = p;
    } else if (m == "footery") {
      s.BasPied = p;
    } else if (m == "paperw") {
      if (p > 0) s.LargeurPapier = p;
    } else if (m == "intbl") {
      g.DansTable = true;
    } else if (m == "trowd") {
      if (FLigne.empty() && FCellule.empty() && FEnCours.isEmpty() && FDebutLigne == std::string::npos)
        FDebutLigne = j.Debut;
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
        FFinsCellules.push_back(j.Debut);
        FFormatsCellules.push_back(Format());
        FLigne.push_back(std::move(FCellule));
        FCellule.clear();
      } else {
        Texte(QChar('\t'), d, f);
      }
    } else if (m == "row" || m == "nestrow") {
      if (g.Cible == cbCorps) {
        Vider();
        // A nested row is part of the row that holds it.
        NoterLigne(j.Debut, j.Fin, m == "row");
      } else {
        Paragraphe(d, f);
      }
    }
  }

  // A page or section break: what follows starts a page. A break inside a
  // paragraph ends it, as word processors show it.
  void SautDePage(const TEtatGroupe& g, bool aSection, uint32_t aDebut, uint32_t aFin) {
    if (g.Destination != dsTexte || g.Cible != cbCorps || g.DansTable) return;
    Vider();
    if (Curseur().block().length() > 1) Paragraphe(aDebut, aFin);
    FSauts.push_back({FCurseurs[cbCorps].position(), Positions.size(), aSection});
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
    using namespace TexteRiche_detail;
    QImage lImage;
    QSize lNaturelle;
    if (FImage.Genre == "pngblip" || FImage.Genre == "jpegblip") {
      // The size is read first: a picture too large to decode keeps it, as a frame.
      QBuffer b;
      b.setData(QByteArray::fromRawData(FImage.Donnees.data(), static_cast<qsizetype>(FImage.Donnees.size())));
      b.open(QIODevice::ReadOnly);
      QImageReader r(&b);
      lNaturelle = r.size();
      const qint64 n = lNaturelle.isValid() ? qint64(lNaturelle.width()) * lNaturelle.height() : 0;
      if (n > 0 && n <= PixelsImageMax && FPixelsImages + n <= PixelsImagesTotal) {
        lImage = r.read();
        if (!lImage.isNull()) FPixelsImages += n;
      }
    }
    // Size: the goal in twips, else the picture's own; 96 dpi pixels.
    double w = FImage.GoalW > 0 ? FImage.GoalW / 15.0 : 0, h = FImage.GoalH > 0 ? FImage.GoalH / 15.0 : 0;
    if (w <= 0 || h <= 0) {
      const bool lHimetrique = FImage.Genre != "pngblip" && FImage.Genre != "jpegblip";
      w = lHimetrique ? FImage.PicW * 96.0 / 2540.0 : FImage.PicW;
      h = lHimetrique ? FImage.PicH * 96.0 / 2540.0 : FImage.PicH;
    }
    if ((w <= 0 || h <= 0) && lNaturelle.isValid() && !lNaturelle.isEmpty())
      w = lNaturelle.width(), h = lNaturelle.height();
    w *= std::clamp(FImage.ScaleX, 1L, 1000L) / 100.0;
    h *= std::clamp(FImage.ScaleY, 1L, 1000L) / 100.0;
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
    const int lCible = FPile.back().Cible;
    QTextDocument* d = lCible == cbCorps    ? FTexte.FDocument.get()
                       : lCible == cbEnTete ? FTexte.FEnTete.get()
                                            : FTexte.FPiedDePage.get();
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
    if (n > 0 && FTable && (FTable != lAvant || FTable->rows() != lLignes)) {
      TLigneLue l{FTable, FTable->rows() - 1, FDebutLigne, aFin, std::move(FFinsCellules), std::move(FFormatsCellules)};
      for (int k = 0; k < std::min(static_cast<int>(n), FTable->columns()); ++k) {
        const QTextTableCell c = FTable->cellAt(l.Ligne, k);
        if (c.firstPosition() == c.lastPosition())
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
  qint64 FPixelsImages = 0;
  bool FEnTeteLu = false, FPiedLu = false;
  // Tables
  std::vector<int> FColonnes;
  bool FBordures = false, FBordureAttendue = false;
  std::vector<TMorceau> FCellule;
  std::vector<std::vector<TMorceau>> FLigne;
  QTextTable* FTable = nullptr;
  bool FTableOuverte = false;
  size_t FDebutLigne = std::string::npos;  // the current row's \trowd
  std::vector<size_t> FFinsCellules;
  std::vector<QTextCharFormat> FFormatsCellules;
  // Page breaks: where the page starts, and how many body characters came before.
  struct TSaut {
    int Position;
    size_t Caracteres;
    bool Section;
  };
  std::vector<TSaut> FSauts;
  int FPositionLigne = -1;                      // the current row's first structure character
  std::map<QTextTable*, uint32_t> FFinsTables;  // where each table's last row ends
  size_t FProfondeurPolices = 0;                // the font table's group depth
  size_t FDebutElement = std::string::npos, FDebutProvisoire = std::string::npos;
};

// ---- edits of the view carried into the bytes

// Each character of the view has a key that says what it is: its text, a
// picture's name, a table cell's identity (given when the view is built), so
// that the view after an edit lines up with the view as built.
constexpr int ProprieteCellule = QTextFormat::UserProperty + 2;
constexpr int ProprieteTable = QTextFormat::UserProperty + 3;
constexpr size_t AlignementMax = 4u << 20;  // cells compared when the edits are scattered

struct TLigneVue {
  size_t Debut, Fin;
  std::vector<int> Cellules;
};

struct TCarteEdition {
  std::vector<QString> Cles, Formats;  // by position, as built
  std::vector<size_t> Insertion;       // by position, one more: where text typed before it goes
  std::vector<QString> Contexte;       // the formatting in effect there, empty when not known
  std::vector<bool> ApresTable;        // there a paragraph must leave the table first
  std::vector<TLigneVue> Lignes;
  std::vector<QColor> Couleurs;
  QString FamilleDefaut;
};

void ParcourirTables(QTextFrame* aCadre, const std::function<void(QTextTable*)>& aAction) {
  for (QTextFrame* f : aCadre->childFrames()) {
    if (auto* t = qobject_cast<QTextTable*>(f)) aAction(t);
    ParcourirTables(f, aAction);
  }
}

std::vector<QString> ClesDe(QTextDocument& d, size_t n) {
  const QString t = d.toRawText();
  std::vector<QString> r(n);
  for (size_t i = 0; i < n && i < static_cast<size_t>(t.size()); ++i) r[i] = QString(t[static_cast<qsizetype>(i)]);
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) {
        const QString lNom = it.fragment().charFormat().toImageFormat().name();
        for (int p = it.fragment().position(); p < it.fragment().position() + it.fragment().length(); ++p)
          if (static_cast<size_t>(p) < n) r[static_cast<size_t>(p)] += lNom;
      }
  ParcourirTables(d.rootFrame(), [&](QTextTable* t) {
    const QString lTable = QStringLiteral("T%1").arg(t->format().intProperty(ProprieteTable));
    for (int p = t->firstPosition() - 1; p <= t->lastPosition() + 1; ++p)
      if (p >= 0 && static_cast<size_t>(p) < n && r[static_cast<size_t>(p)].size() == 1 &&
          (r[static_cast<size_t>(p)][0].unicode() == 0xFDD0 || r[static_cast<size_t>(p)][0].unicode() == 0xFDD1))
        r[static_cast<size_t>(p)] += lTable;
    for (int l = 0; l < t->rows(); ++l)
      for (int k = 0; k < t->columns(); ++k) {
        const QTextTableCell c = t->cellAt(l, k);
        const int p = c.firstPosition() - 1;
        if (p >= 0 && static_cast<size_t>(p) < n)
          r[static_cast<size_t>(p)] = QStringLiteral("C%1").arg(c.format().intProperty(ProprieteCellule));
      }
  });
  return r;
}

// A character's formatting as the bytes give it: what a format leaves unset
// is the letter's default (12 points, its first font).
QString CleNormale(const QTextCharFormat& f, const QString& aFamille) {
  const QStringList l = f.fontFamilies().toStringList();
  const int lTaille = f.fontPointSize() > 0 ? static_cast<int>(f.fontPointSize() * 2 + 0.5) : TailleDefaut;
  return QStringLiteral("%1%2%3%4|%5|%6|%7")
      .arg(f.fontWeight() >= QFont::Bold)
      .arg(f.fontItalic())
      .arg(f.fontUnderline())
      .arg(f.fontStrikeOut())
      .arg(lTaille)
      .arg(l.isEmpty() || l.first().isEmpty() ? aFamille : l.first())
      .arg(f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name() : QString());
}

std::vector<QString> FormatsNormaux(const QTextDocument& d, size_t n, const QString& aFamille) {
  std::vector<QString> r(n);
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      const QString k = CleNormale(fr.charFormat(), aFamille);
      for (int i = fr.position(); i < fr.position() + fr.length() && static_cast<size_t>(i) < n; ++i)
        r[static_cast<size_t>(i)] = k;
    }
  return r;
}

// What the view shows, to compare an edited view with the one its bytes make.
std::vector<QString> Apparence(const QTextDocument& d, const QString& aFamille) {
  const size_t n = static_cast<size_t>(std::max(0, d.characterCount() - 1));
  const QString t = d.toRawText();
  std::vector<QString> r = FormatsNormaux(d, n, aFamille);
  for (size_t i = 0; i < n && i < static_cast<size_t>(t.size()); ++i) {
    const char16_t c = t[static_cast<qsizetype>(i)].unicode();
    if (c == QChar::ParagraphSeparator || c == 0xFDD0 || c == 0xFDD1) r[i].clear();
    r[i].prepend(QChar(c));
  }
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat() && static_cast<size_t>(it.fragment().position()) < n) {
        const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
        r[static_cast<size_t>(it.fragment().position())] = QStringLiteral("image %1x%2").arg(f.width()).arg(f.height());
      }
    if (static_cast<size_t>(b.position()) < n)
      r[static_cast<size_t>(b.position())] += QStringLiteral("|%1|%2")
                                                  .arg(static_cast<int>(b.blockFormat().alignment()))
                                                  .arg(b.blockFormat().leftMargin());
  }
  return r;
}

bool EstTexte(const TCaractereRTF& c) {
  return c.Fin > c.Debut && c.C != QChar::ParagraphSeparator && c.C != QChar::ObjectReplacementCharacter;
}
bool EstStructure(char16_t c) { return c == QChar::ObjectReplacementCharacter || (c >= 0xFDD0 && c <= 0xFDEF); }

// The body's end: the root group's closing brace.
size_t FinDuCorps(std::string_view s) {
  int lProfondeur = 0;
  for (size_t i = 0; i < s.size();) {
    const TJeton j = LireJeton(s, i);
    if (j.Genre == GenreJeton::Ouvre) ++lProfondeur;
    if (j.Genre == GenreJeton::Ferme && --lProfondeur == 0) return j.Debut;
    i = j.Fin;
  }
  return s.size();
}

// A picture's bytes: its group, the wrapper that holds it and the
// alternative given for readers that cannot draw it.
std::pair<size_t, size_t> EtendueImage(std::string_view s, size_t aDebut, size_t aFin) {
  auto lBlanc = [](char c) { return c == '\r' || c == '\n' || c == ' '; };
  size_t d = aDebut, f = aFin;
  while (d > 0 && lBlanc(s[d - 1])) --d;
  size_t k = f;
  while (k < s.size() && lBlanc(s[k])) ++k;
  if (d >= 11 && s.substr(d - 11, 11) == "{\\*\\shppict" && k < s.size() && s[k] == '}') {
    aDebut = d - 11;
    f = k + 1;
  }
  k = f;
  while (k < s.size() && lBlanc(s[k])) ++k;
  if (s.substr(k, 12) != "{\\nonshppict") return {aDebut, f};
  int lProfondeur = 0;
  for (size_t i = k; i < s.size();) {
    const TJeton j = LireJeton(s, i);
    if (j.Genre == GenreJeton::Ouvre) ++lProfondeur;
    if (j.Genre == GenreJeton::Ferme && --lProfondeur == 0) return {aDebut, j.Fin};
    i = j.Fin;
  }
  return {aDebut, f};
}

std::unique_ptr<TCarteEdition> CarteEdition(QTextDocument& d, const std::vector<TCaractereRTF>& aCarte,
                                            const std::vector<TLigneLue>& aLignes, const std::vector<QColor>& aCouleurs,
                                            std::string_view aSource, const TTexteRiche::TStructure& s) {
  auto r = std::make_unique<TCarteEdition>();
  const size_t n = aCarte.size();
  const auto lPolice = s.Polices.find(0);
  r->FamilleDefaut = lPolice == s.Polices.end() ? QString() : lPolice->second;
  r->Couleurs = aCouleurs;
  r->Insertion.assign(n + 1, std::string::npos);
  r->Contexte.assign(n + 1, QString());
  r->ApresTable.assign(n + 1, false);
  // Cells get their identity; their ends and the tables' starts their place in the bytes.
  std::map<const QTextTable*, int> lTables;
  std::map<QString, size_t> lFinsTables;  // by the key of a table's end: its last row's end
  int lCellules = 0;
  for (const TLigneLue& l : aLignes) {
    auto [it, lNouvelle] = lTables.try_emplace(l.Table, static_cast<int>(lTables.size()) + 1);
    if (lNouvelle) {
      QTextTableFormat f = l.Table->format();
      f.setProperty(ProprieteTable, it->second);
      l.Table->setFormat(f);
    }
    TLigneVue v{l.Debut, l.Fin, {}};
    for (int k = 0; k < l.Table->columns(); ++k) {
      QTextTableCell c = l.Table->cellAt(l.Ligne, k);
      QTextCharFormat f = c.format();
      f.setProperty(ProprieteCellule, ++lCellules);
      c.setFormat(f);
      v.Cellules.push_back(lCellules);
      const size_t p = static_cast<size_t>(c.lastPosition());
      if (static_cast<size_t>(k) < l.FinsCellules.size() && p <= n) {
        r->Insertion[p] = l.FinsCellules[static_cast<size_t>(k)];
        r->Contexte[p] = CleNormale(l.FormatsCellules[static_cast<size_t>(k)], r->FamilleDefaut);
      }
    }
    const size_t lDebutTable = static_cast<size_t>(l.Table->firstPosition() - 1);
    if (l.Ligne == 0 && lDebutTable < n) r->Insertion[lDebutTable] = l.Debut;
    lFinsTables[QString(QChar(0xFDD1)) + QStringLiteral("T%1").arg(it->second)] = l.Fin;
    r->Lignes.push_back(std::move(v));
  }
  // What a format leaves unset shows as the bytes would give it.
  QFont lDefaut = d.defaultFont();
  if (!r->FamilleDefaut.isEmpty()) lDefaut.setFamilies({r->FamilleDefaut});
  lDefaut.setPointSizeF(TailleDefaut / 2.0);
  d.setDefaultFont(lDefaut);
  r->Cles = ClesDe(d, n);
  r->Formats = FormatsNormaux(d, n, r->FamilleDefaut);
  // Elsewhere text goes before the character that follows it, else after the one before.
  size_t lApres = std::string::npos;
  QString lContexteApres;
  bool lApresTable = false;
  for (size_t i = 0; i <= n; ++i) {
    if (i < n && aCarte[i].Fin > aCarte[i].Debut) {
      r->Insertion[i] = aCarte[i].Debut;
      r->Contexte[i] = EstTexte(aCarte[i]) ? r->Formats[i] : QString();
      lApres = aCarte[i].Fin;
      lContexteApres = r->Contexte[i];
      lApresTable = false;
      continue;
    }
    if (r->Insertion[i] == std::string::npos) {
      r->Insertion[i] = lApres;
      r->Contexte[i] = lContexteApres;
      r->ApresTable[i] = lApresTable;
    }
    if (auto f = i < n ? lFinsTables.find(r->Cles[i]) : lFinsTables.end(); f != lFinsTables.end()) {
      lApres = f->second;
      lContexteApres.clear();
      lApresTable = true;
    }
  }
  size_t lSuivant = FinDuCorps(aSource);
  for (size_t i = n + 1; i-- > 0;) {
    if (r->Insertion[i] == std::string::npos)
      r->Insertion[i] = lSuivant;
    else
      lSuivant = r->Insertion[i];
  }
  return r;
}

// A group's opening words that give text formatting f where the formatting
// aContexte was in effect (empty: not known); false when the letter's font
// or colour tables lack what it needs.
bool OuvertureGroupe(const QString& f, const QString& aContexte, const TCarteEdition& m,
                     const TTexteRiche::TStructure& s, std::string& r) {
  const QStringList l = f.split(QLatin1Char('|'));
  const QStringList c = aContexte.split(QLatin1Char('|'));
  if (l.size() < 4 || l[0].size() != 4) return false;
  const QString lFamille = l.mid(2, l.size() - 3).join(QLatin1Char('|'));
  const QString lCouleur = l.last();
  r = "{";
  r += l[0][0] == '1' ? "\\b" : "\\b0";
  r += l[0][1] == '1' ? "\\i" : "\\i0";
  r += l[0][2] == '1' ? "\\ul" : "\\ulnone";
  r += l[0][3] == '1' ? "\\strike" : "\\strike0";
  r += "\\fs" + l[1].toStdString();
  if (!lFamille.isEmpty()) {
    bool lTrouvee = false;
    for (const auto& [lIndex, lNom] : s.Polices)
      if (lNom == lFamille) {
        r += "\\f" + std::to_string(lIndex);
        lTrouvee = true;
        break;
      }
    if (!lTrouvee && (c.size() < 4 || c.mid(2, c.size() - 3).join(QLatin1Char('|')) != lFamille)) return false;
  }
  if (lCouleur.isEmpty()) {
    if (c.size() < 4 || !c.last().isEmpty()) r += "\\cf0";
  } else {
    size_t k = 1;
    while (k < m.Couleurs.size() && m.Couleurs[k] != QColor(lCouleur)) ++k;
    if (k >= m.Couleurs.size()) return false;
    r += "\\cf" + std::to_string(k);
  }
  r += ' ';
  return true;
}

// The bytes with the view's edits carried in where they were made, or
// nothing when an edit has no exact place in them: text and pictures deleted,
// text typed (at the place of the character it was typed before), formatting
// changed over runs of text, table rows deleted.
std::optional<std::string> Reporter(const TCarteEdition& m, QTextDocument& d, const std::vector<TCaractereRTF>& aCarte,
                                    const std::string& aSource, const TTexteRiche::TStructure& s) {
  const size_t n0 = aCarte.size(), n1 = static_cast<size_t>(std::max(0, d.characterCount() - 1));
  const std::vector<QString> lCles = ClesDe(d, n1), lFormats = FormatsNormaux(d, n1, m.FamilleDefaut);
  const QString t = d.toRawText();
  // New characters lined up with the old: common ends, then the longest common run of what lies between.
  std::vector<long> lAncien(n1, -1);
  std::vector<bool> lGarde(n0, false);
  size_t a = 0;
  while (a < n0 && a < n1 && m.Cles[a] == lCles[a]) lAncien[a] = static_cast<long>(a), lGarde[a] = true, ++a;
  size_t b0 = n0, b1 = n1;
  while (b0 > a && b1 > a && m.Cles[b0 - 1] == lCles[b1 - 1]) {
    --b0, --b1;
    lAncien[b1] = static_cast<long>(b0);
    lGarde[b0] = true;
  }
  const size_t m0 = b0 - a, m1 = b1 - a;
  if (m0 > 0 && m1 > 0 && m0 * m1 <= AlignementMax) {
    std::vector<uint16_t> L((m0 + 1) * (m1 + 1), 0);
    auto lL = [&](size_t i, size_t j) -> uint16_t& { return L[i * (m1 + 1) + j]; };
    for (size_t i = m0; i-- > 0;)
      for (size_t j = m1; j-- > 0;)
        lL(i, j) = m.Cles[a + i] == lCles[a + j] ? static_cast<uint16_t>(lL(i + 1, j + 1) + 1)
                                                 : std::max(lL(i + 1, j), lL(i, j + 1));
    for (size_t i = 0, j = 0; i < m0 && j < m1;) {
      if (m.Cles[a + i] == lCles[a + j] && lL(i, j) == lL(i + 1, j + 1) + 1) {
        lAncien[a + j] = static_cast<long>(a + i);
        lGarde[a + i] = true;
        ++i, ++j;
      } else if (lL(i + 1, j) >= lL(i, j + 1)) {
        ++i;
      } else {
        ++j;
      }
    }
  }
  std::map<size_t, TRemplacement> r;
  // Rows: gone whole, their bytes go; a row that lost some of its cells has no place in the bytes.
  std::map<int, bool> lCellulesGardees;
  for (size_t i = 0; i < n0; ++i)
    if (m.Cles[i].startsWith(QLatin1Char('C'))) lCellulesGardees[m.Cles[i].mid(1).toInt()] = lGarde[i];
  std::vector<std::pair<size_t, size_t>> lLignesOtees;
  for (const TLigneVue& l : m.Lignes) {
    size_t lGardees = 0;
    for (int c : l.Cellules) lGardees += lCellulesGardees[c] ? 1 : 0;
    if (lGardees == l.Cellules.size()) continue;
    if (lGardees > 0 || l.Debut == std::string::npos) return std::nullopt;
    r[l.Debut] = {l.Debut, l.Fin, {}};
    lLignesOtees.push_back({l.Debut, l.Fin});
  }
  std::sort(lLignesOtees.begin(), lLignesOtees.end());
  auto lDansLigneOtee = [&](size_t x) {
    auto it = std::upper_bound(lLignesOtees.begin(), lLignesOtees.end(), std::pair<size_t, size_t>{x, SIZE_MAX});
    return it != lLignesOtees.begin() && x < std::prev(it)->second;
  };
  // Characters deleted: text, paragraph marks, pictures.
  for (size_t i = 0; i < n0; ++i) {
    const TCaractereRTF& c = aCarte[i];
    if (lGarde[i] || c.Fin == c.Debut || lDansLigneOtee(c.Debut)) continue;
    const auto [d0, f0] = c.C == QChar::ObjectReplacementCharacter ? EtendueImage(aSource, c.Debut, c.Fin)
                                                                    : std::pair<size_t, size_t>{c.Debut, c.Fin};
    r[d0] = {d0, f0, {}};
  }
  // Formatting changed: each run of text in a group of its own, where it is.
  for (size_t j = 0; j < n1;) {
    const long i = lAncien[j];
    if (i < 0 || !EstTexte(aCarte[static_cast<size_t>(i)]) || m.Formats[static_cast<size_t>(i)] == lFormats[j]) {
      ++j;
      continue;
    }
    size_t k = 1;
    while (j + k < n1 && lAncien[j + k] == i + static_cast<long>(k) &&
           EstTexte(aCarte[static_cast<size_t>(i) + k]) &&
           aCarte[static_cast<size_t>(i) + k - 1].Fin == aCarte[static_cast<size_t>(i) + k].Debut &&
           lFormats[j + k] == lFormats[j] && m.Formats[static_cast<size_t>(i) + k] == m.Formats[static_cast<size_t>(i)])
      ++k;
    const size_t d0 = aCarte[static_cast<size_t>(i)].Debut, f0 = aCarte[static_cast<size_t>(i) + k - 1].Fin;
    TRemplacement x{d0, f0, {}};
    if (!OuvertureGroupe(lFormats[j], m.Formats[static_cast<size_t>(i)], m, s, x.Par.Octets)) return std::nullopt;
    Joindre(x.Par.Octets, std::string_view(aSource).substr(d0, f0 - d0));
    x.Par.Octets += '}';
    r[d0] = std::move(x);
    j += k;
  }
  // Text typed: at the place of the old character it was typed before.
  std::vector<std::pair<size_t, std::string>> lInsertions;
  for (size_t j = 0; j < n1;) {
    if (lAncien[j] >= 0) {
      ++j;
      continue;
    }
    const size_t o = j > 0 ? static_cast<size_t>(lAncien[j - 1] + 1) : 0;
    const size_t x = m.Insertion[std::min(o, n0)];
    const QString& lContexte = m.Contexte[std::min(o, n0)];
    std::string lOctets = m.ApresTable[std::min(o, n0)] ? "\\pard " : "";
    for (; j < n1 && lAncien[j] < 0;) {
      if (EstStructure(t[static_cast<qsizetype>(j)].unicode())) return std::nullopt;
      size_t k = j;
      while (k < n1 && lAncien[k] < 0 && !EstStructure(t[static_cast<qsizetype>(k)].unicode()) &&
             lFormats[k] == lFormats[j])
        ++k;
      std::string lGroupe;
      // A paragraph mark takes no formatting of its own.
      bool lParagraphes = true;
      for (size_t q = j; q < k; ++q) lParagraphes = lParagraphes && t[static_cast<qsizetype>(q)] == QChar::ParagraphSeparator;
      if (!lParagraphes && lFormats[j] != lContexte && !OuvertureGroupe(lFormats[j], lContexte, m, s, lGroupe))
        return std::nullopt;
      Joindre(lOctets, lGroupe);
      Joindre(lOctets, FluxDeTexte(t.mid(static_cast<qsizetype>(j), static_cast<qsizetype>(k - j)), false).Octets);
      if (!lGroupe.empty()) lOctets += '}';
      j = k;
    }
    lInsertions.push_back({x, std::move(lOctets)});
  }
  for (auto& [x, o] : lInsertions) {
    if (auto it = r.find(x); it != r.end()) {
      TRemplacement& e = it->second;
      std::string lPar = e.Fin > e.Debut ? o : e.Par.Octets;
      Joindre(lPar, e.Fin > e.Debut ? e.Par.Octets : o);
      e.Par.Octets = std::move(lPar);
      continue;
    }
    if (lDansLigneOtee(x)) return std::nullopt;
    // Before a deleted picture: where its wrapper started.
    if (auto it = r.upper_bound(x); it != r.begin() && std::prev(it)->second.Fin > x) {
      TRemplacement& e = std::prev(it)->second;
      std::string lPar = o;
      Joindre(lPar, e.Par.Octets);
      e.Par.Octets = std::move(lPar);
      continue;
    }
    r[x] = {x, x, {}};
    r[x].Par.Octets = std::move(o);
  }
  std::vector<TRemplacement> lListe;
  size_t lFin = 0;
  for (auto& [x, e] : r) {
    if (e.Debut < lFin) return std::nullopt;
    lFin = std::max(lFin, e.Fin);
    lListe.push_back(std::move(e));
  }
  TFluxRTF f{aSource, aCarte};
  Appliquer(f, std::move(lListe));
  return std::move(f.Octets);
}
}

// ---- the letter

TTexteRiche::TTexteRiche()
    : FDocument(std::make_unique<QTextDocument>()),
      FEnTete(std::make_unique<QTextDocument>()),
      FPiedDePage(std::make_unique<QTextDocument>()) {
  for (QTextDocument* d : {FDocument.get(), FEnTete.get(), FPiedDePage.get()})
    TexteRiche_detail::InstallerDessinImages(*d);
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
  FStructure = TStructure{};
  FEdition.reset();
  FRefus.clear();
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
  FEdition = TexteRiche_detail::CarteEdition(*FDocument, FCarte, l.Lignes, l.Couleurs(), FSource, FStructure);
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

// A view never loaded from RTF is written whole; an edited one has its edits
// carried into the bytes where they were made, the rest kept. Edits that
// have no exact place in the bytes, or whose bytes would not show as the view
// does, are refused and undone.
void TTexteRiche::Synchroniser() {
  using namespace TexteRiche_detail;
  if (!FAvecSource) {
    if (!FVueModifiee && FDocument->isEmpty()) return;
    FSource = EcrireVue();
    FAvecSource = true;
    Reconstruire();
    return;
  }
  if (FVueModifiee || FDocument->toRawText() != FTexteVue) {
    const std::array<int32_t, 4> lVoulues = Marges(), lLues = FStructure.Marges;
    const std::string lAvant = FSource;
    const QString lFamille = FEdition ? FEdition->FamilleDefaut : QString();
    const std::vector<QString> lVue = Apparence(*FDocument, lFamille);
    std::optional<std::string> lApres;
    if (FEdition) lApres = Reporter(*FEdition, *FDocument, FCarte, FSource, FStructure);
    bool lReporte = false;
    if (lApres) {
      FSource = std::move(*lApres);
      Reconstruire();
      lReporte = Apparence(*FDocument, lFamille) == lVue;
    }
    if (!lReporte) {
      FSource = lAvant;
      Reconstruire();
    }
    FRefus = lReporte ? std::string()
                      : "La modification ne peut pas \xEAtre enregistr\xE9" "e telle qu'elle s'affiche : elle est annul\xE9" "e.";
    // The margins set since stay, over those the rebuilt view read.
    MargeGauche = lVoulues[0], MargeHaut = lVoulues[1], MargeDroite = lVoulues[2], MargeBas = lVoulues[3];
    FStructure.Marges = lLues;
  }
  if (Marges() != FStructure.Marges) {
    AppliquerMarges();
    Reconstruire();
  }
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

namespace TexteRiche_detail {
// A page header or footer laid out on a device, aLargeur pixels wide.
std::unique_ptr<QTextDocument> MisEnPage(const QTextDocument& aModele, QPaintDevice* aPeripherique, double aLargeur) {
  std::unique_ptr<QTextDocument> d(aModele.clone());
  InstallerDessinImages(*d);
  d->documentLayout()->setPaintDevice(aPeripherique);
  d->setTextWidth(aLargeur);
  d->setDocumentMargin(0);
  return d;
}

// The height the text shows: the paragraph after a header's last mark is empty
// and takes no room on the page.
double HauteurVisible(QTextDocument& d) {
  if (d.isEmpty()) return 0;
  const QTextBlock b = d.lastBlock();
  if (b.length() <= 1 && b.previous().isValid()) return d.documentLayout()->blockBoundingRect(b).top();
  return d.size().height();
}
}  // namespace TexteRiche_detail

QRectF TTexteRiche::ZoneCorps(QPaintDevice* aPeripherique, double aDpiX, double aDpiY, double aLargeur,
                              double aHauteur) const {
  using namespace TexteRiche_detail;
  const double lGauche = MargeGauche * aDpiX / 1440.0;
  const double lLargeur = aLargeur - lGauche - MargeDroite * aDpiX / 1440.0;
  double lHaut = MargeHaut * aDpiY / 1440.0, lBas = aHauteur - MargeBas * aDpiY / 1440.0;
  if (lLargeur <= 0 || lBas <= lHaut) return {};
  // The body starts below the header and ends above the footer when they
  // reach into the margins.
  double lHautCorps = lHaut, lBasCorps = lBas;
  if (!FEnTete->isEmpty()) {
    const double h = HauteurVisible(*MisEnPage(*FEnTete, aPeripherique, lLargeur));
    lHautCorps = std::max(lHaut, FStructure.HautEnTete * aDpiY / 1440.0 + h);
  }
  if (!FPiedDePage->isEmpty()) {
    const double h = HauteurVisible(*MisEnPage(*FPiedDePage, aPeripherique, lLargeur));
    lBasCorps = std::min(lBas, aHauteur - FStructure.BasPied * aDpiY / 1440.0 - h);
  }
  // Header and footer that leave the body no room: it keeps its margins.
  if (lBasCorps - lHautCorps < (lBas - lHaut) / 4) lHautCorps = lHaut, lBasCorps = lBas;
  return QRectF(lGauche, lHautCorps, lLargeur, lBasCorps - lHautCorps);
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
    TexteRiche_detail::InstallerDessinImages(*lCopie);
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
    const double h = TexteRiche_detail::HauteurVisible(d);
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

namespace TexteRiche_detail {
// The content of an HTML page's body.
QString CorpsHtml(const QString& h) {
  const qsizetype d = h.indexOf(QLatin1String("<body"));
  const qsizetype o = d < 0 ? -1 : h.indexOf(QLatin1Char('>'), d);
  const qsizetype f = h.lastIndexOf(QLatin1String("</body>"));
  if (o < 0 || f < o) return {};
  return h.mid(o + 1, f - o - 1);
}

// Windows-1252 bytes; a character outside it as an HTML character reference,
// so that every character the letter shows arrives.
std::string Cp1252AvecReferences(const QString& aTexte) {
  std::string r;
  r.reserve(static_cast<size_t>(aTexte.size()));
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
  QString h = FDocument->toHtml();
  h.replace(QLatin1String("<meta charset=\"utf-8\" />"), QLatin1String("<meta charset=\"windows-1252\" />"));
  if (!FEnTete->isEmpty()) {
    const qsizetype d = h.indexOf(QLatin1String("<body"));
    const qsizetype o = d < 0 ? -1 : h.indexOf(QLatin1Char('>'), d);
    if (o >= 0) h.insert(o + 1, QStringLiteral("\n<div>") + CorpsHtml(FEnTete->toHtml()) + QStringLiteral("</div>"));
  }
  if (!FPiedDePage->isEmpty()) {
    const qsizetype f = h.lastIndexOf(QLatin1String("</body>"));
    if (f >= 0) h.insert(f, QStringLiteral("<div>") + CorpsHtml(FPiedDePage->toHtml()) + QStringLiteral("</div>\n"));
  }
  std::set<QString> lFaits;
  for (const QTextDocument* lDoc : {FEnTete.get(), FDocument.get(), FPiedDePage.get()})
    for (QTextBlock b = lDoc->begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat cf = it.fragment().charFormat();
        if (!cf.isImageFormat()) continue;
        const QTextImageFormat f = cf.toImageFormat();
        const QString n = f.name();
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
  if (aLongueur <= 0) {
    // An insertion: typed into the view where there may be no character to take the place of.
    if (aPosition < 0 || aPosition > Taille() || aTexte.empty()) return;
    QTextCursor c(FDocument.get());
    c.setPosition(aPosition);
    c.insertText(TexteRiche_detail::Paragraphes(QStringDeCp1252(aTexte)));
    Synchroniser();
    return;
  }
  TFluxRTF f = Flux();
  f.Remplacer(aPosition, aLongueur, aTexte);
  DefinirFlux(std::move(f));
}

int TTexteRiche::Taille() const { return FDocument->characterCount() - 1; }
