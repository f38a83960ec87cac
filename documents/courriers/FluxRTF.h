// A letter's bytes and the characters of its body, for the merge. The
// bytes are the letter as stored; each character the reader showed in the
// body keeps the span of bytes that makes it, so that an edit (a marker
// replaced, a block or a table row copied) touches those bytes alone and
// everything else goes through byte for byte. The spans come from the
// reader (TTexteRiche::Flux); every edit here keeps them true. Texts in and
// out are Windows-1252; the finder folds ASCII letters only.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One visible character of the body and the source bytes that make it.
// A character with an empty span is structure of the view (table frames).
struct TCaractereRTF {
  char16_t C = 0;
  uint32_t Debut = 0, Fin = 0;
  bool Valeur = false;  // put in by a merge: never part of a marker
  // A table row's boundary in the bytes, on the structure character that
  // opens the row's first cell (where the row starts) or ends its table
  // (where the table's last row ends).
  bool AvecBordLigne = false;
  uint32_t BordLigne = 0;
};

// A letter's RTF bytes with the characters of its body, for the merge: finds
// markers among the characters and edits the bytes around them, so that
// everything else goes through byte for byte.
class TFluxRTF {
 public:
  std::string Octets;
  std::vector<TCaractereRTF> Caracteres;

  // Position of aTexte among the characters from aDepuis, -1 when absent;
  // characters put in by the merge never match.
  int Chercher(std::string_view aTexte, int aDepuis = 0) const;
  static int Longueur(std::string_view aTexte);
  // Replaces characters [aPosition, aPosition + aLongueur) by a value, written
  // as RTF text in the formatting of the first of them (a line break of any
  // kind starts a paragraph); the control words between them stay.
  void Remplacer(int aPosition, int aLongueur, std::string_view aValeur);
  // The bytes between characters aDebut and aFin (aFin excluded) as a group of
  // their own with a paragraph mark at its end: braces that do not pair up
  // inside are dropped or closed.
  TFluxRTF Copie(int aDebut, int aFin) const;
  // Replaces characters [aDebut, aFin) and what lies between them by the
  // copies, one after the other; the braces and formatting words of the range
  // that belong to groups around it stay. False (nothing changed) when the
  // range's bytes are not in the order of its characters.
  bool RemplacerParCopies(int aDebut, int aFin, const std::vector<TFluxRTF>& aCopies);
  // Replaces characters [aDebut, aFin) by a value each, all in one pass
  // (ranges in any order, not overlapping).
  struct TRemplacementTexte {
    int Position, Longueur;
    std::string Valeur;
  };
  void RemplacerTout(std::vector<TRemplacementTexte> aRemplacements);

  // The table row that holds characters [aDebut, aFin) whole: the indexes of
  // the characters that bound it (its first cell's start, the next row's or
  // the table's end); false when the range is not inside one row.
  bool LigneDeTable(int aDebut, int aFin, int& aPremier, int& aSuivant) const;
  // The row's bytes as a group of their own, with its characters.
  TFluxRTF CopieLigne(int aPremier, int aSuivant) const;
  // Replaces the row by the copies, one after the other.
  void RemplacerLigneParCopies(int aPremier, int aSuivant, const std::vector<TFluxRTF>& aCopies);
};

QString QStringDeCp1252(std::string_view aTexte);
std::string Cp1252DeQString(const QString& aTexte);
