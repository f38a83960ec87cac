/*
 * Converts grades between their packed form, text and reals, and does arithmetic and rounding on
 * them. Sums, differences, long products and quotients are counted as plain hundredths in 64 bits
 * and packed again by DepuisCentiemes, which restores the carry into the integer part; results
 * computed as reals are packed by PartiesDepuisReel. The sum, difference, product and division
 * functions take special marks as ordinary numbers, so callers must filter them first.
 */
#include "store/ValeurNote.h"

#include <cmath>

#include "platform/Format.h"

namespace ValeurNote_detail {

// Total hundredths of a 32-bit grade value.
uint64_t Centiemes(ValeurNoteLong aNote)
{
  // 3122 is 12 * 256 + 50 and gives 1250. Bit 15 is not seen as a sign here but as 128 units, so
  // signed values must be masked first.
  return uint64_t(aNote >> 8) * 100 + (aNote & 0xFF);
}

ValeurNoteLong DepuisCentiemes(uint64_t aCentiemes)
{
  return ValeurNoteLong((aCentiemes / 100) * 256 + aCentiemes % 100);
}

// Integer part and hundredths of a real, the hundredths truncated after adding
// 0.01; 100 hundredths carry into the integer part.
int64_t PartiesDepuisReel(long double aReel)
{
  long double lEntier = std::trunc(aReel);
  // The 0.01 offsets binary error: 0.29 * 100 can come out just below 29 and would then be
  // truncated to 28.
  auto lCentiemes = int64_t(std::trunc((aReel - lEntier) * 100.0L + 0.01L));
  auto e = int64_t(lEntier);
  if (lCentiemes >= 100) {
    ++e;
    lCentiemes -= 100;
  }
  return e * 256 + lCentiemes;
}

// The value of a grade with the given integer digits and decimals, "," as separator.
std::string Texte(ValeurNote aNote, int aChiffres, int aDecimales)
{
  uint64_t c = Centiemes(aNote & 0x7FFF);
  if (aDecimales == 1)
    c = (c + 5) / 10 * 10;  // half away from zero, on the exact decimal value
  std::string lEntier = std::to_string(c / 100);
  while (int(lEntier.size()) < aChiffres)
    lEntier.insert(lEntier.begin(), '0');
  // Adding 100 keeps the leading zero: 7 becomes "107", then "07", or "0" with one decimal.
  std::string lFraction = std::to_string(100 + c % 100).substr(1, size_t(aDecimales));
  std::string lTexte = lEntier + "," + lFraction;
  if (NoteSigne(aNote) < 0 && c != 0)
    lTexte.insert(lTexte.begin(), '-');
  return lTexte;
}

ValeurNote Arrondir(ValeurNote aNote, int aMode, bool aPlafond)
{
  // Keeps the special marks out of the calculation, where NoteVersReelSigne would turn them into
  // 0.
  if (aNote >= 65505)
    return aNote;
  long double x = NoteVersReelSigne(aNote);
  long double y = x * 100.0L;
  long double r = x;
  switch (aMode) {
    // Slightly less than a full step is added before the integer division, so exact values stay:
    // 12.50 gives 1299, thus 25 halves, while 12.01 gives 1250 and is raised to the same 25
    // halves.
    case 1: r = (int64_t(std::trunc(y + 49.9L)) / 50) / 2.0L; break;
    case 2: r = (int64_t(std::trunc(y + 99.9L)) / 100); break;
    case 3: r = (int64_t(std::trunc(y + 9.9L)) / 10) / 10.0L; break;
    // By default nearbyint sends a tie to the even neighbour; the 0.0001 pushes it up instead:
    // 12.25 gives 24.5001, thus 25 halves or 12.50, not 12.00.
    case 4: r = std::nearbyint(x * 2.0L + 0.0001L) / 2.0L; break;
    case 5: r = std::nearbyint(x + 0.0001L); break;
    case 6: r = std::nearbyint(x * 10.0L + 0.0001L) / 10.0L; break;
    default: break;
  }
  ValeurNote lResultat = NoteDepuisReelSigne(r);
  // Negative adjustments keep their sign: only a positive value is cut.
  if (aPlafond && !(lResultat & 0x8000) && lResultat > NOTE_VINGT)
    lResultat = NOTE_VINGT;
  return lResultat;
}

}  // namespace ValeurNote_detail


bool NoteEstValeur(ValeurNote aNote)
{
  return aNote < NOTE_NON_RENDU;
}

ValeurNote NoteDepuisParties(uint8_t aEntier, uint8_t aCentiemes)
{
  return ValeurNote(aEntier * 256 + aCentiemes);
}

ValeurNoteLong NoteDepuisPartiesLong(uint32_t aEntier, uint8_t aCentiemes)
{
  return aEntier * 256 + aCentiemes;
}

// Strip the sign of a signed value first: -2.50 is stored as 33330, whose upper byte is 130.
uint16_t NotePartieEntiere(ValeurNote aNote) { return uint16_t(aNote >> 8); }
uint8_t NoteCentiemes(ValeurNote aNote) { return uint8_t(aNote & 0xFF); }
uint32_t NotePartieEntiereLong(ValeurNoteLong aNote) { return aNote >> 8; }
uint8_t NoteCentiemesLong(ValeurNoteLong aNote) { return uint8_t(aNote & 0xFF); }
ValeurNote NoteNegative(ValeurNote aNote) { return ValeurNote(aNote | 0x8000); }
ValeurNote NoteAbsolue(ValeurNote aNote) { return ValeurNote(aNote & 0x7FFF); }

int NoteSigne(ValeurNote aNote)
{
  if (!NoteEstValeur(aNote))
    return 0;
  return (aNote & 0x8000) ? -1 : 1;
}

long double NoteVersReel(ValeurNoteLong aNote)
{
  return ((aNote >> 8) & 0xFF) + (aNote & 0xFF) / 100.0L;
}

long double NoteVersReelSigne(ValeurNote aNote)
{
  ValeurNote lAbsolue = NoteAbsolue(aNote);
  return ((lAbsolue >> 8) + (lAbsolue & 0xFF) / 100.0L) * NoteSigne(aNote);
}

ValeurNote NoteDepuisReel(long double aReel)
{
  return ValeurNote(ValeurNote_detail::PartiesDepuisReel(aReel));
}

ValeurNoteLong NoteDepuisReelLong(long double aReel)
{
  return ValeurNoteLong(ValeurNote_detail::PartiesDepuisReel(aReel));
}

ValeurNote NoteDepuisReelSigne(long double aReel)
{
  ValeurNote lNote = NoteDepuisReel(std::fabs(aReel));
  return aReel < 0 ? NoteNegative(lNote) : lNote;
}

std::string NoteVersTexte(ValeurNote aNote, bool aDeuxChiffres, bool aCourt)
{
  // Two pairs of marks share a short form, DI and NN, so a short text cannot be turned back into
  // its mark.
  switch (aNote) {
    case NOTE_AUCUNE:
    case NOTE_SANS_RESULTAT: return {};
    case NOTE_ABSENT: return aCourt ? "AB" : "Abs";
    case NOTE_DISPENSE: return aCourt ? "DI" : "Disp";
    case NOTE_NON_NOTE: return aCourt ? "NN" : "N.Not";
    case NOTE_INAPTE: return aCourt ? "DI" : "Inap";
    case NOTE_NON_RENDU: return aCourt ? "NN" : "N.Rdu";
    default: break;
  }
  if (NoteAbsolue(aNote) >= 25600)
    return ValeurNote_detail::Texte(aNote, 3, 1);
  return ValeurNote_detail::Texte(aNote, aDeuxChiffres ? 2 : 1, 2);
}

std::string NoteVersTexteSimple(ValeurNote aNote, bool aDeuxChiffres)
{
  if (aNote == NOTE_AUCUNE || aNote == NOTE_SANS_RESULTAT)
    return {};
  // Marks other than the two that give an empty text come out as zero, "0,00" or "00,00".
  return ValeurNote_detail::Texte(NoteEstValeur(aNote) ? aNote : ValeurNote(0), aDeuxChiffres ? 2 : 1, 2);
}

ValeurNote TexteVersNote(const std::string& aTexte)
{
  double lReel = 0;
  if (aTexte.empty() || !TryStrToFloat(aTexte, lReel) || !std::isfinite(lReel))
    return NOTE_SANS_RESULTAT;
  // Beyond what 15 bits hold (0 to 127.99) the value would wrap into another
  // grade or a mark: not a grade.
  if (!(lReel >= 0 && lReel < 128))
    return NOTE_SANS_RESULTAT;
  // The 32-bit form keeps a carry visible: 127.99995 becomes 128.00, packed as 32768, which in 16
  // bits would be a lone sign bit.
  const ValeurNoteLong lNote = NoteDepuisReelLong(lReel);
  return lNote > 0x7FFF ? NOTE_SANS_RESULTAT : ValeurNote(lNote);
}

ValeurNote NoteAdditionner(ValeurNote aA, ValeurNote aB)
{
  return ValeurNote(NoteAdditionnerLong(aA, aB));
}

ValeurNoteLong NoteAdditionnerLong(ValeurNoteLong aA, ValeurNoteLong aB)
{
  return ValeurNote_detail::DepuisCentiemes(ValeurNote_detail::Centiemes(aA) + ValeurNote_detail::Centiemes(aB));
}

ValeurNote NoteEcart(ValeurNote aA, ValeurNote aB)
{
  return ValeurNote(NoteEcartLong(aA, aB));
}

ValeurNoteLong NoteEcartLong(ValeurNoteLong aA, ValeurNoteLong aB)
{
  uint64_t a = ValeurNote_detail::Centiemes(aA), b = ValeurNote_detail::Centiemes(aB);
  return ValeurNote_detail::DepuisCentiemes(a > b ? a - b : b - a);
}

ValeurNoteLong NoteMultiplier(ValeurNoteLong aA, ValeurNoteLong aB)
{
  // NoteVersReel reads only the low 16 bits, so each operand must be below 256.00;
  // NoteMultiplierLong takes a larger first operand.
  return NoteDepuisReelLong(NoteVersReel(aA) * NoteVersReel(aB));
}

ValeurNoteLong NoteMultiplierLong(ValeurNoteLong aA, ValeurNote aB)
{
  uint64_t ea = aA >> 8, ca = aA & 0xFF, eb = aB >> 8, cb = aB & 0xFF;
  // Expands (100 * ea + ca) * (100 * eb + cb) / 100, so 1.99 * 1.99 gives 100 + 99 + 99 + 98 = 396
  // hundredths.
  uint64_t lCentiemes = ea * eb * 100 + ea * cb + eb * ca + (ca * cb) / 100;
  return ValeurNote_detail::DepuisCentiemes(lCentiemes);
}

ValeurNoteLong NoteDiviserParEntier(ValeurNoteLong aA, uint16_t aDiviseur)
{
  if (aDiviseur == 0)
    return NOTE_SANS_RESULTAT;
  if (aDiviseur == 1)
    return aA;
  uint64_t e = aA >> 8, c = aA & 0xFF;
  uint64_t lEntier = e / aDiviseur;
  // Adding half the divisor rounds to the nearest hundredth. The result can reach 100, as in 1.99
  // / 2 with (99 + 100 + 1) / 2, and DepuisCentiemes then carries it to 1.00.
  uint64_t lCentiemes = (c + 100 * (e % aDiviseur) + aDiviseur / 2) / aDiviseur;
  return ValeurNote_detail::DepuisCentiemes(lEntier * 100 + lCentiemes);
}

ValeurNoteLong NoteDiviserLong(ValeurNoteLong aA, ValeurNoteLong aB)
{
  uint64_t a = ValeurNote_detail::Centiemes(aA), b = ValeurNote_detail::Centiemes(aB);
  if (b == 0)
    return NOTE_SANS_RESULTAT;
  uint64_t lEntier = a / b;
  uint64_t lCentiemes = ((a % b) * 100 + b / 2) / b;
  return ValeurNote_detail::DepuisCentiemes(lEntier * 100 + lCentiemes);
}

ValeurNote NoteAppliquerEcart(ValeurNote aNote, ValeurNote aEcart)
{
  // A mark stays a mark, and a mark given as the adjustment changes nothing.
  if (!NoteEstValeur(aNote) || !NoteEstValeur(aEcart))
    return aNote;
  uint64_t n = ValeurNote_detail::Centiemes(aNote), e = ValeurNote_detail::Centiemes(NoteAbsolue(aEcart));
  // The counts are unsigned, so a subtraction larger than the grade stops at 0 instead of
  // wrapping.
  uint64_t r = (aEcart & 0x8000) ? (e > n ? 0 : n - e) : n + e;
  ValeurNoteLong lResultat = ValeurNote_detail::DepuisCentiemes(r);
  return ValeurNote(lResultat > NOTE_VINGT ? NOTE_VINGT : lResultat);
}

ValeurNoteLong MoitieEchelle(ValeurNoteLong aEchelle)
{
  if (aEchelle == NOTE_VINGT)
    return NOTE_DIX;
  return NoteDiviserParEntier(aEchelle, 2);
}

void ArrondirNote(ValeurNote& aNote, int aMode)
{
  aNote = ValeurNote_detail::Arrondir(aNote, aMode, true);
}

void ArrondirNoteSansPlafond(ValeurNote& aNote, int aMode)
{
  aNote = ValeurNote_detail::Arrondir(aNote, aMode, false);
}
