// What the letters' units share and callers never see (they use
// TexteRiche.h): the view's defaults and limits, the properties the reader
// puts on formats for the page layout and the carry-back, and the one way
// bytes are edited (Appliquer: replacements applied with the characters'
// spans moved along).
#pragma once

#include <QString>
#include <QTextFormat>
#include <cstddef>
#include <vector>

#include "documents/courriers/FluxRTF.h"

class QTextDocument;

namespace TexteRiche_detail {
constexpr int TailleDefaut = 24;  // half-points
constexpr size_t TailleImageMax = 64u << 20;
// Decoded pictures: pixels of one, of all those of a letter. A picture past
// these shows as its frame.
constexpr qint64 PixelsImageMax = 4096 * 4096;
constexpr qint64 PixelsImagesTotal = 2 * PixelsImageMax;
// The name of a picture this layer does not draw: drawn as an empty frame of
// its size, it holds no pixels.
inline const QString PrefixeCadre = QStringLiteral("vestral-cadre:");

// Marks the characters of a page-number field's result, which the header and
// footer show as each page's number.
constexpr int ProprieteNumeroPage = QTextFormat::UserProperty + 1;
// Marks the characters of the result of the body's page field of that rank
// (from 1), which the print gives the value of the page it lands on.
constexpr int ProprieteChampCorps = QTextFormat::UserProperty + 11;
// A table cell's and a table's identity, given when the view is built, for
// the carry-back of edits.
constexpr int ProprieteCellule = QTextFormat::UserProperty + 2;
constexpr int ProprieteTable = QTextFormat::UserProperty + 3;
// A paragraph's tab leaders (TMeneur), one a tab stop, in the order of its
// tab positions.
constexpr int ProprieteMeneurs = QTextFormat::UserProperty + 4;
enum TMeneur { mnAucun, mnPoints, mnTirets, mnSouligne, mnTrait, mnEgal };
// A paragraph's borders and shading, which Qt does not draw: the borders as
// QList<double> (top, left, bottom, right: each its width then the space
// between it and the text, reference dots; the layout keeps that room
// inside the paragraph's indents and spacing), their colours as
// QList<QColor> in the same order, the shading as a QColor filling what the
// borders enclose.
constexpr int ProprieteBordures = QTextFormat::UserProperty + 20;
constexpr int ProprieteCouleursBordures = QTextFormat::UserProperty + 21;
constexpr int ProprieteFond = QTextFormat::UserProperty + 22;
// Their line styles (QList<int> of TStyleTrait, same order); a double
// border's width holds its two lines and the space between them.
constexpr int ProprieteStylesBordures = QTextFormat::UserProperty + 41;
enum TStyleTrait { stSimple, stDouble, stPointille, stTirets, stEpais };
// A bordered paragraph joined to the one above it (1) or below it (2) in
// one box: no border between them.
constexpr int ProprieteJoint = QTextFormat::UserProperty + 42;
// Page breaks as word processors make them: a paragraph kept on the page of
// the next one (\keepn), one kept whole on a page (\keep), one whose first
// and last lines are never left alone on a page (\widctlpar); and on a
// paragraph the page layout moved
// for them, its own space before and page break policy (QList<double>),
// put back before the body is laid out again.
constexpr int ProprieteAvecSuivant = QTextFormat::UserProperty + 23;
constexpr int ProprieteVeuves = QTextFormat::UserProperty + 24;
constexpr int ProprieteCoupure = QTextFormat::UserProperty + 25;
constexpr int ProprieteEntier = QTextFormat::UserProperty + 26;
// On a paragraph that ends a page, its own space after (double), which the
// page layout cut to the page's end: it is not carried to the next page.
constexpr int ProprieteApresCoupe = QTextFormat::UserProperty + 44;
// The body's paragraphs of a box printed at its place (TCadre, its number
// from 1): hidden from the running text, in the bytes' order for the merge.
constexpr int ProprieteCadre = QTextFormat::UserProperty + 5;
// A note's mark in the body (TNote, its number from 1).
constexpr int ProprieteNote = QTextFormat::UserProperty + 6;
// A page break the layout put before a paragraph or table to leave room
// for the notes at its page's foot (or for a shorter section's paper), taken
// back at the next layout: the page break policy it had.
constexpr int ProprieteSautNotes = QTextFormat::UserProperty + 7;
// A paragraph the layout split for the notes at its page's foot: its space
// before as read and the room (reference dots) it pushed the paragraph down
// by to send its later lines to the next page (QList<double>); its lines
// on its first page are painted back up by that room. Taken back at the
// next layout.
constexpr int ProprieteCoupeNotes = QTextFormat::UserProperty + 70;
// A column break (\column) before the paragraph.
constexpr int ProprieteSautColonne = QTextFormat::UserProperty + 8;
// Set by the page layout for a section in columns, taken back at the next
// layout: on its paragraphs, hidden from the running text and painted
// column by column; on what follows the section, its own space before and
// page break policy (QList<double>), changed to leave the columns' room.
constexpr int ProprieteEnColonnes = QTextFormat::UserProperty + 9;
constexpr int ProprieteApresColonnes = QTextFormat::UserProperty + 10;
// A paragraph the layout moved or narrowed to keep clear of a box (its
// space before and its left and right indents as read, QList<double>),
// put back before the body is laid out again.
constexpr int ProprieteHabillage = QTextFormat::UserProperty + 40;
// The body's first paragraph when the layout moved it down by its space
// before (which Qt leaves out), and the next paragraph shown, whose space
// before grew as much: the space before as read (-1: unchanged) and the
// room moved down by in reference dots (QList<double>), put back before the
// body is laid out again.
constexpr int ProprietePremier = QTextFormat::UserProperty + 43;

// A paragraph's format as read: without the space, indents and page break
// the page layout gave it (see ProprieteCoupure, ProprieteHabillage,
// ProprieteApresColonnes, ProprieteSautNotes, ProprieteCoupeNotes,
// ProprietePremier).
QTextBlockFormat FormatLu(QTextBlockFormat f);

// Bytes [Debut, Fin) replaced by Par (its characters' spans relative to it).
struct TRemplacement {
  size_t Debut, Fin;  // bytes replaced
  TFluxRTF Par;
};

// Moves a character's bytes (and the row boundary it holds) by aDecalage.
void Decaler(TCaractereRTF& c, long aDecalage);
// Applies non-overlapping replacements (in any order) to the bytes and
// characters; the characters inside a replaced range go with it.
void Appliquer(TFluxRTF& aFlux, std::vector<TRemplacement> aRemplacements);
// A text as RTF bytes and its characters (spans relative to the bytes).
TFluxRTF FluxDeTexte(const QString& aTexte, bool aValeur);

// Draws a document's pictures at their size (and the frames of those not
// drawn); the page layout's unit holds the drawer.
void InstallerDessinImages(QTextDocument& d);
}  // namespace TexteRiche_detail
