// Fillers of the popup selection list for the grading periods: the periods of
// the current service's class (19; 43 falls back on the class of the current
// group's first pupil), the current service's period relations (20) and the
// periods in which the current service is active (21). None of these kinds has
// a typed search. Registered by the unit "RemplissagesTables".
#pragma once

void EnregistrerRemplissagesPeriodes();
void RetirerRemplissagesPeriodes();
