/*
 * Computes averages of grades carrying coefficients, scales and optional or bonus flags, along
 * with mean deviations from a reference and the transposition of a grade. Grades are fixed-point
 * numbers with the whole part above the low byte and hundredths in it: 12.50 is 12 * 256 + 50 =
 * 3122. Non-numeric marks travel in the same type and are told apart by NoteEstValeur.
 * CalculerMoyenne builds a working list in stages with ListeNotesFiltrer, adjusts its extreme
 * coefficients, then divides the weighted sum by the matching weights. The counters kept by
 * ListeNotesAjouter decide which path is taken, so lists must be filled through it.
 */
#include "store/MoyenneNotes.h"

namespace MoyenneNotes_detail {

// Counts numeric grades other than bonuses. When there are none, bonuses are averaged like
// ordinary grades.
bool AutresExistent(const TypeListeNotes& l)
{
  return l.NombreSimples != 0 || l.NombreFacultatives != 0;
}

// Strict: a grade of exactly half the scale does not pass.
bool AuDessusMoitie(ValeurNote aNote, ValeurNote aEchelle)
{
  return MoitieEchelle(aEchelle) < aNote;
}

bool PasseControleMoitie(const TypeListeNotes& l, int i)
{
  return !l.AuDessusMoitieSeulement[size_t(i)] || AuDessusMoitie(l.Notes[size_t(i)], l.Echelles[size_t(i)]);
}

void Recopier(const TypeListeNotes& aSource, int i, TypeListeNotes& aDestination)
{
  size_t k = size_t(i);
  ListeNotesAjouter(aSource.Notes[k], aSource.Coefficients[k], aSource.Facultatives[k], aSource.Bonus[k],
                    aSource.AuDessusMoitieSeulement[k], aSource.Echelles[k], aSource.RameneesSur20[k], aDestination);
}

// Multiplies before dividing to lose less precision: 8 on a scale of 10 gives 8 * 20 / 10 = 16.
ValeurNoteLong VersVingt(ValeurNote aNote, ValeurNote aEchelle)
{
  return NoteDiviserLong(NoteMultiplier(aNote, NOTE_VINGT), aEchelle);
}

// Skipped by the weighted sums: marks, and bonus grades while other grades exist.
bool Compte(const TypeListeNotes& l, int i)
{
  return NoteEstValeur(l.Notes[size_t(i)]) && !(l.Bonus[size_t(i)] && AutresExistent(l));
}

// Numerator of the averages. Without options it is the bare sum of the numeric grades, ignoring
// coefficients, bonus flags and scales.
ValeurNoteLong SommeNotes(const TypeListeNotes& l, bool aAvecOptions)
{
  ValeurNoteLong lSomme = 0;
  for (int i = 0; i < l.Nombre; ++i) {
    ValeurNote g = l.Notes[size_t(i)];
    if (!NoteEstValeur(g))
      continue;
    if (!aAvecOptions) {
      lSomme = NoteAdditionnerLong(lSomme, g);
      continue;
    }
    ValeurNote lEchelle = l.Echelles[size_t(i)];
    ValeurNoteLong lNote = g;
    if (l.RameneesSur20[size_t(i)]) {
      lNote = VersVingt(g, lEchelle);
      // The half used for a bonus below must be on the same scale as the converted grade.
      lEchelle = NOTE_VINGT;
    }
    ValeurNote lCoefficient = l.Coefficients[size_t(i)];
    // Next to other grades, a bonus adds just its excess over half the scale, and Compte keeps its
    // coefficient out of the divisor, so it cannot lower the average. A 12 and a bonus of 14 on
    // 20, both with coefficient 1, give (12 + 4) / 1 = 16.
    if (l.Bonus[size_t(i)] && AutresExistent(l)) {
      ValeurNoteLong lMoitie = MoitieEchelle(lEchelle);
      if (lNote > lMoitie)
        lSomme = NoteAdditionnerLong(lSomme, NoteMultiplierLong(NoteEcartLong(lNote, lMoitie), lCoefficient));
    } else {
      lSomme = NoteAdditionnerLong(lSomme, NoteMultiplier(lNote, lCoefficient));
    }
  }
  return lSomme;
}

ValeurNoteLong SommeCoefficients(const TypeListeNotes& l)
{
  ValeurNoteLong lSomme = 0;
  for (int i = 0; i < l.Nombre; ++i)
    if (Compte(l, i))
      lSomme = NoteAdditionnerLong(lSomme, l.Coefficients[size_t(i)]);
  return lSomme;
}

// Divisor for results on 20: the sum of scales, weighted by coefficient when options apply. It
// must leave out the same entries as SommeNotes counts as marks or as bonus excess.
ValeurNoteLong SommePonderations(const TypeListeNotes& l, bool aAvecOptions)
{
  ValeurNoteLong lSomme = 0;
  for (int i = 0; i < l.Nombre; ++i) {
    if (!NoteEstValeur(l.Notes[size_t(i)]))
      continue;
    if (!aAvecOptions) {
      lSomme = NoteAdditionnerLong(lSomme, l.Echelles[size_t(i)]);
    } else if (Compte(l, i)) {
      ValeurNote lEchelle = l.RameneesSur20[size_t(i)] ? NOTE_VINGT : l.Echelles[size_t(i)];
      lSomme = NoteAdditionnerLong(lSomme, NoteMultiplier(lEchelle, l.Coefficients[size_t(i)]));
    }
  }
  return lSomme;
}

// Scales the coefficients of the best and worst grades in place, for instance by 0 to drop them.
// Does nothing on a list without ordinary numeric grades.
void NeutraliserExtremes(TypeListeNotes& l, ValeurNote aFacteurMeilleure, ValeurNote aFacteurPire)
{
  if (l.NombreSimples == 0)
    return;
  // Grades on different scales are compared as fractions of their scale: 9 on 10 beats 15 on 20.
  bool lParEchelle = l.NombreAutresEchelles > 0;
  int lMeilleure = -1, lPire = -1;
  ValeurNoteLong lValMeilleure = 0, lValPire = 0;
  for (int i = 0; i < l.Nombre; ++i) {
    if (!Compte(l, i))
      continue;
    ValeurNoteLong v = lParEchelle ? NoteDiviserLong(l.Notes[size_t(i)], l.Echelles[size_t(i)]) : l.Notes[size_t(i)];
    ValeurNote c = l.Coefficients[size_t(i)];
    // Ties: the best is the last with the greatest coefficient, the worst the first.
    if (lMeilleure < 0 || v > lValMeilleure || (v == lValMeilleure && c >= l.Coefficients[size_t(lMeilleure)])) {
      lMeilleure = i;
      lValMeilleure = v;
    }
    if (lPire < 0 || v < lValPire || (v == lValPire && c > l.Coefficients[size_t(lPire)])) {
      lPire = i;
      lValPire = v;
    }
  }
  // The first counted grade sets both indexes, so testing one is enough.
  if (lMeilleure < 0)
    return;
  // 256 is 1.00 and leaves the coefficient alone. If one grade is both best and worst, both
  // factors multiply its coefficient.
  if (aFacteurMeilleure != 256)
    l.Coefficients[size_t(lMeilleure)] = ValeurNote(NoteMultiplier(l.Coefficients[size_t(lMeilleure)], aFacteurMeilleure));
  if (aFacteurPire != 256)
    l.Coefficients[size_t(lPire)] = ValeurNote(NoteMultiplier(l.Coefficients[size_t(lPire)], aFacteurPire));
}

ValeurNoteLong Quotient(const TypeListeNotes& l, bool aSur20)
{
  // With mixed scales, 8 on 10 with coefficient 1 and 12 on 20 with coefficient 2 give (8 + 24) *
  // 20 / (10 + 40) = 12.80.
  if (aSur20)
    return NoteDiviserLong(NoteMultiplierLong(SommeNotes(l, true), NOTE_VINGT), SommePonderations(l, true));
  return NoteDiviserLong(SommeNotes(l, true), SommeCoefficients(l));
}

// Result for a list holding marks alone. NOTE_AUCUNE gives way to another mark, whichever comes
// first; two different marks besides it leave no common answer and yield NOTE_SANS_RESULTAT.
ValeurNote MarqueCommune(const TypeListeNotes& l)
{
  ValeurNote lResultat = NOTE_SANS_RESULTAT;
  for (int i = 0; i < l.Nombre; ++i) {
    ValeurNote g = l.Notes[size_t(i)];
    if (g == lResultat || g == NOTE_SANS_RESULTAT)
      continue;
    if (lResultat == NOTE_AUCUNE || lResultat == NOTE_SANS_RESULTAT)
      lResultat = g;
    else if (g != NOTE_AUCUNE)
      return NOTE_SANS_RESULTAT;
  }
  return lResultat;
}

}  // namespace MoyenneNotes_detail


// The seven arrays run in parallel: slot k of each describes the same grade, so they must be
// resized together.
void ListeNotesInitialiser(TypeListeNotes& aListe)
{
  aListe = TypeListeNotes{};
  aListe.Capacite = 5;
  aListe.Notes.assign(5, 0);
  aListe.Coefficients.assign(5, 0);
  aListe.Bonus.assign(5, false);
  aListe.Facultatives.assign(5, false);
  aListe.AuDessusMoitieSeulement.assign(5, false);
  aListe.Echelles.assign(5, 0);
  aListe.RameneesSur20.assign(5, false);
}

void ListeNotesLiberer(TypeListeNotes& aListe)
{
  aListe = TypeListeNotes{};
}

void ListeNotesAjouter(ValeurNote aNote, ValeurNote aCoefficient, bool aFacultative, bool aBonus,
                       bool aAuDessusMoitieSeulement, ValeurNote aEchelle, bool aRameneeSur20, TypeListeNotes& aListe)
{
  // The count is 16 bits wide; once it is at its maximum, further grades are silently dropped
  // instead of wrapping it to 0.
  if (aListe.Nombre == UINT16_MAX)
    return;
  if (aListe.Nombre >= aListe.Capacite) {
    size_t lCapacite = size_t(aListe.Capacite) + 5;
    aListe.Notes.resize(lCapacite, 0);
    aListe.Coefficients.resize(lCapacite, 0);
    aListe.Bonus.resize(lCapacite, false);
    aListe.Facultatives.resize(lCapacite, false);
    aListe.AuDessusMoitieSeulement.resize(lCapacite, false);
    aListe.Echelles.resize(lCapacite, 0);
    aListe.RameneesSur20.resize(lCapacite, false);
    aListe.Capacite = uint16_t(lCapacite > UINT16_MAX ? UINT16_MAX : lCapacite);
  }
  size_t k = aListe.Nombre;
  bool lNumerique = NoteEstValeur(aNote);
  aListe.Notes[k] = aNote;
  // A mark gets coefficient 0 so that it carries no weight.
  aListe.Coefficients[k] = lNumerique ? aCoefficient : 0;
  aListe.Bonus[k] = aBonus;
  aListe.Facultatives[k] = aFacultative;
  aListe.AuDessusMoitieSeulement[k] = aAuDessusMoitieSeulement;
  aListe.Echelles[k] = aEchelle;
  aListe.RameneesSur20[k] = aRameneeSur20;
  ++aListe.Nombre;
  // A numeric grade enters exactly one counter, and the bonus flag wins over the optional one.
  // Marks enter none of the three.
  if (lNumerique) {
    if (aBonus)
      ++aListe.NombreBonus;
    else if (aFacultative)
      ++aListe.NombreFacultatives;
    else
      ++aListe.NombreSimples;
  }
  // Counted for marks too. A single scale other than 20 is enough to switch the calculation to
  // conversion on 20.
  if (aEchelle != NOTE_VINGT)
    ++aListe.NombreAutresEchelles;
}

void ListeNotesCopier(const TypeListeNotes& aSource, TypeListeNotes& aDestination)
{
  aDestination = aSource;
}

// Appends to the destination without clearing it, which lets CalculerMoyenne combine several
// passes. aToutes takes every entry and bypasses the half-scale check.
void ListeNotesFiltrer(const TypeListeNotes& aSource, TypeListeNotes& aDestination, bool aToutes, bool aSimples,
                       bool aFacultatives, bool aBonusAuDessusMoitie, bool aControleMoitie)
{
  if (aDestination.Capacite == 0)
    ListeNotesInitialiser(aDestination);
  for (int i = 0; i < aSource.Nombre; ++i) {
    size_t k = size_t(i);
    bool lChoisie = aToutes;
    if (!lChoisie) {
      bool lFacultative = aSource.Facultatives[k], lBonus = aSource.Bonus[k];
      lChoisie = (aSimples && !lFacultative && !lBonus) || (aFacultatives && lFacultative) ||
                 (aBonusAuDessusMoitie && lBonus && MoyenneNotes_detail::AuDessusMoitie(aSource.Notes[k], aSource.Echelles[k]));
      if (lChoisie && aControleMoitie)
        lChoisie = MoyenneNotes_detail::PasseControleMoitie(aSource, i);
    }
    if (lChoisie)
      MoyenneNotes_detail::Recopier(aSource, i, aDestination);
  }
}

ValeurNote CalculerMoyenne(const TypeListeNotes& aListe, bool aAvecOptions, ValeurNote aFacteurMeilleure,
                           ValeurNote aFacteurPire, int aModeArrondi, ValeurNote aEchelleResultat)
{
  const TypeListeNotes& l = aListe;
  // Conversion is needed when the result is wanted on 20 and some scale differs. Otherwise grades
  // are used as they stand, and half is taken as NOTE_DIX.
  bool lSur20 = aEchelleResultat == NOTE_VINGT && l.NombreAutresEchelles > 0;
  if (l.Nombre == 0)
    return NOTE_SANS_RESULTAT;

  // A lone entry needs no weighting: its coefficient and the two factors play no part, and a mark
  // is returned as it is or handed to the rounding.
  if (l.Nombre == 1) {
    ValeurNote g = l.Notes[0];
    if (aAvecOptions && NoteEstValeur(g) && l.AuDessusMoitieSeulement[0]) {
      ValeurNoteLong lMoitie = lSur20 ? MoitieEchelle(l.Echelles[0]) : NOTE_DIX;
      if (!(g > lMoitie))
        return NOTE_SANS_RESULTAT;
    }
    ValeurNote lResultat = (lSur20 && NoteEstValeur(g)) ? ValeurNote(MoyenneNotes_detail::VersVingt(g, l.Echelles[0])) : g;
    if (aAvecOptions)
      ArrondirNote(lResultat, aModeArrondi);
    return lResultat;
  }

  uint16_t lNumeriques = uint16_t(l.NombreSimples + l.NombreBonus + l.NombreFacultatives);
  if (lNumeriques == 0)
    return MoyenneNotes_detail::MarqueCommune(l);

  if (!aAvecOptions) {
    // Grades are pooled over their scales: 8 on 10 and 12 on 20 give 20 * 20 / 30 = 13.33, not the
    // mean of 16 and 12.
    if (lSur20)
      return ValeurNote(NoteDiviserLong(NoteMultiplierLong(MoyenneNotes_detail::SommeNotes(l, false), NOTE_VINGT), MoyenneNotes_detail::SommePonderations(l, false)));
    return ValeurNote(NoteDiviserParEntier(MoyenneNotes_detail::SommeNotes(l, false), lNumeriques));
  }

  TypeListeNotes lTravail;
  ListeNotesInitialiser(lTravail);
  // Bonuses alone: they are taken without the half-scale check and weigh like ordinary grades.
  if (l.NombreSimples == 0 && l.NombreFacultatives == 0) {
    ListeNotesFiltrer(l, lTravail, true, false, false, false, false);
    MoyenneNotes_detail::NeutraliserExtremes(lTravail, aFacteurMeilleure, aFacteurPire);
  } else if (l.NombreSimples == 0) {
    // Optional grades stand in for the missing ordinary ones, then the bonuses above half are
    // appended.
    ListeNotesFiltrer(l, lTravail, false, false, true, false, true);
    MoyenneNotes_detail::NeutraliserExtremes(lTravail, aFacteurMeilleure, aFacteurPire);
    ListeNotesFiltrer(l, lTravail, false, false, false, true, true);
  } else {
    // Ordinary grades go in alone, so that the extremes and the quotient below depend on them and
    // not on optional or bonus grades.
    ListeNotesFiltrer(l, lTravail, false, true, false, false, true);
    MoyenneNotes_detail::NeutraliserExtremes(lTravail, aFacteurMeilleure, aFacteurPire);
    if (l.NombreFacultatives > 0) {
      // Computed once before the loop: each optional grade is compared with the ordinary average,
      // not with one already raised by earlier optional grades.
      ValeurNoteLong q = MoyenneNotes_detail::Quotient(lTravail, lSur20);
      for (int i = 0; i < l.Nombre; ++i) {
        size_t k = size_t(i);
        ValeurNote g = l.Notes[k];
        if (!l.Facultatives[k] || l.Bonus[k] || !NoteEstValeur(g))
          continue;
        if (l.AuDessusMoitieSeulement[k] && !(g > (lSur20 ? MoitieEchelle(l.Echelles[k]) : NOTE_DIX)))
          continue;
        ValeurNoteLong lValeur = lSur20 ? MoyenneNotes_detail::VersVingt(g, l.Echelles[k]) : g;
        // Strictly better grades are kept. With an average of 12 from one grade of coefficient 1,
        // an optional 12 is left out while a 14 of coefficient 1 brings the result to 13.
        if (!(lValeur > q))
          continue;
        // Without conversion the raw grade is stored as if on 20, so it does not add to
        // NombreAutresEchelles.
        if (lSur20)
          MoyenneNotes_detail::Recopier(l, i, lTravail);
        else
          ListeNotesAjouter(g, l.Coefficients[k], true, false, l.AuDessusMoitieSeulement[k], NOTE_VINGT, false,
                            lTravail);
      }
    }
    // Bonuses come last: added earlier, they would take part in the average that optional grades
    // must beat.
    ListeNotesFiltrer(l, lTravail, false, false, false, true, true);
  }
  ValeurNote lResultat = ValeurNote(MoyenneNotes_detail::Quotient(lTravail, lSur20));
  ArrondirNote(lResultat, aModeArrondi);
  ListeNotesLiberer(lTravail);
  return lResultat;
}

// Averages the distances of the grades above and below the reference separately, ignoring
// coefficients and scales. For reference 10 and grades 8, 13 and 15 the results are (3 + 5) / 2 =
// 4 above and 2 below. Both stay 0 when the reference is a mark or the list has no ordinary
// numeric grade.
void EcartsMoyens(const TypeListeNotes& aListe, ValeurNote& aAuDessus, ValeurNote& aAuDessous,
                  ValeurNote aReference, int aModeArrondi)
{
  aAuDessus = 0;
  aAuDessous = 0;
  if (!NoteEstValeur(aReference) || aListe.Nombre == 0 || aListe.NombreSimples == 0)
    return;
  ValeurNoteLong lSommeDessus = 0, lSommeDessous = 0;
  uint16_t lNombreDessus = 0, lNombreDessous = 0;
  for (int i = 0; i < aListe.Nombre; ++i) {
    ValeurNote g = aListe.Notes[size_t(i)];
    // A grade equal to the reference belongs to neither side and does not dilute either average.
    if (!NoteEstValeur(g) || g == aReference)
      continue;
    if (g > aReference) {
      lSommeDessus = NoteAdditionnerLong(lSommeDessus, NoteEcartLong(g, aReference));
      ++lNombreDessus;
    } else {
      lSommeDessous = NoteAdditionnerLong(lSommeDessous, NoteEcartLong(g, aReference));
      ++lNombreDessous;
    }
  }
  if (lNombreDessus)
    aAuDessus = ValeurNote(NoteDiviserParEntier(lSommeDessus, lNombreDessus));
  if (lNombreDessous)
    aAuDessous = ValeurNote(NoteDiviserParEntier(lSommeDessous, lNombreDessous));
  ArrondirNoteSansPlafond(aAuDessus, aModeArrondi);
  ArrondirNoteSansPlafond(aAuDessous, aModeArrondi);
}

namespace MoyenneNotes_detail {

ValeurNoteLong Mettre(ValeurNoteLong aValeur, ValeurNoteLong aFacteur, ValeurNoteLong aDiviseur)
{
  return NoteDiviserLong(NoteMultiplier(aValeur, aFacteur), aDiviseur);
}

}  // namespace MoyenneNotes_detail

// Moves a grade from around aReference to around aBase, stretching its distance by factor /
// divisor of its side. With reference 10, base 12, factor 2 and divisor 4, a 14 becomes 12 + 4 * 2
// / 4 = 14. Marks pass through unchanged, a zero divisor gives the base, and results stay between
// 0 and NOTE_VINGT.
ValeurNote NoteTransposee(ValeurNote aNote, ValeurNote aReference, ValeurNoteLong aDiviseurAuDessus,
                          ValeurNoteLong aDiviseurAuDessous, ValeurNote aBase, ValeurNoteLong aFacteurAuDessus,
                          ValeurNoteLong aFacteurAuDessous)
{
  if (!NoteEstValeur(aNote))
    return aNote;
  if (aNote == aReference)
    return aBase;
  if (aNote > aReference) {
    if (aDiviseurAuDessus == 0)
      return aBase;
    ValeurNoteLong r = NoteAdditionnerLong(aBase, MoyenneNotes_detail::Mettre(NoteEcartLong(aNote, aReference), aFacteurAuDessus, aDiviseurAuDessus));
    return ValeurNote(r > NOTE_VINGT ? NOTE_VINGT : r);
  }
  if (aDiviseurAuDessous == 0)
    return aBase;
  ValeurNoteLong lRetrait = MoyenneNotes_detail::Mettre(NoteEcartLong(aReference, aNote), aFacteurAuDessous, aDiviseurAuDessous);
  // The low byte counts hundredths, so a direct subtraction would borrow 256 instead of 100. For
  // 10.00 - 1.25: 1000 - 125 = 875, rebuilt as 8 * 256 + 75 = 2123.
  auto Centiemes = [](ValeurNoteLong v) { return int64_t(v >> 8) * 100 + (v & 0xFF); };
  int64_t lReste = Centiemes(aBase) - Centiemes(lRetrait);
  if (lReste <= 0)
    return 0;
  return ValeurNote((lReste / 100) * 256 + lReste % 100);
}

// Also stretches the two bounds by the ratio applied to the grade on their side. They are
// overwritten in place, so passing the same variables for a second grade would stretch them twice;
// a zero divisor leaves its bound as it was.
ValeurNote NoteTransposeeEtBornes(ValeurNote aNote, ValeurNote aReference, ValeurNoteLong aDiviseurAuDessus,
                                  ValeurNoteLong aDiviseurAuDessous, ValeurNote aBase, ValeurNoteLong aFacteurAuDessus,
                                  ValeurNoteLong aFacteurAuDessous, ValeurNoteLong& aBorneHaute,
                                  ValeurNoteLong& aBorneBasse)
{
  if (aDiviseurAuDessus != 0)
    aBorneHaute = MoyenneNotes_detail::Mettre(aBorneHaute, aFacteurAuDessus, aDiviseurAuDessus);
  if (aDiviseurAuDessous != 0)
    aBorneBasse = MoyenneNotes_detail::Mettre(aBorneBasse, aFacteurAuDessous, aDiviseurAuDessous);
  return NoteTransposee(aNote, aReference, aDiviseurAuDessus, aDiviseurAuDessous, aBase, aFacteurAuDessus,
                        aFacteurAuDessous);
}
