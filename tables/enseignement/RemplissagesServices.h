// Fillers of the popup selection list for the kinds read from the services
// table: the services linked to the current service (18), and the services
// around it (22: those of its parent's group or class; 23: its parent and the
// parent's sub-services), with the rule that keeps a service that has
// sub-services from being chosen in kinds 22 and 23. The unit
// "RemplissagesTables" registers them.
#pragma once

void EnregistrerRemplissagesServices();
void RetirerRemplissagesServices();
