/*
 * Pins the packed grade format (texts, reals, marks, arithmetic, rounding), then the averages,
 * mean distances and transpositions of MoyenneNotes. Expected grades are mostly written with N,
 * which packs integer part and hundredths by itself, so the checks do not lean on the functions
 * they test. Liste holds a note list for the length of a test, and its defaults describe an
 * ordinary grade. Coefficients use the same packing as grades: 256 is 1.00.
 */
#include "store/ValeurNote.h"

#include <gtest/gtest.h>

#include "store/MoyenneNotes.h"

namespace ValeurNote_test_detail {

constexpr ValeurNote N(int aEntier, int aCentiemes) { return ValeurNote(aEntier * 256 + aCentiemes); }

}  // namespace ValeurNote_test_detail

using ValeurNote_test_detail::N;

TEST(ValeurNote, Texts)
{
  struct Cas { ValeurNote v; bool deux; bool court; const char* attendu; };
  // 1074 is 4 * 256 + 50. From 25600, which is 100.00, one decimal is left, and 100.05 rounds up
  // to "100,1".
  const Cas lCas[] = {
      {1074, true, false, "04,50"},  {1074, false, false, "4,50"}, {25600, false, false, "100,0"},
      {N(100, 5), false, false, "100,1"}, {N(0, 7), false, false, "0,07"}, {NoteNegative(N(2, 50)), false, false, "-2,50"},
      {65535, false, false, ""},     {65534, true, true, ""},      {65533, false, false, "Abs"},
      {65533, false, true, "AB"},    {65532, false, false, "Disp"}, {65532, false, true, "DI"},
      {65531, false, false, "N.Not"}, {65531, false, true, "NN"},  {65530, false, false, "Inap"},
      {65530, false, true, "DI"},    {65529, false, false, "N.Rdu"}, {65529, false, true, "NN"},
  };
  for (const Cas& c : lCas)
    EXPECT_EQ(NoteVersTexte(c.v, c.deux, c.court), c.attendu) << c.v;
  EXPECT_EQ(NoteVersTexteSimple(65534, true), "");
  // The simple form keeps two decimals even from 100.00 up.
  EXPECT_EQ(NoteVersTexteSimple(25600, true), "100,00");
  EXPECT_EQ(NoteVersTexteSimple(1074, true), "04,50");
}

TEST(ValeurNote, FromTextAndReals)
{
  EXPECT_EQ(TexteVersNote("12.29"), 12 * 256 + 29);
  EXPECT_EQ(TexteVersNote("12,29"), 12 * 256 + 29);
  EXPECT_EQ(TexteVersNote("abc"), 65534);
  EXPECT_EQ(TexteVersNote(""), 65534);
  // Beyond the 15 bits of a grade: not a grade, rather than a wrapped value.
  for (const char* t : {"300", "-3", "128", "-0,5", "1e9", "1e300"})
    EXPECT_EQ(TexteVersNote(t), 65534) << t;
  EXPECT_EQ(TexteVersNote("127,99"), N(127, 99));
  EXPECT_EQ(TexteVersNote("100"), 25600);
  EXPECT_EQ(TexteVersNote("-0"), 0);
  EXPECT_EQ(NoteDepuisReel(0.29L), 29);
  EXPECT_EQ(NoteDepuisReel(12.999L), N(12, 99));
  // A fraction that rounds up to 100 hundredths carries into the integer part.
  EXPECT_EQ(NoteDepuisReel(12.99999L), N(13, 0));
  EXPECT_EQ(NoteDepuisReelSigne(-2.5L), NoteNegative(N(2, 50)));
  EXPECT_DOUBLE_EQ(double(NoteVersReelSigne(NoteNegative(N(2, 50)))), -2.5);
  EXPECT_DOUBLE_EQ(double(NoteVersReel(N(12, 50))), 12.5);
}

TEST(ValeurNote, MarksAndParts)
{
  // The 16-bit counter goes from 65535 back to 0, which ends the loop after the seven marks.
  for (ValeurNote m = 65529; m != 0; ++m) {
    EXPECT_FALSE(NoteEstValeur(m));
    EXPECT_EQ(NoteSigne(m), 0);
  }
  EXPECT_TRUE(NoteEstValeur(65528));
  EXPECT_EQ(NoteSigne(NoteNegative(N(1, 0))), -1);
  EXPECT_EQ(NoteSigne(N(1, 0)), 1);
  EXPECT_EQ(NoteDepuisParties(12, 50), 3122);
  EXPECT_EQ(NotePartieEntiere(3122), 12);
  EXPECT_EQ(NoteCentiemes(3122), 50);
  EXPECT_EQ(NoteAbsolue(NoteNegative(3122)), 3122);
}

TEST(ValeurNote, Arithmetic)
{
  EXPECT_EQ(NoteAdditionnerLong(N(12, 60), N(7, 50)), N(20, 10));
  EXPECT_EQ(NoteAdditionner(N(0, 99), N(0, 1)), N(1, 0));
  EXPECT_EQ(NoteEcart(N(12, 10), N(12, 60)), N(0, 50));
  EXPECT_EQ(NoteEcart(N(12, 60), N(12, 10)), N(0, 50));
  EXPECT_EQ(NoteEcartLong(N(13, 10), N(12, 60)), N(0, 50));
  EXPECT_EQ(NoteMultiplier(N(12, 50), N(3, 0)), uint32_t(37 * 256 + 50));
  // 0.29 is not exact in binary, yet the product must give 29.00 and not 28.99.
  EXPECT_EQ(NoteMultiplier(N(0, 29), N(100, 0)), uint32_t(29 * 256));
  // Exact product, ten-thousandths dropped: 1.99 * 1.99 = 3.9601.
  EXPECT_EQ(NoteMultiplierLong(N(1, 99), N(1, 99)), uint32_t(3 * 256 + 96));
  // 300.00 has an integer part beyond the 8 bits that NoteMultiplier reads, and 6000.00 fits only
  // the 32-bit result.
  EXPECT_EQ(NoteMultiplierLong(300 * 256, N(20, 0)), uint32_t(6000 * 256));
  // 3.99 / 4.00 is 0.9975, which rounds to 100 hundredths and must carry to 1.00.
  EXPECT_EQ(NoteDiviserLong(N(3, 99), N(4, 0)), uint32_t(N(1, 0)));
  EXPECT_EQ(NoteDiviserLong(N(1, 0), 0), 65534u);
  EXPECT_EQ(NoteDiviserLong(N(10, 0), N(3, 0)), uint32_t(N(3, 33)));
  EXPECT_EQ(NoteDiviserParEntier(N(10, 0), 3), uint32_t(N(3, 33)));
  EXPECT_EQ(NoteDiviserParEntier(N(0, 5), 2), uint32_t(N(0, 3))) << "half goes up";
  EXPECT_EQ(NoteDiviserParEntier(N(1, 99), 2), uint32_t(N(1, 0)));
  EXPECT_EQ(NoteDiviserParEntier(N(7, 0), 0), 65534u);
  EXPECT_EQ(NoteDiviserParEntier(N(7, 13), 1), uint32_t(N(7, 13)));
  EXPECT_EQ(MoitieEchelle(5120), 2560u);
  EXPECT_EQ(MoitieEchelle(N(15, 0)), uint32_t(N(7, 50)));
}

TEST(ValeurNote, Adjustments)
{
  EXPECT_EQ(NoteAppliquerEcart(N(19, 50), N(1, 0)), 5120);
  EXPECT_EQ(NoteAppliquerEcart(N(19, 50), NoteNegative(N(20, 0))), 0);
  EXPECT_EQ(NoteAppliquerEcart(N(12, 30), NoteNegative(N(0, 40))), N(11, 90));
  EXPECT_EQ(NoteAppliquerEcart(65533, N(1, 0)), 65533);
  EXPECT_EQ(NoteAppliquerEcart(N(12, 0), 65535), N(12, 0));
}

TEST(ValeurNote, Rounding)
{
  struct Cas { ValeurNote v; int mode; ValeurNote attendu; };
  // 12.00 in mode 2 shows that exact values are not raised, and 25.00 in mode 0 that the cut
  // applies even without rounding. In mode 5, -2.50 becomes -2.00 because a tie goes up.
  const Cas lCas[] = {
      {N(12, 1), 2, N(13, 0)},  {N(12, 0), 2, N(12, 0)},  {N(12, 25), 4, N(12, 50)}, {N(12, 24), 4, N(12, 0)},
      {N(19, 96), 3, N(20, 0)}, {N(12, 1), 1, N(12, 50)}, {N(12, 51), 1, N(13, 0)},  {N(12, 50), 1, N(12, 50)},
      {N(12, 50), 5, N(13, 0)}, {N(12, 49), 5, N(12, 0)}, {N(12, 15), 6, N(12, 20)}, {N(12, 14), 6, N(12, 10)},
      {N(12, 34), 0, N(12, 34)}, {N(19, 80), 2, N(20, 0)}, {N(25, 0), 0, N(20, 0)},  {65505, 2, 65505},
      {65533, 5, 65533},
      // Negative results keep their sign and are never cut to 20.00.
      {NoteNegative(N(2, 50)), 0, NoteNegative(N(2, 50))}, {NoteNegative(N(2, 50)), 5, NoteNegative(N(2, 0))},
      {NoteNegative(N(25, 0)), 0, NoteNegative(N(25, 0))},
  };
  for (const Cas& c : lCas) {
    ValeurNote v = c.v;
    ArrondirNote(v, c.mode);
    EXPECT_EQ(v, c.attendu) << NoteVersTexte(c.v, false, false) << " mode " << c.mode;
  }
  // Same input as the mode 0 row above, kept at 25.00 here.
  ValeurNote v = N(25, 0);
  ArrondirNoteSansPlafond(v, 0);
  EXPECT_EQ(v, N(25, 0));
}

namespace ValeurNote_test_detail {

// Initialises the list and frees it at the end of the scope. Ajouter returns the object itself by
// reference, so chained calls fill one list that is freed once.
struct Liste
{
  TypeListeNotes L;
  Liste() { ListeNotesInitialiser(L); }
  ~Liste() { ListeNotesLiberer(L); }
  Liste& Ajouter(ValeurNote aNote, ValeurNote aCoef = 256, bool aFacultative = false, bool aBonus = false,
                 bool aMoitie = false, ValeurNote aEchelle = 5120, bool aSur20 = false)
  {
    ListeNotesAjouter(aNote, aCoef, aFacultative, aBonus, aMoitie, aEchelle, aSur20, L);
    return *this;
  }
  ValeurNote Moyenne(bool aOptions = true, int aMode = 0, ValeurNote aEchelle = 5120)
  {
    // The two 256 are the weights, 1.00 each, of the best and the worst grade; a test that needs
    // others calls CalculerMoyenne directly.
    return CalculerMoyenne(L, aOptions, 256, 256, aMode, aEchelle);
  }
};

}  // namespace ValeurNote_test_detail

using ValeurNote_test_detail::Liste;

TEST(MoyenneNotes, ListCounters)
{
  Liste l;
  EXPECT_EQ(l.L.Capacite, 5);
  l.Ajouter(N(10, 0)).Ajouter(65533, 512).Ajouter(N(8, 0), 256, true).Ajouter(N(15, 0), 256, false, true);
  l.Ajouter(N(4, 0), 256, false, false, false, N(10, 0)).Ajouter(N(5, 0));
  EXPECT_EQ(l.L.Nombre, 6);
  EXPECT_EQ(l.L.Capacite, 10);
  EXPECT_EQ(l.L.NombreSimples, 3);
  EXPECT_EQ(l.L.NombreFacultatives, 1);
  EXPECT_EQ(l.L.NombreBonus, 1);
  EXPECT_EQ(l.L.NombreAutresEchelles, 1);
  EXPECT_EQ(l.L.Coefficients[1], 0) << "a mark weighs nothing";
  TypeListeNotes f;
  ListeNotesFiltrer(l.L, f, false, false, true, false, false);
  EXPECT_EQ(f.Nombre, 1);
  EXPECT_EQ(f.Notes[0], N(8, 0));
  TypeListeNotes c;
  ListeNotesCopier(l.L, c);
  EXPECT_EQ(c.Nombre, 6);
  // f and c are plain lists without the destructor of Liste, so they are freed by hand.
  ListeNotesLiberer(f);
  ListeNotesLiberer(c);
}

TEST(MoyenneNotes, MarksOnly)
{
  struct Cas { ValeurNote a, b, attendu; };
  // Two equal marks give that mark, and 65533 with 65532 gives 65534. 65535 gives way to 65533 but
  // wins over 65534.
  const Cas lCas[] = {{65533, 65533, 65533}, {65533, 65532, 65534}, {65535, 65533, 65533},
                      {65534, 65535, 65535}, {65533, 65535, 65533}};
  for (const Cas& c : lCas) {
    Liste l;
    l.Ajouter(c.a).Ajouter(c.b);
    EXPECT_EQ(l.Moyenne(), c.attendu);
    EXPECT_EQ(l.Moyenne(false), c.attendu);
  }
  Liste vide;
  EXPECT_EQ(vide.Moyenne(), 65534);
}

TEST(MoyenneNotes, WeightedAndOptions)
{
  Liste a;
  // With coefficients (12 * 1 + 14 * 3) / 4 = 13.50; without options (12 + 14) / 2 = 13.00.
  a.Ajouter(N(12, 0), 256).Ajouter(N(14, 0), 768);
  EXPECT_EQ(a.Moyenne(), N(13, 50));
  EXPECT_EQ(a.Moyenne(false), N(13, 0)) << "without options the coefficients do not count";

  // An optional grade equal to the average is left out; a higher one counts.
  Liste b;
  b.Ajouter(N(10, 0)).Ajouter(N(14, 0)).Ajouter(N(12, 0), 256, true);
  EXPECT_EQ(b.Moyenne(), N(12, 0));
  Liste c;
  // (10 + 14 + 18) / 3 = 14.00 is above the 12.00 of the two plain grades, so the optional one is
  // kept.
  c.Ajouter(N(10, 0)).Ajouter(N(14, 0)).Ajouter(N(18, 0), 256, true);
  EXPECT_EQ(c.Moyenne(), N(14, 0));
  Liste d;
  d.Ajouter(N(10, 0)).Ajouter(N(14, 0)).Ajouter(N(6, 0), 256, true);
  EXPECT_EQ(d.Moyenne(), N(12, 0));

  // Bonus: only the part above the middle is added, without weight.
  Liste e;
  // The middle of the scale is 10.00, so the result is 12.00 + (16.00 - 10.00) = 18.00.
  e.Ajouter(N(12, 0)).Ajouter(N(16, 0), 256, false, true);
  EXPECT_EQ(e.Moyenne(), N(18, 0));
  Liste f;
  f.Ajouter(N(12, 0)).Ajouter(N(8, 0), 256, false, true);
  EXPECT_EQ(f.Moyenne(), N(12, 0));

  // Above middle only: a grade at or below the middle is left out.
  Liste g;
  g.Ajouter(N(12, 0)).Ajouter(N(9, 0), 256, false, false, true);
  EXPECT_EQ(g.Moyenne(), N(12, 0));
  Liste h;
  h.Ajouter(N(9, 0), 256, false, false, true);
  EXPECT_EQ(h.Moyenne(), 65534);
  Liste h2;
  h2.Ajouter(N(11, 0), 256, false, false, true);
  EXPECT_EQ(h2.Moyenne(true, 2), N(11, 0));

  // Marks among numbers weigh nothing.
  Liste m;
  // (12 + 2 * 15) / 3 = 14.00, and without options (12 + 15) / 2 = 13.50; the mark is in neither
  // count.
  m.Ajouter(N(12, 0)).Ajouter(65533).Ajouter(N(15, 0), 512);
  EXPECT_EQ(m.Moyenne(), N(14, 0));
  EXPECT_EQ(m.Moyenne(false), N(13, 50));

  // Rounding applies with options only.
  Liste r;
  r.Ajouter(N(12, 0)).Ajouter(N(13, 0)).Ajouter(N(13, 0));
  EXPECT_EQ(r.Moyenne(true, 0), N(12, 67));
  EXPECT_EQ(r.Moyenne(true, 4), N(12, 50));
  EXPECT_EQ(r.Moyenne(false, 4), N(12, 67));
}

TEST(MoyenneNotes, OtherScalesAndExtremes)
{
  // 5/10 and 15/20 on the 20 scale: sum 20.00 of weights 30 -> 20 * 20 / 30.
  Liste a;
  a.Ajouter(N(5, 0), 256, false, false, false, N(10, 0)).Ajouter(N(15, 0));
  EXPECT_EQ(a.Moyenne(true, 0, 5120), N(13, 33));
  EXPECT_EQ(a.Moyenne(false, 0, 5120), N(13, 33));
  // Brought to 20 first: 10/20 and 15/20.
  Liste b;
  // (10 + 15) / 2 = 12.50, against 13.33 above, where the grade on the larger scale weighs more.
  b.Ajouter(N(5, 0), 256, false, false, false, N(10, 0), true).Ajouter(N(15, 0));
  EXPECT_EQ(b.Moyenne(true, 0, 5120), N(12, 50));
  // A single grade on another scale is converted.
  Liste c;
  c.Ajouter(N(5, 0), 256, false, false, false, N(10, 0));
  EXPECT_EQ(c.Moyenne(false, 0, 5120), N(10, 0));

  // Best grade counted twice, worst not at all.
  Liste d;
  d.Ajouter(N(8, 0)).Ajouter(N(12, 0)).Ajouter(N(16, 0));
  // 512 weighs the best grade 2.00 and 0 drops the worst: (12 + 2 * 16) / 3 = 14.67.
  EXPECT_EQ(CalculerMoyenne(d.L, true, 512, 0, 0, 5120), N(14, 67));
}

TEST(MoyenneNotes, MeanDistancesAndTransposition)
{
  Liste l;
  l.Ajouter(N(8, 0)).Ajouter(N(12, 0)).Ajouter(N(15, 0)).Ajouter(N(19, 0)).Ajouter(65533);
  ValeurNote lDessus = 1, lDessous = 1;
  // Above 12.00 lie 15.00 and 19.00, so (3 + 7) / 2 = 5.00; below lies only 8.00, 4.00 away. The
  // grade equal to the mean belongs to neither group, as counting it would lower the result.
  EcartsMoyens(l.L, lDessus, lDessous, N(12, 0), 0);
  EXPECT_EQ(lDessus, N(5, 0));
  EXPECT_EQ(lDessous, N(4, 0));
  EcartsMoyens(l.L, lDessus, lDessous, 65533, 0);
  EXPECT_EQ(lDessus, 0);
  EXPECT_EQ(lDessous, 0);

  EXPECT_EQ(NoteTransposee(65533, N(10, 0), 256, 256, N(12, 0), 256, 256), 65533);
  EXPECT_EQ(NoteTransposee(N(10, 0), N(10, 0), 256, 256, N(12, 0), 256, 256), N(12, 0));
  // The distance above the mean is scaled by the ratio of the two spreads: 4.00 * 1.00 / 2.00 =
  // 2.00, added to 12.00.
  EXPECT_EQ(NoteTransposee(N(14, 0), N(10, 0), 512, 256, N(12, 0), 256, 256), N(14, 0));
  // 14.00 + 8.00 would be 22.00 and is cut to 20.00; in the next check 5.00 - 6.00 stops at 0.
  EXPECT_EQ(NoteTransposee(N(18, 0), N(10, 0), 256, 256, N(14, 0), 256, 256), 5120);
  EXPECT_EQ(NoteTransposee(N(4, 0), N(10, 0), 256, 256, N(5, 0), 256, 256), 0);
  // The first spread below the mean is zero and leaves no ratio to scale by, so the second mean is
  // expected.
  EXPECT_EQ(NoteTransposee(N(4, 0), N(10, 0), 256, 0, N(5, 0), 256, 256), N(5, 0));
  // Both bounds are read and rewritten: the upper becomes 20.00 * 1.00 / 2.00 = 10.00, the lower
  // 6.00 * 2.00 / 1.00 = 12.00.
  ValeurNoteLong lHaute = N(20, 0), lBasse = N(6, 0);
  EXPECT_EQ(NoteTransposeeEtBornes(N(14, 0), N(10, 0), 512, 256, N(12, 0), 256, 512, lHaute, lBasse), N(14, 0));
  EXPECT_EQ(lHaute, uint32_t(N(10, 0)));
  EXPECT_EQ(lBasse, uint32_t(N(12, 0)));
}
