// Settings of the units that hold no table, and the two base-file hooks.
#pragma once

#include <cstdint>

#include "link/CodeTraitement.h"
#include "platform/ShortString.h"

// Column identifier of the classes list; carried by the user-information stream.
extern ShortString<30> ColonneListeClasses;  // "ColClasseNom"
// Absence selection by calendar dates (set) or by displayed weeks (clear).
extern uint8_t FiltreAbsencesParDates;  // 0

// Called first when a base closes; nothing to do in this system.
void NotifierFermetureBase();
// Called at the end of a whole-base write outside teacher-file mode; nothing to do.
void NotifierFinEcritureBase();

// A change of a publication on another site, pushed by the server: acknowledged
// (true, nothing to update here); the other orders of its family give false.
constexpr uint32_t CodePublicationAutreSite = CM_INFORMER_MODIFICATION_PUBLICATION_AUTRE_SITE;
bool ExecuterOrdrePublicationAutreSite(uint32_t aCode, uint32_t aValeur, const uint8_t* aParametre, uint32_t aTaille);

// The unit: registers the pushed order above.
void EnregistrerUniteModulesSansTable();
