/*
 * Fills gaps in the text layer of a PDF in place: glyphs of embedded TrueType subsets that have no
 * ToUnicode entry get one when they can be recognised as a character above U+FFFF. Each suitable
 * font's map and subset are parsed, then the unmapped glyphs are compared by advance and by drawn
 * outline with those of the installed font whose name table has the same bytes. Accepted matches
 * are written as bfchar blocks just before the map's last endcmap. Doubt means no entry: an
 * ambiguous glyph or an unreadable map is left as it was. The result goes to a temporary file,
 * which is read back before it replaces the PDF.
 */
#include "documents/print/CoucheTextePdf.h"

#include <unistd.h>

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <string_view>
#include <utility>
#include <vector>

namespace CoucheTextePdf_detail {

// The subsets' unit: Qt scales every glyph to a 2048-unit em.
constexpr double UnitesSubset = 2048;

// Big-endian read. The caller must have checked that p + 1 is in range. The unsigned casts keep
// bytes from 0x80 up from turning negative: 01 F4 gives 500.
uint32_t Lire16(std::string_view d, size_t p) {
  return static_cast<uint32_t>(static_cast<unsigned char>(d[p]) << 8 | static_cast<unsigned char>(d[p + 1]));
}
uint32_t Lire32(std::string_view d, size_t p) { return Lire16(d, p) << 16 | Lire16(d, p + 2); }

// An embedded TrueType font's tables, as far as they are needed here.
struct TSubset {
  // The views in Tables point into this string, so it must not change after Lire(), and a copied
  // TSubset would still look into the original.
  std::string Donnees;
  std::map<std::string, std::string_view> Tables;
  // Metriques counts the full hmtx records; glyphs past them share the last one.
  uint32_t NombreGlyphes = 0, Metriques = 0;
  bool LocaLongue = false;

  // Does the bounds checks that let Avance and Contour index hmtx and loca directly. Call it once
  // Donnees is set, and use neither of them if it returns false.
  bool Lire() {
    std::string_view d(Donnees);
    if (d.size() < 12) return false;
    const uint32_t n = Lire16(d, 4);
    // The directory holds n records of 16 bytes after a 12-byte header.
    if (d.size() < 12 + 16 * static_cast<size_t>(n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      const size_t e = 12 + 16 * static_cast<size_t>(i);
      const uint32_t lDebut = Lire32(d, e + 8), lLongueur = Lire32(d, e + 12);
      // The length is compared with what remains after the start, because adding two 32-bit values
      // could wrap and pass the test.
      if (lDebut > d.size() || lLongueur > d.size() - lDebut) return false;
      Tables[std::string(d.substr(e, 4))] = d.substr(lDebut, lLongueur);
    }
    // The name table is not parsed, but CompleterCoucheTextePdf needs its bytes to find the
    // installed font.
    for (const char* t : {"head", "maxp", "hhea", "hmtx", "loca", "glyf", "name"})
      if (!Tables.count(t)) return false;
    if (Tables["head"].size() < 54 || Tables["maxp"].size() < 6 || Tables["hhea"].size() < 36) return false;
    LocaLongue = Lire16(Tables["head"], 50) != 0;
    NombreGlyphes = Lire16(Tables["maxp"], 4);
    Metriques = Lire16(Tables["hhea"], 34);
    // loca needs one offset more than there are glyphs, since glyph g ends where g + 1 begins.
    // Metriques above zero keeps Avance's Metriques - 1 from wrapping.
    return NombreGlyphes > 0 && Metriques > 0 && Metriques <= NombreGlyphes &&
           Tables["loca"].size() >= (NombreGlyphes + 1) * (LocaLongue ? 4u : 2u) &&
           Tables["hmtx"].size() >= 4 * static_cast<size_t>(Metriques);
  }

  // With 3 records, glyph 7 uses record 2, at byte 8.
  uint32_t Avance(uint32_t g) const { return Lire16(Tables.at("hmtx"), 4 * std::min(g, Metriques - 1)); }

  // A simple glyph's outline, y downwards as QRawFont gives it; nullopt when
  // empty, composite or damaged.
  std::optional<QPainterPath> Contour(uint32_t g) const {
    const std::string_view lLoca = Tables.at("loca"), lGlyf = Tables.at("glyf");
    // The short form of loca stores half offsets, so a stored 150 means byte 300.
    const size_t a = LocaLongue ? Lire32(lLoca, 4 * g) : 2 * Lire16(lLoca, 2 * g);
    const size_t b = LocaLongue ? Lire32(lLoca, 4 * g + 4) : 2 * Lire16(lLoca, 2 * g + 2);
    // Equal offsets mark an empty glyph, and anything under 10 bytes can't hold the glyph header.
    if (b <= a || b > lGlyf.size() || b - a < 10) return std::nullopt;
    const std::string_view d = lGlyf.substr(a, b - a);
    // The count is signed: FFFF reads as -1, which marks a composite glyph.
    const int lContours = static_cast<int16_t>(Lire16(d, 0));
    if (lContours <= 0) return std::nullopt;
    size_t p = 10;
    std::vector<uint32_t> lFins;
    for (int i = 0; i < lContours; ++i, p += 2) {
      if (p + 2 > d.size()) return std::nullopt;
      lFins.push_back(Lire16(d, p));
      // Strictly rising end points give every contour at least one point, so the modulo by m below
      // never divides by zero.
      if (i > 0 && lFins[i] <= lFins[i - 1]) return std::nullopt;
    }
    if (p + 2 > d.size()) return std::nullopt;
    p += 2 + Lire16(d, p);  // instructions
    const size_t n = lFins.back() + 1;
    std::vector<uint8_t> lDrapeaux;
    while (lDrapeaux.size() < n) {
      if (p >= d.size()) return std::nullopt;
      const uint8_t f = static_cast<uint8_t>(d[p++]);
      // Bit 8 means a repeat count follows: a count of 3 stands for four points with the same
      // flags. The loop below stops at n even if the count runs past it.
      size_t lFois = 1;
      if (f & 8) {
        if (p >= d.size()) return std::nullopt;
        lFois += static_cast<uint8_t>(d[p++]);
      }
      for (size_t k = 0; k < lFois && lDrapeaux.size() < n; ++k) lDrapeaux.push_back(f);
    }
    std::vector<QPointF> lPoints(n);
    // All x deltas are stored before all y deltas, hence two passes over the points with p running
    // on.
    for (int axe = 0; axe < 2; ++axe) {
      // With the short bit set, the delta is one byte and lMeme gives its sign. Without it, lMeme
      // means the coordinate repeats and no byte is read; otherwise a signed 16-bit delta follows.
      const uint8_t lCourt = axe == 0 ? 2 : 4, lMeme = axe == 0 ? 16 : 32;
      int v = 0;
      for (size_t i = 0; i < n; ++i) {
        const uint8_t f = lDrapeaux[i];
        if (f & lCourt) {
          if (p >= d.size()) return std::nullopt;
          const int x = static_cast<uint8_t>(d[p++]);
          v += (f & lMeme) ? x : -x;
        } else if (!(f & lMeme)) {
          if (p + 2 > d.size()) return std::nullopt;
          v += static_cast<int16_t>(Lire16(d, p));
          p += 2;
        }
        if (axe == 0)
          lPoints[i].setX(v);
        else
          lPoints[i].setY(-v);
      }
    }
    QPainterPath lChemin;
    size_t lDebut = 0;
    for (uint32_t lFin : lFins) {
      const size_t m = lFin + 1 - lDebut;
      auto lPoint = [&](size_t k) { return lPoints[lDebut + k % m]; };
      auto lSur = [&](size_t k) { return (lDrapeaux[lDebut + k % m] & 1) != 0; };
      // Start on an on-curve point (or between two off-curve ones).
      size_t s = 0;
      while (s < m && !lSur(s)) ++s;
      const QPointF lDepart = s < m ? lPoint(s) : (lPoint(0) + lPoint(1)) / 2;
      if (s == m) s = 0;
      lChemin.moveTo(lDepart);
      std::optional<QPointF> lControle;
      for (size_t k = 1; k <= m; ++k) {
        const QPointF q = lPoint(s + k);
        const bool lEstSur = k == m ? true : lSur(s + k);
        const QPointF lCible = k == m ? lDepart : q;
        if (lEstSur) {
          if (lControle)
            lChemin.quadTo(*lControle, lCible);
          else
            lChemin.lineTo(lCible);
          lControle.reset();
        } else {
          // Two off-curve points in a row imply an on-curve point halfway: controls at (0,0) and
          // (10,0) join at (5,0).
          if (lControle) lChemin.quadTo(*lControle, (*lControle + q) / 2);
          lControle = q;
        }
      }
      lChemin.closeSubpath();
      lDebut = lFin + 1;
    }
    return lChemin;
  }
};

// Two outlines are the same glyph when their pictures at a small size agree
// but for their edges.
bool MemeDessin(const QPainterPath& a, const QPainterPath& b) {
  // Both outlines are drawn in their common rectangle with one scale and origin, so a difference
  // in size or position shows up as differing pixels.
  const QRectF r = a.boundingRect().united(b.boundingRect());
  if (r.width() <= 0 || r.height() <= 0) return false;
  constexpr int lTaille = 64;
  // Leaves a 2-pixel margin on each side: 1200 units across become 60 pixels, or 0.05 pixel per
  // unit.
  const double lEchelle = (lTaille - 4) / std::max(r.width(), r.height());
  auto lImage = [&](const QPainterPath& c) {
    QImage i(lTaille, lTaille, QImage::Format_Grayscale8);
    i.fill(0);
    QPainter p(&i);
    p.translate(2, 2);
    p.scale(lEchelle, lEchelle);
    // Painter transforms apply to the path in reverse order: first it moves to the origin, then it
    // is scaled, then shifted by the margin.
    p.translate(-r.topLeft());
    p.fillPath(c, Qt::white);
    p.end();
    return i;
  };
  const QImage x = lImage(a), y = lImage(b);
  int lEncre = 0, lEcarts = 0;
  for (int j = 0; j < lTaille; ++j) {
    const uchar *u = x.constScanLine(j), *v = y.constScanLine(j);
    for (int i = 0; i < lTaille; ++i) {
      if (u[i] || v[i]) ++lEncre;
      if (u[i] != v[i]) ++lEcarts;
    }
  }
  // Pixels inked in either picture form the base, and 2% of them may differ: 1000 inked pixels
  // allow 20. Two blank pictures don't count as equal.
  return lEncre > 0 && lEcarts * 50 <= lEncre;
}

// A character's glyph in an installed font: its outline and advance in the
// subsets' unit.
struct TGlyphe {
  char32_t Caractere;
  QPainterPath Contour;
  // Negative when Qt gave no advance; EntreesManquantes then passes over the glyph.
  double Avance;
};

// The installed fonts, each by its name table (which a subset carries as it is).
std::vector<std::pair<QByteArray, QRawFont>> PolicesInstallees() {
  std::vector<std::pair<QByteArray, QRawFont>> r;
  for (const QString& f : QFontDatabase::families())
    for (const QString& s : QFontDatabase::styles(f)) {
      QRawFont lPolice = QRawFont::fromFont(QFontDatabase::font(f, s, 12));
      if (!lPolice.isValid()) continue;
      // At this pixel size, paths and advances come out in the subsets' unit and can be compared
      // with them directly. The size of 12 above has no further effect.
      lPolice.setPixelSize(UnitesSubset);
      r.emplace_back(lPolice.fontTable("name"), lPolice);
    }
  return r;
}

std::vector<TGlyphe> Glyphes(const QRawFont& aPolice, const std::set<char32_t>& aCaracteres) {
  std::vector<TGlyphe> r;
  for (char32_t c : aCaracteres) {
    // Keeps only characters that need a surrogate pair, which EntreesCarte relies on.
    if (c <= 0xFFFF || !aPolice.supportsCharacter(static_cast<uint>(c))) continue;
    const QList<quint32> g = aPolice.glyphIndexesForString(QString::fromUcs4(&c, 1));
    // A character must give exactly one glyph, and index 0 is the missing-glyph shape.
    if (g.size() != 1 || g[0] == 0) continue;
    const QList<QPointF> a = aPolice.advancesForGlyphIndexes(g, QRawFont::UseDesignMetrics);
    r.push_back({c, aPolice.pathForGlyph(g[0]), a.isEmpty() ? -1 : a[0].x()});
  }
  return r;
}

// The codes a ToUnicode map gives an entry; nullopt for a map this does not
// read (two-byte codes only, as Qt writes them).
std::optional<std::set<uint32_t>> CodesLus(const std::string& aCarte) {
  // Splits the map into tokens, then walks the bfchar and bfrange blocks, keeping the codes and
  // not their values. A map that can't be followed is refused whole, because codes overlooked in
  // it would look missing and get a second entry.
  std::set<uint32_t> r;
  std::vector<std::string> lJetons;
  for (size_t i = 0; i < aCarte.size();) {
    const char c = aCarte[i];
    if (c == '<' || c == '[' || c == ']') {
      if (c != '<') {
        lJetons.emplace_back(1, c);
        ++i;
        continue;
      }
      const size_t f = aCarte.find('>', i);
      if (f == std::string::npos) return std::nullopt;
      // Hex strings keep their angle brackets, which is how lCode and lValeur tell them from
      // words.
      lJetons.push_back(aCarte.substr(i, f + 1 - i));
      i = f + 1;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else {
      size_t f = i;
      while (f < aCarte.size() && !std::isspace(static_cast<unsigned char>(aCarte[f])) && aCarte[f] != '<' &&
             aCarte[f] != '[')
        ++f;
      lJetons.push_back(aCarte.substr(i, f - i));
      i = f;
    }
  }
  auto lCode = [](const std::string& t) -> std::optional<uint32_t> {
    // Four hex digits and two brackets make six characters: <00A3> gives 163.
    if (t.size() != 6 || t.front() != '<') return std::nullopt;
    uint32_t v = 0;
    for (size_t k = 1; k < 5; ++k) {
      const char h = static_cast<char>(std::tolower(static_cast<unsigned char>(t[k])));
      if (!std::isxdigit(static_cast<unsigned char>(h))) return std::nullopt;
      v = v * 16 + static_cast<uint32_t>(h <= '9' ? h - '0' : h - 'a' + 10);
    }
    return v;
  };
  auto lValeur = [](const std::string& t) { return t.size() >= 2 && t.front() == '<'; };
  for (size_t i = 0; i < lJetons.size(); ++i) {
    if (lJetons[i] == "beginbfchar") {
      // Steps over code and value pairs, and ends on endbfchar, so the outer loop carries on after
      // it.
      for (++i; i < lJetons.size() && lJetons[i] != "endbfchar"; i += 2) {
        const auto a = lCode(lJetons[i]);
        if (!a || i + 1 >= lJetons.size() || !lValeur(lJetons[i + 1])) return std::nullopt;
        r.insert(*a);
      }
      if (i >= lJetons.size()) return std::nullopt;
    } else if (lJetons[i] == "beginbfrange") {
      for (++i; i < lJetons.size() && lJetons[i] != "endbfrange";) {
        const auto a = lCode(lJetons[i]);
        const auto b = i + 1 < lJetons.size() ? lCode(lJetons[i + 1]) : std::nullopt;
        if (!a || !b || *b < *a || i + 2 >= lJetons.size()) return std::nullopt;
        i += 2;
        if (lJetons[i] == "[") {
          uint32_t n = 0;
          for (++i; i < lJetons.size() && lJetons[i] != "]"; ++i, ++n)
            if (!lValeur(lJetons[i])) return std::nullopt;
          // An array must hold one value per code: <0003> <0005> needs three.
          if (i >= lJetons.size() || n != *b - *a + 1) return std::nullopt;
          ++i;
        } else if (lValeur(lJetons[i])) {
          ++i;
        } else {
          return std::nullopt;
        }
        // lCode yields at most FFFF, so k can't wrap and the loop is bounded.
        for (uint32_t k = *a; k <= *b; ++k) r.insert(k);
      }
      if (i >= lJetons.size()) return std::nullopt;
    } else if (lJetons[i] == "begincidchar" || lJetons[i] == "begincidrange" || lJetons[i] == "usecmap") {
      return std::nullopt;
    }
  }
  return r;
}

std::string Hex(uint32_t v, int aChiffres) {
  char s[16];
  std::snprintf(s, sizeof s, "%0*X", aChiffres, v);
  return s;
}

// The entries to add to one font's map, code to character.
std::map<uint32_t, char32_t> EntreesManquantes(const TSubset& aSubset, const std::set<uint32_t>& aLus,
                                               const std::vector<TGlyphe>& aGlyphes) {
  // Glyph indexes serve directly as codes here, which holds only because the caller accepts fonts
  // with identity encodings alone. Glyph 0, the missing-glyph shape, is left out.
  std::map<uint32_t, char32_t> r;
  std::map<char32_t, int> lFois;
  for (uint32_t g = 1; g < aSubset.NombreGlyphes; ++g) {
    if (aLus.count(g)) continue;
    const std::optional<QPainterPath> c = aSubset.Contour(g);
    if (!c) continue;
    std::set<char32_t> lTrouves;
    for (const TGlyphe& x : aGlyphes)
      if (x.Avance >= 0 && std::abs(x.Avance - aSubset.Avance(g)) <= 2 && MemeDessin(*c, x.Contour))
        lTrouves.insert(x.Caractere);
    // A glyph that looks like several characters, or like none, gets no entry.
    if (lTrouves.size() != 1) continue;
    r[g] = *lTrouves.begin();
    ++lFois[*lTrouves.begin()];
  }
  // A character claimed by more than one glyph is dropped for all of them: if glyphs 5 and 9 both
  // match U+1F600, neither is kept.
  for (auto i = r.begin(); i != r.end();) i = lFois[i->second] > 1 ? r.erase(i) : std::next(i);
  return r;
}

std::string EntreesCarte(const std::map<uint32_t, char32_t>& aEntrees) {
  std::string r;
  auto i = aEntrees.begin();
  while (i != aEntrees.end()) {
    std::string lBloc;
    int n = 0;
    // A CMap block may hold at most 100 entries, so 250 come out as blocks of 100, 100 and 50.
    for (; i != aEntrees.end() && n < 100; ++i, ++n) {
      // Values are written in UTF-16. U+1F600 less 0x10000 is F600; its upper bits give D83D and
      // its lower ten DE00, so glyph 5 yields <0005> <D83DDE00>. A character up to U+FFFF would
      // wrap here.
      const char32_t c = i->second - 0x10000;
      lBloc += "<" + Hex(i->first, 4) + "> <" + Hex(0xD800 + (c >> 10), 4) + Hex(0xDC00 + (c & 0x3FF), 4) + ">\n";
    }
    r += std::to_string(n) + " beginbfchar\n" + lBloc + "endbfchar\n";
  }
  return r;
}

std::string Texte(QPDFObjectHandle aFlux) {
  // Decodes the stream's filters. Data that can't be decoded throws, which ends the whole run in
  // CompleterCoucheTextePdf's catch.
  const std::shared_ptr<Buffer> b = aFlux.getStreamData(qpdf_dl_generalized);
  return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

}  // namespace CoucheTextePdf_detail

// Returns true only once the file has been replaced. False covers both nothing to add and failure,
// and leaves aPdf as it was.
bool CompleterCoucheTextePdf(const std::string& aPdf, const std::set<char32_t>& aCaracteres) {
  using namespace CoucheTextePdf_detail;
  // The set is sorted, so its last element alone shows whether any character lies above U+FFFF.
  if (aCaracteres.empty() || *aCaracteres.rbegin() <= 0xFFFF) return false;
  std::string lTemporaire;
  try {
    QPDF q;
    q.setSuppressWarnings(true);
    // Without recovery a damaged PDF throws, instead of being rewritten from a guessed structure.
    q.setAttemptRecovery(false);
    q.processFile(aPdf.c_str());
    // Loaded at the first font with a gap and then reused, because going through every installed
    // style is slow.
    std::optional<std::vector<std::pair<QByteArray, QRawFont>>> lInstallees;
    bool lChange = false;
    for (QPDFObjectHandle f : q.getAllObjects()) {
      // Identity-H here and the identity CIDToGIDMap below make each two-byte code equal to the
      // glyph index in the subset.
      if (!f.isDictionaryOfType("/Font", "/Type0") || !f.getKey("/Encoding").isNameAndEquals("/Identity-H")) continue;
      QPDFObjectHandle lCarte = f.getKey("/ToUnicode"), lDescendants = f.getKey("/DescendantFonts");
      if (!lCarte.isStream() || !lDescendants.isArray() || lDescendants.getArrayNItems() != 1) continue;
      QPDFObjectHandle lCid = lDescendants.getArrayItem(0);
      if (!lCid.isDictionaryOfType("/Font", "/CIDFontType2") ||
          !lCid.getKey("/CIDToGIDMap").isNameAndEquals("/Identity"))
        continue;
      QPDFObjectHandle lDescripteur = lCid.getKey("/FontDescriptor");
      if (!lDescripteur.isDictionary() || !lDescripteur.getKey("/FontFile2").isStream()) continue;
      std::string lTexteCarte = Texte(lCarte);
      const std::optional<std::set<uint32_t>> lLus = CodesLus(lTexteCarte);
      const size_t lFin = lTexteCarte.rfind("endcmap");
      if (!lLus || lFin == std::string::npos) continue;
      TSubset s;
      s.Donnees = Texte(lDescripteur.getKey("/FontFile2"));
      if (!s.Lire()) continue;
      bool lManque = false;
      // One unmapped glyph is enough to go on; a complete map avoids loading the installed fonts.
      for (uint32_t g = 1; g < s.NombreGlyphes && !lManque; ++g) lManque = !lLus->count(g);
      if (!lManque) continue;
      if (!lInstallees) lInstallees = PolicesInstallees();
      const std::string_view lNom = s.Tables["name"];
      for (const auto& [n, lPolice] : *lInstallees) {
        if (std::string_view(n.constData(), static_cast<size_t>(n.size())) != lNom) continue;
        const std::map<uint32_t, char32_t> e = EntreesManquantes(s, *lLus, Glyphes(lPolice, aCaracteres));
        if (e.empty()) break;
        lTexteCarte.insert(lFin, EntreesCarte(e));
        // The new data is plain text, so the old filter and its parameters are replaced by null;
        // left in place, they would make readers decode it wrongly.
        lCarte.replaceStreamData(lTexteCarte, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        lChange = true;
        break;
      }
    }
    if (!lChange) return false;
    // The temporary file sits beside the PDF, so the rename stays on one file system and swaps the
    // file in a single step.
    std::string lModele = aPdf + ".XXXXXX";
    const int lDescr = mkstemp(lModele.data());
    if (lDescr < 0) return false;
    close(lDescr);
    // Set only after mkstemp has succeeded, so the catch block removes nothing but a file created
    // here.
    lTemporaire = lModele;
    {
      // The inner scope destroys the writer, closing its file before it is read back.
      QPDFWriter w(q, lTemporaire.c_str());
      w.write();
    }
    // A copy cut short (a full disk) never takes the place of the file as Qt wrote it.
    QPDF lRelu;
    lRelu.setSuppressWarnings(true);
    lRelu.setAttemptRecovery(false);
    lRelu.processFile(lTemporaire.c_str());
    lRelu.getAllObjects();
    // mkstemp gives access to the owner only, so the PDF's own permissions are copied before the
    // swap.
    std::filesystem::permissions(lTemporaire, std::filesystem::status(aPdf).permissions());
    std::filesystem::rename(lTemporaire, aPdf);
    return true;
  } catch (const std::exception&) {
    std::error_code e;
    // The error_code overload reports failure without throwing out of the handler.
    if (!lTemporaire.empty()) std::filesystem::remove(lTemporaire, e);
    return false;
  }
}
