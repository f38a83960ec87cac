// Fillers and typed searches of the popup selection list for the kinds read
// from the reference, people and teaching tables: levels (1), exams (2),
// double texts (3), subject groups (6), a subject's sub-subjects (7), a
// class's teachers (10), companies
// (16), families (24), boarding statuses (29), orientations, specialities and
// options of the current level, orientation and speciality (31, 34, 35),
// agents (32, 33), codes (36, 47 to 51), teachers' authorisations (41),
// guardians (42), sanction and punishment natures (44, 45) and web
// categories (46). The unit "RemplissagesTables" registers them, and those
// of the receiving establishments (40) and the lesson log (52, 53).
#pragma once

void EnregistrerUniteRemplissagesTables();
void EnregistrerRemplissagesTables();
void RetirerRemplissagesTables();
