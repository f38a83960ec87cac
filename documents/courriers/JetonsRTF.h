// RTF tokens and escaping. LireJeton cuts the bytes into tokens (text
// byte, control word with its parameter and delimiter, control symbol,
// brace; \bin data is one token), never reading past the end. Joindre
// appends bytes so that a control word is never extended by what follows
// it. EchapperCaractere writes one character as RTF text: Windows-1252 as
// \'hh, others as \u in a group of their own, \t, line and paragraph
// separators as their words; other control characters are dropped.
#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace TexteRiche_detail {
inline bool EstLettre(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool EstChiffre(char c) { return c >= '0' && c <= '9'; }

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

// A hex digit's value, -1 when c is none.
int Hexa(char c);
// The token at i (< size).
TJeton LireJeton(std::string_view s, size_t i);

// True when the bytes end with a control word that has no delimiter: a
// letter, digit, hyphen or space written next would extend or end it.
bool FinitParMotSansDelimiteur(std::string_view s);
// Appends a piece of bytes, with a space between a control word and what
// would otherwise be read as part of it; aDelimiteur: the piece's first byte
// is a space that ended a control word where it came from.
void Joindre(std::string& aSortie, std::string_view aMorceau, bool aDelimiteur = false);

void EchapperCaractere(char16_t u, std::string& r);
void EchapperTexte(const QString& t, std::string& r);
// Line breaks of any kind as one paragraph separator.
QString Paragraphes(QString t);

// Control words that stand for characters: dropped with the text they make.
bool MotDeCaractere(std::string_view m);
}  // namespace TexteRiche_detail
