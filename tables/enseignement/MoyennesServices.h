// A pupil's averages in one service over the period in use or over the year:
// the plain average, the weighted one (service and assessment coefficients,
// best and worst grade factors, rounding, bonus) and, with harmonisation on,
// the average of the grades the other teachers of the same meta-subject would
// have given, judged from their running statistics.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "store/MoyenneNotes.h"

// 0 off; 1 against the teachers of the same meta-subject at the same level;
// any other value against those of the meta-subject over all levels.
extern uint8_t ModeHarmonisation;

// One accumulator per (subject, sub-subject, group, teacher) of the collected services.
struct TypeCumulMoyennes {
  uint32_t Matiere = 0, SousMatiere = 0, Groupe = 0, Professeur = 0;
  bool MoyenneParSousMatiere = false;
  uint8_t NotesSupA10 = 0;
  ValeurNote CoefficientService = 256, FacteurNoteHaute = 256, FacteurNoteBasse = 256;
  uint8_t Arrondi = 0;
  ValeurNote MoyennePonderee = NOTE_SANS_RESULTAT, MoyenneSimple = NOTE_SANS_RESULTAT,
             MoyenneHarmonisee = NOTE_SANS_RESULTAT;
  TypeListeNotes Notes, NotesHarmonisees;
};
void CreerTableCumulMoyennes();
void LibererTableCumulMoyennes();

// Current pupil; aProfesseur / aClasse 0 for none. Without harmonisation
// aHarmonisee is left as it is.
void CalculerMoyennesServiceEleve(uint32_t aService, uint32_t aProfesseur, uint32_t aClasse, bool aAvecSousServices,
                                  bool aAvecServicesRegroupes, ValeurNote& aSimple, ValeurNote& aPonderee,
                                  ValeurNote& aHarmonisee);
void CalculerMoyennesAnnuellesServiceEleve(uint32_t aService, uint32_t aProfesseur, uint32_t aClasse,
                                           ValeurNote& aSimple, ValeurNote& aPonderee, ValeurNote& aHarmonisee,
                                           TypeListeNotes* aListe);

// For the current assessment: aNote as judged by the other teachers.
ValeurNote NoteHarmonisee(ValeurNote aNote);
// Calls aRappel with aNote transposed to each other teacher of the meta-subject;
// true when a callback stopped the walk.
using TypeRappelNoteTransposee = bool (*)(ValeurNote aTransposee, void* aDonnees);
bool PourChaqueAutreProfesseurMetaMatiere(ValeurNote aNote, TypeRappelNoteTransposee aRappel, void* aDonnees);

// The current pupil is in the service's class (the given one, else the
// service's) over part of [aDebut, aFin] and, for a class part of a group, in
// the group at both ends; a group's service passes when one of its attached services does.
bool ServiceConcerneEleve(uint32_t aService, uint32_t aClasse, double aDebut, double aFin);
