// The absence grid's days of courses read from the tables: the courses of a
// pupil's classes and groups (or of a teacher) for the shown week, their texts,
// open half-days, exemptions and sanction marks, given to the toolkit's day
// control; and the grid's day sources.
#pragma once

#include <cstdint>
#include <functional>

#include "core/Domaine.h"

class TCustomGrille;

// Fills the day control's procedures from the tables (kept hooks: the grid
// screen's place colours and marks, the display size and the shown places).
void RelierJourneesCours();
void DelierJourneesCours();

// Weekday (0 the week's first day) of the grid's day column (open days only); -1 past them.
int32_t JourSemaineDeColonneGrille(int32_t aColonne);

// The alternation of a course's weeks against the base's week flags: 0 only
// flagged weeks, 1 only unflagged ones, 2 both (or none from 1 to 52).
uint8_t AlternanceCoursCourant();

// Gives every day of the grid its pupil source for the domain (none unless
// exactly one pupil is selected; none on a holiday or before the school year
// when the domain holds one week) and the domain's alternation mode.
void SourcesJoursGrilleAbsences(TCustomGrille* aGrille, const TypeDomaine& aDomaine);
