// The code pages of a letter's bytes: what a font's \fcharset or \cpg, or
// the letter's \ansicpg, names, and the characters of its bytes there,
// decoded by the C library's iconv (UTF-8, 65001, is known here, its
// sequences put together by the reader). A reader keeps one: the descriptors and
// the single-byte pages' tables are made once, at their first byte.
#pragma once

#include <QString>
#include <array>
#include <map>
#include <memory>

namespace TexteRiche_detail {

class TPagesDeCode {
 public:
  TPagesDeCode();
  ~TPagesDeCode();
  TPagesDeCode(const TPagesDeCode&) = delete;
  TPagesDeCode& operator=(const TPagesDeCode&) = delete;

  // The code page of a font's character set (\fcharset): 0 for the ANSI
  // and default sets (the letter's own page), -1 for one none is known of.
  static int PageDuJeu(int aJeu);
  // Whether the page can be read here (1252 always).
  bool Connue(int aPage);
  // Shift-JIS, GBK, Korean, Big5, Johab: a lead byte then a trail byte.
  static bool DoubleOctet(int aPage);
  static bool OctetDeTete(int aPage, unsigned char b);
  // One byte's character, a pair's (lead byte, trail byte) on a
  // double-byte page; U+FFFD where the page has none.
  QString Caractere(int aPage, unsigned char b);
  QString Paire(int aPage, unsigned char aTete, unsigned char aSuite);

 private:
  struct TConvertisseur;
  TConvertisseur* Convertisseur(int aPage);
  std::map<int, std::unique_ptr<TConvertisseur>> FConvertisseurs;  // null: iconv lacks the page
  std::map<int, std::array<char16_t, 256>> FTables;
};

}  // namespace TexteRiche_detail
