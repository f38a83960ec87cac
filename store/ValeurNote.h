#pragma once
// Grade values: fixed point with two decimals, integer part * 256 + hundredths.
// 16-bit form (stored in records): bits 8-14 integer part, 0-7 hundredths,
// bit 15 sign (signed adjustments). 20.00 = 5120. The values 65529..65535 are
// special marks (absent, exempted ...), never numbers; 65534 (-2) also stands
// for "no result". The 32-bit form (unsigned, no sign bit) holds sums and products.
// Nothing raises: a zero divisor or a text that is no number gives 65534.

#include <cstdint>
#include <string>

using ValeurNote = uint16_t;
using ValeurNoteLong = uint32_t;

constexpr ValeurNote NOTE_AUCUNE = 65535;      // -1
constexpr ValeurNote NOTE_SANS_RESULTAT = 65534;  // -2
constexpr ValeurNote NOTE_ABSENT = 65533;      // -3 "Abs"
constexpr ValeurNote NOTE_DISPENSE = 65532;    // -4 "Disp"
constexpr ValeurNote NOTE_NON_NOTE = 65531;    // -5 "N.Not"
constexpr ValeurNote NOTE_INAPTE = 65530;      // -6 "Inap"
constexpr ValeurNote NOTE_NON_RENDU = 65529;   // -7 "N.Rdu"
constexpr ValeurNote NOTE_VINGT = 5120;
constexpr ValeurNote NOTE_DIX = 2560;

bool NoteEstValeur(ValeurNote aNote);
ValeurNote NoteDepuisParties(uint8_t aEntier, uint8_t aCentiemes);
ValeurNoteLong NoteDepuisPartiesLong(uint32_t aEntier, uint8_t aCentiemes);
uint16_t NotePartieEntiere(ValeurNote aNote);
uint8_t NoteCentiemes(ValeurNote aNote);
uint32_t NotePartieEntiereLong(ValeurNoteLong aNote);
uint8_t NoteCentiemesLong(ValeurNoteLong aNote);
ValeurNote NoteNegative(ValeurNote aNote);
ValeurNote NoteAbsolue(ValeurNote aNote);
// 0 for a special mark, -1 when the sign bit is set, else 1.
int NoteSigne(ValeurNote aNote);
// Of the low 16 bits: bits 8-15 + hundredths / 100.
long double NoteVersReel(ValeurNoteLong aNote);
long double NoteVersReelSigne(ValeurNote aNote);
// Integer part = truncation; hundredths = truncation of (fraction * 100 + 0.01).
ValeurNote NoteDepuisReel(long double aReel);
ValeurNoteLong NoteDepuisReelLong(long double aReel);
ValeurNote NoteDepuisReelSigne(long double aReel);

// Special marks as words (short or long), numbers from 100.00 up as "000.0",
// others as "00.00" (two-digit flag) or "0.00"; decimal separator ",".
std::string NoteVersTexte(ValeurNote aNote, bool aDeuxChiffres, bool aCourt);
std::string NoteVersTexteSimple(ValeurNote aNote, bool aDeuxChiffres);
// "." or "," as decimal separator; 65534 for no text or no number.
ValeurNote TexteVersNote(const std::string& aTexte);

ValeurNote NoteAdditionner(ValeurNote aA, ValeurNote aB);
ValeurNoteLong NoteAdditionnerLong(ValeurNoteLong aA, ValeurNoteLong aB);
ValeurNote NoteEcart(ValeurNote aA, ValeurNote aB);
ValeurNoteLong NoteEcartLong(ValeurNoteLong aA, ValeurNoteLong aB);
ValeurNoteLong NoteMultiplier(ValeurNoteLong aA, ValeurNoteLong aB);
ValeurNoteLong NoteMultiplierLong(ValeurNoteLong aA, ValeurNote aB);
ValeurNoteLong NoteDiviserParEntier(ValeurNoteLong aA, uint16_t aDiviseur);
ValeurNoteLong NoteDiviserLong(ValeurNoteLong aA, ValeurNoteLong aB);
ValeurNote NoteAppliquerEcart(ValeurNote aNote, ValeurNote aEcart);
ValeurNoteLong MoitieEchelle(ValeurNoteLong aEchelle);

// Rounding modes: 0 none; up to the next 1 half point, 2 integer, 3 tenth;
// nearest 4 half point, 5 integer, 6 tenth (a tie goes up). Values from 65505
// up are left as they are; a positive result is cut to 20.00.
void ArrondirNote(ValeurNote& aNote, int aMode);
// The same without the cut to 20.00.
void ArrondirNoteSansPlafond(ValeurNote& aNote, int aMode);
