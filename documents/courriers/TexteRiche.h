// The letters' rich text: a QTextDocument with the small RTF subset letters
// use (fonts, sizes, bold, italic, underline, colours, paragraphs with
// alignment, left indent and tab stops, tabs and line breaks, page margins),
// a finder that folds ASCII letters only (« and accented letters match only
// themselves), and range editing. Texts in and out are Windows-1252.
#pragma once

#include <QTextDocument>
#include <QTextDocumentFragment>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TTexteRiche {
 public:
  TTexteRiche();
  ~TTexteRiche();
  TTexteRiche(const TTexteRiche&) = delete;
  TTexteRiche& operator=(const TTexteRiche&) = delete;

  QTextDocument& Document() { return *FDocument; }
  const QTextDocument& Document() const { return *FDocument; }

  void Vider();
  // Replaces the content; false (content emptied) when the bytes are not RTF.
  bool ChargerRTF(std::string_view aOctets);
  // The loaded bytes as they stand while neither the content nor the margins
  // changed (what this layer does not model, pictures, page headers, fields
  // and tables, survives a load and save); else the content written anew.
  std::string EnregistrerRTF() const;
  std::string EnregistrerHTML() const;
  // Paragraphs joined by CR LF.
  std::string TexteBrut() const;

  // Position (in document positions) of aTexte from aDepuis, -1 when absent.
  int Chercher(std::string_view aTexte, int aDepuis = 0) const;
  int Longueur(std::string_view aTexte) const;
  // Replaces the range by plain text (line breaks of any kind start a new
  // paragraph), in the format of the range's first character.
  void Remplacer(int aPosition, int aLongueur, std::string_view aTexte);
  // The same with a text already converted; answers its length in positions.
  int RemplacerTexte(int aPosition, int aLongueur, const QString& aTexte);
  QTextDocumentFragment Fragment(int aDebut, int aFin) const;
  void Supprimer(int aDebut, int aFin);
  void InsererFragment(int aPosition, const QTextDocumentFragment& aFragment);
  int Taille() const;  // last document position

  // Page margins in twips.
  int32_t MargeGauche = 1134, MargeHaut = 1134, MargeDroite = 1134, MargeBas = 1134;

 private:
  std::array<int32_t, 4> Marges() const { return {MargeGauche, MargeHaut, MargeDroite, MargeBas}; }

  std::unique_ptr<QTextDocument> FDocument;
  std::string FOriginal;  // the bytes last loaded
  bool FModifie = true;   // the content changed since
  std::array<int32_t, 4> FMargesOriginales{};
};

QString QStringDeCp1252(std::string_view aTexte);
std::string Cp1252DeQString(const QString& aTexte);
