// Unit of the absence grid's model (place sets, event rows, week marks), for
// the tables' unit list; it gives the discipline tables the grid's state.
#pragma once

void EnregistrerUnitesGrille();
// Gives the discipline tables the grid's selected pupils, first week and current lateness reason.
void RelierGrilleEtDiscipline();
