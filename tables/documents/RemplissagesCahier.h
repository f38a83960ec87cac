// Fillers of the popup selection list around the current lesson-log entry:
// its homework items (kind 52), marked when the current attached document is
// linked to them (the empty choice: to the entry), and the courses of the
// entry's teacher over the entry's weeks (kind 53), kept by the kind's
// all-classes, all-days and all-subjects options. Registered by the unit
// "RemplissagesTables".
#pragma once

void EnregistrerRemplissagesCahier();
void RetirerRemplissagesCahier();
