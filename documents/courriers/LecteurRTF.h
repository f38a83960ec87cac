// The reader: a letter's RTF bytes to its view. LireRTF fills the letter's
// body, header and footer documents and its structure (fonts, margins,
// paper, where the body starts) from the bytes, and says for each body
// character of the view the bytes that make it, for the merge and the
// carry-back of edits. What the view shows of each control word is the
// reader's tables: MotsFormats in LecteurRTFInterne.h, the destinations' and
// the other words' in LecteurRTF.cpp; a paragraph's style (\sN) gives the
// words of that table its style and the styles it is based on hold, before
// the paragraph's own, and \plain the style's characters. Words it does not
// know are skipped, destinations it does not show (\*, fields'
// instructions...) are read past, and groups nested past a bound count
// without a state. A list label the letter writes (\listtext) prints as its
// level in the list table says: the level's characters over the
// paragraph's, a bullet level's own text (\leveltext) in place of the
// label's bytes, followed by what the level puts after it. An embedded
// object shows what the word processor shows for it (\result), never its
// data. A symbol font's byte shows as the character it stands for, in a
// face that has it. A letter in UTF-8 (\ansicpg65001) is read as such.
// Line breaks are no text, also between a group's brace and its \*.
// A field's result shows as text; \chpgn is the page number; a PAGE field's is each
// page's number in the header and footer (in the body, the print reads the
// letter again with the values its page fields are to show), a HYPERLINK field's to the web or
// to mail is a link (an anchor to its address: the HTML export's <a href>). Never throws nor reads past the bytes, whatever they hold.
#pragma once

#include <QColor>
#include <QTextCharFormat>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "documents/courriers/FluxRTF.h"

class QTextTable;
class TTexteRiche;

namespace TexteRiche_detail {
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

// What the reader found besides the documents it filled.
struct TVueLue {
  // Document positions of the body's characters and their spans.
  std::vector<std::pair<int, TCaractereRTF>> Positions;
  std::vector<TLigneLue> Lignes;
  std::vector<QColor> Couleurs;  // the colour table
  // Table rows in the bytes: the document position of the structure
  // character that opens a row (or ends a table) and the byte where the row
  // starts (or the table's last row ends).
  std::vector<std::pair<int, uint32_t>> BordsLignes;
  // The page headers' and footers' characters and their spans, in the
  // bytes' order, for the merge; an empty span ends a run of text (a cell's
  // or a header's end).
  std::vector<TCaractereRTF> CaracteresEnTetes;
};

// Builds aTexte's view from aOctets into its cleared documents (body, page
// header, footer), its structure and its margins; false (nothing read) when
// the bytes are not RTF.
bool LireRTF(std::string_view aOctets, TTexteRiche& aTexte, TVueLue& aVue);
}  // namespace TexteRiche_detail
