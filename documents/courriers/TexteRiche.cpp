#include "documents/courriers/TexteRiche.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextOption>
#include <map>
#include <set>
#include <vector>

#include "platform/Cp1252.h"

QString QStringDeCp1252(std::string_view aTexte) { return QString::fromStdString(Cp1252VersUtf8(aTexte)); }
std::string Cp1252DeQString(const QString& aTexte) { return Utf8VersCp1252(aTexte.toStdString()); }

namespace TexteRiche_detail {
constexpr int TailleDefaut = 24;  // half-points

struct TEtatCaracteres {
  bool Gras = false, Italique = false, Souligne = false, Barre = false;
  int Taille = TailleDefaut, Police = 0, Couleur = 0;
};

struct TEtatGroupe {
  TEtatCaracteres Car;
  int Ignorer = 0;  // 0 text, 1 skipped destination, 2 font table, 3 colour table
  int Uc = 1;
};

bool EstLettre(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Reads the RTF subset into a cursor.
class TLecteurRTF {
 public:
  TLecteurRTF(std::string_view aOctets, TTexteRiche& aTexte)
      : FOctets(aOctets), FTexte(aTexte), FCurseur(&aTexte.Document()) {}

  bool Lire() {
    size_t i = 0;
    while (i < FOctets.size() && (FOctets[i] == ' ' || FOctets[i] == '\r' || FOctets[i] == '\n')) ++i;
    if (FOctets.substr(i, 5) != "{\\rtf") return false;
    FPile.push_back({});
    FPile.back().Ignorer = 0;
    bool lPremierDuGroupe = false;
    int lASauter = 0;
    for (; i < FOctets.size() && !FPile.empty(); ++i) {
      const char c = FOctets[i];
      if (c == '{') {
        Vider();
        FPile.push_back(FPile.back());
        lPremierDuGroupe = true;
        continue;
      }
      if (c == '}') {
        Vider();
        if (FPile.back().Ignorer == 2 && !FNomPolice.isEmpty()) FinPolice();
        FPile.pop_back();
        continue;
      }
      TEtatGroupe& g = FPile.back();
      if (c == '\\') {
        if (i + 1 >= FOctets.size()) break;
        const char d = FOctets[i + 1];
        if (!EstLettre(d)) {
          ++i;
          if (d == '*') {
            if (lPremierDuGroupe) g.Ignorer = 1;
          } else if (d == '\'') {
            if (i + 2 < FOctets.size()) {
              const int v = Hexa(FOctets[i + 1]) * 16 + Hexa(FOctets[i + 2]);
              i += 2;
              if (lASauter > 0)
                --lASauter;
              else
                Texte(QChar(Cp1252VersUnicode(static_cast<unsigned char>(v))));
            }
          } else if (d == '~') {
            Texte(QChar(0x00A0));
          } else if (d == '_') {
            Texte(QChar('-'));
          } else if (d == '\\' || d == '{' || d == '}') {
            Texte(QChar(d));
          } else if (d == '\r' || d == '\n') {
            Paragraphe();
          }
          lPremierDuGroupe = false;
          continue;
        }
        size_t j = i + 1;
        while (j < FOctets.size() && EstLettre(FOctets[j])) ++j;
        const std::string lMot(FOctets.substr(i + 1, j - i - 1));
        bool lAParam = false;
        long lParam = 0;
        bool lNeg = false;
        if (j < FOctets.size() && FOctets[j] == '-') {
          lNeg = true;
          ++j;
        }
        while (j < FOctets.size() && FOctets[j] >= '0' && FOctets[j] <= '9') {
          lAParam = true;
          if (lParam < 100000000) lParam = lParam * 10 + (FOctets[j] - '0');
          ++j;
        }
        if (lNeg) lParam = -lParam;
        if (j < FOctets.size() && FOctets[j] == ' ') ++j;
        i = j - 1;
        MotDeControle(lMot, lAParam, static_cast<int>(lParam), lPremierDuGroupe, lASauter);
        lPremierDuGroupe = false;
        continue;
      }
      lPremierDuGroupe = false;
      if (c == '\r' || c == '\n') continue;
      if (lASauter > 0) {
        --lASauter;
        continue;
      }
      Texte(QChar(Cp1252VersUnicode(static_cast<unsigned char>(c))));
    }
    Vider();
    return true;
  }

 private:
  static int Hexa(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
  }

  void MotDeControle(const std::string& m, bool aAParam, int p, bool aPremier, int& aASauter) {
    TEtatGroupe& g = FPile.back();
    static const std::set<std::string> lIgnores = {"stylesheet",
                                                   "info",
                                                   "pict",
                                                   "header",
                                                   "footer",
                                                   "headerl",
                                                   "headerr",
                                                   "headerf",
                                                   "footerl",
                                                   "footerr",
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
                                                   "fldinst",
                                                   "object",
                                                   "nonshppict",
                                                   "shp",
                                                   "pntext",
                                                   "footnote",
                                                   "filetbl",
                                                   "revtbl",
                                                   "pn"};
    if (aPremier && lIgnores.count(m)) {
      g.Ignorer = 1;
      return;
    }
    if (m == "fonttbl") {
      g.Ignorer = 2;
      return;
    }
    if (m == "colortbl") {
      g.Ignorer = 3;
      FCouleurs.clear();
      FCouleurCourante = QColor(0, 0, 0);
      return;
    }
    if (g.Ignorer == 1) return;
    if (g.Ignorer == 2) {
      if (m == "f") FPoliceCourante = p;
      return;
    }
    if (g.Ignorer == 3) {
      if (m == "red") FCouleurCourante.setRed(p & 0xFF);
      if (m == "green") FCouleurCourante.setGreen(p & 0xFF);
      if (m == "blue") FCouleurCourante.setBlue(p & 0xFF);
      return;
    }
    TEtatCaracteres& e = g.Car;
    const bool lActif = !aAParam || p != 0;
    if (m == "par") {
      Paragraphe();
    } else if (m == "line") {
      Texte(QChar(QChar::LineSeparator));
    } else if (m == "tab") {
      Texte(QChar('\t'));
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
    } else if (m == "fs") {
      Vider(), e.Taille = p > 0 ? p : TailleDefaut;
    } else if (m == "f") {
      Vider(), e.Police = p;
    } else if (m == "cf") {
      Vider(), e.Couleur = p;
    } else if (m == "plain") {
      Vider(), e = TEtatCaracteres{};
    } else if (m == "pard") {
      Vider();
      FBloc = QTextBlockFormat();
    } else if (m == "ql") {
      FBloc.setAlignment(Qt::AlignLeft);
    } else if (m == "qc") {
      FBloc.setAlignment(Qt::AlignHCenter);
    } else if (m == "qr") {
      FBloc.setAlignment(Qt::AlignRight);
    } else if (m == "qj") {
      FBloc.setAlignment(Qt::AlignJustify);
    } else if (m == "li") {
      FBloc.setLeftMargin(p / 20.0);
    } else if (m == "tx") {
      auto t = FBloc.tabPositions();
      t.append(QTextOption::Tab(p / 20.0, QTextOption::LeftTab));
      FBloc.setTabPositions(t);
    } else if (m == "uc") {
      g.Uc = p;
    } else if (m == "u") {
      Texte(QChar(static_cast<char16_t>(static_cast<uint16_t>(p))));
      aASauter = g.Uc;
    } else if (m == "margl") {
      FTexte.MargeGauche = p;
    } else if (m == "margr") {
      FTexte.MargeDroite = p;
    } else if (m == "margt") {
      FTexte.MargeHaut = p;
    } else if (m == "margb") {
      FTexte.MargeBas = p;
    } else if (m == "emdash") {
      Texte(QChar(0x2014));
    } else if (m == "endash") {
      Texte(QChar(0x2013));
    } else if (m == "bullet") {
      Texte(QChar(0x2022));
    } else if (m == "lquote") {
      Texte(QChar(0x2018));
    } else if (m == "rquote") {
      Texte(QChar(0x2019));
    } else if (m == "ldblquote") {
      Texte(QChar(0x201C));
    } else if (m == "rdblquote") {
      Texte(QChar(0x201D));
    }
  }

  void Texte(QChar c) {
    TEtatGroupe& g = FPile.back();
    if (g.Ignorer == 1 || g.Ignorer == 3) {
      if (g.Ignorer == 3 && c == ';') {
        FCouleurs.push_back(FCouleurCourante);
        FCouleurCourante = QColor(0, 0, 0);
      }
      return;
    }
    if (g.Ignorer == 2) {
      if (c == ';')
        FinPolice();
      else
        FNomPolice += c;
      return;
    }
    FEnCours += c;
  }

  void FinPolice() {
    FPolices[FPoliceCourante] = FNomPolice.trimmed();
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
    return f;
  }

  void Vider() {
    if (FEnCours.isEmpty() || FPile.empty()) return;
    FCurseur.setBlockFormat(FBloc);
    FCurseur.insertText(FEnCours, Format());
    FEnCours.clear();
  }

  void Paragraphe() {
    if (FPile.back().Ignorer != 0) return;
    Vider();
    FCurseur.setBlockFormat(FBloc);
    FCurseur.insertBlock(FBloc, Format());
  }

  std::string_view FOctets;
  TTexteRiche& FTexte;
  QTextCursor FCurseur;
  std::vector<TEtatGroupe> FPile;
  QTextBlockFormat FBloc;
  QString FEnCours;
  std::map<int, QString> FPolices;
  int FPoliceCourante = 0;
  QString FNomPolice;
  std::vector<QColor> FCouleurs;
  QColor FCouleurCourante;
};

void EchapperTexte(const QString& t, std::string& r) {
  for (QChar q : t) {
    const char16_t u = q.unicode();
    if (u == '\\' || u == '{' || u == '}') {
      r += '\\';
      r += static_cast<char>(u);
    } else if (u == '\t') {
      r += "\\tab ";
    } else if (u == QChar::LineSeparator) {
      r += "\\line ";
    } else if (u < 0x20) {
      continue;
    } else if (u < 0x80) {
      r += static_cast<char>(u);
    } else {
      unsigned char o;
      if (UnicodeVersCp1252(u, o)) {
        static const char* const lHexa = "0123456789abcdef";
        r += "\\'";
        r += lHexa[o >> 4];
        r += lHexa[o & 15];
      } else {
        r += "\\u" + std::to_string(static_cast<int16_t>(u)) + "?";
      }
    }
  }
}
}  // namespace TexteRiche_detail

TTexteRiche::TTexteRiche() : FDocument(std::make_unique<QTextDocument>()) {
  QObject::connect(FDocument.get(), &QTextDocument::contentsChange, [this](int, int, int) { FModifie = true; });
}
TTexteRiche::~TTexteRiche() = default;

void TTexteRiche::Vider() {
  FDocument->clear();
  FOriginal.clear();
  FModifie = true;
}

bool TTexteRiche::ChargerRTF(std::string_view aOctets) {
  Vider();
  TexteRiche_detail::TLecteurRTF l(aOctets, *this);
  if (!l.Lire()) return false;
  FOriginal.assign(aOctets);
  FModifie = false;
  FMargesOriginales = Marges();
  return true;
}

std::string TTexteRiche::EnregistrerRTF() const {
  if (!FModifie && !FOriginal.empty() && Marges() == FMargesOriginales) return FOriginal;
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

std::string TTexteRiche::EnregistrerHTML() const { return Cp1252DeQString(FDocument->toHtml()); }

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
  RemplacerTexte(aPosition, aLongueur, QStringDeCp1252(aTexte));
}

int TTexteRiche::RemplacerTexte(int aPosition, int aLongueur, const QString& aTexte) {
  QTextCursor lFormat(FDocument.get());
  lFormat.setPosition(std::min(aPosition + 1, Taille()));
  const QTextCharFormat f = lFormat.charFormat();
  QTextCursor c(FDocument.get());
  c.setPosition(aPosition);
  c.setPosition(aPosition + aLongueur, QTextCursor::KeepAnchor);
  QString t = aTexte;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  t.replace(QChar('\r'), QChar('\n'));
  c.removeSelectedText();
  const QStringList lLignes = t.split(QChar('\n'));
  for (int i = 0; i < lLignes.size(); ++i) {
    if (i > 0) c.insertBlock();
    c.insertText(lLignes[i], f);
  }
  return c.position() - aPosition;
}

QTextDocumentFragment TTexteRiche::Fragment(int aDebut, int aFin) const {
  QTextCursor c(FDocument.get());
  c.setPosition(aDebut);
  c.setPosition(aFin, QTextCursor::KeepAnchor);
  return c.selection();
}

void TTexteRiche::Supprimer(int aDebut, int aFin) {
  QTextCursor c(FDocument.get());
  c.setPosition(aDebut);
  c.setPosition(aFin, QTextCursor::KeepAnchor);
  c.removeSelectedText();
}

void TTexteRiche::InsererFragment(int aPosition, const QTextDocumentFragment& aFragment) {
  QTextCursor c(FDocument.get());
  c.setPosition(aPosition);
  c.insertFragment(aFragment);
}

int TTexteRiche::Taille() const { return FDocument->characterCount() - 1; }
