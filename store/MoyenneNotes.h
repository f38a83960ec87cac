#pragma once
// Weighted averages of grade lists with their options (other scales, optional
// grades that count only when they raise the average, bonus grades of which
// only the part above the middle counts, grades that count only above the
// middle, grades brought to the 20 scale, best and worst weights), mean
// distances to a reference and transposition around a reference.
// Nothing raises: an empty list or a zero divisor gives 65534 (no result).

#include <cstdint>
#include <vector>

#include "store/ValeurNote.h"

struct TypeListeNotes
{
  uint16_t Capacite = 0;            // slots in each array (grows by 5)
  uint16_t NombreSimples = 0;       // numeric grades neither bonus nor optional
  uint16_t NombreBonus = 0;         // numeric bonus grades
  uint16_t NombreFacultatives = 0;  // numeric optional grades
  uint16_t NombreAutresEchelles = 0;  // grades whose scale is not 20.00
  uint16_t Nombre = 0;              // grades held
  std::vector<ValeurNote> Notes;
  std::vector<ValeurNote> Coefficients;  // 1.00 = 256; 0 for a special mark
  std::vector<bool> Bonus;
  std::vector<bool> Facultatives;
  std::vector<bool> AuDessusMoitieSeulement;
  std::vector<ValeurNote> Echelles;      // 20.00 = 5120
  std::vector<bool> RameneesSur20;
};

void ListeNotesInitialiser(TypeListeNotes& aListe);
void ListeNotesLiberer(TypeListeNotes& aListe);
void ListeNotesAjouter(ValeurNote aNote, ValeurNote aCoefficient, bool aFacultative, bool aBonus,
                       bool aAuDessusMoitieSeulement, ValeurNote aEchelle, bool aRameneeSur20,
                       TypeListeNotes& aListe);
void ListeNotesCopier(const TypeListeNotes& aSource, TypeListeNotes& aDestination);
void ListeNotesFiltrer(const TypeListeNotes& aSource, TypeListeNotes& aDestination, bool aToutes, bool aSimples,
                       bool aFacultatives, bool aBonusAuDessusMoitie, bool aControleMoitie);

ValeurNote CalculerMoyenne(const TypeListeNotes& aListe, bool aAvecOptions, ValeurNote aFacteurMeilleure,
                           ValeurNote aFacteurPire, int aModeArrondi, ValeurNote aEchelleResultat);
void EcartsMoyens(const TypeListeNotes& aListe, ValeurNote& aAuDessus, ValeurNote& aAuDessous,
                  ValeurNote aReference, int aModeArrondi);

ValeurNote NoteTransposee(ValeurNote aNote, ValeurNote aReference, ValeurNoteLong aDiviseurAuDessus,
                          ValeurNoteLong aDiviseurAuDessous, ValeurNote aBase, ValeurNoteLong aFacteurAuDessus,
                          ValeurNoteLong aFacteurAuDessous);
// The transposed grade, and the two bounds scaled the same way: the upper one
// by the factor and divisor above, the lower one by those below (a bound is
// left as it is when its divisor is 0).
ValeurNote NoteTransposeeEtBornes(ValeurNote aNote, ValeurNote aReference, ValeurNoteLong aDiviseurAuDessus,
                                  ValeurNoteLong aDiviseurAuDessous, ValeurNote aBase,
                                  ValeurNoteLong aFacteurAuDessus, ValeurNoteLong aFacteurAuDessous,
                                  ValeurNoteLong& aBorneHaute, ValeurNoteLong& aBorneBasse);
