/*
 * Copies a stretch of an RTF byte stream together with the characters that point into it, and puts
 * copies in the stretch's place, for a run of characters or for a whole table row. Each copy is
 * built as a group with balanced braces, so copies can follow one another. After them comes what
 * the stretch held of groups reaching past it, so the bytes that follow still find their braces.
 * For a row, LigneDeTable gives the two indices that CopieLigne and RemplacerLigneParCopies take.
 * Whenever bytes move, the characters' offsets have to move with them.
 */
#include "documents/courriers/CopiesRTF.h"

#include <algorithm>
#include <vector>

#include "documents/courriers/JetonsRTF.h"
#include "documents/courriers/TexteRicheInterne.h"

namespace TexteRiche_detail {
// Closing braces whose group opened before d are dropped, groups still open at f are closed, and
// aSuite follows them inside the outer group. The bytes }abc{\b x become {abc{\b x}, then aSuite,
// then }.
TFluxRTF CopieOctets(const TFluxRTF& aFlux, size_t d, size_t f, int aPremier, int aFin, std::string_view aSuite) {
  TFluxRTF lInterieur;
  lInterieur.Octets = aFlux.Octets.substr(d, f > d ? f - d : 0);
  const uint32_t n = static_cast<uint32_t>(lInterieur.Octets.size());
  for (int i = aPremier; i < aFin; ++i) {
    TCaractereRTF c = aFlux.Caracteres[static_cast<size_t>(i)];
    // Offsets outside the cut are clamped to it: with d = 100 and 50 bytes cut, a character at 90
    // to 170 becomes 0 to 50.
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
  // Measured after Joindre, so that anything it adds before the bytes is counted in the shift.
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
    // Cutting the view at f keeps a token from running into the bytes after the range, while its
    // offsets still count from the start of s.
    lJetons.push_back(LireJeton(s.substr(0, f), i));
    i = lJetons.back().Fin;
  }
  // Tokens inside a pair of braces of the range: counted once per pair.
  std::vector<int> lCouverture(lJetons.size() + 1, 0);
  std::vector<size_t> lPile;
  for (size_t i = 0; i < lJetons.size(); ++i) {
    if (lJetons[i].Genre == GenreJeton::Ouvre) lPile.push_back(i);
    if (lJetons[i].Genre == GenreJeton::Ferme && !lPile.empty()) {
      // Marks the pair's first token and the one after its last, for the running sum below. The
      // tokens a { b } } give sums 0 1 1 1 0: the pair is skipped, braces included, and the last
      // brace stays.
      ++lCouverture[lPile.back()];
      --lCouverture[i + 1];
      lPile.pop_back();
    }
  }
  std::string r;
  for (size_t i = 0, n = 0; i < lJetons.size(); ++i) {
    n += static_cast<size_t>(lCouverture[i]);
    const TJeton& j = lJetons[i];
    // Text and symbols are content the copies replace; kept here, they would appear again after
    // them.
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
    // Taken before the append: after a first copy of 40 bytes, the second's characters shift by
    // 40.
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
  // Starts at the previous character's end rather than the first one's start, so the formatting
  // words between them go into the copy. An empty range is allowed and gives just a paragraph
  // mark.
  const size_t d =
      aDebut > 0 ? Caracteres[static_cast<size_t>(aDebut - 1)].Fin : (Caracteres.empty() ? 0 : Caracteres[0].Debut);
  const size_t f = aFin < static_cast<int>(Caracteres.size()) ? Caracteres[static_cast<size_t>(aFin)].Debut
                   : aFin > aDebut                            ? Caracteres[static_cast<size_t>(aFin - 1)].Fin
                                                              : d;
  TFluxRTF r = CopieOctets(*this, d, f, aDebut, aFin, "\\par ");
  // The copy ends with \par, a space and the closing brace, 6 bytes; the added mark covers the
  // first 5.
  const uint32_t p = static_cast<uint32_t>(r.Octets.size() - 6);
  r.Caracteres.push_back({QChar::ParagraphSeparator, p, p + 5, true});
  return r;
}

bool TFluxRTF::RemplacerParCopies(int aDebut, int aFin, const std::vector<TFluxRTF>& aCopies) {
  using namespace TexteRiche_detail;
  if (aDebut < 0 || aFin > static_cast<int>(Caracteres.size()) || aDebut >= aFin) return false;
  // Narrower than in Copie: formatting words before the first character stay in place, ahead of
  // the copies.
  const size_t d = Caracteres[static_cast<size_t>(aDebut)].Debut;
  const size_t f = Caracteres[static_cast<size_t>(aFin - 1)].Fin;
  if (f <= d) return false;
  for (int i = aDebut; i < aFin; ++i) {
    const TCaractereRTF& c = Caracteres[static_cast<size_t>(i)];
    // A character with bytes outside [d, f) would be cut in two; refusing here leaves the stream
    // unchanged.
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
  // The nearest row edge going back from the range's end must not lie after aDebut. With edges at
  // 10 and 18, range [12, 15) gives 10 and 18, while [8, 12) meets 10 inside itself and fails.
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
  // BordLigne only means something where AvecBordLigne is set, as it is at the indices
  // LigneDeTable returns. The character at aSuivant marks the end and is not copied.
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
  // No formatting words in the skeleton here, only braces, since row words would start another
  // row.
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
  // How far the rest moved, negative when the copies are shorter than the row: if it began at 500
  // and now begins at 620, each later character shifts by 120.
  const long lDecalage = static_cast<long>(r.Octets.size() - lReste.size()) - static_cast<long>(f);
  for (size_t i = static_cast<size_t>(aSuivant); i < Caracteres.size(); ++i) {
    TCaractereRTF c = Caracteres[i];
    Decaler(c, lDecalage);
    r.Caracteres.push_back(c);
  }
  *this = std::move(r);
}
