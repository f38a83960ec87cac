// The absences and the discipline tables reach each other through their
// procedures (follow-ups and disciplinary elements of an absence, the pupil's
// last lateness, the pupil's absences, classes and current absence). Both
// families live in this library; the links are set when the school-life unit
// starts.
#pragma once

void RelierAbsencesEtDiscipline();
