#include "tables/ModulesSansTable.h"

ShortString<30> ColonneListeClasses("ColClasseNom");
uint8_t FiltreAbsencesParDates = 0;

void NotifierFermetureBase() {}

void NotifierFinEcritureBase() {}
