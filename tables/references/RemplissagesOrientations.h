// Filler and typed search of the popup selection list for the receiving
// establishments (kind 40): those linked to the current orientation that offer
// the current speciality and option, shown only when they teach the entry's
// first modern language while the kind's LV1 filter is on. Registered by the
// unit "RemplissagesTables".
#pragma once

#include <cstdint>

// The first modern language (record of TableLV1, 0: none) of an entry's
// subject choices. The lookup lives with the documents; their print unit
// installs it. Empty: none.
using TypeProcedureMatiereLV1 = uint32_t (*)(uint8_t aEntree);
extern TypeProcedureMatiereLV1 ProcedureMatiereLV1;

// Kind 40 for an LV1 already looked up (0: none); the registered filler looks
// it up for the popup's caller value.
void RemplirEtablissementsAccueil(uint32_t aLV1);

void EnregistrerRemplissagesOrientations();
void RetirerRemplissagesOrientations();
