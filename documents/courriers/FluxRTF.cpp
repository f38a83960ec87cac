/*
 * Finds text in a letter's RTF bytes and replaces it while the byte spans of the characters that
 * remain stay true. An edit starts from character positions: Remplacer passes its one range to
 * RemplacerTout, which turns the characters into byte ranges, and Appliquer rebuilds the bytes and
 * the character list together in one forward pass. Chercher only reads the list, and passes over
 * values put in by an edit because they are marked. A position found before an edit may no longer
 * hold after it.
 */
#include "documents/courriers/FluxRTF.h"

#include <algorithm>

#include "documents/courriers/JetonsRTF.h"
#include "documents/courriers/TexteRicheInterne.h"
#include "platform/Cp1252.h"

QString QStringDeCp1252(std::string_view aTexte) { return QString::fromStdString(Cp1252VersUtf8(aTexte)); }
std::string Cp1252DeQString(const QString& aTexte) { return Utf8VersCp1252(aTexte.toStdString()); }

namespace TexteRiche_detail {
// Each UTF-16 unit is escaped by itself; one that adds no bytes gets no character either, so no
// character made here has an empty span.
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

void Decaler(TCaractereRTF& c, long aDecalage) {
  c.Debut = static_cast<uint32_t>(static_cast<long>(c.Debut) + aDecalage);
  c.Fin = static_cast<uint32_t>(static_cast<long>(c.Fin) + aDecalage);
  if (c.AvecBordLigne) c.BordLigne = static_cast<uint32_t>(static_cast<long>(c.BordLigne) + aDecalage);
}

// A character without bytes is inside only strictly between the bounds: for bytes 10 to 20, one at
// 15 goes, one at 10 or 20 stays, so a table frame touching the range survives.
bool DansPlage(const TCaractereRTF& c, size_t d, size_t f) {
  if (c.Fin > c.Debut) return c.Debut >= d && c.Fin <= f;
  return c.Debut > d && c.Debut < f;
}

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
    // Measured from the output's end after the copy, so it takes in every earlier replacement: if
    // 10 source bytes have become 14, the characters move by 4.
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
}  // namespace TexteRiche_detail

int TFluxRTF::Longueur(std::string_view aTexte) { return static_cast<int>(QStringDeCp1252(aTexte).size()); }

// Tries each start in turn and returns the first match; a merged value or a character without
// bytes breaks it, so a match never runs across a table frame.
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
    // lFinPrecedente starts at 0, so a negative position is skipped like an overlap: after {5, 3}
    // it is 8, and {6, 2} is dropped without any report.
    if (x.Position < lFinPrecedente || x.Longueur <= 0 ||
        static_cast<size_t>(x.Position) + static_cast<size_t>(x.Longueur) > Caracteres.size())
      continue;
    lFinPrecedente = x.Position + x.Longueur;
    bool lPremier = true;
    for (int i = x.Position; i < x.Position + x.Longueur; ++i) {
      const TCaractereRTF& c = Caracteres[static_cast<size_t>(i)];
      if (c.Fin == c.Debut) continue;
      // One replacement per character, not one for the whole range, keeps the control words
      // between them: of three characters with bytes the first takes the whole value and the other
      // two become nothing.
      r.push_back({c.Debut, c.Fin, lPremier ? FluxDeTexte(Paragraphes(QStringDeCp1252(x.Valeur)), true) : TFluxRTF{}});
      lPremier = false;
    }
  }
  Appliquer(*this, std::move(r));
}
